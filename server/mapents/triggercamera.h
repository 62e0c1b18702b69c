// point_viewcontrol (CTriggerCamera): takes over a player's view. While on,
// the player sees from this entity, which can aim at a target (optionally at
// one of its attachments), fly along a chain of path entities with
// acceleration and deceleration, and give the view back after "wait" seconds
// or when the player presses a button. It is sent to clients only while on.
//
// Spawn flags:
//   0x1  start at the player's eye, with its view angles and velocity
//   0x2  the target is the player
//   0x4  freeze the player's controls while on
//   0x8  hold forever (no return after the wait)
//   0x10 snap to the first aim instead of turning
//   0x20 make the player not solid while on
//   0x40 a newly pressed button of the player ends the view
//
// A camera turned on without a target never thinks, so only "Disable" or a
// use turns it off. A player who died under the camera gets its own view back
// when the camera turns off.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"

#define SF_CAMERA_PLAYER_POSITION 0x1
#define SF_CAMERA_PLAYER_TARGET 0x2
#define SF_CAMERA_PLAYER_TAKECONTROL 0x4
#define SF_CAMERA_PLAYER_INFINITE_WAIT 0x8
#define SF_CAMERA_PLAYER_SNAP_TO 0x10
#define SF_CAMERA_PLAYER_NOT_SOLID 0x20
#define SF_CAMERA_PLAYER_INTERRUPT 0x40

class CTriggerCamera : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerCamera"; }
	// "wait", "acceleration", "deceleration" (decimal) and "moveto".
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	int RecomputeTransmitState() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void FollowTarget();

	void TurnOn();
	void TurnOff();
	void StepPath();

	CHandle<CBaseEntity> m_hPlayer;
	CHandle<CBaseEntity> m_hTarget;
	// Held by handle: a path entity removed while the camera flies is not
	// reached through a dangling pointer.
	CHandle<CBaseEntity> m_pPath;
	string_t m_sPath = nullptr;
	float m_flWait = 0.0f;
	float m_flReturnTime = 0.0f;
	float m_flStopTime = 0.0f;
	float m_moveDistance = 0.0f;
	float m_targetSpeed = 0.0f;
	float m_initialSpeed = 0.0f;
	float m_acceleration = 0.0f;
	float m_deceleration = 0.0f;
	int32 m_state = 0;
	Vector m_vecMoveDir{0.0f, 0.0f, 0.0f};
	string_t m_iszTargetAttachment = nullptr;
	int32 m_iAttachmentIndex = 0;
	bool m_bSnapToGoal = false;
	int32 m_nPlayerButtons = 0;
	CBaseEntityOutput m_OnEndFollow;
};
