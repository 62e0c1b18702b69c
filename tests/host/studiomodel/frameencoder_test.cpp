/*
 * Checks the frame encoders word by word against hand-worked results. Words turns the encoded
 * bytes into signed 16-bit numbers and Head builds the run headers expected among them, so streams
 * and quaternions compare as plain lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/studiomodel/frameencoder.h"

namespace
{
std::vector<int> Words(const std::vector<uint8> &bytes)
{
	std::vector<int> words;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2)
	{
		int16 word;
		memcpy(&word, &bytes[i], 2);
		words.push_back(word);
	}
	return words;
}

int Head(int stored, int frames)
{
	// The cast matches the signed words read back: Head(255, 255) is 0xFFFF and compares as -1.
	return static_cast<int16>(stored | (frames << 8));
}

TEST(FrameEncoder, ValueStreamsStoreEachRunUpToItsRepeatedTailThenCloseTheStream)
{
	// Values, then the expected words: runs, the frame after the last, the end.
	EXPECT_EQ(Words(EncodeValueStream({5, 6, 7, 7, 7})),
		(std::vector<int>{Head(3, 5), 5, 6, 7, Head(1, 1), 7, Head(0, 0), 0}));
	EXPECT_EQ(Words(EncodeValueStream({-1})), (std::vector<int>{Head(1, 1), -1, Head(1, 1), -1, Head(0, 0), 0}));
	// 300 frames: a run of 255 frames, then one of 45.
	std::vector<int16> ramp(300);
	for (int i = 0; i < 300; i++)
		ramp[static_cast<size_t>(i)] = static_cast<int16>(i);
	const std::vector<int> words = Words(EncodeValueStream(ramp));
	// Two run headers with 255 and 45 values, then the repeated last frame and the closing pair,
	// two words each: 306 in all.
	ASSERT_EQ(words.size(), 1u + 255 + 1 + 45 + 2 + 2);
	EXPECT_EQ(words[0], Head(255, 255));
	EXPECT_EQ(words[256], Head(45, 45));
	EXPECT_EQ(words[257], 255);
}

TEST(FrameEncoder, PackedQuaternionsSetTheSignOfWAboveZ)
{
	struct Case
	{
		Quaternion q;
		bool savedFrame;
		std::vector<int> words;
	};
	// Zero maps to the middle of a component's range, so x = 0 gives 32768, read back as -32768.
	const Case cases[] = {
		{Quaternion(0, 0, 0, 1), false, {-32768, -32768, 16384}},
		{Quaternion(0, 0, 0, -1), false, {-32768, -32768, static_cast<int16>(16384 | 0x8000)}},
		{Quaternion(1, 0, 0, 0), false, {-1, -32768, 16384}},  // 65535: the largest word
		{Quaternion(0, 0, 0, 1), true, {1024, 512, 512}},
		{Quaternion(0, 0.5f, 0, -0.866f), true, {1024, 768, 512 | 0x400}},
	};
	for (const Case &c : cases)
	{
		std::vector<uint8> bytes(6);
		if (c.savedFrame)
			EncodeSavedFrameQuaternion(c.q, bytes.data());
		else
			EncodePackedQuaternion(c.q, bytes.data());
		EXPECT_EQ(Words(bytes), c.words);
	}
}
} // namespace
