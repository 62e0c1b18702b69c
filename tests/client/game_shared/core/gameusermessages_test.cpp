// The game's user messages as the client library registers them at load:
// the same indices and sizes as the server's, so that a message's index on
// the wire means the same message.
#include <gtest/gtest.h>

#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"

TEST(ClientGameUserMessages, TheClientRegistersTheServersListAtLoad)
{
	const CUserMessages &registry = *g_pUserMessageRegistry;
	ASSERT_EQ(registry.Count(), 26);
	const struct
	{
		int index;
		const char *name;
		int size;
	} entries[] = {{0, "Geiger", 1}, {10, "Shake", 13}, {11, "Fade", 10}, {21, "ReloadEffect", 2},
		{22, "PlayerAnimEvent", -1}, {23, "AmmoDenied", 2}, {25, "GameMessage", -1}};
	for (const auto &entry : entries)
	{
		EXPECT_EQ(registry.FindUserMessageIndex(entry.name), entry.index) << entry.name;
		EXPECT_EQ(registry.GetUserMessageSize(entry.index), entry.size) << entry.name;
	}
}
