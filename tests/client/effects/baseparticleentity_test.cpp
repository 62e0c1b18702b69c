// The particle entity base: its expiry, its sort point, that it is never
// drawn as a model, and the tool message of a recorded effect.
#include <gtest/gtest.h>

#include <string>

#include "client/effects/baseparticleentity.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "testglobals.h"

namespace
{
// The caller has to see to the entity's end, either by ReleaseObject or by letting its expiry
// release it. The tests here use different indices, so their entities do not share a slot.
C_BaseParticleEntity *MakeParticleEntity(int index)
{
	auto *entity = new C_BaseParticleEntity;
	entity->InitNetworkedEntity(index, 1);
	return entity;
}

// One simulation step at a time (0.015 s ticks): the engine's tick count
// follows the time.
bool SimulateAt(C_BaseParticleEntity *entity, CScopedTestGlobals &globals, float time)
{
	// Time and tick count are set together before the thinks run, so both agree on the moment. A
	// false result means that a think released the entity, and the pointer must not be used after
	// it.
	globals->m_flCurTime = time;
	globals->m_nTickCount = TimeToTick(time);
	return entity->RunThinkFunctions(0);
}

TEST(ClientParticleEntity, ExpiresAtTheFirstThinkAtOrAfterItsTime)
{
	CScopedTestGlobals globals(gpGlobals, 0.0f);
	C_BaseParticleEntity *entity = MakeParticleEntity(20);
	// Taken while the entity lives, since the handle is what can still be asked about it once the
	// pointer is dead.
	const CBaseHandle handle = entity->GetRefEHandle();
	entity->ExpireAfter(0.5f);

	EXPECT_TRUE(SimulateAt(entity, globals, 0.3f));
	// 0.48 s is tick 32 and 0.51 s is tick 34. The expiry at 0.5 s falls between ticks 33 and 34,
	// so these two steps enclose it.
	EXPECT_TRUE(SimulateAt(entity, globals, 0.48f));
	ASSERT_EQ(ResolveClientHandle(handle), entity);
	EXPECT_FALSE(SimulateAt(entity, globals, 0.51f)) << "released by its think";
	EXPECT_EQ(ResolveClientHandle(handle), nullptr);
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(20), nullptr);
}

TEST(ClientParticleEntity, ExpiryOfMinusOneLeavesItAlive)
{
	CScopedTestGlobals globals(gpGlobals, 0.0f);
	C_BaseParticleEntity *entity = MakeParticleEntity(21);
	entity->ExpireAfter(0.1f);
	// The second call replaces the first: -1 cancels the pending expiry, and 10 s is far past the
	// 0.1 s set before. The entity survives, so the test releases it itself.
	entity->ExpireAfter(-1.0f);
	EXPECT_TRUE(SimulateAt(entity, globals, 10.0f));
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(21), entity);
	entity->ReleaseObject();
}

TEST(ClientParticleEntity, SortsByItsTopParentAndIsNeverDrawnAsAModel)
{
	C_BaseParticleEntity *entity = MakeParticleEntity(22);
	C_BaseEntity *parent = new C_BaseEntity;
	parent->InitNetworkedEntity(23, 1);
	C_BaseEntity *top = new C_BaseEntity;
	top->InitNetworkedEntity(24, 1);
	top->SetAbsoluteOrigin(Vector(100, 0, 0));
	parent->AttachToParent(top, 0);
	entity->AttachToParent(parent, 0);
	entity->SetLocalPosition(Vector(5, 5, 5));

	// The sort point is the origin of the top of the chain, two levels up; the entity's own offset
	// of (5, 5, 5) does not enter into it.
	EXPECT_EQ(entity->GetSortPosition(), Vector(100, 0, 0));
	EXPECT_FALSE(entity->WantsToBeDrawn());
	EXPECT_TRUE(entity->IsSimulating());
	EXPECT_STREQ(entity->GetDebugName(), "???");

	// Children go first, so none is left attached to a parent already released.
	entity->ReleaseObject();
	parent->ReleaseObject();
	top->ReleaseObject();
}

TEST(ClientParticleEntity, AttachedItFollowsBoneMergedAtItsParentsOriginAndSortsByTheTopParent)
{
	C_BaseParticleEntity *entity = MakeParticleEntity(25);
	// An offset set before attaching. AttachTo has to clear it, or the origin compared below would
	// be off by 7 on each axis.
	entity->SetLocalPosition(Vector(7, 7, 7));
	C_BaseEntity *parent = new C_BaseEntity;
	parent->InitNetworkedEntity(26, 1);
	parent->SetAbsoluteOrigin(Vector(10, 20, 30));
	C_BaseEntity *top = new C_BaseEntity;
	top->InitNetworkedEntity(27, 1);
	top->SetAbsoluteOrigin(Vector(-4, 0, 0));
	parent->AttachToParent(top, 0);

	entity->AttachTo(parent);
	EXPECT_EQ(entity->GetMoveParentEntity(), parent);
	EXPECT_NE(entity->GetEffectFlags() & EF_BONEMERGE, 0);
	// Compared with the parent's own answer and not with (10, 20, 30), so the check does not
	// depend on how joining the top entity affects the parent's position.
	EXPECT_EQ(entity->GetAbsoluteOrigin(), parent->GetAbsoluteOrigin());
	EXPECT_EQ(entity->GetSortPosition(), Vector(-4, 0, 0));

	entity->ReleaseObject();
	parent->ReleaseObject();
	top->ReleaseObject();
}

TEST(ClientParticleEntity, TheManagerUpdatesAnAttachedEffectUntilItIsDestroyed)
{
	struct CountingEffect : C_BaseParticleEntity
	{
		void UpdateEffect(float frameTime) override { ++m_nUpdates; }
		int m_nUpdates = 0;
	};
	// An effect another test released leaves at the manager's next pass:
	// that pass comes first, so the count below is this effect's alone.
	ParticleMgr()->SimulateEffects(0.0f);
	auto *effect = new CountingEffect;
	const int before = ParticleMgr()->EffectCount();
	ParticleMgr()->AttachEffect(&effect->m_EffectBinding, effect);
	EXPECT_EQ(ParticleMgr()->EffectCount(), before + 1);
	ParticleMgr()->SimulateEffects(0.1f);
	ParticleMgr()->SimulateEffects(0.1f);
	// One update for each of the two passes after attaching; the frame time does not matter to the
	// count.
	EXPECT_EQ(effect->m_nUpdates, 2);
	// Deleted directly, as it was never networked. Its binding is a member and goes with it, which
	// must take the effect off the manager's list, or the next pass would reach a dead object.
	delete effect;
	EXPECT_EQ(ParticleMgr()->EffectCount(), before) << "the binding detached";
}
} // namespace
