#include "host/snapshotwriter.h"

#include <algorithm>

#include "tier1/bitbuf.h"

namespace
{
// The properties of values that differ from the reference values.
void WriteChangedProps(const SnapshotClass &cls, const std::vector<NetPropValue> &reference,
	const std::vector<NetPropValue> &values, CBitWriter &writer)
{
	int last = -1;
	for (size_t i = 0; i < values.size() && i < cls.m_Props.size(); i++)
	{
		if (i < reference.size() && reference[i] == values[i])
			continue;
		writer.WriteVarUInt(static_cast<uint32>(static_cast<int>(i) - last));
		SendTables::WriteValue(*cls.m_Props[i].m_pProp, values[i], writer);
		last = static_cast<int>(i);
	}
	writer.WriteVarUInt(0);
}

void WriteRecordHead(int index, int &lastIndex, int kind, CBitWriter &writer)
{
	writer.WriteVarUInt(static_cast<uint32>(index - lastIndex));
	writer.WriteUBits(static_cast<uint32>(kind), 2);
	lastIndex = index;
}
} // namespace

bool WriteSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from, const SnapshotFrame &to,
	int sequence, CBitWriter &writer)
{
	writer.WriteLong(sequence);
	writer.WriteLong(to.m_nTick);
	writer.WriteLong(from ? from->m_nTick : -1);

	// The records, in index order: what `to` holds, and what left `from`.
	struct Record
	{
		int m_nIndex;
		int m_nKind;
		const SnapshotEntity *m_pEntity;
		const SnapshotEntity *m_pOld;
	};
	std::vector<Record> records;
	// Both frames are ordered by index: one walk over the two finds what
	// stayed, entered and left.
	static const std::map<int, SnapshotEntity> s_NoEntities;
	const std::map<int, SnapshotEntity> &old = from ? from->m_Entities : s_NoEntities;
	auto oldIt = old.begin();
	for (auto toIt = to.m_Entities.begin(); toIt != to.m_Entities.end() || oldIt != old.end();)
	{
		if (toIt == to.m_Entities.end() || (oldIt != old.end() && oldIt->first < toIt->first))
		{
			const int index = oldIt->first;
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
			if (oldIt->second.m_nSerial == entity.m_nSerial && oldIt->second.m_nClass == entity.m_nClass)
				previous = &oldIt->second;
			++oldIt;
		}
		++toIt;
		// Unchanged since the frame the client has: nothing to send.
		if (previous && entity.m_nChangeTick >= 0 && entity.m_nChangeTick <= from->m_nTick)
			continue;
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
	return !writer.IsOverflowed() && (writer.m_iCurBit + 7) / 8 <= SNAPSHOT_MAX_BYTES;
}
