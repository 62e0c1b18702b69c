// C_BaseEntity: the main think schedule and the named think contexts.
#include <cstring>

#include "client/core/entity/baseentity.h"
#include "client/core/engineinterfaces.h"
#include "game_shared/gamestringpool.h"

namespace
{
// Context names compare in this many characters.
const int kContextNameCompared = 32;

// The tick of a think time: -1 stays never.
int ThinkTick(float time)
{
	// The exact -1 must be caught before the division; at 0.015 s per tick it would otherwise
	// round to tick -66.
	if (time == -1.0f)
		return -1;
	const float interval = gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f;
	if (!(interval > 0.0f))
		return 0;
	// Adding a half rounds a positive time to the nearest tick: at 0.015 s per tick, 1.0 s is
	// 66.67 ticks and becomes 67, which TickTime turns back into about 1.005 s.
	return static_cast<int>(time / interval + 0.5f);
}

float TickTime(int tick)
{
	return tick == -1 ? -1.0f : static_cast<float>(tick) * (gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f);
}
} // namespace

int C_BaseEntity::FindThinkContext(const char *name) const
{
	const char *wanted = name ? name : "";
	for (int i = 0; i < m_aThinkFunctions.Count(); i++)
	{
		const char *own = m_aThinkFunctions[i].m_iszContext ? m_aThinkFunctions[i].m_iszContext : "";
		// Names that agree in their first 32 characters share one context, and a null name matches
		// an empty one.
		if (strncmp(own, wanted, kContextNameCompared) == 0)
			return i;
	}
	return -1;
}

int C_BaseEntity::AddThinkContext(const char *name)
{
	const int index = FindThinkContext(name);
	// Reusing the existing entry keeps its function and ticks, so adding a name twice is harmless
	// to its schedule.
	if (index != -1)
		return index;
	thinkfunc_t context;
	context.m_pfnThink = nullptr;
	context.m_iszContext = MakePooledString(name ? name : "");
	context.m_nNextThinkTick = -1;
	context.m_nLastThinkTick = 0;
	return m_aThinkFunctions.AddToTail(context);
}

C_BaseEntity::THINKPTR C_BaseEntity::SetThinkContext(THINKPTR function, float time, const char *context)
{
	// Without a context only the main function changes; the time is ignored, and ScheduleThink has
	// to set the main tick.
	if (!context)
	{
		m_pfnThink = function;
		return function;
	}
	const int index = AddThinkContext(context);
	m_aThinkFunctions[index].m_pfnThink = function;
	// A time of 0 swaps the function but leaves the context's pending tick as it was.
	if (time != 0.0f)
	{
		const int tick = ThinkTick(time);
		m_aThinkFunctions[index].m_nNextThinkTick = tick;
		UpdateThinkScheduledFlag(tick != -1);
	}
	return function;
}

void C_BaseEntity::ScheduleThink(float time, const char *context)
{
	ScheduleThinkByIndex(context ? AddThinkContext(context) : -1, time);
}

void C_BaseEntity::ScheduleThinkByIndex(int index, float time)
{
	const int tick = ThinkTick(time);
	// Index -1, or one past the list, addresses the main schedule.
	if (index < 0 || index >= m_aThinkFunctions.Count())
		m_nNextThinkTick = tick;
	else
		m_aThinkFunctions[index].m_nNextThinkTick = tick;
	UpdateThinkScheduledFlag(tick != -1);
}

int C_BaseEntity::GetNextThinkTick(const char *context) const
{
	// Tick 0 counts as unscheduled, as in HasAnyThinkScheduled, so it is reported as -1.
	if (!context)
		return m_nNextThinkTick > 0 ? m_nNextThinkTick : -1;
	const int index = FindThinkContext(context);
	if (index == -1 || m_aThinkFunctions[index].m_nNextThinkTick <= 0)
		return -1;
	return m_aThinkFunctions[index].m_nNextThinkTick;
}

float C_BaseEntity::GetNextThinkTime(const char *context) const
{
	return TickTime(GetNextThinkTick(context));
}

int C_BaseEntity::GetLastThinkTick(const char *context) const
{
	if (!context)
		return m_nLastThinkTick;
	const int index = FindThinkContext(context);
	// An unknown context gives -1, while one that exists but has no recorded think gives 0.
	return index == -1 ? -1 : m_aThinkFunctions[index].m_nLastThinkTick;
}

float C_BaseEntity::GetLastThinkTime(const char *context) const
{
	return TickTime(GetLastThinkTick(context));
}

void C_BaseEntity::SetLastThinkTick(int tick, const char *context)
{
	if (!context)
	{
		m_nLastThinkTick = tick;
		return;
	}
	const int index = FindThinkContext(context);
	// Unlike scheduling, this does not create a missing context; the tick is dropped.
	if (index != -1)
		m_aThinkFunctions[index].m_nLastThinkTick = tick;
}

bool C_BaseEntity::HasAnyThinkScheduled() const
{
	if (m_nNextThinkTick > 0)
		return true;
	for (int i = 0; i < m_aThinkFunctions.Count(); i++)
	{
		if (m_aThinkFunctions[i].m_nNextThinkTick > 0)
			return true;
	}
	return false;
}

void C_BaseEntity::UpdateThinkScheduledFlag(bool isThinking)
{
	// One scheduled think is enough to clear the flag, but setting it needs a scan, since another
	// context may still be pending. Callers store the new tick first because the scan reads it.
	if (isThinking)
		m_iEFlags &= ~EFL_NO_THINK_FUNCTION;
	else if (!(m_iEFlags & EFL_NO_THINK_FUNCTION) && !HasAnyThinkScheduled())
		m_iEFlags |= EFL_NO_THINK_FUNCTION;
}
