// The case, compare, multicompare, branch and branch listener entities
// driven through their inputs, with a probe recording what their outputs
// send.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "logictest.h"
#include "server/mapents/logiccompare.h"
#include "spewcapture.h"
#include "vstdlib/random.h"

namespace
{
// Connects the outputs of logic entities to a probe by key texts such as
// "probe,TakeString,two,0,-1", sends inputs, and reads what the probe got. Outputs wait in the
// event queue, so RunFor must pass a tick before the record is read. Log() gives the input names
// with their values and starts afresh after each reading, while Received() gives the values alone
// and grows until m_Received is cleared. Tests that look at g_EntityEventQueue.Count() do so
// before RunFor, while the events are still waiting.
class CompareTest : public LogicTest
{
protected:
	// "OnCaseNN" of the case entity, all sent to the probe as their own name.
	CLogicCase *MakeCase(std::vector<std::pair<const char *, const char *>> keys)
	{
		return MakeLogic<CLogicCase>("logic_case", 0, keys, "case");
	}
};
} // namespace

TEST_F(CompareTest, CaseMatchesTextIgnoringCaseAndPassesOthersToDefault)
{
	// Case01 has an output but no value, to show that an unset case does not match. OnDefault has
	// no parameter of its own, so the unmatched value itself reaches the probe.
	CLogicCase *logicCase = MakeCase({{"Case02", "abc"}, {"Case03", "5"}, {"OnCase01", "probe,TakeString,one,0,-1"},
		{"OnCase02", "probe,TakeString,two,0,-1"}, {"OnCase03", "probe,TakeString,three,0,-1"},
		{"OnDefault", "probe,TakeAnything,,0,-1"}});
	Input(logicCase, "InValue", StringValue("ABC"));
	// The number 5 matches the text "5" of Case03.
	Input(logicCase, "InValue", FloatValue(5.0f));
	Input(logicCase, "InValue", StringValue("xyz"));
	Input(logicCase, "InValue");
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeString two", "TakeString three", "TakeAnything xyz", "TakeAnything"}))
		<< "an unset case never matches, not even an empty value";
}

TEST_F(CompareTest, PickRandomChoosesAmongConnectedCasesOnly)
{
	// Case01 has a value but no output and case 7 an output but no value: only the output makes a
	// case eligible.
	CLogicCase *logicCase = MakeCase({{"Case01", "a"}, {"OnCase07", "probe,TakeString,seven,0,-1"}});
	for (int i = 0; i < 5; ++i)
		Input(logicCase, "PickRandom");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"seven", "seven", "seven", "seven", "seven"}));

	// A value without an output leaves nothing to pick, so both inputs report it.
	CLogicCase *empty = MakeCase({{"Case01", "a"}});
	CSpewCapture spew;
	Input(empty, "PickRandom");
	Input(empty, "PickRandomShuffle");
	EXPECT_EQ(Reported(spew), "Firing PickRandom input on logic_case case with no cases set up\n"
							   "Firing PickRandom input on logic_case case with no cases set up\n");
}

TEST_F(CompareTest, ShuffleFiresEveryCaseOnceAndNeverRepeatsAcrossShuffles)
{
	CLogicCase *logicCase = MakeCase({{"OnCase01", "probe,TakeString,1,0,-1"}, {"OnCase05", "probe,TakeString,5,0,-1"},
		{"OnCase16", "probe,TakeString,16,0,-1"}});
	// Many seeds are tried because a single random order could meet the rule by luck.
	for (int seed = 1; seed <= 20; ++seed)
	{
		RandomSeed(seed);
		// Six picks over three connected cases make two full shuffles.
		for (int i = 0; i < 6; ++i)
			Input(logicCase, "PickRandomShuffle");
		RunFor(0.015f);
		const Lines picks = Received();
		m_pProbe->m_Received.clear();
		// The iterators and indexes below need six entries, so the test stops here if there are
		// fewer.
		ASSERT_EQ(picks.size(), 6u);
		EXPECT_EQ(std::set<std::string>(picks.begin(), picks.begin() + 3), (std::set<std::string>{"1", "5", "16"}));
		EXPECT_EQ(std::set<std::string>(picks.begin() + 3, picks.end()), (std::set<std::string>{"1", "5", "16"}));
		EXPECT_NE(picks[3], picks[2]) << "seed " << seed << ": a new shuffle starts with another case";
	}
}

TEST_F(CompareTest, CompareFiresNotEqualThenTheSideOrEqualAlone)
{
	CLogicCompare *compare = MakeLogic<CLogicCompare>("logic_compare", 0,
		{{"CompareValue", "5"}, {"OnEqualTo", "probe,TakeAnything,,0,-1"}, {"OnNotEqualTo", "probe,TakeFloat,,0,-1"},
			{"OnGreaterThan", "probe,TakeString,greater,0,-1"}, {"OnLessThan", "probe,TakeString,less,0,-1"}});
	// This input stores the 7 and compares it with 5 at once; not equal is sent ahead of the side.
	Input(compare, "SetValueCompare", FloatValue(7.0f));
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeFloat 7", "TakeString greater"}));
	EXPECT_EQ(compare->m_OnGreaterThan.Get(), 7.0f) << "the side's output holds the value";

	// Equal fires alone. The next two inputs only store 3 and 2, for the Compare below.
	Input(compare, "SetValueCompare", FloatValue(5.0f));
	Input(compare, "SetValue", FloatValue(3.0f));
	Input(compare, "SetCompareValue", FloatValue(2.0f));
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeAnything 5"})) << "SetValue and SetCompareValue fire nothing";
	// Compares the stored values, 3 against 2, hence greater.
	Input(compare, "Compare");
	RunFor(0.015f);
	EXPECT_EQ(Log(), (Lines{"TakeFloat 3", "TakeString greater"}));
}

TEST_F(CompareTest, MulticompareComparesOncePerFrameAndKeepsEachSendersLatestValue)
{
	CLogicCompareInteger *multi = MakeLogic<CLogicCompareInteger>("logic_multicompare", 0,
		{{"OnEqual", "probe,TakeString,equal,0,-1"}, {"OnNotEqual", "probe,TakeString,differ,0,-1"}});
	// The last argument identifies the sender, and the entity keeps one value for each.
	auto send = [&](int value, int sender) {
		variant_t variant;
		variant.AssignInt(value);
		multi->ReceiveInput("InputValue", m_pProbe, m_pProbe, variant, sender);
	};
	// Two values in one frame give one comparison: 3 and 4 differ.
	send(3, 11);
	send(4, 12);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"differ"}));
	// Replaces the 4 of sender 12, leaving 3 and 3. Had it been added beside the 4, the result
	// would still be "differ".
	send(3, 12);
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"differ", "equal"}));

	// A value that cannot become an integer is dropped (a text would become
	// its atoi); against a set value, each sender is compared with it.
	variant_t vector;
	vector.AssignVector(Vector(3, 3, 3));
	multi->ReceiveInput("InputValue", m_pProbe, m_pProbe, vector, 13);
	RunFor(0.015f);
	EXPECT_EQ(Received().size(), 2u);
	// From here the kept values are compared with 3 and no longer with each other. Both are 3, so
	// the result is equal.
	multi->m_iShouldCompareToValue = 1;
	multi->m_iIntegerValue = 3;
	Input(multi, "CompareValues");
	RunFor(0.015f);
	EXPECT_EQ(Received().back(), "equal");
}

TEST_F(CompareTest, BranchSetValueNotifiesWithoutFiringAndTestFiresWithoutNotifying)
{
	CLogicBranch *branch = MakeLogic<CLogicBranch>("logic_branch", 0,
		{{"OnTrue", "probe,TakeString,true,0,-1"}, {"OnFalse", "probe,TakeString,false,0,-1"}}, "branch");
	// The second registration of the same listener must not add a second notice.
	branch->AddLogicBranchListener(m_pProbe);
	branch->AddLogicBranchListener(m_pProbe);
	Input(branch, "SetValue", BoolValue(true));
	EXPECT_EQ(g_EntityEventQueue.Count(), 1) << "one notice for the listener registered twice, no output";
	RunFor(0.015f);
	Input(branch, "Test");
	EXPECT_EQ(g_EntityEventQueue.Count(), 1) << "Test fires without a notice";
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"true"}));
	m_pProbe->m_Received.clear();
	// Test reports the value and leaves it as it was.
	EXPECT_TRUE(branch->m_bInValue);
	// ToggleTest turns true into false and fires it; Toggle then turns it back without an output,
	// so one "false" arrives and the value ends as true.
	Input(branch, "ToggleTest");
	Input(branch, "Toggle");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"false"})) << "Toggle fires nothing";
	EXPECT_TRUE(branch->m_bInValue);
}

TEST_F(CompareTest, ListenerFiresOnChangesOfTheCombinedState)
{
	// Both branches must exist before the listener is activated, since it finds them by name.
	MakeLogic<CLogicBranch>("logic_branch", 0, {{"InitialValue", "1"}}, "b_true");
	CLogicBranch *falseBranch = MakeLogic<CLogicBranch>("logic_branch", 0, {{"InitialValue", "0"}}, "b_false");
	CLogicBranchList *listener = MakeLogic<CLogicBranchList>("logic_branch_listener", 0,
		{{"Branch01", "b_true"}, {"Branch02", "b_false"}, {"Branch03", "probe"},
			{"OnAllTrue", "probe,TakeString,alltrue,0,-1"}, {"OnAllFalse", "probe,TakeString,allfalse,0,-1"},
			{"OnMixed", "probe,TakeString,mixed,0,-1"}},
		"listener");
	{
		CSpewCapture spew;
		listener->ActivateOnLevelStart();
		EXPECT_EQ(Reported(spew), "logic_branchlist listener refers to entity probe, which is not a logic_branch\n");
	}
	// The probe is reported and left out, so only the two branches count.
	EXPECT_EQ(listener->m_LogicBranchList.Count(), 2);

	// Test fires "mixed". The change notice after it finds the same state and fires nothing.
	Input(listener, "Test");
	Input(listener, "_OnLogicBranchChanged");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"mixed"})) << "an unchanged state fires once";

	// Both branches are now true. The notice sends the first "alltrue", and the Test below sends
	// the second although nothing has changed since.
	Input(falseBranch, "Toggle");
	RunFor(0.015f);
	Input(listener, "Test");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"mixed", "alltrue", "alltrue"}));

	// A branch that goes tells its listeners; the one left decides.
	UTIL_RemoveEntity(falseBranch);
	RunFor(0.015f);
	EXPECT_EQ(listener->m_LogicBranchList.Count(), 1);
}

TEST_F(CompareTest, ListenerWithoutBranchesReportsMixed)
{
	CLogicBranchList *listener = MakeLogic<CLogicBranchList>("logic_branch_listener", 0,
		{{"Branch01", "nothing"}, {"OnMixed", "probe,TakeString,mixed,0,-1"}}, "listener");
	listener->ActivateOnLevelStart();
	Input(listener, "Test");
	RunFor(0.015f);
	// With an empty list neither "all true" nor "all false" is claimed.
	EXPECT_EQ(Received(), (Lines{"mixed"}));
}
