/*
 * Turns triggers, the end of map loading and elapsed time into outputs that drive other entities.
 * The relay and the auto entity schedule their think when the level starts, the timer when it
 * spawns, and outputs fire from that think or from an input. The relay guards its trigger with two
 * separate flags, one for being disabled and one held while its own actions are pending, and lifts
 * the second through an input it queues to itself. Each timer firing schedules the next, so the
 * chain runs until a disable breaks it.
 */
#include "server/mapents/logicrelay.h"

#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/globalstate.h"
#include "server/core/util/entityutils.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(logic_relay, CLogicRelay);
REGISTER_ENTITY_FACTORY(logic_auto, CLogicAuto);
REGISTER_ENTITY_FACTORY(logic_timer, CTimerEntity);

namespace
{
// The relay's start-up output fires this long after the level starts.
constexpr float kRelaySpawnDelay = 0.01f;
// The relay takes triggers again this long after its last pending action.
constexpr float kRefireMargin = 0.001f;
// logic_auto fires this long after the level starts.
constexpr float kAutoDelay = 0.2f;
// The shortest timer interval.
constexpr float kMinRefireTime = 0.01f;
// A think time that means never.
constexpr float kRelayNever = -1.0f;
} // namespace

// InputTrigger queues "EnableRefire" back to the relay by name, so a rename here must be made
// there too, or the relay would wait for good.
BEGIN_DATADESC(CLogicRelay)
	DEFINE_FIELD(m_bWaitForRefire, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableRefire", InputEnableRefire),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Trigger", InputTrigger),
	DEFINE_INPUTFUNC(FIELD_VOID, "CancelPending", InputCancelPending),
	DEFINE_OUTPUT(m_OnTrigger, "OnTrigger"),
	DEFINE_OUTPUT(m_OnSpawn, "OnSpawn"),
END_DATADESC()

BEGIN_DATADESC(CLogicAuto)
	DEFINE_KEYFIELD(m_globalstate, FIELD_STRING, "globalstate"),
	DEFINE_OUTPUT(m_OnMapSpawn, "OnMapSpawn"),
	DEFINE_OUTPUT(m_OnNewGame, "OnNewGame"),
	DEFINE_OUTPUT(m_OnLoadGame, "OnLoadGame"),
	DEFINE_OUTPUT(m_OnMapTransition, "OnMapTransition"),
	DEFINE_OUTPUT(m_OnBackgroundMap, "OnBackgroundMap"),
END_DATADESC()

BEGIN_DATADESC(CTimerEntity)
	DEFINE_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled"),
	DEFINE_KEYFIELD(m_flRefireTime, FIELD_FLOAT, "RefireTime"),
	DEFINE_FIELD(m_bUpDownState, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "RefireTime", InputRefireTime),
	DEFINE_INPUTFUNC(FIELD_VOID, "FireTimer", InputFireTimer),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUT(m_iUseRandomTime, FIELD_INTEGER, "UseRandomTime"),
	DEFINE_INPUT(m_flLowerRandomBound, FIELD_FLOAT, "LowerRandomBound"),
	DEFINE_INPUT(m_flUpperRandomBound, FIELD_FLOAT, "UpperRandomBound"),
	DEFINE_OUTPUT(m_OnTimer, "OnTimer"),
	DEFINE_OUTPUT(m_OnTimerHigh, "OnTimerHigh"),
	DEFINE_OUTPUT(m_OnTimerLow, "OnTimerLow"),
END_DATADESC()

// ---------------------------------------------------------------------------
// logic_relay
// ---------------------------------------------------------------------------

void CLogicRelay::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Without OnSpawn actions no think is scheduled, so spawn flag 1 takes effect only at the
	// first accepted trigger.
	if (m_OnSpawn.ActionCount() > 0)
		ScheduleThink(gpGlobals->m_flCurTime + kRelaySpawnDelay);
}

void CLogicRelay::RunThink()
{
	m_OnSpawn.FireWithoutValue(this, this);
	if ((m_spawnflags & SF_REMOVE_ON_FIRE))
		UTIL_RemoveEntity(this);
}

// Leaves the refire wait alone: a relay enabled while waiting still refuses triggers until
// "EnableRefire" arrives.
void CLogicRelay::InputEnable(inputdata_t &)
{
	m_bDisabled = false;
}

void CLogicRelay::InputEnableRefire(inputdata_t &)
{
	m_bWaitForRefire = false;
}

void CLogicRelay::InputDisable(inputdata_t &)
{
	m_bDisabled = true;
}

void CLogicRelay::InputToggle(inputdata_t &)
{
	m_bDisabled = !m_bDisabled;
}

void CLogicRelay::InputTrigger(inputdata_t &data)
{
	// A trigger that arrives while disabled or waiting is dropped, not kept for later.
	if (m_bDisabled || m_bWaitForRefire)
		return;

	m_OnTrigger.FireWithoutValue(data.pActivator, this);
	if ((m_spawnflags & SF_REMOVE_ON_FIRE))
	{
		UTIL_RemoveEntity(this);
	}
	else if (!(m_spawnflags & SF_ALLOW_FAST_RETRIGGER))
	{
		// Actions that fired their last time are gone by now: the wait covers
		// only those that remain.
		m_bWaitForRefire = true;
		// With actions delayed by 0 and 2.5 s, the relay takes triggers again after 2.501 s. The
		// margin places the input behind the last action.
		g_EntityEventQueue.QueueInput(this, "EnableRefire", m_OnTrigger.LongestDelay() + kRefireMargin, this, this, 0);
	}
}

// The pending "EnableRefire" was queued in the relay's own name, so cancelling can take it away
// too. Clearing the flag here keeps the relay from waiting for an input that will not come.
void CLogicRelay::InputCancelPending(inputdata_t &)
{
	g_EntityEventQueue.CancelEventsFrom(this);
	m_bWaitForRefire = false;
}

// ---------------------------------------------------------------------------
// logic_auto
// ---------------------------------------------------------------------------

void CLogicAuto::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	ScheduleThink(gpGlobals->m_flCurTime + kAutoDelay);
}

int CLogicAuto::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

void CLogicAuto::RunThink()
{
	if (m_globalstate && *m_globalstate)
	{
		// A state no one has set counts as off.
		int index = GlobalState_IndexOf(m_globalstate);
		// Returning here schedules no other think, so turning the state on later does not make the
		// entity fire, and the fire-once removal is skipped as well.
		if (index < 0 || GlobalState_StateAt(index) != GLOBAL_ON)
			return;
	}

	switch (gpGlobals->m_eLoadType)
	{
	case MapLoad_Transition:
		m_OnMapTransition.FireWithoutValue(nullptr, this);
		break;
	case MapLoad_NewGame:
		m_OnNewGame.FireWithoutValue(nullptr, this);
		break;
	case MapLoad_LoadGame:
		m_OnLoadGame.FireWithoutValue(nullptr, this);
		break;
	case MapLoad_Background:
		m_OnBackgroundMap.FireWithoutValue(nullptr, this);
		break;
	default:
		break;
	}
	// Comes after the specific output, and fires alone for a load type that has no case above.
	m_OnMapSpawn.FireWithoutValue(nullptr, this);

	if ((m_spawnflags & SF_AUTO_FIREONCE))
		UTIL_RemoveEntity(this);
}

// ---------------------------------------------------------------------------
// logic_timer
// ---------------------------------------------------------------------------

void CTimerEntity::SpawnEntity()
{
	// Only a fixed interval is raised to the minimum; with random times the first draw in
	// ResetTimer overwrites it anyway.
	if (!m_iUseRandomTime && m_flRefireTime < kMinRefireTime)
		m_flRefireTime = kMinRefireTime;

	if (!m_iDisabled && (m_flRefireTime > 0.0f || m_iUseRandomTime))
		Enable();
	else
		Disable();
}

void CTimerEntity::RunThink()
{
	FireTimer();
}

void CTimerEntity::FireTimer()
{
	if (m_iDisabled)
		return;

	if ((m_spawnflags & SF_TIMER_UPDOWN))
	{
		// The state starts false, so the first firing is the low one.
		if (m_bUpDownState)
			m_OnTimerHigh.FireWithoutValue(this, this);
		else
			m_OnTimerLow.FireWithoutValue(this, this);
		m_bUpDownState = !m_bUpDownState;
	}
	else
	{
		m_OnTimer.FireWithoutValue(this, this);
	}
	// The next interval counts from this firing: on a 5 s timer, a "FireTimer" input after 3 s
	// moves the next firing from 5 s to 8 s.
	ResetTimer();
}

void CTimerEntity::ResetTimer()
{
	if (m_iDisabled)
		return;

	// A random interval is taken as drawn: bounds at or below 0 make the
	// timer fire on every tick.
	if (m_iUseRandomTime)
	{
		// The draw replaces the stored interval. Changed bounds count from the next draw on, not
		// for the interval already running.
		m_flRefireTime = random_stream ? random_stream->RandomFloat(m_flLowerRandomBound, m_flUpperRandomBound)
		                               : RandomFloat(m_flLowerRandomBound, m_flUpperRandomBound);
	}
	ScheduleThink(gpGlobals->m_flCurTime + m_flRefireTime);
}

// The flag has to be cleared first, because ResetTimer does nothing while it is set. Enabling a
// running timer starts its interval over.
void CTimerEntity::Enable()
{
	m_iDisabled = 0;
	ResetTimer();
}

// Both steps are needed: the think time stops the regular firing, and the flag stops a "FireTimer"
// input from firing and restarting the chain.
void CTimerEntity::Disable()
{
	m_iDisabled = 1;
	ScheduleThink(kRelayNever);
}

void CTimerEntity::InputRefireTime(inputdata_t &data)
{
	float time = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	// Written as a negated test so that a NaN is replaced as well. A value of another type, read
	// as 0, also ends at the minimum.
	if (!(time >= kMinRefireTime))
		time = kMinRefireTime;
	// Sending the current value leaves the running interval alone. A new one starts it over: going
	// from 5 s to 4 s after 3 s fires at 7 s. While disabled, the value is only stored for the
	// next enable.
	if (m_flRefireTime != time)
	{
		m_flRefireTime = time;
		ResetTimer();
	}
}

void CTimerEntity::InputFireTimer(inputdata_t &)
{
	FireTimer();
}

void CTimerEntity::InputEnable(inputdata_t &)
{
	Enable();
}

void CTimerEntity::InputDisable(inputdata_t &)
{
	Disable();
}

void CTimerEntity::InputToggle(inputdata_t &)
{
	if (m_iDisabled)
		Enable();
	else
		Disable();
}
