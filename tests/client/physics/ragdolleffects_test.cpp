// A client ragdoll takes over the flame or dissolve of the entity it
// replaces.
#include <gtest/gtest.h>

#include "../animation/animationfixture.h"
#include "client/animation/clientragdoll.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/ragdolleffects.h"
#include "client/world/entitydissolve.h"
#include "client/world/entityflame.h"

namespace
{
class RagdollEffectsTest : public ClientAnimationTest
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Made)
			entity->ReleaseObject();
		m_Made.clear();
		ClientRagdollLRU().OnLevelLoadBeforeEntities();
		ClientAnimationTest::TearDown();
	}
	C_ClientRagdoll *Ragdoll()
	{
		Precache("models/walker.mdl");
		C_ClientRagdoll *ragdoll = new C_ClientRagdoll(false);
		EXPECT_TRUE(ragdoll->InitClientSideEntity("models/walker.mdl", 0));
		m_Made.push_back(ragdoll);
		return ragdoll;
	}
	std::vector<C_BaseEntity *> m_Made;
};
} // namespace

// The source's flame is copied element by element (a missing one gives 0.2,
// 1.0 and 2.0), attached to the ragdoll, which is marked burning and takes
// it as its effect entity; the flame thinks 7 s on.
TEST_F(RagdollEffectsTest, AFlameGoesOverToTheRagdoll)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	float scaleEnd[10], timeStart[10], timeEnd[10];
	for (int k = 0; k < 10; ++k)
	{
		scaleEnd[k] = 10.0f + static_cast<float>(k);
		timeStart[k] = 20.0f + static_cast<float>(k);
		timeEnd[k] = 30.0f + static_cast<float>(k);
	}
	C_EntityFlame *source = IgniteRagdollFlame(walker, scaleEnd, timeStart, timeEnd);
	ASSERT_NE(source, nullptr);
	m_Made.push_back(source);
	EXPECT_TRUE(walker->m_fFlags & FL_ONFIRE);
	EXPECT_EQ(source->GetMoveParentEntity(), walker);
	EXPECT_EQ(source->m_hEntAttached, walker->GetEntityHandle());
	EXPECT_TRUE(source->m_bUseHitboxes);
	walker->m_hEffectEntity = source->GetEntityHandle();
	source->m_Elements[3].present = false;

	C_ClientRagdoll *ragdoll = Ragdoll();
	CopyFlameToRagdoll(ragdoll, walker);
	auto *flame = dynamic_cast<C_EntityFlame *>(ResolveClientHandle(ragdoll->m_hEffectEntity));
	ASSERT_NE(flame, nullptr);
	m_Made.insert(m_Made.begin(), flame);
	EXPECT_TRUE(ragdoll->m_fFlags & FL_ONFIRE);
	EXPECT_EQ(flame->GetMoveParentEntity(), ragdoll);
	EXPECT_TRUE(flame->GetEffectFlags() & EF_NODRAW);
	for (int k = 0; k < 10; ++k)
	{
		const bool missing = k == 3;
		EXPECT_FLOAT_EQ(flame->m_Elements[k].scaleEnd, missing ? 0.2f : scaleEnd[k]) << k;
		EXPECT_FLOAT_EQ(flame->m_Elements[k].scaleTimeStart, missing ? 1.0f : timeStart[k]) << k;
		EXPECT_FLOAT_EQ(flame->m_Elements[k].scaleTimeEnd, missing ? 2.0f : timeEnd[k]) << k;
	}
	// Without a flame on the source nothing is copied.
	C_ClientRagdoll *plain = Ragdoll();
	CopyFlameToRagdoll(plain, Make("models/walker.mdl"));
	EXPECT_FALSE(plain->m_hEffectEntity.IsValid());
	EXPECT_FALSE(plain->m_fFlags & FL_ONFIRE);
	walker->m_hEffectEntity = CBaseHandle();
	flame->AttachToParent(nullptr, -1);
	source->AttachToParent(nullptr, -1);
}

// A dissolve needs its sprite: without it nothing is made and the ragdoll
// is not marked.
TEST_F(RagdollEffectsTest, ADissolveWithoutItsSpriteIsNotMade)
{
	C_ClientRagdoll *ragdoll = Ragdoll();
	ASSERT_EQ(modelinfoclient->GetModelIndex("sprites/blueglow1.vmt"), -1);
	EXPECT_EQ(CreateRagdollDissolve(ragdoll, 5.0f), nullptr);
	EXPECT_FALSE(ragdoll->m_fFlags & FL_DISSOLVING);
	EXPECT_FALSE(ragdoll->m_hEffectEntity.IsValid());
}
