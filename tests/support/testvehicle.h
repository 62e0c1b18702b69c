// The vehicle scripts of the host's tests and benchmarks: a script's
// "vehicle" block read through the host's key parser (the defaults for what
// it leaves out), and the wheel geometry a game would read from its model.
//
//   VehicleParams params = ParseVehicleScript(text);
//   PlaceTestAxles(params);
#pragma once

#include <strings.h>

#include "engine/iphysicscollision.h"
#include "host/physics/physicscollision.h"
#include "host/physics/vehicle.h"

inline VehicleParams ParseVehicleScript(const char *text)
{
	CPhysicsCollision collision;
	IVPhysicsKeyParser *parser = collision.VPhysicsKeyParserCreate(text);
	VehicleParams params = {};
	SetVehicleDefaults(&params);
	while (!parser->Finished())
	{
		if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle"))
			parser->ParseVehicle(&params, nullptr);
		else
			parser->SkipBlock();
	}
	collision.VPhysicsKeyParserDestroy(parser);
	return params;
}

// Axles 40 inches ahead of and behind the centre, wheels 30 to each side,
// 8 inches of travel.
inline void PlaceTestAxles(VehicleParams &params)
{
	params.axles[0].offset = Vector(0, 40, 0);
	params.axles[1].offset = Vector(0, -40, 0);
	for (VehicleAxleParams &axle : params.axles)
	{
		axle.wheelOffset = Vector(30, 0, 0);
		axle.springAdditionalLength = 8.0f;
	}
}
