// The sample game's pistol and sub-machine gun in the client's compilation:
// each predicted shot takes its round, flashes the owner's muzzle and waits
// its cycle; the pistol's run of shots raises its accuracy penalty and its
// refire waits a tenth of a second.
#include "game_shared/player/weaponsampleguns.h"

#include <gtest/gtest.h>

#include "clientgunfixture.h"

namespace
{
class ClientSampleGunTest : public ClientGunTest
{
protected:
	// Held and ready to fire now (30.0).
	template <class Gun>
	Gun *Ready(const char *classname)
	{
		gpGlobals->m_flCurTime = 30.0f;
		Gun *gun = Held<Gun>(classname);
		gun->SetNextPrimaryAttack(30.0f);
		gun->SetNextSecondaryAttack(30.0f);
		return gun;
	}
};
} // namespace

TEST_F(ClientSampleGunTest, TheSubMachineGunsShotTakesARoundFlashesAndWaitsItsCycle)
{
	C_WeaponMP5 *mp5 = Ready<C_WeaponMP5>("weapon_mp5");
	ASSERT_NE(mp5, nullptr);
	EXPECT_EQ(mp5->GetWeaponId(), 1);
	const unsigned char parity = m_pPlayer->m_nMuzzleFlashParity;
	mp5->FirePrimary();
	EXPECT_EQ(mp5->m_iClip1, 29);
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 1);
	EXPECT_NE(m_pPlayer->m_nMuzzleFlashParity, parity) << "the owner's muzzle flashes";
	EXPECT_FLOAT_EQ(mp5->NextPrimaryAttack(), 30.1f);
	EXPECT_FLOAT_EQ(mp5->NextSecondaryAttack(), 30.1f);
}

TEST_F(ClientSampleGunTest, ThePistolsShotsRaiseItsPenaltyAndItsRefireWaitsATenth)
{
	C_WeaponZU2Pistol *pistol = Ready<C_WeaponZU2Pistol>("weapon_zu2pistol");
	ASSERT_NE(pistol, nullptr);
	pistol->FirePrimary();
	EXPECT_EQ(pistol->m_iClip1, 29) << "the weapon base's round";
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.2f);
	EXPECT_FLOAT_EQ(pistol->m_flSoonestPrimaryAttack, 30.1f);
	gpGlobals->m_flCurTime = 30.2f;
	pistol->FirePrimary();
	EXPECT_EQ(pistol->ConsecutiveShots(), 1) << "within half a second of the last";
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.4f);
}
