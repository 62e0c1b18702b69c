// Fires, fire sources and fire sensors with any keys and heat: the input's
// first byte picks which of the three gets the keys (lines "key value" up to
// a line "-"); two fires 60 units apart, a source and a sensor stand on a
// floor, the others with fixed keys. Each later line is an input to that
// entity with a string and a float value, or one of the heat commands
// "heat <amount>", "cool <amount>", "near <x> <y> <z> <radius> <heat>",
// "coolnear <x> <y> <z> <radius> <rate>", "start <x> <y> <z> <height>
// <attack> <fuel> <flags> <type>", "box" (every fire's damage box), or
// "var <name> <value>" for a "fire_" variable; after each line the entities
// think for a few ticks. Cooling stays cooling (a negative amount counts by
// its size, a rate outside 0 .. 1 and a negative "fire_extscale" are left
// out): cooling by a negative amount would heat a fire past its maximum. Whatever the text nothing crashes, no fire's heat
// exceeds its maximum heat (when that is a number), every burning fire's
// box lies within its size, and removing everything gives every entity's
// memory back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/core/gamestringpool.h"
#include "levelclock.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/fire.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
const size_t kMaxFireLines = 48;

const char *const kVariables[] = {"fire_maxabsorb", "fire_absorbrate", "fire_extscale", "fire_extabsorb",
	"fire_heatscale", "fire_incomingheatscale", "fire_dmgscale", "fire_dmgbase", "fire_growthrate",
	"fire_dmginterval"};

CBaseEntity *Place(CEntityTestContext &context, const char *classname, const char *name, const Vector &origin,
	const std::vector<std::pair<const char *, const char *>> &keys)
{
	CBaseEntity *entity = CreateEntityByName(classname);
	if (!entity)
		abort();
	context.Track(entity);
	entity->m_iName = MakePooledString(name);
	entity->SetAbsoluteOrigin(origin);
	for (const auto &[key, value] : keys)
		entity->ApplyKeyValue(key, value);
	return entity;
}

float FireInputNumber(std::string &rest)
{
	std::string word;
	SplitFirstWord(rest, word, rest);
	return static_cast<float>(atof(word.c_str()));
}

// A number of the line as a whole number (0 for one beyond the int range).
int WholeNumber(std::string &rest)
{
	const float value = FireInputNumber(rest);
	return std::fabs(value) < 2.0e9f ? static_cast<int>(value) : 0;
}

void CheckFires()
{
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		CFire *fire = dynamic_cast<CFire *>(entity);
		if (!fire || entity->IsMarkedForDeletion())
			continue;
		if (std::isfinite(fire->m_flMaxHeat) && std::isfinite(fire->m_flHeatLevel) &&
			fire->m_flHeatLevel > fire->m_flMaxHeat && fire->m_flHeatLevel > 0.0f)
			abort();
		Vector mins, maxs;
		if (fire->ComputeFireBox(mins, maxs) && std::isfinite(fire->m_flFireSize) &&
			std::isfinite(fire->m_flHeatLevel) && maxs.z > fire->m_flFireSize * 1.001f + 0.001f &&
			fire->m_flFireSize > 0.0f)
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
		StartLevelClock(engine, "fuzz_fire");
		CTestWorld world("box -1024 -1024 -64 1024 1024 0\nbox 200 -1024 0 264 1024 64\n");
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();

		const int pick = data[0] % 3;
		CBaseEntity *fire1 = Place(context, "env_fire", "fire1", Vector(0, 0, 8),
			{{"firesize", "128"}, {"fireattack", "2"}, {"damagescale", "1"}});
		CBaseEntity *fire2 = Place(context, "env_fire", "fire2", Vector(60, 0, 8),
			{{"firesize", "64"}, {"ignitionpoint", "20"}, {"OnIgnited", "sensor,Enable,,0.015,-1"}});
		CBaseEntity *source = Place(context, "env_firesource", "source", Vector(30, 30, 8),
			{{"fireradius", "100"}, {"firedamage", "5"}});
		CBaseEntity *sensor = Place(context, "env_firesensor", "sensor", Vector(30, 0, 8),
			{{"fireradius", "128"}, {"heatlevel", "10"}, {"heattime", "0.5"}, {"spawnflags", "1"},
				{"OnHeatLevelStart", "fire2,ExtinguishTemporary,1,0.015,-1"}});
		CBaseEntity *const subjects[] = {fire1, source, sensor};
		CBaseEntity *subject = subjects[pick];

		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxFireLines);
		size_t line = ApplyLinesUpToDash(lines, [subject](const std::string &key, const std::string &value) {
			subject->ApplyKeyValue(key.c_str(), value.c_str());
		});
		for (CBaseEntity *entity : {fire1, fire2, source, sensor})
			RunEntitySpawn(entity);
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			entity->ActivateOnLevelStart();
		CheckFires();

		const CHandle<CBaseEntity> handle(subject);
		std::string word, rest;
		for (++line; line < lines.size(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			if (word == "heat" || word == "cool")
			{
				CFire *fire = dynamic_cast<CFire *>(handle.Get());
				if (!fire)
					fire = dynamic_cast<CFire *>(gEntList.FindEntityNamed(nullptr, "fire2"));
				const float amount = FireInputNumber(rest);
				if (fire && word == "heat")
					fire->ReceiveHeat(amount, false);
				else if (fire)
					fire->Cool(std::fabs(amount));
			}
			else if (word == "near" || word == "coolnear")
			{
				const Vector centre(FireInputNumber(rest), FireInputNumber(rest), FireInputNumber(rest));
				const float radius = FireInputNumber(rest);
				const float amount = FireInputNumber(rest);
				if (word == "near")
					FireSystem_AddHeatNear(centre, radius, amount);
				else if (amount >= 0.0f && amount <= 1.0f)
					FireSystem_CoolNear(centre, radius, amount);
			}
			else if (word == "start")
			{
				const Vector at(FireInputNumber(rest), FireInputNumber(rest), FireInputNumber(rest));
				const float height = FireInputNumber(rest), attack = FireInputNumber(rest), fuel = FireInputNumber(rest);
				const int flags = WholeNumber(rest);
				const int type = WholeNumber(rest);
				FireSystem_StartFireAt(at, height, attack, fuel, flags, nullptr, type);
			}
			else if (word == "box")
			{
				for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
				{
					Vector mins, maxs;
					FireSystem_GetDamageBox(entity, mins, maxs);
				}
			}
			else if (word == "var")
			{
				std::string name;
				SplitFirstWord(rest, name, rest);
				for (const char *variable : kVariables)
				{
					// Cooling stays cooling: its scales are not made negative.
					const bool cooling = strcasecmp(variable, "fire_extscale") == 0;
					if (strcasecmp(name.c_str(), variable) == 0 && !(cooling && atof(rest.c_str()) < 0.0))
						static_cast<ConVar *>(ConVar_FindCommandBase(variable))->SetStringValue(rest.c_str());
				}
			}
			else if (CBaseEntity *entity = handle.Get())
			{
				variant_t text;
				text.AssignString(MakePooledString(rest.c_str()));
				variant_t number;
				number.AssignFloat(static_cast<float>(atof(rest.c_str())));
				entity->ReceiveInput(word.c_str(), nullptr, nullptr, text, 0);
				if (handle.Get())
					entity->ReceiveInput(word.c_str(), nullptr, nullptr, number, 0);
			}
			RunLevelTicks(engine, 4);
			CheckFires();
		}

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		for (const char *variable : kVariables)
			static_cast<ConVar *>(ConVar_FindCommandBase(variable))->Revert();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
