// The shadow texture page's packing: fixed geometry, least recently used
// fragments first, never a fragment handed out twice in one frame.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <tuple>

#include "client/view/shadowtexturepacker.h"
#include "spewcapture.h"

namespace
{
class ShadowTexturePackerTest : public ::testing::Test
{
protected:
	void SetUp() override { m_Packer.Init(); }

	// Gathers the four output values into one tuple, so that a rectangle can be compared whole or
	// put in a set; element 2 is the width, which the tests take as the fragment's size.
	std::tuple<int, int, int, int> Rect(unsigned short handle) const
	{
		int x, y, w, h;
		m_Packer.GetTextureRect(handle, x, y, w, h);
		return {x, y, w, h};
	}

	CShadowTexturePacker m_Packer;
};

TEST_F(ShadowTexturePackerTest, PageHasItsFixedFragments)
{
	// The total includes six fragments of 256 texels and 24 of 128 (six blocks of four), which
	// leaves 382 - 6 - 24 = 352 smaller ones.
	EXPECT_EQ(m_Packer.FragmentCount(), 382);
	m_Packer.Reset();
	EXPECT_EQ(m_Packer.FragmentCount(), 0);
	// Starting again after a reset must build the same page, not add to what was there.
	m_Packer.Init();
	EXPECT_EQ(m_Packer.FragmentCount(), 382);
}

TEST_F(ShadowTexturePackerTest, RequestedSizesAreClampedToPowersOfTwo)
{
	// size asked -> the fragment size it gets with a huge area
	const struct
	{
		// A size is rounded up to a power of two and kept between 16 and 256: 17 becomes 32 and
		// 100 becomes 128, while 8 is raised to 16 and 300 lowered to 256.
		int size;
		int fragment;
	} cases[] = {{8, 16}, {16, 16}, {17, 32}, {100, 128}, {128, 128}, {300, 256}};
	for (const auto &c : cases)
	{
		const unsigned short t = m_Packer.AllocateTexture(c.size);
		// The area is so large that the record's own size is the only limit on the fragment.
		ASSERT_TRUE(m_Packer.UseTexture(t, true, 1.0e9f)) << c.size;
		EXPECT_EQ(std::get<2>(Rect(t)), c.fragment) << c.size;
	}
}

TEST_F(ShadowTexturePackerTest, AreaChoosesThePowerUpToTheRecords)
{
	const struct
	{
		// The fragment's side is the smallest power of two whose square covers the area: 256 is 16
		// * 16, 257 needs 32, and 2000 needs 64 (32 * 32 is only 1024). 100000 would need 512 but
		// stops at the record's 128. An area that is not a number gets the smallest.
		float area;
		int fragment;
	} cases[] = {{100.0f, 16}, {256.0f, 16}, {257.0f, 32}, {2000.0f, 64}, {100000.0f, 128},
		{std::numeric_limits<float>::quiet_NaN(), 16}};
	for (const auto &c : cases)
	{
		const unsigned short t = m_Packer.AllocateTexture(100); // power 7
		ASSERT_TRUE(m_Packer.UseTexture(t, true, c.area));
		EXPECT_EQ(std::get<2>(Rect(t)), c.fragment) << c.area;
	}
}

TEST_F(ShadowTexturePackerTest, FirstFragmentsAndRectangles)
{
	const unsigned short big = m_Packer.AllocateTexture(256);
	ASSERT_TRUE(m_Packer.UseTexture(big, true, 1.0e9f));
	// Blocks are 256 texels wide, four to a row: block 15 is column 3, row 3, so its corner is at
	// 3 * 256 = 768 both ways.
	EXPECT_EQ(Rect(big), std::make_tuple(768, 768, 256, 256)) << "block 15 first";
	const unsigned short small = m_Packer.AllocateTexture(16);
	ASSERT_TRUE(m_Packer.UseTexture(small, true, 1.0f));
	EXPECT_EQ(Rect(small), std::make_tuple(0, 0, 16, 16)) << "block 0, index 0";

	// The 128-texel list runs from block 9 down to block 4, each by index:
	// block 6 index 3 is the 16th handed out.
	std::set<std::tuple<int, int, int, int>> seen;
	// Twenty-four is exactly the number of 128-texel fragments, so the loop uses up the size
	// within one frame without falling back to a smaller one.
	for (int i = 0; i < 24; ++i)
	{
		const unsigned short t = m_Packer.AllocateTexture(128);
		ASSERT_TRUE(m_Packer.UseTexture(t, true, 1.0e9f));
		const auto rect = Rect(t);
		EXPECT_TRUE(seen.insert(rect).second) << "each fragment once";
		// Four fragments to a block: 15 / 4 = 3 blocks after block 9 is block 6, with index 3 left
		// over. Block 6 starts at (512, 256), and index 3 adds 128 both ways, giving (640, 384).
		if (i == 15)
		{
			EXPECT_EQ(rect, std::make_tuple(640, 384, 128, 128)) << "block 6 index 3";
		}
		if (i == 0)
		{
			EXPECT_EQ(rect, std::make_tuple(256, 512, 128, 128)) << "block 9 index 0";
		}
	}
}

TEST_F(ShadowTexturePackerTest, SeventhLargeShadowOfAFrameGetsASmallerFragment)
{
	std::set<std::tuple<int, int, int, int>> seen;
	for (int i = 0; i < 7; ++i)
	{
		const unsigned short t = m_Packer.AllocateTexture(256);
		ASSERT_TRUE(m_Packer.UseTexture(t, true, 1.0e9f));
		const auto rect = Rect(t);
		EXPECT_TRUE(seen.insert(rect).second) << "never one already handed out this frame";
		// Fragments used this frame are not taken back, so once the six large ones are gone the
		// seventh record drops one size, to 128.
		EXPECT_EQ(std::get<2>(rect), i < 6 ? 256 : 128) << i;
	}
	// The next frame the 256-texel fragments can be taken again.
	m_Packer.AdvanceFrame();
	const unsigned short late = m_Packer.AllocateTexture(256);
	ASSERT_TRUE(m_Packer.UseTexture(late, true, 1.0e9f));
	EXPECT_EQ(std::get<2>(Rect(late)), 256);
}

TEST_F(ShadowTexturePackerTest, SlightlySmallFragmentIsKeptUnlessRedrawn)
{
	const unsigned short t = m_Packer.AllocateTexture(128);
	// 4096 is 64 * 64, so the record starts with a fragment one size below the 128 it may have.
	ASSERT_TRUE(m_Packer.UseTexture(t, true, 4096.0f)); // 64 texels
	const auto small = Rect(t);
	m_Packer.AdvanceFrame();
	// The area now asks for 128 (16384 is 128 * 128), but a move would force a redraw the caller
	// did not plan. The false result goes with an unchanged rectangle.
	EXPECT_FALSE(m_Packer.UseTexture(t, false, 16384.0f)) << "kept: one size smaller, no redraw";
	EXPECT_EQ(Rect(t), small);
	m_Packer.AdvanceFrame();
	EXPECT_TRUE(m_Packer.UseTexture(t, true, 16384.0f)) << "moves when it is redrawn anyway";
	EXPECT_EQ(std::get<2>(Rect(t)), 128);
}

TEST_F(ShadowTexturePackerTest, StolenAndFreedFragments)
{
	// Fill all six 256-texel fragments, then a frame later a new record takes
	// the least recently used one from its owner.
	unsigned short owners[6];
	for (unsigned short &owner : owners)
	{
		owner = m_Packer.AllocateTexture(256);
		ASSERT_TRUE(m_Packer.UseTexture(owner, true, 1.0e9f));
	}
	m_Packer.AdvanceFrame();
	// The frame has moved on, so the six fragments may be taken again; within the same frame this
	// record would have had to settle for 128 texels.
	const unsigned short thief = m_Packer.AllocateTexture(256);
	ASSERT_TRUE(m_Packer.UseTexture(thief, true, 1.0e9f));
	EXPECT_EQ(Rect(thief), std::make_tuple(768, 768, 256, 256));
	EXPECT_FALSE(m_Packer.HasFragment(owners[0])) << "the first owner lost it";

	// A freed record's fragment is the next one reused.
	const auto freed = Rect(owners[3]);
	m_Packer.DeallocateTexture(owners[3]);
	const unsigned short next = m_Packer.AllocateTexture(256);
	ASSERT_TRUE(m_Packer.UseTexture(next, true, 1.0e9f));
	EXPECT_EQ(Rect(next), freed);
}

TEST_F(ShadowTexturePackerTest, DumpListsFragmentsInUse)
{
	// One step forward makes the current frame 1, the number the dump must print as the frame
	// used.
	m_Packer.AdvanceFrame();
	const unsigned short t = m_Packer.AllocateTexture(256);
	ASSERT_TRUE(m_Packer.UseTexture(t, true, 1.0e9f));
	CSpewCapture spew;
	m_Packer.DumpFragments();
	EXPECT_NE(spew.Text().find("Fragments (382):\n===============\n"), std::string::npos);
	EXPECT_NE(spew.Text().find("Block: 15, Index: 0, Texture: 0 Frame Used: 1\n"), std::string::npos);
	// One fragment of the 382 has an owner, which leaves 381 counted as invalid.
	EXPECT_NE(spew.Text().find("Invalid Fragments: 381\n"), std::string::npos);
}
} // namespace
