// Vehicles of the host's physics: the script's "vehicle" block, driving on
// raycast wheels, the booster, and the save record.
#include <gtest/gtest.h>

#include <strings.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/iphysicscollision.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/vehicle.h"
#include "spewcapture.h"
#include "testvehicle.h"

namespace
{
const char kScript[] = R"(
vehicle
{
	wheelsperaxle 2
	body { massoverride 800 massCenterOverride "0 0 -4" addgravity 0.5 }
	engine
	{
		horsepower 150 maxspeed 40 maxReverseSpeed 12 axleratio 4 gear 3 gear 1.8 gear 1.2
		boost { force 2 duration 1 delay 4 maxspeed 50 }
	}
	steering { degrees 35 steeringRestFactor 0.8 dustcloud 1 }
	axle { wheel { radius 14 mass 25 } suspension { springconstant 40 } torquefactor 1 }
	axle { wheel { radius 14 mass 25 } torquefactor 0 }
}
)";

// A car body (a box 60 wide, 120 long) 40 inches over a static floor, near
// the floor's back edge (a long drive stays on it).
struct CarWorld
{
	explicit CarWorld(bool withCar = true)
	{
		environment.SetGravity(Vector(0, 0, -386));
		PhysObjectParams params = {};
		params.mass = 800.0f;
		params.enableCollisions = true;
		environment.CreatePolyObjectStatic(&floor, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		if (!withCar)
			return;
		body = environment.CreatePolyObject(&box, 0, Vector(0, -4500, 40), QAngle(0, 0, 0), &params);
		body->Wake();
		VehicleParams vehicleParams = ParseVehicleScript(kScript);
		PlaceTestAxles(vehicleParams);
		vehicle = environment.CreateVehicleController(body, vehicleParams, 1, nullptr);
	}
	void Drive(float seconds, VehicleControls controls)
	{
		for (float t = 0.0f; t < seconds - 0.001f; t += 0.015f)
		{
			vehicle->Update(0.015f, controls);
			environment.Simulate(0.015f);
		}
	}
	Vector Origin() const
	{
		Vector origin;
		body->GetPosition(&origin, nullptr);
		return origin;
	}

	CPhysicsEnvironment environment;
	const CPhysCollide floor{Vector(-5000, -5000, -10), Vector(5000, 5000, 0)};
	const CPhysCollide box{Vector(-30, -60, -6), Vector(30, 60, 10)};
	IPhysicsObject *body = nullptr;
	IPhysicsVehicleController *vehicle = nullptr;
};
} // namespace

TEST(VehicleScriptTest, TheVehicleBlockFillsTheRecordAndBadValuesKeepTheDefaults)
{
	const VehicleParams params = ParseVehicleScript(kScript);
	EXPECT_EQ(params.axleCount, 2);
	EXPECT_EQ(params.wheelsPerAxle, 2);
	EXPECT_FLOAT_EQ(params.body.massOverride, 800.0f);
	EXPECT_FLOAT_EQ(params.body.massCenterOverride.z, -4.0f);
	EXPECT_FLOAT_EQ(params.engine.horsepower, 150.0f);
	EXPECT_FLOAT_EQ(params.engine.maxRevSpeed, 12.0f);
	EXPECT_EQ(params.engine.gearCount, 3);
	EXPECT_FLOAT_EQ(params.engine.gearRatio[1], 1.8f);
	EXPECT_FLOAT_EQ(params.engine.boostDelay, 4.0f);
	EXPECT_FLOAT_EQ(params.steering.degrees, 35.0f);
	EXPECT_FLOAT_EQ(params.steering.steeringRestFactor, 0.8f);
	EXPECT_EQ(params.steering.dustCloud, 1);
	EXPECT_FLOAT_EQ(params.axles[0].wheels.radius, 14.0f);
	EXPECT_FLOAT_EQ(params.axles[0].suspension.springConstant, 40.0f);
	EXPECT_FLOAT_EQ(params.axles[1].torqueFactor, 0.0f);

	VehicleParams defaults;
	SetVehicleDefaults(&defaults);
	CSpewCapture spew;
	struct Case
	{
		const char *text;
		int axles;
		float radius;   // axle 0's
		float mass;
		float horsepower;
	};
	const Case cases[] = {
		{"vehicle { engine { horsepower 90 } }", 0, defaults.axles[0].wheels.radius, defaults.axles[0].wheels.mass, 90.0f},
		{"vehicle { axle { wheel { radius 0 mass 0 } } }", 1, defaults.axles[0].wheels.radius, defaults.axles[0].wheels.mass,
			defaults.engine.horsepower},
		{"vehicle { axle { wheel { radius nan mass -5 } } engine { horsepower inf } }", 1, defaults.axles[0].wheels.radius,
			defaults.axles[0].wheels.mass, defaults.engine.horsepower},
		{"vehicle { axle { wheel { radius 9 } } axle { } axle { wheel { radius 99 } } axle { } }", 2, 9.0f,
			defaults.axles[0].wheels.mass, defaults.engine.horsepower},
		{"vehicle { axle { wheel { radius 11 { deeper { still } } } } axle", 1, 11.0f, defaults.axles[0].wheels.mass,
			defaults.engine.horsepower},
	};
	for (const Case &c : cases)
	{
		const VehicleParams got = ParseVehicleScript(c.text);
		EXPECT_EQ(got.axleCount, c.axles) << c.text;
		EXPECT_FLOAT_EQ(got.axles[0].wheels.radius, c.radius) << c.text;
		EXPECT_FLOAT_EQ(got.axles[0].wheels.mass, c.mass) << c.text;
		EXPECT_FLOAT_EQ(got.engine.horsepower, c.horsepower) << c.text;
	}
	// A hundred axles: two are read, the rest ignored.
	std::string many = "vehicle {";
	for (int i = 0; i < 100; ++i)
		many += " axle { wheel { radius " + std::to_string(i + 1) + " } }";
	many += " }";
	const VehicleParams hundred = ParseVehicleScript(many.c_str());
	EXPECT_EQ(hundred.axleCount, 2);
	EXPECT_FLOAT_EQ(hundred.axles[1].wheels.radius, 2.0f);
}

TEST(VehicleTest, TheCarRestsOnItsWheelsDrivesSteersAndRunsAlikeTwice)
{
	CarWorld car;
	ASSERT_NE(car.vehicle, nullptr);
	ASSERT_EQ(car.vehicle->GetWheelCount(), 4);
	VehicleControls idle = {};
	car.Drive(2.0f, idle);
	const VehicleOperatingParams &operating = car.vehicle->GetOperatingParams();
	EXPECT_EQ(operating.wheelsInContact, 4);
	// Resting on its springs: the body floats above the floor, its wheels below it.
	const Vector rest = car.Origin();
	EXPECT_GT(rest.z, 10.0f);
	EXPECT_LT(rest.z, 30.0f);
	Vector contact;
	ASSERT_TRUE(car.vehicle->GetWheelContactPoint(0, &contact, nullptr));
	EXPECT_NEAR(contact.z, 0.0f, 0.5f);
	Vector wheel;
	car.vehicle->GetWheel(0)->GetPosition(&wheel, nullptr);
	EXPECT_NEAR(wheel.z, 14.0f, 1.0f);   // its radius over the floor
	EXPECT_LT(wheel.x, 0.0f);            // the front left wheel

	VehicleControls forward = {};
	forward.throttle = 1.0f;
	car.Drive(3.0f, forward);
	EXPECT_GT(car.Origin().y, rest.y + 200.0f);
	EXPECT_GT(operating.speed, 100.0f);
	EXPECT_GT(operating.engineRPM, 0.0f);
	EXPECT_FALSE(car.body->IsAsleep());
	// Right lock turns it clockwise seen from above (yaw falls).
	VehicleControls right = forward;
	right.steering = 1.0f;
	car.Drive(1.0f, right);
	QAngle angles;
	car.body->GetPosition(nullptr, &angles);
	EXPECT_LT(angles.y, -5.0f);
	EXPECT_NEAR(operating.steeringAngle, 35.0f, 0.01f);

	// The same car and the same controls go exactly the same way.
	CarWorld again;
	again.Drive(2.0f, idle);
	again.Drive(3.0f, forward);
	again.Drive(1.0f, right);
	EXPECT_EQ(again.Origin(), car.Origin());
}

TEST(VehicleTest, TheTopSpeedBoostAndDisabledEngineLimitTheDrive)
{
	CarWorld car;
	VehicleControls forward = {};
	forward.throttle = 1.0f;
	car.Drive(8.0f, forward);
	const VehicleOperatingParams &operating = car.vehicle->GetOperatingParams();
	const float mph = operating.speed * 0.056818184f;
	EXPECT_LT(mph, 41.0f);
	EXPECT_GT(mph, 35.0f);

	// A boost: the delay runs from delay + duration; boosting while above the delay.
	VehicleControls boost = forward;
	boost.boost = 1.0f;
	car.vehicle->Update(0.015f, boost);
	EXPECT_FLOAT_EQ(operating.boostDelay, 5.0f);
	EXPECT_EQ(operating.boostTimeLeft, 100);
	car.Drive(0.9f, forward);
	EXPECT_GT(operating.boostDelay - car.vehicle->GetVehicleParams().engine.boostDelay, 0.0f);
	EXPECT_GT(operating.speed * 0.056818184f, 40.0f);
	// No second boost while the delay runs.
	car.vehicle->Update(0.015f, boost);
	EXPECT_LT(operating.boostDelay, 4.2f);
	const float left = car.vehicle->UpdateBooster(0.5f);
	EXPECT_NEAR(left, operating.boostDelay, 1e-6f);

	car.vehicle->SetEngineDisabled(true);
	EXPECT_TRUE(car.vehicle->IsEngineDisabled());
	const float before = operating.speed;
	car.Drive(2.0f, forward);
	EXPECT_LE(operating.speed, before + 1.0f);   // it rolls on, driven no more
}

TEST(VehicleTest, AVehicleIsSavedAndMadeAgainAndItsPartsGoWithIt)
{
	CarWorld car;
	VehicleControls forward = {};
	forward.throttle = 0.7f;
	forward.steering = -0.3f;
	car.Drive(2.0f, forward);

	std::vector<std::vector<unsigned char>> records;
	std::vector<std::pair<const void *, int>> saved = {{car.body, 1}};
	for (int i = 0; i < 4; ++i)
		saved.emplace_back(car.vehicle->GetWheel(i), 1);
	saved.emplace_back(car.vehicle, 9);
	for (const auto &[object, kind] : saved)
	{
		const int length = car.environment.SaveObject(object, kind, nullptr, 0);
		ASSERT_GT(length, 0) << kind;
		records.emplace_back(static_cast<size_t>(length));
		ASSERT_EQ(car.environment.SaveObject(object, kind, records.back().data(), length), length);
	}
	EXPECT_EQ(records.back().size(), static_cast<size_t>(CPhysicsVehicleController::RECORD_SIZE));

	CarWorld copy(false);
	PhysRestoreObjectParams bodyParams = {&copy.box, nullptr, "car"};
	auto *body = static_cast<IPhysicsObject *>(
		copy.environment.RestoreObject(1, records[0].data(), static_cast<int>(records[0].size()), bodyParams));
	ASSERT_NE(body, nullptr);
	for (int i = 1; i <= 4; ++i)
	{
		// The game restores a wheel with no name of its own (a sphere made
		// again from its record): the vehicle names it.
		PhysRestoreObjectParams wheelParams = {nullptr, nullptr, ""};
		ASSERT_NE(copy.environment.RestoreObject(1, records[i].data(), static_cast<int>(records[i].size()), wheelParams),
			nullptr);
	}
	auto *vehicle = static_cast<IPhysicsVehicleController *>(
		copy.environment.RestoreObject(9, records[5].data(), static_cast<int>(records[5].size()), bodyParams));
	ASSERT_NE(vehicle, nullptr);
	EXPECT_EQ(vehicle->GetBody(), body);
	EXPECT_EQ(vehicle->GetWheelCount(), 4);
	EXPECT_FALSE(vehicle->GetWheel(2)->IsCollisionEnabled());
	for (int i = 0; i < 4; ++i)
		EXPECT_STREQ(vehicle->GetWheel(i)->GetName(), "vehicle_wheel") << i;
	// The same record again names a body a vehicle already drives; a short one nothing.
	CSpewCapture spew;
	EXPECT_EQ(copy.environment.RestoreObject(9, records[5].data(), static_cast<int>(records[5].size()), bodyParams),
		nullptr);
	EXPECT_EQ(copy.environment.RestoreObject(9, records[5].data(), 40, bodyParams), nullptr);
	copy.environment.PostRestore();

	for (int i = 0; i < 60; ++i)
	{
		car.vehicle->Update(0.015f, forward);
		vehicle->Update(0.015f, forward);
		car.environment.Simulate(0.015f);
		copy.environment.Simulate(0.015f);
	}
	Vector origin, copyOrigin;
	car.body->GetPosition(&origin, nullptr);
	body->GetPosition(&copyOrigin, nullptr);
	// The object records keep angles in degrees: the rounding grows a little
	// over a second of steered driving.
	EXPECT_LT(origin.DistanceTo(copyOrigin), 1.0f);

	// Destroying the body stops the vehicle; destroying the vehicle takes its wheels.
	const int objects = car.environment.GetObjectCount();
	car.environment.DestroyObject(car.body);
	car.vehicle->Update(0.015f, forward);
	car.environment.Simulate(0.015f);
	EXPECT_EQ(car.vehicle->GetBody(), nullptr);
	EXPECT_EQ(car.environment.SaveObject(car.vehicle, 9, nullptr, 0), 0);
	car.environment.DestroyVehicleController(car.vehicle);
	EXPECT_EQ(car.environment.GetObjectCount(), objects - 5);
	EXPECT_EQ(car.environment.GetVehicleCount(), 0);
}
