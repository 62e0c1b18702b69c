// Player commands and movement over a small world: the command scheduler
// (tick base, lost packets, once per tick), the runner's record hand-back,
// and the movement step's walking, stepping, slopes, landing, jumping,
// ducking, ladders, water, noclip, the stuck test and the move helper.
#include <gtest/gtest.h>

#include "game_shared/entity/predictableid.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/entity/predictableid.h"
#include "game_shared/core/usermessages.h"
#include "host/studiomodel/studiomodel.h"
#include "movementplayer.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"
#include "server/player/movehelperserver.h"
#include "server/player/playermove.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testpaths.h"
#include "testworld.h"
#include "tier0/vprof.h"
#include "tier1/bitbuf.h"

namespace
{
const float kMovementTick = 0.015f;

// Ramps rise along +x from x = -1000: one of normal z 0.70 (y -600 .. -400),
// one of 0.69 (y 400 .. 600).
const char *const MOVE_WORLD =
	"box -2048 -2048 -64 2048 2048 0\n"              // the floor
	"box 100 -200 0 400 -100 18\n"                   // an 18-unit step, its face on x = 100
	"box 100 100 0 400 200 19\n"                     // a 19-unit step
	"brush\n"
	"  plane -0.71414284 0 0.7 714.14284\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 -1 0 600\n"
	"  plane 0 1 0 -400\n"
	"  plane 1 0 0 -500\n"
	"end\n"
	"brush\n"
	"  plane -0.72380936 0 0.69 723.80936\n"
	"  plane 0 0 -1 0\n"
	"  plane 0 -1 0 -400\n"
	"  plane 0 1 0 600\n"
	"  plane 1 0 0 -500\n"
	"end\n"
	"box 1000 -200 50 1200 200 60\n"                 // a low ceiling at z = 50
	"box -200 1000 0 -180 1200 300 contents solid|ladder\n"  // a ladder face on x = -200
	"box 1500 1500 0 1800 1800 48 contents water\n"  // water 48 deep ...
	"box 1800 1500 0 1900 1800 52\n"                 // ... with a ledge on x = 1800
	"box 1300 -1800 0 1400 -1700 30\n";              // a crate-sized block

class RecordingRunner : public CPlayerMove
{
public:
	void BeginCommand(CBasePlayer *player, CUserCmd *command) override
	{
		m_Runs.push_back({command->command_number, command->tick_count});
		CPlayerMove::BeginCommand(player, command);
	}
	struct Run
	{
		int number;
		int tick;
	};
	std::vector<Run> m_Runs;
};

class MovementTest : public EntityTest<>
{
protected:
	MovementTest() : m_World(MOVE_WORLD) {}

	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		// The base movement and runner, not the game's the library installs.
		SetGameMovement(BaseGameMovement());
		SetPlayerMove(BasePlayerMove());
		m_pPlayer = MakeMovementTestPlayer(m_Context, kMovementTick);
		Place(Vector(0, 0, 0));
	}

	void TearDown() override
	{
		SetPlayerMove(nullptr);
		SetGameMovement(nullptr);
		EntityTest::TearDown();
	}

	void Place(const Vector &origin, const Vector &velocity = Vector(0, 0, 0))
	{
		m_pPlayer->SetAbsoluteOrigin(origin);
		m_pPlayer->SetAbsoluteVelocity(velocity);
		m_pPlayer->AssignGroundEntity(nullptr);
	}

	// Runs one command (a fresh number each time) through the runner.
	void Run(float forward, int buttons = 0, const QAngle &angles = QAngle(0, 0, 0), float side = 0.0f)
	{
		CUserCmd command;
		command.command_number = ++m_nCommand;
		command.tick_count = m_nCommand;
		command.forwardmove = forward;
		command.sidemove = side;
		command.buttons = buttons;
		command.viewangles = angles;
		IMoveHelperServer *helper = GetServerMoveHelper();
		helper->SetHostPlayer(m_pPlayer);
		m_pPlayer->RunUserCommand(&command, helper);
		helper->SetHostPlayer(nullptr);
	}

	Vector Origin() { return m_pPlayer->CurrentAbsOrigin(); }
	Vector Velocity() { return m_pPlayer->CurrentAbsVelocity(); }

	CTestWorld m_World;
	CTestGameRules m_Rules;
	CBasePlayer *m_pPlayer = nullptr;
	// Starts where neither the stuck test (26) nor the ground sample (20)
	// interval falls on the first commands.
	int m_nCommand = 100;
};
} // namespace

// ---------------------------------------------------------------------------
// The scheduler.

TEST_F(MovementTest, TickBaseIsCorrectedOnlyOutsideItsWindow)
{
	struct Case
	{
		int maxClients, tickBase, ticks, expected;
	} cases[] = {
		{4, 990, 3, 1002},   // ends before the tick count: 1000 + 4 - 3 + 1
		{4, 998, 3, 998},    // inside the window
		{4, 1006, 3, 1002},  // ends beyond 1000 + 8
		{1, 500, 3, 998},    // single player: tick count - ticks + 1
	};
	for (const Case &c : cases)
	{
		m_Engine.Globals().m_nMaxClients = c.maxClients;
		m_pPlayer->m_nTickBase = c.tickBase;
		m_pPlayer->AdjustTickBase(c.ticks);
		EXPECT_EQ(m_pPlayer->m_nTickBase, c.expected) << c.tickBase;
	}
}

TEST_F(MovementTest, LostPacketsReplayTheLastCommandThenTheBackupsOldestFirst)
{
	RecordingRunner runner;
	SetPlayerMove(&runner);
	CUserCmd commands[30];
	for (int i = 0; i < 3; ++i)
	{
		commands[i].command_number = 50 - i; // slot 0 the newest
		commands[i].tick_count = 500 - i;
	}
	CUserCmd last;
	last.command_number = 40;
	last.tick_count = 400;
	m_pPlayer->SetLastUserCmd(last);
	// One new command, two backups, three packets lost.
	m_pPlayer->ProcessUsercmds(commands, 1, 3, 3, false);
	m_Engine.Globals().m_nTickCount = 1001;
	const int tickBase = m_pPlayer->m_nTickBase;
	m_pPlayer->PhysicsSimulate();

	ASSERT_EQ(runner.m_Runs.size(), 4u);
	EXPECT_EQ(runner.m_Runs[0].number, 40);
	EXPECT_EQ(runner.m_Runs[0].tick, 401);
	EXPECT_EQ(runner.m_Runs[1].number, 48);
	EXPECT_EQ(runner.m_Runs[2].number, 49);
	EXPECT_EQ(runner.m_Runs[3].number, 50);
	EXPECT_EQ(m_pPlayer->LastUserCmd().command_number, 50);
	EXPECT_EQ(m_pPlayer->m_nTickBase, tickBase + 4);

	// A second simulation in the same tick does nothing.
	m_pPlayer->ProcessUsercmds(commands, 1, 1, 0, false);
	m_pPlayer->PhysicsSimulate();
	EXPECT_EQ(runner.m_Runs.size(), 4u);
}

// Each command's created entities are numbered from 0, also when a command
// number comes again (a replayed command).
TEST_F(MovementTest, EachCommandNumbersItsPredictedEntitiesFromZero)
{
	CPlayerMove runner;
	CUserCmd command;
	command.command_number = 7;
	const int hash = 42;
	EXPECT_EQ(NextPredictionInstance(7, hash), 0);
	EXPECT_EQ(NextPredictionInstance(7, hash), 1);
	runner.BeginCommand(m_pPlayer, &command);
	EXPECT_EQ(NextPredictionInstance(7, hash), 0);
	m_pPlayer->m_pCurrentCommand = nullptr;
	SetPredictionSeedFromCommand(nullptr);
	SetCommandPlayer(nullptr);
}

TEST_F(MovementTest, TwentyFourDroppedPacketsReplayNothing)
{
	RecordingRunner runner;
	SetPlayerMove(&runner);
	CUserCmd commands[30];
	commands[0].command_number = 7;
	for (int dropped : {23, 24})
	{
		runner.m_Runs.clear();
		m_pPlayer->ProcessUsercmds(commands, 1, 1, dropped, false);
		m_Engine.Globals().m_nTickCount++;
		m_pPlayer->PhysicsSimulate();
		EXPECT_EQ(runner.m_Runs.size(), dropped < 24 ? 24u : 1u) << dropped;
	}
}

TEST_F(MovementTest, SimulationIsTimedInThePlayerBudgetAlsoWhenItStopsEarly)
{
	RecordingRunner runner;
	SetPlayerMove(&runner);
	CUserCmd commands[1];
	m_pPlayer->ProcessUsercmds(commands, 1, 1, 0, false);
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	CVProfNode *before = root->FindChild("CBasePlayer::PhysicsSimulate");
	const int calls = before ? before->GetTotalCalls() : 0;
	m_Engine.Globals().m_nTickCount++;
	g_VProfCurrentProfile.Start();
	m_pPlayer->PhysicsSimulate();
	m_pPlayer->PhysicsSimulate();  // the same tick: it stops at once
	g_VProfCurrentProfile.Stop();
	CVProfNode *node = root->FindChild("CBasePlayer::PhysicsSimulate");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->GetTotalCalls(), calls + 2);
	EXPECT_STREQ(node->GetBudgetGroupName(), "Player");
	EXPECT_EQ(g_VProfCurrentProfile.GetCurrentNode(), root);
	EXPECT_EQ(runner.m_Runs.size(), 1u);
}

TEST_F(MovementTest, BodyPitchLeavesTheRecordWithinNinetyDegrees)
{
	for (auto [pitch, expected] : {std::pair{350.0f, -10.0f}, {100.0f, 90.0f}, {-30.0f, -30.0f}})
	{
		Place(Vector(0, 0, 0));
		Run(0.0f, 0, QAngle(pitch, 0, 0));
		EXPECT_FLOAT_EQ(ServerMoveRecord()->m_angAngles.x, expected) << pitch;
		EXPECT_FLOAT_EQ(m_pPlayer->GetLocalAngles().x, expected) << pitch;
	}
}

// The bundled player model (game/models/player.tmdl) carries the body's aim:
// the pitch the command leaves with lands on its "body_pitch".
TEST_F(MovementTest, BodyPitchLandsOnThePlayerModelsPoseParameter)
{
	MdlModel model;
	std::string error;
	ASSERT_TRUE(testmodels::ModelFromTextFile(std::string(ZYR_SOURCE_DIR) + "/game/models/player.tmdl", model, error)) << error;
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add(CBasePlayer::kModelPath, model, &error), 0) << error;
	m_pPlayer->AssignModel(CBasePlayer::kModelPath);
	ASSERT_GE(m_pPlayer->FindPoseParameter(m_pPlayer->StudioHeader(), "body_pitch"), 0);

	for (auto [pitch, expected] : {std::pair{350.0f, -10.0f}, {100.0f, 90.0f}, {-30.0f, -30.0f}})
	{
		Place(Vector(0, 0, 0));
		Run(0.0f, 0, QAngle(pitch, 0, 0));
		EXPECT_NEAR(m_pPlayer->PoseParameterByName("body_pitch"), expected, 0.01f) << pitch;
	}
}

TEST_F(MovementTest, EveryCommandAdvancesTheTickBaseAndTheClockFollowsIt)
{
	Run(0.0f);
	EXPECT_EQ(m_pPlayer->m_nTickBase, 1001);
	EXPECT_FLOAT_EQ(gpGlobals->m_flCurTime, 1000 * kMovementTick);
	EXPECT_EQ(m_pPlayer->m_pCurrentCommand, nullptr);
}

TEST_F(MovementTest, InputIsIgnoredInTheFirstSecondsOfANewGameWithoutDeveloper)
{
	m_Engine.Globals().m_eLoadType = MapLoad_NewGame;
	Place(Vector(0, 0, 1));
	for (int i = 0; i < 5; ++i)
	{
		// Each command sets the clock from the tick base: the engine's time
		// is put back as a tick would.
		m_Engine.Globals().m_flCurTime = 1.0f;
		Run(320.0f);
	}
	EXPECT_FLOAT_EQ(Origin().x, 0.0f);
	developer.SetIntValue(1);
	m_Engine.Globals().m_flCurTime = 1.0f;
	Run(320.0f);
	developer.SetIntValue(0);
	EXPECT_GT(Origin().x, 0.0f);
}

// ---------------------------------------------------------------------------
// Walking.

TEST_F(MovementTest, FrictionSlowsAStandingPlayerByTheStopRule)
{
	Place(Vector(-200, 0, 1));
	Run(0.0f);
	ASSERT_NE(m_pPlayer->GroundEntity(), nullptr);
	m_pPlayer->SetAbsoluteVelocity(Vector(320, 0, 0));
	Run(0.0f);
	EXPECT_NEAR(Velocity().x, 300.8f, 1e-3f);
	EXPECT_FLOAT_EQ(Velocity().z, 0.0f);
}

TEST_F(MovementTest, AirAccelerationNeverPassesThirtyAlongTheWishDirection)
{
	Place(Vector(0, 0, 500));
	for (int i = 0; i < 5; ++i)
	{
		Run(0.0f, 0, QAngle(0, 0, 0), 320.0f); // strafe right: -y
		EXPECT_LE(-Velocity().y, 30.0f + 1e-4f);
	}
	EXPECT_NEAR(-Velocity().y, 30.0f, 1e-4f);
}

TEST_F(MovementTest, StepsUpToTheStepSizeAreClimbed)
{
	// 18 units: climbed; 19: blocked.
	for (auto [y, climbs] : {std::pair{-150.0f, true}, {150.0f, false}})
	{
		Place(Vector(60, y, 1));
		for (int i = 0; i < 30; ++i)
			Run(200.0f);
		if (climbs)
		{
			// Traces stop a sixteenth short of a surface.
			EXPECT_GT(Origin().x, 120.0f) << y;
			EXPECT_NEAR(Origin().z, 18.0f, 0.0625f) << y;
		}
		else
		{
			EXPECT_NEAR(Origin().x, 84.0f, 0.1f) << y;
			EXPECT_NEAR(Origin().z, 0.0f, 0.0625f) << y;
		}
	}
}

TEST_F(MovementTest, ASlopeOfNormalZSevenTenthsIsGroundAndSixtyNineHundredthsNot)
{
	for (auto [y, stands] : {std::pair{-500.0f, true}, {500.0f, false}})
	{
		// Halfway up the ramp, hull corner resting on the surface.
		const float slope = y < 0 ? 0.71414284f / 0.7f : 0.72380936f / 0.69f;
		const float z = (-750.0f + 16.0f + 1000.0f) * slope + 0.5f;
		Place(Vector(-750.0f, y, z));
		Run(0.0f);
		EXPECT_EQ(m_pPlayer->GroundEntity() != nullptr, stands) << y;
	}
}

TEST_F(MovementTest, LandingSpeedDecidesSoundPunchAndFallDamage)
{
	m_Rules.m_flFallDamage = 25.0f;
	struct Case
	{
		float fall;
		bool punched;
		int health;
	} cases[] = {{349.0f, false, 100}, {350.0f, true, 100}, {581.0f, true, 75}};
	for (const Case &c : cases)
	{
		m_pPlayer->StoreHealth(100);
		m_pPlayer->m_Local.m_vecPunchAngle = QAngle(0, 0, 0);
		m_pPlayer->m_flStepSoundTime = 0.0f;
		// Falling 5.5 units above the floor at the landing speed: in the air
		// at the start of the step, on the floor at its end.
		Place(Vector(500, 500, 5.5f), Vector(0, 0, -c.fall));
		Run(0.0f);
		EXPECT_NE(m_pPlayer->GroundEntity(), nullptr) << c.fall;
		EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngle.z > 0.0f, c.punched) << c.fall;
		EXPECT_EQ(m_pPlayer->m_iHealth, c.health) << c.fall;
		EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_flFallVelocity, 0.0f);
	}
}

TEST_F(MovementTest, AFatalFallKillsAndAnswersFalse)
{
	m_Rules.m_flFallDamage = 200.0f;
	IMoveHelperServer *helper = GetServerMoveHelper();
	helper->SetHostPlayer(m_pPlayer);
	m_Engine.ClearSentMessages();
	EXPECT_FALSE(helper->ApplyFallDamage());
	helper->SetHostPlayer(nullptr);
	EXPECT_LE(m_pPlayer->m_iHealth, 0);

	// The screen fades to black and stays: hold 9999 s (clamped to the
	// message's most), flags fade out | stay out.
	const int fade = g_pUserMessageRegistry->FindUserMessageIndex("Fade");
	int fades = 0;
	for (const CFakeEngine::SentMessage &message : m_Engine.SentMessages())
	{
		if (message.entityMessage || message.type != fade)
			continue;
		++fades;
		CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
		EXPECT_EQ(reader.ReadUBits(16), 0u);      // duration
		EXPECT_EQ(reader.ReadUBits(16), 65535u);  // hold
		EXPECT_EQ(reader.ReadUBits(16), 0x2u | 0x8u);
		for (uint32 expected : {0u, 0u, 0u, 255u})
			EXPECT_EQ(reader.ReadUBits(8), expected);
	}
	EXPECT_EQ(fades, 1);
}

// ---------------------------------------------------------------------------
// Jumping and ducking.

TEST_F(MovementTest, AJumpLaunchesAtTheFixedSpeedAndNeedsTheButtonReleased)
{
	for (float gravity : {800.0f, 400.0f})
	{
		sv_gravity.SetFloatValue(gravity);
		Place(Vector(500, -500, 1));
		Run(0.0f);
		ASSERT_NE(m_pPlayer->GroundEntity(), nullptr);
		Run(0.0f, IN_JUMP);
		// The launch speed less three gravity half-steps: the step's first,
		// the jump's own and the step's second.
		EXPECT_NEAR(Velocity().z + 1.5f * gravity * kMovementTick, 268.3281555f, 1e-3f) << gravity;
		EXPECT_EQ(m_pPlayer->GroundEntity(), nullptr);
	}
	sv_gravity.Revert();

	// Holding jump on landing does not jump again.
	Place(Vector(500, -500, 1));
	Run(0.0f, IN_JUMP);
	Place(Vector(500, -500, 1));
	Run(0.0f, IN_JUMP);
	EXPECT_FLOAT_EQ(Velocity().z, 0.0f);
	Run(0.0f);
	Run(0.0f, IN_JUMP);
	EXPECT_GT(Velocity().z, 200.0f);
}

TEST_F(MovementTest, PressingDuckEasesTheEyeAndReleasingHalfwayUnducksAsFarAlong)
{
	Place(Vector(-300, 300, 1));
	Run(0.0f);
	Run(0.0f, IN_DUCK);
	Run(0.0f, IN_DUCK);
	EXPECT_TRUE(m_pPlayer->m_Local.m_bDucking);
	EXPECT_FALSE(m_pPlayer->m_Local.m_bDucked);
	EXPECT_LT(m_pPlayer->m_vecViewOffset.z, 64.0f);
	EXPECT_GT(m_pPlayer->m_vecViewOffset.z, 28.0f);

	// 200 ms into the 400 ms duck once this command's timers ran.
	m_pPlayer->m_Local.m_flDucktime = 800.0f + kMovementTick * 1000.0f;
	Run(0.0f);
	EXPECT_NEAR(m_pPlayer->m_Local.m_flDucktime, 900.0f, 1e-3f);
	EXPECT_FALSE(m_pPlayer->m_Local.m_bDucked);

	// Held for more than 400 ms the duck completes on the ground.
	Run(0.0f, IN_DUCK);
	for (int i = 0; i < 30; ++i)
		Run(0.0f, IN_DUCK);
	EXPECT_TRUE(m_pPlayer->m_Local.m_bDucked);
	EXPECT_TRUE(m_pPlayer->m_fFlags & FL_DUCKING);
	EXPECT_FLOAT_EQ(Origin().z, 1.0f); // on the ground the feet stay where they were
}

TEST_F(MovementTest, DuckingInTheAirRaisesTheOriginByTheHullDifference)
{
	Place(Vector(500, 500, 200));
	Run(0.0f, IN_DUCK);
	EXPECT_TRUE(m_pPlayer->m_Local.m_bDucked);
	EXPECT_NEAR(Origin().z, 200.0f + 36.0f - 800.0f * kMovementTick * kMovementTick, 0.5f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_vecViewOffset.z, 28.0f);
}

TEST_F(MovementTest, UnderALowCeilingTheDuckedPlayerStaysDucked)
{
	Place(Vector(1100, 0, 1));
	m_pPlayer->m_Local.m_bDucked = true;
	m_pPlayer->AddEntityFlags(FL_DUCKING);
	m_pPlayer->m_Local.m_nOldButtons = IN_DUCK;
	Run(0.0f);
	EXPECT_TRUE(m_pPlayer->m_Local.m_bDucked);
	EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_flDucktime, 1000.0f);
}

// ---------------------------------------------------------------------------
// Ladders, water and noclip.

TEST_F(MovementTest, LadderClimbsAtClimbSpeedAndJumpPushesOff)
{
	Place(Vector(-200 - 16 - 1, 1100, 10));
	const QAngle facing(0, 0, 0); // towards +x, the ladder's face
	Run(200.0f, IN_FORWARD, facing);
	EXPECT_EQ(m_pPlayer->m_MoveType, MOVETYPE_LADDER);
	Run(200.0f, IN_FORWARD, facing);
	EXPECT_NEAR(Velocity().z, 200.0f, 1e-3f);
	Run(0.0f, 0, facing);
	EXPECT_FLOAT_EQ(Velocity().Length(), 0.0f);
	Run(0.0f, IN_JUMP, facing);
	EXPECT_EQ(m_pPlayer->m_MoveType, MOVETYPE_WALK);
	EXPECT_NEAR(Velocity().x, -270.0f, 1.0f);
}

TEST_F(MovementTest, AtWaistDepthFacingALedgeThePlayerJumpsOutOfTheWater)
{
	Place(Vector(1800 - 17, 1650, 1));
	Run(100.0f, IN_FORWARD);
	// Launched at 256, then one step of water friction.
	EXPECT_NEAR(Velocity().z, 256.0f * (1.0f - 4.0f * kMovementTick), 1e-3f);
	EXPECT_TRUE(m_pPlayer->m_fFlags & FL_WATERJUMP);
	EXPECT_NEAR(m_pPlayer->m_flWaterJumpTime, 2000.0f, 1e-3f);
	EXPECT_NEAR(m_pPlayer->m_vecWaterJumpVel.x, 50.0f, 1e-3f);
	Run(100.0f, IN_FORWARD);
	EXPECT_NEAR(m_pPlayer->m_flWaterJumpTime, 2000.0f - kMovementTick * 1000.0f, 1e-2f);
}

TEST_F(MovementTest, NoclipWishSpeedIsLimitedToFiveTimesMaxSpeed)
{
	m_pPlayer->StoreMoveType(MOVETYPE_NOCLIP);
	Place(Vector(0, 0, 500));
	for (int i = 0; i < 200; ++i)
		Run(100000.0f);
	EXPECT_LE(Velocity().Length(), 1600.0f + 1e-2f);
	EXPECT_GT(Velocity().Length(), 1000.0f);
}

// ---------------------------------------------------------------------------
// Stuck handling and touches.

TEST_F(MovementTest, AStuckPlayerSkipsOnlyTheStepsOfTheStuckInterval)
{
	// Overlapping the crate at its origin and an eighth of a unit lower.
	Place(Vector(1290, -1750, 5));
	const int index = m_pPlayer->EntityIndex();
	for (int i = 0; i < 60; ++i)
	{
		m_Engine.Globals().m_flRealTime += 1.0f;
		const Vector before = Origin();
		const int number = m_nCommand + 1;
		Run(0.0f);
		const bool stuckTick = (number + index) % 26 == 0;
		if (stuckTick)
		{
			EXPECT_EQ(Origin(), before) << number;
		}
	}
	EXPECT_EQ(m_pPlayer->m_StuckLast, 0); // nothing advances it
	EXPECT_EQ(GameMovement()->StuckOffset(0), Vector(0, 0, -0.125f));
	EXPECT_EQ(GameMovement()->StuckOffset(27), Vector(-2, 0, 0));
	EXPECT_EQ(GameMovement()->StuckOffset(35), Vector(-2, -2, 1));
	EXPECT_EQ(GameMovement()->StuckOffset(53), Vector(0, 0, 0));
}

TEST_F(MovementTest, ATouchedEntityIsRecordedOnce)
{
	CBaseEntity *crate = m_Context.Make("prop_crate");
	IMoveHelperServer *helper = GetServerMoveHelper();
	helper->SetHostPlayer(m_pPlayer);
	CTraceResult trace{};
	trace.m_pEnt = crate;
	EXPECT_TRUE(helper->RecordTouch(trace, Vector(10, 0, 0)));
	EXPECT_FALSE(helper->RecordTouch(trace, Vector(20, 0, 0)));
	trace.m_pEnt = m_pPlayer;
	EXPECT_FALSE(helper->RecordTouch(trace, Vector(20, 0, 0)));
	EXPECT_EQ(static_cast<CMoveHelperServer *>(helper)->TouchCount(), 1);
	helper->SetHostPlayer(nullptr);
	EXPECT_EQ(static_cast<CMoveHelperServer *>(helper)->TouchCount(), 0);
}

TEST_F(MovementTest, ExtremeMovesAndEveryButtonKeepThePlayerWithinItsLimits)
{
	struct Case
	{
		float forward, side;
		int buttons;
	} cases[] = {{-32768.0f, 0.0f, 0}, {32767.0f, 32767.0f, 0}, {32767.0f, -32768.0f, 0}};
	for (const Case &c : cases)
	{
		Place(Vector(-500, 0, 1));
		for (int i = 0; i < 40; ++i)
			Run(c.forward, c.buttons, QAngle(0, 0, 0), c.side);
		EXPECT_LE(LengthXY(Velocity()), 320.0f + 1e-2f) << c.forward << " " << c.side;
	}
	// The largest command number a client can send (the interval test adds
	// the entity index to it).
	m_nCommand = 0x7FFFFFFE;
	Run(100.0f);
	m_nCommand = 100;
	for (int bit = 0; bit < 32; ++bit)
	{
		SCOPED_TRACE(bit);
		Place(Vector(-500, 0, 1));
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		for (int i = 0; i < 3; ++i)
			Run(100.0f, static_cast<int>(1u << bit));
		const Vector origin = Origin();
		EXPECT_TRUE(std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z));
		EXPECT_EQ(m_pPlayer->m_nButtons, static_cast<int>(1u << bit));
		EXPECT_EQ(m_pPlayer->m_afButtonPressed, 0) << "pressed only on the first command";
		EXPECT_LE(LengthXY(Velocity()), 320.0f + 1e-2f);
	}
}

namespace
{
class CConveyorProbe : public CBaseEntity
{
public:
	Vector GetGroundVelocityForRiders() override { return Vector(100, 0, 0); }
};
} // namespace

TEST_F(MovementTest, AConveyorGivesItsRiderABaseVelocityAndLeftoverBaseVelocityIsAddedOnce)
{
	CConveyorProbe *conveyor = m_Context.Make<CConveyorProbe>("func_conveyor");
	conveyor->AddEntityFlags(FL_CONVEYOR);
	m_pPlayer->AssignGroundEntity(conveyor);
	m_pPlayer->AddEntityFlags(FL_ONGROUND);
	PlayerMove()->ApplyGroundVelocity(m_pPlayer, kMovementTick);
	EXPECT_EQ(m_pPlayer->m_vecBaseVelocity, Vector(100, 0, 0));
	EXPECT_FALSE(m_pPlayer->m_fFlags & FL_BASEVELOCITY);
	EXPECT_EQ(Velocity(), Vector(0, 0, 0));

	// Off the conveyor the base velocity left is added once and cleared.
	m_pPlayer->AssignGroundEntity(nullptr);
	PlayerMove()->ApplyGroundVelocity(m_pPlayer, kMovementTick);
	EXPECT_NEAR(Velocity().x, 100.0f * (1.0f + kMovementTick * 0.5f), 1e-3f);
	EXPECT_EQ(m_pPlayer->m_vecBaseVelocity, Vector(0, 0, 0));
}

TEST_F(MovementTest, APausedBatchRunsWithoutButtonsMovementOrTime)
{
	Place(Vector(0, 0, 1));
	Run(0.0f);
	const Vector before = Origin();
	CUserCmd commands[30];
	commands[0].command_number = 500;
	commands[0].forwardmove = 320.0f;
	commands[0].buttons = IN_JUMP;
	commands[0].viewangles = QAngle(0, 90, 0);
	m_pPlayer->ProcessUsercmds(commands, 1, 1, 5, true);
	EXPECT_EQ(m_pPlayer->QueuedBatchCount(), 0) << "a paused batch runs at once";
	EXPECT_EQ(Origin(), before);
	EXPECT_EQ(m_pPlayer->m_nButtons, 0);
	EXPECT_FLOAT_EQ(m_pPlayer->pl.v_angle.y, 0.0f) << "the view stays";
}

namespace
{
// A player that dies straight into observing, as the game's player does:
// the observer set-up lifts it by its eye offset of that moment.
class CObservingDeathPlayer : public CBasePlayer
{
public:
	void HandleKilled(const CTakeDamageInfo &info) override
	{
		CBasePlayer::HandleKilled(info);
		m_flLift = GetEyeOffset().z;
		StartObserving(OBS_MODE_ROAMING);
	}
	float m_flLift = 0.0f;
};
} // namespace

TEST_F(MovementTest, AFatalLandingKeepsTheObserverSetUpsLiftToTheEye)
{
	m_Rules.m_flFallDamage = 200.0f;
	m_Context.ReserveEdict(2);
	CObservingDeathPlayer *faller = m_Context.Make<CObservingDeathPlayer>("player");
	faller->SpawnShared();
	faller->m_nTickBase = 1000;
	faller->pl.fixangle = FIXANGLE_NONE;
	m_pPlayer = faller;
	// In the air at the start of the step, on the floor (z 0) at its end.
	Place(Vector(500, 500, 5.5f), Vector(0, 0, -800.0f));
	Run(0.0f);
	ASSERT_TRUE(faller->m_afPhysicsFlags & PFLAG_OBSERVER) << "the landing killed it";
	ASSERT_GT(faller->m_flLift, 1.0f);
	// Lifted from where the step put its feet, not from where it started.
	EXPECT_NEAR(Origin().z, faller->m_flLift, 0.1f);
	EXPECT_FLOAT_EQ(Origin().x, 500.0f);
	EXPECT_EQ(faller->GetEyeOffset(), Vector(0, 0, 0));
}

namespace
{
// A player that notes its footsteps instead of sounding them.
class CStepRecordingPlayer : public CBasePlayer
{
public:
	void PlayStepSound(const Vector &origin, const SurfaceGameProps *surface, float volume, bool forced) override
	{
		m_Steps.push_back({gpGlobals->m_flCurTime, volume});
	}
	struct Step
	{
		float time;
		float volume;
	};
	std::vector<Step> m_Steps;
};
} // namespace

TEST_F(MovementTest, FootstepsFollowSpeedAndDucking)
{
	m_Context.ReserveEdict(2);
	CStepRecordingPlayer *walker = m_Context.Make<CStepRecordingPlayer>("player");
	walker->SpawnShared();
	walker->AddEntityFlags(FL_ONGROUND);
	SurfaceGameProps concrete;
	concrete.m_chMaterial = 'C';
	struct Case
	{
		float speed;
		bool ducked;
		float volume;
		float interval;
	} cases[] = {{100.0f, false, 0.2f, 0.4f}, {250.0f, false, 0.5f, 0.3f}, {70.0f, true, 0.2f * 0.65f, 0.5f},
		{80.0f, false, 0.0f, 0.0f}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.speed);
		walker->m_Steps.clear();
		walker->m_flStepSoundTime = 0.0f;
		if (c.ducked)
			walker->AddEntityFlags(FL_DUCKING);
		else
			walker->RemoveEntityFlags(FL_DUCKING);
		for (int tick = 0; tick < 200; ++tick)
		{
			m_Engine.Globals().m_flCurTime = tick * kMovementTick;
			walker->UpdateStepSound(&concrete, Vector(0, 0, 1), Vector(c.speed, 0, 0));
		}
		if (c.volume == 0.0f)
		{
			EXPECT_TRUE(walker->m_Steps.empty()) << "below the walking speed";
			continue;
		}
		ASSERT_GE(walker->m_Steps.size(), 4u);
		for (size_t i = 0; i < walker->m_Steps.size(); ++i)
		{
			EXPECT_FLOAT_EQ(walker->m_Steps[i].volume, c.volume);
			if (i > 0)
			{
				EXPECT_NEAR(walker->m_Steps[i].time - walker->m_Steps[i - 1].time, c.interval, kMovementTick + 1e-4f);
			}
		}
	}
}

TEST_F(MovementTest, TheJumpButtonCountsAWaterJumpDownInMilliseconds)
{
	// The water-jump timer counts milliseconds here as in the rest of the
	// movement: one 15 ms step takes 15 off.
	CGameMovement *movement = GameMovement();
	CMoveRecord *record = ServerMoveRecord();
	*record = CMoveRecord();
	record->m_nButtons = IN_JUMP;
	movement->m_pPlayer = m_pPlayer;
	movement->m_pRecord = record;
	m_pPlayer->m_flWaterJumpTime = 1000.0f;
	EXPECT_FALSE(movement->CheckJumpButton());
	EXPECT_FLOAT_EQ(m_pPlayer->m_flWaterJumpTime, 1000.0f - kMovementTick * 1000.0f);
	m_pPlayer->m_flWaterJumpTime = 10.0f;
	EXPECT_FALSE(movement->CheckJumpButton());
	EXPECT_FLOAT_EQ(m_pPlayer->m_flWaterJumpTime, 0.0f);
	movement->m_pPlayer = nullptr;
	movement->m_pRecord = nullptr;
}
