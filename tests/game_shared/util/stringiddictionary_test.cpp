/*
 * Pins down a dictionary that holds pairs of text and number and can be asked either way. Each
 * test builds its own dictionary, adds entries and then looks at it by text, by number, by slot or
 * in text order. A slot is the order of adding, counted from zero, while the First and Next walk
 * follows the text ignoring case. INVALID_INDEX both ends that walk and reports a failed add.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_shared/util/stringiddictionary.h"
#include "tier1/strtools.h"

namespace
{
std::vector<std::string> TextsInOrder(const StringIdDictionary &dictionary)
{
	std::vector<std::string> texts;
	// Next has to reach INVALID_INDEX after the last entry, or this loop would not end.
	for (uint16 i = dictionary.First(); i != StringIdDictionary::INVALID_INDEX; i = dictionary.Next(i))
		texts.push_back(dictionary.TextAt(i));
	return texts;
}
} // namespace

TEST(StringIdDictionary, LooksTextsUpIgnoringCase)
{
	StringIdDictionary dictionary;
	EXPECT_EQ(dictionary.AddString("ACT_IDLE", 1), 0);
	EXPECT_EQ(dictionary.AddString("ACT_WALK", 6), 1);

	EXPECT_EQ(dictionary.IdOf("act_idle"), 1);
	EXPECT_EQ(dictionary.IdOf("Act_Walk"), 6);
	EXPECT_EQ(dictionary.IdOf("ACT_RUN"), -1);
	// A stored text must match in full; this one is only the beginning of ACT_IDLE.
	EXPECT_EQ(dictionary.IdOf("ACT_IDL"), -1);
	EXPECT_EQ(dictionary.IdOf(nullptr), -1);

	EXPECT_STREQ(dictionary.StringOf(6), "ACT_WALK");
	EXPECT_EQ(dictionary.StringOf(7), nullptr);
}

TEST(StringIdDictionary, KeepsItsOwnCopies)
{
	StringIdDictionary dictionary;
	char text[] = "ACT_COPY";
	dictionary.AddString(text, 3);
	// Both texts have 8 characters, so the new one just fits the 9-byte array and overwrites the
	// added text in full.
	V_CopyString(text, "ACT_GONE", sizeof(text));
	EXPECT_EQ(dictionary.IdOf("ACT_COPY"), 3);
	EXPECT_STREQ(dictionary.TextAt(0), "ACT_COPY");
	EXPECT_NE(dictionary.TextAt(0), text);
}

TEST(StringIdDictionary, DoublesAreKeptAndTheEarliestNumberMatchAnswers)
{
	StringIdDictionary dictionary;
	dictionary.AddString("EVENT_ZULU", 10);
	dictionary.AddString("EVENT_ALPHA", 10);
	dictionary.AddString("event_alpha", 11);
	EXPECT_EQ(dictionary.Count(), 3);

	// By number: the entry added first, not the first in text order.
	EXPECT_STREQ(dictionary.StringOf(10), "EVENT_ZULU");
	EXPECT_STREQ(dictionary.StringOf(11), "event_alpha");
	// By text: one of the equal entries answers.
	const int32 alpha = dictionary.IdOf("EVENT_ALPHA");
	EXPECT_TRUE(alpha == 10 || alpha == 11) << alpha;
}

TEST(StringIdDictionary, WalksInTextOrderAndIndexesBySlot)
{
	StringIdDictionary dictionary;
	const char *texts[] = {"delta", "Bravo", "echo", "alpha", "Charlie"};
	// The slot is the order of adding, so "alpha" gets slot 3 and number 103 although the walk
	// starts with it.
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(dictionary.AddString(texts[i], 100 + i), i);

	EXPECT_EQ(TextsInOrder(dictionary), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "delta", "echo"}));
	for (uint16 i = 0; i < 5; ++i)
	{
		EXPECT_STREQ(dictionary.TextAt(i), texts[i]);
		EXPECT_EQ(dictionary.NumberAt(i), 100 + i);
	}
	// Indices at or past the count denote no entry.
	EXPECT_EQ(dictionary.TextAt(5), nullptr);
	EXPECT_EQ(dictionary.NumberAt(5), 0);
	EXPECT_EQ(dictionary.TextAt(StringIdDictionary::INVALID_INDEX), nullptr);
	EXPECT_EQ(dictionary.Next(StringIdDictionary::INVALID_INDEX), StringIdDictionary::INVALID_INDEX);
}

TEST(StringIdDictionary, RemoveAllEmptiesAndReusesSlotsFromZero)
{
	StringIdDictionary dictionary;
	for (int i = 0; i < 40; ++i)
	{
		char text[16];
		V_FormatToBuffer(text, sizeof(text), "ACT_%02d", i);
		dictionary.AddString(text, i);
	}
	dictionary.RemoveAll();

	EXPECT_EQ(dictionary.Count(), 0);
	EXPECT_EQ(dictionary.First(), StringIdDictionary::INVALID_INDEX);
	EXPECT_EQ(dictionary.IdOf("ACT_05"), -1);
	EXPECT_EQ(dictionary.StringOf(5), nullptr);
	EXPECT_EQ(dictionary.TextAt(0), nullptr);

	EXPECT_EQ(dictionary.AddString("ACT_NEW", 7), 0);
	EXPECT_EQ(dictionary.AddString("ACT_NEXT", 8), 1);
	EXPECT_EQ(dictionary.IdOf("act_new"), 7);
	// Slot 2 held ACT_02 before the clearing; it must not show through again.
	EXPECT_EQ(dictionary.TextAt(2), nullptr);
	EXPECT_EQ(TextsInOrder(dictionary), (std::vector<std::string>{"ACT_NEW", "ACT_NEXT"}));
}

TEST(StringIdDictionary, NullTextAddsNothing)
{
	StringIdDictionary dictionary;
	EXPECT_EQ(dictionary.AddString(nullptr, 1), StringIdDictionary::INVALID_INDEX);
	EXPECT_EQ(dictionary.Count(), 0);
	// The refused null used up no slot, so the first real text still gets slot 0.
	EXPECT_EQ(dictionary.AddString("ACT_FIRST", 2), 0);
}
