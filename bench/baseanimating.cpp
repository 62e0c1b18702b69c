// Animated entities against the 1.5 ms server tick:
// - SetupBones of 32 players on the sixty-bone model
//   (tests/support/sixtybonemodel.h) each with 4 active overlay layers (aim:
//   at most 0.5 ms for the 32), and without layers for comparison;
// - IPlayerAnimState::Update of 32 running players (aim: at most 0.1 ms);
// - AdvanceFrame and FireSequenceEvents of 2,000 animated entities whose
//   looping sequence carries events (aim: at most 0.3 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "entitytestcontext.h"
#include "game_shared/animation/studiomodelheader.h"
#include "levelregistries.h"
#include "server/animation/baseanimatingoverlay.h"
#include "game_shared/animation/playeranimstate.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tests/support/sixtybonemodel.h"

namespace
{
struct Scene
{
	// Must stay the first member: the models below are built from its engine, and members are
	// constructed in order of declaration.
	CEntityTestContext context;
	testlevel::CWorld world;
	CTestModels models{context.Engine()};

	Scene()
	{
		world.Precache();
		context.Globals().m_flCurTime = 10.0f;
		context.Globals().m_flFrameTime = 0.015f;
		models.Add("models/sixty.mdl", sixtybone::MakeModel());
		models.Add("models/anim.mdl", testmodels::AnimModel());
	}
	// The destructor body runs before any member is destroyed, so the entities go while the
	// models, world and context still exist.
	~Scene() { context.RemoveEntities(); }
	void Tick() { context.Globals().m_flCurTime += 0.015f; }
};

// Gives fixed answers to the choices a game would make, so the timing is of the shared Update work
// and not of activity selection.
class CBenchAnimState : public CBasePlayerAnimState
{
public:
	int ChooseMainActivity() override { return 10; }  // ACT_RUN
	// Leaves cycle and weight untouched, so the caller's own values stand.
	int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) override { return idle ? 1 : 2; }
	float CurrentMaxGroundSpeed() override { return 200.0f; }
};

// state.range(0): active overlay layers per player (0 shows the base
// sequence's own cost).
void BM_SetupBones32Players(benchmark::State &state)
{
	// Declared before the scene, so it is in place during the scene's setup and outlives its
	// teardown.
	CSpewCapture quiet;
	Scene scene;
	std::vector<CBaseAnimatingOverlay *> players;
	for (int i = 0; i < 32; ++i)
	{
		CBaseAnimatingOverlay *player = scene.context.Make<CBaseAnimatingOverlay>("player");
		player->AssignModel("models/sixty.mdl");
		player->SetAbsoluteOrigin(Vector(static_cast<float>(i * 64), 0.0f, 0.0f));
		player->AssignPoseParameter(0, 0.3f);
		for (int layer = 0; layer < state.range(0); ++layer)
		{
			const int index = player->StartLayerSequence(layer % 3, layer);
			player->SetLayerWeight(index, 0.5f);
			// Four layers start at cycles 0, 0.1, 0.2 and 0.3, playing sequences 0, 1, 2 and 0.
			player->SetLayerCycle(index, 0.1f * layer, 0.0f);
		}
		players.push_back(player);
	}
	// One buffer serves all players; each setup overwrites the one before.
	static Matrix3x4 matrices[MAXSTUDIOBONES];
	for (auto _ : state)
	{
		scene.Tick();
		for (CBaseAnimatingOverlay *player : players)
		{
			// Keeps only the fraction, so the cycle stays in [0, 1) and moves every tick: at time
			// 10.015 the product is 3.70555 and the cycle 0.70555. The cast truncates, which
			// equals floor only because the clock is positive.
			player->StoreCycle(scene.context.Globals().m_flCurTime * 0.37f - static_cast<int>(scene.context.Globals().m_flCurTime * 0.37f));
			player->SetupBones(matrices, BONE_USED_BY_ANYTHING);
		}
		benchmark::DoNotOptimize(matrices[59][2][3]);
	}
	// An inverted rate is elapsed time divided by the count: a 320 microsecond iteration over 32
	// players reports 10 microseconds each.
	state.counters["per_player_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 32.0,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_SetupBones32Players)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_PlayerAnimStateUpdate32Players(benchmark::State &state)
{
	CSpewCapture quiet;
	Scene scene;
	std::vector<std::unique_ptr<CBenchAnimState, void (*)(CBenchAnimState *)>> states;
	for (int i = 0; i < 32; ++i)
	{
		CBaseAnimatingOverlay *player = scene.context.Make<CBaseAnimatingOverlay>("player");
		player->AssignModel("models/sixty.mdl");
		// A speed of about 126.5, below the 200 that CurrentMaxGroundSpeed returns.
		player->SetAbsoluteVelocity(Vector(120.0f, 40.0f, 0.0f));
		CBenchAnimState *animState = new CBenchAnimState();
		animState->Init(player, PlayerAnimStateConfig{90.0f, PLAYER_MOVEMENT_XY, true});
		// The deleter calls Release in place of delete. Being declared after the scene, the states
		// are released before its players are removed.
		states.emplace_back(animState, [](CBenchAnimState *s) { s->Release(); });
	}
	float yaw = 0.0f;
	for (auto _ : state)
	{
		scene.Tick();
		// Never wrapped, so it passes 360 after 120 iterations.
		yaw += 3.0f;
		for (auto &animState : states)
			animState->Update(yaw, 10.0f);
	}
}
BENCHMARK(BM_PlayerAnimStateUpdate32Players)->Unit(benchmark::kMicrosecond);

class CEventCounter : public CBaseAnimating
{
public:
	void OnAnimEvent(AnimEvent *event) override { ++m_nEvents; }
	int m_nEvents = 0;
};

void BM_AdvanceFrameAndEvents2000(benchmark::State &state)
{
	CSpewCapture quiet;
	Scene scene;
	std::vector<CEventCounter *> entities;
	for (int i = 0; i < 2000; ++i)
	{
		CEventCounter *entity = scene.context.Make<CEventCounter>("prop_dynamic");
		entity->AssignModel("models/anim.mdl");
		entity->ResetSequence(0);
		// Spreads the starts over 0 to 0.99, 20 entities on each value, so they don't all reach an
		// event in the same tick.
		entity->StoreCycle(static_cast<float>(i % 100) / 100.0f);
		entities.push_back(entity);
	}
	int64_t events = 0;
	for (auto _ : state)
	{
		scene.Tick();
		for (CEventCounter *entity : entities)
		{
			entity->AdvanceFrame();
			entity->FireSequenceEvents(entity);
		}
	}
	// Summed after the timed loop. The total grows with the iteration count, so compare it only
	// between runs of equal length.
	for (CEventCounter *entity : entities)
		events += entity->m_nEvents;
	state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_AdvanceFrameAndEvents2000)->Unit(benchmark::kMicrosecond);
} // namespace
