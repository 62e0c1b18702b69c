// The physics spine: the step's clock and report, the pair rules, the
// collision-check budget, penetrations, fluid entries, queued damage and the
// inflictor's velocity, impact and friction sounds, shakes and solid
// overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/sound/soundvocabulary.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "nullphysicsenvironment.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicsimpactdamage.h"
#include "recordingtempents.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/physics/physicssounds.h"
#include "spewcapture.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

namespace
{
// An environment that records what it is asked to simulate and reports a
// given number of active objects.
class CRecordingEnvironment final : public IPhysicsEnvironment
{
public:
	void SetGravity(const Vector &) override {}
	void GetGravity(Vector *gravity) const override { gravity->Init(); }
	void SetSimulationTimestep(float) override {}
	float GetSimulationTimestep() const override { return 0.015f; }
	// Steps of 0 are recorded too, so a test can tell a step of no length from a step that was not
	// made.
	void Simulate(float dt) override { m_Steps.push_back(dt); }
	bool IsInSimulation() const override { return m_bInSimulation; }
	// No objects can be made here. Tests that need real ones install a CPhysicsEnvironment for
	// their duration.
	IPhysicsObject *CreatePolyObject(const CPhysCollide *, int, const Vector &, const QAngle &, PhysObjectParams *) override
	{
		return nullptr;
	}
	IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *, int, const Vector &, const QAngle &,
		PhysObjectParams *) override
	{
		return nullptr;
	}
	void DestroyObject(IPhysicsObject *) override {}
	int GetActiveObjectCount() const override { return static_cast<int>(m_Active.size()); }
	// Writes without a bound, so the caller must provide room for GetActiveObjectCount() pointers.
	void GetActiveObjects(IPhysicsObject **out) const override
	{
		for (IPhysicsObject *object : m_Active)
			*out++ = object;
	}
	// Counted, not acted on, so a test can see that a time scale change asked for a reset.
	void ResetSimulationClock() override { ++m_nClockResets; }
	bool m_bInSimulation = false;

	std::vector<float> m_Steps;
	std::vector<IPhysicsObject *> m_Active;
	int m_nClockResets = 0;
};

// A physics object whose answers the test sets.
class CTestObject final : public CNullPhysicsObject
{
public:
	bool IsAsleep() const override { return m_bAsleep; }
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return m_bMoveable; }
	void *GetGameData() const override { return m_pEntity; }
	// The pointer is read back as a CBaseEntity, so it must have been one when it became a void
	// pointer. A pointer of another type in the hierarchy could have a different address.
	void SetGameData(void *data) override { m_pEntity = static_cast<CBaseEntity *>(data); }
	uint16 GetGameFlags() const override { return m_nGameFlags; }
	void SetGameFlags(uint16 flags) override { m_nGameFlags = flags; }
	uint16 GetCallbackFlags() const override { return m_nCallbackFlags; }
	void SetCallbackFlags(uint16 flags) override { m_nCallbackFlags = flags; }
	uint32 GetContents() const override { return m_nContents; }
	bool IsTrigger() const override { return m_bTrigger; }
	IPhysicsShadowController *GetShadowController() const override { return m_pShadow; }
	const CPhysCollide *GetCollisionModel() const override { return m_pModel; }
	float GetMass() const override { return m_flMass; }
	// Either output may be null, and is then skipped.
	void GetVelocity(Vector *velocity, Vector *angular) const override
	{
		if (velocity)
			*velocity = m_vecVelocity;
		if (angular)
			*angular = m_vecAngular;
	}
	// A null part leaves the stored value as it was, so code that changes just the linear velocity
	// keeps the spin.
	void SetVelocity(const Vector *velocity, const Vector *angular) override
	{
		if (velocity)
			m_vecVelocity = *velocity;
		if (angular)
			m_vecAngular = *angular;
	}
	// The angles are always zero; tests that need a turned object turn the entity instead.
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecOrigin;
		if (angles)
			angles->Init();
	}
	// Just sets the flag, which lets the penetration test see which objects were put to sleep.
	void Sleep() override { m_bAsleep = true; }

	CBaseEntity *m_pEntity = nullptr;
	uint16 m_nGameFlags = 0;
	uint16 m_nCallbackFlags = 0;
	// With every contents bit set, the mask check passes unless a case clears the bits on purpose.
	uint32 m_nContents = 0xFFFFFFFF;
	bool m_bStatic = false;
	bool m_bMoveable = true;
	bool m_bTrigger = false;
	bool m_bAsleep = false;
	IPhysicsShadowController *m_pShadow = nullptr;
	const CPhysCollide *m_pModel = nullptr;
	float m_flMass = 10.0f;
	Vector m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	Vector m_vecAngular = Vector(0.0f, 0.0f, 0.0f);
	Vector m_vecOrigin = Vector(0.0f, 0.0f, 0.0f);
};

class CPhysicsEntity : public CBaseEntity
{
public:
	// Lets a case force a collision, to show that this answer is asked for before the owner rule.
	bool ForcePhysicsCollision(IPhysicsObject *, IPhysicsObject *) override { return m_bForce; }
	// Damage is added up, not taken from health, so a test can count deliveries. Reaching
	// m_flLethal sets the life state that marks the victim as dead, which the inflictor's velocity
	// restore depends on.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_flDamage += info.GetDamage();
		if (m_flDamage >= m_flLethal)
			m_lifeState = 1;
		return 1;
	}
	// Objects beyond the capacity are left out, and the return value is the number written.
	int ListPhysicsObjects(IPhysicsObject **list, int capacity) override
	{
		int count = 0;
		for (IPhysicsObject *object : m_Objects)
		{
			if (count < capacity)
				list[count++] = object;
		}
		return count;
	}
	bool m_bForce = false;
	float m_flDamage = 0.0f;
	// High enough that no test's damage kills unless the test lowers it.
	float m_flLethal = 1e9f;
	std::vector<IPhysicsObject *> m_Objects;
};

// The assertion returns from this helper alone: an unknown variable fails the test and is not
// dereferenced, but the test body goes on.
void SetVar(const char *name, const char *value)
{
	auto *var = static_cast<ConVar *>(ConVar_FindCommandBase(name));
	ASSERT_NE(var, nullptr) << name;
	var->SetStringValue(value);
}

// Installs the recording environment and clears the shared collision state around every test. The
// test objects are stack variables that the entities merely borrow, so a test calls Release on an
// entity before its object goes out of scope.
class PhysicsSpineTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSavedEnvironment = g_pPhysicsEnvironment;
		g_pPhysicsEnvironment = &m_Environment;
		// g_CollisionEvents is shared by all tests, so records left from an earlier one would
		// point at dead entities.
		g_CollisionEvents.Reset();
		// The step does nothing while a level's entities are being made, so the system has to be
		// told that this phase is over.
		PhysicsGameSystem()->OnLevelLoadAfterEntities();
		SetTime(100.0f);
	}
	void TearDown() override
	{
		// Console variables outlive the test, so the two that tests change go back to their
		// defaults.
		SetVar("phys_timescale", "1");
		SetVar("phys_speeds", "0");
		g_CollisionEvents.Reset();
		g_CollisionEvents.StopAllFrictionSounds();
		PhysicsGameSystem()->m_ImpactSounds.RemoveAll();
		g_pPhysicsEnvironment = m_pSavedEnvironment;
		// Tests point this and the surface properties at locals, which are gone by now.
		g_pEntityPairHash = nullptr;
		g_pSurfaceProps = nullptr;
		EntityTest::TearDown();
	}

	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }

	// Makes the baseline entity: solid and moved by physics, which the pair rules allow to
	// collide. Entity and object point at each other, and the object is listed for code that walks
	// an entity's objects.
	CPhysicsEntity *MakeEntity(CTestObject &object, const char *name = nullptr)
	{
		CPhysicsEntity *entity = m_Context.Finish(new CPhysicsEntity, "phys_test");
		if (name)
			entity->m_iName = MakePooledString(name);
		entity->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
		entity->SetMoveKind(MOVETYPE_VPHYSICS);
		object.m_pEntity = entity;
		entity->m_Objects.push_back(&object);
		entity->m_pPhysicsObject = &object;
		return entity;
	}

	// The test's objects are not the environment's: the entity lets go of
	// them before it is removed.
	void Release(CPhysicsEntity *entity) { entity->m_pPhysicsObject = nullptr; }

	CRecordingEnvironment m_Environment;
	IPhysicsEnvironment *m_pSavedEnvironment = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------
// The step

TEST_F(PhysicsSpineTest, TheStepClampsScalesAndResetsTheClock)
{
	const struct
	{
		// The limit of 0.1 applies to the scaled step: 0.015 x 10 = 0.15 becomes 0.1, while 0.015
		// x 3 = 0.045 passes. An interval above 1 second or below 0 resets the clock and simulates
		// 0. Exactly 1.0 is still an ordinary step cut to 0.1, and 0 is no reset.
		float interval;
		const char *timescale;
		float simulated;
		bool reset;
	} cases[] = {
		{0.2f, "1", 0.1f, false}, {0.015f, "3", 0.045f, false}, {0.015f, "10", 0.1f, false},
		{1.5f, "1", 0.0f, true}, {1.0f, "1", 0.1f, false}, {-0.1f, "1", 0.0f, true}, {0.0f, "1", 0.0f, false},
	};
	for (const auto &c : cases)
	{
		SetVar("phys_timescale", c.timescale);
		m_Environment.m_Steps.clear();
		CSpewCapture spew;
		PhysicsStep(c.interval);
		// A reset still makes one Simulate call, with a length of 0.
		ASSERT_EQ(m_Environment.m_Steps.size(), 1u) << c.interval;
		EXPECT_NEAR(m_Environment.m_Steps[0], c.simulated, 1e-6f) << c.interval << " x " << c.timescale;
		EXPECT_EQ(spew.Contains("Reset physics clock\n"), c.reset) << c.interval;
	}
	// Changing the time scale drops the environment's carried time.
	const int resets = m_Environment.m_nClockResets;
	// The loop's own changes of the scale have already raised the counter, so the check is against
	// the count taken just before.
	SetVar("phys_timescale", "2");
	EXPECT_EQ(m_Environment.m_nClockResets, resets + 1);

	// Nothing is simulated while the level's entities are being made.
	m_Environment.m_Steps.clear();
	PhysicsGameSystem()->OnLevelLoadBeforeEntities();  // an environment exists: nothing new is made
	EXPECT_EQ(g_pPhysicsEnvironment, &m_Environment);
}

TEST_F(PhysicsSpineTest, TheTicksStepIsTimedInThePhysicsBudget)
{
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	const char *const name = "CPhysicsHook::FrameUpdatePostEntityThink";
	// The profile tree is shared and the node may not exist until the first run, so calls are
	// counted relative to what was there.
	CVProfNode *before = root->FindChild(name);
	const int calls = before ? before->GetTotalCalls() : 0;
	// The profile has to be running for the scope to be counted, so it is started just for this
	// one update.
	g_VProfCurrentProfile.Start();
	PhysicsGameSystem()->FrameUpdatePostEntityThink();
	g_VProfCurrentProfile.Stop();
	CVProfNode *node = root->FindChild(name);
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->GetTotalCalls(), calls + 1);
	EXPECT_STREQ(node->GetBudgetGroupName(), "Physics");
}

TEST_F(PhysicsSpineTest, SpeedsAreReportedWhileObjectsMoveAndOnceAfter)
{
	SetVar("phys_speeds", "1");
	CTestObject a, b;
	m_Environment.m_Active = {&a, &b};
	CSpewCapture spew;
	// Five steps give three lines: two with two objects moving, then one line with zero when they
	// stop. The last two steps print nothing.
	PhysicsStep(0.015f);
	PhysicsStep(0.015f);
	m_Environment.m_Active.clear();
	PhysicsStep(0.015f);
	PhysicsStep(0.015f);
	PhysicsStep(0.015f);
	const std::string text = spew.Text();
	size_t lines = 0, zero = 0;
	for (size_t at = text.find("Physics: "); at != std::string::npos; at = text.find("Physics: ", at + 1))
	{
		++lines;
		// The 20 characters are exactly the length of the prefix, including the padding before the
		// 0.
		if (text.compare(at, 20, "Physics:   0 objects") == 0)
			++zero;
	}
	EXPECT_EQ(lines, 3u) << text;
	EXPECT_EQ(zero, 1u) << text;
	EXPECT_NE(text.find("Physics:   2 objects, "), std::string::npos) << text;
	EXPECT_NE(text.find("ms / AVG: "), std::string::npos) << text;
}

TEST_F(PhysicsSpineTest, StaleShadowEntitiesAreReportedEveryStepAndNeverTouched)
{
	CUtlLinkedList<CHandle<CBaseEntity>> shadows;
	// The list is a local put in place of the real one, so the global is set to null again before
	// the test ends.
	g_pShadowEntityList = &shadows;
	CTestObject object;
	CPhysicsEntity *entity = MakeEntity(object);
	PhysicsAddShadowEntity(entity);
	// Adding the same entity again is ignored, which keeps the count at 1.
	PhysicsAddShadowEntity(entity);
	EXPECT_EQ(PhysicsShadowEntityCount(), 1);
	Release(entity);
	UTIL_RemoveEntity(entity);
	// Removal merely marks the entity; this pass deletes it and leaves the list with a handle that
	// no longer resolves.
	gEntList.CleanupDeleteList();
	// Two steps give the message twice, because reporting a stale entry does not take it off the
	// list.
	for (int step = 0; step < 2; ++step)
	{
		CSpewCapture spew;
		PhysicsStep(0.015f);
		EXPECT_EQ(spew.Text(), "Dangling pointer to physics entity!!!\n") << step;
	}
	PhysicsRemoveShadowEntity(nullptr);
	EXPECT_EQ(PhysicsShadowEntityCount(), 0) << "the stale entry goes with the next removal";
	g_pShadowEntityList = nullptr;
}

// ---------------------------------------------------------------------------
// Pair rules

TEST_F(PhysicsSpineTest, PairRulesDecideInTheirOrder)
{
	CPhysicsObjectPairHash pairs;
	g_pEntityPairHash = &pairs;
	// The interface is abstract, so a minimal controller is needed. The rule looks at whether both
	// objects have one, not at what it does.
	struct CShadow final : IPhysicsShadowController
	{
		void GetTargetPosition(Vector *, QAngle *) override {}
	} shadow;
	const struct
	{
		const char *name;
		// Each setup starts from a fresh ordinary pair, which collides, and changes just what its
		// rule needs. Cases that combine two conditions show which rule is asked first.
		std::function<void(CTestObject &, CTestObject &, CPhysicsEntity *, CPhysicsEntity *)> setup;
		int expected;
	} cases[] = {
		{"ordinary pair", [](auto &, auto &, auto *, auto *) {}, 1},
		{"one entity lacks", [](auto &a, auto &, auto *, auto *) { a.m_pEntity = nullptr; }, 1},
		{"both fixed", [](auto &a, auto &b, auto *, auto *) { a.m_nGameFlags = b.m_nGameFlags = 0x0002; }, 0},
		{"one fixed", [](auto &a, auto &, auto *, auto *) { a.m_nGameFlags = 0x0002; }, 1},
		{"wheel against group 3",
			[](auto &a, auto &, auto *, auto *e1) {
				// The callback bit 0x0040 is what makes an object a wheel to the rules. It meets
				// static brushes, is refused by group 3 and by non-static entities not moved by
				// physics, and against a movable prop the later rules decide.
				a.m_nCallbackFlags = 0x0040;
				e1->m_CollisionGroup = COLLISION_GROUP_INTERACTIVE_DEBRIS;
			},
			0},
		{"wheel against a movable prop passes on", [](auto &a, auto &, auto *, auto *) { a.m_nCallbackFlags = 0x0040; },
			1},
		{"wheel against a static brush",
			[](auto &a, auto &b, auto *, auto *e1) {
				a.m_nCallbackFlags = 0x0040;
				e1->SetMoveKind(MOVETYPE_NONE);
				b.m_bStatic = true;
			},
			1},
		{"wheel against a non-static non-physics entity",
			[](auto &a, auto &, auto *, auto *e1) {
				a.m_nCallbackFlags = 0x0040;
				e1->SetMoveKind(MOVETYPE_NONE);
			},
			0},
		{"owner pair", [](auto &, auto &, auto *e0, auto *e1) { e0->StoreOwnerEntity(e1); }, 0},
		{"forced beats owner",
			[](auto &, auto &, auto *e0, auto *e1) {
				// The owner link alone gives 0 in the case before. The forced answer turns it into
				// 1, so it must be asked first.
				e0->StoreOwnerEntity(e1);
				e1->m_bForce = true;
			},
			1},
		{"pusher against a frozen object",
			[](auto &, auto &b, auto *e0, auto *) {
				e0->SetMoveKind(MOVETYPE_PUSH);
				b.m_bMoveable = false;
			},
			0},
		{"two shadows",
			[&shadow](auto &a, auto &b, auto *, auto *) { a.m_pShadow = b.m_pShadow = &shadow; }, 0},
		{"no solid", [](auto &, auto &, auto *e0, auto *) { e0->CollisionProp()->SetSolidKind(SOLID_NONE); }, 0},
		{"not solid", [](auto &, auto &, auto *e0, auto *) { e0->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID); },
			0},
		{"a trigger object meets a solid entity",
			[](auto &a, auto &, auto *e0, auto *) {
				// The same entity flag gives 0 in the case above; marking the physics object as a
				// trigger lets the pair through.
				e0->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
				a.m_bTrigger = true;
			},
			1},
		{"trigger entity against a box entity",
			[](auto &, auto &, auto *e0, auto *e1) {
				// The other entity is a stepping box that is not moved by physics, and such a pair
				// is refused once one side is a trigger entity.
				e0->CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
				e1->CollisionProp()->SetSolidKind(SOLID_BBOX);
				e1->SetMoveKind(MOVETYPE_STEP);
			},
			0},
		{"contents outside the mask", [](auto &a, auto &, auto *, auto *) { a.m_nContents = 0; }, 0},
		{"entity pair in the table", [&pairs](auto &, auto &, auto *e0, auto *e1) { pairs.AddObjectPair(e1, e0); }, 0},
		{"object pair in the table", [&pairs](auto &a, auto &b, auto *, auto *) { pairs.AddObjectPair(&a, &b); }, 0},
	};
	for (const auto &c : cases)
	{
		CTestObject a, b;
		CPhysicsEntity *e0 = MakeEntity(a);
		CPhysicsEntity *e1 = MakeEntity(b);
		c.setup(a, b, e0, e1);
		// The entities are read back from the objects instead of using e0 and e1, so the case that
		// clears one passes null here.
		EXPECT_EQ(g_CollisionEvents.AllowCollision(&a, &b, a.m_pEntity, b.m_pEntity), c.expected) << c.name;
		// The depth has to return to 0 whichever rule ended the check; a path that left it raised
		// would make later code believe it is still inside a callback.
		EXPECT_EQ(g_CollisionEvents.CallbackDepth(), 0);
		// The table lives across cases and is keyed by address, and the next a and b may land on
		// the same addresses. Removing by e0 and by a covers both kinds of pair that the cases
		// add.
		pairs.RemoveAllPairsForObject(e0);
		pairs.RemoveAllPairsForObject(&a);
		Release(e0);
		Release(e1);
	}

	// One entity's own objects: never with game flag 0x8000, else by its
	// model's collision set, else they collide.
	CTestObject a, b;
	CPhysicsEntity *entity = MakeEntity(a);
	b.m_pEntity = entity;
	// Both objects belong to one entity without a collision set, so they collide until the game
	// flag is set.
	EXPECT_EQ(g_CollisionEvents.AllowCollision(&a, &b, entity, entity), 1);
	b.m_nGameFlags = 0x8000;
	EXPECT_EQ(g_CollisionEvents.AllowCollision(&a, &b, entity, entity), 0);
	Release(entity);
}

TEST_F(PhysicsSpineTest, TheCollisionCheckBudgetIs1200)
{
	const struct
	{
		// The answer is what remains of 1200: 1150 done leaves 50, 1199 leaves 1. From 1200 on it
		// is 0, and the message changes to one that names the count passed in, as with 5000.
		int done;
		int more;
		const char *message;
	} cases[] = {
		{1150, 50, "VPhysics Collision detection getting expensive, check for too many convex pieces!\n"},
		{1199, 1, "VPhysics Collision detection getting expensive, check for too many convex pieces!\n"},
		{1200, 0, "VPhysics exceeded collision check limit (1200)!!!\nInterpenetration may result!\n"},
		{5000, 0, "VPhysics exceeded collision check limit (5000)!!!\nInterpenetration may result!\n"},
	};
	ConVar *developer = static_cast<ConVar *>(ConVar_FindCommandBase("developer"));
	ASSERT_NE(developer, nullptr);
	// The warnings are developer messages and would not appear with the variable at 0.
	developer->SetIntValue(1);
	for (const auto &c : cases)
	{
		CSpewCapture spew;
		EXPECT_EQ(g_CollisionEvents.ExtraCollisionChecks(c.done), c.more) << c.done;
		EXPECT_EQ(spew.Text(), c.message) << c.done;
	}
	developer->SetIntValue(0);
}

// ---------------------------------------------------------------------------
// Penetrations, fluids, damage

TEST_F(PhysicsSpineTest, PairsStuckTogetherSleepAfterThreeSecondsAndAreForgottenUnseen)
{
	CTestObject a, b;
	CPhysicsEntity *e0 = MakeEntity(a);
	CPhysicsEntity *e1 = MakeEntity(b);
	// Reported here as b, a and later as a, b, which must find the same record instead of adding a
	// second one.
	g_CollisionEvents.AllowPenetrationSolve(&b, &a, e1, e0, 0.015f);
	ASSERT_EQ(g_CollisionEvents.PenetrationCount(), 1);
	EXPECT_EQ(a.m_nGameFlags & 0x0040, 0x0040) << "marked penetrating";
	EXPECT_EQ(b.m_nGameFlags & 0x0040, 0x0040);
	SetTime(102.0f);
	// Two seconds after the first report at 100, the pair is still under the three-second limit.
	g_CollisionEvents.AllowPenetrationSolve(&a, &b, e0, e1, 0.015f);
	EXPECT_EQ(g_CollisionEvents.PenetrationCount(), 1) << "either order is the same record";
	EXPECT_EQ(g_CollisionEvents.PenetrationState(0), CCollisionEvent::PENETRATION_TRACKED);
	SetTime(103.5f);
	// At 103.5 the pair has been stuck for 3.5 seconds. The callback just notes that it should
	// sleep; the sleeping itself is done by UpdatePenetrations, outside the solver's call.
	g_CollisionEvents.AllowPenetrationSolve(&a, &b, e0, e1, 0.015f);
	EXPECT_EQ(g_CollisionEvents.PenetrationState(0), CCollisionEvent::PENETRATION_SLEEP_NEXT);
	g_CollisionEvents.UpdatePenetrations();
	EXPECT_TRUE(a.m_bAsleep);
	EXPECT_TRUE(b.m_bAsleep);
	EXPECT_EQ(g_CollisionEvents.PenetrationState(0), CCollisionEvent::PENETRATION_ASLEEP);

	// Unseen for 1.2 s: an asleep pair is tracked again, then dropped.
	SetTime(104.7f);
	// The last report was at 103.5, so the record is 1.2 seconds old. An asleep pair needs two
	// updates to go: the first makes it tracked again, the second drops it.
	g_CollisionEvents.UpdatePenetrations();
	EXPECT_EQ(g_CollisionEvents.PenetrationState(0), CCollisionEvent::PENETRATION_TRACKED);
	g_CollisionEvents.UpdatePenetrations();
	EXPECT_EQ(g_CollisionEvents.PenetrationCount(), 0);
	// Dropping the last record also takes the penetrating mark off both objects.
	EXPECT_EQ(a.m_nGameFlags & 0x0040, 0);
	EXPECT_EQ(b.m_nGameFlags & 0x0040, 0);

	// A player is never put to sleep for it; a pair with a shadow neither.
	struct CShadow final : IPhysicsShadowController
	{
		void GetTargetPosition(Vector *, QAngle *) override {}
	} shadow;
	a.m_pShadow = &shadow;
	g_CollisionEvents.AllowPenetrationSolve(&a, &b, e0, e1, 0.015f);
	SetTime(108.0f);
	// From 104.7 to 108 is 3.3 seconds, over the limit, yet the record stays tracked because one
	// object has a shadow controller.
	g_CollisionEvents.AllowPenetrationSolve(&a, &b, e0, e1, 0.015f);
	EXPECT_EQ(g_CollisionEvents.PenetrationState(0), CCollisionEvent::PENETRATION_TRACKED);
	Release(e0);
	Release(e1);
}

namespace
{
// Still water with its surface at the given height.
struct CWater final : IPhysicsFluidController
{
	void *GetGameData() const override { return nullptr; }
	// A level plane facing up, so the distance along the normal is simply the surface height.
	void GetSurfacePlane(Vector *normal, float *dist) const override
	{
		*normal = Vector(0.0f, 0.0f, 1.0f);
		*dist = m_flHeight;
	}
	float GetDensity() const override { return 1000.0f; }
	int GetContents() const override { return 0x20; }
	float m_flHeight = 0.0f;
};
} // namespace

TEST_F(PhysicsSpineTest, FluidEntriesSplashOncePerHalfSecondWindow)
{
	CWater water;
	CPhysicsCollision collision;
	IPhysicsCollision *saved = g_pCollisionModels;
	g_pCollisionModels = &collision;
	CRecordingTempEnts tempEnts;
	CTestObject object;
	object.m_pModel = collision.BBoxToCollide(Vector(-8, -8, -8), Vector(8, 8, 8));
	object.m_vecVelocity = Vector(0.0f, 0.0f, -400.0f);
	CPhysicsEntity *entity = MakeEntity(object);
	// The window runs from the last splash, not from the last entry: 0.4 is silent, and 0.6
	// splashes although it comes just 0.2 after that silent entry.
	const float entries[] = {0.0f, 0.4f, 0.6f, 2.1f};
	std::vector<float> splashes;
	for (float t : entries)
	{
		SetTime(100.0f + t);
		// Run before each entry as the tick would, so that records past their window are gone when
		// the entry is judged.
		g_CollisionEvents.ExpireFluidEvents();
		const size_t before = tempEnts.m_Effects.size();
		g_CollisionEvents.OnFluidStartTouch(&object, &water);
		// The touching flag follows contact, not the effect: it is raised on silent entries as
		// well and cleared when the contact ends.
		EXPECT_NE(entity->GetEngineFlags() & EFL_TOUCHING_FLUID, 0);
		if (tempEnts.m_Effects.size() > before)
			splashes.push_back(t);
		g_CollisionEvents.OnFluidEndTouch(&object, &water);
		EXPECT_EQ(entity->GetEngineFlags() & EFL_TOUCHING_FLUID, 0);
	}
	EXPECT_EQ(splashes, (std::vector<float>{0.0f, 0.6f, 2.1f}));
	Release(entity);
	g_pCollisionModels = saved;
}

TEST_F(PhysicsSpineTest, SplashesGrowFromRippleToSplashWithSpeedMassAndArea)
{
	CWater water;
	// The entity is at height 40 and the surface at 32, so the expected effect height shows that
	// the splash is put on the water.
	water.m_flHeight = 32.0f;
	CPhysicsCollision collision;
	IPhysicsCollision *saved = g_pCollisionModels;
	g_pCollisionModels = &collision;
	CTestObject object;
	// A box 20 by 10 across the surface, turned 90 degrees about z.
	object.m_pModel = collision.BBoxToCollide(Vector(-10, -5, -4), Vector(10, 5, 4));
	object.m_flMass = 1.0f;
	CPhysicsEntity *entity = MakeEntity(object);
	entity->SetAbsoluteOrigin(Vector(100.0f, 50.0f, 40.0f));
	entity->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	// strength = speed^2 * mass * 10 * 5 * 4e-9 (half extents 10 and 5).
	struct Case
	{
		// The values lie on both sides of the two limits: nothing at 0.099, a ripple from 0.2 to
		// 0.34, a splash from 0.5.
		float strength;
		const char *effect;  // null: nothing
	} cases[] = {{0.05f, nullptr}, {0.099f, nullptr}, {0.2f, "waterripple"}, {0.34f, "waterripple"},
		{0.5f, "watersplash"}, {80.0f, "watersplash"}};
	for (const Case &c : cases)
	{
		CRecordingTempEnts tempEnts;
		// The strength formula solved for the falling speed: with mass 1 and area 50, a strength
		// of 0.2 needs sqrt(0.2 / 2e-7) = 1000. The sideways 30 must not count, since just the
		// speed into the surface matters.
		object.m_vecVelocity = Vector(30.0f, 0.0f, -sqrtf(c.strength / (50.0f * 4e-9f)));
		PhysicsSplash(&water, &object, entity);
		if (!c.effect)
		{
			EXPECT_TRUE(tempEnts.m_Effects.empty()) << c.strength;
			continue;
		}
		// The area measure is 10 x 5 = 50, so there is one effect at the middle and none at the
		// corners.
		ASSERT_EQ(tempEnts.m_Effects.size(), 1u) << c.strength;
		EXPECT_EQ(tempEnts.m_Effects[0].name, c.effect) << c.strength;
		const CEffectParams &data = tempEnts.m_Effects[0].params;
		EXPECT_NEAR(data.m_vOrigin.x, 100.0f, 1e-3f);
		EXPECT_NEAR(data.m_vOrigin.y, 50.0f, 1e-3f);
		EXPECT_FLOAT_EQ(data.m_vOrigin.z, 32.0f);
		EXPECT_EQ(data.m_vNormal, Vector(0.0f, 0.0f, 1.0f));
		// 8 + (strength - 0.35) * 0.2014 (strength held at 50) plus 0 to 2.
		const float base = 8.0f + (std::min(c.strength, 50.0f) - 0.35f) * 0.20140988f;
		// The random 0 to 2 allows just a range to be checked. A strength of 80 is held at 50, so
		// the base is 8 + 49.65 x 0.2014 = 18 and the scale lies between 18 and 20. A weak 0.2
		// gives a base slightly below 8.
		EXPECT_GE(data.m_flScale, base - 1e-3f) << c.strength;
		EXPECT_LE(data.m_flScale, base + 2.0f + 1e-3f) << c.strength;
		EXPECT_EQ(data.m_fFlags, 0);
	}

	// Ragdoll parts make no splash.
	CRecordingTempEnts tempEnts;
	// With this game flag set the same object, still at its strongest speed, must send nothing.
	object.m_nGameFlags = 0x0008;
	PhysicsSplash(&water, &object, entity);
	EXPECT_TRUE(tempEnts.m_Effects.empty());
	Release(entity);
	g_pCollisionModels = saved;
}

TEST_F(PhysicsSpineTest, LargeObjectsSplashAtTheirCornersToo)
{
	CWater water;
	CPhysicsCollision collision;
	IPhysicsCollision *saved = g_pCollisionModels;
	g_pCollisionModels = &collision;
	CTestObject object;
	object.m_pModel = collision.BBoxToCollide(Vector(-40, -20, -4), Vector(40, 20, 4));   // 40 * 20 > 500
	// With the default mass of 10 the strength is 200 x 200 x 10 x 800 x 4e-9 = 1.28, well into
	// the range of full splashes.
	object.m_vecVelocity = Vector(0.0f, 0.0f, -200.0f);
	CPhysicsEntity *entity = MakeEntity(object);
	CRecordingTempEnts tempEnts;
	PhysicsSplash(&water, &object, entity);
	// The middle splash comes first, followed by one to four corner splashes; how many differs
	// from run to run.
	ASSERT_GE(tempEnts.m_Effects.size(), 2u);
	ASSERT_LE(tempEnts.m_Effects.size(), 5u);
	const Vector corners[] = {Vector(40, 20, 0), Vector(-40, 20, 0), Vector(40, -20, 0), Vector(-40, -20, 0)};
	// Corner effects arrive in the fixed order of the table, so effect i belongs to corner i - 1.
	// Each may be moved by up to 4 units along x and y, and the extra 0.001 covers rounding.
	for (size_t i = 1; i < tempEnts.m_Effects.size(); ++i)
	{
		const CRecordingTempEnts::SentEffect &effect = tempEnts.m_Effects[i];
		EXPECT_EQ(effect.name, "watersplash");
		EXPECT_LE(fabsf(effect.params.m_vOrigin.x - corners[i - 1].x), 4.001f) << i;
		EXPECT_LE(fabsf(effect.params.m_vOrigin.y - corners[i - 1].y), 4.001f) << i;
		EXPECT_FLOAT_EQ(effect.params.m_vOrigin.z, 0.0f);
	}
	Release(entity);
	g_pCollisionModels = saved;
}

TEST_F(PhysicsSpineTest, AKillByAHeavyInflictorKeepsItsSpeed)
{
	const struct
	{
		// The restored velocity is current + blend x (saved - current). For equal masses that is
		// 10 + 0.5 x (100 - 10) = 55. A blend of 1 gives back the full 100, and a blend of 0
		// leaves 10.
		float inflictorMass;
		float victimMass;
		bool dies;
		float expectedX;  // the inflictor's velocity afterwards (saved 100, current 10)
	} cases[] = {
		{600.0f, 50.0f, true, 100.0f},               // 500 kg or more: blend 1.0
		{10.0f, 10.0f, true, 55.0f},                 // equal masses: blend 0.5
		{1.0f, 10.0f, true, 10.0f},                  // a tenth of the mass: blend 0
		{600.0f, 50.0f, false, 10.0f},               // the victim lived: no restore
	};
	for (const auto &c : cases)
	{
		CTestObject inflictor, victimObject;
		CPhysicsEntity *attacker = MakeEntity(inflictor);
		CPhysicsEntity *victim = MakeEntity(victimObject);
		inflictor.m_flMass = c.inflictorMass;
		victimObject.m_flMass = c.victimMass;
		// This is the speed left after the collision; the 100 passed to QueueDamage is the speed
		// saved from before it.
		inflictor.m_vecVelocity = Vector(10.0f, 0.0f, 0.0f);
		victim->StoreTakeDamageMode(2);
		// The 20 queued kills when the limit is 5. With the huge limit the victim lives and the
		// velocity must stay as it is.
		victim->m_flLethal = c.dies ? 5.0f : 1e9f;
		g_CollisionEvents.QueueDamage(victim, CTakeDamageInfo(attacker, attacker, 20.0f, DMG_GENERIC), &inflictor, true,
			Vector(100.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
		// Delivery applies the damage first and then looks at whether the victim died, since the
		// restore depends on it.
		g_CollisionEvents.ApplyQueuedDamage();
		EXPECT_EQ(victim->m_flDamage, 20.0f);
		EXPECT_NEAR(inflictor.m_vecVelocity.x, c.expectedX, 0.01f) << c.inflictorMass << " vs " << c.victimMass;
		Release(attacker);
		Release(victim);
	}

	// A victim without a physics object weighs nothing; an entity marked for
	// removal takes no queued damage.
	CTestObject inflictor;
	CPhysicsEntity *attacker = MakeEntity(inflictor);
	CPhysicsEntity *bare = m_Context.Finish(new CPhysicsEntity, "phys_test");
	bare->StoreTakeDamageMode(2);
	g_CollisionEvents.QueueDamage(bare, CTakeDamageInfo(attacker, attacker, 1.0f, DMG_GENERIC), &inflictor, true,
		Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	// The first hit is already queued when the mark is set, and the mark is off again before
	// delivery. The total of 1 therefore shows that the second hit was refused when it was queued.
	bare->AddEngineFlags(EFL_KILLME);
	g_CollisionEvents.QueueDamage(bare, CTakeDamageInfo(attacker, attacker, 1.0f, DMG_GENERIC), nullptr, false,
		Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	bare->RemoveEngineFlags(EFL_KILLME);
	g_CollisionEvents.ApplyQueuedDamage();
	EXPECT_EQ(bare->m_flDamage, 1.0f);
	Release(attacker);
}

namespace
{
// Passes every hit it takes on to the next entity of a chain.
class CPassingEntity : public CPhysicsEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		// Its own damage is counted before the hit is passed on, so every link of the chain shows
		// how many hits reached it.
		CPhysicsEntity::ApplyDamage(info);
		return m_pNext ? m_pNext->TakeDamage(info) : 1;
	}
	CBaseEntity *m_pNext = nullptr;
};
} // namespace

TEST_F(PhysicsSpineTest, QueuedDamageIsTakenAtOnceWhenDeliveredInsideTheStep)
{
	// The environment still reports its step (as the host does while it
	// hands over the end of the step): damage delivered then, and damage it
	// causes, is taken at once instead of being queued for ever.
	m_Environment.m_bInSimulation = true;
	std::vector<CPassingEntity *> chain;
	for (int i = 0; i < 40; ++i)
	{
		chain.push_back(m_Context.Finish(new CPassingEntity, "phys_test"));
		// TakeDamage and the queue are meant to reach ApplyDamage, so the entity has to be one
		// that takes damage.
		chain.back()->StoreTakeDamageMode(2);
		if (i > 0)
			chain[static_cast<size_t>(i - 1)]->m_pNext = chain.back();
	}
	CPhysicsEntity *attacker = m_Context.Finish(new CPhysicsEntity, "phys_test");
	// Many queued at once, so that the list grows while it is walked.
	for (int i = 0; i < 40; ++i)
		g_CollisionEvents.QueueDamage(chain[static_cast<size_t>(i)], CTakeDamageInfo(attacker, attacker, 1.0f, DMG_GENERIC),
			nullptr, false, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	// Every hit delivered here sets off further hits down the chain while the step is still
	// reported as running. If those were queued, the walk would be adding to its own list.
	g_CollisionEvents.ApplyQueuedDamage();
	// Entity i gets its own hit and one from each of the i entities before it: the first ends with
	// 1 and the last with 40.
	for (int i = 0; i < 40; ++i)
		EXPECT_EQ(chain[static_cast<size_t>(i)]->m_flDamage, static_cast<float>(i + 1)) << i;
	EXPECT_TRUE(PhysicsInCallback()) << "after delivery the step's rule holds again";
	// Outside delivery a hit inside the step is queued as before.
	chain[0]->m_pNext = nullptr;
	chain[0]->TakeDamage(CTakeDamageInfo(attacker, attacker, 1.0f, DMG_GENERIC));
	// Still 1, so the hit went into the queue; the next delivery brings it to 2.
	EXPECT_EQ(chain[0]->m_flDamage, 1.0f);
	g_CollisionEvents.ApplyQueuedDamage();
	EXPECT_EQ(chain[0]->m_flDamage, 2.0f);
	m_Environment.m_bInSimulation = false;
}

TEST_F(PhysicsSpineTest, ARemovalQueuedTwiceHappensOnce)
{
	CTestObject object;
	CPhysicsEntity *entity = MakeEntity(object);
	Release(entity);
	// The removal queue takes the network property. A second request for the same entity and a
	// null one are both ignored, which leaves a count of 1.
	PhysicsQueueRemove(entity->NetworkProp());
	PhysicsQueueRemove(entity->NetworkProp());
	PhysicsQueueRemove(nullptr);
	EXPECT_EQ(g_CollisionEvents.QueuedRemovalCount(), 1);
	g_CollisionEvents.RemoveQueuedEntities();
	EXPECT_EQ(g_CollisionEvents.QueuedRemovalCount(), 0);
}

namespace
{
// Deletes another entity at once when it is hit.
class CDeletingEntity : public CPhysicsEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		CPhysicsEntity::ApplyDamage(info);
		// The deletion happens in the middle of the queue's delivery, while the doomed entity's
		// own record is still waiting behind this one.
		UTIL_DeleteEntityNow(m_pDoomed);
		// The entity is gone, so the pointer is dropped before a later hit could use it again.
		m_pDoomed = nullptr;
		return 1;
	}
	CBaseEntity *m_pDoomed = nullptr;
};
} // namespace

TEST_F(PhysicsSpineTest, AnEntityDestroyedBeforeTheStepEndsGetsNothingItQueued)
{
	// Deleted before the queue is delivered, and deleted by an earlier hit
	// of the same delivery: its records go, the others' stay in order.
	CPhysicsEntity *attacker = m_Context.Finish(new CPhysicsEntity, "phys_test");
	CPhysicsEntity *goneBefore = m_Context.Finish(new CPhysicsEntity, "phys_test");
	CDeletingEntity *deleter = m_Context.Finish(new CDeletingEntity, "phys_test");
	CPhysicsEntity *goneDuring = m_Context.Finish(new CPhysicsEntity, "phys_test");
	CPhysicsEntity *kept = m_Context.Finish(new CPhysicsEntity, "phys_test");
	deleter->m_pDoomed = goneDuring;
	// The order matters: the deleter's record comes directly before that of the entity it deletes,
	// and the kept one comes last to show that delivery goes on past the gap.
	for (CPhysicsEntity *victim : {goneBefore, static_cast<CPhysicsEntity *>(deleter), goneDuring, kept})
	{
		victim->StoreTakeDamageMode(2);
		g_CollisionEvents.QueueDamage(victim, CTakeDamageInfo(attacker, attacker, 3.0f, DMG_GENERIC), nullptr, false,
			Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
		// Asking for the time also makes a fluid record for the entity, which is why four are
		// counted below.
		g_CollisionEvents.TimeSinceFluidEvent(victim);
	}
	ASSERT_EQ(g_CollisionEvents.FluidEventCount(), 4);
	UTIL_DeleteEntityNow(goneBefore);
	// Deleting an entity drops its fluid record at once. The count goes from 4 to 3 here and to 2
	// after the deletion during delivery.
	EXPECT_EQ(g_CollisionEvents.FluidEventCount(), 3);
	// Under the address sanitizer a record left behind is a use after free.
	g_CollisionEvents.ApplyQueuedDamage();
	EXPECT_EQ(deleter->m_flDamage, 3.0f);
	EXPECT_EQ(kept->m_flDamage, 3.0f);
	EXPECT_EQ(g_CollisionEvents.FluidEventCount(), 2);
}

// ---------------------------------------------------------------------------
// Sounds and shakes

TEST_F(PhysicsSpineTest, ImpactSoundsAreLoudByTheirSpeedAndMergedBySurface)
{
	// This is the system's own batch, not a copy, so the records made by PhysicsImpactSound appear
	// in it directly.
	CUtlVector<ImpactSoundEntry> &batch = PhysicsGameSystem()->m_ImpactSounds;
	CTestObject object;
	CPhysicsEntity *entity = MakeEntity(object);
	PhysicsImpactSound(entity, &object, 6, 0, 1, 1.0f, 319.0f);
	ASSERT_EQ(batch.Count(), 1);
	// Volume is the square of speed over 320: 319 gives about 0.994.
	EXPECT_NEAR(batch[0].volume, (319.0f / 320.0f) * (319.0f / 320.0f), 1e-5f);
	// Both dropped hits use surface 2, which has no record yet, so an accepted one would have
	// raised the count.
	PhysicsImpactSound(entity, &object, 6, 2, 1, 1.0f, 69.0f);
	PhysicsImpactSound(entity, &object, 6, 2, 1, 0.04f, 300.0f);
	EXPECT_EQ(batch.Count(), 1) << "too slow or too soon: nothing";

	// The same surface merges into one louder record at the louder position.
	object.m_vecOrigin = Vector(5.0f, 0.0f, 0.0f);
	// At 320 the new volume is exactly 1. That is louder than the 0.994 on record, so the position
	// moves to the new hit while the volumes add up to about 1.994.
	PhysicsImpactSound(entity, &object, 6, 0, 1, 1.0f, 320.0f);
	ASSERT_EQ(batch.Count(), 1);
	EXPECT_NEAR(batch[0].volume, 1.0f + (319.0f / 320.0f) * (319.0f / 320.0f), 1e-4f);
	EXPECT_EQ(batch[0].origin, Vector(5.0f, 0.0f, 0.0f));

	// Six surfaces make five records: the sixth merges into the fifth.
	batch.RemoveAll();
	for (int surface = 0; surface < 6; ++surface)
		PhysicsImpactSound(entity, &object, 6, surface, 0, 1.0f, 200.0f);
	// Each hit at 200 has a volume of 0.625 x 0.625 = 0.390625. The fifth record keeps its own
	// surface, 4, and holds twice that, 0.78125, after taking in surface 5.
	ASSERT_EQ(batch.Count(), 5);
	EXPECT_EQ(batch[4].surfaceProps, 4);
	EXPECT_NEAR(batch[4].volume, 2.0f * (200.0f / 320.0f) * (200.0f / 320.0f), 1e-4f);
	Release(entity);
}

TEST_F(PhysicsSpineTest, ImpactSoundsPlayHardOrSoftByTheSurfaceHit)
{
	CPhysicsSurfaceProps props;
	// The choice compares the hardness of the surface hit with metal's threshold of 0.5: cloth at
	// 0.1 plays the soft sound, rock at 0.9 the hard one.
	props.ParseSurfaceData("test",
		"\"default\" { }\n"
		"\"metal\" { \"impacthard\" \"Metal.ImpactHard\" \"impactsoft\" \"Metal.ImpactSoft\" \"audiohardthreshold\" "
		"\"0.5\" \"scrapesmooth\" \"Metal.Scrape\" }\n"
		"\"cloth\" { \"audiohardness\" \"0.1\" }\n"
		"\"rock\" { \"audiohardness\" \"0.9\" }\n");
	g_pSurfaceProps = &props;
	m_Engine.AddSoundScript("Metal.ImpactHard", {"hard.wav"});
	m_Engine.AddSoundScript("Metal.ImpactSoft", {"soft.wav"});
	m_Engine.AddSoundScript("Metal.Scrape", {"scrape.wav"});
	PhysicsPrecacheSurfaceSounds();
	CUtlVector<ImpactSoundEntry> batch;
	CTestObject object;
	CPhysicsEntity *entity = MakeEntity(object);
	PhysicsAddImpactSound(batch, entity, 1, 6, &object, 1, 2, 0.5f, 200.0f);
	// Playing empties the batch. It is done after each hit because a second hit by the same metal
	// surface would merge into the first record and give one sound.
	PhysicsPlayImpactSounds(batch);
	PhysicsAddImpactSound(batch, entity, 1, 6, &object, 1, 3, 0.5f, 200.0f);
	PhysicsPlayImpactSounds(batch);
	EXPECT_EQ(batch.Count(), 0);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 2u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "soft.wav") << "cloth is softer than metal's threshold";
	EXPECT_EQ(m_Engine.SoundsEmitted()[1].wave, "hard.wav");
	EXPECT_NEAR(m_Engine.SoundsEmitted()[1].volume, 0.5f, 1e-5f);

	// Scrapes: too quiet ones never start; a loud one starts and follows.
	m_Engine.ClearSounds();
	// Both volumes are below the level at which a scrape starts; 0.5 below is above it.
	for (float volume : {1.0f / 256.0f, 0.05f})
	{
		PhysicsFrictionSound(entity, &object, "Metal.Scrape", -1, volume);
		EXPECT_TRUE(m_Engine.SoundsEmitted().empty()) << volume;
	}
	PhysicsFrictionSound(entity, &object, "Metal.Scrape", -1, 0.5f);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].channel, 4);
	// The scrape is already running, so this call changes its volume and sends nothing by itself.
	PhysicsFrictionSound(entity, &object, "Metal.Scrape", -1, 0.8f);
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "changes ramp and go out with the frame update";
	CSoundEnvelopeController::Instance().UpdateAll();
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 2u) << "the volume and the pitch follow";
	EXPECT_EQ(m_Engine.SoundsEmitted()[1].flags, SND_CHANGE_VOL | SND_CHANGE_PITCH);
	// Not refreshed for more than 0.1 s, it stops at the next tick.
	SetTime(100.2f);
	// The last refresh was at 100, so at 100.2 the scrape is 0.2 seconds old and past the limit.
	g_CollisionEvents.ExpireFrictionSounds();
	EXPECT_EQ(m_Engine.SoundsStopped().size(), 1u);
	Release(entity);
}

TEST_F(PhysicsSpineTest, HeavyObjectsLandingOnTheWorldShakeTheScreen)
{
	CTestObject crate, world, prop;
	// Being static is what makes an object count as the world here; the movable prop further down
	// gives no shake.
	world.m_bStatic = true;
	crate.m_flMass = 3000.0f;
	CGameCollisionEvent event = {};
	event.pObjects[0] = &crate;
	event.pObjects[1] = &world;
	event.collisionSpeed = 400.0f;
	event.deltaCollisionTime = 1.0f;
	const float amplitude = PhysicsImpactShakeAmplitude(&event, 0);
	// The crate's mass of 3000 enters the product as 2000: 0.2 x 0.0000666667 x 2000 x 400 is
	// about 10.67, and 60 times that is 640.
	EXPECT_NEAR(amplitude, 0.2f * 0.0000666667f * 2000.0f * 400.0f, 1e-3f);
	EXPECT_NEAR(amplitude, 10.7f, 0.05f);
	EXPECT_NEAR(amplitude * 60.0f, 640.0f, 1.0f);
	event.pObjects[1] = &prop;
	EXPECT_EQ(PhysicsImpactShakeAmplitude(&event, 0), 0.0f) << "on a movable prop: no shake";
	event.pObjects[1] = &world;
	// The same hit that shook the screen after 1 second gives nothing a quarter of a second after
	// the last collision.
	event.deltaCollisionTime = 0.25f;
	EXPECT_EQ(PhysicsImpactShakeAmplitude(&event, 0), 0.0f) << "too soon after the last";
}

// ---------------------------------------------------------------------------
// Solid overrides and named objects

TEST_F(PhysicsSpineTest, SolidOverridesStopAtTheFirstEmptyPieceAndTheBufferEnd)
{
	CPhysicsCollision collision;
	IPhysicsCollision *saved = g_pCollisionModels;
	g_pCollisionModels = &collision;
	PhysSolid solid = {};
	solid.params.mass = 1.0f;
	solid.params.inertia = 1.0f;
	solid.params.enableCollisions = true;
	// The text is read as key and value pairs. Mass takes 50, then the empty piece between the two
	// commas ends the reading, so inertia keeps its 1.
	PhysicsApplySolidOverride(solid, "mass,50,,inertia,2");
	EXPECT_EQ(solid.params.mass, 50.0f);
	EXPECT_EQ(solid.params.inertia, 1.0f) << "splitting stopped at the empty piece";
	EXPECT_TRUE(solid.params.enableCollisions);

	// Unknown keys are ignored; a very long text stops at the buffer's end.
	solid.params.enableCollisions = false;
	// An unknown key must use up its value as well, or the pairs after it would be shifted and
	// "inertia" would be read as a value.
	std::string text = "frobnicate,7,inertia,3";
	for (int i = 0; i < 100; ++i)
		text += ",padding," + std::string(200, 'x');
	// The text is now over 20,000 characters long. The override near its start still applies, and
	// the rest must not run past the buffer.
	PhysicsApplySolidOverride(solid, text.c_str());
	EXPECT_EQ(solid.params.inertia, 3.0f);
	EXPECT_FALSE(solid.params.enableCollisions);
	// A null override text is accepted and changes nothing.
	PhysicsApplySolidOverride(solid, nullptr);
	g_pCollisionModels = saved;
}

TEST_F(PhysicsSpineTest, NamedObjectsResolveToTheFirstEntity)
{
	CTestObject a, b, c;
	CPhysicsEntity *first = MakeEntity(a, "crate");
	CPhysicsEntity *second = MakeEntity(b, "crate");
	CPhysicsEntity *third = MakeEntity(c, "crate");
	ConVar *developer = static_cast<ConVar *>(ConVar_FindCommandBase("developer"));
	developer->SetIntValue(1);
	CSpewCapture spew;
	// With three entities of that name the first one's object is returned, and the warning appears
	// once, not per extra entity.
	EXPECT_EQ(PhysicsFindNamedObject("crate"), &a);
	EXPECT_EQ(spew.Text(), "Physics entity/constraint attached to more than one entity with the name crate!!!\n"
						   "Found phys_test\n");
	developer->SetIntValue(0);
	// An empty or null name means that nothing is attached, so the result is null and no entity is
	// looked up.
	EXPECT_EQ(PhysicsFindNamedObject(""), nullptr);
	EXPECT_EQ(PhysicsFindNamedObject(nullptr), nullptr);
	EXPECT_FLOAT_EQ(PhysicsEntityMass(first), 10.0f);
	Release(first);
	Release(second);
	Release(third);
}

// ---------------------------------------------------------------------------
// Console commands

namespace
{
// The commands, run with the fake engine's command words.
class PhysicsCommandsTest : public PhysicsSpineTest
{
protected:
	std::string Run(const std::vector<std::string> &words) { return RunCommand(words); }
};
} // namespace

TEST_F(PhysicsCommandsTest, AirDensityIsSetAndShown)
{
	// The recording environment keeps no air density, so these commands run against a real one,
	// which must be taken out of the global before it goes out of scope.
	CPhysicsEnvironment bullet;
	g_pPhysicsEnvironment = &bullet;
	EXPECT_EQ(Run({"air_density"}), "air_density <value>\nCurrent air density is 2.00\n");
	Run({"air_density", "2.5"});
	EXPECT_FLOAT_EQ(bullet.GetAirDensity(), 2.5f);
	EXPECT_EQ(Run({"air_density"}), "air_density <value>\nCurrent air density is 2.50\n");
	g_pPhysicsEnvironment = nullptr;
	// Without an environment the command has to return quietly, not even printing its usage.
	EXPECT_EQ(Run({"air_density", "3"}), "") << "nothing without an environment";
	g_pPhysicsEnvironment = &m_Environment;
}

TEST_F(PhysicsCommandsTest, NamedEntitiesAreSelectedAndDumped)
{
	CTestObject a, b;
	CPhysicsEntity *first = MakeEntity(a, "crate");
	CPhysicsEntity *second = MakeEntity(b, "crate");
	Run({"physics_select", "crate"});
	EXPECT_EQ(a.m_nCallbackFlags, 0x8000);
	EXPECT_EQ(b.m_nCallbackFlags, 0x8000);
	// Selecting flips the callback bit on the objects of both entities with this name, so a second
	// run clears it.
	Run({"physics_select", "crate"});
	EXPECT_EQ(a.m_nCallbackFlags, 0) << "twice leaves the flag as it was";
	const std::string dump = Run({"physics_debug_entity", "crate"});
	size_t entities = 0;
	for (size_t at = dump.find("Entity phys_test ("); at != std::string::npos; at = dump.find("Entity phys_test (", at + 1))
		++entities;
	EXPECT_EQ(entities, 2u) << dump;

	m_Environment.m_Active = {&a, &b};
	// One line per active object, made of class name and entity name, in the order the environment
	// lists them.
	EXPECT_EQ(Run({"physics_report_active"}), "phys_test - crate\nphys_test - crate\n");
	Run({"physics_highlight_active"});
	EXPECT_EQ(first->m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT), OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT);
	m_Environment.m_Active.clear();
	Release(first);
	Release(second);
}

TEST_F(PhysicsCommandsTest, TheBudgetTimesEachMovingEntityAndPutsTheOthersToSleep)
{
	// The command measures simulation time, so it needs an environment that really simulates.
	CPhysicsEnvironment bullet;
	g_pPhysicsEnvironment = &bullet;
	const CPhysCollide box(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f));
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.inertia = 1.0f;
	std::vector<CPhysicsEntity *> entities;
	for (int i = 0; i < 3; ++i)
	{
		CPhysicsEntity *entity = m_Context.Finish(new CPhysicsEntity, "phys_test");
		params.pGameData = entity;
		IPhysicsObject *object =
			bullet.CreatePolyObject(&box, 0, Vector(100.0f * i, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
		const Vector push(0.0f, 0.0f, 100.0f);
		// The push makes the objects move, so the command finds them active. They start 100 units
		// apart with boxes 16 wide, which keeps them from touching.
		object->AddVelocity(&push, nullptr);
		entity->m_pPhysicsObject = object;
		entity->m_Objects.push_back(object);
		entities.push_back(entity);
	}
	const std::string report = Run({"physics_budget"});
	size_t lines = 0;
	for (size_t at = report.find("phys_test ("); at != std::string::npos; at = report.find("phys_test (", at + 1))
		++lines;
	EXPECT_EQ(lines, 3u) << report;
	EXPECT_NE(report.find("ms ("), std::string::npos) << report;
	// Entities are timed one at a time with the others asleep, so the last one timed is the one
	// left awake.
	EXPECT_TRUE(entities[0]->PhysicsObject()->IsAsleep());
	EXPECT_TRUE(entities[1]->PhysicsObject()->IsAsleep());
	EXPECT_FALSE(entities[2]->PhysicsObject()->IsAsleep());
	// Touch buffering has to be switched off again once the command is done.
	EXPECT_FALSE(g_CollisionEvents.BufferTouches());
	for (CPhysicsEntity *entity : entities)
	{
		// The objects belong to the local environment, so they are destroyed there first, and then
		// the entity drops its pointer.
		bullet.DestroyObject(entity->PhysicsObject());
		Release(entity);
	}
	g_pPhysicsEnvironment = &m_Environment;
}

TEST_F(PhysicsSpineTest, MassCentreOverridesAreTakenOnceByName)
{
	CTestObject object;
	CPhysicsEntity *crate = MakeEntity(object, "crate");
	crate->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	// The point is given in world space, here exactly at the crate's origin.
	MassCentreOverride atOrigin = {Vector(100.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f), MassCentreOverride::POINT,
		MakePooledString("crate")};
	PhysicsSetMassCentreOverride(atOrigin);
	MassCentreOverride unnamed = atOrigin;
	unnamed.entityName = nullptr;
	PhysicsSetMassCentreOverride(unnamed);
	EXPECT_EQ(PhysicsGameSystem()->m_MassCentreOverrides.Count(), 1) << "a record without a name is not kept";

	PhysSolid solid = {};
	PhysicsTakeMassCentreOverride(crate, nullptr, solid);
	EXPECT_EQ(solid.massCenterOverride, Vector(0.0f, 0.0f, 0.0f));
	// The centre relative to the entity is zero, and in that case the pointer stays null so that
	// the engine works out its own centre.
	EXPECT_EQ(solid.params.massCenterOverride, nullptr) << "at the origin: the engine's own centre";
	EXPECT_EQ(PhysicsGameSystem()->m_MassCentreOverrides.Count(), 0) << "taken once";

	MassCentreOverride above = atOrigin;
	above.point = Vector(100.0f, 0.0f, 12.0f);
	PhysicsSetMassCentreOverride(above);
	PhysicsTakeMassCentreOverride(crate, nullptr, solid);
	// World point minus entity origin: (100, 0, 12) - (100, 0, 0) = (0, 0, 12).
	EXPECT_EQ(solid.massCenterOverride, Vector(0.0f, 0.0f, 12.0f));
	// The pointer refers to a field of the same record, so a copied PhysSolid would still point
	// into the one it was copied from.
	EXPECT_EQ(solid.params.massCenterOverride, &solid.massCenterOverride);
	Release(crate);
}
