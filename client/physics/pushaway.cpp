/*
 * Sweeps a box the size of the player through the spatial partition, collects the props it
 * reports, and lets each one's push edit the command in place. The collector fills an array on the
 * caller's stack, so its results last for that one call. Pushes are applied one after another, in
 * the order the props were reported.
 */
#include "client/physics/pushaway.h"

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "engine/ienginetrace.h"
#include "engine/ispatialpartition.h"
#include "game_shared/physics/propdata.h"
#include "game_shared/physics/pushawaysteering.h"
#include "game_shared/player/usercmd.h"

namespace
{
// Gathers the push-away props the partition reports, up to the array's end.
class CClientPushAwayEnumerator : public IPartitionEnumerator
{
public:
	CClientPushAwayEnumerator(C_BaseEntity **entities, int capacity) : m_pEntities(entities), m_nCapacity(capacity) {}

	IterationRetval_t EnumerateElement(IHandleEntity *handleEntity) override
	{
		C_BaseEntity *entity =
			handleEntity && cl_entitylist ? cl_entitylist->GetEntityFromHandle(handleEntity->GetEntityHandle()) : nullptr;
		// Once the array is full, further props are dropped, though the enumeration itself still
		// runs to its end.
		if (entity && entity->m_CollisionGroup == kPushawayCollisionGroup && m_nCount < m_nCapacity)
			m_pEntities[m_nCount++] = entity;
		return ITERATION_CONTINUE;
	}

	C_BaseEntity **m_pEntities;
	int m_nCount = 0;
	int m_nCapacity;
};
} // namespace

void PushAwayFromProps(C_BasePlayer *player, CUserCmd *command)
{
	if (!player || !command || !partition)
		return;
	C_BaseEntity *props[kMaxPushawayEntities];
	CClientPushAwayEnumerator found(props, kMaxPushawayEntities);
	CTraceRay ray;
	const Vector origin = player->CurrentAbsOrigin();
	// Start and end are the same point, so the box covers no distance and tests just where the
	// player stands.
	ray.InitBox(origin, origin, player->CollisionProp()->BoxMins(), player->CollisionProp()->BoxMaxs());
	partition->EnumerateElementsAlongRay(PARTITION_CLIENT_SOLID_EDICTS, ray, false, &found);
	const Vector centre = player->GetWorldCentre();
	for (int i = 0; i < found.m_nCount; ++i)
	{
		C_BaseEntity *prop = props[i];
		Vector push;
		if (ComputePushawayPush(*player->CollisionProp(), centre, *prop->CollisionProp(), prop->GetWorldCentre(),
				dynamic_cast<IMultiplayerPhysics *>(prop), &push))
			SteerCommandByPush(command, push);
	}
}
