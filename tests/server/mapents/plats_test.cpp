// Lifts and corner trains: travel from the brush height, the riding
// trigger's box, the call-up and return of a lift, toggle lifts, blockers,
// the rotating lift, and corner trains passing, waiting, stopping and
// resuming, also after their corner was removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/level/entitylist.h"
#include "server/mapents/pathtrack.h"
#include "server/mapents/plats.h"
#include "spewcapture.h"
#include "trainfixture.h"

namespace
{
// Fixture for the lift tests. Its 128 high model sets the travel of a lift without a height key:
// 128 - 8 = 120 units, which the run times in the tests are worked out from.
class PlatTest : public TrainTest
{
protected:
	void SetUp() override
	{
		TrainTest::SetUp();
		// 40 wide in x, 100 in y, 128 high.
		m_PlatModel = BrushModel(Vector(-20, -50, 0), Vector(20, 50, 128));
		// One wave for each script, so a test can tell movement from arrival by the wave name
		// alone.
		m_Engine.AddSoundScript("Plat.DefaultMoving", {"plat/move.wav"});
		m_Engine.AddSoundScript("Plat.DefaultArrive", {"plat/arrive.wav"});
	}
	// The name decides where the lift starts: nullptr gives one at the bottom, ready to be called,
	// while the named lifts of these tests wait at the top. T must match the class that classname
	// creates.
	template <class T = CFuncPlat>
	T *Lift(const char *name, Keys keys = {}, const char *classname = "func_plat")
	{
		T *lift = Spawn<T>(classname, name, keys, m_PlatModel);
		// The lift makes its trigger itself: removed with the test's entities.
		for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, "plat_trigger"); e;
			e = gEntList.FindEntityOfClass(e, "plat_trigger"))
		{
			// The walk also finds the triggers of earlier lifts, so each is forgotten before it is
			// tracked. Without that, the second Lift() call of a test would track the first lift's
			// trigger twice.
			m_Context.Forget(e);
			m_Context.Track(e);
		}
		return lift;
	}
	std::string m_PlatModel;
};

// Adds a straight path and a train on it. The tests build the corners first, because CornerTrain()
// activates the train at once and its place on the first corner is read right after.
class CornerTrainTest : public PlatTest
{
protected:
	// Corners 100 apart along x; each passes its name to the probe.
	std::vector<CBaseEntity *> Corners(const std::vector<std::pair<const char *, int>> &flagsByName, float wait)
	{
		std::vector<CBaseEntity *> made;
		for (size_t i = 0; i < flagsByName.size(); ++i)
		{
			Keys keys{{"OnPass", To(flagsByName[i].first)}, {"wait", std::to_string(wait)}};
			// Links the corners in list order and leaves the last one open: for c0, c1, c2, c0
			// targets c1, c1 targets c2, and c2 has no target, so the path ends there.
			if (i + 1 < flagsByName.size())
				keys.push_back({"target", flagsByName[i + 1].first});
			// Not simulated: a test may remove one.
			CBaseEntity *corner = IoTest::Make<CPathCorner>("path_corner", flagsByName[i].first);
			for (const auto &[key, value] : keys)
				corner->ApplyKeyValue(key.c_str(), value.c_str());
			corner->m_spawnflags = flagsByName[i].second;
			// Corner i stands at x = 100 * i. At speed 100 and without waits, a train is therefore
			// due at corner i after about i seconds.
			corner->AssignLocalOrigin(Vector(100.0f * static_cast<float>(i), 0, 0));
			made.push_back(corner);
		}
		return made;
	}
	CFuncTrain *CornerTrain(const char *name, const char *target, Keys keys = {})
	{
		keys.insert(keys.begin(), {"target", target});
		CFuncTrain *train = Spawn<CFuncTrain>("func_train", name, keys, m_TrainModel);
		// Activation is called by hand, after the target key is in place.
		train->ActivateOnLevelStart();
		return train;
	}
	// The x of the train's box centre (its box is centred at height 16).
	static float CentreX(CFuncTrain *train) { return train->GetLocalOrigin().x; }
};
} // namespace

TEST_F(PlatTest, AnUnnamedLiftStartsAtTheBottomItsHeightLessEightBelow)
{
	CFuncPlat *lift = Lift(nullptr);
	EXPECT_EQ(lift->m_vecPosition1, Vector(0, 0, 0));
	EXPECT_EQ(lift->m_vecPosition2, Vector(0, 0, -120)) << "collision height 128 less 8";
	EXPECT_EQ(lift->GetLocalOrigin(), Vector(0, 0, -120));
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
	// No speed or volume key was given, so these are the defaults. The 0.8 s climb in a later test
	// depends on this 150.
	EXPECT_EQ(lift->m_flSpeed, 150.0f);
	EXPECT_FLOAT_EQ(lift->m_volume, 0.85f);

	CFuncPlat *keyed = Lift("keyed", {{"height", "40"}});
	// A height key is taken as it is, without the 8 units off: 40 gives -40, not -32.
	EXPECT_EQ(keyed->m_vecPosition2, Vector(0, 0, -40));
	EXPECT_EQ(keyed->m_toggle_state, TS_AT_TOP) << "a named lift waits at the top";
}

TEST_F(PlatTest, TheRidingTriggerIsOneUnitWideOnANarrowAxisAndSpansTheTravel)
{
	CFuncPlat *lift = Lift(nullptr);
	CBaseEntity *trigger = gEntList.FindEntityOfClass(nullptr, "plat_trigger");
	ASSERT_NE(trigger, nullptr);
	EXPECT_EQ(trigger->GetLocalOrigin(), Vector(0, 0, 0)) << "at the lift's placed (top) origin";
	// The box is relative to the trigger's origin. In y it is the lift's -50 to 50 with 25 added
	// at both ends, so -25 to 75. In x the lift is only 40 wide, so the box is one unit from the
	// centre, 0 to 1. In z it ends 8 above the lift's 128, at 136, and is 128 high, the travel of
	// 120 plus 8, so it begins at 8.
	EXPECT_EQ(trigger->CollisionProp()->BoxMins(), Vector(0, -25, 8));
	EXPECT_EQ(trigger->CollisionProp()->BoxMaxs(), Vector(1, 75, 136));
	EXPECT_TRUE(trigger->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
	EXPECT_TRUE(trigger->GetCapabilityFlags() & FCAP_DONT_SAVE);

	Lift("toggle", {{"spawnflags", "1"}});
	// The first lift's trigger still stands, so a count of one means that the second lift added
	// none.
	int triggers = 0;
	for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, "plat_trigger"); e;
		e = gEntList.FindEntityOfClass(e, "plat_trigger"))
		++triggers;
	EXPECT_EQ(triggers, 1) << "a toggle lift has none";
	(void)lift;
}

TEST_F(PlatTest, APlayerCallsTheLiftUpItReturnsAndEachTouchAtTheTopHoldsIt)
{
	CFuncPlat *lift = Lift(nullptr);
	CPlatTrigger *trigger = dynamic_cast<CPlatTrigger *>(gEntList.FindEntityOfClass(nullptr, "plat_trigger"));
	ASSERT_NE(trigger, nullptr);
	trigger->HandleTouch(m_pProbe);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM) << "only living players call it";

	CBasePlayer *player = Player(1);
	trigger->HandleTouch(player);
	EXPECT_EQ(lift->m_toggle_state, TS_GOING_UP);
	// The climb takes 120 / 150 = 0.8 s; the extra tick leaves room for the arrival to be handled.
	RunFor(0.8f + kTick);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_TOP) << "120 units at 150";
	EXPECT_EQ(lift->GetLocalOrigin(), Vector(0, 0, 0));

	RunFor(2.5f);
	// This touch moves the return to 1 s from now: the lift still stands 0.9 s later and is on its
	// way down 1.1 s later.
	trigger->HandleTouch(player);
	RunFor(0.9f);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_TOP) << "held 1 s from the touch";
	RunFor(0.2f);
	EXPECT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
	// The descent also takes 0.8 s and has already begun, so 0.9 s is enough to finish it.
	RunFor(0.9f);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
	player->m_lifeState = 2;
	trigger->HandleTouch(player);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM) << "a dead player does not call it";
}

TEST_F(PlatTest, AToggleLiftMovesOnlyWhenUsedAndStaysWhereItArrives)
{
	CFuncPlat *lift = Lift("toggle", {{"spawnflags", "1"}, {"speed", "240"}});
	// Drops the sounds made so far, so that front() below is the first sound of this movement.
	m_Engine.ClearSounds();
	lift->ReceiveUse(m_pProbe, m_pProbe, USE_OFF, 0.0f);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_TOP) << "off at the top: no change";
	lift->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	EXPECT_EQ(lift->m_toggle_state, TS_GOING_DOWN);
	// At speed 240 the 120 units take 0.5 s.
	RunFor(0.5f + kTick);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
	RunFor(4.0f);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM) << "no automatic return";
	// front() and back() need a list that is not empty, hence the assertion. Only the first and
	// the last sound are checked, not what lies between.
	ASSERT_FALSE(m_Engine.SoundsEmitted().empty());
	EXPECT_EQ(m_Engine.SoundsEmitted().front().wave, "plat/move.wav");
	EXPECT_EQ(m_Engine.SoundsEmitted().back().wave, "plat/arrive.wav");

	Input(lift, "GoDown");
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM) << "GoDown acts only at the top";
	Input(lift, "Toggle");
	EXPECT_EQ(lift->m_toggle_state, TS_GOING_UP);
}

// A level that ends while a lift moves: the lift is removed, then freed; its
// movement sound stops at the removal, and nothing resolves its handle while
// it is freed.
TEST_F(PlatTest, ALiftRemovedWhileItMovesStopsItsSoundWithoutReadingAHandleAsItIsFreed)
{
	CFuncPlat *lift = Lift("lift");
	Input(lift, "GoDown");
	RunFor(0.1f);
	// The lift must be moving with its sound playing here, or the removal below would have nothing
	// to stop.
	ASSERT_NE(lift->m_pMovementSound, nullptr);
	// Read now, because the lift must not be touched once it is removed.
	const int index = lift->EntityIndex();
	const size_t stopsBefore = m_Engine.SoundsStopped().size();
	CSpewCapture spew;
	m_Context.RemoveListedEntities();
	EXPECT_EQ(spew.Text().find("in destructor"), std::string::npos) << spew.Text();
	// Exactly one more stop: a sound left running or stopped twice would both fail.
	ASSERT_EQ(m_Engine.SoundsStopped().size(), stopsBefore + 1);
	EXPECT_EQ(m_Engine.SoundsStopped().back().entityIndex, index);
	EXPECT_EQ(m_Engine.SoundsStopped().back().wave, "plat/move.wav");
}

TEST_F(PlatTest, ABlockedLiftHurtsTheBlockerAndTurnsBack)
{
	CFuncPlat *lift = Lift("lift");
	CBasePlayer *player = Player(1);
	Input(lift, "GoDown");
	// In 0.3 s the lift sinks about 45 units, so it is well between its ends when it is blocked.
	RunFor(0.3f);
	lift->HandleBlocked(player);
	EXPECT_EQ(player->m_iHealth, 99);
	EXPECT_EQ(lift->m_toggle_state, TS_GOING_UP);
	// The way back is as long as the way down so far, about 0.3 s, so 0.5 s is enough to reach the
	// top.
	RunFor(0.5f);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_TOP);
}

TEST_F(PlatTest, ARotatingLiftTurnsInTimeWithItsClimb)
{
	CFuncPlatRot *lift = Lift<CFuncPlatRot>("rot", {{"rotation", "90"}, {"speed", "120"}}, "func_platrot");
	// m_start is the angle at the bottom and m_end the angle at the top, so going down turns from
	// 90 back to 0.
	EXPECT_EQ(lift->m_start, QAngle(0, 0, 0));
	EXPECT_EQ(lift->m_end, QAngle(0, 90, 0));
	EXPECT_EQ(lift->GetLocalAngles(), QAngle(0, 90, 0)) << "a named lift starts at the top, turned";
	Input(lift, "GoDown");
	RunFor(0.5f);
	// The 120 units at speed 120 take 1 s, so the lift turns 90 degrees a second and has 45 left
	// after 0.5 s. The tolerance of 1.5 degrees allows for about 0.017 s of difference.
	EXPECT_NEAR(lift->GetLocalAngles().y, 45.0f, 1.5f) << "half the turn at half the travel";
	RunFor(0.5f + kTick);
	EXPECT_EQ(lift->m_toggle_state, TS_AT_BOTTOM);
	// Compared exactly: on arrival the angles must be the end angles themselves, without a
	// remainder from the steps, and the turning speed must be zero or the lift would go on
	// turning.
	EXPECT_EQ(lift->GetLocalAngles(), QAngle(0, 0, 0));
	EXPECT_EQ(lift->m_vecAngVelocity, QAngle(0, 0, 0));
}

TEST_F(CornerTrainTest, CornersWithoutWaitArePassedAndAWaitForTriggerCornerHolds)
{
	Corners({{"c0", 0}, {"c1", 0}, {"c2", SF_CORNER_WAITFORTRIG}, {"c3", 0}}, 0.0f);
	CFuncTrain *train = CornerTrain(nullptr, "c0", {{"speed", "200"}});
	EXPECT_EQ(CentreX(train), 0.0f) << "its box centre on the first corner";
	// At speed 200 each 100 units take 0.5 s: c1 at about 0.5 s and c2 at about 1 s. The first
	// corner, c0, is missing from the list below because the train is placed on it and does not
	// pass it.
	RunFor(1.2f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"c1", "c2"}));
	EXPECT_EQ(CentreX(train), 200.0f);
	EXPECT_TRUE(train->IsWaiting());
	RunFor(1.0f);
	EXPECT_EQ(CentreX(train), 200.0f) << "held until started";
	Input(train, "Start");
	RunFor(0.6f);
	// Received() hands over only what came since the last call, so c1 and c2 are not listed again.
	EXPECT_EQ(Received(), (std::vector<std::string>{"c3"}));
	EXPECT_EQ(CentreX(train), 300.0f);
}

TEST_F(CornerTrainTest, StopWhileMovingThenStartGoesOnToTheSameCorner)
{
	Corners({{"c0", 0}, {"c1", 0}, {"c2", 0}}, 1.0f);
	CFuncTrain *train = CornerTrain(nullptr, "c0", {{"speed", "100"}});
	RunFor(0.6f);
	Input(train, "Stop");
	// Kept to show that the train does not creep while stopped. The bound of 30 is loose, since
	// only a place between the corners matters.
	const float x = CentreX(train);
	EXPECT_GT(x, 30.0f);
	RunFor(1.0f);
	EXPECT_EQ(CentreX(train), x) << "stopped between corners";
	EXPECT_TRUE(Received().empty());
	Input(train, "Start");
	// Less than 70 units are left, so c1 is reached within 0.7 s. The corner's wait of 1 s then
	// keeps the train there, which is why x can be exactly 100 below.
	RunFor(1.0f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"c1"}));
	EXPECT_EQ(CentreX(train), 100.0f);
}

TEST_F(CornerTrainTest, ARemovedCornerIsNotPassedAndTheTrainGoesOn)
{
	std::vector<CBaseEntity *> corners = Corners({{"c0", 0}, {"c1", 0}, {"c2", 0}}, 0.0f);
	CFuncTrain *train = CornerTrain(nullptr, "c0", {{"speed", "100"}});
	RunFor(0.5f);
	// RemoveMe() only marks the corner; the clean-up deletes it, so the train is on its way to a
	// corner that no longer exists.
	corners[1]->RemoveMe();
	gEntList.CleanupDeleteList();
	// By 1.2 s the train has reached the place where c1 stood, at x = 100.
	RunFor(0.7f);
	EXPECT_TRUE(Received().empty()) << "nothing to pass";
	RunFor(1.0f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"c2"}));
	EXPECT_EQ(CentreX(train), 200.0f);
}

TEST_F(CornerTrainTest, TeleportCornersWithoutWaitInALoopDoNotRecurseWithoutEnd)
{
	// Made without Corners(), which leaves its last corner open and cannot build a loop. p leads
	// to q and q back to p.
	Spawn<CPathCorner>("path_corner", "p", {{"target", "q"}})->m_spawnflags = SF_CORNER_TELEPORT;
	Spawn<CPathCorner>("path_corner", "q", {{"target", "p"}})->m_spawnflags = SF_CORNER_TELEPORT;
	CFuncTrain *train = CornerTrain(nullptr, "p");
	// Returning from this call is the main check: a train that handled each next corner inside the
	// handling of the last would not come back.
	RunFor(0.5f);
	EXPECT_FALSE(train->IsMarkedForDeletion());
}
