/*
 * Puts the pickup questions to an arbitrary entity and gives a fixed answer when it lacks the
 * interface. Each free function finds the interface with PickupOf and then either forwards the
 * call or falls back. The throw functions fall back on the same helpers that
 * CDefaultPlayerPickupVPhysics uses, so an entity without the interface flies like one with the
 * defaults. The end of the file hooks the player's side of a forced drop into the core's service
 * table.
 */
#include "server/player/playerpickup.h"

#include <cstdlib>

#include "engine/ivphysics.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"

namespace
{
// Lives as long as the program, because CarryAngles hands out a reference to it.
const QAngle kZeroAngles(0.0f, 0.0f, 0.0f);
const float kLaunchSpinMin = -600.0f;
const float kLaunchSpinMax = 600.0f;

// The interface is a second base unrelated to CBaseEntity, so only a dynamic_cast can cross over
// to it. A null entity gives null, which the callers treat like a missing interface.
IPlayerPickupVPhysics *PickupOf(CBaseEntity *entity)
{
	return dynamic_cast<IPlayerPickupVPhysics *>(entity);
}

// Maps r linearly onto the range, both ends included: r = 0 gives -600, r = 32767 gives 600, and r
// = 16384 about 0.02.
float RandomSpin()
{
	// rand() reaches at least 32767; only its low 15 bits are drawn on.
	const int r = rand() & 0x7FFF;
	return kLaunchSpinMin + (kLaunchSpinMax - kLaunchSpinMin) * static_cast<float>(r) / 32767.0f;
}
} // namespace

const QAngle &CDefaultPlayerPickupVPhysics::CarryAngles()
{
	return kZeroAngles;
}

Vector CDefaultPlayerPickupVPhysics::LaunchAngularImpulse()
{
	return RandomLaunchAngularImpulse();
}

Vector CDefaultPlayerPickupVPhysics::LaunchVelocity(const Vector &direction, float mass)
{
	Vector velocity;
	ScaleVectorInto(velocity, direction, mass);
	return velocity;
}

void ScaleVectorInto(Vector &out, const Vector &vector, float scalar)
{
	out.x = vector.x * scalar;
	out.y = vector.y * scalar;
	out.z = vector.z * scalar;
}

Vector RandomLaunchAngularImpulse()
{
	// Drawn into locals to fix the order x, y, z; the order of evaluation of constructor arguments
	// is unspecified.
	const float x = RandomSpin();
	const float y = RandomSpin();
	const float z = RandomSpin();
	return Vector(x, y, z);
}

void PlayerPickupNotifyDropped(CBaseEntity *entity, CBasePlayer *player, int reason)
{
	if (IPlayerPickupVPhysics *pickup = PickupOf(entity))
		pickup->NotifyDropped(player, reason);
}

void PlayerPickupNotifyPickedUp(CBaseEntity *entity, CBasePlayer *player, int reason)
{
	if (IPlayerPickupVPhysics *pickup = PickupOf(entity))
		pickup->NotifyPickedUp(player, reason);
}

bool PlayerPickupAllowed(CBaseEntity *entity, CBasePlayer *player, int reason)
{
	IPlayerPickupVPhysics *pickup = PickupOf(entity);
	return pickup ? pickup->AllowsPickupBy(player, reason) : true;
}

CBaseEntity *PlayerPickupFailed(CBaseEntity *entity, const Vector &position)
{
	IPlayerPickupVPhysics *pickup = PickupOf(entity);
	return pickup ? pickup->OnPickupFailed(position) : nullptr;
}

bool PlayerPickupPlayerQuery(CBaseEntity *entity, CBasePlayer *player)
{
	IPlayerPickupVPhysics *pickup = PickupOf(entity);
	return pickup && pickup->PlayerQuery(player);
}

bool PlayerPickupObjectQuery(CBaseEntity *entity)
{
	IPlayerPickupVPhysics *pickup = PickupOf(entity);
	return pickup && pickup->ObjectQuery();
}

bool PlayerPickupCarryAnglesInWorld(CBaseEntity *entity, CBasePlayer *player, const Matrix3x4 &carrier,
	QAngle &out)
{
	IPlayerPickupVPhysics *pickup = PickupOf(entity);
	if (!pickup || !pickup->HasCarryAngles(player))
		return false;
	out = TransformAnglesByMatrix3x4(pickup->CarryAngles(), carrier);
	return true;
}

Vector PlayerPickupLaunchAngularImpulse(CBaseEntity *entity)
{
	IPlayerPickupVPhysics *pickup = PickupOf(entity);
	return pickup ? pickup->LaunchAngularImpulse() : RandomLaunchAngularImpulse();
}

Vector PlayerPickupLaunchVelocity(CBaseEntity *entity, const Vector &direction)
{
	// The physics object is needed first, since its mass is an input to both answers; without one
	// the interface is not asked.
	IPhysicsObject *object = entity ? entity->PhysicsObject() : nullptr;
	if (!object)
		return Vector(0.0f, 0.0f, 0.0f);
	const float mass = object->GetMass();
	if (IPlayerPickupVPhysics *pickup = PickupOf(entity))
		return pickup->LaunchVelocity(direction, mass);
	Vector velocity;
	ScaleVectorInto(velocity, direction, mass);
	return velocity;
}

void ForceDropFromPlayerGrip(CBaseEntity *entity)
{
	// The core's bullet volley asks the same; the player's side is
	// installed below.
	ForceHolderToDropObject(entity);
}

namespace
{
void PlayerDropCarriedObject(CBasePlayer *player, CBaseEntity *object)
{
	player->ReleaseHeldObject(object);
}

// The core reaches the player's grip through its service table.
struct CInstallPlayerDrop
{
	// Runs during static initialisation, so the table entry is set without any explicit call.
	CInstallPlayerDrop() { g_EntityCoreServices.m_pfnPlayerDropCarriedObject = PlayerDropCarriedObject; }
} s_InstallPlayerDrop;
} // namespace
