// The client player's weapon selection (by class and subtype, the remembered
// last weapon, what holds a switch back) and its small state helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "testglobals.h"

namespace
{
// A weapon that comes out and goes away at once, and may refuse to go.
class CPickWeapon : public C_BaseCombatWeapon
{
public:
	DECLARE_PREDICTION_DESC()
	bool TakeOut() override { return true; }
	bool Holster(C_BaseCombatWeapon *) override { return true; }
	bool CanHolster() override { return m_bCanHolster; }
	bool m_bCanHolster = true;
};
BEGIN_PREDICTION_DESC(CPickWeapon)
END_PREDICTION_DESC()

class CPickRifle : public CPickWeapon
{
public:
	DECLARE_PREDICTION_DESC()
};
BEGIN_PREDICTION_DESC(CPickRifle)
END_PREDICTION_DESC()

class CPickPistol : public CPickWeapon
{
public:
	DECLARE_PREDICTION_DESC()
};
BEGIN_PREDICTION_DESC(CPickPistol)
END_PREDICTION_DESC()

CClassMapRegistration<CPickRifle> s_RifleFactory("weapon_pick_rifle", "CPickRifle");
CClassMapRegistration<CPickPistol> s_PistolFactory("weapon_pick_pistol", "CPickPistol");

class ClientPlayerWeapons : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pRifle = Carry(new CPickRifle, 0, 0);
		m_pPistol = Carry(new CPickPistol, 1, 0);
		m_pSilenced = Carry(new CPickPistol, 2, 1);
		m_pPlayer->m_hActiveWeapon = m_pRifle;
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : {static_cast<C_BaseEntity *>(m_pRifle), static_cast<C_BaseEntity *>(m_pPistol),
				 static_cast<C_BaseEntity *>(m_pSilenced), static_cast<C_BaseEntity *>(m_pPlayer)})
			entity->ReleaseObject();
	}
	template <class T>
	T *Carry(T *weapon, int position, int subType)
	{
		weapon->InitNetworkedEntity(10 + position, 1);
		weapon->SetSubType(subType);
		m_pPlayer->m_hMyWeapons[position] = weapon;
		return weapon;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	C_BasePlayer *m_pPlayer = nullptr;
	CPickWeapon *m_pRifle = nullptr;
	CPickWeapon *m_pPistol = nullptr;
	CPickWeapon *m_pSilenced = nullptr;
};
} // namespace

// A switch remembers the weapon left and shows the view model again; the
// last weapon is found again by its class (not another class's weapon of the
// same subtype) and a weapon that cannot be holstered keeps the hand.
TEST_F(ClientPlayerWeapons, ASwitchRemembersTheWeaponLeftAndSwitchesBackToIt)
{
	C_BaseEntity *viewModel = new C_BaseEntity;
	viewModel->InitNetworkedEntity(30, 1);
	viewModel->SetEffectFlags(EF_NODRAW);
	m_pPlayer->m_hViewModel[0] = viewModel->GetRefEHandle();
	m_pPlayer->m_fOnTarget = true;

	EXPECT_TRUE(m_pPlayer->SwitchToWeapon(m_pPistol));
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), m_pPistol);
	EXPECT_EQ(m_pPlayer->GetLastWeapon(), m_pRifle);
	EXPECT_EQ(viewModel->m_fEffects & EF_NODRAW, 0);
	EXPECT_FALSE(m_pPlayer->m_fOnTarget);

	m_pPlayer->SwitchToLastWeapon();
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), m_pRifle);
	EXPECT_EQ(m_pPlayer->GetLastWeapon(), m_pPistol);

	m_pRifle->m_bCanHolster = false;
	m_pPlayer->SwitchToLastWeapon();
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), m_pRifle);
	m_pPlayer->m_hViewModel[0].Term();
	viewModel->ReleaseObject();
}

TEST_F(ClientPlayerWeapons, SelectionByNameNeedsACarriedWeaponOfThatClassAndSubtype)
{
	const struct
	{
		const char *name;
		int subType;
		int observerMode;
		bool activeHolsters;
		int expected; // 0 the rifle, 1 the pistol, 2 the silenced pistol
	} cases[] = {
		{"weapon_pick_pistol", 1, 0, true, 2},
		{"weapon_pick_pistol", 0, 0, true, 1},
		{"weapon_pick_pistol", 2, 0, true, 0},  // no such subtype
		{"weapon_pick_shotgun", 0, 0, true, 0}, // none carried
		{"", 0, 0, true, 0},
		{nullptr, 0, 0, true, 0},
		{"weapon_pick_pistol", 0, 4, true, 0},  // observing
		{"weapon_pick_pistol", 0, 0, false, 0}, // held fast
	};
	CPickWeapon *const weapons[] = {m_pRifle, m_pPistol, m_pSilenced};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(null)") << " " << c.subType);
		m_pPlayer->m_hActiveWeapon = m_pRifle;
		m_pPlayer->m_iObserverMode = c.observerMode;
		m_pRifle->m_bCanHolster = c.activeHolsters;
		m_pPlayer->SelectWeaponByName(c.name, c.subType);
		EXPECT_EQ(m_pPlayer->ActiveWeapon(), weapons[c.expected]);
	}
}

TEST_F(ClientPlayerWeapons, ReloadAbortDefaultFieldOfViewObserverResetAndAnimationExtension)
{
	m_pRifle->m_bInReload = true;
	EXPECT_TRUE(m_pPlayer->AbortActiveWeaponReload());
	EXPECT_FALSE(m_pRifle->m_bInReload);
	m_pPlayer->m_hActiveWeapon.Term();
	EXPECT_FALSE(m_pPlayer->AbortActiveWeaponReload());

	C_GameRules *rulesBefore = g_pGameRules;
	g_pGameRules = nullptr;
	EXPECT_EQ(m_pPlayer->DefaultFOV(), 0);
	C_ZYRGameRules rules;
	g_pGameRules = &rules;
	EXPECT_EQ(m_pPlayer->DefaultFOV(), rules.DefaultFieldOfView());
	m_pPlayer->m_Local.m_iDefaultFOV = 75;
	EXPECT_EQ(m_pPlayer->DefaultFOV(), 75);
	g_pGameRules = rulesBefore;

	m_pPlayer->m_iObserverMode = 4;
	m_pPlayer->m_hObserverTarget = m_pRifle->GetRefEHandle();
	m_pPlayer->ResetObserver();
	EXPECT_EQ(m_pPlayer->m_iObserverMode, 0);
	EXPECT_EQ(m_pPlayer->GetSpectatedTarget(), nullptr);

	m_pPlayer->SetAnimationExtension("shotgun");
	EXPECT_STREQ(m_pPlayer->m_szAnimExtension, "shotgun");
	const char *tooLong = "abcdefghijklmnopqrstuvwxyz0123456789";
	m_pPlayer->SetAnimationExtension(tooLong);
	EXPECT_EQ(strlen(m_pPlayer->m_szAnimExtension), 31u);
	EXPECT_EQ(strncmp(m_pPlayer->m_szAnimExtension, tooLong, 31), 0);
}
