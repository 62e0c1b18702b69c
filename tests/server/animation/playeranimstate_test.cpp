#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "levelregistries.h"
#include "memoryfilesystem.h"
#include "game_shared/animation/playeranimstate.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier1/convar.h"

extern IFileSystem *g_pFullFileSystem;

namespace
{
// A player model: the five pose parameters, a main idle and run, and the
// upper-body idle and run sequences.
MdlModel PlayerModel()
{
	MdlModel model = testmodels::OneBoneModel("player");
	// Name, flags, start, end.
	model.poseParameters = {{"body_yaw", 0, -90, 90}, {"body_pitch", 0, -90, 90}, {"move_x", 0, -2, 2},
		{"move_y", 0, -2, 2}, {"move_yaw", 0, -180, 180}};
	const struct
	{
		const char *label, *activity;
	} sequences[] = {{"idle", "ACT_IDLE"}, {"run", "ACT_RUN"}, {"aim_idle", ""}, {"aim_run", ""}};
	for (const auto &entry : sequences)
	{
		MdlSequence sequence;
		sequence.label = entry.label;
		sequence.activity = entry.activity;
		sequence.activityWeight = 1;
		sequence.flags = STUDIO_LOOPING;
		model.sequences.push_back(sequence);
	}
	return model;
}

class CTestAnimState : public CBasePlayerAnimState
{
public:
	int ChooseMainActivity() override { return m_nActivity; }
	int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) override { return idle ? 2 : 3; }
	float CurrentMaxGroundSpeed() override { return 200.0f; }
	int m_nActivity = 1;  // ACT_IDLE
};

class PlayerAnimStateTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_World.Precache();
		m_Engine.Globals().m_flCurTime = 1.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		ASSERT_NE(m_Models.Add("models/player.mdl", PlayerModel()), 0);
		m_pPlayer = Make<CBaseAnimatingOverlay>("player");
		m_pPlayer->AssignModel("models/player.mdl");
		m_pState = new CTestAnimState();
		m_pState->Init(m_pPlayer, PlayerAnimStateConfig{90.0f, PLAYER_MOVEMENT_XY, true});
	}
	void TearDown() override
	{
		m_pState->Release();
		EntityTest::TearDown();
	}

	float PoseValue(const char *name) { return m_pPlayer->PoseParameterByName(name); }

	testlevel::CWorld m_World;
	CTestModels m_Models{m_Engine};
	CBaseAnimatingOverlay *m_pPlayer = nullptr;
	CTestAnimState *m_pState = nullptr;
};

TEST_F(PlayerAnimStateTest, TheFirstUpdateSnapsTheFeetToTheEyes)
{
	m_pState->Update(45.0f, 10.0f);
	EXPECT_FLOAT_EQ(m_pState->m_flFeetYaw, 45.0f);
	EXPECT_FLOAT_EQ(m_pState->m_flFeetYawTarget, 45.0f);
	EXPECT_EQ(m_pState->RenderAngles(), QAngle(0, 45, 0));
	EXPECT_NEAR(PoseValue("body_yaw"), 0.0f, 0.1f);
	EXPECT_NEAR(PoseValue("body_pitch"), 10.0f, 0.1f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 0);
	EXPECT_EQ(m_pPlayer->GetLocalAngles(), QAngle(0, 45, 0));
}

TEST_F(PlayerAnimStateTest, FeetConvergeWithinTheGapAndFaceFrontLater)
{
	// One step from 130 degrees behind with a limit of 90: to the edge.
	float feet = 0.0f;
	EXPECT_EQ(CBasePlayerAnimState::ConvergeYawToward(130.0f, 720.0f, 90.0f, 0.015f, feet), 1);
	EXPECT_FLOAT_EQ(feet, 40.0f);
	// Near the target the rate slows, never below 1 % (0.108 degrees a tick).
	feet = 0.0f;
	CBasePlayerAnimState::ConvergeYawToward(0.3f, 720.0f, 90.0f, 0.015f, feet);
	EXPECT_NEAR(feet, 0.108f, 1e-4f);

	m_Engine.Globals().m_flCurTime = 10.0f;
	m_pState->Update(0.0f, 0.0f);
	m_pState->m_flLastFeetTurnTime = 9.0f;  // the feet moved a second ago
	m_pState->Update(60.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_pState->m_flFeetYaw, 0.0f);
	EXPECT_NEAR(PoseValue("body_yaw"), 60.0f, 0.1f);
	// A target 100 degrees off moves to 10 degrees from the eyes.
	m_pState->m_flFeetYawTarget = -40.0f;
	m_pState->m_flFeetYaw = -40.0f;
	m_pState->Update(60.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_pState->m_flFeetYawTarget, 50.0f);
	// Three seconds after the feet last moved they turn to the eyes.
	m_Engine.Globals().m_flCurTime = 20.0f;
	m_pState->Update(60.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_pState->m_flFeetYawTarget, 60.0f);
}

TEST_F(PlayerAnimStateTest, MovementPoseParametersFollowSpeedAndDirection)
{
	m_pState->m_nActivity = 10;  // ACT_RUN
	m_pState->Update(0.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_pState->m_flMoveX, 0.0f);
	m_pPlayer->SetAbsoluteVelocity(Vector(400, 0, 0));
	m_pState->Update(0.0f, 0.0f);
	EXPECT_NEAR(m_pState->m_flMoveX, 2.0f, 1e-4f);
	EXPECT_NEAR(m_pState->m_flMoveY, 0.0f, 1e-4f);
	EXPECT_NEAR(PoseValue("move_x"), 2.0f, 0.01f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 1);
	// Moving to the left of the eyes.
	m_pPlayer->SetAbsoluteVelocity(Vector(0, 200, 0));
	m_pState->Update(0.0f, 0.0f);
	EXPECT_NEAR(m_pState->m_flMoveX, 0.0f, 1e-4f);
	EXPECT_NEAR(m_pState->m_flMoveY, -1.0f, 1e-4f);
}

TEST_F(PlayerAnimStateTest, PoseParametersFollowAChangeOfModel)
{
	m_pState->m_nActivity = 10;  // ACT_RUN
	m_pPlayer->SetAbsoluteVelocity(Vector(400, 0, 0));
	m_pState->Update(0.0f, 30.0f);
	EXPECT_NEAR(PoseValue("body_pitch"), 30.0f, 0.1f);
	EXPECT_NEAR(PoseValue("move_x"), 2.0f, 0.01f);

	// The same names in the opposite order: the next update writes each
	// where the new model keeps it.
	MdlModel reordered = PlayerModel();
	std::reverse(reordered.poseParameters.begin(), reordered.poseParameters.end());
	ASSERT_NE(m_Models.Add("models/player_reordered.mdl", reordered), 0);
	m_pPlayer->AssignModel("models/player_reordered.mdl");
	m_pPlayer->SetAbsoluteVelocity(Vector(0, 200, 0));
	m_pState->Update(0.0f, -20.0f);
	EXPECT_NEAR(PoseValue("body_pitch"), -20.0f, 0.1f);
	EXPECT_NEAR(PoseValue("body_yaw"), 0.0f, 0.1f);
	EXPECT_NEAR(PoseValue("move_x"), 0.0f, 0.01f);
	EXPECT_NEAR(PoseValue("move_y"), -1.0f, 0.01f);
}

TEST_F(PlayerAnimStateTest, TheMainSequenceFollowsAChangeOfModel)
{
	m_pState->m_nActivity = 10;  // ACT_RUN
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 1);
	m_pState->m_nActivity = 1;  // ACT_IDLE
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 0);

	// The same sequences in the opposite order: each activity's sequence is
	// found where the new model keeps it.
	MdlModel reordered = PlayerModel();
	std::reverse(reordered.sequences.begin(), reordered.sequences.end());
	ASSERT_NE(m_Models.Add("models/player_reordered.mdl", reordered), 0);
	m_pPlayer->AssignModel("models/player_reordered.mdl");
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 3);
	m_pState->m_nActivity = 10;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(m_pPlayer->m_nSequence, 2);
}

TEST_F(PlayerAnimStateTest, AnUnchangedPoseIsStoredAgainWhenChangedElsewhere)
{
	m_pState->Update(0.0f, 30.0f);
	EXPECT_NEAR(PoseValue("body_pitch"), 30.0f, 0.1f);
	// Something else sets the parameter between two updates with the same
	// eyes: the next update puts the pitch back.
	StudioModelHeader *model = m_pPlayer->StudioHeader();
	m_pPlayer->AssignPoseParameter(model, m_pPlayer->FindPoseParameter(model, "body_pitch"), -45.0f);
	EXPECT_NEAR(PoseValue("body_pitch"), -45.0f, 0.1f);
	m_pState->Update(0.0f, 30.0f);
	EXPECT_NEAR(PoseValue("body_pitch"), 30.0f, 0.1f);
}

TEST_F(PlayerAnimStateTest, UpperBodyLayersShareTheirWeightBySpeed)
{
	m_pState->Update(0.0f, 0.0f);
	EXPECT_TRUE(m_pPlayer->m_AnimOverlay[1].IsActive());
	EXPECT_FLOAT_EQ(m_pPlayer->m_AnimOverlay[1].m_flWeight, 1.0f);
	EXPECT_FALSE(m_pPlayer->m_AnimOverlay[3].IsActive());

	m_pState->m_nActivity = 10;  // ACT_RUN at half the maximum speed
	m_pPlayer->SetAbsoluteVelocity(Vector(100, 0, 0));
	m_pState->Update(0.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_AnimOverlay[3].m_flWeight, 0.5f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_AnimOverlay[1].m_flWeight, 0.5f);
	EXPECT_EQ(m_pPlayer->m_AnimOverlay[3].m_nSequence, 3);

	// At full speed the idle pair is hidden and turned off.
	m_pPlayer->SetAbsoluteVelocity(Vector(300, 0, 0));
	m_pState->Update(0.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_AnimOverlay[3].m_flWeight, 1.0f);
	EXPECT_FALSE(m_pPlayer->m_AnimOverlay[1].IsActive());
	EXPECT_EQ(m_pPlayer->m_AnimOverlay[1].m_nOrder, MAX_OVERLAYS);

	// A dead player only turns its layers off.
	m_pPlayer->m_lifeState = 2;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_FALSE(m_pPlayer->m_AnimOverlay[3].IsActive());
	EXPECT_FALSE(m_pState->m_bFeetYawValid);
}

// A player that counts the animation events it is handed.
class CEventCountingPlayer : public CBaseAnimatingOverlay
{
public:
	void OnAnimEvent(AnimEvent *event) override { ++m_nEvents; }
	int m_nEvents = 0;
};

// Upper-body sequences the model lacks: the layers fall back to sequence 0.
class CFallbackAnimState : public CTestAnimState
{
public:
	int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) override { return -1; }
};

TEST_F(PlayerAnimStateTest, ALayerOnSequenceZeroFiresItsEventOnceACycle)
{
	// Sequence 0 is not the main sequence here and carries an event half way.
	MdlModel model = PlayerModel();
	MdlSequence fallback;
	fallback.label = "fallback";
	fallback.flags = STUDIO_LOOPING;
	// No fade-out: the pair's layers do not loop, and a layer counts as
	// finished (its events of the last frames fire early) once its cycle
	// passes 1 - fade-out x rate; this one-frame sequence's rate would make
	// it finished at every cycle.
	fallback.fadeOut = 0.0f;
	MdlEvent event;
	event.cycle = 0.5f;
	event.event = 100;
	fallback.events.push_back(event);
	model.sequences.insert(model.sequences.begin(), fallback);
	ASSERT_NE(m_Models.Add("models/fallback.mdl", model), 0);
	CEventCountingPlayer *player = Make<CEventCountingPlayer>("player");
	player->AssignModel("models/fallback.mdl");
	CFallbackAnimState *state = new CFallbackAnimState();
	state->Init(player, PlayerAnimStateConfig{90.0f, PLAYER_MOVEMENT_XY, true});

	// Four cycles of the main sequence, 50 ticks each; the layers follow its
	// cycle.
	for (int tick = 0; tick < 200; ++tick)
	{
		m_Engine.Globals().m_flCurTime = 1.0f + 0.015f * static_cast<float>(tick);
		player->m_flCycle = static_cast<float>(tick % 50) / 50.0f;
		state->Update(0.0f, 0.0f);
		player->FireSequenceEvents(player);
	}
	EXPECT_EQ(player->m_AnimOverlay[1].m_nSequence, 0);
	EXPECT_EQ(player->m_nEvents, 4);
	state->Release();
}

TEST_F(PlayerAnimStateTest, MissingSequenceNamesWarnOnce)
{
	// The names warned about are the program's: each run of the test misses
	// a name of its own.
	static int runs = 0;
	const int run = ++runs;
	const std::string upper = "MISSING_" + std::to_string(run);
	CSpewCapture capture;
	EXPECT_EQ(m_pState->CalcSequenceIndex("%s", "aim_run"), 3);
	EXPECT_EQ(m_pState->CalcSequenceIndex("%s_%d", "missing", run), 0);
	EXPECT_EQ(m_pState->CalcSequenceIndex("%s", upper.c_str()), 0);
	EXPECT_EQ(capture.Text(), "CalcSequenceIndex: can't find 'missing_" + std::to_string(run) + "'.\n");
}

TEST_F(PlayerAnimStateTest, TheDebugDisplayGoesToTheConsoleAndTheLog)
{
	CMemoryFileSystem files;
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	sv_showanimstate.SetIntValue(m_pPlayer->EntityIndex());

	sv_showanimstate_log.SetIntValue(1);
	CSpewCapture capture;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_NE(capture.Text().find("main: idle(0), cycle: 0.00"), std::string::npos);
	// Four layer lines with aim 0 .. 3; the first line leaves an empty line.
	EXPECT_NE(capture.Text().find("aim (3)\n"), std::string::npos);
	EXPECT_NE(capture.Text().find("\n\n"), std::string::npos);
	EXPECT_FALSE(files.HasFile("AnimStateServer.log"));

	sv_showanimstate_log.SetIntValue(2);
	capture.Clear();
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(capture.Text(), "");
	const std::string log = files.FileContents("AnimStateServer.log");
	EXPECT_EQ(log.rfind("main: idle(0)", 0), 0u);
	EXPECT_NE(log.find("ent yaw: 0.00, body_yaw: 0.00"), std::string::npos);

	// -1 shows no one, not even an animated entity without an edict (whose
	// index is -1 as well).
	sv_showanimstate.SetIntValue(-1);
	sv_showanimstate_log.SetIntValue(1);
	CBaseAnimatingOverlay *withoutEdict = new CBaseAnimatingOverlay();
	withoutEdict->AddEngineFlags(EFL_SERVER_ONLY);
	m_Context.Finish(withoutEdict, "player");
	ASSERT_EQ(withoutEdict->EntityIndex(), -1);
	withoutEdict->AssignModel("models/player.mdl");
	CTestAnimState *state = new CTestAnimState();
	state->Init(withoutEdict, PlayerAnimStateConfig{90.0f, PLAYER_MOVEMENT_XY, true});
	capture.Clear();
	state->Update(0.0f, 0.0f);
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(capture.Text(), "");
	state->Release();

	CloseAnimStateLog();
	sv_showanimstate.SetIntValue(-1);
	sv_showanimstate_log.SetIntValue(0);
	g_pFullFileSystem = saved;
}
} // namespace
