/*
 * Checks the shared ring of recent speech lines through the function that copies them out: the
 * order, the limit of five lines and the cutting of long names. The ring is global, so each test
 * clears it before and after use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/scenes/recentspeech.h"

namespace
{
// Turns each copied line into "time sound scene" with the time cut to whole seconds; an empty
// scene name leaves a trailing space.
std::vector<std::string> Copied()
{
	RecentNPCSpeechEntry entries[RecentSpeechRing::SIZE];
	const int count = CopyRecentNPCSpeech(entries);
	std::vector<std::string> lines;
	for (int i = 0; i < count; i++)
		lines.push_back(std::to_string(static_cast<int>(entries[i].time)) + " " + entries[i].soundName + " " +
						entries[i].sceneName);
	return lines;
}

TEST(RecentSpeech, CopiesTheLinesHeldOldestFirst)
{
	g_RecentSpeechRing.Clear();
	EXPECT_TRUE(Copied().empty());
	g_RecentSpeechRing.Add(1.0f, "vo/a.wav", "scenes/a.vcd");
	g_RecentSpeechRing.Add(2.0f, "vo/b.wav", "");
	EXPECT_EQ(Copied(), (std::vector<std::string>{"1 vo/a.wav scenes/a.vcd", "2 vo/b.wav "}));

	// Six lines keep the five newest.
	g_RecentSpeechRing.Clear();
	for (int i = 1; i <= 6; i++)
		g_RecentSpeechRing.Add(static_cast<float>(i), ("vo/" + std::to_string(i) + ".wav").c_str(), "s.vcd");
	EXPECT_EQ(Copied(), (std::vector<std::string>{"2 vo/2.wav s.vcd", "3 vo/3.wav s.vcd", "4 vo/4.wav s.vcd",
							"5 vo/5.wav s.vcd", "6 vo/6.wav s.vcd"}));
	g_RecentSpeechRing.Clear();
}

TEST(RecentSpeech, LongNamesAreCutToTheirSlots)
{
	g_RecentSpeechRing.Clear();
	const std::string sound(600, 's');
	const std::string scene(200, 'c');
	g_RecentSpeechRing.Add(1.0f, sound.c_str(), scene.c_str());
	RecentNPCSpeechEntry entries[RecentSpeechRing::SIZE];
	ASSERT_EQ(CopyRecentNPCSpeech(entries), 1);
	// One character fewer than 512 and 128 is kept, which leaves room for the terminator that this
	// comparison reads up to.
	EXPECT_EQ(std::string(entries[0].soundName), sound.substr(0, 511));
	EXPECT_EQ(std::string(entries[0].sceneName), scene.substr(0, 127));
	g_RecentSpeechRing.Clear();
}
} // namespace
