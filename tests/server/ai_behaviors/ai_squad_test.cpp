/*
 * Drives squads through membership, attack slots, enemy sharing and saved games, with NPCs placed
 * along the x axis. Squads come from the global manager, so the fixture deletes them after each
 * test. Slots are recorded per enemy, and the tests reach them both through an NPC, which
 * remembers the slot it holds, and directly through the squad. Error paths are checked by
 * comparing the captured console text. The save tests write an object into one buffer and read it
 * back from a copy into a fresh object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game_shared/save/saverestore.h"
#include "tests/server/ai/npctest.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"

namespace
{
class SquadTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		developer.SetIntValue(1);
	}
	void TearDown() override
	{
		// Done while the NPCs still exist, before the base teardown ends them.
		g_AI_SquadManager.DeleteAllSquads();
		NpcTest::TearDown();
	}

	// A walking member (one that neither moves nor is solid is silent).
	CAI_BaseNPC *Member(float x, const char *name = nullptr)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(x, 0, 0), 0.0f, name);
		npc->StoreMoveType(MOVETYPE_STEP);
		return npc;
	}

	// Saves the object's described fields and reads them into the target.
	template <class T>
	void SaveAndRestore(T *source, T *target)
	{
		// The scope below ends the writer before its bytes are read. The buffer also lends its
		// symbol table to RestoreFrom, so it is freed only after that call.
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
		{
			CSave save(buffer);
			save.WriteAll(source, T::BuildDataDescMap());
		}
		RestoreFrom(buffer->m_pBaseData, buffer->GetPosition(), buffer, target);
		FreeSaveRestoreBuffer(buffer);
	}
	// Reads the bytes into the target from a new buffer at position 0. The symbol table is copied
	// as pointers, so the buffer given as symbols must outlive the call.
	template <class T>
	void RestoreFrom(const char *bytes, int size, CSaveRestoreBuffer *symbols, T *target)
	{
		CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(size);
		memcpy(copy->m_pBaseData, bytes, static_cast<size_t>(size));
		memcpy(static_cast<void *>(copy->m_pSymbols), symbols->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
		{
			CRestore restore(copy);
			restore.ReadAll(target, T::BuildDataDescMap());
		}
		FreeSaveRestoreBuffer(copy);
	}
};

TEST_F(SquadTest, ASeventeenthMemberReplacesTheSixteenth)
{
	// Kept as built: the squad stays at 16 and the newcomer takes the last
	// place, so a map with too many members still fills the squad.
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("big");
	CAI_BaseNPC *members[17];
	for (int i = 0; i < 16; ++i)
	{
		members[i] = Member(static_cast<float>(i) * 40.0f);
		squad->AddMember(members[i]);
	}
	members[16] = Member(700.0f);
	CSpewCapture spew;
	squad->AddMember(members[16]);
	EXPECT_EQ(spew.Text(), "Error!! Squad big is too big!!! Replacing last member\n");
	EXPECT_EQ(squad->CountMembers(), 16);
	// Index 15 is the last of the 16 places. The member at 14 shows that nobody else was moved.
	EXPECT_EQ(squad->m_SquadMembers[15].Get(), members[16]);
	EXPECT_EQ(squad->m_SquadMembers[14].Get(), members[14]);
	EXPECT_EQ(members[16]->m_pSquad, squad);
	EXPECT_EQ(members[15]->m_pSquad, nullptr) << "the dropped member is in no squad";
}

TEST_F(SquadTest, MembersFightingOneEnemyCannotShareASlotButDifferentEnemiesCan)
{
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("slots");
	CAI_BaseNPC *a = Member(0.0f);
	CAI_BaseNPC *b = Member(50.0f);
	CAI_BaseNPC *c = Member(100.0f);
	CAI_BaseNPC *enemy1 = Member(1000.0f);
	CAI_BaseNPC *enemy2 = Member(-1000.0f);
	for (CAI_BaseNPC *npc : {a, b, c})
		squad->AddMember(npc);
	a->ChangeEnemy(enemy1, false);
	b->ChangeEnemy(enemy1, false);
	c->ChangeEnemy(enemy2, false);

	// The range is a single slot, so b, with the same enemy, has nothing else to take, while c
	// gets the same slot number in the record of enemy2.
	ASSERT_TRUE(a->OccupySquadSlotRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE));
	EXPECT_FALSE(b->OccupySquadSlotRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE));
	EXPECT_EQ(b->m_iMySquadSlot, -1);
	EXPECT_TRUE(c->OccupySquadSlotRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE));
	EXPECT_EQ(c->m_iMySquadSlot, GLOBAL_IDS_BASE);
	// b takes the second attack slot; a's leaving frees the first.
	EXPECT_TRUE(b->OccupySquadSlotRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE + 1));
	EXPECT_EQ(b->m_iMySquadSlot, GLOBAL_IDS_BASE + 1);
	// The NPC calls take global slot ids and the squad takes local ones: GLOBAL_IDS_BASE is slot 0
	// here and GLOBAL_IDS_BASE + 1 is slot 1.
	EXPECT_TRUE(squad->IsSlotRangeFull(enemy1, 0, 1));
	a->VacateSquadSlot();
	EXPECT_FALSE(squad->IsSlotOccupied(enemy1, 0));
	EXPECT_TRUE(squad->IsSlotRangeFull(enemy1, 3, 2)) << "an empty range is full";
}

TEST_F(SquadTest, AHeldSlotInsideTheRangeIsKeptAndFreeingAnEmptySlotComplains)
{
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("keep");
	int held = 1;
	squad->OccupySlot(nullptr, 1);
	// The held slot 1 lies within 0 to 1, so the call succeeds without trying the free slot 0.
	EXPECT_TRUE(squad->OccupySlotInRange(nullptr, 0, 1, &held));
	EXPECT_EQ(held, 1);
	EXPECT_FALSE(squad->IsSlotOccupied(nullptr, 0));

	// Moving from a slot that was not marked held: the complaint, then the
	// move.
	held = 5;
	CSpewCapture spew;
	EXPECT_TRUE(squad->OccupySlotInRange(nullptr, 2, 3, &held));
	EXPECT_EQ(held, 2);
	// Slot 7 was never taken and gives the second complaint; -1 means no slot is held and is
	// passed over in silence.
	squad->VacateHeldSlot(nullptr, 7);
	squad->VacateHeldSlot(nullptr, -1);
	EXPECT_EQ(spew.Text(), "ERROR! Vacating an empty slot!\nERROR! Vacating an empty slot!\n");
}

TEST_F(SquadTest, RecordsOfEnemiesNobodyFightsArePrunedAfterThirtySeconds)
{
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("prune");
	CAI_BaseNPC *a = Member(0.0f);
	CAI_BaseNPC *enemy1 = Member(1000.0f);
	CAI_BaseNPC *enemy2 = Member(-1000.0f);
	squad->AddMember(a);
	a->ChangeEnemy(enemy1, false);
	squad->OccupySlot(enemy1, 0);
	// Nobody fights enemy2: its record exists only because a slot was taken against it.
	squad->OccupySlot(enemy2, 0);
	ASSERT_EQ(squad->m_EnemyInfos.Count(), 2);

	// At 29 s the record is still there, and asking about it does not renew its time: it is gone
	// at 30.5 s.
	SetTime(Now() + 29.0f);
	EXPECT_TRUE(squad->IsSlotOccupied(enemy2, 0));
	SetTime(Now() + 1.5f);
	// Old records are pruned during such a lookup, here one about the other enemy. The count must
	// be read before enemy2 is asked about again, since that lookup adds a record.
	EXPECT_TRUE(squad->IsSlotOccupied(enemy1, 0));
	EXPECT_EQ(squad->m_EnemyInfos.Count(), 1);
	EXPECT_FALSE(squad->IsSlotOccupied(enemy2, 0)) << "a new, empty record";
}

TEST_F(SquadTest, ANewEnemyGoesToMembersWithoutOneOrWhoLostSightOfTheirsOverThreeSecondsAgo)
{
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("share");
	CAI_BaseNPC *idle = Member(0.0f);
	CAI_BaseNPC *recent = Member(50.0f);
	CAI_BaseNPC *stale = Member(100.0f);
	CAI_BaseNPC *oldEnemy = Member(1000.0f);
	CAI_BaseNPC *newEnemy = Member(-1000.0f);
	for (CAI_BaseNPC *npc : {idle, recent, stale})
		squad->AddMember(npc);
	const float start = Now();
	for (CAI_BaseNPC *npc : {recent, stale})
	{
		npc->RecordEnemySighting(oldEnemy, oldEnemy->CurrentAbsOrigin(), nullptr);
		npc->ChangeEnemy(oldEnemy, false);
	}
	SetTime(start + 2.0f);
	// At the broadcast, 4 s after the start, recent saw its enemy 2 s ago and keeps it; stale saw
	// it 4 s ago, over the limit of 3, and switches.
	recent->RecordEnemySighting(oldEnemy, oldEnemy->CurrentAbsOrigin(), nullptr);
	SetTime(start + 4.0f);
	squad->BroadcastNewEnemy(newEnemy);
	EXPECT_EQ(idle->GetEnemy(), newEnemy);
	EXPECT_EQ(recent->GetEnemy(), oldEnemy);
	EXPECT_EQ(stale->GetEnemy(), newEnemy);

	CSpewCapture spew;
	squad->BroadcastNewEnemy(nullptr);
	EXPECT_EQ(spew.Text(), "ERROR: SquadNewEnemy() - pEnemy is NULL!\n");
}

TEST_F(SquadTest, EnemyRecordsAndTheirSlotsSurviveASave)
{
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("saved");
	CAI_BaseNPC *enemy = Member(1000.0f);
	squad->OccupySlot(enemy, 3);
	// Bit 31 is the top bit of a 32-bit word, so the whole word has to survive.
	squad->OccupySlot(enemy, 31);
	squad->SetInflictor(enemy);
	CAI_Squad restored;
	SaveAndRestore(squad, &restored);
	// The handles go through the level's entity table, which this save
	// leaves out; the records and their bits come back whole.
	ASSERT_EQ(restored.m_EnemyInfos.Count(), 1);
	const CFixedBitString<MAX_SQUADSLOTS> &slots = restored.m_EnemyInfos[0].slots;
	EXPECT_TRUE(slots.IsBitSet(3));
	EXPECT_TRUE(slots.IsBitSet(31));
	EXPECT_FALSE(slots.IsBitSet(4));
}

// A record whose bit set was saved with 64 bits: the first word is kept and
// the second skipped, so the field after it still reads right.
struct BitsAndNumber
{
	DECLARE_DATADESC_MAP()
	int32 m_nBefore = 0;
	// Lies between two plain numbers, so a restore that reads too few or too many words shows up
	// in m_nAfter.
	CFixedBitString<MAX_SQUADSLOTS> m_Bits;
	int32 m_nAfter = 0;
};
// The field description keeps this object's address, so it has to live as long as the description
// does.
CBitStringSaveRestoreOps g_TestBitOps;
BEGIN_SIMPLE_DATADESC(BitsAndNumber)
	DEFINE_FIELD(m_nBefore, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_Bits, &g_TestBitOps),
	DEFINE_FIELD(m_nAfter, FIELD_INTEGER),
END_DATADESC()

// The same fields with the bits as a 64-bit set written by hand.
class CWideBitOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		// The bit count, then two words. 0x11 sets bits 0 and 4; 0x7FFF sets bits 0 to 14 of the
		// second word, so bits 1 and 5 would appear if that word were read into the first.
		const int32 words[3] = {64, 0x11, 0x7FFF};
		save->WriteInt(words, 3);
	}
	void Restore(const SaveRestoreFieldInfo &, IRestore *) override {}
	// Never empty, so the hand-written words are saved although m_Bits itself has no bit set.
	bool IsEmpty(const SaveRestoreFieldInfo &) override { return false; }
	void MakeEmpty(const SaveRestoreFieldInfo &) override {}
};
CWideBitOps g_WideBitOps;
// The field names and their order match BitsAndNumber, because the restore finds fields by name.
struct WideBits
{
	DECLARE_DATADESC_MAP()
	int32 m_nBefore = 0;
	CFixedBitString<MAX_SQUADSLOTS> m_Bits;
	int32 m_nAfter = 0;
};

BEGIN_SIMPLE_DATADESC(WideBits)
	DEFINE_FIELD(m_nBefore, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_Bits, &g_WideBitOps),
	DEFINE_FIELD(m_nAfter, FIELD_INTEGER),
END_DATADESC()

TEST_F(SquadTest, ABitSetSavedWithMoreThanThirtyTwoBitsKeepsItsFirstWord)
{
	WideBits wide;
	wide.m_nBefore = 7;
	wide.m_nAfter = 9;
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	{
		CSave save(buffer);
		// Written under the other record's name, so it reads as one.
		DataDescMap *map = WideBits::BuildDataDescMap();
		const char *name = map->className;
		// The map is shared by every user of WideBits, so its own name goes back as soon as the
		// write is done.
		map->className = "BitsAndNumber";
		save.WriteAll(&wide, map);
		map->className = name;
	}
	BitsAndNumber restored;
	RestoreFrom(buffer->m_pBaseData, buffer->GetPosition(), buffer, &restored);
	FreeSaveRestoreBuffer(buffer);
	EXPECT_EQ(restored.m_nBefore, 7);
	// The 9 arrives only if the reader went past both words of the bit set.
	EXPECT_EQ(restored.m_nAfter, 9);
	EXPECT_TRUE(restored.m_Bits.IsBitSet(0));
	EXPECT_TRUE(restored.m_Bits.IsBitSet(4));
	EXPECT_FALSE(restored.m_Bits.IsBitSet(1));
	EXPECT_FALSE(restored.m_Bits.IsBitSet(5)) << "the second word is not read into the first";
}
} // namespace
