// What an entity whose physics object a player can pick up, carry, drop or
// throw answers about it. The interface is always a second base of an entity
// class, found from an entity by dynamic_cast; CDefaultPlayerPickupVPhysics
// gives every question a neutral answer so that a class replaces only what it
// cares about.
#pragma once

#include "tier1/vector.h"
#include "vstdlib/random.h"

class CBasePlayer;
class CBaseEntity;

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
	virtual CBaseEntity *OnPickupFailed(Vector position) = 0;
	virtual void NotifyPickedUp(CBasePlayer *player, int reason) = 0;
	virtual void NotifyDropped(CBasePlayer *player, int reason) = 0;
	virtual bool HasCarryAngles(CBasePlayer *player) = 0;
	virtual const QAngle &CarryAngles() = 0;   // in the carrier's frame
	virtual bool PlayerQuery(CBasePlayer *player) = 0;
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
	const QAngle &CarryAngles() override
	{
		static const QAngle s_Zero(0.0f, 0.0f, 0.0f);
		return s_Zero;
	}
	bool PlayerQuery(CBasePlayer *player) override { return false; }
	// Each component uniform in -600 .. 600.
	Vector LaunchAngularImpulse() override
	{
		return Vector(RandomFloat(-600.0f, 600.0f), RandomFloat(-600.0f, 600.0f), RandomFloat(-600.0f, 600.0f));
	}
	bool ObjectQuery() override { return false; }
	Vector LaunchVelocity(const Vector &direction, float mass) override { return direction * mass; }

protected:
	~CDefaultPlayerPickupVPhysics() = default;
};
