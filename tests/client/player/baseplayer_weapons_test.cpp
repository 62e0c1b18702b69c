// The client player's weapon selection (by class and subtype, the remembered
// last weapon, what holds a switch back), the weapon's part in the player's
// commands, flashes and tracers, and its small state helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/player/usercmd.h"
#include "pickweapons.h"
#include "testglobals.h"
#include "tier1/convar.h"

extern ConVar joy_autosprint;

namespace
{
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

// On foot the joystick's speed button sprints while auto-sprint is set, and
// the active weapon adjusts each command, given the previous command's angles.
TEST_F(ClientPlayerWeapons, OnFootTheJoystickSprintsAndTheWeaponAdjustsTheCommand)
{
	const struct
	{
		const char *autoSprint;
		int buttonState;
		bool sprints;
	} cases[] = {
		{"1", KEY_HELD, true},
		{"0.5", KEY_HELD, true},
		{"0", KEY_HELD, false},
		{"1", 0, false},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.autoSprint << " " << c.buttonState);
		joy_autosprint.SetStringValue(c.autoSprint);
		JoystickSpeedButton.state = c.buttonState;
		CUserCmd command;
		command.viewangles = QAngle(1, 2, 0);
		m_pPlayer->AdjustUserCommand(0.0f, &command);
		command.viewangles = QAngle(3, 4, 0);
		m_pPlayer->AdjustUserCommand(0.25f, &command);
		EXPECT_EQ((command.buttons & IN_SPEED) != 0, c.sprints);
		EXPECT_NE(command.buttons & IN_AIM, 0);
		EXPECT_EQ(m_pRifle->m_flAdjustTime, 0.25f);
		EXPECT_EQ(m_pRifle->m_PreviousAngles, QAngle(1, 2, 0));
	}
	joy_autosprint.SetStringValue("0");
	ResetKeyButtons();
}

// After a restore the local player's held attack does not fire and the
// ammunition it carries is not listed as picked up; another player keeps its
// counts.
TEST_F(ClientPlayerWeapons, ARestoredLocalPlayerDoesNotFireTheClickOrListItsAmmunition)
{
	C_BasePlayer *other = new C_BasePlayer;
	other->InitNetworkedEntity(2, 1);
	m_pPlayer->SetAmmoCount(30, 1);
	other->SetAmmoCount(30, 1);
	C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	in_attack.state = KEY_HELD;
	in_attack2.state = KEY_HELD;
	m_pPlayer->UpdatePartitionEntry();
	other->UpdatePartitionEntry();
	EXPECT_EQ(m_pPlayer->m_iOldAmmo[1], 30);
	EXPECT_EQ(other->m_iOldAmmo[1], 0);
	EXPECT_EQ(input->ComputeButtonBits(1) & (IN_ATTACK | IN_ATTACK2), 0);
	EXPECT_EQ(in_attack.state & KEY_HELD, 0);
	ResetKeyButtons();
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	other->ReleaseObject();
}

// A local spectator in eye holds the watched player's weapon, and its
// tracers are that weapon's; its muzzle flash flashes both view models too.
TEST_F(ClientPlayerWeapons, InEyeTheWatchedPlayersWeaponIsHeldAndDrawsTheTracers)
{
	C_BasePlayer *watched = new C_BasePlayer;
	watched->InitNetworkedEntity(2, 1);
	watched->m_hActiveWeapon = m_pPistol;
	C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	m_pPlayer->m_iObserverMode = OBS_MODE_IN_EYE;
	m_pPlayer->m_hObserverTarget = watched->GetRefEHandle();
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), m_pPistol);
	CTraceResult trace = {};
	m_pPlayer->EmitTracer(Vector(1, 2, 3), trace, 2);
	EXPECT_EQ(m_pPistol->m_TracerStart, Vector(1, 2, 3));
	EXPECT_EQ(m_pPistol->m_nTracerType, 2);
	EXPECT_EQ(m_pRifle->m_nTracerType, -1);
	m_pPlayer->m_iObserverMode = 4; // chasing: the player's own weapon
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), m_pRifle);

	C_BaseAnimating *viewModels[2] = {new C_BaseAnimating, new C_BaseAnimating};
	for (int i = 0; i < 2; ++i)
	{
		viewModels[i]->InitNetworkedEntity(40 + i, 1);
		m_pPlayer->m_hViewModel[i] = viewModels[i]->GetRefEHandle();
	}
	m_pPlayer->TriggerMuzzleFlash();
	EXPECT_EQ(viewModels[0]->m_nMuzzleFlashParity, 1);
	EXPECT_EQ(viewModels[1]->m_nMuzzleFlashParity, 1);
	EXPECT_EQ(m_pPlayer->m_nMuzzleFlashParity, 1);
	for (int i = 0; i < 2; ++i)
	{
		m_pPlayer->m_hViewModel[i].Term();
		viewModels[i]->ReleaseObject();
	}
	m_pPlayer->m_iObserverMode = 0;
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	watched->ReleaseObject();
}
