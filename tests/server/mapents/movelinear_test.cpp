// The linear mover: travel from the brush size, uses that always take 0.1 s,
// "SetPosition" at the speed (also past the open place), the end outputs,
// the start and stop sounds, and "StartPosition".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movertest.h"
#include "server/mapents/movelinear.h"

namespace
{
class MoveLinearTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		// 102 wide along x: travel 100 with no lip.
		m_Model = BrushModel(Vector(-51, -8, -8), Vector(51, 8, 8));
		// The scripts tie a sound name to one wave, so the tests can recognise a sound by its
		// wave.
		m_Engine.AddSoundScript("Mover.Start", {"start.wav"});
		m_Engine.AddSoundScript("Mover.Stop", {"stop.wav"});
	}
	// Adds the two end outputs to every mover, so a test can tell which end was reached and that
	// it was reported just once.
	CFuncMoveLinear *Mover(std::vector<std::pair<std::string, std::string>> keys)
	{
		keys.push_back({"OnFullyOpen", "probe,TakeString,open,0,-1"});
		keys.push_back({"OnFullyClosed", "probe,TakeString,closed,0,-1"});
		return Spawn<CFuncMoveLinear>("func_movelinear", "mover", keys, m_Model);
	}
	std::string m_Model;
};
} // namespace

TEST_F(MoveLinearTest, UseMovesToItsValueInATenthOfASecondWhateverTheSpeed)
{
	CFuncMoveLinear *mover = Mover({{"speed", "5"}});
	EXPECT_EQ(mover->m_vecPosition2, Vector(100, 0, 0));
	// At speed 5 these 50 units would take 10 seconds. Slightly more than 0.1 s is run so the move
	// is sure to have ended.
	mover->ReceiveUse(m_pProbe, m_pProbe, USE_SET, 0.5f);
	RunFor(0.105f);
	EXPECT_EQ(mover->GetLocalOrigin(), Vector(50, 0, 0));
	mover->ReceiveUse(m_pProbe, m_pProbe, USE_SET, 3.0f);
	RunFor(0.105f);
	EXPECT_EQ(mover->GetLocalOrigin(), Vector(100, 0, 0)) << "values above 1 are lowered to 1";
	// Stopping at 50 was no end, so only the second move has reported.
	EXPECT_EQ(Received(), (std::vector<std::string>{"open"}));
	// A toggle with value 0 would send the mover back to its closed place if its value were taken.
	mover->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	RunFor(0.2f);
	EXPECT_EQ(mover->GetLocalOrigin(), Vector(100, 0, 0)) << "only use type set moves it";
}

TEST_F(MoveLinearTest, SetPositionMovesAtTheSpeedAndPastTheOpenPlaceWithoutOutput)
{
	CFuncMoveLinear *mover = Mover({{"speed", "100"}});
	Input(mover, "SetPosition", Float(0.5f));
	RunFor(0.25f);
	// The tolerance of 1.6 units is 0.016 s of travel at this speed, leaving room for the clock
	// moving in steps.
	EXPECT_NEAR(mover->GetLocalOrigin().x, 25.0f, 1.6f) << "100 units a second";
	RunFor(0.3f);
	EXPECT_EQ(mover->GetLocalOrigin(), Vector(50, 0, 0));
	// From 50 to 150 is 100 units, one second at this speed. The move passes the open place at 100
	// without stopping or reporting.
	Input(mover, "SetPosition", Float(1.5f));
	RunFor(1.1f);
	EXPECT_EQ(mover->GetLocalOrigin(), Vector(150, 0, 0)) << "not clamped: half a travel past the open place";
	EXPECT_TRUE(Received().empty()) << "no end reached";
	Input(mover, "Close");
	// 150 units take 1.5 s. The way back crosses the open place too, and still only "closed" is
	// reported.
	RunFor(1.6f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"closed"}));
}

TEST_F(MoveLinearTest, SecondOpenWhileMovingRestartsWithoutRestartingTheStartSound)
{
	CFuncMoveLinear *mover = Mover({{"speed", "100"}, {"StartSound", "Mover.Start"}, {"StopSound", "Mover.Stop"}});
	// Drops whatever was noted while the mover was made, so the counts below belong to the two
	// Opens alone.
	m_Engine.ClearSounds();
	Input(mover, "Open");
	RunFor(0.3f);
	// Sent about 30 units into the move. The two Opens together may start the start sound once and
	// silence the stop sound once.
	Input(mover, "Open");
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "start.wav");
	ASSERT_EQ(m_Engine.SoundsStopped().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsStopped()[0].wave, "stop.wav");
	// About 70 units are left, so arrival comes after 0.7 s and the stop sound near 0.8 s, within
	// the second that is run.
	RunFor(1.0f);
	EXPECT_EQ(mover->GetLocalOrigin(), Vector(100, 0, 0));
	EXPECT_EQ(m_Engine.SoundsEmitted().back().wave, "stop.wav") << "0.1 s after arriving";
	EXPECT_EQ(Received(), (std::vector<std::string>{"open"}));
}

TEST_F(MoveLinearTest, StartPositionOnePlacesTheBrushAtItsOpenPlace)
{
	CFuncMoveLinear *mover = Mover({{"StartPosition", "1"}, {"MoveDistance", "40"}, {"movedir", "0 90 0"}});
	// The place where the brush was made becomes the open place, so the closed place lies a full
	// 40 units back against the direction (yaw 90, along +y).
	EXPECT_EQ(mover->m_vecPosition2, Vector(0, 0, 0));
	// Compared with a tolerance because a direction worked out from an angle of 90 degrees need
	// not be exact.
	EXPECT_NEAR(mover->m_vecPosition1.y, -40.0f, 1e-4f);
	// The mover already stands at its open place, so Open must not report an arrival.
	Input(mover, "Open");
	RunFor(0.1f);
	EXPECT_TRUE(Received().empty()) << "already open";
	Input(mover, "Close");
	RunFor(1.0f);
	EXPECT_NEAR(mover->GetLocalOrigin().y, -40.0f, 1e-4f);
}
