// The server side of snapshots: each tick every networked entity is packed
// once through its send proxies, and the frames of each client are built
// from those packed states.
//
// Per level the server's network classes are numbered in the order of the
// server's class list (the number goes into each record's m_ClassID) and
// their send tables flattened. PackTick walks the edicts in use: an edict
// whose entity has the same serial and class as at its last packing and
// that is not flagged FL_EDICT_CHANGED / FL_FULL_EDICT_CHANGED keeps its
// packed state (nothing is packed); the others are packed again, and when
// the new values equal the old ones the old state is kept, so that the
// change tick only moves on a real change. The flags are cleared after
// packing. The first packed state of a class is its baseline: kept in the
// class and in the string table "ClassBaselines" (the class number as text,
// the encoded values as user data), and it never changes during the level.
//
// A frame (BuildFrame) is one client's transmit set at the packed tick:
// (index, serial, class, packed state), the tick's state shared with the
// store and with every other frame of that tick, and each packed state with
// every later tick's state that holds it unchanged. CSnapshotClientHistory
// keeps one client's last 64 frames and writes each update as a delta from
// the newest acknowledged frame still kept, else as a full update; the
// frames older than that one are dropped when it is acknowledged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/core/hostapi.h"
#include "host/net/sendtables.h"
#include "host/net/snapshotwriter.h"

class CServerClassRecord;
class CEdictBitSet;
class CBitWriter;
class ServerEdict;
class INetworkStringTable;

class HOST_API CSnapshotStore
{
public:
	static constexpr const char *BASELINE_TABLE = SNAPSHOT_BASELINE_TABLE;
	// The most classes a level numbers (the rest are not networked).
	static constexpr int MAX_CLASSES = 4096;

	// A new level: the server's classes (the head of its class list; null for
	// none) and the table the baselines go to (null: kept in the classes only).
	// The classes of the last level are kept beyond it: a level whose class
	// list holds the same records with the same names and tables takes their
	// flattened properties again instead of flattening every table anew.
	void BeginLevel(CServerClassRecord *classList, INetworkStringTable *baselines);
	void EndLevel();
	// Lets go of the classes kept from the last level: their records and
	// tables are about to go (the server library is unloaded), and a new one
	// loaded at the same address must be flattened anew.
	void ForgetClasses();

	const std::vector<SnapshotClass> &GetClasses() const { return m_Classes; }
	// A number that stays the same from level to level while the classes
	// are the ones taken again, and is new (never 0, never given by another
	// store) whenever they are flattened anew; 0 before the first level.
	uint64_t GetClassesSerial() const { return m_nClassesSerial; }
	// The server class record of a class number (null when out of range).
	CServerClassRecord *GetClassRecord(int classIndex) const;

	// Packs the tick (see above). count: the edicts to look at from the first.
	void PackTick(int tick, ServerEdict *edicts, int count);
	int GetPackedTick() const { return m_nTick; }
	// How many entities the last PackTick packed through their proxies.
	int GetPackedCount() const { return m_nPackedCount; }

	// The frame of the entities in transmit at the packed tick: the tick's
	// shared state and the transmit set. A property whose tables' proxies
	// chose its recipients keeps them with the packed state (the client
	// histories write it only for those clients).
	void BuildFrame(const CEdictBitSet &transmit, SnapshotFrame &out) const;
	// The records of one tick's updates shared between the clients (cleared
	// by PackTick).
	SnapshotEncodeCache &GetEncodeCache() const { return *m_pCache; }

	// Packs one entity's values as they are now, without the store (a full
	// update of the present, for comparisons). False for an edict without a
	// networked class of this level.
	bool PackNow(const ServerEdict &edict, int index, SnapshotEntity &out) const;

private:
	int ClassOf(const ServerEdict &edict) const;
	void PackValues(const SnapshotClass &cls, const ServerEdict &edict, int index,
		std::vector<NetPropValue> &values, SnapshotRecipients &recipients) const;
	void SetBaseline(int classIndex, const std::vector<NetPropValue> &values);

	// Takes the kept classes again when the list is theirs; false otherwise.
	bool TakeKeptClasses(CServerClassRecord *classList);

	std::vector<SnapshotClass> m_Classes;
	std::vector<CServerClassRecord *> m_Records;
	uint64_t m_nClassesSerial = 0;
	// The last level's classes and records, and their serial.
	std::vector<SnapshotClass> m_KeptClasses;
	std::vector<CServerClassRecord *> m_KeptRecords;
	uint64_t m_nKeptSerial = 0;
	// False once ForgetClasses was called during the level: its classes are
	// not kept when it ends.
	bool m_bKeepClasses = true;
	std::vector<bool> m_HasBaseline;
	INetworkStringTable *m_pBaselines = nullptr;
	// The packed tick's state; copied before a change while frames hold it.
	std::shared_ptr<SnapshotTickState> m_pState = std::make_shared<SnapshotTickState>();
	std::unique_ptr<SnapshotEncodeCache> m_pCache = std::make_unique<SnapshotEncodeCache>();
	int m_nTick = -1;
	int m_nPackedCount = 0;
	// The tick states made so far (the packed one among them, at most
	// MAX_STATES): a state no frame holds any longer takes the next tick's
	// copy, so that a steady tick allocates no state.
	static constexpr size_t MAX_STATES = 16;
	std::vector<std::shared_ptr<SnapshotTickState>> m_States;
	// Whether m_States holds the packed state (one of its references).
	bool m_bStateListed = false;
	void CopyState();

	// Value sets the states have let go of, by class (a set keeps the shape
	// of its class's values: arrays and texts keep their room), and the
	// blocks their shared counts lived in, for the next packings: an entity
	// packed every tick then neither allocates, copies nor frees its values.
	struct ValuePool
	{
		static constexpr size_t MAX_FREE = 1024;
		static constexpr size_t FREE_ROOM_PER_CLASS = 64;
		std::vector<std::vector<std::vector<NetPropValue> *>> m_Free;
		size_t m_nFree = 0;
		std::vector<void *> m_FreeBlocks;
		size_t m_nBlockSize = 0;
		~ValuePool();
	};
	template <class T>
	struct PoolAllocator;
	std::shared_ptr<std::vector<NetPropValue>> TakeValues(int classIndex);
	// A new entity of the class was packed with these values: while older
	// states hold its earlier values, each of its next changes takes a set
	// of its own, so the class's free sets are made up to MAX_STATES now,
	// copies of these (their texts and arrays with room).
	void KeepSetsForNewEntity(int classIndex, const std::vector<NetPropValue> &values);

	std::shared_ptr<ValuePool> m_pPool = std::make_shared<ValuePool>();
	std::shared_ptr<std::vector<NetPropValue>> m_pScratch;
	int m_nScratchClass = -1;
	mutable SnapshotRecipients m_ScratchRecipients;
	mutable SendTables::SendPathResolver m_Resolver;
	// The recipient sets handed to slots so far (at most
	// MAX_RECIPIENT_SETS): a set nothing holds any longer takes the next
	// change of an entity's recipients, so that owners changing hands (a
	// weapon dropped and picked up) allocate no set.
	static constexpr size_t MAX_RECIPIENT_SETS = 256;
	std::vector<std::shared_ptr<SnapshotRecipients>> m_RecipientSets;
	// The scratch recipients as a set a slot can hold.
	std::shared_ptr<const SnapshotRecipients> KeepRecipients();
};

// One client's frames and the updates written to it.
class HOST_API CSnapshotClientHistory
{
public:
	static constexpr int MAX_FRAMES = 64;

	void Reset();
	// The tick the next update at the packed tick is a delta from: the
	// newest acknowledged frame still kept; -1 for a full update.
	int GetDeltaBaseTick(int packedTick) const;
	// The client's recipient bit (client index - 1; -1: every property).
	void SetClient(int client) { m_nClient = client; }
	// Builds the client's frame at the store's packed tick and writes it as
	// a delta from GetDeltaBaseTick, with the sections (null: none). False
	// (nothing kept) when the packet would not fit.
	bool WriteUpdate(const CSnapshotStore &store, const CEdictBitSet &transmit, CBitWriter &writer,
		const SnapshotSections *sections = nullptr);
	// The client acknowledged a tick it received; older acknowledgements
	// than the newest one change nothing.
	void Acknowledge(int tick);
	int GetAcknowledgedTick() const { return m_nAckTick; }
	// The delta-from tick of the last update written (-1: a full update).
	int GetLastDeltaFromTick() const { return m_nLastDeltaFrom; }
	int GetSequence() const { return m_nSequence; }
	const SnapshotFrame *FindFrame(int tick) const;
	// How many frames are kept.
	int GetFrameCount() const { return m_nCount; }

private:
	// The kept frames, oldest first, in a ring of reused slots (made at the
	// first update: a frame holds a transmit set of every edict, and a queue
	// of them would allocate at each update). One slot more than the frames
	// kept: the new frame is built in it while the delta base is still kept.
	static constexpr int RING_SIZE = MAX_FRAMES + 1;
	SnapshotFrame &Slot(int position) { return m_Frames[static_cast<size_t>((m_nFirst + position) % RING_SIZE)]; }
	const SnapshotFrame &Slot(int position) const
	{
		return m_Frames[static_cast<size_t>((m_nFirst + position) % RING_SIZE)];
	}
	// Lets go of the oldest frame (and of the tick state it holds).
	void DropOldest();
	std::vector<SnapshotFrame> m_Frames;
	int m_nFirst = 0;
	int m_nCount = 0;
	int m_nAckTick = -1;
	int m_nClient = -1;
	int m_nSequence = 0;
	int m_nLastDeltaFrom = -1;
};
