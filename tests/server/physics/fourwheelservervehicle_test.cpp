// The four-wheel seat's NPC driving: the button bits the driver's requests
// set, taking and letting go of the vehicle, and the drive step each think
// makes of them (fire requests lasting one step, steering in degrees held
// to its range by the physics).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iotestentity.h"
#include "server/core/io/eventqueue.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/basecombatcharacter.h"
#include "testgamerules.h"
#include "vehicletest.h"

namespace
{
// Drives a buggy the way an NPC does: requests made to the seat become button bits and a stored
// steering value, and a drive step hands both on to the car's physics. The fixture spawns one car,
// keeps its seat, and wires two of the car's outputs to a probe entity, so a test can read back
// what a step fired. Tests that drive first take the vehicle with SetNPCDriver, then make
// requests, then run either the car's whole think or NPCDrive alone.
class NPCDriveTest : public VehicleTest
{
protected:
	void SetUp() override
	{
		VehicleTest::SetUp();
		m_pProbe = Make<CIoTestEntity>("info_target", "probe");
		m_pCar = Make<CPropVehicleDriveable>("prop_vehicle_driveable", "car");
		// The third field replaces the output's own value, so the probe receives the text
		// "PressedAttack". AttackAxis leaves that field blank, which lets its float through. The
		// closing -1 keeps a connection alive for repeated firing, which the tests with several
		// steps need.
		m_pCar->ApplyKeyValue("PressedAttack", "probe,TakeString,PressedAttack,0,-1");
		m_pCar->ApplyKeyValue("AttackAxis", "probe,TakeFloat,,0,-1");
		m_pCar->ApplyKeyValue("model", kBuggyModel);
		m_pCar->ApplyKeyValue("VehicleScript", kBuggyScript);
		m_pCar->SetAbsoluteOrigin(Vector(0, 0, 0));
		m_pCar->SpawnEntity();
		m_pSeat = m_pCar->m_pServerVehicle;
		m_pDriver = Make<CBaseCombatCharacter>("info_target");
	}
	// What reached the probe: output names, "axis=<value>" for the axis.
	std::vector<std::string> Received()
	{
		// Outputs wait in the event queue, so without this the probe would look empty right after
		// a think.
		g_EntityEventQueue.DeliverDueEvents();
		std::vector<std::string> names;
		// The cast cuts off the fraction: an axis of 1.0 reads "axis=1", but 0.5 would read
		// "axis=0".
		for (const CIoTestEntity::Received &r : m_pProbe->m_Received)
			names.push_back(r.input == "TakeFloat" ? "axis=" + std::to_string(static_cast<int>(r.value.Float()))
												   : std::string(r.value.String()));
		// Emptying the list makes each call report only what arrived since the previous one, which
		// the step-by-step test relies on.
		m_pProbe->m_Received.clear();
		return names;
	}

	CTestGameRules m_Rules;
	CIoTestEntity *m_pProbe = nullptr;
	CPropVehicleDriveable *m_pCar = nullptr;
	CFourWheelServerVehicle *m_pSeat = nullptr;
	CBaseCombatCharacter *m_pDriver = nullptr;
};
} // namespace

TEST_F(NPCDriveTest, EachRequestSetsItsButtonAndClearsItsOpposites)
{
	enum Op { Forward, Reverse, Centre, Brake, Left, Right, TurnCentre, Fire, Fire2 };
	struct Case
	{
		std::vector<Op> ops;
		// The whole mask is compared, so a leftover opposite bit fails the row. In the last row
		// Forward adds 0x8 to the two fire bits, 0x1 and 0x800, giving 0x809: throttle requests
		// leave fire alone.
		int buttons;
		float degrees;
	} cases[] = {
		{{Forward}, 0x8, 0.0f},
		{{Forward, Reverse}, 0x10, 0.0f},
		{{Reverse, Forward}, 0x8, 0.0f},
		{{Forward, Brake}, 0x2, 0.0f},
		{{Brake, Forward}, 0x8, 0.0f},
		{{Forward, Brake, Centre}, 0x0, 0.0f},
		{{Left}, 0x200, -25.0f},
		{{Left, Right}, 0x400, 25.0f},
		{{Right, TurnCentre}, 0x0, 25.0f},    // the degrees stay
		{{Fire, Fire2, Forward}, 0x809, 0.0f},
	};
	for (const Case &c : cases)
	{
		// The rows share one seat, so buttons and degrees are reset directly. Going through the
		// centre requests would lean on the code under test, and NPCTurnCentre keeps the degrees
		// anyway.
		m_pSeat->m_nNPCButtons = 0;
		m_pSeat->m_flTurnDegrees = 0.0f;
		for (Op op : c.ops)
		{
			switch (op)
			{
			case Forward: m_pSeat->NPCThrottleForward(); break;
			case Reverse: m_pSeat->NPCThrottleReverse(); break;
			case Centre: m_pSeat->NPCThrottleCentre(); break;
			case Brake: m_pSeat->NPCBrake(); break;
			case Left: m_pSeat->NPCTurnLeft(25.0f); break;
			case Right: m_pSeat->NPCTurnRight(25.0f); break;
			case TurnCentre: m_pSeat->NPCTurnCentre(); break;
			case Fire: m_pSeat->NPCFirePrimary(); break;
			case Fire2: m_pSeat->NPCFireSecondary(); break;
			}
		}
		EXPECT_EQ(m_pSeat->m_nNPCButtons, c.buttons) << c.ops.size() << " requests, first " << c.ops[0];
		EXPECT_EQ(m_pSeat->m_flTurnDegrees, c.degrees) << c.ops.size() << " requests, first " << c.ops[0];
	}
}

TEST_F(NPCDriveTest, AnNPCDriverHoldsTheVehicleUntilItLetsGo)
{
	// A stale forward bit is planted first, to show that taking the vehicle clears old requests
	// and the car does not drive off by itself.
	m_pSeat->m_nNPCButtons = 0x8;
	m_pSeat->SetNPCDriver(m_pDriver);
	EXPECT_EQ(m_pSeat->m_nNPCButtons, 0);
	EXPECT_EQ(m_pCar->CurrentDriver(), m_pDriver);
	EXPECT_EQ(m_pCar->OwnerEntity(), m_pDriver);
	EXPECT_TRUE(m_pCar->m_VehiclePhysics.IsOn());
	EXPECT_EQ(m_pSeat->m_flVehicleVolume, 1.0f);
	EXPECT_TRUE(m_pSeat->NPCMayDrive());
	EXPECT_FALSE(m_pSeat->NPCHasPrimaryWeapon()) << "only the jeep's seat has a gun";

	// A null driver means letting go: driver, owner and engine are all undone, and the volume
	// drops from 1.0 to 0.5.
	m_pSeat->SetNPCDriver(nullptr);
	EXPECT_EQ(m_pCar->CurrentDriver(), nullptr);
	EXPECT_EQ(m_pCar->OwnerEntity(), nullptr);
	EXPECT_FALSE(m_pCar->m_VehiclePhysics.IsOn());
	EXPECT_EQ(m_pSeat->m_flVehicleVolume, 0.5f);

	// A locked engine holds the handbrake instead of starting.
	m_pCar->m_bEngineLocked = true;
	// The lock must be set before the driver takes over, since taking the vehicle is the moment
	// when the engine would start.
	m_pSeat->SetNPCDriver(m_pDriver);
	EXPECT_FALSE(m_pCar->m_VehiclePhysics.IsOn());
	EXPECT_TRUE(m_pCar->m_VehiclePhysics.m_controls.handbrake);
}

TEST_F(NPCDriveTest, EveryThinkDrivesOnceAndAFireRequestLastsOneStep)
{
	m_pSeat->SetNPCDriver(m_pDriver);
	m_pSeat->NPCThrottleForward();
	m_pSeat->NPCFirePrimary();
	// One think is one drive step. The buttons enter as 0x8 plus the fire bit 0x1 and leave as
	// 0x8: the throttle request persists, the shot does not.
	m_pCar->RunThink();
	EXPECT_EQ(Received(), (std::vector<std::string>{"PressedAttack", "axis=1"}));
	EXPECT_EQ(m_pSeat->m_nNPCButtons, 0x8) << "the fire bit went with the step";
	EXPECT_GT(m_pCar->m_VehiclePhysics.m_controls.throttle, 0.0f);
	// With no new request the axis falls back to 0 and no press is sent, although the throttle bit
	// is still set.
	m_pCar->RunThink();
	EXPECT_EQ(Received(), (std::vector<std::string>{"axis=0"}));
	m_pSeat->NPCFirePrimary();
	m_pCar->RunThink();
	EXPECT_EQ(Received(), (std::vector<std::string>{"PressedAttack", "axis=1"})) << "a second request, a second press";
}

TEST_F(NPCDriveTest, SteeringDegreesPassAsAskedAndThePhysicsHoldsThemToItsRange)
{
	m_pSeat->SetNPCDriver(m_pDriver);
	m_pSeat->NPCTurnRight(30.0f);
	// Calling the drive step directly leaves out the rest of the think, so the stored steering
	// value can be read before any physics has run.
	m_pSeat->NPCDrive();
	// The seat hands the degrees on as the steering value, with no ramp ...
	EXPECT_EQ(m_pCar->m_VehiclePhysics.GetSteering(), 30.0f);
	// ... and the vehicle turns its wheels no farther than its full lock.
	m_pCar->RunThink();
	// The wheel angle is read from the controller, which has to be fed by a think and then
	// advanced by a physics step before it shows the new steering.
	m_Environment.Simulate(0.015f);
	IPhysicsVehicleController *controller = m_pCar->m_VehiclePhysics.Controller();
	ASSERT_NE(controller, nullptr);
	// The lock comes from the loaded vehicle parameters, so the test follows the script if its
	// range changes. It tells something only while that lock is smaller than the 30 degrees asked
	// for.
	const float lock = controller->GetVehicleParams().steering.degrees;
	EXPECT_NEAR(std::fabs(controller->GetOperatingParams().steeringAngle), lock, 0.01f);

	m_pSeat->NPCTurnLeft(30.0f);
	m_pSeat->NPCTurnCentre();
	m_pSeat->NPCDrive();
	EXPECT_EQ(m_pCar->m_VehiclePhysics.GetSteering(), -30.0f) << "centring keeps the last degrees";
}

TEST_F(NPCDriveTest, TheSeatFollowsTheEntityItIsBoundTo)
{
	EXPECT_EQ(m_pSeat->FourWheelVehicle(), m_pCar);
	// Bound to an entity that is no drivable vehicle, the seat has none;
	// bound to another car, that one.
	m_pSeat->BindVehicle(m_pDriver);
	// A plain character can be bound without failing, so code that asks the seat for its vehicle
	// must be ready for null.
	EXPECT_EQ(m_pSeat->FourWheelVehicle(), nullptr);
	CPropVehicleDriveable *other = Make<CPropVehicleDriveable>("prop_vehicle_driveable", "other");
	m_pSeat->BindVehicle(other);
	EXPECT_EQ(m_pSeat->FourWheelVehicle(), other);
	// Binding back shows that the link can be changed repeatedly, and leaves the seat on its own
	// car for the teardown.
	m_pSeat->BindVehicle(m_pCar);
	EXPECT_EQ(m_pSeat->FourWheelVehicle(), m_pCar);
}
