// Particle trails: sharing by material and counting users, retiring when
// the last user lets go or the followed entity is deleted, and sending the
// constraint entity with the trail.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "server/effects/particletrail.h"

namespace
{
// Exercises how particle trails are shared, counted and retired. A trail is looked up among the
// target's children by its material index; each attach raises its user count and each detach
// lowers it. At zero the trail leaves its parent and schedules its own removal one particle
// lifetime later, which the cases read back through the think context named RetireContext.
// Deletion of the followed entity reaches the trails through the entity list's level hooks, so
// set-up and tear-down have to run those hooks around every case.
class ParticleTrailTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Removal times in the cases are this 10 plus the trail's lifetime.
		m_Engine.Globals().m_flCurTime = 10.0f;
		// The order of adding gives the indices the cases rely on: 0 for the debug material, 1 for
		// smoke and 2 for spark.
		CFakeStringTable *materials = m_Engine.AddStringTable("Materials");
		materials->AddString("debug/debugempty");
		materials->AddString("sprites/smoke");
		materials->AddString("sprites/spark");
		// The level's notify list tells trails of their entity's deletion.
		EntityListSystem()->OnLevelLoadBeforeEntities();
	}

	void TearDown() override
	{
		// Entities go first, while the level's list is still in service; the leftover check comes
		// last, after both unload hooks.
		m_Context.RemoveListedEntities();
		EntityListSystem()->OnLevelUnloadBeforeEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		ExpectNoLeftovers();
	}

	static EntityParticleTrailInfo_t Info(const char *material, float lifetime = 4.0f)
	{
		EntityParticleTrailInfo_t info;
		info.m_strMaterialName = material ? MakePooledString(material) : nullptr;
		info.m_flLifetime = lifetime;
		return info;
	}

	CEntityParticleTrail *Attach(CBaseEntity *target, const EntityParticleTrailInfo_t &info,
		CBaseEntity *constraint = nullptr)
	{
		CEntityParticleTrail *trail = CEntityParticleTrail::AttachTrail(target, info, constraint);
		// A shared trail comes back from several calls, so the same pointer can be tracked more
		// than once.
		if (trail)
			m_Context.Track(trail);
		return trail;
	}

	// The time the retirement removes the trail, or -1.
	static float RemovalTime(CEntityParticleTrail *trail) { return trail->NextThinkTimeOrNever("RetireContext"); }
};
} // namespace

TEST_F(ParticleTrailTest, OwnersOfOneMaterialShareATrailUntilTheLastLetsGo)
{
	CBaseEntity *crate = Make("prop_physics");
	const EntityParticleTrailInfo_t smoke = Info("sprites/smoke", 3.0f);
	CEntityParticleTrail *first = Attach(crate, smoke);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Attach(crate, smoke), first);
	EXPECT_EQ(first->m_nRefCount, 2);
	EXPECT_EQ(first->m_iMaterialName, 1);
	EXPECT_EQ(first->m_Info.m_flLifetime, 3.0f);
	EXPECT_EQ(first->MoveParentEntity(), crate);
	EXPECT_TRUE(crate->GetEngineFlags() & EFL_IS_BEING_WATCHED);

	CEntityParticleTrail *sparks = Attach(crate, Info("sprites/spark"));
	EXPECT_NE(sparks, first) << "another material, another trail";

	CEntityParticleTrail::DetachTrail(crate, smoke);
	EXPECT_EQ(first->m_nRefCount, 1);
	EXPECT_EQ(first->MoveParentEntity(), crate);
	// One user is left, so no removal may be scheduled yet.
	EXPECT_EQ(RemovalTime(first), -1.0f);
	CEntityParticleTrail::DetachTrail(crate, smoke);
	EXPECT_EQ(first->m_nRefCount, 0);
	EXPECT_EQ(first->MoveParentEntity(), nullptr) << "a retiring trail stops following";
	// Retired at 10 with a lifetime of 3, the trail goes at 13. Think times are stored as whole
	// ticks, so the result may be off by up to one.
	EXPECT_NEAR(RemovalTime(first), 13.0f, m_Engine.Globals().m_flIntervalPerTick);
	EXPECT_EQ(sparks->m_nRefCount, 1);

	// Retired, it is no longer found: a new trail is made.
	CEntityParticleTrail *again = Attach(crate, smoke);
	EXPECT_NE(again, first);
}

TEST_F(ParticleTrailTest, ATrailAmongTheChildrenWithoutUsersIsTakenBack)
{
	CBaseEntity *crate = Make("prop_physics");
	CEntityParticleTrail *placed = Make<CEntityParticleTrail>("env_particle_trail");
	// The index is set by hand to that of sprites/smoke, so the later attach finds this trail by
	// material although no attach ever counted a user on it.
	placed->m_iMaterialName = 1;
	placed->AttachToParent(crate, -1);
	// Puts the trail in the state of one already waiting for removal, at 20.
	placed->SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 20.0f, "RetireContext");
	EXPECT_EQ(Attach(crate, Info("sprites/smoke")), placed);
	EXPECT_EQ(placed->m_nRefCount, 1);
	// The context is not cleared to -1: its time moves from 20 to the present 10, so a test for
	// "no think pending" would fail here.
	EXPECT_NEAR(RemovalTime(placed), 10.0f, m_Engine.Globals().m_flIntervalPerTick)
		<< "its retirement think now calls nothing";
}

TEST_F(ParticleTrailTest, MaterialsMissingFromTheTableShareIndexZero)
{
	CBaseEntity *crate = Make("prop_physics");
	CEntityParticleTrail *a = Attach(crate, Info("sprites/none_a"));
	CEntityParticleTrail *b = Attach(crate, Info(nullptr));
	ASSERT_NE(a, nullptr);
	// Neither name is in the table, and both fall back to index 0. Sharing compares indices, not
	// names, so two different missing materials end up on one trail with two users.
	EXPECT_EQ(a, b);
	EXPECT_EQ(a->m_iMaterialName, 0);
	EXPECT_EQ(a->m_nRefCount, 2);
}

TEST_F(ParticleTrailTest, DeletingTheFollowedEntityRetiresItsTrails)
{
	CBaseEntity *crate = Make("prop_physics");
	CEntityParticleTrail *smoke = Attach(crate, Info("sprites/smoke"));
	CEntityParticleTrail *sparks = Attach(crate, Info("sprites/spark", 1.0f));
	// The case deletes the crate itself, so the context must let go of it first or it would be
	// left with an entity that is gone.
	m_Context.Forget(crate);
	UTIL_RemoveEntity(crate);
	// Removal only marks the crate; this call carries the deletion out.
	gEntList.CleanupDeleteList();
	ASSERT_FALSE(smoke->IsMarkedForDeletion());
	// Nobody called DetachTrail: the deletion alone drops the count to 0 and frees the trail from
	// its parent before the crate disappears.
	EXPECT_EQ(smoke->m_nRefCount, 0);
	EXPECT_EQ(smoke->MoveParentEntity(), nullptr);
	// Each trail keeps its own lifetime: 10 + 4 for smoke, with the helper's default, and 10 + 1
	// for sparks.
	EXPECT_NEAR(RemovalTime(smoke), 14.0f, m_Engine.Globals().m_flIntervalPerTick);
	EXPECT_NEAR(RemovalTime(sparks), 11.0f, m_Engine.Globals().m_flIntervalPerTick);
}

TEST_F(ParticleTrailTest, AClientReceivingTheTrailAlsoReceivesItsConstraint)
{
	CBaseEntity *crate = Make("prop_physics");
	CBaseEntity *trigger = Make("trigger_vphysics_motion");
	CEntityParticleTrail *trail = Attach(crate, Info("sprites/smoke"), trigger);
	CEdictBitSet sent = {};
	CCheckTransmitInfo info = {};
	info.m_pTransmitEdict = &sent;
	trail->MarkForTransmit(&info, true);
	EXPECT_TRUE(sent.IsBitSet(trail->EntityIndex()));
	EXPECT_TRUE(sent.IsBitSet(trigger->EntityIndex()));
	EXPECT_TRUE(sent.IsBitSet(crate->EntityIndex())) << "the parent comes with it";
}

TEST_F(ParticleTrailTest, TheEmbeddedDescriptionTakesItsMapKeys)
{
	CEntityParticleTrail *trail = Make<CEntityParticleTrail>("env_particle_trail");
	EXPECT_TRUE(trail->ApplyKeyValue("ParticleTrailLifetime", "7"));
	EXPECT_TRUE(trail->ApplyKeyValue("ParticleTrailEndSize", "9"));
	EXPECT_TRUE(trail->ApplyKeyValue("ParticleTrailMaterial", "sprites/spark"));
	EXPECT_EQ(trail->m_Info.m_flLifetime, 7.0f);
	EXPECT_EQ(trail->m_Info.m_flEndSize, 9.0f);
	// No key names the start size, so it keeps its default of 2 while the neighbouring fields
	// change.
	EXPECT_EQ(trail->m_Info.m_flStartSize, 2.0f);
	EXPECT_STREQ(trail->m_Info.m_strMaterialName, "sprites/spark");
}
