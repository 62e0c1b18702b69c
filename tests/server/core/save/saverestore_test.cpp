/*
 * Checks the saved-game buffer byte by byte: its name table, record headers and blocks, the
 * writing and reading of described field sets, and what happens when room, names or data run out.
 * A typical case fills an object, writes it through CSave into a CSaveRestoreBuffer, rewinds the
 * buffer and reads a second object back through CRestore. The object's description table drives
 * both directions. Writer and reader share one cursor and the buffer's game information (base
 * time, landmark offset, entity table), so a case must reposition the buffer before reading and
 * may change that information in between. The fixture owns the buffers and the entity table and
 * gives them up after the entities are gone.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "server/animation/activitydataops.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// The extreme value that times and positions treat as a marker rather than a quantity: a time of M
// or -M, or a position with M in all three components, is stored and restored without any shift.
const float M = SAVERESTORE_LARGEST_FLOAT;

// A custom field: one integer, empty at 0.
class CCounterOps : public CDefSaveRestoreOps
{
public:
	// Writes the bare integer with no name. The field set that calls this puts the field's header
	// around it, so Restore must take exactly the same four bytes.
	void Save(const SaveRestoreFieldInfo &info, ISave *save) override { save->WriteInt(static_cast<int32 *>(info.pField)); }
	void Restore(const SaveRestoreFieldInfo &info, IRestore *restore) override
	{
		*static_cast<int32 *>(info.pField) = restore->ReadInt();
		// Kept so that a round trip can check that the operations are handed the object being
		// restored, and not just the address of the field.
		m_pLastOwner = info.pOwner;
	}
	// An empty field gets no record at all. A reader that finds no record calls for MakeEmpty, so
	// the two must agree on 0 as the empty value.
	bool IsEmpty(const SaveRestoreFieldInfo &info) override { return *static_cast<int32 *>(info.pField) == 0; }
	void MakeEmpty(const SaveRestoreFieldInfo &info) override { *static_cast<int32 *>(info.pField) = 0; }

	// Stays set from one restore to the next, as the one instance below serves every object.
	// Compare it only right after a restore.
	void *m_pLastOwner = nullptr;
};
// The description of CSaveTestEntity holds this object's address, so it has to live as long as
// that static table.
CCounterOps g_CounterOps;

// A small described record used in three ways: on its own, embedded in an entity, and behind an
// entity's pointer. With a count of 1 and a time of 0 it takes 16 bytes: 8 for the class record, 8
// for the count, and none for the empty time.
struct CNested
{
	int32 m_iCount;
	float m_flTime;

	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CNested)
	DEFINE_FIELD(m_iCount, FIELD_INTEGER),
	DEFINE_FIELD(m_flTime, FIELD_TIME),
END_DATADESC()

// A described record with a base class, for the order of field sets.
struct CDerivedNested : public CNested
{
	// Belongs to the derived class's own field set. The base fields are written before it under
	// the name "CNested", so one object yields two sets.
	Vector m_vecExtra;

	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC_WITH_BASE(CDerivedNested, CNested)
	DEFINE_FIELD(m_vecExtra, FIELD_VECTOR),
END_DATADESC()

// Fields of the kinds a field set writes straight in, one written through the
// general path between them, and one left empty.
struct CMixedRecord
{
	// The fields stand in the order of the table below, and the comparison case picks them by
	// index: f[0] is this one, f[6] is the vector left empty and f[7] the boolean. Adding or
	// moving a field means changing those indices, the expected size and the number of names.
	float m_flScale;
	string_t m_iszName;
	Vector m_vecWhere;
	float m_flWhen;
	int32 m_nTick;
	int32 m_iCounts[3];
	Vector m_vecEmpty;
	bool m_bOn;

	DECLARE_DATADESC_MAP()
};

// Records are written in this order, so a change here changes the bytes. FIELD_TIME is stored
// relative to the base time, which makes its saved value differ from the one in memory.
BEGIN_SIMPLE_DATADESC(CMixedRecord)
	DEFINE_FIELD(m_flScale, FIELD_FLOAT),
	DEFINE_FIELD(m_iszName, FIELD_STRING),
	DEFINE_FIELD(m_vecWhere, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flWhen, FIELD_TIME),
	DEFINE_FIELD(m_nTick, FIELD_TICK),
	DEFINE_ARRAY(m_iCounts, FIELD_INTEGER, 3),
	DEFINE_FIELD(m_vecEmpty, FIELD_VECTOR),
	DEFINE_FIELD(m_bOn, FIELD_BOOLEAN),
END_DATADESC()

// An entity with one field of every saveable type.
class CSaveTestEntity : public CBaseEntity
{
public:
	CSaveTestEntity() : CBaseEntity(false) {}

	void ThinkA() {}
	void ThinkB() {}
	// Left out of the description on purpose: a pointer to it has no name to be saved under.
	void NotInTable() {}

	// The constructor sets none of these fields, and the cases count on a fresh entity having them
	// all empty: an untouched one must write nothing beyond its 8-byte class record.
	float m_flFloat;
	string_t m_iszString;
	Vector m_vecVector;
	Quaternion m_quatRotation;
	int32 m_iInteger;
	bool m_bBoolean;
	int16 m_iShort;
	char m_chCharacters[4];
	color32 m_clrColor;
	CNested m_Nested;
	// Saved by content, not by address. The reader fills whatever object this already points to,
	// so the target must be given a destination before it is restored; with null the saved content
	// is stepped over.
	CNested *m_pNestedRef;
	int32 m_iCustom;
	CBaseEntity *m_pClassPtr;
	CHandle<CBaseEntity> m_hHandle;
	// Saved, like the class pointer and the handle, as the number of an entity table record, so
	// the entity it belongs to has to be in the buffer's table.
	ServerEdict *m_pEdict;
	Vector m_vecPosition;
	float m_flTime;
	int32 m_nTick;
	string_t m_iszModelName;
	string_t m_iszSoundName;
	BASEPTR m_pfnFunction;
	Matrix4x4 m_VMatrix;
	Matrix4x4 m_VMatrixWorld;
	Matrix3x4 m_Matrix3x4World;
	float m_Interval[2];
	int32 m_nModelIndex;
	int32 m_nMaterialIndex;
	// Declared with DEFINE_GLOBAL_FIELD, so a restore in global mode neither reads nor empties it.
	int32 m_iGlobal;
	int32 m_iActivity;

	DECLARE_DATADESC_MAP()
};

// The simple form without a base class: writing through this map saves these fields alone and
// nothing of CBaseEntity. Order matters to some cases. m_iszString comes before m_iInteger, and
// m_pfnFunction lies between m_iInteger and m_iGlobal, so a record can be lost in the middle with
// a good one on each side.
BEGIN_SIMPLE_DATADESC(CSaveTestEntity)
	DEFINE_FIELD(m_flFloat, FIELD_FLOAT),
	DEFINE_FIELD(m_iszString, FIELD_STRING),
	DEFINE_FIELD(m_vecVector, FIELD_VECTOR),
	DEFINE_FIELD(m_quatRotation, FIELD_QUATERNION),
	DEFINE_FIELD(m_iInteger, FIELD_INTEGER),
	DEFINE_FIELD(m_bBoolean, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iShort, FIELD_SHORT),
	DEFINE_ARRAY(m_chCharacters, FIELD_CHARACTER, 4),
	DEFINE_FIELD(m_clrColor, FIELD_COLOR32),
	DEFINE_EMBEDDED(m_Nested),
	DEFINE_FIELD_FULL(m_pNestedRef, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr,
		CNested::BuildDataDescMap(), DATADESC_SIZE(m_pNestedRef)),
	DEFINE_CUSTOM_FIELD(m_iCustom, &g_CounterOps),
	DEFINE_FIELD(m_pClassPtr, FIELD_CLASSPTR),
	DEFINE_FIELD(m_hHandle, FIELD_EHANDLE),
	DEFINE_FIELD(m_pEdict, FIELD_EDICT),
	DEFINE_FIELD(m_vecPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flTime, FIELD_TIME),
	DEFINE_FIELD(m_nTick, FIELD_TICK),
	DEFINE_FIELD(m_iszModelName, FIELD_MODELNAME),
	DEFINE_FIELD(m_iszSoundName, FIELD_SOUNDNAME),
	DEFINE_FIELD(m_pfnFunction, FIELD_FUNCTION),
	DEFINE_FIELD(m_VMatrix, FIELD_VMATRIX),
	DEFINE_FIELD(m_VMatrixWorld, FIELD_VMATRIX_WORLDSPACE),
	DEFINE_FIELD(m_Matrix3x4World, FIELD_MATRIX3X4_WORLDSPACE),
	DEFINE_FIELD(m_Interval, FIELD_INTERVAL),
	DEFINE_FIELD(m_nModelIndex, FIELD_MODELINDEX),
	DEFINE_FIELD(m_nMaterialIndex, FIELD_MATERIALINDEX),
	DEFINE_GLOBAL_FIELD(m_iGlobal, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_iActivity, GetActivityDataOps()),
	DEFINE_FUNCTION(ThinkA),
	DEFINE_FUNCTION(ThinkB),
END_DATADESC()

DataDescMap *TestMap()
{
	// Gives the class's own short table. The entity's GetDataDescription() is used instead where
	// the whole chain of CBaseEntity is wanted.
	return CSaveTestEntity::BuildDataDescMap();
}

Matrix4x4 CountingMatrix(float start)
{
	// Element i holds start + i, counted along the rows, so each cell has a value of its own: with
	// start 0 the cell [1][3] is 7, and with start 20 it is 27. A swapped or shifted cell shows at
	// once.
	Matrix4x4 m;
	for (int i = 0; i < 16; i++)
		m.Base()[i] = start + static_cast<float>(i);
	return m;
}

// Gives each case a fixed clock and frees what it made. The helpers hand out buffers that are
// remembered for freeing, and an entity table that lives in the fixture, because the buffer only
// points to it.
class SaveRestoreTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// A new buffer takes this as its base time. With 15 ms ticks it makes the base tick 6667
		// (100 / 0.015 = 6666.7, rounded), the number the tick case counts from.
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	}

	void TearDown() override
	{
		// Entities go first, then the buffers, and the check for leftovers comes last, when
		// nothing of the case should remain.
		m_Context.RemoveEntities();
		for (CSaveRestoreBuffer *buffer : m_Buffers)
			FreeSaveRestoreBuffer(buffer);
		ExpectNoLeftovers();
	}

	template <class T = CSaveTestEntity>
	T *Make(const char *classname = "save_test")
	{
		return m_Context.Make<T>(classname);
	}

	// A size of 0 or below gives the default size. The buffer is freed in TearDown, so a case must
	// not free it itself.
	CSaveRestoreBuffer *NewBuffer(int size = 0)
	{
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(size);
		// A failed allocation is handed on as null and not remembered, so TearDown frees only real
		// buffers.
		if (buffer)
			m_Buffers.push_back(buffer);
		return buffer;
	}

	// What the engine hands back before a restore: a buffer holding exactly
	// the saved bytes, the same symbol table and game information.
	CSaveRestoreBuffer *CopyForRestore(const CSaveRestoreBuffer *saved)
	{
		// The cursor, not the capacity, tells how much was saved. The copy therefore ends exactly
		// where the data end, and a reader that finishes at m_nBufferSize has used every byte.
		// Something must have been written, since a size of 0 would ask for the default size.
		int size = saved->GetPosition();
		CSaveRestoreBuffer *restored = NewBuffer(size);
		memcpy(restored->m_pBaseData, saved->m_pBaseData, static_cast<size_t>(size));
		// Copies the pointers, not the names: both buffers refer to the same texts, which must
		// outlive them both.
		memcpy(static_cast<void *>(restored->m_pSymbols), saved->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
		// Carries over the base time, the landmark and the pointer to the entity table, so both
		// buffers look entities up in the same m_Table.
		restored->m_GameInfo = saved->m_GameInfo;
		return restored;
	}

	// An entity table over the entities, record i for entity i.
	void AttachTable(CSaveRestoreBuffer *buffer, const std::vector<CBaseEntity *> &entities)
	{
		// Resizing may move the records, so a buffer attached earlier would be left with a stale
		// pointer. Attach one table per case.
		m_Table.resize(entities.size());
		for (size_t i = 0; i < entities.size(); i++)
		{
			m_Table[i].Clear();
			m_Table[i].id = static_cast<int32>(i);
			// Links the record to the living entity by handle. The writer finds an entity's number
			// through it, and the reader turns the number back into the entity.
			m_Table[i].hEnt = entities[i]->GetEntityHandle();
		}
		buffer->m_GameInfo.pTable = m_Table.data();
		buffer->m_GameInfo.tableCount = static_cast<int32>(m_Table.size());
	}

	std::vector<uint8> Bytes(const CSaveRestoreBuffer *buffer, int from = 0)
	{
		// Ends at the cursor, not at the end of the block, so it has to be called before the
		// buffer is rewound.
		return std::vector<uint8>(buffer->m_pBaseData + from, buffer->m_pBaseData + buffer->GetPosition());
	}

	std::vector<CSaveRestoreBuffer *> m_Buffers;
	std::vector<entitytable_t> m_Table;
};

// ---------------------------------------------------------------------------
// The buffer and its symbol table

TEST_F(SaveRestoreTest, NewBufferTakesTheDefaultSizeTheBaseTimeAndBecomesTheEnginesSaveData)
{
	for (int requested : {0, -5})
	{
		CSaveRestoreBuffer *buffer = NewBuffer(requested);
		ASSERT_NE(buffer, nullptr);
		// 3145728 is 3 * 1024 * 1024 bytes, the size taken for a request of 0 or a negative one.
		EXPECT_EQ(buffer->m_nBufferSize, 3145728);
		EXPECT_EQ(buffer->GetPosition(), 0);
		EXPECT_EQ(buffer->m_pCurrentData, buffer->m_pBaseData);
		EXPECT_EQ(buffer->m_nSymbolCount, 4095);
		EXPECT_EQ(buffer->m_GameInfo.time, 100.0f);
		EXPECT_EQ(buffer->m_GameInfo.fUseLandmark, 0);
		// The engine is told of each new buffer at once, so with two buffers made in turn it holds
		// the second.
		EXPECT_EQ(m_Engine.Globals().m_pSaveData, buffer);
		for (int i = 0; i < buffer->m_nSymbolCount; i++)
			ASSERT_EQ(buffer->m_pSymbols[i], nullptr);
	}

	m_Engine.FailSaveAllocations(true);
	CSpewCapture spew;
	// The failure comes back as null. The size plays no part in it, since the engine stub refuses
	// every save allocation from here on.
	EXPECT_EQ(InitSaveRestoreBuffer(64), nullptr);
	EXPECT_NE(m_Engine.Globals().m_pSaveData, nullptr); // the last good buffer stays
}

TEST_F(SaveRestoreTest, SymbolsHashToStableSlotsAndProbeOnCollision)
{
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	// The slot is the text's hash modulo the 4095 slots. One character hashes to its own code, so
	// "a" stays at 97. For the text below, 0xFFFFFFFF modulo 4095 is 255, since 2 to the 32nd
	// leaves 256.
	EXPECT_EQ(buffer->TokenHash("a"), 97);
	// Bytes 0x80..0xFF count as negative: "\xff" hashes as 0xFFFFFFFF.
	EXPECT_EQ(buffer->TokenHash("\xff"), 255);

	// "d" and "aR" both hash to slot 100: the second takes the next slot and
	// each keeps its own; an equal text in other memory takes the same slot.
	EXPECT_EQ(buffer->TokenHash("d"), 100);
	// The hash of "a" turned right by four bits is 0x10000006, and with 'R' (0x52) xored in it is
	// 0x10000054. Modulo 4095 that is 16 + 84 = 100, the slot "d" already holds, so it moves on to
	// 101.
	EXPECT_EQ(buffer->TokenHash("aR"), 101);
	EXPECT_EQ(buffer->TokenHash("d"), 100);
	EXPECT_EQ(buffer->TokenHash("aR"), 101);
	char copy[] = "aR";
	EXPECT_EQ(buffer->TokenHash(copy), 101);
	// Compares addresses: the slot now points at the text handed in last. The table keeps no copy,
	// so a name must stay in memory as long as the buffer's names are used.
	EXPECT_EQ(buffer->m_pSymbols[101], copy);

	EXPECT_STREQ(buffer->StringFromSymbol(100), "d");
	EXPECT_EQ(buffer->StringFromSymbol(5), nullptr) << "an empty slot";
	EXPECT_STREQ(buffer->StringFromSymbol(-1), "<<illegal>>");
	// 4095 equals the slot count, so the last valid slot is 4094. A bad number gives a readable
	// marker where an empty slot gives null, and callers have to tell the two apart.
	EXPECT_STREQ(buffer->StringFromSymbol(4095), "<<illegal>>");
}

TEST_F(SaveRestoreTest, AFullSymbolTableAnswersNoSlotAndFailsTheSave)
{
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	// Narrows the table to two slots so that it fills at once. Wherever the two names hash,
	// probing finds each a place, and only the third meets a full table.
	buffer->m_nSymbolCount = 2;
	EXPECT_GE(buffer->TokenHash("one"), 0);
	EXPECT_GE(buffer->TokenHash("two"), 0);
	CSpewCapture spew;
	EXPECT_EQ(buffer->TokenHash("three"), -1);
	EXPECT_EQ(spew.Text(), "CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!");

	CSave save(buffer);
	int32 value = 1;
	// A record without a slot number could not be named in its header, so the writer must remember
	// the failure even though the buffer may have room.
	save.WriteInt("three", &value);
	EXPECT_TRUE(save.HasFailed());
}

TEST_F(SaveRestoreTest, WritesFillTheBufferExactlyThenOverflow)
{
	CSaveRestoreBuffer *buffer = NewBuffer(8);
	const char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	EXPECT_TRUE(buffer->WriteBytes(bytes, 8));
	EXPECT_EQ(buffer->GetPosition(), 8);

	CSpewCapture spew;
	// Each write that does not fit reports again, which is why the message appears twice. Reading
	// behaves differently and reports an underflow once.
	EXPECT_FALSE(buffer->WriteBytes(bytes, 1));
	EXPECT_FALSE(buffer->WriteBytes(bytes, 1));
	EXPECT_EQ(spew.Text(), "Save/Restore overflow!\nSave/Restore overflow!\n");

	// The end is not a position that can be set; 0..size-1 are.
	EXPECT_FALSE(buffer->SetPosition(8));
	EXPECT_EQ(buffer->GetPosition(), 8);
	// SetPosition takes the byte offset and moves the cursor pointer along with it. A refused
	// position leaves both as they were.
	EXPECT_TRUE(buffer->SetPosition(7));
	EXPECT_EQ(buffer->GetPosition(), 7);
	EXPECT_EQ(buffer->m_pCurrentData, buffer->m_pBaseData + 7);
	EXPECT_FALSE(buffer->SetPosition(-1));
	EXPECT_EQ(buffer->GetPosition(), 7);
}

TEST_F(SaveRestoreTest, HashTokenRotatesSignExtendedBytes)
{
	struct Case
	{
		const char *text;
		uint32 hash;
	};
	// Each step turns the hash right by four bits and xors in the next byte as a signed value.
	// "abc" goes 0x61, then 0x10000006 ^ 0x62 = 0x10000064, then 0x41000006 ^ 0x63 = 0x41000065.
	// "\xe9" is negative as a signed byte and fills the upper bits.
	for (const Case &c : {Case{"", 0u}, Case{"a", 0x61u}, Case{"abc", 0x41000065u}, Case{"\xe9", 0xFFFFFFE9u}})
		EXPECT_EQ(CSaveRestoreBuffer::HashToken(c.text), c.hash) << c.text;
	EXPECT_EQ(CSaveRestoreBuffer::HashToken(nullptr), 0u);
}

TEST_F(SaveRestoreTest, AWriteThatDoesNotFitLeavesTheBlockFullAndTheCursorWhereItBegan)
{
	// Fourteen bytes leave four free after the first write of ten, so the second write has some
	// room but not enough. No part of it is copied.
	CSaveRestoreBuffer *buffer = NewBuffer(14);
	const char bytes[10] = {};
	ASSERT_TRUE(buffer->WriteBytes(bytes, 10));
	char *const cursor = buffer->m_pCurrentData;
	CSpewCapture spew;
	EXPECT_FALSE(buffer->WriteBytes(bytes, 10));
	// Marking the block full makes all later writes fail too, so a shorter record cannot slip in
	// behind a missing one. The position (14) and the cursor pointer (still at 10) disagree until
	// the position is set again.
	EXPECT_EQ(buffer->GetPosition(), 14);
	EXPECT_EQ(buffer->BytesAvailable(), 0);
	EXPECT_EQ(buffer->m_pCurrentData, cursor);
	EXPECT_TRUE(buffer->WriteBytes(bytes, 0)) << "nothing always fits";
	EXPECT_FALSE(buffer->ReadBytes(nullptr, 0)) << "but nothing cannot be read at the very end";

	// Stepping back never goes before the start.
	buffer->SetPosition(6);
	// From 6 back by 2 is 4. Stepping back by 100 from there stops at 0, and the cursor pointer
	// follows.
	buffer->StepBack(2);
	EXPECT_EQ(buffer->GetPosition(), 4);
	buffer->StepBack(100);
	EXPECT_EQ(buffer->GetPosition(), 0);
	EXPECT_EQ(buffer->m_pCurrentData, buffer->m_pBaseData);
	EXPECT_TRUE(buffer->ReadBytes(nullptr, 0));
}

TEST_F(SaveRestoreTest, ReadingPastTheEndReportsOnceThenStaysSilent)
{
	// Holds three 16-bit values. Starting at byte 2 leaves four bytes, which is less than the two
	// 32-bit values asked for next.
	CSaveRestoreBuffer *buffer = NewBuffer(6);
	int16 values[3] = {11, 22, 33};
	buffer->WriteBytes(values, 6);
	buffer->SetPosition(2);

	CRestore restore(buffer);
	CSpewCapture spew;
	int32 wide = -7;
	EXPECT_EQ(restore.ReadInt(&wide, 2, 0), 0); // 8 bytes wanted, 4 there
	EXPECT_EQ(wide, -7);
	// The failed read moves to the end although it delivered nothing. Every later read then fails
	// in the same place and returns 0 without a second message.
	EXPECT_EQ(restore.GetReadPos(), 6);
	EXPECT_EQ(restore.ReadInt(), 0);
	EXPECT_EQ(restore.ReadShort(), 0);
	EXPECT_EQ(restore.SkipHeader(), 0);
	EXPECT_EQ(spew.Text(), "Restore underflow!\n");
	EXPECT_TRUE(restore.HasUnderflowed());

	// A read that takes exactly what is left succeeds and meets the end silently.
	buffer->SetPosition(2);
	spew.Clear();
	// Two 16-bit values are the four bytes from 2 to 5, which hold 22 and 33.
	int16 tail[2] = {0, 0};
	EXPECT_EQ(restore.ReadShort(tail, 2, 0), 2);
	EXPECT_EQ(tail[1], 33);
	EXPECT_EQ(restore.ReadShort(), 0);
	EXPECT_EQ(spew.Text(), "");
}

// ---------------------------------------------------------------------------
// Headers and blocks

TEST_F(SaveRestoreTest, BlocksCountExactlyTheirBodies)
{
	CSaveRestoreBuffer *buffer = NewBuffer(256);
	CSave save(buffer);
	// A block starts as a header whose size is not yet known. EndBlock fills it in, so every
	// StartBlock needs its EndBlock, inner ones first.
	save.StartBlock("outer");
	save.StartBlock("empty");
	save.EndBlock();
	int32 value = 5;
	save.WriteInt("value", &value);
	save.EndBlock();

	const std::vector<uint8> bytes = Bytes(buffer);
	// The header of "outer" (4), the header of "empty" (4), and the integer's header and value (4
	// + 4). The outer block counts what follows its own header: 16 - 4 = 12.
	ASSERT_EQ(bytes.size(), 4u + 4u + 8u);
	int16 outerSize, emptySize;
	memcpy(&outerSize, &bytes[0], 2);
	memcpy(&emptySize, &bytes[4], 2);
	EXPECT_EQ(outerSize, 12);
	EXPECT_EQ(emptySize, 0);
	// A header is two 16-bit numbers, the size of the body and then the slot of the name, so the
	// slot lies at byte 2.
	uint16 symbol;
	memcpy(&symbol, &bytes[2], 2);
	EXPECT_STREQ(buffer->StringFromSymbol(symbol), "outer");

	// A reader that leaves a block half-read ends at the block's end.
	buffer->SetPosition(0);
	CRestore restore(buffer);
	char name[32];
	restore.StartBlock(name);
	EXPECT_STREQ(name, "outer");
	// Skips only the header of "empty", which leaves the reader at byte 8. EndBlock jumps from
	// there to 4 + 12 = 16, past the integer nobody read.
	restore.SkipHeader();
	restore.EndBlock();
	EXPECT_EQ(restore.GetReadPos(), 16);
}

TEST_F(SaveRestoreTest, RecordSizesBeyondSixteenBitsFailTheSave)
{
	// Large enough for every record below, so that a failure can come only from the 16-bit size
	// field and not from lack of room.
	CSaveRestoreBuffer *buffer = NewBuffer(200000);
	std::vector<char> big(70000, 'x');

	// Above 32767 the size is still read back right (unsigned): a warning only.
	{
		CSave save(buffer);
		CSpewCapture spew;
		// As a signed 16-bit value 40000 would be negative, hence the warning, but read as
		// unsigned it is still 40000.
		save.WriteData("big", 40000, big.data());
		EXPECT_EQ(spew.Text(), "CSave::WriteHeader() size parameter exceeds 'short'!\n");
		EXPECT_FALSE(save.HasFailed());
		buffer->SetPosition(0);
		CRestore restore(buffer);
		EXPECT_EQ(restore.SkipHeader(), 40000);
	}

	// Beyond 65535 the record cannot be found again: the save fails, for a
	// plain record and for a block alike.
	buffer->SetPosition(0);
	{
		CSave save(buffer);
		CSpewCapture spew;
		// Sixteen bits would keep only 70000 - 65536 = 4464. A reader would land in the middle of
		// the body, so this has to count as a failure and not just a warning.
		save.WriteData("huge", 70000, big.data());
		EXPECT_TRUE(save.HasFailed());
	}
	buffer->SetPosition(0);
	{
		CSave save(buffer);
		CSpewCapture spew;
		save.StartBlock("block");
		// This form writes raw bytes without a header of their own, so nothing is wrong until
		// EndBlock has 70000 bytes to note in the block's header.
		save.WriteData(big.data(), 70000);
		save.EndBlock();
		EXPECT_TRUE(save.HasFailed());
		EXPECT_TRUE(spew.Contains("exceeds 'short'"));
	}
}

// ---------------------------------------------------------------------------
// Field sets

TEST_F(SaveRestoreTest, EmptyObjectsTakeOneEightByteRecordPerClass)
{
	CSaveRestoreBuffer *buffer = NewBuffer(256);
	CSave save(buffer);
	CDerivedNested record;
	// The struct has no initial values, so its fields are cleared by hand. Stray bytes would make
	// a field non-empty and add a record.
	memset(static_cast<void *>(&record), 0, sizeof(record));
	EXPECT_TRUE(save.WriteAll(&record, CDerivedNested::BuildDataDescMap()));
	// Each class in the chain takes a header (4) and a count of fields (4) even when it has
	// nothing to save. The reader relies on finding one set per class.
	ASSERT_EQ(buffer->GetPosition(), 16);

	// Root class first: "CNested" then "CDerivedNested", each with a count of 0.
	const std::vector<uint8> bytes = Bytes(buffer);
	// The size 4 as a 16-bit number with the low byte first: the body of an empty set is its
	// 32-bit count alone.
	const uint8 expectedHeader[] = {4, 0};
	EXPECT_EQ(memcmp(&bytes[0], expectedHeader, 2), 0);
	uint16 first, second;
	memcpy(&first, &bytes[2], 2);
	memcpy(&second, &bytes[10], 2);
	EXPECT_STREQ(buffer->StringFromSymbol(first), "CNested");
	EXPECT_STREQ(buffer->StringFromSymbol(second), "CDerivedNested");
	int32 count;
	memcpy(&count, &bytes[4], 4);
	EXPECT_EQ(count, 0);

	CSaveTestEntity *empty = Make();
	int before = buffer->GetPosition();
	save.WriteAll(empty, TestMap());
	// With every field empty, the set costs the same 8 bytes however many fields the class has.
	EXPECT_EQ(buffer->GetPosition() - before, 8);
}

TEST_F(SaveRestoreTest, AFieldSetWritesWhatItsRecordsWouldOneByOneWhereverItRunsOut)
{
	// The set's records written one by one through the value writers (the
	// count, each non-empty field, the count set once all went in) are the
	// reference: a set that runs out of room or of symbols anywhere leaves
	// the same bytes, position and failure.
	CMixedRecord record{};
	// Every field but m_vecEmpty gets a value, so seven of the eight fields take a record.
	record.m_flScale = 1.5f;
	record.m_iszName = MakePooledString("models/crate.tmdl");
	record.m_vecWhere = Vector(1.0f, -2.0f, 3.0f);
	record.m_flWhen = 104.0f;
	record.m_nTick = 7000;
	// One element that is not zero is enough: the array is then written whole, as three integers,
	// because emptiness is judged for the field and not for each element.
	record.m_iCounts[1] = 9;
	record.m_bOn = true;
	const DataDescMap *map = CMixedRecord::BuildDataDescMap();
	const FieldDesc *f = map->fields;
	// Builds the expected bytes using only the single-value writers. The calls must follow the
	// table and leave out f[6], as a field set does with an empty field.
	auto byHand = [&](CSaveRestoreBuffer *buffer) {
		CSave save(buffer);
		int32 count = 0;
		save.WriteInt(map->className, &count);
		// The count is the last thing written, so it begins four bytes back. After an overflow
		// this offset means nothing, but it is used only when nothing failed.
		const int countAt = buffer->GetPosition() - 4;
		save.WriteFloat(f[0].fieldName, &record.m_flScale);
		save.WriteString(f[1].fieldName, &record.m_iszName, 1);
		save.WritePositionVector(f[2].fieldName, record.m_vecWhere);
		save.WriteTime(f[3].fieldName, &record.m_flWhen);
		save.WriteTick(f[4].fieldName, &record.m_nTick);
		save.WriteInt(f[5].fieldName, record.m_iCounts, 3);
		save.WriteBool(f[7].fieldName, &record.m_bOn);
		// The count can be set only at the end, since a record may fail on the way. A failed set
		// keeps the 0 written first.
		count = 7;
		if (!save.HasFailed())
		{
			const int end = buffer->GetPosition();
			buffer->SetPosition(countAt);
			buffer->WriteBytes(&count, 4);
			// ReturnToPosition and not SetPosition: in a buffer that fits the set exactly, the end
			// equals the size, which SetPosition refuses.
			buffer->ReturnToPosition(end);
		}
		return save.HasFailed();
	};
	auto asSet = [&](CSaveRestoreBuffer *buffer) {
		CSave save(buffer);
		const bool written = save.WriteAll(&record, map);
		// The result of the call must agree with the failure the writer remembers, as callers may
		// look at either.
		EXPECT_EQ(written, !save.HasFailed());
		return save.HasFailed();
	};

	int whole = 0;
	{
		CSaveRestoreBuffer *buffer = NewBuffer(4096);
		EXPECT_FALSE(asSet(buffer));
		whole = buffer->GetPosition();
	}
	// The class record (8), then 4-byte headers with a float (4), the text
	// and its terminator (18), a position (12), a time (4), a tick (4),
	// three integers (12) and a boolean (1).
	ASSERT_EQ(whole, 8 + 4 * 7 + 4 + 18 + 12 + 4 + 4 + 12 + 1);
	// The names the set hashes: its class and its seven non-empty fields.
	const int names = 8;
	struct Case
	{
		int symbolCount;
		int firstSize;
		int lastSize;
	};
	// Every size up to a little more than the set (a size below 1 would be
	// the default); then a table with room for only some of the names.
	for (const Case &c : {Case{SAVERESTORE_SYMBOL_COUNT, 1, whole + 8}, Case{4, whole + 8, whole + 8}})
	{
		for (int size = c.firstSize; size <= c.lastSize; size++)
		{
			CSpewCapture spew;
			// Made and freed inside the loop, not through NewBuffer, as some two hundred buffers
			// would otherwise wait for TearDown.
			CSaveRestoreBuffer *expected = InitSaveRestoreBuffer(size);
			CSaveRestoreBuffer *actual = InitSaveRestoreBuffer(size);
			ASSERT_TRUE(expected && actual);
			expected->m_nSymbolCount = actual->m_nSymbolCount = c.symbolCount;
			const bool expectedFailed = byHand(expected);
			EXPECT_EQ(asSet(actual), expectedFailed) << size;
			EXPECT_EQ(actual->GetPosition(), expected->GetPosition()) << size;
			// Compares the whole block and not just the bytes up to the position: after an
			// overflow the position is at the end, and the bytes no write reached must be alike as
			// well.
			EXPECT_EQ(memcmp(actual->m_pBaseData, expected->m_pBaseData, static_cast<size_t>(size)), 0) << size;
			// The set takes 91 bytes in all, so a size of 90 still fails and 91 is the first that
			// succeeds.
			EXPECT_EQ(expectedFailed, size < whole || c.symbolCount < names) << size;
			FreeSaveRestoreBuffer(expected);
			FreeSaveRestoreBuffer(actual);
		}
	}
}

TEST_F(SaveRestoreTest, EveryFieldTypeRoundTrips)
{
	int model = m_Engine.AddModel("models/crate.mdl", MODEL_TYPE_STUDIO);
	CFakeStringTable *materials = m_Engine.AddStringTable("Materials");
	materials->AddString("debug/debugempty");
	// Takes index 1, as the line before used up 0. An index of 0 could not be told apart from a
	// field that was never restored.
	int material = materials->AddString("metal/floor");
	FreeActivityRegistry();
	RegisterSharedActivities();
	// A private activity has no fixed number, so the value goes through the save as a name and is
	// looked up again on reading.
	const int savedActivity = RegisterPrivateActivity("ACT_SAVE_TEST");

	CBaseEntity *first = Make();
	CBaseEntity *second = Make();
	CNested sourceRef = {3, 140.0f};
	// Starts with values that are not saved anywhere, so finding 3 and 140 in it later proves that
	// the reader wrote through the pointer.
	CNested destinationRef = {99, 99.0f};

	CSaveTestEntity *source = Make();
	source->m_flFloat = 1.5f;
	source->m_iszString = MakePooledString("some text");
	source->m_vecVector = Vector(1, 2, 3);
	source->m_quatRotation = Quaternion(0.1f, 0.2f, 0.3f, 0.4f);
	source->m_iInteger = -42;
	source->m_bBoolean = true;
	source->m_iShort = -1234;
	memcpy(source->m_chCharacters, "abc", 4);
	source->m_clrColor = {10, 20, 30, 40};
	source->m_Nested = {7, 120.0f};
	source->m_pNestedRef = &sourceRef;
	source->m_iCustom = 77;
	// The next three lines refer to other entities. They are saved as record numbers of the table
	// attached below: second is record 1, first is record 0.
	source->m_pClassPtr = second;
	source->m_hHandle = first;
	source->m_pEdict = first->GetEdict();
	source->m_vecPosition = Vector(100, 200, 300);
	// Saved as 150 - 100 = 50 and restored against the same base time, so the value comes back
	// unchanged.
	source->m_flTime = 150.0f;
	// A tick of -1 is a marker and must come back as -1, not shifted by the base tick.
	source->m_nTick = -1;
	source->m_iszModelName = MakePooledString("models/crate.mdl");
	source->m_iszSoundName = MakePooledString("Crate.Break");
	source->m_pfnFunction = static_cast<BASEPTR>(&CSaveTestEntity::ThinkB);
	source->m_VMatrix = CountingMatrix(1.0f);
	source->m_VMatrixWorld = CountingMatrix(20.0f);
	for (int r = 0; r < 3; r++)
		for (int c = 0; c < 4; c++)
			source->m_Matrix3x4World[r][c] = static_cast<float>(r * 4 + c + 50);
	source->m_Interval[0] = 2.0f;
	source->m_Interval[1] = 0.5f;
	source->m_nModelIndex = model;
	source->m_nMaterialIndex = material;
	source->m_iGlobal = 5;
	source->m_iActivity = savedActivity;

	CSaveRestoreBuffer *buffer = NewBuffer();
	// With the landmark in use, the position is stored less (10, 20, 30) and gets it back on
	// reading. The copy carries the same offset, so both shifts must cancel.
	buffer->m_GameInfo.fUseLandmark = 1;
	buffer->m_GameInfo.vecLandmarkOffset = Vector(10, 20, 30);
	// Covers only the entities referred to. The source needs no record of its own, since none of
	// its fields points back to it.
	AttachTable(buffer, {first, second});
	{
		CSpewCapture spew;
		CSave save(buffer);
		EXPECT_TRUE(save.WriteAll(source, TestMap()));
		EXPECT_EQ(spew.Text(), "");
	}

	CSaveRestoreBuffer *restoreBuffer = CopyForRestore(buffer);
	CSaveTestEntity *target = Make();
	// Must be set before reading, as the reader fills this object and never makes one.
	target->m_pNestedRef = &destinationRef;
	target->m_hHandle = second; // overwritten by the saved value
	{
		CSpewCapture spew;
		CRestore restore(restoreBuffer);
		// Precaching what was restored has its own test (construct_test).
		restore.PrecacheOnRestore(false);
		EXPECT_TRUE(restore.ReadAll(target, TestMap()));
		// The reader ends on the very last byte: no record was read short and none was left over.
		EXPECT_EQ(restore.GetReadPos(), restoreBuffer->m_nBufferSize);
		EXPECT_EQ(spew.Text(), "");
	}

	EXPECT_EQ(target->m_flFloat, 1.5f);
	EXPECT_STREQ(target->m_iszString, "some text");
	EXPECT_EQ(target->m_vecVector, Vector(1, 2, 3));
	EXPECT_EQ(memcmp(&target->m_quatRotation, &source->m_quatRotation, sizeof(Quaternion)), 0);
	EXPECT_EQ(target->m_iInteger, -42);
	EXPECT_TRUE(target->m_bBoolean);
	EXPECT_EQ(target->m_iShort, -1234);
	EXPECT_STREQ(target->m_chCharacters, "abc");
	EXPECT_EQ(target->m_clrColor, source->m_clrColor);
	EXPECT_EQ(target->m_Nested.m_iCount, 7);
	EXPECT_EQ(target->m_Nested.m_flTime, 120.0f);
	// The pointer is untouched; only the object behind it has changed, as the next two lines show.
	EXPECT_EQ(target->m_pNestedRef, &destinationRef);
	EXPECT_EQ(destinationRef.m_iCount, 3);
	EXPECT_EQ(destinationRef.m_flTime, 140.0f);
	EXPECT_EQ(target->m_iCustom, 77);
	EXPECT_EQ(g_CounterOps.m_pLastOwner, target);
	EXPECT_EQ(target->m_pClassPtr, second);
	EXPECT_EQ(target->m_hHandle.Get(), first);
	// The edict is found through the restored table record's entity, so it is the edict that
	// entity has now.
	EXPECT_EQ(target->m_pEdict, first->GetEdict());
	EXPECT_EQ(target->m_vecPosition, Vector(100, 200, 300));
	EXPECT_EQ(target->m_flTime, 150.0f);
	EXPECT_EQ(target->m_nTick, -1);
	EXPECT_STREQ(target->m_iszModelName, "models/crate.mdl");
	EXPECT_STREQ(target->m_iszSoundName, "Crate.Break");
	EXPECT_TRUE(target->m_pfnFunction == static_cast<BASEPTR>(&CSaveTestEntity::ThinkB));
	EXPECT_EQ(memcmp(&target->m_VMatrix, &source->m_VMatrix, sizeof(Matrix4x4)), 0);
	EXPECT_EQ(memcmp(&target->m_VMatrixWorld, &source->m_VMatrixWorld, sizeof(Matrix4x4)), 0);
	EXPECT_EQ(memcmp(&target->m_Matrix3x4World, &source->m_Matrix3x4World, sizeof(Matrix3x4)), 0);
	EXPECT_EQ(target->m_Interval[0], 2.0f);
	EXPECT_EQ(target->m_Interval[1], 0.5f);
	EXPECT_EQ(target->m_nModelIndex, model);
	EXPECT_EQ(target->m_nMaterialIndex, material);
	EXPECT_EQ(target->m_iGlobal, 5);
	EXPECT_EQ(target->m_iActivity, savedActivity);
}

TEST_F(SaveRestoreTest, MaterialsUnknownToTheRestoringLevelArePrecachedOnlyWhenAsked)
{
	CFakeStringTable *materials = m_Engine.AddStringTable("Materials");
	materials->AddString("debug/debugempty");
	CSaveTestEntity *source = Make();
	source->m_nMaterialIndex = materials->AddString("glass/window");
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	// The temporary writer can go at once, since the bytes and the names live in the buffer.
	CSave(buffer).WriteAll(source, TestMap());

	for (bool precache : {false, true})
	{
		// Keeps only the string at index 0. It is done in each round, because the round that
		// precaches adds the material again.
		materials->m_Strings.resize(1); // a level that has not met the material
		CSaveTestEntity *target = Make();
		buffer->SetPosition(0);
		CRestore restore(buffer);
		restore.PrecacheOnRestore(precache);
		CSpewCapture spew;
		EXPECT_TRUE(restore.ReadAll(target, TestMap()));
		// The index is looked up before the precache.
		EXPECT_EQ(target->m_nMaterialIndex, 0);
		EXPECT_EQ(spew.DevText(), "Warning! GetMaterialIndex: couldn't find material glass/window\n ");
		// When asked, the precache puts the material back at the next free index, 1. The field
		// read just before still says 0, so only a later look-up would find it.
		EXPECT_EQ(materials->FindStringIndex("glass/window"), precache ? 1 : INVALID_STRING_INDEX);
	}
}

TEST_F(SaveRestoreTest, FieldsMissingFromTheDataEndEmpty)
{
	// Written: only m_iInteger. The restored object had other values: they
	// are emptied (a handle to -1), and the record's field is read.
	CSaveTestEntity *source = Make();
	source->m_iInteger = 9;
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	CSave(buffer).WriteAll(source, TestMap());

	CSaveTestEntity *target = Make();
	target->m_flFloat = 3.0f;
	// A handle that points somewhere must be cleared as well: no record for it means it was empty
	// when saved.
	target->m_hHandle = source;
	target->m_iCustom = 12;
	target->m_Nested.m_iCount = 4;
	buffer->SetPosition(0);
	CRestore restore(buffer);
	EXPECT_TRUE(restore.ReadAll(target, TestMap()));
	EXPECT_EQ(target->m_iInteger, 9);
	EXPECT_EQ(target->m_flFloat, 0.0f);
	EXPECT_EQ(target->m_hHandle.ToInt(), INVALID_EHANDLE_INDEX);
	EXPECT_EQ(target->m_iCustom, 0);
	// The whole embedded object was empty and left no record, so emptying has to reach into it and
	// clear its fields too.
	EXPECT_EQ(target->m_Nested.m_iCount, 0);
}

TEST_F(SaveRestoreTest, RecordsLongerOrShorterThanTheFieldAndRenamedFields)
{
	// A description of the same class as saved by another build: an array of
	// 3 where the reader has 2, one of 1 where it has 2, a field under another
	// name.
	struct CRecord
	{
		int32 m_Long[3];
		int32 m_Short[2];
		int32 m_Renamed;
	};
	// The writer's view: m_Short is declared with one element, so 4 bytes are saved for it, and
	// the third field goes out under the name m_OldName.
	static FieldDesc written[] = {
		{FIELD_INTEGER, "m_Long", offsetof(CRecord, m_Long), 0, 3, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 12, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_Short", offsetof(CRecord, m_Short), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_OldName", offsetof(CRecord, m_Renamed), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	// The reader's view of the same memory, with two elements for m_Long and for m_Short. The
	// sizes given here, 8 and 8, limit what may be written into the object.
	static FieldDesc reading[] = {
		{FIELD_INTEGER, "m_Long", offsetof(CRecord, m_Long), 0, 2, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 8, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_Short", offsetof(CRecord, m_Short), 0, 2, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 8, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_Renamed", offsetof(CRecord, m_Renamed), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	CRecord source = {{1, 2, 3}, {4, 0}, 6};
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	CSave(buffer).WriteFields("CRecord", &source, nullptr, written, 3);
	int32 after = 77;
	CSave(buffer).WriteInt("after", &after);

	// The value 9 marks every cell, so a cell that was never touched can be told from one that was
	// emptied to 0.
	CRecord target = {{9, 9, 9}, {9, 9}, 9};
	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	EXPECT_TRUE(restore.ReadFields("CRecord", &target, nullptr, reading, 3));
	EXPECT_EQ(target.m_Long[0], 1);
	// The record holds 12 bytes and the field takes 8. The third saved integer is passed over, or
	// the next header would be read from its bytes.
	EXPECT_EQ(target.m_Long[1], 2);
	EXPECT_EQ(target.m_Long[2], 9); // not part of the reader's field
	EXPECT_EQ(target.m_Short[0], 4);
	// All the reader's fields are emptied first, and the record then fills just the first element,
	// so this one goes from 9 to 0 and not back to 9.
	EXPECT_EQ(target.m_Short[1], 0);
	// The record m_OldName matches none of the reader's fields and is skipped, which leaves this
	// field empty without any message.
	EXPECT_EQ(target.m_Renamed, 0);
	EXPECT_EQ(spew.Text(), "");
	// The next record is where it should be.
	SaveRestoreRecordHeader header;
	restore.ReadHeader(&header);
	EXPECT_STREQ(restore.StringFromSymbol(header.symbol), "after");
}

TEST_F(SaveRestoreTest, EveryReadSearchesForItsRecordsFromWhereItsSearchStands)
{
	// A name borne by two fields of the reader goes to the first of them
	// from where the search stands, read after read; and a description that
	// changes between reads (one built for a moment where another lay) is
	// followed as it is now.
	struct CRecord
	{
		int32 m_First;
		int32 m_Middle;
		int32 m_Second;
	};
	static FieldDesc inOrder[] = {
		{FIELD_INTEGER, "m_x", offsetof(CRecord, m_First), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_y", offsetof(CRecord, m_Middle), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	// Writes the same values with "m_y" before "m_x". Only the order of the records differs.
	static FieldDesc swapped[] = {inOrder[1], inOrder[0]};
	static FieldDesc reading[] = {
		{FIELD_INTEGER, "m_x", offsetof(CRecord, m_First), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_y", offsetof(CRecord, m_Middle), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_x", offsetof(CRecord, m_Second), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	const CRecord source = {5, 6, 0};
	CSaveRestoreBuffer *buffer = NewBuffer(1024);
	{
		CSave save(buffer);
		// Six sets in all: the reading loop below takes the four written here, two for each round,
		// and the last part takes the two that follow.
		for (int i = 0; i < 2; i++)
		{
			save.WriteFields("CRecord", &source, nullptr, inOrder, 2);
			save.WriteFields("CRecord", &source, nullptr, swapped, 2);
		}
		save.WriteFields("CRecord", &source, nullptr, inOrder, 2);
		save.WriteFields("CRecord", &source, nullptr, inOrder, 2);
	}

	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	for (int i = 0; i < 2; i++)
	{
		CRecord target = {9, 9, 9};
		ASSERT_TRUE(restore.ReadFields("CRecord", &target, nullptr, reading, 3));
		EXPECT_EQ(target.m_First, 5) << "x first, read " << i;
		EXPECT_EQ(target.m_Middle, 6) << "x first, read " << i;
		// The record for x comes first and matches entry 0, and y matches entry 1. No record is
		// left for entry 2, so it stays emptied.
		EXPECT_EQ(target.m_Second, 0) << "x first, read " << i;
		target = {9, 9, 9};
		ASSERT_TRUE(restore.ReadFields("CRecord", &target, nullptr, reading, 3));
		EXPECT_EQ(target.m_First, 0) << "y first, read " << i;
		EXPECT_EQ(target.m_Middle, 6) << "y first, read " << i;
		// The record for y matches entry 1, and the search goes on from there. The record for x
		// therefore meets entry 2 before it comes round to entry 0, and 5 lands here while m_First
		// stays 0.
		EXPECT_EQ(target.m_Second, 5) << "y first, read " << i;
	}

	static FieldDesc changing[2];
	changing[0] = inOrder[0]; // as named at first (a repeated run finds them changed)
	changing[1] = inOrder[1];
	CRecord target = {9, 9, 9};
	ASSERT_TRUE(restore.ReadFields("CRecord", &target, nullptr, changing, 2));
	EXPECT_EQ(target.m_First, 5);
	EXPECT_EQ(target.m_Middle, 6);
	// The same place, the names now on the other fields.
	changing[0].fieldName = "m_y";
	changing[1].fieldName = "m_x";
	target = {9, 9, 9};
	ASSERT_TRUE(restore.ReadFields("CRecord", &target, nullptr, changing, 2));
	// The data still say x = 5 and y = 6, but the entry for this field is now called "m_y". A
	// reader that trusted a match remembered for this address would still put 5 here.
	EXPECT_EQ(target.m_First, 6);
	EXPECT_EQ(target.m_Middle, 5);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(SaveRestoreTest, AFieldSetThatIsNotThereFailsTheReadAndLeavesThePosition)
{
	CSaveRestoreBuffer *buffer = NewBuffer(256);
	CNested nested = {1, 0.0f};
	CSave(buffer).WriteAll(&nested, CNested::BuildDataDescMap());
	buffer->SetPosition(0);

	CDerivedNested target;
	target.m_iCount = 5;
	CRestore restore(buffer);
	CSpewCapture spew;
	// The chain starts with "CNested" (found), then expects "CDerivedNested".
	EXPECT_FALSE(restore.ReadAll(&target, CDerivedNested::BuildDataDescMap()));
	// The base class's set was read before the missing one was noticed, so a failed ReadAll may
	// leave the object partly restored.
	EXPECT_EQ(target.m_iCount, 1);
	// The count and its one field take 8 + 8 bytes, so this is the end of the data, where the
	// derived set was expected.
	EXPECT_EQ(restore.GetReadPos(), 16);

	buffer->SetPosition(0);
	spew.Clear();
	// The name is compared before any field is looked at, so no fields are needed. On a mismatch
	// the reader goes back to the header, and the caller may try another name.
	EXPECT_FALSE(restore.ReadFields("CDerivedNested", &target, nullptr, nullptr, 0));
	EXPECT_EQ(restore.GetReadPos(), 0);
	// The raw text is the body of the record found. Its first byte is the field count, 1, and the
	// zero byte after it ends the text.
	EXPECT_EQ(spew.Text(), "Expected CDerivedNested found CNested ( raw '\x01' )! (prev: CNested)\n"
						   "Field type name may have changed or inheritance graph changed, save file is suspect\n");
}

TEST_F(SaveRestoreTest, GlobalModeLeavesGlobalFieldsAlone)
{
	CSaveTestEntity *source = Make();
	source->m_iGlobal = 5;
	source->m_iInteger = 6;
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	CSave(buffer).WriteAll(source, TestMap());

	CSaveTestEntity *target = Make();
	target->m_iGlobal = 8;
	buffer->SetPosition(0);
	CRestore restore(buffer);
	// Has to be set before reading. The saved 5 is then passed over, and the field is not emptied
	// either, so the target keeps its 8.
	restore.SetGlobalMode(true);
	EXPECT_TRUE(restore.ReadAll(target, TestMap()));
	EXPECT_EQ(target->m_iGlobal, 8);
	EXPECT_EQ(target->m_iInteger, 6);
}

// ---------------------------------------------------------------------------
// Times, ticks, positions

TEST_F(SaveRestoreTest, TimesAreRelativeToTheBaseTime)
{
	struct Case
	{
		float saved;
		float restoreBase;
		float expected;
	};
	// A time is stored as its distance from the base time, 100 at the save: 150 becomes 50 and
	// comes back at base 500 as 550. Treated the same way, 0 would come back as 400, so it needs a
	// code of its own.
	const Case cases[] = {
		{0.0f, 500.0f, 0.0f},         // 0 stays 0 whatever the base
		{100.0f, 100.0f, 100.001f},   // the base time itself comes back just after it
		{150.0f, 500.0f, 550.0f},     // moves with the base
		{M, 500.0f, M},
		{-M, 500.0f, -M},
	};
	for (const Case &c : cases)
	{
		CSaveRestoreBuffer *buffer = NewBuffer(64);
		CSave save(buffer);
		save.WriteTime(&c.saved, 1);
		buffer->SetPosition(0);
		// The base changes between writing and reading, as when a game is loaded at another
		// moment. It must be set before the time is read.
		buffer->m_GameInfo.time = c.restoreBase;
		CRestore restore(buffer);
		float value = 1.0f;
		EXPECT_EQ(restore.ReadTime(&value, 1, 4), 1);
		EXPECT_FLOAT_EQ(value, c.expected) << c.saved;
	}

	// The zero code and the minimum distance have fixed bit patterns.
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	CSave save(buffer);
	const float times[] = {0.0f, 100.0f};
	save.WriteTime(times, 2);
	uint32 bits[2];
	memcpy(bits, buffer->m_pBaseData, 8);
	// A time of 0 is stored as this fixed pattern and not as its distance of -100 from the base.
	EXPECT_EQ(bits[0], 0xFEFFFFFFu);
	// These are the bits of 0.001f. A time equal to the base has a distance of 0 and is moved up
	// to this least distance.
	EXPECT_EQ(bits[1], 0x3A83126Fu);
}

TEST_F(SaveRestoreTest, TicksComeBackAFifthOfATenthLaterSoNothingDueIsInThePast)
{
	// Saved at base time 100 (tick 6667 at 15 ms); the reader counts its base
	// from 0.1 s after the base time (tick 6673): what was due at the save
	// comes due 6 ticks into the restored clock, never before it.
	const int32 ticks[] = {6667, 7000, -1, 0};
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	CSave save(buffer);
	save.WriteTick(ticks, 4);
	int32 saved[4];
	// This form of WriteTick adds no header, so the four numbers begin at byte 0.
	memcpy(saved, buffer->m_pBaseData, 16);
	EXPECT_EQ(saved[0], 0);
	// 7000 - 6667 = 333. The marker -1 is not subtracted from but stored as its own code on the
	// next line, and tick 0 is an ordinary tick that gives -6667.
	EXPECT_EQ(saved[1], 333);
	EXPECT_EQ(saved[2], 2147483644);
	EXPECT_EQ(saved[3], -6667);

	buffer->SetPosition(0);
	CRestore restore(buffer);
	int32 values[4];
	EXPECT_EQ(restore.ReadTick(values, 4, 16), 4);
	EXPECT_EQ(values[0], 6673);
	// 333 + 6673 = 7006, six ticks later than it was. Tick 0 comes back as -6667 + 6673 = 6 by the
	// same sum.
	EXPECT_EQ(values[1], 7006);
	EXPECT_EQ(values[2], -1);
	EXPECT_EQ(values[3], 6);
}

TEST_F(SaveRestoreTest, PositionsAndWorldMatricesMoveWithTheLandmark)
{
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	buffer->m_GameInfo.fUseLandmark = 1;
	buffer->m_GameInfo.vecLandmarkOffset = Vector(10, 20, 30);
	const Vector positions[] = {Vector(11, 22, 33), Vector(M, M, M), Vector(M, M, 0)};
	// Each element holds its own index, so the translation column reads 3, 7 and 11, and the
	// bottom right cell reads 15.
	Matrix4x4 world = CountingMatrix(0.0f);
	Matrix3x4 world3;
	for (int i = 0; i < 12; i++)
		world3.Base()[i] = static_cast<float>(i);
	{
		CSave save(buffer);
		save.WritePositionVector("p", positions, 3);
		save.WriteVMatrixWorldspace("m", &world, 1);
		save.WriteMatrix3x4Worldspace("n", &world3, 1);
	}
	Vector stored[3];
	memcpy(stored, buffer->m_pBaseData + 4, sizeof(stored));
	EXPECT_EQ(stored[0], Vector(1, 2, 3));
	EXPECT_EQ(stored[1], Vector(M, M, M));
	// Only a position with M in all three components is left alone. With a 0 in the third it is an
	// ordinary position and is shifted, giving 0 - 30 = -30.
	EXPECT_EQ(stored[2], Vector(M - 10, M - 20, -30));

	// Restored in a level whose landmark lies elsewhere.
	buffer->m_GameInfo.vecLandmarkOffset = Vector(1000, 2000, 3000);
	buffer->SetPosition(0);
	CRestore restore(buffer);
	Vector read[3];
	SaveRestoreRecordHeader header;
	restore.ReadHeader(&header);
	EXPECT_EQ(restore.ReadPositionVector(read, 3, header.size), 3);
	// The stored (1, 2, 3) plus the new landmark (1000, 2000, 3000). The entity keeps its place
	// relative to the landmark, not to the world.
	EXPECT_EQ(read[0], Vector(1001, 2002, 3003));
	EXPECT_EQ(read[1], Vector(M, M, M));
	Matrix4x4 matrix;
	restore.ReadHeader(&header);
	EXPECT_EQ(restore.ReadVMatrixWorldspace(&matrix, 1, header.size), 1);
	// Only the translation moves: 3 - 10 + 1000 = 993. The bottom row and the rotation part keep
	// their saved values, as the lines after this show.
	EXPECT_EQ(matrix[0][3], 3.0f - 10 + 1000);
	EXPECT_EQ(matrix[1][3], 7.0f - 20 + 2000);
	EXPECT_EQ(matrix[2][3], 11.0f - 30 + 3000);
	EXPECT_EQ(matrix[3][3], 15.0f);
	EXPECT_EQ(matrix[0][0], 0.0f);
	Matrix3x4 matrix3;
	restore.ReadHeader(&header);
	EXPECT_EQ(restore.ReadMatrix3x4Worldspace(&matrix3, 1, header.size), 1);
	EXPECT_EQ(matrix3[2][3], 11.0f - 30 + 3000);

	// Without the use-landmark flag nothing moves.
	buffer->m_GameInfo.fUseLandmark = 0;
	buffer->SetPosition(0);
	CRestore plain(buffer);
	plain.ReadHeader(&header);
	// A size of 12 takes the first of the three positions only. It comes back as stored, still
	// relative to the landmark of the save.
	plain.ReadPositionVector(read, 1, 12);
	EXPECT_EQ(read[0], Vector(1, 2, 3));
}

// ---------------------------------------------------------------------------
// Entity references and functions

TEST_F(SaveRestoreTest, RecordNumbersFollowTheTableAsItChanges)
{
	CBaseEntity *first = Make();
	CBaseEntity *second = Make();
	CBaseEntity *later = Make();
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	AttachTable(buffer, {first, second, second});
	// With record 1 cleared, record 2 is the only one naming second, so the first look-up has to
	// give 2.
	m_Table[1].hEnt.Term();  // filled in after the first look-up
	CSave save(buffer);
	EXPECT_EQ(save.EntityIndex(first), 0);
	EXPECT_EQ(save.EntityIndex(second), 2);
	EXPECT_EQ(save.EntityIndex(later), -1);
	// The table is changed directly, without telling the writer. A look-up must therefore check
	// any remembered answer against the record itself.
	m_Table[0].hEnt = later->GetEntityHandle();
	EXPECT_EQ(save.EntityIndex(later), 0) << "a record set since is found";
	EXPECT_EQ(save.EntityIndex(first), -1) << "a record changed since no longer answers";
	m_Table[1].id = 7;
	m_Table[1].hEnt = second->GetEntityHandle();
	// Records 1 and 2 both name second now, with the ids 7 and 2. The earlier answer still holds
	// true and is kept.
	EXPECT_EQ(save.EntityIndex(second), 2) << "still a record that names it";

	// Another table: looked up afresh (the first record naming it).
	std::vector<entitytable_t> other(2);
	for (int i = 0; i < 2; ++i)
	{
		other[i].Clear();
		// The ids differ from the positions, which shows that a look-up gives the record's id and
		// not its place in the table.
		other[i].id = 10 + i;
		other[i].hEnt = second->GetEntityHandle();
	}
	buffer->m_GameInfo.pTable = other.data();
	buffer->m_GameInfo.tableCount = 2;
	EXPECT_EQ(save.EntityIndex(second), 10);
	EXPECT_EQ(save.EntityIndex(later), -1);
	// The other table is a local that ends with this case, while the buffer lives on until
	// TearDown, so the pointer is taken back.
	buffer->m_GameInfo.pTable = nullptr;
	buffer->m_GameInfo.tableCount = 0;
}

TEST_F(SaveRestoreTest, EntitiesWithoutATableRecordAreSavedAsNone)
{
	CBaseEntity *inTable = Make();
	CBaseEntity *outside = Make();
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	AttachTable(buffer, {inTable});
	CSave save(buffer);
	EXPECT_EQ(save.EntityIndex(inTable), 0);
	EXPECT_EQ(save.EntityIndex(outside), -1);
	EXPECT_EQ(save.EntityIndex(nullptr), -1);
	CBaseEntity *refs[3] = {outside, inTable, nullptr};
	// Stores -1, 0 and -1. An entity outside the table is saved just like a null pointer, and its
	// reference is lost without a message.
	save.WriteEntityPtr(refs, 3);

	EXPECT_EQ(save.EntityFlagsSet(0, 0x10), 0x10);
	// Flags are added to those already set: 0x10 | 0x1 = 0x11. A number outside the table changes
	// nothing and gives 0.
	EXPECT_EQ(save.EntityFlagsSet(0, 0x1), 0x11);
	EXPECT_EQ(save.EntityFlagsSet(1, 0x1), 0);
	EXPECT_EQ(save.EntityFlagsSet(-1, 0x1), 0);

	buffer->SetPosition(0);
	CRestore restore(buffer);
	CBaseEntity *read[4] = {inTable, inTable, inTable, inTable};
	// Twelve bytes hold three numbers, so three is the count returned although four were asked
	// for. The surplus entry is set to null and does not keep its old value.
	EXPECT_EQ(restore.ReadEntityPtr(read, 4, 12), 3);
	EXPECT_EQ(read[0], nullptr);
	EXPECT_EQ(read[1], inTable);
	EXPECT_EQ(read[2], nullptr);
	EXPECT_EQ(read[3], nullptr); // beyond what was read
	EXPECT_EQ(restore.EntityFromIndex(5), nullptr);
}

TEST_F(SaveRestoreTest, AFunctionWithoutANameIsNeitherWrittenNorCounted)
{
	CSaveTestEntity *source = Make();
	source->m_pfnFunction = static_cast<BASEPTR>(&CSaveTestEntity::NotInTable);
	// This field comes before the function in the table and m_iGlobal after it, so a bad record
	// between them would upset the reading of the second.
	source->m_iInteger = 3;
	source->m_iGlobal = 4;
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	{
		CSpewCapture spew;
		CSave save(buffer);
		EXPECT_TRUE(save.WriteAll(source, TestMap()));
		EXPECT_EQ(spew.Text(), "Invalid function pointer in entity!\n");
	}
	int32 count;
	memcpy(&count, buffer->m_pBaseData + 4, 4);
	// Three fields were not empty, but just two records went in. A count of 3 would make the
	// reader take the record "after" for part of this set.
	EXPECT_EQ(count, 2);

	// The set reads whole, and what follows it is found.
	int32 after = 1;
	CSave(buffer).WriteInt("after", &after);
	CSaveTestEntity *target = Make();
	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	EXPECT_TRUE(restore.ReadAll(target, TestMap()));
	EXPECT_EQ(target->m_iGlobal, 4);
	SaveRestoreRecordHeader header;
	restore.ReadHeader(&header);
	EXPECT_STREQ(restore.StringFromSymbol(header.symbol), "after");
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(SaveRestoreTest, FunctionsAreFoundByNameIgnoringCase)
{
	CSaveRestoreBuffer *buffer = NewBuffer(256);
	CSave save(buffer);
	// A function is saved under its class name followed by its own name, here in lower case
	// throughout.
	save.WriteString("f", "csavetestentitythinka");
	save.WriteString("g", "CSaveTestEntityGone");
	save.WriteString("h", "");
	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	// Each starts with the opposite of what is expected, so both setting a pointer and clearing it
	// can be seen.
	BASEPTR functions[3] = {nullptr, static_cast<BASEPTR>(&CSaveTestEntity::ThinkA),
		static_cast<BASEPTR>(&CSaveTestEntity::ThinkA)};
	for (BASEPTR &function : functions)
	{
		SaveRestoreRecordHeader header;
		restore.ReadHeader(&header);
		// The result is 0 even for the function that was found, so success can be read from the
		// pointer only.
		EXPECT_EQ(restore.ReadFunction(TestMap(), &function, 1, header.size), 0);
	}
	EXPECT_TRUE(functions[0] == static_cast<BASEPTR>(&CSaveTestEntity::ThinkA));
	EXPECT_TRUE(functions[1] == nullptr);
	EXPECT_TRUE(functions[2] == nullptr);
	// Only the unknown name is reported. The empty text means no function and clears the pointer
	// quietly.
	EXPECT_EQ(spew.Text(), "Failed to find function CSaveTestEntityGone\n");
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(SaveRestoreTest, AnOverflowingSaveReportsAndFails)
{
	CSaveTestEntity *source = Make();
	source->m_iszString = MakePooledString("a text longer than the room left");
	source->m_iInteger = 1;
	// The class record takes 8 bytes and the text's header 4, which leaves 12 for a text of 33
	// with its terminator.
	CSaveRestoreBuffer *buffer = NewBuffer(24);
	CSpewCapture spew;
	CSave save(buffer);
	EXPECT_FALSE(save.WriteAll(source, TestMap()));
	EXPECT_TRUE(spew.Contains("Save/Restore overflow!\n"));
	EXPECT_EQ(buffer->GetPosition(), 24);
	// Later writes keep failing in place: nothing lands inside the data.
	std::vector<uint8> before = Bytes(buffer);
	int32 more = 5;
	save.WriteInt("more", &more);
	save.StartBlock("b");
	save.EndBlock();
	EXPECT_EQ(Bytes(buffer), before);
	EXPECT_FALSE(save.WriteAll(source, TestMap()));
}

TEST_F(SaveRestoreTest, TruncatedDataFailTheRestoreWithOneUnderflow)
{
	CSaveTestEntity *source = Make();
	source->m_iInteger = 1;
	source->m_flFloat = 2.0f;
	source->m_iszString = MakePooledString("text");
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	CSave(buffer).WriteAll(source, TestMap());
	// 33 bytes: the class record (8), the float (8), the text with its header and terminator (9)
	// and the integer (8). Every shorter length must fail, so the loop stops before this one.
	int full = buffer->GetPosition();

	for (int cut = 0; cut < full; cut++)
	{
		// Pretends the data end here. The memory behind is larger, so the recorded size is what
		// has to stop the reader.
		buffer->m_nBufferSize = cut;
		// SetPosition(0) would be refused in the first round, where the size is 0 and no position
		// is valid.
		buffer->ReturnToPosition(0);
		CSaveTestEntity *target = Make();
		CRestore restore(buffer);
		CSpewCapture spew;
		EXPECT_FALSE(restore.ReadAll(target, TestMap())) << cut;
		std::string text = spew.Text();
		size_t underflows = 0;
		for (size_t at = text.find("Restore underflow!\n"); at != std::string::npos;
			 at = text.find("Restore underflow!\n", at + 1))
			underflows++;
		// After the first underflow the reader stays silent, so a damaged save cannot flood the
		// console with one line for each field.
		EXPECT_LE(underflows, 1u) << cut;
	}
}

TEST_F(SaveRestoreTest, ABadFieldTypeOnReadingSkipsItsRecord)
{
	struct CRecord
	{
		int32 a;
		int32 b;
	};
	static FieldDesc written[] = {
		{FIELD_INTEGER, "a", 0, 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "b", 4, 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	// Field "a" is described with a type that has no reader or writer, while its name and place
	// match the saved record.
	static FieldDesc reading[] = {
		{FIELD_INPUT, "a", 0, 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_INTEGER, "b", 4, 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	CRecord source = {1, 2};
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	CSave(buffer).WriteFields("CRecord", &source, nullptr, written, 2);
	buffer->SetPosition(0);
	CRecord target = {5, 5};
	CRestore restore(buffer);
	CSpewCapture spew;
	EXPECT_TRUE(restore.ReadFields("CRecord", &target, nullptr, reading, 2));
	EXPECT_EQ(spew.Text(), "Bad field type\n");
	// The record for "a" is skipped by its size, which leaves the reader exactly at "b".
	EXPECT_EQ(target.b, 2);

	// On writing, a bad type ends the set; the count says what was written.
	CRecord bad = {1, 2};
	buffer->SetPosition(0);
	CSave save(buffer);
	spew.Clear();
	// Uses the reader's table for writing, with the bad entry first. Nothing after it is written,
	// not even the good "b", so the count stays 0.
	save.WriteFields("CRecord", &bad, nullptr, reading, 2);
	EXPECT_EQ(spew.Text(), "Bad field type\n");
	int32 count;
	memcpy(&count, buffer->m_pBaseData + 4, 4);
	EXPECT_EQ(count, 0);
}

TEST_F(SaveRestoreTest, TextsAreNeverReadBeyondTheData)
{
	// A string record that claims more bytes than the data hold, its text
	// unterminated at the end of the data.
	CSaveRestoreBuffer *buffer = NewBuffer(64);
	CSave save(buffer);
	save.WriteHeader("s", 40);
	const char text[] = {'o', 'k', 0, 'c', 'u', 't'};
	save.WriteData(text, sizeof(text));
	// The data now end at byte 10: the header (4) and six bytes of text, where the header claims
	// 40.
	buffer->m_nBufferSize = buffer->GetPosition();

	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	SaveRestoreRecordHeader header;
	restore.ReadHeader(&header);
	string_t strings[3] = {nullptr, nullptr, nullptr};
	// "ok" has its terminator and counts. "cut" runs into the end of the data without one, so it
	// is dropped and the result is 1, not 3.
	EXPECT_EQ(restore.ReadString(strings, 3, header.size), 1);
	EXPECT_STREQ(strings[0], "ok");
	EXPECT_EQ(strings[1], nullptr);
	EXPECT_EQ(spew.Text(), "Restore underflow!\n");

	// Byte 7 is the start of "cut", after the header (4) and "ok" with its terminator (3).
	buffer->SetPosition(7);
	char out[16];
	EXPECT_EQ(restore.ReadString(out, sizeof(out), 0), 3);
	EXPECT_STREQ(out, "cut");
	// Cut to the buffer it goes into.
	buffer->SetPosition(4);
	char small[2];
	// Two bytes hold one character and a terminator. The rest of the text is still read past, so
	// the position ends at 4 + 3 = 7 and the next text can be found.
	EXPECT_EQ(restore.ReadString(small, sizeof(small), 0), 1);
	EXPECT_STREQ(small, "o");
	EXPECT_EQ(restore.GetReadPos(), 7);
}

TEST_F(SaveRestoreTest, NamesAndTextsReadFromCopiesMatchIgnoringCaseEveryTime)
{
	// As a saved file gives them back: the symbol table holds copies of the
	// names in another case. Texts of one length but other letters, and one
	// text in another case, each pooled as the pool has it.
	struct CRecord
	{
		string_t m_a;
		string_t m_b;
		string_t m_c;
		int32 m_i;
	};
	static FieldDesc fields[] = {
		{FIELD_STRING, "m_a", offsetof(CRecord, m_a), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, sizeof(string_t), nullptr, 0, 0.0f},
		{FIELD_STRING, "m_b", offsetof(CRecord, m_b), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, sizeof(string_t), nullptr, 0, 0.0f},
		{FIELD_STRING, "m_c", offsetof(CRecord, m_c), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, sizeof(string_t), nullptr, 0, 0.0f},
		{FIELD_INTEGER, "m_i", offsetof(CRecord, m_i), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	// Another description of the record: its own name texts, the fields in
	// another order.
	const std::string names[] = {"m_I", "m_C", "m_B", "m_A"};
	FieldDesc reordered[4] = {fields[3], fields[2], fields[1], fields[0]};
	// The entries point into the strings of names, which must stay alive and unchanged while this
	// description is used.
	for (int i = 0; i < 4; i++)
		reordered[i].fieldName = names[i].c_str();

	// The pool keeps the spelling it meets first, so "MODELS/crate.mdl" must later give this same
	// pointer.
	const string_t pooledCrate = MakePooledString("models/Crate.mdl");
	CRecord source = {pooledCrate, "MODELS/crate.mdl", "models/plank.mdl", 5};
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	{
		CSave save(buffer);
		save.WriteFields("CRecord", &source, nullptr, fields, 4);
		save.WriteFields("CRecord", &source, nullptr, fields, 4);
	}
	std::vector<std::string> copies;
	// The symbol table is about to hold pointers into these strings. If the vector grew and moved
	// them, short texts stored inside the string objects would leave those pointers dangling.
	copies.reserve(SAVERESTORE_SYMBOL_COUNT);
	for (int slot = 0; slot < buffer->m_nSymbolCount; slot++)
	{
		// Free slots are passed over, and the class name keeps its own text: only the field names
		// are exchanged for upper-case copies.
		if (!buffer->m_pSymbols[slot] || !strcmp(buffer->m_pSymbols[slot], "CRecord"))
			continue;
		copies.push_back(buffer->m_pSymbols[slot]);
		for (char &c : copies.back())
			c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
		buffer->m_pSymbols[slot] = copies.back().c_str();
	}

	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	const std::pair<const FieldDesc *, const char *> readers[] = {{fields, "declared"}, {reordered, "reordered"}};
	for (const auto &[description, what] : readers)
	{
		CRecord target = {nullptr, nullptr, nullptr, 0};
		EXPECT_TRUE(restore.ReadFields("CRecord", &target, nullptr, description, 4)) << what;
		// Compares pointers and not texts: a restored string must be the pool's own copy, so that
		// equal names can be compared by address.
		EXPECT_EQ(target.m_a, pooledCrate) << what;
		EXPECT_EQ(target.m_b, pooledCrate) << what;
		EXPECT_EQ(target.m_c, MakePooledString("models/plank.mdl")) << what;
		EXPECT_STREQ(target.m_c, "models/plank.mdl") << what;
		EXPECT_EQ(target.m_i, 5) << what;
	}
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(SaveRestoreTest, AnEmbeddedObjectByReferenceWithoutDestinationIsSteppedOver)
{
	CNested nested = {1, 110.0f};
	CSaveTestEntity *source = Make();
	source->m_pNestedRef = &nested;
	// Comes after m_pNestedRef in the table, so reading it correctly shows that the skipped object
	// was stepped over by its full size.
	source->m_iCustom = 4;
	CSaveRestoreBuffer *buffer = NewBuffer(512);
	CSave(buffer).WriteAll(source, TestMap());

	CSaveTestEntity *target = Make();
	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	// A missing destination is a warning, not a failure. The embedded data are lost, but the rest
	// of the set is restored.
	EXPECT_TRUE(restore.ReadAll(target, TestMap()));
	EXPECT_EQ(spew.Text(), "Attempted to restore FIELD_EMBEDDEDBYREF m_pNestedRef but there is no destination memory\n");
	EXPECT_EQ(target->m_iCustom, 4);
}

// ---------------------------------------------------------------------------
// Custom operations of the entity core

TEST_F(SaveRestoreTest, VectorsOfRecordsAndThinkContextsRoundTrip)
{
	CBaseEntity *source = Make<CBaseEntity>("vector_source");
	source->m_ResponseContexts.SetCount(2);
	source->m_ResponseContexts[0] = {MakePooledString("mood"), MakePooledString("happy"), 0.0f};
	// The second context has no value and a time of its own, so an empty field inside one element
	// must not take over what the first element had.
	source->m_ResponseContexts[1] = {MakePooledString("seen"), nullptr, 130.0f};
	source->m_aThinkFunctions.SetCount(2);
	source->m_aThinkFunctions[0].m_iszContext = MakePooledString("Fade");
	source->m_aThinkFunctions[0].m_pfnThink = static_cast<BASEPTR>(&CBaseEntity::SUB_Remove);
	source->m_aThinkFunctions[0].m_nNextThinkTick = 7000;
	source->m_aThinkFunctions[1].m_iszContext = MakePooledString("Idle");
	source->m_aThinkFunctions[1].m_pfnThink = nullptr;
	source->m_aThinkFunctions[1].m_nNextThinkTick = -1;

	// Both fields go through custom operations, which write the vector's count and then each
	// element. The entry's size is 0, as the operations decide how much they store.
	static FieldDesc fields[] = {
		{FIELD_CUSTOM, "m_aThinkFunctions", offsetof(CBaseEntity, m_aThinkFunctions), 0, 1, FDESC_SAVE, nullptr,
			GetThinkContextsSaveDataOps(), nullptr, nullptr, 0, nullptr, 0, 0.0f},
		{FIELD_CUSTOM, "m_ResponseContexts", offsetof(CBaseEntity, m_ResponseContexts), 0, 1, FDESC_SAVE, nullptr,
			GetResponseContextsSaveDataOps(), nullptr, nullptr, 0, nullptr, 0, 0.0f},
	};
	CSaveRestoreBuffer *buffer = NewBuffer(1024);
	// The entity's own description goes along because the think functions are saved by name, and
	// the name is looked up there.
	CSave(buffer).WriteFields("contexts", source, source->GetDataDescription(), fields, 2);

	CBaseEntity *target = Make<CBaseEntity>("vector_target");
	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	EXPECT_TRUE(restore.ReadFields("contexts", target, target->GetDataDescription(), fields, 2));
	EXPECT_EQ(spew.Text(), "");
	ASSERT_EQ(target->m_ResponseContexts.Count(), 2);
	EXPECT_STREQ(target->m_ResponseContexts[0].m_iszValue, "happy");
	EXPECT_EQ(target->m_ResponseContexts[0].m_fExpirationTime, 0.0f);
	EXPECT_STREQ(target->m_ResponseContexts[1].m_iszName, "seen");
	EXPECT_EQ(target->m_ResponseContexts[1].m_fExpirationTime, 130.0f);
	ASSERT_EQ(target->m_aThinkFunctions.Count(), 2);
	EXPECT_STREQ(target->m_aThinkFunctions[0].m_iszContext, "Fade");
	EXPECT_TRUE(target->m_aThinkFunctions[0].m_pfnThink == static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
	EXPECT_STREQ(target->m_aThinkFunctions[1].m_iszContext, "Idle");
	EXPECT_TRUE(target->m_aThinkFunctions[1].m_pfnThink == nullptr);
	EXPECT_EQ(target->m_aThinkFunctions[1].m_nNextThinkTick, -1);
}

TEST_F(SaveRestoreTest, AVectorCountTheDataDoNotBackKeepsWhatIsThere)
{
	CSaveRestoreBuffer *buffer = NewBuffer(256);
	CSave save(buffer);
	save.StartBlock("m_ResponseContexts");
	// The count claims about two billion elements, while the block holds just one.
	int32 count = 0x7FFFFFFF;
	save.WriteInt(&count);
	ResponseContext_t one = {MakePooledString("only"), nullptr, 0.0f};
	static FieldDesc elems = {FIELD_EMBEDDED, "elems", 0, 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr,
		ResponseContext_t::BuildDataDescMap(), sizeof(ResponseContext_t), nullptr, 0, 0.0f};
	// Mimics how the vector operations frame each element: a set named "uv" with a single field
	// "elems". The names must match theirs, or the element would not be recognised.
	static DataDescMap uv = {&elems, 1, "uv", nullptr, 0, 0, 0};
	save.WriteAll(&one, &uv);
	save.EndBlock();
	buffer->m_nBufferSize = buffer->GetPosition();

	CUtlVector<ResponseContext_t> contexts;
	buffer->SetPosition(0);
	CRestore restore(buffer);
	CSpewCapture spew;
	// Takes the block's header first. The operations expect to start at the count, just as they
	// would inside a field set.
	restore.StartBlock();
	SaveRestoreFieldInfo info = {&contexts, &contexts, nullptr};
	GetResponseContextsSaveDataOps()->Restore(info, &restore);
	restore.EndBlock();
	// The vector ends up with the elements really read. Making room from the claimed count would
	// ask for far more memory than the data could ever fill.
	ASSERT_EQ(contexts.Count(), 1);
	EXPECT_STREQ(contexts[0].m_iszName, "only");
}

TEST_F(SaveRestoreTest, ActivitiesAreSavedByNameAndRestoredByTheNewLevelsNumbers)
{
	// The saving level: the shared list and two private activities.
	ResetActivityNumbering();
	FreeActivityRegistry();
	RegisterSharedActivities();
	RegisterPrivateActivity("ACT_SAVE_FIRST");
	// Private activities are numbered in the order they are registered. The one before took 1113,
	// so this one gets 1114.
	const int32 named = RegisterPrivateActivity("ACT_SAVE_NAMED");
	ASSERT_EQ(named, 1114);

	CSaveRestoreBuffer *buffer = NewBuffer(512);
	CSave save(buffer);
	// A private activity, the value -1, a number nothing is registered under, and two shared ones.
	const int32 values[] = {named, -1, 5000, 1, 17};
	for (int32 value : values)
	{
		int32 activity = value;
		SaveRestoreFieldInfo info = {&activity, &activity, nullptr};
		GetActivityDataOps()->Save(info, &save);
	}
	int32 word;
	memcpy(&word, buffer->m_pBaseData, 4);
	// The word holds a marker in its high bits and the length of the name in the low ones:
	// "ACT_SAVE_NAMED" has 14 characters and a terminator, so 15.
	EXPECT_EQ(static_cast<uint32>(word), 0x80800000u | 15u);
	EXPECT_STREQ(buffer->m_pBaseData + 4, "ACT_SAVE_NAMED");
	EXPECT_STREQ(buffer->m_pBaseData + 4 + 15 + 4, "ACT_RESET");  // -1 has no name
	// A saved game that stored an activity bare, and a name unknown later.
	const int32 bare = 17;
	save.WriteInt(&bare);
	const char unknown[] = "ACT_GONE";
	// Written as the operations would write it: the marker with the length 9, eight characters and
	// a terminator, then the name itself.
	const int32 tag = static_cast<int32>(0x80800000u | sizeof(unknown));
	save.WriteInt(&tag);
	save.WriteString(unknown);

	// The restoring level meets the name first: another number.
	ResetActivityNumbering();
	FreeActivityRegistry();
	RegisterSharedActivities();
	// Without the other activity ahead of it the same name now gets 1113, so a number saved as it
	// stood would mean something else here.
	ASSERT_EQ(RegisterPrivateActivity("ACT_SAVE_NAMED"), 1113);
	buffer->SetPosition(0);
	CRestore restore(buffer);
	// In the order written: the name gives its new number, -1 and the unregistered 5000 come back
	// as 0, shared 1 and 17 stay, the bare 17 is taken as a number, and the unknown name gives 0.
	const int32 expected[] = {1113, 0, 0, 1, 17, 17, 0};
	for (int32 want : expected)
	{
		int32 activity = 99;
		SaveRestoreFieldInfo info = {&activity, &activity, nullptr};
		GetActivityDataOps()->Restore(info, &restore);
		EXPECT_EQ(activity, want);
	}

	int32 field = 42;
	SaveRestoreFieldInfo info = {&field, &field, nullptr};
	EXPECT_FALSE(GetActivityDataOps()->IsEmpty(info));
	GetActivityDataOps()->MakeEmpty(info);
	EXPECT_EQ(field, 0);
	EXPECT_TRUE(GetActivityDataOps()->IsEmpty(info));
}

TEST_F(SaveRestoreTest, AnEntityRoundTripsThroughItsWholeDescription)
{
	CBaseEntity *source = Make<CBaseEntity>("entity_source");
	source->m_iHealth = 55;
	source->m_iName = MakePooledString("crate01");
	source->SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	CSaveRestoreBuffer *buffer = NewBuffer();
	AttachTable(buffer, {source});
	{
		CSpewCapture spew;
		CSave save(buffer);
		EXPECT_TRUE(save.WriteAll(source, source->GetDataDescription()));
		EXPECT_EQ(spew.Text(), "");
	}
	CBaseEntity *target = Make<CBaseEntity>("entity_target");
	// The target is made before the copy, but the copy still carries the table with the source in
	// it, so references in the data lead to the source.
	CSaveRestoreBuffer *restoreBuffer = CopyForRestore(buffer);
	CSpewCapture spew;
	CRestore restore(restoreBuffer);
	EXPECT_TRUE(restore.ReadAll(target, target->GetDataDescription()));
	EXPECT_EQ(restore.GetReadPos(), restoreBuffer->m_nBufferSize);
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(target->m_iHealth, 55);
	EXPECT_STREQ(target->m_iName, "crate01");
	// The class name is a saved field like the others and replaces the name the target was made
	// with.
	EXPECT_STREQ(target->m_iClassname, "entity_source");
	EXPECT_TRUE(target->m_pfnThink == static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
}

// ---------------------------------------------------------------------------
// The engine's slots

TEST_F(SaveRestoreTest, TheEngineSlotsCreateBuffersAndMoveFieldSets)
{
	CSaveRestoreBuffer *buffer = g_ServerGameDLL.InitSaveData(128);
	ASSERT_NE(buffer, nullptr);
	// This buffer did not come from NewBuffer, so it is added by hand to be freed in TearDown.
	m_Buffers.push_back(buffer);
	EXPECT_EQ(buffer->m_nBufferSize, 128);
	EXPECT_EQ(m_Engine.Globals().m_pSaveData, buffer);

	CNested source = {12, 0.0f};
	DataDescMap *map = CNested::BuildDataDescMap();
	// The time of 0 is empty and gets no record. Reading therefore has to clear the target's 9.0,
	// as it does when CRestore is used directly.
	g_ServerGameDLL.WriteSaveFields(buffer, "CNested", &source, map, map->fields, map->fieldCount);
	CNested target = {0, 9.0f};
	buffer->SetPosition(0);
	g_ServerGameDLL.ReadSaveFields(buffer, "CNested", &target, map, map->fields, map->fieldCount);
	EXPECT_EQ(target.m_iCount, 12);
	EXPECT_EQ(target.m_flTime, 0.0f);
}
} // namespace
