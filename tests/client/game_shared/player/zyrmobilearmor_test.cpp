// The mobile armour in the client's compilation: its table, the driver's
// command limits and camera, the legs, torso and arms posed from the speeds
// and the driver's view, and the first update's idle sequence.
#include "game_shared/player/zyrmobilearmor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/receivetable.h"
#include "client/game/zyrplayer.h"
#include "game/clientclass.h"
#include "game_shared/player/usercmd.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "spewcapture.h"
#include "tests/client/animation/animationfixture.h"

namespace
{
// The armour's model: the four pose parameters and the two lower-body
// sequences (after a plain first sequence), an "eyes" attachment.
MdlModel ArmourModel()
{
	MdlModel model = testmodels::OneBoneModel("client_armour.mdl");
	// Name, flags, start, end.
	model.poseParameters = {{"move_x", 0, -1, 1}, {"move_y", 0, -1, 1}, {"torso_control", 0, -30, 30},
		{"arm_control", 0, -30, 30}};
	for (const char *label : {"stand", "idle_lower", "walk_lower"})
	{
		MdlSequence sequence;
		sequence.label = label;
		sequence.flags = STUDIO_LOOPING;
		model.sequences.push_back(sequence);
	}
	MdlAttachment eyes;
	eyes.name = "eyes";
	model.attachments.push_back(eyes);
	return model;
}

class ClientMobileArmorTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		std::vector<uint8> bytes;
		std::string error;
		ASSERT_TRUE(WriteStudioModel(ArmourModel(), bytes, &error)) << error;
		m_Host.GetModelInfo().GetStudioModels().Add("models/client_armour.mdl", bytes);
		m_pArmour = Make<C_ZyrMobileArmorBase>("models/client_armour.mdl");
		ASSERT_NE(m_pArmour->StudioHeader(), nullptr);
		m_pArmour->SetAbsoluteAngles(QAngle(0.0f, 10.0f, 5.0f));
		m_pDriver = Make<C_ZYRPlayer>("models/player.mdl");
	}
	float Pose(const char *name) { return m_pArmour->GetPoseParameter(m_pArmour->LookupPoseParameter(name)); }

	C_ZyrMobileArmorBase *m_pArmour = nullptr;
	C_ZYRPlayer *m_pDriver = nullptr;
};
} // namespace

TEST_F(ClientMobileArmorTest, TheArmourReceivesTheServersTableUnderItsClass)
{
	ReceivePropTable *table = C_ZyrMobileArmorBase::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_ZyrMobileArmorBase");
	ASSERT_EQ(table->GetNumProps(), 4);
	EXPECT_EQ(table->GetProp(0)->GetDataTable(), C_BaseAnimatingOverlay::GetReceiveTable());
	const char *names[] = {"baseclass", "m_Driver", "m_ForwardSpeed", "m_SideSpeed"};
	for (int i = 0; i < 4; ++i)
		EXPECT_STREQ(table->GetProp(i)->GetName(), names[i]);
	EXPECT_STREQ(m_pArmour->GetNetworkClass()->GetName(), "CZyrMobileArmorBase");
	EXPECT_STREQ(m_pArmour->GetClassname(), "zyr_mobilearmor_base");
	EXPECT_GE(m_pArmour->GetDriverAttachment(), 0);
	// The hull of the body dimensions is the server's.
	EXPECT_EQ(m_pArmour->HullMins(), Vector(-46.0f, -46.0f, 3.0f));
	EXPECT_EQ(m_pArmour->HullMaxs(), Vector(46.0f, 46.0f, 120.0f));
}

// The armour looks along yaw 10 with roll 5: each command's view is held to
// 30 degrees either side of its yaw and pitch, the roll is always its own,
// and the difference is taken the short way round.
TEST_F(ClientMobileArmorTest, ADriversCommandIsHeldToThirtyDegreesOfTheBodyWithItsRoll)
{
	const struct
	{
		QAngle in, out;
	} cases[] = {
		{QAngle(0.0f, 60.0f, 0.0f), QAngle(0.0f, 40.0f, 5.0f)},    // yaw +50
		{QAngle(0.0f, -40.0f, 0.0f), QAngle(0.0f, -20.0f, 5.0f)},  // yaw -50
		{QAngle(12.0f, 25.0f, -9.0f), QAngle(12.0f, 25.0f, 5.0f)}, // within the limits
		{QAngle(-45.0f, 10.0f, 0.0f), QAngle(-30.0f, 10.0f, 5.0f)}, // pitch up too far
		{QAngle(0.0f, 350.0f, 0.0f), QAngle(0.0f, -10.0f, 5.0f)},  // 20 to the right, not 340 left
	};
	for (const auto &c : cases)
	{
		CUserCmd command;
		command.viewangles = c.in;
		m_pArmour->LimitCommandAngles(m_pDriver, &command);
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_NEAR(command.viewangles[axis], c.out[axis], 1e-4f) << "axis " << axis << " of yaw " << c.in.y;
		EXPECT_EQ(m_pArmour->m_angLastCommandAngles, command.viewangles);
	}
}

TEST_F(ClientMobileArmorTest, TheDriversCameraSitsBehindAndAboveWithTheDriversView)
{
	m_pArmour->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	m_pArmour->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	Vector origin;
	QAngle angles;
	// Without a driver the armour's own angles.
	m_pArmour->DriverViewPosition(origin, angles);
	EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
	EXPECT_NEAR(origin.y, -140.0f, 1e-3f);
	EXPECT_NEAR(origin.z, 80.0f, 1e-3f);
	EXPECT_EQ(angles, QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_EQ(m_pArmour->DriverFov(), 100.0f);

	m_pDriver->m_vecViewOffset = Vector(0.0f, 0.0f, 64.0f);
	m_pDriver->pl.v_angle = QAngle(10.0f, 120.0f, 0.0f);
	m_pArmour->SetDriver(m_pDriver);
	EXPECT_EQ(m_pArmour->Driver(), m_pDriver);
	EXPECT_EQ(m_pArmour->m_flDriverEnterTime, Now());
	EXPECT_EQ(m_pDriver->m_vecViewOffset, Vector(0.0f, 0.0f, 0.0f));
	m_pArmour->DriverViewPosition(origin, angles);
	EXPECT_EQ(angles, QAngle(10.0f, 120.0f, 0.0f));

	// A handle that names something else than a game player.
	C_BaseAnimating *box = Make("models/box.mdl");
	m_pArmour->m_Driver = box->GetRefEHandle();
	EXPECT_EQ(m_pArmour->Driver(), nullptr);
	m_pArmour->DriverViewPosition(origin, angles);
	EXPECT_EQ(angles, QAngle(0.0f, 90.0f, 0.0f));
	m_pArmour->SetDriver(nullptr);
	EXPECT_FALSE(m_pArmour->m_Driver.IsValid());
	EXPECT_EQ(m_pArmour->m_flDriverEnterTime, 0.0f);
}

TEST_F(ClientMobileArmorTest, TheFirstUpdateStartsTheIdleSequenceAndAnimationWalks)
{
	m_pArmour->OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(m_pArmour->m_nIdleSequence, 1);
	EXPECT_EQ(m_pArmour->m_nWalkSequence, 2);
	EXPECT_EQ(m_pArmour->GetSequence(), 1);
	EXPECT_EQ(m_pArmour->m_nAnimState, 1);
	EXPECT_EQ(m_pArmour->m_flPlaybackRate, 1.0f);
	EXPECT_EQ(m_pArmour->GetCycle(), 0.0f);
	EXPECT_EQ(m_pArmour->m_flAnimTime, Now());

	CSpewCapture spew;
	m_pArmour->RunClientSideAnimation();
	m_pArmour->RunClientSideAnimation();
	EXPECT_EQ(m_pArmour->GetSequence(), 2);
	EXPECT_EQ(m_pArmour->m_nAnimState, 2);
	// The change to walking is announced once.
	EXPECT_EQ(spew.Text(), "CZyrMobileArmorBase::UpdateClientSideAnimation - m_AnimState = 2 Anim Sequence = 2 \n");
}

// Speeds and the driver's view against the armour at pitch 0, yaw 10.
TEST_F(ClientMobileArmorTest, SpeedsMoveTheLegsAndTheDriversViewTurnsTorsoAndArms)
{
	m_pArmour->SetAbsoluteAngles(QAngle(0.0f, 10.0f, 0.0f));
	m_pArmour->SetDriver(m_pDriver);
	const struct
	{
		float forward, side;
		QAngle view;
		float moveX, moveY, rate, torso, arm;
	} cases[] = {
		{56.76f, 0.0f, QAngle(0.0f, 10.0f, 0.0f), 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
		{200.0f, -15.0f, QAngle(0.0f, 10.0f, 0.0f), 1.0f, -0.5f, 1.0f, 0.0f, 0.0f},
		{0.0f, 0.0f, QAngle(0.0f, 10.0f, 0.0f), 0.0f, 0.0f, 0.01f, 0.0f, 0.0f},
		{0.0f, 15.0f, QAngle(10.0f, 30.0f, 0.0f), 0.0f, 0.5f, 0.5f, 30.0f, -20.0f},
		// Yaw 350 is 20 degrees right of yaw 10: the torso turns right.
		{0.0f, 0.0f, QAngle(-5.0f, 350.0f, 0.0f), 0.0f, 0.0f, 0.01f, -30.0f, 10.0f},
	};
	for (const auto &c : cases)
	{
		m_pArmour->m_ForwardSpeed = c.forward;
		m_pArmour->m_SideSpeed = c.side;
		m_pDriver->pl.v_angle = c.view;
		m_pArmour->RunClientSideAnimation();
		const std::string label = "speeds " + std::to_string(c.forward) + ", " + std::to_string(c.side);
		EXPECT_NEAR(Pose("move_x"), c.moveX, 1e-3f) << label;
		EXPECT_NEAR(Pose("move_y"), c.moveY, 1e-3f) << label;
		EXPECT_NEAR(m_pArmour->m_flPlaybackRate, c.rate, 1e-5f) << label;
		EXPECT_NEAR(Pose("torso_control"), c.torso, 1e-2f) << label;
		EXPECT_NEAR(Pose("arm_control"), c.arm, 1e-2f) << label;
	}
	// The unclamped values: twice the differences.
	EXPECT_NEAR(m_pArmour->m_flTorsoControl, -40.0f, 1e-3f);
	EXPECT_NEAR(m_pArmour->m_flArmControl, 10.0f, 1e-3f);
}

TEST_F(ClientMobileArmorTest, TheClientMovesTheArmourNeverItself)
{
	m_pArmour->StoreMoveType(2);
	m_pArmour->SetAbsoluteOrigin(Vector(1.0f, 2.0f, 3.0f));
	CSpewCapture spew;
	m_pArmour->PhysicsSimulate();
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(m_pArmour->GetAbsoluteOrigin(), Vector(1.0f, 2.0f, 3.0f));
}
