// The weather's frame, against the 16.7 ms frame:
// - BM_RainFrame: a 2048 x 2048 rain volume at the default density around
//   the player, one 1/60 s frame of spawning, stepping and drawing every
//   live drop (the aim: at most 0.5 ms, no allocation once warm). Checked
//   before timing: the volume holds the drops its rate and life give
//   (about 1500 x 1500 x 0.001 a second for 1024 / 425 s) and draws them.
// - BM_SmokeStacksFrame: 8 smoke stacks at rate 80 stepped and drawn for one
//   1/60 s frame once their particles' life has passed (the aim: at most
//   0.2 ms, no allocation). Checked: every stack holds particles.
// - BM_SnowVolumesFrame: 16 snow volumes of 512 units in a grid around the
//   player over a traced floor, their flakes spawned, stepped (each one's
//   point contents traced) and drawn for one 1/60 s frame
//   (the aim: at most 0.3 ms, no allocation). Checked: the manager holds
//   the 16 volumes and their flakes.
// - BM_SmokeGrenadeFrame: a filled smoke grenade (216 sprites) lit by 4
//   dynamic lights, updated, stepped and drawn for one 1/60 s frame (the
//   aim: at most 0.1 ms). Checked: the cloud holds its 216 sprites and
//   gathered the 4 lights.
// "allocations" counts the engine allocator's and operator new's calls in
// the timed loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/effects/particlesmokegrenade.h"
#include "client/effects/precipitation.h"
#include "client/effects/smokestack.h"
#include "client/effects/snowfall.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
#include "countingnew.h"
#include "engine/iefx.h"
#include "engine/ivrenderview.h"
#include "fakeengineclient.h"
#include "fakeleafengine.h"
#include "particletest.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tracedworld.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// The clock, a 640-pixel screen, a local player at the origin looking
// along +x, and the particle test materials as the active material system.
struct WeatherScene
{
	WeatherScene()
	{
		m_Particles.m_Materials.m_Mesh.m_bKeepDrawn = false;
		for (const char *name : {"particle/rain", "particle/SmokeStack"})
			m_Particles.m_Materials.Add(name, 16, 16);
		m_Engine.m_nScreenWidth = 640;
		m_Engine.m_nScreenHeight = 480;
		engine = &m_Engine;
		g_pActiveMaterialSystem = &m_Particles.m_Materials;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		SetActiveView(Vector(0, 0, 64), QAngle(0, 0, 0), VIEW_ID_MAIN);
		RandomSeed(7);
	}
	~WeatherScene()
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		g_pActiveMaterialSystem = m_pSavedMaterials;
		engine = m_pSavedEngine;
	}
	void Advance() { m_Globals->m_flCurTime += kFrame; }

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = engine;
	IMaterialSystem *m_pSavedMaterials = g_pActiveMaterialSystem;
	C_BasePlayer *m_pPlayer = nullptr;
};

// Times the frames, counting the engine allocator's and operator new's
// calls in them: the allocations of all the timed frames.
template <class Frame> long TimeFrames(benchmark::State &state, const Frame &frame)
{
	long allocations = 0;
	for (auto _ : state)
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		frame();
		allocations += engineAllocations.Count() + news.Count();
	}
	return allocations;
}

void BM_RainFrame(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		WeatherScene scene;
		scene.m_Globals->m_flFrameTime = kFrame;
		CClient_Precipitation rain;
		rain.CollisionProp()->SetCollisionBox(Vector(-1024, -1024, 0), Vector(1024, 1024, 1024));
		rain.SetRenderColour(255, 255, 255, 255);
		rain.OnDataChanged(DATA_UPDATE_CREATED);
		auto frame = [&] {
			scene.Advance();
			rain.StepPrecipitation(kFrame);
			rain.DrawDrops();
		};
		for (int i = 0; i < 240; ++i) // four seconds: births and deaths balance
			frame();
		const int drops = rain.m_Drops.Count();
		const long long drawn = scene.m_Particles.m_Materials.m_Mesh.m_nDrawnVertices;
		// 2250 drops a second living 2.41 s.
		if (drops < 4000 || drops > 7000 || drawn == 0)
		{
			state.SkipWithError("the rain does not hold the drops its rate gives");
			SpewOutputFunc(nullptr);
			return;
		}
		const long allocations = TimeFrames(state, frame);
		state.counters["drops"] = rain.m_Drops.Count();
		state.counters["allocations"] = static_cast<double>(allocations);
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_RainFrame)->Unit(benchmark::kMicrosecond);

void BM_SmokeStacksFrame(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		WeatherScene scene;
		std::vector<std::unique_ptr<C_SmokeStack>> stacks;
		for (int i = 0; i < 8; ++i)
		{
			auto stack = std::make_unique<C_SmokeStack>();
			stack->SetAbsoluteOrigin(Vector(400.0f, -350.0f + 100.0f * static_cast<float>(i), 0.0f));
			stack->m_Rate = 80.0f;
			stack->OnDataChanged(DATA_UPDATE_CREATED);
			stacks.push_back(std::move(stack));
		}
		auto frame = [&] {
			scene.Advance();
			ParticleMgr()->SimulateEffects(kFrame);
			ParticleMgr()->NextFrameCode();
			for (auto &stack : stacks)
				stack->m_EffectBinding.DrawModel(1);
			ParticleMgr()->AfterViewsRendered();
		};
		// A particle's whole life (m_JetLength / m_Speed, 6 s) and a second:
		// births and deaths balance, and the stacks' particle blocks have
		// grown to what they hold.
		const int warmFrames = static_cast<int>((stacks[0]->m_JetLength / stacks[0]->m_Speed + 1.0f) / kFrame);
		for (int i = 0; i < warmFrames; ++i)
			frame();
		for (auto &stack : stacks)
		{
			if (stack->m_EffectBinding.GetParticleCount() == 0)
			{
				state.SkipWithError("a smoke stack holds no particles");
				SpewOutputFunc(nullptr);
				return;
			}
		}
		const long allocations = TimeFrames(state, frame);
		state.counters["allocations"] = static_cast<double>(allocations);
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SmokeStacksFrame)->Unit(benchmark::kMicrosecond);

// A view that sees every leaf.
class CEveryLeafVisible final : public IVRenderView
{
public:
	void DrawBrushModel(IClientEntity *, const EngineModel *, const Vector &, const QAngle &, bool) override {}
};

void BM_SnowVolumesFrame(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		WeatherScene scene;
		// The floor the flakes fall to, traced as the client traces (each
		// flake's point contents, each frame).
		CTracedWorld world("box -4096 -4096 -64 4096 4096 0\n");
		// A level of one leaf, in view, which the volumes stand in.
		CFakeLeafEngine level(1);
		IEngineClient *savedEngine = engine;
		engine = &level;
		ClientLeafSystem()->OnLevelLoadBeforeEntities();
		CEveryLeafVisible view;
		IVRenderView *savedRender = render;
		render = &view;
		scene.m_Particles.m_Materials.Add("particle/snow", 16, 16);
		scene.m_Globals->m_flFrameTime = kFrame;
		// 16 volumes of 512 x 512 x 512 in a 4 x 4 grid centred on the player,
		// who stands on the floor between them.
		std::vector<std::unique_ptr<CClient_Precipitation>> volumes;
		for (int i = 0; i < 16; ++i)
		{
			auto volume = std::make_unique<CClient_Precipitation>();
			volume->m_nPrecipType = 3;
			const Vector corner(-1024.0f + 512.0f * static_cast<float>(i % 4), -1024.0f + 512.0f * static_cast<float>(i / 4),
				0.0f);
			volume->CollisionProp()->SetCollisionBox(corner, corner + Vector(512.0f, 512.0f, 512.0f));
			volume->OnDataChanged(DATA_UPDATE_CREATED);
			ClientLeafSystem()->CreateRenderableRecord(volume.get(), false);
			const unsigned short leaf = 0;
			ClientLeafSystem()->AssignRenderableLeaves(volume->GetRenderHandleRef(), 1, &leaf);
			volumes.push_back(std::move(volume));
		}
		// The player's view at its default field of view (unzoomed).
		scene.m_pPlayer->m_Local.m_iDefaultFOV = 90;
		CSnowFallManager *manager = SnowFallManager;
		auto frame = [&] {
			scene.Advance();
			for (auto &volume : volumes)
				volume->RunClientThink();
			manager->RunClientThink();
			ParticleMgr()->SimulateEffects(kFrame);
			ParticleMgr()->NextFrameCode();
			manager->m_pSnowEmitter->GetBinding().DrawModel(1);
			ParticleMgr()->AfterViewsRendered();
		};
		if (manager)
		{
			// Ten seconds: the flakes reach their budget and fall for their life.
			for (int i = 0; i < 600; ++i)
				frame();
		}
		const int flakes = manager && manager->m_pSnowEmitter ? manager->m_pSnowEmitter->GetBinding().GetParticleCount() : 0;
		if (!manager || manager->m_Volumes.Count() != 16 || manager->m_nActiveVolumes == 0 || flakes < 100)
			state.SkipWithError("the snow volumes hold no flakes");
		else
		{
			const long allocations = TimeFrames(state, frame);
			state.counters["flakes"] = manager->m_pSnowEmitter->GetBinding().GetParticleCount();
			state.counters["active_volumes"] = manager->m_nActiveVolumes;
			state.counters["allocations"] = static_cast<double>(allocations);
		}
		for (auto &volume : volumes)
			ClientLeafSystem()->RemoveRenderableRecord(volume->GetRenderHandleRef());
		volumes.clear();
		ClientLeafSystem()->OnLevelUnloadAfterEntities();
		render = savedRender;
		engine = savedEngine;
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SnowVolumesFrame)->Unit(benchmark::kMicrosecond);

// Four coloured lights around the cloud.
class CFourLights final : public IVEfx
{
public:
	CFourLights()
	{
		for (int i = 0; i < 4; ++i)
		{
			m_Lights[i] = DynamicLight{};
			m_Lights[i].m_vecOrigin.Init(400.0f + 60.0f * static_cast<float>(i), -100.0f + 60.0f * static_cast<float>(i), 64.0f);
			m_Lights[i].m_flRadius = 200.0f;
			m_Lights[i].m_Red = 255;
			m_Lights[i].m_Green = static_cast<unsigned char>(60 * i);
			m_Lights[i].m_Blue = 40;
			m_Lights[i].m_Exponent = 1;
		}
	}
	DynamicLight *AllocateDynamicLight(int) override { return nullptr; }
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	int GetActiveLights(const DynamicLight **lights, int maxLights) override
	{
		int count = 0;
		for (; count < 4 && count < maxLights; ++count)
			lights[count] = &m_Lights[count];
		return count;
	}
	DynamicLight m_Lights[4];
};

void BM_SmokeGrenadeFrame(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		WeatherScene scene;
		scene.m_Particles.m_Materials.Add("particle/particle_smokegrenade1", 16, 16);
		CFourLights lights;
		IVEfx *savedEffects = effects;
		effects = &lights;
		auto grenade = std::make_unique<C_ParticleSmokeGrenade>();
		grenade->SetAbsoluteOrigin(Vector(500.0f, 0.0f, 64.0f));
		grenade->m_FadeStartTime = 1000.0f;
		grenade->m_FadeEndTime = 2000.0f;
		grenade->OnDataChanged(DATA_UPDATE_CREATED);
		grenade->ReceiveStage(1);
		auto frame = [&] {
			scene.Advance();
			ParticleMgr()->SimulateEffects(kFrame);
			ParticleMgr()->NextFrameCode();
			grenade->m_EffectBinding.DrawModel(1);
			ParticleMgr()->AfterViewsRendered();
		};
		for (int i = 0; i < 120; ++i)
			frame();
		if (grenade->m_EffectBinding.GetParticleCount() != C_ParticleSmokeGrenade::kCells || grenade->m_nLights != 4)
		{
			state.SkipWithError("the cloud is not filled and lit");
		}
		else
		{
			const long allocations = TimeFrames(state, frame);
			state.counters["allocations"] = static_cast<double>(allocations);
		}
		grenade.reset();
		effects = savedEffects;
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SmokeGrenadeFrame)->Unit(benchmark::kMicrosecond);
} // namespace
