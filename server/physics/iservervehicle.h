// The vehicle interface of a drivable entity (CBaseEntity::GetVehicleInterface),
// as far as the entity core asks it: who sits in a passenger role.
#pragma once

class CBaseEntity;

// Passenger roles.
#define VEHICLE_ROLE_DRIVER 0

class IServerVehicle
{
public:
	// The entity in the role; none when the seat is empty.
	virtual CBaseEntity *GetPassenger(int role) = 0;

protected:
	~IServerVehicle() = default;
};
