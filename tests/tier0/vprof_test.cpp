/*
 * Checks the profiler's scope tree, its counters and its text report. Scopes are entered and left
 * in pairs, and nodes are then looked up by name from the root to read their call counts, times
 * and budget groups. All but one test use a local CVProfile; the other uses the global
 * g_VProfCurrentProfile, whose nodes outlive the test. Report text is caught by a CSpewCapture,
 * which has to exist before OutputReport is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spewcapture.h"
#include "tier0/vprof.h"

TEST(Tier0Profile, ScopesNestUnderTheCurrentNodeAndAddUpByName)
{
	// This profile is never started, yet the calls below are counted: EnterScope called directly
	// records even on a stopped profile, unlike CVProfScope and IncrementCounter.
	CVProfile profile;
	CVProfNode *root = profile.GetRoot();
	profile.ExitScope();  // at the root: nothing to leave
	EXPECT_EQ(profile.GetCurrentNode(), root);

	// Each round finds the nodes of the round before, so the tree keeps one "outer" with one
	// "inner" and both reach 3 calls.
	for (int i = 0; i < 3; i++)
	{
		profile.EnterScope("outer", 1, "Group");
		profile.EnterScope("inner", 2, nullptr);
		profile.ExitScope();
		profile.ExitScope();
	}
	profile.EnterScope("inner", 3, "Other");  // the same name elsewhere is another node
	profile.ExitScope();

	CVProfNode *outer = root->FindChild("outer");
	ASSERT_NE(outer, nullptr);
	EXPECT_EQ(outer->GetTotalCalls(), 3);
	EXPECT_STREQ(outer->GetBudgetGroupName(), "Group");
	EXPECT_EQ(outer->GetParent(), root);
	CVProfNode *inner = outer->FindChild("inner");
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->GetTotalCalls(), 3);
	EXPECT_EQ(inner->GetDetailLevel(), 2);
	// A null budget group reads back as an empty string, not as null.
	EXPECT_STREQ(inner->GetBudgetGroupName(), "");
	// A parent's time includes its children's. Equality is allowed because scopes this short may
	// measure the same.
	EXPECT_GE(outer->GetTotalTime(), inner->GetTotalTime());
	CVProfNode *topInner = root->FindChild("inner");
	ASSERT_NE(topInner, nullptr);
	EXPECT_NE(topInner, inner);
	EXPECT_EQ(topInner->GetTotalCalls(), 1);
	EXPECT_EQ(profile.GetCurrentNode(), root);
}

TEST(Tier0Profile, AScopeRecordsOnlyWhileTheProfileRunsAndLeavesWhatItEntered)
{
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	{
		CVProfScope stopped("zyr_vprof_stopped", 1, "Unaccounted");
	}
	EXPECT_EQ(root->FindChild("zyr_vprof_stopped"), nullptr);
	// The program's profile keeps its nodes: an earlier run of this test
	// (a repeated run) left its calls.
	const CVProfNode *earlier = root->FindChild("zyr_vprof_scope");
	// Only the difference is tested below, so the count left by earlier runs does not matter.
	const int callsBefore = earlier ? earlier->GetTotalCalls() : 0;

	g_VProfCurrentProfile.Start();
	{
		CVProfScope scope("zyr_vprof_scope", 1, "Unaccounted");
		EXPECT_STREQ(g_VProfCurrentProfile.GetCurrentNode()->GetName(), "zyr_vprof_scope");
		g_VProfCurrentProfile.Stop();  // stopping inside the scope still leaves it
	}
	// The scope has to remember that it entered. If its destructor asked whether the profile is
	// running, the Stop above would leave the current node on "zyr_vprof_scope".
	EXPECT_EQ(g_VProfCurrentProfile.GetCurrentNode(), root);
	ASSERT_NE(root->FindChild("zyr_vprof_scope"), nullptr);
	EXPECT_EQ(root->FindChild("zyr_vprof_scope")->GetTotalCalls(), callsBefore + 1);
}

TEST(Tier0Profile, ResetKeepsTheTreeAndTheReportListsEveryNode)
{
	CVProfile profile;
	profile.Start();
	profile.EnterScope("outer", 1, "Group");
	profile.EnterScope("inner", 1, "Group");
	profile.ExitScope();
	profile.ExitScope();
	profile.MarkFrame();
	profile.MarkFrame();
	EXPECT_EQ(profile.GetFrameCount(), 2);

	CSpewCapture spew;
	profile.OutputReport();
	const std::string text = spew.Text();
	// Position 0 means the report begins with this line.
	EXPECT_EQ(text.find("Profile: 2 frames\n"), 0u);
	// Nodes are indented by two spaces a level, so "outer" has two and "inner" four. The times
	// after the comma vary and are not compared.
	EXPECT_NE(text.find("  outer: 1 calls, "), std::string::npos);
	EXPECT_NE(text.find("    inner: 1 calls, "), std::string::npos);

	profile.Reset();
	CVProfNode *outer = profile.GetRoot()->FindChild("outer");
	ASSERT_NE(outer, nullptr);
	EXPECT_EQ(outer->GetTotalCalls(), 0);
	EXPECT_EQ(outer->GetTotalTime(), 0.0);
	ASSERT_NE(outer->FindChild("inner"), nullptr);
	EXPECT_EQ(outer->FindChild("inner")->GetTotalCalls(), 0);
}

TEST(Tier0Profile, CountersGrowWhileTheProfileRecordsAndResetToZero)
{
	CVProfile profile;
	profile.IncrementCounter("RenderWorld");
	EXPECT_EQ(profile.GetCounter("RenderWorld"), 0) << "stopped: nothing counted";
	profile.Start();
	profile.IncrementCounter("RenderWorld");
	profile.IncrementCounter("RenderWorld", 2);
	profile.IncrementCounter("Passes");
	// The default step is 1, so 1 + 2 = 3; the call made while stopped added nothing.
	EXPECT_EQ(profile.GetCounter("RenderWorld"), 3);
	EXPECT_EQ(profile.GetCounter("Passes"), 1);
	EXPECT_EQ(profile.GetCounter("Unknown"), 0);

	CSpewCapture spew;
	profile.OutputReport();
	// RenderWorld was counted first and is listed first, directly followed by Passes, so the
	// counters are not in alphabetical order.
	EXPECT_NE(spew.Text().find("RenderWorld: 3\nPasses: 1\n"), std::string::npos);

	profile.Reset();
	EXPECT_EQ(profile.GetCounter("RenderWorld"), 0);
}

TEST(Tier0Profile, TheReportsFlagsAndBudgetGroupPickItsParts)
{
	CVProfile profile;
	profile.Start();
	// Budget groups get their ids in the order they are first entered: NPCs 0, AINet 1, Render 2.
	auto enter = [&profile](bool withIdle) {
		profile.EnterScope("think", 1, "NPCs");
		profile.EnterScope("route", 1, "AINet");
		profile.ExitScope();
		profile.ExitScope();
		profile.EnterScope("draw", 1, "Render");
		profile.ExitScope();
		if (withIdle)
		{
			profile.EnterScope("idle", 1, "NPCs");
			profile.ExitScope();
		}
	};
	// This pass creates "idle". Reset keeps the node, so after the second pass it is in the tree
	// with 0 calls, which the report cases below rely on.
	enter(true);
	profile.Reset();
	enter(false);  // "idle" is not entered since the reset
	profile.IncrementCounter("Passes");
	CVProfNode *idle = profile.GetRoot()->FindChild("idle");
	ASSERT_NE(idle, nullptr);
	EXPECT_EQ(profile.BudgetGroupNameToBudgetGroupID("NPCs"), 0);
	EXPECT_EQ(profile.BudgetGroupNameToBudgetGroupID("AINet"), 1);
	EXPECT_EQ(idle->GetBudgetGroupID(), 0);
	EXPECT_EQ(profile.BudgetGroupNameToBudgetGroupID("Unseen"), 3) << "a new name gets the next id";

	struct Case
	{
		int flags;
		// -1 reports every group. 1 is AINet, so "route" is reported while its parent "think", in
		// group 0, is left out.
		int group;
		std::vector<std::string> present, absent;
	} cases[] = {
		{VPROF_REPORT_ALL, -1, {"Profile: 0 frames\n", "  think: 1 calls", "    route: 1 calls", "  idle: 0 calls",
								   "Passes: 1\n"},
			{}},
		{-517, -1, {"Profile: 0 frames\n", "  think: 1 calls", "    route: 1 calls", "Passes: 1\n"}, {"idle"}},
		{-517, 1, {"Profile: 0 frames\n", "  route: 1 calls"}, {"think", "draw", "idle"}},
		{VPROF_REPORT_COUNTERS, -1, {"Passes: 1\n"}, {"Profile:", "think"}},
	};
	for (const Case &c : cases)
	{
		// A new capture for each row keeps the reports apart, so the absent lines are looked for
		// in this row's text alone.
		CSpewCapture spew;
		profile.OutputReport(c.flags, c.group);
		const std::string text = spew.Text();
		for (const std::string &line : c.present)
			EXPECT_NE(text.find(line), std::string::npos) << c.flags << "/" << c.group << ": " << line << "\n" << text;
		for (const std::string &line : c.absent)
			EXPECT_EQ(text.find(line), std::string::npos) << c.flags << "/" << c.group << ": " << line << "\n" << text;
	}
}
