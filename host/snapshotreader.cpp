/*
 * Decodes a snapshot packet into a full frame of entities and a list of what changed. Read checks
 * the header, copies the entities of the kept frame the packet was built on, applies the records
 * to that copy and hands property lists to ReadProps. The new frame joins m_Frames only after
 * every record has been applied, so a dropped packet leaves the kept frames as they were and later
 * deltas start from complete ones.
 */
#include "host/snapshotreader.h"

#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

const SnapshotFrame *CSnapshotReader::FindFrame(int tick) const
{
	for (const SnapshotFrame &frame : m_Frames)
	{
		if (frame.m_nTick == tick)
			return &frame;
	}
	return nullptr;
}

bool CSnapshotReader::ReadProps(CBitReader &reader, const SnapshotClass &cls, std::vector<NetPropValue> &values,
	std::vector<int> &changed, const char **error) const
{
	// Starting at -1 makes a gap of 1 mean property 0, which leaves gap 0 free to end the list.
	int index = -1;
	for (;;)
	{
		const uint32 gap = reader.ReadVarUInt();
		if (reader.IsOverflowed())
		{
			*error = "packet ends inside the properties";
			return false;
		}
		if (gap == 0)
			return true;
		// The gap is compared unsigned first, so a huge one cannot turn negative in the cast. With
		// 10 properties and index 7, a gap of 2 gives 9 and passes, while 3 gives 10 and fails.
		if (gap > cls.m_Props.size() || index + static_cast<int>(gap) >= static_cast<int>(cls.m_Props.size()))
		{
			*error = "property index out of range";
			return false;
		}
		index += static_cast<int>(gap);
		// A false return has to come with a message in error, since Read decides by the message
		// alone whether the packet failed.
		if (!SendTables::ReadValue(*cls.m_Props[static_cast<size_t>(index)].m_pProp, reader,
				values[static_cast<size_t>(index)], error))
			return false;
		changed.push_back(index);
	}
}

bool CSnapshotReader::Read(const void *data, int bytes, SnapshotChanges &changes, std::string &error)
{
	const char *reason = nullptr;
	changes = SnapshotChanges();
	CBitReader reader(data, bytes < 0 ? 0 : bytes);
	SnapshotFrame frame;
	// Runs once, so that a break reaches the failure handling below. A break inside the record
	// loop leaves only that loop, which is why the result is judged by reason.
	do
	{
		if (bytes < 0 || bytes > SNAPSHOT_MAX_BYTES)
		{
			reason = "packet too large";
			break;
		}
		changes.m_nSequence = reader.ReadLong();
		changes.m_nTick = reader.ReadLong();
		changes.m_nDeltaFromTick = reader.ReadLong();
		if (reader.IsOverflowed())
		{
			reason = "packet ends inside the header";
			break;
		}
		// A base tick of -1 means the packet stands alone; any other base must be older than the
		// packet's own tick.
		if (changes.m_nTick < 0 || changes.m_nDeltaFromTick < -1 || changes.m_nDeltaFromTick >= changes.m_nTick)
		{
			reason = "bad tick";
			break;
		}
		if (changes.m_nDeltaFromTick >= 0)
		{
			const SnapshotFrame *base = FindFrame(changes.m_nDeltaFromTick);
			if (!base)
			{
				reason = "delta from a frame not kept";
				break;
			}
			frame.m_Entities = base->m_Entities;
		}
		frame.m_nTick = changes.m_nTick;
		const uint32 count = reader.ReadVarUInt();
		if (reader.IsOverflowed() || count > SNAPSHOT_MAX_ENTITIES)
		{
			reason = "bad record count";
			break;
		}
		int index = -1;
		for (uint32 r = 0; r < count && !reason; r++)
		{
			const uint32 gap = reader.ReadVarUInt();
			const int kind = static_cast<int>(reader.ReadUBits(2));
			if (reader.IsOverflowed())
			{
				reason = "packet ends inside a record";
				break;
			}
			// Refusing gap 0 keeps the indices rising, so an entity has at most one record in a
			// packet.
			if (gap == 0 || gap > SNAPSHOT_MAX_ENTITIES || index + static_cast<int>(gap) >= SNAPSHOT_MAX_ENTITIES)
			{
				reason = "entity index out of range";
				break;
			}
			index += static_cast<int>(gap);
			SnapshotChanges::Entity change{index, kind, {}};
			if (kind == SNAPSHOT_ENTER)
			{
				const uint32 classIndex = reader.ReadVarUInt();
				const int serial = static_cast<int>(reader.ReadUBits(SNAPSHOT_SERIAL_BITS));
				if (reader.IsOverflowed() || classIndex >= m_pClasses->size())
				{
					reason = "bad class";
					break;
				}
				const SnapshotClass &cls = (*m_pClasses)[classIndex];
				SnapshotEntity entity;
				entity.m_nSerial = serial;
				entity.m_nClass = static_cast<int>(classIndex);
				// Properties not sent keep their baseline value. The resize gives each index that
				// ReadProps accepts a slot to write to.
				entity.m_Values = cls.m_Baseline;
				entity.m_Values.resize(cls.m_Props.size());
				if (!ReadProps(reader, cls, entity.m_Values.Mutable(), change.m_ChangedProps, &reason))
					break;
				frame.m_Entities[index] = std::move(entity);
			}
			else if (kind == SNAPSHOT_DELTA)
			{
				auto found = frame.m_Entities.find(index);
				if (found == frame.m_Entities.end())
				{
					reason = "change of an entity the client lacks";
					break;
				}
				const SnapshotClass &cls = (*m_pClasses)[static_cast<size_t>(found->second.m_nClass)];
				if (!ReadProps(reader, cls, found->second.m_Values.Mutable(), change.m_ChangedProps, &reason))
					break;
			}
			else
			{
				if (!frame.m_Entities.erase(index))
				{
					reason = "removal of an entity the client lacks";
					break;
				}
				if (kind == SNAPSHOT_DELETE)
					frame.m_FreedIndices.push_back(index);
			}
			changes.m_Entities.push_back(std::move(change));
		}
	} while (false);

	if (reason)
	{
		error = reason;
		++m_nDropped;
		// Must come before the reset below, which wipes the sequence number.
		Msg("Dropped snapshot %d: %s\n", changes.m_nSequence, reason);
		changes = SnapshotChanges();
		return false;
	}
	m_Frames.push_back(std::move(frame));
	if (m_Frames.size() > MAX_FRAMES)
		m_Frames.pop_front();
	return true;
}
