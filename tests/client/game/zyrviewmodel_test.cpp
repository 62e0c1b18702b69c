// The game's view model: its table, prediction, and the local player's looks
// on the hands and gun (camouflage, the thermal look's heat after a shot).
#include "client/game/zyrviewmodel.h"

#include <gtest/gtest.h>

#include "../animation/animationfixture.h"
#include "calljournalnames.h"
#include "client/game/muzzleflashfp.h"
#include "client/game/thermopticmaterial.h"
#include "client/game/zyrplayer.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "game_shared/player/zyrweaponbase.h"
#include "postprocesshost.h"
#include "recordingmodelrender.h"
#include "spewcapture.h"

class ClientZyrViewModelTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pPlayer = Make<C_ZYRPlayer>("models/player.mdl");
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pViewModel = Make<C_ZyrViewModel>("models/weapons/v_mpn.mdl");
		m_pGun = Make<C_WeaponZYRBase>("models/weapons/v_mpn.mdl");
		m_pPlayer->m_hActiveWeapon = m_pGun;
		CallJournal_Clear();
		CallJournal_RecordFrames(true);
	}
	void TearDown() override
	{
		CallJournal_Clear();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		ClientAnimationTest::TearDown();
	}

	C_ZYRPlayer *m_pPlayer = nullptr;
	C_ZyrViewModel *m_pViewModel = nullptr;
	C_WeaponZYRBase *m_pGun = nullptr;
};

TEST_F(ClientZyrViewModelTest, ItReceivesThePredictedViewModelsTableAndIsAlwaysPredicted)
{
	ReceivePropTable *table = C_ZyrViewModel::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_ZyrViewModel");
	ASSERT_EQ(table->GetNumProps(), 1);
	EXPECT_EQ(table->GetProp(0)->GetDataTable(), C_PredictedViewModel::GetReceiveTable());
	EXPECT_STREQ(m_pViewModel->GetNetworkClass()->GetName(), "CZyrViewModel");
	EXPECT_TRUE(m_pViewModel->WantsPrediction());
}

// The flash is a client-only entity that the view model made: releasing the
// view model (as a full update does) releases the flash too.
TEST_F(ClientZyrViewModelTest, ReleasingTheViewModelReleasesItsMuzzleFlash)
{
	auto *viewModel = new C_ZyrViewModel;
	viewModel->InitNetworkedEntity(FIRST_INDEX + 50, 1);
	viewModel->SetModelByNumber(Precache("models/weapons/v_mpn.mdl"));
	viewModel->UpdateFrameEffects();
	CZYR_MuzzleflashFP *flash = viewModel->MuzzleFlash();
	ASSERT_NE(flash, nullptr);
	const CBaseHandle handle = flash->GetRefEHandle();
	ASSERT_EQ(ResolveClientHandle(handle), flash);
	viewModel->ReleaseObject();
	EXPECT_EQ(ResolveClientHandle(handle), nullptr);
}

// 2.75 at the shot, 1.75 a quarter second later, 1.25 from 0.375 s on; a
// player without a game weapon in hand is cool.
TEST_F(ClientZyrViewModelTest, TheThermalHeatCoolsFromTheLastShot)
{
	m_pGun->m_flLastShotTime = 20.0f;
	const struct
	{
		float now, heat;
	} cases[] = {{20.0f, 2.75f}, {20.25f, 1.75f}, {20.375f, 1.25f}, {21.0f, 1.25f}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(ThermalViewModelHeat(m_pGun, c.now), c.heat) << c.now;
	EXPECT_FLOAT_EQ(ThermalViewModelHeat(nullptr, 20.0f), 1.25f);
}

// A camouflaged local player on hardware without 1.4 pixel shaders sees no
// view model; with them it draws through the camouflage look.
TEST_F(ClientZyrViewModelTest, ACamouflagedPlayerSeesTheViewModelOnlyWithTheShaders)
{
	m_pPlayer->m_iThermoptic = 1;
	{
		const char *const oldHardware[] = {"host_mat_dxlevel", "80", nullptr};
		CPostProcessHost host(nullptr, oldHardware);
		EXPECT_EQ(m_pViewModel->DrawModelNow(1), 0);
		EXPECT_TRUE(Journal().empty());
	}
	const char *const newHardware[] = {"host_mat_dxlevel", "90", nullptr};
	CPostProcessHost host(nullptr, newHardware);
	m_pViewModel->DrawModelNow(1);
	EXPECT_EQ(Journal(), Names{"ThermopticMaterial"});
}

// The camouflaged hands and gun draw with the refraction material forced,
// set from the player's distortion.
TEST_F(ClientZyrViewModelTest, CamouflageForcesTheRefractionMaterialOnTheHands)
{
	m_pPlayer->m_iThermoptic = 1;
	m_pPlayer->m_flThermopticDistortion = 1.0f;
	const char *const newHardware[] = {"host_mat_dxlevel", "90", nullptr};
	CPostProcessHost host(nullptr, newHardware);
	CRecordingModelRender render;
	m_pViewModel->DrawModelNow(1);
	EXPECT_EQ(render.Materials(), std::vector<std::string>{"thermoptic"});
	EXPECT_EQ(render.m_pForced, nullptr);
	bool found = false;
	EXPECT_FLOAT_EQ(ThermopticMaterial()->FindVar("$refractamount", &found)->GetFloatValue(), 0.235f);
}

// Under thermal vision the hands and gun take "dev/vm_thermal" with the
// player's forward direction and the gun's heat; without the material the
// developer is told and the model draws plainly.
TEST_F(ClientZyrViewModelTest, ThermalVisionGivesTheLookTheEyeAndTheHeat)
{
	m_pPlayer->m_iVision = 3;
	m_pGun->m_flLastShotTime = Now() - 0.25f;
	CPostProcessHost host(nullptr);
	{
		CSpewCapture spew;
		m_pViewModel->DrawModelNow(1);
		EXPECT_EQ(spew.Text(SPEW_MESSAGE), "Fuck me...\n");
		EXPECT_TRUE(Journal().empty());
	}
	IMaterial *thermal = host.Materials().MaterialFromText(
		"dev/vm_thermal", "Other textures", "\"zyrkaven_thermalvision_modelshader\" { \"$eyevec\" \"[0 0 0 0]\" }",
		"test");
	ASSERT_NE(thermal, nullptr);
	CRecordingModelRender render;
	m_pViewModel->DrawModelNow(1);
	EXPECT_EQ(Journal(), Names{"dev/vm_thermal"});
	EXPECT_EQ(render.Materials(), std::vector<std::string>{"dev/vm_thermal"});
	EXPECT_EQ(render.m_pForced, nullptr);
	bool found = false;
	float eye[4] = {};
	thermal->FindVar("$eyevec", &found)->GetVecValue(eye, 4);
	// The player looks along +x.
	EXPECT_FLOAT_EQ(eye[0], 1.0f);
	EXPECT_NEAR(eye[1], 0.0f, 1e-6f);
	EXPECT_NEAR(eye[3], 1.75f, 1e-5f);
}
