// A round reset of the game's rules on a map of 2,000 entities: every
// entity not on the keep list is removed and made again from the map's
// entity text in its load-time edict slot. 1,600 of the map's entities are
// made again (team spawns of the game's player), 400 are kept (attacker and
// defender spawn points). Reported in ms per reset; a server tick is 15 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "fakeengine.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/game/clienthooks.h"
#include "server/game/zyrgamerules.h"
#include "spewcapture.h"

namespace
{
constexpr int kRemade = 1600;
constexpr int kKept = 400;

std::string MapText()
{
	std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
	for (int i = 0; i < kRemade + kKept; ++i)
	{
		const char *classname = i % 5 == 4 ? (i % 2 ? "info_player_attacker" : "info_player_defender")
										   : (i % 2 ? "info_player_vodadi" : "info_player_diz");
		text += "{\n\"classname\" \"";
		text += classname;
		text += "\"\n\"origin\" \"" + std::to_string(i % 64 * 32) + " " + std::to_string(i / 64 * 32) + " 8\"\n}\n";
	}
	return text;
}

void BM_RoundReset(benchmark::State &state)
{
	CSpewCapture quiet;
	CFakeEngine engine;
	engine.Globals().m_nMaxClients = 2;
	engine.Globals().m_flCurTime = 10.0f;
	if (g_pUserMessageRegistry->FindUserMessageIndex("TextMsg") == -1)
		RegisterUserMessages();
	// The client slots stay free, as in the engine.
	ServerEdict *slots[] = {engine.CreateEdict(0), engine.CreateEdict(1), engine.CreateEdict(2)};
	CZYRGameRules *rules = new CZYRGameRules;
	for (ServerEdict *edict : slots)
		engine.RemoveEdict(edict);

	const std::string text = MapText();
	engine.SetMapEntities(text);
	ParseNewGameMapEntities(text.c_str());
	if (MapLoadRecords().Count() != kRemade + kKept + 1)
		abort();

	for (auto _ : state)
		rules->ClearRoundEntities();
	state.counters["entities"] = kRemade + kKept;

	delete rules;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		UTIL_RemoveEntity(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_RoundReset)->Unit(benchmark::kMillisecond);
} // namespace
