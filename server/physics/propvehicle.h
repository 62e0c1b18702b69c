// "prop_vehicle" (CPropVehicle): a studio model with a vehicle script that
// the physics drives. It owns the four-wheel vehicle physics, lets the
// physics move the body and the wheels (the wheels pose the model), and
// takes map logic's inputs: "Throttle", "Steer", "Action", "HandBrakeOn",
// "HandBrakeOff". Spawn flag 1: think every tick even without a driver.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/physics/fourwheelvehiclephysics.h"
#include "server/physics/props.h"
#include "server/player/playerpickup.h"

class CPropVehicle : public CBaseProp, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseProp BaseClass;
	DECLARE_DATADESC();

	CPropVehicle();
	~CPropVehicle() override;

	const char *GetDeclaredClassName() override { return "CPropVehicle"; }
	void SpawnEntity() override;
	void DrawDebugShapes() override;
	int DrawDebugText() override;
	int RestoreState(IRestore &restore) override;
	void RunThink() override;
	void TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity) override;
	Vector GetSmoothVelocity() override { return m_vecSmoothedVelocity; }
	void SyncFromPhysics(IPhysicsObject *object) override;
	CBaseEntity *GetRecentPhysicsAttacker(float window) override;
	// The driver's eye adjusted in place (nothing here).
	virtual void SetDampenedEyePosition(Vector *eyeOrigin, QAngle *eyeAngles) {}
	// A vehicle that should keep upright (none here).
	virtual float UprightStrength() { return 0.0f; }
	virtual float UprightTime() { return 5.0f; }
	// A player picked it up with the physics gun.
	void NotifyPickedUp(CBasePlayer *player, int reason) override;

	void InputThrottle(inputdata_t &data);
	void InputSteer(inputdata_t &data);
	void InputAction(inputdata_t &data);
	void InputHandBrakeOn(inputdata_t &data);
	void InputHandBrakeOff(inputdata_t &data);

	CFourWheelVehiclePhysics m_VehiclePhysics;
	int32 m_nVehicleType = 1;
	string_t m_vehicleScript = nullptr;
	Vector m_vecSmoothedVelocity{0.0f, 0.0f, 0.0f};
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;

private:
	// The server vehicle of a drivable vehicle (none for a plain one).
	CFourWheelServerVehicle *ServerVehicle();
};
