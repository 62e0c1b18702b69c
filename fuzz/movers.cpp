// Buttons, filters, brushes, rotators, linear movers and path nodes with any
// keys and typed inputs: the input's first byte picks the class, then each
// line is "key value" (before a line "-") or "input value" (after it). The
// entity spawns among a few named partners (a filter, a track loop of nodes
// at one point, a filter_multi naming itself), starts the level, takes each
// input with a string and a float value, uses, touches, hits and blocks, is
// asked its questions (filter verdicts, track walks) and simulated a few
// ticks. Whatever the text nothing crashes, every answer stays a number
// (a momentary button's position within 0..1) and removing everything
// gives every entity's memory back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "levelclock.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/buttons.h"
#include "server/mapents/filters.h"
#include "server/mapents/pathtrack.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const char *const kMoverClasses[] = {"func_button", "func_rot_button", "momentary_rot_button", "func_rotating",
	"func_conveyor", "func_movelinear", "momentary_door", "func_water_analog", "func_brush", "func_wall",
	"func_wall_toggle", "func_illusionary", "func_clip_vphysics", "func_vehicleclip", "trigger_brush", "filter_base",
	"filter_multi", "filter_activator_name", "filter_activator_class", "filter_activator_team",
	"filter_damage_type", "filter_enemy", "path_track", "path_corner", "path_corner_crash"};
const size_t kMoverMaxLines = 64;

void Simulate(CFakeEngine &engine, CBaseEntity *entity, int ticks)
{
	for (int tick = 0; tick < ticks && !entity->IsMarkedForDeletion(); ++tick)
	{
		engine.Globals().m_nTickCount += 1;
		engine.Globals().m_flCurTime += engine.Globals().m_flIntervalPerTick;
		entity->PhysicsSimulate();
		g_EntityEventQueue.DeliverDueEvents();
	}
}

CBaseEntity *Spawned(CEntityTestContext &context, const char *classname, const char *name,
	const std::vector<std::pair<const char *, const char *>> &keys)
{
	CBaseEntity *entity = CreateEntityByName(classname);
	if (!entity)
		abort();
	context.Track(entity);
	entity->m_iName = MakePooledString(name);
	for (const auto &[key, value] : keys)
		entity->ApplyKeyValue(key, value);
	RunEntitySpawn(entity);
	return entity;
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
		StartLevelClock(engine);
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-16, -16, -16), Vector(16, 16, 16));
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");

		// Partners named by the keys a fuzzer is likely to try.
		Spawned(context, "filter_activator_class", "f1", {{"filterclass", "player"}});
		Spawned(context, "filter_multi", "self", {{"Filter01", "self"}, {"Filter02", "f1"}});
		Spawned(context, "path_track", "p1", {{"target", "p2"}});
		Spawned(context, "path_track", "p2", {{"target", "p1"}, {"altpath", "p1"}});

		const char *classname = kMoverClasses[data[0] % (sizeof(kMoverClasses) / sizeof(kMoverClasses[0]))];
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			abort();
		context.Track(entity);
		entity->m_iName = MakePooledString("subject");
		entity->ApplyKeyValue("model", "*1");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMoverMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
			entity->ApplyKeyValue(key.c_str(), value.c_str());
		});
		RunEntitySpawn(entity);
		for (CBaseEntity *listed = gEntList.EntityAfter(nullptr); listed; listed = gEntList.EntityAfter(listed))
			listed->ActivateOnLevelStart();

		CBaseFilter *filter = dynamic_cast<CBaseFilter *>(entity);
		CPathTrack *track = dynamic_cast<CPathTrack *>(entity);
		CMomentaryRotButton *wheel = dynamic_cast<CMomentaryRotButton *>(entity);
		std::string word, rest;
		for (++line; line < lines.size() && !entity->IsMarkedForDeletion(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			variant_t text;
			text.AssignString(MakePooledString(rest.c_str()));
			variant_t number;
			number.AssignFloat(static_cast<float>(atof(rest.c_str())));
			entity->ReceiveInput(word.c_str(), player, player, text, 0);
			entity->ReceiveInput(word.c_str(), player, player, number, 0);
			entity->ReceiveUse(player, player, atoi(rest.c_str()), number.Float());
			entity->TouchBegins(player);
			entity->HandleTouch(player);
			entity->TouchEnds(player);
			CTakeDamageInfo hit(player, player, number.Float(), atoi(rest.c_str()));
			if (entity->m_takedamage)
				entity->ApplyDamage(hit);
			entity->HandleBlocked(player);
			if (filter)
			{
				filter->EntityPasses(player, player);
				filter->DamageAllowed(hit);
			}
			if (track)
			{
				Vector position = track->GetLocalOrigin();
				track->WalkAlong(position, number.Float(), (rest.size() & 1) != 0);
				track->NearestOnChain(position);
				track->FacingAngles(true);
				if (!std::isfinite(position.x) && std::isfinite(number.Float()))
					abort();
			}
			if (wheel)
			{
				const float position = wheel->CurrentPosition();
				if (!(position >= 0.0f && position <= 1.0f))
					abort();
			}
			Simulate(engine, entity, 5);
		}

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
