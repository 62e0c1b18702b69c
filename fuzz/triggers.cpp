// Triggers, level changes and the map-wide environment entities with any
// keys, inputs and touches: the input's first byte picks the class, then
// each line is "key value" (before a line "-") or, after it, "touch",
// "stay", "leave" (the player's touch start, a frame of touching, its end),
// "think" (a few ticks) or "input value". The entity spawns among a few
// named partners (a landmark and a transition volume, a teleport
// destination, a filter), the level starts, and each input arrives with a
// string and a float value. Whatever the text nothing crashes, a colour
// correction weight stays a number within 0..1, a dynamic light's exponent
// stays within -127..127 from its spawn until a "brightness" input sets it
// (the input may set any value), names stay terminated, and removing
// everything gives every entity's memory back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "inputvalue.h"
#include "levelclock.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/colorcorrection.h"
#include "server/effects/dynamiclight.h"
#include "server/mapents/triggers/changelevel.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const char *const kTriggerClasses[] = {"trigger", "trigger_multiple", "trigger_once", "trigger_hurt", "trigger_push",
	"trigger_teleport", "trigger_gravity", "trigger_impact", "trigger_playermovement", "trigger_remove",
	"trigger_look", "trigger_proximity", "trigger_togglesave", "trigger_autosave", "trigger_cdaudio",
	"trigger_serverragdoll", "trigger_changelevel", "trigger_transition", "ai_changetarget", "ai_changehintgroup",
	"point_hurt", "point_teleport", "env_fog_controller", "sky_camera", "env_sun", "shadow_control",
	"water_lod_control", "env_detail_controller", "color_correction", "color_correction_volume", "light_dynamic"};
const size_t kTriggerMaxLines = 64;

const char kPartners[] =
	"{ \"classname\" \"info_landmark\" \"targetname\" \"room_link\" \"origin\" \"0 0 8\" }\n"
	"{ \"classname\" \"trigger_transition\" \"targetname\" \"room_link\" \"model\" \"*1\" }\n"
	"{ \"classname\" \"info_target\" \"targetname\" \"dest\" \"origin\" \"100 0 8\" }\n"
	"{ \"classname\" \"filter_base\" \"targetname\" \"filter\" }\n";


// exponentSet: a "brightness" input has arrived since the spawn.
void CheckInvariants(CBaseEntity *entity, bool exponentSet)
{
	if (CColorCorrectionVolume *volume = dynamic_cast<CColorCorrectionVolume *>(entity))
	{
		if (std::isnan(volume->m_Weight) || volume->m_Weight < 0.0f || volume->m_Weight > 1.0f)
			abort();
		if (!memchr(volume->m_lookupFilename, 0, sizeof(volume->m_lookupFilename)))
			abort();
	}
	if (CDynamicLight *light = dynamic_cast<CDynamicLight *>(entity); light && !exponentSet)
	{
		if (light->m_Exponent < -127 || light->m_Exponent > 127)
			abort();
	}
	if (CChangeLevel *change = dynamic_cast<CChangeLevel *>(entity))
	{
		if (!memchr(change->m_szMapName, 0, sizeof(change->m_szMapName)) ||
			!memchr(change->m_szLandmarkName, 0, sizeof(change->m_szLandmarkName)))
			abort();
	}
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
		StartLevelClock(engine, "fuzz_triggers");
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-64, -64, 0), Vector(64, 64, 128));
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		player->m_fFlags |= FL_CLIENT;
		player->m_takedamage = 2;
		player->m_iHealth = 100;
		player->m_iMaxHealth = 100;
		player->CollisionProp()->SetSolidKind(SOLID_BBOX);
		player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		player->SetMoveKind(MOVETYPE_WALK);
		MapEntity_ParseAllEntities(kPartners);

		const char *classname = kTriggerClasses[data[0] % (sizeof(kTriggerClasses) / sizeof(kTriggerClasses[0]))];
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			abort();
		context.Track(entity);
		entity->m_iName = MakePooledString("subject");
		entity->ApplyKeyValue("model", "*1");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kTriggerMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
			entity->ApplyKeyValue(key.c_str(), value.c_str());
		});
		RunEntitySpawn(entity);
		for (CBaseEntity *listed = gEntList.EntityAfter(nullptr); listed; listed = gEntList.EntityAfter(listed))
			listed->ActivateOnLevelStart();

		const CHandle<CBaseEntity> subject(entity);
		const CHandle<CBaseEntity> you(player);
		std::string word, rest;
		bool exponentSet = false;
		for (++line; line < lines.size() && subject.Get() && you.Get(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			if (word == "touch")
				entity->LinkTouch(player);
			else if (word == "stay")
				entity->HandleTouch(player);
			else if (word == "leave")
				UnlinkToucher(player, entity);
			else if (word == "think")
				RunLevelTicks(engine, 1 + atoi(rest.c_str()) % 40);
			else
			{
				exponentSet = exponentSet || strcasecmp(word.c_str(), "brightness") == 0;
				DeliverAsTextFloatNone(subject, word, rest, player);
			}
			RunLevelTicks(engine, 2);
			if (subject.Get())
				CheckInvariants(entity, exponentSet);
		}

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		g_EntityEventQueue.Clear();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
