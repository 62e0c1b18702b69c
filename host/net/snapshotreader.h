// The client's side of snapshots: the last 64 frames it received, each
// rebuilt from the frame its delta names, and the changes a packet made,
// for the client's frame code to hand to its entities.
//
// Packets are outside input. The reader bounds the entity index (below
// 2048), the class, the property index, string lengths, raw floats
// (finite), the record count and the packet size; a delta from a frame not
// kept drops the packet too. The first bad field drops the whole packet
// ("Dropped snapshot %d: %s\n"): the client keeps its frames until a full
// update.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/core/hostapi.h"
#include "host/net/snapshotwriter.h"

class CBitReader;

// What one packet changed.
struct SnapshotChanges
{
	struct Entity
	{
		int m_nIndex;
		int m_nKind;                   // SnapshotRecordKind
		std::vector<int> m_ChangedProps; // property indices (enter: all that left the baseline)
	};
	int m_nSequence = 0;
	int m_nTick = -1;
	int m_nDeltaFromTick = -1;
	int m_nLastCommandRun = 0; // the newest user command the server ran (0: none)
	std::vector<SnapshotTableUpdate> m_Tables;
	std::vector<Entity> m_Entities;
	std::vector<SnapshotUserMessage> m_Messages;
	std::vector<SnapshotGameEvent> m_Events;
	std::vector<SnapshotTempEntity> m_TempEntities;
};

class HOST_API CSnapshotReader
{
public:
	static constexpr int MAX_FRAMES = 64;

	explicit CSnapshotReader(const std::vector<SnapshotClass> *classes) : m_pClasses(classes) {}

	// Reads one packet. On success the new frame is kept (the oldest of 64
	// goes) and the changes are filled; on failure nothing changes, the
	// reason is in `error` and the drop is reported. Whatever the changes
	// held before is dropped (a caller that passes the same changes each
	// time lets their lists keep their memory).
	bool Read(const void *data, int bytes, SnapshotChanges &changes, std::string &error);

	// The newest frame (null before the first) and a kept frame by tick;
	// valid until the next Read.
	const SnapshotFrame *GetNewestFrame() const
	{
		return m_nFrameCount == 0 ? nullptr : &m_Frames[(m_nOldest + m_nFrameCount - 1) % MAX_FRAMES];
	}
	const SnapshotFrame *FindFrame(int tick) const;
	// The tick to acknowledge: the newest frame's, -1 before the first.
	int GetAcknowledgedTick() const { return m_nFrameCount == 0 ? -1 : GetNewestFrame()->m_nTick; }
	int GetDroppedCount() const { return m_nDropped; }
	// The baseline an entering entity of the class starts from: the one the
	// string table "ClassBaselines" brought (its entries are named by the
	// class number, their user data the encoded values), else the class's
	// own.
	const std::vector<NetPropValue> &GetBaseline(int classIndex) const;

private:
	static bool ReadTables(CBitReader &reader, std::vector<SnapshotTableUpdate> &tables, const char **error);
	static bool ReadMessages(CBitReader &reader, std::vector<SnapshotUserMessage> &messages, const char **error);
	static bool ReadEvents(CBitReader &reader, std::vector<SnapshotGameEvent> &events, const char **error);
	bool ReadTempEntities(CBitReader &reader, std::vector<SnapshotTempEntity> &events, const char **error) const;
	bool ReadProps(CBitReader &reader, const SnapshotClass &cls, std::vector<NetPropValue> &values,
		std::vector<int> &changed, const char **error) const;

	// Decodes the "ClassBaselines" entries of the packet's tables into
	// baselines; false for a bad one.
	bool ReadBaselines(const std::vector<SnapshotTableUpdate> &tables,
		std::vector<std::pair<int, std::vector<NetPropValue>>> &out, const char **error) const;

	// Empties the changes, keeping their lists' memory (the changed
	// properties' lists for the next changes).
	void ResetChanges(SnapshotChanges &changes);
	// The values of an entity of the class in the new frame, its own to
	// change: a set that a frame which went held alone takes a shared set's
	// copy (one of an entity of the same class where there is one, whose
	// values and their strings and arrays already have the room).
	std::vector<NetPropValue> &OwnValues(PackedValues &values, int classIndex);
	// The spare set for an entity of the class, whose values need `needed`
	// slots (m_SpareValues is not empty).
	size_t PickSpare(int classIndex, size_t needed) const;
	// Keeps the entity map and the unshared value sets of a frame that goes.
	void KeepSpares(SnapshotFrame &frame);

	static constexpr size_t MAX_SPARE_VALUES = 64;
	static constexpr size_t MAX_SPARE_CHANGED = 64;
	// A spare of another class with more than this many times the room an
	// entity's class needs is not lent to it as it is.
	static constexpr size_t MAX_SPARE_ROOM_FACTOR = 2;

	const std::vector<SnapshotClass> *m_pClasses;
	std::vector<std::vector<NetPropValue>> m_Baselines; // by class; empty: none received
	// The kept frames: a ring of MAX_FRAMES slots, oldest at m_nOldest (a new
	// frame takes the oldest's slot once all are used).
	std::vector<SnapshotFrame> m_Frames;
	size_t m_nOldest = 0;
	size_t m_nFrameCount = 0;
	// The entity map of the frame that went last, whose nodes the next
	// frame's copy of its base reuses (a frame copies its base whole), and
	// value sets and changed-property lists to reuse.
	std::map<int, SnapshotEntity> m_SpareEntities;
	std::vector<std::pair<int, std::shared_ptr<std::vector<NetPropValue>>>> m_SpareValues; // with their class
	std::vector<std::vector<int>> m_SpareChanged;
	int m_nDropped = 0;
};
