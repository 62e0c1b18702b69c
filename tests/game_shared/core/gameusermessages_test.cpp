// The game's user-message list as the library registers it at load, and the
// client-only operations of the registry in the server's build.
#include <gtest/gtest.h>

#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

// Each sampled message is looked up both ways, name to index and index to name, and its size is
// checked. The index is the place in registration order, so a message inserted in the middle
// shifts all later ones and fails here.
TEST(GameUserMessages, TheListIsRegisteredAtLoadInOrder)
{
	const CUserMessages &registry = *g_pUserMessageRegistry;
	// Indices run from 0 to 25, so GameMessage is the last and 26 the first unregistered one.
	ASSERT_EQ(registry.Count(), 26);
	struct Entry
	{
		int index;
		const char *name;
		int size;
	};
	const Entry entries[] = {
		{0, "Geiger", 1},     {2, "HudText", -1},   {7, "GameTitle", 0},   {10, "Shake", 13},
		{11, "Fade", 10},     {13, "CloseCaption", 7}, {15, "VoiceMask", 9}, {16, "RequestState", 0},
		{20, "HintText", -1}, {23, "AmmoDenied", 2}, {25, "GameMessage", -1},
	};
	for (const Entry &entry : entries)
	{
		EXPECT_EQ(registry.FindUserMessageIndex(entry.name), entry.index) << entry.name;
		EXPECT_STREQ(registry.GetUserMessageNameAt(entry.index), entry.name);
		EXPECT_EQ(registry.GetUserMessageSize(entry.index), entry.size) << entry.name;
	}
	EXPECT_TRUE(registry.IsRegisteredIndex(25));
	EXPECT_FALSE(registry.IsRegisteredIndex(26));
	EXPECT_EQ(registry.FindUserMessageIndex("SayText2"), -1);
}

// The registry is a local one, so the global list is untouched. Both calls must end in the fatal
// error with this exact text.
TEST(GameUserMessages, TheServerNeitherHooksNorDispatches)
{
	CUserMessages registry;
	uint8 data[4] = {};
	CBitReader reader(data, sizeof(data));
	EXPECT_FATAL_ERROR(registry.HookMessage("Shake", nullptr), "CUserMessages::HookMessage called from server code!!!\n");
	EXPECT_FATAL_ERROR(registry.DispatchUserMessage(0, reader),
		"CUserMessages::DispatchUserMessage called from server code!!!\n");
}
