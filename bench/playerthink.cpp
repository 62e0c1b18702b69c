// The player's per-command think for 32 players: the think before the
// movement (water, HUD state, train, fall speed; once more with the players
// in their suits and the clock running) and the one after it
// (hull, animation choice, AI sound, simulated entities), each in ns per
// player and command. Half the players stand in deep water, half walk on a
// floor. And line-of-sight tests of every ordered pair of the 32 players
// (32 x 32, the same pairs and answers) with and without the combat
// characters' 0.09 s visibility cache. The post-think runs twice: on the
// arena's players as they spawn here (with no studio model, so the animation
// state finds no sequences or pose parameters), and on the same players
// wearing a game player model, as in a match, where the animation state
// looks up and sets its sequences, layers and pose parameters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "benchplayers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/mapentities.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "testworld.h"
#include "tier1/convar.h"

// The combat characters' switch of the visibility cache.
extern ConVar ai_use_visibility_cache;

namespace
{
constexpr int kPlayers = 32;
constexpr float kTick = 0.015f;
constexpr int kVisibilityMask = 0x4081;
// The model a team's first class wears in a match.
const char *const kPlayerModel = "models/player/diz_gsf.mdl";

// A floor, a pillar in the middle that hides some players from others, and
// a pool of water on the far side.
const char *const ARENA = "box -2048 -2048 -256 2048 2048 -192\n"
						  "box -2048 -2048 -192 0 2048 0\n"
						  "box -64 -64 0 64 64 256\n"
						  "box 0 -2048 -192 2048 2048 0 contents water\n";

class CThinkRules : public CGameRules
{
public:
	bool IsMultiplayerGame() override { return true; }
	float FallDamageAmount(CBasePlayer *) override { return 0.0f; }
	void OnPlayerThink(CBasePlayer *) override {}
};

struct Arena
{
	CFakeEngine engine;
	CTestWorld world{ARENA};
	CThinkRules rules;
	CTestModels models{engine};
	CBasePlayer *players[kPlayers] = {};

	Arena()
	{
		if (world.Problems() != 0)
			abort();
		engine.Globals().m_nMaxClients = kPlayers;
		engine.Globals().m_flIntervalPerTick = kTick;
		engine.Globals().m_flFrameTime = kTick;
		engine.Globals().m_flCurTime = 10.0f;
		if (g_pUserMessageRegistry->FindUserMessageIndex("ResetHUD") == -1)
			RegisterUserMessages();
		MdlModel playerModel;
		std::string error;
		if (!testmodels::ModelFromTextFile(ZYR_GAME_DIR "/models/player/diz_gsf.tmdl", playerModel, error) ||
			models.Add(kPlayerModel, playerModel, &error) == 0)
		{
			fprintf(stderr, "the player model: %s\n", error.c_str());
			abort();
		}
		CreateBenchWorldEntity(engine);
		for (int i = 0; i < kPlayers; ++i)
		{
			CBasePlayer *player = CreateBenchPlayer(i + 1);
			// The walkers on the floor west of the pillar, the swimmers in
			// the pool east of it.
			const bool swimming = i % 2 == 1;
			const float x = swimming ? 600.0f : -600.0f;
			player->SetAbsoluteOrigin(Vector(x, -1500.0f + i * 90.0f, swimming ? -120.0f : 1.0f));
			player->SetAbsoluteVelocity(Vector(swimming ? 0.0f : 200.0f, 0.0f, 0.0f));
			player->SetWaterLevelTo(swimming ? 3 : 0);
			if (!swimming)
				player->m_fFlags |= FL_ONGROUND;
			player->m_AirFinished = 1.0e9f;
			players[i] = player;
		}
		// The AI sound list (with a slot kept for each client) after the
		// players, whose edicts are their client slots.
		if (!CSoundEnt::CreateGlobalInstance())
			abort();
		// The first updates reset the HUDs.
		for (CBasePlayer *player : players)
			player->UpdateClientData();
	}
};

Arena &TheArena()
{
	static Arena *s_pArena = [] {
		SpewOutputFunc(QuietSpew);
		return new Arena;
	}();
	return *s_pArena;
}

void BM_BeforeMovementThink32Players(benchmark::State &state)
{
	Arena &arena = TheArena();
	long commands = 0;
	for (auto _ : state)
	{
		for (CBasePlayer *player : arena.players)
			player->BeforeMovementThink();
		commands += kPlayers;
		arena.engine.ClearSentMessages();
	}
	state.counters["ns_per_command"] =
		benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BeforeMovementThink32Players)->Unit(benchmark::kMicrosecond);

// The same think with every player wearing the suit, as each player of a
// match does, and the clock running a tick a round: the Geiger counter falls
// due every 0.25 s; no queued speech and no time-based damage is due.
void BM_BeforeMovementThink32PlayersInSuits(benchmark::State &state)
{
	Arena &arena = TheArena();
	float &now = arena.engine.Globals().m_flCurTime;
	const float start = now;
	for (CBasePlayer *player : arena.players)
	{
		player->PutOnSuit();
		player->m_flgeigerDelay = start;
	}
	long commands = 0;
	for (auto _ : state)
	{
		now += kTick;
		for (CBasePlayer *player : arena.players)
			player->BeforeMovementThink();
		commands += kPlayers;
		arena.engine.ClearSentMessages();
	}
	// The counter ran for every player.
	for (CBasePlayer *player : arena.players)
	{
		if (!(player->m_flgeigerDelay > start))
		{
			state.SkipWithError("a suited player's Geiger counter never ran");
			break;
		}
	}
	now = start;
	for (CBasePlayer *player : arena.players)
	{
		player->TakeOffSuit();
		player->m_flgeigerDelay = 0.0f;
	}
	state.counters["ns_per_command"] =
		benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BeforeMovementThink32PlayersInSuits)->Unit(benchmark::kMicrosecond);

void BM_PostThink32Players(benchmark::State &state)
{
	Arena &arena = TheArena();
	long commands = 0;
	for (auto _ : state)
	{
		for (CBasePlayer *player : arena.players)
			player->PostThink();
		commands += kPlayers;
	}
	state.counters["ns_per_command"] =
		benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PostThink32Players)->Unit(benchmark::kMicrosecond);

// Every ordered pair's answer, visible or not.
std::vector<bool> SeeAll(Arena &arena)
{
	std::vector<bool> answers;
	answers.reserve(kPlayers * kPlayers);
	for (CBasePlayer *looker : arena.players)
	{
		for (CBasePlayer *target : arena.players)
			answers.push_back(looker->CanSeeEntity(target, kVisibilityMask, nullptr));
	}
	return answers;
}

void CanSee32x32(benchmark::State &state, bool cached)
{
	Arena &arena = TheArena();
	ConVar &useCache = ai_use_visibility_cache;

	// Both ways give the same answers for the same pairs.
	static bool s_bChecked = false;
	if (!s_bChecked)
	{
		useCache.SetIntValue(0);
		const std::vector<bool> plain = SeeAll(arena);
		useCache.SetIntValue(1);
		CBaseCombatCharacter::PurgeVisibilityCache(nullptr);
		const std::vector<bool> first = SeeAll(arena);
		const std::vector<bool> again = SeeAll(arena);
		if (plain != first || plain != again)
		{
			fprintf(stderr, "the visibility cache changed an answer\n");
			abort();
		}
		int visible = 0;
		for (bool answer : plain)
			visible += answer ? 1 : 0;
		if (visible == 0 || visible == kPlayers * kPlayers)
		{
			fprintf(stderr, "the arena should hide some pairs: %d visible\n", visible);
			abort();
		}
		s_bChecked = true;
	}

	useCache.SetIntValue(cached ? 1 : 0);
	CBaseCombatCharacter::PurgeVisibilityCache(nullptr);
	long tests = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(SeeAll(arena));
		tests += kPlayers * kPlayers;
	}
	useCache.SetIntValue(1);
	state.counters["ns_per_test"] =
		benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CanSeeEntityUncached32x32(benchmark::State &state)
{
	CanSee32x32(state, false);
}
BENCHMARK(BM_CanSeeEntityUncached32x32)->Unit(benchmark::kMicrosecond);

void BM_CanSeeEntityCached32x32(benchmark::State &state)
{
	CanSee32x32(state, true);
}
BENCHMARK(BM_CanSeeEntityCached32x32)->Unit(benchmark::kMicrosecond);

// The post-think of the same players wearing the game's player model: the
// model they had is given back afterwards, so that every bench above sees
// the arena as it was made.
void BM_PostThink32PlayersWithModel(benchmark::State &state)
{
	Arena &arena = TheArena();
	std::vector<std::string> modelsBefore;
	for (CBasePlayer *player : arena.players)
	{
		modelsBefore.emplace_back(player->m_ModelName ? player->m_ModelName : "");
		player->AssignModel(kPlayerModel);
		if (!player->StudioHeader() || player->StudioHeader()->PoseParameterCount() == 0)
		{
			fprintf(stderr, "a player does not wear the player model\n");
			abort();
		}
	}
	long commands = 0;
	for (auto _ : state)
	{
		for (CBasePlayer *player : arena.players)
			player->PostThink();
		commands += kPlayers;
	}
	for (int i = 0; i < kPlayers; ++i)
		arena.players[i]->AssignModel(modelsBefore[static_cast<size_t>(i)].c_str());
	state.counters["ns_per_command"] =
		benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PostThink32PlayersWithModel)->Unit(benchmark::kMicrosecond);
} // namespace
