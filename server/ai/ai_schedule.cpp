/*
 * Turns schedule definition text into a linked list of records and finds them again by name or
 * global id. A file load reads the text and hands it to the buffer loader, which pulls one token
 * at a time from a small token source, resolves names through registries and value tables, and
 * completes one record before starting the next. Names must be registered first, because the
 * loader looks them up and doesn't create them. It gives up at the first bad task or parameter,
 * but merely reports an unknown interrupt condition.
 */
#include "server/ai/ai_schedule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/ai/ai_namespaces.h"
#include "server/ai_nav/ai_hint.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/util/gamefiles.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

CAI_ScheduleManager g_AI_SchedulesManager;

namespace
{
// The longest token the loader reads, with its terminator.
const int kTokenSize = 1024;

// The value is 64 bits wide because the memory bit 0x80000000 (2147483648) doesn't fit a signed
// 32-bit int.
struct NamedValue
{
	const char *name;
	int64 value;
};

const NamedValue kStates[] = {
	{"NONE", 0}, {"IDLE", 1}, {"ALERT", 2}, {"COMBAT", 3}, {"SCRIPT", 4}, {"PLAYDEAD", 5}, {"PRONE", 6}, {"DEAD", 7},
};

const NamedValue kMemories[] = {
	{"PROVOKED", 0x1},
	{"INCOVER", 0x2},
	{"SUSPICIOUS", 0x4},
	{"PATH_FAILED", 0x20},
	{"FLINCHED", 0x40},
	{"TOURGUIDE", 0x100},
	{"LOCKED_HINT", 0x400},
	{"TURNING", 0x2000},
	{"TURNHACK", 0x4000},
	{"CUSTOM4", 0x10000000},
	{"CUSTOM3", 0x20000000},
	{"CUSTOM2", 0x40000000},
	{"CUSTOM1", 0x80000000LL},
};

const NamedValue kPaths[] = {{"TRAVEL", 0}, {"LOS", 1}, {"COVER", 2}};

const NamedValue kGoals[] = {{"ENEMY", 0}, {"TARGET", 1}, {"ENEMY_LKP", 2}, {"SAVED_POSITION", 3}};

// Linear search, case ignored; the array is taken by reference so that N is its real length. -1
// means not found, so no row may use -1 as its value.
template <size_t N>
int64 LookUp(const NamedValue (&table)[N], const char *name)
{
	for (const NamedValue &entry : table)
	{
		if (!V_CompareNoCaseCrt(entry.name, name))
			return entry.value;
	}
	return -1;
}

// The token source of one load: the engine's tokenizer over the text.
class CScheduleTokens
{
public:
	// Keeps a pointer into the caller's text without copying it, so the text must outlive this
	// object.
	explicit CScheduleTokens(const char *text) : m_pText(text) {}

	// The next token into m_Token (empty at the end).
	const char *Next()
	{
		// Once the text pointer is null, further calls keep giving an empty token, and the
		// loader's loops stop on that.
		if (!engine || !m_pText)
		{
			m_Token[0] = '\0';
			m_pText = nullptr;
			return m_Token;
		}
		// Overwrites m_Token, so a token needed after the next call has to be copied first, as the
		// loader does with names and kinds.
		m_pText = engine->ParseFile(m_pText, m_Token, sizeof(m_Token));
		return m_Token;
	}
	const char *Token() const { return m_Token; }
	bool Is(const char *keyword) const { return !V_CompareNoCaseCrt(m_Token, keyword); }

private:
	const char *m_pText;
	char m_Token[kTokenSize] = {};
};

// A task name of the text as the class's local id, -1 when unknown.
int LocalTaskId(const char *name, CAI_ClassIdSpaces *idSpace)
{
	const int globalId = TaskIdOfName(name);
	if (idSpace)
		return idSpace->m_TaskIds.ToLocalId(globalId);
	// -1 is tested before subtracting; otherwise an unknown name would come out as -1000000001 and
	// slip past the loader's test for -1.
	return globalId == -1 ? -1 : globalId - GLOBAL_IDS_BASE;
}

int LocalScheduleId(const char *name, CAI_ClassIdSpaces *idSpace)
{
	const int globalId = ScheduleIdOfName(name);
	if (idSpace)
		return idSpace->m_ScheduleIds.ToLocalId(globalId);
	return globalId == -1 ? -1 : globalId - GLOBAL_IDS_BASE;
}

// Global ids past this distance from 1000000000 are found by walking the list.
const int kMaxIndexedSchedules = 1 << 16;

bool StartsWithNoCase(const char *text, const char *prefix)
{
	return !V_CompareNoCaseN(text, prefix, static_cast<int>(strlen(prefix)));
}
} // namespace

// ---------------------------------------------------------------------------
// CAI_Schedule

CAI_Schedule::CAI_Schedule(const char *name, int globalId, CAI_Schedule *next)
	: m_iScheduleID(globalId), m_pTaskList(nullptr), m_iNumTasks(0), m_pName(V_DuplicateN(name, V_StrLen(name))),
	  m_pNext(next)
{
}

// Frees the record's own arrays but not m_pNext; the manager walks the list and deletes the
// records one by one.
CAI_Schedule::~CAI_Schedule()
{
	delete[] m_pName;
	delete[] m_pTaskList;
}

// ---------------------------------------------------------------------------
// CAI_ScheduleManager

CAI_ScheduleManager::CAI_ScheduleManager() : m_CurLoadSig(0), m_pSchedules(nullptr)
{
}

CAI_ScheduleManager::~CAI_ScheduleManager()
{
	DeleteAllSchedules();
}

// Pushes the record on the front of the list, which owns it, and indexes it by id. A second record
// with the same id replaces the first in the index; a list walk meets the newer one first too, so
// both ways of lookup agree.
CAI_Schedule *CAI_ScheduleManager::CreateSchedule(const char *name, int globalId)
{
	m_pSchedules = new CAI_Schedule(name, globalId, m_pSchedules);
	if (globalId >= GLOBAL_IDS_BASE && globalId - GLOBAL_IDS_BASE < kMaxIndexedSchedules)
	{
		const size_t at = static_cast<size_t>(globalId - GLOBAL_IDS_BASE);
		// Grows just far enough for the id and fills the gap with null: id 1000000007 in an empty
		// index makes 8 slots, 7 of them null.
		if (m_ByGlobalId.size() <= at)
			m_ByGlobalId.resize(at + 1, nullptr);
		m_ByGlobalId[at] = m_pSchedules;
	}
	return m_pSchedules;
}

CAI_Schedule *CAI_ScheduleManager::GetScheduleByGlobalId(int globalId)
{
	if (globalId >= GLOBAL_IDS_BASE && static_cast<size_t>(globalId - GLOBAL_IDS_BASE) < m_ByGlobalId.size())
	{
		// A null slot isn't the final answer: the walk below also covers ids that CreateSchedule
		// left out of the index.
		if (CAI_Schedule *schedule = m_ByGlobalId[static_cast<size_t>(globalId - GLOBAL_IDS_BASE)])
			return schedule;
	}
	for (CAI_Schedule *schedule = m_pSchedules; schedule; schedule = schedule->m_pNext)
	{
		if (schedule->m_iScheduleID == globalId)
			return schedule;
	}
	const char *name = g_AI_SchedulesNamespace.IdToSymbol(globalId);
	DevMsg("Couldn't find schedule (%s)\n", name ? name : "");
	return nullptr;
}

CAI_Schedule *CAI_ScheduleManager::GetScheduleByName(const char *name)
{
	if (!name)
		return nullptr;
	for (CAI_Schedule *schedule = m_pSchedules; schedule; schedule = schedule->m_pNext)
	{
		if (!V_CompareNoCaseCrt(schedule->m_pName, name))
			return schedule;
	}
	return nullptr;
}

void CAI_ScheduleManager::DeleteAllSchedules()
{
	++m_CurLoadSig;
	if (m_CurLoadSig < 0)
		m_CurLoadSig = 0;
	// The index holds plain pointers to records the list owns, so it is emptied with them; a stale
	// slot would hand out a freed record.
	m_ByGlobalId.clear();
	while (m_pSchedules)
	{
		// Read before the delete, which frees the record holding the link.
		CAI_Schedule *next = m_pSchedules->m_pNext;
		delete m_pSchedules;
		m_pSchedules = next;
	}
}

int CAI_ScheduleManager::GetStateID(const char *name)
{
	return static_cast<int>(LookUp(kStates, name));
}

int64 CAI_ScheduleManager::GetMemoryID(const char *name)
{
	return LookUp(kMemories, name);
}

int CAI_ScheduleManager::GetPathID(const char *name)
{
	return static_cast<int>(LookUp(kPaths, name));
}

int CAI_ScheduleManager::GetGoalID(const char *name)
{
	return static_cast<int>(LookUp(kGoals, name));
}

// Works with one token of lookahead: each stage leaves the token it stopped on for the next stage
// to test. Text that is null, empty or doesn't begin with "Schedule" gives true with nothing
// loaded, so true doesn't prove that a schedule was created.
bool CAI_ScheduleManager::LoadSchedulesFromBuffer(const char *className, const char *text, CAI_ClassIdSpaces *idSpace)
{
	if (!className)
		className = "";
	CScheduleTokens tokens(text);
	tokens.Next();
	if (!tokens.Is("Schedule"))
		return true;

	while (true)
	{
		// The schedule's name.
		char scheduleName[kTokenSize];
		V_CopyString(scheduleName, tokens.Next(), sizeof(scheduleName));
		// Also catches a record left by an earlier load that failed after creating it: loading the
		// same text again stops here until DeleteAllSchedules has run.
		if (GetScheduleByName(scheduleName))
		{
			DevMsg("ERROR: file contains a schedule (%s) that has already been defined!\n", scheduleName);
			DevMsg("       Aborting schedule load.\n");
			return false;
		}
		const int globalId = ScheduleIdOfName(scheduleName);
		if (globalId == -1)
		{
			// Nothing can be made of the rest without the schedule's id; the
			// load counts as failed, so the caller learns of the bad name.
			DevMsg("ERROR: LoadSchd (%s): Unknown schedule type (%s)\n", className, scheduleName);
			return false;
		}
		CAI_Schedule *schedule = CreateSchedule(scheduleName, globalId);

		tokens.Next();
		if (!tokens.Is("Tasks"))
		{
			DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting 'Tasks' keyword.\n", className,
				scheduleName);
			return false;
		}

		// Tasks collect on the stack until their count is known, so a failure inside the loop has
		// no array to free and leaves the record at zero tasks.
		AI_TaskEntry taskList[MAX_TASKS_PER_SCHEDULE];
		int taskCount = 0;
		tokens.Next();
		// "Schedule" doesn't end this loop; it would be looked up as a task name. A schedule
		// followed by another therefore needs its "Interrupts" keyword, even with no conditions
		// after it.
		while (tokens.Token()[0] && !tokens.Is("Interrupts"))
		{
			// Tested before the entry is parsed: the 50th task goes to index 49, and a 51st name
			// is refused here, so the writes below stay inside taskList.
			if (taskCount >= MAX_TASKS_PER_SCHEDULE)
			{
				DevMsg("ERROR: LoadSchd (%s): (%s) More than %d tasks!\n", className, scheduleName,
					MAX_TASKS_PER_SCHEDULE);
				return false;
			}
			char taskName[kTokenSize];
			V_CopyString(taskName, tokens.Token(), sizeof(taskName));
			const int taskId = LocalTaskId(taskName, idSpace);
			if (taskId == -1)
			{
				DevMsg("ERROR: LoadSchd (%s): (%s) Unknown task %s!\n", className, scheduleName, taskName);
				return false;
			}

			// The parameter: kind ':' value, or a number.
			float data = 0.0f;
			tokens.Next();
			if (tokens.Is("Activity") || tokens.Is("Task") || tokens.Is("Schedule"))
			{
				char kind[16];
				V_CopyString(kind, tokens.Token(), sizeof(kind));
				tokens.Next();
				if (!tokens.Is(":"))
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type 'ACTIVITY.\n",
						className, scheduleName);
					return false;
				}
				tokens.Next();
				if (!V_CompareNoCaseCrt(kind, "Activity"))
				{
					const int activity = ActivityIndexForName(tokens.Token());
					if (activity == -1)
					{
						DevMsg("ERROR: LoadSchd (%s): (%s) Unknown activity %s!\n", className, scheduleName,
							tokens.Token());
						return false;
					}
					// A float holds whole numbers exactly up to 16777216, so activity numbers and
					// ids below that survive the conversion.
					data = static_cast<float>(activity);
				}
				else if (!V_CompareNoCaseCrt(kind, "Task"))
				{
					const int id = LocalTaskId(tokens.Token(), idSpace);
					if (id == -1)
					{
						DevMsg("ERROR: LoadSchd (%s): (%s) Unknown task %s!\n", className, scheduleName,
							tokens.Token());
						return false;
					}
					data = static_cast<float>(id);
				}
				else
				{
					// Resolves through the name registry, not the list of records, so a task may
					// name a schedule that comes later in the text.
					const int id = LocalScheduleId(tokens.Token(), idSpace);
					if (id == -1)
					{
						DevMsg("ERROR: LoadSchd %d (%s): (%s) Unknown shedule %s!\n", 327, className, scheduleName,
							tokens.Token());
						return false;
					}
					data = static_cast<float>(id);
				}
			}
			else if (tokens.Is("State") || tokens.Is("Memory"))
			{
				// Decided now, because the next token replaces the keyword.
				const bool isState = tokens.Is("State");
				tokens.Next();
				if (!tokens.Is(":"))
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type 'STATE.\n",
						className, scheduleName);
					return false;
				}
				tokens.Next();
				const int64 value = isState ? GetStateID(tokens.Token()) : GetMemoryID(tokens.Token());
				if (value == -1)
				{
					DevMsg("ERROR: LoadSchd %d (%s): (%s) Unknown shedule %s!\n", isState ? 348 : 370, className,
						scheduleName, tokens.Token());
					return false;
				}
				// The memory values are single bits, and a float holds a power of two exactly,
				// even 2147483648.
				data = static_cast<float>(value);
			}
			else if (tokens.Is("Path"))
			{
				tokens.Next();
				if (!tokens.Is(":"))
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type 'PATH.\n",
						className, scheduleName);
					return false;
				}
				tokens.Next();
				const int value = GetPathID(tokens.Token());
				if (value == -1)
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Unknown path type %s!\n", className, scheduleName,
						tokens.Token());
					return false;
				}
				data = static_cast<float>(value);
			}
			else if (tokens.Is("Goal"))
			{
				tokens.Next();
				if (!tokens.Is(":"))
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type 'GOAL.\n",
						className, scheduleName);
					return false;
				}
				tokens.Next();
				const int value = GetGoalID(tokens.Token());
				if (value == -1)
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Unknown goal type  %s!\n", className, scheduleName,
						tokens.Token());
					return false;
				}
				data = static_cast<float>(value);
			}
			else if (tokens.Is("HintFlags"))
			{
				tokens.Next();
				if (!tokens.Is(":"))
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type 'HINTFLAG'\n",
						className, scheduleName);
					return false;
				}
				tokens.Next();
				data = static_cast<float>(CAI_HintDirectory::HintFlagsFromText(tokens.Token()));
			}
			else
			{
				// A task without its parameter shows up here, as the next task's name or the
				// "Interrupts" keyword stands where the number belongs.
				if (tokens.Is("Interrupts") || StartsWithNoCase(tokens.Token(), "TASK_"))
				{
					Warning("ERROR: LoadSchd (%s): (%s) Bad syntax at task #%d (wasn't expecting %s)\n", className,
						scheduleName, taskCount, tokens.Token());
					return false;
				}
				data = static_cast<float>(atof(tokens.Token()));
			}

			char argument[kTokenSize];
			V_CopyString(argument, tokens.Token(), sizeof(argument));
			// Moves on to the next task name, "Interrupts" or the end. A ':' here means the
			// parameter had an unknown kind: in "Foo : 3", "Foo" went through the number branch
			// and the colon is still waiting.
			tokens.Next();
			if (tokens.Is(":"))
			{
				DevMsg("ERROR: LoadSchd (%s): Schedule (%s),\n        Task (%s), has a malformed AI Task Argument = "
					   "(%s)\n",
					className, scheduleName, taskName, argument);
				return false;
			}

			taskList[taskCount].iTask = taskId;
			taskList[taskCount].flTaskData = data;
			++taskCount;
		}

		schedule->m_iNumTasks = taskCount;
		// At least one element is allocated, so a completed schedule has a non-null task list even
		// with zero tasks.
		schedule->m_pTaskList = new AI_TaskEntry[taskCount > 0 ? taskCount : 1];
		for (int i = 0; i < taskCount; ++i)
			schedule->m_pTaskList[i] = taskList[i];

		// The interrupts, when the "Interrupts" keyword ended the tasks.
		if (tokens.Is("Interrupts"))
			tokens.Next();
		while (tokens.Token()[0] && !tokens.Is("Schedule"))
		{
			// Conditions use the distance of the global id, not a class-local id: 1000000040 sets
			// bit 40. An unknown name is printed and skipped, and the load goes on.
			const int conditionId = ConditionIdOfName(tokens.Token());
			if (conditionId != -1)
				schedule->m_InterruptMask.Set(conditionId - GLOBAL_IDS_BASE);
			else
				DevMsg("ERROR: LoadSchd (%s): Schedule (%s), Unknown condition %s!\n", className, scheduleName,
					tokens.Token());
			tokens.Next();
		}

		// On "Schedule" the loop starts again with that keyword as the current token, so its first
		// read gets the name.
		if (!tokens.Is("Schedule"))
			return true;
	}
}

bool CAI_ScheduleManager::LoadSchedulesFromFile(const char *className, CAI_ClassIdSpaces *idSpace)
{
	// Besides "scripts/" and ".sch" there is room for 115 characters of class name; snprintf cuts
	// a longer path.
	char fileName[128];
	snprintf(fileName, sizeof(fileName), "scripts/%s.sch", className ? className : "");
	char *text = static_cast<char *>(UTIL_ReadGameFile(fileName));
	if (!text)
	{
		DevMsg("Unable to open AI Schedule data file for: %s\n", fileName);
		return false;
	}
	const bool loaded = LoadSchedulesFromBuffer(className, text, idSpace);
	if (!loaded)
		DevMsg("       Schedule file: %s\n", fileName);
	UTIL_FreeGameFile(text);
	return loaded;
}
