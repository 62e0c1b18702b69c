// The player animation state in the client's build: feet and body yaw, body
// pitch, the eight-way idle layer, the aim layers' cross-fade and the debug
// log "AnimStateClient.log".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animationfixture.h"
#include "client/animation/baseanimatingoverlay.h"
#include "engine/studio.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/playeranimstate.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "memoryfilesystem.h"
#include "server/testmodels.h"
#include "spewcapture.h"
#include "tier1/convar.h"

extern IFileSystem *g_pFullFileSystem;
extern ConVar mp_facefronttime;

namespace
{
// A player model: the five pose parameters (body_yaw over -45..45), idle,
// run and crouched idle, and two aim sequences; "aim_snap" snaps, the others
// fade out over 0.2 s and in over 0.3 s.
MdlModel PlayerModel()
{
	MdlModel model = testmodels::OneBoneModel("client_player.mdl");
	// Name, flags, start, end.
	model.poseParameters = {{"body_yaw", 0, -45, 45}, {"body_pitch", 0, -90, 90}, {"move_x", 0, -2, 2},
		{"move_y", 0, -2, 2}, {"move_yaw", 0, -180, 180}};
	const struct
	{
		const char *label, *activity;
		int flags;
	} sequences[] = {{"idle", "ACT_IDLE", STUDIO_LOOPING}, {"run", "ACT_RUN", STUDIO_LOOPING},
		{"crouch_idle", "ACT_CROUCHIDLE", STUDIO_LOOPING}, {"aim_idle", "", STUDIO_LOOPING},
		{"aim_run", "", STUDIO_LOOPING}, {"aim_snap", "", STUDIO_LOOPING | STUDIO_SNAP}};
	for (const auto &entry : sequences)
	{
		MdlSequence sequence;
		sequence.label = entry.label;
		sequence.activity = entry.activity;
		sequence.activityWeight = 1;
		sequence.flags = entry.flags;
		sequence.fadeIn = 0.3f;
		sequence.fadeOut = 0.2f;
		model.sequences.push_back(sequence);
	}
	return model;
}

class CTestAnimState : public CBasePlayerAnimState
{
public:
	int ChooseMainActivity() override { return m_nActivity; }
	int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) override { return idle ? m_nAim : 4; }
	float CurrentMaxGroundSpeed() override { return m_flMaxSpeed; }
	int m_nActivity = 1; // ACT_IDLE
	int m_nAim = 3;
	float m_flMaxSpeed = 200.0f;
};

class ClientPlayerAnimStateTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		// The model's activity names resolve; a registry earlier tests left
		// (names looked up before the shared ones were in) is started afresh.
		FreeActivityRegistry();
		RegisterSharedActivities();
		std::vector<uint8> bytes;
		std::string error;
		ASSERT_TRUE(WriteStudioModel(PlayerModel(), bytes, &error)) << error;
		m_Host.GetModelInfo().GetStudioModels().Add("models/client_player.mdl", bytes);
		m_pPlayer = Make<C_BaseAnimatingOverlay>("models/client_player.mdl");
		ASSERT_NE(nullptr, m_pPlayer->StudioHeader());
	}
	void TearDown() override
	{
		if (m_pState)
			m_pState->Release();
		FreeActivityRegistry();
		ClientAnimationTest::TearDown();
	}
	void Bind(float maxBodyYaw, int mode)
	{
		m_pState = new CTestAnimState();
		m_pState->Init(m_pPlayer, PlayerAnimStateConfig{maxBodyYaw, mode, true});
	}
	float Pose(const char *name) { return m_pPlayer->GetPoseParameter(m_pPlayer->LookupPoseParameter(name)); }

	C_BaseAnimatingOverlay *m_pPlayer = nullptr;
	CTestAnimState *m_pState = nullptr;
};

TEST_F(ClientPlayerAnimStateTest, StandingTheGoalFollowsTheEyesByTheMaximumBodyYawThenFacesFront)
{
	Bind(45.0f, PLAYER_MOVEMENT_XY);
	EXPECT_FLOAT_EQ(Now(), m_pState->m_flResetTime);
	EXPECT_STREQ("CBasePlayerAnimState", m_pState->StateClassName());
	m_pState->Update(0.0f, 0.0f); // the feet snap to the eyes
	EXPECT_FLOAT_EQ(0.0f, m_pState->m_flFeetYaw);
	m_pState->m_flLastFeetTurnTime = Now() - 1.0f;
	m_pState->Update(60.0f, 0.0f);
	// The goal moves 45 degrees towards the eyes; the feet turn towards it
	// at full rate (720 a second for 0.015 s) and the torso twists the rest,
	// as far as the model's body_yaw goes (45).
	EXPECT_FLOAT_EQ(45.0f, m_pState->m_flFeetYawTarget);
	EXPECT_FLOAT_EQ(10.8f, m_pState->m_flFeetYaw);
	EXPECT_FLOAT_EQ(49.2f, g_flShownBodyYaw);
	EXPECT_NEAR(45.0f, Pose("body_yaw"), 0.01f);
	EXPECT_FLOAT_EQ(10.8f, m_pState->RenderAngles().y);
	// A goal further off than the gap makes the feet jump to the gap's edge.
	m_pState->m_flFeetYawTarget = 170.0f;
	m_pState->Update(170.0f, 0.0f);
	EXPECT_NEAR(125.0f, m_pState->m_flFeetYaw, 1e-4f);
	// After "mp_facefronttime" seconds without turning, the goal is the eyes.
	gpGlobals->m_flCurTime += mp_facefronttime.GetFloat() + 0.1f;
	m_pState->Update(60.0f, 0.0f);
	EXPECT_FLOAT_EQ(60.0f, m_pState->m_flFeetYawTarget);
	// The client turns no entity: the model is drawn at the render angles.
	EXPECT_EQ(QAngle(0, 0, 0), m_pPlayer->CurrentAbsAngles());
}

TEST_F(ClientPlayerAnimStateTest, BodyPitchIsTheEyePitchBroughtIntoPlusMinusNinety)
{
	Bind(45.0f, PLAYER_MOVEMENT_XY);
	const struct
	{
		float eye, pose;
	} cases[] = {{350.0f, -10.0f}, {135.0f, 90.0f}, {-120.0f, -90.0f}, {20.0f, 20.0f}};
	for (const auto &c : cases)
	{
		m_pState->Update(0.0f, c.eye);
		EXPECT_NEAR(c.pose, Pose("body_pitch"), 0.01f) << c.eye;
		EXPECT_FLOAT_EQ(c.pose, g_flShownBodyPitch) << c.eye;
	}
}

TEST_F(ClientPlayerAnimStateTest, MovingTheMainSequenceAndNineWayPoseFollowTheSpeed)
{
	Bind(45.0f, PLAYER_MOVEMENT_XY);
	m_pState->m_nActivity = 10; // ACT_RUN
	m_pPlayer->SetAbsoluteVelocity(Vector(0, 100, 0)); // left of the eyes at half speed
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(1, m_pPlayer->GetSequence());
	EXPECT_FLOAT_EQ(200.0f, m_pState->m_flMaxGroundSpeed);
	EXPECT_NEAR(0.0f, m_pState->m_flMoveX, 1e-5f);
	EXPECT_NEAR(-0.5f, m_pState->m_flMoveY, 1e-5f);
	EXPECT_NEAR(-0.5f, Pose("move_y"), 0.01f);
	// The playback rate: 0.01 without a ground speed, at most 10, and 1 at
	// exactly 0.5 units a second (standing).
	const struct
	{
		float speed, maxSpeed, rate;
		bool moving;
	} cases[] = {{100.0f, 0.0f, 0.01f, true}, {5000.0f, 200.0f, 10.0f, true}, {0.5f, 200.0f, 1.0f, false}};
	for (const auto &c : cases)
	{
		m_pPlayer->SetAbsoluteVelocity(Vector(c.speed, 0, 0));
		m_pState->m_flMaxGroundSpeed = c.maxSpeed;
		bool moving = !c.moving;
		EXPECT_FLOAT_EQ(c.rate, m_pState->MovementPlaybackRate(&moving)) << c.speed;
		EXPECT_EQ(c.moving, moving) << c.speed;
	}
}

TEST_F(ClientPlayerAnimStateTest, EightWayBlendsAnIdleUnderTheMovementInLayerZero)
{
	Bind(45.0f, PLAYER_MOVEMENT_YAW);
	m_pState->Update(0.0f, 0.0f);
	const C_AnimationLayer &idle = *m_pPlayer->LayerAt(0);
	EXPECT_EQ(0, idle.m_nSequence);
	EXPECT_EQ(0, idle.m_nOrder);
	EXPECT_FLOAT_EQ(1.0f, idle.m_flWeight);
	m_pState->m_nActivity = 12; // ACT_RUN_CROUCH: the crouched idle, at the weight movement leaves
	m_pPlayer->SetAbsoluteVelocity(Vector(50, 0, 0));
	m_pState->Update(90.0f, 0.0f);
	EXPECT_EQ(2, m_pPlayer->LayerAt(0)->m_nSequence);
	EXPECT_FLOAT_EQ(0.75f, m_pPlayer->LayerAt(0)->m_flWeight);
	EXPECT_NEAR(-90.0f, Pose("move_yaw"), 0.01f); // moving to the right of the eyes
}

TEST_F(ClientPlayerAnimStateTest, AimLayersCrossFadeASequenceChangeAndHideWhatAFullLayerCovers)
{
	Bind(45.0f, PLAYER_MOVEMENT_XY);
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(3, m_pPlayer->LayerAt(1)->m_nSequence);
	EXPECT_EQ(1, m_pPlayer->LayerAt(1)->m_nOrder);
	EXPECT_FLOAT_EQ(1.0f, m_pPlayer->LayerAt(1)->m_flWeight);
	EXPECT_EQ(MAX_OVERLAYS, m_pPlayer->LayerAt(3)->m_nOrder); // standing: no moving pair

	// The idle aim changes: the old one fades over the smaller of its 0.2 s
	// fade-out and the new one's 0.3 s fade-in; 0.1 s later it is halfway.
	m_pState->m_nAim = 4;
	m_pState->Update(0.0f, 0.0f);
	gpGlobals->m_flCurTime += 0.1f;
	m_pState->Update(0.0f, 0.0f);
	ASSERT_EQ(2, m_pState->m_IdleLayerQueue.Count());
	EXPECT_EQ(3, m_pPlayer->LayerAt(1)->m_nSequence);
	EXPECT_EQ(4, m_pPlayer->LayerAt(2)->m_nSequence);
	EXPECT_NEAR(0.5f, m_pPlayer->LayerAt(1)->m_flWeight, 1e-4f);
	EXPECT_NEAR(0.5f, m_pPlayer->LayerAt(2)->m_flWeight, 1e-4f);
	// Once faded the old entry goes, and the full second layer hides the first.
	gpGlobals->m_flCurTime += 0.2f;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(1, m_pState->m_IdleLayerQueue.Count());
	EXPECT_EQ(4, m_pPlayer->LayerAt(1)->m_nSequence);
	// A snapping sequence leaves one entry at once.
	m_pState->m_nAim = 5;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(1, m_pState->m_IdleLayerQueue.Count());
	EXPECT_EQ(5, m_pPlayer->LayerAt(1)->m_nSequence);
}

TEST_F(ClientPlayerAnimStateTest, TheDebugDisplayOfTheShownEntityIsLoggedToAnimStateClientLog)
{
	CMemoryFileSystem files;
	IFileSystem *saved = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	Bind(45.0f, PLAYER_MOVEMENT_XY);
	cl_showanimstate.SetIntValue(m_pPlayer->EntityIndex());
	cl_showanimstate_log.SetIntValue(2);
	gpGlobals->m_nFrameCount = 7;
	{
		CSpewCapture spew;
		m_pState->Update(0.0f, 0.0f);
		EXPECT_EQ("", spew.Text()); // 2: the file only
	}
	const std::string log = files.FileContents("AnimStateClient.log");
	EXPECT_EQ(0u, log.rfind("----------------- frame 7 -----------------\nmain: idle(0), cycle: 0.00", 0)) << log;
	EXPECT_NE(std::string::npos, log.find("aim_idle(3), weight: 1.00, cycle: 0.00, order (1), aim (0)\n"));
	EXPECT_NE(std::string::npos, log.find("-- (0), weight: 0.00, cycle: 0.00, order (0), aim (3)\n"));
	EXPECT_NE(std::string::npos, log.find("ent yaw: 0.00, body_yaw: 0.00, body_pitch: 0.00, move_x: 0.00"));
	const std::string footer = "--------------------------------------------\n\n";
	ASSERT_GE(log.size(), footer.size());
	EXPECT_EQ(footer, log.substr(log.size() - footer.size()));
	// Another entity shows nothing.
	cl_showanimstate.SetIntValue(m_pPlayer->EntityIndex() + 1);
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(log, files.FileContents("AnimStateClient.log"));

	CloseAnimStateLog();
	cl_showanimstate.SetIntValue(-1);
	cl_showanimstate_log.SetIntValue(0);
	g_pFullFileSystem = saved;
}
} // namespace
