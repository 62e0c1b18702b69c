// zyr_mobilearmor_base (CZyrMobileArmorBase): a walking machine a player
// climbs into (use) and drives. Every tick it moves itself from its
// driver's last user command: forward up to 56.76 units a second (80 a
// second faster each second held, 120 slower once released), sideways up
// to 30, turning with the lean buttons at up to 20 degrees a second while
// driven forward, falling 800 units a second, stepping up 15 units over
// what blocks it and snapping to the ground. The driver leaves with use,
// but not in the first 3 s after entering. The armour takes no damage.
//
// Sent as "DT_ZyrMobileArmorBase": the animated base's table, the driver,
// the two speeds.
#pragma once

#include "server/animation/baseanimatingoverlay.h"

class CZYRPlayer;
class CUserCmd;

class CZyrMobileArmorBase : public CBaseAnimatingOverlay
{
public:
	typedef CBaseAnimatingOverlay BaseClass;

	const char *GetDeclaredClassName() override { return "CZyrMobileArmorBase"; }
	const char *GetNetworkClassName() override { return "CZyrMobileArmorBase"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override;
	// A player that uses it climbs in.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Drive, once a tick, in place of the entity's own simulation.
	void PhysicsSimulate() override;

	// The armour's move for a tick of the given length, from the driver's
	// command (an empty one without a driver).
	void Drive(float frameTime);

	// What the player's controlled-entity mechanism asks.
	int GetDriverAttachment();
	void SetDriver(CZYRPlayer *driver);
	CZYRPlayer *Driver() const;
	bool GetExitPosition(Vector &origin, QAngle &angles);
	void GetDriverView(Vector &origin, QAngle &angles);
	const Vector &GetHullMins() const { return kHullMins; }
	const Vector &GetHullMaxs() const { return kHullMaxs; }

	static const Vector kHullMins;
	static const Vector kHullMaxs;

	// Fields, in declaration order.
	CHandle<CBaseEntity> m_Driver;
	float m_ForwardSpeed = 0.0f;
	float m_SideSpeed = 0.0f;
	float m_flDriverEnterTime = 0.0f;

private:
	void StepSpeeds(const CUserCmd &command, float frameTime);
	// The farthest of the blocked end and its 15-unit raised and lowered
	// tries.
	Vector StepPosition(const Vector &origin, const Vector &desired, const Vector &blockedEnd);
	// The trace's end from 15 above to 15 below the point; the ground
	// entity becomes what it hit.
	Vector SnapToGround(const Vector &point);
};

DECLARE_SEND_TABLE(DT_ZyrMobileArmorBase)
