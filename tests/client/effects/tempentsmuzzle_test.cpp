// The muzzle flashes: which builder a type and view choose, the pistol flash
// that MuzzleFlashAt gives for type 3, the flash materials looked up once,
// and the first-person flash model.
#include <gtest/gtest.h>

#include <string>

#include "client/core/entity/baseentity.h"
#include "client/effects/effectprecache.h"
#include "client/effects/localtempentity.h"
#include "client/effects/particleeffectbinding.h"
#include "client/effects/particlemgr.h"
#include "client/effects/tempents.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tempentstest.h"
#include "tier1/appsystems.h"

namespace
{
class TempEntsMuzzleTest : public testing::Test
{
protected:
	void SetUp() override
	{
		for (const char *name : {"effects/muzzleflash1_noz", "effects/muzzleflash2_noz", "effects/muzzleflash3_noz",
				 "effects/muzzleflash4_noz", "particle/particle_smokegrenade"})
			m_Particles.m_Materials.Add(name, 32, 32);
		m_pGun = new C_BaseEntity;
		m_pGun->InitNetworkedEntity(40, 1);
		m_pGun->SetAbsoluteOrigin(Vector(10, 0, 0));
	}
	void TearDown() override { m_pGun->ReleaseObject(); }

	CParticleTestScope m_Particles;
	CTempEntsTestScope m_Scope;
	CTempEnts &m_Manager = m_Scope.m_Manager;
	C_BaseEntity *m_pGun = nullptr;
};
} // namespace

TEST_F(TempEntsMuzzleTest, TypeThreeOnAnAttachmentDrawsNothingAndAtAPointThePistolFlash)
{
	for (const bool firstPerson : {true, false})
	{
		m_Manager.MuzzleFlashOnAttachment(3, m_pGun->GetRefEHandle(), 1, firstPerson);
		EXPECT_EQ(ParticleMgr()->EffectCount(), 0);
	}
	// Type 6 in third person and 7 in first person draw nothing either.
	m_Manager.MuzzleFlashOnAttachment(6, m_pGun->GetRefEHandle(), 1, false);
	m_Manager.MuzzleFlashOnAttachment(7, m_pGun->GetRefEHandle(), 1, true);
	m_Manager.MuzzleFlashAt(Vector(0, 0, 0), QAngle(0, 0, 0), 6, m_pGun->GetRefEHandle(), true);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 0);

	for (int attempt = 0; attempt < 8; ++attempt)
	{
		ParticleMgr()->DetachAllEffects();
		// The position and angles given are not used.
		m_Manager.MuzzleFlashAt(Vector(500, 500, 500), QAngle(0, 90, 0), 3, m_pGun->GetRefEHandle(), true);
		const std::string live = LiveParticleEffects();
		// Five flash particles, and three times in four a puff of smoke.
		EXPECT_TRUE(live == "MuzzleFlash_Pistol_Player 5;" || live == "MuzzleFlash_Pistol_Player 6;") << live;
		Vector mins, maxs;
		ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()]->GetBounds(mins, maxs);
		EXPECT_EQ(mins, Vector(6, -4, -4)) << "bounded around the attachment, not the position given";
	}
	// Without the entity the flash is drawn at the world's origin, not at
	// whatever the attachment's outputs held.
	ParticleMgr()->DetachAllEffects();
	m_Manager.MuzzleFlashAt(Vector(500, 500, 500), QAngle(0, 90, 0), 4, CBaseHandle(), true);
	ASSERT_EQ(ParticleMgr()->EffectCount(), 1);
	Vector mins, maxs;
	ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()]->GetBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-4, -4, -4));
	EXPECT_EQ(maxs, Vector(4, 4, 4));
	// The first-person flash uses the "_noz" materials.
	ASSERT_NE(m_Manager.m_hPlayerFlashMaterials[0], nullptr);
	EXPECT_EQ(m_Manager.m_hPlayerFlashMaterials[0]->m_pMaterial->GetName(), std::string("effects/muzzleflash1_noz"));
}

TEST_F(TempEntsMuzzleTest, FirstPersonTypesBuildTheirOwnFlashes)
{
	const struct
	{
		int type;
		const char *live;
	} cases[] = {{1, "MuzzleFlash_Shotgun_Player 5;"}, {2, "MuzzleFlash_SMG1_Player 5;"},
		{6, "MuzzleFlash_357_Player 6;"}};
	for (const auto &c : cases)
	{
		ParticleMgr()->DetachAllEffects();
		m_Manager.MuzzleFlashOnAttachment(c.type, m_pGun->GetRefEHandle(), 1, true);
		EXPECT_EQ(LiveParticleEffects(), c.live) << c.type;
	}
}

TEST_F(TempEntsMuzzleTest, TheViewFlashModelNeedsItsModel)
{
	{
		CSpewCapture spew;
		m_Manager.AttachViewFlashModel(0, m_pGun, 0, 0);
		EXPECT_EQ(spew.DevText(), "Can't create temporary entity with NULL model!\n");
	}
	m_Manager.m_pViewFlashModel = m_Scope.Studio();
	m_Manager.AttachViewFlashModel(0, m_pGun, 0, 0);
	ASSERT_EQ(m_Manager.ActiveCount(), 1);
	C_LocalTempEntity *flash = m_Scope.Active()[0];
	EXPECT_FLOAT_EQ(flash->m_flDieTime, 10.5f);
	EXPECT_EQ(flash->GetMoveParentEntity(), m_pGun);
	m_Manager.FreeAll();
}

// The flash list holds its thirteen materials, each looked up once in the
// client effects' texture group, for the level: one reference each while
// it runs, none after.
TEST(TempEntsMuzzlePrecache, TheFlashListHoldsItsThirteenMaterialsForTheLevel)
{
	const char *const names[] = {"effects/combinemuzzle1", "effects/combinemuzzle2", "effects/combinemuzzle1_noz",
		"effects/combinemuzzle2_noz", "effects/muzzleflash1", "effects/muzzleflash2", "effects/muzzleflash3",
		"effects/muzzleflash4", "effects/muzzleflash1_noz", "effects/muzzleflash2_noz", "effects/muzzleflash3_noz",
		"effects/muzzleflash4_noz", "effects/strider_muzzle"};
	CParticleTestMaterials materials;
	for (const char *name : names)
		materials.Add(name, 32, 32);
	IMaterialSystem *saved = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = &materials;
	PrecacheEffectMuzzleFlash.Cache(true);
	EXPECT_EQ(materials.m_nLookups, 13);
	for (const char *name : names)
		EXPECT_EQ(materials.m_Materials[name]->m_nReferences, 1) << name;
	PrecacheEffectMuzzleFlash.Cache(false);
	for (const char *name : names)
		EXPECT_EQ(materials.m_Materials[name]->m_nReferences, 0) << name;
	g_pActiveMaterialSystem = saved;
}
