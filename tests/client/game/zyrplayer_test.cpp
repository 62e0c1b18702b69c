// The client's game player: its tables carry the server's properties, it
// answers the game movement's questions (class hulls and eyes, the class
// jumps and the Recon's leap, the freeze period) as the server's player
// does, and its speed limit follows a duck the way the server's does.
#include "client/game/zyrplayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/input/keybutton.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "game_shared/player/usercmd.h"
#include "movementstep.h"
#include "testglobals.h"

namespace
{
const float TICK = 0.015f;

// A game player whose footsteps make no sound.
class CQuietZYRPlayer : public C_ZYRPlayer
{
public:
	void PlayStepSound(const Vector &, const SurfaceGameProps *, float, bool) override {}
};

class ClientZYRPlayerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Globals->m_flFrameTime = TICK;
		m_pWorldEntity = new C_BaseEntity;
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		m_pPlayer = new CQuietZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_flLaggedMovementValue = 1.0f;
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		m_pPlayer->m_iHealth = 100;
		// The command is a member of the fixture, so it outlives the player, which TearDown
		// releases.
		m_pPlayer->m_pCurrentCommand = &m_Command;
	}
	void TearDown() override
	{
		// Closes a step left open by a failed ASSERT or by a test that never calls End itself.
		// After the looping tests it is a second call with no step open, so EndMovementStep has to
		// accept that.
		End();
		sv_gravity.Revert();
		// The player goes before the world entity, which may still be its ground entity.
		m_pPlayer->ReleaseObject();
		m_pWorldEntity->ReleaseObject();
	}
	// The movement set up for a step of the player, standing on the world,
	// without running it.
	CZYRGameMovement *Begin(int classType)
	{
		m_pPlayer->m_iClassType = classType;
		m_pPlayer->AddEntityFlags(FL_ONGROUND);
		m_pPlayer->AssignGroundEntity(m_pWorldEntity);
		// The returned movement works on m_Record, so the tests put buttons and wished speed
		// straight into the record once this has returned.
		return BeginMovementStep(m_pPlayer, m_Record);
	}
	void End() { EndMovementStep(); }

	// Declared first, so the test's globals are in place before the rules are built and are put
	// back only after the rules are gone.
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 100};
	C_ZYRGameRules m_Rules;
	C_BaseEntity *m_pWorldEntity = nullptr;
	CQuietZYRPlayer *m_pPlayer = nullptr;
	CUserCmd m_Command;
	CMoveRecord m_Record;
};

std::vector<std::string> PropNames(ReceivePropTable *table)
{
	std::vector<std::string> out;
	for (int i = 0; i < table->GetNumProps(); i++)
		out.push_back(table->GetProp(i)->GetName());
	return out;
}

TEST(ClientZYRPlayer, TheTablesCarryTheServersPropertiesInOrderUnderTheServersClass)
{
	ReceivePropTable *table = C_ZYRPlayer::GetReceiveTable();
	const std::vector<std::string> player = {"baseclass", "zyrlocaldata", "m_angEyeAngles[0]", "m_angEyeAngles[1]",
		"m_iThrowGrenadeCounter", "m_hRagdoll", "m_iClassType", "m_iLives", "m_iRank", "m_iStar", "m_iLean",
		"m_iThermoptic", "m_iNMFlash", "m_iVision", "m_bIsVIP", "m_MobileArmor"};
	// The whole list is compared, so an added, missing or moved property fails as well as a
	// renamed one.
	EXPECT_EQ(PropNames(table), player);
	EXPECT_STREQ(table->GetName(), "DT_ZYRPlayer");
	EXPECT_EQ(table->GetProp(0)->GetDataTable(), C_BasePlayer::GetReceiveTable());
	ReceivePropTable *exclusive = table->GetProp(1)->GetDataTable();
	ASSERT_NE(exclusive, nullptr);
	EXPECT_STREQ(exclusive->GetName(), "DT_ZYRLocalPlayerExclusive");
	const std::vector<std::string> local = {"m_iShotsFired", "m_fSprintNRG", "m_fThermopticNRG", "m_iReinforceTimer",
		"m_iSprint", "m_fTurnSpeed"};
	EXPECT_EQ(PropNames(exclusive), local);

	// Nothing has arrived from a server yet, so these are the constructor's own values.
	C_ZYRPlayer player1;
	EXPECT_STREQ(player1.GetNetworkClass()->GetName(), "CZYRPlayer");
	EXPECT_EQ(player1.m_iLives, -1);
	EXPECT_EQ(player1.m_iRank, 1);
	EXPECT_FLOAT_EQ(player1.m_fTurnSpeed, 1.0f);
	EXPECT_EQ(ToZYRPlayer(&player1), &player1);
	C_BasePlayer other;
	// The conversion tests the real type: a plain base player gives null instead of a wrongly
	// typed pointer.
	EXPECT_EQ(ToZYRPlayer(&other), nullptr);
}

TEST(ClientZYRPlayer, TheSpeedLimitFollowsTheDuckTheCommandStartsIn)
{
	struct Case
	{
		float limit;
		bool limitDucked, ducked;
		float expected;
	} cases[] = {
		{170.0f, false, true, 127.5f},  // ducking: three quarters
		{127.5f, true, false, 170.0f},  // standing up: back to the whole
		{170.0f, false, false, 170.0f}, // no change
		{127.5f, true, true, 127.5f},
		{60.0f, false, true, 75.0f},    // 45 is under the floor: raised
		{75.0f, false, true, 75.0f},    // a raised limit stays
		{75.0f, true, false, 75.0f},
		{900.0f, false, true, 675.0f},
	};
	for (const Case &c : cases)
	{
		C_ZYRPlayer player;
		player.m_flMaxspeed = c.limit;
		player.m_bSpeedLimitDucked = c.limitDucked;
		player.m_Local.m_bDucked = c.ducked;
		// The limit is scaled only when the recorded duck state differs from the present one: 170
		// * 0.75 = 127.5 going down, 127.5 / 0.75 = 170 coming up. A result under 75 is raised to
		// it, and a limit of 75 stays there on standing up instead of growing to 100.
		player.FollowDuckInSpeedLimit();
		EXPECT_FLOAT_EQ(player.m_flMaxspeed, c.expected) << c.limit << " " << c.limitDucked << " " << c.ducked;
		// The recorded state has to catch up, or the next call would scale the same duck a second
		// time.
		EXPECT_EQ(player.m_bSpeedLimitDucked, c.ducked);
	}
}

TEST(ClientZYRPlayer, MovingAndFiringWaitForTheFreezePeriodButAnObserverMoves)
{
	const int32 clearBefore = ButtonClearMask;
	// The mask is a global shared with the input code. It starts from zero here so that the checks
	// below see just the bits this test sets, and its old value is put back afterwards.
	ButtonClearMask = 0;
	C_ZYRGameRules rules;
	C_ZYRPlayer player;
	EXPECT_TRUE(player.MayMove());
	EXPECT_TRUE(player.MayUseWeapons());
	EXPECT_EQ(ButtonClearMask, 0);
	rules.m_bFreezePeriod = true;
	EXPECT_FALSE(player.MayMove());
	// More than a question: a refusal during the freeze also marks the attack button for clearing.
	// The same call before the freeze left the mask at 0.
	EXPECT_FALSE(player.MayUseWeapons());
	// The refused shot's button is cleared from the next command.
	EXPECT_EQ(ButtonClearMask, IN_ATTACK);
	ButtonClearMask = clearBefore;
	player.m_iObserverMode = OBS_MODE_ROAMING;
	EXPECT_TRUE(player.MayMove());
	EXPECT_FALSE(player.MayUseWeapons());
	rules.m_bFreezePeriod = false;
	// An observer may not fire even once the freeze is over, so this refusal comes from the
	// observer mode alone.
	EXPECT_FALSE(player.MayUseWeapons());
	EXPECT_FALSE(player.HasControlledEntity());
}

TEST_F(ClientZYRPlayerTest, EachClassHasItsHullsAndEyesOnTheClientToo)
{
	struct Case
	{
		int classType;
		bool ducked;
		float height, eye;
	} cases[] = {
		{3, true, 59.0f, 50.0f},
		{3, false, 70.0f, 60.0f},
		{1, false, 64.0f, 57.0f},
		{1, true, 46.0f, 41.0f},
		{0, false, 72.0f, 64.0f},
		{-1, false, 70.0f, 60.0f}, // outside the table: the rules' values
		{6, true, 59.0f, 50.0f},
	};
	for (const Case &c : cases)
	{
		CZYRGameMovement *movement = Begin(c.classType);
		m_pPlayer->m_Local.m_bDucked = c.ducked;
		// The hull follows the duck state stored on the player, while the view offset takes it as
		// an argument; both must pick the same row. Types -1 and 6 lie outside the table and get
		// 70 and 60 standing, 59 and 50 ducked.
		EXPECT_FLOAT_EQ(movement->CurrentHullMaxs().z, c.height) << c.classType;
		EXPECT_FLOAT_EQ(movement->StandardViewOffset(c.ducked).z, c.eye) << c.classType;
		End();
	}
}

TEST_F(ClientZYRPlayerTest, ReconAndVipJumpHalfAsHighAgainAndASprintingReconLeapsAsOnTheServer)
{
	struct Case
	{
		int classType, sprint;
		float energy, speed, gainX, energyAfter;
	} cases[] = {
		{2, 0, 100.0f, 240.0f, 0.0f, 100.0f},
		{1, 0, 100.0f, 293.93877f, 0.0f, 100.0f},
		{5, 0, 100.0f, 293.93877f, 0.0f, 100.0f},
		{1, 1, 60.0f, 293.93877f, 300.0f, 15.0f}, // the leap spends 45
		{1, 1, 44.9f, 293.93877f, 0.0f, 44.9f},   // not enough for a leap
		{2, 1, 100.0f, 240.0f, 0.0f, 100.0f},     // only the Recon leaps
	};
	for (const Case &c : cases)
	{
		CZYRGameMovement *movement = Begin(c.classType);
		// All cases share one player, so sprint and energy are set afresh each time; otherwise the
		// energy spent by a leap would carry over into the next case.
		m_pPlayer->m_iSprint = c.sprint;
		m_pPlayer->m_fSprintNRG = c.energy;
		m_Record.m_nButtons = IN_JUMP;
		m_Record.m_flForwardMove = 300.0f;
		// Jump height grows with the square of the speed, so half as high again needs 240 *
		// sqrt(1.5) = 293.93877. Under a gravity of 800 that is 54 units instead of 36.
		ASSERT_TRUE(movement->CheckJumpButton()) << c.classType;
		// The second half of this tick's gravity is already taken.
		EXPECT_NEAR(m_Record.m_vecVelocity.z + 0.5f * 800.0f * TICK, c.speed, 1e-3f) << c.classType;
		EXPECT_NEAR(m_Record.m_vecVelocity.x, c.gainX, 1e-3f) << c.classType;
		// A leap takes 45 from the energy, 60 - 45 = 15. With 44.9 the jump still succeeds, but
		// without the forward gain and at no cost.
		EXPECT_FLOAT_EQ(m_pPlayer->m_fSprintNRG, c.energyAfter) << c.classType;
		End();
	}
}

TEST_F(ClientZYRPlayerTest, TheFreezePeriodStopsJumpAndAcceleration)
{
	m_Rules.m_bFreezePeriod = true;
	CZYRGameMovement *movement = Begin(1);
	m_Record.m_nButtons = IN_JUMP;
	EXPECT_FALSE(movement->CheckJumpButton());
	// A refused jump must also leave the player standing, not just return false.
	EXPECT_EQ(m_pPlayer->GroundEntity(), m_pWorldEntity);
	EXPECT_FALSE(movement->CanAccelerate());
	m_Rules.m_bFreezePeriod = false;
	EXPECT_TRUE(movement->CanAccelerate());
	// The same step and the same held button now succeed: the freeze is looked up at each call,
	// not once in Begin, and the refusal did not use up the press.
	EXPECT_TRUE(movement->CheckJumpButton());
}
} // namespace
