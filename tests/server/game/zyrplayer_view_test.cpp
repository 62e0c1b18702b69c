/*
 * Checks the timed lean twice over: as a bare state machine stepped with chosen times, and through
 * the player, where it turns the body, shifts the eye and rolls the view. The player tests share
 * the fake engine's clock; a lean needs one UpdateLean to start and another, after the clock has
 * moved, to finish. The rest cover the latched buttons behind the request, the eye of a controlled
 * entity and the observer flag.
 */
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/player/zyrplayer_lean.h"
#include "server/game/zyrplayer.h"
#include "testgamerules.h"
#include "testmodels.h"

namespace
{

// Steps of the shared lean machine, checked against the requested timing.
TEST(ZyrLean, ReleasingEarlyReturnsInTheTimeTheWayOutTook)
{
	ZYRLeanState lean;
	ZYRStepLean(lean, ZYR_LEAN_REQUEST_LEFT, 10.0f);
	EXPECT_EQ(lean.m_iState, ZYR_LEAN_GOING_LEFT);
	EXPECT_NEAR(ZYRLeanExtent(lean), 0.0f, 1e-5f);

	ZYRStepLean(lean, ZYR_LEAN_REQUEST_LEFT, 10.05f);
	// A full lean takes 0.15 s and left counts as negative, so 0.05 s gives -0.05 / 0.15 = -1/3.
	EXPECT_NEAR(ZYRLeanExtent(lean), -1.0f / 3.0f, 1e-4f);
	// Released after 0.05 s: back without a jump, upright 0.05 s later.
	ZYRStepLean(lean, ZYR_LEAN_REQUEST_NONE, 10.05f);
	EXPECT_EQ(lean.m_iState, ZYR_LEAN_BACK_FROM_LEFT);
	EXPECT_NEAR(ZYRLeanExtent(lean), -1.0f / 3.0f, 1e-4f);
	// The way back costs the 0.05 s already spent, not a full 0.15 s: 10.05 + 0.05 = 10.10. The
	// steps below fall 0.01 s on either side of that end.
	EXPECT_NEAR(lean.m_flTransitionEnd, 10.10f, 1e-4f);
	ZYRStepLean(lean, ZYR_LEAN_REQUEST_NONE, 10.09f);
	EXPECT_EQ(lean.m_iState, ZYR_LEAN_BACK_FROM_LEFT);
	ZYRStepLean(lean, ZYR_LEAN_REQUEST_NONE, 10.11f);
	EXPECT_EQ(lean.m_iState, ZYR_LEAN_UPRIGHT);
	EXPECT_FLOAT_EQ(ZYRLeanExtent(lean), 0.0f);
}

TEST(ZyrLean, SwitchingSidesPassesThroughUpright)
{
	ZYRLeanState lean;
	ZYRStepLean(lean, ZYR_LEAN_REQUEST_LEFT, 0.0f);
	ZYRStepLean(lean, ZYR_LEAN_REQUEST_LEFT, 0.2f);
	ASSERT_EQ(lean.m_iState, ZYR_LEAN_LEFT);

	// Takes a state only when it changes, so the final comparison does not depend on how many 0.03
	// s steps each state lasts.
	std::vector<int> states;
	float previous = ZYRLeanExtent(lean);
	for (float now = 0.2f; now < 0.8f; now += 0.03f)
	{
		ZYRStepLean(lean, ZYR_LEAN_REQUEST_RIGHT, now);
		if (states.empty() || states.back() != lean.m_iState)
			states.push_back(lean.m_iState);
		// The lean moves steadily from left to right, never back.
		EXPECT_GE(ZYRLeanExtent(lean), previous - 1e-5f);
		previous = ZYRLeanExtent(lean);
	}
	const std::vector<int> expected = {ZYR_LEAN_BACK_FROM_LEFT, ZYR_LEAN_UPRIGHT, ZYR_LEAN_GOING_RIGHT, ZYR_LEAN_RIGHT};
	EXPECT_EQ(states, expected);
	EXPECT_FLOAT_EQ(ZYRLeanExtent(lean), 1.0f);
}

class ZyrPlayerViewTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 100.0f;
		MdlModel model = testmodels::AnimModel();
		// The range has to take in the -35 degrees that a full left lean gives controller 0.
		model.boneControllers[0].start = -90.0f;
		model.boneControllers[0].end = 90.0f;
		ASSERT_NE(m_Models.Add("models/lean.mdl", model), 0);
	}

	CZYRPlayer *Player()
	{
		m_Context.ReserveEdict(1);
		CZYRPlayer *player = Make<CZYRPlayer>("player");
		player->AssignModel("models/lean.mdl");
		player->SetAbsoluteOrigin(Vector(100, 200, 0));
		player->AssignViewOffset(Vector(0, 0, 64));
		// Facing +x (the eye angles are the entity angles): the right is -y.
		return player;
	}
	void Advance(float seconds) { m_Engine.Globals().m_flCurTime += seconds; }

	CTestModels m_Models{m_Engine};
	CTestGameRules m_Rules;
};

TEST_F(ZyrPlayerViewTest, AFullLeanLeftTurnsTheBodyShiftsTheEyeAndRollsTheView)
{
	CZYRPlayer *player = Player();
	const Vector upright = player->GetEyePoint();
	player->m_iLean = ZYR_LEAN_REQUEST_LEFT;
	player->UpdateLean();
	Advance(0.15f);
	player->UpdateLean();
	EXPECT_EQ(player->LeanState().m_iState, ZYR_LEAN_LEFT);
	EXPECT_NEAR(player->BoneControllerValue(0), -35.0f, 0.01f);

	Vector right;
	player->EyeAxes(nullptr, &right, nullptr);
	const Vector eye = player->GetEyePoint();
	EXPECT_NEAR(eye.x - upright.x, -15.0f * right.x, 1e-3f);
	EXPECT_NEAR(eye.y - upright.y, -15.0f * right.y, 1e-3f);
	// Facing +x, right is (0, -1, 0), so -15 times it adds 15 to y: 200 + 15 = 215.
	EXPECT_NEAR(eye.y, 215.0f, 1e-3f);
	EXPECT_FLOAT_EQ(eye.z, upright.z);

	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	player->m_Local.m_vecPunchAngle = QAngle(2, 3, 7);
	player->ComputeView(origin, angles, fov);
	EXPECT_NEAR(origin.y, 215.0f, 1e-3f);
	EXPECT_FLOAT_EQ(angles.x, 2.0f);
	EXPECT_FLOAT_EQ(angles.y, 3.0f);
	// The lean alone sets the roll: the punch's 7 is not added, which would give -13, though its
	// pitch and yaw come through.
	EXPECT_FLOAT_EQ(angles.z, -20.0f);
	EXPECT_FLOAT_EQ(fov, static_cast<float>(player->CurrentFOV()));

	// The position with the axes has no lean shift.
	Vector unshifted;
	player->EyePositionAndAxes(&unshifted, nullptr, nullptr, nullptr);
	EXPECT_NEAR(unshifted.y, upright.y, 1e-3f);
}

TEST_F(ZyrPlayerViewTest, AControlledEntityGivesTheEyeWithoutLean)
{
	CZYRPlayer *player = Player();
	player->m_iLean = ZYR_LEAN_REQUEST_RIGHT;
	player->UpdateLean();
	Advance(0.2f);
	player->UpdateLean();
	ASSERT_EQ(player->LeanState().m_iState, ZYR_LEAN_RIGHT);

	CBaseEntity *armour = Make<CBaseEntity>("info_target");
	armour->SetAbsoluteOrigin(Vector(-50, 0, 10));
	armour->AssignViewOffset(Vector(0, 0, 40));
	player->m_MobileArmor = armour;
	EXPECT_EQ(player->ControlledEntity(), armour);
	const Vector eye = player->GetEyePoint();
	EXPECT_FLOAT_EQ(eye.x, -50.0f);
	// A right lean would have moved the eye towards -y, so 0 shows the shift is left out; the
	// height is the entity's 10 plus its offset of 40.
	EXPECT_FLOAT_EQ(eye.y, 0.0f);
	EXPECT_FLOAT_EQ(eye.z, 50.0f);
	// Axes of the stored view angles, not the eye angles.
	player->pl.v_angle = QAngle(0, 90, 0);
	Vector forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	// Yaw 90 looks along +y; the player's own angles still face +x and would give 0.
	EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
}

TEST_F(ZyrPlayerViewTest, LeanButtonsSetTheRequestOnlyOnTheGround)
{
	CZYRPlayer *player = Player();
	CBaseEntity *ground = Make<CBaseEntity>("info_target");
	player->AssignGroundEntity(ground);
	// The order matters: each row is judged against the buttons latched before it. A lean starts
	// on a new press, so right still held when left is released gives no request until it is let
	// go and pressed again.
	struct Step
	{
		int buttons;
		int lean;
	} const steps[] = {
		{IN_LEAN_LEFT, ZYR_LEAN_REQUEST_LEFT},
		{IN_LEAN_LEFT | IN_LEAN_RIGHT, ZYR_LEAN_REQUEST_RIGHT}, // holding left, pressing right
		{IN_LEAN_RIGHT, ZYR_LEAN_REQUEST_NONE},                 // left released
		{IN_LEAN_RIGHT, ZYR_LEAN_REQUEST_NONE},                 // held, nothing new
		{0, ZYR_LEAN_REQUEST_NONE},
		{IN_LEAN_RIGHT, ZYR_LEAN_REQUEST_RIGHT},
	};
	for (const Step &step : steps)
	{
		player->LatchButtons(step.buttons);
		player->BeforeMovementThink();
		EXPECT_EQ(player->m_iLean, step.lean) << "buttons " << step.buttons;
	}
	// In the air the lean is dropped whatever is pressed.
	player->AssignGroundEntity(nullptr);
	// Clearing first makes the left button a new press, which on the ground would set the request.
	player->LatchButtons(0);
	player->LatchButtons(IN_LEAN_LEFT);
	player->BeforeMovementThink();
	EXPECT_EQ(player->m_iLean, ZYR_LEAN_REQUEST_NONE);
}

TEST_F(ZyrPlayerViewTest, MovingAndWeaponsWaitForTheFreezePeriodButNotForObservers)
{
	CZYRPlayer *player = Player();
	EXPECT_TRUE(player->MayMove());
	EXPECT_TRUE(player->MayUseWeapons());
	// Both answers were true before this flag, so the refusal of weapons below comes from it.
	player->m_afPhysicsFlags |= PFLAG_OBSERVER;
	EXPECT_TRUE(player->MayMove());
	EXPECT_FALSE(player->MayUseWeapons());
}

} // namespace
