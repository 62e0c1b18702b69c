// Step movement: the step of move type 3 over a small world (a floor, an
// 18-unit step, a 30-degree slope, a wall at 45 degrees and a corner of two
// walls under a ceiling, an acute corner), its clip move, and the interpolated origin and
// angles the network proxies send.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/contents.h"
#include "engine/icvar.h"
#include "engine/idebugoverlay.h"
#include "engine/ivphysics.h"
#include "entitytest.h"
#include "nullphysicsobject.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/entity/entitysimulation.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "testworld.h"
#include "tier1/appsystems.h"
#include "tier1/splines.h"

namespace
{
const char *const STEP_WORLD =
	"box -1024 -1024 -64 1024 1024 0\n"          // the floor
	"box 200 -1024 0 1024 -600 18\n"             // an 18-unit step, its face on x = 200
	"brush\n"                                    // a 30-degree slope rising along +x from x = -800
	"  plane -0.5 0 0.8660254 400\n"
	"  plane 0 0 -1 0\n"
	"  plane 1 0 0 -400\n"
	"  plane 0 -1 0 -600\n"
	"  plane 0 1 0 1024\n"
	"end\n"
	"brush\n"                                    // a wall at 45 degrees, its face on y = x - 100
	"  plane -1 1 0 -100\n"
	"  plane 1 0 0 -400\n"
	"  plane 0 -1 0 1024\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 0 1 128\n"
	"end\n"
	"box 600 300 0 640 500 200\n"                // two walls meeting in a corner at (600, 500) ...
	"box 400 500 0 640 540 200\n"
	"box 400 300 200 640 540 220\n"              // ... under a ceiling at z = 200
	"box -200 200 0 -180 400 100\n"              // an acute corner: a wall facing -x at x = -200 ...
	"brush\n"                                    // ... and one facing (-0.6, -0.8) closing in on it
	"  plane -0.6 -0.8 0 -160\n"
	"  plane 1 0 0 -180\n"
	"  plane 0 1 0 420\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 0 1 100\n"
	"end\n";

const Vector HULL_MINS(-16.0f, -16.0f, 0.0f);
const Vector HULL_MAXS(16.0f, 16.0f, 72.0f);
const float TICK = 0.02f;          // 5 ticks per 0.1 s
// The traces count touching a surface as hitting it, and stop this far in
// front of what they hit; movers start a little above the ground.
const float DIST_EPSILON = 0.03125f;
const float LIFT = 0.5f;
const int THINK_TICKS = 5;

// A step mover whose main think reschedules itself every think interval
// (none: it never thinks) and runs the test's action first.
class CStepProbe : public CBaseEntity
{
public:
	void StepThink()
	{
		m_nThinks++;
		if (m_OnThink)
			m_OnThink(this);
		if (m_nThinkTicks > 0)
			ScheduleThink(TickToTime(gpGlobals->m_nTickCount + m_nThinkTicks));
	}
	bool IsNonPlayerCharacter() override { return m_bNpc; }
	void BaseVelocityChangedAt(const void *field) override { m_nBaseVelocityNotices++; }
	void HandleTouch(CBaseEntity *other) override
	{
		m_nTouches++;
		if (m_bRemoveOnTouch)
			UTIL_RemoveEntity(this);
	}

	std::function<void(CStepProbe *)> m_OnThink;
	int m_nThinkTicks = 0;
	int m_nThinks = 0;
	int m_nTouches = 0;
	int m_nBaseVelocityNotices = 0;
	bool m_bNpc = false;
	bool m_bRemoveOnTouch = false;
};

// A physics object whose shadow stands where the test puts it; it records
// the shadow updates it is given.
class CShadowObject final : public CNullPhysicsObject
{
public:
	void GetPosition(Vector *origin, QAngle *angles) const override {}
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override {}
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override {}
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override
	{
		*origin = m_vecShadow;
		angles->Init();
		return true;
	}
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override { return false; }
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override {}
	void UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset) override
	{
		m_Updates.push_back(origin);
		m_flLastUpdateTime = timeOffset;
	}

	Vector m_vecShadow{0.0f, 0.0f, 0.0f};
	std::vector<Vector> m_Updates;
	float m_flLastUpdateTime = 0.0f;
};

class StepMovementTest : public EntityTest<>
{
protected:
	StepMovementTest() : m_World(STEP_WORLD) {}

	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_flIntervalPerTick = TICK;
		m_Engine.Globals().m_flFrameTime = TICK;
		SetTick(1000);
		g_bTestStepSimulation = true;
		g_DataObjectAccessSystem.InitSystem();
		if (WantsWorld())
		{
			m_Context.ReserveEdict(0);
			m_pWorld = m_Context.Make("worldspawn");
			m_pWorld->CollisionProp()->SetSolidKind(SOLID_BSP);
		}
	}

	void TearDown() override
	{
		EntityTest::TearDown();
		g_bTestStepSimulation = true;
		npc_vphysics.Revert();
		sv_teststepsimulation.Revert();
	}

	virtual bool WantsWorld() const { return true; }

	void SetTick(int tick)
	{
		m_Engine.Globals().m_nTickCount = tick;
		m_Engine.Globals().m_flCurTime = TickToTime(tick);
	}
	int Tick() const { return gpGlobals->m_nTickCount; }

	// A step mover standing at the origin; with think ticks, its main think
	// is due now and ran that many ticks ago.
	CStepProbe *MakeMover(const Vector &origin, int thinkTicks)
	{
		CStepProbe *entity = m_Context.Make<CStepProbe>("step_probe");
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(HULL_MINS, HULL_MAXS);
		entity->SetMoveKind(MOVETYPE_STEP);
		entity->SetAbsoluteOrigin(origin);
		entity->m_flFriction = 1.0f;
		entity->m_nThinkTicks = thinkTicks;
		entity->SetThinkContext(static_cast<BASEPTR>(&CStepProbe::StepThink), 0.0f, nullptr);
		if (thinkTicks > 0)
		{
			entity->StampLastThink(-1, TickToTime(Tick() - thinkTicks));
			entity->ScheduleThink(TickToTime(Tick()));
		}
		else
		{
			entity->ScheduleThink(-1.0f);
		}
		return entity;
	}

	// Stands the entity on the ground under it.
	void Ground(CBaseEntity *entity)
	{
		entity->StepFindGroundUnderCorners();
		ASSERT_TRUE(entity->m_fFlags & FL_ONGROUND);
	}

	// The next tick: the clock moves on and the entity takes its step.
	void RunTick(CBaseEntity *entity)
	{
		SetTick(Tick() + 1);
		entity->MoveStepStepping();
	}

	// What the origin and angle proxies send for the entity now.
	static Vector SentOrigin(CBaseEntity *entity)
	{
		SendProxyValue value;
		SendProxyStepOrigin(nullptr, entity, &entity->m_vecOrigin, &value, 0, entity->EntityIndex());
		return Vector(value.m_Vector[0], value.m_Vector[1], value.m_Vector[2]);
	}
	static QAngle SentAngles(CBaseEntity *entity)
	{
		SendProxyValue value;
		SendProxyStepAngles(nullptr, entity, &entity->m_angRotation, &value, 0, entity->EntityIndex());
		return QAngle(value.m_Vector[0], value.m_Vector[1], value.m_Vector[2]);
	}

	static StepSimulationData *Record(CBaseEntity *entity)
	{
		return static_cast<StepSimulationData *>(entity->FindAttachedDataObject(DATAOBJECT_STEPSIMULATION));
	}

	CTestWorld m_World;
	CBaseEntity *m_pWorld = nullptr;
};

void ExpectStepVectorNear(const Vector &actual, const Vector &expected, float tolerance, const std::string &label = "")
{
	EXPECT_NEAR(actual.x, expected.x, tolerance) << label;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << label;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << label;
}
} // namespace

// ---------------------------------------------------------------------------
// Integration of one think interval

TEST_F(StepMovementTest, GroundFrictionOverOneThinkInterval)
{
	// One interval of 0.1 s on the floor with "sv_friction" 4 and
	// "sv_stopspeed" 100: below the stop speed the loss is 0.1 x 100 x 4 = 40
	// times the entity's friction, above it 0.4 of the speed.
	struct Case
	{
		Vector velocity;
		float friction;
		Vector expected;
	};
	const Case cases[] = {
		{Vector(50.0f, 0.0f, 0.0f), 1.0f, Vector(10.0f, 0.0f, 0.0f)},
		{Vector(100.0f, 0.0f, 0.0f), 1.0f, Vector(60.0f, 0.0f, 0.0f)},
		{Vector(200.0f, 0.0f, 0.0f), 1.0f, Vector(120.0f, 0.0f, 0.0f)},
		{Vector(30.0f, 0.0f, 0.0f), 1.0f, Vector(0.0f, 0.0f, 0.0f)},
		{Vector(30.0f, 40.0f, 0.0f), 1.0f, Vector(6.0f, 8.0f, 0.0f)},
		{Vector(50.0f, 0.0f, 0.0f), 0.5f, Vector(30.0f, 0.0f, 0.0f)},
		{Vector(50.0f, 0.0f, 0.0f), 0.0f, Vector(50.0f, 0.0f, 0.0f)},
	};
	for (const Case &c : cases)
	{
		const std::string label = "speed " + std::to_string(c.velocity.Length()) + " friction " +
			std::to_string(c.friction);
		CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
		Ground(entity);
		entity->m_flFriction = c.friction;
		entity->SetAbsoluteVelocity(c.velocity);

		entity->MoveStepStepping();

		EXPECT_EQ(entity->m_nThinks, 1) << label;
		ExpectStepVectorNear(entity->CurrentAbsVelocity(), c.expected, 1e-3f, label);
		ExpectStepVectorNear(entity->CurrentAbsOrigin(), c.expected * 0.1f + Vector(0.0f, 0.0f, LIFT), 1e-3f, label);
		EXPECT_TRUE(entity->m_fFlags & FL_ONGROUND) << label;
		EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld) << label;
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}
}

TEST_F(StepMovementTest, MoverWithoutAThinkSoonFallsEveryTickWithTheFrameTime)
{
	// Gravity in two halves per tick integrates a fall exactly: after t
	// seconds the entity has fallen 400 t^2 and falls at 800 t.
	for (int thinkTicksAhead : {-1, 100})
	{
		CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, 100.0f), 0);
		if (thinkTicksAhead > 0)
			entity->ScheduleThink(TickToTime(Tick() + thinkTicksAhead));
		const int start = Tick();
		for (int n = 1; n <= 10; n++)
		{
			RunTick(entity);
			const float t = n * TICK;
			EXPECT_NEAR(entity->CurrentAbsOrigin().z, 100.0f - 400.0f * t * t, 1e-3f) << n;
			EXPECT_NEAR(entity->CurrentAbsVelocity().z, -800.0f * t, 1e-3f) << n;
			EXPECT_EQ(entity->m_nLastThinkTick, start + n);
		}
		EXPECT_EQ(entity->m_nThinks, 0);
		EXPECT_FALSE(entity->m_fFlags & FL_ONGROUND);

		// It lands on the floor and stays there.
		for (int n = 0; n < 40; n++)
			RunTick(entity);
		EXPECT_NEAR(entity->CurrentAbsOrigin().z, DIST_EPSILON, 1e-3f);
		EXPECT_EQ(entity->CurrentAbsVelocity().z, 0.0f);
		EXPECT_TRUE(entity->m_fFlags & FL_ONGROUND);
		EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}
}

TEST_F(StepMovementTest, MoverWaitsForItsThinkAndThenIntegratesTheWholeInterval)
{
	CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
	Ground(entity);
	entity->m_flFriction = 0.0f;
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));

	entity->MoveStepStepping();
	ASSERT_EQ(entity->m_nThinks, 1);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 10.0f, 1e-3f);
	EXPECT_EQ(entity->m_nNextThinkTick, Tick() + THINK_TICKS);
	// Between thinks it stays where it is, yet its simulation time follows
	// the clock.
	for (int k = 1; k < THINK_TICKS; k++)
	{
		RunTick(entity);
		EXPECT_NEAR(entity->CurrentAbsOrigin().x, 10.0f, 1e-3f) << k;
		EXPECT_EQ(entity->m_flSimulationTime, gpGlobals->m_flCurTime);
	}
	RunTick(entity);
	EXPECT_EQ(entity->m_nThinks, 2);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 20.0f, 1e-3f);
}

TEST_F(StepMovementTest, HalfGravityAndWhoFalls)
{
	// Half a step of gravity (800, the entity's scale with 0 counting as 1),
	// plus the base velocity's z over the frame time, which is then spent
	// (a change of the base velocity is announced, as for any networked field).
	struct GravityCase
	{
		float gravityScale;
		float baseZ;
		float expectedZ;
	};
	const GravityCase gravityCases[] = {
		{0.0f, 0.0f, -40.0f},   // 800 x 0.1 / 2
		{1.0f, 0.0f, -40.0f},
		{0.5f, 0.0f, -20.0f},
		{1.0f, 100.0f, -38.0f}, // + 100 x 0.02
	};
	for (const GravityCase &c : gravityCases)
	{
		CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, 100.0f), 0);
		entity->m_flGravity = c.gravityScale;
		entity->m_vecBaseVelocity = Vector(0.0f, 0.0f, c.baseZ);
		entity->AddHalfGravity(0.1f);
		EXPECT_NEAR(entity->CurrentAbsVelocity().z, c.expectedZ, 1e-4f) << c.gravityScale << " " << c.baseZ;
		EXPECT_EQ(entity->m_vecBaseVelocity.z, 0.0f);
		EXPECT_EQ(entity->m_nBaseVelocityNotices, c.baseZ != 0.0f ? 1 : 0) << c.gravityScale << " " << c.baseZ;
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}

	// One interval of 0.1 s in the air: a falling entity takes both halves
	// (80) and moves with the first (-4); flying, swimming in water and deep
	// water hold it; the step-movement flag keeps it in place but not from
	// gaining speed.
	struct FallCase
	{
		const char *label;
		int flags;
		int waterLevel;
		float velocityZ;
		float dz;
	};
	const FallCase fallCases[] = {
		{"air", 0, 0, -80.0f, -4.0f},
		{"flying", FL_FLY, 0, 0.0f, 0.0f},
		{"swimming in water", FL_SWIM, 1, 0.0f, 0.0f},
		{"swimming flag out of water", FL_SWIM, 0, -80.0f, -4.0f},
		{"deep in water", 0, 2, 0.0f, 0.0f},
		{"ankle deep", 0, 1, -80.0f, -4.0f},
		{"step movement", FL_STEPMOVEMENT, 0, -80.0f, 0.0f},
	};
	for (const FallCase &c : fallCases)
	{
		CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, 100.0f), 0);
		entity->m_fFlags |= c.flags;
		entity->m_nWaterLevel = static_cast<uint8>(c.waterLevel);
		entity->StepRunInterval(0.1f);
		EXPECT_NEAR(entity->CurrentAbsVelocity().z, c.velocityZ, 1e-4f) << c.label;
		EXPECT_NEAR(entity->CurrentAbsOrigin().z, 100.0f + c.dz, 1e-4f) << c.label;
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}
}

// ---------------------------------------------------------------------------
// The clip move

TEST_F(StepMovementTest, ClipMoveAgainstWallsStepsAndSlopes)
{
	// Each mover starts clear of the surface and moves for 0.2 s.
	const float s = 0.70710678f;
	struct Case
	{
		const char *label;
		Vector origin;
		Vector velocity;
		int blocked;
		Vector velocityAfter;
		Vector normal;  // of the wall or step trace; zero: none
	};
	const Case cases[] = {
		// The step face head on: stopped at the face.
		{"step head on", Vector(170.0f, -800.0f, LIFT), Vector(100.0f, 0.0f, 0.0f), STEPMOVE_BLOCKED_WALL,
			Vector(0.0f, 0.0f, 0.0f), Vector(-1.0f, 0.0f, 0.0f)},
		// The step face at a slant: the part along the face is kept.
		{"step slanting", Vector(170.0f, -800.0f, LIFT), Vector(100.0f, 50.0f, 0.0f), STEPMOVE_BLOCKED_WALL,
			Vector(0.0f, 50.0f, 0.0f), Vector(-1.0f, 0.0f, 0.0f)},
		// The wall at 45 degrees: sliding along it.
		{"angled wall", Vector(-745.0f, -800.0f, LIFT), Vector(100.0f, 0.0f, 0.0f), STEPMOVE_BLOCKED_WALL,
			Vector(50.0f, 50.0f, 0.0f), Vector(-s, s, 0.0f)},
		// The 30-degree slope is a floor: the move turns up along it.
		{"slope", Vector(-830.0f, 800.0f, LIFT), Vector(200.0f, 0.0f, 0.0f), STEPMOVE_BLOCKED_FLOOR,
			Vector(150.0f, 0.0f, 86.60254f), Vector(0.0f, 0.0f, 0.0f)},
	};
	for (const Case &c : cases)
	{
		CStepProbe *entity = MakeMover(c.origin, 0);
		entity->SetAbsoluteVelocity(c.velocity);
		CTraceResult stepTrace;
		memset(static_cast<void *>(&stepTrace), 0, sizeof(stepTrace));

		const int blocked = PhysicsTryMove(entity, 0.2f, &stepTrace);

		EXPECT_EQ(blocked, c.blocked) << c.label;
		ExpectStepVectorNear(entity->CurrentAbsVelocity(), c.velocityAfter, 1e-2f, c.label);
		ExpectStepVectorNear(stepTrace.m_Plane.normal, c.normal, 1e-4f, c.label);
		if (c.blocked & STEPMOVE_BLOCKED_FLOOR)
		{
			EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld) << c.label;
		}
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}
}

TEST_F(StepMovementTest, ClipMoveEndsWhereTheSurfacesLetItGo)
{
	// Head on into the step face from 14 units away: stopped against it.
	CStepProbe *entity = MakeMover(Vector(170.0f, -800.0f, LIFT), 0);
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	PhysicsTryMove(entity, 0.2f, nullptr);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 184.0f, 0.05f);

	// Along the 45-degree wall: 13 units to the wall, then along it (how far
	// depends on the traces' rounding beside a surface they just stopped
	// at), staying against it: its box corner is DIST_EPSILON from the wall.
	CStepProbe *slider = MakeMover(Vector(-745.0f, -800.0f, LIFT), 0);
	slider->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	PhysicsTryMove(slider, 0.2f, nullptr);
	const Vector &end = slider->CurrentAbsOrigin();
	const float cornerToWall = ((end.y - 16.0f) - (end.x + 16.0f) + 100.0f) * 0.70710678f;
	EXPECT_NEAR(cornerToWall, DIST_EPSILON, 1e-3f);
	EXPECT_GT(end.y, -800.0f);
	EXPECT_LE(end.y, -796.5f + 1e-3f);
	EXPECT_EQ(end.z, LIFT);
}

TEST_F(StepMovementTest, MoverInACornerOfTwoWallsSlidesAlongTheirCrease)
{
	// Half a unit from both walls, falling into the corner: the first bump
	// reaches both walls at once and stops at one; the second, against the
	// other, gets nowhere, and no velocity clipped against one wall suits the
	// other, so it slides down the crease.
	CStepProbe *entity = MakeMover(Vector(583.5f, 483.5f, 40.0f), 0);
	entity->SetAbsoluteVelocity(Vector(100.0f, 100.0f, -100.0f));

	const int blocked = PhysicsTryMove(entity, 0.1f, nullptr);

	EXPECT_EQ(blocked, STEPMOVE_BLOCKED_WALL);
	ExpectStepVectorNear(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, -100.0f), 1e-3f);
	const float gap = 0.5f - DIST_EPSILON;
	ExpectStepVectorNear(entity->CurrentAbsOrigin(), Vector(583.5f + gap, 483.5f + gap, 30.0f), 1e-3f);
}

TEST_F(StepMovementTest, ThreePlanesWithoutAWayOutEndTheMoveKeepingTheVelocity)
{
	// The same against both walls and the ceiling, moving into all three:
	// after the first bump no move gets anywhere; the velocity is what the
	// last bump left (one of the three creases), not zero.
	CStepProbe *entity = MakeMover(Vector(583.5f, 483.5f, 127.5f), 0);
	entity->SetAbsoluteVelocity(Vector(100.0f, 100.0f, 100.0f));

	const int blocked = PhysicsTryMove(entity, 0.1f, nullptr);

	EXPECT_EQ(blocked, STEPMOVE_BLOCKED_WALL);
	const float gap = 0.5f - DIST_EPSILON;
	ExpectStepVectorNear(entity->CurrentAbsOrigin(), Vector(583.5f + gap, 483.5f + gap, 127.5f + gap), 1e-3f);
	const Vector &v = entity->CurrentAbsVelocity();
	EXPECT_NEAR(v.Length(), 100.0f, 1e-3f);
	const int axes = (v.x != 0.0f) + (v.y != 0.0f) + (v.z != 0.0f);
	EXPECT_EQ(axes, 1);
}

TEST_F(StepMovementTest, ClipMoveNeverTurnsBackInAnAcuteCorner)
{
	// Into the wall facing -x, then up along it into the slanted wall: clipped
	// against that one the velocity would point back against the way the
	// move began, so the mover stops there instead.
	CStepProbe *entity = MakeMover(Vector(-216.5f, 300.0f, LIFT), 0);
	entity->SetAbsoluteVelocity(Vector(100.0f, 60.0f, 0.0f));

	EXPECT_EQ(PhysicsTryMove(entity, 1.0f, nullptr), STEPMOVE_BLOCKED_WALL);

	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
	const Vector &end = entity->CurrentAbsOrigin();
	EXPECT_NEAR(end.x, -216.0f - DIST_EPSILON, 1e-3f);
	// Its box corner stands against the slanted wall.
	EXPECT_NEAR(160.0f - (0.6f * (end.x + 16.0f) + 0.8f * (end.y + 16.0f)), DIST_EPSILON, 1e-3f);
}

TEST_F(StepMovementTest, ClipMoveStartingInsideSolidIsStuck)
{
	CStepProbe *entity = MakeMover(Vector(300.0f, -800.0f, 0.0f), 0);  // inside the step
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));

	EXPECT_EQ(PhysicsTryMove(entity, 0.1f, nullptr), STEPMOVE_BLOCKED_STUCK);
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(300.0f, -800.0f, 0.0f));
}

TEST_F(StepMovementTest, LandingStandsOnTheFloorAndNotesWhen)
{
	// Falling at 100 from 10.5 units up for 0.2 s: the floor is reached
	// (DIST_EPSILON short of it) a little after 0.1 s into the move.
	CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, 10.5f), 0);
	entity->SetAbsoluteVelocity(Vector(30.0f, 0.0f, -100.0f));

	EXPECT_EQ(PhysicsTryMove(entity, 0.2f, nullptr), STEPMOVE_BLOCKED_FLOOR);

	const float fraction = (10.5f - DIST_EPSILON) / 20.0f;
	EXPECT_NEAR(entity->m_flGroundChangeTime, gpGlobals->m_flCurTime + 0.2f * fraction, 1e-4f);
	EXPECT_TRUE(entity->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
	ExpectStepVectorNear(entity->CurrentAbsVelocity(), Vector(30.0f, 0.0f, 0.0f), 1e-4f);
	ExpectStepVectorNear(entity->CurrentAbsOrigin(), Vector(6.0f, 0.0f, DIST_EPSILON), 1e-3f);

	// Landing again on the same ground leaves the time alone.
	const float noted = entity->m_flGroundChangeTime;
	SetTick(Tick() + 10);
	entity->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 5.5f));
	entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -100.0f));
	EXPECT_EQ(PhysicsTryMove(entity, 0.2f, nullptr), STEPMOVE_BLOCKED_FLOOR);
	EXPECT_EQ(entity->m_flGroundChangeTime, noted);
}

TEST_F(StepMovementTest, MoverRemovedByItsImpactStopsAtOnce)
{
	// Its touch function removes it at the step face: the move ends there,
	// its velocity not clipped.
	CStepProbe *entity = MakeMover(Vector(170.0f, -800.0f, LIFT), 0);
	entity->m_bRemoveOnTouch = true;
	entity->SetAbsoluteVelocity(Vector(100.0f, 50.0f, 0.0f));

	EXPECT_EQ(PhysicsTryMove(entity, 0.2f, nullptr), STEPMOVE_BLOCKED_WALL);

	EXPECT_EQ(entity->m_nTouches, 1);
	EXPECT_TRUE(entity->IsMarkedForDeletion());
	ExpectStepVectorNear(entity->CurrentAbsVelocity(), Vector(100.0f, 50.0f, 0.0f), 1e-4f);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 184.0f - DIST_EPSILON, 1e-3f);
}

class StepMovementWithoutWorldEntityTest : public StepMovementTest
{
protected:
	bool WantsWorld() const override { return false; }
};

TEST_F(StepMovementWithoutWorldEntityTest, HitWithoutEntityWarnsAndKeepsTheVelocity)
{
	CStepProbe *entity = MakeMover(Vector(170.0f, -800.0f, LIFT), 0);
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	CSpewCapture spew;

	EXPECT_EQ(PhysicsTryMove(entity, 0.2f, nullptr), STEPMOVE_BLOCKED_STUCK);

	EXPECT_EQ(spew.Text(SPEW_WARNING), "PhysicsTryMove: !trace.u.ent");
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(100.0f, 0.0f, 0.0f));
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 184.0f, 0.05f);
}

// ---------------------------------------------------------------------------
// Following the ground

TEST_F(StepMovementTest, WalkerFollowsTheGroundDownTheStep)
{
	// Walking off the top of the step: once no corner stands on it, the
	// walker falls the 18 units and stands on the floor, still walking.
	CStepProbe *entity = MakeMover(Vector(230.0f, -800.0f, 18.0f + LIFT), THINK_TICKS);
	Ground(entity);
	entity->m_flFriction = 0.0f;
	entity->SetAbsoluteVelocity(Vector(-200.0f, 0.0f, 0.0f));

	for (int n = 0; n < 6 * THINK_TICKS; n++)
	{
		if (n == 0)
			entity->MoveStepStepping();
		else
			RunTick(entity);
		const Vector &origin = entity->CurrentAbsOrigin();
		// Never below the floor, and on the step's height while a corner is
		// over it.
		EXPECT_GT(origin.z, 0.0f);
		if (origin.x + 16.0f > 200.0f)
		{
			EXPECT_NEAR(origin.z, 18.0f + LIFT, 1e-3f);
		}
	}
	EXPECT_EQ(entity->m_nThinks, 6);
	EXPECT_NEAR(entity->CurrentAbsOrigin().z, DIST_EPSILON, 1e-3f);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 230.0f - 200.0f * 0.6f, 1e-2f);
	ExpectStepVectorNear(entity->CurrentAbsVelocity(), Vector(-200.0f, 0.0f, 0.0f), 1e-3f);
	EXPECT_TRUE(entity->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
}

TEST_F(StepMovementTest, WalkerClimbsTheSlopeAlongItsSurface)
{
	// Walking into the 30-degree slope (a floor): the walk turns up along it
	// at (150, 0, 86.6) and the walker stays on it, its front bottom edge on
	// the surface, without falling.
	CStepProbe *entity = MakeMover(Vector(-830.0f, 800.0f, LIFT), THINK_TICKS);
	Ground(entity);
	entity->m_flFriction = 0.0f;
	entity->SetAbsoluteVelocity(Vector(200.0f, 0.0f, 0.0f));

	entity->MoveStepStepping();
	for (int n = 1; n < 5 * THINK_TICKS; n++)
		RunTick(entity);

	EXPECT_EQ(entity->m_nThinks, 5);
	const float tan30 = 0.57735027f;
	const Vector &origin = entity->CurrentAbsOrigin();
	EXPECT_GT(origin.z, 20.0f);
	EXPECT_NEAR(origin.z, (origin.x + 16.0f + 800.0f) * tan30, 0.1f);
	ExpectStepVectorNear(entity->CurrentAbsVelocity(), Vector(150.0f, 0.0f, 86.60254f), 1e-2f);
	EXPECT_TRUE(entity->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
}

TEST_F(StepMovementTest, GroundProbeUnderTheCorners)
{
	// Ground within one unit under any bottom corner is found; an AI
	// character probes through its own trace filter with the same result.
	struct Case
	{
		Vector origin;
		bool npc;
		bool grounded;
	};
	const Case cases[] = {
		{Vector(0.0f, 0.0f, 0.0f), false, true},        // on the floor
		{Vector(0.0f, 0.0f, 0.9f), false, true},        // less than a unit above it
		{Vector(0.0f, 0.0f, 1.5f), false, false},       // more
		{Vector(215.0f, -800.0f, 18.0f), false, true},  // one corner pair on the step
		{Vector(183.0f, -800.0f, 18.0f), false, false}, // off the step's edge
		{Vector(0.0f, 0.0f, 0.5f), true, true},
		{Vector(0.0f, 0.0f, 2.0f), true, false},
	};
	for (const Case &c : cases)
	{
		CStepProbe *entity = MakeMover(c.origin, 0);
		entity->m_bNpc = c.npc;
		entity->StepFindGroundUnderCorners();
		EXPECT_EQ((entity->m_fFlags & FL_ONGROUND) != 0, c.grounded) << c.origin.x << " " << c.origin.z;
		EXPECT_EQ(entity->m_hGroundEntity.Get(), c.grounded ? m_pWorld : nullptr);
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}
}

TEST_F(StepMovementTest, TheGroundProbeIsDrawnRedAndDepthTestedWhileVisualized)
{
	// The listen server's player at the origin, looking along +x, sees the
	// probe of a mover ahead of it.
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	ASSERT_NE(m_Context.Make<CBasePlayer>("player"), nullptr);

	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	const Vector origin(200.0f, 0.0f, 50.0f);  // in the air: no corner is on the ground
	for (bool npc : {false, true})
	{
		CStepProbe *entity = MakeMover(origin, 0);
		entity->m_bNpc = npc;
		entity->StepFindGroundUnderCorners();  // not visualized: nothing drawn
		r_visualizetraces.SetIntValue(1);
		entity->StepFindGroundUnderCorners();
		r_visualizetraces.SetIntValue(0);
	}
	debugoverlay = saved;

	// The engine-trace probe of the character that is not an AI draws one
	// depth-tested line per corner, raised 0.1; the AI's probe goes through
	// the trace helper, whose lines go through walls.
	ASSERT_EQ(overlay.m_Lines.size(), 8u);
	const Vector first = origin + Vector(HULL_MINS.x, HULL_MINS.y, HULL_MINS.z - 1.0f + 0.1f);
	EXPECT_EQ(overlay.m_Lines[0].from, first);
	EXPECT_EQ(overlay.m_Lines[0].to, first);
	for (size_t i = 0; i < overlay.m_Lines.size(); ++i)
	{
		const CRecordingOverlay::Line &line = overlay.m_Lines[i];
		EXPECT_EQ(line.r, 255);
		EXPECT_EQ(line.g, 0);
		EXPECT_EQ(line.b, 0);
		EXPECT_EQ(line.noDepthTest, i >= 4);
		EXPECT_EQ(line.duration, -1.0f);
	}
}

// ---------------------------------------------------------------------------
// The origin and angles sent to clients

TEST_F(StepMovementTest, WalkerSendsPositionsInterpolatedBetweenItsThinks)
{
	// Walking at 100 along x, turning at 100 degrees per second, thinking
	// every 0.1 s: the field jumps 10 units and 10 degrees at each think, the
	// proxies send 2 units and 2 degrees more each tick.
	CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
	Ground(entity);
	entity->m_flFriction = 0.0f;
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	entity->AssignAngularVelocity(QAngle(0.0f, 100.0f, 0.0f));

	entity->MoveStepStepping();
	for (int k = 0; k < 3 * THINK_TICKS; k++)
	{
		if (k > 0)
			RunTick(entity);
		const float field = 10.0f * (1 + k / THINK_TICKS);
		EXPECT_NEAR(entity->m_vecOrigin.x, field, 1e-3f) << k;
		ExpectStepVectorNear(SentOrigin(entity), Vector(2.0f * k, 0.0f, LIFT), 1e-3f, std::to_string(k));
		const QAngle sent = SentAngles(entity);
		EXPECT_NEAR(sent.y, 2.0f * k, 0.01f) << k;
		EXPECT_NEAR(sent.x, 0.0f, 0.01f) << k;
	}
	EXPECT_EQ(Record(entity)->m_nLastProcessTickCount, Tick());
}

TEST_F(StepMovementTest, StandingMoverSendsTheSameOriginEveryTick)
{
	CStepProbe *entity = MakeMover(Vector(5.0f, 6.0f, LIFT), THINK_TICKS);
	Ground(entity);
	entity->MoveStepStepping();
	for (int k = 0; k < 2 * THINK_TICKS; k++)
	{
		if (k > 0)
			RunTick(entity);
		EXPECT_EQ(SentOrigin(entity), Vector(5.0f, 6.0f, LIFT)) << k;
	}
	EXPECT_EQ(entity->m_nThinks, 2);
}

TEST_F(StepMovementTest, TeleportsAreSentAsTheyAre)
{
	// A think that moves the entity 42 units (420 units per second) is
	// interpolated; 420 units (4200 per second, above 4096) is a teleport.
	for (float jump : {42.0f, 420.0f})
	{
		CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
		Ground(entity);
		entity->m_OnThink = [jump](CStepProbe *self) {
			self->SetAbsoluteOrigin(self->CurrentAbsOrigin() + Vector(jump, 0.0f, 0.0f));
		};
		entity->MoveStepStepping();
		RunTick(entity);
		const Vector sent = SentOrigin(entity);
		if (jump < 100.0f)
			ExpectStepVectorNear(sent, Vector(jump / THINK_TICKS, 0.0f, LIFT), 1e-3f);
		else
			EXPECT_EQ(sent, entity->m_vecOrigin);
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}

	// Moved by other code between thinks: the field is sent until the next
	// think records a fresh step.
	CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
	Ground(entity);
	entity->MoveStepStepping();
	RunTick(entity);
	entity->SetAbsoluteOrigin(Vector(0.0f, 50.0f, LIFT));
	EXPECT_EQ(SentOrigin(entity), Vector(0.0f, 50.0f, LIFT));
	EXPECT_FALSE(Record(entity)->m_bOriginActive);
	for (int k = 1; k < THINK_TICKS; k++)
		RunTick(entity);
	EXPECT_TRUE(Record(entity)->m_bOriginActive);

	// A teleport starts the record afresh.
	const Vector there(-100.0f, 0.0f, LIFT);
	entity->TeleportTo(&there, nullptr, nullptr);
	EXPECT_EQ(SentOrigin(entity), there);
	EXPECT_EQ(Record(entity)->m_Current.m_nTickCount, 0);
}

TEST_F(StepMovementTest, NetworkOriginFollowsAPlannedDiscontinuity)
{
	// Steps recorded at ticks 10 (previous), 20 (current) and 30 (next), with
	// a planned jump at tick 24: before it the origin goes from the current
	// step to the jump, after it from the jump to the next step.
	CStepProbe *entity = MakeMover(Vector(30.0f, 0.0f, 0.0f), 0);
	StepSimulationData *record = Record(entity);
	ASSERT_NE(record, nullptr);
	record->m_bOriginActive = 1;
	record->m_Previous = {10, Vector(0.0f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)};
	record->m_Current = {20, Vector(10.0f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)};
	record->m_Next = {30, Vector(30.0f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)};
	ASSERT_TRUE(entity->RecordStepDiscontinuity(TickToTime(24), Vector(10.0f, 40.0f, 0.0f), QAngle(0, 0, 0)));
	EXPECT_EQ(record->m_Discontinuity.m_nTickCount, 24);

	struct Case
	{
		int tick;
		Vector expected;
	};
	const Case cases[] = {
		{20, Vector(10.0f, 0.0f, 0.0f)},  {22, Vector(10.0f, 20.0f, 0.0f)}, {24, Vector(10.0f, 40.0f, 0.0f)},
		{27, Vector(20.0f, 20.0f, 0.0f)}, {30, Vector(30.0f, 0.0f, 0.0f)},  {35, Vector(30.0f, 0.0f, 0.0f)},
		{15, Vector(10.0f, 0.0f, 0.0f)},
	};
	for (const Case &c : cases)
	{
		SetTick(c.tick);
		ExpectStepVectorNear(SentOrigin(entity), c.expected, 1e-4f, std::to_string(c.tick));
	}

	// A jump planned at or before the current step is ignored; so it is
	// without a previous step.
	record->m_Discontinuity.m_nTickCount = 20;
	SetTick(25);
	ExpectStepVectorNear(SentOrigin(entity), Vector(20.0f, 0.0f, 0.0f), 1e-4f);
	record->m_Discontinuity.m_nTickCount = 24;
	record->m_Previous.m_nTickCount = 0;
	ExpectStepVectorNear(SentOrigin(entity), Vector(20.0f, 0.0f, 0.0f), 1e-4f);

	// Only step movers with a record take discontinuities.
	entity->SetMoveKind(MOVETYPE_FLY);
	EXPECT_FALSE(entity->RecordStepDiscontinuity(TickToTime(26), Vector(0, 0, 0), QAngle(0, 0, 0)));
	EXPECT_EQ(record->m_Discontinuity.m_nTickCount, 24);
}

TEST_F(StepMovementTest, StepSplineCurvesThroughTheLastThreeSteps)
{
	step_spline.SetIntValue(1);
	ConVar &stepSpline = step_spline;

	CStepProbe *entity = MakeMover(Vector(10.0f, 10.0f, 0.0f), 0);
	entity->AssignLocalAngles(QAngle(0.0f, 90.0f, 0.0f));
	StepSimulationData *record = Record(entity);
	ASSERT_NE(record, nullptr);
	record->m_bOriginActive = 1;
	record->m_bAnglesActive = 1;
	Quaternion q0, q1, q2;
	AnglesToQuaternion(QAngle(0.0f, 0.0f, 0.0f), q0);
	AnglesToQuaternion(QAngle(0.0f, 45.0f, 0.0f), q1);
	AnglesToQuaternion(QAngle(0.0f, 90.0f, 0.0f), q2);
	record->m_Previous = {10, Vector(0.0f, 0.0f, 0.0f), q0};
	record->m_Current = {14, Vector(10.0f, 0.0f, 0.0f), q1};
	record->m_Next = {18, Vector(10.0f, 10.0f, 0.0f), q2};
	record->m_angNextRotation = QAngle(0.0f, 90.0f, 0.0f);

	// Halfway: the Hermite curve from (10, 0) to (10, 10) with tangents
	// (10, 0) and (0, 10) passes (11.25, 3.75); the same curve through the
	// rotations' components, normalised, turns 67.07 degrees (not the 67.5
	// of a slerp).
	SetTick(16);
	ExpectStepVectorNear(SentOrigin(entity), Vector(11.25f, 3.75f, 0.0f), 1e-4f);
	EXPECT_NEAR(SentAngles(entity).y, 67.074f, 0.01f);

	stepSpline.SetStringValue("0");
	ExpectStepVectorNear(SentOrigin(entity), Vector(10.0f, 5.0f, 0.0f), 1e-4f);
	step_spline.Revert();
	EXPECT_NEAR(SentAngles(entity).y, 67.5f, 0.01f);
}

TEST_F(StepMovementTest, TestFlagDecidesRecordAndSimulatedEveryTick)
{
	g_bTestStepSimulation = false;
	CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
	EXPECT_FALSE(entity->m_bSimulatedEveryTick);
	EXPECT_FALSE(entity->HasAttachedDataObject(DATAOBJECT_STEPSIMULATION));
	Ground(entity);
	entity->m_flFriction = 0.0f;
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));

	// Without a record the mover still moves at its think; the field is sent.
	entity->MoveStepStepping();
	EXPECT_EQ(entity->m_nThinks, 1);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 10.0f, 1e-3f);
	EXPECT_EQ(SentOrigin(entity), entity->m_vecOrigin);

	// Switched on: the next think creates the record and sets the flag.
	g_bTestStepSimulation = true;
	for (int k = 0; k < THINK_TICKS; k++)
		RunTick(entity);
	EXPECT_TRUE(entity->m_bSimulatedEveryTick);
	ASSERT_NE(Record(entity), nullptr);
	ExpectStepVectorNear(SentOrigin(entity), Vector(10.0f, 0.0f, LIFT), 1e-3f);

	// Switched off again: the proxies send the field at once, and becoming a
	// step mover again drops the record.
	g_bTestStepSimulation = false;
	EXPECT_EQ(SentOrigin(entity), entity->m_vecOrigin);
	entity->SetMoveKind(MOVETYPE_FLY);
	entity->SetMoveKind(MOVETYPE_STEP);
	EXPECT_FALSE(entity->HasAttachedDataObject(DATAOBJECT_STEPSIMULATION));
	EXPECT_FALSE(entity->m_bSimulatedEveryTick);
}

TEST_F(StepMovementTest, SimulationStepsTheMoverAndTakesTheTestFlagFromItsVariable)
{
	CStepProbe *entity = MakeMover(Vector(0.0f, 0.0f, LIFT), THINK_TICKS);
	Ground(entity);
	entity->m_flFriction = 0.0f;
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	entity->PhysicsSimulate();
	EXPECT_EQ(entity->m_nThinks, 1);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 10.0f, 1e-3f);
	ASSERT_NE(Record(entity), nullptr);

	// "sv_teststepsimulation" 0 reaches the flag with the next simulation
	// pass; the mover's next think drops its record.
	sv_teststepsimulation.SetStringValue("0");
	SimulateAllEntities(false);
	EXPECT_FALSE(g_bTestStepSimulation);
	for (int k = 0; k < THINK_TICKS; k++)
	{
		SetTick(Tick() + 1);
		entity->PhysicsSimulate();
	}
	EXPECT_EQ(entity->m_nThinks, 2);
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 20.0f, 1e-3f);
	EXPECT_FALSE(entity->HasAttachedDataObject(DATAOBJECT_STEPSIMULATION));
	EXPECT_FALSE(entity->m_bSimulatedEveryTick);

	sv_teststepsimulation.Revert();
	SimulateAllEntities(false);
	EXPECT_TRUE(g_bTestStepSimulation);
}

TEST_F(StepMovementTest, MoverFollowsItsPushedPhysicsShadowWhenAsked)
{
	// With "npc_vphysics" on, a shadow pushed more than a unit away takes
	// the entity along at its next think; a nearer one only when the entity
	// is stuck where it stands. The shadow is then told where the entity is.
	struct Case
	{
		const char *vphysics;
		Vector start;
		Vector shadow;
		Vector expected;
	};
	const Case cases[] = {
		{"1", Vector(0.0f, 0.0f, LIFT), Vector(40.0f, 0.0f, LIFT), Vector(40.0f, 0.0f, LIFT)},
		{"1", Vector(0.0f, 0.0f, LIFT), Vector(0.5f, 0.0f, LIFT), Vector(0.0f, 0.0f, LIFT)},
		{"1", Vector(300.0f, -800.0f, 0.0f), Vector(300.5f, -800.0f, 0.0f), Vector(300.5f, -800.0f, 0.0f)},
		{"0", Vector(0.0f, 0.0f, LIFT), Vector(40.0f, 0.0f, LIFT), Vector(0.0f, 0.0f, LIFT)},
	};
	for (const Case &c : cases)
	{
		npc_vphysics.SetStringValue(c.vphysics);
		CShadowObject shadow;
		shadow.m_vecShadow = c.shadow;
		CStepProbe *entity = MakeMover(c.start, THINK_TICKS);
		entity->StepFindGroundUnderCorners();
		entity->m_pPhysicsObject = &shadow;

		entity->MoveStepStepping();

		ExpectStepVectorNear(entity->CurrentAbsOrigin(), c.expected, 1e-3f, c.vphysics);
		if (entity->CurrentAbsOrigin() != c.start)
		{
			ASSERT_EQ(shadow.m_Updates.size(), 1u);
			ExpectStepVectorNear(shadow.m_Updates[0], c.expected, 1e-3f);
			EXPECT_NEAR(shadow.m_flLastUpdateTime, 0.1f, 1e-4f);
		}
		else
		{
			EXPECT_TRUE(shadow.m_Updates.empty());
		}
		entity->m_pPhysicsObject = nullptr;
		UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
	}
}
