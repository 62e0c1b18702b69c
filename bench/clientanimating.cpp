// Client animation, beside its yardstick:
// - C_BaseAnimating::SetupBones of 32 characters on the sixty-bone model
//   (tests/support/sixtybonemodel.h: a 2 x 2 blend with two layers, ground
//   IK rules), every bone, IK off (0) and on (1): a new bone-cache frame each
//   iteration (the first request of a frame), beside the same poses through
//   the shared bone setup as the server entity builds them (rest pose,
//   sequence, autoplay sequences, controllers, bone matrices; no IK);
// - a request the cache answers (the second of a frame), per call;
// - C_BaseAnimating::FireSequenceEvents for 2,000 entities moving their
//   cycle each frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/core/enginehost.h"
#include "host/studiomodel/studiomodel.h"
#include "spewcapture.h"
#include "tests/support/sixtybonemodel.h"

namespace
{
struct Scene
{
	CEngineHost host;
	std::vector<std::unique_ptr<C_BaseAnimating>> entities;
	int modelIndex = 0;

	Scene()
	{
		std::vector<uint8> bytes;
		if (!WriteStudioModel(sixtybone::MakeModel(), bytes))
			abort();
		host.GetModelInfo().GetStudioModels().Add("models/sixty.mdl", bytes);
		modelIndex = host.GetEngineServer().PrecacheModel("models/sixty.mdl", true);
		modelinfoclient = static_cast<IModelInfoClient *>(
			CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
		mdlcache = &host.GetModelCache();
		gpGlobals = &host.GetClientGlobals();
		gpGlobals->m_flCurTime = 10.0f;
		gpGlobals->m_flFrameTime = 0.015f;
		C_BaseAnimating::SetBoneAccessRights(true, true);
	}
	~Scene()
	{
		entities.clear();
		modelinfoclient = nullptr;
		mdlcache = nullptr;
		gpGlobals = nullptr;
	}
	C_BaseAnimating *Make(int i, bool ik)
	{
		entities.push_back(std::make_unique<C_BaseAnimating>());
		C_BaseAnimating *entity = entities.back().get();
		entity->SetModelByNumber(modelIndex);
		entity->AssignSequence(0);
		entity->SetAbsoluteOrigin(Vector(static_cast<float>(i * 64), 0.0f, 0.0f));
		entity->SetPoseParameter(0, 0.3f);
		entity->m_hRender = 0;
		if (!ik)
			entity->m_nRenderOptions |= RENDER_OPTION_NO_IK;
		return entity;
	}
	void Tick() { gpGlobals->m_flCurTime += 0.015f; }
	float CycleNow(int i) const
	{
		const float c = gpGlobals->m_flCurTime * 0.37f + 0.01f * i;
		return c - static_cast<int>(c);
	}
};

Matrix3x4 g_Bones[MAXSTUDIOBONES];

void PerCharacter(benchmark::State &state, double characters)
{
	state.counters["per_character_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * characters,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

// state.range(0): 1 with IK.
void BM_ClientSetupBones32FirstRequest(benchmark::State &state)
{
	CSpewCapture quiet;
	Scene scene;
	std::vector<C_BaseAnimating *> walkers;
	for (int i = 0; i < 32; ++i)
		walkers.push_back(scene.Make(i, state.range(0) != 0));
	for (auto _ : state)
	{
		scene.Tick();
		AdvanceBoneCacheFrame();
		for (int i = 0; i < 32; ++i)
		{
			walkers[i]->AssignCycle(scene.CycleNow(i));
			walkers[i]->SetupBones(g_Bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, gpGlobals->m_flCurTime);
		}
		benchmark::DoNotOptimize(g_Bones[59][2][3]);
	}
	PerCharacter(state, 32.0);
}
BENCHMARK(BM_ClientSetupBones32FirstRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The server entity's recipe on the same poses (no IK).
void BM_SharedBoneSetupRecipe32(benchmark::State &state)
{
	CSpewCapture quiet;
	Scene scene;
	std::vector<C_BaseAnimating *> walkers;
	for (int i = 0; i < 32; ++i)
		walkers.push_back(scene.Make(i, false));
	static Vector positions[MAXSTUDIOBONES];
	static Quaternion rotations[MAXSTUDIOBONES];
	for (auto _ : state)
	{
		scene.Tick();
		for (int i = 0; i < 32; ++i)
		{
			C_BaseAnimating *walker = walkers[i];
			walker->AssignCycle(scene.CycleNow(i));
			StudioModelHeader *model = walker->StudioHeader();
			const float now = gpGlobals->m_flCurTime;
			InitRestPose(model, positions, rotations);
			ComputeSequencePose(model, nullptr, positions, rotations, walker->GetSequence(), walker->GetCycle(),
				walker->m_flPoseParameter, BONE_USED_BY_ANYTHING, 1.0f, now);
			RunAutoplaySequences(model, nullptr, positions, rotations, walker->m_flPoseParameter,
				BONE_USED_BY_ANYTHING, now);
			ApplyBoneControllers(model, positions, rotations, walker->m_flEncodedController, BONE_USED_BY_ANYTHING);
			BuildBoneMatrices(model, walker->GetAbsoluteAngles(), walker->GetAbsoluteOrigin(), positions, rotations,
				-1, g_Bones, BONE_USED_BY_ANYTHING);
		}
		benchmark::DoNotOptimize(g_Bones[59][2][3]);
	}
	PerCharacter(state, 32.0);
}
BENCHMARK(BM_SharedBoneSetupRecipe32)->Unit(benchmark::kMicrosecond);

// A request of this frame that the cache answers, with the copy out.
void BM_ClientSetupBonesCacheHit(benchmark::State &state)
{
	CSpewCapture quiet;
	Scene scene;
	C_BaseAnimating *walker = scene.Make(0, false);
	AdvanceBoneCacheFrame();
	walker->SetupBones(g_Bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, gpGlobals->m_flCurTime);
	for (auto _ : state)
	{
		walker->SetupBones(g_Bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, gpGlobals->m_flCurTime);
		benchmark::DoNotOptimize(g_Bones[59][2][3]);
	}
}
BENCHMARK(BM_ClientSetupBonesCacheHit)->Unit(benchmark::kNanosecond);

void BM_FireSequenceEvents2000(benchmark::State &state)
{
	CSpewCapture quiet;
	Scene scene;
	std::vector<C_BaseAnimating *> entities;
	for (int i = 0; i < 2000; ++i)
		entities.push_back(scene.Make(i % 100, false));
	for (auto _ : state)
	{
		scene.Tick();
		for (int i = 0; i < 2000; ++i)
		{
			entities[i]->AssignCycle(scene.CycleNow(i));
			entities[i]->FireSequenceEvents(entities[i]->StudioHeader());
		}
	}
}
BENCHMARK(BM_FireSequenceEvents2000)->Unit(benchmark::kMillisecond);
} // namespace
