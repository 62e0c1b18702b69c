// The save machinery in the client's compilation: the client's block set
// with its three blocks, the entity block over networked and client-only
// entities, and the writer and reader's encodings as the client uses them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hlclient.h"
#include "clientsaveimage.h"
#include "fakeengineclient.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/classptrsaverestoreops.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/save/utlvectordataops.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
// A client-only entity that saved games keep, with fields of its own.
class C_SaveTestProp : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_DATADESC()
	DECLARE_PREDICTION_DESC()
	const char *GetDeclaredClassName() override { return "C_SaveTestProp"; }
	// A client-only entity has no network index to be found by, so this capability is what puts it
	// into the save, from where a restore makes it again by classname.
	int GetCapabilityFlags() const override { return FCAP_SAVE_NON_NETWORKABLE; }

	int32 m_nCharge = 0;
	// Saved as FIELD_TIME, so it goes out as a difference from the base time and not as an
	// absolute number; m_nCharge goes out as it is.
	float m_flExpires = 0.0f;
};

// A member left out of this list would not be saved, and the recreated entity would come back with
// the member's initial value.
BEGIN_DATADESC(C_SaveTestProp)
	DEFINE_FIELD(m_nCharge, FIELD_INTEGER),
	DEFINE_FIELD(m_flExpires, FIELD_TIME),
END_DATADESC()

BEGIN_PREDICTION_DESC(C_SaveTestProp)
END_PREDICTION_DESC()

CClassMapRegistration<C_SaveTestProp> s_SaveTestProp("save_test_prop", "C_SaveTestProp");

using SavedBlocks = ClientSaveImage;

// Each test builds entities through Networked or ClientOnly, takes an image with Save, changes or
// releases the entities, and calls Restore. Restore fills m_RestoredTable, which the checks read,
// while m_Entities holds what TearDown must release.
class ClientSaveTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The engine pointer is global, so the old value is kept here and put back by TearDown;
		// otherwise later tests would be left with a pointer to a destroyed fake.
		m_pSavedEngine = engine;
		engine = &m_Engine;
		AddClientSaveRestoreBlockHandlers();
	}
	void TearDown() override
	{
		// The block handlers and the list of restored entities are global state too, and are
		// emptied here so that nothing carries over to the next test. The engine pointer goes back
		// last, so the releases still run against the fake.
		RemoveClientSaveRestoreBlockHandlers();
		ReleaseAll();
		RestoredEntities().RemoveAll();
		engine = m_pSavedEngine;
	}
	void ReleaseAll()
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		// Clearing the list lets a test release its entities halfway through; TearDown calls this
		// again and must not release the same pointers twice.
		m_Entities.clear();
	}
	C_BaseEntity *Networked(int index, const Vector &origin, int flags)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->SetAbsoluteOrigin(origin);
		entity->m_fFlags = flags;
		// The fixture now owes the release, so callers use the returned pointer only until
		// ReleaseAll.
		m_Entities.push_back(entity);
		return entity;
	}
	C_SaveTestProp *ClientOnly(int charge, float expires)
	{
		// The name must match the registration above. That registration makes a C_SaveTestProp,
		// which is what the cast relies on.
		C_SaveTestProp *prop = static_cast<C_SaveTestProp *>(CreateClientEntityByName("save_test_prop"));
		EXPECT_TRUE(prop && prop->InitClientSideEntity(nullptr, 0));
		prop->m_nCharge = charge;
		prop->m_flExpires = expires;
		m_Entities.push_back(prop);
		return prop;
	}

	SavedBlocks Save(int size = 0) { return SaveClientBlocks(size); }
	void Restore(const SavedBlocks &saved, bool useLandmark = false)
	{
		// The table is kept in a member because AdoptRecreated and the tests look up afterwards
		// which records got an entity.
		EXPECT_EQ(RestoreClientBlocks(saved, useLandmark, &m_RestoredTable), 0)
			<< "the header pass leaves every restore index to the engine";
	}

	// The client-only entities a restore made, for release with the rest.
	std::vector<C_SaveTestProp *> AdoptRecreated()
	{
		// Call once after a restore: a second call on the same table would put the same entities
		// into m_Entities again, and they would be released twice.
		std::vector<C_SaveTestProp *> made;
		for (const entitytable_t &record : m_RestoredTable)
		{
			// A saved index of -1 marks a client-only entity. Networked ones are skipped because
			// the test that made them already has them in m_Entities. An invalid handle means the
			// record was not restored.
			if (record.saveentityindex != -1 || !record.hEnt.IsValid())
				continue;
			C_BaseEntity *entity = cl_entitylist->GetEntityFromHandle(record.hEnt);
			if (entity)
			{
				m_Entities.push_back(entity);
				// The cast holds because C_SaveTestProp is the one client-only class these tests
				// save.
				made.push_back(static_cast<C_SaveTestProp *>(entity));
			}
		}
		return made;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
	// The clock stands at 20.0 for the whole test, so it is the base time on both the saving and
	// the restoring side, and the expected times below are counted from it.
	CScopedTestGlobals m_Globals{gpGlobals, 20.0f, 1000};
	std::vector<C_BaseEntity *> m_Entities;
	std::vector<entitytable_t> m_RestoredTable;
};

TEST_F(ClientSaveTest, BlocksJoinInOrderAndLeaveInReverse)
{
	// This stops the test on a wrong count, as the lines below index the handlers 0 to 2.
	ASSERT_EQ(g_pGameSaveRestoreBlockSet->GetBlockHandlerCount(), 3);
	EXPECT_STREQ(g_pGameSaveRestoreBlockSet->GetBlockName(), "");
	EXPECT_STREQ(g_pGameSaveRestoreBlockSet->GetBlockHandler(0)->GetBlockName(), "Entities");
	EXPECT_STREQ(g_pGameSaveRestoreBlockSet->GetBlockHandler(1)->GetBlockName(), "Physics");
	EXPECT_STREQ(g_pGameSaveRestoreBlockSet->GetBlockHandler(2)->GetBlockName(), "ViewEffects");
	RemoveClientSaveRestoreBlockHandlers();
	EXPECT_EQ(g_pGameSaveRestoreBlockSet->GetBlockHandlerCount(), 0);
	// The handlers are added again so that TearDown finds them in place, as after any other test.
	AddClientSaveRestoreBlockHandlers();
}

TEST_F(ClientSaveTest, SaveLoadSaveIsByteIdenticalForNetworkedAndClientOnlyEntities)
{
	Networked(3, Vector(10.0f, -20.0f, 30.5f), 0x41);
	Networked(7, Vector(-1.0f, 2.0f, 3.0f), 0x2);
	ClientOnly(5, 24.0f);

	const SavedBlocks first = Save();
	ASSERT_FALSE(first.m_bFailed);
	// A new level: the networked entities are sent again (at rest, empty),
	// the client-only one is gone.
	ReleaseAll();
	// Networked entities have to be in their slots before the restore, which fills them in and
	// does not make them. Zero origin and flags differ from the saved values, so the checks below
	// can pass only if the data were read.
	Networked(3, Vector(0.0f, 0.0f, 0.0f), 0);
	Networked(7, Vector(0.0f, 0.0f, 0.0f), 0);
	EXPECT_EQ(cl_entitylist->CountEntities(true), 2) << "the saved client-only entity is no longer counted";

	Restore(first);
	ASSERT_EQ(m_RestoredTable.size(), 3u);
	// Adopting hands the recreated entity to the fixture before the next assertion can end the
	// test, so it is released even then.
	const std::vector<C_SaveTestProp *> recreated = AdoptRecreated();
	ASSERT_EQ(recreated.size(), 1u) << "the client-only entity is made again by classname";
	EXPECT_EQ(recreated[0]->GetEntityIndex(), -1);
	EXPECT_EQ(recreated[0]->m_nCharge, 5);
	// Exact equality is right here: the clock is 20.0 on both sides, and the difference of 4.0 has
	// no rounding error.
	EXPECT_EQ(recreated[0]->m_flExpires, 24.0f);
	C_BaseEntity *three = cl_entitylist->GetEntityAtIndex(3);
	EXPECT_EQ(three->m_fFlags, 0x41);
	EXPECT_EQ(three->GetAbsoluteOrigin(), Vector(10.0f, -20.0f, 30.5f));
	// Row 2, column 3 of the frame is the z part of the translation, so it must equal the origin's
	// 30.5.
	EXPECT_EQ(three->m_rgflCoordinateFrame[2][3], 30.5f) << "the frame's translation follows the origin";
	EXPECT_EQ(RestoredEntities().Count(), 3);

	// Saving the restored state again catches what the field checks miss: a field lost or altered,
	// entities written in another order, or names given other symbols would each change the image.
	const SavedBlocks second = Save();
	EXPECT_EQ(second.m_nHeaderArea, first.m_nHeaderArea);
	EXPECT_EQ(second.m_Data, first.m_Data);
	EXPECT_EQ(second.m_Symbols, first.m_Symbols);
}

TEST_F(ClientSaveTest, RecordsThatCannotBeRestoredAreLeftWithoutEntity)
{
	Networked(4, Vector(1.0f, 1.0f, 1.0f), 0);
	ClientOnly(9, 1.0f);
	const SavedBlocks saved = Save();
	ReleaseAll();

	{
		// The slot of the networked entity is empty now; positions are
		// landmark-relative, so the client-only one is not recreated.
		CSpewCapture spew;
		Restore(saved, true);
	}
	// Both records stay in the table although neither was restored; what shows the failure is the
	// invalid handle and the index of -1.
	ASSERT_EQ(m_RestoredTable.size(), 2u);
	for (const entitytable_t &record : m_RestoredTable)
	{
		EXPECT_FALSE(record.hEnt.IsValid());
		EXPECT_EQ(record.restoreentityindex, -1);
	}
	EXPECT_EQ(RestoredEntities().Count(), 0);
}

// An entity that is never saved writes nothing; its record is not read on
// restore (its location is where the next entity's data begin).
class C_UnsavedThing : public C_BaseEntity
{
public:
	int GetCapabilityFlags() const override { return static_cast<int>(FCAP_DONT_SAVE); }
};

TEST_F(ClientSaveTest, AnEntityThatWroteNothingIsNotReadFromTheNextOnesData)
{
	// Made by hand because Networked creates a plain C_BaseEntity. Index 1 puts it ahead of entity
	// 2, whose data then begin at this record's location.
	C_BaseEntity *unsaved = new C_UnsavedThing;
	unsaved->InitNetworkedEntity(1, 1);
	unsaved->m_fFlags = 0x20;
	m_Entities.push_back(unsaved);
	Networked(2, Vector(5.0f, 6.0f, 7.0f), 0x40);
	const SavedBlocks saved = Save();
	// The flags now differ from the 0x20 held at the save and from entity 2's 0x40, so 0x21
	// afterwards proves that nothing was written to them.
	unsaved->m_fFlags = 0x21;
	cl_entitylist->GetEntityAtIndex(2)->m_fFlags = 0;
	Restore(saved);
	EXPECT_EQ(unsaved->m_fFlags, 0x21) << "not given the next entity's fields";
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(2)->m_fFlags, 0x40);
	ASSERT_EQ(m_RestoredTable.size(), 2u);
	EXPECT_FALSE(m_RestoredTable[0].hEnt.IsValid());
	EXPECT_EQ(RestoredEntities().Count(), 1);
}

// The position of the first record header in the header area named name
// (with a body of size bytes, unless size is -1); -1 when there is none.
int FindHeaderRecord(const SavedBlocks &saved, const char *name, int size)
{
	// Headers hold a symbol number and not the text, so the name is first looked up in the symbol
	// table. If it is not there, symbol stays -1 and the scan below does not start.
	int symbol = -1;
	for (const auto &[slot, text] : saved.m_Symbols)
		symbol = text == name ? slot : symbol;
	// The scan moves byte by byte because bare values, such as the entity table's count, lie
	// between the records, so one cannot step from header to header. A header is four bytes, a
	// 16-bit body size and a 16-bit symbol, and the bound keeps the whole header inside the area.
	for (int at = 0; symbol >= 0 && at + 4 <= saved.m_nHeaderArea; ++at)
	{
		uint16 bodySize, token;
		memcpy(&bodySize, &saved.m_Data[static_cast<size_t>(at)], 2);
		memcpy(&token, &saved.m_Data[static_cast<size_t>(at) + 2], 2);
		// Asking for a body size as well narrows the match, since other bytes could happen to
		// equal the symbol.
		if (token == symbol && (size < 0 || bodySize == size))
			return at;
	}
	return -1;
}

void PatchInt(SavedBlocks &saved, int at, int32 value)
{
	// A failed check returns from this function before anything is written; the calling test goes
	// on.
	ASSERT_GE(at, 0);
	memcpy(&saved.m_Data[static_cast<size_t>(at)], &value, 4);
}

// Saved data are outside input: a record whose data lie outside the bodies
// fails the whole block; an entity whose data do not read back is reported
// and not restored (it keeps its state), the others are.
TEST_F(ClientSaveTest, DamagedEntityRecordsAreRefusedWithAMessage)
{
	Networked(2, Vector(5.0f, 0.0f, 0.0f), 0x8);
	Networked(3, Vector(6.0f, 0.0f, 0.0f), 0x10);
	const SavedBlocks saved = Save();
	// The first record's location is 0, which is not written: the first
	// "location" record is the second entity's, the first "size" the first's.
	struct Damage
	{
		const char *field;
		int32 value;
		const char *message;
		// The flags expected on entities 2 and 3 after the restore. 0x77 is what the test sets
		// beforehand, so it means untouched; 0x8 is entity 2's saved value.
		int32 flags2, flags3;
	};
	// 1 << 20 is 1048576, far past the bodies of two entities, so the whole block is refused.
	// Location 4 lies within the bodies but points into the first entity's data, so only entity 3
	// fails and entity 2 gets its 0x8 back.
	const Damage damages[] = {
		{"size", 1 << 20, "lies outside", 0x77, 0x77},
		{"location", 1 << 20, "lies outside", 0x77, 0x77},
		{"location", 4, "does not read back", 0x8, 0x77},
	};
	for (const Damage &damage : damages)
	{
		SCOPED_TRACE(testing::Message() << damage.field << " " << damage.value);
		// Each case damages a fresh copy, so one case's damage does not reach the next.
		SavedBlocks bad = saved;
		// The size of 4 picks the record with a single int32 as its body, and adding 4 steps over
		// the header to that value.
		PatchInt(bad, FindHeaderRecord(bad, damage.field, 4) + 4, damage.value);
		cl_entitylist->GetEntityAtIndex(2)->m_fFlags = 0x77;
		cl_entitylist->GetEntityAtIndex(3)->m_fFlags = 0x77;
		CSpewCapture spew;
		Restore(bad);
		EXPECT_NE(spew.Text().find(damage.message), std::string::npos) << spew.Text();
		EXPECT_EQ(cl_entitylist->GetEntityAtIndex(2)->m_fFlags, damage.flags2);
		EXPECT_EQ(cl_entitylist->GetEntityAtIndex(3)->m_fFlags, damage.flags3);
		EXPECT_EQ(RestoredEntities().Count(), damage.flags2 == 0x8 ? 1 : 0);
		// Emptied so that the count in the next case can come only from its own restore.
		RestoredEntities().RemoveAll();
	}
}

TEST_F(ClientSaveTest, AnEntityTableCountTheDataCannotHoldRestoresNothing)
{
	Networked(2, Vector(5.0f, 0.0f, 0.0f), 0x8);
	SavedBlocks saved = Save();
	// The table's bare count comes just before the first "ETABLE" list.
	PatchInt(saved, FindHeaderRecord(saved, "ETABLE", -1) - 4, 0x7FFFFFF0);
	// The patched count is 2147483632, still positive, so a test for negative counts would let it
	// through; it has to be compared with the amount of data.
	CSpewCapture spew;
	Restore(saved);
	EXPECT_NE(spew.Text().find("more than its data hold"), std::string::npos) << spew.Text();
	EXPECT_TRUE(m_RestoredTable.empty());
}

// The encodings of times and ticks, and lists read in another order, through
// the client's field-list slots.
struct TimedRecord
{
	float m_flZero;
	float m_flBase;
	float m_flLargest;
	int32 m_nNoTick;
	int32 m_nTick;
};

TEST_F(ClientSaveTest, TimesTicksAndReorderedListsRoundTrip)
{
	FieldDesc fields[] = {
		{FIELD_TIME, "zero", static_cast<int32>(offsetof(TimedRecord, m_flZero)), 0, 1, FDESC_SAVE, nullptr, nullptr,
			nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_TIME, "base", static_cast<int32>(offsetof(TimedRecord, m_flBase)), 0, 1, FDESC_SAVE, nullptr, nullptr,
			nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_TIME, "largest", static_cast<int32>(offsetof(TimedRecord, m_flLargest)), 0, 1, FDESC_SAVE, nullptr,
			nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_TICK, "notick", static_cast<int32>(offsetof(TimedRecord, m_nNoTick)), 0, 1, FDESC_SAVE, nullptr,
			nullptr, nullptr, nullptr, 4, nullptr, 0, 0.0f},
		{FIELD_TICK, "tick", static_cast<int32>(offsetof(TimedRecord, m_nTick)), 0, 1, FDESC_SAVE, nullptr, nullptr,
			nullptr, nullptr, 4, nullptr, 0, 0.0f},
	};
	// In order: zero, the base time itself, the largest float, no tick, and an ordinary tick.
	// Zero, FLT_MAX and -1 must come back unchanged and not shifted by the base. The tick becomes
	// 1507 because 0.1 / 0.015 is 6.67, rounded to 7.
	const TimedRecord written = {0.0f, 20.0f, FLT_MAX, -1, 1500};
	CHLClient client;
	CSaveRestoreBuffer *buffer = client.InitSaveData(4096);
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(buffer->m_GameInfo.time, 20.0f);
	client.WriteSaveFields(buffer, "Timed", const_cast<TimedRecord *>(&written), nullptr, fields, 5);
	// The base time is written as 0.001 (its difference, rounded away from 0).
	float stored = 0.0f;
	bool found = false;
	// The bound leaves room for a four-byte header and the four-byte float behind it. The symbol
	// is at offset 2 and the value at offset 4.
	for (int at = 0; at + 8 <= buffer->m_nUsedSize && !found; ++at)
	{
		uint16 token;
		memcpy(&token, buffer->m_pBaseData + at + 2, 2);
		if (token == buffer->TokenHash("base"))
		{
			memcpy(&stored, buffer->m_pBaseData + at + 4, 4);
			found = true;
		}
	}
	ASSERT_TRUE(found);
	EXPECT_FLOAT_EQ(stored, 0.001f);

	// Read back by a description that lists the fields in another order.
	FieldDesc reordered[] = {fields[4], fields[2], fields[0], fields[3], fields[1]};
	// Both the read pointer and the used size must go back to the start, or reading would carry on
	// after the written data.
	buffer->m_pCurrentData = buffer->m_pBaseData;
	buffer->m_nUsedSize = 0;
	// No starting value equals its expected result, so a field the reader passed over would show.
	TimedRecord read = {1.0f, 1.0f, 1.0f, 1, 1};
	client.ReadSaveFields(buffer, "Timed", &read, nullptr, reordered, 5);
	EXPECT_EQ(read.m_flZero, 0.0f);
	// The base time does not return as exactly 20.0: the stored 0.001 is added to the base and
	// stays in the result.
	EXPECT_FLOAT_EQ(read.m_flBase, 20.001f);
	EXPECT_EQ(read.m_flLargest, FLT_MAX);
	EXPECT_EQ(read.m_nNoTick, -1);
	// Ticks come back rebased on the base time plus 0.1 s (7 ticks of 0.015 s).
	EXPECT_EQ(read.m_nTick, 1507);
	FreeClientSaveBuffer(buffer);
}

TEST_F(ClientSaveTest, AnOverflowPrintsAndFailsTheSave)
{
	// 256 bytes for 40 entities is 6.4 bytes each, less than one record with a four-byte value,
	// which takes 8, so the save must overflow.
	for (int i = 0; i < 40; ++i)
		Networked(10 + i, Vector(1.0f, 2.0f, 3.0f), 1);
	CSpewCapture spew;
	const SavedBlocks saved = Save(256);
	EXPECT_TRUE(saved.m_bFailed);
	EXPECT_NE(spew.Text().find("Save/Restore overflow!\n"), std::string::npos);
}

// A vector of records grows with constructed elements before they are read.
struct VectorElement
{
	int32 m_nValue = 0;
	int32 m_nMarker = 0x5EED; // not saved: only construction sets it
	DECLARE_DATADESC_MAP()
};
BEGIN_SIMPLE_DATADESC(VectorElement)
	DEFINE_FIELD(m_nValue, FIELD_INTEGER),
END_DATADESC()

TEST_F(ClientSaveTest, VectorsOfRecordsRestoreIntoConstructedElements)
{
	CUtlVector<VectorElement> saved;
	saved.AddToTail();
	// The first element keeps its value of 0, so the restore must also bring back an element with
	// nothing but a zero in it and keep its place before the 7.
	saved[saved.AddToTail()].m_nValue = 7;
	CUtlVectorDataOps<VectorElement> ops;
	// Offset 0 makes the vector itself the object passed to WriteFields and ReadFields.
	// FIELD_CUSTOM hands the work to ops, which must therefore outlive both calls.
	FieldDesc field = {FIELD_CUSTOM, "elements", 0, 0, 1, FDESC_SAVE, nullptr, &ops, nullptr, nullptr, 0, nullptr, 0,
		0.0f};
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	{
		CSave save(buffer);
		save.WriteFields("Holder", &saved, nullptr, &field, 1);
	}
	buffer->m_pCurrentData = buffer->m_pBaseData;
	buffer->m_nUsedSize = 0;
	CUtlVector<VectorElement> restored;
	{
		CRestore restore(buffer);
		EXPECT_TRUE(restore.ReadFields("Holder", &restored, nullptr, &field, 1));
	}
	ASSERT_EQ(restored.Count(), 2);
	EXPECT_EQ(restored[1].m_nValue, 7);
	// The marker is absent from the saved data, so finding it in both elements shows that the
	// vector grew by constructing them, not by exposing raw memory.
	EXPECT_EQ(restored[0].m_nMarker, 0x5EED);
	EXPECT_EQ(restored[1].m_nMarker, 0x5EED);
	FreeClientSaveBuffer(buffer);
}

// What the operations receive for a field of its own (no owning object).
template <class FIELD>
SaveRestoreFieldInfo FieldInfoOf(FIELD &field, const FieldDesc &description)
{
	// The result holds pointers to both arguments, so the vector and the description must outlive
	// it.
	return SaveRestoreFieldInfo{&field, &field, &description};
}

int32 IntAt(const CSaveRestoreBuffer *buffer, int at)
{
	int32 value;
	// Copied because an offset in the buffer need not be aligned for an int32.
	memcpy(&value, buffer->m_pBaseData + at, 4);
	return value;
}

// A record header at the offset: its body size and name.
std::pair<int, std::string> HeaderAt(CSaveRestoreBuffer *buffer, int at)
{
	uint16 size, symbol;
	memcpy(&size, buffer->m_pBaseData + at, 2);
	memcpy(&symbol, buffer->m_pBaseData + at + 2, 2);
	return {size, buffer->StringFromSymbol(symbol)};
}

TEST_F(ClientSaveTest, IntegerVectorsAreABareCountAndOneRecordOfTheValues)
{
	CUtlVectorDataOps<int32, FIELD_INTEGER> ops;
	const FieldDesc description = {FIELD_CUSTOM, "values", 0, 0, 1, FDESC_SAVE, nullptr, &ops, nullptr, nullptr, 0,
		nullptr, 0, 0.0f};
	const struct
	{
		const char *what;
		std::vector<int32> values;
		int savedFields; // 0 when every value is zero
	} cases[] = {{"not all zero", {1, 0, 2}, 1}, {"all zero", {0, 0, 0}, 0}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		CUtlVector<int32> saved;
		for (int32 value : c.values)
			saved.AddToTail(value);
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
		{
			CSave save(buffer);
			// Emptiness goes by the number of elements, not their values. Were three zeros taken
			// as empty, their count would be lost.
			EXPECT_FALSE(ops.IsEmpty(FieldInfoOf(saved, description)));
			ops.Save(FieldInfoOf(saved, description), &save);
		}
		EXPECT_EQ(IntAt(buffer, 0), 3) << "the bare count";
		EXPECT_EQ(HeaderAt(buffer, 4), std::make_pair(4, std::string("elems")));
		// This is the number of records that follow the list header. For three zeros it is 0 and
		// the data end at byte 12; for 1, 0, 2 it is 1, and a record with a 12-byte body follows,
		// ending at 4 + 8 + 4 + 12 = 28.
		EXPECT_EQ(IntAt(buffer, 8), c.savedFields);
		if (c.savedFields)
		{
			EXPECT_EQ(HeaderAt(buffer, 12), std::make_pair(12, std::string("elems")));
			EXPECT_EQ(IntAt(buffer, 16), 1);
			EXPECT_EQ(IntAt(buffer, 20), 0);
			EXPECT_EQ(IntAt(buffer, 24), 2);
		}
		EXPECT_EQ(buffer->m_nUsedSize, c.savedFields ? 28 : 12);

		// The buffer now ends where the written data end, so the restore has to manage with
		// exactly those bytes.
		buffer->m_nBufferSize = buffer->m_nUsedSize;
		buffer->m_pCurrentData = buffer->m_pBaseData;
		buffer->m_nUsedSize = 0;
		CUtlVector<int32> restored;
		restored.AddToTail(9); // reset by the restore, not kept
		{
			CRestore restore(buffer);
			ops.Restore(FieldInfoOf(restored, description), &restore);
		}
		ASSERT_EQ(restored.Count(), 3);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(restored[i], c.values[static_cast<size_t>(i)]);
		FreeClientSaveBuffer(buffer);
	}
}

TEST_F(ClientSaveTest, AnIntegerCountNoRecordCanHoldIsRefusedAndTheVectorLeftEmpty)
{
	CUtlVectorDataOps<int32, FIELD_INTEGER> ops;
	const FieldDesc description = {FIELD_CUSTOM, "values", 0, 0, 1, FDESC_SAVE, nullptr, &ops, nullptr, nullptr, 0,
		nullptr, 0, 0.0f};
	// A record's body size is 16 bits wide, so one record holds at most 65535 / 4 = 16383 whole
	// values; 1000000 is beyond that, and -1 is no count at all.
	for (int32 count : {1000000, -1})
	{
		SCOPED_TRACE(count);
		// A 16-byte block: the count, then a list header and count of 1.
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(16);
		const int32 words[4] = {count, 0, 1, 0};
		memcpy(buffer->m_pBaseData, words, sizeof(words));
		buffer->m_nBufferSize = 16;
		CUtlVector<int32> restored;
		// The vector starts with an element, so a count of 0 afterwards shows that the refusal
		// also cleared what was there.
		restored.AddToTail(5);
		CSpewCapture spew;
		{
			CRestore restore(buffer);
			ops.Restore(FieldInfoOf(restored, description), &restore);
		}
		EXPECT_EQ(restored.Count(), 0);
		EXPECT_EQ(spew.Text(), "CUtlVectorDataOps: refused a saved count of " + std::to_string(count) + " values\n");
		FreeClientSaveBuffer(buffer);
	}
}

TEST_F(ClientSaveTest, ClearingAndRestoringNothingEmptyARecordVectorAndKeepItsMemory)
{
	CUtlVectorDataOps<VectorElement> ops;
	const FieldDesc description = {FIELD_CUSTOM, "elements", 0, 0, 1, FDESC_SAVE, nullptr, &ops, nullptr, nullptr, 0,
		nullptr, 0, 0.0f};
	CUtlVector<VectorElement> vector;
	vector.AddMultipleToTail(4);
	// Comparing this address later shows whether the vector kept its allocation or freed it and
	// took a new one.
	const VectorElement *memory = vector.Base();
	ops.MakeEmpty(FieldInfoOf(vector, description));
	EXPECT_EQ(vector.Count(), 0);
	EXPECT_TRUE(ops.IsEmpty(FieldInfoOf(vector, description)));
	EXPECT_EQ(vector.Base(), memory);

	vector.AddMultipleToTail(4);
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(16);
	const int32 zero = 0;
	memcpy(buffer->m_pBaseData, &zero, 4);
	// The buffer holds the bare count of 0 and nothing behind it, so the restore must finish on
	// the count alone.
	buffer->m_nBufferSize = 4;
	{
		CRestore restore(buffer);
		ops.Restore(FieldInfoOf(vector, description), &restore);
	}
	EXPECT_EQ(vector.Count(), 0);
	EXPECT_EQ(vector.Base(), memory);
	FreeClientSaveBuffer(buffer);
}

TEST_F(ClientSaveTest, APointerArrayIsEmptyOnlyWhenEveryPointerIsNullAndClearingNullsThemAll)
{
	CClassPtrSaveRestoreOps ops;
	// The fifth value gives the field four elements, and the operations must cover all of them,
	// not just the first.
	const FieldDesc description = {FIELD_CUSTOM, "pointers", 0, 0, 4, FDESC_SAVE, nullptr, &ops, nullptr, nullptr, 0,
		nullptr, 0, 0.0f};
	int target = 0;
	void *pointers[4] = {};
	const SaveRestoreFieldInfo info{pointers, pointers, &description};
	EXPECT_TRUE(ops.IsEmpty(info));
	pointers[3] = &target;
	EXPECT_FALSE(ops.IsEmpty(info)) << "the last element counts too";
	// With the first and last pointers set, clearing only one end of the array would leave the
	// other to be caught below.
	pointers[0] = &target;
	ops.MakeEmpty(info);
	for (void *pointer : pointers)
		EXPECT_EQ(pointer, nullptr);
	EXPECT_TRUE(ops.IsEmpty(info));
}
} // namespace
