// The weapon alias table, both ways.
#include <gtest/gtest.h>

#include "game_shared/game/zyrweaponalias.h"

namespace
{
// Walks all identifiers through both lookups, so two identifiers sharing an alias would fail, as
// the reverse lookup can return only one of them.
TEST(ZyrWeaponAliasTest, EveryIdentifierRoundTripsThroughItsAlias)
{
	for (int id = 0; id < ZYR_WEAPON_ALIAS_COUNT; ++id)
	{
		const char *alias = WeaponAliasOfId(id);
		ASSERT_NE(alias, nullptr) << id;
		EXPECT_EQ(WeaponIdOfAlias(alias), id) << alias;
	}
}

TEST(ZyrWeaponAliasTest, KnownPairsAndCaseAndOutOfRange)
{
	struct Case
	{
		int id;
		const char *alias;
	};
	const Case cases[] = {{0, "none"}, {1, "mp5"}, {9, "mx"}, {14, "mpn"}, {18, "ghost"}, {26, "knife"},
		{27, "mx_silenced"}, {28, "srs"}};
	for (const Case &c : cases)
		EXPECT_STREQ(WeaponAliasOfId(c.id), c.alias) << c.id;

	// The reverse lookup ignores case but needs the whole alias. Unknown, empty and null names
	// give 0, which is also the identifier of "none".
	EXPECT_EQ(WeaponIdOfAlias("MX_Silenced"), 27);
	EXPECT_EQ(WeaponIdOfAlias("KNIFE"), 26);
	EXPECT_EQ(WeaponIdOfAlias("weapon_mx"), 0);
	EXPECT_EQ(WeaponIdOfAlias(""), 0);
	EXPECT_EQ(WeaponIdOfAlias(nullptr), 0);
	EXPECT_EQ(WeaponAliasOfId(-1), nullptr);
	// 28 is the last identifier.
	EXPECT_EQ(WeaponAliasOfId(29), nullptr);
}
} // namespace
