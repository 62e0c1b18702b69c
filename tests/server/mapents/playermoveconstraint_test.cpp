// The player move constraint (capture, escape at the sphere, TurnOff), the
// CD-audio target's commands, the gravity target and the intermission point.
#include <gtest/gtest.h>

#include "logictest.h"
#include "server/mapents/playermoveconstraint.h"
#include "server/player/baseplayer.h"

namespace
{
// Fixture for several small point entities. Player() and Constraint() place what a test needs, and
// the outputs go to the probe, whose log the tests read.
class PlayerMoveConstraintTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// With more than one slot, the radius decides whom a constraint captures and CD commands
		// need a player as activator. Tests of the single-player rules set this to 1 themselves.
		m_Engine.Globals().m_nMaxClients = 4;
	}
	CBasePlayer *Player(int slot, const Vector &origin)
	{
		// Reserved before the player is made, so that the player takes this slot. The tests see
		// the number again as the client that a command is sent to.
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		return player;
	}
	CPointPlayerMoveConstraint *Constraint(float radius)
	{
		// The output reads target, input, parameter, delay and times to fire: "broken" goes to the
		// probe at once, and -1 sets no limit on how often.
		auto *constraint = MakeLogic<CPointPlayerMoveConstraint>("point_playermoveconstraint", 0,
			{{"radius", "100"}, {"width", "20"}, {"speedfactor", "0.5"},
				{"OnConstraintBroken", "probe,TakeString,broken,0,-1"}});
		// Written after the keys, so the argument replaces the radius of 100 given there.
		constraint->m_flRadius = radius;
		constraint->ActivateOnLevelStart();
		return constraint;
	}
};
} // namespace

TEST_F(PlayerMoveConstraintTest, TurnOnHoldsNearPlayersOnceAndTheThinkReleasesThoseOutside)
{
	CPointPlayerMoveConstraint *constraint = Constraint(100.0f);
	CBasePlayer *near = Player(1, Vector(50, 0, 0));
	CBasePlayer *onSphere = Player(2, Vector(0, 30, 0));
	CBasePlayer *far = Player(3, Vector(500, 0, 0));
	Input(constraint, "TurnOn");
	Input(constraint, "TurnOn");
	// The players stand 50, 30 and 500 units away, so a radius of 100 takes in the first two.
	ASSERT_EQ(constraint->m_hConstrainedPlayers.Count(), 2) << "a second TurnOn adds nobody held already";
	EXPECT_EQ(near->m_hConstraintEntity.Get(), constraint);
	EXPECT_FLOAT_EQ(near->m_flConstraintRadius, 100.0f);
	EXPECT_FLOAT_EQ(near->m_flConstraintWidth, 20.0f);
	EXPECT_FLOAT_EQ(near->m_flConstraintSpeedFactor, 0.5f);
	EXPECT_EQ(far->m_hConstraintEntity.Get(), nullptr);

	onSphere->SetAbsoluteOrigin(Vector(0, 100, 0));   // exactly on the sphere: still held
	// Half a unit beyond the radius is enough for the release, while a distance of exactly 100 is
	// not.
	near->SetAbsoluteOrigin(Vector(100.5f, 0, 0));
	RunFor(0.1f);
	EXPECT_EQ(Log(), (Lines{"TakeString broken"}));
	EXPECT_EQ(near->m_hConstraintEntity.Get(), nullptr);
	// Asserted, since the next line reads element 0 and needs it to exist.
	ASSERT_EQ(constraint->m_hConstrainedPlayers.Count(), 1);
	EXPECT_EQ(constraint->m_hConstrainedPlayers[0].Get(), onSphere);

	Input(constraint, "TurnOff");
	// Gives a think or an output that might still be waiting time to show itself before the log is
	// checked.
	RunFor(0.2f);
	EXPECT_EQ(Log(), Lines{}) << "TurnOff releases without OnConstraintBroken";
	EXPECT_EQ(onSphere->m_hConstraintEntity.Get(), nullptr);
	EXPECT_EQ(constraint->m_hConstrainedPlayers.Count(), 0);
}

TEST_F(PlayerMoveConstraintTest, ASinglePlayerServerCapturesItsPlayerAnywhere)
{
	m_Engine.Globals().m_nMaxClients = 1;
	CPointPlayerMoveConstraint *constraint = Constraint(100.0f);
	CBasePlayer *player = Player(1, Vector(5000, 0, 0));
	Input(constraint, "TurnOn");
	EXPECT_EQ(player->m_hConstraintEntity.Get(), constraint);
	// The player is held at 5000 units, far beyond the radius of 100, so the constraint's think
	// lets go of it within this 0.1 s.
	RunFor(0.1f);
	EXPECT_EQ(Log(), (Lines{"TakeString broken"})) << "the escape test still uses the radius";
}

TEST_F(PlayerMoveConstraintTest, CDAudioSendsPauseOrAPaddedTrackAndWarnsOutOfRange)
{
	// With a single slot this player is served even though the input comes from the probe; the
	// next test shows the difference with four slots.
	m_Engine.Globals().m_nMaxClients = 1;
	Player(1, Vector(0, 0, 0));
	struct Case
	{
		const char *track;
		const char *command;   // none: nothing sent
		const char *warning;
	} cases[] = {
		{"0", "cd play   0\n", ""},
		{"30", "cd play  30\n", ""},
		{"-1", "cd pause\n", ""},
		{"31", nullptr, "TargetCDAudio - Track 31 out of range\n"},
		{"-2", nullptr, "TargetCDAudio - Track -2 out of range\n"},
	};
	// Tracks 0 to 30 play, -1 pauses, and the values on either side, -2 and 31, only warn. The
	// number is padded to three characters, so 0 becomes "  0" and 30 becomes " 30" after "cd play
	// ".
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.track);
		auto *cd = MakeLogic<CTargetCDAudioRep>("target_cdaudio", 0, {{"track", c.track}});
		// The engine's list keeps growing over the cases, so each case compares with the count
		// before its own input.
		const size_t before = m_Engine.ClientCommands().size();
		CSpewCapture spew;
		Input(cd, "ChangeCDTrack");
		EXPECT_EQ(Reported(spew), c.warning);
		if (c.command)
		{
			ASSERT_EQ(m_Engine.ClientCommands().size(), before + 1);
			EXPECT_EQ(m_Engine.ClientCommands().back().first, 1);
			EXPECT_EQ(m_Engine.ClientCommands().back().second, c.command);
		}
		else
		{
			EXPECT_EQ(m_Engine.ClientCommands().size(), before);
		}
	}
}

TEST_F(PlayerMoveConstraintTest, CDAudioOnAServerWithSlotsServesOnlyAPlayerActivator)
{
	// Slot 2 instead of 1, so the check below can tell the activator from the first player.
	CBasePlayer *player = Player(2, Vector(0, 0, 0));
	auto *cd = MakeLogic<CTargetCDAudioRep>("target_cdaudio", 0, {{"track", "3"}});
	Input(cd, "ChangeCDTrack");   // from the probe, not a player
	EXPECT_TRUE(m_Engine.ClientCommands().empty());
	cd->ReceiveInput("ChangeCDTrack", player, player, variant_t(), 0);
	ASSERT_EQ(m_Engine.ClientCommands().size(), 1u);
	EXPECT_EQ(m_Engine.ClientCommands()[0].first, 2);
}

TEST_F(PlayerMoveConstraintTest, ChangeGravRemembersTheFirstFactorForResetGrav)
{
	CBasePlayer *player = Player(1, Vector(0, 0, 0));
	player->m_flGravity = 1.0f;
	auto *gravity = MakeLogic<CTargetChangeGravity>("target_changegravity", 0, {{"gravity", "3"}});
	gravity->ReceiveInput("ChangeGrav", player, player, variant_t(), 0);
	EXPECT_FLOAT_EQ(player->m_flGravity, 3.0f);
	EXPECT_EQ(gravity->m_iOldGrav, 1);
	// The player's factor is 3 by now. If this call stored it again, ResetGrav would return to 3
	// instead of 1.
	gravity->ReceiveInput("ChangeGrav", player, player, variant_t(), 0);
	EXPECT_EQ(gravity->m_iOldGrav, 1) << "a second change keeps the factor to return to";
	gravity->ReceiveInput("ResetGrav", player, player, variant_t(), 0);
	EXPECT_FLOAT_EQ(player->m_flGravity, 1.0f);
	Input(gravity, "ChangeGrav");   // the probe is no player
	EXPECT_FLOAT_EQ(player->m_flGravity, 1.0f);
}

TEST_F(PlayerMoveConstraintTest, IntermissionFacesItsTargetAfterTwoSeconds)
{
	auto *target = Make("info_target", "spot");
	target->SetAbsoluteOrigin(Vector(0, 100, 100));
	auto *facing = MakeLogic<CInfoIntermission>("info_intermission", 0, {{"target", "spot"}});
	auto *alone = MakeLogic<CInfoIntermission>("info_intermission", 0, {});
	EXPECT_TRUE(facing->m_fEffects & EF_NODRAW);
	// Just short of the two seconds; the 0.2 s after the next check carry the time past them.
	RunFor(1.9f);
	EXPECT_FLOAT_EQ(facing->GetLocalAngles().y, 0.0f);
	RunFor(0.2f);
	// The target lies 100 along y and 100 up, so the yaw is 90 and the pitch is -45, which is
	// reported as 315. The tolerance covers rounding in the angle calculation.
	EXPECT_NEAR(facing->GetLocalAngles().x, 315.0f, 1e-3f) << "45 degrees up";
	EXPECT_NEAR(facing->GetLocalAngles().y, 90.0f, 1e-3f);
	EXPECT_FLOAT_EQ(facing->GetLocalAngles().z, 0.0f);
	EXPECT_EQ(alone->GetLocalAngles(), QAngle(0, 0, 0)) << "no target keeps zero angles";
}
