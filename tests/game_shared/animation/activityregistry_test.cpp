/*
 * Checks the two-way table between activity names and numbers, and the loader that turns remap
 * files into records. The table is shared state behind free functions, so each fixture has a world
 * precache it before a test looks anything up. Shared activities have fixed numbers up to 1112,
 * and private ones continue from the highest number so far, hence the many expectations of 1113.
 * The remap loader resolves its names through the same table, may add private names to it, and
 * keeps parsed files until the registry is freed.
 */
#include <gtest/gtest.h>

#include <string>

#include "game_shared/animation/activityregistry.h"
#include "levelregistries.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/utlvector.h"

namespace
{
const char *const COLLISION_WARNING = "***\nShared<->Private Activity collision!\n***\n";

// A level whose world has precached: the registry holds the shared list.
class ActivityRegistryTest : public ::testing::Test
{
protected:
	// Runs before the constructor of a derived fixture, so the shared names are already registered
	// when that one sets up its files.
	ActivityRegistryTest() { m_World.Precache(); }

	testlevel::CWorld m_World;
};

TEST_F(ActivityRegistryTest, TheSharedListHasItsNumbersAndNamesIgnoreCase)
{
	struct Case
	{
		const char *name;
		int number;
	};
	const Case cases[] = {
		{"ACT_RESET", 0},
		{"ACT_IDLE", 1},
		{"aCt_IdLe", 1},
		{"act_runtoidle", 481},
		{"ACT_MP_ATTACK_SWIM_GRENADE_MELEE", 1112},
		{"ACT_NOT_A_NAME", -1},
		{"", -1},
	};
	// Lookups ignore case, and an unknown, empty or null name gives -1, which cannot be mistaken
	// for ACT_RESET at 0.
	for (const Case &c : cases)
		EXPECT_EQ(ActivityNumberOfName(c.name), c.number) << c.name;
	EXPECT_EQ(ActivityNumberOfName(nullptr), -1);

	EXPECT_STREQ(ActivityNameOfNumber(1112), "ACT_MP_ATTACK_SWIM_GRENADE_MELEE");
	EXPECT_STREQ(ActivityNameOfNumber(0), "ACT_RESET");
	EXPECT_EQ(ActivityNameOfNumber(-1), nullptr);
	EXPECT_EQ(ActivityNameOfNumber(5000), nullptr);
	// One past the highest shared number, so nothing is there until a private name is registered.
	EXPECT_EQ(ActivityNameOfNumber(1113), nullptr);
	// The round trip shows that the shared numbers run from 0 without a gap and that no two names
	// are equal when case is ignored.
	for (int number = 0; number < SHARED_ACTIVITY_COUNT; number++)
		ASSERT_EQ(ActivityNumberOfName(SharedActivityName(number)), number) << SharedActivityName(number);
}

TEST_F(ActivityRegistryTest, PrivateNamesFollowTheHighestNumberOnce)
{
	CSpewCapture spew;
	EXPECT_EQ(RegisterPrivateActivity("ACT_WALKER_DANCE"), 1113);
	EXPECT_EQ(RegisterPrivateActivity("ACT_WALKER_SULK"), 1114);
	EXPECT_EQ(RegisterPrivateActivity("ACT_WALKER_WAVE"), 1115);
	// A repeat in other letter case returns the number given before, 1113, and uses up no new one.
	EXPECT_EQ(RegisterPrivateActivity("act_walker_dance"), 1113);
	EXPECT_EQ(ActivityNameOfNumber(1116), nullptr);  // the repeat added nothing
	EXPECT_STREQ(ActivityNameOfNumber(1114), "ACT_WALKER_SULK");
	EXPECT_EQ(ActivityNumberOfName("ACT_WALKER_WAVE"), 1115);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(ActivityRegistryTest, ASharedNameIsNeverPrivate)
{
	for (const char *name : {"ACT_IDLE", "act_idle", "Act_Idle"})
	{
		// A new capture for each name, so the text compared holds exactly one warning.
		CSpewCapture spew;
		EXPECT_EQ(RegisterPrivateActivity(name), -1) << name;
		EXPECT_EQ(spew.Text(SPEW_WARNING), COLLISION_WARNING) << name;
	}
	EXPECT_EQ(ActivityNumberOfName("ACT_IDLE"), 1);
}

TEST_F(ActivityRegistryTest, ASharedRegistrationThatCollidesNamesBothSidesAndAddsNothing)
{
	struct Case
	{
		const char *name;
		int number;
		const char *warning;
	};
	// The cases are a taken name with a free number, both taken, and a free name with a taken
	// number. The warning gives the requested name as it was spelled, then the registered entry in
	// the way.
	const Case cases[] = {
		{"ACT_IDLE", 5000, "***\nShared activity collision! ACT_IDLE<->ACT_IDLE\n***\n"},
		{"act_idle", 1, "***\nShared activity collision! act_idle<->ACT_IDLE\n***\n"},
		{"ACT_BRAND_NEW", 1, "***\nShared activity collision! ACT_BRAND_NEW<->ACT_IDLE\n***\n"},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		EXPECT_FALSE(RegisterSharedActivity(c.name, c.number)) << c.name;
		EXPECT_EQ(spew.Text(SPEW_WARNING), c.warning);
	}
	// A refused registration leaves neither half behind: the new name has no number and number
	// 5000 has no name.
	EXPECT_EQ(ActivityNumberOfName("ACT_BRAND_NEW"), -1);
	EXPECT_EQ(ActivityNameOfNumber(5000), nullptr);

	CSpewCapture spew;
	EXPECT_TRUE(RegisterSharedActivity("ACT_BRAND_NEW", 2000));
	EXPECT_EQ(spew.Text(), "");
	// Private numbering follows the highest number, 2000, and does not go back to fill the gap
	// from 1113.
	EXPECT_EQ(RegisterPrivateActivity("ACT_AFTER_THE_GAP"), 2001);
}

TEST_F(ActivityRegistryTest, FreeingKeepsTheHighestNumberUntilTheNumberingIsReset)
{
	const int32 version = ActivityListVersion();
	EXPECT_EQ(RegisterPrivateActivity("ACT_ONE"), 1113);
	FreeActivityRegistry();
	// The version rises by one for the free; the private registration before it did not change it.
	EXPECT_EQ(ActivityListVersion(), version + 1);
	EXPECT_EQ(ActivityNumberOfName("ACT_IDLE"), -1);
	RegisterSharedActivities();
	// The shared list only reaches 1112 again, but the old highest of 1113 is remembered, so the
	// next number is 1114.
	EXPECT_EQ(RegisterPrivateActivity("ACT_TWO"), 1114);  // continues after the old highest
	EXPECT_EQ(ActivityNumberOfName("ACT_ONE"), -1);

	// The next level: reset, then the world's precache.
	ResetActivityNumbering();
	m_World.Precache();
	EXPECT_EQ(ActivityListVersion(), version + 2);
	// After the reset the highest number is 1112 once more, so the same name now gets 1113.
	EXPECT_EQ(RegisterPrivateActivity("ACT_TWO"), 1113);
}

// ---------------------------------------------------------------------------
// Remap files.

class ActivityRemapTest : public ActivityRegistryTest
{
protected:
	// Only places the text in the memory file system; nothing is parsed until a test loads it. The
	// blocks cover a plain remap, an unregistered key, an unregistered target and a repeated
	// "extra".
	ActivityRemapTest()
	{
		m_pSavedFileSystem = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Files.AddFile("scripts/remap.txt", "remap\n"
											 "{\n"
											 "  ACT_IDLE { remapactivity ACT_RUN  extra { speed 3 } }\n"
											 "  ACT_NO_SUCH_THING { remapactivity ACT_WALK }\n"
											 "  act_walk { remapactivity ACT_REMAPPED_PRIVATE  stuff 1 }\n"
											 "  ACT_JUMP { extra { a 1 } EXTRA { b 2 } }\n"
											 "}\n");
	}
	// The body runs before m_Files is destroyed, so the global does not outlive the object it
	// points at.
	~ActivityRemapTest() override { g_pFullFileSystem = m_pSavedFileSystem; }

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFileSystem = nullptr;
};

TEST_F(ActivityRemapTest, RecordsNameRegisteredActivitiesAndOwnTheirExtraBlocks)
{
	CUtlVector<ActivityRemapRecord> records;
	LoadActivityRemapFile("scripts/remap.txt", "remap", records);
	ASSERT_EQ(records.Count(), 3);  // the unknown key gives no record

	EXPECT_EQ(records[0].m_nActivity, 1);
	EXPECT_EQ(records[0].m_nMappedActivity, 10);
	ASSERT_NE(records[0].m_pExtra, nullptr);
	EXPECT_EQ(records[0].m_pExtra->ReadInt("speed", 0), 3);

	EXPECT_EQ(records[1].m_nActivity, 6);
	// An unregistered target is added as a private activity, whereas an unregistered key drops its
	// whole block.
	EXPECT_EQ(records[1].m_nMappedActivity, 1113);  // registered as private
	EXPECT_EQ(ActivityNumberOfName("ACT_REMAPPED_PRIVATE"), 1113);
	EXPECT_EQ(records[1].m_pExtra, nullptr);

	EXPECT_EQ(records[2].m_nActivity, 29);
	EXPECT_EQ(records[2].m_nMappedActivity, -1);  // no "remapactivity": defined as none
	ASSERT_NE(records[2].m_pExtra, nullptr);
	EXPECT_EQ(records[2].m_pExtra->ReadInt("b", 0), 2);  // a later "extra" replaces an earlier one
	// The default comes back for "a", so the two blocks were not merged.
	EXPECT_EQ(records[2].m_pExtra->ReadInt("a", 0), 0);
}

TEST_F(ActivityRemapTest, ASecondLoadComesFromTheCacheWithThisFilesRecordsOnly)
{
	CUtlVector<ActivityRemapRecord> first;
	// Loading appends: this one entry plus the file's three records make the 4 expected below.
	first.AddToTail();  // whatever the caller held before
	first[0].m_nActivity = 42;
	LoadActivityRemapFile("scripts/remap.txt", "remap", first);
	ASSERT_EQ(first.Count(), 4);

	m_Files.AddFile("scripts/remap.txt", "remap { ACT_RUN { remapactivity ACT_IDLE } }");  // not read again
	CUtlVector<ActivityRemapRecord> second;
	LoadActivityRemapFile("SCRIPTS/REMAP.TXT", "remap", second);
	LoadActivityRemapFile("scripts/remap.txt", "remap", second);
	ASSERT_EQ(second.Count(), 6);  // twice the file's three records
	// Skips the caller's own entry at index 0 of the first list; for i = 4 the partner is first[1
	// + 1], the act_walk record.
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(second[i].m_nActivity, first[1 + i % 3].m_nActivity) << i;
	EXPECT_NE(second[0].m_pExtra, first[1].m_pExtra);  // each list owns its blocks
	// Destroys the first list's records; the second list must still be able to read its own copy
	// of the block.
	first.Purge();
	EXPECT_EQ(second[3].m_pExtra->ReadInt("speed", 0), 3);

	// A new level empties the cache: the file is read again.
	FreeActivityRegistry();
	// The names must be back before the load, because a key that is not registered gives no
	// record.
	RegisterSharedActivities();
	CUtlVector<ActivityRemapRecord> third;
	LoadActivityRemapFile("scripts/remap.txt", "remap", third);
	ASSERT_EQ(third.Count(), 1);
	EXPECT_EQ(third[0].m_nActivity, 10);
}

TEST_F(ActivityRemapTest, AFileThatCannotBeReadAppendsAndCachesNothing)
{
	CUtlVector<ActivityRemapRecord> records;
	LoadActivityRemapFile("scripts/missing.txt", "remap", records);
	LoadActivityRemapFile(nullptr, "remap", records);
	EXPECT_EQ(records.Count(), 0);
	// The file appears only after the failed load, so the record below shows that the failure was
	// not remembered.
	m_Files.AddFile("scripts/missing.txt", "remap { ACT_RUN { remapactivity ACT_IDLE } }");
	LoadActivityRemapFile("scripts/missing.txt", "remap", records);
	EXPECT_EQ(records.Count(), 1);
}
} // namespace
