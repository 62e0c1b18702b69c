// The developer-tool map entities with any keys and inputs: the input's first
// byte picks one of the classes below, which gets the keys (lines "key value"
// up to a line "-") and spawns beside a single player, two path corners
// ("c0" -> "c1") and a named point ("spot"). Each later line is an input to
// it, given as text, as a float and as an integer, or one of
// "use <type> <value>", "buttons <bits>" (the player's buttons), "die" (the
// player dies), "hit <damage>", "launch <x y z> <dx dy dz>" (a water bullet's
// launch), "command <words>" (a Test_* or wc_* console command, as the
// player's client), "refuse <prefix>" (the map editor refuses requests that
// begin with it from then on) or "editor off" (the editor stops running);
// after each line every entity thinks for a few ticks. The engine runs in
// the editor's edit mode beside a recording editor window, over the level's
// navigation graph. Whatever the
// text nothing crashes, hangs or touches freed memory, and removing
// everything gives every entity's memory back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "inputvalue.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/core/gamestringpool.h"
#include "levelclock.h"
#include "recordingeditorwindow.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/gameinterface.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/waterbullet.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

namespace
{
const size_t kMaxDevtoolsLines = 40;

const char *const kDevToolClasses[] = {"point_viewcontrol", "point_tesla", "waterbullet", "func_guntarget", "world_items",
	"handle_test", "handle_dummy", "test_proxytoggle", "test_traceline", "my_logical_entity", "env_particlelight",
	"logic_proximity"};

float Number(std::string &rest)
{
	std::string word;
	SplitFirstWord(rest, word, rest);
	return static_cast<float>(atof(word.c_str()));
}

// Only the developer test commands and the live-edit commands, run as the
// player's client: from a client a missing argument is reported, never
// fatal.
void RunTestCommand(CFakeEngine &engine, const std::string &text)
{
	std::vector<std::string> words;
	std::string rest = text, word;
	while (!rest.empty() && words.size() < 4)
	{
		SplitFirstWord(rest, word, rest);
		if (!word.empty())
			words.push_back(word);
	}
	if (words.empty() || (words[0].compare(0, 5, "Test_") != 0 && words[0].compare(0, 3, "wc_") != 0))
		return;
	ConCommandBase *found = ConVar_FindCommandBase(words[0].c_str());
	if (!found || !found->IsExecutable())
		return;
	g_ServerGameClients.SetCommandSourceClient(0);
	engine.SetCommand(words);
	static_cast<ConCommand *>(found)->Run();
	engine.SetCommand({});
	g_ServerGameClients.SetCommandSourceClient(-1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartLevelClock(engine, "fuzz_devtools");
		engine.Globals().m_nMaxClients = 1;
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-16, -16, -16), Vector(16, 16, 16));
		RandomSeed(data[0]);
		SetPrecacheAllowed(true);
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		player->m_fFlags |= FL_CLIENT;

		engine.Globals().m_pszMapName = "fuzz_devtools";
		engine.SetEditMode(true);
		CRecordingEditorWindow editor;
		CAI_NetworkManager::SetNetworksLoaded(false);
		CAI_NetworkManager::CreateLevelNetwork();
		context.Track(g_pNetworkManager);

		CBaseEntity *spot = context.Make<CBaseEntity>("info_target", "spot");
		spot->SetAbsoluteOrigin(Vector(64, 0, 32));
		for (int i = 0; i < 2; ++i)
		{
			CBaseEntity *corner = CreateEntityByName("path_corner");
			if (!corner)
				abort();
			context.Track(corner);
			corner->m_iName = MakePooledString(i == 0 ? "c0" : "c1");
			if (i == 0)
				corner->ApplyKeyValue("target", "c1");
			corner->SetAbsoluteOrigin(Vector(100.0f * static_cast<float>(i), 0, 0));
		}

		const char *classname = kDevToolClasses[data[0] % (sizeof(kDevToolClasses) / sizeof(kDevToolClasses[0]))];
		CBaseEntity *subject = CreateEntityByName(classname);
		if (!subject)
			abort();
		context.Track(subject);
		subject->m_iName = MakePooledString("subject");

		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxDevtoolsLines);
		size_t line = ApplyLinesUpToDash(lines, [subject](const std::string &key, const std::string &value) {
			subject->ApplyKeyValue(key.c_str(), value.c_str());
		});
		const CHandle<CBaseEntity> handle(subject);
		RunEntitySpawn(subject);
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (!entity->IsMarkedForDeletion())
				entity->ActivateOnLevelStart();
		}

		std::string word, rest;
		for (++line; line < lines.size(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			CBaseEntity *entity = handle.Get();
			if (word == "use")
			{
				const int type = ClampToInt(Number(rest)) & 3;
				if (entity)
					entity->ReceiveUse(player, player, type, Number(rest));
			}
			else if (word == "buttons")
			{
				player->m_nButtons = atoi(rest.c_str());
			}
			else if (word == "die")
			{
				player->m_lifeState = 2;
			}
			else if (word == "hit")
			{
				if (entity)
				{
					CTakeDamageInfo info(player, player, Number(rest), DMG_BULLET);
					entity->TakeDamage(info);
				}
			}
			else if (word == "launch")
			{
				if (CWaterBullet *bullet = dynamic_cast<CWaterBullet *>(entity))
				{
					const Vector start(Number(rest), Number(rest), Number(rest));
					const Vector direction(Number(rest), Number(rest), Number(rest));
					bullet->Launch(start, direction);
				}
			}
			else if (word == "command")
			{
				RunTestCommand(engine, rest);
			}
			else if (word == "refuse")
			{
				editor.m_Refused.push_back(rest);
			}
			else if (word == "editor" && rest == "off")
			{
				editor.Close();
			}
			else
			{
				DeliverAsTextFloatInt(handle, word, rest);
			}
			RunLevelTicks(engine, 4);
		}

		SetPrecacheAllowed(false);
		// The shared test hull is given back on every way out of a command;
		// it is removed with the level.
		if (CAI_TestHull *hull = dynamic_cast<CAI_TestHull *>(gEntList.FindEntityOfClass(nullptr, "aitesthull")))
		{
			if (hull->m_bInUse)
				abort();
			context.Track(hull);
		}
		CAI_NetworkManager::gm_bEditingAir = false;
		CAI_NetworkManager::gm_bEditingLinks = false;
		CAI_NetworkManager::gm_flAirEditDistance = 300.0f;
		Editor_ClearRecordedEntities();
		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		CAI_NetworkManager::ResetLevelNetwork();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
