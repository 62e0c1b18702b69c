// The response rules' records: criteria sets, responses and their
// parameters, half-float intervals and context lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/entity/responsecriteria.h"
#include "spewcapture.h"
#include "tier1/halffloat.h"
#include "tier1/strtools.h"

namespace
{
TEST(ResponseCriteriaTest, NamesIgnoreLetterCaseAndValuesAreCut)
{
	AI_ResponseCriteria set;
	set.SetCriterion("Concept", "TLK_HELLO", 5.0f);
	// The second call differs only in letter case, so it updates the first entry: value and weight
	// change, the name keeps its first spelling. The 70 characters are cut to 63.
	set.SetCriterion("concept", std::string(70, 'x').c_str(), 2.0f);
	set.SetCriterion("alpha", nullptr);
	ASSERT_EQ(set.GetCount(), 2);
	const int index = set.FindCriterion("CONCEPT");
	ASSERT_EQ(index, 1); // name order: alpha, Concept
	EXPECT_STREQ(set.GetName(index), "Concept");
	EXPECT_EQ(std::string(set.GetValue(index)), std::string(63, 'x'));
	EXPECT_EQ(set.GetWeight(index), 2.0f);
	// A null value was stored for alpha, and it reads back as empty text.
	EXPECT_STREQ(set.GetValue(0), "");

	// Indexes outside the set are answered, not refused: weight 1 and empty texts, both for -1,
	// which a failed search gives, and for 5 in a set of two.
	EXPECT_EQ(set.GetWeight(-1), 1.0f);
	EXPECT_STREQ(set.GetValue(-1), "");
	EXPECT_STREQ(set.GetName(5), "");

	// Copied before the removal, so the counts of 1 and 2 below show that the two sets share no
	// entries. Removing an absent name changes nothing.
	AI_ResponseCriteria copy(set);
	set.RemoveCriterion("ALPHA");
	set.RemoveCriterion("missing");
	EXPECT_EQ(set.GetCount(), 1);
	EXPECT_EQ(copy.GetCount(), 2);
	EXPECT_STREQ(copy.GetName(0), "alpha");
}

// Names of every length, sharing long beginnings and differing in letter
// case or in characters that sort between the cases, come out in the order
// of the engine's caseless comparison, and keep their own texts through
// removals in the middle and copies.
TEST(ResponseCriteriaTest, ManyNamesKeepTheirOrderAndTextsThroughRemovalsAndCopies)
{
	// No two names here may be equal without regard to case, or the set would merge them and hold
	// fewer entries than the sorted list. '[', ']' and '_' lie between 'Z' and 'a' in ASCII, so
	// folding to upper or to lower case orders them differently against letters. The two longest
	// names differ only in their 100th character.
	std::vector<std::string> names = {"speechtarget_name", "a", "SpeechTarget", "speech", "z_", "Z", "_", "b",
		"timesincecombat", "TimeSinceCombatLonger", "distancetoplayer", "health", "healthfrac", "HEALTHFRACTION",
		"x[y]", "criterion_29", "Criterion_03", std::string(100, 'q'), std::string(99, 'q') + "r"};
	AI_ResponseCriteria set;
	for (const std::string &name : names)
		set.SetCriterion(name.c_str(), ("v" + name).c_str());
	std::vector<std::string> sorted = names;
	std::sort(sorted.begin(), sorted.end(),
		[](const std::string &a, const std::string &b) { return V_CompareNoCase(a.c_str(), b.c_str()) < 0; });
	// Walks the set in its own order and checks that each value still belongs to its name. Only
	// values are cut to 63 characters; names come back whole.
	auto contents = [](const AI_ResponseCriteria &s)
	{
		std::vector<std::string> out;
		for (int i = s.First(); i < s.GetCount(); i = s.Next(i))
		{
			out.push_back(s.GetName(i));
			EXPECT_EQ(std::string(s.GetValue(i)), ("v" + out.back()).substr(0, 63));
		}
		return out;
	};
	EXPECT_EQ(contents(set), sorted);
	// "SPEECH" removes the stored "speech" and must leave the longer names that begin with it.
	// Each name listed must still be in sorted, since erasing at end() is undefined.
	for (const char *gone : {"SPEECH", "a", "healthfrac", "_"})
	{
		set.RemoveCriterion(gone);
		sorted.erase(std::find_if(sorted.begin(), sorted.end(),
			[gone](const std::string &n) { return V_CompareNoCase(n.c_str(), gone) == 0; }));
	}
	const AI_ResponseCriteria copy(set);
	// The old entry is gone, so this adds a new one that takes the new spelling. The copy was made
	// earlier and must not see it.
	set.SetCriterion("Speech", "vSpeech");
	EXPECT_EQ(contents(copy), sorted);
	EXPECT_EQ(set.FindCriterion("speech"), set.FindCriterion("SPEECH"));
	EXPECT_STREQ(set.GetName(set.FindCriterion("speech")), "Speech");
	EXPECT_EQ(copy.FindCriterion("speech"), -1);
	// The set and the sorted list have the same order, so the position here is also the index
	// expected from the search.
	const auto longest = std::find(sorted.begin(), sorted.end(), std::string(99, 'q') + "r");
	EXPECT_EQ(copy.FindCriterion((std::string(99, 'Q') + "R").c_str()), longest - sorted.begin());
}

TEST(ResponseCriteriaTest, DescribeShowsWeightsOtherThanOne)
{
	AI_ResponseCriteria set;
	set.SetCriterion("concept", "TLK_HELLO", 5.0f);
	set.SetCriterion("health", "100");
	CSpewCapture spew;
	set.Describe();
	EXPECT_EQ(spew.Text(), "               concept = 'TLK_HELLO' (weight 5.000000)\n"
						   "                health = '100'\n");
}

TEST(ResponseParamsTest, IntervalsAreHalfFloats)
{
	ResponseInterval interval;
	// 65504 is the largest finite half-float, so 70000 is held there; 1e-9 is below the smallest
	// one above zero and becomes 0.
	interval.Set(70000.0f, 1e-9f);
	EXPECT_EQ(interval.GetStart(), 65504.0f);
	EXPECT_EQ(interval.GetRange(), 0.0f);
	interval.Set(1.0f, 0.0f);
	EXPECT_EQ(interval.GetStart(), 1.0f);
	// With a range of 0 each draw must give the start; repeated because the result is random
	// otherwise.
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(interval.Random(), 1.0f);
}

TEST(AIResponseTest, ParametersReadDefaultsUnlessFlagged)
{
	AI_ResponseParams params;
	params.soundlevel = 95;
	params.odds = 30;
	params.delay.Set(2.0f, 0.0f);
	AI_Response response;
	response.Init(RESPONSE_SPEAK, "Npc.Hello", nullptr, params, nullptr, nullptr);
	// The values 95, 30 and 2 were passed in, but without their flags the getters answer the
	// defaults.
	EXPECT_EQ(response.GetSoundLevel(), 80);
	EXPECT_EQ(response.GetOdds(), 100);
	EXPECT_EQ(response.GetDelay(), 0.0f);
	EXPECT_STREQ(response.GetMatchingRule(), "NULL");
	params.flags = PARAM_SOUNDLEVEL | PARAM_ODDS | PARAM_DELAY | PARAM_SPEAKONCE;
	response.Init(RESPONSE_SPEAK, "Npc.Hello", nullptr, params, "rule", nullptr);
	EXPECT_EQ(response.GetSoundLevel(), 95);
	EXPECT_EQ(response.GetOdds(), 30);
	EXPECT_EQ(response.GetDelay(), 2.0f);
	EXPECT_TRUE(response.IsSpeakOnce());
	EXPECT_FALSE(response.IsNoScene());

	EXPECT_STREQ(AI_Response::TypeName(RESPONSE_PRINT), "RESPONSE_PRINT");
	EXPECT_STREQ(AI_Response::TypeName(6), "???AI_Response bogus index");
	EXPECT_STREQ(AI_Response::TypeName(-1), "???AI_Response bogus index");
}

TEST(AIResponseTest, ACopyKeepsTheContextButNotTheCriteria)
{
	AI_ResponseCriteria set;
	set.SetCriterion("concept", "TLK_USE", 5.0f);
	AI_Response response;
	// The text comes from a temporary string that is gone after this statement, so the checks
	// below read the response's own copy.
	response.Init(RESPONSE_SCENE, std::string(80, 's').c_str(), &set, AI_ResponseParams(), "r", "saw:1");
	EXPECT_EQ(std::string(response.GetResponse()), std::string(63, 's'));
	ASSERT_NE(response.GetCriteria(), nullptr);

	AI_Response copy(response);
	EXPECT_EQ(copy.GetCriteria(), nullptr);
	EXPECT_STREQ(copy.GetContext(), "saw:1");
	// Different pointers with equal text: the copy has a context buffer of its own.
	EXPECT_NE(copy.GetContext(), response.GetContext());
	AI_Response assigned;
	// Gives the target criteria first, so the assignment has to drop them and not just leave a
	// null pointer alone.
	assigned.Init(RESPONSE_NONE, "", &set, AI_ResponseParams(), nullptr, nullptr);
	assigned = response;
	EXPECT_EQ(assigned.GetCriteria(), nullptr);
	EXPECT_STREQ(assigned.GetMatchingRule(), "r");

	CSpewCapture spew;
	// The original still prints its criteria after being copied and assigned from.
	response.Describe();
	EXPECT_EQ(spew.Text(), "Search criteria:\n"
						   "               concept = 'TLK_USE' (weight 5.000000)\n"
						   "Matched rule 'r', Contexts to set 'saw:1', response RESPONSE_SCENE = '" +
							   std::string(63, 's') + "'\n");
}

TEST(SplitContextTest, SplitsItemsOneAtATime)
{
	char key[8];
	char value[8];
	// Starts at a value that neither call gives, so the 3 and the later 0 must both have been
	// written by SplitContext.
	float duration = -1.0f;
	const char *rest = SplitContext("a:b:3,c:d", key, sizeof(key), value, sizeof(value), &duration);
	EXPECT_STREQ(key, "a");
	EXPECT_STREQ(value, "b");
	EXPECT_EQ(duration, 3.0f);
	ASSERT_NE(rest, nullptr);
	EXPECT_STREQ(rest, "c:d");
	// The returned pointer is the input for the next item. "c:d" has no third part, so the
	// duration goes back from 3 to 0, and null marks the end of the list.
	rest = SplitContext(rest, key, sizeof(key), value, sizeof(value), &duration);
	EXPECT_STREQ(key, "c");
	EXPECT_STREQ(value, "d");
	EXPECT_EQ(duration, 0.0f);
	EXPECT_EQ(rest, nullptr);

	// Cut to the buffers, never past them.
	SplitContext("averylongkey:averylongvalue", key, sizeof(key), value, sizeof(value), nullptr);
	// Eight bytes hold seven characters and the terminator, so both texts end up as "averylo".
	EXPECT_STREQ(key, "averylo");
	EXPECT_STREQ(value, "averylo");

	CSpewCapture spew;
	EXPECT_EQ(SplitContext("nocolon", key, sizeof(key), value, sizeof(value), nullptr), nullptr);
	EXPECT_EQ(spew.Text(), "SplitContext:  warning, ignoring context 'nocolon', missing colon separator!\n");
}
} // namespace
