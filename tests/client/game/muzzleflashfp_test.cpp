// The first-person muzzle flash: five instances with the oldest replaced,
// shrinking and retiring by half-life or second pass, drawn one pass each
// at the view model's muzzle, skin 2 through the three override materials
// in turn.
#include "client/game/muzzleflashfp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/game/zyrviewmodel.h"
#include "client/view/clientleafsystem.h"
#include "engine/imaterial.h"
#include "postprocesshost.h"
#include "recordingmodelrender.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
class MuzzleflashFPTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pRecorder = new CRecordingModelRender;
		Precache("models/effect/fpmf/fpmf01.mdl");
		for (const char *name : {"effects/nmf_01", "effects/nmf_02", "effects/nmf_03"})
		{
			KeyValues *keys = new KeyValues("UnlitGeneric");
			m_Host2.Materials().CreateMaterial(name, keys);
			keys->Destroy();
		}
		m_pViewModel = Make<C_ZyrViewModel>("models/weapons/v_mpn.mdl");
		m_pViewModel->AssignSequence(0);
		m_pViewModel->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 64.0f));
	}
	void TearDown() override
	{
		if (m_pFlash)
		{
			m_pFlash->LeaveLeafSystem();
			delete m_pFlash;
		}
		delete m_pRecorder;
		ClientAnimationTest::TearDown();
	}
	// The view model's flash, enabled at its muzzle.
	CZYR_MuzzleflashFP *MakeFlash()
	{
		m_pFlash = CreateMuzzleflashFP(m_pViewModel, 1);
		EXPECT_NE(m_pFlash, nullptr);
		if (m_pFlash)
			m_pFlash->SetEnabled(true);
		return m_pFlash;
	}

	CPostProcessHost m_Host2{nullptr};
	CRecordingModelRender *m_pRecorder = nullptr;
	C_ZyrViewModel *m_pViewModel = nullptr;
	CZYR_MuzzleflashFP *m_pFlash = nullptr;
};

TEST(MuzzleflashFP, ASixthFlashReplacesTheOneAddedFirst)
{
	CEngineGlobals globals{};
	CEngineGlobals *saved = gpGlobals;
	gpGlobals = &globals;
	CZYR_MuzzleflashFP flash;
	for (int i = 0; i < 5; ++i)
	{
		globals.m_flCurTime = 1.0f + static_cast<float>(i == 2 ? -1 : i);
		flash.AddFlash(1.0f, 0.0f, 1.0f, i);
	}
	// Slot 2 was added earliest (time 0).
	globals.m_flCurTime = 9.0f;
	flash.AddFlash(2.0f, 45.0f, 0.5f, 7);
	EXPECT_EQ(flash.m_Flashes[2].m_nSkin, 7);
	EXPECT_EQ(flash.m_Flashes[2].m_flStartTime, 9.0f);
	EXPECT_EQ(flash.m_Flashes[2].m_flEndTime, 9.5f);
	EXPECT_EQ(flash.m_Flashes[2].m_flRotation, 45.0f);
	// Then the lowest index among the equal earliest ones.
	for (int i = 0; i < 5; ++i)
		flash.m_Flashes[i].m_flStartTime = i == 3 ? 5.0f : 1.0f;
	flash.AddFlash(1.0f, 0.0f, 1.0f, 8);
	EXPECT_EQ(flash.m_Flashes[0].m_nSkin, 8);
	// A cleared flash frees every slot: the next goes to the first.
	flash.ClearFlashes();
	flash.AddFlash(1.0f, 0.0f, 1.0f, 9);
	EXPECT_EQ(flash.m_Flashes[0].m_nSkin, 9);
	EXPECT_FALSE(flash.m_Flashes[1].m_bActive);
	gpGlobals = saved;
}

TEST(MuzzleflashFP, AFlashShrinksAndIsGoneAtHalfItsLifetime)
{
	CEngineGlobals globals{};
	CEngineGlobals *saved = gpGlobals;
	gpGlobals = &globals;
	CZYR_MuzzleflashFP flash;
	globals.m_flCurTime = 2.0f;
	flash.AddFlash(4.0f, 0.0f, 0.08f, 0);
	flash.AddFlash(4.0f, 0.0f, 0.0f, 0);
	globals.m_flCurTime = 2.02f;
	flash.UpdateFlashes();
	ASSERT_TRUE(flash.m_Flashes[0].m_bActive);
	EXPECT_NEAR(flash.m_Flashes[0].m_flCurrentScale, 3.0f, 1e-4f);
	// No lifetime: gone at once rather than drawn at a scale of 0/0.
	EXPECT_FALSE(flash.m_Flashes[1].m_bActive);
	globals.m_flCurTime = 2.039f;
	flash.UpdateFlashes();
	EXPECT_TRUE(flash.m_Flashes[0].m_bActive);
	// Past half its lifetime it is gone, never drawn.
	globals.m_flCurTime = 2.0401f;
	flash.UpdateFlashes();
	EXPECT_FALSE(flash.m_Flashes[0].m_bActive);
	gpGlobals = saved;
}

TEST_F(MuzzleflashFPTest, EachFlashIsDrawnInTwoFramesAtMostAndSkinTwoCyclesTheMaterials)
{
	CZYR_MuzzleflashFP *flash = MakeFlash();
	ASSERT_NE(flash, nullptr);
	ASSERT_NE(flash->GetModelPointer(), nullptr);
	EXPECT_EQ(flash->m_nRenderMode, 5);
	EXPECT_EQ(flash->EntityIndex(), -1);
	EXPECT_EQ(flash->OwnerEntity(), m_pViewModel);
	EXPECT_EQ(flash->ChooseRenderGroup(), RENDER_GROUP_VIEW_MODEL_TRANSLUCENT);
	EXPECT_NE(flash->m_hRender, INVALID_CLIENT_RENDER_HANDLE);

	flash->AddFlash(1.0f, 0.0f, 10.0f, 2);
	flash->AddFlash(1.0f, 0.0f, 10.0f, 2);
	flash->AddFlash(1.0f, 0.0f, 10.0f, 2);
	flash->AddFlash(0.5f, 0.0f, 10.0f, 0);
	for (int frame = 0; frame < 3; ++frame)
		EXPECT_EQ(flash->DrawModelNow(0), 1);
	// Two frames of four passes, none in the third; the material cycle runs
	// on through the plain pass.
	const std::vector<std::string> expected = {"effects/nmf_01", "effects/nmf_02", "effects/nmf_03", "",
		"effects/nmf_02", "effects/nmf_03", "effects/nmf_01", ""};
	EXPECT_EQ(m_pRecorder->Materials(), expected);
	ASSERT_EQ(m_pRecorder->m_Draws.size(), expected.size());
	for (const auto &draw : m_pRecorder->m_Draws)
	{
		EXPECT_EQ(draw.info.flags, 1);
		EXPECT_EQ(draw.info.instance, MODEL_INSTANCE_INVALID);
		EXPECT_EQ(draw.info.pModel, flash->GetModelPointer());
	}
	EXPECT_EQ(m_pRecorder->m_Draws[0].info.skin, 2);
	EXPECT_EQ(m_pRecorder->m_Draws[3].info.skin, 0);
	EXPECT_FLOAT_EQ(m_pRecorder->m_Draws[3].widthScale, 0.5f);
	EXPECT_EQ(m_pRecorder->m_pForced, nullptr);
	// Drawn at the view model's muzzle, taken back out of the view model's
	// field of view (whatever main view an earlier test left behind).
	Vector muzzle;
	QAngle angles;
	ASSERT_TRUE(m_pViewModel->GetAttachmentPlacement(1, muzzle, angles));
	m_pViewModel->UnmapViewModelPoint(muzzle);
	EXPECT_LT((m_pRecorder->m_Draws[0].info.origin - muzzle).Length(), 1e-3f);

	// Disabled: nothing drawn, still reported as drawn.
	flash->AddFlash(1.0f, 0.0f, 10.0f, 0);
	flash->SetEnabled(false);
	EXPECT_EQ(flash->DrawModelNow(0), 1);
	EXPECT_EQ(m_pRecorder->m_Draws.size(), expected.size());
}

TEST_F(MuzzleflashFPTest, AnOwnerThatIsNoViewModelDrawsNothing)
{
	C_BaseAnimating *box = Make("models/box.mdl");
	m_pFlash = CreateMuzzleflashFP(box, 1);
	ASSERT_NE(m_pFlash, nullptr);
	m_pFlash->SetEnabled(true);
	m_pFlash->AddFlash(1.0f, 0.0f, 10.0f, 2);
	m_pFlash->DrawModelNow(0);
	EXPECT_TRUE(m_pRecorder->m_Draws.empty());
}
} // namespace

namespace
{
TEST_F(MuzzleflashFPTest, TheViewModelMakesItsFlashOnceAndPointsItAtEachModelsMuzzle)
{
	m_pViewModel->UpdateFrameEffects();
	m_pFlash = m_pViewModel->MuzzleFlash();
	ASSERT_NE(m_pFlash, nullptr);
	m_pViewModel->UpdateFrameEffects();
	EXPECT_EQ(m_pViewModel->MuzzleFlash(), m_pFlash);
	EXPECT_EQ(m_pFlash->OwnerEntity(), m_pViewModel);
	EXPECT_FALSE(m_pFlash->IsEnabled());

	m_pFlash->AddFlash(1.0f, 0.0f, 1.0f, 0);
	ASSERT_TRUE(m_pViewModel->AssignWeaponModel("models/weapons/v_mpn.mdl", nullptr));
	EXPECT_TRUE(m_pFlash->IsEnabled());
	EXPECT_EQ(m_pFlash->m_nAttachmentIndex, m_pViewModel->FindAttachment("muzzle"));
	EXPECT_FALSE(m_pFlash->m_Flashes[0].m_bActive);
	// A model without a muzzle: the flash is off.
	Precache("models/box.mdl");
	ASSERT_TRUE(m_pViewModel->AssignWeaponModel("models/box.mdl", nullptr));
	EXPECT_FALSE(m_pFlash->IsEnabled());
}
} // namespace
