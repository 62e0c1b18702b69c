// Doors with any keys and typed inputs: the input's first byte picks
// func_door, func_door_rotating or func_water, then each line is "key value"
// (before a line "-") or "input value" (after it). Whatever the text, the
// door (with an area portal and a same-named partner) spawns, starts the
// level, takes its inputs, uses, touches and blocks, finishes its moves and
// thinks, and removing everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "server/core/io/variant.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/areaportal.h"
#include "server/mapents/doors.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const char *const kDoorClasses[] = {"func_door", "func_door_rotating", "func_water"};
const size_t kMaxLines = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_nTickCount = 1000;
		engine.Globals().m_flCurTime = 15.0f;
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-8, -32, 0), Vector(8, 32, 96));
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		CAreaPortal *portal = context.Make<CAreaPortal>("func_areaportal");
		portal->ApplyKeyValue("target", "door1");
		portal->ApplyKeyValue("portalnumber", "0");

		const char *classname = kDoorClasses[data[0] % (sizeof(kDoorClasses) / sizeof(kDoorClasses[0]))];
		CBaseDoor *partner = context.Make<CBaseDoor>(classname, "door1");
		partner->ApplyKeyValue("model", "*1");
		CBaseDoor *door = context.Make<CBaseDoor>(classname, "door1");
		door->ApplyKeyValue("model", "*1");
		door->ApplyKeyValue("chainstodoor", "door1");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [door](const std::string &key, const std::string &value) {
			door->ApplyKeyValue(key.c_str(), value.c_str());
		});
		RunEntitySpawn(partner);
		RunEntitySpawn(door);
		door->ActivateOnLevelStart();
		std::string word, rest;
		for (++line; line < lines.size() && !door->IsMarkedForDeletion(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			variant_t value;
			value.AssignString(MakePooledString(rest.c_str()));
			door->ReceiveInput(word.c_str(), player, player, value, 0);
			door->ReceiveUse(player, player, atoi(rest.c_str()), 0.0f);
			door->HandleTouch(player);
			door->BlockBegins(player);
			door->HandleBlocked(player);
			door->BlockEnds(player);
			door->RunMoveDone();
			door->CloseAreaPortalsThink();
			engine.Globals().m_flCurTime += 0.5f;
			engine.Globals().m_nTickCount += 33;
		}

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty() || g_AreaPortals.Count() != 0)
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
