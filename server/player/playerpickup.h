// The questions a player asks of an entity whose physics object it may pick
// up, carry, drop or throw. Entities answer them through a second base class,
// IPlayerPickupVPhysics; CDefaultPlayerPickupVPhysics answers every one
// neutrally so that a class overrides only what it cares about. The free
// functions put the questions to any entity, with fixed answers for entities
// that do not carry the interface.
#pragma once

#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;

// Pickup reasons.
enum PhysGunPickup_t
{
	PICKED_UP_BY_CANNON = 0,
	PUNTED_BY_CANNON = 1,
	PICKED_UP_BY_PLAYER = 2,
};

// Drop reasons.
enum PhysGunDrop_t
{
	DROPPED_BY_PLAYER = 0,
	THROWN_BY_PLAYER = 1,
	DROPPED_BY_CANNON = 2,
	LAUNCHED_BY_CANNON = 3,
};

class IPlayerPickupVPhysics
{
public:
	virtual bool AllowsPickupBy(CBasePlayer *player, int reason) = 0;
	// What to pick up instead when the pickup at the position failed; none.
	virtual CBaseEntity *OnPickupFailed(Vector position) = 0;
	virtual void NotifyPickedUp(CBasePlayer *player, int reason) = 0;
	virtual void NotifyDropped(CBasePlayer *player, int reason) = 0;
	virtual bool HasCarryAngles(CBasePlayer *player) = 0;
	// The angles it is carried at, in the carrier's frame.
	virtual const QAngle &CarryAngles() = 0;
	virtual bool PlayerQuery(CBasePlayer *player) = 0;
	// The spin it is thrown with (three components, degrees per second).
	virtual Vector LaunchAngularImpulse() = 0;
	virtual bool ObjectQuery() = 0;
	virtual Vector LaunchVelocity(const Vector &direction, float mass) = 0;

protected:
	~IPlayerPickupVPhysics() = default;
};

class CDefaultPlayerPickupVPhysics : public IPlayerPickupVPhysics
{
public:
	bool AllowsPickupBy(CBasePlayer *player, int reason) override { return true; }
	CBaseEntity *OnPickupFailed(Vector position) override { return nullptr; }
	void NotifyPickedUp(CBasePlayer *player, int reason) override {}
	void NotifyDropped(CBasePlayer *player, int reason) override {}
	bool HasCarryAngles(CBasePlayer *player) override { return false; }
	const QAngle &CarryAngles() override;
	bool PlayerQuery(CBasePlayer *player) override { return false; }
	// Each component a random -600 .. 600.
	Vector LaunchAngularImpulse() override;
	bool ObjectQuery() override { return false; }
	// The direction times the mass.
	Vector LaunchVelocity(const Vector &direction, float mass) override;

protected:
	~CDefaultPlayerPickupVPhysics() = default;
};

// out = vector * scalar, component by component.
void ScaleVectorInto(Vector &out, const Vector &vector, float scalar);
// The random spin of the default: each component min + (max - min) * r /
// 32767 for r from the process's random generator (0 .. 32767).
Vector RandomLaunchAngularImpulse();

void PlayerPickupNotifyDropped(CBaseEntity *entity, CBasePlayer *player, int reason);
void PlayerPickupNotifyPickedUp(CBaseEntity *entity, CBasePlayer *player, int reason);
// True for entities without the interface.
bool PlayerPickupAllowed(CBaseEntity *entity, CBasePlayer *player, int reason);
CBaseEntity *PlayerPickupFailed(CBaseEntity *entity, const Vector &position);
bool PlayerPickupPlayerQuery(CBaseEntity *entity, CBasePlayer *player);
bool PlayerPickupObjectQuery(CBaseEntity *entity);
// With carry angles: out = those angles turned into the world by the
// carrier's transform, true; else false and out untouched.
bool PlayerPickupCarryAnglesInWorld(CBaseEntity *entity, CBasePlayer *player, const Matrix3x4 &carrier,
	QAngle &out);
Vector PlayerPickupLaunchAngularImpulse(CBaseEntity *entity);
// Zero without an entity or physics object; else the interface's answer
// for the object's mass (direction * mass without the interface).
Vector PlayerPickupLaunchVelocity(CBaseEntity *entity, const Vector &direction);
// Makes the single-player host let go of the entity when its physics object
// is held by a player; nothing otherwise (and nothing on a server with more
// than one client slot, where no player holds objects).
void ForceDropFromPlayerGrip(CBaseEntity *entity);
