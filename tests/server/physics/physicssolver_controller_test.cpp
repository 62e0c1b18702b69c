// The NPC solver's push runs through a motion controller of the host's
// physics: made when the solver starts pushing, holding the object's physics
// objects at high priority, and destroyed with the solver.
#include <gtest/gtest.h>

#include <utility>

#include "hostphysicsentitytest.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicssolver.h"
#include "testpairhash.h"

namespace
{
class NpcSolverControllerTest : public HostPhysicsEntityTest
{
protected:
	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		m_pSavedPairs = std::exchange(g_pEntityPairHash, &m_Pairs);
	}
	void TearDown() override
	{
		HostPhysicsEntityTest::TearDown();
		g_pEntityPairHash = m_pSavedPairs;
	}

	CTestPairHash m_Pairs;
	IPhysicsObjectPairHash *m_pSavedPairs = nullptr;
};

TEST_F(NpcSolverControllerTest, PushingRunsAControllerOnTheObjectUntilTheSolverGoes)
{
	CBaseEntity *npc = MakeBox("npc", Vector(0, 0, 40), true);
	CBaseEntity *crate = MakeBox("crate", Vector(0, 0, 44));

	// Watching: no controller.
	auto *watching = static_cast<CPhysicsNPCSolver *>(CreateNpcPhysicsSolver(npc, crate, false, 2.0f));
	ASSERT_NE(watching, nullptr);
	EXPECT_EQ(watching->Controller(), nullptr);
	UTIL_RemoveEntity(watching);
	gEntList.CleanupDeleteList();

	auto *solver = static_cast<CPhysicsNPCSolver *>(CreateNpcPhysicsSolver(npc, crate, true, 2.0f));
	ASSERT_NE(solver, nullptr);
	IPhysicsMotionController *controller = solver->Controller();
	ASSERT_NE(controller, nullptr);
	ASSERT_EQ(controller->CountObjects(), 1);
	IPhysicsObject *held = nullptr;
	controller->GetObjects(&held);
	EXPECT_EQ(held, crate->PhysicsObject());

	// The environment's steps run the solver's push (the trace it asks
	// finds no overlap here: nothing is pushed, nothing breaks).
	m_Environment.Simulate(0.015f);

	UTIL_RemoveEntity(solver);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "physics_npc_solver"), nullptr);
	EXPECT_FALSE(PhysEntityPairCollisionsDisabled(npc, crate));
	// The destroyed controller no longer runs: another step is safe.
	m_Environment.Simulate(0.015f);
}
} // namespace
