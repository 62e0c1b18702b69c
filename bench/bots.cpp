// The match's periphery per tick, against the 1.5 ms tick:
// - 32 bots' frame (BotThink and RunBotCommand: wall avoidance traces in the
//   host's world, strafing, the command run through the movement) on a floor
//   with a wall ring;
// - the voice manager's UpdateMasks over 32 listeners and 32 talkers;
// - one chat line (Host_Say) to 32 clients with its log line and event.
// Each checks its answer before timing: every bot ran a command this frame,
// every listener hears exactly its own team, and 32 chat messages went out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "benchplayers.h"
#include "engine/ivoiceserver.h"
#include "fakeengine.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "recordinggameevents.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/core/level/mapentities.h"
#include "server/game/gameclient.h"
#include "server/game/team.h"
#include "server/game/voicemanager.h"
#include "server/game/zyrbot.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier1/convar.h"

namespace
{
constexpr int kClients = 32;

// A 2048-unit floor inside four walls.
const char kArena[] = "box -1024 -1024 -16 1024 1024 0\n"
					  "box -1040 -1024 0 -1024 1024 256\n"
					  "box 1024 -1024 0 1040 1024 256\n"
					  "box -1024 -1040 0 1024 -1024 256\n"
					  "box -1024 1024 0 1024 1040 256\n";

class CRoutingVoice final : public IVoiceServer
{
public:
	bool GetClientListening(int receiver, int sender) override { return m_Hears[receiver][sender]; }
	bool SetClientListening(int receiver, int sender, bool listen) override
	{
		m_Hears[receiver][sender] = listen;
		return true;
	}
	bool m_Hears[kClients + 1][kClients + 1] = {};
};

// 32 players in slots 1 to 32, alternately on teams 2 and 3, with voice;
// the bots come later, after them.
struct Arena
{
	CFakeEngine engine;
	CTestWorld world{kArena};
	CTestGameRules rules;
	CRoutingVoice voice;
	CRecordingEvents events;
	CScopedGameEvents installedEvents{events};
	CBasePlayer *players[kClients] = {};
	Arena()
	{
		if (world.Problems() != 0)
			abort();
		engine.Globals().m_nMaxClients = kClients;
		engine.Globals().m_flIntervalPerTick = 0.015f;
		engine.Globals().m_flFrameTime = 0.015f;
		engine.Globals().m_nTickCount = 1000;
		engine.Globals().m_flCurTime = 15.0f;
		if (g_pUserMessageRegistry->FindUserMessageIndex("ResetHUD") == -1)
			RegisterUserMessages();
		CreateBenchWorldEntity(engine);
		g_pVoiceServer = &voice;
		GetVoiceGameMgr()->Init(GameVoiceRules(), kClients);
		for (int slot = 1; slot <= kClients; ++slot)
		{
			CBasePlayer *player = CreateBenchPlayer(slot);
			players[slot - 1] = player;
			player->m_iTeamNum = 2 + slot % 2;
			player->m_lifeState = 0;
			player->SetPlayerName("player");
			engine.SetCommand({"VModEnable", "1"});
			GetVoiceGameMgr()->ClientCommand(player, "VModEnable");
		}
		engine.SetCommand({});
		// The teams after the players: their entities take edicts too.
		for (int number = 0; number < 4; ++number)
		{
			CTeam *team = static_cast<CTeam *>(CreateEntityByName("team_manager"));
			if (!team)
				abort();
			team->Init(number == 2 ? "Vodadi" : number == 3 ? "DIZ" : "Other", number);
			g_Teams.AddToTail(team);
		}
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


void BM_UpdateMasks(benchmark::State &state)
{
	Arena &room = TheArena();
	GetVoiceGameMgr()->UpdateMasks();
	for (int receiver = 1; receiver <= kClients; ++receiver)
	{
		for (int sender = 1; sender <= kClients; ++sender)
		{
			if (room.voice.m_Hears[receiver][sender] != (receiver % 2 == sender % 2))
			{
				fprintf(stderr, "client %d hears %d wrongly\n", receiver, sender);
				abort();
			}
		}
	}
	room.engine.ClearSentMessages();
	for (auto _ : state)
		GetVoiceGameMgr()->UpdateMasks();
	state.counters["pairs"] = kClients * kClients;
}
BENCHMARK(BM_UpdateMasks)->Unit(benchmark::kMicrosecond);

void BM_HostSay(benchmark::State &state)
{
	Arena &room = TheArena();
	room.engine.SetCommand({"say", "hello", "there"}, "hello there");
	room.engine.ClearSentMessages();
	Host_Say(room.players[0], false);
	if (room.engine.SentMessages().size() != static_cast<size_t>(kClients))
	{
		fprintf(stderr, "%zu chat messages, not %d\n", room.engine.SentMessages().size(), kClients);
		abort();
	}
	for (auto _ : state)
	{
		Host_Say(room.players[0], false);
		room.engine.ClearSentMessages();
		room.engine.ClearLogTexts();
		room.events.m_Fired.clear();
	}
	room.engine.SetCommand({});
	state.counters["clients"] = kClients;
}
BENCHMARK(BM_HostSay)->Unit(benchmark::kMicrosecond);

// After the others: the bots are clients too.
void BM_BotsFrame(benchmark::State &state)
{
	Arena &arena = TheArena();
	static CZYRBot *s_Bots[kClients] = {};
	if (!s_Bots[0])
	{
		// The bots take the slots after the players (and the view models
		// they make).
		arena.engine.Globals().m_nMaxClients = 4 * kClients;
		for (int i = 0; i < kClients; ++i)
		{
			s_Bots[i] = dynamic_cast<CZYRBot *>(CreateBot(false));
			if (!s_Bots[i])
				abort();
			s_Bots[i]->SetAbsoluteOrigin(Vector(-900.0f + 56.0f * static_cast<float>(i), 0.0f, 1.0f));
			s_Bots[i]->m_lifeState = 0;
		}
	}
	// Check: a frame gives every bot this frame's command.
	CUserCmd marked;
	marked.tick_count = -7;
	for (CZYRBot *bot : s_Bots)
		bot->SetLastUserCmd(marked);
	arena.engine.Globals().m_flCurTime += 0.015f;
	RunBots();
	for (CZYRBot *bot : s_Bots)
	{
		if (bot->LastUserCmd().tick_count == marked.tick_count)
		{
			fprintf(stderr, "a bot did not run its command\n");
			abort();
		}
	}
	for (auto _ : state)
	{
		arena.engine.Globals().m_flCurTime += 0.015f;
		RunBots();
	}
	state.counters["bots"] = kClients;
}
BENCHMARK(BM_BotsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
