// Helpers the behaviours with conditions and delays of their own share.
//
// AI_LoadClassSchedulesWithConditions loads a behaviour class as
// AI_LoadClassSchedules does, registering the class's own conditions after
// its schedule and task names and before its schedule texts are read (past
// the library's condition limit a condition is skipped with its warning).
//
// AI_StartStopwatch starts a random stopwatch with an interval drawn between
// other bounds, AI_StartStopwatchFor with a fixed interval (no draw); the
// stopwatch's own bounds stay for its later plain starts.
#pragma once

#include "game_shared/util/simtimer.h"
#include "server/ai_behaviors/ai_behavior.h"

bool AI_LoadClassSchedulesWithConditions(const AI_BehaviorScheduleSet &set, AI_IdPair *conditions, int conditionCount,
	AI_ClassLoadRecord *record);

void AI_StartStopwatch(CRandStopwatch &stopwatch, float now, float minInterval, float maxInterval);
void AI_StartStopwatchFor(CRandStopwatch &stopwatch, float now, float interval);
