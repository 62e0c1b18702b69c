// The pump shotgun: buckshot at its fixed spread once per 1.2 s, the three
// special rounds loaded by hand and fired with the scoped Vazez's script,
// the shell-by-shell reload that stops at the clip size, and the attacks it
// refuses.
#include <gtest/gtest.h>

#include "server/game/tefirebullets.h"
#include "game_shared/player/weaponshotgun.h"
#include "server/core/util/entityutils.h"
#include "server/player/precacheregistration.h"
#include "zyrguntest.h"

namespace
{
class ShotgunTest : public ZyrGunTest
{
protected:
	void SetUp() override
	{
		ZyrGunTest::SetUp();
		const char *const guns[] = {"supa7", "m41l"};
		LoadGuns(guns);
		// The level's precache loads the scoped Vazez's script, which the
		// special round fires with. The list of classes precached is the
		// program's: a level starts it again, as an earlier test may have
		// precached the class and ended with the script gone.
		g_PrecacheOtherList.OnLevelLoadBeforeEntities();
		PrecacheClassByName("weapon_m41l");
	}
	CWeaponShotgun *Shotgun(int reserve = 60) { return Armed<CWeaponShotgun>("weapon_supa7", reserve); }
	// Runs the idle step every 0.05 s until the shotgun's idle time has
	// passed once and the step ran.
	void IdleOnce(CWeaponShotgun *gun)
	{
		while (gun->GetIdleTime() > Now())
			Advance(0.05f);
		Advance(0.01f);
		gun->IdleUpdate();
	}
};

TEST_F(ShotgunTest, BuckshotFiresAtItsFixedSpreadOnceEveryPumpInterval)
{
	CWeaponShotgun *gun = Shotgun();
	ASSERT_NE(gun, nullptr);
	ASSERT_EQ(gun->m_iClip1, 7);
	EXPECT_EQ(gun->GetBulletCharacter(), 'l');
	EXPECT_FALSE(gun->CanAim());
	// Any accuracy: the buckshot's spread does not follow it.
	gun->m_fAccuracy = 0.3f;
	m_pPlayer->pl.v_angle = QAngle(10.0f, 90.0f, 0.0f);
	m_pPlayer->AssignLocalAngles(m_pPlayer->pl.v_angle);
	m_pPlayer->m_Local.m_vecPunchAngle = QAngle(1.0f, -2.0f, 0.0f);
	const int reserve = m_pPlayer->AmmoCount(gun->GetPrimaryAmmoType());

	gun->FirePrimary();
	EXPECT_EQ(gun->m_iClip1, 6);
	EXPECT_EQ(m_pPlayer->AmmoCount(gun->GetPrimaryAmmoType()), reserve);
	EXPECT_EQ(g_TEFireBullets.m_iWeaponID, 2) << "the shotgun's own script: its bullets and damage";
	EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, 0.0675f);
	EXPECT_EQ(g_TEFireBullets.m_vecAngles, QAngle(12.0f, 86.0f, 0.0f)) << "the eye angles plus twice the punch";
	EXPECT_EQ(g_TEFireBullets.m_iSeed, 0x34);
	EXPECT_FALSE(g_TEFireBullets.m_bTracer);
	EXPECT_EQ(gun->m_Activity, ACT_VM_SECONDARYATTACK);
	EXPECT_FLOAT_EQ(gun->m_flPumpTime, Now() + 0.5f);
	EXPECT_FLOAT_EQ(gun->NextPrimaryAttack(), Now() + 1.2f);
	EXPECT_FLOAT_EQ(gun->GetIdleTime(), Now() + 2.5f);
	EXPECT_FLOAT_EQ(gun->m_fAccuracy, 0.3f) << "the shotgun's attack leaves the accuracy";
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 0);

	// 1.1 s later: nothing; 1.25 s after the first: the second shot.
	Advance(1.1f);
	gun->FirePrimary();
	EXPECT_EQ(gun->m_iClip1, 6);
	Advance(0.15f);
	gun->FirePrimary();
	EXPECT_EQ(gun->m_iClip1, 5);

	// The idle step before 1.2 s after a shot does nothing; later it clears
	// the pump time that has passed.
	gun->IdleUpdate();
	EXPECT_NE(gun->m_flPumpTime, 0.0f);
	Advance(1.3f);
	gun->IdleUpdate();
	EXPECT_EQ(gun->m_flPumpTime, 0.0f);
}

TEST_F(ShotgunTest, ThreeSpecialRoundsAreLoadedByHandFiredWithTheScopedScriptThenNoMore)
{
	CWeaponShotgun *gun = Shotgun();
	ASSERT_NE(gun, nullptr);
	const int ammoType = gun->GetPrimaryAmmoType();
	for (int round = 0; round < 3; ++round)
	{
		// Room in the tube for the round: a buckshot shot first.
		Advance(1.3f);
		gun->FirePrimary();
		const int clip = gun->m_iClip1;
		const int reserve = m_pPlayer->AmmoCount(ammoType);
		Advance(1.3f);
		gun->FireSecondary();
		ASSERT_TRUE(gun->m_bLoadingSlug) << round;
		EXPECT_EQ(gun->m_Activity, ACT_SHOTGUN_RELOAD_START);
		// No shot while the load is pending.
		gun->FirePrimary();
		EXPECT_EQ(gun->m_iClip1, clip);
		// Insert, then pump.
		IdleOnce(gun);
		EXPECT_TRUE(gun->m_bSlugLoaded);
		EXPECT_EQ(gun->m_iClip1, clip + 1);
		EXPECT_EQ(m_pPlayer->AmmoCount(ammoType), reserve) << "the special round costs the owner nothing";
		EXPECT_EQ(gun->GetBulletCharacter(), 'm');
		IdleOnce(gun);
		EXPECT_FALSE(gun->m_bLoadingSlug);
		EXPECT_EQ(gun->m_Activity, ACT_SHOTGUN_PUMP);

		gun->m_fAccuracy = 0.5f;
		Advance(1.3f);
		gun->FirePrimary();
		EXPECT_EQ(g_TEFireBullets.m_iWeaponID, 21) << "the scoped Vazez's script";
		EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, 0.5f * 0.05226f + 0.0349f);
		EXPECT_EQ(gun->m_Activity, ACT_VM_PRIMARYATTACK);
		EXPECT_FALSE(gun->m_bSlugLoaded);
		EXPECT_EQ(gun->m_iSlugsLeft, 2 - round);
	}
	Advance(1.3f);
	gun->FireSecondary();
	EXPECT_FALSE(gun->m_bLoadingSlug) << "no fourth special round";
}

// The idle step feeds shells until the tube holds the script's clip size,
// the limit the reload itself stops at: a smaller tube than 7 used never to
// end its reload, a larger one stopped at 7.
TEST_F(ShotgunTest, TheReloadFeedsShellsUpToTheClipSizeAndPumpsAfterAnEmptyTube)
{
	CWeaponShotgun *gun = Shotgun(40);
	ASSERT_NE(gun, nullptr);
	FileWeaponInfo_t &script = *WeaponInfoFromHandle(gun->WeaponScriptHandle());
	const int scriptClip = script.iMaxClip1;
	const int ammoType = gun->GetPrimaryAmmoType();
	for (const int clipSize : {10, 5})
	{
		script.iMaxClip1 = clipSize;
		ASSERT_EQ(gun->GetClipSize(), clipSize);
		gun->SetClip1(0);
		const int reserve = m_pPlayer->AmmoCount(ammoType);

		ASSERT_TRUE(gun->StartReload());
		EXPECT_EQ(gun->m_fInSpecialReload, 1);
		EXPECT_EQ(gun->m_Activity, ACT_SHOTGUN_RELOAD_START);
		for (int step = 0; step < 100 && gun->m_fInSpecialReload != 0; ++step)
			IdleOnce(gun);
		EXPECT_EQ(gun->m_fInSpecialReload, 0) << clipSize;
		EXPECT_EQ(gun->m_iClip1, clipSize);
		EXPECT_EQ(m_pPlayer->AmmoCount(ammoType), reserve - clipSize) << "one shell of the reserve for each shell in";
		EXPECT_EQ(gun->m_Activity, ACT_SHOTGUN_PUMP) << "a reload from an empty tube ends with the pump";

		// From a partly filled tube it ends without the pump.
		gun->SetClip1(clipSize - 2);
		ASSERT_TRUE(gun->StartReload());
		for (int step = 0; step < 100 && gun->m_fInSpecialReload != 0; ++step)
			IdleOnce(gun);
		EXPECT_EQ(gun->m_fInSpecialReload, 0);
		EXPECT_EQ(gun->m_iClip1, clipSize);
		EXPECT_EQ(gun->m_Activity, ACT_SHOTGUN_RELOAD_FINISH);
	}
	script.iMaxClip1 = scriptClip;
}

TEST_F(ShotgunTest, RefusedAttacksAndReloadsChangeNothingButTheirDelays)
{
	CWeaponShotgun *gun = Shotgun();
	ASSERT_NE(gun, nullptr);
	// A full tube and a reserve: the reload reports true and does nothing.
	EXPECT_TRUE(gun->StartReload());
	EXPECT_EQ(gun->m_fInSpecialReload, 0);
	// A full tube: no special round.
	gun->FireSecondary();
	EXPECT_FALSE(gun->m_bLoadingSlug);

	// Under water: the empty sound and 0.4 s.
	m_pPlayer->m_nWaterLevel = 3;
	gun->FirePrimary();
	EXPECT_EQ(gun->m_iClip1, 7);
	EXPECT_FLOAT_EQ(gun->NextPrimaryAttack(), Now() + 0.4f);
	m_pPlayer->m_nWaterLevel = 0;
	// An empty tube: 0.2 s.
	gun->SetClip1(0);
	gun->FirePrimary();
	EXPECT_FLOAT_EQ(gun->NextPrimaryAttack(), Now() + 0.2f);
	// Sprinting: no shot, no reload.
	gun->SetClip1(7);
	m_pPlayer->m_iSprint = 1;
	gun->FirePrimary();
	EXPECT_EQ(gun->m_iClip1, 7);
	gun->SetClip1(3);
	EXPECT_FALSE(gun->StartReload());
	m_pPlayer->m_iSprint = 0;
	// No reserve: true, nothing.
	m_pPlayer->RemoveAmmo(m_pPlayer->AmmoCount(gun->GetPrimaryAmmoType()), gun->GetPrimaryAmmoType());
	EXPECT_TRUE(gun->StartReload());
	EXPECT_EQ(gun->m_fInSpecialReload, 0);
	EXPECT_EQ(gun->m_iClip1, 3);
}
} // namespace
