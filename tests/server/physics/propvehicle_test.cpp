// The four-wheel vehicle physics and "prop_vehicle" over the host's physics:
// the wheel geometry read from the test car's model, driving by inputs, the
// driver's steering, throttle, brake and boost, the direction gate, and the
// driver's view on the car.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_shared/player/usercmd.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/angles.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"
#include "vehicletest.h"

namespace
{
const int kForward = 0x8, kBack = 0x10, kLeft = 0x200, kSpeed = 0x20000;

class PropVehicleTest : public VehicleTest
{
protected:
	CPropVehicle *SpawnCar(const char *script = kCarScript)
	{
		return SpawnVehicle<CPropVehicle>("prop_vehicle", kCarModel, script);
	}

	// A tick: the car's think, the physics, the moved objects reported.
	void Tick(CPropVehicle *car)
	{
		car->RunThink();
		m_Environment.Simulate(0.015f);
		std::vector<IPhysicsObject *> active(static_cast<size_t>(m_Environment.GetActiveObjectCount()));
		m_Environment.GetActiveObjects(active.data());
		for (IPhysicsObject *object : active)
		{
			if (object->GetGameData() == car)
				car->SyncFromPhysics(object);
		}
		m_Engine.Globals().m_flCurTime += 0.015f;
	}

	void Input(CPropVehicle *car, const char *name, float value)
	{
		variant_t variant;
		variant.AssignFloat(value);
		car->ReceiveInput(name, nullptr, nullptr, variant, 0);
	}
};
} // namespace

TEST_F(PropVehicleTest, SpawningReadsTheWheelsFromTheModelAndMakesTheController)
{
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	IPhysicsVehicleController *vehicle = physics.Controller();
	ASSERT_NE(vehicle, nullptr);
	const VehicleParams &params = vehicle->GetVehicleParams();
	EXPECT_EQ(params.axleCount, 2);
	EXPECT_EQ(params.axles[0].offset, Vector(0, 40, 14));
	EXPECT_EQ(params.axles[1].offset, Vector(0, -40, 14));
	EXPECT_EQ(params.axles[0].wheelOffset, Vector(30, 0, 0));
	EXPECT_EQ(params.axles[1].raytraceCenterOffset, Vector(0, -40, 14));
	// The wheels' tops, and their 8 inches of travel from the model's
	// autoplay sequence "wheels".
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_FLOAT_EQ(physics.m_wheelBaseHeight[i], 14.0f) << i;
		EXPECT_NEAR(physics.m_wheelTotalHeight[i], 8.0f, 1e-3f) << i;
	}
	EXPECT_FLOAT_EQ(params.body.massOverride, 800.0f);
	EXPECT_FLOAT_EQ(car->PhysicsObject()->GetMass(), 800.0f);
	EXPECT_FLOAT_EQ(physics.m_flMaxSpeed, 30.0f);
	EXPECT_FLOAT_EQ(physics.m_throttleRate, 2.0f);
	EXPECT_FLOAT_EQ(physics.m_debugRadius, 14.0f);
	EXPECT_EQ(physics.m_wheelCount, 4);
	for (int i = 0; i < VEHICLE_POSE_PARAMETER_COUNT; ++i)
		EXPECT_GE(physics.m_poseParameters[i], 0) << i;
	IPhysicsObject *objects[8];
	EXPECT_EQ(physics.ListPhysicsObjects(objects, 8), 5);
	EXPECT_EQ(physics.ListPhysicsObjects(objects, 2), 2);
	EXPECT_EQ(objects[0], car->PhysicsObject());

	// A script that cannot be read removes the vehicle.
	CPropVehicle *broken = SpawnCar("scripts/vehicles/missing.txt");
	EXPECT_TRUE(broken->IsMarkedForDeletion());
	EXPECT_EQ(broken->m_VehiclePhysics.Controller(), nullptr);
}

TEST_F(PropVehicleTest, TheTopSpeedInWholeMilesPerHour)
{
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	ASSERT_NE(physics.Controller(), nullptr);
	VehicleParams &params = physics.Controller()->GetVehicleParamsForChange();
	const float saved = params.engine.maxSpeed;
	const struct
	{
		float inchesPerSecond;
		int mph;
	} cases[] = {{1056.0f, 60}, {1055.0f, 59}, {0.0f, 0}};
	for (const auto &c : cases)
	{
		params.engine.maxSpeed = c.inchesPerSecond / 17.6f;
		EXPECT_EQ(physics.TopSpeedMph(), c.mph) << c.inchesPerSecond;
	}
	params.engine.maxSpeed = saved;
	CFourWheelVehiclePhysics none(nullptr);
	EXPECT_EQ(none.TopSpeedMph(), 0);
}

TEST_F(PropVehicleTest, InputsSetTheControlsAndTheWheelsPoseTheModel)
{
	// (The fake engine's traces find no ground for the wheels: the car
	// drives in the integration test of test_constraints.)
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	Input(car, "Throttle", 0.6f);
	EXPECT_FLOAT_EQ(physics.m_controls.throttle, 0.6f);
	// "Steer" turns towards the value by at most twice the frame time.
	Input(car, "Steer", 1.0f);
	Input(car, "Steer", 1.0f);
	EXPECT_NEAR(physics.GetSteering(), 0.06f, 1e-6f);
	Input(car, "HandBrakeOn", 0.0f);
	EXPECT_TRUE(physics.m_controls.handbrake);
	Input(car, "HandBrakeOff", 0.0f);
	EXPECT_FALSE(physics.m_controls.handbrake);
	Input(car, "Action", 0.25f);
	EXPECT_FLOAT_EQ(physics.m_actionValue, 0.25f);

	// A wheel 6 inches below its top, of 8 of travel, rolled 30 degrees.
	IPhysicsObject *wheel = physics.m_pWheels[1];
	wheel->SetPosition(Vector(30, 40, 8), QAngle(0, 0, 30), true);
	EXPECT_FALSE(physics.UpdateWheelPose(wheel));
	EXPECT_NEAR(car->PoseParameterValue(physics.m_poseParameters[VEHICLE_POSE_FR_WHEEL_HEIGHT]), 0.75f, 1e-3f);
	EXPECT_NEAR(car->PoseParameterValue(physics.m_poseParameters[VEHICLE_POSE_FR_WHEEL_SPIN]), -30.0f, 1e-2f);
	EXPECT_LT(physics.m_wheelPosition[1].DistanceTo(Vector(30, 40, 8)), 1e-3f);
	// A wheel without travel (a model whose poses do not move it) keeps its
	// height pose; the body answers true.
	physics.m_wheelTotalHeight[0] = 0.0f;
	physics.m_pWheels[0]->SetPosition(Vector(-30, 40, 2), QAngle(0, 0, 0), true);
	EXPECT_FALSE(physics.UpdateWheelPose(physics.m_pWheels[0]));
	EXPECT_EQ(car->PoseParameterValue(physics.m_poseParameters[VEHICLE_POSE_FL_WHEEL_HEIGHT]), 0.0f);
	EXPECT_TRUE(physics.UpdateWheelPose(car->PhysicsObject()));
	// The speedometer moves only while the engine runs.
	physics.m_nSpeed = 20;
	car->RunThink();
	EXPECT_EQ(car->PoseParameterValue(physics.m_poseParameters[VEHICLE_POSE_SPEEDO]), 0.0f);
}

TEST_F(PropVehicleTest, TheDriversKeysStickAndThrottleBecomeControls)
{
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	CUserCmd command;
	// Holding the left key: the rate grows as 2 ln(count) dt, the count from
	// 2 up to 30.
	command.buttons = kLeft;
	float last = 0.0f;
	for (int count = 2; count <= 32; ++count)
	{
		physics.ApplyDriverInput(&command, 0.015f);
		const float expected = std::max(last - 2.0f * std::log(static_cast<float>(std::min(count, 30))) * 0.015f, -1.0f);
		EXPECT_NEAR(physics.GetSteering(), expected, 1e-5f) << count;
		last = physics.GetSteering();
	}
	EXPECT_EQ(physics.m_nTurnLeftCount, 31);
	// Let go: back towards straight ahead by the rest factor, counters at 2.
	command.buttons = 0;
	physics.ApplyDriverInput(&command, 0.015f);
	EXPECT_NEAR(physics.GetSteering(), last * 0.5f, 1e-6f);
	EXPECT_EQ(physics.m_nTurnLeftCount, 2);
	// The stick: 200 is half lock, 1000 full.
	for (const auto &[side, steering] : {std::pair{200.0f, 0.5f}, std::pair{1000.0f, 1.0f}, std::pair{-80.0f, -0.2f}})
	{
		command.sidemove = side;
		physics.ApplyDriverInput(&command, 0.015f);
		EXPECT_FLOAT_EQ(physics.GetSteering(), steering) << side;
	}
	command.sidemove = 0.0f;

	// A throttle reduction of 0.95 still allows 0.1; the throttle rises at its rate.
	physics.m_throttleRate = 10000.0f;
	physics.AddThrottleReduction(0.95f);
	command.buttons = kForward;
	physics.ApplyDriverInput(&command, 0.015f);
	EXPECT_FLOAT_EQ(physics.m_controls.throttle, 0.1f);
	physics.RemoveThrottleReduction(2.0f);
	EXPECT_EQ(physics.m_flThrottleReduction, 0.0f);
	command.buttons = kBack;
	physics.ApplyDriverInput(&command, 0.015f);   // standing still counts as forwards: the pedal brakes
	EXPECT_TRUE(physics.m_controls.brakepedal);
	EXPECT_FLOAT_EQ(physics.m_controls.throttle, 0.0f);
	EXPECT_NEAR(physics.m_controls.brake, 1.5f * 0.015f, 1e-6f);
	physics.SetHasBrakePedal(false);
	physics.ApplyDriverInput(&command, 0.015f);
	EXPECT_FLOAT_EQ(physics.m_controls.throttle, -1.0f);
	EXPECT_FLOAT_EQ(physics.m_controls.brake, 0.0f);

	// A disabled engine: handbrake on, no throttle, whatever the buttons.
	physics.SetDisableEngine(true);
	command.buttons = kForward | kSpeed;
	physics.ApplyDriverInput(&command, 0.015f);
	EXPECT_TRUE(physics.m_controls.handbrake);
	EXPECT_EQ(physics.m_controls.throttle, 0.0f);
	EXPECT_EQ(physics.m_controls.boost, 0.0f);
}

TEST_F(PropVehicleTest, ForwardWhileRollingBackBrakesAndTheGateHoldsTheDirection)
{
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	for (int i = 0; i < 40; ++i)
		Tick(car);
	const Vector back(0, -200, 0);
	car->PhysicsObject()->Wake();
	car->PhysicsObject()->SetVelocity(&back, nullptr);
	Tick(car);
	ASSERT_LT(physics.GetSpeed(), 0.0f);
	CUserCmd command;
	command.buttons = kForward;
	physics.ApplyDriverInput(&command, 0.015f);
	EXPECT_NEAR(physics.m_controls.brake, 2.0f * 1.5f * 0.015f, 1e-6f);
	EXPECT_EQ(physics.m_controls.throttle, 0.0f);

	// The direction gate of a player driver (the seat of a drivable car
	// answers who drives).
	auto *player = Make<CBasePlayer>("player");
	auto *driven = SpawnVehicle<CPropVehicleDriveable>("prop_vehicle_driveable", kCarModel, kCarScript, "driven");
	driven->m_hPlayer = player;
	CFourWheelServerVehicle &seat = *driven->m_pServerVehicle;
	physics.SetOuter(car, &seat);
	struct Case
	{
		int state;
		float forward;
		float written;
		int after;
	} cases[] = {
		{2, 50.0f, -200.0f, 2}, {2, 100.0f, 100.0f, 1}, {1, -50.0f, 200.0f, 1}, {1, -150.0f, -150.0f, 2},
		{0, 10.0f, 10.0f, 1}, {0, -10.0f, -10.0f, 2}, {1, 0.0f, 0.0f, 0},
	};
	for (const Case &c : cases)
	{
		player->AssignDriveDirection(c.state);
		command.buttons = 0;
		command.forwardmove = c.forward;
		physics.ApplyDriverInput(&command, 0.015f);
		EXPECT_EQ(command.forwardmove, c.written) << c.state << " " << c.forward;
		EXPECT_EQ(player->DriveDirection(), c.after) << c.state << " " << c.forward;
	}
	// Each command updated the engine sound: it started and idles.
	EXPECT_EQ(seat.m_soundState, SS_IDLE);
	physics.SetOuter(car, nullptr);
}

TEST_F(PropVehicleTest, ABoostHoldsTheBoostStateForAtLeastItsTime)
{
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	CFourWheelServerVehicle seat;
	seat.BindVehicle(car);
	seat.m_vehicleSounds.iszStateSounds[SS_START_IDLE] = "engine/start.wav";
	physics.SetOuter(car, &seat);
	physics.StartEngine();
	EXPECT_EQ(seat.m_soundState, SS_START_IDLE) << "the engine sound started";
	ASSERT_NE(seat.m_pStateSound, nullptr);
	for (int i = 0; i < 20; ++i)
		Tick(car);
	CUserCmd command;
	command.buttons = kForward | kSpeed;
	physics.ApplyDriverInput(&command, 0.015f);
	Tick(car);
	ASSERT_TRUE(physics.m_bLastBoost);
	EXPECT_EQ(physics.m_nHasBoost, 5);
	const float started = m_Engine.Globals().m_flCurTime - 0.015f;
	command.buttons = kForward;
	// The engine's boost ends after a second; the state holds to 2.75 s.
	while (physics.m_bLastBoost && m_Engine.Globals().m_flCurTime < started + 10.0f)
	{
		physics.ApplyDriverInput(&command, 0.015f);
		Tick(car);
	}
	EXPECT_GE(m_Engine.Globals().m_flCurTime - started, 2.75f);
	EXPECT_LT(m_Engine.Globals().m_flCurTime - started, 2.8f);
	// With the engine on the speedometer shows the speed.
	EXPECT_NEAR(car->PoseParameterValue(physics.m_poseParameters[VEHICLE_POSE_SPEEDO]), physics.m_nSpeed * 0.01f, 0.011f);
	physics.StopEngine();
	EXPECT_EQ(seat.m_pStateSound, nullptr) << "the engine sound stopped";
	EXPECT_TRUE(physics.m_controls.handbrake);
	physics.SetOuter(car, nullptr);
}

// The driver's eye rides the "vehicle_driver_eyes" attachment, but the car's
// pitch and roll reach the view only eased: below 10 (pitch) and 5 (roll)
// degrees times the pitch factor they are taken out, up to 45 they grow as
// 45 (3t² - 2t³), past 45 they pass whole; the yaw passes as it is. Where the
// driver's view lies relative to the eyes is kept: here 10 units ahead.
TEST_F(PropVehicleTest, TheDriversViewEasesTheCarsPitchAndRoll)
{
	CPropVehicle *car = SpawnCar();
	CFourWheelVehiclePhysics &physics = car->m_VehiclePhysics;
	const int eyes = car->FindAttachmentByName("vehicle_driver_eyes");
	ASSERT_GT(eyes, 0);
	const struct
	{
		QAngle car;
		float factor;
		float pitch, roll;
	} cases[] = {
		{QAngle(0, 0, 0), 1.0f, 0.0f, 0.0f},
		{QAngle(8, 30, -4), 1.0f, 0.0f, 0.0f},         // inside both dead zones
		{QAngle(20, 0, 0), 1.0f, 8.921283f, 0.0f},     // t = 10/35
		{QAngle(27.5f, 0, 0), 1.0f, 22.5f, 0.0f},      // half way
		{QAngle(-27.5f, 0, 0), 1.0f, -22.5f, 0.0f},    // the sign stays
		{QAngle(0, 0, 25), 1.0f, 0.0f, 22.5f},         // roll: half way from 5
		{QAngle(27.5f, -60, 25), 1.0f, 22.5f, 22.5f},
		{QAngle(45, 0, 0), 1.0f, 45.0f, 0.0f},
		{QAngle(60, 0, -50), 1.0f, 60.0f, -50.0f},     // past 45: whole
		{QAngle(15, 0, 9), 2.0f, 0.0f, 0.0f},          // factor 2: from 20 and 10
		{QAngle(37.5f, 0, 0), 2.0f, 35.28f, 0.0f},     // t = 17.5/25
	};
	for (const auto &c : cases)
	{
		car->SetAbsoluteAngles(c.car);
		car->ExpireBoneCache();
		Vector eyeOrigin;
		QAngle eyeAngles;
		ASSERT_TRUE(car->AttachmentOriginAngles(eyes, eyeOrigin, eyeAngles));
		Vector ahead;
		AnglesToForward(eyeAngles, ahead);
		Vector origin = eyeOrigin + ahead * 10.0f;
		QAngle angles = eyeAngles;
		physics.ComputeViewPosition("vehicle_driver_eyes", c.factor, &origin, &angles);

		const QAngle expected(c.pitch, eyeAngles.y, c.roll);
		EXPECT_NEAR(angles.x, expected.x, 0.01f) << c.car.x << " " << c.car.z << " factor " << c.factor;
		EXPECT_NEAR(NormalizeAngle180(angles.y - expected.y), 0.0f, 0.01f) << c.car.y;
		EXPECT_NEAR(angles.z, expected.z, 0.01f) << c.car.x << " " << c.car.z << " factor " << c.factor;
		AnglesToForward(expected, ahead);
		const Vector expectedOrigin = eyeOrigin + ahead * 10.0f;
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_NEAR(origin[axis], expectedOrigin[axis], 0.01f) << c.car.x << " " << c.car.z << " axis " << axis;
	}

	// On a level car the driver's own view passes unchanged, turned and
	// raised as it is; without the eye attachment nothing is changed.
	car->SetAbsoluteAngles(QAngle(0, 30, 0));
	car->ExpireBoneCache();
	for (const char *attachment : {"vehicle_driver_eyes", "no_such_eyes"})
	{
		Vector origin(5, -3, 50);
		QAngle angles(10, 70, 0);
		physics.ComputeViewPosition(attachment, 1.0f, &origin, &angles);
		EXPECT_NEAR(angles.x, 10.0f, 0.01f) << attachment;
		EXPECT_NEAR(angles.y, 70.0f, 0.01f) << attachment;
		EXPECT_NEAR(angles.z, 0.0f, 0.01f) << attachment;
		EXPECT_NEAR(origin.x, 5.0f, 0.01f) << attachment;
		EXPECT_NEAR(origin.y, -3.0f, 0.01f) << attachment;
		EXPECT_NEAR(origin.z, 50.0f, 0.01f) << attachment;
	}
}
