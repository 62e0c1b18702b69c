// Point entities that watch a target entity every frame:
// - "point_anglesensor" tells whether the target faces a look-at entity
//   (spawn flag 1: points the same way as it) within an angular tolerance
//   for a given time;
// - "point_proximity_sensor" reports the target's distance (spawn flag 1:
//   along the sensor's own axis);
// - "point_angularvelocitysensor" compares the target's angular speed with
//   a threshold and fires when the comparison has changed for 0.2 s.
// A sensor whose target is gone stops until something schedules it again
// (Enable, a new target, the next level start).
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

class ConVar;

// point_anglesensor: compare with the look-at entity's own forward direction.
#define SF_USE_TARGET_FACING 0x0001
// point_proximity_sensor: measure along the sensor's forward axis.
#define SF_PROXIMITY_TEST_AGAINST_AXIS 0x0001

// "g_debug_angularsensor": samples of angular velocity sensors draw lines.
extern ConVar g_debug_angularsensor;

class CPointAngleSensor : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointAngleSensor"; }
	// "tolerance" (degrees) becomes the cosine the facing test compares with.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ActivateOnLevelStart() override;
	int DrawDebugText() override;
	void RunThink() override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputTest(inputdata_t &data);
	void InputSetTargetEntity(inputdata_t &data);

	// Whether the target faces the look-at entity; the dot product (0 when
	// either is missing).
	bool IsFacingWithinTolerance(CBaseEntity *target, CBaseEntity *lookAt, float *dot);

	bool m_bDisabled = false;
	string_t m_nLookAtName = nullptr;
	CHandle<CBaseEntity> m_hTargetEntity;
	CHandle<CBaseEntity> m_hLookAtEntity;
	float m_flDuration = 0.0f;
	float m_flDotTolerance = 0.0f;
	float m_flFacingTime = 0.0f;
	bool m_bFired = false;
	CBaseEntityOutput m_OnFacingLookat;
	CBaseEntityOutput m_OnNotFacingLookat;
	VectorEntityOutput m_TargetDir;
	FloatEntityOutput m_FacingPercentage;
};

class CPointProximitySensor : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointProximitySensor"; }
	void ActivateOnLevelStart() override;
	void RunThink() override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputSetTargetEntity(inputdata_t &data);

	bool m_bDisabled = false;
	CHandle<CBaseEntity> m_hTargetEntity;
	FloatEntityOutput m_Distance;
};

class CPointAngularVelocitySensor : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointAngularVelocitySensor"; }
	// The threshold made non-negative; no comparison yet.
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void RunThink() override;

	void InputTest(inputdata_t &data);

	// The target's angular speed now (about the axis with "usehelper").
	float SampleAngularVelocity(CBaseEntity *entity);
	// -1 below the threshold, 0 equal (also without a target), 1 above;
	// with fire, a changed sample is sent through AngularVelocity.
	int CompareToThreshold(CBaseEntity *entity, float threshold, bool fire);
	void FireCompareOutput(int result, CBaseEntity *activator);
	void DrawDebugLines();

	CHandle<CBaseEntity> m_hTargetEntity;
	float m_flThreshold = 0.0f;
	int32 m_nLastCompareResult = -2;
	float m_flFireTime = 0.0f;
	float m_flFireInterval = 0.0f;
	float m_flLastAngVelocity = 0.0f;
	QAngle m_lastOrientation = QAngle(0.0f, 0.0f, 0.0f);
	CBaseEntityOutput m_OnLessThan;
	CBaseEntityOutput m_OnLessThanOrEqualTo;
	CBaseEntityOutput m_OnGreaterThan;
	CBaseEntityOutput m_OnGreaterThanOrEqualTo;
	CBaseEntityOutput m_OnEqualTo;
	FloatEntityOutput m_AngularVelocity;
	Vector m_vecAxis = Vector(0.0f, 0.0f, 0.0f);
	bool m_bUseHelper = false;
};
