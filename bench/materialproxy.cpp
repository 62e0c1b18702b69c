// Binding material proxies, 1,000,000 binds a run (aim: at most 20 ns a
// bind, with no lookup and no allocation): Add on two three-component
// vectors, Sine from its float inputs, TextureScroll into a vector offset,
// and PlayerProximity of an entity 500 units from the local player. "per_bind" is seconds per bind;
// "allocations" counts the engine allocator's and operator new's calls over
// the binds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "countingnew.h"
#include "engine/edict.h"
#include "engine/imaterialproxy.h"
#include "host/render/materialsystem.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr int kBinds = 1000000;

void RunBinds(benchmark::State &state, const char *name, std::vector<std::pair<const char *, const char *>> keyList,
	void *boundObject = nullptr, const char *resultVar = "$color", std::optional<float> expected = std::nullopt)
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
	material.AddVar("$offset")->SetVecValue(a, 3);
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
	// The answer is checked before the binds are timed.
	proxy->OnBind(boundObject);
	if (expected && std::fabs(material.FindDefinedVar(resultVar)->GetFloatValue() - *expected) > 1e-5f)
		state.SkipWithError("the proxy's result is wrong");
	long allocations = 0;
	for (auto _ : state)
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		for (int i = 0; i < kBinds; ++i)
		{
			globals.m_flCurTime = static_cast<float>(i) * 0.001f;
			proxy->OnBind(boundObject);
		}
		allocations += engineAllocations.Count() + news.Count();
	}
	benchmark::DoNotOptimize(material.FindDefinedVar(resultVar)->GetFloatValue());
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

void BM_TextureScrollBind(benchmark::State &state)
{
	RunBinds(state, "TextureScroll", {{"textureScrollVar", "$offset"}, {"textureScrollAngle", "30"}}, nullptr,
		"$offset");
}
BENCHMARK(BM_TextureScrollBind)->Unit(benchmark::kMillisecond);

void BM_PlayerProximityBind(benchmark::State &state)
{
	C_BasePlayer local;
	C_BaseEntity entity;
	entity.SetAbsoluteOrigin(Vector(300.0f, 400.0f, 0.0f));
	C_BaseEntity::SetLocalPlayerEntity(&local);
	RunBinds(state, "PlayerProximity", {{"resultVar", "$alpha"}}, static_cast<IClientRenderable *>(&entity), "$alpha",
		1.0f);
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
}
BENCHMARK(BM_PlayerProximityBind)->Unit(benchmark::kMillisecond);
} // namespace
