// Map logic tied to state beyond one entity:
// - "env_global" sets, toggles and kills a named global state (states
//   outlive levels and go into saved games); the cheat command "global_set"
//   sets one by hand, to any integer;
// - "multisource" is a master: 0.1 s after it spawns it lists the entities
//   that target it (at most 32), and it is triggered while every member has
//   used it an odd number of times (and its global state, when it names
//   one, is on); the use that completes the set fires OnTrigger;
// - "logic_autosave" asks the engine for an autosave, or for a dangerous
//   one that the engine keeps only when player 1 is still alive the given
//   number of seconds later.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/globalstate.h"

// env_global spawn flag: give the state its initial value at spawn.
#define SF_GLOBAL_SET 1
// multisource spawn flag, set until the members are listed.
#define SF_MULTI_INIT 1
// Members a multisource lists.
#define MS_MAX_TARGETS 32

// Sets the named global state: added for the current map when absent.
void SetGlobalStateByName(const char *name, GLOBALESTATE state);

class CEnvGlobal : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvGlobal"; }
	// Without a state name the entity goes; with spawn flag 1 a state that
	// does not exist yet is created with the initial state.
	void SpawnEntity() override;
	int DrawDebugText() override;

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputRemove(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	string_t m_globalstate = nullptr;
	int32 m_triggermode = 0;
	int32 m_initialstate = 0;
};

class CMultiSource : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMultiSource"; }
	// Lists the members 0.1 s later.
	void SpawnEntity() override;
	// Takes and ignores "style", "height", "killtarget", "value1", "value2"
	// and "value3".
	bool ApplyKeyValue(const char *key, const char *value) override;
	// A master that never crosses a level transition.
	int GetCapabilityFlags() override;
	bool IsTriggeredBy(CBaseEntity *activator) override;
	// A member's use flips its mark; completing the set fires OnTrigger.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	// The think that lists the members (once).
	void Register();

	CHandle<CBaseEntity> m_rgEntities[MS_MAX_TARGETS];
	int32 m_rgTriggered[MS_MAX_TARGETS] = {};
	int32 m_iTotal = 0;
	string_t m_globalstate = nullptr;
	CBaseEntityOutput m_OnTrigger;
};

class CLogicAutosave : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicAutosave"; }

	void InputSave(inputdata_t &data);
	void InputSaveDangerous(inputdata_t &data);

	bool m_bForceNewLevelUnit = false;
};
