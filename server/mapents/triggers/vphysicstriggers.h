// Triggers that act on physics objects through the physics engine's motion
// controllers rather than the ordinary touch and movement code.
//
// CBaseVPhysicsTrigger: a volume that is a physics trigger (a static object,
// or with spawn flag 0x1000 a shadow that follows the entity); the physics
// engine reports what enters and leaves it, admitted by the brush triggers'
// spawn flags and filter, but only physics-moved entities and players.
// "Enable", "Disable" and "Toggle" switch the volume's collisions.
//
// "trigger_wind" (CTriggerWind): blows the physics objects inside (never
// players) with a wind whose speed and direction (yaw, whole degrees) ramp
// by 5 each 0.1 s towards targets drawn around "Speed" and the trigger's
// yaw, held for "HoldTime". Each object sways up to 30 degrees at its own
// rate and is lifted by 0.1 to 2.1 times the force.
//
// "trigger_vphysics_motion" (CTriggerVPhysicsMotion): changes gravity, air
// density, speed limits and scales and adds a constant force for the
// physics objects inside, and marks players inside as moved by a motion
// controller. Its scales are map keys the constructor leaves at 0, so a map
// that omits "SetGravityScale" makes objects weightless. During a limit
// blend ("SetVelocityLimitTime") an object above the final limit is brought
// to the blended limit, which may speed it up.
#pragma once

#include "engine/ivphysics.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/effects/particletrail.h"

#define SF_VPHYSICS_MOTION_MOVEABLE 0x1000

class CBaseVPhysicsTrigger : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CBaseVPhysicsTrigger();

	const char *GetDeclaredClassName() override { return "CBaseVPhysicsTrigger"; }
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
	void ActivateOnLevelStart() override;
	virtual bool AdmitsToucher(CBaseEntity *other);

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	bool m_bDisabled = false;
	string_t m_iFilterName = nullptr;
	CHandle<CBaseEntity> m_hFilter;

protected:
	// Destroys the controller and ends the physics-trigger state.
	void ReleaseController(IPhysicsMotionController *&controller);
	// The physics object of the physics engine's trigger event for this
	// trigger being dispatched now, if any.
	IPhysicsObject *TriggerEventObject();
};

// The wind's force on each object of its controller.
class CPhysicsWind : public IMotionEvent
{
public:
	DECLARE_DATADESC_MAP()

	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime, Vector &linear,
		Vector &angular) override;

	int32 m_nWindYaw = 0;
	float m_flWindSpeed = 0.0f;
};

class CTriggerWind : public CBaseVPhysicsTrigger
{
public:
	typedef CBaseVPhysicsTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerWind"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
	void AfterRestore() override;
	void PrepareForRemoval() override;
	int DrawDebugText() override;

	void WindThink();
	void InputSetSpeed(inputdata_t &data);

	int32 m_nSpeedCurrent = 0;
	int32 m_nSpeedTarget = 0;
	int32 m_nDirBase = 0;
	int32 m_nDirCurrent = 0;
	int32 m_nDirTarget = 0;
	bool m_bSwitch = false;
	int32 m_nSpeedBase = 0;
	int32 m_nSpeedNoise = 0;
	int32 m_nDirNoise = 0;
	int32 m_nHoldBase = 0;
	int32 m_nHoldNoise = 0;
	IPhysicsMotionController *m_pWindController = nullptr;
	CPhysicsWind m_WindCallback;
};

class CTriggerVPhysicsMotion : public CBaseVPhysicsTrigger, public IMotionEvent
{
public:
	typedef CBaseVPhysicsTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerVPhysicsMotion"; }
	void PrecacheAssets() override;
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
	void AfterRestore() override;
	void PrepareForRemoval() override;

	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime, Vector &linear,
		Vector &angular) override;

	// The linear limit in force now (blending when a blend time is set; a
	// finished blend ends it).
	float CurrentLinearLimit();
	void InputSetVelocityLimitTime(inputdata_t &data);

	IPhysicsMotionController *m_pController = nullptr;
	// The trail given to entities inside (none without a material).
	EntityParticleTrailInfo_t m_ParticleTrail;
	float m_gravityScale = 0.0f;
	float m_addAirDensity = 0.0f;
	float m_linearLimit = 0.0f;
	float m_linearLimitDelta = 0.0f;
	float m_linearLimitTime = 0.0f;
	float m_linearLimitStart = 0.0f;
	float m_linearLimitStartTime = 0.0f;
	float m_linearScale = 0.0f;
	float m_angularLimit = 0.0f;
	float m_angularScale = 0.0f;
	float m_linearForce = 0.0f;
	QAngle m_linearForceAngles;
};
