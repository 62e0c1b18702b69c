#include "server/ai_behaviors/ai_behaviorsupport.h"

#include <cstdlib>

#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "vstdlib/random.h"

bool AI_LoadClassSchedulesWithConditions(const AI_BehaviorScheduleSet &set, AI_IdPair *conditions, int conditionCount,
	AI_ClassLoadRecord *record)
{
	if (record->generation == g_AI_SchedulesManager.Generation())
		return record->loaded;
	// The names first (this binds the class's spaces and records the
	// generation), then the conditions, then the texts that use them.
	AI_BehaviorScheduleSet names = set;
	names.texts = nullptr;
	names.textCount = 0;
	AI_LoadClassSchedules(names, record);
	if (conditionCount > 1)
		qsort(conditions, static_cast<size_t>(conditionCount), sizeof(AI_IdPair), AI_CompareIdPairs);
	bool registered = true;
	for (int i = 0; registered && i < conditionCount; ++i)
	{
		if (AI_CanAddCondition(conditions[i].name))
			registered = set.spaces->AddCondition(conditions[i].name, conditions[i].localId, set.className);
	}
	for (int i = 0; registered && i < set.textCount; ++i)
	{
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer(set.className, set.texts[i], set.spaces))
			break;
	}
	return record->loaded;
}

namespace
{
// Reaches the running flag of a stopwatch, which only the stopwatch classes
// set themselves.
class CStopwatchStarter : public CRandStopwatch
{
public:
	static void Start(CRandStopwatch &stopwatch, float now, float interval)
	{
		bool CStopwatchBase::*running = &CStopwatchStarter::m_fIsRunning;
		stopwatch.*running = true;
		stopwatch.CSimpleSimTimer::Set(now, interval);
	}
};
} // namespace

void AI_StartStopwatch(CRandStopwatch &stopwatch, float now, float minInterval, float maxInterval)
{
	CStopwatchStarter::Start(stopwatch, now, RandomFloat(minInterval, maxInterval));
}

void AI_StartStopwatchFor(CRandStopwatch &stopwatch, float now, float interval)
{
	CStopwatchStarter::Start(stopwatch, now, interval);
}
