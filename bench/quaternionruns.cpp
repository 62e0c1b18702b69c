// The blend and slerp kernels over runs of bone rotations, as a layered pose
// mix feeds them: 60 neighbouring rotations (up to 60 degrees apart), each
// group of four with one weight (most 1/2, some 0, a few others). Arg 0 runs the SSE2 kernels, arg 1
// the AVX ones (skipped where the processor lacks AVX).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "tier1/quaternion.h"
#include "tier1/quaternionruns.h"

namespace
{
const int kCount = 60;

struct Run
{
	Quaternion p[kCount], q[kCount], out[kCount];
	float t[kCount];
	bool align[kCount];

	Run()
	{
		std::mt19937 random(38);
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		float weight = 0.0f;
		for (int i = 0; i < kCount; i++)
		{
			AnglesToQuaternion(QAngle(360.0f * unit(random), 180.0f * unit(random) - 90.0f, 90.0f * unit(random)), p[i]);
			Vector axis(unit(random) - 0.5f, unit(random), 1.0f);
			VectorNormalize(axis);
			Quaternion turn;
			AxisAngleToQuaternion(axis, 60.0f * unit(random), turn);
			QuaternionMultiplyAligned(p[i], turn, q[i]);
			const int kind = i / 4 % 10;
			if (i % 4 == 0)
				weight = kind < 7 ? 0.5f : (kind < 9 ? 0.0f : unit(random));
			t[i] = weight;
			align[i] = true;
		}
	}
};

using RunKernel = void (*)(const Quaternion *, const Quaternion *, const float *, const bool *, Quaternion *, int);

void RunBench(benchmark::State &state, RunKernel sse2, RunKernel avx)
{
	if (state.range(0) == 1 && !quaternionruns::HaveAvx())
	{
		state.SkipWithError("no AVX on this processor");
		return;
	}
	const RunKernel kernel = state.range(0) == 1 ? avx : sse2;
	static Run run;
	for (auto _ : state)
	{
		kernel(run.p, run.q, run.t, run.align, run.out, kCount);
		benchmark::DoNotOptimize(run.out);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SlerpMany(benchmark::State &state)
{
	RunBench(state, quaternionruns::SlerpManySse2, quaternionruns::SlerpManyAvx);
}

void BM_BlendMany(benchmark::State &state)
{
	RunBench(state, quaternionruns::BlendManySse2, quaternionruns::BlendManyAvx);
}
} // namespace

BENCHMARK(BM_SlerpMany)->DenseRange(0, 1);
BENCHMARK(BM_BlendMany)->DenseRange(0, 1);
