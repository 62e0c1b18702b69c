// The seat of a four-wheel vehicle (CFourWheelServerVehicle): the server
// vehicle bound to a CPropVehicleDriveable and its four-wheel physics. The
// driver's view follows the model's "vehicle_driver_eyes" attachment, the
// vehicle is upright while not overturned, and the engine sounds come from
// the "vehicle_sounds" block of the vehicle script.
#pragma once

#include "server/physics/baseservervehicle.h"

class CPropVehicleDriveable;

class CFourWheelServerVehicle : public CBaseServerVehicle
{
public:
	void PassengerView(int role, Vector *origin, QAngle *angles) override;
	bool IsUpright() override;
	const VehicleParams *PhysicsVehicleParams() override;
	bool IsBodyInWater() override;
	// Reads the script's "vehicle_sounds" block (from the "GAME" path) and
	// precaches its sounds; false (no sounds) when the script cannot be read.
	bool LoadVehicleSounds(const char *scriptPath);
	// The volume of the vehicle sounds, held to 0..1.
	void SetVehicleVolume(float volume);

	CPropVehicleDriveable *FourWheelVehicle();
};
