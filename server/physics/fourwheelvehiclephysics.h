// The physics half of a four-wheel vehicle (CFourWheelVehiclePhysics): not
// an entity, but embedded in its vehicle entity (the outer entity). It reads
// the vehicle script's "vehicle" block, makes the body and the physics
// engine's vehicle controller, turns the driver's commands into controls,
// and keeps the outer model's pose parameters (wheel heights and spin,
// steering wheel, action, speedometer) with the simulation.
// The engine sounds go to the vehicle's seat (CFourWheelServerVehicle).
#pragma once

#include "engine/ivphysics.h"
#include "server/core/entity/ehandle.h"
#include "game_shared/save/datadesc.h"
#include "tier1/vector.h"

class CBaseAnimating;
class CBaseEntity;
class CUserCmd;
class ConVar;
struct Matrix3x4;

extern ConVar r_vehicleDrawDebug;
extern ConVar r_vehicleBrakeRate;
extern ConVar xbox_throttlebias;
extern ConVar xbox_throttlespoof;
extern ConVar xbox_autothrottle;

class CFourWheelServerVehicle;

// Indices into m_poseParameters.
enum
{
	VEHICLE_POSE_FL_WHEEL_HEIGHT = 0,
	VEHICLE_POSE_FR_WHEEL_HEIGHT,
	VEHICLE_POSE_RL_WHEEL_HEIGHT,
	VEHICLE_POSE_RR_WHEEL_HEIGHT,
	VEHICLE_POSE_FL_WHEEL_SPIN,
	VEHICLE_POSE_FR_WHEEL_SPIN,
	VEHICLE_POSE_RL_WHEEL_SPIN,
	VEHICLE_POSE_RR_WHEEL_SPIN,
	VEHICLE_POSE_STEER,
	VEHICLE_POSE_ACTION,
	VEHICLE_POSE_SPEEDO,
	VEHICLE_POSE_PARAMETER_COUNT,
};

class CFourWheelVehiclePhysics
{
public:
	DECLARE_DATADESC_MAP()
	// The description of the fields (embedded in the outer entity's).
	virtual DataDescMap *GetDataDescription();

	explicit CFourWheelVehiclePhysics(CBaseAnimating *outer = nullptr);
	virtual ~CFourWheelVehiclePhysics();
	CFourWheelVehiclePhysics(const CFourWheelVehiclePhysics &) = delete;
	CFourWheelVehiclePhysics &operator=(const CFourWheelVehiclePhysics &) = delete;

	void SetOuter(CBaseAnimating *outer, CFourWheelServerVehicle *serverVehicle);

	// Builds the body and the controller from the script; false (the outer
	// entity removed) when the script cannot be read.
	bool InitFromScript(const char *scriptPath, unsigned int vehicleType);
	void ResetState();
	bool UpdateFrame();
	void ApplyDriverInput(CUserCmd *command, float frameTime);
	bool UpdateWheelPose(IPhysicsObject *object);

	void StartEngine();
	void StopEngine();
	void ResetControls();
	void SetThrottle(float throttle) { m_controls.throttle = throttle; }
	void SetMaxThrottle(float maxThrottle) { m_maxThrottle = maxThrottle; }
	void SetMaxReverseThrottle(float maxThrottle) { m_flMaxRevThrottle = maxThrottle; }
	void SetSteering(float value, float rate);
	void SetSteeringDegrees(float degrees);
	float GetSteeringDegrees();
	void SetActionSpeed(float speed) { m_actionSpeed = speed; }
	void SetAction(float value) { m_actionValue = value; }
	void SetHasBrakePedal(bool has) { m_controls.bHasBrakePedal = has; }
	void SetHandbrake(bool on) { m_controls.handbrake = on; }
	void ReleaseHandbrake() { m_controls.handbrake = false; }
	void SetBoost(float boost);
	bool IsBoosting();
	bool UpdateBooster();
	void SetDisableEngine(bool disable);
	bool IsEngineDisabled();
	float GetSpeed();
	float GetSteering() const { return m_controls.steering; }
	void AddThrottleReduction(float reduction);
	void RemoveThrottleReduction(float reduction);
	void ComputeViewPosition(const char *attachment, float pitchFactor, Vector *origin, QAngle *angles);
	void MoveWheelsWith(const Matrix3x4 &transform);
	int ListPhysicsObjects(IPhysicsObject **list, int room);
	int DrawDebugText(int firstLine);
	void DrawDebugOverlay();
	void EnableWheelMotion();
	void FreezeWheels();

	// Steering by the keys, the stick and back to straight ahead.
	void SteerDigital(bool left);
	void SteerAnalog(float sideMove);
	void SteerToRest();
	void KickUpWheelDust(int wheel, bool forced);
	// The angle remap of the driver's view.
	static float RemapViewAngle(float start, float end, float angle);

	IPhysicsVehicleController *Controller() const { return m_pVehicle; }
	// The controller's top speed in whole miles per hour, truncated (0
	// without a controller).
	int TopSpeedMph() const;
	bool IsOn() const { return m_bIsOn; }

	CHandle<CBaseAnimating> m_hOuter;
	CFourWheelServerVehicle *m_pOuterServerVehicle = nullptr;
	VehicleControls m_controls = {};
	IPhysicsVehicleController *m_pVehicle = nullptr;
	int m_nSpeed = 0;
	int m_nLastSpeed = 0;
	int m_nRPM = 0;
	float m_fLastBoost = 0.0f;
	int m_nBoostTimeLeft = 0;
	int m_nHasBoost = 0;
	float m_maxThrottle = 1.0f;
	float m_flMaxRevThrottle = -1.0f;
	float m_flThrottleReduction = 0.0f;
	float m_flMaxSpeed = 30.0f;
	float m_actionSpeed = 0.0f;
	IPhysicsObject *m_pWheels[4] = {};
	int m_wheelCount = 0;
	Vector m_wheelPosition[4];
	QAngle m_wheelRotation[4];
	float m_wheelBaseHeight[4] = {};
	float m_wheelTotalHeight[4] = {};
	int m_poseParameters[VEHICLE_POSE_PARAMETER_COUNT];
	float m_actionValue = 0.0f;
	float m_actionScale = 1.0f;
	float m_debugRadius = 0.0f;
	float m_throttleRate = 0.0f;
	float m_throttleStartTime = 0.0f;
	float m_throttleActiveTime = 0.0f;
	float m_turboTimer = 0.0f;
	float m_flVehicleVolume = 0.5f;
	bool m_bIsOn = false;
	bool m_bLastThrottle = false;
	bool m_bLastBoost = false;
	bool m_bLastSkid = false;
	int m_nTurnLeftCount = 2;
	int m_nTurnRightCount = 2;

private:
	bool ParseScript(const char *scriptPath, PhysSolid *solid, VehicleParams *params);
	void ReadWheelGeometry(VehicleParams *params);
	void SetPose(int which, float value);

	// The parameters made from the script (the controller keeps its own copy).
	VehicleParams m_Params = {};
};
