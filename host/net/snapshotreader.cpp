/*
 * Decodes one snapshot packet at a time into a full frame and a list of what changed, and keeps
 * the newest frames in a ring so that later packets can be deltas from them. Read drives it all:
 * header, base frame, tables with their baselines, entity records, messages, events and temp
 * entities, in the order they lie in the bit stream, so a reader helper that took one bit too many
 * would spoil all that follows. The new frame and the baselines stay in locals until the last
 * field has passed, and only then join the kept state. Frames share unchanged value sets, so a set
 * is written only through OwnValues. Value sets, map nodes and changed-property lists that go out
 * of use are kept as spares for later packets.
 */
#include "host/net/snapshotreader.h"

#include <cstdlib>

#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

const SnapshotFrame *CSnapshotReader::FindFrame(int tick) const
{
	for (size_t i = 0; i < m_nFrameCount; ++i)
	{
		// Position i counts from the oldest frame, not from slot 0: with the oldest in slot 62, i
		// = 3 is slot (62 + 3) % 64 = 1.
		const SnapshotFrame &frame = m_Frames[(m_nOldest + i) % MAX_FRAMES];
		if (frame.m_nTick == tick)
			return &frame;
	}
	return nullptr;
}

void CSnapshotReader::ResetChanges(SnapshotChanges &changes)
{
	for (SnapshotChanges::Entity &entity : changes.m_Entities)
	{
		// A list that never allocated has no memory worth keeping, and past 64 spares the rest are
		// simply freed by the clear below.
		if (entity.m_ChangedProps.capacity() == 0 || m_SpareChanged.size() >= MAX_SPARE_CHANGED)
			continue;
		if (m_SpareChanged.capacity() < MAX_SPARE_CHANGED)
			m_SpareChanged.reserve(MAX_SPARE_CHANGED);
		entity.m_ChangedProps.clear();
		m_SpareChanged.push_back(std::move(entity.m_ChangedProps));
	}
	// A default-made object supplies the scalar defaults, so they stay stated only in the struct.
	// Assigning it whole would throw away the lists' memory, hence the clears.
	const SnapshotChanges empty;
	changes.m_nSequence = empty.m_nSequence;
	changes.m_nTick = empty.m_nTick;
	changes.m_nDeltaFromTick = empty.m_nDeltaFromTick;
	changes.m_nLastCommandRun = empty.m_nLastCommandRun;
	changes.m_Tables.clear();
	changes.m_Entities.clear();
	changes.m_Messages.clear();
	changes.m_Events.clear();
	changes.m_TempEntities.clear();
}

size_t CSnapshotReader::PickSpare(int classIndex, size_t needed) const
{
	// The newest spare of the class, else the one with the least room that
	// still holds the class's values, else the roomiest (which grows).
	size_t best = m_SpareValues.size();
	size_t bestRoom = 0;
	bool bestFits = false;
	// Runs from the back, where KeepSpares appends. The index is unsigned, so it is tested before
	// it is decremented.
	for (size_t i = m_SpareValues.size(); i-- > 0;)
	{
		if (m_SpareValues[i].first == classIndex)
			return i;
		const size_t room = m_SpareValues[i].second->capacity();
		const bool fits = room >= needed;
		// The first spare looked at is always taken, then a tighter fit beats a looser one, and
		// any fit beats none. For 10 needed values and rooms of 8, 40 and 12, the 12 wins; for
		// rooms of 4 and 8, the 8 does.
		if (best == m_SpareValues.size() || (fits && (!bestFits || room < bestRoom)) ||
			(!fits && !bestFits && room > bestRoom))
		{
			best = i;
			bestRoom = room;
			bestFits = fits;
		}
	}
	return best;
}

std::vector<NetPropValue> &CSnapshotReader::OwnValues(PackedValues &values, int classIndex)
{
	// A reference to the entity's own pointer, not a copy, which would raise the use count tested
	// next.
	const std::shared_ptr<std::vector<NetPropValue>> &shared = values.Shared();
	// A set held by this entity alone can be changed in place. One that other frames hold too must
	// be left as it is, or a change for the new tick would rewrite their past. With no spare at
	// hand, the whole matter is left to Mutable.
	if ((!shared || shared.use_count() > 1) && !m_SpareValues.empty())
	{
		const size_t needed = (*m_pClasses)[static_cast<size_t>(classIndex)].m_Props.size();
		const size_t spare = PickSpare(classIndex, needed);
		// Noted now, because the entry is overwritten just below.
		const bool sameClass = m_SpareValues[spare].first == classIndex;
		std::shared_ptr<std::vector<NetPropValue>> own = std::move(m_SpareValues[spare].second);
		// The last entry fills the hole, so removal shifts nothing, but the list's order is not
		// kept.
		m_SpareValues[spare] = std::move(m_SpareValues.back());
		m_SpareValues.pop_back();
		// A set of a much larger class gives its room back rather than lend
		// it: kept, every set would in time grow to the largest class's size
		// (the copy below then takes just the room this class needs).
		if (!sameClass && own->capacity() > MAX_SPARE_ROOM_FACTOR * needed)
			std::vector<NetPropValue>().swap(*own);
		*own = values.Get();
		values.Adopt(std::move(own));
	}
	return values.Mutable();
}

// Must run while the frame still holds its entities, just before its slot is overwritten.
void CSnapshotReader::KeepSpares(SnapshotFrame &frame)
{
	if (m_SpareValues.capacity() < MAX_SPARE_VALUES)
		m_SpareValues.reserve(MAX_SPARE_VALUES);
	for (auto &[index, entity] : frame.m_Entities)
	{
		if (m_SpareValues.size() >= MAX_SPARE_VALUES)
			break;
		// A count of one means that no kept frame, nor the new one, uses this set, so its contents
		// may be overwritten later.
		if (entity.m_Values.Shared() && entity.m_Values.Shared().use_count() == 1)
		{
			// The list's copy makes the count two, and clearing the entity's makes it one again,
			// which leaves the spare list as sole owner.
			m_SpareValues.emplace_back(entity.m_nClass, entity.m_Values.Shared());
			entity.m_Values = PackedValues();
		}
	}
	// The map goes over whole, with its nodes. Entities whose sets are shared still hold their
	// share until the nodes are reused or freed.
	m_SpareEntities = std::move(frame.m_Entities);
}

namespace
{
// A text of at most `limit` bytes.
bool ReadText(CBitReader &reader, int limit, std::string &out)
{
	const uint32 length = reader.ReadVarUInt();
	// The length is bounded before the resize, so a false length cannot ask for a huge allocation,
	// and the later cast to int cannot go negative.
	if (reader.IsOverflowed() || length > static_cast<uint32>(limit))
		return false;
	out.resize(length);
	return length == 0 || reader.ReadBytes(out.data(), static_cast<int>(length));
}
} // namespace

bool CSnapshotReader::ReadTables(CBitReader &reader, std::vector<SnapshotTableUpdate> &tables, const char **error)
{
	// Like the other list readers here, it bounds the count before resizing the list to it. On
	// failure the list is left half filled, and Read empties it.
	const uint32 count = reader.ReadVarUInt();
	if (reader.IsOverflowed() || count > static_cast<uint32>(SNAPSHOT_MAX_TABLES))
	{
		*error = "bad string table count";
		return false;
	}
	tables.resize(count);
	for (SnapshotTableUpdate &table : tables)
	{
		const uint32 index = reader.ReadVarUInt();
		// The name is read only when the index has passed, as the tests run left to right.
		if (reader.IsOverflowed() || index >= static_cast<uint32>(SNAPSHOT_MAX_TABLES) ||
			!ReadText(reader, SNAPSHOT_MAX_TABLE_NAME, table.m_Name))
		{
			*error = "bad string table";
			return false;
		}
		table.m_nTable = static_cast<int>(index);
		const uint32 maxEntries = reader.ReadVarUInt();
		const uint32 entries = reader.ReadVarUInt();
		// A table has room for at least one entry, and a packet may not bring more entries than
		// that room. With room for 4, entry indices 0 to 3 pass below.
		if (reader.IsOverflowed() || maxEntries < 1 || maxEntries > static_cast<uint32>(SNAPSHOT_MAX_TABLE_ENTRIES) ||
			entries > maxEntries)
		{
			*error = "bad string table size";
			return false;
		}
		table.m_nMaxEntries = static_cast<int>(maxEntries);
		for (uint32 e = 0; e < entries; e++)
		{
			SnapshotTableEntry entry;
			const uint32 entryIndex = reader.ReadVarUInt();
			if (reader.IsOverflowed() || entryIndex >= maxEntries ||
				!ReadText(reader, SNAPSHOT_MAX_TABLE_TEXT, entry.m_Text))
			{
				*error = "bad string table entry";
				return false;
			}
			entry.m_nIndex = static_cast<int>(entryIndex);
			const uint32 userData = reader.ReadVarUInt();
			if (reader.IsOverflowed() || userData > static_cast<uint32>(SNAPSHOT_MAX_USER_DATA))
			{
				*error = "bad string table user data";
				return false;
			}
			entry.m_UserData.resize(userData);
			if (userData && !reader.ReadBytes(entry.m_UserData.data(), static_cast<int>(userData)))
			{
				*error = "packet ends inside a string table";
				return false;
			}
			// Entries stay in packet order, and an index that comes twice is kept twice.
			table.m_Entries.push_back(std::move(entry));
		}
	}
	return true;
}

bool CSnapshotReader::ReadMessages(CBitReader &reader, std::vector<SnapshotUserMessage> &messages,
	const char **error)
{
	const uint32 count = reader.ReadVarUInt();
	if (reader.IsOverflowed() || count > static_cast<uint32>(SNAPSHOT_MAX_MESSAGES))
	{
		*error = "bad user message count";
		return false;
	}
	messages.resize(count);
	for (SnapshotUserMessage &message : messages)
	{
		message.m_bReliable = reader.ReadOneBit() != 0;
		// The mask keeps the number non-negative as an int: 0xFFFFFFFF becomes 0x7FFFFFFF. An
		// unreliable message carries no number in the stream, so nothing is read for it.
		message.m_nNumber = message.m_bReliable ? static_cast<int>(reader.ReadVarUInt() & 0x7FFFFFFF) : 0;
		message.m_bEntity = reader.ReadOneBit() != 0;
		// The two kinds of message carry different fields. Those not read stay zero, which passes
		// the common range check below.
		uint32 type = 0, entityIndex = 0, classID = 0;
		if (message.m_bEntity)
		{
			entityIndex = reader.ReadVarUInt();
			classID = reader.ReadVarUInt();
		}
		else
			type = reader.ReadVarUInt();
		const uint32 bits = reader.ReadVarUInt();
		if (reader.IsOverflowed() || type > static_cast<uint32>(SNAPSHOT_MAX_MESSAGE_TYPE) ||
			entityIndex >= static_cast<uint32>(SNAPSHOT_MAX_ENTITIES) ||
			classID > static_cast<uint32>(SNAPSHOT_MAX_MESSAGE_CLASS) ||
			bits > static_cast<uint32>(SNAPSHOT_MAX_MESSAGE_BITS))
		{
			*error = message.m_bEntity ? "bad entity message" : "bad user message";
			return false;
		}
		message.m_nType = static_cast<int>(type);
		message.m_nEntityIndex = static_cast<int>(entityIndex);
		message.m_nClassID = static_cast<int>(classID);
		message.m_nBits = static_cast<int>(bits);
		// Rounds up to whole bytes: 13 bits take (13 + 7) / 8 = 2 bytes, and 0 bits take none.
		message.m_Data.assign((bits + 7) / 8, 0);
		if (bits && !reader.ReadBits(message.m_Data.data(), static_cast<int>(bits)))
		{
			*error = "packet ends inside a user message";
			return false;
		}
	}
	return true;
}

bool CSnapshotReader::ReadEvents(CBitReader &reader, std::vector<SnapshotGameEvent> &events, const char **error)
{
	const uint32 count = reader.ReadVarUInt();
	if (reader.IsOverflowed() || count > static_cast<uint32>(SNAPSHOT_MAX_EVENTS))
	{
		*error = "bad game event count";
		return false;
	}
	events.resize(count);
	for (SnapshotGameEvent &event : events)
	{
		// Kept to 31 bits, as for user messages.
		event.m_nNumber = static_cast<int>(reader.ReadVarUInt() & 0x7FFFFFFF);
		const uint32 bits = reader.ReadVarUInt();
		if (reader.IsOverflowed() || bits > static_cast<uint32>(SNAPSHOT_MAX_EVENT_BITS))
		{
			*error = "bad game event";
			return false;
		}
		event.m_nBits = static_cast<int>(bits);
		event.m_Data.assign((bits + 7) / 8, 0);
		if (bits && !reader.ReadBits(event.m_Data.data(), static_cast<int>(bits)))
		{
			*error = "packet ends inside a game event";
			return false;
		}
	}
	return true;
}

bool CSnapshotReader::ReadTempEntities(CBitReader &reader, std::vector<SnapshotTempEntity> &events,
	const char **error) const
{
	const uint32 count = reader.ReadVarUInt();
	if (reader.IsOverflowed() || count > static_cast<uint32>(SNAPSHOT_MAX_TEMP_ENTITIES))
	{
		*error = "bad temp entity count";
		return false;
	}
	events.resize(count);
	for (SnapshotTempEntity &event : events)
	{
		const uint32 classID = reader.ReadVarUInt();
		const uint32 delay = reader.ReadUBits(8);
		const uint32 bits = reader.ReadVarUInt();
		// One overflow test covers the three reads above, since none of their values is used
		// before it. The class must be within the fixed limit and also in the class list, which is
		// why this reader is not static.
		if (reader.IsOverflowed() || classID > static_cast<uint32>(SNAPSHOT_MAX_TEMP_ENTITY_CLASS) ||
			classID >= m_pClasses->size() || bits > static_cast<uint32>(SNAPSHOT_MAX_TEMP_ENTITY_BITS))
		{
			*error = "bad temp entity";
			return false;
		}
		event.m_nClassID = static_cast<int>(classID);
		event.m_nDelay = static_cast<int>(delay);
		event.m_nBits = static_cast<int>(bits);
		event.m_Data.assign((bits + 7) / 8, 0);
		if (bits && !reader.ReadBits(event.m_Data.data(), static_cast<int>(bits)))
		{
			*error = "packet ends inside a temp entity";
			return false;
		}
	}
	return true;
}

const std::vector<NetPropValue> &CSnapshotReader::GetBaseline(int classIndex) const
{
	// An empty set means that none was received for the class. The fallback indexes the class list
	// unchecked, so the caller must pass a valid class.
	if (classIndex >= 0 && classIndex < static_cast<int>(m_Baselines.size()) &&
		!m_Baselines[static_cast<size_t>(classIndex)].empty())
		return m_Baselines[static_cast<size_t>(classIndex)];
	return (*m_pClasses)[static_cast<size_t>(classIndex)].m_Baseline;
}

bool CSnapshotReader::ReadBaselines(const std::vector<SnapshotTableUpdate> &tables,
	std::vector<std::pair<int, std::vector<NetPropValue>>> &out, const char **error) const
{
	for (const SnapshotTableUpdate &table : tables)
	{
		if (table.m_Name != SNAPSHOT_BASELINE_TABLE)
			continue;
		for (const SnapshotTableEntry &entry : table.m_Entries)
		{
			char *end = nullptr;
			// The whole text must be a number: "12" is class 12, while "12x" stops at the x and is
			// refused. An empty text would read as 0, so it is tested on its own.
			const long classIndex = strtol(entry.m_Text.c_str(), &end, 10);
			if (entry.m_Text.empty() || *end != '\0' || classIndex < 0 ||
				classIndex >= static_cast<long>(m_pClasses->size()))
			{
				*error = "baseline of an unknown class";
				return false;
			}
			const SnapshotClass &cls = (*m_pClasses)[static_cast<size_t>(classIndex)];
			// A baseline holds a value for each property in order, with no index gaps, unlike the
			// records that ReadProps reads.
			std::vector<NetPropValue> values(cls.m_Props.size());
			CBitReader reader(entry.m_UserData.data(), static_cast<int>(entry.m_UserData.size()));
			for (size_t i = 0; i < cls.m_Props.size(); i++)
			{
				if (!PropertyCodec::ReadValue(*cls.m_Props[i].m_pProp, reader, values[i], error,
						PropertyCodec::FloatCheck::Finite, cls.m_Props[i].m_pElement))
				{
					*error = "bad baseline";
					return false;
				}
			}
			// A class that comes twice is appended twice, and the later one wins both in Read's
			// lookup and when the baselines are kept.
			out.emplace_back(static_cast<int>(classIndex), std::move(values));
		}
	}
	return true;
}

// Properties come as gaps from the last index, and a gap of 0 ends the list. From -1, the gaps 1,
// 1, 3, 0 change properties 0, 1 and 4. The values must already have a slot for each property of
// the class. A failure can leave some of them changed, so they must belong to a frame not yet
// kept.
bool CSnapshotReader::ReadProps(CBitReader &reader, const SnapshotClass &cls, std::vector<NetPropValue> &values,
	std::vector<int> &changed, const char **error) const
{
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
		// The gap alone is bounded first, so that neither the cast nor the sum can overflow.
		if (gap > cls.m_Props.size() || index + static_cast<int>(gap) >= static_cast<int>(cls.m_Props.size()))
		{
			*error = "property index out of range";
			return false;
		}
		index += static_cast<int>(gap);
		const FlatSendProp &flat = cls.m_Props[static_cast<size_t>(index)];
		if (!PropertyCodec::ReadValue(*flat.m_pProp, reader, values[static_cast<size_t>(index)], error,
				PropertyCodec::FloatCheck::Finite, flat.m_pElement))
			return false;
		// Each gap is at least 1, so the indices are in rising order without repeats.
		changed.push_back(index);
	}
}

bool CSnapshotReader::Read(const void *data, int bytes, SnapshotChanges &changes, std::string &error)
{
	const char *reason = nullptr;
	ResetChanges(changes);
	// The reader is made before the size is checked, so a negative size is turned into an empty
	// packet here and refused below.
	CBitReader reader(data, bytes < 0 ? 0 : bytes);
	SnapshotFrame frame;
	// Baselines this packet brings: kept only when the whole packet is good.
	std::vector<std::pair<int, std::vector<NetPropValue>>> baselines;
	// Entities that enter in this packet must start from the baselines it brings, though these are
	// not yet kept. The search runs backwards so that the last one for a class is found.
	auto baselineOf = [&](int classIndex) -> const std::vector<NetPropValue> & {
		for (auto it = baselines.rbegin(); it != baselines.rend(); ++it)
		{
			if (it->first == classIndex)
				return it->second;
		}
		return GetBaseline(classIndex);
	};
	// Runs once; a break leaves it with the reason set, so that each failure ends in the same
	// cleanup below.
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
		changes.m_nLastCommandRun = reader.ReadLong();
		if (reader.IsOverflowed())
		{
			reason = "packet ends inside the header";
			break;
		}
		// A base tick of -1 means a full update. Otherwise the base must be older: for tick 100,
		// base 99 passes and 100 does not.
		if (changes.m_nTick < 0 || changes.m_nDeltaFromTick < -1 || changes.m_nDeltaFromTick >= changes.m_nTick)
		{
			reason = "bad tick";
			break;
		}
		if (changes.m_nLastCommandRun < 0)
		{
			reason = "bad command number";
			break;
		}
		// Without a base the frame starts empty, and the packet must bring each entity as an enter
		// record.
		if (changes.m_nDeltaFromTick >= 0)
		{
			const SnapshotFrame *base = FindFrame(changes.m_nDeltaFromTick);
			if (!base)
			{
				reason = "delta from a frame not kept";
				break;
			}
			// Copied into the nodes of the frame that went last.
			frame.m_Entities.swap(m_SpareEntities);
			frame.m_Entities = base->m_Entities;
		}
		frame.m_nTick = changes.m_nTick;
		// The baselines must be decoded before the first entity record, which may start from one.
		if (!ReadTables(reader, changes.m_Tables, &reason) || !ReadBaselines(changes.m_Tables, baselines, &reason))
			break;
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
			// Indices are coded as gaps too, but here 0 is an error, since the count ends the
			// list. An entity can thus have only one record in a packet.
			if (gap == 0 || gap > SNAPSHOT_MAX_ENTITIES || index + static_cast<int>(gap) >= SNAPSHOT_MAX_ENTITIES)
			{
				reason = "entity index out of range";
				break;
			}
			index += static_cast<int>(gap);
			SnapshotChanges::Entity change{index, kind, {}};
			if (!m_SpareChanged.empty())
			{
				change.m_ChangedProps.swap(m_SpareChanged.back());
				m_SpareChanged.pop_back();
			}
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
				std::vector<NetPropValue> &values = OwnValues(entity.m_Values, entity.m_nClass);
				// The packet sends only what differs from the baseline, so the copy comes first
				// and ReadProps writes over it.
				values = baselineOf(static_cast<int>(classIndex));
				values.resize(cls.m_Props.size());
				if (!ReadProps(reader, cls, values, change.m_ChangedProps, &reason))
					break;
				// Also replaces an entity that the base had at this index; no removal record is
				// needed first.
				frame.m_Entities[index] = std::move(entity);
			}
			else if (kind == SNAPSHOT_DELTA)
			{
				// A delta record names no class: it comes from the entity in the base frame, which
				// decides how the bits are read.
				auto found = frame.m_Entities.find(index);
				if (found == frame.m_Entities.end())
				{
					reason = "change of an entity the client lacks";
					break;
				}
				const SnapshotClass &cls = (*m_pClasses)[static_cast<size_t>(found->second.m_nClass)];
				if (!ReadProps(reader, cls, OwnValues(found->second.m_Values, found->second.m_nClass), change.m_ChangedProps,
						&reason))
					break;
			}
			else
			{
				// Each remaining kind takes the entity out of the frame, but only a delete also
				// notes its index as freed.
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
		// Each reader runs only if the one before it succeeded. The last one's result is not
		// needed, as it sets the reason itself.
		if (!reason && ReadMessages(reader, changes.m_Messages, &reason) &&
			ReadEvents(reader, changes.m_Events, &reason))
			ReadTempEntities(reader, changes.m_TempEntities, &reason);
	} while (false);

	if (reason)
	{
		error = reason;
		++m_nDropped;
		// Reported before the reset, which would put the sequence back to 0. A packet refused for
		// its size is reported as 0, since its header was not read.
		Msg("Dropped snapshot %d: %s\n", changes.m_nSequence, reason);
		ResetChanges(changes);
		return false;
	}
	for (auto &[classIndex, values] : baselines)
	{
		// The list grows only as far as needed: class 7 makes it 8 long, and new classes in
		// between stay empty, which GetBaseline takes as none received.
		if (m_Baselines.size() <= static_cast<size_t>(classIndex))
			m_Baselines.resize(static_cast<size_t>(classIndex) + 1);
		m_Baselines[static_cast<size_t>(classIndex)] = std::move(values);
	}
	if (m_Frames.capacity() < MAX_FRAMES)
		m_Frames.reserve(MAX_FRAMES);
	if (m_nFrameCount < MAX_FRAMES)
	{
		// While the ring fills, the oldest stays in slot 0, so the sixth frame gets slot 5, just
		// past the end, and is appended.
		const size_t slot = (m_nOldest + m_nFrameCount) % MAX_FRAMES;
		if (slot == m_Frames.size())
			m_Frames.push_back(std::move(frame));
		else
			m_Frames[slot] = std::move(frame);
		++m_nFrameCount;
	}
	else
	{
		// The oldest goes (after the new frame took its shares of the
		// values, so that only sets no frame holds any more are kept).
		SnapshotFrame &oldest = m_Frames[m_nOldest];
		KeepSpares(oldest);
		oldest = std::move(frame);
		// The slot just filled is now the last in ring order: after slot 0 is replaced the oldest
		// is 1, and the newest is (1 + 64 - 1) % 64 = 0.
		m_nOldest = (m_nOldest + 1) % MAX_FRAMES;
	}
	return true;
}
