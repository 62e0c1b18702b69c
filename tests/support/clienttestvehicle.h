// A client vehicle for tests: a plain entity with the vehicle interface,
// which counts the HUD draws it is asked for and gives its passengers the
// seat view it is told (none unless m_bSeatView: the view is left as it is).
//
//   auto *vehicle = new CClientTestVehicle;  vehicle->SeatView(QAngle(0, 90, 0));
//   player->m_hVehicle = vehicle->GetRefEHandle();
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/player/iclientvehicle.h"

class CClientTestVehicle final : public C_BaseEntity, public IClientVehicle
{
public:
	IClientVehicle *GetVehicleInterface() override { return this; }
	void DrawVehicleHud() override { ++m_HudDraws; }
	C_BaseCombatCharacter *PassengerInRole(int) override { return nullptr; }
	int RoleOfPassenger(C_BaseCombatCharacter *) override { return -1; }
	void PassengerView(int, Vector *, QAngle *angles) override
	{
		if (m_bSeatView && angles)
			*angles = m_SeatAngles;
	}
	bool PassengerUsesOwnWeapons(int) override { return false; }
	void PrepareMove(C_BasePlayer *, CUserCmd *, IMoveHelper *, CMoveRecord *) override {}
	void RunMove(C_BasePlayer *, CMoveRecord *) override {}
	void FinishMove(C_BasePlayer *, CUserCmd *, CMoveRecord *) override {}
	void PassengerPostFrame(C_BasePlayer *) override {}
	void GetSeatFOV(float &) override {}
	void AdjustCommandAngles(C_BasePlayer *, CUserCmd *) override {}
	bool IsVehiclePredicted() override { return false; }
	C_BaseEntity *GetVehicleEntity() override { return this; }
	void GetSeatClipPlanes(float &, float &) override {}

	// The passengers look along these angles from now on.
	void SeatView(const QAngle &angles)
	{
		m_bSeatView = true;
		m_SeatAngles = angles;
	}

	int m_HudDraws = 0;
	bool m_bSeatView = false;
	QAngle m_SeatAngles;
};
