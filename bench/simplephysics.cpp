// CSimplePhysics over one long frame: 100 s at 1/30 s steps makes 3000
// steps in one call (the integrator sets no cap), for a rope of 16 nodes.
#include <benchmark/benchmark.h>

#include "game_shared/physics/simplephysics.h"

namespace
{
class CRope : public CSimplePhysics::IHelper
{
public:
	void ComputeNodeAcceleration(SimplePhysicsNode *, int, Vector &acceleration) override
	{
		acceleration.Init(0.0f, 0.0f, -800.0f);
	}
	void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override
	{
		// The first node stays pinned; each keeps within 10 units of the one before.
		nodes[0].m_vecPos.Init();
		for (int i = 1; i < count; i++)
		{
			Vector link = nodes[i].m_vecPos - nodes[i - 1].m_vecPos;
			const float length = link.Length();
			if (length > 10.0f)
				nodes[i].m_vecPos = nodes[i - 1].m_vecPos + link * (10.0f / length);
		}
		steps++;
	}
	long steps = 0;
};

void BM_SimulateLongFrame(benchmark::State &state)
{
	constexpr int kNodes = 16;
	long lastSteps = 0;
	for (auto _ : state)
	{
		SimplePhysicsNode nodes[kNodes];
		for (int i = 0; i < kNodes; i++)
		{
			nodes[i].m_vecPos.Init(10.0f * i, 0.0f, 0.0f);
			nodes[i].m_vecPrevPos = nodes[i].m_vecSmoothPos = nodes[i].m_vecPos;
		}
		CSimplePhysics physics;
		physics.Init(1.0f / 30.0f);
		CRope rope;
		physics.Simulate(nodes, kNodes, &rope, 100.0f, 0.99f);
		lastSteps = rope.steps;
		benchmark::DoNotOptimize(nodes[kNodes - 1].m_vecSmoothPos.z);
	}
	if (lastSteps != 3000)
		state.SkipWithError("the frame did not make 3000 steps");
	state.counters["steps"] = static_cast<double>(lastSteps);
}
BENCHMARK(BM_SimulateLongFrame)->Unit(benchmark::kMicrosecond);
} // namespace
