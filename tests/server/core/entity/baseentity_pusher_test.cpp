// Pushers in a real world: brush models of the test map moved by their
// velocity and angular velocity, with boxes in their way and riders on them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "entitytest.h"
#include "testgamerules.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/baseentity_pusher.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
const float FRAME_TIME = 0.1f;

// Everything a pusher or a pushed entity is told, in order.
class CPushProbe : public CBaseEntity
{
public:
	bool IsPlayerClass() const override { return m_bPlayer; }
	bool IsNonPlayerCharacter() override { return m_bCharacter; }
	void BlockBegins(CBaseEntity *blocker) override { Note("begins", blocker); }
	void HandleBlocked(CBaseEntity *blocker) override
	{
		Note("blocked", blocker);
		CBaseEntity::HandleBlocked(blocker);
	}
	void BlockEnds(CBaseEntity *blocker) override { Note("ends", blocker); }
	void MoveShadowToCurrent(float timeStep) override { m_nShadowMoves++; }
	void MoveDone() { m_nMoveDones++; }

	void Note(const char *what, CBaseEntity *other)
	{
		m_Events.push_back(std::string(what) + ":" + (other ? other->GetClassname() : "none"));
	}

	bool m_bPlayer = false;
	bool m_bCharacter = false;
	int m_nMoveDones = 0;
	int m_nShadowMoves = 0;
	std::vector<std::string> m_Events;
};

// A physics object that counts wake-ups and says whether it is movable.
class CWakeCounter final : public CNullPhysicsObject
{
public:
	bool IsMoveable() const override { return m_bMoveable; }
	void GetPosition(Vector *origin, QAngle *angles) const override {}
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override {}
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override {}
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override { return false; }
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override { return false; }
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override {}
	void Wake() override { m_nWakes++; }

	bool m_bMoveable = false;
	int m_nWakes = 0;
};

void ExpectVectorNear(const Vector &actual, const Vector &expected, const char *what, float tolerance = 0.01f)
{
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " axis " << i;
}

// The map: walls where the tests need them, each test in its own band of y,
// and the brush models the pushers use.
//   *1  a door slab 16 thick (x), 128 wide (y), 128 high, on its origin
//   *2  a platform 128 x 128, 16 thick, centred on its origin
//   *3  a door 128 long along +x from its hinge (its origin), 8 thick
const char *const MAP = "box 47 -80 -10 63 80 50\n"                 // y 0: wall in front of the blocked crate
						"box 50 1215.7 -10 60 1240 200\n"          // y 1200: corner by the nudged player
						"box 47 1500 -10 63 1700 200\n"            // y 1600: wall the player is pushed into
						"box -330 2037 -10 -270 2053 200\n"        // y 2000: wall behind the turning door's crate
						"model *1\nbox -8 -64 0 8 64 128\nworld\n"
						"model *2\nbox -64 -64 -8 64 64 8\nworld\n"
						"model *3\nbox 0 -4 0 128 4 128\nworld\n";

class PusherTest : public EntityTest<>
{
protected:
	PusherTest() : m_World(MAP) {}

	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_flFrameTime = FRAME_TIME;
		m_Engine.Globals().m_nTickCount = 100;
		m_Engine.Globals().m_flCurTime = TickToTime(100);
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		ASSERT_TRUE(g_DataObjectAccessSystem.InitSystem());
		// The host numbers the world 1 and brush model *n n + 1: the engine's
		// records follow the same order.
		m_Engine.AddModel("*0", MODEL_TYPE_BRUSH);
		m_nModels[0] = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-8, -64, 0), Vector(8, 64, 128));
		m_nModels[1] = m_Engine.AddModel("*2", MODEL_TYPE_BRUSH, Vector(-64, -64, -8), Vector(64, 64, 8));
		m_nModels[2] = m_Engine.AddModel("*3", MODEL_TYPE_BRUSH, Vector(0, -4, 0), Vector(128, 4, 128));
	}

	void TearDown() override
	{
		// The physics objects are the tests' own.
		m_Context.RemoveEntities([](CBaseEntity *entity) { entity->m_pPhysicsObject = nullptr; });
		ExpectNoLeftovers();
		g_DataObjectAccessSystem.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}

	CPushProbe *Make(const char *classname)
	{
		return m_Context.Make<CPushProbe>(classname);
	}

	// A pusher of brush model *n at rest, its move ending in 10 s.
	CPushProbe *MakePusher(int model, const Vector &origin, const char *classname = "func_door")
	{
		CPushProbe *pusher = Make(classname);
		pusher->StoreModelIndex(m_nModels[model - 1]);
		const EngineModel *record = pusher->ModelHandle();
		pusher->CollisionProp()->SetSolidKind(SOLID_BSP);
		pusher->SetCollisionBounds(record->m_vecMins, record->m_vecMaxs);
		pusher->SetMoveKind(MOVETYPE_PUSH);
		pusher->AssignLocalOrigin(origin);
		pusher->SetMoveDone(static_cast<BASEPTR>(&CPushProbe::MoveDone));
		pusher->ScheduleMoveDone(10.0f);
		return pusher;
	}

	// A box 32 wide and 32 high (from its origin up) that flies.
	CPushProbe *MakeBox(const Vector &origin, const char *classname = "zyr_crate")
	{
		CPushProbe *box = Make(classname);
		box->CollisionProp()->SetSolidKind(SOLID_BBOX);
		box->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 32));
		box->SetMoveKind(MOVETYPE_FLYGRAVITY);
		box->AssignLocalOrigin(origin);
		return box;
	}

	CTestWorld m_World;
	int m_nModels[3] = {0, 0, 0};
};
} // namespace

// ---------------------------------------------------------------------------
// Moving

TEST_F(PusherTest, DoorPushesWhatIsInItsWayAndCarriesItsChildren)
{
	CPushProbe *door = MakePusher(1, Vector(0, 400, 0));
	door->AssignLocalVelocity(Vector(100, 0, 0));
	// Overlaps the door after its 10-unit move (door 2..18, crate 14..46).
	CPushProbe *crate = MakeBox(Vector(30, 400, 10));
	// A handle on the door: its child, solid, and right where the door goes.
	CPushProbe *handle = MakeBox(Vector(12, 400, 60), "zyr_handle");
	handle->AttachToParent(door, -1);
	// Out of reach.
	CPushProbe *bystander = MakeBox(Vector(30, 550, 10), "zyr_bystander");

	CSpewCapture spew;
	door->MovePusher();
	EXPECT_EQ(spew.Text(), "");

	ExpectVectorNear(door->CurrentAbsOrigin(), Vector(10, 400, 0), "door");
	ExpectVectorNear(crate->CurrentAbsOrigin(), Vector(40, 400, 10), "crate");
	ExpectVectorNear(handle->CurrentAbsOrigin(), Vector(22, 400, 60), "handle");
	ExpectVectorNear(bystander->CurrentAbsOrigin(), Vector(30, 550, 10), "bystander");
	EXPECT_FLOAT_EQ(door->m_flLocalTime, FRAME_TIME);
	EXPECT_FALSE(door->m_pBlocker.IsValid());
	EXPECT_TRUE(door->m_Events.empty());

	// The child is a pusher, never pushed; only the crate was moved.
	ASSERT_EQ(g_PushedEntityTracker.MovedCount(), 1);
	EXPECT_EQ(g_PushedEntityTracker.Moved(0).m_pEntity, crate);
	ASSERT_EQ(g_PushedEntityTracker.PusherCount(), 2);
	EXPECT_EQ(g_PushedEntityTracker.Pusher(0).m_pEntity, door);
	EXPECT_EQ(g_PushedEntityTracker.Pusher(1).m_pEntity, handle);
	// Shadows follow every pusher and every pushed entity.
	EXPECT_EQ(door->m_nShadowMoves, 1);
	EXPECT_EQ(handle->m_nShadowMoves, 1);
	EXPECT_EQ(crate->m_nShadowMoves, 1);
}

TEST_F(PusherTest, PlatformCarriesWhatStandsOnItUpAndDown)
{
	// Up: the rider rests on the platform's top and is found by the overlap.
	CPushProbe *lift = MakePusher(2, Vector(0, 3200, 100), "func_platform");
	lift->AssignLocalVelocity(Vector(0, 0, 50));
	CPushProbe *upRider = MakeBox(Vector(0, 3200, 108.5f), "zyr_up_rider");
	lift->MovePusher();
	ExpectVectorNear(lift->CurrentAbsOrigin(), Vector(0, 3200, 105), "lift");
	ExpectVectorNear(upRider->CurrentAbsOrigin(), Vector(0, 3200, 113.5f), "rider going up");

	// Down: nothing overlaps a platform moving away; the rider is found
	// because it stands on it.
	CPushProbe *drop = MakePusher(2, Vector(500, 3200, 100), "func_platform");
	drop->AssignLocalVelocity(Vector(0, 0, -50));
	CPushProbe *downRider = MakeBox(Vector(500, 3200, 108.5f), "zyr_down_rider");
	downRider->AssignGroundEntity(drop);
	CPushProbe *notStanding = MakeBox(Vector(540, 3200, 108.5f), "zyr_not_standing");
	drop->MovePusher();
	ExpectVectorNear(drop->CurrentAbsOrigin(), Vector(500, 3200, 95), "drop");
	ExpectVectorNear(downRider->CurrentAbsOrigin(), Vector(500, 3200, 103.5f), "rider going down");
	ExpectVectorNear(notStanding->CurrentAbsOrigin(), Vector(540, 3200, 108.5f), "box not standing on it");
	ASSERT_EQ(g_PushedEntityTracker.MovedCount(), 1);
	EXPECT_TRUE(g_PushedEntityTracker.Moved(0).m_bPusherIsGround);
}

// A player's ground test finds ground up to 2 units below her and leaves her
// resting there: a train moving sideways carries what stands on it from
// there, above the box it searches, and only that.
TEST_F(PusherTest, SidewaysTrainCarriesWhatStandsOnItAboveItsTop)
{
	CPushProbe *train = MakePusher(2, Vector(0, 4200, 100), "func_tracktrain");
	train->AssignLocalVelocity(Vector(100, 0, 0));
	CPushProbe *rider = MakeBox(Vector(0, 4200, 109.75f), "zyr_rider");
	rider->AssignGroundEntity(train);
	CPushProbe *hovering = MakeBox(Vector(0, 4240, 109.75f), "zyr_hovering");
	train->MovePusher();
	ExpectVectorNear(train->CurrentAbsOrigin(), Vector(10, 4200, 100), "train");
	ExpectVectorNear(rider->CurrentAbsOrigin(), Vector(10, 4200, 109.75f), "rider");
	ExpectVectorNear(hovering->CurrentAbsOrigin(), Vector(0, 4240, 109.75f), "box not standing on it");
	ASSERT_EQ(g_PushedEntityTracker.MovedCount(), 1);
	EXPECT_TRUE(g_PushedEntityTracker.Moved(0).m_bPusherIsGround);
}

TEST_F(PusherTest, EntityPushedShortOfAFullMoveTouchesWhatStoppedIt)
{
	CPushProbe *door = MakePusher(1, Vector(0, 6000, 0));
	door->AssignLocalVelocity(Vector(100, 0, 0));
	CPushProbe *crate = MakeBox(Vector(30, 6000, 10));
	// Five units beyond the crate, and never pushed itself (move type 0).
	CPushProbe *post = MakeBox(Vector(67, 6000, 10), "zyr_post");
	post->SetMoveKind(MOVETYPE_NONE);

	door->MovePusher();

	// The crate stops at the post, clear of the door: the push goes through.
	EXPECT_FALSE(door->m_pBlocker.IsValid());
	EXPECT_NEAR(crate->CurrentAbsOrigin().x, 35.0f, 0.05f);
	ExpectVectorNear(door->CurrentAbsOrigin(), Vector(10, 6000, 0), "door");
	ASSERT_EQ(g_PushedEntityTracker.MovedCount(), 1);
	EXPECT_EQ(g_PushedEntityTracker.Moved(0).m_Trace.m_pEnt, post);
	EXPECT_TRUE(crate->HasTouchLinks());
	EXPECT_TRUE(post->HasTouchLinks());
}

TEST_F(PusherTest, WhatTheGameRulesSayDoesNotCollideIsNotPushed)
{
	CTestGameRules rules;
	rules.m_Collide = [](int a, int b) { return a != 5 && b != 5; };
	CPushProbe *door = MakePusher(1, Vector(0, 800, 0));
	door->AssignLocalVelocity(Vector(100, 0, 0));
	CPushProbe *ghost = MakeBox(Vector(30, 800, 10), "zyr_ghost");
	ghost->m_CollisionGroup = 5;
	CPushProbe *crate = MakeBox(Vector(30, 800, 60));

	door->MovePusher();

	ExpectVectorNear(ghost->CurrentAbsOrigin(), Vector(30, 800, 10), "ghost");
	ExpectVectorNear(crate->CurrentAbsOrigin(), Vector(40, 800, 60), "crate");
}

TEST_F(PusherTest, TurningPlatformTurnsWhatStandsOnIt)
{
	CPushProbe *turntable = MakePusher(2, Vector(0, 2400, 100), "func_rotating");
	turntable->AssignAngularVelocity(QAngle(0, 90, 0));
	CPushProbe *rider = MakeBox(Vector(40, 2400, 108.5f), "zyr_rider");
	rider->AssignGroundEntity(turntable);
	// A player turns its view with the platform instead of its body.
	CBasePlayer *player = m_Context.Make<CBasePlayer>("player");
	player->CollisionProp()->SetSolidKind(SOLID_BBOX);
	player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	player->SetMoveKind(MOVETYPE_WALK);
	player->AssignLocalOrigin(Vector(-40, 2400, 108.5f));
	player->AssignGroundEntity(turntable);
	player->GetPlayerState()->fixangle = FIXANGLE_NONE;
	player->GetPlayerState()->anglechange = QAngle(0, 1, 0);

	turntable->MovePusher();

	const float turn = 9.0f * static_cast<float>(M_PI) / 180.0f;
	EXPECT_NEAR(turntable->GetLocalAngles().y, 9.0f, 1e-3f);
	ExpectVectorNear(rider->CurrentAbsOrigin(), Vector(40 * cosf(turn), 2400 + 40 * sinf(turn), 108.5f), "rider");
	EXPECT_NEAR(rider->CurrentAbsAngles().y, 9.0f, 1e-3f);
	ExpectVectorNear(player->CurrentAbsOrigin(), Vector(-40 * cosf(turn), 2400 - 40 * sinf(turn), 108.5f), "player");
	EXPECT_FLOAT_EQ(player->CurrentAbsAngles().y, 0.0f);
	EXPECT_EQ(player->GetPlayerState()->fixangle, FIXANGLE_RELATIVE);
	EXPECT_NEAR(player->GetPlayerState()->anglechange.y, 10.0f, 1e-3f);
	EXPECT_NEAR(player->m_vecAngVelocity.y, 9.0f, 1e-3f);
	EXPECT_FLOAT_EQ(turntable->m_flLocalTime, FRAME_TIME);
}

TEST_F(PusherTest, MovingAndTurningAdvancesTheClockOnce)
{
	CPushProbe *pusher = MakePusher(2, Vector(0, 2800, 300), "func_tracktrain");
	pusher->AssignLocalVelocity(Vector(0, 100, 0));
	pusher->AssignAngularVelocity(QAngle(0, 45, 0));
	// Riding along: turned about the pusher's origin, then moved with it.
	CPushProbe *rider = MakeBox(Vector(40, 2800, 308.5f), "zyr_rider");
	rider->AssignGroundEntity(pusher);

	pusher->MovePusher();

	EXPECT_FLOAT_EQ(pusher->m_flLocalTime, FRAME_TIME);
	ExpectVectorNear(pusher->CurrentAbsOrigin(), Vector(0, 2810, 300), "pusher");
	EXPECT_NEAR(pusher->GetLocalAngles().y, 4.5f, 1e-3f);
	const float turn = 4.5f * static_cast<float>(M_PI) / 180.0f;
	ExpectVectorNear(rider->CurrentAbsOrigin(), Vector(40 * cosf(turn), 2810 + 40 * sinf(turn), 308.5f), "rider");
}

// ---------------------------------------------------------------------------
// Blocking

TEST_F(PusherTest, BlockedPushUndoesEverythingAndReportsTheBlocker)
{
	CPushProbe *door = MakePusher(1, Vector(0, 0, 0));
	door->AssignLocalVelocity(Vector(100, 0, 0));
	// Can move one unit before the wall at x = 47: still inside the door.
	CPushProbe *crate = MakeBox(Vector(30, 0, 10));
	// Above the wall, free to move: pushed or not, it ends where it began.
	CPushProbe *other = MakeBox(Vector(30, 0, 60), "zyr_free_crate");
	// The door's child goes back with it.
	CPushProbe *child = MakeBox(Vector(12, 0, 100), "zyr_child");
	child->AttachToParent(door, -1);

	door->MovePusher();

	ExpectVectorNear(door->CurrentAbsOrigin(), Vector(0, 0, 0), "door");
	ExpectVectorNear(child->CurrentAbsOrigin(), Vector(12, 0, 100), "child");
	ExpectVectorNear(crate->CurrentAbsOrigin(), Vector(30, 0, 10), "crate");
	ExpectVectorNear(other->CurrentAbsOrigin(), Vector(30, 0, 60), "other crate");
	EXPECT_FLOAT_EQ(door->m_flLocalTime, 0.0f);
	EXPECT_EQ(door->m_pBlocker.Get(), crate);
	EXPECT_EQ(door->m_Events, (std::vector<std::string>{"begins:zyr_crate", "blocked:zyr_crate"}));
	ASSERT_GE(g_PushedEntityTracker.BlockerIndex(), 0);
	EXPECT_EQ(g_PushedEntityTracker.Moved(g_PushedEntityTracker.BlockerIndex()).m_pEntity, crate);
	EXPECT_TRUE(g_PushedEntityTracker.Moved(g_PushedEntityTracker.BlockerIndex()).m_bBlocked);

	// Blocked again: no new begin.
	door->m_Events.clear();
	door->MovePusher();
	EXPECT_EQ(door->m_Events, (std::vector<std::string>{"blocked:zyr_crate"}));
	EXPECT_FLOAT_EQ(door->m_flLocalTime, 0.0f);

	// The crate goes away: the door moves and the block ends.
	door->m_Events.clear();
	crate->SetAbsoluteOrigin(Vector(30, 0, 1000));
	door->MovePusher();
	EXPECT_EQ(door->m_Events, (std::vector<std::string>{"ends:zyr_crate"}));
	EXPECT_FALSE(door->m_pBlocker.IsValid());
	ExpectVectorNear(door->CurrentAbsOrigin(), Vector(10, 0, 0), "door moving again");
	ExpectVectorNear(other->CurrentAbsOrigin(), Vector(40, 0, 60), "other crate moving again");
	EXPECT_FLOAT_EQ(door->m_flLocalTime, FRAME_TIME);
}

TEST_F(PusherTest, TurningDoorBlockedByACrateAgainstAWallStops)
{
	// A door hinged at (-400, 2000), 128 long along +x, turning towards +y;
	// the crate stands where its free end goes, its back against a wall.
	CPushProbe *door = MakePusher(3, Vector(-400, 2000, 0), "func_door_rotating");
	door->AssignAngularVelocity(QAngle(0, 90, 0));
	CPushProbe *crate = MakeBox(Vector(-300, 2020.5f, 10));

	door->MovePusher();

	EXPECT_EQ(door->m_pBlocker.Get(), crate);
	EXPECT_EQ(door->m_Events, (std::vector<std::string>{"begins:zyr_crate", "blocked:zyr_crate"}));
	EXPECT_FLOAT_EQ(door->GetLocalAngles().y, 0.0f);
	EXPECT_FLOAT_EQ(door->m_flLocalTime, 0.0f);
	ExpectVectorNear(crate->CurrentAbsOrigin(), Vector(-300, 2020.5f, 10), "crate");
}

TEST_F(PusherTest, UnblockableTrainNudgesOrOverlapsPlayersButIsNeverBlocked)
{
	struct Case
	{
		const char *name;
		float y;           // the band: by the corner (one nudge frees it) or at the wall
		Vector expected;   // where the player is left
		bool message;      // "Ignoring player blocking train!"
	} cases[] = {
		{"nudged", 1200.0f, Vector(40, 1199.5f, 10), false},
		{"left overlapping", 1600.0f, Vector(40, 1600, 10), true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		CPushProbe *train = MakePusher(1, Vector(0, c.y, 0), "func_tracktrain");
		train->m_fFlags |= FL_UNBLOCKABLE_BY_PLAYER;
		train->AssignLocalVelocity(Vector(100, 0, 0));
		// Pushed 10 units: by the corner it overlaps it 0.3 in y; at the
		// wall it is deep in it.
		CPushProbe *player = MakeBox(Vector(30, c.y, 10), "player");
		player->m_bPlayer = true;

		CSpewCapture spew;
		train->MovePusher();

		ExpectVectorNear(train->CurrentAbsOrigin(), Vector(10, c.y, 0), "train");
		ExpectVectorNear(player->CurrentAbsOrigin(), c.expected, "player");
		EXPECT_FALSE(train->m_pBlocker.IsValid());
		EXPECT_EQ(spew.Contains("Ignoring player blocking train!\n"), c.message);
	}
}

TEST_F(PusherTest, OverlapAfterAFullPushIsAcceptedWithAWarning)
{
	CPushProbe *door = MakePusher(1, Vector(0, 5200, 0));
	door->AssignLocalVelocity(Vector(100, 0, 0));
	CPushProbe *crate = MakeBox(Vector(30, 5200, 10));
	// A solid child partly inside the crate: the crate's own hierarchy does
	// not stop its sweep, but its final place overlaps it. The child, and a
	// second one, reach into the door too: all three find the crate, which is
	// pushed once.
	CPushProbe *inside = MakeBox(Vector(14, 5200, 20), "zyr_inside");
	inside->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
	inside->AttachToParent(crate, -1);
	CPushProbe *second = MakeBox(Vector(14, 5210, 20), "zyr_inside");
	second->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
	second->AttachToParent(crate, -1);

	CSpewCapture spew;
	door->MovePusher();

	EXPECT_TRUE(spew.Contains("Interpenetrating entities! (zyr_crate and func_door)\n")) << spew.Text();
	ExpectVectorNear(crate->CurrentAbsOrigin(), Vector(40, 5200, 10), "crate");
	ExpectVectorNear(inside->CurrentAbsOrigin(), Vector(24, 5200, 20), "its child");
	EXPECT_FALSE(door->m_pBlocker.IsValid());
	ASSERT_EQ(g_PushedEntityTracker.MovedCount(), 1);
	EXPECT_EQ(g_PushedEntityTracker.Moved(0).m_pEntity, crate);
}

// ---------------------------------------------------------------------------
// The end of the move

TEST_F(PusherTest, MoveEndsAtTheMoveDoneTime)
{
	// At rest with the move-done time passed: the move-done function runs once.
	CPushProbe *still = MakePusher(1, Vector(0, 3600, 0));
	still->m_flLocalTime = 2.0f;
	still->m_flMoveDoneTime = 1.0f;
	still->MovePusher();
	still->MovePusher();
	EXPECT_EQ(still->m_nMoveDones, 1);
	EXPECT_FLOAT_EQ(still->m_flMoveDoneTime, -1.0f);

	// Moving with 0.05 s left: it moves that far, then the move is done.
	CPushProbe *door = MakePusher(1, Vector(0, 4000, 0));
	door->AssignLocalVelocity(Vector(100, 0, 0));
	door->ScheduleMoveDone(0.05f);
	door->MovePusher();
	EXPECT_NEAR(door->CurrentAbsOrigin().x, 5.0f, 1e-3f);
	EXPECT_NEAR(door->m_flLocalTime, 0.05f, 1e-6f);
	EXPECT_EQ(door->m_nMoveDones, 1);
	EXPECT_FLOAT_EQ(door->m_flMoveDoneTime, -1.0f);

	// Without a move-done time it does not move at all.
	door->MovePusher();
	EXPECT_NEAR(door->CurrentAbsOrigin().x, 5.0f, 1e-3f);
	EXPECT_EQ(door->m_nMoveDones, 1);
}

TEST_F(PusherTest, PhysicsPusherRecordsWhatItMovedAndLeavesTheMoveDoneToPhysics)
{
	CPushProbe *lift = MakePusher(2, Vector(0, 4400, 100), "func_physbox_lift");
	CWakeCounter physics;
	lift->m_pPhysicsObject = &physics;
	lift->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	lift->AssignLocalVelocity(Vector(0, 0, 50));
	lift->ScheduleMoveDone(0.05f);
	// 36 small boxes on top; the list keeps the first 32.
	std::vector<CPushProbe *> riders;
	for (int i = 0; i < 36; ++i)
	{
		CPushProbe *rider = Make("zyr_small_rider");
		rider->CollisionProp()->SetSolidKind(SOLID_BBOX);
		rider->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
		rider->SetMoveKind(MOVETYPE_FLYGRAVITY);
		rider->AssignLocalOrigin(Vector(-50.0f + (i % 6) * 20.0f, 4350.0f + (i / 6) * 20.0f, 108.5f));
		riders.push_back(rider);
	}

	lift->MovePusher();

	EXPECT_EQ(physics.m_nWakes, 1);
	EXPECT_EQ(lift->m_nMoveDones, 0);
	ASSERT_EQ(g_PushedEntityTracker.MovedCount(), 36);
	ASSERT_TRUE(lift->HasAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
	const physicspushlist_t *list =
		static_cast<physicspushlist_t *>(lift->FindAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
	ASSERT_NE(list, nullptr);
	EXPECT_FLOAT_EQ(list->localMoveTime, 0.0f);
	ExpectVectorNear(list->localOrigin, Vector(0, 4400, 100), "start origin");
	EXPECT_EQ(list->pushedCount, MAX_PHYSICSPUSHLIST_ENTITIES);
	for (int i = 0; i < list->pushedCount; ++i)
	{
		EXPECT_EQ(list->pushedEnts[i].Get(), g_PushedEntityTracker.Moved(i).m_pEntity);
		ExpectVectorNear(list->pushVec[i], Vector(0, 0, 2.5f), "push");
	}
	for (CPushProbe *rider : riders)
		EXPECT_NEAR(rider->CurrentAbsOrigin().z, 111.0f, 0.01f);
	lift->DestroyAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST);
	lift->m_pPhysicsObject = nullptr;
}

// ---------------------------------------------------------------------------
// Filters

TEST_F(PusherTest, PushFiltersPassOverOwnHierarchyAndFreePhysics)
{
	CPushProbe *crate = MakeBox(Vector(0, 4800, 0));
	CPushProbe *child = MakeBox(Vector(0, 4800, 40), "zyr_child");
	child->AttachToParent(crate, -1);
	// Owned by the crate's child: part of what the crate carries.
	CPushProbe *owned = MakeBox(Vector(0, 4800, 80), "zyr_owned");
	owned->StoreOwnerEntity(child);
	CPushProbe *physics = MakeBox(Vector(0, 4800, 160), "zyr_physics");
	CWakeCounter movable;
	movable.m_bMoveable = true;
	physics->m_MoveType = MOVETYPE_VPHYSICS;
	physics->m_pPhysicsObject = &movable;
	CPushProbe *stranger = MakeBox(Vector(0, 4800, 200), "zyr_stranger");

	CTraceFilterPushMove move(crate, 0);
	CTraceFilterPushFinal final(crate, 0);
	struct Case
	{
		CBaseEntity *entity;
		bool move;
		bool final;
	} cases[] = {
		{child, false, true},
		{owned, false, true},
		{physics, false, false},
		{stranger, true, true},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(move.AcceptsEntity(c.entity, MASK_SOLID_BASE), c.move) << c.entity->GetClassname();
		EXPECT_EQ(final.AcceptsEntity(c.entity, MASK_SOLID_BASE), c.final) << c.entity->GetClassname();
	}
	CTraceFilterAgainstEntityList list;
	list.AddEntityToHit(child);
	EXPECT_TRUE(list.AcceptsEntity(child, 0));
	EXPECT_FALSE(list.AcceptsEntity(stranger, 0));
	EXPECT_EQ(list.TraceKind(), TRACE_KIND_ENTITIES_ONLY);
	physics->m_pPhysicsObject = nullptr;
}
