// The game's movement and runner with a game player on a floor: the
// interface and the installed objects, class hulls and eyes, the class
// jumps and the Recon's leap, the freeze period, walking backwards and the
// controlled entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game_shared/movement/zyrgamemovement.h"
#include "game_shared/player/usercmd.h"
#include "movementstep.h"
#include "server/game/zyrplayermove.h"
#include "testservervehicle.h"
#include "server/player/movehelperserver.h"
#include "testworld.h"
#include "tier1/interface.h"
#include "zyrgamerulestest.h"

namespace
{
const float TICK = 0.015f;

class ZyrGameMovementTest : public ZyrGameRulesTest
{
protected:
	ZyrGameMovementTest() : m_World("box -2048 -2048 -64 2048 2048 0\n") {}

	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_Context.ReserveEdict(0);
		CBaseEntity *world = m_Context.Make("worldspawn");
		world->CollisionProp()->SetSolidKind(SOLID_BSP);
		ZyrGameRulesTest::SetUp();
		m_Engine.Globals().m_flIntervalPerTick = TICK;
		m_Engine.Globals().m_flFrameTime = TICK;
		m_pPlayer = Player(2);
		m_pPlayer->SpawnShared();
		// Out of the join menus: alive and walking.
		m_pPlayer->m_pCurStateInfo = nullptr;
		m_pPlayer->SetLifeStateValue(ZYR_LIFE_ALIVE);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		m_pPlayer->AssignGroundEntity(world);
		m_pWorld = world;
	}

	// Sets the movement up for a step of the player without running it.
	CZYRGameMovement *Begin(int classType)
	{
		m_pPlayer->SetClassTypeValue(classType);
		return BeginMovementStep(m_pPlayer, m_Record);
	}
	void End() { EndMovementStep(); }

	CTestWorld m_World;
	CZYRPlayer *m_pPlayer = nullptr;
	CBaseEntity *m_pWorld = nullptr;
	CMoveRecord m_Record;
};

class CVehicle final : public CTestServerVehicle
{
public:
	void PrepareMove(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record) override
	{
		CTestServerVehicle::PrepareMove(player, command, helper, record);
		m_flFilledForward = record->m_flForwardMove;
	}
	float m_flFilledForward = 0.0f;
};

class CSeatedPlayer final : public CZYRPlayer
{
public:
	IServerVehicle *VehicleInterface() override { return m_pVehicle; }
	IServerVehicle *m_pVehicle = nullptr;
};
} // namespace

TEST_F(ZyrGameMovementTest, TheLibraryMovesPlayersWithTheGamesObjects)
{
	int status = -1;
	void *answer = Module_GetLocalFactory()("GameMovement001", &status);
	ASSERT_NE(answer, nullptr);
	EXPECT_EQ(status, 0);
	CGameMovement *movement = static_cast<CGameMovement *>(answer);
	EXPECT_STREQ(movement->TypeName(), "CZYRGameMovement");
	EXPECT_EQ(movement, GameMovement());
	EXPECT_STREQ(PlayerMove()->TypeName(), "CZYRPlayerMove");
	EXPECT_EQ(PlayerMove(), ZYRPlayerMove());
}

TEST_F(ZyrGameMovementTest, EachClassHasItsOwnHullsAndEyes)
{
	struct Case
	{
		int classType;
		float eye, hull, duckHull, duckEye;
	} cases[] = {
		{0, 64.0f, 72.0f, 36.0f, 28.0f},
		{1, 57.0f, 64.0f, 46.0f, 41.0f},
		{2, 57.5f, 65.0f, 48.0f, 41.0f},
		{3, 60.0f, 70.0f, 59.0f, 50.0f},
		{4, 64.0f, 72.0f, 36.0f, 28.0f},
		{5, 57.5f, 65.0f, 48.0f, 41.0f},
	};
	for (const Case &c : cases)
	{
		CZYRGameMovement *movement = Begin(c.classType);
		EXPECT_FLOAT_EQ(movement->StandardViewOffset(false).z, c.eye) << c.classType;
		EXPECT_FLOAT_EQ(movement->StandardViewOffset(true).z, c.duckEye) << c.classType;
		EXPECT_FLOAT_EQ(movement->StandardHullMaxs(false).z, c.hull) << c.classType;
		EXPECT_FLOAT_EQ(movement->StandardHullMaxs(true).z, c.duckHull) << c.classType;
		EXPECT_EQ(movement->StandardHullMins(true), Vector(-16, -16, 0)) << c.classType;
		m_pPlayer->m_Local.m_bDucked = true;
		EXPECT_FLOAT_EQ(movement->CurrentHullMaxs().z - movement->CurrentHullMins().z, c.duckHull) << c.classType;
		m_pPlayer->m_Local.m_bDucked = false;
		EXPECT_FLOAT_EQ(movement->CurrentHullMaxs().z, c.hull) << c.classType;
		// An observer has the observer hull whatever its class.
		m_pPlayer->m_afPhysicsFlags |= PFLAG_OBSERVER;
		EXPECT_EQ(movement->CurrentHullMaxs(), Vector(10, 10, 10)) << c.classType;
		m_pPlayer->m_afPhysicsFlags &= ~PFLAG_OBSERVER;
	}
	// A class outside the table, and any question outside a step, get the
	// rules' values (the game's rules give the Support's set).
	CZYRGameMovement *movement = Begin(9);
	EXPECT_FLOAT_EQ(movement->StandardViewOffset(false).z, 60.0f);
	EXPECT_FLOAT_EQ(movement->StandardHullMaxs(true).z, 59.0f);
	End();
	m_pPlayer->SetClassTypeValue(1);
	EXPECT_FLOAT_EQ(ZYRGameMovement()->StandardHullMaxs(true).z, 59.0f);
	EXPECT_FLOAT_EQ(ZYRGameMovement()->StandardViewOffset(false).z, 60.0f);
}

TEST_F(ZyrGameMovementTest, ReconAndVipJumpHalfAsHighAgainAndTheJumpFollowsGravity)
{
	struct Case
	{
		int classType;
		float gravity, speed;
	} cases[] = {
		{0, 800.0f, 240.0f},
		{1, 800.0f, 293.93877f},
		{2, 800.0f, 240.0f},
		{3, 800.0f, 240.0f},
		{5, 800.0f, 293.93877f},
		{3, 200.0f, 120.0f},
	};
	for (const Case &c : cases)
	{
		sv_gravity.SetFloatValue(c.gravity);
		m_pPlayer->AssignGroundEntity(m_pWorld);
		CZYRGameMovement *movement = Begin(c.classType);
		m_Record.m_nButtons = IN_JUMP;
		ASSERT_TRUE(movement->CheckJumpButton()) << c.classType;
		// The second half of this tick's gravity is already taken.
		EXPECT_NEAR(m_Record.m_vecVelocity.z + 0.5f * c.gravity * TICK, c.speed, 1e-3f) << c.classType;
		EXPECT_EQ(m_pPlayer->GroundEntity(), nullptr);
		EXPECT_TRUE(m_Record.m_nOldButtons & IN_JUMP);
		End();
	}
	sv_gravity.Revert();
}

TEST_F(ZyrGameMovementTest, ASprintingReconLeapsForwardWithEnoughEnergy)
{
	struct Case
	{
		int classType, sprint;
		float energy, gainX, energyAfter;
		int sprintAfter;
	} cases[] = {
		{1, 1, 45.0f, 300.0f, 0.0f, 0},
		{1, 1, 60.0f, 300.0f, 15.0f, 1},
		{1, 1, 44.9f, 0.0f, 44.9f, 1},  // not enough: a plain jump
		{1, 0, 100.0f, 0.0f, 100.0f, 0}, // not sprinting
		{2, 1, 100.0f, 0.0f, 100.0f, 1}, // an Assault does not leap
	};
	for (const Case &c : cases)
	{
		m_pPlayer->AssignGroundEntity(m_pWorld);
		CZYRGameMovement *movement = Begin(c.classType);
		m_pPlayer->m_iSprint = c.sprint;
		m_pPlayer->m_fSprintNRG = c.energy;
		m_Record.m_nButtons = IN_JUMP;
		m_Record.m_flForwardMove = 300.0f;
		m_Record.m_angViewAngles = QAngle(-30.0f, 0.0f, 0.0f); // the pitch does not lift the leap
		ASSERT_TRUE(movement->CheckJumpButton());
		EXPECT_NEAR(m_Record.m_vecVelocity.x, c.gainX, 1e-3f) << c.energy;
		EXPECT_NEAR(m_Record.m_vecVelocity.y, 0.0f, 1e-3f);
		EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, c.energyAfter) << c.energy;
		EXPECT_EQ(m_pPlayer->m_iSprint, c.sprintAfter) << c.energy;
		End();
	}
}

TEST_F(ZyrGameMovementTest, TheFreezePeriodStopsJumpAndAccelerationButNotAFreeObserver)
{
	m_pRules->m_bFreezePeriod = true;
	CZYRGameMovement *movement = Begin(2);
	m_Record.m_nButtons = IN_JUMP;
	EXPECT_FALSE(movement->CheckJumpButton());
	EXPECT_EQ(m_pPlayer->GroundEntity(), m_pWorld);
	EXPECT_EQ(m_Record.m_nOldButtons & IN_JUMP, 0);
	EXPECT_FALSE(movement->CanAccelerate());

	m_pPlayer->m_iObserverMode = OBS_MODE_ROAMING;
	EXPECT_TRUE(movement->CanAccelerate());
	m_pPlayer->m_iObserverMode = OBS_MODE_NONE;
	// An observer may always move.
	m_pPlayer->m_afPhysicsFlags |= PFLAG_OBSERVER;
	EXPECT_TRUE(movement->CanAccelerate());
	m_pPlayer->m_afPhysicsFlags &= ~PFLAG_OBSERVER;

	m_pRules->m_bFreezePeriod = false;
	EXPECT_TRUE(movement->CanAccelerate());
	EXPECT_TRUE(movement->CheckJumpButton());
	End();
}

TEST_F(ZyrGameMovementTest, WalkingBackwardsWishesThreeQuartersOfTheSpeed)
{
	struct Case
	{
		float forward, wish;
	} cases[] = {{-300.0f, 225.0f}, {300.0f, 300.0f}, {-100.0f, 75.0f}};
	for (const Case &c : cases)
	{
		CZYRGameMovement *movement = Begin(2);
		m_Record.m_vecAbsOrigin = m_pPlayer->CurrentAbsOrigin();
		m_Record.m_flForwardMove = c.forward;
		AnglesToVectors(m_Record.m_angViewAngles, &movement->m_vecForward, &movement->m_vecRight, &movement->m_vecUp);
		movement->GroundMove();
		EXPECT_NEAR(m_Record.m_vecOutWishVel.Length(), c.wish, 1e-3f) << c.forward;
		End();
	}
}

TEST_F(ZyrGameMovementTest, CrouchedMovesAreNotScaledByTheMovement)
{
	CZYRGameMovement *movement = Begin(3);
	m_pPlayer->AddEntityFlags(FL_DUCKING);
	m_Record.m_flForwardMove = 300.0f;
	movement->ScaleSpeedWhenDucked();
	EXPECT_FLOAT_EQ(m_Record.m_flForwardMove, 300.0f);
	End();
}

TEST_F(ZyrGameMovementTest, APlayerInAControlledEntityKeepsItsGroundAndWater)
{
	CBaseEntity *armour = m_Context.Make("info_target");
	m_pPlayer->m_MobileArmor = armour;
	m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 500)); // high in the air
	m_pPlayer->m_nWaterLevel = 2;
	CZYRGameMovement *movement = Begin(2);
	m_Record.m_vecAbsOrigin = m_pPlayer->CurrentAbsOrigin();
	movement->CategorizePosition();
	EXPECT_EQ(m_pPlayer->GroundEntity(), m_pWorld);
	EXPECT_EQ(m_pPlayer->m_nWaterLevel, 2);

	m_pPlayer->m_MobileArmor = nullptr;
	movement->CategorizePosition();
	EXPECT_EQ(m_pPlayer->GroundEntity(), nullptr);
	EXPECT_EQ(m_pPlayer->m_nWaterLevel, 0);
	End();
}

TEST_F(ZyrGameMovementTest, AfterTheMoveADuckedSupportIsFiftyNineHighAndTheMovementLetsThePlayerGo)
{
	m_pPlayer->SetClassTypeValue(3);
	CMoveRecord record;
	record.m_vecAbsOrigin = m_pPlayer->CurrentAbsOrigin();
	ZYRGameMovement()->MovePlayer(m_pPlayer, &record);
	// The step is over: the movement no longer holds the player, and a
	// question outside a step gets the rules' values.
	EXPECT_EQ(ZYRGameMovement()->m_pPlayer, nullptr);
	EXPECT_EQ(ZYRGameMovement()->m_pRecord, nullptr);

	// The post-think gives a living player its class's hull.
	m_pPlayer->AddEntityFlags(FL_DUCKING);
	m_pPlayer->PostThink();
	EXPECT_FLOAT_EQ(m_pPlayer->CollisionProp()->BoxMaxs().z - m_pPlayer->CollisionProp()->BoxMins().z, 59.0f);
	m_pPlayer->RemoveEntityFlags(FL_DUCKING);
	m_pPlayer->PostThink();
	EXPECT_FLOAT_EQ(m_pPlayer->CollisionProp()->BoxMaxs().z, 70.0f);
	// The body never pitches.
	m_pPlayer->AssignLocalAngles(QAngle(30.0f, 90.0f, 0.0f));
	m_pPlayer->PostThink();
	EXPECT_FLOAT_EQ(m_pPlayer->GetLocalAngles().x, 0.0f);
}

// The runner calls a vehicle's hooks around the move only while the game
// runs; the record is filled and copied back either way.
TEST_F(ZyrGameMovementTest, AVehicleHooksTheMoveOnlyWhileTheGameRuns)
{
	CVehicle vehicle;
	m_Context.ReserveEdict(++m_iNextSlot);
	CSeatedPlayer &player = *Make<CSeatedPlayer>("player");
	player.m_pVehicle = &vehicle;
	CUserCmd command;
	command.forwardmove = 123.0f;
	CMoveRecord record;
	for (float frameTime : {TICK, 0.0f})
	{
		m_Engine.Globals().m_flFrameTime = frameTime;
		vehicle.m_nPrepared = vehicle.m_nFinished = 0;
		record = CMoveRecord();
		ZYRPlayerMove()->FillMoveRecord(&player, &command, nullptr, &record);
		EXPECT_FLOAT_EQ(record.m_flForwardMove, 123.0f);
		record.m_vecAbsOrigin = Vector(5, 6, 7);
		ZYRPlayerMove()->ApplyMoveRecord(&player, &command, &record);
		EXPECT_EQ(player.CurrentAbsOrigin(), Vector(5, 6, 7));
		const int expected = frameTime != 0.0f ? 1 : 0;
		EXPECT_EQ(vehicle.m_nPrepared, expected) << frameTime;
		EXPECT_EQ(vehicle.m_nFinished, expected) << frameTime;
		if (expected)
		{
			EXPECT_FLOAT_EQ(vehicle.m_flFilledForward, 123.0f);
		}
	}
}

namespace
{
// Through the runner a command's clock is the player's tick base: a tick
// base of 0 puts the game in its first 3 s, when every command runs without
// its buttons (the duck then never finishes). Past them, a Support holding
// duck ends ducked, 59 high with its eye at 50.
TEST_F(ZyrGameMovementTest, ASupportHoldingDuckThroughItsCommandsEndsDuckedFiftyNineHigh)
{
	m_pPlayer->SetClassTypeValue(3);
	m_pPlayer->m_flMaxspeed = 200.0f;
	IMoveHelperServer *helper = GetServerMoveHelper();
	helper->SetHostPlayer(m_pPlayer);
	const int ticks[] = {0, static_cast<int>(100.0f / TICK)};
	for (int tickBase : ticks)
	{
		m_pPlayer->m_nTickBase = tickBase;
		m_pPlayer->m_Local.m_bDucked = false;
		m_pPlayer->m_Local.m_bDucking = false;
		m_pPlayer->m_Local.m_flDucktime = 0.0f;
		m_pPlayer->RemoveEntityFlags(FL_DUCKING);
		for (int i = 0; i < 80; ++i)
		{
			CUserCmd command;
			command.command_number = 100 + i;
			command.tick_count = command.command_number;
			command.buttons = IN_DUCK;
			m_pPlayer->RunUserCommand(&command, helper);
		}
		if (tickBase == 0)
		{
			EXPECT_FALSE(m_pPlayer->m_Local.m_bDucked) << "the first 3 s of a new game take the buttons away";
			continue;
		}
		ASSERT_TRUE(m_pPlayer->m_Local.m_bDucked);
		EXPECT_FLOAT_EQ(m_pPlayer->m_vecViewOffset.z, 50.0f);
		EXPECT_FLOAT_EQ(m_pPlayer->CollisionProp()->BoxMaxs().z - m_pPlayer->CollisionProp()->BoxMins().z, 59.0f);
	}
	helper->SetHostPlayer(nullptr);
}
} // namespace
