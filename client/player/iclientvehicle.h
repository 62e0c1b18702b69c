// IClientVehicle: what the client asks of a vehicle a player sits in. The
// client's vehicle classes answer it through C_BaseEntity::GetVehicleInterface;
// every other entity answers none.
//
// The first eight operations are the passenger's side shared with the
// server's vehicles (IVehicle). The player's view step asks for its seat
// (RoleOfPassenger), the seat's view (PassengerView) and the clip planes;
// the player's field of view reads GetSeatFOV; each user command the player
// builds passes AdjustCommandAngles; the vehicle HUD element draws
// DrawVehicleHud while the local player sits in the vehicle.
#pragma once

#include "game_shared/vehicles/ivehicle.h"

class C_BaseEntity;

class IClientVehicle : public IVehicle
{
public:
	// The seat's field of view (0: the player's own).
	virtual void GetSeatFOV(float &fov) = 0;
	// Limits the view angles of a command the driver builds.
	virtual void AdjustCommandAngles(CBasePlayer *player, CUserCmd *command) = 0;
	// The vehicle's own HUD items.
	virtual void DrawVehicleHud() = 0;
	virtual bool IsVehiclePredicted() = 0;
	virtual C_BaseEntity *GetVehicleEntity() = 0;
	// The near and far planes of the seat's view (each in and out).
	virtual void GetSeatClipPlanes(float &zNear, float &zFar) = 0;

protected:
	~IClientVehicle() = default;
};
