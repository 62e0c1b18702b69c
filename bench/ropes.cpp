// The ropes' cost per frame: 128 ropes of 10 nodes hung between pairs of
// entities whose start points sway half a unit a frame (so no rope ever
// rests), each simulated (gravity, constraints and the world sweep through
// a tracer that meets nothing) and drawn through the rope manager's batches
// into a counting dynamic mesh (the yardstick: a 16.7 ms frame, of which
// these should take at most 0.5 ms). Checked before timing: every rope is
// in the one material pair's batch, drawn in a single draw, and a warm
// frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "allocationcounter.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "client/world/ropekeyframe.h"
#include "client/world/ropemanager.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "particletest.h"
#include "scriptedtrace.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
constexpr int kRopes = 128;
constexpr int kNodes = 10;

// Every ray goes its whole way.
class COpenTrace final : public CScriptedTraceBase
{
public:
	COpenTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, unsigned int, ITraceFilter *, CTraceResult *trace) override
	{
		FillScriptedTrace(ray, 1.0f, nullptr, trace);
	}
};

struct Scene
{
	CEngineGlobals globals{};
	CClientEntityList list;
	CParticleTestMaterials materials;
	CFakeEngineClient engineClient;
	COpenTrace trace;
	std::vector<std::unique_ptr<C_BaseEntity>> ends;
	std::vector<std::unique_ptr<C_RopeKeyframe>> ropes;
	int frame = 0;

	Scene()
	{
		SpewOutputFunc(QuietSpew);
		gpGlobals = &globals;
		globals.m_flCurTime = 10.0f;
		globals.m_flFrameTime = 0.015f;
		cl_entitylist = &list;
		g_pActiveMaterialSystem = &materials;
		engine = &engineClient;
		materials.m_Mesh.m_bKeepDrawn = false;
		materials.Add("cable/cable", 16, 16);
		materials.Add("cable/cable_back", 16, 16);
		// Far from every rope: no wind.
		SetPrimaryView(Vector(0, 0, 100000), QAngle(0, 0, 0));
		for (int i = 0; i < kRopes; ++i)
		{
			const float y = static_cast<float>(i) * 16.0f;
			C_BaseEntity *start = End(1 + 2 * i, Vector(0, y, 200));
			C_BaseEntity *end = End(2 + 2 * i, Vector(300, y, 200));
			auto &rope = ropes.emplace_back(std::make_unique<C_RopeKeyframe>());
			rope->m_hStartPoint = start->GetRefEHandle();
			rope->m_hEndPoint = end->GetRefEHandle();
			rope->m_fLockedPoints = ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT;
			rope->m_RopeFlags = ROPE_SIMULATE;
			rope->m_nSegments = kNodes;
			rope->m_RopeLength = 300;
			rope->m_Slack = 100;
			rope->m_Width = 2.0f;
			rope->m_Subdiv = 2;
			rope->SetupMaterialsAndNodes("cable/cable");
			rope->m_bReadyToDraw = true;
		}
	}
	~Scene()
	{
		GetRopeManager()->ClearRenderCache();
		ropes.clear();
		ends.clear();
		engine = nullptr;
		g_pActiveMaterialSystem = nullptr;
		cl_entitylist = nullptr;
		gpGlobals = nullptr;
	}
	C_BaseEntity *End(int index, const Vector &origin)
	{
		auto &entity = ends.emplace_back(std::make_unique<C_BaseEntity>());
		entity->InitNetworkedEntity(index, 1);
		entity->SetAbsoluteOrigin(origin);
		return entity.get();
	}
	// One frame: the start points sway, every rope steps and is cached, the
	// manager draws its batches.
	void Frame()
	{
		++frame;
		globals.m_flCurTime += globals.m_flFrameTime;
		const float sway = (frame & 1) ? 0.5f : -0.5f;
		CRopeManager *manager = GetRopeManager();
		manager->ClearRenderCache();
		for (int i = 0; i < kRopes; ++i)
		{
			C_BaseEntity *start = ends[static_cast<size_t>(2 * i)].get();
			start->SetAbsoluteOrigin(start->GetAbsoluteOrigin() + Vector(sway, 0, 0));
			ropes[static_cast<size_t>(i)]->RunClientThink();
			ropes[static_cast<size_t>(i)]->DrawModelNow(0);
		}
		manager->DrawRenderCache();
	}
};

void BM_RopesFrame(benchmark::State &state)
{
	Scene scene;
	// Let the ropes fall into their hang first.
	for (int i = 0; i < 100; ++i)
		scene.Frame();
	const int drawsBefore = scene.materials.m_Mesh.m_nDraws;
	const long long verticesBefore = scene.materials.m_Mesh.m_nDrawnVertices;
	scene.Frame();
	const CRopeManager *manager = GetRopeManager();
	// One material pair, all 128 ropes in its batch, one draw of them all.
	if (manager->Groups().size() != 1 || manager->Groups()[0].m_nCount != kRopes ||
		scene.materials.m_Mesh.m_nDraws != drawsBefore + 1 ||
		scene.materials.m_Mesh.m_nDrawnVertices - verticesBefore < 2LL * kNodes * kRopes)
	{
		state.SkipWithError("the ropes were not batched and drawn together");
		return;
	}
	{
		CAllocationCounter counter;
		scene.Frame();
		if (counter.Count() != 0)
		{
			state.SkipWithError("a warm frame allocated");
			return;
		}
	}
	for (auto _ : state)
	{
		scene.Frame();
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kRopes);
}
BENCHMARK(BM_RopesFrame)->Unit(benchmark::kMicrosecond);
} // namespace
