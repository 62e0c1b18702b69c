// The game's weapon and firearm bases in the client's compilation: their
// received tables, prediction while the local player owns the weapon, the
// aim transition and the field of view it asks for (a scope switching only
// when fully aimed), the view model's offsets, and the firearm's magazine
// reload and empty-idle reload as the server runs them.
#include "game_shared/player/zyrfirearmbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/client/animation/animationfixture.h"
#include "calljournalnames.h"
#include "client/game/muzzleflashfp.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrviewmodel.h"
#include "client/view/viewrender.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "game/receivetable.h"
#include "postprocesshost.h"
#include "fakeengineclient.h"
#include "host/sound/hostsound.h"
#include "recordingenginesound.h"
#include "recordingmodelrender.h"
#include "recordingtempentitymanager.h"
#include "spewcapture.h"
#include "waterbelowtrace.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

extern ConVar v_vmtweak;
extern ConVar v_vm_fov;
extern ConVar v_vm_aimfov;
extern ConVar v_vmoffsetup;
extern ConVar v_vmaimoffsetup;

namespace
{
const ReceiveProp *FindProp(ReceivePropTable *table, const char *name)
{
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		const ReceiveProp *prop = table->GetProp(i);
		if (!strcmp(prop->GetName(), name))
			return prop;
	}
	return nullptr;
}

void Receive(ReceivePropTable *table, void *object, const char *name, int value)
{
	const ReceiveProp *prop = FindProp(table, name);
	ASSERT_NE(prop, nullptr) << name;
	ReceiveProxyData data = {};
	data.m_pRecvProp = prop;
	data.m_Value.m_Int = value;
	prop->GetProxyFn()(&data, object, static_cast<char *>(object) + prop->GetOffset());
}

// A gun whose shot is never taken (the firearm base fires nothing itself)
// and that keeps the weapon sounds it plays.
class CTestFirearm : public C_WeaponZyrBaseFirearm
{
public:
	void FirePrimary() override {}
	void PlayWeaponSound(int soundType, float) override { m_Sounds.push_back(soundType); }
	void MeleeAttack() override { ++m_nStrikes; }
	std::vector<int> m_Sounds;
	int m_nStrikes = 0;
};
} // namespace

class ClientZyrWeaponTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		ResetWeaponInfoTable();
		m_pPlayer = Make<C_ZYRPlayer>("models/player.mdl");
		m_pPlayer->m_fFlags |= FL_ONGROUND;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pGun = Make<CTestFirearm>("models/weapons/v_mpn.mdl");
		// The script the weapon's precache reads: its classname's record.
		m_pGun->m_hWeaponScript = AcquireWeaponInfoSlot(m_pGun->GetClassname());
		FileWeaponInfo_t *script = WeaponInfoFromHandle(m_pGun->m_hWeaponScript);
		script->iMaxClip1 = 30;
		script->iMaxClip2 = -1;
		m_pGun->m_hOwner = m_pPlayer->GetRefEHandle();
		m_pGun->m_iPrimaryAmmoType = 1;
		m_pGun->m_iState = WEAPON_IS_ACTIVE;
		m_pPlayer->m_hActiveWeapon = m_pGun;
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		ClientAnimationTest::TearDown();
		ResetWeaponInfoTable();
	}
	void At(float time) { gpGlobals->m_flCurTime = time; }

	C_ZYRPlayer *m_pPlayer = nullptr;
	CTestFirearm *m_pGun = nullptr;
};

TEST_F(ClientZyrWeaponTest, TablesReceiveTheServersPropertiesAndTheAimedFlagHoldsZeroOrOne)
{
	ReceivePropTable *base = C_WeaponZYRBase::GetReceiveTable();
	ASSERT_STREQ(base->GetName(), "DT_WeaponZYRBase");
	ASSERT_EQ(base->GetNumProps(), 4);
	EXPECT_EQ(base->GetProp(0)->GetDataTable(), C_BaseCombatWeapon::GetReceiveTable());
	ReceivePropTable *firearm = C_WeaponZyrBaseFirearm::GetReceiveTable();
	ASSERT_STREQ(firearm->GetName(), "DT_WeaponZyrBaseFirearm");
	ASSERT_EQ(firearm->GetNumProps(), 2);
	EXPECT_EQ(firearm->GetProp(0)->GetDataTable(), base);

	Receive(base, m_pGun, "bAimed", 34);
	EXPECT_TRUE(m_pGun->bAimed);
	unsigned char stored;
	memcpy(&stored, &m_pGun->bAimed, 1);
	EXPECT_EQ(stored, 1);
	Receive(base, m_pGun, "m_iTeam2ViewModelIndex", 17);
	EXPECT_EQ(m_pGun->m_iTeam2ViewModelIndex, 17);
	Receive(firearm, m_pGun, "m_iFireMode", 1);
	EXPECT_EQ(m_pGun->m_iFireMode, 1);

	EXPECT_STREQ(m_pGun->GetDeclaredClassName(), "CWeaponZyrBaseFirearm");
	// Its scripts are read under the classname the class map gives it.
	EXPECT_STREQ(m_pGun->GetClassname(), "weapon_zyrbasefirearm");
	EXPECT_STREQ(m_pGun->GetNetworkClass()->GetName(), "CWeaponZyrBaseFirearm");
	EXPECT_EQ(m_pGun->GetNetworkClass()->GetTable(), firearm);
}

TEST_F(ClientZyrWeaponTest, OnlyTheLocalPlayersWeaponIsPredicted)
{
	EXPECT_TRUE(m_pGun->GetPredictionEligible());
	EXPECT_TRUE(m_pGun->WantsPrediction());
	C_ZYRPlayer *other = Make<C_ZYRPlayer>("models/player.mdl");
	m_pGun->m_hOwner = other->GetRefEHandle();
	EXPECT_FALSE(m_pGun->WantsPrediction());
	m_pGun->m_hOwner.Term();
	EXPECT_FALSE(m_pGun->WantsPrediction());

	// Handed to another player, a predicted weapon stops being predicted at
	// its next update.
	m_pGun->m_hOwner = m_pPlayer->GetRefEHandle();
	m_pGun->AllocatePredictionSlots();
	m_pGun->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_TRUE(m_pGun->HasPredictionSlots());
	m_pGun->m_hOwner = other->GetRefEHandle();
	m_pGun->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_FALSE(m_pGun->HasPredictionSlots());
}

// Each row: the time, whether the server says aimed, and what follows: the
// aim state, the player's field of view and whether the view model is drawn.
// A zoom blends its field of view both ways; a scope keeps 75 until it is
// fully aimed, hides the view model only then and shows it again as soon as
// it lowers. Aim for 0.05 s and release: the lower takes 0.05 s from the
// midpoint.
TEST_F(ClientZyrWeaponTest, TheAimTransitionDrivesTheFieldOfViewAndTheViewModel)
{
	struct Step
	{
		float time;
		bool aimed;
		int state;
		float fov;
		bool drawViewModel;
	};
	const struct Case
	{
		int aimType;
		Step steps[6];
	} cases[] = {
		{ZYR_AIM_TYPE_SCOPE,
			{{20.00f, true, ZYR_AIM_RAISING, 75.0f, true}, {20.05f, true, ZYR_AIM_RAISING, 75.0f, true},
				{20.10f, true, ZYR_AIM_AIMED, 30.0f, false}, {20.20f, true, ZYR_AIM_AIMED, 30.0f, false},
				{20.30f, false, ZYR_AIM_LOWERING, 75.0f, true}, {20.41f, false, ZYR_AIM_LOWERED, 75.0f, true}}},
		{ZYR_AIM_TYPE_ZOOM,
			{{20.00f, true, ZYR_AIM_RAISING, 75.0f, true}, {20.05f, true, ZYR_AIM_RAISING, 52.5f, true},
				{20.10f, true, ZYR_AIM_AIMED, 30.0f, true}, {20.20f, false, ZYR_AIM_LOWERING, 30.0f, true},
				{20.25f, false, ZYR_AIM_LOWERING, 52.5f, true}, {20.31f, false, ZYR_AIM_LOWERED, 75.0f, true}}},
		// Released half-way up: lowering ends 0.05 s later.
		{ZYR_AIM_TYPE_ZOOM,
			{{20.00f, true, ZYR_AIM_RAISING, 75.0f, true}, {20.05f, false, ZYR_AIM_LOWERING, 52.5f, true},
				{20.075f, false, ZYR_AIM_LOWERING, 63.75f, true}, {20.11f, false, ZYR_AIM_LOWERED, 75.0f, true},
				{20.20f, false, ZYR_AIM_LOWERED, 75.0f, true}, {20.30f, false, ZYR_AIM_LOWERED, 75.0f, true}}},
		{ZYR_AIM_TYPE_NONE,
			{{20.00f, true, ZYR_AIM_RAISING, 75.0f, true}, {20.11f, true, ZYR_AIM_AIMED, 75.0f, true},
				{20.20f, true, ZYR_AIM_AIMED, 75.0f, true}, {20.30f, false, ZYR_AIM_LOWERING, 75.0f, true},
				{20.41f, false, ZYR_AIM_LOWERED, 75.0f, true}, {20.50f, false, ZYR_AIM_LOWERED, 75.0f, true}}},
	};
	for (const Case &c : cases)
	{
		m_pGun->m_iAimType = c.aimType;
		m_pGun->m_fAimFov = 30.0f;
		m_pGun->m_iAimState = ZYR_AIM_LOWERED;
		m_pGun->m_flAimTransitionEnd = 0.0f;
		m_pPlayer->m_Local.m_bDrawViewmodel = true;
		for (const Step &step : c.steps)
		{
			At(step.time);
			m_pGun->bAimed = step.aimed;
			m_pGun->UpdateAimState();
			EXPECT_EQ(m_pGun->m_iAimState, step.state) << c.aimType << " at " << step.time;
			EXPECT_NEAR(m_pGun->m_flCurrentFov, step.fov, 0.01f) << c.aimType << " at " << step.time;
			if (c.aimType != ZYR_AIM_TYPE_NONE)
			{
				EXPECT_EQ(m_pPlayer->m_Local.m_bDrawViewmodel, step.drawViewModel)
					<< c.aimType << " at " << step.time;
			}
		}
	}
}

// The script's offsets blend with the aim; with "v_vmtweak" on the console's
// sets apply at once, switching with the aimed flag. The up offset is the
// world's z, whatever the view's pitch.
TEST_F(ClientZyrWeaponTest, TheViewModelFollowsTheAimOrTheDevelopersSettings)
{
	m_pGun->m_fVMFov = 54.0f;
	m_pGun->m_fVMAimFov = 40.0f;
	m_pGun->m_fVMOffsetUp = -2.0f;
	m_pGun->m_fVMAimOffsetUp = 0.0f;
	m_pGun->m_fVMOffsetForward = 4.0f;
	m_pGun->m_fVMAngleRoll = 6.0f;
	const QAngle pitchedDown(90.0f, 0.0f, 0.0f);

	m_pGun->m_iAimState = ZYR_AIM_RAISING;
	m_pGun->m_flAimFraction = 0.5f;
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles = pitchedDown;
	m_pGun->ApplyViewModelOffset(nullptr, origin, angles);
	EXPECT_FLOAT_EQ(m_pGun->m_flViewModelFov, 47.0f);
	// Forward points down: 2 units along it, and 1 unit down in the world.
	EXPECT_NEAR(origin.z, -3.0f, 1e-4f);
	EXPECT_NEAR(origin.x, 0.0f, 1e-4f);
	EXPECT_FLOAT_EQ(angles.z, 3.0f);

	v_vmtweak.SetIntValue(1);
	v_vm_fov.SetFloatValue(60.0f);
	v_vm_aimfov.SetFloatValue(20.0f);
	v_vmoffsetup.SetFloatValue(5.0f);
	v_vmaimoffsetup.SetFloatValue(-5.0f);
	for (bool aimed : {false, true})
	{
		m_pGun->bAimed = aimed;
		origin = Vector(0.0f, 0.0f, 0.0f);
		angles = QAngle(0.0f, 0.0f, 0.0f);
		m_pGun->ApplyViewModelOffset(nullptr, origin, angles);
		EXPECT_FLOAT_EQ(m_pGun->m_flViewModelFov, aimed ? 20.0f : 60.0f);
		EXPECT_FLOAT_EQ(origin.z, aimed ? -5.0f : 5.0f);
	}
	v_vmtweak.Revert();
	v_vm_fov.Revert();
	v_vm_aimfov.Revert();
	v_vmoffsetup.Revert();
	v_vmaimoffsetup.Revert();
}

// A new magazine: the rounds left in the old one are lost. 30 rounds a clip,
// 20 left and 25 spare gives 25 and none spare.
TEST_F(ClientZyrWeaponTest, AReloadDiscardsTheRoundsLeftInTheClip)
{
	At(20.0f);
	m_pGun->m_iClip1 = 20;
	m_pPlayer->m_iAmmo[1] = 25;
	ASSERT_TRUE(m_pGun->StartReload());
	EXPECT_TRUE(m_pGun->IsReloading());
	EXPECT_FALSE(m_pGun->IsFullAuto());
	m_pGun->FinishReload();
	EXPECT_EQ(m_pGun->m_iClip1, 25);
	EXPECT_EQ(m_pPlayer->m_iAmmo[1], 0);
	EXPECT_FALSE(m_pGun->IsReloading());

	// Refused without spare rounds and while sprinting.
	m_pGun->m_iClip1 = 0;
	EXPECT_FALSE(m_pGun->StartReload());
	m_pPlayer->m_iAmmo[1] = 10;
	m_pPlayer->m_iSprint = 1;
	EXPECT_FALSE(m_pGun->StartReload());
}

// The first empty idle arms the reload; the second, once 0.4 s have passed,
// starts it.
TEST_F(ClientZyrWeaponTest, AnEmptyGunReloadsAtItsSecondEmptyIdle)
{
	m_pGun->m_iClip1 = 0;
	m_pPlayer->m_iAmmo[1] = 25;
	m_pGun->SetIdleTime(19.9f);
	At(20.0f);
	m_pGun->IdleUpdate();
	EXPECT_TRUE(m_pGun->IsEmptyIdleArmed());
	EXPECT_FALSE(m_pGun->IsReloading());
	EXPECT_FLOAT_EQ(m_pGun->GetIdleTime(), 20.4f);
	At(20.4f);
	m_pGun->IdleUpdate();
	EXPECT_FALSE(m_pGun->IsReloading());
	At(20.41f);
	m_pGun->IdleUpdate();
	EXPECT_TRUE(m_pGun->IsReloading());
	EXPECT_FALSE(m_pGun->IsEmptyIdleArmed());
}

// The frame's view model is drawn in the field of view of the active game
// weapon's last placement; a player without one gets 54.
TEST_F(ClientZyrWeaponTest, TheMainViewTakesTheViewModelFieldOfViewOfTheActiveGameWeapon)
{
	// The frame's main view is library-wide: it is put back as it was.
	const Vector savedPrevious = PreviousPrimaryViewOrigin();
	const QAngle savedPreviousAngles = PreviousPrimaryViewAngles();
	const Vector savedOrigin = PrimaryViewOrigin();
	const QAngle savedAngles = PrimaryViewAngles();
	m_pGun->m_fVMFov = 62.0f;
	m_pGun->m_iAimState = ZYR_AIM_LOWERED;
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	m_pGun->ApplyViewModelOffset(nullptr, origin, angles);
	TheViewRender->OnRenderStart();
	EXPECT_FLOAT_EQ(TheViewRender->GetMainView()->fovViewModel, 62.0f);
	m_pPlayer->m_hActiveWeapon.Term();
	TheViewRender->OnRenderStart();
	EXPECT_FLOAT_EQ(TheViewRender->GetMainView()->fovViewModel, 54.0f);
	SetPrimaryView(savedPrevious, savedPreviousAngles);
	SetPrimaryView(savedOrigin, savedAngles);
}

namespace
{
// A weapon that is not shown on its owner's body while holstered (knives,
// grenades).
class CHiddenWhenHolstered : public C_WeaponZYRBase
{
public:
	bool IsShownWhenHolstered() override { return false; }
};
} // namespace

// The local player's own weapons never draw by this path; other players'
// guns draw in hand and holstered, knives only in hand; nothing of an owner
// in a controlled entity; a loose weapon draws, a weapon without a world
// model never.
TEST_F(ClientZyrWeaponTest, TheWorldModelDrawsByOwnerAndHolsterRule)
{
	C_ZYRPlayer *other = Make<C_ZYRPlayer>("models/player.mdl");
	C_BaseAnimating *armour = Make("models/player.mdl");
	CHiddenWhenHolstered *knife = Make<CHiddenWhenHolstered>("models/weapons/v_mpn.mdl");
	const struct Case
	{
		const char *what;
		C_WeaponZYRBase *weapon;
		C_BaseEntity *owner;
		int state;
		bool controlled;
		int worldModel;
		bool drawn;
	} cases[] = {
		{"no world model", m_pGun, other, WEAPON_IS_ACTIVE, false, 0, false},
		{"loose", m_pGun, nullptr, WEAPON_NOT_CARRIED, false, 5, true},
		{"the local player's", m_pGun, m_pPlayer, WEAPON_IS_ACTIVE, false, 5, false},
		{"another's gun in hand", m_pGun, other, WEAPON_IS_ACTIVE, false, 5, true},
		{"another's gun holstered", m_pGun, other, WEAPON_IS_CARRIED, false, 5, true},
		{"another's knife holstered", knife, other, WEAPON_IS_CARRIED, false, 5, false},
		{"another's knife in hand", knife, other, WEAPON_IS_ACTIVE, false, 5, true},
		{"in a controlled entity", m_pGun, other, WEAPON_IS_ACTIVE, true, 5, false},
	};
	for (const Case &c : cases)
	{
		c.weapon->m_iWorldModelIndex = c.worldModel;
		c.weapon->m_iState = c.state;
		if (c.owner)
			c.weapon->m_hOwner = c.owner->GetRefEHandle();
		else
			c.weapon->m_hOwner.Term();
		if (c.controlled)
			other->m_MobileArmor = armour->GetRefEHandle();
		else
			other->m_MobileArmor.Term();
		EXPECT_EQ(c.weapon->WantsToBeDrawn(), c.drawn) << c.what;
	}
}

// In hand the weapon is bone-merged into its owner; holstered it hangs at
// its holster attachment; an owner in a controlled entity places nothing.
// The gun, made first, is destroyed still attached to its owner: leaving the
// parent then must not touch the gun's destroyed histories.
TEST_F(ClientZyrWeaponTest, TheHolsteredPlacementFollowsTheOwnersHold)
{
	C_ZYRPlayer *other = Make<C_ZYRPlayer>("models/player.mdl");
	m_pGun->m_hOwner = other->GetRefEHandle();
	m_pGun->m_iState = WEAPON_IS_ACTIVE;
	m_pGun->UpdateHolsteredPlacement();
	EXPECT_EQ(m_pGun->m_iHolsterPlacement, 1);
	EXPECT_TRUE(m_pGun->GetEffectFlags() & EF_BONEMERGE);
	EXPECT_EQ(m_pGun->GetMoveParentEntity(), other);

	m_pGun->m_iState = WEAPON_IS_CARRIED;
	m_pGun->UpdateHolsteredPlacement();
	EXPECT_EQ(m_pGun->m_iHolsterPlacement, 2);
	EXPECT_FALSE(m_pGun->GetEffectFlags() & EF_BONEMERGE);
	EXPECT_EQ(m_pGun->GetMoveParentEntity(), other);

	other->m_MobileArmor = m_pPlayer->GetRefEHandle();
	m_pGun->UpdateHolsteredPlacement();
	EXPECT_EQ(m_pGun->m_iHolsterPlacement, 0);
	other->m_MobileArmor.Term();
	m_pGun->m_hOwner.Term();
}

// The fire flash lights the view model's muzzle for 0.05 s with a radius of
// 64 to 96 that decays at 20 times itself, keyed by the weapon; the firearm's
// flash notes the shot's time.
TEST_F(ClientZyrWeaponTest, TheFireFlashLightsTheMuzzle)
{
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	m_pPlayer->m_hViewModel[0] = viewModel->GetRefEHandle();
	viewModel->m_hOwner = m_pPlayer->GetRefEHandle();
	At(20.0f);
	m_pGun->ShowFireFlash();
	DynamicLight *light = effects->AllocateDynamicLight(m_pGun->EntityIndex() + 0x40000000);
	ASSERT_NE(light, nullptr);
	EXPECT_FLOAT_EQ(m_pGun->GetLastShotTime(), 20.0f);
	// Allocating the key again clears the light: the flash sets it again.
	m_pGun->ShowFireFlash();
	EXPECT_GE(light->m_flRadius, 64.0f);
	EXPECT_LE(light->m_flRadius, 96.0f);
	EXPECT_FLOAT_EQ(light->m_flDecay, 20.0f * light->m_flRadius);
	EXPECT_FLOAT_EQ(light->m_flDie, 20.05f);
	EXPECT_EQ(light->m_Red, 255);
	EXPECT_EQ(light->m_Green, 192);
	EXPECT_EQ(light->m_Blue, 64);
	EXPECT_EQ(light->m_Exponent, 5);
}

// With the game's view model and its first-person flash each shot adds a
// flash of scale 0.43 for 0.08 s, turned a quarter further round (within 5
// degrees) than the last.
TEST_F(ClientZyrWeaponTest, AShotAddsAFirstPersonFlashAQuarterTurnOn)
{
	C_ZyrViewModel *viewModel = Make<C_ZyrViewModel>("models/weapons/v_mpn.mdl");
	m_pPlayer->m_hViewModel[0] = viewModel->GetRefEHandle();
	viewModel->m_hOwner = m_pPlayer->GetRefEHandle();
	viewModel->UpdateFrameEffects();
	CZYR_MuzzleflashFP *flash = viewModel->MuzzleFlash();
	ASSERT_NE(flash, nullptr);
	At(20.0f);
	m_pGun->m_flMuzzleFlashRoll = 270.0f;
	m_pGun->ShowFireFlash();
	m_pGun->ShowFireFlash();
	const CZYR_MuzzleflashFP::FlashInstance *flashes = flash->m_Flashes;
	ASSERT_TRUE(flashes[0].m_bActive && flashes[1].m_bActive);
	EXPECT_FLOAT_EQ(flashes[0].m_flBaseScale, 0.43f);
	EXPECT_FLOAT_EQ(flashes[0].m_flEndTime, 20.08f);
	EXPECT_EQ(flashes[0].m_nSkin, 0);
	EXPECT_NEAR(flashes[0].m_flRotation, 0.0f, 5.0f);
	EXPECT_NEAR(flashes[1].m_flRotation, 90.0f, 5.0f);
	EXPECT_EQ(m_pGun->m_flMuzzleFlashRoll, 90.0f);
	flash->LeaveLeafSystem();
	delete flash;
}

// Precaching copies the script's aim and view-model values; the second
// team's view model is looked up among the models the server precached (-1
// when the client does not know it).
TEST_F(ClientZyrWeaponTest, PrecacheTakesTheScriptsValuesAndLooksUpTheSecondTeamsModel)
{
	const int known = Precache("models/crate.mdl");
	const struct
	{
		const char *team2;
		int index;
	} cases[] = {{"models/crate.mdl", known}, {"models/never_precached.mdl", -1}, {"", -1}};
	for (const auto &c : cases)
	{
		CZYRWeaponInfo *script = dynamic_cast<CZYRWeaponInfo *>(WeaponInfoFromHandle(m_pGun->m_hWeaponScript));
		ASSERT_NE(script, nullptr);
		script->m_iAimType = 2;
		script->m_fVMFov = 60.0f;
		script->m_fAimFOV = 25.0f;
		script->m_fVMAimOffsetRight = -3.0f;
		script->m_flTPMuzzleFlashScale = 0.5f;
		V_CopyString(script->szTeam2ViewModel, c.team2, sizeof(script->szTeam2ViewModel));
		script->bParsedScript = true;
		m_pGun->PrecacheAssets();
		EXPECT_EQ(m_pGun->m_iTeam2ViewModelIndex, c.index) << c.team2;
		EXPECT_EQ(m_pGun->m_iAimType, 2);
		EXPECT_FLOAT_EQ(m_pGun->m_fVMFov, 60.0f);
		EXPECT_FLOAT_EQ(m_pGun->m_flViewModelFov, 60.0f);
		EXPECT_FLOAT_EQ(m_pGun->m_fAimFov, 25.0f);
		EXPECT_FLOAT_EQ(m_pGun->m_fVMAimOffsetRight, -3.0f);
		EXPECT_FLOAT_EQ(m_pGun->GetTPMuzzleFlashScale(), 0.5f);
	}
}

// Only the idle time (never compared) and the second team's view model are
// predicted beyond the framework weapon's fields; a firearm adds nothing.
TEST_F(ClientZyrWeaponTest, PredictionAddsTheIdleTimeAndTheSecondTeamsViewModel)
{
	DataDescMap *map = C_WeaponZYRBase::BuildPredictionDescMap();
	ASSERT_EQ(map->fieldCount, 2);
	EXPECT_STREQ(map->fields[0].fieldName, "m_flTimeWeaponIdle");
	EXPECT_TRUE(map->fields[0].flags & FTYPEDESC_OVERRIDE);
	EXPECT_TRUE(map->fields[0].flags & FTYPEDESC_NOERRORCHECK);
	EXPECT_STREQ(map->fields[1].fieldName, "m_iTeam2ViewModelIndex");
	EXPECT_TRUE(map->fields[1].flags & FTYPEDESC_MODELINDEX);
	EXPECT_EQ(map->baseMap, C_BaseCombatWeapon::BuildPredictionDescMap());
	EXPECT_EQ(C_WeaponZyrBaseFirearm::BuildPredictionDescMap()->fieldCount, 0);
}

// At one moment the bob values are the same for every state: an aimed
// weapon moves the view model half as far as a lowered one; a paused frame
// moves nothing.
TEST_F(ClientZyrWeaponTest, AnAimedWeaponBobsHalfAsMuch)
{
	m_pPlayer->SetAbsoluteVelocity(Vector(250.0f, 0.0f, 0.0f));
	At(30.0f);
	Vector origin[2];
	QAngle angles[2];
	const int states[2] = {ZYR_AIM_LOWERED, ZYR_AIM_AIMED};
	for (int i = 0; i < 2; ++i)
	{
		origin[i] = Vector(0.0f, 0.0f, 0.0f);
		angles[i] = QAngle(0.0f, 0.0f, 0.0f);
		m_pGun->m_iAimState = states[i];
		m_pGun->ApplyViewModelBob(nullptr, origin[i], angles[i]);
	}
	ASSERT_NE(origin[0].z, 0.0f);
	EXPECT_FLOAT_EQ(origin[1].z, origin[0].z * 0.5f);
	EXPECT_FLOAT_EQ(angles[1].z, angles[0].z * 0.5f);
	EXPECT_FLOAT_EQ(angles[1].y, angles[0].y * 0.5f);

	const float frameTime = gpGlobals->m_flFrameTime;
	gpGlobals->m_flFrameTime = 0.0f;
	At(30.2f);
	Vector still(0.0f, 0.0f, 0.0f);
	QAngle stillAngles(0.0f, 0.0f, 0.0f);
	m_pGun->m_iAimState = ZYR_AIM_LOWERED;
	m_pGun->ApplyViewModelBob(nullptr, still, stillAngles);
	EXPECT_FLOAT_EQ(still.z, origin[0].z);
	gpGlobals->m_flFrameTime = frameTime;
}

// An owner on team number 3 gets the second team's view model; the model
// follows a change of team at the next application.
TEST_F(ClientZyrWeaponTest, ASecondTeamOwnerSeesTheSecondTeamsViewModel)
{
	const int team1Model = Precache("models/weapons/v_mpn.mdl");
	const int team2Model = Precache("models/crate.mdl");
	FileWeaponInfo_t *script = WeaponInfoFromHandle(m_pGun->m_hWeaponScript);
	V_CopyString(script->szViewModel, "models/weapons/v_mpn.mdl", sizeof(script->szViewModel));
	V_CopyString(script->szTeam2ViewModel, "models/crate.mdl", sizeof(script->szTeam2ViewModel));
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	m_pPlayer->m_hViewModel[0] = viewModel->GetRefEHandle();
	const struct
	{
		int team, model;
	} cases[] = {{3, team2Model}, {2, team1Model}, {3, team2Model}};
	for (const auto &c : cases)
	{
		m_pPlayer->m_iTeamNum = c.team;
		m_pGun->ApplyViewModel();
		EXPECT_EQ(viewModel->GetModelNumber(), c.model) << c.team;
		EXPECT_EQ(viewModel->Weapon(), m_pGun);
	}
}

// Another player's gun: camouflaged, it draws only with 2.0 pixel shaders
// and then through the camouflage look; under the local player's thermal
// vision it takes "dev/vm_thermal" at heat 3 (a missing material is
// reported and the gun drawn plainly); under motion vision it draws plainly
// and again with "dev/motion" weighted by the owner's speed.
TEST_F(ClientZyrWeaponTest, TheWorldModelTakesTheOwnersAndTheLocalPlayersLooks)
{
	C_ZYRPlayer *other = Make<C_ZYRPlayer>("models/player.mdl");
	m_pGun->m_hOwner = other->GetRefEHandle();
	m_pGun->m_iState = WEAPON_IS_CARRIED;
	CallJournal_Clear();
	CallJournal_RecordFrames(true);

	other->m_iThermoptic = 1;
	{
		const char *const oldHardware[] = {"host_mat_dxlevel", "81", nullptr};
		CPostProcessHost host(nullptr, oldHardware);
		EXPECT_EQ(m_pGun->RenderStudioModel(1), 0);
		EXPECT_TRUE(Journal().empty());
	}
	CPostProcessHost host(nullptr);
	m_pGun->RenderStudioModel(1);
	EXPECT_EQ(Journal(), Names{"ThermopticMaterial"});
	other->m_iThermoptic = 0;

	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	// The weapon's draw reaches the look: without its material the gun
	// draws plainly, once.
	m_pPlayer->m_iVision = 3;
	m_pGun->m_bReadyToDraw = true;
	{
		CSpewCapture spew;
		m_pGun->DrawModel(1);
		EXPECT_EQ(spew.Text(SPEW_MESSAGE), "Fuck me...\n");
	}
	// Under motion vision the gun's own look and the second pass every
	// animated model gets each look for the material.
	m_pPlayer->m_iVision = 4;
	{
		CSpewCapture spew;
		m_pGun->DrawModel(1);
		EXPECT_EQ(spew.Text(SPEW_MESSAGE), "Fuck me...\nFuck me...\n");
	}
	m_pPlayer->m_iVision = 3;
	const char *const lookText = "\"zyrkaven_thermalvision_modelshader\" { \"$eyevec\" \"[0 0 0 0]\" }";
	IMaterial *thermal = host.Materials().MaterialFromText("dev/vm_thermal", "Other textures", lookText, "test");
	IMaterial *motion = host.Materials().MaterialFromText("dev/motion", "Other textures", lookText, "test");
	ASSERT_NE(thermal, nullptr);
	ASSERT_NE(motion, nullptr);
	CRecordingModelRender render;
	m_pGun->RenderStudioModel(1);
	bool found = false;
	float eye[4] = {};
	thermal->FindVar("$eyevec", &found)->GetVecValue(eye, 4);
	EXPECT_FLOAT_EQ(eye[3], 3.0f);

	m_pPlayer->m_iVision = 4;
	other->SetAbsoluteVelocity(Vector(150.0f, 0.0f, 0.0f));
	m_pGun->RenderStudioModel(1);
	motion->FindVar("$eyevec", &found)->GetVecValue(eye, 4);
	EXPECT_NEAR(eye[3], 2.0f, 1e-5f);
	other->SetAbsoluteVelocity(Vector(0.0f, 400.0f, 0.0f));
	m_pGun->RenderStudioModel(1);
	motion->FindVar("$eyevec", &found)->GetVecValue(eye, 4);
	EXPECT_FLOAT_EQ(eye[3], 4.0f);
	EXPECT_EQ(Journal(), (Names{"dev/vm_thermal", "dev/motion", "dev/motion"}));
	// Each look is forced on its draw: motion vision draws plainly, then
	// with the look.
	EXPECT_EQ(render.Materials(),
		(std::vector<std::string>{"dev/vm_thermal", "", "dev/motion", "", "dev/motion"}));
	EXPECT_EQ(render.m_pForced, nullptr);
	CallJournal_Clear();
	m_pGun->m_hOwner.Term();
}

// The firearm's own hook ejects a rifle shell at the gun's second
// attachment.
TEST_F(ClientZyrWeaponTest, TheFirearmHookEjectsAShell)
{
	CRecordingTempEntityManager manager;
	m_pGun->FirearmHook();
	ASSERT_EQ(manager.m_Calls.size(), 1u);
	EXPECT_EQ(manager.m_Calls[0].m_Name, "EjectShell");
	EXPECT_EQ(manager.m_Calls[0].m_Ints[0], 2);
}

namespace
{
// An entity that keeps the damage types of the impacts it is shown.
class CImpactRecorder : public C_BaseAnimating
{
public:
	void ApplyImpactTrace(CTraceResult *, int damageType, const char *) override { m_Types.push_back(damageType); }
	std::vector<int> m_Types;
};
} // namespace

// A strike's impact shows on what it hit, with club damage, unless the line
// enters water from above (a line starting under water shows it); a melee
// hit sounds "melee_hit" on an entity and shows a slash impact.
TEST_F(ClientZyrWeaponTest, ImpactsShowUnlessTheLineEntersWaterAndAMeleeHitSounds)
{
	CImpactRecorder *target = Make<CImpactRecorder>("models/crate.mdl");
	CWaterBelowTrace water(0.0f);
	IEngineTrace *savedTrace = enginetrace;
	enginetrace = &water;
	const struct
	{
		float startZ, endZ;
		bool shown;
	} cases[] = {{50.0f, 20.0f, true}, {50.0f, -10.0f, false}, {-20.0f, -30.0f, true}};
	for (const auto &c : cases)
	{
		CTraceResult trace = {};
		trace.m_vecStart = Vector(0.0f, 0.0f, c.startZ);
		trace.m_vecEnd = Vector(0.0f, 0.0f, c.endZ);
		trace.m_flFraction = 0.5f;
		// The engine's trace names the client's entity by the server's name.
		trace.m_pEnt = reinterpret_cast<CBaseEntity *>(static_cast<C_BaseEntity *>(target));
		target->m_Types.clear();
		m_pGun->CreateImpactEffect(trace);
		EXPECT_EQ(target->m_Types, c.shown ? std::vector<int>{128} : std::vector<int>{}) << c.startZ << " " << c.endZ;
	}
	enginetrace = savedTrace;

	CTraceResult trace = {};
	trace.m_flFraction = 1.0f;
	m_pGun->HandleMeleeHit(trace);
	EXPECT_TRUE(m_pGun->m_Sounds.empty());
	trace.m_flFraction = 0.5f;
	trace.m_pEnt = reinterpret_cast<CBaseEntity *>(static_cast<C_BaseEntity *>(target));
	target->m_Types.clear();
	m_pGun->HandleMeleeHit(trace);
	EXPECT_EQ(m_pGun->m_Sounds, std::vector<int>{MELEE_HIT});
	EXPECT_EQ(target->m_Types, std::vector<int>{4});
}

// Pulling the trigger of an empty gun clicks "Default.ClipEmpty_Rifle" from
// the gun, for the local player who predicted it.
TEST_F(ClientZyrWeaponTest, TheEmptySoundClicksFromTheGun)
{
	CFakeEngineClient engineClient;
	CRecordingEngineSound sound;
	CHostSoundEmitter scripts;
	ASSERT_EQ(scripts.LoadScriptText("scripts/test_weapon_sounds.txt",
				  R"("Default.ClipEmpty_Rifle" { "wave" "weapons/clipempty_rifle.wav" })"),
		1);
	CScopedSoundServices<IEngineClient> services(
		engine, &engineClient, enginesound, &sound, soundemitterbase, &scripts);
	EXPECT_FALSE(m_pGun->PlayEmptySound());
	ASSERT_EQ(sound.m_Played.size(), 1u);
	EXPECT_EQ(sound.m_Played[0].m_Wave, "weapons/clipempty_rifle.wav");
	EXPECT_EQ(sound.m_Played[0].m_nEntity, m_pGun->EntityIndex());
}

// A pending strike lands at its time, but not while the owner observes (the
// weapon's whole step waits then), nor while it sprints, nor in the frame the
// gun is raised after the sprint.
TEST_F(ClientZyrWeaponTest, APendingStrikeLandsAtItsTimeWhenTheOwnerMayAct)
{
	m_pGun->m_iClip1 = 30;
	m_pGun->StartMeleeStrike(20.2f);
	const struct
	{
		float time;
		int observerMode, sprint;
		bool pending;
		int strikes;
	} steps[] = {
		{20.1f, 0, 0, true, 0},
		{20.3f, 4, 0, true, 0},
		{20.3f, 0, 1, true, 0},
		// The gun is raised after the sprint: nothing else in that frame.
		{20.3f, 0, 0, true, 0},
		{20.4f, 0, 0, false, 1},
		{20.5f, 0, 0, false, 1},
	};
	for (const auto &step : steps)
	{
		At(step.time);
		m_pPlayer->m_iObserverMode = step.observerMode;
		m_pPlayer->m_iSprint = step.sprint;
		m_pGun->PostFrameUpdate();
		EXPECT_EQ(m_pGun->IsMeleePending(), step.pending) << step.time;
		EXPECT_EQ(m_pGun->m_nStrikes, step.strikes) << step.time;
	}
	m_pPlayer->m_iObserverMode = 0;
	m_pPlayer->m_iSprint = 0;
}
