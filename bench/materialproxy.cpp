// Binding material proxies, 1,000,000 binds a run (aim: at most 20 ns a
// bind, with no lookup and no allocation): Add on two three-component
// vectors, Sine from its float inputs, TextureScroll into a vector offset,
// PlayerProximity of an entity 500 units from the local player, and the
// material-modify control's two proxies beside them (aim: at most 1.2 times
// Add's time a bind): MaterialModify lerping a float under a control
// parented to the drawn entity, and MaterialModifyAnimated stepping the
// frames of an eight-frame texture. "per_bind" is seconds per bind;
// "allocations" counts the engine allocator's and operator new's calls over
// the binds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/world/materialmodifycontrol.h"
#include "countingnew.h"
#include "framestexture.h"
#include "engine/edict.h"
#include "engine/imaterialproxy.h"
#include "host/render/materialsystem.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
constexpr int kBinds = 1000000;

void RunBinds(benchmark::State &state, const char *name, std::vector<std::pair<const char *, const char *>> keyList,
	void *boundObject = nullptr, const char *resultVar = "$color", std::optional<float> expected = std::nullopt,
	const std::function<void(CHostMaterial &)> &prepare = {})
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
	if (prepare)
		prepare(material);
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

// A drawn entity with a material-modify control in float-lerp mode (3) on
// the material's "$alpha": from 2 to 10 over 2 s, 2 at the first bind.
void BM_MaterialModifyLerpBind(benchmark::State &state)
{
	C_BaseEntity entity;
	entity.InitNetworkedEntity(400, 1);
	auto *control = new C_MaterialModifyControl;
	control->InitNetworkedEntity(401, 1);
	control->m_nModifyMode = 3;
	V_CopyString(control->m_szMaterialVar, "$alpha", sizeof(control->m_szMaterialVar));
	control->m_flFloatLerpStartValue = 2.0f;
	control->m_flFloatLerpEndValue = 10.0f;
	control->m_flFloatLerpTransitionTime = 2.0f;
	control->BeforeDataChange(DATA_UPDATE_CREATED);
	control->OnDataChanged(DATA_UPDATE_CREATED);
	control->AttachToParent(&entity, 0);
	RunBinds(state, "MaterialModify", {}, static_cast<IClientRenderable *>(&entity), "$alpha", 2.0f,
		[control](CHostMaterial &material) { control->m_pMaterial = &material; });
	control->ReleaseObject();
}
BENCHMARK(BM_MaterialModifyLerpBind)->Unit(benchmark::kMillisecond);

// The whole texture's eight frames at 4 a second, wrapping, with no control
// under the drawn entity: frame 0 at the first bind.
void BM_MaterialModifyAnimatedBind(benchmark::State &state)
{
	C_BaseEntity entity;
	entity.InitNetworkedEntity(400, 1);
	CFramesTexture texture(8, "bench/frames");
	RunBinds(state, "MaterialModifyAnimated",
		{{"animatedTextureVar", "$basetexture"}, {"animatedTextureFrameNumVar", "$frame"},
			{"animatedTextureFrameRate", "4"}},
		static_cast<IClientRenderable *>(&entity), "$frame", 0.0f, [&texture](CHostMaterial &material) {
			material.AddVar("$basetexture")->SetTextureValue(&texture);
			material.AddVar("$frame")->SetIntValue(-1);
		});
}
BENCHMARK(BM_MaterialModifyAnimatedBind)->Unit(benchmark::kMillisecond);
} // namespace
