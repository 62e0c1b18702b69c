// The flame on an entity: ten fires in the largest hit boxes (however few
// the model has), embers trailed from where it was drawn, the fade and
// removal of a client-made flame and the release of the burning entity.
#include "client/world/entityflame.h"

#include <gtest/gtest.h>

#include <set>

#include "../animation/animationfixture.h"
#include "client/core/cliententitylist.h"
#include "client/physics/ragdolleffects.h"
#include "client/view/clientleafsystem.h"
#include "client/world/firesmoke.h"
#include "particletest.h"

namespace
{
class EntityFlameTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_pWalker = Make("models/walker.mdl");
	}
	void TearDown() override
	{
		ClientAnimationTest::TearDown();
		cl_entitylist = m_pSavedList;
	}
	// A client-made flame burning on the entity.
	C_EntityFlame *Flame(C_BaseEntity *burning, bool hitboxes)
	{
		auto *flame = new C_EntityFlame;
		EXPECT_TRUE(flame->InitClientSideEntity(nullptr, 1));
		flame->m_hEntAttached = burning->GetEntityHandle();
		flame->m_bUseHitboxes = hitboxes;
		flame->OnDataChanged(DATA_UPDATE_CREATED);
		return flame;
	}

	CClientEntityList m_List;
	CClientEntityList *m_pSavedList = nullptr;
	C_BaseAnimating *m_pWalker = nullptr;
};
} // namespace

// The walker's seven boxes: chest and stomach are the two largest; head and
// thighs (1200 and 1152, within 50) follow in either order; fires 5-9 take
// boxes at random. Each fire grows to its box's volume (held to 1000..4000)
// x 0.00012 over 2 s, burns without smoke and is hidden with its flame.
TEST_F(EntityFlameTest, TenFiresBurnInTheLargestHitboxes)
{
	C_EntityFlame *flame = Flame(m_pWalker, true);
	ASSERT_TRUE(flame->m_bOnHitboxes);
	EXPECT_EQ(flame->m_pFireModel, m_pWalker->GetModelPointer());
	EXPECT_EQ(flame->m_nHitboxFireBoxes[0], 1);
	EXPECT_EQ(flame->m_nHitboxFireBoxes[1], 2);
	EXPECT_EQ((std::set<int>{flame->m_nHitboxFireBoxes[2], flame->m_nHitboxFireBoxes[3],
				  flame->m_nHitboxFireBoxes[4]}),
		(std::set<int>{0, 5, 6}));
	const float expectedScale[] = {0.48f, 3840.0f * 0.00012f};
	for (int k = 0; k < C_EntityFlame::NUM_HITBOX_FIRES; ++k)
	{
		const C_FireSmoke *fire = flame->m_pHitboxFires[k];
		ASSERT_NE(fire, nullptr) << k;
		EXPECT_GE(flame->m_nHitboxFireBoxes[k], 0);
		EXPECT_LT(flame->m_nHitboxFireBoxes[k], 7);
		EXPECT_EQ(fire->m_nFlags, C_FireSmoke::FIRESMOKE_ACTIVE);
		EXPECT_EQ(fire->m_flOuterFlameSpread, 20.0f);
		EXPECT_EQ(fire->m_flScaleNow, 0.1f);
		EXPECT_EQ(fire->m_flScaleTimeTo, Now() + 2.0f);
		EXPECT_EQ(fire->m_hOwnerEntity, flame->GetEntityHandle());
		EXPECT_GE(fire->m_flScaleTo, 0.12f);
		EXPECT_LE(fire->m_flScaleTo, 0.48f);
		if (k < 2)
		{
			EXPECT_FLOAT_EQ(fire->m_flScaleTo, expectedScale[k]);
		}
		EXPECT_NE(const_cast<C_FireSmoke *>(fire)->GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
	}
	// A flame drawn with alpha 0 hides its fires.
	flame->SetRenderAlpha(0);
	EXPECT_FALSE(flame->m_pHitboxFires[0]->WantsToBeDrawn());
	flame->ReleaseObject();
}

// The walker's "cheap" set has one box: all ten fires stand in it.
TEST_F(EntityFlameTest, AModelWithFewerThanFiveHitboxesStillGetsTenFires)
{
	m_pWalker->m_nHitboxSet = 1;
	C_EntityFlame *flame = Flame(m_pWalker, true);
	ASSERT_TRUE(flame->m_bOnHitboxes);
	for (int k = 0; k < C_EntityFlame::NUM_HITBOX_FIRES; ++k)
	{
		ASSERT_NE(flame->m_pHitboxFires[k], nullptr) << k;
		EXPECT_EQ(flame->m_nHitboxFireBoxes[k], 0) << k;
		const Vector &offset = flame->m_vecHitboxFireOffsets[k];
		EXPECT_TRUE(offset.x >= -16 && offset.x <= 16 && offset.z >= -36 && offset.z <= 36) << k;
	}
	flame->ReleaseObject();
}

// Without hit boxes the flame trails embers: one puff a frame standing
// still, at most eight however far it moved, none in a paused frame.
TEST_F(EntityFlameTest, EmbersTrailOnePuffStandingStillAndAtMostEightMoving)
{
	CParticleTestScope particles;
	for (const char *name : {"sprites/flamelet1", "sprites/flamelet2", "sprites/flamelet3", "sprites/flamelet4",
			 "sprites/flamelet5"})
		particles.m_Materials.Add(name, 32, 32);
	C_EntityFlame *flame = Flame(m_pWalker, false);
	ASSERT_FALSE(flame->m_bOnHitboxes);
	ASSERT_TRUE(flame->m_pEmberEmitter);
	EXPECT_STREQ(flame->m_pEmberEmitter->GetDebugName(), "C_EntityFlame::Create");
	for (ParticleMaterialHandle material : flame->m_hFlameletMaterials)
		EXPECT_NE(material, nullptr);
	const auto count = [&] { return flame->m_pEmberEmitter->GetBinding().GetParticleCount(); };

	flame->SimulateFrame();
	EXPECT_EQ(count(), 1);
	flame->SetAbsoluteOrigin(flame->GetAbsoluteOrigin() + Vector(5, 0, 0));
	flame->SimulateFrame();
	EXPECT_EQ(count(), 1 + 2) << "5 units at a spacing of 2";
	flame->SetAbsoluteOrigin(flame->GetAbsoluteOrigin() + Vector(100, 0, 0));
	flame->SimulateFrame();
	EXPECT_EQ(count(), 3 + 8);
	gpGlobals->m_flFrameTime = 0.0f;
	flame->SimulateFrame();
	EXPECT_EQ(count(), 11);
	flame->ReleaseObject();
}

// A client-made flame's think fades every fire to nothing over 2 s; the
// think after that releases the burning entity (flag and effect entity)
// and removes the flame.
TEST_F(EntityFlameTest, AClientMadeFlameFadesItsFiresAndRemovesItself)
{
	C_EntityFlame *flame = Flame(m_pWalker, true);
	m_pWalker->AddEntityFlags(FL_ONFIRE);
	m_pWalker->AttachEffectEntity(flame);
	ASSERT_TRUE(flame->m_bOnHitboxes);
	const CBaseHandle handle = flame->GetEntityHandle();
	flame->RunClientThink();
	for (const C_FireSmoke *fire : flame->m_pHitboxFires)
	{
		EXPECT_TRUE(fire->m_bShrinkingAway);
		EXPECT_EQ(fire->m_flScaleTo, 0.00001f);
		EXPECT_EQ(fire->m_flScaleNow, -1.0f);
		EXPECT_EQ(fire->m_flScaleTimeTo, Now() + 2.0f);
	}
	gpGlobals->m_flCurTime += 1.0f;
	flame->RunClientThink();
	ASSERT_EQ(ResolveClientHandle(handle), flame);
	EXPECT_TRUE(m_pWalker->m_fFlags & FL_ONFIRE);
	gpGlobals->m_flCurTime += 1.0f;
	flame->RunClientThink();
	EXPECT_EQ(ResolveClientHandle(handle), nullptr);
	EXPECT_FALSE(m_pWalker->m_fFlags & FL_ONFIRE);
	EXPECT_FALSE(m_pWalker->m_hEffectEntity.IsValid());
}
