// The seat of a four-wheel vehicle (CFourWheelServerVehicle): the server
// vehicle bound to a CPropVehicleDriveable and its four-wheel physics. The
// driver's view follows the model's "vehicle_driver_eyes" attachment, the
// vehicle is upright while not overturned, and the engine sounds come from
// the "vehicle_sounds" block of the vehicle script. An NPC driver drives
// through the same drive step as a player.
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
	// An NPC driver holds the vehicle (engine on, full volume, the driver
	// its owner, thinking every tick); none lets it go.
	void SetNPCDriver(CBaseCombatCharacter *driver) override;
	// One drive step from the NPC's button bits: forward and side moves of
	// the masked bit values times 200, the steering set to the degrees asked
	// for at once; fire requests last one step.
	void NPCDrive() override;
	// Reads the script's "vehicle_sounds" block (from the "GAME" path) and
	// precaches its sounds; false (no sounds) when the script cannot be read.
	bool LoadVehicleSounds(const char *scriptPath);
	// The volume of the vehicle sounds, held to 0..1.
	void SetVehicleVolume(float volume);

	CPropVehicleDriveable *FourWheelVehicle();

private:
	// The vehicle entity last asked about and what it is as a drivable
	// vehicle: the seat asks every step, and an entity keeps its class.
	CBaseEntity *m_pCastEntity = nullptr;
	CPropVehicleDriveable *m_pCastVehicle = nullptr;
};
