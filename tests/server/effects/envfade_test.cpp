// env_fade and the "fadeout"/"fadein" commands: the "Fade" message's time
// encoding, flags, colour and recipients.
#include <gtest/gtest.h>

#include "screenmessagetest.h"
#include "server/core/gameinterface.h"
#include "server/effects/envfade.h"

namespace
{
class EnvFadeTest : public ScreenMessageTest
{
protected:
	struct Faded
	{
		std::vector<int> recipients;
		int duration, hold, flags, r, g, b, a;
	};
	std::vector<Faded> TakeFades()
	{
		std::vector<Faded> out;
		for (const CFakeEngine::SentMessage &message : Sent("Fade"))
		{
			// Each read moves the reader on, so the order and widths must match the message: two
			// words, a short, then four bytes.
			CBitReader reader = Reader(message);
			Faded fade;
			fade.recipients = message.recipients;
			fade.duration = reader.ReadWord();
			fade.hold = reader.ReadWord();
			fade.flags = reader.ReadShort();
			fade.r = reader.ReadByte();
			fade.g = reader.ReadByte();
			fade.b = reader.ReadByte();
			fade.a = reader.ReadByte();
			out.push_back(fade);
		}
		// Clears the sent messages, so each call returns just the fades since the one before.
		m_Engine.ClearSentMessages();
		return out;
	}
	CEnvFade *Fade(int spawnflags, const char *duration)
	{
		return Spawn<CEnvFade>("env_fade", "fader",
			{{"duration", duration}, {"holdtime", "0.5"}, {"rendercolor", "10 20 30"}, {"renderamt", "200"},
				{"spawnflags", std::to_string(spawnflags)}, {"OnBeginFade", To("began")}});
	}
	// Runs the command as the client of slot 1 would.
	void Command(const std::vector<std::string> &words)
	{
		// The index counts from 0, so 0 is the client of slot 1. It is set back to -1 afterwards
		// so that a later plain RunCommand comes from the server console.
		g_ServerGameClients.SetCommandSourceClient(0);
		RunCommand(words);
		g_ServerGameClients.SetCommandSourceClient(-1);
	}
};
} // namespace

TEST_F(EnvFadeTest, EveryPlayerGetsThePurgingFadeInTheEntitysColour)
{
	Player(1);
	Player(2);
	struct Case
	{
		const char *duration;
		int encoded;
	};
	// Times are sent in 1/512 s in 16 bits: 1.5 s is 768 and the hold of 0.5 s is 256. 200 s would
	// be 102400 and is held at 65535, and a negative time becomes 0.
	for (const Case &c : {Case{"200", 65535}, Case{"-1", 0}, Case{"1.5", 768}})
	{
		Input(Fade(0, c.duration), "Fade");
		const std::vector<Faded> fades = TakeFades();
		ASSERT_EQ(fades.size(), 2u) << c.duration;
		EXPECT_EQ(fades[0].duration, c.encoded) << c.duration;
		EXPECT_EQ(fades[0].hold, 256);
		EXPECT_EQ(fades[0].flags, FFADE_OUT | FFADE_PURGE);
		EXPECT_EQ(std::vector<int>({fades[0].r, fades[0].g, fades[0].b, fades[0].a}),
			std::vector<int>({10, 20, 30, 200}));
	}
	// The outputs of the three fades are still queued and arrive together in this one tick.
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>({"began", "began", "began"}));
}

TEST_F(EnvFadeTest, OnlyTheActivatorWhenAskedAndTheOutputFiresAnyway)
{
	CBasePlayer *alice = Player(1);
	Player(2);
	CEnvFade *fade = Fade(SF_FADE_ONLYONE | SF_FADE_IN | SF_FADE_MODULATE | SF_FADE_STAYOUT, "1");
	Input(fade, "Fade", variant_t(), alice);
	std::vector<Faded> fades = TakeFades();
	ASSERT_EQ(fades.size(), 1u);
	EXPECT_EQ(fades[0].recipients, std::vector<int>({1}));
	// Equality also shows what is missing: neither FFADE_OUT nor FFADE_PURGE, both sent by the
	// plain fade in the test above, goes with these spawn flags.
	EXPECT_EQ(fades[0].flags, FFADE_IN | FFADE_MODULATE | FFADE_STAYOUT);

	Input(fade, "Fade");
	EXPECT_TRUE(TakeFades().empty()) << "the probe is not a client";
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>({"began", "began"}));
}

TEST_F(EnvFadeTest, TheCommandsFadeTheIssuersScreen)
{
	Player(1);
	Player(2);
	struct Case
	{
		std::vector<std::string> words;
		int duration, flags, r, a;
	};
	// Without arguments the fade lasts 2 s (1024 / 512) in opaque black. The alpha stays 255
	// unless a fifth word gives it, as 128 does. A lone red of 255 has no effect on the colour,
	// and words that are not numbers count as 0.
	const Case cases[] = {
		{{"fadeout"}, 1024, 0x1A, 0, 255},
		{{"fadein", "1.5", "255", "0", "0"}, 768, 0x11, 255, 255},
		{{"fadein", "1", "255", "0", "0", "128"}, 512, 0x11, 255, 128},
		{{"fadeout", "3", "255"}, 1536, 0x1A, 0, 255},
		{{"fadeout", "x", "y", "z", "w"}, 0, 0x1A, 0, 255},
	};
	for (const Case &c : cases)
	{
		Command(c.words);
		const std::vector<Faded> fades = TakeFades();
		ASSERT_EQ(fades.size(), 1u) << c.words.size();
		EXPECT_EQ(fades[0].recipients, std::vector<int>({1}));
		EXPECT_EQ(fades[0].duration, c.duration);
		EXPECT_EQ(fades[0].flags, c.flags);
		EXPECT_EQ(fades[0].r, c.r);
		EXPECT_EQ(fades[0].a, c.a);
		EXPECT_EQ(fades[0].hold, 0);
	}
	// Bypasses Command(), so the source is still -1, the console, and no player gets a fade
	// although two are present.
	RunCommand({"fadeout"});
	EXPECT_TRUE(TakeFades().empty()) << "the server console has no screen";
}
