// The vehicle interface of a drivable entity (CBaseEntity::GetVehicleInterface,
// CBaseCombatCharacter::VehicleInterface): who sits in a passenger role, and
// the hooks around a passenger's command that the game's player move calls
// while the game runs (frame time not 0).
#pragma once

class CBaseEntity;
class CBasePlayer;
class CUserCmd;
class IMoveHelper;
class CMoveRecord;

// Passenger roles.
#define VEHICLE_ROLE_DRIVER 0

class IServerVehicle
{
public:
	// The entity in the role; none when the seat is empty.
	virtual CBaseEntity *GetPassenger(int role) = 0;
	// Before the passenger's movement: the vehicle reads the command into
	// the movement record.
	virtual void PrepareMove(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) = 0;
	// After the record was copied back into the passenger.
	virtual void FinishMove(CBasePlayer *player, CUserCmd *command, CMoveRecord *record) = 0;

protected:
	~IServerVehicle() = default;
};
