// zyr_mobilearmor_base (CZyrMobileArmorBase): a walking machine a player
// climbs into (use) and drives. Every tick it moves itself from its
// driver's last user command: forward up to 56.76 units a second (80 a
// second faster each second held, 120 slower once released), sideways up
// to 30, turning with the lean buttons at up to 20 degrees a second while
// driven forward, falling 800 units a second, stepping up 15 units over
// what blocks it and snapping to the ground. The driver leaves with use,
// but not in the first 3 s after entering. The armour takes no damage.
//
// Sent as "DT_ZyrMobileArmorBase": the animated base's table without its
// animation state (sequence, cycle, rate, poses, layers, animation time),
// the driver, the two speeds.
//
// Compiled into both libraries. The client's armour (C_ZyrMobileArmorBase)
// receives the driver and the speeds, moves nothing itself, walks its legs
// from the speeds ("move_x", "move_y" of the "walk_lower" sequence) and
// turns its torso and arms towards the driver's view ("torso_control",
// "arm_control", at most 30 degrees either way). For its driver it limits
// each user command's view to 30 degrees either side of its own yaw and
// pitch with its own roll, and places the driver's camera 140 units behind
// and 80 above its origin at a field of view of 100.
#pragma once

#include "game_shared/player/viewvectors.h"
#include "sharedanimating.h"

#ifdef CLIENT_DLL
#define CZyrMobileArmorBase C_ZyrMobileArmorBase
// The driver: the client's game player under the server's name.
#include "sharedzyrplayer.h"
#else
class CZYRPlayer;
#endif
class CUserCmd;

class CZyrMobileArmorBase : public CBaseAnimatingOverlay
{
public:
	typedef CBaseAnimatingOverlay BaseClass;

#ifdef CLIENT_DLL
	CZyrMobileArmorBase();

	const char *GetDeclaredClassName() override { return "C_ZyrMobileArmorBase"; }
	const char *GetNetworkClassName() override { return "C_ZyrMobileArmorBase"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_ZyrMobileArmorBase".
	static ReceivePropTable *GetReceiveTable();

	// Thinks every frame, walks (move type 2) as a bounding box nobody
	// stands on, with the hull as its box; looks its sequences up.
	void SpawnEntity() override;
	// Thinks again at once ("!!." on the developer console) and does
	// nothing else.
	void RunThink() override;
	void RunClientThink() override;
	void PrecacheAssets() override;
	bool AnimatesItself() override { return true; }
	// The armour moves nothing on the client (SimulateStep).
	void PhysicsSimulate() override;
	void RunClientSideAnimation() override;
	const QAngle &GetDrawAngles() override { return GetAbsoluteAngles(); }
	// The first update starts the idle sequence at rate 1 and a think
	// every frame.
	void OnDataChanged(int updateType) override;
	// Always on the client-side animation list.
	void PostDataUpdate(int updateType) override;

	// The user command's view angles held to 30 degrees either side of the
	// armour's yaw and pitch, its roll the armour's; kept as the last
	// limited angles.
	void LimitCommandAngles(CZYRPlayer *player, CUserCmd *command);
	// Each axis with limits ({low, high}; null for none) held to the
	// armour's angle plus the angular difference clamped into the limits.
	void ClampAnglesToBody(const float *yawLimits, const float *pitchLimits, const float *rollLimits,
		const QAngle &in, QAngle &out);
	void LookUpSequences();
	// The driver's view angles (its player state's), else the armour's.
	void DriverViewAngles(QAngle &angles);
	// The torso and arm pose values for a view: twice the yaw and the
	// negated pitch difference to the armour's angles, each difference
	// taken the short way round.
	void AimPoseFromAngles(const QAngle &angles);
	void SimulateStep();
	const Vector &HullMins() const { return m_BodyDimensions.m_vHullMin; }
	const Vector &HullMaxs() const { return m_BodyDimensions.m_vHullMax; }
	float DriverFov() const { return 100.0f; }
	// The driver's camera: 80 up and 140 back along the armour's axes, with
	// the driver's view angles.
	void DriverViewPosition(Vector &origin, QAngle &angles);
#else
	const char *GetDeclaredClassName() override { return "CZyrMobileArmorBase"; }
	const char *GetNetworkClassName() override { return "CZyrMobileArmorBase"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// Always sent, to every client, wherever it stands.
	int RecomputeTransmitState() override;
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	int GetCapabilityFlags() override;
	// A player that uses it climbs in.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Drive, once a tick, in place of the entity's own simulation.
	void PhysicsSimulate() override;

	// The armour's move for a tick of the given length, from the driver's
	// command (an empty one without a driver).
	void Drive(float frameTime);

	// What the player's controlled-entity mechanism asks.
	void GetDriverView(Vector &origin, QAngle &angles);
	const Vector &GetHullMins() const { return kHullMins; }
	const Vector &GetHullMaxs() const { return kHullMaxs; }
#endif

	// The model attachment "eyes" (-1 without one).
	int GetDriverAttachment();
	// With a player: the entered time is now, the player is the driver and
	// its view offset is zero. Without: no driver.
	void SetDriver(CZYRPlayer *driver);
	// The driver, when the handle names a game player.
	CZYRPlayer *Driver() const;
	// 100 back and 100 up from the origin along the armour's axes, with its
	// angles.
	bool GetExitPosition(Vector &origin, QAngle &angles);

	static const Vector kHullMins;
	static const Vector kHullMaxs;

	// Fields, in declaration order.
#ifdef CLIENT_DLL
	CBaseHandle m_Driver;
#else
	CHandle<CBaseEntity> m_Driver;
#endif
	float m_ForwardSpeed = 0.0f;
	float m_SideSpeed = 0.0f;
	float m_flDriverEnterTime = 0.0f;
#ifdef CLIENT_DLL
	// The hull and eye record of the armour's body; only the hull is used.
	CViewVectors m_BodyDimensions;
	int m_nIdleSequence = -1;
	int m_nWalkSequence = -1;
	// 1 after the first update, 2 once animated (walking).
	int m_nAnimState = 0;
	int m_nPrevAnimState = 0;
	float m_flTorsoControl = 0.0f;
	float m_flArmControl = 0.0f;
	QAngle m_angLastCommandAngles{0.0f, 0.0f, 0.0f};
#endif

#ifndef CLIENT_DLL
private:
	void StepSpeeds(const CUserCmd &command, float frameTime);
	// The farthest of the blocked end and its 15-unit raised and lowered
	// tries.
	Vector StepPosition(const Vector &origin, const Vector &desired, const Vector &blockedEnd);
	// The trace's end from 15 above to 15 below the point; the ground
	// entity becomes what it hit.
	Vector SnapToGround(const Vector &point);
#endif
};

#ifndef CLIENT_DLL
DECLARE_SEND_TABLE(DT_ZyrMobileArmorBase)
#endif
