#include "server/physics/pushaway.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ienginetrace.h"
#include "game_shared/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/basetoggle.h"
#include "server/mapents/doors.h"
#include "server/physics/propdoor.h"
#include "server/physics/propvariants.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"

ConVar sv_pushaway_player_force("sv_pushaway_player_force", "200000", FCVAR_REPLICATED | FCVAR_CHEAT,
	"How hard the player is pushed away from physics objects (falls off with inverse square of distance).");
ConVar sv_pushaway_max_player_force("sv_pushaway_max_player_force", "10000", FCVAR_REPLICATED | FCVAR_CHEAT,
	"Maximum of how hard the player is pushed away from physics objects.");
ConVar sv_pushaway_force("sv_pushaway_force", "30000", FCVAR_REPLICATED,
	"How hard physics objects are pushed away from the players on the server.");
ConVar sv_pushaway_min_player_speed("sv_pushaway_min_player_speed", "75", FCVAR_REPLICATED,
	"If a player is moving slower than this, don't push away physics objects (enables ducking behind things).");
ConVar sv_pushaway_max_force("sv_pushaway_max_force", "1000", FCVAR_REPLICATED,
	"Maximum amount of force applied to physics objects by players.");
ConVar sv_pushaway_clientside("sv_pushaway_clientside", "0", FCVAR_REPLICATED,
	"Clientside physics push away (0=off, 1=only localplayer, 1=all players)");

namespace
{
const int kPushawayGroup = 17;
const int kMaxPushawayEntities = 512;
// Mass is weighed between these (kg), as a share of the heaviest.
const float kMinPushawayMass = 10.0f;
const float kMaxPushawayMass = 30.0f;
const float kDoorForceScale = 0.25f;

bool IsRotatingDoorClass(CBaseEntity *entity)
{
	return !strcmp(entity->GetClassname(), "func_door_rotating") ||
		   !strcmp(entity->GetClassname(), "prop_door_rotating");
}

bool IsZero(const Vector &v)
{
	return std::fabs(v.x) <= 0.01f && std::fabs(v.y) <= 0.01f && std::fabs(v.z) <= 0.01f;
}
} // namespace

IterationRetval_t CPushAwayEnumerator::EnumerateElement(IHandleEntity *handleEntity)
{
	auto *entity = static_cast<CBaseEntity *>(handleEntity);
	if (IsPushAwayEntity(entity) && m_nCount < m_nCapacity)
		m_pEntities[m_nCount++] = entity;
	return ITERATION_CONTINUE;
}

bool IsPushAwayEntity(CBaseEntity *entity)
{
	if (!entity)
		return false;
	if (entity->m_CollisionGroup == kPushawayGroup)
		return true;
	if (!strcmp(entity->GetClassname(), "func_door_rotating"))
	{
		auto *door = dynamic_cast<CBaseDoor *>(entity);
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
	ray.InitBox(origin, origin, pusher->CollisionProp()->BoxMins() - grow, pusher->CollisionProp()->BoxMaxs() + grow);
	CPushAwayEnumerator own(entities, capacity);
	CPushAwayEnumerator *used = enumerator ? enumerator : &own;
	partition->EnumerateElementsAlongRay(static_cast<SpatialPartitionListMask_t>(partitionMask), ray, false, used);
	return used->m_nCount;
}

void AvoidPushawayProps(CBasePlayer *player, CUserCmd *command)
{
	Vector forward, right;
	AnglesToVectors(command->viewangles, &forward, &right, nullptr);
	CBaseEntity *props[kMaxPushawayEntities];
	const int count = GetPushawayEntities(player, props, kMaxPushawayEntities, 0.0f, PARTITION_ENGINE_SOLID_EDICTS);
	const Vector centre = player->GetWorldCentre();
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *prop = props[i];
		auto *multiplayer = dynamic_cast<IMultiplayerPhysics *>(prop);
		if (multiplayer && multiplayer->GetMultiplayerPhysicsMode() != PHYSICS_MULTIPLAYER_SOLID)
			continue;
		float mass = kMaxPushawayMass;
		if (multiplayer)
			mass = std::max(std::clamp(multiplayer->GetMass(), kMinPushawayMass, kMaxPushawayMass), 0.0f);
		const float factor = mass * (1.0f / kMaxPushawayMass);

		Vector nearProp, nearPlayer;
		prop->CollisionProp()->NearestPointOnBox(centre, &nearProp);
		player->CollisionProp()->NearestPointOnBox(nearProp, &nearPlayer);
		Vector away = nearPlayer - nearProp;
		float distance = VectorNormalize(away);
		if (distance > 5.0f && !player->CollisionProp()->ContainsPoint(nearProp))
			continue;
		if (IsZero(away))
		{
			away = centre - nearProp;
			distance = VectorNormalize(away);
			if (IsZero(away))
			{
				away = centre - prop->GetWorldCentre();
				distance = VectorNormalize(away);
			}
		}
		float force = factor * sv_pushaway_player_force.GetFloat() / std::max(distance, 1.0f);
		force = std::min(force, sv_pushaway_max_player_force.GetFloat());
		player->NotePushawayContact(prop);
		if (IsRotatingDoorClass(prop))
			force *= kDoorForceScale;
		away = away * force;
		command->forwardmove += DotProduct(away, forward);
		command->sidemove += DotProduct(away, right);
	}
}
