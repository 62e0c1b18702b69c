// The pistol and the submachine gun on the game weapon base: their spread on
// the ground and in the air, the pistol's second volley through the weapon
// base, its run of consecutive shots and accuracy penalty, and both guns'
// reload.
#include <gtest/gtest.h>

#include "game_shared/player/usercmd.h"
#include "server/game/tefirebullets.h"
#include "game_shared/player/weaponsampleguns.h"
#include "zyrguntest.h"

namespace
{
class SampleGunTest : public ZyrGunTest
{
protected:
	void SetUp() override
	{
		ZyrGunTest::SetUp();
		// Script names go without the "weapon_" prefix that the class names below carry.
		const char *const guns[] = {"zu2pistol", "mp5"};
		LoadGuns(guns);
	}
};

TEST_F(SampleGunTest, BothGunsFireAtTheGroundSpreadOrTheAirSpread)
{
	struct Case
	{
		const char *classname;
		int weaponId;
	};
	for (const Case &c : {Case{"weapon_zu2pistol", 4}, Case{"weapon_mp5", 1}})
	{
		for (const bool onGround : {true, false})
		{
			CWeaponZYRBase *gun = Armed<CWeaponZYRBase>(c.classname);
			ASSERT_NE(gun, nullptr);
			// Both guns sit on the game weapon base, not on the firearm base, whose guns answer
			// true here.
			EXPECT_FALSE(gun->IsFirearm());
			EXPECT_EQ(gun->GetBulletCharacter(), 'h');
			if (onGround)
				m_pPlayer->m_fFlags |= FL_ONGROUND;
			else
				m_pPlayer->m_fFlags &= ~FL_ONGROUND;
			// A released trigger lets the pistol's next press fire at once.
			Command(0);
			const int clip = gun->m_iClip1;
			// An id that neither gun has, so an event left over from the last pass can't satisfy
			// the check below.
			g_TEFireBullets.m_iWeaponID = -1;
			gun->FirePrimary();
			EXPECT_EQ(g_TEFireBullets.m_iWeaponID, c.weaponId) << c.classname;
			EXPECT_FLOAT_EQ(g_TEFireBullets.m_flSpread, onGround ? 0.01f : 0.05f) << c.classname;
			EXPECT_EQ(g_TEFireBullets.m_iSeed, 0x34);
			EXPECT_EQ(gun->m_iClip1, clip - 1) << c.classname << ": one round a shot";
		}
	}
	// The last pass left the player in the air.
	m_pPlayer->m_fFlags |= FL_ONGROUND;
}

TEST_F(SampleGunTest, APistolShotDealsItsDamageTwiceOverThroughTheWeaponBase)
{
	CWeaponZU2Pistol *pistol = Armed<CWeaponZU2Pistol>("weapon_zu2pistol");
	ASSERT_NE(pistol, nullptr);
	Command(0);
	// The two ways of firing are recorded apart: the script's bullets in the global event, the
	// weapon base's volley in the player's list. Both are reset before the shot so that each check
	// sees this shot alone.
	m_pPlayer->m_Volleys.clear();
	g_TEFireBullets.m_iWeaponID = -1;
	pistol->FirePrimary();
	EXPECT_EQ(g_TEFireBullets.m_iWeaponID, 4) << "the script's bullets";
	EXPECT_EQ(m_pPlayer->m_Volleys, std::vector<int>{1}) << "and the weapon base's own volley";
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.2f);

	// The submachine gun fires once.
	CWeaponMP5 *mp5 = Armed<CWeaponMP5>("weapon_mp5");
	ASSERT_NE(mp5, nullptr);
	m_pPlayer->m_Volleys.clear();
	// The pistol has already fired with this player, so the count starts again from 0 for the
	// submachine gun.
	m_pPlayer->m_iShotsFired = 0;
	mp5->FirePrimary();
	EXPECT_TRUE(m_pPlayer->m_Volleys.empty());
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 1);
	EXPECT_FLOAT_EQ(mp5->NextPrimaryAttack(), Now() + mp5->ZyrWeaponData()->m_flCycleTime);
	EXPECT_FLOAT_EQ(mp5->GetIdleTime(), Now() + 5.0f);
}

TEST_F(SampleGunTest, ThePistolCountsItsRunOfShotsAndItsPenaltyFallsWhileTheTriggerIsReleased)
{
	CWeaponZU2Pistol *pistol = Armed<CWeaponZU2Pistol>("weapon_zu2pistol");
	ASSERT_NE(pistol, nullptr);
	Command(0);
	pistol->FirePrimary();
	// The count is of shots that follow another one closely, so the first shot of a run leaves it
	// at 0 and a second one 0.3 s later makes it 1.
	EXPECT_EQ(pistol->ConsecutiveShots(), 0);
	Advance(0.3f);
	pistol->FirePrimary();
	EXPECT_EQ(pistol->ConsecutiveShots(), 1);
	Advance(0.6f);
	pistol->FirePrimary();
	EXPECT_EQ(pistol->ConsecutiveShots(), 0) << "0.6 s apart: a new run";
	// Three shots at 0.2 each. The pauses took nothing off, as no frame update ran between the
	// shots; a new run does not clear the penalty either.
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.6f);
	const Vector cone = pistol->GetSpreadCone();
	// A penalty of 0.6 opens the cone 0.4 of the way from 0.00873 to 0.05234, which is about
	// 0.02617.
	EXPECT_FLOAT_EQ(cone.x, 0.00873f + (0.05234f - 0.00873f) * 0.4f);

	// Held trigger: no fall; released after the soonest next attack: the
	// frame time comes off, never below 0.
	m_Engine.Globals().m_flFrameTime = 0.25f;
	m_pPlayer->m_nButtons = IN_ATTACK;
	// Takes the clock past the soonest next attack, so that only the held button can stop the
	// fall.
	Advance(0.2f);
	pistol->PreFrameUpdate();
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.6f);
	m_pPlayer->m_nButtons = 0;
	pistol->PreFrameUpdate();
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.35f);
	// The busy update lowers the penalty too: 0.35 - 0.25 = 0.10, and the second call would go
	// below 0 and is held there.
	pistol->BusyFrameUpdate();
	pistol->BusyFrameUpdate();
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.0f);
	m_Engine.Globals().m_flFrameTime = 0.0f;
}

TEST_F(SampleGunTest, AReloadRestoresTheDefaultFieldOfViewAndClearsTheShotCount)
{
	for (const char *classname : {"weapon_zu2pistol", "weapon_mp5"})
	{
		CWeaponZYRBase *gun = Armed<CWeaponZYRBase>(classname);
		ASSERT_NE(gun, nullptr);
		// Leaves room in the clip; the zoom and the shot count are then set away from their
		// defaults so that the reload has something to restore.
		gun->SetClip1(1);
		m_pPlayer->m_iShotsFired = 4;
		ASSERT_TRUE(m_pPlayer->SetFieldOfView(m_pPlayer, 40, 0.0f));
		ASSERT_NE(m_pPlayer->CurrentFOV(), m_pPlayer->DefaultFieldOfView());
		ASSERT_TRUE(gun->StartReload()) << classname;
		EXPECT_EQ(m_pPlayer->CurrentFOV(), m_pPlayer->DefaultFieldOfView()) << classname;
		EXPECT_EQ(m_pPlayer->m_iShotsFired, 0) << classname;

		// No reserve: no reload.
		m_pPlayer->RemoveAmmo(m_pPlayer->AmmoCount(gun->GetPrimaryAmmoType()), gun->GetPrimaryAmmoType());
		// Room in the clip again, so the refusal can only come from the empty reserve.
		gun->SetClip1(1);
		EXPECT_FALSE(gun->StartReload()) << classname;
	}
}
} // namespace
