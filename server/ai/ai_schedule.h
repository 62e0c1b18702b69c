// Schedules: named lists of tasks, each with one float parameter, and the
// conditions that interrupt them, loaded from definition text into one
// library-wide schedule manager.
//
// Definition text (one or more schedules; keywords ignore case; tokens come
// from the engine's tokenizer, where ':' is a token of its own):
//
//   Schedule <name>
//   Tasks       { <task name> <parameter> }
//   Interrupts  { <condition name> }
//
// A parameter is "<kind> : <value>" with the kind Activity, Task, Schedule,
// State, Memory, Path, Goal or HintFlags, or a decimal number. Every
// parameter is stored as a float: activity numbers, class-local task and
// schedule ids, NPC states, memory bits, path and goal types, hint flags.
// Names resolve through the registries of ai_namespaces.h, so a class
// registers its names before its texts are loaded.
//
// Bad text: every failure prints its message (below, in the loader) and
// answers false; the schedules created so far stay, including the one being
// defined (with no task array and an empty interrupt set when the failure
// struck while reading its tasks); the rest of the text is not read. At most
// 50 tasks per schedule (a longer list fails with a message), tokens of at
// most 1023 characters (longer ones are cut by the tokenizer).
#pragma once

#include <vector>

#include "tier0/platform.h"

class CAI_ClassIdSpaces;

// A set of 256 conditions: bit n stands for the condition with global id
// 1000000000 + n (eight 32-bit words, word n / 32, bit n % 32).
class CAI_ScheduleBits
{
public:
	enum
	{
		BITS = 256,
		WORDS = BITS / 32,
	};

	CAI_ScheduleBits() { ClearAll(); }

	void ClearAll()
	{
		for (uint32 &word : m_Words)
			word = 0;
	}
	void SetAll()
	{
		for (uint32 &word : m_Words)
			word = 0xFFFFFFFFu;
	}
	// Bits outside 0 .. 255 are ignored (IsBitSet answers false).
	void Set(int bit)
	{
		if (bit >= 0 && bit < BITS)
			m_Words[bit >> 5] |= 1u << (bit & 31);
	}
	void Clear(int bit)
	{
		if (bit >= 0 && bit < BITS)
			m_Words[bit >> 5] &= ~(1u << (bit & 31));
	}
	bool IsBitSet(int bit) const { return bit >= 0 && bit < BITS && (m_Words[bit >> 5] & (1u << (bit & 31))) != 0; }
	bool IsAllClear() const
	{
		for (uint32 word : m_Words)
		{
			if (word)
				return false;
		}
		return true;
	}
	// Word by word: this AND other / this AND NOT other.
	void And(const CAI_ScheduleBits &other)
	{
		for (int i = 0; i < WORDS; ++i)
			m_Words[i] &= other.m_Words[i];
	}
	// Whether any bit is set in both.
	bool Intersects(const CAI_ScheduleBits &other) const
	{
		for (int i = 0; i < WORDS; ++i)
		{
			if (m_Words[i] & other.m_Words[i])
				return true;
		}
		return false;
	}
	// The complement of every word.
	void Invert()
	{
		for (uint32 &word : m_Words)
			word = ~word;
	}
	uint32 Word(int index) const { return m_Words[index]; }

private:
	uint32 m_Words[WORDS];
};

// One task of a schedule: a class-local task id and its parameter.
struct AI_TaskEntry
{
	int iTask;
	float flTaskData;
};

class CAI_Schedule
{
public:
	CAI_Schedule(const char *name, int globalId, CAI_Schedule *next);
	~CAI_Schedule();
	CAI_Schedule(const CAI_Schedule &) = delete;
	CAI_Schedule &operator=(const CAI_Schedule &) = delete;

	int GetId() const { return m_iScheduleID; }
	const char *GetName() const { return m_pName; }
	int NumTasks() const { return m_iNumTasks; }
	const AI_TaskEntry *GetTaskList() const { return m_pTaskList; }
	const CAI_ScheduleBits &InterruptMask() const { return m_InterruptMask; }
	bool HasInterrupt(int bit) const { return m_InterruptMask.IsBitSet(bit); }

private:
	friend class CAI_ScheduleManager;

	int m_iScheduleID;
	AI_TaskEntry *m_pTaskList;
	int m_iNumTasks;
	CAI_ScheduleBits m_InterruptMask;
	char *m_pName;
	CAI_Schedule *m_pNext;
};

class CAI_ScheduleManager
{
public:
	// The most tasks one schedule entry of the text may hold.
	enum
	{
		MAX_TASKS_PER_SCHEDULE = 50,
	};

	CAI_ScheduleManager();
	~CAI_ScheduleManager();
	CAI_ScheduleManager(const CAI_ScheduleManager &) = delete;
	CAI_ScheduleManager &operator=(const CAI_ScheduleManager &) = delete;

	// A new record at the head of the list (no tasks, no interrupts).
	CAI_Schedule *CreateSchedule(const char *name, int globalId);
	// The record of the global id; none after "Couldn't find schedule (%s)\n"
	// (the name the schedule namespace gives the id).
	CAI_Schedule *GetScheduleByGlobalId(int globalId);
	// The record of the name (case ignored), none silently.
	CAI_Schedule *GetScheduleByName(const char *name);
	// Raises the generation (negative becomes 0), then frees every record.
	void DeleteAllSchedules();
	bool HasSchedules() const { return m_pSchedules != nullptr; }
	int Generation() const { return m_CurLoadSig; }

	// Loads the text's schedules. The class name serves the messages; the
	// class spaces (none: global ids less 1000000000 are the local ids)
	// translate task and schedule names into the class's local ids.
	bool LoadSchedulesFromBuffer(const char *className, const char *text, CAI_ClassIdSpaces *idSpace);
	// The whole file "scripts/<class name>.sch" through LoadSchedulesFromBuffer.
	bool LoadSchedulesFromFile(const char *className, CAI_ClassIdSpaces *idSpace);

	// The values of the parameter kinds' names (case ignored), -1 for a name
	// of none of them.
	static int GetStateID(const char *name);
	static int64 GetMemoryID(const char *name);
	static int GetPathID(const char *name);
	static int GetGoalID(const char *name);

private:
	int m_CurLoadSig;
	CAI_Schedule *m_pSchedules;
	// The newest record of each global id from 1000000000 on (the ids the
	// schedule namespace hands out, in order), by its distance from there:
	// every schedule change looks its record up, and the list is long.
	std::vector<CAI_Schedule *> m_ByGlobalId;
};

extern CAI_ScheduleManager g_AI_SchedulesManager;
