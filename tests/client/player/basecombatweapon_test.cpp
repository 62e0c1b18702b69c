// The client weapon base: its received tables, the weapon script read on
// precache (plain and enciphered), the predicted per-frame steps (empty
// clicks, the shot count, under water) and the weapon's own view-model
// activity.
#include "client/player/basecombatweapon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/core/classmap.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/hud/hud.h"
#include "client/hud/hudcrosshair.h"
#include "client/hud/hudtexture.h"
#include "client/hud/weaponiconset.h"
#include "client/player/baseplayer.h"
#include "game_shared/animation/activityregistry.h"
#include "game/receivetable.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/player/usercmd.h"
#include "icefixture.h"
#include "memoryfilesystem.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

extern ConVar sv_weapon_script_key;

namespace
{
// A weapon that records the sounds it plays and answers a fire interval.
class CTestWeapon : public C_BaseCombatWeapon
{
public:
	typedef C_BaseCombatWeapon BaseClass;
	DECLARE_PREDICTION_DESC()
	const char *GetDeclaredClassName() override { return "CTestWeapon"; }
	void PlayWeaponSound(int soundType, float soundTime) override { m_Sounds.push_back(soundType); }
	float GetFireInterval() override { return m_flInterval; }
	int Count(int soundType) const
	{
		int count = 0;
		for (int sound : m_Sounds)
			count += sound == soundType;
		return count;
	}

	std::vector<int> m_Sounds;
	float m_flInterval = 0.0f;
};

BEGIN_PREDICTION_DESC(CTestWeapon)
END_PREDICTION_DESC()

CClassMapRegistration<CTestWeapon> s_TestWeaponFactory("weapon_cltest", "CTestWeapon");

// A player that keeps the volleys it fires.
class CShootingPlayer : public C_BasePlayer
{
public:
	void FireBulletVolley(const BulletVolleyInfo &info) override { m_Volleys.push_back(info); }
	std::vector<BulletVolleyInfo> m_Volleys;
};

const ReceiveProp *FindProp(ReceivePropTable *table, const char *name)
{
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		const ReceiveProp *prop = table->GetProp(i);
		if (!strcmp(prop->GetName(), name))
			return prop;
		if (prop->GetType() == RPT_DataTable && prop->GetDataTable())
		{
			if (const ReceiveProp *inner = FindProp(prop->GetDataTable(), name))
				return inner;
		}
	}
	return nullptr;
}

void Receive(void *object, const char *name, int value)
{
	const ReceiveProp *prop = FindProp(C_BaseCombatWeapon::GetReceiveTable(), name);
	ASSERT_NE(prop, nullptr) << name;
	ReceiveProxyData data = {};
	data.m_pRecvProp = prop;
	data.m_Value.m_Int = value;
	prop->GetProxyFn()(&data, object, static_cast<char *>(object) + prop->GetOffset());
}

const char kScript[] = R"("WeaponData"
{
	"printname" "Test gun"
	"clip_size" "30"
	"default_clip" "30"
	"primary_ammo" "None"
	"SoundData" { "single_shot" "Weapon_Test.Single" "empty" "Weapon_Test.Empty" }
})";
} // namespace

class ClientWeaponTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		// The view model's activity names resolve against a fresh registry.
		FreeActivityRegistry();
		RegisterSharedActivities();
		m_pFilesBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		ResetWeaponInfoTable();
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		FreeActivityRegistry();
		ClientAnimationTest::TearDown();
		g_pFullFileSystem = m_pFilesBefore;
		ResetWeaponInfoTable();
	}

	// A weapon on the view model of the MPN with a 30-round clip in the hand
	// of the local player.
	CTestWeapon *Armed(int clip)
	{
		m_pPlayer = Make<CShootingPlayer>("models/player.mdl");
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		CTestWeapon *weapon = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
		weapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_cltest");
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip1 = 30;
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip2 = -1;
		weapon->m_hOwner = m_pPlayer->GetRefEHandle();
		m_pPlayer->m_hActiveWeapon = weapon;
		weapon->m_iClip1 = clip;
		weapon->m_iPrimaryAmmoType = 1;
		m_pPlayer->m_iAmmo[1] = 90;
		return weapon;
	}
	void Press(int buttons)
	{
		m_pPlayer->m_afButtonPressed = buttons & ~m_pPlayer->m_nButtons;
		m_pPlayer->m_nButtons = buttons;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pFilesBefore = nullptr;
	CShootingPlayer *m_pPlayer = nullptr;
};

TEST_F(ClientWeaponTest, ClipsArriveOneHighAndTablesNestTheOwnerOnlyData)
{
	CTestWeapon *weapon = Armed(5);
	const struct
	{
		int sent, stored;
	} clips[] = {{0, -1}, {1, 0}, {31, 30}, {INT32_MIN, INT32_MAX}}; // the smallest wraps, no overflow
	for (const auto &clip : clips)
	{
		Receive(weapon, "m_iClip1", clip.sent);
		EXPECT_EQ(weapon->m_iClip1, clip.stored) << clip.sent;
		Receive(weapon, "m_iClip2", clip.sent);
		EXPECT_EQ(weapon->m_iClip2, clip.stored) << clip.sent;
	}
	ReceivePropTable *table = C_BaseCombatWeapon::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_BaseCombatWeapon");
	EXPECT_EQ(table->GetNumProps(), 7);
	EXPECT_STREQ(table->GetProp(1)->GetDataTable()->GetName(), "DT_LocalWeaponData");
	EXPECT_STREQ(table->GetProp(2)->GetDataTable()->GetName(), "DT_LocalActiveWeaponData");
	// The owner arrives as a wire handle.
	Receive(weapon, "m_hOwner", (5 << 11) | 7);
	EXPECT_EQ(weapon->m_hOwner.ToInt(), (5 << 12) | 7);
}

// m_flTimeWeaponIdle is described twice (the second entry without the
// tolerance), kept as described: both entries carry the same field.
TEST_F(ClientWeaponTest, PredictionDescriptionListsThirtyEntriesWithTheIdleTimeTwice)
{
	DataDescMap *map = C_BaseCombatWeapon::BuildPredictionDescMap();
	ASSERT_EQ(map->fieldCount, 30);
	int idle = 0;
	for (int i = 0; i < map->fieldCount; ++i)
		idle += !strcmp(map->fields[i].fieldName, "m_flTimeWeaponIdle");
	EXPECT_EQ(idle, 2);
	EXPECT_STREQ(map->fields[0].fieldName, "m_nNextThinkTick");
	EXPECT_STREQ(map->fields[29].fieldName, "m_iSecondaryAmmoCount");
}

TEST_F(ClientWeaponTest, ScriptReadsFromTextOrEncipheredAloneAndReportsWhatIsMissing)
{
	struct Case
	{
		const char *file;
		bool enciphered;
		const char *message;
	} cases[] = {
		{"scripts/weapon_cltest.txt", false, nullptr},
		{"scripts/weapon_cltest.zkx", true, nullptr},
		{nullptr, false, "Error reading weapon data file for: weapon_cltest\n"},
	};
	for (const Case &c : cases)
	{
		ResetWeaponInfoTable();
		m_Files.RemoveAllFiles();
		if (c.file)
			m_Files.AddFile(c.file, c.enciphered ? EncipherWithIce(kScript, WEAPON_SCRIPT_KEY_DEFAULT) : kScript);
		CTestWeapon *weapon = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
		CSpewCapture spew;
		weapon->PrecacheAssets();
		EXPECT_EQ(WeaponInfoCount(), 1) << (c.file ? c.file : "missing");
		if (c.message)
		{
			EXPECT_EQ(spew.Text(), c.message);
			EXPECT_STREQ(weapon->GetPrintName(), "");
			continue;
		}
		EXPECT_STREQ(weapon->GetPrintName(), "Test gun");
		EXPECT_EQ(weapon->GetClipSize(), 30);
		EXPECT_STREQ(weapon->GetShootSound(SINGLE), "Weapon_Test.Single");
		EXPECT_EQ(weapon->m_iPrimaryAmmoType, -1);
	}
	EXPECT_STREQ(Make<CTestWeapon>("models/weapons/v_mpn.mdl")->GetWeaponScriptKey(), WEAPON_SCRIPT_KEY_DEFAULT);
}

// The script's HUD icons reach its record once; the crosshair element takes
// the crosshair for an unzoomed view and the zoomed one below 90, and is
// cleared when the script has no icon for the view.
TEST_F(ClientWeaponTest, TheCrosshairFollowsTheScriptsIconsAndTheView)
{
	m_Files.AddFile("scripts/weapon_cltest.txt", R"("WeaponData" { "printname" "Test gun"
		"TextureData" { "crosshair" { "file" "sprites/crosshairs" "x" "0" "y" "48" "width" "24" "height" "24" }
			"zoom" { "file" "sprites/crosshairs" "x" "24" "y" "48" "width" "24" "height" "24" } } })");
	CTestWeapon *weapon = Armed(30);
	weapon->PrecacheAssets();
	const FileWeaponInfo_t *info = WeaponInfoFromHandle(weapon->m_hWeaponScript);
	ASSERT_NE(info->iconCrosshair, nullptr);
	ASSERT_NE(info->iconZoomedCrosshair, nullptr);
	EXPECT_EQ(info->iconAutoaim, nullptr);
	EXPECT_TRUE(info->bLoadedHudElements);

	// The crosshair element is a panel: it needs a panel system for its life.
	struct ScopedPanels : PanelTestHost
	{
		ScopedPanels() { SetUp(); }
		~ScopedPanels() override { TearDown(); }
		void TestBody() override {}
	} panels;
	CHudCrosshair *crosshair = new CHudCrosshair("CHudCrosshair");
	gHUD.AppendElement(crosshair);
	ASSERT_EQ(gHUD.FindHudElement("CHudCrosshair"), crosshair);
	ASSERT_EQ(C_BasePlayer::LocalPlayer(), m_pPlayer);
	m_pPlayer->m_Local.m_iFOV = 90;
	m_pPlayer->m_Local.m_iFOVStart = 90;
	weapon->m_iState = WEAPON_IS_ON_TARGET; // no auto-aim icon: the crosshair
	weapon->DrawCrosshair();
	EXPECT_EQ(crosshair->CrosshairIcon(), info->iconCrosshair);
	EXPECT_EQ(crosshair->CrosshairColour().a(), 255);
	m_pPlayer->m_Local.m_iFOV = 40;
	m_pPlayer->m_Local.m_iFOVStart = 40;
	weapon->DrawCrosshair();
	EXPECT_EQ(crosshair->CrosshairIcon(), info->iconZoomedCrosshair);
	EXPECT_EQ(crosshair->CrosshairColour(), Color(255, 255, 255, 255));
	// The zoomed auto-aim form falls back to the zoomed crosshair: on target
	// it is the one shown.
	EXPECT_EQ(info->iconZoomedAutoaim, info->iconZoomedCrosshair);
	WeaponInfoFromHandle(weapon->m_hWeaponScript)->iconZoomedCrosshair = nullptr;
	WeaponInfoFromHandle(weapon->m_hWeaponScript)->iconZoomedAutoaim = nullptr;
	weapon->DrawCrosshair();
	EXPECT_EQ(crosshair->CrosshairIcon(), nullptr);
	delete crosshair;
}

// The icon set: crosshairs always come from the script, the zoomed forms
// fall back to the plain ones, and the selection and ammunition icons load
// only while the HUD keeps a pickup history; a script without textures gets
// the HUD's generic icons and no crosshair. A record loads once.
TEST_F(ClientWeaponTest, TheIconSetFillsARecordOnceFromItsScriptOrTheGenericIcons)
{
	CHudTexture generic;
	V_CopyString(generic.m_szShortName, "selection", sizeof(generic.m_szShortName));
	CHudTexture *selection = gHUD.AddNamedIcon(generic);
	V_CopyString(generic.m_szShortName, "bucket1", sizeof(generic.m_szShortName));
	CHudTexture *bucket = gHUD.AddNamedIcon(generic);
	const char *textured = R"("WeaponData" { "TextureData" {
		"weapon" { "file" "sprites/w" "width" "64" "height" "32" }
		"weapon_s" { "file" "sprites/w" "y" "32" "width" "64" "height" "32" }
		"ammo" { "file" "sprites/a" "width" "8" "height" "8" }
		"ammo2" { "file" "sprites/a" "x" "8" "width" "8" "height" "8" }
		"crosshair" { "file" "sprites/c" "width" "24" "height" "24" }
		"zoom_autoaim" { "file" "sprites/c" "x" "24" "width" "24" "height" "24" } } })";
	struct Case
	{
		const char *script;
		bool history;
	} cases[] = {{textured, false}, {textured, true}, {R"("WeaponData" { "printname" "Bare" })", true}, {nullptr, false}};
	for (const Case &c : cases)
	{
		ResetWeaponInfoTable();
		m_Files.RemoveAllFiles();
		if (c.script)
			m_Files.AddFile("scripts/weapon_cltest.txt", c.script);
		CHudElement history("CHudHistoryResource");
		if (c.history)
			gHUD.AppendElement(&history);
		const WEAPON_FILE_INFO_HANDLE handle = AcquireWeaponInfoSlot("weapon_cltest");
		FileWeaponInfo_t *info = WeaponInfoFromHandle(handle);
		V_CopyString(info->szClassName, "weapon_cltest", sizeof(info->szClassName));
		g_WeaponIcons.LoadWeaponIcons(handle);
		if (c.history)
			gHUD.DropElement(&history);
		const std::string label = std::string(c.script ? c.script : "no file") + (c.history ? " history" : "");
		EXPECT_TRUE(info->bLoadedHudElements) << label;
		if (c.script == textured)
		{
			ASSERT_NE(info->iconCrosshair, nullptr) << label;
			EXPECT_EQ(info->iconCrosshair->Width(), 24);
			EXPECT_EQ(info->iconAutoaim, nullptr);
			EXPECT_EQ(info->iconZoomedCrosshair, info->iconCrosshair) << label;
			ASSERT_NE(info->iconZoomedAutoaim, nullptr);
			EXPECT_EQ(info->iconZoomedAutoaim->m_Rect.left, 24);
			if (c.history)
			{
				ASSERT_NE(info->iconActive, nullptr);
				ASSERT_NE(info->iconInactive, nullptr);
				EXPECT_EQ(info->iconActive->m_Rect.top, 32);
				EXPECT_EQ(info->iconInactive->m_Rect.top, 0);
				ASSERT_NE(info->iconAmmo2, nullptr);
				EXPECT_EQ(info->iconAmmo2->m_Rect.left, 8);
				EXPECT_NE(info->iconAmmo, nullptr);
			}
			else
			{
				EXPECT_EQ(info->iconActive, nullptr);
				EXPECT_EQ(info->iconInactive, nullptr);
				EXPECT_EQ(info->iconAmmo, nullptr);
				EXPECT_EQ(info->iconAmmo2, nullptr);
			}
		}
		else
		{
			EXPECT_EQ(info->iconActive, selection) << label;
			EXPECT_EQ(info->iconInactive, selection) << label;
			EXPECT_EQ(info->iconAmmo, bucket) << label;
			EXPECT_EQ(info->iconCrosshair, nullptr) << label;
			EXPECT_EQ(info->iconAutoaim, nullptr) << label;
		}
		// Loaded once: a new script is not read into the same record.
		m_Files.AddFile("scripts/weapon_cltest.txt", textured);
		CHudTexture *before = info->iconCrosshair;
		g_WeaponIcons.LoadWeaponIcons(handle);
		EXPECT_EQ(info->iconCrosshair, before) << label;
	}
}

// Ammunition questions walk the inventory in order: the earlier of two
// weapons sharing a type answers, a secondary match answers the second
// ammunition icon.
TEST_F(ClientWeaponTest, TheAmmunitionIconIsTheEarliestCarriedWeaponsOfThatType)
{
	EXPECT_EQ(g_WeaponIcons.AmmoIconForType(1), nullptr) << "no local player";
	CTestWeapon *first = Armed(30);
	CTestWeapon *second = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
	second->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_cltest2");
	CHudTexture icons[4];
	FileWeaponInfo_t *firstInfo = WeaponInfoFromHandle(first->m_hWeaponScript);
	FileWeaponInfo_t *secondInfo = WeaponInfoFromHandle(second->m_hWeaponScript);
	firstInfo->iconAmmo = &icons[0];
	firstInfo->iconAmmo2 = &icons[1];
	secondInfo->iconAmmo = &icons[2];
	secondInfo->iconAmmo2 = &icons[3];
	first->m_iPrimaryAmmoType = 1;
	first->m_iSecondaryAmmoType = 2;
	second->m_iPrimaryAmmoType = 1;
	second->m_iSecondaryAmmoType = 3;
	m_pPlayer->m_hMyWeapons[5] = second;
	m_pPlayer->m_hMyWeapons[9] = first;
	EXPECT_EQ(g_WeaponIcons.AmmoIconForType(1), &icons[2]);
	EXPECT_EQ(g_WeaponIcons.AmmoIconForType(2), &icons[1]);
	EXPECT_EQ(g_WeaponIcons.AmmoIconForType(3), &icons[3]);
	EXPECT_EQ(g_WeaponIcons.AmmoIconForType(4), nullptr);
	EXPECT_EQ(g_WeaponIcons.WeaponDataForAmmoType(1), secondInfo);
	EXPECT_EQ(g_WeaponIcons.WeaponDataForAmmoType(2), firstInfo);
	EXPECT_EQ(g_WeaponIcons.WeaponDataForAmmoType(7), nullptr);
}

TEST_F(ClientWeaponTest, UnknownAmmunitionIsReportedAndLeftNone)
{
	m_Files.AddFile("scripts/weapon_cltest.txt", R"("WeaponData" { "primary_ammo" "NoSuchRounds" })");
	CTestWeapon *weapon = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
	CSpewCapture spew;
	weapon->PrecacheAssets();
	EXPECT_EQ(spew.Text(), "ERROR: Weapon (weapon_cltest) using undefined primary ammo type (NoSuchRounds)\n");
	EXPECT_EQ(weapon->m_iPrimaryAmmoType, -1);
}

TEST_F(ClientWeaponTest, EmptyClipClicksOnceThenAtMostEveryHalfSecond)
{
	CTestWeapon *weapon = Armed(0);
	m_pPlayer->m_iAmmo[1] = 0;
	auto frame = [&](float time, int buttons) {
		gpGlobals->m_flCurTime = time;
		Press(buttons);
		weapon->PostFrameUpdate();
	};
	// Held for 0.3 s: one click.
	for (int tick = 0; tick < 20; ++tick)
		frame(10.0f + tick * 0.015f, IN_ATTACK);
	EXPECT_EQ(weapon->Count(EMPTY), 1);
	// Released and pressed again within the half second: no click.
	frame(10.3f, 0);
	frame(10.315f, IN_ATTACK);
	EXPECT_EQ(weapon->Count(EMPTY), 1);
	// Pressed again after it: the second click.
	frame(10.6f, 0);
	frame(10.615f, IN_ATTACK);
	EXPECT_EQ(weapon->Count(EMPTY), 2);
	EXPECT_EQ(weapon->Count(SINGLE), 0);
	EXPECT_EQ(weapon->m_iClip1, 0);
}

TEST_F(ClientWeaponTest, ShotsOwedAfterAStallAreCountedAndLimitedByTheClip)
{
	struct Case
	{
		float interval, stall;
		int clip, shots;
	} cases[] = {
		{0.1f, 0.25f, 30, 3}, // three intervals have begun
		{0.1f, 0.25f, 2, 2},  // the clip holds two
		{0.0f, 0.25f, 30, 1}, // no interval: one shot a press
		// A stale time and a tiny interval: counted, not looped, and the clip
		// bounds the volley.
		{1e-6f, 5.0f, 30, 30},
	};
	for (const Case &c : cases)
	{
		CTestWeapon *weapon = Armed(c.clip);
		weapon->m_flInterval = c.interval;
		gpGlobals->m_flCurTime = 20.0f;
		weapon->m_flNextPrimaryAttack = 20.0f - c.stall;
		weapon->FirePrimary();
		ASSERT_EQ(m_pPlayer->m_Volleys.size(), 1u) << c.interval;
		EXPECT_EQ(m_pPlayer->m_Volleys[0].m_iShots, c.shots) << c.interval << " " << c.clip;
		EXPECT_EQ(weapon->m_iClip1, c.clip - c.shots);
		EXPECT_GT(weapon->m_flNextPrimaryAttack, c.interval > 0.0f ? 20.0f : 19.0f);
		// The cone is the local active weapon's: this one.
		EXPECT_EQ(m_pPlayer->m_Volleys[0].m_vecSpread, weapon->GetSpreadCone());
	}
}

TEST_F(ClientWeaponTest, UnderWaterWithoutUnderwaterFireClicksAndWaitsAFifthOfASecond)
{
	CTestWeapon *weapon = Armed(10);
	m_pPlayer->SetWaterLevelTo(3);
	weapon->m_bFiresUnderwater = false;
	weapon->m_flNextPrimaryAttack = 9.0f;
	Press(IN_ATTACK);
	weapon->PostFrameUpdate();
	EXPECT_EQ(weapon->Count(EMPTY), 1);
	EXPECT_EQ(weapon->Count(SINGLE), 0);
	EXPECT_FLOAT_EQ(weapon->m_flNextPrimaryAttack, Now() + 0.2f);
	EXPECT_EQ(weapon->m_iClip1, 10);

	// Allowed under water, the same press fires.
	weapon->m_bFiresUnderwater = true;
	weapon->m_flNextPrimaryAttack = Now();
	weapon->PostFrameUpdate();
	EXPECT_EQ(weapon->Count(SINGLE), 1);
	EXPECT_EQ(weapon->m_iClip1, 9);
}

TEST_F(ClientWeaponTest, ViewModelActivityRateIsTheSequenceOverTheWantedDurationAtMostTwelve)
{
	CTestWeapon *weapon = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
	const struct
	{
		float duration, rate;
	} cases[] = {{0.05f, 12.0f}, {0.5f, 2.0f}, {0.0f, 1.0f}};
	for (const auto &c : cases)
	{
		weapon->SelectViewModelActivity(ACT_VM_IDLE, c.duration);
		ASSERT_NEAR(weapon->CurrentSequenceDuration(), 1.0f, 1e-4f);
		EXPECT_NEAR(weapon->m_flPlaybackRate, c.rate, 1e-4f) << c.duration;
		EXPECT_EQ(weapon->m_Activity, ACT_VM_IDLE);
		EXPECT_EQ(weapon->GetCycle(), 0.0f);
	}
}

TEST_F(ClientWeaponTest, AWeaponWithoutAClipShootsTheOwnersRounds)
{
	CTestWeapon *weapon = Armed(-1);
	WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip1 = -1;
	m_pPlayer->m_iAmmo[1] = 2;
	for (int shot = 0; shot < 3; ++shot)
	{
		gpGlobals->m_flCurTime = 20.0f + shot;
		weapon->m_flNextPrimaryAttack = gpGlobals->m_flCurTime;
		weapon->FirePrimary();
	}
	// Two rounds carried: two volleys of one, then none; the clip stays -1.
	ASSERT_EQ(m_pPlayer->m_Volleys.size(), 3u);
	EXPECT_EQ(m_pPlayer->m_Volleys[0].m_iShots, 1);
	EXPECT_EQ(m_pPlayer->m_Volleys[1].m_iShots, 1);
	EXPECT_EQ(m_pPlayer->m_Volleys[2].m_iShots, 0);
	EXPECT_EQ(m_pPlayer->m_iAmmo[1], 0);
	EXPECT_EQ(weapon->m_iClip1, -1);
}

TEST_F(ClientWeaponTest, ASingleShellReloadStopsWhenTheOwnerFiresWithARoundLoaded)
{
	CTestWeapon *weapon = Armed(1);
	weapon->m_bReloadsSingly = true;
	weapon->m_bInReload = true;
	weapon->m_flNextPrimaryAttack = Now();
	// Not firing: one shell goes in and the next cycle starts.
	weapon->CheckReloadProgress();
	EXPECT_EQ(weapon->m_iClip1, 2);
	EXPECT_EQ(m_pPlayer->m_iAmmo[1], 89);
	// Firing with rounds loaded ends the reload at once.
	weapon->m_bInReload = true;
	weapon->m_flNextPrimaryAttack = Now();
	m_pPlayer->m_nButtons = IN_ATTACK;
	weapon->CheckReloadProgress();
	EXPECT_FALSE(weapon->m_bInReload);
	EXPECT_EQ(weapon->m_iClip1, 2);
}

TEST_F(ClientWeaponTest, TheToolRecordingShowsTheWorldModelInHandAndNoModelWhenLoose)
{
	CTestWeapon *weapon = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
	const int viewModel = weapon->GetModelNumber();
	weapon->m_iWorldModelIndex = Precache("models/weapons/w_mpn.mdl");
	ASSERT_NE(weapon->m_iWorldModelIndex, viewModel);
	const struct
	{
		int state;
		bool visible, model;
	} cases[] = {{WEAPON_IS_ACTIVE, true, true}, {WEAPON_NOT_CARRIED, false, false}};
	for (const auto &c : cases)
	{
		weapon->m_iState = c.state;
		weapon->AddEffectFlags(EF_NODRAW);
		KeyValues *message = new KeyValues("state");
		weapon->GetToolRecordingState(message);
		const auto *state = static_cast<const BaseEntityRecordingState *>(message->ReadPointer("baseentity"));
		ASSERT_NE(state, nullptr);
		EXPECT_EQ(state->m_bVisible, c.visible) << c.state;
		if (c.model)
			EXPECT_NE(std::string(state->m_pModelName).find("w_mpn"), std::string::npos);
		else
			EXPECT_EQ(state->m_pModelName, nullptr);
		// The weapon's own model is back.
		EXPECT_EQ(weapon->GetModelNumber(), viewModel);
		weapon->ClearToolRecordingState(message);
		message->Destroy();
	}
}

TEST_F(ClientWeaponTest, AWeaponOutOfTheServersSendingIsCarriedAndInHandAgainWhenSent)
{
	CTestWeapon *weapon = Armed(10);
	weapon->m_iState = WEAPON_IS_ACTIVE;
	weapon->NotifyTransmitState(SHOULDTRANSMIT_END);
	EXPECT_EQ(weapon->m_iState, WEAPON_IS_CARRIED);
	weapon->NotifyTransmitState(SHOULDTRANSMIT_START);
	EXPECT_EQ(weapon->m_iState, WEAPON_IS_ACTIVE);
	// Sent again while another weapon is in hand: it stays carried.
	weapon->NotifyTransmitState(SHOULDTRANSMIT_END);
	m_pPlayer->m_hActiveWeapon = nullptr;
	weapon->NotifyTransmitState(SHOULDTRANSMIT_START);
	EXPECT_EQ(weapon->m_iState, WEAPON_IS_CARRIED);
}

// A weapon handle arrives from the server: one naming an entity that is no
// weapon (here the player itself) resolves to none, so the player's weapon
// steps never read the player as a weapon.
TEST_F(ClientWeaponTest, AWeaponHandleNamingAnotherKindOfEntityResolvesToNone)
{
	CTestWeapon *weapon = Armed(30);
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), weapon);
	m_pPlayer->m_hActiveWeapon = CBaseHandle(m_pPlayer->GetRefEHandle().ToInt());
	m_pPlayer->m_hMyWeapons[0] = CBaseHandle(m_pPlayer->GetRefEHandle().ToInt());
	m_pPlayer->m_hMyWeapons[1] = CBaseHandle(weapon->GetRefEHandle().ToInt());
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), nullptr);
	EXPECT_EQ(m_pPlayer->WeaponAt(0), nullptr);
	EXPECT_EQ(m_pPlayer->WeaponAt(1), weapon);
	EXPECT_EQ(CHandle<C_BaseEntity>(m_pPlayer->m_hMyWeapons[0]).Get(), m_pPlayer);
	m_pPlayer->WeaponsPreFrame();
	m_pPlayer->WeaponsPostFrame();
}

// The eight icon accessors read the script record's fields in their order;
// a weapon without a script record answers none for each.
TEST_F(ClientWeaponTest, TheIconAccessorsAnswerTheScriptRecordsIcons)
{
	CTestWeapon *weapon = Make<CTestWeapon>("models/weapons/v_mpn.mdl");
	auto answers = [weapon] {
		return std::vector<const CHudTexture *>{weapon->GetIconSelected(), weapon->GetIcon(), weapon->GetAmmoIcon(),
			weapon->GetAmmo2Icon(), weapon->GetCrosshairIcon(), weapon->GetAutoAimIcon(),
			weapon->GetZoomedCrosshairIcon(), weapon->GetZoomedAutoAimIcon()};
	};
	EXPECT_EQ(answers(), std::vector<const CHudTexture *>(8, nullptr)) << "no script record";

	weapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_cltest_icons");
	FileWeaponInfo_t *info = WeaponInfoFromHandle(weapon->m_hWeaponScript);
	CHudTexture icons[8];
	CHudTexture **fields[] = {&info->iconActive, &info->iconInactive, &info->iconAmmo, &info->iconAmmo2,
		&info->iconCrosshair, &info->iconAutoaim, &info->iconZoomedCrosshair, &info->iconZoomedAutoaim};
	std::vector<const CHudTexture *> expected;
	for (int i = 0; i < 8; ++i)
	{
		*fields[i] = &icons[i];
		expected.push_back(&icons[i]);
	}
	EXPECT_EQ(answers(), expected);
}

// Asked through the entity, a weapon widens a box by its own reach, not by
// the box's diagonal as other entities do; so a weapon bone-merged in a hand
// is bounded by its holder's box widened that way.
TEST_F(ClientWeaponTest, AWeaponWidensABoxByItsReach)
{
	C_BaseEntity *weapon = Armed(30);
	Vector mins(-1, -1, -1), maxs(1, 1, 1);
	weapon->ComputeBoundsFromBox(mins, maxs, Vector(-50, -50, -50), Vector(50, 50, 50));
	EXPECT_EQ(mins, Vector(-1, -21, -1));
	EXPECT_EQ(maxs, Vector(21, 21, 16));

	C_BaseAnimating *holder = Make("models/walker.mdl");
	holder->AssignSequence(0);
	holder->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	weapon->AttachToParent(holder, 0);
	weapon->SetEffectFlags(weapon->GetEffectFlags() | EF_BONEMERGE);
	ASSERT_TRUE(weapon->IsBoneMergedToParent());
	weapon->GetDrawBoundsWorld(mins, maxs);
	// The holder's box (84 -16 0)-(116 16 72), widened forward, sideways and up.
	const Vector expectedMins(84.0f, -36.0f, 0.0f), expectedMaxs(136.0f, 36.0f, 87.0f);
	for (int axis = 0; axis < 3; ++axis)
	{
		EXPECT_NEAR(mins[axis], expectedMins[axis], 0.01f) << axis;
		EXPECT_NEAR(maxs[axis], expectedMaxs[axis], 0.01f) << axis;
	}
}
