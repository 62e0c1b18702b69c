#include "server/physics/fourwheelservervehicle.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "engine/iphysicscollision.h"
#include "game_shared/gamefiles.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/baseplayer.h"

CPropVehicleDriveable *CFourWheelServerVehicle::FourWheelVehicle()
{
	return dynamic_cast<CPropVehicleDriveable *>(VehicleEntity());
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
