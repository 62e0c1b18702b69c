// Movement by move type: the integrator's numbers (clips, clamps, gravity,
// bounce and slide), water crossings, the per-tick step and its hand-over
// rules, moved through a real world (a floor, a wall at 45 degrees, a pool of
// water and one of slime).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "entitytest.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/entitysimulation.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/predictionsystem.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
// The floor's top is z = 0. The wall is the half-space x - y >= 200 (its
// face looks towards -x +y). The water pool fills x, y in [-400, -200] up to
// z = 100, the slime pool x in [-400, -200], y in [200, 400] up to z = 100.
const char *const kMap =
	"box -512 -512 -64 512 512 0\n"
	"brush\n"
	"  plane -1 1 0 -200\n"
	"  plane 1 0 0 512\n"
	"  plane 0 -1 0 512\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 0 1 256\n"
	"end\n"
	"box -400 -400 0 -200 -200 100 contents water\n"
	"box -400 200 0 -200 400 100 contents slime\n";

const Vector kMins(-4.0f, -4.0f, 0.0f);
const Vector kMaxs(4.0f, 4.0f, 8.0f);

// Records the engine's notices of moved solids and triggers.
class CMoveEngine : public CFakeEngine
{
public:
	void SolidMoved(ServerEdict *edict, ICollideable *collideable, const Vector *previousOrigin,
		bool testSurroundingBoundsOnly) override
	{
		m_SolidMoves.push_back({IndexOfEdict(edict), previousOrigin ? *previousOrigin : Vector(-1.0f, -1.0f, -1.0f)});
	}
	void TriggerMoved(ServerEdict *edict, bool testSurroundingBoundsOnly) override
	{
		m_TriggerMoves.push_back(IndexOfEdict(edict));
	}

	std::vector<std::pair<int, Vector>> m_SolidMoves;
	std::vector<int> m_TriggerMoves;
};

// Every surface has the friction and elasticity the test sets.
class CMovementSurfaceProps : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *fileName, const char *text) override { return 0; }
	int SurfacePropCount() const override { return 1; }
	int GetSurfaceIndex(const char *name) const override { return 0; }
	const char *GetPropName(int index) const override { return "default"; }
	void GetPhysicsProperties(int index, float *density, float *thickness, float *friction,
		float *elasticity) const override
	{
		if (density)
			*density = 2000.0f;
		if (thickness)
			*thickness = 0.0f;
		if (friction)
			*friction = m_flFriction;
		if (elasticity)
			*elasticity = m_flElasticity;
	}

	float m_flFriction = 1.0f;
	float m_flElasticity = 1.0f;
};

// A conveyor: gives what stands on it its ground velocity.
class CConveyor : public CBaseEntity
{
public:
	Vector GetGroundVelocityForRiders() override { return m_vecBelt; }
	Vector m_vecBelt = Vector(0.0f, 0.0f, 0.0f);
};

// A physics object that records the shadow targets it is given.
class CShadowRecorder final : public CNullPhysicsObject
{
public:
	void GetPosition(Vector *origin, QAngle *angles) const override {}
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override {}
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override {}
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override { return false; }
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override { return false; }
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override {}
	void UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset) override
	{
		m_Updates.push_back({origin, angles, tempDisableGravity, timeOffset});
	}

	struct Update
	{
		Vector origin;
		QAngle angles;
		bool gravityOff;
		float time;
	};
	std::vector<Update> m_Updates;
};

// A server-only entity that counts its thinks.
class CThinkCounter : public CBaseEntity
{
public:
	CThinkCounter() : CBaseEntity(true) {}
	void CountThink() { ++m_nThinks; }
	int m_nThinks = 0;
};

// Counts its custom steps and moves by what the test sets.
class CCustomMover : public CBaseEntity
{
public:
	void CustomPhysicsStep(Vector &origin, Vector &velocity, QAngle &angles, QAngle &angularVelocity) override
	{
		++m_nSteps;
		origin = origin + m_vecStep;
	}
	int m_nSteps = 0;
	Vector m_vecStep = Vector(0.0f, 0.0f, 0.0f);
};

class MoveTypeTest : public EntityTest<CMoveEngine>
{
protected:
	void SetUp() override
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flFrameTime = 0.015f;
		globals.m_nTickCount = 100;
		globals.m_flCurTime = 1.5f;
		globals.m_nMaxClients = 1;
		EntityListSystem()->OnLevelLoadBeforeEntities();

		// The world entity, so that traces that hit the map report it.
		m_Context.ReserveEdict(0);
		m_pWorld = Make<CBaseEntity>("worldspawn");
		m_pWorld->CollisionProp()->SetSolidKind(SOLID_BSP);

		m_pMap = std::make_unique<CTestWorld>(kMap);
		ASSERT_EQ(m_pMap->Problems(), 0);
		m_pSavedProps = g_pSurfaceProps;
		g_pSurfaceProps = &m_Props;
		m_SavedServices = g_EntityCoreServices;
		m_Engine.AddSoundScript("BaseEntity.EnterWater", {"enter.wav"});
		m_Engine.AddSoundScript("BaseEntity.ExitWater", {"exit.wav"});
		sv_gravity.SetStringValue("800");
		sv_maxvelocity.SetStringValue("3500");
	}

	void TearDown() override
	{
		m_Context.RemoveEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		m_pMap.reset();
		ExpectNoLeftovers();
		g_pSurfaceProps = m_pSavedProps;
		g_EntityCoreServices = m_SavedServices;
		sv_gravity.SetStringValue("800");
		sv_maxvelocity.SetStringValue("3500");
	}

	template <class T>
	T *Make(const char *classname)
	{
		return m_Context.Make<T>(classname);
	}

	// A solid box of move type and collide mode at the origin, simulated
	// every tick.
	template <class T = CBaseEntity>
	T *MakeMover(int moveType, int moveCollide, const Vector &origin, const char *classname = "test_mover")
	{
		T *entity = Make<T>(classname);
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(kMins, kMaxs);
		// Changing the move type puts it on the simulation list.
		entity->SetMoveKind(moveType, moveCollide);
		entity->SetAbsoluteOrigin(origin);
		return entity;
	}

	void SetFrameTime(float seconds) { m_Engine.Globals().m_flFrameTime = seconds; }

	void NextTick()
	{
		CEngineGlobals &globals = m_Engine.Globals();
		++globals.m_nTickCount;
		globals.m_flCurTime += globals.m_flIntervalPerTick;
	}

	// One tick of the whole simulation, then the clock moves on.
	void Tick()
	{
		SimulateAllEntities(true);
		NextTick();
	}

	// The trace of a straight-down sweep of the entity by distance.
	CTraceResult SweepDown(CBaseEntity *entity, float distance)
	{
		CTraceResult trace;
		entity->SweepMove(Vector(0.0f, 0.0f, -distance), trace);
		return trace;
	}

	CBaseEntity *m_pWorld = nullptr;
	std::unique_ptr<CTestWorld> m_pMap;
	CMovementSurfaceProps m_Props;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	EntityCoreServices m_SavedServices{};
};

// ---------------------------------------------------------------------------
// Numbers.

TEST(MoveTypeMathTest, ClipVelocityToPlaneRemovesThePartIntoTheSurface)
{
	const float r = std::sqrt(0.5f);
	struct Case
	{
		Vector in, normal;
		float overbounce;
		Vector out;
		int blocked;
	} cases[] = {
		// A floor stops the fall, or reflects it with overbounce 2.
		{{10.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, 1.0f, {10.0f, 0.0f, 0.0f}, 1},
		{{10.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, 2.0f, {10.0f, 0.0f, 100.0f}, 1},
		// A wall (normal z exactly 0); components that end up within 0.1 of
		// 0 become 0.
		{{-50.0f, 5.0f, 0.05f}, {1.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 5.0f, 0.0f}, 2},
		{{100.0f, 0.0f, 0.0f}, {-r, r, 0.0f}, 1.0f, {50.0f, 50.0f, 0.0f}, 2},
		// A ceiling blocks neither way.
		{{0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, 1.0f, {0.0f, 0.0f, 0.0f}, 0},
	};
	for (const Case &c : cases)
	{
		Vector out;
		EXPECT_EQ(ClipVelocityToPlane(c.in, c.normal, out, c.overbounce), c.blocked);
		EXPECT_NEAR(out.x, c.out.x, 1e-3f);
		EXPECT_NEAR(out.y, c.out.y, 1e-3f);
		EXPECT_NEAR(out.z, c.out.z, 1e-3f);
	}
}

TEST_F(MoveTypeTest, EffectiveGravityScalesWorldGravityAndAZeroScaleMeansOne)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(0.0f, 0.0f, 100.0f));
	struct Case
	{
		const char *gravity;
		float scale;
		float expected;
	} cases[] = {
		{"800", 0.0f, 800.0f},
		{"800", 1.0f, 800.0f},
		{"800", 0.5f, 400.0f},
		{"600", 0.0f, 600.0f},
		{"600", 2.0f, 1200.0f},
	};
	for (const Case &c : cases)
	{
		sv_gravity.SetStringValue(c.gravity);
		entity->m_flGravity = c.scale;
		EXPECT_FLOAT_EQ(EffectiveGravity(entity), c.expected) << c.gravity << " x " << c.scale;
	}
}

TEST_F(MoveTypeTest, GravityMoveAveragesTheVerticalSpeedAndUsesUpTheBaseVelocity)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(0.0f, 0.0f, 100.0f));
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	entity->m_vecBaseVelocity = Vector(0.0f, 20.0f, 40.0f);

	// In the air: new vz = 0 - 800 x 0.015 = -12; move z = (40 + (0 - 12) / 2) x 0.015.
	Vector move;
	entity->ComputeGravityMove(move);
	EXPECT_FLOAT_EQ(move.x, 1.5f);
	EXPECT_FLOAT_EQ(move.y, 0.3f);
	EXPECT_NEAR(move.z, 0.51f, 1e-5f);
	EXPECT_FLOAT_EQ(entity->CurrentAbsVelocity().z, -12.0f);
	EXPECT_EQ(entity->m_vecBaseVelocity, Vector(0.0f, 20.0f, 0.0f));

	// On the ground only the base velocity moves it up or down; nothing changes.
	entity->m_vecBaseVelocity = Vector(0.0f, 0.0f, 40.0f);
	entity->AddEntityFlags(FL_ONGROUND);
	entity->ComputeGravityMove(move);
	EXPECT_FLOAT_EQ(move.z, 0.6f);
	EXPECT_FLOAT_EQ(entity->CurrentAbsVelocity().z, -12.0f);
	EXPECT_EQ(entity->m_vecBaseVelocity, Vector(0.0f, 0.0f, 40.0f));
}

TEST_F(MoveTypeTest, SanitizeMotionClampsSpeedsAndZeroesWhatIsNotANumberWithOneMessageEach)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case
	{
		Vector velocity, origin;
		Vector velocityOut, originOut;
		int velocityMessages, originMessages;
	} cases[] = {
		{{5000.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {3500.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, 0, 0},
		{{0.0f, -9000.0f, 3500.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, -3500.0f, 3500.0f}, {1.0f, 2.0f, 3.0f}, 0, 0},
		{{nan, 10.0f, inf}, {1.0f, 2.0f, 3.0f}, {0.0f, 10.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, 2, 0},
		{{10.0f, 0.0f, 0.0f}, {nan, 2.0f, -inf}, {10.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 0, 2},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 0.0f, 50.0f));
		entity->m_vecOrigin = c.origin;
		entity->m_vecVelocity = c.velocity;
		entity->m_iEFlags |= EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_ABSVELOCITY;
		CSpewCapture spew;
		entity->SanitizeMotion();
		EXPECT_EQ(entity->CurrentAbsVelocity(), c.velocityOut);
		EXPECT_EQ(entity->CurrentAbsOrigin(), c.originOut);
		EXPECT_EQ(entity->GetLocalOrigin(), c.originOut);
		std::string expected;
		for (int i = 0; i < c.velocityMessages; ++i)
			expected += "Got a NaN velocity on test_mover\n";
		for (int i = 0; i < c.originMessages; ++i)
			expected += "Got a NaN origin on test_mover\n";
		EXPECT_EQ(spew.Text(), expected);
	}
}

// ---------------------------------------------------------------------------
// Hits.

TEST_F(MoveTypeTest, BounceReflectsBySurfaceAndEntityElasticityAndRestsBelowThirtyUnitsASecond)
{
	// Surface 0.5 x entity 0.5: a bounce keeps a quarter of the speed.
	m_Props.m_flElasticity = 0.5f;
	struct Case
	{
		float frameTime;
		float fallSpeed;
		float upAfter;  // 0: at rest on the floor
	} cases[] = {
		{0.015f, 200.0f, 50.0f},
		{0.015f, 100.0f, 0.0f},   // 25 < 30: rests
		{0.1f, 200.0f, 0.0f},     // 50 < 800 x 0.1 counts as resting
	};
	for (const Case &c : cases)
	{
		SetFrameTime(c.frameTime);
		CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 1, Vector(0.0f, 0.0f, 2.0f));
		entity->StoreElasticity(0.5f);
		entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -c.fallSpeed));
		CTraceResult trace = SweepDown(entity, 4.0f);
		ASSERT_LT(trace.m_flFraction, 1.0f);
		ASSERT_EQ(trace.m_pEnt, m_pWorld);
		const float hitZ = trace.m_vecEnd.z;
		const float frameLeft = (1.0f - trace.m_flFraction) * c.frameTime;
		Vector move(0.0f, 0.0f, -4.0f);
		entity->ResolveFlyHit(trace, move);
		EXPECT_NEAR(entity->CurrentAbsVelocity().z, c.upAfter, 1e-3f) << c.frameTime << " " << c.fallSpeed;
		if (c.upAfter == 0.0f)
		{
			EXPECT_NE(entity->m_fFlags & FL_ONGROUND, 0);
			EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
			EXPECT_NEAR(entity->CurrentAbsOrigin().z, 0.0f, 0.1f);
		}
		else
		{
			// It went on upwards for the rest of the frame.
			EXPECT_EQ(entity->m_fFlags & FL_ONGROUND, 0);
			EXPECT_NEAR(entity->CurrentAbsOrigin().z, hitZ + c.upAfter * frameLeft, 1e-4f);
		}
		UTIL_RemoveEntity(entity);
	}
}

TEST_F(MoveTypeTest, BounceElasticityIsCappedAtNineTenthsAndRaisedToTheMinimum)
{
	struct Case
	{
		float surface, entity, minimum;
		float expectedFactor;
	} cases[] = {
		{1.0f, 2.0f, 0.0f, 0.9f},
		{0.5f, 0.5f, 0.0f, 0.25f},
		{0.1f, 0.1f, 0.6f, 0.6f},
		{0.1f, 0.1f, 1.5f, 0.9f},   // the minimum itself is capped
	};
	for (const Case &c : cases)
	{
		m_Props.m_flElasticity = c.surface;
		CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 1, Vector(0.0f, 0.0f, 2.0f));
		entity->StoreElasticity(c.entity);
		entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -1000.0f));
		CTraceResult trace = SweepDown(entity, 4.0f);
		Vector velocity(0.0f, 0.0f, 0.0f);
		entity->ResolveFlyHitBounce(trace, velocity, c.minimum);
		EXPECT_NEAR(entity->CurrentAbsVelocity().z, 1000.0f * c.expectedFactor, 0.05f);
		UTIL_RemoveEntity(entity);
	}
}

TEST_F(MoveTypeTest, SlideKeepsTheSpeedAlongAFloorScaledByFrictionAndAlongAWall)
{
	m_Props.m_flFriction = 0.5f;
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(0.0f, 0.0f, 2.0f));
	entity->SetAbsoluteVelocity(Vector(300.0f, 0.0f, -50.0f));
	CTraceResult trace = SweepDown(entity, 4.0f);
	const float fraction = trace.m_flFraction;
	Vector move(0.0f, 0.0f, -4.0f);
	entity->ResolveFlyHit(trace, move);
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(300.0f, 0.0f, 0.0f));
	// The rest of the frame along the floor, times the surface friction.
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 300.0f * (1.0f - fraction) * 0.015f * 0.5f, 1e-3f);

	// Slow sliding stops and stands on the floor.
	CBaseEntity *slow = MakeMover(MOVETYPE_FLYGRAVITY, 3, Vector(50.0f, 50.0f, 2.0f));
	slow->SetAbsoluteVelocity(Vector(20.0f, 0.0f, -50.0f));
	trace = SweepDown(slow, 4.0f);
	slow->ResolveFlyHit(trace, move);
	EXPECT_EQ(slow->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(slow->m_hGroundEntity.Get(), m_pWorld);

	// Flying into the angled wall leaves the velocity along the wall.
	CBaseEntity *flyer = MakeMover(MOVETYPE_FLY, 0, Vector(150.0f, -30.0f, 50.0f));
	flyer->SetAbsoluteVelocity(Vector(1000.0f, 0.0f, 0.0f));
	for (int i = 0; i < 10; ++i)
		Tick();
	const Vector v = flyer->CurrentAbsVelocity();
	EXPECT_NEAR(v.x, 500.0f, 1.0f);
	EXPECT_NEAR(v.y, 500.0f, 1.0f);
	const Vector at = flyer->CurrentAbsOrigin();
	EXPECT_LE(at.x + kMaxs.x - (at.y + kMins.y), 200.5f);   // never inside the wall
	EXPECT_GT(at.y, -30.0f);                               // slid along it
}

TEST_F(MoveTypeTest, CustomCollisionOnlyDropsTheVerticalSpeedOfARestingHitAndStandsOnFloors)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 2, Vector(0.0f, 0.0f, 2.0f));
	entity->SetAbsoluteVelocity(Vector(80.0f, 0.0f, -5.0f));
	CTraceResult trace = SweepDown(entity, 4.0f);
	Vector move(0.0f, 0.0f, -4.0f);
	entity->ResolveFlyHit(trace, move);
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(80.0f, 0.0f, 0.0f));
	EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
}

// ---------------------------------------------------------------------------
// Whole ticks.

TEST_F(MoveTypeTest, FallingEntityLandsAndStaysAtRest)
{
	for (int collide : {0, 1})
	{
		m_Props.m_flElasticity = 0.5f;
		CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, collide, Vector(0.0f, 0.0f, 100.0f));
		entity->StoreElasticity(0.5f);
		int ticks = 0;
		while (!(entity->m_fFlags & FL_ONGROUND) && ticks < 400)
		{
			Tick();
			++ticks;
		}
		ASSERT_LT(ticks, 400) << "collide mode " << collide;
		EXPECT_NEAR(entity->CurrentAbsOrigin().z, 0.0f, 0.1f);
		EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
		const Vector rest = entity->CurrentAbsOrigin();
		for (int i = 0; i < 20; ++i)
			Tick();
		EXPECT_EQ(entity->CurrentAbsOrigin(), rest);
		EXPECT_NE(entity->m_fFlags & FL_ONGROUND, 0);
		UTIL_RemoveEntity(entity);
	}
}

TEST_F(MoveTypeTest, EntityStuckInTheFloorLiesThereAtRestWithoutFurtherSweeps)
{
	// Thrown from a point whose box reaches 2 units into the floor (as a
	// weapon dropped from a dead player's eye): the sweep is all-solid.
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(10.0f, 0.0f, -2.0f));
	entity->SetAbsoluteVelocity(Vector(100.0f, 20.0f, 50.0f));
	Tick();
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(10.0f, 0.0f, -2.0f));
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(entity->m_hGroundEntity.Get(), m_pWorld);
	EXPECT_NE(entity->m_fFlags & FL_ONGROUND, 0);
	m_Engine.m_SolidMoves.clear();
	for (int i = 0; i < 10; ++i)
		Tick();
	EXPECT_TRUE(m_Engine.m_SolidMoves.empty()) << "a resting entity is swept again";
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(10.0f, 0.0f, -2.0f));
}

TEST_F(MoveTypeTest, BouncingEntityLosesSpeedByElasticityAtEachBounce)
{
	m_Props.m_flElasticity = 0.8f;
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 1, Vector(0.0f, 0.0f, 200.0f));
	entity->StoreElasticity(1.0f);
	std::vector<float> impacts, rebounds;
	float previous = 0.0f;
	for (int i = 0; i < 1000 && !(entity->m_fFlags & FL_ONGROUND); ++i)
	{
		Tick();
		const float vz = entity->CurrentAbsVelocity().z;
		if (previous < 0.0f && vz > 0.0f)
		{
			impacts.push_back(-previous);
			rebounds.push_back(vz);
		}
		previous = vz;
	}
	ASSERT_GE(rebounds.size(), 3u);
	for (size_t i = 0; i < rebounds.size(); ++i)
	{
		// Each rebound keeps 0.8 of the speed it hit with (gravity changes
		// the speed by at most one frame's worth, 12, around the hit).
		EXPECT_NEAR(rebounds[i], impacts[i] * 0.8f, 0.8f * 12.0f + 0.5f) << "bounce " << i;
		if (i > 0)
		{
			EXPECT_LT(rebounds[i], rebounds[i - 1]);
		}
	}
	EXPECT_NE(entity->m_fFlags & FL_ONGROUND, 0);
}

TEST_F(MoveTypeTest, FlyingFlagMakesFlyWithGravityMoveInAStraightLine)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(0.0f, 0.0f, 100.0f));
	entity->AddEntityFlags(FL_FLY);
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	for (int i = 0; i < 10; ++i)
		Tick();
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 15.0f, 1e-3f);
	EXPECT_FLOAT_EQ(entity->CurrentAbsOrigin().z, 100.0f);
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(100.0f, 0.0f, 0.0f));
}

TEST_F(MoveTypeTest, NotANumberOriginAndVelocityAreReportedAndResetDuringTheStep)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	CBaseEntity *entity = MakeMover(MOVETYPE_FLY, 0, Vector(10.0f, 20.0f, 30.0f));
	entity->m_vecOrigin = Vector(nan, 20.0f, 30.0f);
	entity->m_vecVelocity = Vector(0.0f, nan, 0.0f);
	entity->m_iEFlags |= EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_ABSVELOCITY;
	CSpewCapture spew;
	Tick();
	// Axis by axis: x has the bad origin, y the bad velocity.
	EXPECT_EQ(spew.Text(), "Got a NaN origin on test_mover\nGot a NaN velocity on test_mover\n");
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(0.0f, 20.0f, 30.0f));
	EXPECT_EQ(entity->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(MoveTypeTest, FiniteInputNeverProducesAPositionThatIsNotANumber)
{
	std::mt19937 random(12345);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	auto big = [&](float scale) { return unit(random) * scale; };
	std::vector<CBaseEntity *> movers;
	for (int i = 0; i < 40; ++i)
	{
		const int collide = i % 4;
		const int moveType = (i % 3 == 0) ? MOVETYPE_FLY : MOVETYPE_FLYGRAVITY;
		CBaseEntity *entity = MakeMover(moveType, collide, Vector(big(300.0f), big(300.0f), 150.0f + big(100.0f)));
		entity->SetAbsoluteVelocity(Vector(big(1e30f), big(1e6f), big(3e38f)));
		entity->m_vecBaseVelocity = Vector(big(3e38f), big(3e38f), big(1e4f));
		entity->m_flGravity = (i % 5 == 0) ? 3e38f : big(10.0f);
		entity->StoreElasticity(std::fabs(big(5.0f)));
		movers.push_back(entity);
	}
	CSpewCapture spew;
	for (int tick = 0; tick < 200; ++tick)
	{
		Tick();
		for (CBaseEntity *entity : movers)
			ASSERT_TRUE(IsFinite(entity->CurrentAbsOrigin())) << "tick " << tick;
	}
}

TEST_F(MoveTypeTest, AMoveThatOverflowsLeavesThePositionAFiniteNumber)
{
	// A trace service that sweeps whatever it is given (the fake engine's
	// goes the whole way unhindered).
	IEngineTrace *worldTrace = enginetrace;
	enginetrace = &m_Engine;
	CSpewCapture spew;
	// Gravity scaled past the float range: the fall speed overflows.
	CBaseEntity *heavy = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(0.0f, 0.0f, 100.0f));
	heavy->m_flGravity = 3e38f;
	Tick();
	EXPECT_EQ(heavy->CurrentAbsOrigin(), Vector(0.0f, 0.0f, 100.0f));
	EXPECT_EQ(heavy->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));

	// A huge base velocity: the bounce's push for the rest of the frame
	// overflows after the motion was checked.
	CBaseEntity *carried = MakeMover(MOVETYPE_FLYGRAVITY, 1, Vector(0.0f, 0.0f, 2.0f));
	carried->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -200.0f));
	carried->m_vecBaseVelocity = Vector(1e38f, 0.0f, 0.0f);
	carried->MoveStepFly();
	EXPECT_TRUE(IsFinite(carried->CurrentAbsOrigin()));
	enginetrace = worldTrace;
}

TEST_F(MoveTypeTest, AnEntityAskedTwiceInATickMovesOnce)
{
	CBaseEntity *parent = MakeMover(MOVETYPE_NOCLIP, 0, Vector(0.0f, 0.0f, 100.0f));
	parent->AssignLocalVelocity(Vector(100.0f, 0.0f, 0.0f));
	CBaseEntity *child = MakeMover(MOVETYPE_NOCLIP, 0, Vector(0.0f, 0.0f, 120.0f));
	child->AttachToParent(parent, -1);
	// The child's step runs the parent's first; the list asks again.
	child->PhysicsSimulate();
	EXPECT_FLOAT_EQ(parent->CurrentAbsOrigin().x, 1.5f);
	Tick();
	EXPECT_FLOAT_EQ(parent->CurrentAbsOrigin().x, 1.5f);
	Tick();
	EXPECT_FLOAT_EQ(parent->CurrentAbsOrigin().x, 3.0f);
	EXPECT_FLOAT_EQ(child->CurrentAbsOrigin().x, 3.0f);
}

TEST_F(MoveTypeTest, SweepTellsTheEngineWhatMovedAndAsksForATouchCheck)
{
	CBaseEntity *solid = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 0.0f, 50.0f));
	CBaseEntity *trigger = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 100.0f, 50.0f));
	trigger->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID | FSOLID_TRIGGER);
	CBaseEntity *ghost = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 200.0f, 50.0f));
	ghost->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID);
	CBaseEntity *brush = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 300.0f, 50.0f), "test_brush");
	brush->CollisionProp()->SetSolidKind(SOLID_BSP);
	for (CBaseEntity *entity : {solid, trigger, ghost, brush})
		entity->RemoveEngineFlags(EFL_CHECK_UNTOUCH);

	CSpewCapture spew;
	CTraceResult trace;
	for (CBaseEntity *entity : {solid, trigger, ghost, brush})
		entity->SweepMove(Vector(0.0f, 0.0f, 10.0f), trace);
	ASSERT_EQ(m_Engine.m_SolidMoves.size(), 1u);
	EXPECT_EQ(m_Engine.m_SolidMoves[0].first, solid->EntityIndex());
	EXPECT_EQ(m_Engine.m_SolidMoves[0].second, Vector(0.0f, 0.0f, 50.0f));
	EXPECT_EQ(m_Engine.m_TriggerMoves, std::vector<int>{trigger->EntityIndex()});
	EXPECT_NE(solid->GetEngineFlags() & EFL_CHECK_UNTOUCH, 0);
	EXPECT_NE(trigger->GetEngineFlags() & EFL_CHECK_UNTOUCH, 0);
	EXPECT_EQ(ghost->GetEngineFlags() & EFL_CHECK_UNTOUCH, 0);
	// A brush entity without a model is only reported.
	EXPECT_EQ(brush->GetEngineFlags() & EFL_CHECK_UNTOUCH, 0);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Inserted test_brush with no model\n");
	// Everything moved, the not-solid ones included.
	EXPECT_FLOAT_EQ(ghost->CurrentAbsOrigin().z, 60.0f);
}

TEST_F(MoveTypeTest, PhysicsShadowFollowsTheEntityOverTheFrame)
{
	const QAngle turned(0.0f, 45.0f, 0.0f);
	struct Case
	{
		int moveType;
		SolidType_t solid;
		bool keepsAngles;
	} cases[] = {
		{MOVETYPE_NONE, SOLID_BBOX, false},
		{MOVETYPE_NONE, SOLID_VPHYSICS, true},
		{MOVETYPE_FLY, SOLID_VPHYSICS, false},   // a fly move always sends zero angles
	};
	for (const Case &c : cases)
	{
		CBaseEntity *carrier = MakeMover(MOVETYPE_NONE, 0, Vector(0.0f, 0.0f, 50.0f));
		CBaseEntity *entity = MakeMover(c.moveType, 0, Vector(0.0f, 0.0f, 50.0f));
		entity->CollisionProp()->SetSolidKind(c.solid);
		entity->SetAbsoluteAngles(turned);
		entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
		if (c.moveType == MOVETYPE_NONE)
			entity->AttachToParent(carrier, -1);   // move type none steps only with a parent
		CShadowRecorder shadow;
		entity->m_pPhysicsObject = &shadow;
		// (Move type none is not on the simulation list by itself.)
		SimulateOneEntity(entity);
		ASSERT_EQ(shadow.m_Updates.size(), 1u);
		EXPECT_EQ(shadow.m_Updates[0].origin, entity->CurrentAbsOrigin());
		EXPECT_EQ(shadow.m_Updates[0].angles, c.keepsAngles ? turned : QAngle(0.0f, 0.0f, 0.0f));
		EXPECT_TRUE(shadow.m_Updates[0].gravityOff);
		EXPECT_FLOAT_EQ(shadow.m_Updates[0].time, 0.015f);
		entity->m_pPhysicsObject = nullptr;
		UTIL_RemoveEntity(entity);
		UTIL_RemoveEntity(carrier);
	}
}

TEST_F(MoveTypeTest, PushingAChildWarnsAndANotSolidChildMovesTheWholeWay)
{
	CBaseEntity *carrier = MakeMover(MOVETYPE_NONE, 0, Vector(0.0f, 0.0f, 50.0f));
	CBaseEntity *child = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 0.0f, 60.0f));
	child->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID);
	child->AttachToParent(carrier, -1);
	CSpewCapture spew;
	CTraceResult trace;
	// Nothing is traced for it, and it goes where it was pushed (through
	// the floor), not to the world's origin.
	child->SweepMove(Vector(10.0f, 0.0f, -100.0f), trace);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "pushing entity (test_mover) that has m_pMoveParent!\n");
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_EQ(trace.m_pEnt, nullptr);
	EXPECT_EQ(child->CurrentAbsOrigin(), Vector(10.0f, 0.0f, -40.0f));
	EXPECT_EQ(child->GetLocalOrigin(), Vector(10.0f, 0.0f, -90.0f));
}

TEST_F(MoveTypeTest, NoclipMovesWithoutTracesAndTurnsByItsAngularVelocity)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_NOCLIP, 0, Vector(0.0f, 0.0f, 10.0f));
	entity->AssignLocalVelocity(Vector(0.0f, 0.0f, -1000.0f));
	entity->AssignAngularVelocity(QAngle(0.0f, 90.0f, 0.0f));
	Tick();
	// Straight through the floor.
	EXPECT_FLOAT_EQ(entity->CurrentAbsOrigin().z, -5.0f);
	EXPECT_FLOAT_EQ(entity->GetLocalAngles().y, 1.35f);
}

TEST_F(MoveTypeTest, CustomMoveTypeSweepsToWhereItsStepPutsIt)
{
	CCustomMover *entity = MakeMover<CCustomMover>(MOVETYPE_CUSTOM, 0, Vector(0.0f, 0.0f, 10.0f));
	entity->m_vecStep = Vector(5.0f, 0.0f, -50.0f);
	Tick();
	EXPECT_EQ(entity->m_nSteps, 1);
	// The sweep stops on the floor.
	EXPECT_NEAR(entity->CurrentAbsOrigin().x, 1.0f, 0.05f);
	EXPECT_NEAR(entity->CurrentAbsOrigin().z, 0.0f, 0.1f);
}

TEST_F(MoveTypeTest, MoveTypesWithoutAStepWarnEveryTickAndDoNotMove)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_LADDER, 0, Vector(0.0f, 0.0f, 10.0f));
	entity->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	CSpewCapture spew;
	Tick();
	Tick();
	EXPECT_EQ(spew.Text(SPEW_WARNING), "PhysicsSimulate: test_mover bad movetype 9PhysicsSimulate: test_mover bad movetype 9");
	EXPECT_EQ(entity->CurrentAbsOrigin(), Vector(0.0f, 0.0f, 10.0f));
}

TEST_F(MoveTypeTest, PausedSimulationStepsOnlyTheClientSlots)
{
	m_Engine.Globals().m_nMaxClients = 2;
	// Edicts 1 and 2 are the client slots; edict 3 is not.
	std::vector<CBaseEntity *> movers;
	for (int i = 0; i < 3; ++i)
	{
		CBaseEntity *entity = MakeMover(MOVETYPE_NOCLIP, 0, Vector(0.0f, 0.0f, 10.0f));
		entity->AssignLocalVelocity(Vector(100.0f, 0.0f, 0.0f));
		movers.push_back(entity);
	}
	ASSERT_EQ(movers[2]->EntityIndex(), 3);
	SimulateAllEntities(false);
	EXPECT_FLOAT_EQ(movers[0]->CurrentAbsOrigin().x, 1.5f);
	EXPECT_FLOAT_EQ(movers[1]->CurrentAbsOrigin().x, 1.5f);
	EXPECT_FLOAT_EQ(movers[2]->CurrentAbsOrigin().x, 0.0f);
}

TEST_F(MoveTypeTest, TestStepSimulationFlagFollowsItsVariableEveryTick)
{
	sv_teststepsimulation.SetStringValue("0");
	Tick();
	EXPECT_FALSE(g_bTestStepSimulation);
	sv_teststepsimulation.SetStringValue("1");
	Tick();
	EXPECT_TRUE(g_bTestStepSimulation);
}

// ---------------------------------------------------------------------------
// Water and conveyors.

TEST_F(MoveTypeTest, WaterLevelAndTypeFollowFeetCentreAndEyes)
{
	struct Case
	{
		Vector origin;
		bool pointSized;
		int level, type;
	} cases[] = {
		{{-300.0f, -300.0f, 150.0f}, false, 0, 0},
		{{-300.0f, -300.0f, 98.0f}, false, 1, 1},   // feet in, centre (z + 4) out
		{{-300.0f, -300.0f, 95.0f}, false, 2, 1},   // centre in, eyes (z + 8) out
		{{-300.0f, -300.0f, 50.0f}, false, 3, 1},
		{{-300.0f, 300.0f, 50.0f}, false, 3, 2},    // slime
		{{-300.0f, -300.0f, 99.0f}, true, 3, 1},    // a point is all in at once
		{{0.0f, 0.0f, 10.0f}, true, 0, 0},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = MakeMover(MOVETYPE_FLY, 0, c.origin);
		entity->AssignViewOffset(Vector(0.0f, 0.0f, 8.0f));
		if (c.pointSized)
			entity->SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
		entity->RecomputeWaterLevel();
		EXPECT_EQ(entity->m_nWaterLevel, c.level) << c.origin.z;
		EXPECT_EQ(entity->m_nWaterType, c.type) << c.origin.z;
		EXPECT_EQ(entity->IsDeepInWater(), c.level > 1);
		UTIL_RemoveEntity(entity);
	}
}

TEST_F(MoveTypeTest, EnteringWaterSplashesOnceAndHalvesTheFallAndLeavingItSplashesToo)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_FLY, 0, Vector(-300.0f, -300.0f, 103.0f));
	entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -400.0f));
	const auto waves = [this] {
		std::vector<std::string> played;
		for (const CFakeEngine::SoundEmitted &sound : m_Engine.SoundsEmitted())
			played.push_back(sound.wave);
		return played;
	};
	Tick();   // 103 -> 97: the feet are in
	EXPECT_EQ(waves(), std::vector<std::string>{"enter.wav"});
	EXPECT_FLOAT_EQ(entity->CurrentAbsVelocity().z, -200.0f);
	Tick();
	EXPECT_EQ(waves().size(), 1u);

	entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 1000.0f));
	Tick();
	EXPECT_EQ(waves(), (std::vector<std::string>{"enter.wav", "exit.wav"}));

	// A child makes no splash.
	m_Engine.ClearSounds();
	CBaseEntity *carrier = MakeMover(MOVETYPE_NONE, 0, Vector(-300.0f, -300.0f, 150.0f));
	CBaseEntity *child = MakeMover(MOVETYPE_FLY, 0, Vector(-300.0f, -300.0f, 150.0f));
	child->AttachToParent(carrier, -1);
	carrier->SetAbsoluteOrigin(Vector(-300.0f, -300.0f, 50.0f));
	child->CheckWaterCrossing();
	EXPECT_EQ(child->m_nWaterLevel, 3);
	EXPECT_TRUE(waves().empty());
}

TEST_F(MoveTypeTest, ConveyorGivesItsVelocityAsBaseVelocityEveryTick)
{
	CConveyor *belt = Make<CConveyor>("test_belt");
	// Standable, and far from where the rider moves.
	belt->CollisionProp()->SetSolidKind(SOLID_BBOX);
	belt->SetAbsoluteOrigin(Vector(0.0f, 0.0f, -1000.0f));
	belt->AddEntityFlags(FL_CONVEYOR);
	belt->m_vecBelt = Vector(50.0f, 0.0f, 0.0f);
	CBaseEntity *rider = MakeMover(MOVETYPE_FLYGRAVITY, 0, Vector(0.0f, 0.0f, 1.0f));
	rider->AssignGroundEntity(belt);
	ASSERT_NE(rider->m_fFlags & FL_ONGROUND, 0);

	rider->TakeConveyorVelocity();
	EXPECT_EQ(rider->m_vecBaseVelocity, Vector(50.0f, 0.0f, 0.0f));
	// Asked again in the same tick (flag still set): added to it.
	rider->TakeConveyorVelocity();
	EXPECT_EQ(rider->m_vecBaseVelocity, Vector(100.0f, 0.0f, 0.0f));

	// Each tick starts over with the belt's speed and rides along with it.
	rider->RemoveEntityFlags(FL_BASEVELOCITY);
	rider->m_vecBaseVelocity.Init();
	Tick();
	EXPECT_EQ(rider->m_vecBaseVelocity, Vector(50.0f, 0.0f, 0.0f));
	EXPECT_EQ(rider->m_fFlags & FL_BASEVELOCITY, 0);
	EXPECT_NEAR(rider->CurrentAbsOrigin().x, 0.75f, 1e-4f);
	Tick();
	EXPECT_EQ(rider->m_vecBaseVelocity, Vector(50.0f, 0.0f, 0.0f));
	EXPECT_NEAR(rider->CurrentAbsOrigin().x, 1.5f, 1e-4f);
}

TEST_F(MoveTypeTest, BaseVelocityWithoutTheFlagIsFoldedIntoTheVelocity)
{
	CBaseEntity *entity = MakeMover(MOVETYPE_FLY, 0, Vector(0.0f, 0.0f, 100.0f));
	entity->m_vecBaseVelocity = Vector(100.0f, 0.0f, 0.0f);
	Tick();
	EXPECT_FLOAT_EQ(entity->CurrentAbsVelocity().x, 100.0f * (1.0f + 0.015f * 0.5f));
	EXPECT_EQ(entity->m_vecBaseVelocity, Vector(0.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Prediction.

class CTestPredictionSystem : public IPredictionSystem
{
};

// Notes the predicting player of a prediction system during its step.
class CPredictedMover : public CBaseEntity
{
public:
	void CustomPhysicsStep(Vector &origin, Vector &velocity, QAngle &angles, QAngle &angularVelocity) override
	{
		m_pSeen = m_pSystem->GetPredictingPlayer();
	}
	IPredictionSystem *m_pSystem = nullptr;
	CBaseEntity *m_pSeen = nullptr;
};

TEST_F(MoveTypeTest, PredictingOwnerIsTheSuppressedHostDuringTheStepOnly)
{
	CBasePlayer *player = Make<CBasePlayer>("player");
	ASSERT_EQ(player->EntityIndex(), 1);
	CBaseEntity *stranger = Make<CBaseEntity>("test_stranger");
	CTestPredictionSystem first, second;
	struct Case
	{
		bool owned;
		bool predicts;
		int idPlayerIndex;
		bool expectPlayer;
	} cases[] = {
		{true, true, 0, true},
		{true, false, 0, false},   // the player does not predict its weapons
		{true, true, 3, false},    // the id names another client slot
		{false, true, 0, false},   // the owner is not a player
	};
	for (const Case &c : cases)
	{
		first.m_pPredictingPlayer = stranger;
		second.m_pPredictingPlayer = stranger;
		player->m_bPredictWeapons = c.predicts;
		CPredictedMover *entity = MakeMover<CPredictedMover>(MOVETYPE_CUSTOM, 0, Vector(0.0f, 0.0f, 100.0f));
		entity->m_pSystem = &second;
		entity->AssignOwner(c.owned ? static_cast<CBaseEntity *>(player) : stranger);
		entity->m_PredictableID.SetPlayerIndex(c.idPlayerIndex);
		entity->m_PredictableID.SetAcknowledged(true);
		ASSERT_TRUE(entity->m_PredictableID.IsActive());
		SimulateOneEntity(entity);
		EXPECT_EQ(entity->m_pSeen, c.expectPlayer ? static_cast<CBaseEntity *>(player) : stranger);
		// Cleared afterwards in every system, whoever was there.
		EXPECT_EQ(first.GetPredictingPlayer(), nullptr);
		EXPECT_EQ(second.GetPredictingPlayer(), nullptr);
		UTIL_RemoveEntity(entity);
	}
}

TEST_F(MoveTypeTest, PlayerSimulatedEntityWaitsForItsPlayerUntilTheCommandsStopForASecond)
{
	CBasePlayer *player = Make<CBasePlayer>("player");
	CBaseEntity *entity = MakeMover(MOVETYPE_NOCLIP, 0, Vector(0.0f, 0.0f, 100.0f));
	entity->AssignLocalVelocity(Vector(100.0f, 0.0f, 0.0f));
	entity->MarkPlayerSimulated(player);
	ASSERT_TRUE(entity->m_bIsPlayerSimulated);

	// The player's clock is 0.9 s behind the server's: it still drives.
	player->m_nTickBase = m_Engine.Globals().m_nTickCount - 60;
	SimulateOneEntity(entity);
	EXPECT_FLOAT_EQ(entity->CurrentAbsOrigin().x, 0.0f);
	EXPECT_TRUE(entity->m_bIsPlayerSimulated);

	// More than a second behind: the server takes the entity back and moves it.
	NextTick();
	player->m_nTickBase = m_Engine.Globals().m_nTickCount - 70;
	SimulateOneEntity(entity);
	EXPECT_FALSE(entity->m_bIsPlayerSimulated);
	EXPECT_EQ(entity->m_hPlayerSimulationOwner.Get(), nullptr);
	EXPECT_FLOAT_EQ(entity->CurrentAbsOrigin().x, 1.5f);

	// A player that is gone drives nothing.
	CBaseEntity *orphan = MakeMover(MOVETYPE_NOCLIP, 0, Vector(0.0f, 0.0f, 100.0f));
	orphan->AssignLocalVelocity(Vector(100.0f, 0.0f, 0.0f));
	orphan->MarkPlayerSimulated(player);
	UTIL_RemoveEntity(player);
	gEntList.CleanupDeleteList();
	NextTick();
	SimulateOneEntity(orphan);
	EXPECT_FALSE(orphan->m_bIsPlayerSimulated);
	EXPECT_FLOAT_EQ(orphan->CurrentAbsOrigin().x, 1.5f);
}

TEST_F(MoveTypeTest, EntityWithoutAnEdictOnlyThinks)
{
	CThinkCounter *entity = m_Context.Make<CThinkCounter>("test_serveronly");
	ASSERT_EQ(entity->GetEdict(), nullptr);
	entity->SetMoveKind(MOVETYPE_NOCLIP, 0);
	entity->AssignLocalVelocity(Vector(100.0f, 0.0f, 0.0f));
	entity->SetThinkContext(static_cast<BASEPTR>(&CThinkCounter::CountThink), 0.0f, nullptr);
	entity->ScheduleThink(m_Engine.Globals().m_flCurTime);
	Tick();
	EXPECT_EQ(entity->m_nThinks, 1);
	EXPECT_FLOAT_EQ(entity->GetLocalOrigin().x, 0.0f);
}
} // namespace
