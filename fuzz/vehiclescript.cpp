// Vehicle scripts through the host's key parser: every "vehicle" block is
// read and must leave a record whose every value is finite and in its range,
// with at most two axles of one or two wheels; every "vehicle_sounds" block
// goes through the game's sound parser, which must leave finite gears (each
// starting where the one before ends), at most its bounds of gears and crash
// sounds, and only names that are whole strings (the others skipped).
// A vehicle is then made from the last record on a box over a floor and
// driven (throttle, steering, brakes, a boost) for a second: nothing may
// crash, hang or leave the body at a non-finite place.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "host/physics/physics.h"
#include "fuzzcheck.h"
#include "game_shared/core/gamestringpool.h"
#include "host/physics/physicscollision.h"
#include "server/physics/vehiclesoundsparser.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{

// Every 32-bit word of the record is a finite float or one of its integers.
void CheckRecord(const VehicleParams &params)
{
	if (params.axleCount < 0 || params.axleCount > VEHICLE_MAX_AXLES || params.wheelsPerAxle < 1 ||
		params.wheelsPerAxle > 2 || params.engine.gearCount < 1 || params.engine.gearCount > VEHICLE_MAX_GEARS)
		abort();
	for (const VehicleAxleParams &axle : params.axles)
	{
		if (!IsFinite(axle.offset) || !IsFinite(axle.wheelOffset) || !(axle.wheels.radius > 0.0f) ||
			!(axle.wheels.mass > 0.0f) || !std::isfinite(axle.wheels.friction) ||
			!std::isfinite(axle.suspension.springConstant) || !(axle.torqueFactor >= 0.0f && axle.torqueFactor <= 1.0f))
			abort();
	}
	const VehicleEngineParams &engine = params.engine;
	for (float value : {engine.horsepower, engine.maxSpeed, engine.maxRevSpeed, engine.maxRPM, engine.axleRatio,
			 engine.throttleTime, engine.boostForce, engine.boostDuration, engine.boostDelay, engine.boostMaxSpeed,
			 params.steering.degrees, params.steering.steeringRestFactor, params.body.massOverride,
			 params.body.addGravity})
	{
		if (!std::isfinite(value) || value < 0.0f)
			abort();
	}
	if (!IsFinite(params.body.massCenterOverride))
		abort();
}

void CheckSounds(const vehiclesounds_t &sounds)
{
	const CUtlVector<vehicle_gear_t> &gears = sounds.pGears;
	if (gears.Count() > CVehicleSoundsParser::MAX_GEARS ||
		sounds.crashSounds.Count() > CVehicleSoundsParser::MAX_CRASH_SOUNDS)
		abort();
	for (int i = 0; i < gears.Count(); ++i)
	{
		const vehicle_gear_t &gear = gears[i];
		if (!std::isfinite(gear.flMinSpeed) || !std::isfinite(gear.flMaxSpeed) ||
			!std::isfinite(gear.flSpeedApproachFactor) || gear.flMinSpeed != (i ? gears[i - 1].flMaxSpeed : 0.0f))
			abort();
	}
	for (const vehicle_crashsound_t &crash : sounds.crashSounds)
	{
		if (!std::isfinite(crash.flMinSpeed) || !std::isfinite(crash.flMinDeltaSpeed) ||
			(crash.iszCrashSound && strlen(crash.iszCrashSound) > 16 * 1024))
			abort();
	}
	for (int state = 0; state < SS_NUM_STATES; ++state)
	{
		if (!std::isfinite(sounds.minStateTime[state]))
			abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 16 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	static CPhysicsCollision *s_pCollision = new CPhysicsCollision;
	IVPhysicsKeyParser *parser = s_pCollision->VPhysicsKeyParserCreate(text.c_str());
	VehicleParams params = {};
	bool found = false;
	for (size_t blocks = 0; !parser->Finished(); ++blocks)
	{
		if (blocks > size)
			abort();
		if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle"))
		{
			parser->ParseVehicle(&params, nullptr);
			CheckRecord(params);
			found = true;
		}
		else if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle_sounds"))
		{
			vehiclesounds_t sounds;
			sounds.Init();
			CVehicleSoundsParser handler;
			parser->ParseCustom(&sounds, &handler);
			CheckSounds(sounds);
		}
		else
			parser->SkipBlock();
	}
	s_pCollision->VPhysicsKeyParserDestroy(parser);
	// The pooled names live until the level ends: one input is one level.
	GetGameStringPool()->OnLevelUnloadAfterEntities();
	if (!found)
		return 0;

	// The game's wheel geometry, where the script gave none.
	for (int axle = 0; axle < VEHICLE_MAX_AXLES; ++axle)
	{
		VehicleAxleParams &a = params.axles[axle];
		if (a.wheelOffset.x == 0.0f)
		{
			a.offset = Vector(0.0f, axle == 0 ? 40.0f : -40.0f, 14.0f);
			a.wheelOffset = Vector(30.0f, 0.0f, 0.0f);
			a.springAdditionalLength = 8.0f;
		}
	}
	// The world and its floor are built once (a physics world's pools cost
	// far more than one drive); each input adds its own body and removes it,
	// so the world holds only the floor between inputs.
	static CPhysicsEnvironment &environment = [] () -> CPhysicsEnvironment & {
		auto *world = new CPhysicsEnvironment;
		world->SetGravity(Vector(0.0f, 0.0f, -600.0f));
		static const CPhysCollide floor(Vector(-4000.0f, -4000.0f, -16.0f), Vector(4000.0f, 4000.0f, 0.0f));
		PhysObjectParams floorParams = {};
		floorParams.mass = 800.0f;
		floorParams.enableCollisions = true;
		world->CreatePolyObjectStatic(&floor, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &floorParams);
		return *world;
	}();
	const int objectsBefore = environment.GetObjectCount();
	const CPhysCollide box(Vector(-36.0f, -64.0f, 10.0f), Vector(36.0f, 64.0f, 40.0f));
	PhysObjectParams objectParams = {};
	objectParams.mass = params.body.massOverride > 0.0f ? params.body.massOverride : 800.0f;
	objectParams.enableCollisions = true;
	IPhysicsObject *body =
		environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 20.0f), QAngle(0.0f, 0.0f, 0.0f), &objectParams);
	IPhysicsVehicleController *vehicle = environment.CreateVehicleController(body, params, 1, nullptr);
	if (!vehicle)
	{
		environment.DestroyObject(body);
		if (params.axleCount > 0)
			abort();
		return 0;
	}
	VehicleControls controls = {};
	controls.bHasBrakePedal = true;
	for (int tick = 0; tick < 66; ++tick)
	{
		controls.throttle = tick < 40 ? 1.0f : -1.0f;
		controls.steering = std::sin(static_cast<float>(tick) * 0.3f);
		controls.boost = tick == 10 ? 1.0f : 0.0f;
		controls.brake = tick > 55 ? 1.0f : 0.0f;
		controls.handbrake = tick > 60;
		vehicle->Update(0.015f, controls);
		environment.Simulate(0.015f);
	}
	Vector origin;
	body->GetPosition(&origin, nullptr);
	const VehicleOperatingParams &operating = vehicle->GetOperatingParams();
	if (!IsFinite(origin) || !std::isfinite(operating.speed) || !std::isfinite(operating.engineRPM) ||
		operating.gear < 0 || operating.gear >= params.engine.gearCount)
		abort();
	environment.DestroyVehicleController(vehicle);
	environment.DestroyObject(body);
	// Everything the input made is gone: the next input meets the same world.
	if (environment.GetObjectCount() != objectsBefore)
		abort();
	return 0;
}
