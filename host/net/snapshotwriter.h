// Snapshots: the entities one client receives at one tick, and their wire
// form, a delta from a frame the client acknowledged or a full update.
//
// Wire form: sequence (32 bits), tick (32), delta-from tick (32, -1 for a
// full update), the newest user command the server ran for the client (32,
// 0 for none); the string tables' changes: the count of tables (var-int, at
// most 32), per table its index (var-int), name (text), most entries
// (var-int), the count of entries (var-int), per entry its index (var-int),
// text and user data (a length var-int, then the bytes); the record count (var-int, at most 2048); per record the
// index gap from the previous record's index (var-int; the first gap counts
// from -1), a 2-bit kind, then by kind:
//   SNAPSHOT_ENTER   class (var-int), serial (10 bits), properties off the
//                    class's baseline;
//   SNAPSHOT_DELTA   the properties changed since the delta-from frame;
//   SNAPSHOT_LEAVE   nothing (the entity goes dormant);
//   SNAPSHOT_DELETE  nothing (the edict was freed).
// Properties: per changed property the index gap from the previous one
// (var-int, the first counting from -1; 0 ends the list), then its value.
// Then the user and entity messages: their count (var-int, at most 255),
// per message whether it is reliable (1 bit), a reliable one's number
// (var-int), whether it is an entity message (1 bit), then for a user
// message its type (var-int, below 256), for an entity message the entity's
// index (var-int, below 2048) and its network class (var-int, below 4096);
// then the length in bits (var-int, at most 2040) and the bits. Then the
// game events fired on the server that the client has not acknowledged, in
// the order fired: their count (var-int, at most 255), per event its number
// (var-int; the client takes each number once however often it is resent),
// its length in bits (var-int, at most 8192) and the bits (the game-event
// manager's wire form). Then the temp entities played for the client since
// the update before (unreliable: a lost packet loses them): their count
// (var-int, at most 255), per event its network class (var-int, below 4096
// and below the level's class count), its delay in hundredths of a second
// (8 bits), its length in bits (var-int, at most 16384) and the bits (the
// fields through the class's send table, host/net/tempentcodec.h). Texts
// are a length (var-int) and the bytes. A packet is at most 256 KiB.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "game/sendtable.h"
#include "host/core/hostapi.h"
#include "host/net/sendtables.h"

class CBitWriter;

constexpr int SNAPSHOT_MAX_ENTITIES = 2048;
constexpr int SNAPSHOT_SERIAL_BITS = 10;
constexpr int SNAPSHOT_MAX_BYTES = 256 * 1024;

enum SnapshotRecordKind
{
	SNAPSHOT_DELTA = 0,
	SNAPSHOT_ENTER = 1,
	SNAPSHOT_LEAVE = 2,
	SNAPSHOT_DELETE = 3,
};

// A networked class as both sides know it: its flattened properties and
// its baseline values (one per property).
struct SnapshotClass
{
	std::string m_Name;
	std::vector<FlatSendProp> m_Props;
	std::vector<NetPropValue> m_Baseline;
	// The class whose table is this class's "baseclass" table ("" for none).
	std::string m_BaseClass;
	// The send table the properties were flattened from (its temp entities'
	// fields travel in its tree order; null: none).
	const SendPropTable *m_pTable = nullptr;
	// Per property: whether it is read through the same table path as the
	// property before it (SendTables::SharesPreviousPath), so that packing
	// walks each run of such properties' path once.
	std::vector<uint8> m_SharesPreviousPath;
};

// An entity's packed values, shared between the frames that hold them
// unchanged: copying a frame copies no values, and changing a shared set
// copies it first. A set never given values holds no allocation (a tick's
// state has a slot for every possible entity, most of them never used):
// it reads as empty and its shared pointer is null.
class PackedValues
{
public:
	PackedValues() = default;
	PackedValues &operator=(const std::vector<NetPropValue> &values)
	{
		m_pValues = std::make_shared<std::vector<NetPropValue>>(values);
		return *this;
	}

	// Takes a set that nothing else holds yet (the packing's own).
	void Adopt(std::shared_ptr<std::vector<NetPropValue>> values) { m_pValues = std::move(values); }

	const std::vector<NetPropValue> &Get() const { return m_pValues ? *m_pValues : Empty(); }
	const std::shared_ptr<std::vector<NetPropValue>> &Shared() const { return m_pValues; }
	std::vector<NetPropValue> &Mutable()
	{
		if (!m_pValues)
			m_pValues = std::make_shared<std::vector<NetPropValue>>();
		else if (m_pValues.use_count() > 1)
			m_pValues = std::make_shared<std::vector<NetPropValue>>(*m_pValues);
		return *m_pValues;
	}

	size_t size() const { return Get().size(); }
	void resize(size_t count) { Mutable().resize(count); }
	void push_back(const NetPropValue &value) { Mutable().push_back(value); }
	const NetPropValue &operator[](size_t i) const { return Get()[i]; }
	NetPropValue &operator[](size_t i) { return Mutable()[i]; }
	std::vector<NetPropValue>::const_iterator begin() const { return Get().begin(); }
	std::vector<NetPropValue>::const_iterator end() const { return Get().end(); }
	bool operator==(const PackedValues &other) const
	{
		return m_pValues == other.m_pValues || Get() == other.Get();
	}

private:
	static const std::vector<NetPropValue> &Empty()
	{
		static const std::vector<NetPropValue> s_Empty;
		return s_Empty;
	}

	std::shared_ptr<std::vector<NetPropValue>> m_pValues;
};

// The string table of the classes' baselines.
constexpr const char *SNAPSHOT_BASELINE_TABLE = "ClassBaselines";
constexpr int SNAPSHOT_MAX_TABLES = 32;
constexpr int SNAPSHOT_MAX_TABLE_NAME = 63;
constexpr int SNAPSHOT_MAX_TABLE_ENTRIES = 65535;
constexpr int SNAPSHOT_MAX_TABLE_TEXT = 1023;
constexpr int SNAPSHOT_MAX_USER_DATA = 16383;
constexpr int SNAPSHOT_MAX_MESSAGES = 255;
constexpr int SNAPSHOT_MAX_MESSAGE_TYPE = 255;
constexpr int SNAPSHOT_MAX_MESSAGE_CLASS = 4095;
constexpr int SNAPSHOT_MAX_MESSAGE_BITS = 255 * 8;
constexpr int SNAPSHOT_MAX_EVENTS = 255;
constexpr int SNAPSHOT_MAX_EVENT_BITS = 1024 * 8;
constexpr int SNAPSHOT_MAX_TEMP_ENTITIES = 255;
constexpr int SNAPSHOT_MAX_TEMP_ENTITY_CLASS = 4095;
constexpr int SNAPSHOT_MAX_TEMP_ENTITY_BITS = 2048 * 8;
constexpr int SNAPSHOT_MAX_TEMP_ENTITY_DELAY = 255;

// A string table's entries that the client has not seen yet.
struct SnapshotTableEntry
{
	int m_nIndex = 0;
	std::string m_Text;
	std::vector<uint8> m_UserData;
};

struct SnapshotTableUpdate
{
	int m_nTable = 0;
	std::string m_Name;
	int m_nMaxEntries = 1;
	std::vector<SnapshotTableEntry> m_Entries;
};

// A user message for the client, or an entity message for one of its
// entities; a reliable one carries its number so that the client takes each
// once however often it is resent.
struct SnapshotUserMessage
{
	bool m_bReliable = false;
	int m_nNumber = 0;
	int m_nType = 0; // user message: the registry index
	int m_nBits = 0;
	std::vector<uint8> m_Data;
	bool m_bEntity = false;
	int m_nEntityIndex = 0; // entity message: the entity and its network class
	int m_nClassID = 0;
};

// A game event fired on the server, as the event manager wrote it, with its
// number (counting up from 1 for the client's life).
struct SnapshotGameEvent
{
	int m_nNumber = 0;
	int m_nBits = 0;
	std::vector<uint8> m_Data;
};

// A temp entity played for the client: its network class, its delay after
// arrival in hundredths of a second and its encoded fields.
struct SnapshotTempEntity
{
	int m_nClassID = 0;
	int m_nDelay = 0;
	int m_nBits = 0;
	std::vector<uint8> m_Data;
};

// What a packet carries besides the entities.
struct SnapshotSections
{
	// The newest user command number the server ran for the client (0:
	// none): the client's prediction counts acknowledged commands by it.
	int m_nLastCommandRun = 0;
	std::vector<SnapshotTableUpdate> m_Tables;
	std::vector<SnapshotUserMessage> m_Messages;
	std::vector<SnapshotGameEvent> m_Events;
	std::vector<SnapshotTempEntity> m_TempEntities;
};

// The properties of an entity that go to some clients only (their tables'
// proxies chose the recipients; a proxy that sent nothing chose none).
struct SnapshotRecipients
{
	std::vector<std::pair<int, SendProxyRecipients>> m_Props; // by property index, ascending

	// Whether the client (recipient bit: client index - 1) receives the
	// property.
	bool Receives(int prop, int client) const
	{
		for (const auto &[index, recipients] : m_Props)
		{
			if (index == prop)
				return client >= 0 && client < 256 && (recipients.m_Bits[client >> 5] >> (client & 31)) & 1;
		}
		return true;
	}
	bool operator==(const SnapshotRecipients &other) const;
};

struct SnapshotEntity
{
	int m_nSerial = 0;
	int m_nClass = 0;
	// The tick its values were last packed with a change (-1: unknown, the
	// writer compares the values).
	int m_nChangeTick = -1;
	PackedValues m_Values;
	// Null: every property goes to every client.
	std::shared_ptr<const SnapshotRecipients> m_pRecipients;
};

// Every networked entity of the server at one tick, by index, as the
// snapshot store packed them; shared (never changed) by all the frames of
// that tick.
struct SnapshotTickState
{
	int m_nTick = -1;
	SnapshotEntity m_Slots[SNAPSHOT_MAX_ENTITIES];
	CEdictBitSet m_InUse = {};
};

// The entities one client receives at one tick. Either by index in
// m_Entities, with the indices whose edicts were freed since the previous
// frame in m_FreedIndices; or (frames the snapshot store builds) the tick's
// shared state and the client's transmit set: an index is in the frame when
// it is in use and transmitted, and counts as freed when the state holds no
// entity there or another one (a new serial or class).
struct HOST_API SnapshotFrame
{
	int m_nTick = -1;
	std::map<int, SnapshotEntity> m_Entities;
	std::vector<int> m_FreedIndices;
	std::shared_ptr<const SnapshotTickState> m_pState;
	CEdictBitSet m_Transmit = {};

	// Calls fn(index, entity) for each entity of the frame in index order.
	template <class Fn>
	void ForEachEntity(Fn fn) const;
	// The entities of the frame by index (a copy for a state frame).
	std::map<int, SnapshotEntity> GetEntities() const;
};

template <class Fn>
void SnapshotFrame::ForEachEntity(Fn fn) const
{
	if (!m_pState)
	{
		for (const auto &[index, entity] : m_Entities)
			fn(index, entity);
		return;
	}
	for (int word = 0; word < CEdictBitSet::WORD_COUNT; word++)
	{
		uint32 bits = m_Transmit.m_Words[word] & m_pState->m_InUse.m_Words[word];
		while (bits)
		{
			const int index = word * 32 + __builtin_ctz(bits);
			bits &= bits - 1;
			fn(index, m_pState->m_Slots[index]);
		}
	}
}

// Encoded records shared between the clients of one tick: most clients get
// the same change of an entity from the same frame, and it is encoded once.
// Entries hold the values they were made from; Clear() before a new tick.
class HOST_API SnapshotEncodeCache
{
public:
	// Lets go of the entries the tick used (the others hold nothing).
	void Clear();

	struct Entry
	{
		std::shared_ptr<const std::vector<NetPropValue>> m_pFrom; // null: an entering entity
		std::shared_ptr<const std::vector<NetPropValue>> m_pTo;
		int m_nSerial = -1;
		int m_nBits = 0;
		std::vector<uint8> m_Bits;
		// The last two value sets of the index compared (as the frames
		// holding them keep them through the tick's updates), and whether
		// they were equal.
		const void *m_pComparedFrom = nullptr;
		const void *m_pComparedTo = nullptr;
		bool m_bSameValues = false;
	};
	// The entry of an index, marked used for Clear.
	Entry &Use(int index)
	{
		m_Used.Set(index);
		return m_Entries[index];
	}
	Entry m_Entries[SNAPSHOT_MAX_ENTITIES];
	CEdictBitSet m_Used = {};
	int m_nHits = 0;
	int m_nMisses = 0;
};

// Writes `to` as a delta from `from` (null for a full update), with the
// sections (null: none), for the client of that recipient bit (client index
// - 1): a property whose tables chose recipients is written only for a
// client among them (-1: every property is written). False when the packet
// would pass SNAPSHOT_MAX_BYTES or a section breaks a bound.
HOST_API bool WriteSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from,
	const SnapshotFrame &to, int sequence, CBitWriter &writer, const SnapshotSections *sections = nullptr,
	SnapshotEncodeCache *cache = nullptr, int client = -1);
// The same into a packet of its own size (empty when it fails).
HOST_API std::vector<uint8> EncodeSnapshot(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from,
	const SnapshotFrame &to, int sequence, const SnapshotSections *sections = nullptr, int client = -1);
