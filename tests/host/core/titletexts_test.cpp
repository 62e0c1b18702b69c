// The engine's title texts: settings carried to the entries after them,
// entries found ignoring case, the network channels, and bad lines reported
// and skipped while the good entries stay.
#include "host/core/titletexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "spewcapture.h"

TEST(HostTitleTexts, SettingsCarryToTheEntriesAfterThem)
{
	CHostTitleTexts titles;
	// The first line ends in \r\n and the rest in \n, so both endings have to be accepted. The
	// settings before GAMETITLE apply to it, and the later "$effect -2" must reach only Spot.
	titles.Parse("// comment\r\n"
				 "$position -1 0.65\n"
				 "$effect 2\n"
				 "$color 100 100 100\n"
				 "$color2 240 110 0 128\n"
				 "$fadein 0.01\n"
				 "$holdtime 1.2\n"
				 "$font HudTitle\n"
				 "GAMETITLE\n"
				 "{\n"
				 "ZYRKAVEN\n"
				 "  second line\n"
				 "}\n"
				 "$effect -2\n"
				 "Spot\n"
				 "\n"
				 "{\n"
				 "}\n");
	const TextMessageRecord *title = titles.Find("gametitle");
	ASSERT_NE(title, nullptr);
	EXPECT_STREQ(title->pName, "GAMETITLE");
	// The lines of a body are joined by newlines with their indentation kept, and no newline
	// follows the last one.
	EXPECT_STREQ(title->pMessage, "ZYRKAVEN\n  second line");
	EXPECT_STREQ(title->pVGuiSchemeFontName, "HudTitle");
	EXPECT_EQ(title->effect, 2);
	EXPECT_FLOAT_EQ(title->x, -1.0f);
	EXPECT_FLOAT_EQ(title->y, 0.65f);
	EXPECT_EQ(title->r1 + title->g1 + title->b1, 300);
	EXPECT_EQ(title->a1, 255) << "alpha 255 when left out";
	EXPECT_EQ(title->r2, 240);
	EXPECT_EQ(title->a2, 128);
	EXPECT_FLOAT_EQ(title->fadein, 0.01f);
	EXPECT_FLOAT_EQ(title->holdtime, 1.2f);
	const TextMessageRecord *spot = titles.Find("Spot");
	ASSERT_NE(spot, nullptr);
	EXPECT_EQ(spot->effect, -2);
	// The blank line between the name and its "{" is passed over, and an empty body gives an empty
	// string, not a null pointer.
	EXPECT_STREQ(spot->pMessage, "");
	EXPECT_EQ(titles.Find("Missing"), nullptr);
	EXPECT_EQ(titles.Find(nullptr), nullptr);

	// The six network channels, each a 512-byte buffer.
	for (int channel = 1; channel <= 6; ++channel)
	{
		const TextMessageRecord *net = titles.Find(("__NETMESSAGE__" + std::to_string(channel)).c_str());
		ASSERT_NE(net, nullptr) << channel;
		EXPECT_STREQ(net->pMessage, "");
	}
	EXPECT_EQ(titles.Find("__NETMESSAGE__7"), nullptr);
	// The six channels count as entries although the text defines none of them; the other two are
	// GAMETITLE and Spot.
	EXPECT_EQ(titles.Count(), 6 + 2);
}

TEST(HostTitleTexts, BadLinesAreReportedAndSkippedAndTheGoodEntriesKept)
{
	CHostTitleTexts titles;
	CSpewCapture spew;
	titles.Parse("$color 300 0 0\n"
				 "$effect 1.5\n"
				 "$fadein -1\n"
				 "$position 1\n"
				 "$unknown 1\n"
				 "Good\n{\nkept\n}\n"
				 "NoBrace\nnot a brace\n"
				 "Good\n{\nagain\n}\n"
				 "Open\n{\nnever closed\n");
	EXPECT_EQ(spew.Text(), "titles.txt: bad directive \"$color 300 0 0\" (line 1)\n"
						   "titles.txt: bad directive \"$effect 1.5\" (line 2)\n"
						   "titles.txt: bad directive \"$fadein -1\" (line 3)\n"
						   "titles.txt: bad directive \"$position 1\" (line 4)\n"
						   "titles.txt: bad directive \"$unknown 1\" (line 5)\n"
						   "titles.txt: no \"{\" after \"NoBrace\" (line 10)\n"
						   "titles.txt: \"Good\" is defined again (line 12)\n"
						   "titles.txt: \"Open\" has no \"}\" (line 16)\n");
	ASSERT_NE(titles.Find("Good"), nullptr);
	// Of two entries with the same name the first one stays.
	EXPECT_STREQ(titles.Find("Good")->pMessage, "kept");
	EXPECT_EQ(titles.Find("Good")->r1, 255) << "the bad colour left the setting alone";
	EXPECT_EQ(titles.Find("Open"), nullptr);

	// Long names and texts are cut; a new text replaces the old entries.
	const std::string longName(300, 'N');
	const std::string longText(5000, 't');
	// The joined string is gone after this statement, yet the entry is read below, so entries
	// cannot point into the parsed text.
	titles.Parse((longName + "\n{\n" + longText + "\n}\n").c_str());
	EXPECT_EQ(titles.Find("Good"), nullptr);
	// The 300-letter name is found under its first 127 characters.
	const TextMessageRecord *cut = titles.Find(longName.substr(0, 127).c_str());
	ASSERT_NE(cut, nullptr);
	EXPECT_EQ(strlen(cut->pMessage), 2047u);
}
