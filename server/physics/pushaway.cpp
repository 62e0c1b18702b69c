/*
 * Finds the push-away entities touching a player and bends the player's command away from them.
 * AvoidPushawayProps gets its list from GetPushawayEntities, which queries the spatial partition;
 * the partition hands candidates to CPushAwayEnumerator, and IsPushAwayEntity decides which are
 * kept. Every entity that yields a push then steers the same command in turn, so the effects add
 * up.
 */
#include "server/physics/pushaway.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ienginetrace.h"
#include "game_shared/physics/pushawaysteering.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/basetoggle.h"
#include "server/mapents/doors.h"
#include "server/physics/propdoor.h"
#include "server/physics/propvariants.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"

namespace
{
const float kDoorForceScale = 0.25f;

bool IsRotatingDoorClass(CBaseEntity *entity)
{
	return !strcmp(entity->GetClassname(), "func_door_rotating") ||
		   !strcmp(entity->GetClassname(), "prop_door_rotating");
}
} // namespace

IterationRetval_t CPushAwayEnumerator::EnumerateElement(IHandleEntity *handleEntity)
{
	auto *entity = static_cast<CBaseEntity *>(handleEntity);
	// Once the array is full, further matches are dropped without an error, and the enumeration
	// still runs on.
	if (IsPushAwayEntity(entity) && m_nCount < m_nCapacity)
		m_pEntities[m_nCount++] = entity;
	return ITERATION_CONTINUE;
}

bool IsPushAwayEntity(CBaseEntity *entity)
{
	if (!entity)
		return false;
	if (entity->m_CollisionGroup == kPushawayCollisionGroup)
		return true;
	if (!strcmp(entity->GetClassname(), "func_door_rotating"))
	{
		auto *door = dynamic_cast<CBaseDoor *>(entity);
		// A door at rest gives false, whether open or shut, and so does an entity with this class
		// name that is not a CBaseDoor.
		return door && (door->m_toggle_state == TS_GOING_UP || door->m_toggle_state == TS_GOING_DOWN);
	}
	if (!strcmp(entity->GetClassname(), "prop_door_rotating"))
	{
		auto *door = dynamic_cast<CBasePropDoor *>(entity);
		return door && (door->DoorState() == DOOR_STATE_OPENING || door->DoorState() == DOOR_STATE_CLOSING);
	}
	return false;
}

int GetPushawayEntities(CBaseEntity *pusher, CBaseEntity **entities, int capacity, float boxExpansion,
	int partitionMask, CPushAwayEnumerator *enumerator)
{
	if (!pusher || !partition)
		return 0;
	const Vector grow(boxExpansion, boxExpansion, boxExpansion);
	CTraceRay ray;
	const Vector origin = pusher->CurrentAbsOrigin();
	// Start and end are the same point, so the ray is a standing box: bounds of -16 to 16 grown by
	// 4 cover -20 to 20.
	ray.InitBox(origin, origin, pusher->CollisionProp()->BoxMins() - grow, pusher->CollisionProp()->BoxMaxs() + grow);
	CPushAwayEnumerator own(entities, capacity);
	// A caller's enumerator replaces the local one; the results then go to its own array, and the
	// entities and capacity arguments have no effect.
	CPushAwayEnumerator *used = enumerator ? enumerator : &own;
	partition->EnumerateElementsAlongRay(static_cast<SpatialPartitionListMask_t>(partitionMask), ray, false, used);
	return used->m_nCount;
}

void AvoidPushawayProps(CBasePlayer *player, CUserCmd *command)
{
	CBaseEntity *props[kMaxPushawayEntities];
	const int count = GetPushawayEntities(player, props, kMaxPushawayEntities, 0.0f, PARTITION_ENGINE_SOLID_EDICTS);
	const Vector centre = player->GetWorldCentre();
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *prop = props[i];
		Vector push;
		if (!ComputePushawayPush(*player->CollisionProp(), centre, *prop->CollisionProp(), prop->GetWorldCentre(),
				dynamic_cast<IMultiplayerPhysics *>(prop), &push))
			continue;
		player->NotePushawayContact(prop);
		if (IsRotatingDoorClass(prop))
			push = push * kDoorForceScale;
		SteerCommandByPush(command, push);
	}
}
