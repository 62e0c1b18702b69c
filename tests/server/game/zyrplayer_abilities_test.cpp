// The game player's abilities, one command at a time: sprint and thermoptic
// with their energy stores, the walk toggle, vision modes, the speed limit,
// the muzzle-flash counter, the toss and who hears whose chat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edict.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/usercmd.h"
#include "server/physics/physicshook.h"
#include "server/physics/propvariants.h"
#include "testservervehicle.h"
#include "tier1/bitbuf.h"
#include "zyrgamerulestest.h"

namespace
{
class ZyrAbilitiesTest : public ZyrGameRulesTest
{
protected:
	void SetUp() override
	{
		ZyrGameRulesTest::SetUp();
		m_pPlayer = Player(2);
		m_pPlayer->m_pCurStateInfo = nullptr;
		m_pPlayer->SetLifeStateValue(ZYR_LIFE_ALIVE);
		m_pPlayer->m_iHealth = 100;
		m_Engine.AddSoundScript("ZyrPlayer.ThermOpticOff", {"player/thermoptic_off.wav"});
	}

	void SetClass(int classType)
	{
		m_pPlayer->SetClassTypeValue(classType);
		delete m_pPlayer->m_pClassParams;
		m_pPlayer->m_pClassParams = new CZYRClassParams(classType);
		// The first update only starts the clock.
		Command(0, 0.0f);
	}

	// One command with the buttons held, the given seconds after the last.
	void Command(int buttons, float seconds)
	{
		m_Engine.Globals().m_flCurTime += seconds;
		m_pPlayer->LatchButtons(buttons);
		m_pPlayer->BeforeMovementThink();
	}

	// Commands one second apart with the buttons held.
	void Seconds(int count, int buttons)
	{
		for (int i = 0; i < count; ++i)
			Command(buttons, 1.0f);
	}

	int SoundsOf(const char *wave)
	{
		int count = 0;
		for (const CFakeEngine::SoundEmitted &sound : m_Engine.SoundsEmitted())
			count += sound.wave == wave;
		return count;
	}

	CWeaponZYRBase *GiveWeapon(float speedFactor)
	{
		CWeaponZYRBase *weapon = Make<CWeaponZYRBase>("weapon_zyr_base");
		weapon->m_hOwner = m_pPlayer;
		weapon->m_flSpreadMax = speedFactor;
		m_pPlayer->SetActiveWeapon(weapon);
		return weapon;
	}

	CZYRPlayer *m_pPlayer = nullptr;
};
} // namespace

TEST_F(ZyrAbilitiesTest, AnAssaultSprintingFromFullEnergyStopsAfterTwentySeconds)
{
	SetClass(ZYR_CLASS_ASSAULT);
	m_pPlayer->SetAbsoluteVelocity(Vector(200, 0, 0));
	Command(IN_SPRINT, 0.0f);
	ASSERT_EQ(m_pPlayer->m_iSprint, 1);
	Seconds(19, IN_SPRINT);
	EXPECT_EQ(m_pPlayer->m_iSprint, 1);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, 5.0f);
	Seconds(1, IN_SPRINT);
	EXPECT_EQ(m_pPlayer->m_iSprint, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, 0.0f);
	// Resting recovers 2.5 a second.
	Seconds(4, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, 10.0f);
}

TEST_F(ZyrAbilitiesTest, AReconGainsEnergyWhileSprintingUpToTheCap)
{
	SetClass(ZYR_CLASS_RECON);
	m_pPlayer->m_fSprintNRG = 50.0f;
	m_pPlayer->SetAbsoluteVelocity(Vector(0, 250, 0));
	Command(IN_SPRINT, 0.0f);
	Seconds(10, IN_SPRINT);
	EXPECT_EQ(m_pPlayer->m_iSprint, 1);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, 75.0f);
	Seconds(20, IN_SPRINT);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, 100.0f);
}

TEST_F(ZyrAbilitiesTest, SprintStopsOnReleaseSecondPressStillnessOrWalkAndNeverStartsForASupport)
{
	struct Case
	{
		const char *what;
		int classType;
		Vector velocity;
		int secondButtons;
		int expected;
	} cases[] = {
		{"held", ZYR_CLASS_ASSAULT, Vector(200, 0, 0), IN_SPRINT, 1},
		{"released", ZYR_CLASS_ASSAULT, Vector(200, 0, 0), 0, 0},
		{"standing still", ZYR_CLASS_ASSAULT, Vector(1.5f, 0, 0), IN_SPRINT, 0},
		{"walk toggle", ZYR_CLASS_ASSAULT, Vector(200, 0, 0), IN_SPRINT | IN_WALK, 0},
		{"support", ZYR_CLASS_SUPPORT, Vector(200, 0, 0), IN_SPRINT, 0},
	};
	for (const Case &c : cases)
	{
		SetClass(c.classType);
		m_pPlayer->m_bWalkToggle = false;
		m_pPlayer->SetAbsoluteVelocity(c.velocity);
		Command(IN_SPRINT, 0.1f);
		Command(c.secondButtons, 0.1f);
		EXPECT_EQ(m_pPlayer->m_iSprint, c.expected) << c.what;
		Command(0, 0.1f);
	}
	// A second press while sprinting stops the sprint.
	SetClass(ZYR_CLASS_ASSAULT);
	m_pPlayer->SetAbsoluteVelocity(Vector(200, 0, 0));
	Command(IN_SPRINT, 0.1f);
	m_pPlayer->LatchButtons(0);
	m_pPlayer->m_afButtonReleased = 0; // a press in the same command as the release before it
	Command(IN_SPRINT, 0.1f);
	EXPECT_EQ(m_pPlayer->m_iSprint, 0);
}

TEST_F(ZyrAbilitiesTest, ThermopticFromEightRunsOutAfterEightSecondsAndRechargesInThirtyTwo)
{
	SetClass(ZYR_CLASS_ASSAULT);
	m_pPlayer->m_fThermopticNRG = 8.0f;
	Command(IN_THERMOPTIC, 0.0f);
	ASSERT_EQ(m_pPlayer->m_iThermoptic, 1);
	Seconds(7, IN_THERMOPTIC);
	EXPECT_EQ(m_pPlayer->m_iThermoptic, 1);
	EXPECT_EQ(SoundsOf("player/thermoptic_off.wav"), 0);
	Seconds(1, IN_THERMOPTIC);
	EXPECT_EQ(m_pPlayer->m_iThermoptic, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fThermopticNRG, 0.0f);
	EXPECT_EQ(SoundsOf("player/thermoptic_off.wav"), 1);

	Seconds(31, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fThermopticNRG, 7.75f);
	Seconds(1, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fThermopticNRG, 8.0f);
	Seconds(10, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fThermopticNRG, 8.0f); // the Assault's capacity

	// Switching it off with the button is silent; a Support has none.
	Command(IN_THERMOPTIC, 1.0f);
	Command(0, 1.0f);
	Command(IN_THERMOPTIC, 1.0f);
	EXPECT_EQ(m_pPlayer->m_iThermoptic, 0);
	EXPECT_EQ(SoundsOf("player/thermoptic_off.wav"), 1);
	SetClass(ZYR_CLASS_SUPPORT);
	Command(IN_THERMOPTIC, 1.0f);
	EXPECT_EQ(m_pPlayer->m_iThermoptic, 0);
}

TEST_F(ZyrAbilitiesTest, TheVisionButtonSwitchesBetweenOffAndTheClassMode)
{
	struct Case
	{
		int classType;
		int modes[4];
	} cases[] = {
		{ZYR_CLASS_RECON, {2, 0, 2, 0}},
		{ZYR_CLASS_ASSAULT, {4, 0, 4, 0}},
		{ZYR_CLASS_SUPPORT, {3, 0, 3, 0}},
		{ZYR_CLASS_VIP, {0, 0, 0, 0}},
	};
	for (const Case &c : cases)
	{
		SetClass(c.classType);
		m_pPlayer->m_iVision = 0;
		for (int press = 0; press < 4; ++press)
		{
			Command(IN_VISION, 0.1f);
			EXPECT_EQ(m_pPlayer->m_iVision, c.modes[press]) << c.classType << " press " << press;
			Command(0, 0.1f);
		}
	}
	// Switching the flashlight off ends any vision mode, and the clients are
	// told: the networked field is marked changed.
	SetClass(ZYR_CLASS_RECON);
	Command(IN_VISION, 0.1f);
	ASSERT_EQ(m_pPlayer->m_iVision, 2);
	m_pPlayer->GetEdict()->m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	m_pPlayer->FlashlightOff();
	EXPECT_EQ(m_pPlayer->m_iVision, 0);
	EXPECT_NE(m_pPlayer->GetEdict()->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), 0);

	// The dead switch nothing.
	SetClass(ZYR_CLASS_RECON);
	m_pPlayer->m_iVision = 0;
	m_pPlayer->SetLifeStateValue(ZYR_LIFE_DEAD);
	Command(IN_VISION, 0.1f);
	EXPECT_EQ(m_pPlayer->m_iVision, 0);
}

TEST_F(ZyrAbilitiesTest, TheSpeedLimitFollowsWeaponAimClassSprintWalkAndCrouch)
{
	struct Case
	{
		const char *what;
		int classType;
		float weaponFactor; // 0: no weapon
		bool aimed, sprinting, walking, ducked;
		float expected;
	} cases[] = {
		{"standing assault sprinting", ZYR_CLASS_ASSAULT, 0.85f, false, true, false, false, 217.6f},
		{"ducked support aiming", ZYR_CLASS_SUPPORT, 0.85f, true, false, false, true, 61.2f},
		{"no weapon", ZYR_CLASS_RECON, 0.0f, false, false, false, false, 200.0f},
		{"walking", ZYR_CLASS_ASSAULT, 0.0f, false, false, true, false, 120.0f},
		// Under 55 becomes 75, which is more than before.
		{"below the floor", ZYR_CLASS_SUPPORT, 0.3f, true, false, true, true, 75.0f},
	};
	for (const Case &c : cases)
	{
		SetClass(c.classType);
		if (c.weaponFactor > 0.0f)
			GiveWeapon(c.weaponFactor)->bAimed = c.aimed;
		else
			m_pPlayer->SetActiveWeapon(nullptr);
		m_pPlayer->m_iSprint = c.sprinting ? 1 : 0;
		m_pPlayer->m_bWalkToggle = c.walking;
		m_pPlayer->m_Local.m_bDucked = c.ducked;
		m_pPlayer->UpdateMaxSpeed();
		EXPECT_NEAR(m_pPlayer->m_flMaxspeed, c.expected, 1e-3f) << c.what;
	}
	// An observer starts from 900.
	SetClass(ZYR_CLASS_NONE);
	delete m_pPlayer->m_pClassParams;
	m_pPlayer->m_pClassParams = nullptr;
	m_pPlayer->SetActiveWeapon(nullptr);
	m_pPlayer->m_bWalkToggle = false;
	m_pPlayer->m_Local.m_bDucked = false;
	m_pPlayer->m_afPhysicsFlags |= PFLAG_OBSERVER;
	m_pPlayer->UpdateMaxSpeed();
	EXPECT_FLOAT_EQ(m_pPlayer->m_flMaxspeed, 900.0f);
}

// The speed limit reaches the client the tick it changes, whether or not a
// command ran then.
TEST_F(ZyrAbilitiesTest, ANewSpeedLimitIsNotedForTheClient)
{
	ServerEdict *edict = m_pPlayer->GetEdict();
	ASSERT_NE(edict, nullptr);
	m_pPlayer->m_flMaxspeed = 0.0f;
	m_Engine.BeginFrame();
	edict->m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	m_pPlayer->UpdateMaxSpeed();
	ASSERT_GT(m_pPlayer->m_flMaxspeed, 0.0f);
	EXPECT_TRUE(edict->m_fStateFlags & FL_EDICT_CHANGED);
	EXPECT_FALSE(edict->m_fStateFlags & FL_FULL_EDICT_CHANGED) << "only the field";
}

TEST_F(ZyrAbilitiesTest, TheTurnSpeedFollowsTheCrouch)
{
	SetClass(ZYR_CLASS_ASSAULT);
	m_pPlayer->m_Local.m_bDucked = true;
	Command(0, 0.1f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fTurnSpeed, 1.0f);
	m_pPlayer->m_Local.m_bDucked = false;
	Command(0, 0.1f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fTurnSpeed, 0.25f);
}

// In a controlled entity only the item, client-data and observer-camera
// steps run: the energies stand still, the camera settings are checked.
TEST_F(ZyrAbilitiesTest, InAControlledEntityOnlyTheItemDataAndCameraStepsRun)
{
	SetClass(ZYR_CLASS_ASSAULT);
	m_pPlayer->m_MobileArmor = Make<CBaseEntity>("info_target");
	m_pPlayer->m_fSprintNRG = 50.0f;
	m_pPlayer->m_iObserverMode = OBS_MODE_CHASE;
	Command(0, 1.0f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, 50.0f) << "no recovery";
	// A chase camera without a target to watch was settled by the check.
	EXPECT_TRUE(m_pPlayer->GetObserverModeValue() != OBS_MODE_CHASE || m_pPlayer->GetSpectatedTarget())
		<< m_pPlayer->GetObserverModeValue();
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLastAbilityTime, m_Engine.Globals().m_flCurTime);
	m_pPlayer->m_MobileArmor = nullptr;
	m_pPlayer->m_iObserverMode = OBS_MODE_NONE;
}

// On foot, the pre-think gives back the poison's damage ten at a time every
// two seconds, up to what the poison took.
TEST_F(ZyrAbilitiesTest, OnFootThePreThinkGivesThePoisonsDamageBack)
{
	m_pPlayer->m_iMaxHealth = 100;
	m_pPlayer->m_iHealth = 75;
	m_pPlayer->m_takedamage = DAMAGE_YES;
	m_pPlayer->m_bitsDamageType |= DMG_POISON;
	m_pPlayer->m_nPoisonDmg = 25;
	m_pPlayer->m_nPoisonRestored = 0;
	m_pPlayer->m_tbdPrev = m_Engine.Globals().m_flCurTime;
	std::vector<int> health;
	Command(0, 1.0f);
	health.push_back(m_pPlayer->m_iHealth);
	for (int step = 0; step < 3; ++step)
	{
		Command(0, 2.1f);
		health.push_back(m_pPlayer->m_iHealth);
	}
	EXPECT_EQ(health, (std::vector<int>{75, 85, 95, 100}));
}

namespace
{
// A seat: an entity that answers for a vehicle.
class CSeatEntity : public CBaseEntity
{
public:
	IServerVehicle *GetVehicleInterface() override { return &m_Seat; }
	CTestServerVehicle m_Seat;
};
} // namespace

// Drowning and poison are given back, and the Geiger counter is heard, on
// foot, in a vehicle seat and in the mobile armour alike; only the vehicle
// makes the counter louder (a range of 100 reads 25, four times that in a
// vehicle).
TEST_F(ZyrAbilitiesTest, TheTimeBasedDamageAndTheGeigerCounterRunSeatedToo)
{
	struct Case
	{
		const char *where;
		bool vehicle, armour;
		int geiger;
	} cases[] = {
		{"on foot", false, false, 25},
		{"in a vehicle", true, false, 100},
		{"in the mobile armour", false, true, 25},
	};
	const int geigerMessage = m_Registry.FindUserMessageIndex("Geiger");
	for (const Case &c : cases)
	{
		m_Engine.ClearSentMessages();
		CZYRPlayer *player = Player(2);
		player->m_pCurStateInfo = nullptr;
		player->SetLifeStateValue(ZYR_LIFE_ALIVE);
		player->m_iMaxHealth = 100;
		player->StoreHealth(60);
		player->StoreTakeDamageMode(2);
		player->PutOnSuit();
		player->SetWaterLevelTo(0);
		// Surfaced after drowning, and poisoned.
		player->m_idrowndmg = 20;
		player->m_nPoisonDmg = 10;
		player->m_bitsDamageType |= DMG_DROWNRECOVER | DMG_POISON;
		player->m_tbdPrev = m_Engine.Globals().m_flCurTime;
		player->NoteRadiationSource(100.0f);
		CSeatEntity *seat = Make<CSeatEntity>("info_target");
		if (c.vehicle)
			player->m_hVehicle = seat;
		if (c.armour)
			player->m_MobileArmor = seat;
		ASSERT_EQ(player->VehicleInterface() != nullptr, c.vehicle) << c.where;
		ASSERT_EQ(player->HasControlledEntity(), c.armour) << c.where;

		// Ten commands a second for eight seconds.
		for (int step = 0; step < 80; ++step)
		{
			m_Engine.Globals().m_flCurTime += 0.1f;
			player->BeforeMovementThink();
		}
		EXPECT_EQ(player->HasControlledEntity(), c.armour) << c.where;
		EXPECT_EQ(player->m_iHealth, 90) << c.where;
		EXPECT_EQ(player->m_idrownrestored, 20) << c.where;
		EXPECT_EQ(player->m_nPoisonRestored, 10) << c.where;
		const std::vector<CFakeEngine::SentMessage> sent = m_Engine.SentUserMessagesOfType(geigerMessage);
		EXPECT_FALSE(sent.empty()) << c.where;
		if (!sent.empty())
		{
			CBitReader reader(sent[0].data.data(), static_cast<int>(sent[0].data.size()), sent[0].bits);
			EXPECT_EQ(reader.ReadByte(), c.geiger) << c.where;
			EXPECT_EQ(sent[0].recipients, std::vector<int>({player->EntityIndex()})) << c.where;
		}
		player->m_hVehicle = nullptr;
		player->m_MobileArmor = nullptr;
	}
}

TEST_F(ZyrAbilitiesTest, SixMuzzleFlashesBringTheCounterBackToZero)
{
	std::vector<int> counts;
	for (int i = 0; i < 6; ++i)
	{
		m_pPlayer->ShowMuzzleFlash();
		counts.push_back(m_pPlayer->m_iNMFlash);
	}
	EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 0}));
}

TEST_F(ZyrAbilitiesTest, TossingDropsAWeaponThatMayBeDroppedNow)
{
	SetClass(ZYR_CLASS_ASSAULT);
	class CReloadingWeapon : public CWeaponZYRBase
	{
	public:
		bool IsFullAuto() override { return !m_bBusy; }
		bool m_bBusy = true;
	};
	CReloadingWeapon *weapon = Make<CReloadingWeapon>("weapon_zyr_base");
	m_pPlayer->EquipWeapon(weapon);
	m_pPlayer->SetActiveWeapon(weapon);
	Command(IN_TOSS, 0.1f);
	Command(0, 0.1f); // released: refused while busy
	EXPECT_EQ(weapon->OwnerCharacter(), m_pPlayer);
	weapon->m_bBusy = false;
	Command(IN_TOSS, 0.1f);
	Command(0, 0.1f);
	EXPECT_EQ(weapon->OwnerCharacter(), nullptr);
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), nullptr);
}

TEST_F(ZyrAbilitiesTest, TheLivingDoNotHearSpectatorsAndNobodyHearsTheDead)
{
	CZYRPlayer *talker = Player(2);
	struct Case
	{
		bool listenerAlive;
		int talkerTeam;
		bool talkerAlive, heard;
	} cases[] = {
		{true, 2, true, true},
		{true, 1, true, false},
		{false, 1, true, true},
		{true, 3, false, false},
		{false, 2, false, false},
	};
	for (const Case &c : cases)
	{
		m_pPlayer->SetLifeStateValue(c.listenerAlive ? ZYR_LIFE_ALIVE : ZYR_LIFE_DEAD);
		talker->ChangeTeam(c.talkerTeam);
		talker->SetLifeStateValue(c.talkerAlive ? ZYR_LIFE_ALIVE : ZYR_LIFE_DEAD);
		EXPECT_EQ(m_pPlayer->CanHearChatFrom(talker), c.heard)
			<< c.listenerAlive << " " << c.talkerTeam << " " << c.talkerAlive;
	}
}

// The game's push callback: the shadow pushes another player's shadow only
// while that player has not touched physics; touching a movable physics
// object clears the flag the base player would set.
TEST_F(ZyrAbilitiesTest, TheShadowDoesNotPushWhatAPlayerWhoTouchedPhysicsOwns)
{
	CPhysicsCollision collision;
	CPhysicsEnvironment environment;
	IPhysicsCollision *savedCollision = g_pCollisionModels;
	IPhysicsEnvironment *savedEnvironment = g_pPhysicsEnvironment;
	const int savedTurbo = sv_turbophysics.GetInt();
	g_pCollisionModels = &collision;
	g_pPhysicsEnvironment = &environment;
	sv_turbophysics.SetIntValue(0);

	CZYRPlayer *other = Player(3);
	for (bool touched : {true, false})
	{
		SCOPED_TRACE(touched);
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		other->SetAbsoluteOrigin(Vector(40.0f, 0.0f, 0.0f));
		m_pPlayer->SetupPhysicsShadow();
		other->SetupPhysicsShadow();
		ASSERT_NE(m_pPlayer->GetPhysicsController(), nullptr);
		other->m_bTouchedPhysObject = touched;
		for (int i = 0; i < 40; ++i)
		{
			m_pPlayer->GetPhysicsController()->Update(Vector(3.0f * static_cast<float>(i), 0.0f, 0.0f),
				Vector(200.0f, 200.0f, 200.0f), 0.015f, true, nullptr);
			environment.Simulate(0.015f);
		}
		Vector position;
		other->PhysicsObject()->GetPosition(&position, nullptr);
		if (touched)
			EXPECT_NEAR(position.x, 40.0f, 0.5f);
		else
			EXPECT_GT(position.x, 45.0f);
	}

	// A touch of a movable physics object clears the flag; of anything else
	// it is left alone.
	CBaseEntity *crate = Make("prop_test");
	crate->SetMoveKind(MOVETYPE_VPHYSICS);
	crate->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	m_pPlayer->m_bTouchedPhysObject = true;
	m_pPlayer->HandleTouch(crate);
	EXPECT_TRUE(m_pPlayer->m_bTouchedPhysObject) << "without a physics object";
	crate->AssignPhysicsObject(other->CrouchingShadow());
	m_pPlayer->HandleTouch(crate);
	EXPECT_FALSE(m_pPlayer->m_bTouchedPhysObject);
	crate->AssignPhysicsObject(nullptr);

	m_pPlayer->ReleasePhysicsObject();
	other->ReleasePhysicsObject();
	EXPECT_EQ(environment.GetPlayerControllerCount(), 0);
	sv_turbophysics.SetIntValue(savedTurbo);
	g_pPhysicsEnvironment = savedEnvironment;
	g_pCollisionModels = savedCollision;
}
