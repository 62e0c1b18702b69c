// The track train: the throttle's quarter steps (and a maximum below 1), the
// speed inputs, blended node speeds, dead ends in both directions, the pass
// order round a loop, reversing, stop and resume, the controls box and
// blockers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "tier1/angles.h"
#include "trainfixture.h"

namespace
{
// Drives track trains along small path_track layouts and compares speed, position, current node
// and reported passes with worked values. A test lays the track first, then makes the train by the
// name of its first node, sends uses or inputs and lets time run. Received() hands over the pass
// reports since its last call, so tests call it early to drop those from placing the train. Time
// moves on only through RunFor, so a speed read right after an input shows the input's own effect,
// before the train has moved.
class TrackTrainTest : public TrainTest
{
protected:
	// A straight track far longer than any test drives either way; trains
	// start in its middle, at s1.
	std::vector<CPathTrack *> Straight()
	{
		return Track(
			{{"s0", "s1", Vector(-10000, 0, 0)}, {"s1", "s2", Vector(0, 0, 0)}, {"s2", nullptr, Vector(10000, 0, 0)}});
	}
	// The probe is both activator and caller, and USE_SET is the use type that the throttle
	// answers to.
	void Use(CBaseEntity *train, float value) { train->ReceiveUse(m_pProbe, m_pProbe, USE_SET, value); }
};
} // namespace

TEST_F(TrackTrainTest, ThrottleStepsAQuarterOfTheMaximumAndHoldsAtFull)
{
	Straight();
	CFuncTrackTrain *train = Train("s1", {{"startspeed", "100"}});
	std::vector<float> speeds;
	// One use more than the four quarters of 100, so the last one shows the speed held at the
	// maximum.
	for (int use = 0; use < 5; ++use)
	{
		Use(train, 1.0f);
		speeds.push_back(train->m_flSpeed);
	}
	EXPECT_EQ(speeds, (std::vector<float>{25, 50, 75, 100, 100}));
	EXPECT_EQ(train->TrainMaxSpeed(), 100.0f);
	train->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 1.0f);
	EXPECT_EQ(train->m_flSpeed, 100.0f) << "only use type set is a throttle";
}

TEST_F(TrackTrainTest, ThrottleBackwardForwardOnlyAndBelowOneMaximum)
{
	// From rest, one use of -1 gives -100 / 4 = -25 and turns the train backward. With the
	// forward-only flag the same use leaves it at 0 and still facing forward.
	struct Case
	{
		const char *startspeed;
		int spawnflags;
		float use, speed;
		bool forward;
	} cases[] = {
		{"100", 0, -1.0f, -25.0f, false},
		{"100", SF_TRACKTRAIN_FORWARDONLY, -1.0f, 0.0f, true},
		// No quarter steps below 1: the throttle stops the train.
		{"0.5", 0, 1.0f, 0.0f, true},
		{"-3", 0, 1.0f, 0.0f, true},
	};
	Straight();
	int index = 0;
	for (const Case &c : cases)
	{
		// The trains of earlier cases stay in the world, so each gets its own name, t0 to t3.
		const std::string name = "t" + std::to_string(index++);
		CFuncTrackTrain *train =
			Train("s1", {{"startspeed", c.startspeed}, {"spawnflags", std::to_string(c.spawnflags)}},
				"func_tracktrain", name.c_str());
		Use(train, c.use);
		EXPECT_EQ(train->m_flSpeed, c.speed) << c.startspeed << " flags " << c.spawnflags;
		EXPECT_EQ(train->IsMovingForward(), c.forward) << c.startspeed << " flags " << c.spawnflags;
	}
}

TEST_F(TrackTrainTest, SpeedInputsClampToTheMaximum)
{
	// SetSpeedReal takes units per second, the other two a fraction of the maximum 200: 0.5 gives
	// 100, and 3 is cut to 1 and gives 200. Only SetSpeedDir keeps the sign, so -0.25 gives -50,
	// while SetSpeedReal turns -5 into 0.
	struct Case
	{
		const char *input;
		float value, speed;
	} cases[] = {
		{"SetSpeedReal", 500.0f, 200.0f},
		{"SetSpeedReal", -5.0f, 0.0f},
		{"SetSpeed", 0.5f, 100.0f},
		{"SetSpeed", 3.0f, 200.0f},
		{"SetSpeedDir", -0.25f, -50.0f},
		{"SetSpeedDir", 2.0f, 200.0f},
	};
	Straight();
	CFuncTrackTrain *train = Train("s1", {{"startspeed", "200"}});
	for (const Case &c : cases)
	{
		// One train serves all cases, and a SetSpeedDir case can leave it running backward.
		// Stopping, turning it forward and stopping again gives each case the same start.
		Input(train, "Stop");
		Input(train, "SetSpeedDir", Float(1.0f)); // forward again
		Input(train, "Stop");
		Input(train, c.input, Float(c.value));
		EXPECT_EQ(train->m_flSpeed, c.speed) << c.input << " " << c.value;
	}
	variant_t text;
	text.AssignString("fast");
	Input(train, "SetSpeedReal", text);
	EXPECT_EQ(train->m_flSpeed, 0.0f) << "a parameter that is not a number counts as 0";
}

TEST_F(TrackTrainTest, LinearVelocityBlendGivesTheMeanOfTheNodeSpeedsHalfWay)
{
	// Node a asks for 100 and node b, 200 units on, for 300, so the speed rises by 1 per unit and
	// is 200 at x 100.
	Track({{"a", "b", Vector(0, 0, 0), 100.0f}, {"b", "c", Vector(200, 0, 0), 300.0f}, {"c", nullptr, Vector(400, 0, 0)}});
	CFuncTrackTrain *train = Train("a", {{"startspeed", "300"}, {"velocitytype", "1"}});
	Input(train, "SetSpeedReal", Float(100.0f));
	// Stops at the first tick at or past x 100; the limit of 400 ticks ends the test if the train
	// never gets there. The overshoot of that tick is what the tolerances below allow for, in
	// distance and, at 1 per unit, in speed.
	for (int tick = 0; tick < 400 && train->GetLocalOrigin().x < 100.0f; ++tick)
		RunFor(kTick);
	EXPECT_NEAR(train->GetLocalOrigin().x, 100.0f, 5.0f);
	EXPECT_NEAR(train->m_flSpeed, 200.0f, 6.0f);
}

TEST_F(TrackTrainTest, ADeadEndIsReachedAtTheFormerSpeedThenItsNodeIsPassed)
{
	// The track is 30 units long, so at 60 the end is 0.5 s away. The first case runs forward from
	// a to b, the second backward from b to a.
	struct Case
	{
		const char *start;
		float speed;
		float endX;
		const char *last;
	} cases[] = {{"a", 60.0f, 30.0f, "b"}, {"b", -60.0f, 0.0f, "a"}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.start);
		const std::string a = std::string("a"), b = std::string("b");
		std::vector<CPathTrack *> nodes = Track({{"a", "b", Vector(0, 0, 0)}, {"b", nullptr, Vector(30, 0, 0)}});
		CFuncTrackTrain *train = Train(c.start, {{"startspeed", "60"}});
		// Drops the reports from placing the train, so that those read later belong to the run.
		Received();
		// The input takes a fraction of the maximum 60, so this is 1 or -1.
		Input(train, "SetSpeedDir", Float(c.speed / 60.0f));
		RunFor(0.42f);
		EXPECT_GT(std::fabs(train->GetLocalOrigin().x - c.endX), 1.0f) << "not there before 0.5 s";
		// 0.52 s in all, just past the 0.5 s the way takes.
		RunFor(0.1f);
		EXPECT_NEAR(train->GetLocalOrigin().x, c.endX, 1e-3f);
		EXPECT_EQ(train->m_flSpeed, 0.0f);
		// The speed is 0 by now, but the signed speed of the approach is kept here, -60 in the
		// backward case.
		EXPECT_EQ(train->m_oldSpeed, c.speed);
		EXPECT_EQ(train->GetLocalVelocity(), Vector(0, 0, 0));
		const std::vector<std::string> passed = Received();
		// back() on an empty vector is undefined, so the test has to end here if nothing was
		// passed.
		ASSERT_FALSE(passed.empty());
		EXPECT_EQ(passed.back(), c.last);
		// The next case uses the names a and b again; without this its train could be placed on
		// the old nodes.
		for (CBaseEntity *entity : {static_cast<CBaseEntity *>(train), static_cast<CBaseEntity *>(nodes[0]),
				 static_cast<CBaseEntity *>(nodes[1])})
		{
			entity->MakeDormant();
			entity->RemoveMe();
		}
	}
}

TEST_F(TrackTrainTest, RoundALoopEachNodeIsPassedInOrderTwoSecondsApart)
{
	Loop();
	CFuncTrackTrain *train = Train("a", {{"speed", "100"}, {"startspeed", "200"}});
	EXPECT_EQ(Received(), (std::vector<std::string>{"a"})) << "placed at the first node";
	EXPECT_EQ(train->GetLocalOrigin(), Vector(0, 0, 0));
	std::vector<std::pair<std::string, float>> passes;
	const float start = Now();
	// Passes are due at about 2, 4, 6 and 8 s, so 8.3 s takes in four and ends well before a
	// fifth. Reading the reports after each tick dates a pass to within one tick.
	for (int tick = 0; tick < TimeToTick(8.3f); ++tick)
	{
		RunFor(kTick);
		for (const std::string &name : Received())
			passes.push_back({name, Now() - start});
	}
	// The loop below indexes four entries, so any other count must end the test here.
	ASSERT_EQ(passes.size(), 4u);
	const char *order[] = {"b", "c", "d", "a"};
	// Passed when the look-ahead (0.1 s) reaches the node, after 0.1 s of
	// waiting at the start; the train cuts each corner by a few units.
	EXPECT_NEAR(passes[0].second, 2.0f, 0.02f);
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(passes[i].first, order[i]);
		if (i > 0)
		{
			EXPECT_NEAR(passes[i].second - passes[i - 1].second, 2.0f, 0.1f);
		}
	}
	// The difference is wrapped, so a yaw of 359 counts as 1 degree from 0 and not as 359.
	EXPECT_NEAR(AngleDifference180(train->GetLocalAngles().y, 0.0f), 0.0f, 3.0f) << "facing b again";
}

TEST_F(TrackTrainTest, ReverseStepsTheCurrentNodeAndRunsTheOtherWay)
{
	std::vector<CPathTrack *> nodes = Loop();
	CFuncTrackTrain *train = Train("a", {{"startspeed", "50"}});
	Input(train, "StartForward");
	RunFor(0.5f);
	ASSERT_EQ(train->CurrentPath(), nodes[0]);
	// Taken on the way from a to b; after reversing, the train must fall behind this x.
	const float x = train->GetLocalOrigin().x;
	Input(train, "Reverse");
	EXPECT_EQ(train->CurrentPath(), nodes[1]) << "the segment now begins at its far end";
	EXPECT_EQ(train->m_flSpeed, -50.0f);
	RunFor(0.3f);
	EXPECT_LT(train->GetLocalOrigin().x, x);
}

TEST_F(TrackTrainTest, ResumeTakesTheSpeedAtTheLastHalt)
{
	Straight();
	CFuncTrackTrain *train = Train("s1", {{"startspeed", "80"}});
	// 40 differs from the maximum of 80, so Resume can't pass by simply going to full speed.
	Input(train, "SetSpeedReal", Float(40.0f));
	Input(train, "Stop");
	EXPECT_EQ(train->m_flSpeed, 0.0f);
	Input(train, "Resume");
	EXPECT_EQ(train->m_flSpeed, 40.0f);
	RunFor(0.5f);
	// 0.5 s at 40 is 20 units at most; asking for 10 leaves room for the wait before the train
	// sets off.
	EXPECT_GT(train->GetLocalOrigin().x, 10.0f);

	// Toggle halts a running train by way of a speed of 0, which overwrites the 40 that Stop had
	// kept. The Resume after it therefore brings back 0 and the train stays put.
	Input(train, "Toggle");
	EXPECT_EQ(train->m_flSpeed, 0.0f);
	const Vector stopped = train->GetLocalOrigin();
	Input(train, "Resume");
	RunFor(0.5f);
	EXPECT_EQ(train->m_flSpeed, 0.0f) << "a stop through a speed of 0 records 0";
	EXPECT_EQ(train->GetLocalOrigin(), stopped);
}

TEST_F(TrackTrainTest, ControlsBoxIsTheTrainsBoxRaisedAndTurnedWithIt)
{
	Track({{"a", "b", Vector(0, 0, 0)}, {"b", nullptr, Vector(0, 500, 0)}}); // faces yaw 90
	CFuncTrackTrain *train = Train("a", {{"wheels", "50"}});
	ASSERT_NEAR(train->GetLocalAngles().y, 90.0f, 1e-3f) << "facing its front point on the track";
	// The track runs along y, so the box is turned by 90 degrees and "ahead" is +y. Between them
	// the places put the front between 10 and 20 and the raised top between 100 and 110.
	struct Case
	{
		Vector place;
		bool controls;
	} cases[] = {
		{Vector(0, 10, 100), true},    // 10 ahead, inside the raised top
		{Vector(-10, 0, 50), true},    // 10 to the right
		{Vector(0, 20, 50), false},    // beyond the front
		{Vector(0, 0, 110), false},    // above the raised top
	};
	for (const Case &c : cases)
	{
		m_pProbe->AssignLocalOrigin(c.place);
		EXPECT_EQ(train->IsControlledBy(m_pProbe), c.controls) << c.place.x << " " << c.place.y << " " << c.place.z;
	}
	m_pProbe->AssignLocalOrigin(Vector(0, 0, 10));
	train->m_spawnflags |= SF_TRACKTRAIN_NOCONTROL;
	EXPECT_FALSE(train->IsControlledBy(m_pProbe));
}

TEST_F(TrackTrainTest, AWrongOrMissingTargetLeavesTheTrainWithoutAPath)
{
	CSpewCapture spew;
	// The name resolves, but to an entity that is no path_track. This sets the wrong target apart
	// from the missing one, which has its own message.
	IoTest::Make<CIoTestEntity>("info_target", "nowhere");
	CFuncTrackTrain *wrong = Train("nowhere", {}, "func_tracktrain", "wrong");
	CFuncTrackTrain *none = Train(nullptr, {}, "func_tracktrain", "none");
	EXPECT_TRUE(spew.Contains("func_track_train must be on a path of path_track\n"));
	EXPECT_TRUE(spew.Contains("FuncTrackTrain 'none' has no target.\n"));
	for (CFuncTrackTrain *train : {wrong, none})
	{
		EXPECT_EQ(train->CurrentPath(), nullptr);
		// The input alone does not settle the speed: the train has to run for a moment to notice
		// that it has no path and stop.
		Input(train, "SetSpeedReal", Float(50.0f));
		RunFor(0.2f);
		EXPECT_EQ(train->m_flSpeed, 0.0f) << "a lost path stops the train";
		EXPECT_EQ(train->GetLocalOrigin(), Vector(0, 0, 0));
	}
}

TEST_F(TrackTrainTest, ABlockerIsPushedAwayAtTheDamageSpeedAndARiderLifted)
{
	Straight();
	CFuncTrackTrain *train = Train("s1", {{"dmg", "30"}});
	// The probe stands 40 to the side of a resting train, so away from it is +y, and the push is
	// the "dmg" value of 30.
	m_pProbe->AssignLocalOrigin(Vector(0, 40, 0));
	train->HandleBlocked(m_pProbe);
	EXPECT_NEAR(m_pProbe->CurrentAbsVelocity().y, 30.0f, 1e-4f);
	EXPECT_NEAR(m_pProbe->CurrentAbsVelocity().x, 0.0f, 1e-4f);

	Input(train, "SetSpeedReal", Float(80.0f));
	// Clears the push from the first part, so that only the lift is measured.
	m_pProbe->SetAbsoluteVelocity(Vector(0, 0, 0));
	// Standing on the train is what makes the probe a rider: it is lifted straight up at min(80,
	// 50) = 50 and not pushed aside.
	m_pProbe->AssignGroundEntity(train);
	train->HandleBlocked(m_pProbe);
	EXPECT_EQ(m_pProbe->CurrentAbsVelocity(), Vector(0, 0, 50)) << "a rider gets |speed| up to 50";
	m_pProbe->AssignGroundEntity(nullptr);
}

TEST_F(TrackTrainTest, AfterARestoreWithoutANodeTheNearestNodeWithinReachIsTaken)
{
	std::vector<CPathTrack *> nodes = Straight();
	CFuncTrackTrain *train = Train("s1", {{"startspeed", "100"}});
	train->SetCurrentPath(nullptr);
	// 400 from s1 but 9600 from s0. The node is looked up by the next tick, hence the RunFor after
	// the restore.
	train->AssignLocalOrigin(Vector(-400, 0, 0));
	train->AfterRestore();
	RunFor(kTick);
	EXPECT_EQ(train->CurrentPath(), nodes[1]) << "s0 lies beyond 1024 units; s1 is within reach";

	CSpewCapture spew;
	train->SetCurrentPath(nullptr);
	// s0 and s1 are both about 5831 away and s2 is further still, so no node is within 1024.
	train->AssignLocalOrigin(Vector(-5000, 3000, 0));
	train->AfterRestore();
	RunFor(kTick);
	EXPECT_EQ(train->CurrentPath(), nullptr);
	EXPECT_TRUE(spew.Contains("Can't find a nearby track !!!\n"));
}

TEST_F(TrackTrainTest, MoveSoundsStartRetuneWithSpeedAndStopWithTheTrain)
{
	m_Engine.AddSoundScript("Train.Move", {"train/move.wav"});
	m_Engine.AddSoundScript("Train.Start", {"train/start.wav"});
	m_Engine.AddSoundScript("Train.Stop", {"train/stop.wav"});
	Straight();
	// Pitch follows speed / maximum (flag 0x100): from 60 at rest to 200 at
	// full speed. "volume" is read in tenths.
	CFuncTrackTrain *train = Train("s1",
		{{"startspeed", "400"}, {"MoveSound", "Train.Move"}, {"StartSound", "Train.Start"}, {"StopSound", "Train.Stop"},
			{"volume", "5"}, {"spawnflags", "256"}});
	EXPECT_FLOAT_EQ(train->m_flVolume, 0.5f);
	// Drops whatever was recorded while the train was made, so that the counts below start at 0.
	m_Engine.ClearSounds();
	// Leaving rest plays the start sound once and then begins the move sound, in that order.
	Input(train, "SetSpeedReal", Float(200.0f));
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 2u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "train/start.wav");
	EXPECT_EQ(m_Engine.SoundsEmitted()[1].wave, "train/move.wav");
	EXPECT_TRUE(m_Engine.SoundsEmitted()[1].hasOrigin) << "from the train's centre";

	RunFor(kTick);
	// This refers to an entry in the engine's own list, so it must be read before the next input
	// adds to that list.
	const auto &half = m_Engine.SoundsEmitted().back();
	EXPECT_EQ(half.wave, "train/move.wav");
	// 200 of 400 is half the maximum: 60 + 0.5 * (200 - 60) = 130.
	EXPECT_EQ(half.pitch, 130) << "half speed: half way from 60 to 200";
	EXPECT_TRUE(half.flags & 2) << "a change of pitch";
	Input(train, "SetSpeedReal", Float(400.0f));
	EXPECT_EQ(m_Engine.SoundsEmitted().back().pitch, 200);

	m_Engine.ClearSounds();
	Input(train, "Stop");
	ASSERT_EQ(m_Engine.SoundsStopped().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsStopped()[0].wave, "train/move.wav");
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "train/stop.wav");
	// The list was not cleared after the first Stop, so a size still at 1 means the second one
	// added nothing.
	Input(train, "Stop");
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "stopped once";
}
