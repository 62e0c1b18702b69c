/*
 * Feeds short texts to the one global scene tokenizer and checks where it cuts tokens, how it
 * signals the end and how it reports errors. Tests that read text set their own buffer, step with
 * NextToken and then look at CurrentToken. The teardown takes the buffer away, so no test starts
 * on another's text.
 */
#include <gtest/gtest.h>

#include <string>

#include "fakeengine.h"
#include "game_shared/util/scenetokenprocessor.h"
#include "spewcapture.h"

namespace
{
class SceneTokenProcessorTest : public ::testing::Test
{
protected:
	void TearDown() override { g_SceneTokenProcessor.SetBuffer(nullptr); }

	CFakeEngine m_Engine;
};

TEST_F(SceneTokenProcessorTest, ReadsTheEnginesTokensUntilAnEmptyOne)
{
	const char *text = "actor \"the walker\"\n{ event:speak } // done\n";
	g_SceneTokenProcessor.SetBuffer(text);
	std::vector<std::string> tokens;
	for (int i = 0; i < 10; i++)
	{
		// NextToken answers true even at the end of the text, so the loop stops on an empty token
		// instead; ten rounds cover the eight expected tokens and keep the loop finite.
		EXPECT_TRUE(g_SceneTokenProcessor.NextToken(true));
		tokens.emplace_back(g_SceneTokenProcessor.CurrentToken());
		if (tokens.back().empty())
			break;
	}
	EXPECT_EQ(tokens, (std::vector<std::string>{"actor", "the walker", "{", "event", ":", "speak", "}", ""}));
	// Past the end it stays empty.
	EXPECT_TRUE(g_SceneTokenProcessor.NextToken(true));
	EXPECT_STREQ(g_SceneTokenProcessor.CurrentToken(), "");
}

TEST_F(SceneTokenProcessorTest, TokensAreCutTo1023Characters)
{
	const std::string text = std::string(1500, 'x') + " next";
	g_SceneTokenProcessor.SetBuffer(text.c_str());
	g_SceneTokenProcessor.NextToken(true);
	// The 477 characters past the limit are dropped with their token and do not come back as a
	// second one.
	EXPECT_EQ(std::string(g_SceneTokenProcessor.CurrentToken()), std::string(1023, 'x'));
	g_SceneTokenProcessor.NextToken(true);
	EXPECT_STREQ(g_SceneTokenProcessor.CurrentToken(), "next");
}

TEST_F(SceneTokenProcessorTest, ATokenIsAvailableOnlyOnTheSameLineAndOutsideComments)
{
	struct Case
	{
		const char *text;  // read from after the first token
		bool available;
	};
	const Case cases[] = {
		{"word more", true},
		{"word   \t more", true},
		{"word\nmore", false},
		{"word  \r\nmore", false},
		{"word", false},
		{"word   ", false},
		{"word // comment", false},
		{"word ; comment", false},
		{"word # comment", false},
		{"word /notcomment", true},
		{"word \x80\xff more", true},   // bytes from 128 up are skipped like blanks
		{"word \x80\xff", false},
	};
	for (const Case &c : cases)
	{
		g_SceneTokenProcessor.SetBuffer(c.text);
		// Each text starts with a word, so a token is available before the first read.
		EXPECT_TRUE(g_SceneTokenProcessor.TokenAvailable()) << c.text;
		g_SceneTokenProcessor.NextToken(true);
		EXPECT_EQ(g_SceneTokenProcessor.TokenAvailable(), c.available) << c.text;
	}
	g_SceneTokenProcessor.SetBuffer(nullptr);
	EXPECT_FALSE(g_SceneTokenProcessor.TokenAvailable());
}

TEST_F(SceneTokenProcessorTest, ErrorsArePrintedAsWarnings)
{
	CSpewCapture spew;
	g_SceneTokenProcessor.Error("bad %s at %d\n", "token", 3);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "bad token at 3\n");
}
} // namespace
