// Choosing a response: value matching, rule scoring and ties, and picking in
// sequential, depleting, first/last and filtered groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convarscope.h"
#include "responsetest.h"
#include "spewcapture.h"

extern ConVar rr_debugrule;

namespace
{
class ResponseMatchTest : public ResponseRulesTest
{
};

// A filter that refuses the listed values.
class CRefusingFilter final : public IResponseFilter
{
public:
	// Taking the list by value and moving it lets a test pass a braced list such as {"a", "b"}
	// directly.
	explicit CRefusingFilter(std::vector<std::string> refused) : m_Refused(std::move(refused)) {}
	bool AcceptsResponse(ResponseType, const char *value) override
	{
		// Any one entry is enough to refuse a value. With an empty list the loop does not run and
		// everything is accepted.
		for (const std::string &refused : m_Refused)
		{
			// This compares the whole text and heeds letter case: refusing "a" would let "A"
			// through. value must not be null, as std::string cannot be compared with a null
			// pointer.
			if (refused == value)
				return false;
		}
		return true;
	}
	std::vector<std::string> m_Refused;
};

TEST_F(ResponseMatchTest, CriterionValuesMatchAsWritten)
{
	struct Case
	{
		const char *criterion; // as written in the script (quoted)
		const char *value;     // the set's value, null for a missing key
		bool matches;
	};
	// The enumeration in the script gives Idle the value 1. That is why the criterion
	// [NPCState::Idle] matches a set holding "1" as well as one holding the bracketed name, and
	// fails on Alert, which is 2.
	const Case cases[] = {
		{"1", "1", true},
		{"1", "1.0", true},
		{"1", "2", false},
		{"0", nullptr, false},          // a missing key is empty: no number matches it
		{"hello", nullptr, false},
		{"!hello", nullptr, true},      // only the not-equal mark matches the empty text
		{"!hello", "HELLO", false},
		{"hello", "HeLLo", true},
		{">=2", "2", true},
		{">2", "2", false},
		{">0,<10", "5", true},
		{">0,<10", "10", false},
		{"<=0.5", "0.5", true},
		{"!3", "4", true},
		{"!3", "3", false},
		{"[NPCState::Idle]", "[NPCState::Idle]", true},
		{"[NPCState::Idle]", "1", true},
		{"[NPCState::Idle]", "[NPCState::Alert]", false},
	};
	for (const Case &c : cases)
	{
		// Every case defines c, g and r again. Without clearing, the second definition of c would
		// be dropped in favour of the first, and later cases would test the wrong value.
		m_Rules.Clear();
		Load(std::string("enumeration NPCState { Idle 1 Alert 2 }\n"
						 "criterion c key \"") +
			 c.criterion + "\"\nresponse g\n speak a\nrule r\n{\n criteria c\n response g\n}\n");
		AI_ResponseCriteria set;
		// A null value leaves the key out of the set altogether.
		if (c.value)
			set.SetCriterion("key", c.value);
		AI_Response response;
		// Rule r has c as its only criterion, so the result of the selection is the result of that
		// one match.
		EXPECT_EQ(m_Rules.SelectResponse(set, response), c.matches) << c.criterion << " vs " << (c.value ? c.value : "(none)");
	}
	// A criterion whose own value is empty never matches, not even the empty text.
	m_Rules.Clear();
	Load("criterion c key \"\"\nresponse g\n speak a\nrule r\n{\n criteria c\n response g\n}\n");
	AI_ResponseCriteria empty;
	AI_Response response;
	EXPECT_FALSE(m_Rules.SelectResponse(empty, response));
}

TEST_F(ResponseMatchTest, TheBestScoreWinsAndARequiredFailureExcludesTheRule)
{
	Load("criterion IsX concept TLK_X\n"
		 "criterion Heavy mood angry weight 50\n"
		 "criterion MustBob who bob required\n"
		 "response plain\n speak plain\n"
		 "response heavy\n speak heavy\n"
		 "rule plain\n{\n criteria IsX\n response plain\n}\n"
		 "rule heavy\n{\n criteria IsX Heavy MustBob\n response heavy\n}\n");
	// The heavy rule would win on weight, but its required criterion fails.
	EXPECT_EQ(Select("TLK_X", {{"mood", "angry"}}), "plain");
	// Both rules now qualify. They share IsX, so the further criteria of the heavy rule decide it.
	EXPECT_EQ(Select("TLK_X", {{"mood", "angry"}, {"who", "bob"}}), "heavy");
	// Starts out true, so that the false checked below can only have been written by Select.
	bool matched = true;
	EXPECT_EQ(Select("TLK_Y", {}, nullptr, &matched), "");
	EXPECT_FALSE(matched);
}

// Each selection reads the set it is given afresh: the same set changed
// between two selections, and keys written in other letter cases, which
// name one fact.
TEST_F(ResponseMatchTest, EachSelectionReadsItsSetAfresh)
{
	// Keys are spelled "Mood" and "mood" here and "MOOD" in the set, so a lookup that heeded
	// letter case would fail at the first selection.
	Load("criterion Angry Mood angry\n"
		 "criterion Calm mood calm\n"
		 "criterion Near distance >100 required\n"
		 "response angry\n speak angry\nresponse calm\n speak calm\nresponse near\n speak near\n"
		 "rule angry\n{\n criteria Angry\n response angry\n}\n"
		 "rule calm\n{\n criteria Calm\n response calm\n}\n"
		 "rule near\n{\n criteria Near Calm\n response near\n}\n");
	AI_ResponseCriteria set;
	AI_Response response;
	set.SetCriterion("MOOD", "angry");
	ASSERT_TRUE(m_Rules.SelectResponse(set, response));
	EXPECT_STREQ(response.GetResponse(), "angry");
	set.SetCriterion("mood", "calm");
	ASSERT_TRUE(m_Rules.SelectResponse(set, response));
	EXPECT_STREQ(response.GetResponse(), "calm");
	// Until now Near, being required, kept its rule out although Calm matched. With 150 above 100
	// the near rule matches two criteria against the one of the calm rule, and wins.
	set.SetCriterion("distance", "150");
	ASSERT_TRUE(m_Rules.SelectResponse(set, response));
	EXPECT_STREQ(response.GetResponse(), "near");
	// A second set has its own facts: the distance left in the first must not count here. Its
	// value "Angry" also differs in case from the script's "angry".
	AI_ResponseCriteria other;
	other.SetCriterion("mood", "Angry");
	ASSERT_TRUE(m_Rules.SelectResponse(other, response));
	EXPECT_STREQ(response.GetResponse(), "angry");
	// Both removals must find their key despite the spelling. If "Mood" were missed, the calm rule
	// would still match below.
	set.RemoveCriterion("Mood");
	set.RemoveCriterion("DISTANCE");
	EXPECT_FALSE(m_Rules.SelectResponse(set, response));
}

TEST_F(ResponseMatchTest, ACompoundRequiredCriterionExcludesOnlyWhenNothingMatched)
{
	// AorB names two other criteria and carries the required mark itself, while A and B do not.
	// One of them matching is therefore enough to satisfy it.
	Load("criterion IsX concept TLK_X\n"
		 "criterion A a 1\n"
		 "criterion B b 1\n"
		 "criterion AorB { A B } required weight 10\n"
		 "response g\n speak compound\n"
		 "response base\n speak base\n"
		 "rule compound\n{\n criteria IsX AorB\n response g\n}\n"
		 "rule base\n{\n criteria IsX\n response base\n}\n");
	// The base rule matches too, and the weight of AorB puts the compound rule ahead. In the next
	// selection a is 2 and b is missing, so neither part matches and the required mark excludes
	// the rule.
	EXPECT_EQ(Select("TLK_X", {{"b", "1"}}), "compound");
	EXPECT_EQ(Select("TLK_X", {{"a", "2"}}), "base");
}

TEST_F(ResponseMatchTest, TiedRulesAreDrawnEvenly)
{
	// The two rules have the same single criterion, so their scores are equal and only the draw
	// between them decides.
	Load("criterion IsX concept TLK_X\n"
		 "response left\n speak left\nresponse right\n speak right\n"
		 "rule left\n{\n criteria IsX\n response left\n}\nrule right\n{\n criteria IsX\n response right\n}\n");
	int left = 0;
	const int draws = 2000;
	for (int i = 0; i < draws; i++)
		left += Select("TLK_X") == "left" ? 1 : 0;
	// An even draw gives about 1000 of 2000, with a standard deviation near 22. The limits of 800
	// and 1200 lie almost nine deviations away, so chance alone will practically never fail the
	// test.
	EXPECT_GT(left, draws * 4 / 10);
	EXPECT_LT(left, draws * 6 / 10);
}

TEST_F(ResponseMatchTest, ASequentialGroupGoesRoundAndANoRepeatGroupStops)
{
	Load("criterion IsX concept TLK_X\ncriterion IsY concept TLK_Y\n"
		 "response seq { sequential\n speak 0\n speak 1\n speak 2\n}\n"
		 "response once { sequential norepeat\n speak 0\n speak 1\n speak 2\n}\n"
		 "rule x\n{\n criteria IsX\n response seq\n}\nrule y\n{\n criteria IsY\n response once\n}\n");
	std::string round;
	// Seven draws reach past the odd spot: 0, 1, 2, then 0 at the wrap, 0 once more, and 1, 2 as
	// usual.
	for (int i = 0; i < 7; i++)
		round += Select("TLK_X");
	// The wrap leaves the position at the first response, which is given again.
	EXPECT_EQ(round, "0120012");

	std::string once;
	bool matched = false;
	// Three draws use the group up and the last two add empty text. matched keeps the result of
	// the fifth draw, which is the one checked below.
	for (int i = 0; i < 5; i++)
		once += Select("TLK_Y", {}, nullptr, &matched);
	EXPECT_EQ(once, "012");
	EXPECT_TRUE(matched); // the rule still matched: true with nothing to say
	// Resetting makes the exhausted group usable again, from its first response.
	m_Rules.ResetGroups();
	EXPECT_EQ(Select("TLK_Y"), "0");
}

TEST_F(ResponseMatchTest, ADepletingGroupGivesEveryResponseOnceBeforeRepeating)
{
	// Picks are indexes in the order of the lines. In firstlast the displaylast line is 0, the
	// displayfirst line is 2, and the two unmarked ones are 1 and 3.
	Load("response g\n speak a\n speak b\n speak c\n"
		 "response firstlast\n speak last displaylast\n speak mid\n speak first displayfirst\n speak mid2\n");
	for (int cycle = 0; cycle < 20; cycle++)
	{
		std::string seen;
		for (int i = 0; i < 3; i++)
		{
			// A negative index would mean that nothing was picked, and must not be turned into a
			// letter.
			const int pick = m_Rules.Pick("g");
			ASSERT_GE(pick, 0);
			seen += static_cast<char>('a' + pick);
		}
		// The order within a cycle is free, so the letters are sorted first. A repeated pick such
		// as 0, 2, 0 would give "aac" and fail.
		std::sort(seen.begin(), seen.end());
		ASSERT_EQ(seen, "abc") << "cycle " << cycle;
	}
	for (int cycle = 0; cycle < 10; cycle++)
	{
		// Each cycle is four picks: 2 first, then 1 and 3 in either order, then 0. Running ten
		// cycles on the same group shows that the marks hold after each refill too.
		EXPECT_EQ(m_Rules.Pick("firstlast"), 2);
		const int a = m_Rules.Pick("firstlast");
		const int b = m_Rules.Pick("firstlast");
		EXPECT_TRUE((a == 1 && b == 3) || (a == 3 && b == 1)) << a << " " << b;
		EXPECT_EQ(m_Rules.Pick("firstlast"), 0);
	}
}

TEST_F(ResponseMatchTest, AFilterThatRefusesEverythingLeavesAMatchWithNothingToSay)
{
	Load("criterion IsX concept TLK_X\n"
		 "response g\n speak a\n speak b\n"
		 "response seq { sequential\n speak a\n speak b\n}\n"
		 "criterion IsY concept TLK_Y\n"
		 "rule x\n{\n criteria IsX\n response g\n}\nrule y\n{\n criteria IsY\n response seq\n}\n");
	// The filter names every response of both groups, so the depleting and the sequential way of
	// picking each run out of candidates.
	CRefusingFilter refuseAll({"a", "b"});
	for (const char *conceptName : {"TLK_X", "TLK_Y"})
	{
		bool matched = false;
		AI_ResponseCriteria set;
		// The set is built by hand, as the type of the response is checked here and Select gives
		// only its text.
		set.SetCriterion("concept", conceptName, 5.0f);
		AI_Response response;
		matched = m_Rules.SelectResponse(set, response, &refuseAll);
		EXPECT_TRUE(matched) << conceptName;
		EXPECT_EQ(response.GetType(), RESPONSE_NONE) << conceptName;
		EXPECT_STREQ(response.GetResponse(), "") << conceptName;
	}
	// Refused responses are not counted as given: b alone comes out.
	CRefusingFilter refuseA({"a"});
	// b is used up after the first pick, so the group has to start over for each later one while a
	// stays refused.
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(Select("TLK_X", {}, &refuseA), "b");
}

TEST_F(ResponseMatchTest, GroupReferencesAreFollowedAndEnd)
{
	Load("criterion IsX concept TLK_X\ncriterion IsY concept TLK_Y\ncriterion IsZ concept TLK_Z\n"
		 "response target\n sentence \"!TARGET\"\n"
		 "response pointer {\n response target\n}\n"
		 "response dangling {\n response nowhere\n}\n"
		 "response loop {\n response loop\n}\n"
		 "rule x\n{\n criteria IsX\n response pointer\n}\n"
		 "rule y\n{\n criteria IsY\n response dangling\n}\n"
		 "rule z\n{\n criteria IsZ\n response loop\n}\n");
	AI_ResponseCriteria set;
	set.SetCriterion("concept", "TLK_X", 5.0f);
	AI_Response response;
	ASSERT_TRUE(m_Rules.SelectResponse(set, response));
	// The type is that of the line in the target group, so the reference was followed and not
	// handed out itself.
	EXPECT_EQ(response.GetType(), RESPONSE_SENTENCE);
	EXPECT_STREQ(response.GetResponse(), "!TARGET");
	EXPECT_EQ(Select("TLK_Y"), "");
	// A group that names itself ends instead of recursing without end.
	EXPECT_EQ(Select("TLK_Z"), "");
}

TEST_F(ResponseMatchTest, TheDebugRuleTracesItsScoringAndItsDisabling)
{
	Load("criterion IsX concept TLK_X\nresponse g\n speak a\nrule Traced\n{\n criteria IsX\n response g\n matchonce\n}\n");
	// The name is given in lower case while the rule is "Traced": the comparison ignores case.
	CVarScope trace(rr_debugrule, "traced");
	CSpewCapture spew;
	Select("TLK_X");
	EXPECT_TRUE(spew.Contains("Scoring rule 'Traced' (1)\n{\n")) << spew.Text();
	// The concept weighs 5.00 in the set and 1.00 in the criterion, which multiply to 5.00. With
	// one criterion, that is the whole score.
	EXPECT_TRUE(spew.Contains("matched, weight 5.00 (s 5.00 x c 1.00), score 5.00\n}\n")) << spew.Text();
	// The first trace is dropped so that the next check sees only the second selection, which
	// finds the rule disabled by matchonce.
	spew.Clear();
	Select("TLK_X");
	EXPECT_TRUE(spew.Contains("Rule 'Traced' is disabled.\n")) << spew.Text();
}

TEST_F(ResponseMatchTest, CollectingGivesEveryPlayableResponse)
{
	Load("response g\n speak a\n sentence b odds 30\nresponse ref {\n response g\n print c\n}\n");
	CUtlVector<AI_Response *> all;
	m_Rules.CollectResponses(all);
	// Two responses come from g and one from ref. The reference line inside ref adds no entry of
	// its own.
	ASSERT_EQ(all.Count(), 3);
	EXPECT_STREQ(all[0]->GetResponse(), "a");
	EXPECT_EQ(all[0]->GetOdds(), 30);
	// No rule led to a collected response, and the name then reads as the text "NULL", not as a
	// null pointer.
	EXPECT_STREQ(all[0]->GetMatchingRule(), "NULL");
	EXPECT_EQ(all[2]->GetType(), RESPONSE_PRINT);
	// The collected responses belong to the caller, who has to delete them.
	for (AI_Response *response : all)
		delete response;
}
} // namespace
