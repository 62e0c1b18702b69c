// The client's build of the pump shotgun: its table, three slugs a life
// (each a shell from nowhere, fired with the scoped Vazez's script), and
// the shell-by-shell reload that ends at the script's clip size, with the
// pump after an empty tube.
#include "game_shared/player/weaponshotgun.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "clientweaponfixture.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

namespace
{
class ClientShotgunTest : public GameWeaponClientTest
{
protected:
	// Advances past every wait of the shotgun's attacks.
	void Settle(C_WeaponShotgun *gun)
	{
		const float ready = std::max({gun->m_flNextPrimaryAttack, gun->m_flNextSecondaryAttack,
			gun->m_flLastShotFired + 1.2f});
		if (ready >= Now())
			Advance(ready - Now() + 0.01f);
	}
};
} // namespace

TEST_F(ClientShotgunTest, ReceivesItsReloadStateOverTheFirearmTable)
{
	C_WeaponShotgun *gun = Held<C_WeaponShotgun>("weapon_supa7", "v_supa7", 7, 7, 20);
	CClientClassRecord *record = gun->GetNetworkClass();
	EXPECT_STREQ(record->GetName(), "CWeaponShotgun");
	ReceivePropTable *table = C_WeaponShotgun::GetReceiveTable();
	EXPECT_EQ(record->GetTable(), table);
	EXPECT_STREQ(table->GetName(), "DT_WeaponShotgun");
	ASSERT_EQ(table->GetNumProps(), 2);
	EXPECT_EQ(table->GetProp(0)->GetDataTable(), C_WeaponZyrBaseFirearm::GetReceiveTable());
	EXPECT_STREQ(table->GetProp(1)->GetName(), "m_fInSpecialReload");
	EXPECT_EQ(gun->GetWeaponId(), 2);
	EXPECT_TRUE(gun->m_bFiresUnderwater);
	EXPECT_FALSE(gun->CanAim());
}

// Each slug is an insert and a pump (two idle steps), adds a shell without
// touching the reserve, turns the glyph to "m" and is spent by the next
// shot; the fourth secondary attack of the weapon's life loads nothing.
TEST_F(ClientShotgunTest, ThreeSlugsALifeEachAShellFromNowhereSpentByTheNextShot)
{
	C_WeaponShotgun *gun = Held<C_WeaponShotgun>("weapon_supa7", "v_supa7", 7, 5, 20);
	for (int slug = 0; slug < 3; ++slug)
	{
		Settle(gun);
		gun->FireSecondary();
		ASSERT_TRUE(gun->m_bLoadingSlug) << slug;
		const int clip = gun->m_iClip1;
		IdleOnce(gun);
		EXPECT_TRUE(gun->m_bSlugLoaded) << slug;
		EXPECT_EQ(gun->m_iClip1, clip + 1) << slug;
		EXPECT_EQ(gun->GetBulletCharacter(), 'm') << slug;
		IdleOnce(gun);
		EXPECT_FALSE(gun->m_bLoadingSlug) << slug;
		EXPECT_EQ(m_pPlayer->AmmoCount(kAmmoType), 20) << "the reserve is not touched";

		Settle(gun);
		gun->FirePrimary();
		EXPECT_EQ(gun->m_iClip1, clip) << slug;
		EXPECT_FALSE(gun->m_bSlugLoaded) << slug;
		EXPECT_EQ(gun->m_iSlugsLeft, 2 - slug);
		EXPECT_EQ(gun->GetBulletCharacter(), 'l') << slug;
	}
	Settle(gun);
	gun->FireSecondary();
	EXPECT_FALSE(gun->m_bLoadingSlug) << "no fourth slug";
	EXPECT_EQ(gun->m_iSlugsLeft, 0);
}

// The reload feeds one shell of the reserve per step until the tube holds
// the script's clip size, smaller or larger than the usual 7 (a smaller
// tube used never to end its reload), or the reserve runs out; it ends with
// the pump when the tube was empty, else with the finish animation.
TEST_F(ClientShotgunTest, TheReloadEndsAtTheScriptsClipSizeWithThePumpAfterAnEmptyTube)
{
	struct Case
	{
		int clipSize, clip, reserve;
		int clipAfter;
		int lastActivity;
	} cases[] = {
		{7, 0, 20, 7, ACT_SHOTGUN_PUMP},
		{7, 3, 20, 7, ACT_SHOTGUN_RELOAD_FINISH},
		{5, 0, 20, 5, ACT_SHOTGUN_PUMP},
		{10, 2, 20, 10, ACT_SHOTGUN_RELOAD_FINISH},
		{7, 0, 2, 2, ACT_SHOTGUN_PUMP},
	};
	for (const Case &c : cases)
	{
		C_WeaponShotgun *gun = Held<C_WeaponShotgun>("weapon_supa7", "v_supa7", c.clipSize, c.clip, c.reserve);
		ASSERT_TRUE(gun->StartReload());
		ASSERT_EQ(gun->m_fInSpecialReload, 1);
		EXPECT_EQ(gun->m_bNeedsPump, c.clip == 0);
		for (int step = 0; step < 200 && gun->m_fInSpecialReload != 0; ++step)
			IdleOnce(gun);
		EXPECT_EQ(gun->m_fInSpecialReload, 0) << c.clipSize << " " << c.clip;
		EXPECT_EQ(gun->m_iClip1, c.clipAfter) << c.clipSize << " " << c.clip;
		EXPECT_EQ(m_pPlayer->AmmoCount(kAmmoType), c.reserve - (c.clipAfter - c.clip));
		EXPECT_EQ(gun->m_Activity, c.lastActivity) << c.clipSize << " " << c.clip;
		EXPECT_FALSE(gun->m_bNeedsPump);
		ResetWeaponInfoTable();
	}
}
