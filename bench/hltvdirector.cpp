// The broadcast director's cost per server tick, against the 1.5 ms tick:
// 32 players fighting on a walled floor watched by 8 fixed cameras, a
// broadcast server attached, and a recorded event stream (a hit every few
// ticks, a death about every 2 s, rounds every 60 s) fired through the
// host's game-event manager. A tick is the events of that tick (recorded by
// the director) and its frame step (settings, the half-second rankings with
// their traces and events, the shot plan). Before timing, 100 s of play
// fill the 90-s history; the check: shots went out and the history stays
// within 90 s. Beside it, one ranking pass alone (the tick that runs one
// costs the most).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchplayers.h"
#include "engine/ihltvserver.h"
#include "fakeengine.h"
#include "game_shared/core/gamestringpool.h"
#include "host/core/gameeventmanager.h"
#include "recordinggameevents.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/mapentities.h"
#include "server/game/hltvdirector.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"
#include "vstdlib/random.h"

namespace
{
constexpr int kPlayers = 32;
constexpr int kCameras = 8;
constexpr float kTick = 0.015f;

const char kArena[] = "box -1024 -1024 -16 1024 1024 0\n"
					  "box -1040 -1024 0 -1024 1024 256\n"
					  "box 1024 -1024 0 1040 1024 256\n"
					  "box -1024 -1040 0 1024 -1024 256\n"
					  "box -1024 1024 0 1024 1040 256\n"
					  "box -64 -64 0 64 64 128\n";

class CCountingBroadcast final : public IHLTVServer
{
public:
	int GetHLTVSlot() override { return m_iSlot; }
	void BroadcastEvent(IGameEvent *) override { ++m_nShots; }
	int m_iSlot = 0;
	long m_nShots = 0;
};

struct RecordedEvent
{
	int tick;
	const char *name;
	int userid, attacker, priority;
};

// The stream, the same every run: hits every 5 ticks on average, a death
// about every 133 ticks, a round end and start every 4000 ticks.
std::vector<RecordedEvent> RecordStream(int ticks)
{
	RandomSeed(2164);
	std::vector<RecordedEvent> stream;
	for (int tick = 0; tick < ticks; ++tick)
	{
		if (RandomInt(0, 4) == 0)
			stream.push_back({tick, "player_hurt", RandomInt(1, kPlayers), RandomInt(1, kPlayers), -1});
		if (RandomInt(0, 132) == 0)
			stream.push_back({tick, "player_death", RandomInt(1, kPlayers), RandomInt(1, kPlayers), 5});
		if (tick % 4000 == 3999)
		{
			stream.push_back({tick, "round_end", 0, 0, 7});
			stream.push_back({tick, "round_start", 0, 0, 1});
		}
	}
	return stream;
}

struct Match
{
	CFakeEngine engine;
	CTestWorld world{kArena};
	CTestGameRules rules;
	CGameEventManager events{nullptr};
	CScopedGameEvents installedEvents{events};
	CCountingBroadcast broadcast;
	std::vector<RecordedEvent> stream = RecordStream(20000);
	size_t next = 0;
	int tick = 1;

	Match()
	{
		if (world.Problems() != 0)
			abort();
		// The director's own events as game/resource/hltvevents.res declares
		// them, and the game's events it records.
		if (events.LoadEventsFromBuffer("events.res", R"("e" {
				"hltv_message" { "text" "string" }
				"hltv_cameraman" { "index" "short" }
				"hltv_fixed" { "posx" "long" "posy" "long" "posz" "long" "theta" "short" "phi" "short"
					"target" "short" "fov" "float" }
				"hltv_chase" { "target1" "short" "target2" "short" "distance" "short" "theta" "short"
					"phi" "short" "ineye" "bool" }
				"hltv_rank_camera" { "index" "byte" "rank" "float" "target" "short" }
				"hltv_rank_entity" { "index" "short" "rank" "float" "target" "short" }
				"player_death" { "userid" "short" "attacker" "short" "priority" "short" }
				"player_hurt" { "userid" "short" "attacker" "short" "priority" "short" }
				"round_start" { "priority" "short" }
				"round_end" { "priority" "short" }
			})") != 10)
			abort();
		engine.Globals().m_nMaxClients = kPlayers + 1;
		engine.Globals().m_flIntervalPerTick = kTick;
		engine.Globals().m_nTickCount = tick;
		CreateBenchWorldEntity(engine);
		for (int slot = 1; slot <= kPlayers; ++slot)
		{
			CBasePlayer *player = CreateBenchPlayer(slot);
			player->m_iTeamNum = 2 + slot % 2;
			player->m_lifeState = 0;
			// A ring of players 900 units across, each facing the middle.
			const float yaw = 360.0f * static_cast<float>(slot) / kPlayers;
			QAngle facing(0.0f, yaw + 180.0f, 0.0f);
			Vector out;
			AnglesToForward(QAngle(0.0f, yaw, 0.0f), out);
			player->SetAbsoluteOrigin(out * 450.0f + Vector(0.0f, 0.0f, 1.0f));
			player->pl.v_angle = facing;
			engine.SetUserId(slot, slot);
		}
		CBasePlayer *relay = CreateBenchPlayer(kPlayers + 1);
		relay->GetPlayerState()->hltv = true;
		relay->m_iTeamNum = 1;
		broadcast.m_iSlot = kPlayers;
		for (int i = 0; i < kCameras; ++i)
		{
			CBaseEntity *camera = CreateEntityByName("info_target");
			if (!camera)
				abort();
			camera->m_iClassname = MakePooledString("point_viewcontrol");
			Vector out;
			AnglesToForward(QAngle(0.0f, 45.0f * static_cast<float>(i), 0.0f), out);
			camera->SetAbsoluteOrigin(out * 700.0f + Vector(0.0f, 0.0f, 200.0f));
		}
		GetBroadcastDirector()->OnLevelLoadAfterEntities();
		if (GetBroadcastDirector()->GetCameraCount() != kCameras)
			abort();
		GetBroadcastDirector()->AttachBroadcastServer(&broadcast);
	}

	void Tick()
	{
		engine.Globals().m_nTickCount = tick;
		engine.Globals().m_flCurTime = static_cast<float>(tick) * kTick;
		const int streamTick = tick % 20000;
		if (streamTick == 0)
			next = 0;
		for (; next < stream.size() && stream[next].tick == streamTick; ++next)
		{
			const RecordedEvent &recorded = stream[next];
			IGameEvent *event = events.CreateEvent(recorded.name);
			event->SetInt("userid", recorded.userid);
			event->SetInt("attacker", recorded.attacker);
			event->SetInt("priority", recorded.priority);
			events.FireEvent(event);
		}
		GetBroadcastDirector()->FrameUpdatePostEntityThink();
		++tick;
	}
};

Match &TheMatch()
{
	static Match *s_pMatch = [] {
		SpewOutputFunc(QuietSpew);
		return new Match;
	}();
	return *s_pMatch;
}

void BM_DirectorTick(benchmark::State &state)
{
	Match &match = TheMatch();
	const int warmUp = static_cast<int>(100.0f / kTick);
	for (int i = 0; i < warmUp; ++i)
		match.Tick();
	const auto &history = GetBroadcastDirector()->History();
	if (match.broadcast.m_nShots == 0 || history.empty() ||
		(history.back().tick - history.front().tick) * kTick > 98.0f)
	{
		fprintf(stderr, "%ld shots, a history of %zu records\n", match.broadcast.m_nShots, history.size());
		abort();
	}
	for (auto _ : state)
		match.Tick();
	state.counters["players"] = kPlayers;
	state.counters["history"] = static_cast<double>(history.size());
}
BENCHMARK(BM_DirectorTick)->Unit(benchmark::kMicrosecond);

// The heaviest tick's part: one ranking pass over the 32 players and the 8
// cameras (their traces and the 40 ranking events fired and recorded).
void BM_RankingPass(benchmark::State &state)
{
	Match &match = TheMatch();
	CHLTVDirector *director = GetBroadcastDirector();
	const size_t before = director->History().size();
	director->RankPlayers();
	director->RankCameras();
	if (director->History().size() != before + kPlayers + kCameras)
	{
		fprintf(stderr, "%zu ranking events, not %d\n", director->History().size() - before, kPlayers + kCameras);
		abort();
	}
	int passes = 0;
	for (auto _ : state)
	{
		director->RankPlayers();
		director->RankCameras();
		if (++passes % 256 == 0)
		{
			state.PauseTiming();
			director->PurgeHistory(match.tick);
			state.ResumeTiming();
		}
	}
	state.counters["players"] = kPlayers;
	state.counters["cameras"] = kCameras;
}
BENCHMARK(BM_RankingPass)->Unit(benchmark::kMicrosecond);
} // namespace
