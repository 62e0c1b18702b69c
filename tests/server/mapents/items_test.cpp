// world_items replaces itself by nothing (no item factory answers its
// kinds) and says so; the pick-up line-of-sight test.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/items.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"

namespace
{
// Covers items from spawning to being taken, with rules and an item whose answers the tests set
// through plain members. Calling ItemTouch directly leads from the rules' permission to the item's
// own test and then to the rules' count and respawn mode. The world_items cases instead go through
// the entity factory and the spawn call, and check the console text and that the entity is gone.
class ItemsTest : public EntityTest<>
{
};

// An item a player takes when allowed to.
class CTakenItem : public CItem
{
public:
	bool PlayerTouchTest(CBasePlayer *player) override
	{
		++m_nTests;
		return m_bTaken;
	}
	// Counts how often the item was asked, which shows whether a touch got past the earlier
	// checks.
	int m_nTests = 0;
	bool m_bTaken = true;
};

class CItemRules : public CTestGameRules
{
public:
	bool AllowsEntitySpawn(CBaseEntity *entity) override { return m_bAllowSpawn; }
	bool CanPlayerHaveItem(CBasePlayer *player, CBaseEntity *item) override { return m_bCanHave; }
	void OnPlayerGotItem(CBasePlayer *player, CBaseEntity *item) override { ++m_nGot; }
	int ItemRespawnMode(CBaseEntity *item) override { return m_nRespawnMode; }
	float ItemRespawnTime(CBaseEntity *item) override { return 30.0f; }
	Vector ItemRespawnOrigin(CBaseEntity *item) override { return Vector(5, 6, 7); }
	QAngle ItemRespawnAngles(CBaseEntity *item) override { return QAngle(0, 45, 0); }
	bool m_bAllowSpawn = true;
	bool m_bCanHave = true;
	int m_nGot = 0;
	// The tests use two modes: 6 removes the item once it is taken, 5 hides it and brings it back
	// later.
	int m_nRespawnMode = 6;
};

TEST_F(ItemsTest, AnItemIsEditableUsableAndRefusedOrLostItIsRemoved)
{
	CItemRules rules;
	CTakenItem *item = Make<CTakenItem>("item_test");
	EXPECT_EQ(item->GetCapabilityFlags() & (FCAP_IMPULSE_USE | FCAP_WCEDIT_POSITION),
		FCAP_IMPULSE_USE | FCAP_WCEDIT_POSITION);
	rules.m_bAllowSpawn = false;
	RunEntitySpawn(item);
	EXPECT_TRUE(item->IsMarkedForDeletion()) << "the rules refused it";

	// Without a physics model and with nothing below it, it falls out.
	rules.m_bAllowSpawn = true;
	CTakenItem *lost = Make<CTakenItem>("item_test");
	lost->SetAbsoluteOrigin(Vector(1, 2, 3));
	CSpewCapture spew;
	RunEntitySpawn(lost);
	EXPECT_TRUE(spew.Contains("Item item_test fell out of level at 1.000000,2.000000,3.000000\n")) << spew.Text();
	EXPECT_TRUE(lost->IsMarkedForDeletion());
}

TEST_F(ItemsTest, APlayerTakesTheItemWhenTheRulesAndItsTestAgree)
{
	CItemRules rules;
	// With the rules' respawn time of 30 s, an item taken at 10 is due back at 40. The check
	// allows 0.02, a little over one tick of 0.015, as thinks are kept in ticks.
	m_Engine.Globals().m_flCurTime = 10.0f;
	m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	// The touch alone (a spawned item here would fall out: nothing lies below).
	CTakenItem *item = Make<CTakenItem>("item_test");

	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	rules.m_bCanHave = false;
	item->ItemTouch(player);
	EXPECT_EQ(item->m_nTests, 0) << "the rules refuse before the item is asked";
	rules.m_bCanHave = true;
	item->m_bTaken = false;
	// The item is asked for the first time and refuses, so the rules are not told of a pick-up.
	item->ItemTouch(player);
	EXPECT_EQ(rules.m_nGot, 0);
	item->m_bTaken = true;
	// The item would now agree, so a count still at 1 shows that the non-player was turned away
	// before the question.
	item->ItemTouch(Make<CBaseEntity>("info_target"));
	EXPECT_EQ(item->m_nTests, 1) << "only players take items";

	// Respawn mode 5 reuses the item: hidden and untouchable at the rules'
	// place until it materializes, the rules' respawn time later.
	rules.m_nRespawnMode = 5;
	item->ItemTouch(player);
	EXPECT_EQ(rules.m_nGot, 1);
	EXPECT_FALSE(item->IsMarkedForDeletion());
	EXPECT_TRUE(item->m_fEffects & EF_NODRAW);
	EXPECT_EQ(item->m_pfnTouch, nullptr);
	EXPECT_NEAR(item->NextThinkTimeOrNever(), 40.0f, 0.02f);
	EXPECT_EQ(item->CurrentAbsOrigin(), Vector(5, 6, 7));

	rules.m_nRespawnMode = 6;
	// The touch function was cleared when the item was hidden, so the method is called directly to
	// take the same item again, now in mode 6.
	item->ItemTouch(player);
	EXPECT_EQ(rules.m_nGot, 2);
	EXPECT_TRUE(item->IsMarkedForDeletion());
}

TEST_F(ItemsTest, EveryWorldItemTypeWarnsAndLeavesNothing)
{
	// Types 44 and 45 map to an item name whose creation fails with its own message first; 7 maps
	// to none, so only the world_item line appears.
	const std::pair<const char *, const char *> cases[] = {
		{"44", "Attempted to create unknown entity type item_battery!\n"},
		{"45", "Attempted to create unknown entity type item_suit!\n"}, {"7", ""}};
	for (const auto &[type, factoryText] : cases)
	{
		CBaseEntity *item = CreateEntityByName("world_items");
		ASSERT_NE(item, nullptr);
		// Taken before the spawn, which deletes the entity. Afterwards the pointer must not be
		// used, while looking up the stale handle gives null.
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
	// Covers a missing player, then both missing; either way the answer is false and nothing is
	// dereferenced.
	EXPECT_FALSE(UTIL_ItemReachableByPlayer(item, nullptr));
	EXPECT_FALSE(UTIL_ItemReachableByPlayer(nullptr, nullptr));
}
} // namespace
