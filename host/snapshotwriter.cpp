/*
 * Encodes the difference between two frames as a bit stream: header, table updates, entity
 * records, user messages. WriteSnapshot walks both entity maps to build a list of records, then
 * writes their count and contents, with indices and property numbers sent as gaps from the one
 * before. EncodeSnapshot supplies a buffer of the largest allowed size and trims it to what was
 * used. After a false return the writer may hold part of a packet, which must be thrown away.
 */
#include "host/snapshotwriter.h"

#include <algorithm>

#include "tier1/bitbuf.h"

namespace
{
// The properties of values that differ from the reference values.
void WriteChangedProps(const SnapshotClass &cls, const std::vector<NetPropValue> &reference,
	const std::vector<NetPropValue> &values, CBitWriter &writer)
{
	// Gaps count from -1, so changed properties 0 and 3 are written as 1 and 3, followed by the
	// closing 0.
	int last = -1;
	for (size_t i = 0; i < values.size() && i < cls.m_Props.size(); i++)
	{
		// A value beyond the end of the reference counts as changed and is sent.
		if (i < reference.size() && reference[i] == values[i])
			continue;
		writer.WriteVarUInt(static_cast<uint32>(static_cast<int>(i) - last));
		SendTables::WriteValue(*cls.m_Props[i].m_pProp, values[i], writer);
		last = static_cast<int>(i);
	}
	// No real gap can be 0, because i is always greater than last.
	writer.WriteVarUInt(0);
}

void WriteText(const std::string &text, CBitWriter &writer)
{
	writer.WriteVarUInt(static_cast<uint32>(text.size()));
	writer.WriteBytes(text.data(), static_cast<int>(text.size()));
}

bool WriteTables(const std::vector<SnapshotTableUpdate> &tables, CBitWriter &writer)
{
	if (tables.size() > static_cast<size_t>(SNAPSHOT_MAX_TABLES))
		return false;
	writer.WriteVarUInt(static_cast<uint32>(tables.size()));
	for (const SnapshotTableUpdate &table : tables)
	{
		// The limits are checked before the casts to unsigned below, where a negative number would
		// become a huge one.
		if (table.m_nTable < 0 || table.m_nTable >= SNAPSHOT_MAX_TABLES ||
			table.m_Name.size() > static_cast<size_t>(SNAPSHOT_MAX_TABLE_NAME) || table.m_nMaxEntries < 1 ||
			table.m_nMaxEntries > SNAPSHOT_MAX_TABLE_ENTRIES ||
			table.m_Entries.size() > static_cast<size_t>(table.m_nMaxEntries))
			return false;
		writer.WriteVarUInt(static_cast<uint32>(table.m_nTable));
		WriteText(table.m_Name, writer);
		writer.WriteVarUInt(static_cast<uint32>(table.m_nMaxEntries));
		writer.WriteVarUInt(static_cast<uint32>(table.m_Entries.size()));
		for (const SnapshotTableEntry &entry : table.m_Entries)
		{
			if (entry.m_nIndex < 0 || entry.m_nIndex >= table.m_nMaxEntries ||
				entry.m_Text.size() > static_cast<size_t>(SNAPSHOT_MAX_TABLE_TEXT) ||
				entry.m_UserData.size() > static_cast<size_t>(SNAPSHOT_MAX_USER_DATA))
				return false;
			writer.WriteVarUInt(static_cast<uint32>(entry.m_nIndex));
			WriteText(entry.m_Text, writer);
			writer.WriteVarUInt(static_cast<uint32>(entry.m_UserData.size()));
			writer.WriteBytes(entry.m_UserData.data(), static_cast<int>(entry.m_UserData.size()));
		}
	}
	return true;
}

bool WriteMessages(const std::vector<SnapshotUserMessage> &messages, CBitWriter &writer)
{
	if (messages.size() > static_cast<size_t>(SNAPSHOT_MAX_MESSAGES))
		return false;
	writer.WriteVarUInt(static_cast<uint32>(messages.size()));
	for (const SnapshotUserMessage &message : messages)
	{
		// The data must hold at least the bits announced: 9 bits need two bytes, as one byte gives
		// 8, which is less than 9.
		if (message.m_nType < 0 || message.m_nType > SNAPSHOT_MAX_MESSAGE_TYPE || message.m_nBits < 0 ||
			message.m_nBits > SNAPSHOT_MAX_MESSAGE_BITS || message.m_Data.size() * 8 < static_cast<size_t>(message.m_nBits))
			return false;
		writer.WriteOneBit(message.m_bReliable ? 1 : 0);
		// The number is written only for reliable messages; the bit before it tells whether it
		// follows.
		if (message.m_bReliable)
			writer.WriteVarUInt(static_cast<uint32>(message.m_nNumber));
		writer.WriteVarUInt(static_cast<uint32>(message.m_nType));
		writer.WriteVarUInt(static_cast<uint32>(message.m_nBits));
		writer.WriteBits(message.m_Data.data(), message.m_nBits);
	}
	return true;
}

void WriteRecordHead(int index, int &lastIndex, int kind, CBitWriter &writer)
{
	// Callers must pass rising indices and start lastIndex at -1. Entities 0 and 4 then give gaps
	// 1 and 4.
	writer.WriteVarUInt(static_cast<uint32>(index - lastIndex));
	writer.WriteUBits(static_cast<uint32>(kind), 2);
	lastIndex = index;
}
} // namespace

bool WriteSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from, const SnapshotFrame &to,
	int sequence, CBitWriter &writer, const SnapshotSections *sections)
{
	// Stands in when no sections are passed, so the table and message counts are still written, as
	// zeros.
	static const SnapshotSections s_NoSections;
	if (!sections)
		sections = &s_NoSections;
	writer.WriteLong(sequence);
	writer.WriteLong(to.m_nTick);
	// -1 marks a packet that needs no earlier frame.
	writer.WriteLong(from ? from->m_nTick : -1);
	if (!WriteTables(sections->m_Tables, writer))
		return false;

	// The records, in index order: what `to` holds, and what left `from`.
	struct Record
	{
		int m_nIndex;
		int m_nKind;
		// Null for an entity that left. Both pointers refer into the two frames, which must stay
		// unchanged until the records are written.
		const SnapshotEntity *m_pEntity;
		// Set only for a delta, where it supplies the reference values.
		const SnapshotEntity *m_pOld;
	};
	// Collected before writing because the count goes ahead of the records and unchanged entities
	// yield none.
	std::vector<Record> records;
	// Both frames are ordered by index: one walk over the two finds what
	// stayed, entered and left.
	static const std::map<int, SnapshotEntity> s_NoEntities;
	const std::map<int, SnapshotEntity> &old = from ? from->m_Entities : s_NoEntities;
	auto oldIt = old.begin();
	// With old indices 1, 2, 5 and new ones 2, 3, 5, the walk finds that 1 left, compares 2, lets
	// 3 enter and compares 5.
	for (auto toIt = to.m_Entities.begin(); toIt != to.m_Entities.end() || oldIt != old.end();)
	{
		if (toIt == to.m_Entities.end() || (oldIt != old.end() && oldIt->first < toIt->first))
		{
			const int index = oldIt->first;
			// An index listed as freed is sent as a deletion, any other missing one as having
			// left.
			const bool freed =
				std::find(to.m_FreedIndices.begin(), to.m_FreedIndices.end(), index) != to.m_FreedIndices.end();
			records.push_back(Record{index, freed ? SNAPSHOT_DELETE : SNAPSHOT_LEAVE, nullptr, nullptr});
			++oldIt;
			continue;
		}
		const int index = toIt->first;
		const SnapshotEntity &entity = toIt->second;
		const SnapshotEntity *previous = nullptr;
		if (oldIt != old.end() && oldIt->first == index)
		{
			// The same index with another serial or class is a different entity. Previous then
			// stays null and the newcomer is sent as an enter, with no removal record before it.
			if (oldIt->second.m_nSerial == entity.m_nSerial && oldIt->second.m_nClass == entity.m_nClass)
				previous = &oldIt->second;
			++oldIt;
		}
		// Both iterators have moved on by here, so the continues below cannot stall the loop.
		++toIt;
		// Unchanged since the frame the client has: nothing to send.
		if (previous && entity.m_nChangeTick >= 0 && entity.m_nChangeTick <= from->m_nTick)
			continue;
		// Reached when the change tick is negative or later than the old frame's tick; equal
		// values still need no record.
		if (previous && previous->m_Values == entity.m_Values)
			continue;
		records.push_back(Record{index, previous ? SNAPSHOT_DELTA : SNAPSHOT_ENTER, &entity, previous});
	}

	writer.WriteVarUInt(static_cast<uint32>(records.size()));
	int lastIndex = -1;
	for (const Record &record : records)
	{
		WriteRecordHead(record.m_nIndex, lastIndex, record.m_nKind, writer);
		if (record.m_nKind == SNAPSHOT_ENTER)
		{
			// The entity's m_nClass must be a valid position in classes.
			const SnapshotClass &cls = classes[static_cast<size_t>(record.m_pEntity->m_nClass)];
			writer.WriteVarUInt(static_cast<uint32>(record.m_pEntity->m_nClass));
			writer.WriteUBits(static_cast<uint32>(record.m_pEntity->m_nSerial), SNAPSHOT_SERIAL_BITS);
			WriteChangedProps(cls, cls.m_Baseline, record.m_pEntity->m_Values.Get(), writer);
		}
		else if (record.m_nKind == SNAPSHOT_DELTA)
		{
			const SnapshotClass &cls = classes[static_cast<size_t>(record.m_pEntity->m_nClass)];
			WriteChangedProps(cls, record.m_pOld->m_Values.Get(), record.m_pEntity->m_Values.Get(), writer);
		}
	}
	if (!WriteMessages(sections->m_Messages, writer))
		return false;
	// Bits are rounded up to whole bytes: 17 bits give (17 + 7) / 8 = 3.
	return !writer.IsOverflowed() && (writer.m_iCurBit + 7) / 8 <= SNAPSHOT_MAX_BYTES;
}

std::vector<uint8> EncodeSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from,
	const SnapshotFrame &to, int sequence, const SnapshotSections *sections)
{
	std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	// An empty vector tells the caller that the snapshot could not be encoded, be it for a bad
	// section or for its size.
	if (!WriteSnapshot(classes, from, to, sequence, writer, sections))
		return {};
	bytes.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	return bytes;
}
