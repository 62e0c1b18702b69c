/*
 * Turns requests to the seat into calls on the drivable vehicle behind it and on that vehicle's
 * four-wheel physics. Nearly every method first asks FourWheelVehicle for the vehicle and does
 * nothing, or gives a neutral answer, when there is none. An NPC driver sets button bits and a
 * steering value, and NPCDrive turns these into one user command per step.
 */
#include "server/physics/fourwheelservervehicle.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "engine/iphysicscollision.h"
#include "game_shared/util/gamefiles.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/baseplayer.h"

CPropVehicleDriveable *CFourWheelServerVehicle::FourWheelVehicle()
{
	CBaseEntity *entity = VehicleEntity();
	// The dynamic_cast runs only when the entity pointer changes. A null entity, or one of another
	// class, is remembered as a null vehicle.
	if (entity != m_pCastEntity)
	{
		m_pCastEntity = entity;
		m_pCastVehicle = dynamic_cast<CPropVehicleDriveable *>(entity);
	}
	return m_pCastVehicle;
}

void CFourWheelServerVehicle::PassengerView(int role, Vector *origin, QAngle *angles)
{
	CBasePlayer *player = ToBasePlayer(Driver());
	CPropVehicleDriveable *vehicle = FourWheelVehicle();
	if (!player || !vehicle || !origin || !angles)
		return;
	*angles = player->GetEyeOrientation();
	// Without the eye attachment the vehicle's own place serves.
	*origin = vehicle->CurrentAbsOrigin();
	vehicle->m_VehiclePhysics.ComputeViewPosition("vehicle_driver_eyes", 1.0f, origin, angles);
}

bool CFourWheelServerVehicle::IsUpright()
{
	CPropVehicleDriveable *vehicle = FourWheelVehicle();
	return !vehicle || !vehicle->IsOverturned();
}

const VehicleParams *CFourWheelServerVehicle::PhysicsVehicleParams()
{
	CPropVehicleDriveable *vehicle = FourWheelVehicle();
	IPhysicsVehicleController *controller = vehicle ? vehicle->m_VehiclePhysics.Controller() : nullptr;
	return controller ? &controller->GetVehicleParams() : nullptr;
}

bool CFourWheelServerVehicle::IsBodyInWater()
{
	CPropVehicleDriveable *vehicle = FourWheelVehicle();
	return vehicle && vehicle->IsBodyInWater();
}

void CFourWheelServerVehicle::SetVehicleVolume(float volume)
{
	// NaN is tested first because std::clamp would hand it back unchanged.
	m_flVehicleVolume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

bool CFourWheelServerVehicle::LoadVehicleSounds(const char *scriptPath)
{
	char *text = static_cast<char *>(UTIL_ReadGameFile(scriptPath ? scriptPath : ""));
	if (!text)
		return false;
	if (IVPhysicsKeyParser *parser = g_pCollisionModels ? g_pCollisionModels->VPhysicsKeyParserCreate(text) : nullptr)
	{
		CVehicleSoundsParser handler;
		while (!parser->Finished())
		{
			if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle_sounds"))
				parser->ParseCustom(&m_vehicleSounds, &handler);
			else
				parser->SkipBlock();
		}
		g_pCollisionModels->VPhysicsKeyParserDestroy(parser);
	}
	UTIL_FreeGameFile(text);
	PrecacheSounds();
	return true;
}

void CFourWheelServerVehicle::SetNPCDriver(CBaseCombatCharacter *driver)
{
	CPropVehicleDriveable *vehicle = FourWheelVehicle();
	if (!vehicle)
		return;
	if (driver)
	{
		// Buttons left over from an earlier driver must not move the vehicle on the first step.
		m_nNPCButtons = 0;
		vehicle->m_hNPCDriver = driver;
		// A locked engine holds the handbrake instead of starting.
		vehicle->StartEngine();
		SetVehicleVolume(1.0f);
		vehicle->AssignOwner(driver);
		vehicle->ScheduleThink(gpGlobals->m_flCurTime);
		return;
	}
	vehicle->m_hNPCDriver = nullptr;
	vehicle->m_VehiclePhysics.StopEngine();
	vehicle->AssignOwner(nullptr);
	SetVehicleVolume(0.5f);
}

void CFourWheelServerVehicle::NPCDrive()
{
	CPropVehicleDriveable *vehicle = FourWheelVehicle();
	if (!vehicle)
		return;
	// The masked bit values themselves are the move amounts (IN_FORWARD x
	// 200 = 1,600 forward, IN_MOVERIGHT x 200 = 204,800 to the side): the physics takes
	// the throttle from the buttons and holds the steering to its range.
	CUserCmd command;
	command.buttons = m_nNPCButtons;
	command.forwardmove = static_cast<float>((m_nNPCButtons & IN_FORWARD) * 200 - (m_nNPCButtons & IN_BACK) * 200);
	command.sidemove = static_cast<float>((m_nNPCButtons & IN_MOVERIGHT) * 200 - (m_nNPCButtons & IN_MOVELEFT) * 200);
	// Pressed holds bits that are new this step, released those that are gone: forward before and
	// forward plus jump now gives pressed = jump, released = 0.
	const int pressed = m_nNPCButtons & ~m_nPrevNPCButtons;
	const int released = m_nPrevNPCButtons & ~m_nNPCButtons;
	vehicle->DriveVehicle(gpGlobals->m_flFrameTime, &command, pressed, released);
	m_nPrevNPCButtons = m_nNPCButtons;
	// A rate of 0 assigns the value directly, without easing or a clamp. It comes after the drive
	// step, so it replaces the steering that step left.
	vehicle->m_VehiclePhysics.SetSteering(m_flTurnDegrees, 0.0f);
	// The bits are cleared after the copy to m_nPrevNPCButtons, so a fire request that is not
	// renewed counts as released on the next step.
	m_nNPCButtons &= ~(IN_ATTACK | IN_ATTACK2);
}
