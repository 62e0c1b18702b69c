// The sample game's pistol and sub-machine gun in the client's compilation:
// made by their classnames, each predicted shot takes its round, flashes the
// owner's muzzle and waits its cycle; the pistol's run of shots raises its
// accuracy penalty and its refire waits a tenth of a second.
#include "game_shared/player/weaponsampleguns.h"

#include <gtest/gtest.h>

#include "../../animation/animationfixture.h"
#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "fakeengineclient.h"

namespace
{
class ClientSampleGunTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		ResetWeaponInfoTable();
		m_pSavedEngine = engine;
		engine = &m_Engine;
		m_pPlayer = Make<C_ZYRPlayer>("models/player.mdl");
		m_pPlayer->m_fFlags |= FL_ONGROUND;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		gpGlobals->m_flCurTime = 30.0f;
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		engine = m_pSavedEngine;
		ClientAnimationTest::TearDown();
		ResetWeaponInfoTable();
	}
	// The gun of that classname held by the player, ready to fire: a clip of
	// 10 of 10, a cycle of 0.08 s.
	C_WeaponZYRBase *Held(const char *classname)
	{
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(classname);
		auto *gun = dynamic_cast<C_WeaponZYRBase *>(entity);
		if (!gun)
			return nullptr;
		gun->m_hWeaponScript = AcquireWeaponInfoSlot(classname);
		FileWeaponInfo_t *script = WeaponInfoFromHandle(gun->m_hWeaponScript);
		script->iMaxClip1 = 10;
		script->iMaxClip2 = -1;
		static_cast<CZYRWeaponInfo *>(script)->m_flCycleTime = 0.08f;
		gun->m_hOwner = m_pPlayer->GetRefEHandle();
		gun->m_iClip1 = 10;
		gun->m_iState = WEAPON_IS_ACTIVE;
		gun->SetNextPrimaryAttack(gpGlobals->m_flCurTime);
		gun->SetNextSecondaryAttack(gpGlobals->m_flCurTime);
		m_pPlayer->m_hActiveWeapon = gun;
		m_Guns.push_back(entity);
		return gun;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
	std::vector<C_BaseEntity *> m_Guns;

public:
	~ClientSampleGunTest() override
	{
		for (C_BaseEntity *gun : m_Guns)
			gun->ReleaseObject();
	}
};
} // namespace

TEST_F(ClientSampleGunTest, TheSubMachineGunsShotTakesARoundFlashesAndWaitsItsCycle)
{
	C_WeaponZYRBase *mp5 = Held("weapon_mp5");
	ASSERT_NE(mp5, nullptr);
	EXPECT_EQ(mp5->GetWeaponId(), 1);
	const unsigned char parity = m_pPlayer->m_nMuzzleFlashParity;
	mp5->FirePrimary();
	EXPECT_EQ(mp5->m_iClip1, 9);
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 1);
	EXPECT_NE(m_pPlayer->m_nMuzzleFlashParity, parity) << "the owner's muzzle flashes";
	EXPECT_FLOAT_EQ(mp5->NextPrimaryAttack(), 30.08f);
	EXPECT_FLOAT_EQ(mp5->NextSecondaryAttack(), 30.08f);
}

TEST_F(ClientSampleGunTest, ThePistolsShotsRaiseItsPenaltyAndItsRefireWaitsATenth)
{
	auto *pistol = dynamic_cast<C_WeaponZU2Pistol *>(Held("weapon_zu2pistol"));
	ASSERT_NE(pistol, nullptr);
	pistol->FirePrimary();
	EXPECT_EQ(pistol->m_iClip1, 9) << "the weapon base's round";
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.2f);
	EXPECT_FLOAT_EQ(pistol->m_flSoonestPrimaryAttack, 30.1f);
	gpGlobals->m_flCurTime = 30.2f;
	pistol->FirePrimary();
	EXPECT_EQ(pistol->ConsecutiveShots(), 1) << "within half a second of the last";
	EXPECT_FLOAT_EQ(pistol->AccuracyPenalty(), 0.4f);
}
