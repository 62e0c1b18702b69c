/*
 * Checks the list of named global states: lookup by name and index, the switch that blocks
 * changes, the dump command, and saving and restoring. The list is a single global object used
 * through free functions, so the fixture resets it and turns updates on both before and after a
 * test. The save tests write the list into a buffer, then restore from that buffer or from a copy
 * that may be cut short or altered. The record tests check the field descriptions that saving
 * relies on and the operations that store a name as text.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "fakeengine.h"
#include "server/core/level/globalstate.h"
#include "game_shared/save/saverestore.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class GlobalStateTest : public testing::Test
{
protected:
	void SetUp() override
	{
		GlobalState_Reset();
		GlobalState_EnableUpdates(true);
	}
	// Updates are turned on again here because a test that stops at a failed assertion may have
	// left them off for whichever test runs next.
	void TearDown() override
	{
		GlobalState_Reset();
		GlobalState_EnableUpdates(true);
	}
};
} // namespace

TEST_F(GlobalStateTest, AddedStatesAreFoundByExactName)
{
	// Add returns the index of the state, counting from 0 in the order of adding. Names that
	// differ only in case are separate states.
	EXPECT_EQ(GlobalState_Add("Bridge", "zk_canal", GLOBAL_ON), 0);
	EXPECT_EQ(GlobalState_Add("bridge", "zk_docks", GLOBAL_DEAD), 1);
	EXPECT_EQ(GlobalState_Count(), 2);

	EXPECT_EQ(GlobalState_IndexOf("Bridge"), 0);
	EXPECT_EQ(GlobalState_IndexOf("bridge"), 1);
	EXPECT_EQ(GlobalState_IndexOf("BRIDGE"), -1);
	// A known map name is a symbol too, but not a state.
	EXPECT_EQ(GlobalState_IndexOf("zk_canal"), -1);
	EXPECT_EQ(GlobalState_IndexOf(nullptr), -1);

	EXPECT_STREQ(GlobalState_NameAt(1), "bridge");
	EXPECT_STREQ(GlobalState_MapAt(1), "zk_docks");
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_ON);
	EXPECT_EQ(GlobalState_StateAt(1), GLOBAL_DEAD);
}

TEST_F(GlobalStateTest, AddingAKnownNameChangesNothing)
{
	ASSERT_EQ(GlobalState_Add("gate", "zk_canal", GLOBAL_OFF), 0);
	GlobalState_Add("other", "zk_canal", GLOBAL_OFF);
	// The known name returns its old index, and the new map and state are dropped. Changing them
	// takes the setters used below.
	EXPECT_EQ(GlobalState_Add("gate", "zk_docks", GLOBAL_DEAD), 0);
	EXPECT_EQ(GlobalState_Count(), 2);
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_OFF);
	EXPECT_STREQ(GlobalState_MapAt(0), "zk_canal");

	GlobalState_SetState(0, GLOBAL_DEAD);
	GlobalState_SetMap(0, "zk_docks");
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_DEAD);
	EXPECT_STREQ(GlobalState_MapAt(0), "zk_docks");
	GlobalState_SetMap(0, nullptr);
	EXPECT_STREQ(GlobalState_MapAt(0), "");
}

TEST_F(GlobalStateTest, IndexesOutsideTheListAreIgnored)
{
	GlobalState_Add("gate", "zk_canal", GLOBAL_ON);
	// With one state in the list, index 1 is the first one past the end. Setters do nothing there,
	// and getters answer GLOBAL_OFF or null.
	for (int index : {-1, 1, 1000})
	{
		GlobalState_SetState(index, GLOBAL_DEAD);
		GlobalState_SetMap(index, "zk_docks");
		EXPECT_EQ(GlobalState_StateAt(index), GLOBAL_OFF) << index;
		EXPECT_EQ(GlobalState_NameAt(index), nullptr) << index;
		EXPECT_EQ(GlobalState_MapAt(index), nullptr) << index;
	}
	EXPECT_EQ(GlobalState_Count(), 1);
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_ON);
	EXPECT_STREQ(GlobalState_MapAt(0), "zk_canal");
}

TEST_F(GlobalStateTest, StatesCannotChangeWhileALevelUnloads)
{
	CGameSystemRegistryTestScope scope;
	EXPECT_STREQ(gGlobalState.GetSystemName(), "CGlobalState");
	// The list must be registered as a game system for the level unload calls below to reach it.
	GameSystems_Add(&gGlobalState);
	GlobalState_Add("gate", "zk_canal", GLOBAL_ON);

	// From this call until the matching after-entities call, SetState has no effect, so entities
	// going away with the level can't alter what carries over.
	GameSystems_LevelUnloadBeforeEntities();
	GlobalState_SetState(0, GLOBAL_DEAD);
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_ON);
	GameSystems_LevelUnloadAfterEntities();
	GlobalState_SetState(0, GLOBAL_DEAD);
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_DEAD);

	// The same switch, used directly rather than through the level events.
	GlobalState_EnableUpdates(false);
	GlobalState_SetState(0, GLOBAL_OFF);
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_DEAD);
	GlobalState_EnableUpdates(true);
	GlobalState_SetState(0, GLOBAL_OFF);
	EXPECT_EQ(GlobalState_StateAt(0), GLOBAL_OFF);
	GameSystems_Remove(&gGlobalState);
}

TEST_F(GlobalStateTest, ResetForgetsStatesAndNames)
{
	GlobalState_Add("gate", "zk_canal", GLOBAL_ON);
	GlobalState_Reset();
	EXPECT_EQ(GlobalState_Count(), 0);
	EXPECT_EQ(GlobalState_IndexOf("gate"), -1);
	EXPECT_EQ(GlobalState_Add("lift", "zk_docks", GLOBAL_DEAD), 0);
	EXPECT_STREQ(GlobalState_NameAt(0), "lift");
}

TEST_F(GlobalStateTest, DumpListsEveryStateInOrder)
{
	ConCommandBase *base = ConVar_FindCommandBase("dump_globals");
	ASSERT_NE(base, nullptr);
	EXPECT_STREQ(base->GetHelpText(), "Dump all global entities/states");
	EXPECT_TRUE(base->HasFlags(FCVAR_CHEAT));

	GlobalState_Add("gate", "zk_canal", GLOBAL_OFF);
	GlobalState_Add("lift", "zk_docks", GLOBAL_ON);
	// A null map is stored as an empty name, which is why the dump shows two spaces after
	// "tower:".
	GlobalState_Add("tower", nullptr, GLOBAL_DEAD);
	// A state none of the three is shown by its number.
	GlobalState_Add("odd", "zk_docks", static_cast<GLOBALESTATE>(7));

	CSpewCapture capture;
	static_cast<ConCommand *>(base)->Run();
	EXPECT_EQ(capture.PlainText(),
		"-- Globals --\n"
		"gate: zk_canal (Off)\n"
		"lift: zk_docks (On)\n"
		"tower:  (Dead)\n"
		"odd: zk_docks (7)\n");
}

TEST_F(GlobalStateTest, WithoutSaveDataNothingIsWrittenOrRead)
{
	GlobalState_Add("gate", "zk_canal", GLOBAL_ON);
	EXPECT_FALSE(GlobalState_Save(nullptr));
	EXPECT_EQ(GlobalState_Count(), 1);
	// Restoring without data fails, yet the list is still emptied: old states are dropped before
	// anything is read.
	EXPECT_FALSE(GlobalState_Restore(nullptr));
	EXPECT_EQ(GlobalState_Count(), 0);
}

TEST(GlobalStateRecord, DescriptionsNameTheSavedFields)
{
	const DataDescMap &list = CGlobalState::m_DataMap;
	EXPECT_STREQ(list.className, "CGlobalState");
	ASSERT_EQ(list.fieldCount, 1);
	EXPECT_STREQ(list.fields[0].fieldName, "m_list");
	EXPECT_EQ(list.fields[0].fieldType, FIELD_CUSTOM);
	EXPECT_NE(list.fields[0].saveRestoreOps, nullptr);

	const DataDescMap &entry = globalentity_t::m_DataMap;
	EXPECT_STREQ(entry.className, "globalentity_t");
	// Fields are compared by position, so their order in the description matters too. Both names
	// need custom operations because a symbol id means something only within its own table, while
	// the state is a plain integer.
	struct Expected
	{
		const char *name;
		int type;
		size_t offset;
	} expected[] = {
		{"name", FIELD_CUSTOM, offsetof(globalentity_t, name)},
		{"levelName", FIELD_CUSTOM, offsetof(globalentity_t, levelName)},
		{"state", FIELD_INTEGER, offsetof(globalentity_t, state)},
	};
	ASSERT_EQ(entry.fieldCount, 3);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_STREQ(entry.fields[i].fieldName, expected[i].name);
		EXPECT_EQ(entry.fields[i].fieldType, expected[i].type) << expected[i].name;
		EXPECT_EQ(entry.fields[i].fieldOffset, static_cast<int32>(expected[i].offset)) << expected[i].name;
		EXPECT_TRUE(entry.fields[i].flags & FDESC_SAVE) << expected[i].name;
	}
	EXPECT_EQ(entry.fields[0].saveRestoreOps, &CGlobalState::s_SymbolDataOps);
	EXPECT_EQ(entry.fields[1].saveRestoreOps, &CGlobalState::s_SymbolDataOps);

	// The empty symbol is the invalid one.
	globalentity_t record;
	// Any valid id would do here, since these checks look at the number and not at the text behind
	// it.
	record.name = 3;
	SaveRestoreFieldInfo info = {&record.name, &record, &entry.fields[0]};
	EXPECT_FALSE(CGlobalState::s_SymbolDataOps.IsEmpty(info));
	CGlobalState::s_SymbolDataOps.MakeEmpty(info);
	EXPECT_EQ(record.name, UTL_INVAL_SYMBOL);
	EXPECT_TRUE(CGlobalState::s_SymbolDataOps.IsEmpty(info));
}

// ---------------------------------------------------------------------------
// The saved record "GLOBAL".

namespace
{
// A buffer holding the first size bytes of another's data and its symbols.
CSaveRestoreBuffer *CopyOf(const CSaveRestoreBuffer *saved, int size)
{
	// The caller frees the copy with FreeSaveRestoreBuffer. Its data area is exactly the given
	// size, so a smaller size gives a record that ends early.
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(size);
	memcpy(copy->m_pBaseData, saved->m_pBaseData, static_cast<size_t>(size));
	// Entries keep their indexes, so a symbol number in the copied data still refers to the same
	// entry.
	for (int i = 0; i < saved->m_nSymbolCount; ++i)
		copy->m_pSymbols[i] = saved->m_pSymbols[i];
	return copy;
}
} // namespace

TEST_F(GlobalStateTest, ASavedAndRestoredGameHasTheSameRecordsInTheSameOrder)
{
	CFakeEngine engine;
	GlobalState_Add("Bridge", "zk_canal", GLOBAL_ON);
	GlobalState_Add("bridge", "zk_docks", GLOBAL_DEAD);
	GlobalState_Add("gate", "zk_canal", GLOBAL_OFF);
	// Gives one record an empty map name, to show that it comes back as "" and not as null.
	GlobalState_SetMap(2, nullptr);

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	ASSERT_TRUE(GlobalState_Save(buffer));
	// After saving, the position is the number of bytes written. The restore must end at the same
	// position, having read the whole record.
	const int size = buffer->GetPosition();
	CSaveRestoreBuffer *saved = CopyOf(buffer, size);
	FreeSaveRestoreBuffer(buffer);

	// What the list held before the restore is gone.
	GlobalState_Reset();
	// Added after the reset, so index 0 is taken by something the restore has to replace.
	GlobalState_Add("stale", "zk_other", GLOBAL_ON);
	EXPECT_TRUE(GlobalState_Restore(saved));
	EXPECT_EQ(saved->GetPosition(), size);
	FreeSaveRestoreBuffer(saved);

	ASSERT_EQ(GlobalState_Count(), 3);
	const struct
	{
		const char *name;
		const char *map;
		GLOBALESTATE state;
	} expected[] = {{"Bridge", "zk_canal", GLOBAL_ON}, {"bridge", "zk_docks", GLOBAL_DEAD}, {"gate", "", GLOBAL_OFF}};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_STREQ(GlobalState_NameAt(i), expected[i].name) << i;
		EXPECT_STREQ(GlobalState_MapAt(i), expected[i].map) << i;
		EXPECT_EQ(GlobalState_StateAt(i), expected[i].state) << i;
		EXPECT_EQ(GlobalState_IndexOf(expected[i].name), i);
	}
	EXPECT_EQ(GlobalState_IndexOf("stale"), -1);
	// The restored names are the table's own: adding one again finds it.
	EXPECT_EQ(GlobalState_Add("gate", "zk_new", GLOBAL_ON), 2);
}

TEST_F(GlobalStateTest, AnEmptyListRoundTripsAsEmpty)
{
	CFakeEngine engine;
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(256);
	ASSERT_TRUE(GlobalState_Save(buffer));
	// The record and a count of 0: the empty list is not written.
	EXPECT_EQ(buffer->GetPosition(), 8);
	// Rewinds the buffer so that the restore reads what was just written.
	buffer->SetPosition(0);
	GlobalState_Add("stale", "zk_other", GLOBAL_ON);
	EXPECT_TRUE(GlobalState_Restore(buffer));
	EXPECT_EQ(GlobalState_Count(), 0);
	FreeSaveRestoreBuffer(buffer);
}

TEST_F(GlobalStateTest, DamagedRecordsNeverBreakTheList)
{
	CFakeEngine engine;
	GlobalState_Add("Bridge", "zk_canal", GLOBAL_ON);
	GlobalState_Add("gate", "zk_docks", GLOBAL_DEAD);
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	ASSERT_TRUE(GlobalState_Save(buffer));
	const int size = buffer->GetPosition();

	// Holds back the messages that the many damaged restores may print.
	CSpewCapture quiet;
	// Every cut of the record, and every byte of it changed: the restore
	// answers, and the list holds only whole records with readable names.
	for (int cut = 1; cut < size; ++cut)
	{
		CSaveRestoreBuffer *copy = CopyOf(buffer, cut);
		// The result is ignored because a cut record may be refused or partly read. What matters
		// is that at most the two saved states appear, with names and maps that can be read.
		GlobalState_Restore(copy);
		FreeSaveRestoreBuffer(copy);
		ASSERT_LE(GlobalState_Count(), 2) << cut;
		for (int i = 0; i < GlobalState_Count(); ++i)
		{
			ASSERT_NE(GlobalState_NameAt(i), nullptr);
			ASSERT_NE(GlobalState_MapAt(i), nullptr);
		}
	}
	for (int at = 0; at < size; ++at)
	{
		// Flips the lowest bit, the highest bit, or the whole byte: 0x05 becomes 0x04, 0x85 or
		// 0xFA. Small changes, sign changes and wholly different values are thus tried at each
		// position.
		for (int flip : {0x01, 0x80, 0xFF})
		{
			CSaveRestoreBuffer *copy = CopyOf(buffer, size);
			copy->m_pBaseData[at] = static_cast<char>(copy->m_pBaseData[at] ^ flip);
			GlobalState_Restore(copy);
			FreeSaveRestoreBuffer(copy);
			for (int i = 0; i < GlobalState_Count(); ++i)
				ASSERT_NE(GlobalState_NameAt(i), nullptr) << at;
		}
	}
	FreeSaveRestoreBuffer(buffer);
}

TEST(GlobalStateRecord, AFullSymbolTableDropsNewSavedNamesInsteadOfStopping)
{
	CFakeEngine engine;
	CUtlSymbolPool table;
	char name[16];
	// Fills the table to its limit with distinct names n0, n1 and so on, leaving no room for
	// another.
	for (int i = 0; i < CUtlSymbolPool::MAX_SYMBOLS; ++i)
	{
		snprintf(name, sizeof(name), "n%d", i);
		table.AddString(name);
	}
	CUtlSymbolDataOps ops(table);

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(64);
	// Two names, each with its terminator: 3 bytes for "n7" and 6 for "fresh". The length is given
	// because a string copy would stop after the first.
	memcpy(buffer->m_pBaseData, "n7\0fresh\0", 9);
	CRestore restore(buffer);
	UtlSymId_t symbol = 0;
	const SaveRestoreFieldInfo info = {&symbol, &symbol, nullptr};

	// A name already in the table needs no new entry, so it is restored even when the table is
	// full.
	ops.Restore(info, &restore);
	EXPECT_STREQ(table.GetString(symbol), "n7");

	// Started after the first restore, so the warning found below comes from the second.
	CSpewCapture capture;
	ops.Restore(info, &restore);
	// The dropped name leaves the invalid symbol behind, not the "n7" that the first restore put
	// there.
	EXPECT_EQ(symbol, UTL_INVAL_SYMBOL);
	EXPECT_NE(capture.Text(SPEW_WARNING).find("\"fresh\" is dropped"), std::string::npos);
	FreeSaveRestoreBuffer(buffer);
}
