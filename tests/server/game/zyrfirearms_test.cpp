// The game's guns: the family's shot on the MX (discipline, activities,
// spread, the shot handed to the bullets with its seed, aim and fire
// position, the view kick), a table of what the other guns do differently,
// the one-shot triggers, the pistols, the SMAC's missing reload, the SRS's
// bolt and the Milso's reload; and every gun's script through the reader.
#include <gtest/gtest.h>

#include <string>

#include "game_shared/player/usercmd.h"
#include "memoryfilesystem.h"
#include "game_shared/entity/bullets.h"
#include "server/core/level/mapentities.h"
#include "server/game/tefirebullets.h"
#include "game_shared/player/zyrfirearms.h"
#include "server/game/zyrplayer.h"
#include "testpaths.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"
#include "zyrguntest.h"

namespace
{
// Every gun of the family by alias: the loadout lists' guns (the pump
// shotgun aside), the classes' pistols and the SMAC.
const char *const kGunAliases[] = {"aa13", "dodoz", "jittescoped", "kyla", "m41", "m41l", "milso", "mpn", "mx",
	"mx_silenced", "pz", "smac", "srm", "srm_s", "srs", "tachi", "ru68c", "ru68l", "ru68s"};

class FirearmTest : public ZyrGunTest
{
protected:
	void SetUp() override
	{
		ZyrGunTest::SetUp();
		LoadGuns(kGunAliases);
	}

	CWeaponZyrBaseFirearm *MakeGun(const char *classname)
	{
		return ZyrGunTest::MakeGun<CWeaponZyrBaseFirearm>(classname);
	}
	CWeaponZyrBaseFirearm *Armed(const char *classname, int reserve = 60)
	{
		return ZyrGunTest::Armed<CWeaponZyrBaseFirearm>(classname, reserve);
	}
	// Holds the trigger for one command; whether a round left the clip.
	bool Pull(CWeaponZyrBaseFirearm *gun)
	{
		const int before = gun->m_iClip1;
		Command(IN_ATTACK);
		return gun->m_iClip1 < before;
	}
	void Release()
	{
		Command(0);
	}
};

// The kick the shot with that seed draws: pitch, then yaw.
QAngle ExpectedKick(int seed, float pitchLow, float pitchHigh, float yawLow, float yawHigh)
{
	RandomSeed(seed & 0xFF);
	const float pitch = RandomFloat(pitchLow, pitchHigh);
	const float yaw = RandomFloat(yawLow, yawHigh);
	return QAngle(pitch, yaw, 0.0f);
}

TEST_F(FirearmTest, EveryGunsScriptLoadsThroughTheReaderWithKnownAmmunitionAndSounds)
{
	for (const char *alias : kGunAliases)
	{
		const std::string name = std::string("weapon_") + alias;
		WEAPON_FILE_INFO_HANDLE handle = WEAPON_INFO_INVALID;
		ASSERT_TRUE(ReadWeaponScript(&m_Files, name.c_str(), &handle, nullptr)) << name;
		const FileWeaponInfo_t &info = *WeaponInfoFromHandle(handle);
		const CZYRWeaponInfo *game = dynamic_cast<const CZYRWeaponInfo *>(&info);
		ASSERT_NE(game, nullptr) << name;
		EXPECT_TRUE(info.bParsedScript) << name;
		EXPECT_GT(info.iMaxClip1, 0) << name;
		EXPECT_EQ(info.iDefaultClip1, info.iMaxClip1) << name;
		EXPECT_EQ(info.iMaxClip2, -1) << name;
		EXPECT_NE(AmmoDefinitions()->FindAmmoIndex(info.szAmmo1), -1) << name << ": " << info.szAmmo1;
		EXPECT_EQ(info.szAmmo2[0], '\0') << name;
		EXPECT_EQ(std::string(info.szViewModel), "models/weapons/v_" + std::string(alias) + ".mdl");
		EXPECT_EQ(std::string(info.szWorldModel), "models/weapons/w_" + std::string(alias) + ".mdl");
		EXPECT_STRNE(info.szPrintName, "!!! Missing printname on weapon") << name;
		EXPECT_GT(game->m_iDamage, 0) << name;
		EXPECT_GE(game->m_iBullets, 1) << name;
		EXPECT_GT(game->m_flCycleTime, 0.0f) << name;
		EXPECT_GT(info.m_fPenetration, 0.0f) << name << ": no penetration leaves the damage ratio undefined";
		EXPECT_NE(info.aShootSounds[SINGLE][0], '\0') << name;
		EXPECT_NE(info.aShootSounds[EMPTY][0], '\0') << name;
		EXPECT_NE(info.aShootSounds[RELOAD][0], '\0') << name;
	}
}

TEST_F(FirearmTest, TheMXFiresThroughTheBulletsWithItsSeedAimAndLeanedEyeThenRecoils)
{
	CWeaponZyrBaseFirearm *mx = Armed("weapon_mx");
	ASSERT_NE(mx, nullptr);
	ASSERT_EQ(mx->m_iClip1, 30);
	EXPECT_FLOAT_EQ(mx->m_fAccuracy, 0.9f) << "a deploy settles the accuracy";
	m_pPlayer->m_Lean.m_iState = ZYR_LEAN_RIGHT;
	// The aim a command leaves: its view angles, which the move gives the body.
	m_pPlayer->pl.v_angle = QAngle(10.0f, 90.0f, 0.0f);
	m_pPlayer->AssignLocalAngles(m_pPlayer->pl.v_angle);
	m_pPlayer->m_Local.m_vecPunchAngle = QAngle(1.0f, -2.0f, 0.0f);
	const Vector eye = m_pPlayer->GetEyePoint();
	ASSERT_NE(eye, m_pPlayer->CBaseEntity::GetEyePoint()) << "the lean shifts the eye";
	g_TEFireBullets.m_iWeaponID = -1;

	// The gun's own attack, from the accuracy as it stands.
	mx->FirePrimary();
	EXPECT_EQ(mx->m_iClip1, 29);
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 1);
	EXPECT_EQ(mx->m_Activity, ACT_VM_PRIMARYATTACK);
	// The shot as the bullets got it (and as the other clients hear it).
	EXPECT_EQ(g_TEFireBullets.m_iWeaponID, 9);
	EXPECT_EQ(g_TEFireBullets.m_iPlayer, m_pPlayer->EntityIndex() - 1);
	EXPECT_EQ(g_TEFireBullets.m_vecOrigin, eye);
	EXPECT_EQ(g_TEFireBullets.m_vecAngles, QAngle(11.0f, 88.0f, 0.0f)) << "the eye angles plus the punch";
	EXPECT_EQ(g_TEFireBullets.m_iMode, 0);
	EXPECT_EQ(g_TEFireBullets.m_iSeed, 0x34) << "the command seed's low 8 bits";
	EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, 0.9f * 0.02615f + 0.0349f);
	EXPECT_TRUE(g_TEFireBullets.m_bTracer);
	// After the shot: accuracy up to its cap, the punch reset and then kicked,
	// the next attacks after the script's cycle time, idle in 2 s.
	EXPECT_FLOAT_EQ(mx->m_fAccuracy, 1.0f);
	EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngle, QAngle(0, 0, 0));
	const QAngle kick = ExpectedKick(0x1234, 0.25f, 0.5f, -0.6f, 0.6f);
	EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel, QAngle(kick.x * 20.0f, kick.y * 20.0f, 0.0f));
	const float cycle = mx->ZyrWeaponData()->m_flCycleTime;
	EXPECT_FLOAT_EQ(mx->NextPrimaryAttack(), Now() + cycle);
	EXPECT_FLOAT_EQ(mx->NextSecondaryAttack(), Now() + cycle);
	EXPECT_FLOAT_EQ(mx->GetIdleTime(), Now() + 2.0f);
	EXPECT_FLOAT_EQ(mx->GetSpreadBase(), Now());

	// Nothing until the cycle time has passed, then the recoil activities by
	// the count of the pull.
	mx->FirePrimary();
	EXPECT_EQ(mx->m_iClip1, 29);
	const int activities[] = {ACT_VM_RECOIL1, ACT_VM_RECOIL2, ACT_VM_RECOIL2};
	for (int activity : activities)
	{
		Advance(cycle);
		mx->FirePrimary();
		EXPECT_EQ(mx->m_Activity, activity);
	}
	// The fifth round: accuracy never above the maximum, so the widest
	// unaimed spread is 1.0 * 0.02615 + 0.0349.
	Advance(cycle);
	mx->FirePrimary();
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 5);
	EXPECT_EQ(mx->m_iClip1, 25);
	EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, 0.06105f);

	// Aimed: the aimed spread.
	mx->SetAimed(true);
	Advance(cycle);
	mx->FirePrimary();
	EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, 1.0f * 0.02618f);
}

TEST_F(FirearmTest, AGunDoesNothingWithoutAnOwnerWhileSprintingOrInAControlledEntity)
{
	CWeaponZyrBaseFirearm *mx = Armed("weapon_mx");
	ASSERT_NE(mx, nullptr);
	m_pPlayer->m_iSprint = 1;
	mx->FirePrimary();
	EXPECT_EQ(mx->m_iClip1, 30);
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 0);
	m_pPlayer->m_iSprint = 0;

	mx->m_hOwner = nullptr;
	mx->FirePrimary();
	EXPECT_EQ(mx->m_iClip1, 30);

	mx->m_hOwner = m_pPlayer;
	mx->FirePrimary();
	EXPECT_EQ(mx->m_iClip1, 29);
	// An empty clip counts the pull, then dry-fires.
	mx->SetClip1(0);
	Advance(1.0f);
	mx->FirePrimary();
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 2);
	EXPECT_EQ(mx->m_Activity, ACT_VM_DRYFIRE);
}

// What each gun does differently on one shot from a settled gun: its
// identifier and spread in the shot, the tracer, the activity, and where
// its kick goes (a punch, or the view angles, which the server leaves to the
// client).
TEST_F(FirearmTest, EachGunsFirstShotCarriesItsOwnIdentifierSpreadTracerActivityAndKick)
{
	struct Case
	{
		const char *classname;
		const char *networkClass;
		int weaponId;
		float unaimedSpread;  // at accuracy 0.9
		bool tracer;
		int activity;
		bool punches;
	};
	const Case cases[] = {
		{"weapon_aa13", "CWeaponAA13", 25, 0.9f * 0.04354f + 0.04362f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_dodoz", "CWeaponDodoz", 16, 0.9f * 0.03487f + 0.02618f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_jittescoped", "CWeaponDodozScoped", 17, 0.9f * 0.03487f + 0.02618f, false, ACT_VM_PRIMARYATTACK,
			true},
		{"weapon_kyla", "CWeaponKyla", 24, 0.9f * 0.01743f + 0.04362f, false, ACT_VM_PRIMARYATTACK, false},
		{"weapon_m41", "CWeaponM41", 20, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_RECOIL2, false},
		{"weapon_m41l", "CWeaponM41L", 21, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_RECOIL2, false},
		{"weapon_milso", "CWeaponMilso", 10, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_mpn", "CWeaponMPN", 14, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK, false},
		{"weapon_mx_silenced", "CWeaponMXSilenced", 27, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK,
			true},
		{"weapon_pz", "CWeaponPZ", 15, 0.9f * 0.02617f + 0.01745f, true, ACT_VM_PRIMARYATTACK, true},
		{"weapon_smac", "CWeaponSMAC", 19, 0.9f * 0.03487f + 0.02618f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_srm", "CWeaponSRM", 11, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_srm_s", "CWeaponSRM_S", 12, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_srs", "CWeaponSRS", 28, 0.9f * 0.05226f + 0.0349f, false, ACT_VM_RECOIL2, false},
		{"weapon_tachi", "CWeaponTachi", 5, 0.9f * 0.01743f + 0.04362f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_ru68c", "CWeaponRU68C", 7, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK, true},
		{"weapon_ru68l", "CWeaponRU68L", 8, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_RECOIL2, false},
		{"weapon_ru68s", "CWeaponRU68S", 6, 0.9f * 0.02615f + 0.0349f, false, ACT_VM_PRIMARYATTACK, true},
	};
	for (const Case &c : cases)
	{
		CWeaponZyrBaseFirearm *gun = Armed(c.classname);
		ASSERT_NE(gun, nullptr);
		EXPECT_STREQ(gun->GetNetworkClassName(), c.networkClass);
		EXPECT_STREQ(gun->GetNetworkClass()->GetName(), c.networkClass);
		EXPECT_EQ(gun->GetWeaponId(), c.weaponId);
		gun->m_fAccuracy = 0.9f;
		m_pPlayer->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
		const int clip = gun->m_iClip1;
		gun->FirePrimary();
		ASSERT_EQ(gun->m_iClip1, clip - 1) << c.classname;
		EXPECT_EQ(g_TEFireBullets.m_iWeaponID, c.weaponId) << c.classname;
		EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, c.unaimedSpread) << c.classname;
		EXPECT_EQ(g_TEFireBullets.m_bTracer, c.tracer) << c.classname;
		EXPECT_EQ(gun->m_Activity, c.activity) << c.classname;
		EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel != QAngle(0, 0, 0), c.punches) << c.classname;
	}
}

TEST_F(FirearmTest, IdentityAndQuestionsFollowTheGun)
{
	struct Case
	{
		const char *classname;
		int glyph;
		int fireModes;
		bool underwater;
		float speedFactor;
		bool pistol;
		bool canAim;
	};
	const Case cases[] = {
		{"weapon_aa13", 'j', 1, false, 0.725f, false, true},
		{"weapon_kyla", 'h', 1, true, 0.85f, true, true},
		{"weapon_milso", 'h', 1, true, 0.85f, true, true},
		{"weapon_m41", 'h', 1, false, 0.725f, false, true},
		{"weapon_pz", 'j', 1, false, 0.675f, false, true},
		{"weapon_smac", 'j', 1, false, 0.8f, false, false},
		{"weapon_srs", 'h', 1, true, 0.725f, false, true},
		{"weapon_tachi", 'h', 2, true, 0.85f, true, true},
		{"weapon_ru68s", 'j', 1, true, 0.775f, false, true},
	};
	for (const Case &c : cases)
	{
		CWeaponZyrBaseFirearm *gun = MakeGun(c.classname);
		ASSERT_NE(gun, nullptr) << c.classname;
		EXPECT_EQ(gun->GetBulletCharacter(), c.glyph) << c.classname;
		EXPECT_EQ(gun->m_iFireModeCount, c.fireModes) << c.classname;
		EXPECT_EQ(gun->m_bFiresUnderwater, c.underwater) << c.classname;
		EXPECT_FLOAT_EQ(gun->GetSpreadMax(), c.speedFactor) << c.classname;
		EXPECT_EQ(gun->IsPistol(), c.pistol) << c.classname;
		EXPECT_EQ(gun->CanAim(), c.canAim) << c.classname;
		EXPECT_EQ(gun->AllowsAimZoom(), c.canAim) << c.classname;
		EXPECT_TRUE(gun->IsFirearm());
		// Pistols may be dropped while they reload; other guns may not.
		gun->m_bReloading = true;
		EXPECT_EQ(gun->IsFullAuto(), c.pistol) << c.classname;
	}
}

TEST_F(FirearmTest, AOneShotTriggerFiresOncePerPullAndAFreshPullWaitsForTheCycle)
{
	CWeaponZyrBaseFirearm *m41 = Armed("weapon_m41");
	ASSERT_NE(m41, nullptr);
	const float cycle = m41->ZyrWeaponData()->m_flCycleTime;
	ASSERT_TRUE(Pull(m41));
	Advance(1.0f);
	EXPECT_FALSE(Pull(m41)) << "held: one round only";
	Release();
	EXPECT_TRUE(Pull(m41));

	// A fresh pull inside the cycle: the trigger up moved the next primary
	// attack back, but the shot still waits for the next secondary attack.
	Release();
	Release();
	EXPECT_LT(m41->NextPrimaryAttack(), Now());
	EXPECT_FALSE(Pull(m41));
	Release();
	Advance(cycle);
	EXPECT_TRUE(Pull(m41));
	EXPECT_EQ(m41->m_Activity, ACT_VM_RECOIL2);
	EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0)) << "the M41 never kicks";

	// The SMAC skips that wait: a fresh pull fires at once.
	CWeaponZyrBaseFirearm *smac = Armed("weapon_smac");
	ASSERT_NE(smac, nullptr);
	ASSERT_TRUE(Pull(smac));
	Release();
	Release();
	EXPECT_TRUE(Pull(smac));
}

TEST_F(FirearmTest, PistolsFireOncePerPullInModeZeroAndTheTachiAutomaticallyInModeOne)
{
	CWeaponZyrBaseFirearm *tachi = Armed("weapon_tachi");
	ASSERT_NE(tachi, nullptr);
	const float cycle = tachi->ZyrWeaponData()->m_flCycleTime;
	EXPECT_EQ(tachi->GetBulletCharacter(), 'h');
	ASSERT_TRUE(Pull(tachi));
	Advance(cycle);
	EXPECT_FALSE(Pull(tachi));
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 2) << "the held pull is counted, then refused";
	Release();

	// The secondary button switches to fire mode 1.
	Advance(1.0f);
	Command(IN_ATTACK2);
	ASSERT_EQ(tachi->m_iFireMode, 1);
	EXPECT_EQ(tachi->GetBulletCharacter(), 'j');
	Release();
	Advance(1.0f);
	for (int shot = 0; shot < 3; ++shot)
	{
		EXPECT_TRUE(Pull(tachi)) << shot;
		Advance(cycle);
	}
}

TEST_F(FirearmTest, TheRoundThatEmptiesTheKylaPlaysTheDryFireAndTheNextPullDryFires)
{
	CWeaponZyrBaseFirearm *kyla = Armed("weapon_kyla");
	ASSERT_NE(kyla, nullptr);
	kyla->SetClip1(2);
	ASSERT_TRUE(Pull(kyla));
	EXPECT_EQ(kyla->m_Activity, ACT_VM_PRIMARYATTACK);
	EXPECT_FLOAT_EQ(kyla->GetIdleTime(), Now() + kyla->ViewModelSequenceDuration()) << "idle when the shot ends";
	Release();
	Advance(1.0f);
	ASSERT_TRUE(Pull(kyla));
	EXPECT_EQ(kyla->m_iClip1, 0);
	EXPECT_EQ(kyla->m_Activity, ACT_VM_DRYFIRE);
	Release();
	Advance(1.0f);
	EXPECT_FALSE(Pull(kyla));
	EXPECT_EQ(kyla->m_Activity, ACT_VM_DRYFIRE);
	EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0)) << "the Kyla's kick moves the client's view";
}

TEST_F(FirearmTest, TheSMACNeverReloads)
{
	CWeaponZyrBaseFirearm *smac = Armed("weapon_smac", 90);
	ASSERT_NE(smac, nullptr);
	smac->SetClip1(0);
	EXPECT_TRUE(smac->StartReload()) << "it answers that a reload started";
	Advance(5.0f);
	Command(IN_RELOAD);
	Release();
	Advance(5.0f);
	Release();
	EXPECT_EQ(smac->m_iClip1, 0);
	EXPECT_EQ(m_pPlayer->AmmoCount(smac->GetPrimaryAmmoType()), 90);
}

TEST_F(FirearmTest, AReloadSettlesTheAccuracyAndFillsTheClipFromTheReserve)
{
	CWeaponZyrBaseFirearm *mx = Armed("weapon_mx", 100);
	ASSERT_NE(mx, nullptr);
	mx->SetClip1(7);
	mx->m_fAccuracy = 0.2f;
	ASSERT_TRUE(mx->StartReload());
	EXPECT_FLOAT_EQ(mx->m_fAccuracy, 0.9f);
	EXPECT_TRUE(mx->IsReloading());
	mx->FinishReload();
	EXPECT_EQ(mx->m_iClip1, 30);
	EXPECT_EQ(m_pPlayer->AmmoCount(mx->GetPrimaryAmmoType()), 70);
}

TEST_F(FirearmTest, TheMilsoReloadsWithoutTheReloadingMarkAndByItsClip)
{
	CWeaponZyrBaseFirearm *milso = Armed("weapon_milso", 24);
	ASSERT_NE(milso, nullptr);
	milso->SetAimed(true);
	m_pPlayer->m_iShotsFired = 3;
	milso->SetClip1(0);
	milso->m_fAccuracy = 0.1f;
	ASSERT_TRUE(milso->StartReload());
	EXPECT_EQ(milso->m_Activity, ACT_VM_RELOAD_EMPTY);
	EXPECT_FALSE(milso->bAimed);
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 0);
	EXPECT_FLOAT_EQ(milso->m_fAccuracy, 0.9f);
	EXPECT_FALSE(milso->IsReloading());
	EXPECT_TRUE(milso->IsFullAuto()) << "it may be dropped while it reloads";
	milso->FinishReload();
	EXPECT_EQ(milso->m_iClip1, 12);

	// A clip with rounds left plays the plain reload; sprinting refuses.
	milso->SetClip1(5);
	milso->m_bInReload = false;
	m_pPlayer->m_iSprint = 1;
	EXPECT_FALSE(milso->StartReload());
	m_pPlayer->m_iSprint = 0;
	ASSERT_TRUE(milso->StartReload());
	EXPECT_EQ(milso->m_Activity, ACT_VM_RELOAD);
}

TEST_F(FirearmTest, ReleasingTheSRSAfterAShotPullsTheBoltAndDropsTheAim)
{
	CWeaponZyrBaseFirearm *srs = Armed("weapon_srs");
	ASSERT_NE(srs, nullptr);
	srs->SetAimed(true);
	ASSERT_TRUE(Pull(srs));
	EXPECT_TRUE(srs->bAimed);
	Release();
	EXPECT_FALSE(srs->bAimed);
	EXPECT_EQ(srs->m_Activity, ACT_VM_PULLBACK);
	EXPECT_FLOAT_EQ(srs->NextPrimaryAttack(), Now() + 1.25f);
	EXPECT_FLOAT_EQ(srs->NextSecondaryAttack(), Now() + 1.25f);
	Advance(1.0f);
	EXPECT_FALSE(Pull(srs));
	Release();
	// A release without a shot pulls nothing.
	Release();
	EXPECT_FLOAT_EQ(srs->NextSecondaryAttack(), Now() + 0.25f);
}

TEST_F(FirearmTest, ViewKicksRepeatFromTheSeedAndScaleWithTheAim)
{
	CWeaponZyrBaseFirearm *ru68l = MakeGun("weapon_ru68l");
	ASSERT_NE(ru68l, nullptr);
	CBaseEntity::SetPredictionSeed(0x3107);
	ru68l->SetAimed(true);
	const QAngle aimed = ExpectedKick(0x07, -0.75f, 0.0f, -0.75f, 0.75f);
	EXPECT_EQ(DrawZyrFirearmViewKick(*ru68l, CWeaponRU68L::s_Traits), aimed);
	EXPECT_EQ(DrawZyrFirearmViewKick(*ru68l, CWeaponRU68L::s_Traits), aimed) << "the same seed, the same kick";
	ru68l->SetAimed(false);
	EXPECT_EQ(DrawZyrFirearmViewKick(*ru68l, CWeaponRU68L::s_Traits), ExpectedKick(0x07, -0.5f, 0.0f, -0.5f, 0.5f));
	EXPECT_EQ(DrawZyrFirearmViewKick(*ru68l, CWeaponKyla::s_Traits), ExpectedKick(0x07, -7.875f, 0.0f, -5.25f, 5.25f));
}
} // namespace
