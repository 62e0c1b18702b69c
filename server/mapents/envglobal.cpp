/*
 * Three kinds of map entity live here, and what links them is the table of named global states,
 * which is searched by name and then read or written by index. Inputs on an env_global and the
 * global_set command both end in SetGlobalStateByName, while a multisource just reads the table,
 * as one condition for being triggered. A multisource passes through two phases: spawning
 * schedules Register, and the members' uses count once Register has filled the list. The autosave
 * entity keeps no timing of its own; it sends engine commands and leaves the deadline of a
 * dangerous save in g_ServerGameDLL, where the next such save reads it.
 */
#include "server/mapents/envglobal.h"

#include <cstdio>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/textparsing.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(env_global, CEnvGlobal);
REGISTER_ENTITY_FACTORY(multisource, CMultiSource);
REGISTER_ENTITY_FACTORY(logic_autosave, CLogicAutosave);

BEGIN_DATADESC(CEnvGlobal)
	DEFINE_KEYFIELD(m_globalstate, FIELD_STRING, "globalstate"),
	DEFINE_FIELD(m_triggermode, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_initialstate, FIELD_INTEGER, "initialstate"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Remove", InputRemove),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

BEGIN_DATADESC(CMultiSource)
	DEFINE_ARRAY(m_rgEntities, FIELD_EHANDLE, MS_MAX_TARGETS),
	DEFINE_ARRAY(m_rgTriggered, FIELD_INTEGER, MS_MAX_TARGETS),
	DEFINE_FUNCTION(Register),
	DEFINE_FIELD(m_iTotal, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_globalstate, FIELD_STRING, "globalstate"),
	DEFINE_OUTPUT(m_OnTrigger, "OnTrigger"),
END_DATADESC()

BEGIN_DATADESC(CLogicAutosave)
	DEFINE_KEYFIELD(m_bForceNewLevelUnit, FIELD_BOOLEAN, "NewLevelUnit"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Save", InputSave),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SaveDangerous", InputSaveDangerous),
END_DATADESC()

namespace
{
// A multisource lists its members this long after it spawns.
constexpr float kMultiSourceRegisterDelay = 0.1f;

const char kGlobalSetUsage[] =
	"global_set <globalname> <state>: Sets the state of the given env_global (0 = OFF, 1 = ON, 2 = DEAD).";

const char *CurrentMapName()
{
	return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
}

// A global state named by the text is on (a missing one counts as off).
bool GlobalStateIsOn(const char *name)
{
	// A negative index means the name is not in the table, so it is tested before the state is
	// read.
	const int index = GlobalState_IndexOf(name);
	return index >= 0 && GlobalState_StateAt(index) == GLOBAL_ON;
}

void GlobalSetCommand()
{
	// Argument 0 is the command itself, so the name and the state are 1 and 2. Without an engine
	// both stay null and the usage text is printed.
	const char *name = engine ? engine->Cmd_Argv(1) : nullptr;
	const char *state = engine ? engine->Cmd_Argv(2) : nullptr;
	if (!name || !*name || !state || !*state)
	{
		Msg("Usage: %s\n", kGlobalSetUsage);
		return;
	}
	// Any integer is taken: map logic only tells 1 (on) from the rest.
	int value = 0;
	UTIL_ParseInts(&value, 1, state);
	SetGlobalStateByName(name, static_cast<GLOBALESTATE>(value));
}

ConCommand global_set("global_set", GlobalSetCommand, kGlobalSetUsage, FCVAR_CHEAT);
} // namespace

void SetGlobalStateByName(const char *name, GLOBALESTATE state)
{
	// A state that exists has just its value replaced; the current map's name is passed along only
	// when the state is added.
	const int index = GlobalState_IndexOf(name);
	if (index >= 0)
		GlobalState_SetState(index, state);
	else
		GlobalState_Add(name, CurrentMapName(), state);
}

// ---------------------------------------------------------------------------
// env_global

void CEnvGlobal::SpawnEntity()
{
	if (!m_globalstate)
	{
		UTIL_RemoveEntity(this);
		return;
	}
	// A state carried over from another level, or restored, keeps its value.
	if ((m_spawnflags & SF_GLOBAL_SET) && GlobalState_IndexOf(m_globalstate) < 0)
		GlobalState_Add(m_globalstate, CurrentMapName(), static_cast<GLOBALESTATE>(m_initialstate));
}

// Returns the next free overlay line, so the two lines drawn here follow the base class's and a
// caller can go on below them.
int CEnvGlobal::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[512];
	snprintf(text, sizeof(text), "State: %s", m_globalstate ? static_cast<const char *>(m_globalstate) : "");
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);

	// An absent state is shown as OFF, matching how toggling treats it. A number outside the three
	// known ones, such as 5 set through global_set, leaves the pointer null and the Value line is
	// left out.
	const int index = GlobalState_IndexOf(m_globalstate);
	const int state = index >= 0 ? GlobalState_StateAt(index) : GLOBAL_OFF;
	const char *value = state == GLOBAL_OFF ? "OFF" : state == GLOBAL_ON ? "ON" : state == GLOBAL_DEAD ? "DEAD" : nullptr;
	if (value)
	{
		snprintf(text, sizeof(text), "Value: %s", value);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

void CEnvGlobal::InputTurnOn(inputdata_t &)
{
	SetGlobalStateByName(m_globalstate, GLOBAL_ON);
}

void CEnvGlobal::InputTurnOff(inputdata_t &)
{
	SetGlobalStateByName(m_globalstate, GLOBAL_OFF);
}

void CEnvGlobal::InputRemove(inputdata_t &)
{
	// Removing marks the state dead; neither the table entry nor this entity is deleted here. Dead
	// blocks Toggle, but TurnOn and TurnOff still overwrite it.
	SetGlobalStateByName(m_globalstate, GLOBAL_DEAD);
}

// An absent state counts as off, so the first toggle creates it as on. Any value other than on or
// dead also becomes on.
void CEnvGlobal::InputToggle(inputdata_t &)
{
	const int index = GlobalState_IndexOf(m_globalstate);
	const GLOBALESTATE state = index >= 0 ? GlobalState_StateAt(index) : GLOBAL_OFF;
	if (state == GLOBAL_DEAD)
		return;
	SetGlobalStateByName(m_globalstate, state == GLOBAL_ON ? GLOBAL_OFF : GLOBAL_ON);
}

// ---------------------------------------------------------------------------
// multisource

void CMultiSource::SpawnEntity()
{
	// Entities that target this one may spawn after it, so listing them right here could miss
	// some. Until the think runs the flag below keeps IsTriggeredBy false.
	SetThinkContext(static_cast<BASEPTR>(&CMultiSource::Register), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kMultiSourceRegisterDelay);
	m_spawnflags |= SF_MULTI_INIT;
}

bool CMultiSource::ApplyKeyValue(const char *key, const char *value)
{
	// Returning true reports the key as handled, so the base class never sees these. The
	// comparison gives zero on a match and ignores case.
	static const char *const kIgnored[] = {"style", "height", "killtarget", "value1", "value2", "value3"};
	for (const char *ignored : kIgnored)
	{
		if (!V_CompareNoCase(key, ignored))
			return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

int CMultiSource::GetCapabilityFlags()
{
	return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | FCAP_MASTER;
}

void CMultiSource::Register()
{
	// Listing starts from an empty set with all marks clear. A use that arrives earlier finds no
	// members, and is warned about and dropped rather than remembered.
	m_iTotal = 0;
	for (int i = 0; i < MS_MAX_TARGETS; ++i)
	{
		m_rgEntities[i] = nullptr;
		m_rgTriggered[i] = 0;
	}
	// The think is replaced so that the listing cannot run a second time and wipe the marks
	// collected since.
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_DoNothing), 0.0f, nullptr);

	const char *name = m_iName;
	if (name)
	{
		for (CBaseEntity *target = gEntList.FindEntityByTarget(nullptr, name); target && m_iTotal < MS_MAX_TARGETS;
			 target = gEntList.FindEntityByTarget(target, name))
			m_rgEntities[m_iTotal++] = target;
		// A multi_manager is asked through TargetsName whether it fires this name, because the
		// search by target above does not ask that. Both loops share the count, so managers get
		// the slots that are left of the 32.
		for (CBaseEntity *manager = gEntList.FindEntityOfClass(nullptr, "multi_manager");
			 manager && m_iTotal < MS_MAX_TARGETS; manager = gEntList.FindEntityOfClass(manager, "multi_manager"))
		{
			if (manager->TargetsName(name))
				m_rgEntities[m_iTotal++] = manager;
		}
	}
	// Cleared last: from here on IsTriggeredBy looks at the marks.
	m_spawnflags &= ~SF_MULTI_INIT;
}

bool CMultiSource::IsTriggeredBy(CBaseEntity *)
{
	if (m_spawnflags & SF_MULTI_INIT)
		return false;
	// A restored count never reads past the members.
	const int total = m_iTotal < MS_MAX_TARGETS ? m_iTotal : MS_MAX_TARGETS;
	// One unmarked member is enough to refuse. With no members listed the loop refuses nothing,
	// and the answer rests on the global state alone.
	for (int i = 0; i < total; ++i)
	{
		if (m_rgTriggered[i] == 0)
			return false;
	}
	return !m_globalstate || GlobalStateIsOn(m_globalstate);
}

void CMultiSource::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int, float)
{
	// A null caller skips the search and ends in the warning. An emptied handle cannot match
	// either, as the caller is not null by then.
	const int total = m_iTotal < MS_MAX_TARGETS ? m_iTotal : MS_MAX_TARGETS;
	int member = -1;
	for (int i = 0; i < total && caller; ++i)
	{
		if (m_rgEntities[i].Get() == caller)
		{
			member = i;
			break;
		}
	}
	if (member < 0)
	{
		const char *label = !caller ? "" : caller->GetEdict() ? caller->GetClassname() : "<logical entity>";
		Warning("MultiSrc: Used by non member %s.\n", label);
		return;
	}

	// Flips between 0 and 1. With members A and B, A's use gives 1,0 and nothing fires; B's gives
	// 1,1 and OnTrigger fires; A again gives 0,1, and once more gives 1,1 and fires again. A
	// global state that turns on later fires nothing by itself, since the check is made on a use.
	m_rgTriggered[member] ^= 1;
	if (IsTriggeredBy(activator))
	{
		DevMsg(2, "Multisource %s enabled (%d inputs)\n", GetDebugLabel(this), m_iTotal);
		m_OnTrigger.FireWithoutValue(activator, this);
	}
}

// ---------------------------------------------------------------------------
// logic_autosave

void CLogicAutosave::InputSave(inputdata_t &)
{
	if (!engine)
		return;
	// The clearing is requested before the save command is issued; InputSaveDangerous keeps the
	// same order.
	if (m_bForceNewLevelUnit)
		engine->ClearSaveDirAfterClientLoad();
	engine->ServerCommand("autosave\n");
}

void CLogicAutosave::InputSaveDangerous(inputdata_t &data)
{
	if (!engine)
		return;
	const float now = gpGlobals->m_flCurTime;
	const float pending = g_ServerGameDLL.m_fAutoSaveDangerousTime;
	// The stored time is the end of the previous dangerous save's trial. A save at 100 with 10
	// seconds stores 110; another at 105 finds it still pending and must settle the earlier one
	// before asking for its own. At 111 the trial is over and this step is skipped.
	if (pending != 0.0f && pending >= now)
	{
		// The earlier dangerous save is kept when player 1 has survived it.
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
		if (player && (player->m_flDeathTime == 0.0f || player->m_flDeathTime > now))
			engine->ServerCommand("autosavedangerousissafe\n");
	}
	if (m_bForceNewLevelUnit)
		engine->ClearSaveDirAfterClientLoad();
	engine->ServerCommand("autosavedangerous\n");
	// Written last, because the check above needs the previous deadline.
	g_ServerGameDLL.m_fAutoSaveDangerousTime = now + data.ValueAsFloat();
}
