// The mobile armour: climbing in and out, driving from the driver's command
// (speed up to 56.76 units a second and back to rest, turning with the lean
// buttons only while driven forward, 20 degrees a second at full speed),
// the 3 s before use lets the driver out, and ground snapping on a floor.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/entity/movekinds.h"
#include "engine/icollideable.h"
#include "game_shared/player/usercmd.h"
#include "host/net/sendtables.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/zyrmobilearmor.h"
#include "server/game/zyrplayer.h"
#include "server/game/zyrplayermove.h"
#include "game_shared/movement/moverecord.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testpaths.h"
#include "testworld.h"

namespace
{
const float kTick = 0.015f;

class MobileArmorTest : public EntityTest<>
{
protected:
	// The floor, with whatever the test adds on it.
	explicit MobileArmorTest(const char *more = "")
		: m_World((std::string("box -4096 -4096 -64 4096 4096 0\n") + more).c_str())
	{
	}
	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_flIntervalPerTick = kTick;
		m_Engine.Globals().m_flFrameTime = kTick;
		m_Engine.Globals().m_flCurTime = 10.0f;
		MdlModel model;
		std::string error;
		ASSERT_TRUE(testmodels::ModelFromTextFile(
			std::string(ZYR_SOURCE_DIR) + "/game/models/mobilearmor/vodadi_hma.tmdl", model, error)) << error;
		ASSERT_NE(m_Models.Add("models/mobilearmor/vodadi_hma.mdl", model, &error), 0) << error;
		// The world entity: what the floor traces hit.
		m_Context.ReserveEdict(0);
		Make("worldspawn")->CollisionProp()->SetSolidKind(SOLID_BSP);
		SetPrecacheAllowed(true);
		m_pArmour = Make<CZyrMobileArmorBase>("zyr_mobilearmor_base");
		m_pArmour->SpawnEntity();
		m_pArmour->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		m_pArmour->AssignGroundEntity(nullptr);
		SetPrecacheAllowed(false);
		m_Context.ReserveEdict(1);
		m_pAlice = Make<CZYRPlayer>("player");
		m_pAlice->m_lifeState = ZYR_LIFE_ALIVE;
		m_pAlice->SetAbsoluteOrigin(Vector(200.0f, 0.0f, 0.0f));
	}
	void TearDown() override
	{
		SetPrecacheAllowed(false);
		EntityTest::TearDown();
	}
	// The driver's command for the ticks, then that many drives.
	void Hold(float forward, int buttons, float seconds)
	{
		CUserCmd command;
		command.forwardmove = forward;
		command.buttons = buttons;
		m_pAlice->SetLastUserCmd(command);
		const int ticks = static_cast<int>(std::lround(seconds / kTick));
		for (int i = 0; i < ticks; ++i)
		{
			m_Engine.Globals().m_flCurTime += kTick;
			++m_Engine.Globals().m_nTickCount;
			m_pArmour->PhysicsSimulate();
			m_pArmour->PhysicsSimulate();  // the driver's simulation asks again: no second drive
		}
	}

	CTestWorld m_World;
	CTestGameRules m_Rules;
	CTestModels m_Models{m_Engine};
	CZyrMobileArmorBase *m_pArmour = nullptr;
	CZYRPlayer *m_pAlice = nullptr;
};

TEST_F(MobileArmorTest, UseClimbsInAndTheArmourTakesNoDamage)
{
	EXPECT_EQ(m_pArmour->m_takedamage, 0);
	EXPECT_NE(m_pArmour->GetCapabilityFlags() & FCAP_IMPULSE_USE, 0);
	// Sent to a client however far away it stands.
	CCheckTransmitInfo info{};
	info.m_pClientEnt = m_pAlice->GetEdict();
	m_pArmour->SetAbsoluteOrigin(Vector(4000.0f, 4000.0f, 0.0f));
	EXPECT_EQ(m_pArmour->DecideTransmit(&info), FL_EDICT_ALWAYS);
	m_pArmour->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
	EXPECT_GE(m_pArmour->GetDriverAttachment(), 0) << "the model's \"eyes\"";
	m_pArmour->ReceiveUse(m_pAlice, m_pAlice, 0, 0.0f);
	ASSERT_TRUE(m_pAlice->HasControlledEntity());
	EXPECT_EQ(m_pArmour->Driver(), m_pAlice);
	EXPECT_EQ(m_pAlice->m_MoveType, MOVETYPE_NOCLIP);
	EXPECT_NE(m_pAlice->m_fEffects & EF_NODRAW, 0);
	EXPECT_EQ(m_pAlice->MoveParentEntity(), m_pArmour);
	EXPECT_FLOAT_EQ(m_pArmour->m_flDriverEnterTime, m_Engine.Globals().m_flCurTime);
}

TEST_F(MobileArmorTest, ForwardReachesTopSpeedTurnsWithLeanAndComesBackToRest)
{
	ASSERT_TRUE(m_pAlice->EnterControlledEntity(m_pArmour));
	// 56.76 / 80 = 0.7095 s to top speed.
	Hold(100.0f, 0, 0.69f);
	EXPECT_LT(m_pArmour->m_ForwardSpeed, 56.76f);
	Hold(100.0f, 0, 0.03f);
	EXPECT_FLOAT_EQ(m_pArmour->m_ForwardSpeed, 56.76f);
	const Vector before = m_pArmour->CurrentAbsOrigin();
	Hold(100.0f, 0, 1.0f);
	const Vector moved = m_pArmour->CurrentAbsOrigin() - before;
	EXPECT_NEAR(moved.x, 56.76f, 0.5f) << "one second at top speed along +x";
	EXPECT_NEAR(moved.y, 0.0f, 0.01f);
	EXPECT_NE(m_pArmour->GroundEntity(), nullptr) << "snapped to the floor";

	const float yaw = m_pArmour->CurrentAbsAngles().y;
	// Leaning left at top speed: about 20 degrees a second (the turn takes
	// the tick's speed before it is held to the top: 57.96 a second).
	Hold(100.0f, IN_LEAN_LEFT, 0.3f);
	EXPECT_NEAR(m_pArmour->CurrentAbsAngles().y - yaw, 57.96f * 0.017618041f * 20.0f * 0.3f, 0.001f);
	// Lean without forward movement does not turn.
	const float turned = m_pArmour->CurrentAbsAngles().y;
	Hold(0.0f, IN_LEAN_LEFT, 0.3f);
	EXPECT_FLOAT_EQ(m_pArmour->CurrentAbsAngles().y, turned);
	// Released from top speed: 56.76 / 120 = 0.473 s back to rest.
	Hold(100.0f, 0, 0.5f);
	Hold(0.0f, 0, 0.45f);
	EXPECT_GT(m_pArmour->m_ForwardSpeed, 0.0f);
	Hold(0.0f, 0, 0.03f);
	EXPECT_FLOAT_EQ(m_pArmour->m_ForwardSpeed, 0.0f);
}

TEST_F(MobileArmorTest, UseLetsTheDriverOutOnlyAfterThreeSeconds)
{
	ASSERT_TRUE(m_pAlice->EnterControlledEntity(m_pArmour));
	Hold(0.0f, IN_USE, 2.9f);
	EXPECT_TRUE(m_pAlice->HasControlledEntity()) << "a use in the first 3 s";
	Hold(0.0f, IN_USE, 0.2f);
	EXPECT_FALSE(m_pAlice->HasControlledEntity());
	EXPECT_EQ(m_pArmour->Driver(), nullptr);
	EXPECT_EQ(m_pAlice->m_MoveType, MOVETYPE_WALK);
	EXPECT_EQ(m_pAlice->m_fEffects & EF_NODRAW, 0);
	EXPECT_EQ(m_pAlice->MoveParentEntity(), nullptr);
	// Out behind the armour, 100 up.
	const Vector exit = m_pAlice->CurrentAbsOrigin();
	EXPECT_NEAR(exit.x, m_pArmour->CurrentAbsOrigin().x - 100.0f, 0.01f);
	EXPECT_NEAR(exit.z, m_pArmour->CurrentAbsOrigin().z + 100.0f, 0.01f);
}
TEST_F(MobileArmorTest, TheDriversOwnMovementIsHeldWhileTheCommandDrivesTheArmour)
{
	CUserCmd command;
	command.forwardmove = 400.0f;
	command.sidemove = -200.0f;
	CMoveRecord record;
	ZYRPlayerMove()->FillMoveRecord(m_pAlice, &command, nullptr, &record);
	EXPECT_FLOAT_EQ(record.m_flForwardMove, 400.0f) << "on foot she walks";
	ASSERT_TRUE(m_pAlice->EnterControlledEntity(m_pArmour));
	record = CMoveRecord();
	ZYRPlayerMove()->FillMoveRecord(m_pAlice, &command, nullptr, &record);
	EXPECT_FLOAT_EQ(record.m_flForwardMove, 0.0f);
	EXPECT_FLOAT_EQ(record.m_flSideMove, 0.0f);
	EXPECT_EQ(record.m_vecVelocity, Vector(0.0f, 0.0f, 0.0f));
}

// A wall ahead.
class MobileArmorWallTest : public MobileArmorTest
{
protected:
	MobileArmorWallTest() : MobileArmorTest("box 300 -300 0 600 300 400\n") {}
};

TEST_F(MobileArmorWallTest, ABlockedMoveThatNoStepGetsFartherStaysAtTheWallOnTheGround)
{
	ASSERT_TRUE(m_pAlice->EnterControlledEntity(m_pArmour));
	Hold(100.0f, 0, 7.0f);
	const Vector &origin = m_pArmour->CurrentAbsOrigin();
	EXPECT_NEAR(origin.x, 300.0f - 46.0f, 0.1f) << "against the wall";
	EXPECT_NEAR(origin.z, -3.0f, 0.1f) << "the hull's foot (3 up) on the floor";
	EXPECT_NE(m_pArmour->GroundEntity(), nullptr);
	EXPECT_FLOAT_EQ(m_pArmour->m_ForwardSpeed, 56.76f) << "the speed is the driver's, not the way's";
}
} // namespace

TEST_F(MobileArmorTest, TheDriversViewIsTheArmoursWithHerFieldOfView)
{
	m_pAlice->pl.v_angle = QAngle(10.0f, 30.0f, 0.0f);
	m_pAlice->m_Local.m_iFOV = 75;
	Vector origin;
	QAngle angles;
	float zNear = 7.0f, zFar = 3000.0f, fov = 0.0f;
	m_pAlice->ComputeViewFromControlledEntity(origin, angles, zNear, zFar, fov);
	EXPECT_EQ(origin, m_pAlice->GetEyePoint()) << "on foot: her own view";
	EXPECT_FLOAT_EQ(angles.y, 30.0f);

	m_pArmour->ReceiveUse(m_pAlice, m_pAlice, 0, 0.0f);
	ASSERT_TRUE(m_pAlice->HasControlledEntity());
	Vector armourOrigin;
	QAngle armourAngles;
	m_pArmour->GetDriverView(armourOrigin, armourAngles);
	m_pAlice->ComputeViewFromControlledEntity(origin, angles, zNear, zFar, fov);
	EXPECT_EQ(origin, armourOrigin);
	EXPECT_EQ(angles, armourAngles);
	EXPECT_FLOAT_EQ(fov, 75.0f);
	EXPECT_FLOAT_EQ(zNear, 7.0f);
	EXPECT_FLOAT_EQ(zFar, 3000.0f);
}

// The client animates the armour: its animation state is left out of what
// goes to the clients, the driver and the two speeds go.
TEST(MobileArmorSendTable, TheAnimationStateStaysOnTheServer)
{
	std::vector<FlatSendProp> props;
	SendTables::FlattenSendTable(&DT_ZyrMobileArmorBase, props);
	std::set<std::string> names;
	for (const FlatSendProp &prop : props)
		names.insert(prop.m_pProp->m_pszName);
	for (const char *gone : {"m_flPoseParameter", "m_flPlaybackRate", "m_nSequence", "m_flCycle", "m_flAnimTime"})
		EXPECT_EQ(names.count(gone), 0u) << gone;
	for (const FlatSendProp &prop : props)
		EXPECT_TRUE(prop.m_TableName != "DT_OverlayVars" && prop.m_TableName != "DT_Animationlayer")
			<< prop.m_TableName << " " << prop.m_pProp->m_pszName;
	for (const char *kept : {"m_Driver", "m_ForwardSpeed", "m_SideSpeed", "m_vecOrigin"})
		EXPECT_EQ(names.count(kept), 1u) << kept;
}
