// "npc_vehicledriver" over a test vehicle that records the driver's
// requests: its own schedules loaded at spawn, binding its vehicle at level
// start (or removing itself), the
// speed inputs, the throttle, brake and steering of a drive step, and the
// speeds path corners give as it passes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/ivphysics.h"
#include "npctest.h"
#include "nullphysicsobject.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/npc_vehicledriver.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/level/globalstate.h"
#include "server/mapents/pathtrack.h"
#include "spewcapture.h"
#include "testservervehicle.h"

namespace
{
// The vehicle's body: only its velocity is read.
class CMovingBody : public CNullPhysicsObject
{
public:
	// Either pointer may be null; the angular part is left unwritten, so a caller must not read
	// it.
	void GetVelocity(Vector *velocity, Vector *angular) const override
	{
		if (velocity)
			*velocity = m_vecVelocity;
	}
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
};

// Records each NPC request as a word: "fwd", "rev", "centre", "brake",
// "left <deg>", "right <deg>", "straight", "driver", "nodriver".
class CRecordingVehicle : public CTestServerVehicle
{
public:
	CRecordingVehicle()
	{
		// 10 miles an hour: 176 inches a second.
		m_Params.engine.maxSpeed = 10.0f;
		// Becomes the driver's m_flSteering once it takes the vehicle.
		m_Params.steering.degrees = 30.0f;
	}
	bool NPCMayDrive() override { return m_bMayDrive; }
	// A null driver means that the seat is given up, and it is logged under its own word.
	void SetNPCDriver(CBaseCombatCharacter *driver) override { Log(driver ? "driver" : "nodriver"); }
	void NPCThrottleForward() override { Log("fwd"); }
	void NPCThrottleReverse() override { Log("rev"); }
	void NPCThrottleCentre() override { Log("centre"); }
	void NPCBrake() override { Log("brake"); }
	void NPCTurnLeft(float degrees) override { Log("left " + Degrees(degrees)); }
	void NPCTurnRight(float degrees) override { Log("right " + Degrees(degrees)); }
	void NPCTurnCentre() override { Log("straight"); }
	const VehicleParams *PhysicsVehicleParams() override { return &m_Params; }
	// Joins the words with commas, so one string compare checks both which requests came and in
	// what order.
	void Log(const std::string &word) { m_Log += (m_Log.empty() ? "" : ",") + word; }
	// Two decimals keep the compared text free of float noise: 0.2357 is logged as 0.24.
	static std::string Degrees(float degrees)
	{
		char text[32];
		snprintf(text, sizeof(text), "%.2f", degrees);
		return text;
	}

	VehicleParams m_Params = {};
	bool m_bMayDrive = true;
	std::string m_Log;
};

class VehicleDriverTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pVehicle = Make<CTestVehicleEntity>("info_target", "jeep2");
		// Entity and seat point at each other: the driver finds the entity by name and reaches the
		// recorder through it, while the seat needs the way back to its entity.
		m_pVehicle->m_pVehicle = &m_Seat;
		m_pVehicle->AssignPhysicsObject(&m_Body);
		m_Seat.m_pEntity = m_pVehicle;
	}
	void TearDown() override
	{
		// The body is a member of the fixture and not the entity's to release, so it is detached
		// before the base teardown deals with the entities.
		m_pVehicle->AssignPhysicsObject(nullptr);
		NpcTest::TearDown();
	}
	// Makes the driver without spawning or activating it, so each test chooses that step itself. A
	// null name leaves the vehicle key unset, and the speed is a fraction of the vehicle's top
	// speed.
	CNPC_VehicleDriver *Driver(const char *vehicle = "jeep2", float maxSpeed = 0.0f)
	{
		CNPC_VehicleDriver *driver = Make<CNPC_VehicleDriver>("npc_vehicledriver", "driver");
		if (vehicle)
			driver->ApplyKeyValue("vehicle", vehicle);
		driver->m_flDriversMaxSpeed = maxSpeed;
		return driver;
	}
	static void Send(CNPC_VehicleDriver *driver, const char *input, variant_t value)
	{
		// Goes through the entity's input handling by name, so the input table and the value
		// conversion are tested too.
		driver->ReceiveInput(input, nullptr, nullptr, value, 0);
	}
	static variant_t Float(float f)
	{
		variant_t value;
		value.AssignFloat(f);
		return value;
	}

	CRecordingVehicle m_Seat;
	CMovingBody m_Body;
	CTestVehicleEntity *m_pVehicle = nullptr;
};
} // namespace

TEST_F(VehicleDriverTest, AtLevelStartItTakesItsVehicleOrRemovesItselfSayingWhy)
{
	// An empty warning marks the case that succeeds; the others expect their message and a driver
	// marked for deletion.
	struct Case
	{
		const char *vehicle;
		bool mayDrive;
		const char *warning;
	} cases[] = {
		{nullptr, true, "npc_vehicledriver driver has no vehicle to drive.\n"},
		{"nowhere", true, "npc_vehicledriver driver couldn't find his vehicle named nowhere.\n"},
		{"jeep2", false, "npc_vehicledriver driver doesn't know how to drive vehicle jeep2.\n"},
		{"jeep2", true, ""},
	};
	for (const Case &c : cases)
	{
		m_Seat.m_bMayDrive = c.mayDrive;
		m_Seat.m_Log.clear();
		// Away from the origin, so that the driver's move to the vehicle's centre can be seen.
		m_pVehicle->SetAbsoluteOrigin(Vector(100, 200, 0));
		CNPC_VehicleDriver *driver = Driver(c.vehicle, 0.5f);
		CSpewCapture spew;
		driver->ActivateOnLevelStart();
		EXPECT_EQ(spew.Text(SPEW_WARNING), c.warning) << (c.vehicle ? c.vehicle : "(none)");
		EXPECT_EQ(driver->IsMarkedForDeletion(), c.warning[0] != '\0') << c.warning;
		if (c.warning[0])
			continue;
		EXPECT_EQ(m_Seat.m_Log, "driver");
		EXPECT_EQ(driver->CurrentAbsOrigin(), m_pVehicle->GetWorldCentre());
		// The top speed of 10 miles an hour is 176 inches a second, and 0.5 of that is 88.
		EXPECT_FLOAT_EQ(driver->m_flMaxSpeed, 88.0f) << "half of the top speed, in inches a second";
		EXPECT_EQ(driver->m_flSteering, 30.0f);
		m_Seat.m_Log.clear();
		// Removal has to tell the vehicle, or it would go on holding a driver that no longer
		// exists.
		driver->PrepareForRemoval();
		EXPECT_EQ(m_Seat.m_Log, "nodriver") << "a removed driver leaves the vehicle";
	}
}

TEST_F(VehicleDriverTest, SpeedInputsScaleTheTopSpeedAndStopBrakesWhileItStillMoves)
{
	CNPC_VehicleDriver *driver = Driver();
	driver->ActivateOnLevelStart();
	Send(driver, "SetDriversMaxSpeed", Float(0.5f));
	EXPECT_FLOAT_EQ(driver->m_flMaxSpeed, 88.0f);
	variant_t text;
	text.AssignString("fast");
	Send(driver, "SetDriversMaxSpeed", text);
	EXPECT_EQ(driver->m_flMaxSpeed, 0.0f) << "not a number: 0";
	// Gives a top speed above 0 again, so that the 0 after Stop comes from Stop and not from the
	// text input before it.
	Send(driver, "SetDriversMaxSpeed", Float(0.8f));
	driver->m_vecDesiredPosition = Vector(500, 0, 0);
	Send(driver, "Stop", variant_t());
	EXPECT_EQ(driver->m_flMaxSpeed, 0.0f);

	m_Seat.m_Log.clear();
	for (float speed : {5.0f, 1.0f})
	{
		// The motion is along y, sideways to a vehicle facing +x, so braking must go by the speed
		// in any direction and not by the forward part alone.
		m_Body.m_vecVelocity = Vector(0, speed, 0);
		driver->DriveStep();
	}
	// Two steps leave one word: 5 brakes, while exactly 1 no longer counts as moving and sends
	// nothing.
	EXPECT_EQ(m_Seat.m_Log, "brake") << "only while faster than 1";
}

TEST_F(VehicleDriverTest, ADriveStepThrottlesBrakesAndSteersTowardTheDesiredVelocity)
{
	// The vehicle faces +x, its right along -y. The steering asked for is a
	// share of the steering angle: m_flSteering / 90 times the sideways part.
	struct Case
	{
		Vector velocity;
		Vector desired;
		const char *requests;
	} cases[] = {
		{{0, 0, 0}, {300, 0, 0}, "fwd,straight"},
		{{400, 0, 0}, {300, 0, 0}, "centre,straight"},    // 100 over: lets go
		{{450, 0, 0}, {300, 0, 0}, "centre,straight"},    // 150 over: lets go
		{{550, 0, 0}, {300, 0, 0}, "brake,straight"},     // 250 over: brakes
		{{-100, 0, 0}, {300, 0, 0}, "fwd,straight"},      // rolling back
		{{0, 0, 0}, {-150, 0, 0}, "rev,straight"},        // a goal behind
		{{0, 0, 0}, {0, -300, 0}, "fwd,right 0.33"},      // straight to the right
		{{0, 0, 0}, {0, 300, 0}, "fwd,left 0.33"},
		{{0, 0, 0}, {-150, 150, 0}, "rev,right 0.24"},    // behind and left: the sign turns
	};
	CNPC_VehicleDriver *driver = Driver();
	driver->ActivateOnLevelStart();
	Send(driver, "SetDriversMaxSpeed", Float(1.0f));
	// One driver serves all cases, so everything a step reads is set again each time and the log
	// is emptied first.
	for (const Case &c : cases)
	{
		m_Seat.m_Log.clear();
		m_Body.m_vecVelocity = c.velocity;
		driver->m_vecDesiredPosition = Vector(0, 1000, 0);
		driver->m_vecDesiredVelocity = c.desired;
		driver->DriveStep();
		EXPECT_EQ(m_Seat.m_Log, c.requests) << c.velocity.x << " toward " << c.desired.x << "," << c.desired.y;
	}
	// Left by the last case: the length of (-150, 150) is 150 times the square root of 2, or
	// 212.13.
	EXPECT_NEAR(driver->m_flGoalSpeed, 212.13f, 0.01f);
}

TEST_F(VehicleDriverTest, APathCornersSpeedUpToOneSetsTheMaximumAndALargerOneIsRefused)
{
	CNPC_VehicleDriver *driver = Driver();
	driver->ActivateOnLevelStart();
	Send(driver, "SetDriversMaxSpeed", Float(0.5f));
	struct Case
	{
		float cornerSpeed;
		float fraction;
		const char *warning;
	} cases[] = {
		{1.0f, 1.0f, ""},
		{0.0f, 0.5f, ""},
		{-2.0f, 0.5f, ""},
		{1.5f, 0.5f, "path_track p2 tried to tell the npc_vehicledriver to set speed to 1.500. npc_vehicledriver "
					 "only accepts values between 0 and 1.\n"},
	};
	for (const Case &c : cases)
	{
		// Back to 0.5 each time, as the first case leaves 1; a refused or ignored corner speed
		// must leave 0.5 standing.
		Send(driver, "SetDriversMaxSpeed", Float(0.5f));
		CPathCorner *corner = Make<CPathCorner>("path_corner", "p2");
		corner->m_flSpeed = c.cornerSpeed;
		// The route is a path corner at 500 and a goal at 900. Only the first carries the corner
		// flag and the entity whose speed is read.
		AI_Waypoint_t *first = AI_Waypoint_t::New(Vector(0, 500, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_PATHCORNER, -1);
		first->hPathCorner = corner;
		AI_Waypoint_t *last = AI_Waypoint_t::New(Vector(0, 900, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1);
		first->pNext = last;
		// The waypoints form a doubly linked list, so both directions are joined before the path
		// receives it.
		last->pPrev = first;
		driver->GetNavigator()->GetPath()->StoreWaypoints(first, true);

		// Has to run before WaypointReached, which works on the current segment that this call
		// builds.
		driver->FollowSpline(0.015f);
		ASSERT_NE(driver->CurrentSegment(), nullptr) << "following the route builds its segments";
		CSpewCapture spew;
		// Passing the corner applies its speed and moves the desired position on to the goal, all
		// within this one call.
		EXPECT_FALSE(driver->WaypointReached()) << "the goal is still ahead";
		EXPECT_EQ(spew.Text(SPEW_WARNING), c.warning);
		// A speed of 0 or below is skipped without a message, 1 is still accepted, and 1.5 is
		// refused with a warning.
		EXPECT_EQ(driver->m_flDriversMaxSpeed, c.fraction) << c.cornerSpeed;
		EXPECT_EQ(driver->m_vecDesiredPosition, Vector(0, 900, 0));
		ASSERT_NE(driver->CurrentSegment(), nullptr);
		EXPECT_TRUE(driver->WaypointReached()) << "the goal reached ends the route";
		EXPECT_EQ(driver->CurrentSegment(), nullptr);
		// Empties the path so that the next case starts without waypoints of this one.
		driver->GetNavigator()->GetPath()->Clear();
	}
}

// A spawned driver has loaded its own schedules: each of its schedule types
// gives its own schedule, never the "missing schedule" fallback.
TEST_F(VehicleDriverTest, ASpawnedDriverPicksItsOwnSchedules)
{
	CNPC_VehicleDriver *driver = Driver();
	// Started before the spawn, so that warnings from loading the schedules are caught as well as
	// those from the lookups.
	CSpewCapture spew;
	driver->SpawnEntity();
	const struct
	{
		int type;
		const char *name;
	} cases[] = {
		{CNPC_VehicleDriver::SCHED_VEHICLEDRIVER_INACTIVE, "SCHED_VEHICLEDRIVER_INACTIVE"},
		{CNPC_VehicleDriver::SCHED_VEHICLEDRIVER_COMBAT_WAIT, "SCHED_VEHICLEDRIVER_COMBAT_WAIT"},
		{CNPC_VehicleDriver::SCHED_VEHICLEDRIVER_DRIVE_PATH, "SCHED_VEHICLEDRIVER_DRIVE_PATH"},
	};
	for (const auto &c : cases)
	{
		// The type is the class's own local number; comparing the returned name shows that it was
		// translated to this class's schedule and not to one of the base.
		CAI_Schedule *schedule = driver->GetScheduleOfType(c.type);
		ASSERT_NE(schedule, nullptr) << c.name;
		EXPECT_STREQ(schedule->GetName(), c.name);
	}
	EXPECT_EQ(spew.Text(SPEW_WARNING).find("missing schedule"), std::string::npos) << spew.Text(SPEW_WARNING);
}

// The driver's box is its hull's (large), whatever its model
// brought: the spline follower tests that box against the segments' ends.
TEST_F(VehicleDriverTest, ASpawnedDriverHasItsHullsBox)
{
	CNPC_VehicleDriver *driver = Driver();
	driver->SpawnEntity();
	EXPECT_EQ(driver->CollisionProp()->BoxMins(), AI_HullMins(LARGE_HULL));
	EXPECT_EQ(driver->CollisionProp()->BoxMaxs(), AI_HullMaxs(LARGE_HULL));
	// The small hull would give another box than the one compared above, so it must not be in use
	// after the spawn.
	EXPECT_FALSE(driver->m_bUsingSmallHull);
}

TEST_F(VehicleDriverTest, PlayersAreNeutralOnlyWhileTheMapsGlobalStateIsOn)
{
	// Asked through the character's interface, as the senses and enemy
	// choice ask it.
	CBaseCombatCharacter *driver = Driver();
	CBasePlayer *player = MakePlayer(Vector(0, 0, 0));
	CAI_BaseNPC *other = MakeNpc(Vector(0, 0, 0), 0.0f, "other");
	// Both are hated to begin with, so a neutral answer for the player can come only from the
	// global state, and the other NPC shows that the state reaches no further.
	driver->AddEntityRelationship(player, D_HT, 0);
	driver->AddEntityRelationship(other, D_HT, 0);
	// Starts from an empty table, so the first check really is about a state that does not exist.
	GlobalState_Reset();
	EXPECT_EQ(driver->RelationTo(player), D_HT) << "no such state";
	const int state = GlobalState_Add("vehicledriver_ignores_players", "test_jeep", GLOBAL_OFF);
	EXPECT_EQ(driver->RelationTo(player), D_HT) << "the state is off";
	GlobalState_SetState(state, GLOBAL_ON);
	EXPECT_EQ(driver->RelationTo(player), D_NU);
	EXPECT_EQ(driver->RelationTo(other), D_HT) << "only players";
	// Nobody is neutral, so a caller may ask without checking its pointer first.
	EXPECT_EQ(driver->RelationTo(nullptr), D_NU);
	// The states are global and would otherwise still be on for the tests that follow.
	GlobalState_Reset();
}
