// The client entity's simulation: one tick at most per engine tick, parents
// first, the think schedule and its time limit, the move types, and tossed
// entities over a floor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/ienginetrace.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/platform.h"
#include "tier1/convar.h"

extern ConVar think_limit;

namespace
{
const float TICK = 0.015f;

// Keeps what its thinks did, in order, under its name.
class CThinker : public C_BaseEntity
{
public:
	// The log is optional; without one a think is still counted in m_nThinks.
	explicit CThinker(std::vector<std::string> *log = nullptr, const char *name = "") : m_pLog(log), m_Name(name) {}
	void MainThink() { Note("main"); }
	void ContextThink() { Note("context"); }
	void KillThink()
	{
		Note("kill");
		// Marks the entity and does not delete it, so the test can still inspect it and TearDown
		// can release it.
		m_iEFlags |= EFL_KILLME;
	}
	// Takes the given time on the platform clock.
	void SlowThink()
	{
		// Moves the fixed clock forward instead of waiting, so the measured duration is exact and
		// the test takes no real time. The test must set s_flClock to the time the clock shows
		// before the think starts.
		Plat_SetFixedTime(s_flClock + m_flThinkSeconds);
	}
	void Note(const char *what)
	{
		++m_nThinks;
		if (m_pLog)
			m_pLog->push_back(m_Name + ":" + what);
	}
	std::vector<std::string> *m_pLog;
	std::string m_Name;
	int m_nThinks = 0;
	double m_flThinkSeconds = 0.0;
	static double s_flClock;
};
double CThinker::s_flClock = 0.0;

class ClientSimulateTest : public testing::Test
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
	}
	// Entities are released in the order they were made here, so a parent made first goes before
	// its child; tests that attach entities detach them at the end.
	template <class T = CThinker, class... Args>
	T *Make(int index, Args... args)
	{
		T *entity = new T(args...);
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	void NextTick()
	{
		m_Globals->m_nTickCount++;
		// Computed from the tick count and not summed up, so that rounding errors do not build up
		// and a time converts back to its tick.
		m_Globals->m_flCurTime = m_Globals->m_nTickCount * TICK;
	}
	CScopedTestGlobals m_Globals{gpGlobals, 100 * TICK, 100};
	std::vector<C_BaseEntity *> m_Entities;
};

TEST_F(ClientSimulateTest, TwoSimulationsInOneTickActOnce)
{
	CThinker *entity = Make(30);
	entity->m_MoveType = MOVETYPE_FLY;
	entity->SetAbsoluteVelocity(Vector(100, 0, 0));
	// The cast stores a CThinker method as a base class method. It is valid because the object it
	// is called on really is a CThinker.
	entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::MainThink), 0.0f, nullptr);
	entity->ScheduleThink(m_Globals->m_flCurTime);
	m_Globals->m_flFrameTime = TICK;
	entity->PhysicsSimulate();
	entity->PhysicsSimulate();
	EXPECT_EQ(entity->m_nThinks, 1);
	// 100 units per second for one tick of 0.015 s is 1.5 units; a second move in the same tick
	// would give 3, which is reached only after NextTick.
	EXPECT_FLOAT_EQ(entity->GetAbsoluteOrigin().x, 100 * TICK);
	NextTick();
	entity->PhysicsSimulate();
	EXPECT_FLOAT_EQ(entity->GetAbsoluteOrigin().x, 2 * 100 * TICK);
}

TEST_F(ClientSimulateTest, AChildAskedFirstSimulatesAfterItsParent)
{
	std::vector<std::string> log;
	CThinker *parent = Make(30, &log, "parent");
	CThinker *child = Make(31, &log, "child");
	child->AttachToParent(parent, 0);
	parent->m_MoveType = MOVETYPE_FLY;
	child->m_MoveType = MOVETYPE_NONE;
	for (CThinker *entity : {parent, child})
	{
		entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::MainThink), 0.0f, nullptr);
		entity->ScheduleThink(m_Globals->m_flCurTime);
	}
	// The child's call simulates the parent first. The parent's own call right after finds its
	// tick already done, so the log holds each name once.
	child->PhysicsSimulate();
	parent->PhysicsSimulate();
	EXPECT_EQ(log, (std::vector<std::string>{"parent:main", "child:main"}));
	child->AttachToParent(nullptr, 0);
}

TEST_F(ClientSimulateTest, AThinkRunsWhenItsTickHasComeAndNeverForTickZero)
{
	const struct
	{
		// The current tick is 100. A think due now or overdue runs, one for 101 waits, and 0 and
		// -1 both count as not scheduled, although they are smaller than 100.
		int nextTick;
		bool runs;
	} cases[] = {{100, true}, {99, true}, {101, false}, {0, false}, {-1, false}};
	for (const auto &c : cases)
	{
		CThinker *entity = Make(40);
		const int context = entity->AddThinkContext("ctx");
		entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::ContextThink), 0.0f, "ctx");
		entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::MainThink), 0.0f, nullptr);
		// Both the default think and the context at the same tick.
		entity->m_iEFlags &= ~EFL_NO_THINK_FUNCTION;
		entity->m_nNextThinkTick = c.nextTick;
		// The ticks are written straight into the fields to reach values such as 0 and -1 exactly;
		// the contexts are handed out as const, hence the cast.
		const_cast<C_BaseEntity::thinkfunc_t &>(entity->GetThinkContexts()[context]).m_nNextThinkTick = c.nextTick;
		// True is expected in all five cases, so the result does not tell whether a think ran; the
		// counter does.
		EXPECT_TRUE(entity->RunThinkFunctions(THINK_RUN_ALL));
		EXPECT_EQ(entity->m_nThinks, c.runs ? 2 : 0) << c.nextTick;
		if (c.runs)
		{
			EXPECT_EQ(entity->NextThinkTickOf(), -1) << "unscheduled when it ran";
			// The last think tick is the tick it ran in, 100, even for the case that was due at
			// 99.
			EXPECT_EQ(entity->LastThinkTickOf("ctx"), 100);
		}
		std::erase(m_Entities, static_cast<C_BaseEntity *>(entity));
		entity->ReleaseObject();
	}
}

TEST_F(ClientSimulateTest, AThinkThatMarksTheEntityForRemovalStopsTheRest)
{
	std::vector<std::string> log;
	CThinker *entity = Make(41, &log, "e");
	entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::KillThink), m_Globals->m_flCurTime, "first");
	entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::ContextThink), m_Globals->m_flCurTime, "second");
	entity->m_MoveType = MOVETYPE_FLYGRAVITY;
	// The upward speed would carry the entity off the origin within this tick if the move still
	// took place after the kill.
	entity->SetAbsoluteVelocity(Vector(0, 0, 50));
	m_Globals->m_flFrameTime = TICK;
	entity->PhysicsSimulate();
	EXPECT_EQ(log, (std::vector<std::string>{"e:kill"}));
	EXPECT_EQ(entity->GetAbsoluteOrigin(), Vector(0, 0, 0)) << "not moved once marked";
}

TEST_F(ClientSimulateTest, ALongThinkIsReportedOnlyPastTheLimit)
{
	// Copied into a string of its own, since the convar's text changes with each case and is
	// restored from here at the end.
	const std::string before = think_limit.GetString();
	const struct
	{
		// Exactly 10 ms is still within a limit of 10, while 10.5 ms is reported. A limit of 0
		// turns the report off, even for a whole second.
		const char *limit;
		double seconds;
		const char *printed;
	} cases[] = {
		{"10", 0.0100, ""},
		{"10", 0.0105, "CLIENT:  C_BaseEntity(C_BaseEntity) thinking for 10.50 ms!!!\n"},
		{"0", 1.0, ""},
	};
	for (const auto &c : cases)
	{
		think_limit.SetStringValue(c.limit);
		C_BaseEntity plain;
		CThinker *entity = Make(42);
		entity->m_flThinkSeconds = c.seconds;
		CThinker::s_flClock = 0.0;
		Plat_SetFixedTime(0.0);
		CSpewCapture spew;
		entity->DispatchThinkTimed(static_cast<BASEPTR>(&CThinker::SlowThink));
		// Ends the fixed clock, which is global and would otherwise stand still for whatever runs
		// next.
		Plat_SetClock(nullptr);
		// The classname is the client's own for classes without a map name.
		std::string expected = c.printed;
		// The first name in the message is exchanged for the entity's class name; the one in
		// brackets stays as written.
		if (!expected.empty())
			expected.replace(expected.find("C_BaseEntity("), std::strlen("C_BaseEntity"), entity->GetClassname());
		EXPECT_EQ(spew.Text(), expected) << c.limit << " " << c.seconds;
		std::erase(m_Entities, static_cast<C_BaseEntity *>(entity));
		entity->ReleaseObject();
	}
	think_limit.SetStringValue(before.c_str());
}

TEST_F(ClientSimulateTest, AMoveTypeTheBaseDoesNotSimulateWarnsEveryTick)
{
	CThinker *entity = Make(43);
	entity->m_MoveType = MOVETYPE_WALK;
	entity->SetThinkContext(static_cast<BASEPTR>(&CThinker::MainThink), 0.0f, nullptr);
	entity->ScheduleThink(m_Globals->m_flCurTime);
	CSpewCapture spew;
	entity->PhysicsSimulate();
	NextTick();
	entity->PhysicsSimulate();
	// The message has no line break, so two ticks print it twice in a row. The scheduled think
	// does not run either, as the last check shows.
	const std::string once = std::string("PhysicsSimulate: ") + entity->GetClassname() + " bad movetype 2";
	EXPECT_EQ(spew.Text(), once + once);
	EXPECT_EQ(entity->m_nThinks, 0);
}

TEST_F(ClientSimulateTest, BaseVelocityIsFoldedInOncePerTickAndOnlyWithoutAParent)
{
	m_Globals->m_flFrameTime = TICK;
	CThinker *loose = Make(44);
	CThinker *parent = Make(45);
	CThinker *child = Make(46);
	child->AttachToParent(parent, 0);
	for (CThinker *entity : {loose, child})
	{
		entity->m_MoveType = MOVETYPE_PUSH;
		entity->m_vecBaseVelocity = Vector(10, 0, 0);
	}
	parent->m_MoveType = MOVETYPE_PUSH;
	loose->PhysicsSimulate();
	child->PhysicsSimulate();
	// The base velocity is added with half a frame on top: 10 * (1 + 0.0075) = 10.075. It is then
	// cleared, so it cannot be added again.
	EXPECT_FLOAT_EQ(loose->CurrentAbsVelocity().x, 10 * (1 + TICK / 2));
	EXPECT_EQ(loose->m_vecBaseVelocity, Vector(0, 0, 0));
	// With a parent the base velocity is neither added nor cleared.
	EXPECT_EQ(child->m_vecBaseVelocity, Vector(10, 0, 0));
	// The flag that says it was folded this tick holds it back once.
	NextTick();
	loose->m_vecBaseVelocity = Vector(10, 0, 0);
	loose->m_fFlags |= FL_BASEVELOCITY;
	loose->PhysicsSimulate();
	// Still 10.075 and not twice that: the flag kept the new base velocity out, and the same
	// simulation took the flag off.
	EXPECT_FLOAT_EQ(loose->CurrentAbsVelocity().x, 10 * (1 + TICK / 2));
	EXPECT_FALSE(loose->m_fFlags & FL_BASEVELOCITY);
	child->AttachToParent(nullptr, 0);
}

// A floor whose top is z = 0.
const char *const FLOOR_WORLD = "tmap 1\n"
								"box -2048 -2048 -64 2048 2048 0\n";

// Adds a real floor and tracer to the simulation tests, so that tossed entities collide with
// something.
class ClientTossTest : public ClientSimulateTest
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(CTmapLoader::Load(FLOOR_WORLD, strlen(FLOOR_WORLD), "floor.tmap", "floor", m_World), 0);
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
		m_Tracer.SetClientSide(true);
		m_Tracer.SetClientEntities(cl_entitylist);
		m_pTraceBefore = enginetrace;
		enginetrace = &m_Tracer;
		m_Globals->m_flFrameTime = TICK;
		// Entity 0 stands for the world, so a trace that hits the floor reports this entity as the
		// ground.
		m_pWorld = Make<C_BaseEntity>(0);
		m_pWorld->CollisionProp()->SetSolidKind(SOLID_BSP);
	}
	void TearDown() override
	{
		// The entities are released while the tracer is still installed; the global is put back
		// before m_Tracer is destroyed.
		ClientSimulateTest::TearDown();
		enginetrace = m_pTraceBefore;
	}
	CThinker *Tossed(int index, int moveType, const Vector &origin, const Vector &velocity)
	{
		CThinker *entity = Make(index);
		// The box starts at the entity's origin in z, so the height of the origin is the gap to
		// the floor.
		entity->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
		entity->m_MoveType = moveType;
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteVelocity(velocity);
		return entity;
	}
	void Ticks(C_BaseEntity *entity, int count)
	{
		for (int i = 0; i < count; i++)
		{
			// The tick must advance before each call, since a second simulation in the same tick
			// does nothing.
			NextTick();
			entity->PhysicsSimulate();
		}
	}
	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
	IEngineTrace *m_pTraceBefore = nullptr;
	C_BaseEntity *m_pWorld = nullptr;
};

TEST_F(ClientTossTest, FlyingEntitiesAreNotPulledDownAndTossedOnesFallToRest)
{
	CThinker *flying = Tossed(50, MOVETYPE_FLY, Vector(0, 0, 100), Vector(10, 0, 0));
	CThinker *hovering = Tossed(51, MOVETYPE_FLYGRAVITY, Vector(50, 0, 100), Vector(0, 0, 0));
	// The flag cancels the gravity that this move type would otherwise apply.
	hovering->m_fFlags |= FL_FLY;
	CThinker *falling = Tossed(52, MOVETYPE_FLYGRAVITY, Vector(100, 0, 100), Vector(0, 0, 0));
	Ticks(flying, 10);
	Ticks(hovering, 10);
	EXPECT_FLOAT_EQ(flying->GetAbsoluteOrigin().z, 100.0f);
	EXPECT_NEAR(flying->GetAbsoluteOrigin().x, 10 * 10 * TICK, 1e-4);
	EXPECT_FLOAT_EQ(hovering->GetAbsoluteOrigin().z, 100.0f);
	// About 0.5 s of fall from 100 units at 800 units/s².
	Ticks(falling, 60);
	EXPECT_NEAR(falling->GetAbsoluteOrigin().z, 0.0f, 0.1f);
	EXPECT_EQ(falling->GroundEntity(), m_pWorld);
	EXPECT_TRUE(falling->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(falling->CurrentAbsVelocity(), Vector(0, 0, 0));
}

TEST_F(ClientTossTest, ATossedEntityRestingOnItsGroundStaysAndStopsTurning)
{
	CThinker *resting = Tossed(53, MOVETYPE_FLYGRAVITY, Vector(0, 0, 0), Vector(0, 0, 0));
	// The ground is set by hand, so the entity is at rest from the first tick without having to
	// fall.
	resting->AssignGroundEntity(m_pWorld);
	// Over three ticks this would turn the entity by about 4 degrees; at rest on its ground the
	// spin is cleared before it shows in the angles.
	resting->m_vecAngVelocity = Vector(0, 90, 0);
	Ticks(resting, 3);
	EXPECT_EQ(resting->GetAbsoluteOrigin(), Vector(0, 0, 0));
	EXPECT_EQ(resting->m_vecAngVelocity, Vector(0, 0, 0));
	EXPECT_EQ(resting->GetAbsoluteAngles(), QAngle(0, 0, 0));
}
} // namespace
