// The game player's animation state in the client's build: the main
// activity by speed and duck, the eight layers, the fire gesture playing on
// layer 5 until its cycle passes 1, the other players' lean stepped by the
// state's frame (the local player's by its movement), and the debug lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/animation/animationfixture.h"
#include "client/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"
#include "engine/studio.h"
#include "game_shared/animation/activityregistry.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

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
		{"idle_shoot_Pistol", ""}, {"reload_m4", ""}, {"reload_Rifle", ""}, {"run_upper_Pistol", ""},
		{"Run_Upper_Grenade", ""}, {"idle_shoot_gren1", ""}};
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
		ResetWeaponInfoTable();
	}
	// A game weapon in hand whose script's animation prefix is the one
	// given.
	C_WeaponZYRBase *Arm(const char *prefix)
	{
		C_WeaponZYRBase *weapon = Make<C_WeaponZYRBase>("models/zyr_player.mdl");
		weapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_animtest");
		FileWeaponInfo_t *script = WeaponInfoFromHandle(weapon->m_hWeaponScript);
		script->bParsedScript = true;
		V_CopyString(script->szAnimationPrefix, prefix, sizeof(script->szAnimationPrefix));
		weapon->m_hOwner = m_pPlayer->GetRefEHandle();
		m_pPlayer->m_hActiveWeapon = weapon;
		return weapon;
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
		{150.0f, false, ACT_WALK},
		{200.0f, false, ACT_RUN},
		{0.0f, false, ACT_IDLE},
		{50.0f, true, ACT_RUN_CROUCH},
		{0.0f, true, ACT_CROUCHIDLE},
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

TEST_F(ClientZYRPlayerAnimStateTest, AReloadFallsBackToTheM4sWhenTheModelLacksTheWeaponsOwn)
{
	struct Case
	{
		const char *prefix;
		int expected;
	} cases[] = {
		{"Rifle", 6},  // the model has "reload_Rifle"
		{"Shotgun", 5}, // it has no "reload_Shotgun": "reload_m4"
	};
	for (const Case &c : cases)
	{
		Arm(c.prefix);
		EXPECT_EQ(m_pPlayer->ActiveZYRWeapon(), m_pPlayer->ActiveWeapon());
		m_pState->m_bReloading = false;
		m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_RELOAD);
		EXPECT_EQ(m_pState->m_iReloadSequence, c.expected) << c.prefix;
		EXPECT_TRUE(m_pState->m_bReloading) << c.prefix;
	}
	// The aim layer of a running player names the weapon's prefix.
	Arm("Pistol");
	m_pState->m_eMainActivity = ACT_RUN;
	float cycle = 0.0f, weight = 0.0f;
	EXPECT_EQ(m_pState->ChooseUpperBodySequence(cycle, weight, false), 7);
}

TEST_F(ClientZYRPlayerAnimStateTest, AThrowRightAfterAResetPlaysAtOnceAndASecondWaitsForItsEnd)
{
	m_pState->ResetState();
	EXPECT_FALSE(m_pState->IsThrowingGrenade());
	// A throw counted within 0.4 s of the reset: the hold starts at its end,
	// so the throw follows in the same frame.
	m_pPlayer->m_iThrowGrenadeCounter = 1;
	EXPECT_TRUE(m_pState->IsThrowingGrenade());
	m_pState->Update(0.0f, 0.0f);
	ASSERT_TRUE(m_pState->m_bThrowing);
	EXPECT_EQ(m_pState->m_iGrenadeSequence, 9);
	// This frame's layer shows the hold's last cycle; the throw from the next.
	EXPECT_EQ(m_pPlayer->m_AnimOverlay[ZYR_LAYER_GRENADE].m_nSequence, 8);
	EXPECT_EQ(m_pPlayer->m_AnimOverlay[ZYR_LAYER_GRENADE].m_nOrder, ZYR_LAYER_GRENADE);
	EXPECT_TRUE(m_pState->IsThrowingGrenade()); // the cycle is still below 0.25

	// A second throw during the first is taken up only after it ends.
	m_pPlayer->m_iThrowGrenadeCounter = 2;
	gpGlobals->m_flFrameTime = 0.1f; // a cycle of 0.3 a frame
	m_pState->Update(0.0f, 0.0f);
	EXPECT_TRUE(m_pState->m_bThrowing);
	EXPECT_FALSE(m_pState->IsThrowingGrenade()); // past 0.25 of the throw
	EXPECT_EQ(m_pState->m_iLastThrowGrenadeCounter, 1);
	EXPECT_EQ(m_pPlayer->m_AnimOverlay[ZYR_LAYER_GRENADE].m_nSequence, 9);
	for (int frame = 0; frame < 3; ++frame)
		m_pState->Update(0.0f, 0.0f);
	EXPECT_FALSE(m_pState->m_bThrowing);
	// Now held from its start (long after the reset), then thrown.
	gpGlobals->m_flCurTime += 1.0f;
	m_pState->Update(0.0f, 0.0f);
	EXPECT_TRUE(m_pState->m_bHoldingGrenade);
	EXPECT_EQ(m_pState->m_iGrenadeSequence, 8);
	EXPECT_TRUE(m_pState->IsThrowingGrenade());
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
