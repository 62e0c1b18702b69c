/*
 * Checks how sequences are chosen by activity and weight, how activity and event names get their
 * numbers, and how events, transitions, body groups and names are looked up. Each test describes a
 * small model in memory, wraps it through the fixture and calls the helpers on the wrapper. Random
 * choices are checked by seeding, making the expected draws by hand, seeding again and calling the
 * helper. Several tests depend on state outside the model: the random stream, the command player,
 * the registries and gpGlobals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/animeventregistry.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/seededrandom.h"
#include "spewcapture.h"
#include "studiofixture.h"
#include "vstdlib/random.h"

namespace
{
class SequenceHelpersTest : public StudioFixture
{
protected:
	// The command player is global; clearing it here covers a test that leaves early through an
	// ASSERT, which would otherwise pass its pointer on to the next test.
	~SequenceHelpersTest() override { SetCommandPlayer(nullptr); }

	// Sequences of ACT_IDLE (and one of ACT_RUN) with the given weights.
	StudioModelHeader &Idles(const std::vector<int> &weights)
	{
		MdlModel model = OneBoneModel("idler");
		for (size_t i = 0; i < weights.size(); i++)
			model.sequences.push_back(Sequence(("idle" + std::to_string(i)).c_str(), "ACT_IDLE", weights[i]));
		// The ACT_RUN sequence comes after the idles, so its index equals weights.size(): 2 for
		// {3, 1}.
		model.sequences.push_back(Sequence("run", "ACT_RUN", 1));
		return AddAndWrap(("models/idler" + std::to_string(m_nModels++) + ".mdl").c_str(), model);
	}

	// Numbers the model paths, so that a test calling Idles several times gets a new path for each
	// model.
	int m_nModels = 0;
};

TEST_F(SequenceHelpersTest, TheRunningDrawPicksBetweenWeightedSequences)
{
	StudioModelHeader &model = Idles({3, 1});
	int second = 0;
	for (int seed = 0; seed < 200; seed++)
	{
		// The draw for each matching sequence in turn: 0 .. 2, then 0 .. 3.
		RandomSeed(seed);
		// The result is dropped but the draw must be made: it moves the stream on to the number
		// that the second sequence will use.
		RandomInt(0, 2);
		// The second sequence has weight 1 of a running total of 4, so it replaces the first when
		// the draw from 0 to 3 is 0, a chance of 1 in 4.
		const int expected = RandomInt(0, 3) < 1 ? 1 : 0;
		// Seeding again puts the stream back at its start, so the selection sees the same two
		// numbers as the lines above.
		RandomSeed(seed);
		const int chosen = SelectWeightedSequence(&model, 1, -1);
		ASSERT_EQ(chosen, expected) << seed;
		second += chosen;
	}
	// A quarter of 200 seeds is 50; the bounds leave 25 on either side.
	EXPECT_GT(second, 25);  // about a quarter of the time
	EXPECT_LT(second, 75);
	// An activity that no sequence plays answers -1, while a null model answers 0, which is also a
	// valid sequence number. Callers can't tell the latter from a real choice.
	EXPECT_EQ(SelectWeightedSequence(&model, 42, -1), -1);
	EXPECT_EQ(SelectWeightedSequence(nullptr, 1, -1), 0);
}

TEST_F(SequenceHelpersTest, ACurrentSequenceWithANegativeWeightIsKept)
{
	StudioModelHeader &model = Idles({5, -1, 9});
	for (int seed = 0; seed < 20; seed++)
	{
		RandomSeed(seed);
		// Sequence 1 is passed as the current one and has weight -1, so it stays chosen for every
		// seed although sequence 2 weighs 9.
		EXPECT_EQ(SelectWeightedSequence(&model, 1, 1), 1);
	}
	EXPECT_EQ(HeaviestSequenceOfActivity(&model, 1), 2);
	EXPECT_EQ(HeaviestSequenceOfActivity(&model, 42), -1);
}

TEST_F(SequenceHelpersTest, ATotalWeightOfZeroDrawsFromZeroToMinusOneAndTakesTheLast)
{
	// Kept as specified: each draw is RandomInt(0, -1), which answers 0
	// without using the generator.
	StudioModelHeader &model = Idles({0, 0});
	RandomSeed(3);
	// Remembers the first number after seed 3. Getting the same number after the selection shows
	// that the selection took nothing from the stream.
	const int next = RandomInt(0, 1000);
	RandomSeed(3);
	EXPECT_EQ(SelectWeightedSequence(&model, 1, -1), 1);
	EXPECT_EQ(RandomInt(0, 1000), next);
	// The heaviest lookup differs from the draw here: with all weights at zero it finds none,
	// where the draw still answers sequence 1.
	EXPECT_EQ(HeaviestSequenceOfActivity(&model, 1), -1);
}

TEST_F(SequenceHelpersTest, WhileACommandRunsTheDrawIsSeededFromIt)
{
	StudioModelHeader &model = Idles({3, 1});
	static char s_Player;  // stands for the player; never read
	SetCommandPlayer(reinterpret_cast<CBasePlayer *>(&s_Player));
	ASSERT_TRUE(IsRunningPlayerCommand());
	for (int seed = 0; seed < 40; seed++)
	{
		CBaseEntity::SetPredictionSeed(seed);
		SeededRandomInt("SelectWeightedSequence", 0, 2, 0);
		// The last argument is the number of the draw, 0 for the first matching sequence and 1 for
		// the second. Name, ranges and draw numbers must agree with those used in the selection,
		// or the expected values no longer match.
		const int expected = SeededRandomInt("SelectWeightedSequence", 0, 3, 1) < 1 ? 1 : 0;
		RandomSeed(seed * 7);  // the library's own stream plays no part
		EXPECT_EQ(SelectWeightedSequence(&model, 1, -1), expected) << seed;
	}
	// The prediction seed is static state of CBaseEntity, so it is put back to -1 for whatever
	// runs next.
	CBaseEntity::SetPredictionSeed(-1);
	SetCommandPlayer(nullptr);
	EXPECT_FALSE(IsRunningPlayerCommand());
	EXPECT_EQ(CommandPlayer(), nullptr);
}

// A kept list of an activity's sequences must answer as the walk over the
// model does and draw the same numbers, also when reused for another model.
TEST_F(SequenceHelpersTest, AListedChoiceAnswersAndDrawsAsTheWalk)
{
	const struct
	{
		std::vector<int> weights;
		int activity, current;
	} cases[] = {
		{{3, 1}, 1, -1},
		{{5, -1, 9}, 1, 1},                    // the current one with a negative weight
		{{5, -1, 9}, 1, 0},
		{{0, 0}, 1, -1},                       // no draws
		{{2, 1, 1, 3, 1, 1, 1, 2, 1}, 1, -1},  // more than a list holds
		{{3, 1}, 42, -1},                      // no sequence plays it
		{{3, 1}, 10, -1},                      // ACT_RUN, after the idles
	};
	// Declared outside the loop on purpose: each case after the first starts with a list filled
	// for another model, which the listed choice has to notice and replace.
	ActivitySequences list;
	for (const auto &entry : cases)
	{
		StudioModelHeader &model = Idles(entry.weights);
		for (int seed = 0; seed < 30; seed++)
		{
			RandomSeed(seed);
			const int walked = SelectWeightedSequence(&model, entry.activity, entry.current);
			// One more draw after the choice shows how far the stream has moved. The listed choice
			// must leave the same next number, so it has to make as many draws as the walk, not
			// merely reach the same answer.
			const int next = RandomInt(0, 1 << 30);
			RandomSeed(seed);
			ASSERT_EQ(SelectWeightedSequenceListed(&model, entry.activity, entry.current, list), walked)
				<< entry.weights.size() << " sequences, seed " << seed;
			ASSERT_EQ(RandomInt(0, 1 << 30), next) << entry.weights.size() << " sequences, seed " << seed;
		}
	}
	EXPECT_EQ(SelectWeightedSequenceListed(nullptr, 1, -1, list), 0);
}

TEST_F(SequenceHelpersTest, AListedChoiceFollowsRenumberedActivities)
{
	MdlModel model = OneBoneModel("lister");
	model.sequences = {Sequence("stand", "ACT_IDLE", 1), Sequence("Dance", "ACT_LISTER_DANCE", 1)};
	StudioModelHeader &wrapper = AddAndWrap("models/lister.mdl", model);
	const int dance = SequenceActivity(&wrapper, 1);  // a private activity of this level
	ActivitySequences list;
	EXPECT_EQ(SelectWeightedSequenceListed(&wrapper, dance, -1, list), 1);

	// The next level numbers the private activity anew: no sequence plays
	// the old number any more, the list made for it included.
	FreeActivityRegistry();
	RegisterSharedActivities();
	RegisterPrivateActivity("ACT_SOMETHING_FIRST");
	const int renumbered = RegisterPrivateActivity("ACT_LISTER_DANCE");
	// If both numbers were equal, the two expectations below would contradict each other, so the
	// test stops here.
	ASSERT_NE(renumbered, dance);
	// The list still holds sequence 1 under this very model and number. Answering -1 requires it
	// to be dropped when the activity numbering changes, not just when the model or activity asked
	// for differs.
	EXPECT_EQ(SelectWeightedSequenceListed(&wrapper, dance, -1, list), -1);
	EXPECT_EQ(SelectWeightedSequenceListed(&wrapper, renumbered, -1, list), 1);
}

TEST_F(SequenceHelpersTest, ActivitiesResolveLazilyAndFindSequencesByName)
{
	MdlModel model = OneBoneModel("namer");
	model.sequences = {Sequence("stand", "ACT_IDLE", 1), Sequence("Dance", "ACT_NAMER_DANCE", 1),
		Sequence("walk", "ACT_WALK", 2), Sequence("pose")};
	StudioModelHeader &wrapper = AddAndWrap("models/namer.mdl", model);
	// Version 0 marks a freshly loaded model whose activity names have not been numbered as a
	// whole yet.
	EXPECT_EQ(wrapper.Header()->m_nActivityListVersion, 0);

	int weight = 0;
	// Asking for one sequence resolves that one by itself, before EnsureActivitiesIndexed has gone
	// over the model.
	EXPECT_EQ(SequenceActivity(&wrapper, 2, &weight), 6);
	EXPECT_EQ(weight, 2);
	EXPECT_TRUE(SequenceFlags(&wrapper, 2) & STUDIO_ACTIVITY);
	EnsureActivitiesIndexed(&wrapper);
	EXPECT_EQ(wrapper.Header()->m_nActivityListVersion, ActivityListVersion());
	EXPECT_EQ(SequenceActivity(&wrapper, 1), 1113);  // a private activity of this level
	EXPECT_EQ(ActivityNumberOfName("ACT_NAMER_DANCE"), 1113);
	EXPECT_EQ(SequenceActivity(&wrapper, 3), -1);    // no activity name

	EXPECT_EQ(ActivityForName(&wrapper, "act_walk"), 6);
	// The lookup covers the activities this model's sequences play, and none of the four plays
	// ACT_RUN.
	EXPECT_EQ(ActivityForName(&wrapper, "ACT_RUN"), -1);
	EXPECT_EQ(ActivityForName(nullptr, "ACT_WALK"), 0);
	EXPECT_EQ(SequenceForName(&wrapper, "DANCE"), 1);
	// No sequence is labelled act_walk, so the name is tried as an activity. Sequence 2 is the
	// sole one playing it, which makes the weighted choice certain.
	EXPECT_EQ(SequenceForName(&wrapper, "act_walk"), 2);  // an activity: its weighted choice
	EXPECT_EQ(SequenceForName(&wrapper, "nothing"), -1);
	EXPECT_EQ(SequenceForName(nullptr, "walk"), 0);

	// The next level moves the version on: the model's numbers are stale
	// until a selection resolves them again.
	FreeActivityRegistry();
	RegisterSharedActivities();
	EXPECT_EQ(RegisterPrivateActivity("ACT_SOMETHING_FIRST"), 1114);  // no reset: after the old highest
	// Reading a number that was resolved earlier does not compare versions, so the old 1113 is
	// still returned.
	EXPECT_EQ(SequenceActivity(&wrapper, 1), 1113);
	// ACT_NAMER_DANCE gets 1115, the number after 1114, during this very call: the selection
	// renumbers the model first and compares activities afterwards.
	EXPECT_EQ(SelectWeightedSequence(&wrapper, 1115, -1), 1);
	EXPECT_EQ(SequenceActivity(&wrapper, 1), 1115);
}

TEST_F(SequenceHelpersTest, NamesOfSequencesAndTheirBadNumbersAreReported)
{
	MdlModel model = OneBoneModel("talker");
	model.sequences = {Sequence("chat", "ACT_IDLE", 1)};
	StudioModelHeader &wrapper = AddAndWrap("models/talker.mdl", model);
	EXPECT_STREQ(GetSequenceName(&wrapper, 0), "chat");
	EXPECT_STREQ(GetSequenceActivityName(&wrapper, 0), "ACT_IDLE");
	EXPECT_STREQ(GetSequenceName(nullptr, 0), "Unknown");
	CSpewCapture spew;
	EXPECT_STREQ(GetSequenceName(&wrapper, 1), "Unknown");
	EXPECT_STREQ(GetSequenceActivityName(&wrapper, -1), "Unknown");
	// Both messages are compared as one text, so their order counts, and so does any extra output.
	// The null model above was asked before the capture began and is not part of it.
	EXPECT_EQ(spew.Text(), "Bad sequence in GetSequenceName() for model 'talker'!\n"
						   "Bad sequence in GetSequenceActivityName() for model 'talker'!\n");
	EXPECT_EQ(SequenceFlags(&wrapper, 1), 0);

	spew.Clear();
	Vector eyes(1, 2, 3);
	GetEyePosition(nullptr, eyes);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "GetEyePosition() Can't get pstudiohdr ptr!\n");
	// Without a model the output argument keeps what the caller put in it.
	EXPECT_EQ(eyes, Vector(1, 2, 3));
}

TEST_F(SequenceHelpersTest, LinearMotionReportsOnlyTheFirstNineBadSequences)
{
	MdlModel model = OneBoneModel("strider");
	model.sequences = {Sequence("stride")};
	StudioModelHeader &wrapper = AddAndWrap("models/strider.mdl", model);
	float pose[1] = {};
	// A nonzero start value tells the two failures apart: a null model leaves the vector alone, a
	// bad sequence number sets it to zero.
	Vector motion(5, 5, 5);
	CSpewCapture spew;
	GetSequenceLinearMotion(nullptr, 0, pose, motion);
	EXPECT_EQ(motion, Vector(5, 5, 5));
	EXPECT_EQ(spew.Text(), "Bad pstudiohdr in GetSequenceLinearMotion()!\n");
	spew.Clear();
	// Twelve calls exceed the limit of nine, so the allowance is used up after the loop whatever
	// had been reported before.
	for (int i = 0; i < 12; i++)
		GetSequenceLinearMotion(&wrapper, 3, pose, motion);
	EXPECT_EQ(motion, Vector(0, 0, 0));
	// The nine are the program's: bad sequences an earlier test (or an
	// earlier run of this one) reported count, and then none is printed.
	const std::string line = "Bad sequence (3 out of 1 max) in GetSequenceLinearMotion() for model 'strider'!\n";
	// The number of lines is taken from the length of the text, then the text is rebuilt from that
	// number and compared. If four reports had been counted earlier, five lines would remain:
	// printed is 5 and the text must be exactly five copies.
	const size_t printed = spew.Text().size() / line.size();
	EXPECT_LE(printed, 9u);
	std::string expected;
	for (size_t i = 0; i < printed; i++)
		expected += line;
	EXPECT_EQ(spew.Text(), expected);
	spew.Clear();
	GetSequenceLinearMotion(&wrapper, 3, pose, motion);
	EXPECT_EQ(spew.Text(), "") << "past the ninth report";
}

// Events: a looping sequence and a non-looping copy, each with events at
// 0.95 (numbered 100), 0.5 (5000: the client's), 0.2 (AE_NPC_LEFTFOOT by
// name), 0.3 (AE_CL_PLAYSOUND by name with the client bit), 0.4 (a private name).
class SequenceEventTest : public SequenceHelpersTest
{
protected:
	SequenceEventTest()
	{
		MdlModel model = OneBoneModel("eventful");
		for (int looping = 0; looping < 2; looping++)
		{
			// The first pass makes sequence 0, which does not loop, and the second makes sequence
			// 1, which does.
			MdlSequence sequence = Sequence(looping ? "loop" : "once", "", 0, looping ? STUDIO_LOOPING : 0);
			// The events are deliberately not in order of time: the one at 0.95 comes first.
			// Searches follow this table order, so 100 is found ahead of the events at 0.2 and
			// 0.4.
			sequence.events = {{0.95f, 100, 0, "late", ""}, {0.5f, 5000, 0, "", ""},
				{0.2f, 0, 0, "left", "AE_NPC_LEFTFOOT"}, {0.3f, 0, AE_TYPE_CLIENT, "", "AE_CL_PLAYSOUND"},
				{0.4f, 0, 0, "", "AE_EVENTFUL_STOMP"}};
			model.sequences.push_back(sequence);
		}
		m_pModel = &AddAndWrap("models/eventful.mdl", model);
		m_Globals.m_flCurTime = 12.5f;
		// gpGlobals is pointed at a member of this object, so the destructor must restore the
		// saved pointer before the member goes away.
		m_pSavedGlobals = gpGlobals;
		gpGlobals = &m_Globals;
	}
	~SequenceEventTest() override { gpGlobals = m_pSavedGlobals; }

	// Numbers of the events found over the interval, in order.
	std::vector<int> Events(int sequence, float start, float end)
	{
		std::vector<int> found;
		AnimEvent event;
		// The value returned is the index to continue from, one past the event found, and 0 means
		// that nothing more was found. Feeding it back in walks through the table once.
		for (int index = 0; (index = NextSequenceEvent(m_pModel, sequence, &event, start, end, index)) != 0;)
			found.push_back(event.m_nEvent);
		return found;
	}

	StudioModelHeader *m_pModel = nullptr;
	CEngineGlobals m_Globals = {};
	CEngineGlobals *m_pSavedGlobals = nullptr;
};

TEST_F(SequenceEventTest, EventsAreFoundOverTheIntervalAndWrapOnlyWhenLooping)
{
	EXPECT_EQ(Events(0, 0.9f, 0.1f), std::vector<int>{});
	// When looping, an end before the start means the interval runs from 0.9 over the wrap to 0.1,
	// which takes in the event at 0.95.
	EXPECT_EQ(Events(1, 0.9f, 0.1f), std::vector<int>{100});
	EXPECT_EQ(Events(0, 0.0f, 1.0f), (std::vector<int>{100, 1, 31}));  // never 5000 nor the client's
	EXPECT_EQ(Events(1, 0.15f, 0.95f), (std::vector<int>{1, 31}));     // the end is not in it
	// The start belongs to the interval and the end does not: 0.95 is found, 0.2 is not.
	// Consecutive intervals that share an edge therefore report an event on that edge once.
	EXPECT_EQ(Events(1, 0.95f, 0.2f), std::vector<int>{100});

	AnimEvent event;
	// The event at 0.2 has index 2, so the answer is 3, the place to continue from.
	ASSERT_EQ(NextSequenceEvent(m_pModel, 0, &event, 0.2f, 0.21f, 0), 3);
	EXPECT_EQ(event.m_nEvent, 1);
	EXPECT_EQ(event.m_nType, AE_TYPE_NAMED | AE_TYPE_SERVER);  // the registered type joins
	EXPECT_STREQ(event.m_pOptions, "left");
	EXPECT_EQ(event.m_flCycle, 0.2f);
	EXPECT_EQ(event.m_flEventTime, 12.5f);
	EXPECT_EQ(event.m_pSource, nullptr);

	EXPECT_EQ(NextSequenceEvent(m_pModel, 0, nullptr, 0.0f, 1.0f, 0), 0);
	EXPECT_EQ(NextSequenceEvent(m_pModel, 2, &event, 0.0f, 1.0f, 0), 0);
	// Index 5 is just past the five events, so the search ends at once.
	EXPECT_EQ(NextSequenceEvent(m_pModel, 0, &event, 0.0f, 1.0f, 5), 0);
	EXPECT_EQ(NextSequenceEvent(nullptr, 0, &event, 0.0f, 1.0f, 0), 0);
	EXPECT_TRUE(SequenceHasEvent(m_pModel, 0, 31));
	// This lookup also sees event 5000, which NextSequenceEvent passes over.
	EXPECT_TRUE(SequenceHasEvent(m_pModel, 0, 5000));
	EXPECT_FALSE(SequenceHasEvent(m_pModel, 0, 2));
	EXPECT_FALSE(SequenceHasEvent(m_pModel, 2, 100));
}

TEST_F(SequenceEventTest, AllEventsAreIndexedOncePerListVersion)
{
	IndexAllSequenceEvents(m_pModel);
	EXPECT_EQ(m_pModel->Header()->m_nEventListVersion, AnimEventListVersion());
	EXPECT_EQ(AnimEventNumberOfName("AE_EVENTFUL_STOMP"), 31);
	EXPECT_EQ(IndexSequenceEvents(nullptr), 0);
	// Three of the five events carry a name; the other two have their numbers from the model.
	EXPECT_EQ(IndexSequenceEvents(&m_pModel->SequenceDescAt(0)), 3);
	// Event 4 of the second sequence has the same name as event 4 of the first, so both share the
	// number 31.
	EXPECT_EQ(SequenceEvents(&m_pModel->SequenceDescAt(1))[4].m_nEvent, 31);
}

TEST_F(SequenceEventTest, ANewEventListAloneRenumbersTheNamedEventsFound)
{
	const int activities = ActivityListVersion();
	EXPECT_EQ(Events(0, 0.35f, 0.45f), std::vector<int>{31});
	// The event registry starts over while the activities stay: the private
	// name now takes the next number after the highest one.
	FreeAnimEventRegistry();
	RegisterSharedAnimEvents();
	// Shows that the activity version did not move, so the new numbers below can come from nothing
	// but the event list version.
	ASSERT_EQ(ActivityListVersion(), activities);
	EXPECT_EQ(Events(0, 0.35f, 0.45f), std::vector<int>{32});
	EXPECT_EQ(AnimEventNumberOfName("AE_EVENTFUL_STOMP"), 32);
	EXPECT_EQ(m_pModel->Header()->m_nEventListVersion, AnimEventListVersion());
}

TEST_F(SequenceHelpersTest, TransitionsFollowTheNodeGraphAndPlayReversibleSequencesBackwards)
{
	MdlModel model = OneBoneModel("crouch");
	model.nodes = {"standing", "crouching", "lying"};
	model.sequences = {Sequence("stand"), Sequence("crouch_down"), Sequence("crouch_idle"), Sequence("lie"),
		Sequence("free")};
	// Nodes count from 1 in the order of model.nodes, and 0 means none, as left on sequence 4.
	// These settings must be made before AddAndWrap builds the model.
	auto nodes = [&](int sequence, int entry, int exit, int flags) {
		model.sequences[static_cast<size_t>(sequence)].entryNode = entry;
		model.sequences[static_cast<size_t>(sequence)].exitNode = exit;
		model.sequences[static_cast<size_t>(sequence)].nodeFlags = flags;
	};
	nodes(0, 1, 1, 0);
	// crouch_down leads from standing to crouching; its flag 1 is what lets the first case below
	// play it from exit to entry.
	nodes(1, 1, 2, 1);
	nodes(2, 2, 2, 0);
	nodes(3, 3, 3, 0);
	StudioModelHeader &wrapper = AddAndWrap("models/crouch.mdl", model);

	struct Case
	{
		const char *what;
		int current;
		int goal;
		int directionIn;
		int result;
		int directionOut;
	};
	const Case cases[] = {
		{"crouching to standing plays crouch_down backwards", 2, 0, 1, 1, -1},
		{"standing to crouching plays it forwards", 0, 2, 1, 1, 1},
		{"backwards, the end is the entry node", 1, 0, -1, 0, 1},
		{"already at the goal's entry", 0, 0, 1, 0, 1},
		{"no node on the current", 4, 0, -1, 0, 1},
		{"no way there: the goal, direction kept", 3, 0, -1, 0, -1},
		{"a goal outside the model", 0, 9, -1, 9, -1},
	};
	for (const Case &c : cases)
	{
		// The direction is both input and output, so each case works on its own copy.
		int direction = c.directionIn;
		EXPECT_EQ(TransitionSequence(&wrapper, c.current, c.goal, direction), c.result) << c.what;
		EXPECT_EQ(direction, c.directionOut) << c.what;
	}
}

TEST_F(SequenceHelpersTest, AMissingLinkThroughAVirtualModelIsReported)
{
	MdlModel inner = OneBoneModel("linkless_parts");
	AddModel("models/linkless_parts.mdl", inner);
	MdlModel model = OneBoneModel("linkless");
	model.nodes = {"here", "there"};
	model.sequences = {Sequence("here"), Sequence("there")};
	model.sequences[0].entryNode = model.sequences[0].exitNode = 1;
	model.sequences[1].entryNode = model.sequences[1].exitNode = 2;
	// Including another model makes this one a virtual model, whose transitions take the path that
	// can report a missing link. The answer is still the goal sequence.
	model.includeModels = {{"parts", "models/linkless_parts.mdl"}};
	StudioModelHeader &wrapper = AddAndWrap("models/linkless.mdl", model);
	CSpewCapture spew;
	int direction = 1;
	EXPECT_EQ(TransitionSequence(&wrapper, 1, 0, direction), 0);
	EXPECT_EQ(spew.DevText(), "error in transition graph: there to here\n");
}

TEST_F(SequenceHelpersTest, BodyGroupsPackIntoOneValue)
{
	MdlModel model = OneBoneModel("dressed");
	model.bodyParts = {{"body", {{"plain"}, {"armored"}}}, {"head", {{"bare"}, {"helmet"}, {"hood"}}},
		{"badge", {{"none"}}}};
	MdlHitboxSet set;
	set.name = "Cheap";
	model.hitboxSets = {set};
	StudioModelHeader &wrapper = AddAndWrap("models/dressed.mdl", model);

	int body = 1;
	SetBodyGroupValue(&wrapper, body, 1, 2);
	// Each group's choice is multiplied by the product of the model counts before it. The body
	// group has 2 models, so head choice 2 adds 2 x 2 to the 1 already there, giving 5. Reading
	// back, 5 % 2 = 1 and (5 / 2) % 3 = 2.
	EXPECT_EQ(body, 5);
	EXPECT_EQ(BodyGroupValue(&wrapper, body, 0), 1);
	EXPECT_EQ(BodyGroupValue(&wrapper, body, 1), 2);
	EXPECT_EQ(BodyGroupValue(&wrapper, body, 2), 0);  // one sub-model
	SetBodyGroupValue(&wrapper, body, 1, 3);          // no fourth head: nothing
	SetBodyGroupValue(&wrapper, body, 5, 0);
	EXPECT_EQ(body, 5);
	SetBodyGroupValue(&wrapper, body, 0, 0);
	// Changing the body group takes away its own share of 1 and leaves the head's 4 as it was.
	EXPECT_EQ(body, 4);

	EXPECT_EQ(BodyGroupCount(&wrapper), 3);
	EXPECT_EQ(BodyGroupModelCount(&wrapper, 1), 3);
	EXPECT_EQ(BodyGroupModelCount(&wrapper, 3), 0);
	EXPECT_STREQ(BodyGroupName(&wrapper, 1), "head");
	EXPECT_STREQ(BodyGroupName(&wrapper, 3), "");
	EXPECT_EQ(BodyGroupForName(&wrapper, "HEAD"), 1);
	EXPECT_EQ(BodyGroupForName(&wrapper, "legs"), -1);
	EXPECT_EQ(BodyGroupCount(nullptr), 0);
	EXPECT_EQ(ModelHitboxSetCount(&wrapper), 1);
	EXPECT_STREQ(HitboxSetName(&wrapper, 0), "Cheap");
	EXPECT_STREQ(HitboxSetName(&wrapper, 1), "");
	EXPECT_EQ(HitboxSetForName(&wrapper, "cheap"), 0);
	EXPECT_EQ(HitboxSetForName(&wrapper, "default"), -1);
}

TEST_F(SequenceHelpersTest, BoxesAndAttachmentTransformsAreCopiedOut)
{
	MdlModel model = OneBoneModel("holder");
	model.eyePosition = Vector(0, 0, 60);
	model.sequences = {Sequence("hold")};
	model.sequences[0].bbMin = Vector(-1, -2, -3);
	model.sequences[0].bbMax = Vector(1, 2, 3);
	model.attachments = {{"grip", 0, 0, Vector(4, 5, 6), QAngle(0, 0, 0)}};
	StudioModelHeader &wrapper = AddAndWrap("models/holder.mdl", model);
	Vector mins, maxs, eyes;
	ASSERT_TRUE(SequenceBoundingBox(&wrapper, 0, mins, maxs));
	EXPECT_EQ(mins, Vector(-1, -2, -3));
	EXPECT_EQ(maxs, Vector(1, 2, 3));
	EXPECT_FALSE(SequenceBoundingBox(nullptr, 0, mins, maxs));
	GetEyePosition(&wrapper, eyes);
	EXPECT_EQ(eyes, Vector(0, 0, 60));
	Matrix3x4 local;
	// Gives the matrix known contents, so that attachment -1 can be seen to leave it at zero
	// translation.
	SetIdentityMatrix3x4(local);
	AttachmentLocalTransform(&wrapper, -1, local);
	EXPECT_EQ(local[0][3], 0.0f);
	AttachmentLocalTransform(&wrapper, 0, local);
	EXPECT_EQ(local[1][3], 5.0f);
}
} // namespace
