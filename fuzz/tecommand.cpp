// The temp-entity tester's "te" command with any words, from the player who
// owns the server (cheats on), in a running level: the input is the words
// (split at line breaks, at most four). A tester may start for whatever kind
// the words name, with whatever lifetime; its test runs a few times, and
// "te stop" ends it. No word may crash the command or the test it runs, the
// tester never outlives "te stop", and every singleton it refills still
// encodes and decodes whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "host/net/tempentcodec.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/effects/tempentity.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
struct Level
{
	CFakeEngine engine;
	std::unique_ptr<ConVar> cheats;
	CBasePlayer *player = nullptr;
};

Level *StartLevel()
{
	Level *level = new Level;
	level->engine.Globals().m_nMaxClients = 2;
	level->engine.Globals().m_flCurTime = 1.0f;
	level->cheats = std::make_unique<ConVar>("sv_cheats", "1", FCVAR_UNLINKED);
	g_pSvCheats = level->cheats.get();
	ServerEdict *edict = level->engine.CreateEdict(1);
	g_ServerGameClients.CreatePlayerForClient(edict, "fuzzer");
	level->player = ToBasePlayer(EntityFromEdict(edict));
	if (!level->player)
		abort();
	g_ServerGameClients.OnClientActive(edict, false);
	return level;
}

void RunCommand(Level &level, const std::vector<std::string> &words)
{
	std::string args;
	for (size_t i = 1; i < words.size(); i++)
		args += (i > 1 ? " " : "") + words[i];
	level.engine.SetCommand(words, args);
	// Client slot 0 is player 1, the owner; -1 is the server itself.
	g_ServerGameClients.SetCommandSourceClient(0);
	g_ServerGameClients.HandleClientCommand(level.player->GetEdict());
	g_ServerGameClients.SetCommandSourceClient(-1);
}

void RoundTripEverySingleton()
{
	for (CBaseTempEntity *entity = CBaseTempEntity::ListHead(); entity; entity = entity->NextInList())
	{
		const SendPropTable *table = entity->GetNetworkClass()->GetTable();
		uint8 bits[4096];
		CBitWriter writer(bits, sizeof(bits));
		if (!TempEntityCodec::Encode(table, entity, -1, writer))
			abort();
		CBitReader reader(bits, sizeof(bits), writer.m_iCurBit);
		TempEntityCodec::Fields fields;
		if (!TempEntityCodec::Decode(table, reader, fields) || reader.m_iCurBit != writer.m_iCurBit)
			abort();
	}
}

void RunTester(Level &level, const uint8_t *data, size_t size)
{
	std::vector<std::string> words = {"te"};
	std::string word;
	for (size_t i = 0; i < size && words.size() < 5; i++)
	{
		if (data[i] == '\n')
		{
			words.push_back(word);
			word.clear();
		}
		else if (data[i] != 0)
		{
			word += static_cast<char>(data[i]);
		}
	}
	if (words.size() < 5)
		words.push_back(word);
	RunCommand(level, words);
	// A few of the tester's seconds.
	for (int second = 0; second < 3; second++)
	{
		level.engine.Globals().m_flCurTime += 1.0f;
		for (CBaseEntity *tester = gEntList.FindEntityOfClass(nullptr, "te_tester"); tester;
			 tester = gEntList.FindEntityOfClass(tester, "te_tester"))
			tester->RunThink();
	}
	// The owner's command reaches the tester: with a lifetime given, "sprite"
	// names the sprite spray.
	if (words.size() >= 3 && !words[1].empty() && V_CompareNoCase(words[1].c_str(), "stop") != 0 &&
		words[2] == "sprite" &&
		(level.engine.TempEntities().empty() || level.engine.TempEntities()[0].table != "DT_TESpriteSpray"))
		abort();
	RunCommand(level, {"te", "stop"});
	gEntList.CleanupDeleteList();
	if (gEntList.FindEntityOfClass(nullptr, "te_tester"))
		abort();
	level.engine.ClearTempEntities();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	static Level *s_pLevel = StartLevel();
	RunTester(*s_pLevel, data, size);
	RoundTripEverySingleton();
	SpewOutputFunc(nullptr);
	return 0;
}
