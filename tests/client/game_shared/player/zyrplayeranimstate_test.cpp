// The game player's animation state in the client's build: the main
// activity by speed and duck, the eight layers, the fire gesture playing on
// layer 5 until its cycle passes 1, the other players' lean stepped by the
// state's frame (the local player's by its movement), and the debug lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/animation/animationfixture.h"
#include "client/game/zyrplayer.h"
#include "engine/studio.h"
#include "game_shared/activityregistry.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "spewcapture.h"
#include "tier1/convar.h"

extern ConVar cl_showanimstate;
extern ConVar cl_showanimstate_log;

namespace
{
MdlModel GamePlayerModel()
{
	MdlModel model = testmodels::OneBoneModel("zyr_player.mdl");
	// Every sequence plays a third of a second of motion.
	MdlAnimation moving;
	moving.name = "moving";
	moving.frames = 11;
	model.animations.push_back(moving);
	const struct
	{
		const char *label, *activity;
	} sequences[] = {{"idle", "ACT_IDLE"}, {"walk", "ACT_WALK"}, {"run", "ACT_RUN"}, {"crouch_run", "ACT_RUN_CROUCH"},
		{"idle_shoot_Pistol", ""}, {"reload_m4", ""}};
	for (const auto &entry : sequences)
	{
		MdlSequence sequence;
		sequence.label = entry.label;
		sequence.activity = entry.activity;
		sequence.activityWeight = 1;
		sequence.animations = {1};
		model.sequences.push_back(sequence);
	}
	return model;
}

class ClientZYRPlayerAnimStateTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		FreeActivityRegistry();
		RegisterSharedActivities();
		std::vector<uint8> bytes;
		std::string error;
		ASSERT_TRUE(WriteStudioModel(GamePlayerModel(), bytes, &error)) << error;
		m_Host.GetModelInfo().GetStudioModels().Add("models/zyr_player.mdl", bytes);
		m_pPlayer = Make<C_ZYRPlayer>("models/zyr_player.mdl");
		ASSERT_NE(nullptr, m_pPlayer->StudioHeader());
		m_pState = dynamic_cast<CZYRPlayerAnimState *>(m_pPlayer->AnimState());
		ASSERT_NE(nullptr, m_pState);
		m_pPlayer->m_fFlags |= FL_ONGROUND;
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		FreeActivityRegistry();
		ClientAnimationTest::TearDown();
	}

	C_ZYRPlayer *m_pPlayer = nullptr;
	CZYRPlayerAnimState *m_pState = nullptr;
};

TEST_F(ClientZYRPlayerAnimStateTest, TheMainActivityFollowsSpeedAndDuck)
{
	struct Case
	{
		float speed;
		bool ducked;
		int activity;
	} cases[] = {
		{150.0f, false, ZYR_ACT_WALK},
		{200.0f, false, ZYR_ACT_RUN},
		{0.0f, false, ZYR_ACT_IDLE},
		{50.0f, true, ZYR_ACT_RUN_CROUCH},
		{0.0f, true, ZYR_ACT_CROUCHIDLE},
	};
	for (const Case &c : cases)
	{
		m_pPlayer->SetAbsoluteVelocity(Vector(0.0f, c.speed, 0.0f));
		if (c.ducked)
			m_pPlayer->m_fFlags |= FL_DUCKING;
		else
			m_pPlayer->m_fFlags &= ~FL_DUCKING;
		m_pState->Update(0.0f, 0.0f);
		EXPECT_EQ(m_pState->m_eMainActivity, c.activity) << c.speed << " " << c.ducked;
	}
	EXPECT_STREQ(m_pState->StateClassName(), "CZYRPlayerAnimState");
	EXPECT_STREQ(m_pState->WeaponPrefix(), "Pistol");
}

TEST_F(ClientZYRPlayerAnimStateTest, AGestureAdvancesOnItsLayerUntilItsCyclePassesOne)
{
	m_pState->Update(0.0f, 0.0f);
	ASSERT_EQ(m_pPlayer->m_AnimOverlay.Count(), 8);
	for (int i = ZYR_LAYER_FIRE; i < 8; ++i)
		EXPECT_EQ(m_pPlayer->m_AnimOverlay[i].m_nOrder, MAX_OVERLAYS) << i;

	// Without a game weapon the shot's gesture is sequence 0 (it still plays).
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_FIRE_GUN_PRIMARY);
	ASSERT_TRUE(m_pState->m_bFiring);
	const float rate = m_pPlayer->SequenceCycleRate(m_pPlayer->StudioHeader(), m_pState->m_iFireSequence);
	EXPECT_FLOAT_EQ(rate, 3.0f);
	m_pState->Update(0.0f, 0.0f);
	const C_AnimationLayer &fire = m_pPlayer->m_AnimOverlay[ZYR_LAYER_FIRE];
	EXPECT_EQ(fire.m_nOrder, ZYR_LAYER_FIRE);
	EXPECT_FLOAT_EQ(fire.m_flWeight, 1.0f);
	EXPECT_FLOAT_EQ(fire.m_flCycle, rate * gpGlobals->m_flFrameTime);
	// The frame that carries it past 1 ends it and frees the layer.
	gpGlobals->m_flFrameTime = 1.0f / rate;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_FALSE(m_pState->m_bFiring);
	EXPECT_EQ(m_pPlayer->m_AnimOverlay[ZYR_LAYER_FIRE].m_nOrder, MAX_OVERLAYS);
	// The reload gesture needs a game weapon.
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_RELOAD);
	EXPECT_FALSE(m_pState->m_bReloading);
	EXPECT_EQ(m_pState->m_iReloadSequence, -1);
}

TEST_F(ClientZYRPlayerAnimStateTest, TheFrameStepsTheLeanOfOtherPlayersOnly)
{
	m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_RIGHT;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_GOING_RIGHT);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLastPreThink, Now());

	// The local player's lean steps in its movement, not here.
	C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_NONE;
	gpGlobals->m_flCurTime += 0.01f;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_GOING_RIGHT);
}

TEST_F(ClientZYRPlayerAnimStateTest, TheDebugDisplayShowsTheGesturesFirst)
{
	cl_showanimstate.SetIntValue(m_pPlayer->EntityIndex());
	cl_showanimstate_log.SetIntValue(1);
	CSpewCapture spew;
	m_pState->Update(0.0f, 0.0f);
	cl_showanimstate.SetIntValue(-1);
	cl_showanimstate_log.SetIntValue(0);
	const std::string text = spew.Text();
	const size_t fire = text.find("fire  : [not firing], cycle: 0.00\n");
	const size_t reload = text.find("reload: [not reloading], cycle: 0.00\n");
	const size_t main = text.find("main: ");
	ASSERT_NE(fire, std::string::npos) << text;
	ASSERT_NE(reload, std::string::npos);
	ASSERT_NE(main, std::string::npos);
	EXPECT_LT(fire, reload);
	EXPECT_LT(reload, main);
}
} // namespace
