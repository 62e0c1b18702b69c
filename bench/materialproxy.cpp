// Binding the arithmetic proxies: Add on two three-component vectors and
// Sine from its float inputs, 1,000,000 binds a run (aim: at most 20 ns a
// bind, with no lookup and no allocation). "per_bind" is seconds per bind;
// "allocations" counts the engine allocator's and operator new's calls over
// the binds.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "countingnew.h"
#include "engine/edict.h"
#include "engine/imaterialproxy.h"
#include "host/render/materialsystem.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr int kBinds = 1000000;

void RunBinds(benchmark::State &state, const char *name, std::vector<std::pair<const char *, const char *>> keyList)
{
	CEngineGlobals globals{};
	CEngineGlobals *saved = gpGlobals;
	gpGlobals = &globals;
	CHostMaterial material("bench/proxy", "Other textures", "Unlit", false);
	const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
	material.AddVar("$a")->SetVecValue(a, 3);
	material.AddVar("$b")->SetVecValue(b, 3);
	material.AddVar("$color")->SetVecValue(a, 3);
	material.AddVar("$alpha")->SetFloatValue(0.0f);
	KeyValues *keys = new KeyValues(name);
	for (const auto &[key, value] : keyList)
		keys->WriteString(key, value);
	auto *proxy = static_cast<IMaterialProxy *>(
		CreateInterface((std::string(name) + IMATERIALPROXY_INTERFACE_SUFFIX).c_str(), nullptr));
	if (!proxy || !proxy->Init(&material, keys))
	{
		state.SkipWithError("the proxy did not start");
		gpGlobals = saved;
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		for (int i = 0; i < kBinds; ++i)
		{
			globals.m_flCurTime = static_cast<float>(i) * 0.001f;
			proxy->OnBind(nullptr);
		}
		allocations += engineAllocations.Count() + news.Count();
	}
	benchmark::DoNotOptimize(material.FindDefinedVar("$color")->GetFloatValue());
	state.counters["per_bind"] =
		benchmark::Counter(kBinds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["allocations"] = static_cast<double>(allocations);
	proxy->Release();
	keys->Destroy();
	gpGlobals = saved;
}

void BM_AddVectorBind(benchmark::State &state)
{
	RunBinds(state, "Add", {{"resultVar", "$color"}, {"srcVar1", "$a"}, {"srcVar2", "$b"}});
}
BENCHMARK(BM_AddVectorBind)->Unit(benchmark::kMillisecond);

void BM_SineBind(benchmark::State &state)
{
	RunBinds(state, "Sine", {{"resultVar", "$alpha"}, {"sinePeriod", "2"}, {"sineMin", "0.25"}, {"sineMax", "0.75"}});
}
BENCHMARK(BM_SineBind)->Unit(benchmark::kMillisecond);
} // namespace
