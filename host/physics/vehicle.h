// Four-wheel vehicles on Bullet's btRaycastVehicle.
//
// The body is one of the environment's movable objects; each wheel is a
// ray cast down from its top position (the axle's offset plus or minus the
// wheel offset, in the body's space) along the body's down axis, its spring
// as long as the axle's travel ("springAdditionalLength"). The wheels are
// also objects of the environment (spheres of the wheel's radius that touch
// nothing and feel no gravity), placed where Bullet's wheels are after each
// sub-step, moving and sleeping with the body, so that the game hears of
// them as it hears of any moved object.
//
// The engine: the driver's throttle gives a force of the horsepower over
// the speed (at least 2 m/s), shared among the wheels by each axle's torque
// factor, none past the maximum speed (forwards or backwards); the brake and
// the handbrake (rear axle) act through Bullet's wheel brakes; the front
// axle steers by up to the steering degrees. A boost (controls' boost
// above 0 while no boost delay runs and the engine boosts at all) sets the
// boost delay to the delay plus the duration: while the delay is above the
// vehicle's own delay the engine gives boostForce times its force up to the
// boost's maximum speed. The gears follow the engine speed (automatic:
// up past the shift-up speed, down below the shift-down speed).
//
// The rays find the ground through the game's trace when the controller has
// one, else through the environment's own objects (not the body, not
// wheels, not triggers or fluids). Everything runs in the environment's
// sub-steps in creation order: deterministic as the rest of the engine.
#pragma once

#include <memory>

#include "engine/ivphysics.h"
#include "host/core/hostapi.h"

class btRaycastVehicle;
class btRigidBody;
struct btVehicleRaycaster;
class btDynamicsWorld;
class CPhysicsEnvironment;
class CPhysicsObject;

// The script's defaults, keys and checks (the key parser's ParseVehicle).
HOST_API void SetVehicleDefaults(VehicleParams *params);
// One key of the block named section ("" for the vehicle block itself,
// "body", "engine", "boost", "steering", "axle", "wheel", "suspension") of
// axle number axle (-1 outside an axle block). Bad values are reported
// and keep what was there.
HOST_API void ApplyVehicleKey(VehicleParams *params, const char *section, int axle, const char *key,
	const char *value);
// Puts every value in its range (a non-finite one back to its default).
HOST_API void CheckVehicleParams(VehicleParams *params);

// The rays of a vehicle's wheels against the world's own objects, as the
// controller casts them without a game trace.
HOST_API std::unique_ptr<btVehicleRaycaster> CreateWorldRaycaster(btDynamicsWorld *world, const btRigidBody *body);

class HOST_API CPhysicsVehicleController final : public IPhysicsVehicleController
{
public:
	// wheels: the wheel objects (already made, one per wheel of the
	// parameters).
	CPhysicsVehicleController(CPhysicsEnvironment *environment, CPhysicsObject *body, const VehicleParams &params,
		unsigned int vehicleType, IPhysicsGameTrace *trace, CPhysicsObject *const *wheels, uint32 serial);
	~CPhysicsVehicleController();

	void Update(float dt, VehicleControls &controls) override;
	const VehicleOperatingParams &GetOperatingParams() override { return m_Operating; }
	const VehicleParams &GetVehicleParams() override { return m_Params; }
	VehicleParams &GetVehicleParamsForChange() override { return m_Params; }
	float UpdateBooster(float dt) override;
	int GetWheelCount() override { return m_nWheelCount; }
	IPhysicsObject *GetWheel(int index) override;
	bool GetWheelContactPoint(int index, Vector *contact, int *surfaceProps) override;
	void SetEngineDisabled(bool disable) override { m_bEngineDisabled = disable; }
	bool IsEngineDisabled() override { return m_bEngineDisabled; }
	void GetCarSystemDebugData(VehicleDebugCarSystem &debug) override;
	void OnVehicleEnter() override;
	void OnVehicleExit() override;
	IPhysicsObject *GetBody() override;

	CPhysicsObject *Body() const { return m_pBody; }
	CPhysicsObject *Wheel(int index) const { return m_pWheels[index]; }
	unsigned int VehicleType() const { return m_nVehicleType; }
	uint32 Serial() const { return m_nSerial; }
	const VehicleControls &Controls() const { return m_Controls; }
	btRaycastVehicle *Bullet() const { return m_pVehicle.get(); }
	// Around each sub-step of h seconds.
	void BeforeSubStep(float h);
	void AfterSubStep();
	// The object leaves the environment: a wheel is forgotten, the body
	// stops the vehicle.
	void OnObjectRemoved(const CPhysicsObject *object);

	// Save records (SaveObject kind 9; little-endian 32-bit fields): version
	// (1), kind (9), the numbers of the body and the four wheels (0: none),
	// the wheel count, the vehicle type, engine disabled, gear, boost delay,
	// the nine control values, then VehicleParams word by word, then per
	// wheel its spring length, rotation and turn of the last step.
	static constexpr uint32 RECORD_VERSION = 1;
	static constexpr int PARAM_WORDS = static_cast<int>(sizeof(VehicleParams) / 4);
	static constexpr int RECORD_SIZE = 4 * (2 + 5 + 5 + 9 + PARAM_WORDS + 3 * VEHICLE_MAX_WHEELS);
	int Save(unsigned char *buffer, int size) const;
	// The record read back: the objects are looked up by number; null when
	// the body is missing or the record is bad.
	static CPhysicsVehicleController *Restore(CPhysicsEnvironment *environment, const unsigned char *record, int size,
		CPhysicsObject *(*findObject)(void *context, uint32 serial), void *context, IPhysicsGameTrace *trace,
		uint32 serial);

private:
	void PlaceWheels();
	// The body's forward speed (metres per second).
	float ForwardSpeed() const;

	CPhysicsObject *m_pBody;
	CPhysicsObject *m_pWheels[VEHICLE_MAX_WHEELS] = {};
	int m_nWheelCount = 0;
	VehicleParams m_Params;
	unsigned int m_nVehicleType;
	uint32 m_nSerial;
	VehicleControls m_Controls = {};
	VehicleOperatingParams m_Operating = {};
	bool m_bEngineDisabled = false;
	std::unique_ptr<btVehicleRaycaster> m_pRaycaster;
	std::unique_ptr<btRaycastVehicle> m_pVehicle;
	std::unique_ptr<struct VehicleTuning> m_pTuning;
};
