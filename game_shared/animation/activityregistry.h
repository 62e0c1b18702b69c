// The activity registry: the library's one table between activity names
// ("ACT_IDLE") and activity numbers.
//
// Numbers are signed 32-bit: -1 is no activity (what a lookup of an unknown
// name gives); 0 to 1112 are the shared activities, the compiled-in list in
// its order (SharedActivityName); private activities are names met at run
// time (a model's sequences, a remap file, game code) and take the highest
// number registered so far plus one, so that after a level's reset and the
// shared registration the first private activity is 1113. Names compare
// ignoring case; the registry keeps its own copies.
//
// Per level (the world entity): ResetActivityNumbering when it is built,
// FreeActivityRegistry then RegisterSharedActivities when it precaches,
// FreeActivityRegistry when it goes. Every free moves ActivityListVersion on,
// which tells model data that its resolved activity numbers are stale.
// Private numbers depend on the order a level meets names, so saved games
// store activity fields by name (the server's CActivityDataOps).
//
// Engine thread only; no locks.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

class KeyValues;

// The number of shared activities (numbers 0 .. SHARED_ACTIVITY_COUNT - 1).
#define SHARED_ACTIVITY_COUNT 1113
// The activity an emptied or unrestorable activity field holds ("ACT_RESET").
#define ACT_RESET 0

// One registered name.
struct ActivityEntry
{
	int32 m_nNumber;
	uint16 m_hName;            // the name's index in the registry's name dictionary
	int16 m_nPrivate;          // 1 private, 0 shared
};

// One record of an activity remap file: a top-level key naming an activity,
// its "remapactivity" sub-key and a copy of its "extra" sub-key. A record
// owns its extra block (copying a record copies the block).
struct ActivityRemapRecord
{
	int32 m_nActivity;
	int32 m_nMappedActivity;   // -1 when the key has no "remapactivity"
	KeyValues *m_pExtra;       // or null

	ActivityRemapRecord() : m_nActivity(-1), m_nMappedActivity(-1), m_pExtra(nullptr) {}
	ActivityRemapRecord(const ActivityRemapRecord &other);
	ActivityRemapRecord &operator=(const ActivityRemapRecord &other);
	~ActivityRemapRecord();
};

// The name of shared activity `number` (0 .. SHARED_ACTIVITY_COUNT - 1), or
// null. The NPC activity-name table registers the same list.
const char *SharedActivityName(int number);

// The highest number back to 0; the entries stay.
void ResetActivityNumbering();
// Empties the registry and the remap cache and moves ActivityListVersion
// on; the highest number stays.
void FreeActivityRegistry();
// Registers the shared list with its numbers, in order.
void RegisterSharedActivities();
// False, with the warning "***\nShared activity collision! %s<->%s\n***\n"
// (the new name, the registered one), when the name or the number is
// registered already; otherwise adds the entry.
bool RegisterSharedActivity(const char *name, int number);
// The private number of a name: the existing one, or the highest number plus
// one for a new name; -1 with the warning
// "***\nShared<->Private Activity collision!\n***\n" for a shared name.
int RegisterPrivateActivity(const char *name);
// Adds an entry without checks; a greater number becomes the highest.
ActivityEntry *AddActivityEntry(const char *name, int number, bool isPrivate);
// The number of a name (case ignored), -1 when unknown.
int ActivityNumberOfName(const char *name);
// The registry's copy of the name of the first entry with the number, or
// null; valid until the registry is freed. A linear scan: for messages and
// saving, not per-frame work.
const char *ActivityNameOfNumber(int number);
// The version model data compare their resolved activities against.
int32 ActivityListVersion();

// Appends the records of a remap file (key-value text read through the file
// system, no path id) to `records`. A file already read this level is
// served from the cache; a file that cannot be read appends nothing. Keys
// that name no registered activity are skipped; an unknown "remapactivity"
// name is registered as a private activity.
void LoadActivityRemapFile(const char *fileName, const char *sectionName, CUtlVector<ActivityRemapRecord> &records);
