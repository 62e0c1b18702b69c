// A player in a vehicle seat: entering and leaving, the seat's view, the
// weapons it allows, the damage it lets through, and the command steps the
// seat takes over.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/game/zyrplayer.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/movehelperserver.h"
#include "testgamerules.h"
#include "testservervehicle.h"

namespace
{
class CSeatTestPlayer : public CZYRPlayer
{
public:
	void OnVehicleEntered() override { ++m_nEntered; }
	void OnVehicleLeft(const Vector &exitPosition) override { m_vecLeftAt = exitPosition; }
	int m_nEntered = 0;
	Vector m_vecLeftAt{-1.0f, -1.0f, -1.0f};
};

// A weapon that may refuse to be put away and counts its steps.
class CSeatTestWeapon : public CBaseCombatWeapon
{
public:
	bool Holster(CBaseCombatWeapon *) override
	{
		if (!m_bMayHolster)
			return false;
		m_bShown = false;
		return true;
	}
	bool TakeOut() override
	{
		++m_nTakenOut;
		m_bShown = true;
		return true;
	}
	bool IsWeaponShown() override { return m_bShown; }
	void PostFrameUpdate() override { ++m_nPostFrames; }
	bool m_bMayHolster = true;
	bool m_bShown = true;
	int m_nTakenOut = 0, m_nPostFrames = 0;
};

class PlayerVehicleTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CSeatTestPlayer>("player");
		m_pPlayer->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 0.0f));
		m_pPlayer->StoreHealth(100);
		m_pPlayer->StoreTakeDamageMode(2);
		m_pPlayer->m_lifeState = 0;
		m_pWeapon = Make<CSeatTestWeapon>("weapon_seat_test");
		m_pWeapon->m_hOwner = m_pPlayer;
		m_pPlayer->SetActiveWeapon(m_pWeapon);
		m_pCar = Make<CTestVehicleEntity>("prop_vehicle_test");
		m_pCar->SetAbsoluteOrigin(Vector(500.0f, 0.0f, 0.0f));
		m_pCar->m_pVehicle = &m_Seat;
		m_Seat.m_pEntity = m_pCar;
		m_Seat.m_vecStart = Vector(500.0f, 10.0f, 20.0f);
		m_Seat.m_angStart = QAngle(0.0f, 90.0f, 0.0f);
		m_Seat.m_vecView = Vector(500.0f, 10.0f, 60.0f);
		m_Seat.m_angView = QAngle(0.0f, 180.0f, 0.0f);
	}

	// The game player's class (its damage factor scales what reaches it).
	void GiveClass(int classType)
	{
		delete m_pPlayer->m_pClassParams;
		m_pPlayer->m_pClassParams = new CZYRClassParams(classType);
	}

	CTestGameRules m_Rules;
	CTestServerVehicle m_Seat;
	CTestVehicleEntity *m_pCar = nullptr;
	CSeatTestPlayer *m_pPlayer = nullptr;
	CSeatTestWeapon *m_pWeapon = nullptr;
};
} // namespace

TEST_F(PlayerVehicleTest, EnteringTakesTheSeatAndPutsTheWeaponAway)
{
	// A taken seat, or a weapon that will not go away, refuses the player.
	CSeatTestPlayer *other = Make<CSeatTestPlayer>("player");
	m_Seat.m_pDriver = other;
	EXPECT_FALSE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
	m_Seat.m_pDriver = nullptr;
	m_pWeapon->m_bMayHolster = false;
	EXPECT_FALSE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
	EXPECT_EQ(m_pPlayer->VehicleInterface(), nullptr);
	EXPECT_TRUE(m_pPlayer->UsesStandardWeaponsInVehicle());

	m_pWeapon->m_bMayHolster = true;
	m_pPlayer->m_fFlags |= FL_DUCKING;
	m_pPlayer->m_Local.m_bDucked = true;
	ASSERT_TRUE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
	EXPECT_EQ(m_pPlayer->m_nEntered, 1);
	EXPECT_EQ(m_Seat.m_pDriver, m_pPlayer);
	EXPECT_EQ(m_pPlayer->VehicleInterface(), &m_Seat);
	EXPECT_EQ(m_pPlayer->VehicleEntity(), m_pCar);
	EXPECT_FALSE(m_pPlayer->UsesStandardWeaponsInVehicle());
	EXPECT_FALSE(m_pWeapon->m_bShown);
	EXPECT_EQ(m_pPlayer->m_Local.m_iHideHUD & 0x401, 0x401);
	EXPECT_TRUE(m_pPlayer->m_fEffects & 0x20) << "a passenger the seat does not draw is hidden";
	EXPECT_EQ(m_pPlayer->CurrentAbsOrigin(), m_Seat.m_vecStart);
	EXPECT_EQ(m_pPlayer->MoveParentEntity(), m_pCar);
	EXPECT_EQ(m_pPlayer->m_MoveType, MOVETYPE_NOCLIP);
	EXPECT_EQ(m_pPlayer->m_CollisionGroup, 10);
	EXPECT_FALSE(m_pPlayer->m_fFlags & FL_DUCKING);
	EXPECT_FALSE(m_pPlayer->m_Local.m_bDucked);
	// A second player finds the seat taken.
	EXPECT_FALSE(other->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
}

TEST_F(PlayerVehicleTest, TheSeatGivesTheEyeWithoutLeanAndSparesBlasts)
{
	ASSERT_TRUE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
	EXPECT_EQ(m_pPlayer->GetEyePoint(), m_Seat.m_vecView);
	Vector forward;
	m_pPlayer->EyeAxes(&forward, nullptr, nullptr);
	EXPECT_NEAR(forward.x, -1.0f, 1e-6f) << "the seat's view angles";
	Vector position;
	m_pPlayer->EyePositionAndAxes(&position, &forward, nullptr, nullptr);
	EXPECT_EQ(position, m_Seat.m_vecView);

	// The game player's class scales damage first (the Assault's factor).
	GiveClass(ZYR_CLASS_ASSAULT);
	const float classFactor = m_pPlayer->ClassParams()->m_flDamageFactor;
	ASSERT_GT(classFactor, 0.0f);
	m_Seat.m_flDamageScale = 0.5f;
	EXPECT_EQ(m_pPlayer->ApplyDamage(CTakeDamageInfo(m_pCar, m_pCar, 40.0f, DMG_BLAST)), 0);
	EXPECT_EQ(m_pPlayer->m_iHealth, 100);
	m_pPlayer->ApplyDamage(CTakeDamageInfo(m_pCar, m_pCar, 40.0f, 0x2));
	EXPECT_EQ(m_pPlayer->m_iHealth, 100 - static_cast<int>(40.0f * classFactor * 0.5f)) << "half through the seat";
}

TEST_F(PlayerVehicleTest, LeavingTakesTheExitPointAndTheWeaponBack)
{
	struct Case
	{
		bool givenPosition;
		bool exitClear;
		Vector expected;
	} cases[] = {
		{true, true, Vector(700.0f, 0.0f, 0.0f)},
		{false, true, Vector(600.0f, 50.0f, 0.0f)},
		// No clear exit: where the seat was.
		{false, false, Vector(500.0f, 10.0f, 20.0f)},
	};
	for (const Case &c : cases)
	{
		ASSERT_TRUE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
		m_Seat.m_bExitClear = c.exitClear;
		m_Seat.m_vecExit = Vector(600.0f, 50.0f, 0.0f);
		m_Seat.m_angExit = QAngle(10.0f, 45.0f, 5.0f);
		m_pWeapon->m_nTakenOut = 0;
		if (c.givenPosition)
			m_pPlayer->LeaveCurrentVehicle(Vector(700.0f, 0.0f, 0.0f), QAngle(0.0f, 30.0f, 0.0f));
		else
			m_pPlayer->LeaveCurrentVehicle();
		EXPECT_EQ(m_pPlayer->CurrentAbsOrigin(), c.expected) << c.givenPosition << c.exitClear;
		EXPECT_EQ(m_pPlayer->m_vecLeftAt, c.expected);
		EXPECT_EQ(m_pPlayer->MoveParentEntity(), nullptr);
		EXPECT_EQ(m_pPlayer->VehicleInterface(), nullptr);
		EXPECT_EQ(m_Seat.m_pDriver, nullptr);
		EXPECT_EQ(m_pPlayer->m_MoveType, MOVETYPE_WALK);
		EXPECT_EQ(m_pPlayer->m_CollisionGroup, 5);
		EXPECT_EQ(m_pPlayer->m_Local.m_iHideHUD & 0x401, 0);
		EXPECT_FALSE(m_pPlayer->m_fEffects & 0x20);
		EXPECT_EQ(m_pPlayer->pl.fixangle, FIXANGLE_ABSOLUTE);
		EXPECT_EQ(m_pPlayer->pl.v_angle.z, 0.0f);
		// The game's player levels its body too: the exit's roll is gone.
		EXPECT_EQ(m_pPlayer->CurrentAbsAngles().z, 0.0f) << c.givenPosition << c.exitClear;
		EXPECT_EQ(m_pPlayer->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
		EXPECT_EQ(m_pWeapon->m_nTakenOut, 1);
	}
	// Without a vehicle nothing happens.
	m_pPlayer->LeaveCurrentVehicle(Vector(1.0f, 2.0f, 3.0f), QAngle(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(m_pPlayer->CurrentAbsOrigin(), cases[2].expected);
}

TEST_F(PlayerVehicleTest, TheSeatRunsTheItemStepAndTheMovement)
{
	ASSERT_TRUE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
	// A seat without weapons: its own item step only.
	m_pPlayer->WeaponsPostFrame();
	EXPECT_EQ(m_Seat.m_nPostFrames, 1);
	EXPECT_EQ(m_pWeapon->m_nPostFrames, 0);
	// A seat with weapons: both.
	m_Seat.m_bOwnWeapons = true;
	m_pPlayer->WeaponsPostFrame();
	EXPECT_EQ(m_Seat.m_nPostFrames, 2);
	EXPECT_EQ(m_pWeapon->m_nPostFrames, 1);

	// The command: the seat moves the player; an impulse is taken only in a
	// seat with weapons.
	IMoveHelperServer *helper = GetServerMoveHelper();
	helper->SetHostPlayer(m_pPlayer);
	m_pPlayer->m_nTickBase = 1000;
	CUserCmd command;
	command.command_number = 1;
	command.tick_count = 1;
	command.impulse = 101;
	m_Seat.m_bOwnWeapons = false;
	m_pPlayer->RunUserCommand(&command, helper);
	// The helper outlives the test's player.
	helper->SetHostPlayer(nullptr);
	EXPECT_EQ(m_Seat.m_nRun, 1);
	EXPECT_EQ(m_pPlayer->m_nImpulse, 0);
}

// On foot the weapon steps after movement unless the player is using
// something; either way the impulse of the command is spent.
TEST_F(PlayerVehicleTest, OnFootTheWeaponStepsUnlessSomethingIsInUseAndTheImpulseIsSpent)
{
	m_pPlayer->m_nImpulse = 101;
	m_pPlayer->WeaponsPostFrame();
	EXPECT_EQ(m_pWeapon->m_nPostFrames, 1);
	EXPECT_EQ(m_pPlayer->m_nImpulse, 0);

	m_pPlayer->m_hUseEntity = m_pWeapon;
	m_pPlayer->m_nImpulse = 101;
	m_pPlayer->WeaponsPostFrame();
	EXPECT_EQ(m_pWeapon->m_nPostFrames, 1) << "no weapon step while using something";
	EXPECT_EQ(m_pPlayer->m_nImpulse, 0);
	m_pPlayer->m_hUseEntity = nullptr;
}

TEST_F(PlayerVehicleTest, DyingInASeatLeavesIt)
{
	ASSERT_TRUE(m_pPlayer->EnterVehicle(&m_Seat, VEHICLE_ROLE_DRIVER));
	GiveClass(ZYR_CLASS_ASSAULT);
	m_pPlayer->TakeDamage(CTakeDamageInfo(m_pCar, m_pCar, 5000.0f, 0x2));
	ASSERT_NE(m_pPlayer->m_lifeState, 0);
	EXPECT_EQ(m_pPlayer->VehicleInterface(), nullptr);
	EXPECT_EQ(m_Seat.m_pDriver, nullptr);
}
