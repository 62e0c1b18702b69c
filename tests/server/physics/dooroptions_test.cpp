// The door model's "door_options": the skin and hardware blocks, defaults
// for what they leave missing, and text without the block or broken.
#include <gtest/gtest.h>

#include "server/physics/dooroptions.h"

namespace
{
// Each skin or hardware block sets a few sounds only, so the tests can see which block a value
// came from. The defaults have no "surfaceprop", which therefore stays empty unless the skin gives
// one.
const char kText[] = R"(
prop_data { base Wooden.Small }
door_options
{
	defaults { open "Door.Open" close "Door.Close" move "Door.Move" locked "Door.Locked" unlocked "Door.Unlocked" }
	skin0 { open "Wood.Open" move "Wood.Move" surfaceprop "wood" }
	skin1 { close "Metal.Close" }
	hardware1 { locked "Handle.Locked" }
}
)";
} // namespace

TEST(DoorOptions, SkinAndHardwareBlocksThenDefaults)
{
	struct Case
	{
		int skin, hardware;
		const char *open, *close, *move, *locked, *surfaceProp;
		bool hasSkin;
	} cases[] = {
		{0, 1, "Wood.Open", "Door.Close", "Wood.Move", "Handle.Locked", "wood", true},
		{1, 0, "Door.Open", "Metal.Close", "Door.Move", "Door.Locked", "", true},
		{7, 0, "Door.Open", "Door.Close", "Door.Move", "Door.Locked", "", false},
	};
	// For skin 0 with hardware 1, open and move come from skin0, locked from hardware1 and close
	// from the defaults. Skin 7 has no block, so everything falls back and hasSkinBlock stays
	// false.
	for (const Case &c : cases)
	{
		DoorModelOptions options;
		ASSERT_TRUE(ReadDoorOptions(kText, c.skin, c.hardware, options));
		EXPECT_EQ(options.open, c.open) << c.skin;
		EXPECT_EQ(options.close, c.close) << c.skin;
		EXPECT_EQ(options.move, c.move) << c.skin;
		EXPECT_EQ(options.locked, c.locked) << c.skin;
		EXPECT_EQ(options.unlocked, "Door.Unlocked") << c.skin;
		EXPECT_EQ(options.surfaceProp, c.surfaceProp) << c.skin;
		EXPECT_EQ(options.hasSkinBlock, c.hasSkin) << c.skin;
	}
}

TEST(DoorOptions, TextWithoutTheBlockOrBrokenGivesNothing)
{
	// One object serves all the texts, so a failed read that left a partial result, as from the
	// block cut off after "open", would show up here.
	DoorModelOptions options;
	for (const char *text : {"", "prop_data { health 5 }", "door_options \"flat\"", "door_options { skin0 { open",
			 "}}}}{{{{"})
	{
		EXPECT_FALSE(ReadDoorOptions(text, 0, 0, options)) << text;
		EXPECT_TRUE(options.open.empty()) << text;
		EXPECT_FALSE(options.hasSkinBlock) << text;
	}
	EXPECT_FALSE(ReadDoorOptions(nullptr, 0, 0, options));
}
