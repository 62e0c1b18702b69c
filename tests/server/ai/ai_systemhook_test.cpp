/*
 * Follows the NPC activity name table through a level: absent before it, empty once it loads,
 * filled by the world's set-up and gone after the unload. The fixture drives the game systems by
 * hand in the order the table depends on. Without a table, lookups give a fixed text or -1 and
 * additions do nothing.
 */
#include <gtest/gtest.h>

#include "game_shared/animation/activityregistry.h"
#include "levelregistries.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_systemhook.h"
#include "server/animation/npcactivitynames.h"
#include "game_shared/core/gamesystem.h"

namespace
{
// A level as the NPC activity table sees it: the AI's game system, the
// world's set-up (the registries refilled, then the NPC class set-up), and
// the level's end.
class NpcActivityTableTest : public ::testing::Test
{
protected:
	NpcActivityTableTest()
	{
		// The hook has to exist before the systems are initialised, as it is the one that makes
		// and removes the table.
		m_pHook = new CAI_SystemHook();
		GameSystems_InitAll();
	}
	~NpcActivityTableTest() override
	{
		// Also runs when no level was started or the test already ended it, so the unload must
		// bear being called without a table.
		GameSystems_LevelUnloadAfterEntities();
		delete m_pHook;
	}

	void StartLevel()
	{
		// The order matters: the load makes an empty table, Precache refills the registries, and
		// the schedule set-up then registers the names.
		GameSystems_LevelLoadBeforeEntities("npc_level");
		m_World.Precache();
		EXPECT_TRUE(CAI_BaseNPC::InitDefaultSchedules());
	}

	CGameSystemRegistryTestScope m_Scope;
	CAI_SystemHook *m_pHook = nullptr;
	testlevel::CWorld m_World;
};

TEST_F(NpcActivityTableTest, WithoutALevelThereIsNoTable)
{
	EXPECT_EQ(g_pNpcActivityNames, nullptr);
	EXPECT_STREQ(ActivityNameForIndex(1), "!!INVALID!!");
	EXPECT_STREQ(ActivityNameForIndex(-1), "!!INVALID!!");
	EXPECT_EQ(ActivityIndexForName("ACT_IDLE"), -1);
	// With no table these two calls must neither crash nor create one.
	AddNpcActivityName("ACT_IDLE", 1);
	RegisterDefaultNpcActivityNames();
	EXPECT_EQ(g_pNpcActivityNames, nullptr);
}

TEST_F(NpcActivityTableTest, ALevelHoldsInvalidAndTheSharedActivitiesOnly)
{
	GameSystems_LevelLoadBeforeEntities("npc_level");
	ASSERT_NE(g_pNpcActivityNames, nullptr);
	EXPECT_EQ(g_pNpcActivityNames->Count(), 0);  // empty until the world's set-up
	m_World.Precache();
	EXPECT_TRUE(CAI_BaseNPC::InitDefaultSchedules());
	// The one beyond the shared count is ACT_INVALID, numbered -1.
	EXPECT_EQ(g_pNpcActivityNames->Count(), SHARED_ACTIVITY_COUNT + 1);

	// The first number after the shared activities, whose last is 1112.
	EXPECT_EQ(RegisterPrivateActivity("ACT_NPC_PRIVATE"), 1113);  // the registry's, not the table's
	struct Case
	{
		int number;
		const char *name;
	};
	// Inside a level an unknown number gives null, not the text used when there is no table.
	for (const Case &c : {Case{-1, "ACT_INVALID"}, Case{0, "ACT_RESET"}, Case{1, "ACT_IDLE"},
			 Case{1112, "ACT_MP_ATTACK_SWIM_GRENADE_MELEE"}, Case{1113, nullptr}, Case{-2, nullptr}})
	{
		if (c.name)
			EXPECT_STREQ(ActivityNameForIndex(c.number), c.name) << c.number;
		else
			EXPECT_EQ(ActivityNameForIndex(c.number), nullptr) << c.number;
	}
	EXPECT_EQ(ActivityIndexForName("act_run"), 10);
	// The invalid activity's own number is -1, the same answer as for an unknown name such as the
	// private one below.
	EXPECT_EQ(ActivityIndexForName("ACT_INVALID"), -1);
	EXPECT_EQ(ActivityIndexForName("ACT_NPC_PRIVATE"), -1);

	GameSystems_LevelUnloadAfterEntities();
	EXPECT_EQ(g_pNpcActivityNames, nullptr);
	EXPECT_STREQ(ActivityNameForIndex(1), "!!INVALID!!");
}

TEST_F(NpcActivityTableTest, EveryLevelStartsItsTableAfresh)
{
	StartLevel();
	AddNpcActivityName("ACT_EXTRA", 4000);
	EXPECT_EQ(ActivityIndexForName("ACT_EXTRA"), 4000);
	GameSystems_LevelUnloadAfterEntities();
	// The second level gets a new table with the same count, so the extra name cannot have been
	// carried over.
	StartLevel();
	EXPECT_EQ(ActivityIndexForName("ACT_EXTRA"), -1);
	EXPECT_EQ(g_pNpcActivityNames->Count(), SHARED_ACTIVITY_COUNT + 1);
}
} // namespace
