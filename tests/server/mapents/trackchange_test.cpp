// Track changers and train controls: how a changer weighs up its train
// (blocked, carried, left behind) by distance, the carried train's swing and
// new node, turning in place, the enabled branches, the automatic changer's
// flips, and the controls' box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/mapents/trackchange.h"
#include "spewcapture.h"
#include "trainfixture.h"

namespace
{
// Builds small rail scenes in which a changer joins an upper and a lower chain of nodes, works the
// changer, and reads back where it, the train and the nodes end up. Build() does the shared work:
// it lays both chains, puts the train on the upper one, spawns the changer and runs the clock
// until names are resolved. A test then weighs the train directly or sends a use, and runs on for
// about a second so that the move can finish before the state is read.
class TrackChangeTest : public TrainTest
{
protected:
	void SetUp() override
	{
		TrainTest::SetUp();
		// A slab 128 units square whose top face lies at z 0, the height of the upper chain.
		m_ChangerModel = BrushModel(Vector(-64, -64, -8), Vector(64, 64, 0));
		m_Engine.AddSoundScript("FuncTrackChange.Blocking", {"changer/blocked.wav"});
	}

	struct Scene
	{
		CFuncTrackChange *changer;
		CFuncTrackTrain *train;
		std::vector<CPathTrack *> top, bottom;
	};
	// A top chain along x through the changer's origin, a bottom chain along
	// y 100 below, and a standing train of length 100 placed at the top
	// chain's first node, "distance" before the changer. Names get the
	// suffix, so that several scenes can stand at once.
	template <class T = CFuncTrackChange>
	Scene Build(float distance, int spawnflags = 0, const char *classname = "func_trackchange", int suffix = 0)
	{
		const std::string s = std::to_string(suffix);
		auto n = [&](const char *base) { return std::string(base) + s; };
		// The strings must outlive both Track() calls, because a NodeSpec holds bare pointers into
		// them.
		const std::string t1 = n("t1"), t2 = n("t2"), t3 = n("t3"), b1 = n("b1"), b2 = n("b2"), b3 = n("b3");
		Scene scene;
		scene.top = Track({{t1.c_str(), t2.c_str(), Vector(-distance, 0, 0)}, {t2.c_str(), t3.c_str(), Vector(0, 0, 0)},
			{t3.c_str(), nullptr, Vector(300, 0, 0)}});
		scene.bottom = Track({{b1.c_str(), b2.c_str(), Vector(0, -200, -100)}, {b2.c_str(), b3.c_str(), Vector(0, 0, -100)},
			{b3.c_str(), nullptr, Vector(0, 200, -100)}});
		const std::string train = n("train"), changer = n("changer");
		// Train() runs one tick, so the train already stands on its first node when the changer is
		// spawned.
		scene.train = Train(t1.c_str(), {{"wheels", "100"}, {"startspeed", "100"}}, "func_tracktrain", train.c_str());
		scene.changer = Spawn<T>(classname, changer.c_str(),
			{{"toptrack", t2}, {"bottomtrack", b2}, {"train", train}, {"height", "100"}, {"rotation", "90"},
				{"spawnflags", std::to_string(spawnflags)}},
			m_ChangerModel);
		// The changer looks up its tracks and train during this run; the tests need that done
		// before they ask for TopTrack() or send a use.
		RunFor(2.0f + kTick);
		// Reading the probe's log empties it, so OnPass lines from the setup can't turn up in a
		// test.
		Received();
		return scene;
	}
	std::string m_ChangerModel;
};
} // namespace

TEST_F(TrackChangeTest, AStandingTrainBlocksNearbyIsCarriedOnItAndLeftBehindFarAway)
{
	struct Case
	{
		float distance;
		// The train is 100 long. At 80 it is close enough to ride along, at 260 far enough to be
		// ignored, and at 120 it is neither, so the changer refuses to move.
		int code;
	} cases[] = {{120.0f, TRAIN_BLOCKING}, {80.0f, TRAIN_FOLLOWING}, {260.0f, TRAIN_SAFE}};
	int suffix = 0;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.distance);
		// Earlier scenes stay in the world at the same place, so the suffix keeps the changer's
		// name lookups within its own scene.
		Scene scene = Build(c.distance, 0, "func_trackchange", suffix++);
		ASSERT_EQ(scene.changer->TopTrack(), scene.top[1]);
		EXPECT_EQ(scene.changer->EvaluateTrain(scene.top[1]), c.code);
		// Sounds of the setup and of earlier cases would spoil the count of one below.
		m_Engine.ClearSounds();
		scene.changer->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
		RunFor(1.0f);
		if (c.code == TRAIN_BLOCKING)
		{
			ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
			EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "changer/blocked.wav");
			EXPECT_EQ(scene.changer->m_toggle_state, TS_AT_TOP);
			continue;
		}
		EXPECT_EQ(scene.changer->m_toggle_state, TS_AT_BOTTOM);
		EXPECT_EQ(scene.changer->GetLocalAngles(), QAngle(0, 0, 0)) << "turned from 90 back to 0";
		EXPECT_TRUE(scene.top[1]->IsDisabled()) << "the left track closes";
		EXPECT_FALSE(scene.bottom[1]->IsDisabled());
		EXPECT_EQ(scene.changer->m_use, 1);
		if (c.code == TRAIN_SAFE)
		{
			EXPECT_EQ(scene.train->GetLocalOrigin(), Vector(-c.distance, 0, 0)) << "left where it stood";
			// A train left behind keeps its node on the upper chain as well as its place.
			EXPECT_EQ(scene.train->CurrentPath(), scene.top[0]);
			continue;
		}
		// Carried: swung a quarter turn back about the changer, 100 down.
		EXPECT_NEAR(scene.train->GetLocalOrigin().x, 0.0f, 2.0f);
		// The train stood at (-80, 0). A turn of -90 degrees about the origin takes it to (0, 80),
		// and the height of 100 takes z from 0 to -100.
		EXPECT_NEAR(scene.train->GetLocalOrigin().y, 80.0f, 2.0f);
		EXPECT_NEAR(scene.train->GetLocalOrigin().z, -100.0f, 1.0f);
		// From y 80 the node at y 0 is 80 units away and the one at y 200 is 120 away, so the
		// middle node wins.
		EXPECT_EQ(scene.train->CurrentPath(), scene.bottom[1]) << "the new chain's node nearest the train";
		EXPECT_EQ(scene.train->GetLocalVelocity(), Vector(0, 0, 0));
	}
}

TEST_F(TrackChangeTest, ARotateOnlyChangerTurnsInPlace)
{
	Scene scene = Build(260.0f, SF_TRACK_DONT_MOVE);
	EXPECT_EQ(scene.changer->m_vecPosition2, scene.changer->m_vecPosition1);
	scene.changer->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	// Looking after each of the 80 ticks (1.2 s) catches a changer that sinks and comes back up,
	// which a check at the end would miss.
	for (int tick = 0; tick < 80; ++tick)
	{
		RunFor(kTick);
		ASSERT_EQ(scene.changer->GetLocalOrigin().z, 0.0f);
	}
	EXPECT_EQ(scene.changer->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(scene.changer->GetLocalAngles(), QAngle(0, 0, 0));
}

TEST_F(TrackChangeTest, MissingTracksOrTrainAreReportedAndTheChangerHandlesNone)
{
	CSpewCapture spew;
	CFuncTrackChange *changer = Spawn<CFuncTrackChange>("func_trackchange", "lonely",
		{{"toptrack", "nowhere"}, {"bottomtrack", "nowhere"}, {"train", "nothing"}}, m_ChangerModel);
	// The failed lookup is reported during this run, so the capture has to be in place before it.
	RunFor(2.0f + kTick);
	EXPECT_TRUE(spew.Contains("Can't find top track for track change! nowhere\n"));
	EXPECT_EQ(changer->Train(), nullptr);
	changer->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	RunFor(1.0f);
	EXPECT_EQ(changer->m_toggle_state, TS_AT_BOTTOM) << "it moves, with no train to weigh";
}

TEST_F(TrackChangeTest, AnAutoChangerFlipsItsBranchOnlyWhenTheTrainIsNotOnTheNodeAfterIt)
{
	Scene scene = Build<CFuncTrackAuto>(260.0f, 0, "func_trackautochange");
	// The scene holds the base type; the cast is valid because Build() spawned this very class.
	CFuncTrackAuto *changer = static_cast<CFuncTrackAuto *>(scene.changer);
	EXPECT_EQ(changer->m_targetState, TS_AT_BOTTOM);
	EXPECT_FALSE(scene.bottom[2]->IsDisabled()) << "the branch after the bottom track is open";
	EXPECT_TRUE(scene.top[2]->IsDisabled());

	Input(changer, "Trigger"); // a button's toggle: the train is far away
	EXPECT_EQ(changer->m_targetState, TS_AT_TOP);
	EXPECT_FALSE(scene.top[2]->IsDisabled());
	EXPECT_TRUE(scene.bottom[2]->IsDisabled());

	// Puts the train on the node after the top track by hand, without driving it there. That alone
	// makes the next use a refusal.
	scene.train->SetCurrentPath(scene.top[2]);
	changer->ReceiveUse(nullptr, nullptr, USE_TOGGLE, 0.0f); // no activator: not a train
	EXPECT_EQ(changer->m_targetState, TS_AT_TOP) << "the train is on the node after the track";
	EXPECT_EQ(changer->m_toggle_state, TS_AT_TOP);
}

TEST_F(TrackChangeTest, AnAutoChangerUsedByItsTrainOnItCarriesItToItsTargetState)
{
	Scene scene = Build<CFuncTrackAuto>(80.0f, 0, "func_trackautochange");
	// With the train as activator the changer moves instead of flipping its branch. The target
	// state starts at the bottom, so that is where it goes.
	scene.changer->ReceiveUse(scene.train, scene.train, USE_TOGGLE, 0.0f);
	EXPECT_EQ(scene.changer->m_code, TRAIN_FOLLOWING);
	RunFor(1.0f);
	EXPECT_EQ(scene.changer->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(scene.train->CurrentPath(), scene.bottom[1]);
}

TEST_F(TrackChangeTest, TrainControlsGiveTheTrainTheirBox)
{
	Track({{"a", "b", Vector(0, 0, 0)}, {"b", nullptr, Vector(500, 0, 0)}});
	CFuncTrackTrain *train = Train("a");
	IoTest::Make<CIoTestEntity>("info_target", "train"); // same name, another class: skipped
	const std::string model = BrushModel(Vector(-8, -8, 0), Vector(8, 8, 16));
	CBaseEntity *controls = Spawn<CFuncTrainControls>("func_traincontrols", nullptr, {{"target", "train"}}, model);
	// The origin is set before the tick in which the controls find their train, since the box
	// handed over includes it: x runs from 10 - 8 = 2 to 10 + 8 = 18, z from 40 to 40 + 16 = 56.
	controls->AssignLocalOrigin(Vector(10, 0, 40));
	RunFor(kTick);
	EXPECT_EQ(train->m_controlMins, Vector(2, -8, 40));
	EXPECT_EQ(train->m_controlMaxs, Vector(18, 8, 56));
	EXPECT_TRUE(controls->m_fEffects & EF_NODRAW);

	CSpewCapture spew;
	Spawn<CFuncTrainControls>("func_traincontrols", nullptr, {{"target", "none"}}, model);
	RunFor(kTick);
	EXPECT_TRUE(spew.Contains("No train none\n"));
}
