// The host's snapshots over the server's own base-entity table: flattening
// order, a full update and a delta through writer and reader, and packets
// the reader refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "allocationcounter.h"
#include "entitytest.h"
#include "host/net/sendtables.h"
#include "host/net/snapshotreader.h"
#include "host/net/snapshotwriter.h"
#include "server/core/entity/baseentity.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
// Fixture with the one-class table that writer and reader share, a reader that keeps its frames
// from one Send to the next, and a packet number that rises with each Send. Tests that need the
// error text, sections or a client number call WriteSnapshot and Read themselves.
class SnapshotTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		SnapshotClass cls;
		cls.m_Name = "CBaseEntity";
		SendTables::FlattenSendTable(&DT_BaseEntity, cls.m_Props);
		// One baseline value for each flattened property, so that a property's index finds its
		// baseline too. The list must be flattened first, since its size is taken here.
		cls.m_Baseline.resize(cls.m_Props.size());
		m_Classes.push_back(cls);
	}
	SnapshotEntity Pack(CBaseEntity *entity)
	{
		SnapshotEntity packed;
		// Packing always gives the same serial, so two frames with a value set at one index speak
		// of the same entity, and the later frame comes out as a change and not as a new entry.
		packed.m_nSerial = 1;
		// Values are pushed in the order of the flattened properties: m_Values[i] belongs to
		// m_Props[i]. The indices from PropIndex, and those in m_ChangedProps, rest on that.
		for (const FlatSendProp &prop : m_Classes[0].m_Props)
		{
			NetPropValue value;
			SendTables::PackValue(prop, entity, entity->EntityIndex(), value);
			packed.m_Values.push_back(value);
		}
		return packed;
	}
	// Linear search by name alone, without the table name, so the first match in flattened order
	// wins. Gives -1 when no property has the name.
	int PropIndex(const char *name) const
	{
		const std::vector<FlatSendProp> &props = m_Classes[0].m_Props;
		for (size_t i = 0; i < props.size(); i++)
		{
			if (!strcmp(props[i].m_pProp->GetName(), name))
				return static_cast<int>(i);
		}
		return -1;
	}
	// Writes and reads one packet; answers whether the reader took it.
	bool Send(const SnapshotFrame *from, const SnapshotFrame &to, SnapshotChanges &changes)
	{
		std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		// The number is raised before use, so the first packet of a test is number 1. EXPECT is
		// used because the ASSERT macros return without a value and do not compile in a function
		// that answers bool.
		EXPECT_TRUE(WriteSnapshot(m_Classes, from, to, ++m_nSequence, writer));
		std::string error;
		// The writer counts bits and the reader takes bytes, so a begun byte counts whole: 17 bits
		// are (17 + 7) / 8 = 3 bytes.
		return m_Reader.Read(bytes.data(), (writer.m_iCurBit + 7) / 8, changes, error);
	}

	std::vector<SnapshotClass> m_Classes;
	// Built before SetUp fills m_Classes, so the reader has to look the classes up through the
	// pointer when it reads. The vector is declared first and therefore outlives the reader.
	CSnapshotReader m_Reader{&m_Classes};
	int m_nSequence = 0;
};

// One record: entity 2 enters with the class and serial 1.
void EnterRecord(CBitWriter &writer, int classIndex)
{
	// The record count comes before the records. The record is left open after the serial, so a
	// case can append properties of its own.
	writer.WriteVarUInt(1);
	// The number on the wire is one above the index here: 3 stands for entity 2.
	writer.WriteVarUInt(3);
	writer.WriteUBits(SNAPSHOT_ENTER, 2);
	writer.WriteVarUInt(static_cast<uint32>(classIndex));
	writer.WriteUBits(1, SNAPSHOT_SERIAL_BITS);
}

// Builds a packet by hand: header, no string tables unless the case writes
// its own, then what the case writes.
template <class Body>
std::vector<uint8> SnapshotPacket(int tick, int deltaFrom, Body body, bool ownTables = false, int lastCommandRun = 0)
{
	std::vector<uint8> bytes(256);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	// The packet number is fixed at 7; the temp entity test looks for it in the text "Dropped
	// snapshot 7: ".
	writer.WriteLong(7);
	writer.WriteLong(tick);
	writer.WriteLong(deltaFrom);
	writer.WriteLong(lastCommandRun);
	// A zero table count keeps the packet well formed up to the records. A case about tables
	// writes the count itself, or its bytes would be read as what follows the tables.
	if (!ownTables)
		writer.WriteVarUInt(0);
	body(writer);
	// Cut to the bytes written. Left at 256 bytes, the cases that stop inside a value would go on
	// into the zeros behind it and not meet the end of the packet.
	bytes.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	return bytes;
}
} // namespace

TEST_F(SnapshotTest, FlatteningPutsAnimTimeFirstThenWhatChangesOften)
{
	const std::vector<FlatSendProp> &props = m_Classes[0].m_Props;
	ASSERT_GT(props.size(), 20u);
	EXPECT_STREQ(props[0].m_pProp->GetName(), "m_flAnimTime");
	EXPECT_EQ(props[0].m_TableName, "DT_AnimTimeMustBeFirst");
	// Counting starts at 1 because slot 0 is held by the animation time, which is checked above by
	// name and table.
	size_t often = 1;
	while (often < props.size() && (props[often].m_pProp->GetFlags() & SPROP_CHANGES_OFTEN))
		++often;
	EXPECT_GE(often, 4u); // simulation time, origin, angles
	// The loop above stopped at the first property without the flag. Finding none with it from
	// there on shows that the flagged ones form a single run at the front.
	for (size_t i = often; i < props.size(); i++)
		EXPECT_FALSE(props[i].m_pProp->GetFlags() & SPROP_CHANGES_OFTEN) << props[i].m_pProp->GetName();
	EXPECT_GE(PropIndex("m_PredictableID"), 0); // nested tables are walked
}

TEST_F(SnapshotTest, AFullUpdateThenADeltaCarryOnlyWhatChanged)
{
	CBaseEntity *entity = m_Context.Make("info_target");
	entity->AssignLocalOrigin(Vector(16, 32, 64));
	SnapshotFrame first;
	first.m_nTick = 100;
	first.m_Entities[entity->EntityIndex()] = Pack(entity);
	SnapshotChanges changes;
	// With no frame to start from the writer makes a full update, which the reader reports as a
	// delta from tick -1.
	ASSERT_TRUE(Send(nullptr, first, changes));
	EXPECT_EQ(changes.m_nDeltaFromTick, -1);
	ASSERT_EQ(changes.m_Entities.size(), 1u);
	EXPECT_EQ(changes.m_Entities[0].m_nKind, SNAPSHOT_ENTER);
	const SnapshotFrame *received = m_Reader.GetNewestFrame();
	ASSERT_NE(received, nullptr);
	EXPECT_EQ(received->m_Entities.at(entity->EntityIndex()).m_Values, first.m_Entities[entity->EntityIndex()].m_Values);

	// Only x moves, from 16 to 20, yet the change is reported for m_vecOrigin as a whole, since
	// the vector is one flattened property.
	entity->AssignLocalOrigin(Vector(20, 32, 64));
	SnapshotFrame second;
	second.m_nTick = 101;
	second.m_Entities[entity->EntityIndex()] = Pack(entity);
	// The writer compares against the sender's copy of tick 100, while the reader applies the
	// result to the frame it kept under that tick. The two must hold the same values, as checked
	// above.
	ASSERT_TRUE(Send(&first, second, changes));
	ASSERT_EQ(changes.m_Entities.size(), 1u);
	EXPECT_EQ(changes.m_Entities[0].m_nKind, SNAPSHOT_DELTA);
	EXPECT_EQ(changes.m_Entities[0].m_ChangedProps, std::vector<int>{PropIndex("m_vecOrigin")});
	EXPECT_EQ(m_Reader.GetAcknowledgedTick(), 101);
	EXPECT_EQ(m_Reader.GetNewestFrame()->m_Entities.at(entity->EntityIndex()).m_Values,
		second.m_Entities[entity->EntityIndex()].m_Values);

	// Leaving and freed entities.
	SnapshotFrame third;
	third.m_nTick = 102;
	// The entity is absent from the third frame and also listed as freed; the list is what the
	// frame adds to plain absence, and the change arrives as a delete.
	third.m_FreedIndices.push_back(entity->EntityIndex());
	ASSERT_TRUE(Send(&second, third, changes));
	ASSERT_EQ(changes.m_Entities.size(), 1u);
	EXPECT_EQ(changes.m_Entities[0].m_nKind, SNAPSHOT_DELETE);
	EXPECT_TRUE(m_Reader.GetNewestFrame()->m_Entities.empty());
}

// The reader keeps the newest MAX_FRAMES frames, each with the values it
// was sent with while the frames after it change them (in the memory of
// frames that went); a delta from a frame that went is refused. The changes
// passed to each read are the same, as the client's are.
TEST_F(SnapshotTest, TheNewestFramesKeepTheirOwnValuesAsTheOldestGo)
{
	CBaseEntity *entity = m_Context.Make("info_target");
	const int index = entity->EntityIndex();
	const int kept = CSnapshotReader::MAX_FRAMES;
	// More than twice what the reader keeps, so frames that went are replaced many times over. If
	// it kept 10, 25 would be sent: ticks 100 to 114 go and 115 to 124 stay.
	const int total = kept * 2 + 5;
	std::vector<SnapshotFrame> sent(static_cast<size_t>(total));
	SnapshotChanges changes;
	for (int i = 0; i < total; ++i)
	{
		// A new x for each tick makes the origin differ from the frame before, so each delta
		// carries exactly that property and each kept frame can be told from its neighbours.
		entity->AssignLocalOrigin(Vector(static_cast<float>(i), 0, 0));
		sent[i].m_nTick = 100 + i;
		sent[i].m_Entities[index] = Pack(entity);
		// The first packet has no base and is a full update; each later one is a delta from the
		// frame sent just before it.
		ASSERT_TRUE(Send(i ? &sent[i - 1] : nullptr, sent[i], changes)) << i;
		ASSERT_EQ(changes.m_Entities.size(), 1u) << i;
		EXPECT_EQ(changes.m_Entities[0].m_nKind, i ? SNAPSHOT_DELTA : SNAPSHOT_ENTER) << i;
		if (i > 0)
		{
			EXPECT_EQ(changes.m_Entities[0].m_ChangedProps, std::vector<int>{PropIndex("m_vecOrigin")}) << i;
		}
	}
	for (int i = 0; i < total; ++i)
	{
		const SnapshotFrame *frame = m_Reader.FindFrame(100 + i);
		if (i < total - kept)
		{
			EXPECT_EQ(frame, nullptr) << i;
			continue;
		}
		ASSERT_NE(frame, nullptr) << i;
		// Compared only after the whole run, so a frame whose values were overwritten by a later
		// read would show here.
		EXPECT_EQ(frame->m_Entities.at(index).m_Values, sent[i].m_Entities[index].m_Values) << i;
	}
	EXPECT_EQ(m_Reader.GetAcknowledgedTick(), 100 + total - 1);

	entity->AssignLocalOrigin(Vector(-1, 0, 0));
	SnapshotFrame next;
	next.m_nTick = 100 + total;
	next.m_Entities[index] = Pack(entity);
	{
		CSpewCapture spew;
		// The base is the newest of the frames that went, one step outside what is kept: tick 114
		// if 10 of 25 are kept.
		EXPECT_FALSE(Send(&sent[total - kept - 1], next, changes));
		EXPECT_NE(spew.Text().find("delta from a frame not kept"), std::string::npos);
	}
	// The same frame from the oldest kept base is taken, so the refusal before it cost the reader
	// no frame. Storing it pushes out that very base, whose values must therefore be used before
	// its room is given up; the last check finds it gone.
	EXPECT_TRUE(Send(&sent[total - kept], next, changes));
	EXPECT_EQ(m_Reader.GetNewestFrame()->m_Entities.at(index).m_Values, next.m_Entities[index].m_Values);
	EXPECT_EQ(m_Reader.FindFrame(100 + total - kept), nullptr);
}

// A property whose tables chose its recipients goes to those clients only,
// with or without the shared encoding.
TEST_F(SnapshotTest, APropertyWithChosenRecipientsGoesToThemOnly)
{
	CBaseEntity *entity = m_Context.Make("info_target");
	entity->AssignLocalOrigin(Vector(16, 32, 64));
	SnapshotFrame frame;
	frame.m_nTick = 10;
	// A reference into the frame's own map, so the recipients set below reach the frame that is
	// written.
	SnapshotEntity &packed = frame.m_Entities[entity->EntityIndex()] = Pack(entity);
	const int origin = PropIndex("m_vecOrigin");
	auto recipients = std::make_shared<SnapshotRecipients>();
	SendProxyRecipients onlyThird;
	onlyThird.ClearAllRecipients();
	// Recipients count from zero, so 2 is the third client.
	onlyThird.SetRecipient(2);
	// The list pairs a flattened property index with its recipients; only the origin is restricted
	// here.
	recipients->m_Props.emplace_back(origin, onlyThird);
	packed.m_pRecipients = recipients;

	SnapshotEncodeCache cache;
	// The first pass runs without a cache. In the second, one cache serves the three clients in
	// turn, so bytes encoded for client 0, without the origin, must not be handed to client 2.
	for (SnapshotEncodeCache *shared : {static_cast<SnapshotEncodeCache *>(nullptr), &cache})
	{
		for (int client : {0, 2, -1})
		{
			std::vector<uint8> bytes(4096);
			CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
			ASSERT_TRUE(WriteSnapshot(m_Classes, nullptr, frame, 1, writer, nullptr, shared, client));
			// A fresh reader for each packet: all six carry number 1 and tick 10 and are full
			// updates on their own.
			CSnapshotReader reader(&m_Classes);
			SnapshotChanges changes;
			std::string error;
			ASSERT_TRUE(reader.Read(bytes.data(), (writer.m_iCurBit + 7) / 8, changes, error)) << error;
			ASSERT_EQ(changes.m_Entities.size(), 1u);
			const std::vector<int> &props = changes.m_Entities[0].m_ChangedProps;
			// Client 0 is not among the recipients and must not see the origin. Client 2 is, and
			// -1, which names no single client, gets the property as well.
			EXPECT_EQ(std::find(props.begin(), props.end(), origin) != props.end(), client != 0)
				<< "client " << client;
		}
	}
}

TEST_F(SnapshotTest, StringTablesUserMessagesAndTheCommandRunTravelAroundTheEntities)
{
	SnapshotSections sections;
	sections.m_nLastCommandRun = 123456;
	SnapshotTableUpdate table;
	table.m_nTable = 3;
	table.m_Name = "Materials";
	table.m_nMaxEntries = 1024;
	// The highest index a table of 1024 allows. It is also put before entry 0, so the check shows
	// that entries keep the order they were added in.
	table.m_Entries.push_back(SnapshotTableEntry{1023, "decals/red.vmt", {1, 2, 3}});
	table.m_Entries.push_back(SnapshotTableEntry{0, "", {}});
	sections.m_Tables.push_back(table);
	// 11 bits fill one byte and three bits of the next, which is why the second byte is 0x07: no
	// bit is set beyond the count, and the data compares equal after the trip.
	sections.m_Messages.push_back(SnapshotUserMessage{true, 77, 5, 11, {0xFF, 0x07}});
	// The empty message at its edges: unreliable, no bits, no data, and 255 as type, where 256 is
	// refused below.
	sections.m_Messages.push_back(SnapshotUserMessage{false, 0, 255, 0, {}});
	// An entity message with the highest entity index and class number that are written; 2048 and
	// 4096 are refused below.
	sections.m_Messages.push_back(SnapshotUserMessage{true, 78, 0, 8, {0x01}, true, 2047, 4095});
	// The frame has no entities, so the sections travel even when there is nothing between them.
	SnapshotFrame frame;
	frame.m_nTick = 10;
	std::vector<uint8> bytes(4096);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	ASSERT_TRUE(WriteSnapshot(m_Classes, nullptr, frame, 1, writer, &sections));
	SnapshotChanges changes;
	std::string error;
	ASSERT_TRUE(m_Reader.Read(bytes.data(), (writer.m_iCurBit + 7) / 8, changes, error)) << error;
	EXPECT_EQ(changes.m_nLastCommandRun, 123456);
	ASSERT_EQ(changes.m_Tables.size(), 1u);
	EXPECT_EQ(changes.m_Tables[0].m_nTable, 3);
	EXPECT_EQ(changes.m_Tables[0].m_Name, "Materials");
	EXPECT_EQ(changes.m_Tables[0].m_nMaxEntries, 1024);
	ASSERT_EQ(changes.m_Tables[0].m_Entries.size(), 2u);
	EXPECT_EQ(changes.m_Tables[0].m_Entries[0].m_nIndex, 1023);
	EXPECT_EQ(changes.m_Tables[0].m_Entries[0].m_Text, "decals/red.vmt");
	EXPECT_EQ(changes.m_Tables[0].m_Entries[0].m_UserData, (std::vector<uint8>{1, 2, 3}));
	ASSERT_EQ(changes.m_Messages.size(), 3u);
	EXPECT_TRUE(changes.m_Messages[0].m_bReliable);
	EXPECT_EQ(changes.m_Messages[0].m_nNumber, 77);
	EXPECT_EQ(changes.m_Messages[0].m_nType, 5);
	EXPECT_EQ(changes.m_Messages[0].m_nBits, 11);
	EXPECT_EQ(changes.m_Messages[0].m_Data, (std::vector<uint8>{0xFF, 0x07}));
	EXPECT_FALSE(changes.m_Messages[1].m_bReliable);
	EXPECT_EQ(changes.m_Messages[1].m_nType, 255);
	EXPECT_FALSE(changes.m_Messages[1].m_bEntity);
	EXPECT_TRUE(changes.m_Messages[2].m_bEntity);
	EXPECT_EQ(changes.m_Messages[2].m_nNumber, 78);
	EXPECT_EQ(changes.m_Messages[2].m_nEntityIndex, 2047);
	EXPECT_EQ(changes.m_Messages[2].m_nClassID, 4095);
	EXPECT_EQ(changes.m_Messages[2].m_Data, (std::vector<uint8>{0x01}));

	// What breaks a bound is not written.
	for (auto breaks : {+[](SnapshotSections &s) { s.m_Tables[0].m_Entries[0].m_nIndex = 1024; },
			 +[](SnapshotSections &s) { s.m_Messages[0].m_nType = 256; },
			 +[](SnapshotSections &s) { s.m_Messages[0].m_nBits = 17; },
			 +[](SnapshotSections &s) { s.m_Messages[2].m_nEntityIndex = 2048; },
			 +[](SnapshotSections &s) { s.m_Messages[2].m_nClassID = 4096; },
			 +[](SnapshotSections &s) { s.m_Tables.resize(33); }})
	{
		// Each case spoils a fresh copy, so exactly one bound is broken at a time. For example, 17
		// bits would need three bytes while the message holds two.
		SnapshotSections bad = sections;
		breaks(bad);
		CBitWriter again(bytes.data(), static_cast<int>(bytes.size()));
		EXPECT_FALSE(WriteSnapshot(m_Classes, nullptr, frame, 2, again, &bad));
	}
}

TEST_F(SnapshotTest, TheFirstBadFieldDropsThePacket)
{
	const int originIndex = PropIndex("m_vecOrigin");
	const int simIndex = PropIndex("m_flSimulationTime");
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const int count = static_cast<int>(m_Classes[0].m_Props.size());
	// Each packet is sound up to the field its case is about, so the reason names that field. A
	// tick of 5 with a delta from 5 is a bad tick, because the base is not older than the frame; a
	// delta from 4 passes that check and fails because no frame 4 was kept.
	const struct
	{
		const char *name;
		std::vector<uint8> packet;
		const char *reason;
	} cases[] = {
		{"short header", {1, 2, 3}, "packet ends inside the header"},
		{"bad tick", SnapshotPacket(5, 5, [](CBitWriter &w) { w.WriteVarUInt(0); }), "bad tick"},
		{"command number", SnapshotPacket(5, -1, [](CBitWriter &w) { w.WriteVarUInt(0); }, false, -3), "bad command number"},
		{"unknown delta", SnapshotPacket(5, 4, [](CBitWriter &w) { w.WriteVarUInt(0); }), "delta from a frame not kept"},
		{"too many", SnapshotPacket(5, -1, [](CBitWriter &w) { w.WriteVarUInt(5000); }), "bad record count"},
		{"index", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 w.WriteVarUInt(1);
			 // Stands for entity 2048, one past the highest index.
			 w.WriteVarUInt(2049);
			 w.WriteUBits(SNAPSHOT_ENTER, 2);
		 }),
			"entity index out of range"},
		{"class", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 // Only class 0 is in the table, so 9 names none.
			 EnterRecord(w, 9);
		 }),
			"bad class"},
		{"property", SnapshotPacket(5, -1, [count](CBitWriter &w) {
			 EnterRecord(w, 0);
			 // Property numbers are also written one above the index, so count + 1 stands for
			 // index count, the first past the end.
			 w.WriteVarUInt(static_cast<uint32>(count + 1));
		 }),
			"property index out of range"},
		{"float", SnapshotPacket(5, -1, [originIndex, nan](CBitWriter &w) {
			 EnterRecord(w, 0);
			 w.WriteVarUInt(static_cast<uint32>(originIndex + 1));
			 for (int i = 0; i < 3; i++)
				 w.WriteFloat(nan);
		 }),
			"float not finite"},
		{"change of nothing", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 // The record asks for a change to entity 2 in a packet without a base, so there are
			 // no values to change.
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(3);
			 w.WriteUBits(SNAPSHOT_DELTA, 2);
		 }),
			"change of an entity the client lacks"},
		{"truncated value", SnapshotPacket(5, -1, [simIndex](CBitWriter &w) {
			 EnterRecord(w, 0);
			 // The property is named and the packet stops where its value should begin.
			 w.WriteVarUInt(static_cast<uint32>(simIndex + 1));
		 }),
			"packet ends inside a value"},
		{"tables", SnapshotPacket(5, -1, [](CBitWriter &w) { w.WriteVarUInt(33); }, true), "bad string table count"},
		{"table entry", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 // One table, number 0, with a one-letter name, room for two entries and one entry
			 // sent. That entry's index is 2, while 0 and 1 are the valid ones.
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(1);
			 w.WriteByte('t');
			 w.WriteVarUInt(2);
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(2);
		 }, true),
			"bad string table entry"},
		{"user data", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 // A sound entry 0 with empty text in a nameless table, which then announces 100 bytes
			 // of user data that do not follow.
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(100);
		 }, true),
			"packet ends inside a string table"},
		{"message", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 // No records and one message, neither reliable nor for an entity. Its type of 300 is
			 // above 255.
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(1);
			 w.WriteOneBit(0);
			 w.WriteOneBit(0);
			 w.WriteVarUInt(300);
			 w.WriteVarUInt(8);
		 }),
			"bad user message"},
		{"entity message", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(1);
			 w.WriteOneBit(0);
			 // This bit marks an entity message, so an entity index and a class come where the
			 // type would. The index 2048 is one too high.
			 w.WriteOneBit(1);
			 w.WriteVarUInt(2048);
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(8);
		 }),
			"bad entity message"},
		{"message bits", SnapshotPacket(5, -1, [](CBitWriter &w) {
			 w.WriteVarUInt(0);
			 w.WriteVarUInt(1);
			 w.WriteOneBit(1);
			 // A reliable message carries its number after the first bit; the unreliable ones
			 // above go straight on to the entity bit.
			 w.WriteVarUInt(4);
			 w.WriteOneBit(0);
			 w.WriteVarUInt(3);
			 // Announces 2000 bits, which is 250 bytes, with nothing behind it.
			 w.WriteVarUInt(2000);
		 }),
			"packet ends inside a user message"},
	};
	for (const auto &c : cases)
	{
		// A new capture for each case, so the text of one drop cannot satisfy the check of the
		// next.
		CSpewCapture spew;
		SnapshotChanges changes;
		std::string error;
		EXPECT_FALSE(m_Reader.Read(c.packet.data(), static_cast<int>(c.packet.size()), changes, error)) << c.name;
		EXPECT_EQ(error, c.reason) << c.name;
		EXPECT_TRUE(spew.Contains(std::string("Dropped snapshot ")) && spew.Contains(c.reason)) << c.name;
		// One reader takes the whole list and no good packet comes before, so a newest frame here
		// would mean that a refused packet was stored.
		EXPECT_EQ(m_Reader.GetNewestFrame(), nullptr) << c.name;
	}
}

TEST_F(SnapshotTest, TempEntitiesTravelLastAndABadOneDropsThePacket)
{
	SnapshotSections sections;
	sections.m_Events.push_back(SnapshotGameEvent{3, 8, {0x5A}});
	// The highest delay, and 13 bits: a full byte and five bits, hence 0x1F.
	sections.m_TempEntities.push_back(SnapshotTempEntity{0, 255, 13, {0xFF, 0x1F}});
	sections.m_TempEntities.push_back(SnapshotTempEntity{0, 0, 0, {}});
	SnapshotFrame frame;
	frame.m_nTick = 10;
	std::vector<uint8> bytes(4096);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	ASSERT_TRUE(WriteSnapshot(m_Classes, nullptr, frame, 1, writer, &sections));
	SnapshotChanges changes;
	std::string error;
	ASSERT_TRUE(m_Reader.Read(bytes.data(), (writer.m_iCurBit + 7) / 8, changes, error)) << error;
	ASSERT_EQ(changes.m_Events.size(), 1u);
	EXPECT_EQ(changes.m_Events[0].m_Data, (std::vector<uint8>{0x5A}));
	ASSERT_EQ(changes.m_TempEntities.size(), 2u);
	EXPECT_EQ(changes.m_TempEntities[0].m_nClassID, 0);
	EXPECT_EQ(changes.m_TempEntities[0].m_nDelay, 255);
	EXPECT_EQ(changes.m_TempEntities[0].m_nBits, 13);
	EXPECT_EQ(changes.m_TempEntities[0].m_Data, (std::vector<uint8>{0xFF, 0x1F}));
	EXPECT_EQ(changes.m_TempEntities[1].m_nBits, 0);
	EXPECT_TRUE(changes.m_TempEntities[1].m_Data.empty());

	// What breaks a bound is not written.
	for (auto breaks : {+[](SnapshotSections &s) { s.m_TempEntities[0].m_nClassID = 4096; },
			 +[](SnapshotSections &s) { s.m_TempEntities[0].m_nDelay = 256; },
			 +[](SnapshotSections &s) { s.m_TempEntities[0].m_nBits = 17; },
			 +[](SnapshotSections &s) {
				 s.m_TempEntities[0].m_nBits = 16385;
				 // 16384 bits fill 2048 bytes, so one bit more needs 2049. The data grows along
				 // with the count, which leaves the size limit as the only thing broken.
				 s.m_TempEntities[0].m_Data.resize(2049);
			 },
			 +[](SnapshotSections &s) { s.m_TempEntities.resize(256); }})
	{
		SnapshotSections bad = sections;
		breaks(bad);
		CBitWriter again(bytes.data(), static_cast<int>(bytes.size()));
		EXPECT_FALSE(WriteSnapshot(m_Classes, nullptr, frame, 2, again, &bad));
	}

	// Read by hand after no records, messages or game events: the first bad
	// field of the section drops the packet.
	auto section = [](auto body) {
		// Full updates for tick 20, so no case depends on the frame with tick 10 that the reader
		// already holds.
		return SnapshotPacket(20, -1, [body](CBitWriter &w) {
			w.WriteVarUInt(0);
			w.WriteVarUInt(0);
			w.WriteVarUInt(0);
			body(w);
		});
	};
	const struct
	{
		const char *name;
		std::vector<uint8> packet;
		const char *reason;
	} cases[] = {
		{"count", section([](CBitWriter &w) { w.WriteVarUInt(256); }), "bad temp entity count"},
		{"missing", section([](CBitWriter &) {}), "bad temp entity count"},
		{"class beyond the level's", section([](CBitWriter &w) {
			 w.WriteVarUInt(1);
			 // Class 1 in a table that holds only class 0.
			 w.WriteVarUInt(1);
			 w.WriteUBits(0, 8);
			 w.WriteVarUInt(0);
		 }),
			"bad temp entity"},
		{"bits", section([](CBitWriter &w) {
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(0);
			 w.WriteUBits(0, 8);
			 w.WriteVarUInt(16385);
		 }),
			"bad temp entity"},
		{"short", section([](CBitWriter &w) {
			 w.WriteVarUInt(1);
			 w.WriteVarUInt(0);
			 w.WriteUBits(7, 8);
			 // The count is within the limit, but none of the 2000 bits follow, so the packet's
			 // end is what stops the read.
			 w.WriteVarUInt(2000);
		 }),
			"packet ends inside a temp entity"},
	};
	for (const auto &c : cases)
	{
		CSpewCapture spew;
		SnapshotChanges dropped;
		EXPECT_FALSE(m_Reader.Read(c.packet.data(), static_cast<int>(c.packet.size()), dropped, error)) << c.name;
		EXPECT_EQ(error, c.reason) << c.name;
		// The number is the 7 that SnapshotPacket writes into the header.
		EXPECT_TRUE(spew.Contains("Dropped snapshot 7: " + std::string(c.reason))) << c.name;
		EXPECT_TRUE(dropped.m_TempEntities.empty()) << c.name;
	}
	// The same section whole is taken.
	const std::vector<uint8> good = section([](CBitWriter &w) {
		w.WriteVarUInt(1);
		w.WriteVarUInt(0);
		w.WriteUBits(7, 8);
		w.WriteVarUInt(3);
		// The value 5 in three bits comes back as one byte, 0x05, its upper bits zero.
		w.WriteUBits(5, 3);
	});
	// This packet has the same number and tick as the refused ones, so those left no mark that
	// would turn it away. The changes still hold two temp entities from the first read; finding
	// one shows that a read replaces them.
	ASSERT_TRUE(m_Reader.Read(good.data(), static_cast<int>(good.size()), changes, error)) << error;
	ASSERT_EQ(changes.m_TempEntities.size(), 1u);
	EXPECT_EQ(changes.m_TempEntities[0].m_nDelay, 7);
	EXPECT_EQ(changes.m_TempEntities[0].m_Data, (std::vector<uint8>{5}));
}

namespace
{
// Entities of a large and of a small class change in turns, a class for 80
// ticks at a time, so that for the first ticks of each turn the only spare
// value sets are the other class's. A set lent across classes keeps no more
// than twice the room its class needs: the small class's entities do not
// keep the large class's room (before, every set grew in time to the
// largest class's size), every frame still holds the values it was sent,
// and once the sets of the class that moves come back, reading allocates
// nothing.
TEST_F(SnapshotTest, SpareValueSetsLentAcrossClassesKeepTheRoomTheirClassNeeds)
{
	CBaseEntity *source = m_Context.Make("info_target");
	const SnapshotEntity packed = Pack(source);
	const int origin = PropIndex("m_vecOrigin");
	ASSERT_GE(origin, 0);
	SnapshotClass small;
	small.m_Name = "CSmall";
	small.m_Props = {m_Classes[0].m_Props[static_cast<size_t>(origin)]};
	small.m_Baseline.resize(1);
	// The class joins after the reader was built and is found because the reader goes through the
	// pointer to the same vector.
	m_Classes.push_back(small);
	const size_t largeSize = m_Classes[0].m_Props.size();
	// The check at the end allows a small set room for two values. The large class must be clearly
	// above that, or a large set lent to a small entity would go unnoticed.
	ASSERT_GT(largeSize, 4u);

	// 480 ticks in all. A turn must be longer than MAX_FRAMES + 2 ticks, or no tick would count as
	// late in its turn and the allocation check would pass without measuring.
	constexpr int kPerClass = 8, kTurn = 80, kTurns = 6;
	// The frame follows from tick and turn alone, so the check at the end can build again what was
	// sent without keeping all the frames.
	auto make = [&](int tick, int turn) {
		SnapshotFrame frame;
		frame.m_nTick = tick;
		// Sixteen entities at indices 1 to 16: the first eight large, the rest small.
		for (int i = 0; i < 2 * kPerClass; ++i)
		{
			const bool large = i < kPerClass;
			SnapshotEntity &entity = frame.m_Entities[i + 1];
			entity.m_nSerial = 1;
			entity.m_nClass = large ? 0 : 1;
			// The class whose turn it is moves with the tick; the other
			// stays where its last turn left it.
			const int lastMove = (turn % 2 == (large ? 0 : 1)) ? tick : turn * kTurn - 1;
			// Starts from the packed origin and replaces x only. At tick 85, in turn 1, the small
			// entities use 85 and the large ones 79, the last tick of turn 0; in turn 0 the small
			// ones get -1, raised to 0. Adding i tells the entities apart.
			NetPropValue where = packed.m_Values[static_cast<size_t>(origin)];
			where.m_Float[0] = static_cast<float>(std::max(lastMove, 0) + i);
			if (large)
			{
				entity.m_Values = packed.m_Values.Get();
				entity.m_Values[static_cast<size_t>(origin)] = where;
			}
			else
				entity.m_Values = std::vector<NetPropValue>{where};
		}
		return frame;
	};
	SnapshotChanges changes;
	SnapshotFrame previous;
	std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
	std::string error;
	int steadyAllocations = 0;
	for (int tick = 0; tick < kTurn * kTurns; ++tick)
	{
		SnapshotFrame frame = make(tick, tick / kTurn);
		// Writes directly and not through Send, which makes a buffer and an error string of its
		// own each time; those would be counted as the reader's allocations.
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		ASSERT_TRUE(WriteSnapshot(m_Classes, tick ? &previous : nullptr, frame, tick + 1, writer));
		// Started after the packet is written, so it covers the read alone.
		CAllocationCounter counter;
		ASSERT_TRUE(m_Reader.Read(bytes.data(), (writer.m_iCurBit + 7) / 8, changes, error)) << tick << error;
		// Late in a turn the frames that go let go of the sets of the class
		// that moves: reading then allocates nothing.
		if (tick % kTurn >= CSnapshotReader::MAX_FRAMES + 2)
			steadyAllocations += counter.Count();
		previous = std::move(frame);
	}
	EXPECT_EQ(steadyAllocations, 0);

	size_t smallSets = 0, roomySets = 0;
	// Just the last MAX_FRAMES ticks, since the reader has let the earlier frames go.
	for (int tick = kTurn * kTurns - CSnapshotReader::MAX_FRAMES; tick < kTurn * kTurns; ++tick)
	{
		const SnapshotFrame *frame = m_Reader.FindFrame(tick);
		ASSERT_NE(frame, nullptr) << tick;
		const SnapshotFrame sent = make(tick, tick / kTurn);
		for (const auto &[index, entity] : frame->m_Entities)
		{
			ASSERT_TRUE(entity.m_Values.Shared()) << tick << " " << index;
			const size_t size = entity.m_nClass == 0 ? largeSize : 1;
			EXPECT_EQ(entity.m_Values.Get(), sent.m_Entities.at(index).m_Values.Get()) << tick << " " << index;
			// Adds one for a set with too much room: a small entity may have room for two values
			// at most, a large one for twice its property count.
			roomySets += entity.m_Values.Shared()->capacity() > 2 * size;
			smallSets += entity.m_nClass == 1;
		}
	}
	// Eight small entities in each kept frame. Without this count, finding no roomy sets could
	// also mean that no small set was looked at.
	EXPECT_EQ(smallSets, static_cast<size_t>(kPerClass * CSnapshotReader::MAX_FRAMES));
	EXPECT_EQ(roomySets, 0u) << "value sets with more than twice the room of their class's values";
}
} // namespace
