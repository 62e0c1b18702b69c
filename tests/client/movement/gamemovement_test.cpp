// The client's build of the player movement: the library's movement is the
// game's, handed out as "GameMovement001" and run by prediction; a step over
// a small world traces the client's entities (the world is the client entity
// in slot 0); the periodic checks, the view angles, the velocity clamp, the
// ducked speed and the footsteps of the player's shared code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/movement/zyrgamemovement.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/player/viewvectors.h"
#include "game_shared/util/traces.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/interface.h"

namespace
{
const float TICK = 0.015f;

// A floor at z = 0 with a wall whose face is on x = 300, and a ramp rising
// 3.5 units per 12 along +x from x = -1000 (y -600 .. -400).
const char *const CLIENT_WORLD = "tmap 1\n"
								 "box -2048 -2048 -64 2048 2048 0\n"
								 "box 300 -2048 0 400 2048 200\n"
								 "brush\n"
								 "  plane -0.28 0 0.96 280\n"
								 "  plane 0 0 -1 0\n"
								 "  plane 0 -1 0 600\n"
								 "  plane 0 1 0 -400\n"
								 "  plane 1 0 0 -500\n"
								 "end\n";

// A player that keeps the footsteps it would play.
class CStepRecordingPlayer : public C_BasePlayer
{
public:
	struct Step
	{
		float time;
		float volume;
	};
	void PlayStepSound(const Vector &origin, const SurfaceGameProps *surface, float volume, bool forced) override
	{
		m_Steps.push_back({gpGlobals->m_flCurTime, volume});
	}
	std::vector<Step> m_Steps;
};

class ClientMovementTest : public testing::Test
{
protected:
	// The game's hulls and eyes for the classes outside the movement's table.
	C_ZYRGameRules m_Rules;

	void SetUp() override
	{
		ASSERT_EQ(CTmapLoader::Load(CLIENT_WORLD, strlen(CLIENT_WORLD), "test.tmap", "test", m_World), 0);
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
		m_Tracer.SetClientSide(true);
		m_Tracer.SetClientEntities(cl_entitylist);
		m_pTraceBefore = enginetrace;
		enginetrace = &m_Tracer;
		m_Globals->m_flFrameTime = TICK;

		m_pWorldEntity = new C_BaseEntity;
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		m_pPlayer = new CStepRecordingPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_flLaggedMovementValue = 1.0f;
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_Local.m_flStepSize = 18.0f;
		m_pPlayer->AddEntityFlags(FL_ONGROUND);
		m_pPlayer->AssignGroundEntity(m_pWorldEntity);
		m_pPlayer->m_pCurrentCommand = &m_Command;
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		m_pWorldEntity->ReleaseObject();
		enginetrace = m_pTraceBefore;
	}
	// One movement step of the game's movement (or the one given) with the
	// record starting from the player's last position and velocity.
	void Step(float forward, float side, int buttons, float yaw = 0.0f, CGameMovement *movement = nullptr)
	{
		m_Record.m_hPlayer = m_pPlayer->GetRefEHandle();
		m_Record.m_angViewAngles = QAngle(0.0f, yaw, 0.0f);
		m_Record.m_angAngles = m_Record.m_angViewAngles;
		m_Record.m_flForwardMove = forward;
		m_Record.m_flSideMove = side;
		m_Record.m_nButtons = buttons;
		++m_Command.command_number;
		(movement ? movement : GameMovement())->MovePlayer(m_pPlayer, &m_Record);
		m_Globals->m_flCurTime += TICK;
	}

	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 100};
	C_BaseEntity *m_pWorldEntity = nullptr;
	CStepRecordingPlayer *m_pPlayer = nullptr;
	CUserCmd m_Command;
	CMoveRecord m_Record;

private:
	IEngineTrace *m_pTraceBefore = nullptr;
};

TEST(ClientGameMovement, TheGameMovementIsInstalledRegisteredAndRunByPrediction)
{
	EXPECT_EQ(GameMovement(), ZYRGameMovement());
	EXPECT_EQ(g_pGameMovement, static_cast<IGameMovement *>(ZYRGameMovement()));
	EXPECT_EQ(CreateInterface("GameMovement001", nullptr), static_cast<void *>(ZYRGameMovement()));
	EXPECT_STREQ(GameMovement()->TypeName(), "CZYRGameMovement");
}

TEST(ClientGameMovement, PeriodicChecksRunEveryTwentyTwentySixAndThirteenTicks)
{
	CScopedTestGlobals globals(gpGlobals);
	const struct
	{
		int kind;
		int ticks;
	} cases[] = {{GROUND_SURFACE_INTERVAL, 20}, {STUCK_INTERVAL, 26}, {LADDER_INTERVAL, 13}, {7, 1}};
	for (const auto &c : cases)
		EXPECT_EQ(GameMovement()->DuckTimingTicks(c.kind), c.ticks) << c.kind;
}

TEST_F(ClientMovementTest, WalkingOnTheWorldKeepsTheClientWorldAsGroundAndStopsAtTheWall)
{
	for (int i = 0; i < 200; ++i)
		Step(400.0f, 0.0f, IN_FORWARD);
	// The traces hit the client's world entity: the player stays on the
	// ground and ends against the wall face at x = 300 (hull half-width 16).
	EXPECT_EQ(m_pPlayer->GroundEntity(), m_pWorldEntity);
	EXPECT_TRUE(m_pPlayer->m_fFlags & FL_ONGROUND);
	EXPECT_NEAR(m_Record.m_vecAbsOrigin.x, 300.0f - 16.0f, 0.1f);
	EXPECT_NEAR(m_Record.m_vecAbsOrigin.z, 0.0f, 1.0f / 32.0f + 1e-4f) << "the trace stops 1/32 off surfaces";
	EXPECT_NEAR(m_Record.m_vecVelocity.x, 0.0f, 1e-3f);
}

TEST_F(ClientMovementTest, PredictionRunsTheLibrarysMovementForTheCommand)
{
	m_pPlayer->m_pCurrentCommand = nullptr;
	m_pPlayer->m_nTickBase = 1000;
	CUserCmd command;
	command.command_number = 7;
	command.forwardmove = 400.0f;
	command.buttons = IN_FORWARD;
	for (int i = 0; i < 10; ++i)
	{
		++command.command_number;
		prediction->RunPlayerCommand(m_pPlayer, &command, IMoveHelper::GetSingleton());
	}
	// Ten ticks of ground acceleration along +x, on the client's world.
	EXPECT_GT(m_pPlayer->GetLocalPosition().x, 10.0f);
	EXPECT_NEAR(m_pPlayer->GetLocalPosition().y, 0.0f, 1e-3f);
	EXPECT_GT(m_pPlayer->m_vecVelocity.x, 100.0f);
	EXPECT_EQ(m_pPlayer->GroundEntity(), m_pWorldEntity);
	EXPECT_EQ(m_pPlayer->m_nTickBase, 1010);
}

TEST_F(ClientMovementTest, TheIdealPitchFollowsASteadySlopeAndKeepsItsValueAtADrop)
{
	const Vector eye(0.0f, 0.0f, 64.0f);
	CPrediction *predictor = prediction;
	predictor->ComputeIdealPitch(m_pPlayer, Vector(-990.0f, -500.0f, 10.0f), QAngle(0, 0, 0), eye);
	EXPECT_FLOAT_EQ(predictor->IdealPitch(), -3.0f * 0.8f) << "3 whole units a probe, scaled by 0.8";
	predictor->ComputeIdealPitch(m_pPlayer, Vector(-2040.0f, 0.0f, 0.0f), QAngle(0, 180, 0), eye);
	EXPECT_FLOAT_EQ(predictor->IdealPitch(), -2.4f) << "the probes leave the map: unchanged";
	m_pPlayer->RemoveEntityFlags(FL_ONGROUND);
	predictor->ComputeIdealPitch(m_pPlayer, Vector(0.0f, 0.0f, 0.0f), QAngle(0, 0, 0), eye);
	EXPECT_FLOAT_EQ(predictor->IdealPitch(), -2.4f) << "only on the ground";
	m_pPlayer->AddEntityFlags(FL_ONGROUND);
	predictor->ComputeIdealPitch(m_pPlayer, Vector(0.0f, 0.0f, 0.0f), QAngle(0, 0, 0), eye);
	EXPECT_FLOAT_EQ(predictor->IdealPitch(), 0.0f) << "flat ground";
}

TEST_F(ClientMovementTest, AnObservingPlayerHasTheObserverHull)
{
	const CViewVectors *rules = C_BasePlayer::GameViewVectors();
	ASSERT_NE(rules, nullptr);
	m_pPlayer->m_iObserverMode = OBS_MODE_ROAMING;
	m_pPlayer->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_pPlayer->HullMins(), rules->m_vObsHullMin);
	EXPECT_EQ(m_pPlayer->HullMaxs(), rules->m_vObsHullMax);
	m_pPlayer->m_iObserverMode = OBS_MODE_NONE;
	m_pPlayer->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_pPlayer->HullMaxs(), rules->m_vHullMax);
}

TEST_F(ClientMovementTest, AYawOf190BecomesMinus170)
{
	Step(0.0f, 0.0f, 0, 190.0f);
	EXPECT_FLOAT_EQ(m_Record.m_angAngles.y, -170.0f);
}

// A move type the movement has no mode for is reported as the client's
// (0; the server's message says 1).
TEST_F(ClientMovementTest, AMoveTypeWithoutAModeIsReportedAsTheClients)
{
	m_pPlayer->StoreMoveType(MOVETYPE_STEP);
	CSpewCapture spew;
	Step(0.0f, 0.0f, 0);
	EXPECT_TRUE(spew.Contains("Bogus pmove player movetype 3 on (0) 0=cl 1=sv\n")) << spew.Text();
}

TEST_F(ClientMovementTest, AVelocityBeyondTheLimitIsClampedAndNamed)
{
	m_pPlayer->RemoveEntityFlags(FL_ONGROUND);
	m_pPlayer->AssignGroundEntity(nullptr);
	m_Record.m_vecAbsOrigin = Vector(0.0f, 0.0f, 100.0f);
	m_Record.m_vecVelocity = Vector(4000.0f, 0.0f, 0.0f);
	CSpewCapture spew;
	GameMovement()->m_pPlayer = m_pPlayer;
	GameMovement()->m_pRecord = &m_Record;
	GameMovement()->SanitizeVelocity();
	EXPECT_FLOAT_EQ(m_Record.m_vecVelocity.x, 3500.0f);
	EXPECT_TRUE(spew.Contains("PM  Got a velocity too high on X\n")) << spew.Text();
	GameMovement()->m_pPlayer = nullptr;
	GameMovement()->m_pRecord = nullptr;
}

TEST_F(ClientMovementTest, ADuckedPlayerOnTheGroundMovesAtAThirdOfTheBaseMovementsWishSpeed)
{
	m_pPlayer->AddEntityFlags(FL_DUCKING);
	m_pPlayer->m_Local.m_bDucked = true;
	Step(90.0f, 0.0f, IN_FORWARD | IN_DUCK, 0.0f, BaseGameMovement());
	EXPECT_NEAR(m_Record.m_flForwardMove, 30.0f, 1e-3f);
	// The game's movement leaves the crouched speed to the speed limit.
	Step(90.0f, 0.0f, IN_FORWARD | IN_DUCK);
	EXPECT_FLOAT_EQ(m_Record.m_flForwardMove, 90.0f);
}

TEST_F(ClientMovementTest, FootstepsFollowSpeedAndDucking)
{
	SurfaceGameProps concrete;
	concrete.m_chMaterial = 'C';
	const struct
	{
		float speed;
		bool ducked;
		float volume;
		float interval;
	} cases[] = {{100.0f, false, 0.2f, 0.4f}, {250.0f, false, 0.5f, 0.3f}, {70.0f, true, 0.2f * 0.65f, 0.5f},
		{50.0f, true, 0.0f, 0.0f}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.speed);
		m_pPlayer->m_Steps.clear();
		m_pPlayer->m_flStepSoundTime = 0.0f;
		if (c.ducked)
			m_pPlayer->AddEntityFlags(FL_DUCKING);
		else
			m_pPlayer->RemoveEntityFlags(FL_DUCKING);
		for (int tick = 0; tick < 200; ++tick)
		{
			m_Globals->m_flCurTime = tick * TICK;
			m_pPlayer->UpdateStepSound(&concrete, Vector(0, 0, 1), Vector(c.speed, 0, 0));
		}
		if (c.volume == 0.0f)
		{
			EXPECT_TRUE(m_pPlayer->m_Steps.empty()) << "below the ducked walking speed";
			continue;
		}
		ASSERT_GE(m_pPlayer->m_Steps.size(), 4u);
		for (size_t i = 0; i < m_pPlayer->m_Steps.size(); ++i)
		{
			EXPECT_FLOAT_EQ(m_pPlayer->m_Steps[i].volume, c.volume);
			if (i > 0)
			{
				EXPECT_NEAR(m_pPlayer->m_Steps[i].time - m_pPlayer->m_Steps[i - 1].time, c.interval, TICK + 1e-4f);
			}
		}
	}
}

TEST_F(ClientMovementTest, AClientPlayerHeldByTheWorldIsNudgedFreeAtOnce)
{
	// Half a unit into the floor: the table's (0, 0, 1) frees it in the
	// first search, without waiting for the timed nudges.
	m_Record.m_hPlayer = m_pPlayer->GetRefEHandle();
	m_Record.m_vecAbsOrigin = Vector(0.0f, 0.0f, -0.5f);
	m_pPlayer->m_StuckLast = 5;
	CGameMovement *movement = GameMovement();
	movement->m_pPlayer = m_pPlayer;
	movement->m_pRecord = &m_Record;
	EXPECT_EQ(movement->ResolveStuck(), 0);
	EXPECT_FLOAT_EQ(m_Record.m_vecAbsOrigin.z, 0.5f);
	EXPECT_EQ(m_pPlayer->m_StuckLast, 0);
	// Deep inside the wall nothing in the table frees it: the timed nudge
	// then runs once per 0.05 s and walks the table.
	m_Record.m_vecAbsOrigin = Vector(350.0f, 0.0f, 50.0f);
	m_Globals->m_flRealTime = 20.0f;
	// The movement object is the library's one: its last nudge time for this
	// index is whatever an earlier user left.
	movement->m_flStuckCheckTime[m_pPlayer->EntityIndex()][1] = 0.0f;
	EXPECT_EQ(movement->ResolveStuck(), 1);
	EXPECT_EQ(m_pPlayer->m_StuckLast, STUCK_OFFSET_COUNT + 1);
	EXPECT_EQ(movement->ResolveStuck(), 1) << "within 0.05 s";
	EXPECT_EQ(m_pPlayer->m_StuckLast, STUCK_OFFSET_COUNT) << "the world search walked the table again";
	movement->m_pPlayer = nullptr;
	movement->m_pRecord = nullptr;
}

TEST_F(ClientMovementTest, ClientTracesPassOverTheIgnoredEntityAndNameTheWorld)
{
	CTraceResult trace;
	UTIL_TraceLineIgnore(Vector(0, 0, 50), Vector(0, 0, -50), MASK_PLAYERSOLID, m_pPlayer,
		COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
	EXPECT_LT(trace.m_flFraction, 1.0f);
	EXPECT_TRUE(trace.HitWorld());
	EXPECT_EQ(trace.HitEntityIndex(), 0);
	// A box this small is traced as a ray.
	CTraceRay ray;
	ray.InitBox(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-0.00025f, -0.00025f, -0.00025f),
		Vector(0.00025f, 0.00025f, 0.00025f));
	EXPECT_TRUE(ray.m_IsRay);
}
} // namespace

// A punch added on the client springs the view away and back: the first
// 0.015 s step moves it by the punch speed, the spring then brings it back
// to rest within two seconds; "sv_suppress_viewpunch" 1 ignores the punch.
extern ConVar sv_suppress_viewpunch;

TEST_F(ClientMovementTest, AViewPunchSpringsBackToRestAndCanBeSuppressed)
{
	m_pPlayer->AddViewPunch(QAngle(2.0f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel.x, 40.0f);
	Step(0.0f, 0.0f, 0);
	EXPECT_NEAR(m_pPlayer->m_Local.m_vecPunchAngle.x, 0.6f, 1e-5f);
	// Damped by 1 - 9 dt and pulled back by 65 dt of the angle.
	EXPECT_NEAR(m_pPlayer->m_Local.m_vecPunchAngleVel.x, 40.0f * (1.0f - 9.0f * TICK) - 0.6f * 65.0f * TICK, 1e-4f);
	float largest = 0.0f;
	for (int i = 0; i < 132; ++i)
	{
		Step(0.0f, 0.0f, 0);
		largest = std::max(largest, m_pPlayer->m_Local.m_vecPunchAngle.x);
	}
	EXPECT_GT(largest, 1.0f);
	EXPECT_NEAR(m_pPlayer->m_Local.m_vecPunchAngle.x, 0.0f, 0.05f);

	m_pPlayer->ResetViewPunch();
	sv_suppress_viewpunch.SetIntValue(1);
	m_pPlayer->AddViewPunch(QAngle(2.0f, 0.0f, 0.0f));
	sv_suppress_viewpunch.SetIntValue(0);
	EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0));
}
