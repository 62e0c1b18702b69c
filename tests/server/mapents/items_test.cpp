// world_items replaces itself by nothing (no item factory answers its
// kinds) and says so; the pick-up line-of-sight test.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/items.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
class ItemsTest : public EntityTest<>
{
};

TEST_F(ItemsTest, EveryWorldItemTypeWarnsAndLeavesNothing)
{
	const std::pair<const char *, const char *> cases[] = {
		{"44", "Attempted to create unknown entity type item_battery!\n"},
		{"45", "Attempted to create unknown entity type item_suit!\n"}, {"7", ""}};
	for (const auto &[type, factoryText] : cases)
	{
		CBaseEntity *item = CreateEntityByName("world_items");
		ASSERT_NE(item, nullptr);
		const CBaseHandle handle = item->GetEntityHandle();
		EXPECT_TRUE(item->ApplyKeyValue("TYPE", type));
		CSpewCapture spew;
		EXPECT_EQ(RunEntitySpawn(item), -1);
		EXPECT_EQ(spew.Text(), std::string(factoryText) + "unable to create world_item " + type + "\n");
		EXPECT_EQ(gEntList.LookupEntity(handle), nullptr);
	}
}

TEST_F(ItemsTest, ReachableWithoutEitherIsFalse)
{
	CBaseEntity *item = Make<CBaseEntity>("info_target");
	EXPECT_FALSE(UTIL_ItemReachableByPlayer(item, nullptr));
	EXPECT_FALSE(UTIL_ItemReachableByPlayer(nullptr, nullptr));
}
} // namespace
