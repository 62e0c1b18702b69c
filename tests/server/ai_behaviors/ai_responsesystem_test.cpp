// Reading the response rules script: group options and response lines,
// criteria and their matchers, rules, enumerations, includes, and what bad
// text gets (a message, and what was read before it kept).
#include <gtest/gtest.h>

#include "convarscope.h"
#include "responsetest.h"
#include "spewcapture.h"
#include "tier1/halffloat.h"

namespace
{
class ResponseScriptTest : public ResponseRulesTest
{
};

TEST_F(ResponseScriptTest, GroupOptionsSetTheGroupsParametersWhereverTheyStand)
{
	// Options stand in three places here: after the group name, on the first response line and on
	// a later one. All of them end up in the one m_GroupParams of the group.
	Load("response twolines\n"
		 "  speak \"Npc.Hello\" nodelay\n"
		 "  speak \"Npc.Hi\"\n"
		 "response odds_high odds 150\n speak a\n"
		 "response odds_low odds -5\n speak a\n"
		 "response defaulted defaultdelay\n speak a\n"
		 "response late\n speak a\n speak b delay 4,6 respeakdelay 10 soundlevel SNDLVL_95dB speakonce\n");
	const ResponseGroup *two = m_Rules.FindGroup("twolines");
	ASSERT_NE(two, nullptr);
	ASSERT_EQ(two->m_List.Count(), 2);
	EXPECT_STREQ(two->m_List[1].value, "Npc.Hi");
	// nodelay is stored as a delay that is set and is zero: the flag is on, with start and range
	// both 0.
	EXPECT_EQ(two->m_GroupParams.flags & PARAM_DELAY, PARAM_DELAY);
	EXPECT_EQ(two->m_GroupParams.delay.GetStart(), 0.0f);
	EXPECT_EQ(two->m_GroupParams.delay.GetRange(), 0.0f);

	// Odds are held to 0 to 100, so 150 becomes 100 and -5 becomes 0.
	EXPECT_EQ(m_Rules.FindGroup("odds_high")->m_GroupParams.odds, 100);
	EXPECT_EQ(m_Rules.FindGroup("odds_low")->m_GroupParams.odds, 0);

	// The default delay is 2.8 to 3.2 s, as near as half floats hold it: each
	// draw lies between the stored start and the start plus the range.
	const AI_ResponseParams &defaulted = m_Rules.FindGroup("defaulted")->m_GroupParams;
	// Between 2 and 4 a half float moves in steps of 1/512, about 0.00195, so 0.002 allows for one
	// step. Around 0.4 the steps are 1/4096, hence the tighter limit for the range.
	EXPECT_NEAR(defaulted.delay.GetStart(), 2.8f, 0.002f);
	EXPECT_NEAR(defaulted.delay.GetRange(), 0.4f, 0.0005f);
	AI_Response response;
	response.Init(RESPONSE_SPEAK, "a", nullptr, defaulted, nullptr, nullptr);
	// Every call may draw another delay, so many are taken. The bounds are the stored values, not
	// 2.8 and 3.2, which half floats cannot hold exactly.
	for (int i = 0; i < 200; i++)
	{
		const float delay = response.GetDelay();
		ASSERT_GE(delay, defaulted.delay.GetStart());
		ASSERT_LE(delay, defaulted.delay.GetStart() + defaulted.delay.GetRange());
	}

	// A delay on the second line changes the whole group.
	const AI_ResponseParams &late = m_Rules.FindGroup("late")->m_GroupParams;
	// "4,6" is kept as a start and a width: start 4 and range 2, not an end of 6.
	EXPECT_EQ(late.delay.GetStart(), 4.0f);
	EXPECT_EQ(late.delay.GetRange(), 2.0f);
	EXPECT_EQ(late.respeakdelay.GetStart(), 10.0f);
	EXPECT_EQ(late.soundlevel, 95);
	// The flags are compared as a whole, so a bit set by an option that the script does not name
	// would fail here.
	EXPECT_EQ(late.flags, PARAM_DELAY | PARAM_RESPEAKDELAY | PARAM_SOUNDLEVEL | PARAM_SPEAKONCE);
}

TEST_F(ResponseScriptTest, BracedGroupFlagsCountOnlyInsideTheBraces)
{
	CSpewCapture spew;
	// In the second group permitrepeats stands outside braces, where it is read as the type of a
	// response.
	Load("response seq { sequential norepeat\n speak a\n speak b weight 3 displayfirst\n}\n"
		 "response wrong permitrepeats\n speak a\n");
	const ResponseGroup *seq = m_Rules.FindGroup("seq");
	ASSERT_NE(seq, nullptr);
	EXPECT_TRUE(seq->m_bSequential);
	EXPECT_TRUE(seq->m_bNoRepeat);
	// displayfirst on a single line also marks the group as having a first response.
	EXPECT_TRUE(seq->m_bHasFirst);
	ASSERT_EQ(seq->m_List.Count(), 2);
	EXPECT_EQ(HalfToFloat(seq->m_List[1].weight), 3.0f);
	EXPECT_TRUE(seq->m_List[1].first);
	// The misplaced word is reported and changes nothing: the group still depletes before it
	// repeats.
	EXPECT_TRUE(m_Rules.FindGroup("wrong")->m_bDepleteBeforeRepeat);
	EXPECT_TRUE(spew.Contains("response entry 'wrong' with unknown response type 'permitrepeats'\n")) << spew.Text();
}

TEST_F(ResponseScriptTest, ACriterionDefinedTwiceKeepsTheFirst)
{
	CSpewCapture spew;
	Load("criterion IsHello concept TLK_HELLO\n"
		 "criterion IsHello concept TLK_IDLE\n"
		 "response g\n speak a\n"
		 "rule r\n{\n criteria IsHello\n response g\n}\n");
	// The second definition adds no criterion, and the selections below show that it does not
	// change the first: TLK_IDLE finds no rule.
	EXPECT_EQ(m_Rules.CriteriaCount(), 1);
	EXPECT_EQ(Select("TLK_HELLO"), "a");
	EXPECT_EQ(Select("TLK_IDLE"), "");
	// Each definition is four tokens long, so token 8 is the last word of the second one: it is
	// read to its end before it is reported.
	EXPECT_TRUE(spew.Contains("scripts/test_rules.txt(token 8) : Multiple definitions for criteria 'IsHello'\n"))
		<< spew.Text();
}

TEST_F(ResponseScriptTest, ARuleNamingALaterGroupIsDiscarded)
{
	CSpewCapture spew;
	Load("criterion c concept TLK_X\n"
		 "rule early\n{\n criteria c\n response later\n}\n"
		 "response later\n speak a\n");
	// Response names are looked up while the rule is being read, so a group must stand above the
	// rules that use it. Without its response the rule is dropped, and the group defined
	// afterwards does not bring it back.
	EXPECT_EQ(m_Rules.RuleCount(), 0);
	EXPECT_TRUE(spew.Contains("No such response 'later' for rule 'early'\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("Discarded rule early\n")) << spew.Text();
}

TEST_F(ResponseScriptTest, EnumerationsExpandInCriterionValues)
{
	CSpewCapture spew;
	// big is given twice, and the first value, 3, stays. The later 9 is only reported.
	Load("enumeration Sizes { big 3 small 1 big 9 }\n"
		 "criterion IsBig size \"[Sizes::Big]\"\n"
		 "criterion IsHuge size \"[Sizes::Huge]\"\n");
	float value = 0.0f;
	// The brackets are part of the name looked up, and letter case does not count: the script says
	// Sizes and big.
	EXPECT_TRUE(m_Rules.LookupEnumeration("[sizes::big]", value));
	EXPECT_EQ(value, 3.0f);
	// The criterion does not keep "[Sizes::Big]" as its value. The number is written out as text
	// with six decimals, and that text is then found in the symbol table.
	EXPECT_NE(ResponseRulesSymbols().FindSymbol("3.000000"), UTL_INVAL_SYMBOL);
	EXPECT_TRUE(spew.Contains("Ignoring duplication enumeration '[sizes::big]'\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("No such enumeration '[Sizes::Huge]'\n")) << spew.Text();
}

// Inline criteria are named after their rule and a process-wide number that
// never restarts, not even when the rules are read again: names of a reload
// never meet those of the load before.
TEST_F(ResponseScriptTest, InlineCriteriaAreNumberedOnAcrossLoads)
{
	const char *text = "response g\n speak a\nrule first { concept TLK_A\n who bob\n response g\n}\n";
	Load(text);
	const std::vector<std::string> before = m_Rules.CriterionNames();
	ASSERT_EQ(before.size(), 2u);
	int first = 0;
	// The first number is read from the name, since tests run earlier in the same process may have
	// moved it on. %d takes the digits as decimal despite leading zeros, so "[first012]" gives 12,
	// where %i would read them as octal.
	ASSERT_EQ(sscanf(before[0].c_str(), "[first%d]", &first), 1) << before[0];
	char expected[32];
	snprintf(expected, sizeof(expected), "[first%03i]", first + 1);
	EXPECT_EQ(before[1], expected);
	EXPECT_EQ(Select("TLK_A", {{"who", "bob"}}), "a");

	m_Rules.Clear();
	Load(text);
	const std::vector<std::string> after = m_Rules.CriterionNames();
	ASSERT_EQ(after.size(), 2u);
	// The first load used first and first + 1 for its two criteria, so the second load begins at
	// first + 2.
	snprintf(expected, sizeof(expected), "[first%03i]", first + 2);
	EXPECT_EQ(after[0], expected);
}

TEST_F(ResponseScriptTest, IncludesAreReadOnceAndStayUnderScripts)
{
	// The file includes itself, which would go on without end if files already read were not
	// skipped.
	m_Files.AddFile("scripts/talker/a.txt", "#include \"talker/a.txt\"\nresponse fromA\n speak a\n");
	// This file does exist, so a missing group "stolen" shows that the include was refused and not
	// merely that nothing was there.
	m_Files.AddFile("secret.txt", "response stolen\n speak x\n");
	CSpewCapture spew;
	// Include paths are taken from the scripts directory, so "talker/a.txt" means
	// scripts/talker/a.txt. The group top comes last to show that neither a refused nor a missing
	// include ends the reading.
	Load("#include \"talker/a.txt\"\n"
		 "#include \"talker/a.txt\"\n"
		 "#include \"../secret.txt\"\n"
		 "#include \"/secret.txt\"\n"
		 "#include \"talker/missing.txt\"\n"
		 "response top\n speak b\n");
	// fromA and top, each once, although a.txt is named three times in all.
	EXPECT_EQ(m_Rules.GroupCount(), 2);
	EXPECT_NE(m_Rules.FindGroup("fromA"), nullptr);
	EXPECT_EQ(m_Rules.FindGroup("stolen"), nullptr);
	EXPECT_TRUE(spew.Contains("Unable to load #included script scripts/talker/missing.txt\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("Refusing #include '../secret.txt'")) << spew.Text();
	EXPECT_TRUE(spew.Contains("Refusing #include '/secret.txt'")) << spew.Text();
	EXPECT_TRUE(spew.Contains("CResponseSystem:  scripts/test_rules.txt (0 rules, 0 criteria, and 2 responses)\n"))
		<< spew.Text();
}

// An unknown top-level word, and a rule or enumeration whose "{" is missing
// (its body then reads as top-level entries), end the reading of that file
// with the message; what was read before stays and the server goes on.
TEST_F(ResponseScriptTest, AnUnknownTopLevelWordEndsTheFileNotTheServer)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	// The offset in the first message points just behind the unknown word: 31 characters come
	// before "bogus", and its five letters make 36.
	const Case cases[] = {
		{"response g\n speak a\nrule r\n{\n}\nbogus stuff\nresponse after\n speak b\n",
			"Unknown entry type 'bogus', expecting 'response', 'criterion', 'enumeration' or 'rules' in file "
			"scripts/test_rules.txt(offset:36)\n"},
		{"response g\n speak a\nrule r criteria c }\nresponse after\n speak b\n", "Expecting '{' in rule 'r', got 'criteria'\n"},
		{"response g\n speak a\nenumeration e key 1 }\nresponse after\n speak b\n", "Expecting '{' in enumeration 'e', got 'key'\n"},
	};
	for (const Case &c : cases)
	{
		// The trap and the capture are made anew for each case, so a message from one case cannot
		// satisfy the checks of the next.
		CFatalErrorTrap trap;
		CSpewCapture spew;
		m_Rules.Clear();
		Load(c.text);
		// The group g stands before the bad text and is kept. The group after stands behind it and
		// is never read.
		EXPECT_NE(m_Rules.FindGroup("g"), nullptr) << c.text;
		EXPECT_EQ(m_Rules.FindGroup("after"), nullptr) << c.text;
		EXPECT_TRUE(spew.Contains(c.message)) << spew.Text();
		EXPECT_TRUE(spew.Contains("Unknown entry type")) << spew.Text();
	}
}

// Text that ends inside an entry ends the entry: never a read past the end
// or a fatal error.
TEST_F(ResponseScriptTest, TextEndingInsideAnEntryEndsIt)
{
	// Each text stops at a different point: after a name, a key, a mark, an open brace or an
	// option that still wants its value.
	const char *const texts[] = {
		"criterion c",
		"criterion c key",
		"criterion c required",
		"criterion c {",
		"response g {",
		"response g speak",
		"response g\n speak a weight",
		"rule r {",
		"rule r { concept",
		"enumeration e { k",
		"#include",
	};
	for (const char *text : texts)
	{
		CFatalErrorTrap trap;
		CSpewCapture spew;
		m_Rules.Clear();
		Load(text);
		// The limit is loose, as a cut-off rule may be kept or dropped. What counts is that Load
		// returns at all.
		EXPECT_LE(m_Rules.RuleCount(), 1) << text;
	}
}

TEST_F(ResponseScriptTest, RulesReadContextsMatchOnceAndCriteriaLists)
{
	Load("criterion c concept TLK_X required\n"
		 "criterion d who bob weight 2\n"
		 "response g\n speak a\n"
		 "rule r {\n criteria c d\n response g\n matchonce\n applyContext \"saw:1\"\n applyContext \"heard:2:10\"\n}\n");
	AI_ResponseCriteria set;
	set.SetCriterion("concept", "TLK_X", 5.0f);
	AI_Response response;
	// The set has no "who", so d fails. As d is not required, the rule still matches through c.
	ASSERT_TRUE(m_Rules.SelectResponse(set, response));
	EXPECT_STREQ(response.GetMatchingRule(), "r");
	// The two applyContext lines are joined with a comma in the order of the script. The second
	// keeps its third part, ":10".
	EXPECT_STREQ(response.GetContext(), "saw:1,heard:2:10");
	// matchonce takes effect with the first successful selection. r is the only rule, so selecting
	// again with the same set finds nothing.
	EXPECT_FALSE(m_Rules.IsRuleEnabled("r"));
	EXPECT_FALSE(m_Rules.SelectResponse(set, response));
}
} // namespace
