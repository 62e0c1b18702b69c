// The game's firearm base: magazine reloads, accuracy over movement and
// time, the sprint lowering, the trigger release, fire modes, dry fire and
// the empty idle, and the controlled owner.
#include <gtest/gtest.h>

#include "game_shared/player/usercmd.h"
#include "server/core/net/serverclass.h"
#include "game_shared/player/zyrfirearmbase.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseviewmodel.h"
#include "weapontest.h"

namespace
{
// The two models have the same content and differ only in name, which is how the team test tells
// them apart.
const char *const kGunModel = "models/weapons/v_zf.mdl";
const char *const kGunModelTeam2 = "models/weapons/v_zf_team2.mdl";

// A gun whose shot only counts and spends one round, 0.1 s apart.
class CTestFirearm : public CWeaponZyrBaseFirearm
{
public:
	// Fires no bullets and leaves the player's m_iShotsFired alone, so tests that need that
	// counter set it themselves.
	void FirePrimary() override
	{
		++m_nShots;
		SetClip1(m_iClip1 - 1);
		SetNextPrimaryAttack(gpGlobals->m_flCurTime + 0.1f);
	}
	int m_nShots = 0;
};

// The fixture view model with the firearms' extra activities, each 0.2 s.
MdlModel GunModel()
{
	MdlModel model = testmodels::WeaponViewModel();
	// Copied by value: push_back below may move the vector's storage, and a reference into it
	// would then dangle.
	const MdlSequence shortSequence = model.sequences[4];
	for (const char *activity : {"ACT_VM_IDLE_TO_LOWERED", "ACT_VM_LOWERED_TO_IDLE", "ACT_VM_CHANGEMODE",
			 "ACT_VM_IDLE_EMPTY"})
	{
		MdlSequence sequence = shortSequence;
		sequence.label = activity;
		sequence.activity = activity;
		model.sequences.push_back(sequence);
	}
	return model;
}

class ZyrFirearmBaseTest : public WeaponTestBase
{
protected:
	// The order matters: models and ammo type come first, then the script that names them, then
	// the player with his view model, and last the gun, which is spawned, equipped and drawn.
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		m_Engine.Globals().m_nMaxClients = 4;
		m_Models.Add(kGunModel, GunModel());
		m_nAmmo = TestAmmoType("zf_rounds", 200);
		m_Models.Add(kGunModelTeam2, GunModel());
		FileWeaponInfo_t &script = TestWeaponScript("weapon_zf", kGunModel, kGunModel, 30, 30, "zf_rounds");
		// Written into the script before the gun spawns, so that the gun can take up the second
		// model along with the first.
		V_CopyString(script.szTeam2ViewModel, kGunModelTeam2, sizeof(script.szTeam2ViewModel));

		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CZYRPlayer>("player");
		m_pPlayer->m_fFlags |= FL_ONGROUND;
		m_pPlayer->m_lifeState = 0;
		m_pPlayer->MakeViewModel(0);
		m_pGun = Make<CTestFirearm>("weapon_zf");
		m_pGun->SpawnEntity();
		ASSERT_TRUE(m_pPlayer->EquipWeapon(m_pGun));
		m_pPlayer->SwitchToWeapon(m_pGun);
		ASSERT_EQ(m_pPlayer->ActiveWeapon(), m_pGun);
		// Moves past the delay that drawing the gun sets, so that tests start with a gun ready to
		// fire.
		SetTime(Now() + 1.0f);
	}
	// Hides the base's two-argument Command, so the call has to name the base class.
	void Command(int buttons) { WeaponTestBase::Command(m_pPlayer, buttons); }

	int m_nAmmo = -1;
	CZYRPlayer *m_pPlayer = nullptr;
	CTestFirearm *m_pGun = nullptr;
};

TEST_F(ZyrFirearmBaseTest, AReloadThrowsAwayTheRoundsLeftInTheMagazine)
{
	struct Case
	{
		int clip, reserve, clipAfter, reserveAfter;
	};
	// With 7 in the magazine and 100 in reserve, the 7 are lost and 30 come from the reserve: 30
	// and 70. A reserve of 20 fills only 20 and ends at 0. An empty magazine loses nothing: 45 -
	// 30 = 15.
	const Case cases[] = {{7, 100, 30, 70}, {7, 20, 20, 0}, {0, 45, 30, 15}};
	for (const Case &c : cases)
	{
		m_pGun->SetClip1(c.clip);
		// Clears what the last case left, so that the reserve is exactly the case's number.
		m_pPlayer->ClearAmmoCounts();
		m_pPlayer->AddAmmo(c.reserve, m_nAmmo, true);
		// The shot count and the aim are set so that the start of the reload has something to
		// clear.
		m_pPlayer->m_iShotsFired = 4;
		m_pGun->SetAimed(true);

		Command(IN_RELOAD);
		ASSERT_TRUE(m_pGun->IsReloading()) << c.clip << " " << c.reserve;
		EXPECT_FALSE(m_pGun->IsFullAuto()) << "not dropped while reloading";
		EXPECT_FALSE(m_pGun->bAimed);
		EXPECT_EQ(m_pPlayer->m_iShotsFired, 0);
		EXPECT_EQ(m_pGun->m_iClip1, c.clip) << "no round moves before the reload ends";

		SetTime(Now() + 2.0f);
		// The rounds move in the first step after the reload time has passed, not when the button
		// is pressed.
		Command(0);
		EXPECT_EQ(m_pGun->m_iClip1, c.clipAfter) << c.clip << " " << c.reserve;
		EXPECT_EQ(m_pPlayer->AmmoCount(m_nAmmo), c.reserveAfter) << c.clip << " " << c.reserve;
		EXPECT_FALSE(m_pGun->IsReloading());
		EXPECT_TRUE(m_pGun->IsFullAuto());
		SetTime(Now() + 1.0f);
	}

	// Refused without reserve rounds and while sprinting.
	m_pGun->SetClip1(7);
	m_pPlayer->ClearAmmoCounts();
	EXPECT_FALSE(m_pGun->StartReload());
	m_pPlayer->AddAmmo(50, m_nAmmo, true);
	m_pPlayer->m_iSprint = 1;
	EXPECT_FALSE(m_pGun->StartReload());
	m_pPlayer->m_iSprint = 0;
	// The same gun and reserve now reload, which shows that the sprint alone caused the refusal
	// before.
	EXPECT_TRUE(m_pGun->StartReload());
}

TEST_F(ZyrFirearmBaseTest, AccuracyGrowsWithMovementAndRecoversWithTime)
{
	struct Case
	{
		const char *what;
		bool onGround, ducked, aimed;
		float speed, start, dt, expected;
	};
	// Rates per second behind the numbers: standing, aimed or slow at 5 units falls by 1.2 (1.0 -
	// 0.5 * 1.2 = 0.4), crouching falls by 2.2, running unaimed grows by 0.8, and running in the
	// air grows by 3.8 (0.2 + 0.1 * 3.8 = 0.58). Aiming makes a moving player count as a standing
	// one. The last two cases would pass 1 and 0 and are held there.
	const Case cases[] = {
		{"standing aimed", true, false, true, 0.0f, 1.0f, 0.5f, 0.4f},
		{"moving aimed", true, false, true, 200.0f, 1.0f, 0.5f, 0.4f},
		{"crouched", true, true, false, 0.0f, 1.0f, 0.25f, 0.45f},
		{"running unaimed", true, false, false, 200.0f, 0.2f, 0.5f, 0.6f},
		{"walking at 5 units", true, false, false, 5.0f, 0.5f, 0.25f, 0.2f},
		{"jumping while running", false, false, false, 200.0f, 0.2f, 0.1f, 0.58f},
		{"up to the maximum", false, false, false, 200.0f, 0.9f, 1.0f, 1.0f},
		{"down to the minimum", true, false, false, 0.0f, 0.1f, 1.0f, 0.0f},
	};
	m_pGun->SetClip1(30);
	for (const Case &c : cases)
	{
		m_pPlayer->m_fFlags = (c.onGround ? FL_ONGROUND : 0) | (c.ducked ? FL_DUCKING : 0);
		// The factors 0.6 and 0.8 keep the horizontal length equal to the speed: 200 gives (120,
		// 160). The fall of 300 must not count, or the standing cases would not recover.
		m_pPlayer->SetAbsoluteVelocity(Vector(c.speed * 0.6f, c.speed * 0.8f, -300.0f));
		m_pGun->SetAimed(c.aimed);
		m_pGun->m_fAccuracy = c.start;
		// Dates the last update back instead of moving the clock, so one call covers the case's
		// whole time.
		m_pGun->m_flAccuracyTime = Now() - c.dt;
		m_pGun->PostFrameUpdate();
		EXPECT_NEAR(m_pGun->m_fAccuracy, c.expected, 1e-5f) << c.what;
		// Each step must stamp the time, or the next one would count the same interval again.
		EXPECT_EQ(m_pGun->m_flAccuracyTime, Now()) << c.what;
	}
}

TEST_F(ZyrFirearmBaseTest, SprintingLowersTheGunAndTheEndOfTheSprintBlocksAttacks)
{
	m_pGun->SetClip1(30);
	Command(IN_ATTACK);
	ASSERT_EQ(m_pGun->m_nShots, 1);

	// Starting to sprint with the trigger held stops firing at once.
	SetTime(Now() + 0.2f);
	m_pPlayer->m_iSprint = 1;
	// The 0.1 s between shots is over, so only the sprint can hold this shot back.
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_nShots, 1);
	EXPECT_TRUE(m_pGun->IsLowered());
	// This activity plays on the way down; the raise further on plays ACT_VM_IDLE_TO_LOWERED.
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_LOWERED_TO_IDLE);
	EXPECT_FLOAT_EQ(m_pGun->GetIdleTime(), Now() + 0.125f);
	SetTime(Now() + 1.0f);
	// A second later no attack delay is left, yet neither button works while the sprint lasts.
	Command(IN_ATTACK | IN_RELOAD);
	EXPECT_EQ(m_pGun->m_nShots, 1);
	EXPECT_FALSE(m_pGun->IsReloading());
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_LOWERED_TO_IDLE) << "lowered once";

	// The first step after the sprint raises it and blocks attacks 0.125 s.
	m_pPlayer->m_iSprint = 0;
	Command(IN_ATTACK);
	EXPECT_FALSE(m_pGun->IsLowered());
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_IDLE_TO_LOWERED);
	// The block covers both attacks, and the trigger held in this very step does not fire.
	EXPECT_FLOAT_EQ(m_pGun->NextPrimaryAttack(), Now() + 0.125f);
	EXPECT_FLOAT_EQ(m_pGun->NextSecondaryAttack(), Now() + 0.125f);
	EXPECT_EQ(m_pGun->m_nShots, 1);
	SetTime(Now() + 0.1f);
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_nShots, 1);
	// 0.1 + 0.025 reaches the 0.125 s exactly: an attack is allowed at its time, not only after
	// it.
	SetTime(Now() + 0.025f);
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_nShots, 2);
}

TEST_F(ZyrFirearmBaseTest, ReleasingTheTriggerResetsTheShotsAndReadiesTheNextPress)
{
	m_pGun->SetClip1(30);
	Command(IN_ATTACK);
	// Set by hand, as the test gun's shot does not raise this counter.
	m_pPlayer->m_iShotsFired = 3;
	ASSERT_FLOAT_EQ(m_pGun->NextPrimaryAttack(), Now() + 0.1f);

	// The release: the counter is cleared, the attack time kept.
	Command(0);
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 0);
	// Only the step that sees the release clears the counter; the attack time moves one step
	// later.
	EXPECT_FLOAT_EQ(m_pGun->NextPrimaryAttack(), Now() + 0.1f);
	// With the trigger up the next attack lies 0.1 s before now: a fresh
	// press fires at once.
	Command(0);
	EXPECT_FLOAT_EQ(m_pGun->NextPrimaryAttack(), Now() - 0.1f);
	// The clock has not moved since the first shot, so without the step before, its 0.1 s delay
	// would refuse this press.
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_nShots, 2);
}

TEST_F(ZyrFirearmBaseTest, TheSecondaryButtonCyclesTheFireModes)
{
	m_pGun->SetClip1(30);
	// One mode: the button does nothing.
	Command(IN_ATTACK2);
	EXPECT_EQ(m_pGun->m_iFireMode, 0);
	// A press with a single mode sets no delay either.
	EXPECT_LT(m_pGun->NextSecondaryAttack(), Now());

	m_pGun->m_iFireModeCount = 3;
	// Three modes counted from 0: after 2 the mode wraps to 0, and a fourth press shows the cycle
	// going on.
	const int expected[] = {1, 2, 0, 1};
	for (int mode : expected)
	{
		Command(IN_ATTACK2);
		EXPECT_EQ(m_pGun->m_iFireMode, mode);
		EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_CHANGEMODE);
		EXPECT_FLOAT_EQ(m_pGun->NextPrimaryAttack(), Now() + 0.65f);
		EXPECT_FLOAT_EQ(m_pGun->NextSecondaryAttack(), Now() + 0.65f);
		// Not again before 0.65 s have passed.
		SetTime(Now() + 0.6f);
		Command(IN_ATTACK2);
		EXPECT_EQ(m_pGun->m_iFireMode, mode);
		// 0.6 + 0.05 completes the 0.65 s, so the next press in the loop counts.
		SetTime(Now() + 0.05f);
	}

	// A player that sprinted in the last step does not switch.
	m_pGun->m_iSprinting = 1;
	// Called directly, past the button and delay checks, so the sprint mark is what refuses. The
	// mode stays at 1, where the loop left it.
	m_pGun->FireSecondary();
	EXPECT_EQ(m_pGun->m_iFireMode, 1);
}

TEST_F(ZyrFirearmBaseTest, AnEmptyGunDryFiresThenReloadsAtItsSecondEmptyIdle)
{
	m_pGun->SetClip1(0);
	m_pPlayer->AddAmmo(60, m_nAmmo, true);

	// Trigger held: a dry fire each time the dry-fire sequence has ended.
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_DRYFIRE);
	// The delay is the length of the dry-fire sequence, 0.2 s.
	EXPECT_FLOAT_EQ(m_pGun->NextPrimaryAttack(), Now() + 0.2f);
	EXPECT_EQ(m_pGun->m_nShots, 0);
	SetTime(Now() + 0.1f);
	// Puts another activity in place, so that a dry fire coming too soon would show.
	m_pGun->PlayViewModelActivity(ACT_VM_IDLE);
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_IDLE) << "no dry fire before the last has ended";
	// 0.1 + 0.15 = 0.25 s since the first dry fire, past its 0.2 s.
	SetTime(Now() + 0.15f);
	Command(IN_ATTACK);
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_DRYFIRE);
	// 60 rounds are in reserve, but a held trigger keeps the gun from reloading by itself.
	EXPECT_FALSE(m_pGun->IsReloading());

	// Trigger up: the first empty idle arms, the second, 0.4 s later,
	// reloads.
	Command(0);
	// Jumps just past the idle time, whatever the steps before have set it to.
	SetTime(m_pGun->GetIdleTime() + 0.01f);
	Command(0);
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_IDLE_EMPTY);
	EXPECT_TRUE(m_pGun->IsEmptyIdleArmed());
	EXPECT_FALSE(m_pGun->IsReloading());
	EXPECT_FLOAT_EQ(m_pGun->GetIdleTime(), Now() + 0.4f);
	// 0.39 s falls just short of the 0.4 s; the 0.01 s that follows completes it.
	SetTime(Now() + 0.39f);
	Command(0);
	EXPECT_FALSE(m_pGun->IsReloading());
	SetTime(Now() + 0.01f);
	Command(0);
	EXPECT_TRUE(m_pGun->IsReloading());
	// The reload uses up the arming, so the next time the gun is empty it needs two idles again.
	EXPECT_FALSE(m_pGun->IsEmptyIdleArmed());

	SetTime(Now() + 2.0f);
	Command(0);
	EXPECT_EQ(m_pGun->m_iClip1, 30);
	// The magazine was empty, so nothing was thrown away: 60 - 30 = 30.
	EXPECT_EQ(m_pPlayer->AmmoCount(m_nAmmo), 30);
	// With rounds the idle comes every 5 s.
	SetTime(m_pGun->GetIdleTime() + 0.01f);
	Command(0);
	EXPECT_EQ(m_pGun->m_IdealActivity, ACT_VM_IDLE);
	EXPECT_FLOAT_EQ(m_pGun->GetIdleTime(), Now() + 5.0f);
}

TEST_F(ZyrFirearmBaseTest, AnEmptyGunWithoutReserveNeverSwitchesAway)
{
	m_pGun->SetClip1(0);
	SetTime(Now() + 1.0f);
	// Returns false, starts no reload and leaves the empty gun in the player's hands.
	EXPECT_FALSE(m_pGun->ReloadOrSwitchAway());
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), m_pGun);
	EXPECT_FALSE(m_pGun->IsReloading());
}

TEST_F(ZyrFirearmBaseTest, DeployClearsTheShotsAndAimAndAControlledOwnerDoesNothing)
{
	m_pGun->SetClip1(30);
	m_pPlayer->m_iShotsFired = 5;
	m_pGun->SetAimed(true);
	EXPECT_TRUE(m_pGun->TakeOut());
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 0);
	EXPECT_FALSE(m_pGun->bAimed);

	// A plain entity will do: the owner counts as controlled as soon as m_MobileArmor points to
	// one.
	CBaseEntity *armour = Make<CBaseEntity>("info_target");
	m_pPlayer->m_MobileArmor = armour;
	m_pPlayer->m_iShotsFired = 5;
	// An empty clip, 60 rounds and two modes would let each call below do its work, so what stops
	// them is the controlled owner.
	m_pGun->SetClip1(0);
	m_pGun->m_iFireModeCount = 2;
	m_pPlayer->AddAmmo(60, m_nAmmo, true);
	SetTime(Now() + 1.0f);
	EXPECT_FALSE(m_pGun->TakeOut());
	// The refused draw returns before it clears the shot count, unlike the one above.
	EXPECT_EQ(m_pPlayer->m_iShotsFired, 5);
	EXPECT_FALSE(m_pGun->StartReload());
	EXPECT_FALSE(m_pGun->ReloadOrSwitchAway());
	m_pGun->FireSecondary();
	EXPECT_EQ(m_pGun->m_iFireMode, 0);
	const float nextAttack = m_pGun->NextPrimaryAttack();
	m_pGun->DryFire();
	EXPECT_EQ(m_pGun->NextPrimaryAttack(), nextAttack);
}

TEST_F(ZyrFirearmBaseTest, OnlyATeamThreeOwnerSeesTheSecondTeamViewModel)
{
	// Both models must have an index of their own after the spawn, or the choice below could not
	// show.
	EXPECT_NE(m_pGun->m_iTeam2ViewModelIndex, 0);
	EXPECT_NE(m_pGun->m_iTeam2ViewModelIndex, m_pGun->m_iViewModelIndex);
	CBaseViewModel *viewModel = m_pPlayer->ViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	// The second model goes with team number 3, not 2; every other number tried here, 0 included,
	// gets the first one.
	const struct
	{
		int team;
		const char *model;
	} cases[] = {{3, kGunModelTeam2}, {2, kGunModel}, {1, kGunModel}, {0, kGunModel}};
	for (const auto &c : cases)
	{
		m_pPlayer->StoreTeamNumber(c.team);
		// The model is chosen when this runs, so a change of team shows only after the call.
		m_pGun->ApplyViewModel();
		EXPECT_STREQ(viewModel->LastModelName(), c.model) << c.team;
	}
}

TEST_F(ZyrFirearmBaseTest, TheNetworkTableCarriesTheFireMode)
{
	EXPECT_STREQ(m_pGun->GetNetworkClass()->GetName(), "CWeaponZyrBaseFirearm");
	SendPropTable *table = m_pGun->GetNetworkClass()->GetTable();
	// Two entries: the base class's table first, then the one field this class adds.
	ASSERT_EQ(table->GetNumProps(), 2);
	EXPECT_STREQ(table->GetName(), "DT_WeaponZyrBaseFirearm");
	EXPECT_STREQ(table->GetProp(0)->GetDataTable()->GetName(), "DT_WeaponZYRBase");
	EXPECT_STREQ(table->GetProp(1)->GetName(), "m_iFireMode");
	EXPECT_EQ(table->GetProp(1)->GetNumBits(), 32);
	// The same maximum that the accuracy test runs into.
	EXPECT_FLOAT_EQ(m_pGun->m_flAccuracyMax, 1.0f);
	EXPECT_TRUE(m_pGun->IsFirearm());
}
} // namespace
