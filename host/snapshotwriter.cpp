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
	for (const auto &[index, entity] : to.m_Entities)
	{
		const SnapshotEntity *old = nullptr;
		if (from)
		{
			auto found = from->m_Entities.find(index);
			if (found != from->m_Entities.end() && found->second.m_nSerial == entity.m_nSerial &&
				found->second.m_nClass == entity.m_nClass)
				old = &found->second;
		}
		// Unchanged since the frame the client has: nothing to send.
		if (old && entity.m_nChangeTick >= 0 && entity.m_nChangeTick <= from->m_nTick)
			continue;
		if (old && old->m_Values == entity.m_Values)
			continue;
		records.push_back(Record{index, old ? SNAPSHOT_DELTA : SNAPSHOT_ENTER, &entity, old});
	}
	if (from)
	{
		for (const auto &[index, entity] : from->m_Entities)
		{
			if (to.m_Entities.count(index))
				continue;
			const bool freed =
				std::find(to.m_FreedIndices.begin(), to.m_FreedIndices.end(), index) != to.m_FreedIndices.end();
			records.push_back(Record{index, freed ? SNAPSHOT_DELETE : SNAPSHOT_LEAVE, nullptr, nullptr});
		}
	}
	std::sort(records.begin(), records.end(), [](const Record &a, const Record &b) { return a.m_nIndex < b.m_nIndex; });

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
			WriteChangedProps(cls, cls.m_Baseline, record.m_pEntity->m_Values, writer);
		}
		else if (record.m_nKind == SNAPSHOT_DELTA)
		{
			const SnapshotClass &cls = classes[static_cast<size_t>(record.m_pEntity->m_nClass)];
			WriteChangedProps(cls, record.m_pOld->m_Values, record.m_pEntity->m_Values, writer);
		}
	}
	return !writer.IsOverflowed() && (writer.m_iCurBit + 7) / 8 <= SNAPSHOT_MAX_BYTES;
}
