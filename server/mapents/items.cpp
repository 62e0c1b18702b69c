#include "server/mapents/items.h"

#include <strings.h>

#include "engine/ivphysics.h"
#include "game_shared/textparsing.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(world_items, CWorldItem);

BEGIN_DATADESC(CWorldItem)
	DEFINE_KEYFIELD(m_iType, FIELD_INTEGER, "type"),
END_DATADESC()

namespace
{
constexpr int kTypeBattery = 44;
constexpr int kTypeSuit = 45;
constexpr unsigned int kReachMask = 0x200400Bu;
} // namespace

bool CWorldItem::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "type"))
	{
		int type = 0;
		UTIL_ParseInts(&type, 1, value);
		m_iType = type;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CWorldItem::SpawnEntity()
{
	const char *classname = nullptr;
	if (m_iType == kTypeBattery)
		classname = "item_battery";
	else if (m_iType == kTypeSuit)
		classname = "item_suit";

	CBaseEntity *item = classname ? CreateSpawned(classname, GetLocalOrigin(), GetLocalAngles(), nullptr) : nullptr;
	if (item)
	{
		item->m_target = m_target;
		item->m_iName = m_iName;
		item->AndSpawnFlags(0);
		item->OrSpawnFlags(m_spawnflags);
	}
	else
	{
		Warning("unable to create world_item %d\n", m_iType);
	}
	UTIL_DeleteEntityNow(this);
}

bool UTIL_ItemReachableByPlayer(CBaseEntity *item, CBasePlayer *player)
{
	if (!item || !player)
		return false;
	if (player->HasVehicle())
		return true;
	Vector centre = item->GetWorldCentre();
	if (IPhysicsObject *object = item->PhysicsObject())
		object->GetPosition(&centre, nullptr);
	CTraceFilterSkipTwoEntities filter(item, player, COLLISION_GROUP_NONE);
	CTraceResult trace;
	UTIL_TraceLineFilter(centre, player->GetEyePoint(), kReachMask, &filter, &trace);
	return trace.m_flFraction == 1.0f;
}
