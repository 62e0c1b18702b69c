/*
 * Writes the difference between two frames of a client as one bit packet. WriteSnapshot puts down
 * the header numbers and table updates, gathers one record per changed index, then writes the
 * records, messages, events and temporary entities. Both gathering walks end in AddRecord, which
 * picks the kind of record or finds that none is needed. Bodies that are the same for every client
 * can go through the tick's SnapshotEncodeCache. Section helpers return false on a value out of
 * limits, while lack of room shows only in the writer's overflow flag.
 */
#include "host/net/snapshotwriter.h"

#include <algorithm>
#include <cstring>

#include "tier1/bitbuf.h"

namespace
{
// The properties of values that differ from the reference values (those the
// client receives).
void WriteChangedProps(const SnapshotClass &cls, const std::vector<NetPropValue> &reference,
	const std::vector<NetPropValue> &values, const SnapshotRecipients *recipients, int client, CBitWriter &writer)
{
	// Each number written is the distance from the last property written; starting at -1 keeps it
	// at 1 or more, so 0 is free to end the list. Changed properties 0, 3 and 4 are written as 1,
	// 3, 1 and then 0.
	int last = -1;
	for (size_t i = 0; i < values.size() && i < cls.m_Props.size(); i++)
	{
		// Properties beyond the end of a shorter reference, such as an empty baseline, are written
		// whatever they hold.
		if (i < reference.size() && reference[i] == values[i])
			continue;
		// A withheld property leaves last alone, so the next distance spans it: with 2, 5 and 6
		// changed and 5 withheld, the distances are 3 and 4.
		if (recipients && client >= 0 && !recipients->Receives(static_cast<int>(i), client))
			continue;
		writer.WriteVarUInt(static_cast<uint32>(static_cast<int>(i) - last));
		PropertyCodec::WriteValue(*cls.m_Props[i].m_pProp, values[i], writer, cls.m_Props[i].m_pElement);
		last = static_cast<int>(i);
	}
	writer.WriteVarUInt(0);
}

void WriteText(const std::string &text, CBitWriter &writer)
{
	writer.WriteVarUInt(static_cast<uint32>(text.size()));
	writer.WriteBytes(text.data(), static_cast<int>(text.size()));
}

// One table or entry out of limits refuses the whole update. What was written before it stays in
// the writer, so the packet must be dropped on false.
bool WriteTables(const std::vector<SnapshotTableUpdate> &tables, CBitWriter &writer)
{
	if (tables.size() > static_cast<size_t>(SNAPSHOT_MAX_TABLES))
		return false;
	writer.WriteVarUInt(static_cast<uint32>(tables.size()));
	for (const SnapshotTableUpdate &table : tables)
	{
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
			// The index is held against the table's own size: with m_nMaxEntries 64, index 63
			// passes and 64 is refused.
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
		const bool badAddress = message.m_bEntity
									? message.m_nEntityIndex < 0 || message.m_nEntityIndex >= SNAPSHOT_MAX_ENTITIES ||
										  message.m_nClassID < 0 || message.m_nClassID > SNAPSHOT_MAX_MESSAGE_CLASS
									: message.m_nType < 0 || message.m_nType > SNAPSHOT_MAX_MESSAGE_TYPE;
		// The data must hold at least the bits announced, or WriteBits would read past its end: 12
		// bits need two bytes, since one gives only 8.
		if (badAddress || message.m_nBits < 0 || message.m_nBits > SNAPSHOT_MAX_MESSAGE_BITS ||
			message.m_Data.size() * 8 < static_cast<size_t>(message.m_nBits))
			return false;
		writer.WriteOneBit(message.m_bReliable ? 1 : 0);
		// The flag comes first because only a reliable message carries a number.
		if (message.m_bReliable)
			writer.WriteVarUInt(static_cast<uint32>(message.m_nNumber));
		writer.WriteOneBit(message.m_bEntity ? 1 : 0);
		if (message.m_bEntity)
		{
			writer.WriteVarUInt(static_cast<uint32>(message.m_nEntityIndex));
			writer.WriteVarUInt(static_cast<uint32>(message.m_nClassID));
		}
		else
			writer.WriteVarUInt(static_cast<uint32>(message.m_nType));
		writer.WriteVarUInt(static_cast<uint32>(message.m_nBits));
		writer.WriteBits(message.m_Data.data(), message.m_nBits);
	}
	return true;
}

bool WriteEvents(const std::vector<SnapshotGameEvent> &events, CBitWriter &writer)
{
	if (events.size() > static_cast<size_t>(SNAPSHOT_MAX_EVENTS))
		return false;
	writer.WriteVarUInt(static_cast<uint32>(events.size()));
	for (const SnapshotGameEvent &event : events)
	{
		if (event.m_nNumber < 0 || event.m_nBits < 0 || event.m_nBits > SNAPSHOT_MAX_EVENT_BITS ||
			event.m_Data.size() * 8 < static_cast<size_t>(event.m_nBits))
			return false;
		writer.WriteVarUInt(static_cast<uint32>(event.m_nNumber));
		writer.WriteVarUInt(static_cast<uint32>(event.m_nBits));
		writer.WriteBits(event.m_Data.data(), event.m_nBits);
	}
	return true;
}

bool WriteTempEntities(const std::vector<SnapshotTempEntity> &events, CBitWriter &writer)
{
	if (events.size() > static_cast<size_t>(SNAPSHOT_MAX_TEMP_ENTITIES))
		return false;
	writer.WriteVarUInt(static_cast<uint32>(events.size()));
	for (const SnapshotTempEntity &event : events)
	{
		if (event.m_nClassID < 0 || event.m_nClassID > SNAPSHOT_MAX_TEMP_ENTITY_CLASS || event.m_nDelay < 0 ||
			event.m_nDelay > SNAPSHOT_MAX_TEMP_ENTITY_DELAY || event.m_nBits < 0 ||
			event.m_nBits > SNAPSHOT_MAX_TEMP_ENTITY_BITS || event.m_Data.size() * 8 < static_cast<size_t>(event.m_nBits))
			return false;
		writer.WriteVarUInt(static_cast<uint32>(event.m_nClassID));
		// The delay has a fixed eight bits, so a SNAPSHOT_MAX_TEMP_ENTITY_DELAY above 255 would
		// need a wider field.
		writer.WriteUBits(static_cast<uint32>(event.m_nDelay), 8);
		writer.WriteVarUInt(static_cast<uint32>(event.m_nBits));
		writer.WriteBits(event.m_Data.data(), event.m_nBits);
	}
	return true;
}

// Indices are written as steps, so records must come in ascending order: from a start of -1,
// indices 0, 5 and 6 give 1, 5 and 1.
void WriteRecordHead(int index, int &lastIndex, int kind, CBitWriter &writer)
{
	writer.WriteVarUInt(static_cast<uint32>(index - lastIndex));
	writer.WriteUBits(static_cast<uint32>(kind), 2);
	lastIndex = index;
}
} // namespace

namespace
{
// A change found but not yet written. The pointers reach into the two frames and own nothing, so
// both frames must outlive the record. m_pEntity is null for a delete or leave, and m_pOld is set
// only for a delta.
struct Record
{
	int m_nIndex;
	int m_nKind;
	const SnapshotEntity *m_pEntity;
	const SnapshotEntity *m_pOld;
};

// The record of an index given what the client's frame has there (old) and
// what the new frame has (entity): none when nothing changed.
// Whether an entity's values equal the ones the client has. Most clients
// compare the same two sets of an index in a tick: with the tick's cache the
// answer is worked out once.
bool SameValues(const SnapshotEntity &previous, const SnapshotEntity &entity, int index, SnapshotEncodeCache *cache)
{
	if (!cache)
		return previous.m_Values == entity.m_Values;
	SnapshotEncodeCache::Entry &entry = cache->Use(index);
	// Pairs are told apart by address alone, and an entry keeps only the last pair compared, so
	// clients with different base frames replace each other's answer.
	const void *from = previous.m_Values.Shared().get();
	const void *to = entity.m_Values.Shared().get();
	if (entry.m_pComparedFrom != from || entry.m_pComparedTo != to)
	{
		entry.m_pComparedFrom = from;
		entry.m_pComparedTo = to;
		entry.m_bSameValues = previous.m_Values == entity.m_Values;
	}
	return entry.m_bSameValues;
}

void AddRecord(std::vector<Record> &records, int index, const SnapshotEntity *old, const SnapshotEntity *entity,
	bool freed, int fromTick, SnapshotEncodeCache *cache = nullptr)
{
	if (!entity)
	{
		records.push_back(Record{index, freed ? SNAPSHOT_DELETE : SNAPSHOT_LEAVE, nullptr, nullptr});
		return;
	}
	// The old entity counts only when serial and class both match. If index 40 held serial 7 and
	// now holds serial 8, the new one goes out as SNAPSHOT_ENTER with no delete record before it.
	const SnapshotEntity *previous =
		old && old->m_nSerial == entity->m_nSerial && old->m_nClass == entity->m_nClass ? old : nullptr;
	// Unchanged since the frame the client has: nothing to send.
	if (previous && entity->m_nChangeTick >= 0 && entity->m_nChangeTick <= fromTick)
		return;
	// A later change tick does not prove a difference: a value changed at tick 101 and put back at
	// 103 equals what a client with base 100 has. A negative change tick is settled here too.
	if (previous && SameValues(*previous, *entity, index, cache))
		return;
	records.push_back(Record{index, previous ? SNAPSHOT_DELTA : SNAPSHOT_ENTER, entity, previous});
}

// Both frames by index: one walk over the two finds what stayed, entered and
// left.
void CollectFromMaps(const SnapshotFrame *from, const SnapshotFrame &to, std::vector<Record> &records)
{
	static const std::map<int, SnapshotEntity> s_NoEntities;
	const std::map<int, SnapshotEntity> &oldEntities = from ? from->m_Entities : s_NoEntities;
	const int fromTick = from ? from->m_nTick : -1;
	auto oldIt = oldEntities.begin();
	for (auto toIt = to.m_Entities.begin(); toIt != to.m_Entities.end() || oldIt != oldEntities.end();)
	{
		// Taking the lower index first keeps the records ascending. Old {2, 5} and new {2, 7} give
		// 2 compared, 5 gone and 7 entered.
		if (toIt == to.m_Entities.end() || (oldIt != oldEntities.end() && oldIt->first < toIt->first))
		{
			const int index = oldIt->first;
			const bool freed =
				std::find(to.m_FreedIndices.begin(), to.m_FreedIndices.end(), index) != to.m_FreedIndices.end();
			AddRecord(records, index, &oldIt->second, nullptr, freed, fromTick);
			++oldIt;
			continue;
		}
		const SnapshotEntity *old = nullptr;
		// The matching old entity is also stepped past, or the next turn would take it for one
		// that left.
		if (oldIt != oldEntities.end() && oldIt->first == toIt->first)
			old = &(oldIt++)->second;
		AddRecord(records, toIt->first, old, &toIt->second, false, fromTick);
		++toIt;
	}
}

// Both frames from the store: the union of the two sets, word by word; an
// entity in both whose packed state is the same object is skipped at once.
void CollectFromStates(const SnapshotFrame *from, const SnapshotFrame &to, std::vector<Record> &records,
	SnapshotEncodeCache *cache)
{
	const SnapshotTickState &now = *to.m_pState;
	const SnapshotTickState *then = from ? from->m_pState.get() : nullptr;
	const int fromTick = from ? from->m_nTick : -1;
	for (int word = 0; word < CEdictBitSet::WORD_COUNT; word++)
	{
		const uint32 toBits = to.m_Transmit.m_Words[word] & now.m_InUse.m_Words[word];
		const uint32 fromBits = then ? from->m_Transmit.m_Words[word] & then->m_InUse.m_Words[word] : 0;
		uint32 bits = toBits | fromBits;
		while (bits)
		{
			// The lowest set bit is taken, then cleared, so indices ascend: word 2 with bits 3 and
			// 5 set gives 67, then 69.
			const int bit = __builtin_ctz(bits);
			bits &= bits - 1;
			const int index = word * 32 + bit;
			const SnapshotEntity *old = (fromBits >> bit) & 1 ? &then->m_Slots[index] : nullptr;
			const SnapshotEntity *entity = (toBits >> bit) & 1 ? &now.m_Slots[index] : nullptr;
			// Sharing the value set is not enough: a replaced entity must enter anew even when its
			// values are the same.
			if (old && entity && old->m_Values.Shared() == entity->m_Values.Shared() &&
				old->m_nSerial == entity->m_nSerial && old->m_nClass == entity->m_nClass)
				continue;
			bool freed = false;
			if (!entity)
			{
				// old is set here, as the bit came from one of the two sets. If the new state
				// still holds the same entity in this slot, it only left the transmit set and was
				// not freed.
				const SnapshotEntity &slot = now.m_Slots[index];
				freed = !now.m_InUse.IsBitSet(index) || slot.m_nSerial != old->m_nSerial ||
						slot.m_nClass != old->m_nClass;
			}
			AddRecord(records, index, old, entity, freed, fromTick, cache);
		}
	}
}

// The body of an entering or changed entity's record (after its head).
void WriteRecordBody(const std::vector<SnapshotClass> &classes, const Record &record, int client,
	CBitWriter &writer)
{
	const SnapshotClass &cls = classes[static_cast<size_t>(record.m_pEntity->m_nClass)];
	const SnapshotRecipients *recipients = record.m_pEntity->m_pRecipients.get();
	if (record.m_nKind == SNAPSHOT_ENTER)
	{
		// An entering entity is written against its class baseline, which the reader must hold
		// too. A delta carries neither class nor serial, because AddRecord has found both
		// unchanged.
		writer.WriteVarUInt(static_cast<uint32>(record.m_pEntity->m_nClass));
		writer.WriteUBits(static_cast<uint32>(record.m_pEntity->m_nSerial), SNAPSHOT_SERIAL_BITS);
		WriteChangedProps(cls, cls.m_Baseline, record.m_pEntity->m_Values.Get(), recipients, client, writer);
	}
	else
		WriteChangedProps(cls, record.m_pOld->m_Values.Get(), record.m_pEntity->m_Values.Get(), recipients, client,
			writer);
}

// The body through the cache: encoded once per (old values, new values).
void WriteCachedRecordBody(const std::vector<SnapshotClass> &classes, const Record &record,
	SnapshotEncodeCache &cache, CBitWriter &writer)
{
	SnapshotEncodeCache::Entry &entry = cache.Use(record.m_nIndex);
	const auto &to = record.m_pEntity->m_Values.Shared();
	// Null in place of the old values stands for the baseline and keeps an entering body apart
	// from a delta to the same values.
	const std::shared_ptr<std::vector<NetPropValue>> noValues;
	const auto &from = record.m_nKind == SNAPSHOT_ENTER ? noValues : record.m_pOld->m_Values.Shared();
	// The serial belongs to the key because an entering body contains it. There is one entry per
	// index, so a client with another base frame encodes again and replaces it.
	if (entry.m_pTo != to || entry.m_pFrom != from || entry.m_nSerial != record.m_pEntity->m_nSerial)
	{
		++cache.m_nMisses;
		static thread_local std::vector<uint8> s_Scratch(SNAPSHOT_MAX_BYTES);
		CBitWriter scratch(s_Scratch.data(), static_cast<int>(s_Scratch.size()));
		// Client -1 gets every property, so an entity with chosen recipients must not come here
		// when writing for a particular client.
		WriteRecordBody(classes, record, -1, scratch);
		// The entry is left as it was, so cut-off bits are not reused, and the flag on the real
		// writer makes the packet fail at the end.
		if (scratch.IsOverflowed())
		{
			writer.SetOverflowFlag();
			return;
		}
		// Holding both sets keeps them alive until Clear, so no other set can appear at their
		// addresses while they serve as the key.
		entry.m_pFrom = from;
		entry.m_pTo = to;
		entry.m_nSerial = record.m_pEntity->m_nSerial;
		entry.m_nBits = scratch.m_iCurBit;
		// The bits are rounded up to whole bytes: 13 bits keep (13 + 7) / 8 = 2 bytes.
		entry.m_Bits.assign(s_Scratch.begin(), s_Scratch.begin() + (scratch.m_iCurBit + 7) / 8);
	}
	else
		++cache.m_nHits;
	// Only the body is cached; the head holds the step from the record before, which can differ
	// between clients.
	writer.WriteBits(entry.m_Bits.data(), entry.m_nBits);
}
} // namespace

void SnapshotEncodeCache::Clear()
{
	// Each entry used lets go of its values (back to the store's pool) but
	// keeps its buffer: the next tick encodes into it without allocating.
	for (int word = 0; word < CEdictBitSet::WORD_COUNT; word++)
	{
		uint32 bits = m_Used.m_Words[word];
		m_Used.m_Words[word] = 0;
		while (bits)
		{
			Entry &entry = m_Entries[word * 32 + __builtin_ctz(bits)];
			bits &= bits - 1;
			entry.m_pFrom.reset();
			entry.m_pTo.reset();
			entry.m_nSerial = -1;
			entry.m_nBits = 0;
			entry.m_Bits.clear();
			// These are bare addresses: a pooled set may return at the same address with other
			// values, and the old answer would then pass for the new pair.
			entry.m_pComparedFrom = nullptr;
			entry.m_pComparedTo = nullptr;
		}
	}
	m_nHits = 0;
	m_nMisses = 0;
}

std::map<int, SnapshotEntity> SnapshotFrame::GetEntities() const
{
	if (!m_pState)
		return m_Entities;
	std::map<int, SnapshotEntity> entities;
	ForEachEntity([&entities](int index, const SnapshotEntity &entity) { entities.emplace(index, entity); });
	return entities;
}

// Lists are compared place by place, so the same properties in another order count as different.
bool SnapshotRecipients::operator==(const SnapshotRecipients &other) const
{
	if (m_Props.size() != other.m_Props.size())
		return false;
	for (size_t i = 0; i < m_Props.size(); i++)
	{
		if (m_Props[i].first != other.m_Props[i].first ||
			memcmp(m_Props[i].second.m_Bits, other.m_Props[i].second.m_Bits, sizeof(m_Props[i].second.m_Bits)) != 0)
			return false;
	}
	return true;
}

bool WriteSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from, const SnapshotFrame &to,
	int sequence, CBitWriter &writer, const SnapshotSections *sections, SnapshotEncodeCache *cache, int client)
{
	static const SnapshotSections s_NoSections;
	if (!sections)
		sections = &s_NoSections;
	writer.WriteLong(sequence);
	writer.WriteLong(to.m_nTick);
	writer.WriteLong(from ? from->m_nTick : -1);
	writer.WriteLong(sections->m_nLastCommandRun);
	if (!WriteTables(sections->m_Tables, writer))
		return false;

	// The records, in index order: what `to` holds, and what left `from`.
	// The list keeps its room from one update to the next.
	static thread_local std::vector<Record> s_Records;
	std::vector<Record> &records = s_Records;
	// Pointers left from the last call may lead to frames gone since, so the list is emptied
	// before use.
	records.clear();
	if (to.m_pState && (!from || from->m_pState))
		CollectFromStates(from, to, records, cache);
	else if (!to.m_pState && (!from || !from->m_pState))
		CollectFromMaps(from, to, records);
	else
	{
		// One frame of each kind: compare by index.
		SnapshotFrame mapFrom, mapTo;
		if (from)
		{
			mapFrom.m_nTick = from->m_nTick;
			mapFrom.m_Entities = from->GetEntities();
		}
		mapTo.m_nTick = to.m_nTick;
		mapTo.m_Entities = to.GetEntities();
		mapTo.m_FreedIndices = to.m_FreedIndices;
		if (to.m_pState)
		{
			for (const auto &[index, entity] : mapFrom.m_Entities)
			{
				const SnapshotEntity &slot = to.m_pState->m_Slots[index];
				if (!to.m_pState->m_InUse.IsBitSet(index) || slot.m_nSerial != entity.m_nSerial ||
					slot.m_nClass != entity.m_nClass)
					mapTo.m_FreedIndices.push_back(index);
			}
		}
		return WriteSnapshot(classes, from ? &mapFrom : nullptr, mapTo, sequence, writer, sections, cache, client);
	}

	writer.WriteVarUInt(static_cast<uint32>(records.size()));
	int lastIndex = -1;
	for (const Record &record : records)
	{
		WriteRecordHead(record.m_nIndex, lastIndex, record.m_nKind, writer);
		// Deleted and departed entities consist of their head alone.
		if (record.m_nKind != SNAPSHOT_ENTER && record.m_nKind != SNAPSHOT_DELTA)
			continue;
		// The cache holds what every client gets: an entity with properties
		// for some clients only is written for this one.
		if (cache && !(record.m_pEntity->m_pRecipients && client >= 0))
			WriteCachedRecordBody(classes, record, *cache, writer);
		else
			WriteRecordBody(classes, record, client, writer);
	}
	if (!WriteMessages(sections->m_Messages, writer) || !WriteEvents(sections->m_Events, writer) ||
		!WriteTempEntities(sections->m_TempEntities, writer))
		return false;
	// Lack of room is looked for only now that everything is written. The size is tested as well,
	// because the caller's buffer may be larger than SNAPSHOT_MAX_BYTES.
	return !writer.IsOverflowed() && (writer.m_iCurBit + 7) / 8 <= SNAPSHOT_MAX_BYTES;
}

// Works without the cache, in a buffer of its own. An empty result means failure, since a finished
// packet holds at least its header numbers.
std::vector<uint8> EncodeSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from,
	const SnapshotFrame &to, int sequence, const SnapshotSections *sections, int client)
{
	std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	if (!WriteSnapshot(classes, from, to, sequence, writer, sections, nullptr, client))
		return {};
	bytes.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	return bytes;
}
