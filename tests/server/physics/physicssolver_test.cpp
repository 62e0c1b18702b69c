// The NPC solver: navigation ignoring the object while it watches, the
// switch to pushing for an object on the NPC's head, the push itself, and
// what its removal gives back.
#include <gtest/gtest.h>

#include <cfloat>
#include <utility>
#include <vector>

#include "entitytest.h"
#include "listcontactsnapshot.h"
#include "nullphysicsobject.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "testpairhash.h"

namespace
{
// Clips a box against one entity's axis-aligned box: it starts solid when
// the boxes overlap.
class CBoxClipEngine : public CFakeEngine
{
public:
	// The stub tests only where the ray starts and takes m_Start as the centre of the moving box,
	// so a sweep's length plays no part. The comparisons are strict: boxes whose faces merely
	// touch do not overlap, and one separated axis is enough to clear the result.
	void ClipRayToEntity(const CTraceRay &ray, uint32 mask, IHandleEntity *handle, CTraceResult *trace) override
	{
		// The base call fills the trace first; the two solid flags are written after it so that
		// they are not overwritten.
		CFakeEngine::ClipRayToEntity(ray, mask, handle, trace);
		auto *entity = static_cast<CBaseEntity *>(handle);
		const Vector centre = ray.m_Start;
		const Vector mins = entity->CurrentAbsOrigin() + entity->CollisionProp()->BoxMins();
		const Vector maxs = entity->CurrentAbsOrigin() + entity->CollisionProp()->BoxMaxs();
		bool overlap = true;
		for (int axis = 0; axis < 3; ++axis)
			overlap = overlap && centre[axis] + ray.m_Extents[axis] > mins[axis] &&
					  centre[axis] - ray.m_Extents[axis] < maxs[axis];
		trace->m_bStartSolid = trace->m_bAllSolid = overlap;
	}
};

// A physics object whose answers are plain fields, so a test sets speed, position, flags and
// contacts directly and no simulation runs. Wakes are only counted.
class CSolverObject final : public CNullPhysicsObject
{
public:
	void *GetGameData() const override { return m_pEntity; }
	uint16 GetGameFlags() const override { return m_nFlags; }
	void GetVelocity(Vector *velocity, Vector *angular) const override
	{
		if (velocity)
			*velocity = m_vecVelocity;
		if (angular)
			angular->Init();
	}
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecPosition;
		if (angles)
			angles->Init();
	}
	void Wake() override { ++m_nWakes; }
	// Tells only whether contacts are listed and leaves both outputs unwritten. The details of a
	// contact come from the snapshot below.
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override { return !m_Contacts.empty(); }
	IPhysicsContactSnapshot *CreateContactSnapshot() override { return CListContactSnapshot::Create(m_Contacts); }
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override { CListContactSnapshot::Destroy(snapshot); }

	CBaseEntity *m_pEntity = nullptr;
	uint16 m_nFlags = 0;
	Vector m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	Vector m_vecPosition = Vector(0.0f, 0.0f, 0.0f);
	int m_nWakes = 0;
	std::vector<ListedContact> m_Contacts;
};

class CSolverEntity : public CBaseEntity
{
public:
	// Returns how many entries were written: 0 without an object or without room in the list,
	// otherwise 1.
	int ListPhysicsObjects(IPhysicsObject **list, int capacity) override
	{
		if (!m_pObject || capacity < 1)
			return 0;
		list[0] = m_pObject;
		return 1;
	}
	IPhysicsObject *m_pObject = nullptr;
};

class NpcSolverTest : public EntityTest<CBoxClipEngine>
{
protected:
	void SetUp() override
	{
		// Installed before any solver exists, because pushing solvers record their disabled pair
		// in this global hash.
		m_pSavedPairs = std::exchange(g_pEntityPairHash, &m_Pairs);
		// A clock that does not start at zero makes think times easy to check: an interval of 2
		// gives a think at 12.
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_pNpc = Make<CSolverEntity>("info_target");
		// The NPC's box stands on its origin, z 0 to 72, while the crate's is centred on its own,
		// so a crate at height h has its underside at h - 8.
		m_pNpc->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		m_pCrate = Make<CSolverEntity>("info_target");
		m_pCrate->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		m_NpcObject.m_pEntity = m_pNpc;
		m_CrateObject.m_pEntity = m_pCrate;
		m_pNpc->m_pObject = &m_NpcObject;
		m_pCrate->m_pObject = &m_CrateObject;
		m_pNpc->AssignPhysicsObject(&m_NpcObject);
		m_pCrate->AssignPhysicsObject(&m_CrateObject);
	}
	void TearDown() override
	{
		// The physics objects are members of the fixture, so the entities let go of them before
		// they are deleted.
		for (CBaseEntity *entity : {static_cast<CBaseEntity *>(m_pNpc), static_cast<CBaseEntity *>(m_pCrate)})
			entity->AssignPhysicsObject(nullptr);
		// Removing a pushing solver turns the pair's collisions back on, which goes through the
		// pair hash. The entities therefore have to be gone before the saved hash returns.
		m_Context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		g_pEntityPairHash = m_pSavedPairs;
	}
	// Moves the entity and its physics object together, so the solver gets the same place
	// whichever of the two it reads.
	void PlaceCrate(const Vector &origin)
	{
		m_pCrate->SetAbsoluteOrigin(origin);
		m_CrateObject.m_vecPosition = origin;
	}
	CPhysicsNPCSolver *Solver(CBaseEntity *entity) { return static_cast<CPhysicsNPCSolver *>(entity); }
	// Compares addresses and never reads through the argument, which lets a test ask about a
	// solver that has been deleted.
	bool Listed(CPhysicsNPCSolver *solver)
	{
		for (CPhysicsNPCSolver *s = CPhysicsNPCSolver::First(); s; s = s->Next())
		{
			if (s == solver)
				return true;
		}
		return false;
	}

	CTestPairHash m_Pairs;
	IPhysicsObjectPairHash *m_pSavedPairs = nullptr;
	CSolverEntity *m_pNpc = nullptr;
	CSolverEntity *m_pCrate = nullptr;
	CSolverObject m_NpcObject;
	CSolverObject m_CrateObject;
};
} // namespace

TEST_F(NpcSolverTest, NoSolverWhileTheObjectIsIgnoredOrItsCollisionsAreOff)
{
	// Equal to the current time, so this checks the boundary: an ignore time that runs out exactly
	// now still blocks a solver.
	m_pCrate->m_flNavIgnoreUntilTime = 10.0f;
	EXPECT_EQ(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, false, 2.0f), nullptr) << "ignored until now";
	PhysDisableEntityPairCollisions(m_pNpc, m_pCrate);
	EXPECT_EQ(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, true, 2.0f), nullptr) << "collisions are off already";
	EXPECT_EQ(CreateNpcPhysicsSolver(nullptr, m_pCrate, false, 2.0f), nullptr);
	EXPECT_EQ(CreateNpcPhysicsSolver(m_pNpc, nullptr, true, 2.0f), nullptr);
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "physics_npc_solver"), nullptr);
}

TEST_F(NpcSolverTest, AWatchingSolverHidesTheObjectFromNavigationUntilTheyPart)
{
	PlaceCrate(Vector(40.0f, 0.0f, 8.0f));
	// The contact is at height 8, far below the head at 72, so the solver has no reason to switch
	// to pushing.
	m_CrateObject.m_Contacts = {{&m_NpcObject, Vector(16.0f, 0.0f, 8.0f), Vector(0, 0, 1), 1.0f}};
	CPhysicsNPCSolver *solver = Solver(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, false, 2.0f));
	ASSERT_NE(solver, nullptr);
	EXPECT_TRUE(Listed(solver));
	// The ignore has no end of its own. Only the solver's removal lifts it, which the last line of
	// this test checks.
	EXPECT_EQ(m_pCrate->m_flNavIgnoreUntilTime, FLT_MAX);
	EXPECT_NEAR(solver->NextThinkTimeOrNever(), 12.0f, 0.02f);
	EXPECT_EQ(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, false, 2.0f), nullptr) << "one at a time";

	// Still touching at the side: it keeps watching.
	m_Engine.Globals().m_flCurTime = 12.0f;
	// The think is run by hand, so the clock is moved first: the next think is counted from now,
	// 12 + 2 = 14.
	solver->RunThink();
	EXPECT_FALSE(solver->m_allowIntersection);
	EXPECT_NEAR(solver->NextThinkTimeOrNever(), 14.0f, 0.02f);
	EXPECT_FALSE(PhysEntityPairCollisionsDisabled(m_pNpc, m_pCrate));

	// Apart: the solver goes and navigation sees the crate again.
	m_CrateObject.m_Contacts.clear();
	solver->RunThink();
	// Removal only marks the solver; it leaves the entity list when the delete list is cleaned up,
	// so the searches come after this.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "physics_npc_solver"), nullptr);
	EXPECT_FALSE(Listed(solver));
	EXPECT_EQ(m_pCrate->m_flNavIgnoreUntilTime, 0.0f);
}

TEST_F(NpcSolverTest, AnObjectRestingOnTheHeadSwitchesToPushingUntilItIsOut)
{
	// The NPC's box tops out at 72; the contact is within 2 units of it.
	PlaceCrate(Vector(0.0f, 0.0f, 79.0f));
	// Pushing needs both a contact less than 2 units from 72 and a speed below 10. 73.5 and 70.5
	// are each 1.5 away and pass; 74.5 is 2.5 away and fails although the crate is still; 72 is
	// exact, but a speed of 10 is already too fast.
	struct Case
	{
		float contactHeight;
		float speed;
		bool pushes;
	} cases[] = {{73.5f, 5.0f, true}, {70.5f, 9.9f, true}, {74.5f, 0.0f, false}, {72.0f, 10.0f, false}};
	for (const Case &c : cases)
	{
		m_CrateObject.m_Contacts = {{&m_NpcObject, Vector(0.0f, 0.0f, c.contactHeight), Vector(0, 0, 1), 1.0f}};
		m_CrateObject.m_vecVelocity = Vector(c.speed, 0.0f, 0.0f);
		// An ignore time at or after the current time would make the creation return null, so each
		// case starts with it cleared.
		m_pCrate->m_flNavIgnoreUntilTime = 0.0f;
		CPhysicsNPCSolver *solver = Solver(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, false, 1.0f));
		ASSERT_NE(solver, nullptr);
		solver->RunThink();
		EXPECT_EQ(solver->m_allowIntersection, c.pushes) << c.contactHeight << " " << c.speed;
		EXPECT_EQ(PhysEntityPairCollisionsDisabled(m_pNpc, m_pCrate), c.pushes) << c.contactHeight;
		// A solver that switches to pushing gives navigation its view of the crate back at once.
		// One that goes on watching still holds the ignore, so only the pushing cases are checked.
		if (c.pushes)
		{
			EXPECT_EQ(m_pCrate->m_flNavIgnoreUntilTime, 0.0f);
		}
		UTIL_RemoveEntity(solver);
		gEntList.CleanupDeleteList();
		EXPECT_FALSE(PhysEntityPairCollisionsDisabled(m_pNpc, m_pCrate)) << "removal turns collisions back on";
	}

	// Pushing: the crate overlaps the NPC's box grown by a unit, so the
	// solver stays; once out it goes.
	PlaceCrate(Vector(0.0f, 0.0f, 80.5f));
	// The crate's underside is at 80.5 - 8 = 72.5, below the grown top of 73, so the two still
	// overlap. At 81.5 it is at 73.5 and clear.
	CPhysicsNPCSolver *solver = Solver(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, true, 1.0f));
	ASSERT_NE(solver, nullptr);
	EXPECT_TRUE(PhysEntityPairCollisionsDisabled(m_pNpc, m_pCrate));
	// Taken after the creation, so that only the think's own wake is counted.
	const int wakes = m_CrateObject.m_nWakes;
	solver->RunThink();
	EXPECT_EQ(m_CrateObject.m_nWakes, wakes + 1);
	PlaceCrate(Vector(0.0f, 0.0f, 81.5f));
	solver->RunThink();
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "physics_npc_solver"), nullptr);
	EXPECT_FALSE(PhysEntityPairCollisionsDisabled(m_pNpc, m_pCrate));
}

TEST_F(NpcSolverTest, ThePushDrivesTheObjectSidewaysOutUntilItMovesAwayAt75)
{
	// The crate spans x 12 to 28 and the NPC reaches 16, so they overlap from the side.
	PlaceCrate(Vector(20.0f, 0.0f, 40.0f));
	CPhysicsNPCSolver *solver = Solver(CreateNpcPhysicsSolver(m_pNpc, m_pCrate, true, 1.0f));
	ASSERT_NE(solver, nullptr);
	Vector linear, angular;
	EXPECT_EQ(solver->Simulate(&m_CrateObject, 0.015f, linear, angular), 3);
	// Away from the NPC's origin with a small upward part, at 150.
	const Vector expected = Vector(20.0f, 0.0f, 0.1f) * (150.0f / Vector(20.0f, 0.0f, 0.1f).Length());
	// The height difference of 40 is not used: z is set to 0.1 before scaling, which gives about
	// (150, 0, 0.75), nearly level.
	for (int axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(linear[axis], expected[axis], 1e-3f) << axis;
	EXPECT_EQ(angular, Vector(0.0f, 0.0f, 0.0f));

	// Touching something: gravity is offset as well.
	m_CrateObject.m_Contacts = {{&m_NpcObject, Vector(16.0f, 0.0f, 40.0f), Vector(0, 0, 1), 1.0f}};
	solver->Simulate(&m_CrateObject, 0.015f, linear, angular);
	EXPECT_NEAR(linear.z, expected.z + sv_gravity.GetFloat(), 1e-3f);

	// Already moving off faster than 75: no more push, but still intersecting.
	m_CrateObject.m_vecVelocity = Vector(76.0f, 0.0f, 0.0f);
	EXPECT_EQ(solver->Simulate(&m_CrateObject, 0.015f, linear, angular), 3);
	// The contact is still listed, so this also shows that the gravity offset is dropped together
	// with the push.
	EXPECT_EQ(linear, Vector(0.0f, 0.0f, 0.0f));

	// A player holds it: nothing, and the solver waits again.
	m_CrateObject.m_vecVelocity.Init();
	m_CrateObject.m_nFlags = 0x0004;
	// The clock jumps to 30 so that the new think at 30 + 1 = 31 cannot be mistaken for the one
	// set at creation, near 11.
	m_Engine.Globals().m_flCurTime = 30.0f;
	EXPECT_EQ(solver->Simulate(&m_CrateObject, 0.015f, linear, angular), 0);
	EXPECT_EQ(linear, Vector(0.0f, 0.0f, 0.0f));
	EXPECT_NEAR(solver->NextThinkTimeOrNever(), 31.0f, 0.02f);

	// Apart: nothing.
	m_CrateObject.m_nFlags = 0;
	// The crate now starts at x 52, well clear of the NPC. The flag is cleared first, so that the
	// distance alone explains the 0.
	PlaceCrate(Vector(60.0f, 0.0f, 40.0f));
	EXPECT_EQ(solver->Simulate(&m_CrateObject, 0.015f, linear, angular), 0);
}
