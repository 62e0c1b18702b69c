// The entity's think schedule, for both libraries: the main think and the
// named think contexts, their scheduling in whole ticks and the no-think
// flag that follows them. The server also networks the main schedule and
// tells its simulation and think list when the flag changes; it runs the
// due thinks itself (server/core/entity/baseentity_thinkrun.cpp), as the
// client does in its simulation.
#include <climits>
#include <cstring>

#include "sharedentity.h"
#include "game_shared/core/gamestringpool.h"
#include "tier1/utlvector.h"

namespace
{
// Context names are the same when their first this many characters are.
const int THINK_CONTEXT_NAME_COMPARED = 32;

// Case-exact copies of context names. The game string pool folds letter
// case and keeps the first spelling it met, but context names are told
// apart by case: a name whose pooled spelling differs ("fire" after "Fire")
// keeps its own copy here, so that it can be found again by its own
// spelling. Copies live as long as the library (there are few: one per
// spelling that collides).
class CThinkContextNames
{
public:
	~CThinkContextNames()
	{
		for (int i = 0; i < m_Names.Count(); i++)
			delete[] m_Names[i];
	}

	string_t NameFor(const char *name)
	{
		string_t pooled = MakePooledString(name);
		if (!pooled || strcmp(pooled, name) == 0)
			return pooled;
		for (int i = 0; i < m_Names.Count(); i++)
		{
			if (strcmp(m_Names[i], name) == 0)
				return m_Names[i];
		}
		size_t length = strlen(name);
		char *copy = new char[length + 1];
		memcpy(copy, name, length + 1);
		m_Names.AddToTail(copy);
		return copy;
	}

private:
	CUtlVector<char *> m_Names;
};

CThinkContextNames &ContextNames()
{
	static CThinkContextNames s_Names;
	return s_Names;
}

// Whether a context index names a context; any other index (-1 above all)
// means the main think.
bool NamesContext(int index, int count)
{
	return index >= 0 && index < count;
}

// The tick a think scheduled for a time runs at. The tick 0 is the level's
// start, before its first frame: a new game spawns its entities and runs
// its first console commands there. A think scheduled for it is due at once
// and runs in the first frame, tick 1, as a think scheduled for any current
// tick runs in the next frame; the tick 0 itself stays "nothing scheduled"
// (what a zero-filled schedule holds), which never runs.
int ScheduledTick(float time)
{
	const int tick = TimeToTick(time);
	if (tick == 0 && gpGlobals && gpGlobals->m_flIntervalPerTick > 0.0f)
		return 1;
	return tick;
}

// The no-think flag changed.
void NoteThinkFlagChanged(CBaseEntity *entity)
{
#ifndef CLIENT_DLL
	// The server's simulation and think list skips entities that neither
	// think nor move.
	SimThinkList_Update(entity);
#endif
}
} // namespace

// ---------------------------------------------------------------------------
// Times and ticks.

int TimeToTick(float time)
{
	if (time == -1.0f)
		return -1;
	// Before the engine has given a tick length (no globals yet) nothing can
	// be scheduled: tick 0 never runs.
	const float interval = gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f;
	if (!(interval > 0.0f))
		return 0;
	float ticks = time / interval + 0.5f;
	// Out of range (or not a number) the conversion answers what the
	// processor's truncating conversion gives.
	if (!(ticks > -2147483648.0f && ticks < 2147483648.0f))
		return INT_MIN;
	return static_cast<int>(ticks);
}

float TickToTime(int tick)
{
	return static_cast<float>(tick) * (gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f);
}

// ---------------------------------------------------------------------------
// Scheduling.

int CBaseEntity::FindThinkContext(const char *name) const
{
	const char *wanted = name ? name : "";
	for (int i = 0; i < m_aThinkFunctions.Count(); i++)
	{
		const char *own = m_aThinkFunctions[i].m_iszContext ? m_aThinkFunctions[i].m_iszContext : "";
		if (strncmp(own, wanted, THINK_CONTEXT_NAME_COMPARED) == 0)
			return i;
	}
	return -1;
}

int CBaseEntity::AddThinkContext(const char *name)
{
	int index = FindThinkContext(name);
	if (index != -1)
		return index;
	thinkfunc_t context;
	context.m_pfnThink = nullptr;
	context.m_iszContext = name ? ContextNames().NameFor(name) : nullptr;
#ifdef CLIENT_DLL
	// The client's new context is unscheduled (never) until it is scheduled.
	context.m_nNextThinkTick = -1;
#else
	context.m_nNextThinkTick = 0;
#endif
	context.m_nLastThinkTick = 0;
	return m_aThinkFunctions.AddToTail(context);
}

BASEPTR CBaseEntity::SetThinkContext(BASEPTR function, float time, const char *context)
{
	if (!context)
	{
		m_pfnThink = function;
		return function;
	}
	int index = AddThinkContext(context);
	m_aThinkFunctions[index].m_pfnThink = function;
	if (time != 0.0f)
	{
		int tick = ScheduledTick(time);
		m_aThinkFunctions[index].m_nNextThinkTick = tick;
		UpdateNoThinkFlag(tick != -1);
	}
	return function;
}

void CBaseEntity::ScheduleThink(float time, const char *context)
{
	int tick = ScheduledTick(time);
	if (context)
	{
		int index = AddThinkContext(context);
		m_aThinkFunctions[index].m_nNextThinkTick = tick;
	}
	else if (tick != m_nNextThinkTick)
	{
#ifndef CLIENT_DLL
		// The main schedule is networked.
		NextThinkTickChangedAt(&m_nNextThinkTick);
#endif
		m_nNextThinkTick = tick;
	}
	UpdateNoThinkFlag(tick != -1);
}

void CBaseEntity::ScheduleThinkAt(int index, float time)
{
	if (!NamesContext(index, m_aThinkFunctions.Count()))
	{
		ScheduleThink(time, nullptr);
		return;
	}
	int tick = ScheduledTick(time);
	m_aThinkFunctions[index].m_nNextThinkTick = tick;
	UpdateNoThinkFlag(tick != -1);
}

void CBaseEntity::StampLastThink(int index, float time)
{
	int tick = TimeToTick(time);
	if (!NamesContext(index, m_aThinkFunctions.Count()))
		m_nLastThinkTick = tick;
	else
		m_aThinkFunctions[index].m_nLastThinkTick = tick;
}

int CBaseEntity::NextThinkTickAt(int index) const
{
	return NamesContext(index, m_aThinkFunctions.Count()) ? m_aThinkFunctions[index].m_nNextThinkTick : m_nNextThinkTick;
}

int CBaseEntity::NextThinkTickOf(const char *context) const
{
	int tick = m_nNextThinkTick;
	if (context)
	{
		int index = FindThinkContext(context);
		if (index == -1)
			return -1;
		tick = m_aThinkFunctions[index].m_nNextThinkTick;
	}
#ifdef CLIENT_DLL
	// The client answers a tick of 0 or below, which never runs, as none.
	if (tick <= 0)
		return -1;
#endif
	return tick;
}

float CBaseEntity::NextThinkTimeOrNever(const char *context) const
{
	int tick = NextThinkTickOf(context);
	return tick == -1 ? -1.0f : TickToTime(tick);
}

int CBaseEntity::LastThinkTickOf(const char *context) const
{
	if (!context)
		return m_nLastThinkTick;
	int index = FindThinkContext(context);
	return index == -1 ? -1 : m_aThinkFunctions[index].m_nLastThinkTick;
}

float CBaseEntity::LastThinkSeconds(const char *context) const
{
	if (context && FindThinkContext(context) == -1)
		return -1.0f;
	return TickToTime(LastThinkTickOf(context));
}

bool CBaseEntity::HasPendingThink() const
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

void CBaseEntity::UpdateNoThinkFlag(bool thinking)
{
	if (m_iEFlags & EFL_NO_THINK_FUNCTION)
	{
		if (thinking)
		{
			m_iEFlags &= ~EFL_NO_THINK_FUNCTION;
			NoteThinkFlagChanged(this);
		}
		return;
	}
	if (thinking || HasPendingThink())
		return;
	m_iEFlags |= EFL_NO_THINK_FUNCTION;
	NoteThinkFlagChanged(this);
}

