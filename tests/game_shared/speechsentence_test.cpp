#include <gtest/gtest.h>

#include "game_shared/speechsentence.h"

TEST(SpeechSentence, RuntimePhonemesAreCopiesInOrder)
{
	CSpeechSentence sentence;
	CSpeechPhonemeTiming timing{0.1f, 0.4f, 12};
	sentence.AddRuntimeTiming(timing);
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
	EXPECT_EQ(nullptr, sentence.EmphasisSampleAt(2));
	EXPECT_FLOAT_EQ(10.0f, sentence.EmphasisSampleOrEdge(2, 10.0f)->time);
	EXPECT_FLOAT_EQ(0.5f, sentence.EmphasisSampleOrEdge(-1, 10.0f)->value);
}
