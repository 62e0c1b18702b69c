// The multiplayer box and prop as IMultiplayerPhysics, the prop's world box
// from its networked collision box, and the ragdoll manager's limit.
#include "client/world/propvariants.h"

#include <gtest/gtest.h>

#include "client/animation/clientragdoll.h"
#include "game/icliententity.h"

namespace
{
TEST(PropVariantsTest, TheBoxIsAlwaysAsleepAndThePropAsleepWhileTheServersObjectIs)
{
	CPhysBoxMultiplayer box;
	box.m_iPhysicsMode = 2;
	box.m_fMass = 35.0f;
	CPhysicsPropMultiplayer prop;
	prop.m_iPhysicsMode = 1;
	prop.m_fMass = 80.0f;
	// Goes through the entity base and casts across to the interface, as code holding only an
	// entity pointer would. The result is null if the class does not implement it.
	IMultiplayerPhysics *asBox = dynamic_cast<IMultiplayerPhysics *>(static_cast<C_BaseEntity *>(&box));
	IMultiplayerPhysics *asProp = dynamic_cast<IMultiplayerPhysics *>(static_cast<C_BaseEntity *>(&prop));
	ASSERT_NE(asBox, nullptr);
	ASSERT_NE(asProp, nullptr);
	EXPECT_EQ(asBox->GetMultiplayerPhysicsMode(), 2);
	EXPECT_FLOAT_EQ(asBox->GetMass(), 35.0f);
	EXPECT_EQ(asProp->GetMultiplayerPhysicsMode(), 1);
	EXPECT_FLOAT_EQ(asProp->GetMass(), 80.0f);
	// The box answers true on both passes; the prop's answer is the opposite of its awake flag.
	for (bool awake : {false, true})
	{
		prop.m_bAwake = awake;
		EXPECT_TRUE(asBox->IsAsleep());
		EXPECT_EQ(asProp->IsAsleep(), !awake);
	}
}

TEST(PropVariantsTest, ThePropsWorldBoxEnclosesItsCollisionBoxWhereItStands)
{
	CPhysicsPropMultiplayer prop;
	prop.m_collisionMins = Vector(-10.0f, -5.0f, 0.0f);
	prop.m_collisionMaxs = Vector(10.0f, 5.0f, 20.0f);
	prop.SetAbsoluteOrigin(Vector(100.0f, 0.0f, 50.0f));
	// A yaw of 90 swaps the horizontal extents: x becomes -5 to 5 and y -10 to 10. Adding the
	// origin gives x 95 to 105, y -10 to 10 and z 50 to 70.
	prop.SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	Vector mins(1, 1, 1), maxs(1, 1, 1);
	// With one output null the other is left alone too, so the 1s survive.
	prop.ComputeWorldBounds(&mins, nullptr);
	EXPECT_EQ(mins, Vector(1, 1, 1)) << "a missing output: nothing written";
	prop.ComputeWorldBounds(&mins, &maxs);
	EXPECT_NEAR(mins.x, 95.0f, 1e-3f);
	EXPECT_NEAR(maxs.x, 105.0f, 1e-3f);
	EXPECT_NEAR(mins.y, -10.0f, 1e-3f);
	EXPECT_NEAR(maxs.y, 10.0f, 1e-3f);
	EXPECT_NEAR(mins.z, 50.0f, 1e-3f);
	EXPECT_NEAR(maxs.z, 70.0f, 1e-3f);
}

TEST(PropVariantsTest, TheRagdollManagerHandsItsLimitToTheRetirementAtEveryUpdate)
{
	C_RagdollManager manager;
	// The retirement object is shared by the whole process, not owned by the manager.
	CRagdollLRURetirement &lru = ClientRagdollLRU();
	manager.OnDataChanged(DATA_UPDATE_CREATED);
	// Read and kept for comparison, so the test does not depend on the setting's value.
	const int ownSetting = lru.CurrentLimit(); // -1: the client's own setting
	manager.m_iMaxRagdollCount = 3;
	manager.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(lru.CurrentLimit(), 3);
	manager.m_iMaxRagdollCount = -1;
	manager.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(lru.CurrentLimit(), ownSetting);
	// Leaves no limit behind for later tests, even if an expectation above failed.
	lru.SetMaxRagdollCount(-1);
}
} // namespace
