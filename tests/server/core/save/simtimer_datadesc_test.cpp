/*
 * Checks that the timer classes describe their saved fields correctly and keep their meaning
 * across a save and restore with different base times. The first test flattens each class's
 * description map to text with Entries and compares it with the expected base, names and type
 * numbers. The second writes a CTimerOwner through CSave, copies the bytes and symbol table into
 * another buffer and reads a fresh owner back with CRestore. Next times must move by the
 * difference between the buffers' base times, while intervals and running flags must stay
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entitytest.h"
#include "game_shared/util/simtimer.h"
#include "server/core/save/datadesc.h"
#include "game_shared/save/saverestore.h"

namespace
{
// An AI-like owner embedding one timer of each kind.
struct CTimerOwner
{
	CSimpleSimTimer m_Simple;
	CSimTimer m_Interval{2.0f};
	CRandSimTimer m_Random{1.0f, 3.0f};
	CStopwatch m_Stopwatch{4.0f};
	CRandStopwatch m_RandomStopwatch{5.0f, 6.0f};

	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CTimerOwner)
	DEFINE_EMBEDDED(m_Simple),
	DEFINE_EMBEDDED(m_Interval),
	DEFINE_EMBEDDED(m_Random),
	DEFINE_EMBEDDED(m_Stopwatch),
	DEFINE_EMBEDDED(m_RandomStopwatch),
END_DATADESC()

// A class's own entries as "name:type" text.
std::string Entries(const DataDescMap *map)
{
	// A map without a base prints empty brackets, as in "CSimpleSimTimer <>".
	std::string text = std::string(map->className) + " <" + (map->baseMap ? map->baseMap->className : "") + ">";
	for (int i = 0; i < map->fieldCount; i++)
	{
		const FieldDesc &field = map->fields[i];
		text += " " + std::string(field.fieldName) + ":" + std::to_string(field.fieldType);
		// Compared for equality, so an entry that carries a further flag besides saving fails too.
		EXPECT_EQ(field.flags, FDESC_SAVE);
		EXPECT_EQ(field.elementCount, 1);
	}
	return text;
}

TEST(SimTimerDescriptions, EachClassDescribesItsOwnFieldsChainedToItsBase)
{
	EXPECT_EQ(Entries(CSimpleSimTimer::BuildDataDescMap()), "CSimpleSimTimer <> m_next:16");
	EXPECT_EQ(Entries(CSimTimer::BuildDataDescMap()), "CSimTimer <CSimpleSimTimer> m_interval:1");
	EXPECT_EQ(Entries(CRandSimTimer::BuildDataDescMap()),
		"CRandSimTimer <CSimpleSimTimer> m_minInterval:1 m_maxInterval:1");
	EXPECT_EQ(Entries(CStopwatchBase::BuildDataDescMap()), "CStopwatchBase <CSimpleSimTimer> m_fIsRunning:6");
	EXPECT_EQ(Entries(CStopwatch::BuildDataDescMap()), "CStopwatch <CStopwatchBase> m_interval:1");
	EXPECT_EQ(Entries(CRandStopwatch::BuildDataDescMap()),
		"CRandStopwatch <CStopwatchBase> m_minInterval:1 m_maxInterval:1");
}

class SimTimerSaveTest : public EntityTest<>
{
};

TEST_F(SimTimerSaveTest, TimersRoundTripRelativeToTheBaseTime)
{
	CTimerOwner owner;
	owner.m_Simple.Set(100.0f, 5.0f);
	owner.m_Interval.Set(100.0f);
	owner.m_Random.Set(100.0f);
	owner.m_Stopwatch.Start(100.0f);
	owner.m_RandomStopwatch.Start(101.0f);
	// Stopping clears the running flag but the next time is still saved, so both are checked on
	// the way back.
	owner.m_RandomStopwatch.Stop();

	CSaveRestoreBuffer *saved = InitSaveRestoreBuffer(1024);
	ASSERT_NE(saved, nullptr);
	// Time fields are saved relative to this value: the interval timer's 102 goes out as 2 and
	// comes back as 500 + 2 = 502.
	saved->m_GameInfo.time = 100.0f;
	CSave save(saved);
	ASSERT_TRUE(save.WriteAll(&owner, CTimerOwner::BuildDataDescMap()));
	const int size = saved->GetPosition();

	CSaveRestoreBuffer *restored = InitSaveRestoreBuffer(size);
	memcpy(restored->m_pBaseData, saved->m_pBaseData, static_cast<size_t>(size));
	// Copies only the pointers, so both tables refer to the same name strings.
	memcpy(static_cast<void *>(restored->m_pSymbols), saved->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
	restored->m_GameInfo.time = 500.0f;  // the level restarted 400 s later
	CRestore restore(restored);
	CTimerOwner back;
	ASSERT_TRUE(restore.ReadAll(&back, CTimerOwner::BuildDataDescMap()));

	// The random timers' next times cannot be written as constants, so such checks take the
	// original's value plus 500 - 100 = 400.
	EXPECT_FLOAT_EQ(back.m_Simple.NextTime(), owner.m_Simple.NextTime() + 400.0f);
	EXPECT_FLOAT_EQ(back.m_Interval.NextTime(), 502.0f);
	EXPECT_EQ(back.m_Interval.Interval(), 2.0f);
	EXPECT_FLOAT_EQ(back.m_Random.NextTime(), owner.m_Random.NextTime() + 400.0f);
	EXPECT_TRUE(back.m_Stopwatch.IsRunning());
	EXPECT_FLOAT_EQ(back.m_Stopwatch.NextTime(), 504.0f);
	EXPECT_FALSE(back.m_RandomStopwatch.IsRunning());
	EXPECT_FLOAT_EQ(back.m_RandomStopwatch.NextTime(), owner.m_RandomStopwatch.NextTime() + 400.0f);
	FreeSaveRestoreBuffer(saved);
	FreeSaveRestoreBuffer(restored);
}
} // namespace
