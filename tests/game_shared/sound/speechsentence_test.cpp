/*
 * Tests a spoken sentence in its several shapes: a flat list of runtime phoneme timings, words
 * holding phonemes, an emphasis curve, a text form and a compact binary form. The text tests go
 * through two helpers, Parse to fill a sentence and TextOf to write it out, so a round trip is
 * Parse, TextOf, Parse. The binary tests write a byte buffer or build one by hand, then read it
 * into a sentence.
 */
#include <gtest/gtest.h>

#include "game_shared/sound/speechsentence.h"

TEST(SpeechSentence, RuntimePhonemesAreCopiesInOrder)
{
	CSpeechSentence sentence;
	CSpeechPhonemeTiming timing{0.1f, 0.4f, 12};
	sentence.AddRuntimeTiming(timing);
	// Reusing the same local proves the copy: had the sentence kept a pointer to it, index 0 would
	// read 13 as well.
	timing.m_nPhonemeCode = 13;
	sentence.AddRuntimeTiming(timing);
	ASSERT_EQ(2, sentence.RuntimePhonemeCount());
	EXPECT_EQ(12, sentence.RuntimePhonemeAt(0)->m_nPhonemeCode);
	EXPECT_EQ(13, sentence.RuntimePhonemeAt(1)->m_nPhonemeCode);
	EXPECT_FLOAT_EQ(0.4f, sentence.RuntimePhonemeAt(1)->m_flEndTime);
}

TEST(SpeechSentence, EmphasisFollowsACurveThroughTheSamplesAndTheEdges)
{
	CSpeechSentence sentence;
	EXPECT_FLOAT_EQ(0.5f, sentence.EmphasisAt(1.0f, 3.0f)); // no samples
	sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{0.0f, 0.2f, false});
	sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{5.0f, 0.8f, false});
	// The sentence ends at 10 and both edges count as points of value 0.5. In the half-second row,
	// 0.2 and 0.8 lie equally far from 0.5 and the outer points are equal, so the midpoint is 0.5.
	const struct
	{
		float t, emphasis;
	} cases[] = {
		{2.0f, 0.8f}, // the segment 0 .. 5 is spread over at most 1 s: at its end
		{0.5f, 0.5f}, // halfway along the curve through 0.5, 0.2, 0.8, 0.5
		{0.0f, 0.5f}, // the first sample's time is the end of the start edge's segment
		{7.0f, 0.5f}, // two seconds into the last segment: at the end edge
	};
	for (const auto &c : cases)
		EXPECT_NEAR(c.emphasis, sentence.EmphasisAt(c.t, 10.0f), 1e-5f) << c.t;
	// Index 2 is one past the two samples: EmphasisSampleAt answers null, while
	// EmphasisSampleOrEdge gives the end edge, whose time is the sentence end passed in. Index -1
	// gives the start edge.
	EXPECT_EQ(nullptr, sentence.EmphasisSampleAt(2));
	EXPECT_FLOAT_EQ(10.0f, sentence.EmphasisSampleOrEdge(2, 10.0f)->time);
	EXPECT_FLOAT_EQ(0.5f, sentence.EmphasisSampleOrEdge(-1, 10.0f)->value);
}

#include <string>

#include "tier1/utlbytebuffer.h"

namespace
{
std::string TextOf(const CSpeechSentence &sentence)
{
	CUtlByteBuffer buffer(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	sentence.WriteTextForm(buffer);
	return std::string(static_cast<const char *>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}

void Parse(CSpeechSentence &sentence, const std::string &text)
{
	sentence.ParseTextChunk(text.data(), static_cast<int>(text.size()));
}
} // namespace

TEST(SpeechSentenceText, AWrittenSentenceReadsBackTheSame)
{
	CSpeechSentence sentence;
	Parse(sentence,
		"VERSION 1.0\nPLAINTEXT\n{\nhello there\n}\nWORDS\n{\nWORD hello 0.100 0.500\n{\n12 hh 0.100 0.200 1\n"
		"13 eh 0.200 0.500 1\n}\nWORD there 0.600 1.000\n{\n}\n}\nEMPHASIS\n{\n0.5 0.25\n}\n"
		"OPTIONS\n{\nvoice_duck 1\nchecksum -2\n}\n");
	ASSERT_TRUE(sentence.m_bValid);
	EXPECT_STREQ(sentence.GetText(), "hello there ") << "every token is followed by a blank";
	ASSERT_EQ(sentence.m_Words.Count(), 2);
	ASSERT_EQ(sentence.m_Words[0]->m_Phonemes.Count(), 2);
	EXPECT_STREQ(sentence.m_Words[0]->m_Phonemes[1]->GetName(), "eh");
	EXPECT_EQ(sentence.m_Words[0]->m_Phonemes[1]->m_nPhonemeCode, 13);
	EXPECT_TRUE(sentence.GetVoiceDuck());
	EXPECT_TRUE(sentence.m_bChecksumPresent);
	// The text holds the checksum as a signed number: -2 is read as 2^32 - 2, and writing turns it
	// back into -2.
	EXPECT_EQ(sentence.GetStoredChecksum(), 0xFFFFFFFEu);
	// The output differs from the input: the plain text gains its trailing blank and the emphasis
	// numbers get six decimals, while word and phoneme times keep three.
	EXPECT_EQ(TextOf(sentence),
		"VERSION 1.0\nPLAINTEXT\n{\nhello there \n}\nWORDS\n{\nWORD hello 0.100 0.500\n{\n12 hh 0.100 0.200 1\n"
		"13 eh 0.200 0.500 1\n}\nWORD there 0.600 1.000\n{\n}\n}\nEMPHASIS\n{\n0.500000 0.250000\n}\n"
		"OPTIONS\n{\nvoice_duck 1\nchecksum -2\n}\n");

	CSpeechSentence copy;
	Parse(copy, TextOf(sentence));
	EXPECT_EQ(copy.DataChecksum(), sentence.DataChecksum());
}

TEST(SpeechSentenceText, MalformedSectionsEndEarlyAndTheRestIsRead)
{
	const struct
	{
		const char *text;
		// Follows the version alone in these rows: 1.0 gives true even with damaged sections after
		// it; 2.0, a missing VERSION or empty text gives false.
		bool valid;
		int words;
		int samples;
		bool duck;
	} cases[] = {
		// A word without its "{": the section ends after it (the token in its
		// place is used up); "EMPHASIS" is read as the next section.
		{"VERSION 1.0 WORDS { WORD a 0 1 x EMPHASIS { 1 0.5 } }", true, 1, 1, false},
		// Captions are read and dropped, options after them still apply.
		{"VERSION 1.0 CLOSECAPTION { english { PHRASE char 5 hello 0 1 } } OPTIONS { voice_duck 1 }", true, 0, 0,
			true},
		// A caption count past the end reads nothing beyond it.
		{"VERSION 1.0 CLOSECAPTION { english { PHRASE char 999999 x", true, 0, 0, false},
		// An unknown section name is not skipped: its tokens are read as names.
		{"VERSION 1.0 MYSTERY { a b } OPTIONS { voice_duck 1 }", true, 0, 0, false},
		{"VERSION 2.0 OPTIONS { voice_duck 1 }", false, 0, 0, false},
		{"PLAINTEXT { x }", false, 0, 0, false},
		{"", false, 0, 0, false},
	};
	for (const auto &c : cases)
	{
		CSpeechSentence sentence;
		Parse(sentence, c.text);
		EXPECT_EQ(sentence.m_bValid, c.valid) << c.text;
		EXPECT_EQ(sentence.m_Words.Count(), c.words) << c.text;
		EXPECT_EQ(sentence.EmphasisSampleCount(), c.samples) << c.text;
		EXPECT_EQ(sentence.GetVoiceDuck(), c.duck) << c.text;
	}
}

TEST(SpeechSentenceText, ALongPlainTextIsCutAtItsLimit)
{
	std::string text = "VERSION 1.0 PLAINTEXT {";
	for (int i = 0; i < 2000; ++i)
		text += " word";
	text += " }";
	CSpeechSentence sentence;
	Parse(sentence, text);
	// A stored token is "word" plus a blank, 5 characters, so 2000 of them would need 10000. At
	// most 819 fit in 4095, and a remainder after dividing by 5 would mean a token was cut.
	EXPECT_LE(strlen(sentence.GetText()), 4095u);
	EXPECT_EQ(strlen(sentence.GetText()) % 5, 0u) << "whole tokens only";
}

TEST(SpeechSentenceCompact, ValuesAreScaledToShortsAndReadBack)
{
	CSpeechSentence sentence;
	sentence.AddRuntimeTiming(CSpeechPhonemeTiming{0.25f, 0.5f, 300});
	sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{0.5f, 1.0f, false});
	sentence.m_EmphasisSamples.AddToTail(SpeechEmphasisSample{1.0f, -0.5f, false});
	sentence.SetVoiceDuck(true);
	CUtlByteBuffer buffer;
	sentence.WriteCompactForm(buffer);
	// Version byte, phoneme count (2), one phoneme (10), sample count (2), two samples of 6 and
	// the voice duck byte: 28 in all. The first sample starts at byte 15, so its value follows the
	// 4-byte time at 19, and the second's is at 25.
	ASSERT_EQ(buffer.TellPut(), 1 + 2 + 10 + 2 + 12 + 1);
	const unsigned char *bytes = static_cast<const unsigned char *>(buffer.Base());
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1] | (bytes[2] << 8), 1);
	EXPECT_EQ(bytes[19] | (bytes[20] << 8), 32767) << "1.0 is stored as 32767";
	EXPECT_EQ(bytes[25] | (bytes[26] << 8), 0) << "a negative value as 0";

	CSpeechSentence read;
	read.ReadCompactForm(buffer);
	EXPECT_TRUE(read.m_bValid);
	EXPECT_TRUE(read.m_bRuntimeOnly);
	ASSERT_EQ(read.RuntimePhonemeCount(), 1);
	EXPECT_EQ(read.RuntimePhonemeAt(0)->m_nPhonemeCode, 300);
	ASSERT_EQ(read.EmphasisSampleCount(), 2);
	EXPECT_FLOAT_EQ(read.EmphasisSampleAt(0)->value, 1.0f);
	EXPECT_TRUE(read.GetVoiceDuck());
}

TEST(SpeechSentenceCompact, AnotherVersionOrShortDataMakesNothingUp)
{
	const unsigned char version2[] = {2, 1, 0};
	CSpeechSentence sentence;
	// Set beforehand, so the false below must come from the read.
	sentence.m_bValid = true;
	CUtlByteBuffer other(version2, sizeof(version2), CUtlByteBuffer::READ_ONLY);
	sentence.ReadCompactForm(other);
	EXPECT_FALSE(sentence.m_bValid);
	EXPECT_TRUE(sentence.m_bRuntimeOnly);

	// 65535 phonemes announced, one present.
	const unsigned char shortData[] = {1, 0xFF, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	CUtlByteBuffer cut(shortData, sizeof(shortData), CUtlByteBuffer::READ_ONLY);
	// The array has 13 bytes: 3 of header and 10 for one phoneme. Reading stops where the data
	// runs out, not at the announced count, and the absent sample count yields no samples.
	sentence.ReadCompactForm(cut);
	EXPECT_EQ(sentence.RuntimePhonemeCount(), 1);
	EXPECT_EQ(sentence.EmphasisSampleCount(), 0);
}

TEST(SpeechSentenceEditing, WordsAreFoundCopiedShiftedAndTrimmed)
{
	CSpeechSentence sentence;
	const struct
	{
		const char *text;
		float start, end;
	} words[] = {{"one", 0.0f, 1.0f}, {"two", 2.0f, 3.0f}, {"three", 4.0f, 5.0f}};
	for (const auto &w : words)
	{
		CSpeechWord *word = new CSpeechWord(w.text);
		word->m_flStartTime = w.start;
		word->m_flEndTime = w.end;
		CSpeechPhoneme *phoneme = new CSpeechPhoneme("p");
		phoneme->m_flStartTime = w.start;
		phoneme->m_flEndTime = w.end;
		word->AddPhoneme(phoneme);
		sentence.AddWord(word);
	}
	EXPECT_EQ(sentence.WordNearTime(2.5f), sentence.m_Words[1]);
	EXPECT_EQ(sentence.WordNearTime(9.0f), sentence.m_Words[2]) << "the last word";
	EXPECT_EQ(sentence.WordOwningPhoneme(sentence.m_Words[2]->m_Phonemes[0]), sentence.m_Words[2]);
	float start, end;
	sentence.WordSpan(start, end);
	EXPECT_EQ(start, 0.0f);
	EXPECT_EQ(end, 5.0f);
	sentence.WordsToText();
	EXPECT_STREQ(sentence.GetText(), "one two three");

	CSpeechSentence joined;
	joined.SetText("start");
	// Phonemes move with their words: "three" starts at 4, so after the shift by 10 it starts at
	// 14.
	joined.AppendShifted(10.0f, sentence);
	EXPECT_STREQ(joined.GetText(), "start one two three");
	EXPECT_FLOAT_EQ(joined.m_Words[2]->m_Phonemes[0]->m_flStartTime, 14.0f);

	joined.m_nWordBase = 1;
	joined.TrimToBase();
	EXPECT_EQ(joined.m_Words.Count(), 1);

	// Three words with one phoneme each become three flat timings and the words are gone, so work
	// that needs words has to come first.
	sentence.ConvertToRuntime();
	EXPECT_EQ(sentence.m_Words.Count(), 0);
	EXPECT_EQ(sentence.RuntimePhonemeCount(), 3);
	EXPECT_TRUE(sentence.m_bValid);
}

TEST(SpeechSentenceLanguages, NamesIdsAndColours)
{
	EXPECT_STREQ(CloseCaptionLanguageName(8), "japanese");
	EXPECT_STREQ(CloseCaptionLanguageName(12), "unknown_language");
	EXPECT_EQ(CloseCaptionLanguageId("RUSSIAN"), 9);
	EXPECT_EQ(CloseCaptionLanguageId("klingon"), -1);
	uint8 r, g, b;
	CloseCaptionLanguageColour(10, r, g, b);
	// Packing the channels into one number, red lowest, compares all three at once.
	EXPECT_EQ(r + (g << 8) + (b << 16), 0 + (150 << 8) + (250 << 16));
	CloseCaptionLanguageColour(-1, r, g, b);
	EXPECT_EQ(r + g + b, 0);
}
