// IClientVehicle: what the client asks of a vehicle a player sits in. The
// client's vehicle classes answer it through C_BaseEntity::GetVehicleInterface;
// every other entity answers none.
#pragma once

class IClientVehicle
{
public:
	// The vehicle's own HUD items, drawn by the vehicle HUD element.
	virtual void DrawHudElements() = 0;

protected:
	~IClientVehicle() = default;
};
