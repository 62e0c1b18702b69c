// Brush triggers: invisible, non-solid brush volumes that react when other
// entities enter, stay in and leave them.
//
// CBaseTrigger ("trigger") turns its brush into a trigger volume, decides
// which touching entities it admits (its spawn flags, then an optional
// filter entity named by "filtername"), keeps the handles of the admitted
// entities touching it now (in order of arrival) and fires "OnStartTouch",
// "OnEndTouch" and "OnEndTouchAll". The touch machinery calls TouchBegins
// once when an overlap starts, HandleTouch on every frame of overlap and
// TouchEnds when it ends.
//
// CTriggerMultiple ("trigger_multiple") fires "OnTrigger" when an admitted
// entity touches it and then ignores touches for "wait" seconds (0 means
// 0.2 s); CTriggerOnce ("trigger_once") fires once and removes itself 0.1 s
// later.
//
// "Toggle" flips only the trigger solid bit: m_bDisabled keeps its value, so
// a toggled-off trigger still reads enabled (kept as the map logic of
// existing maps relies on it).
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "server/mapents/basetoggle.h"
#include "tier1/utlvector.h"

class ConVar;

// Admission spawn flags of every trigger.
#define SF_TRIGGER_ALLOW_CLIENTS 0x01
#define SF_TRIGGER_ALLOW_NPCS 0x02
#define SF_TRIGGER_ALLOW_PUSHABLES 0x04
#define SF_TRIGGER_ALLOW_PHYSICS 0x08
#define SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS 0x10
#define SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES 0x20
#define SF_TRIGGER_ALLOW_ALL 0x40
#define SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES 0x200
#define SF_TRIG_TOUCH_DEBRIS 0x400

// The admission test of triggers: the entity passes the spawn flags, then
// the filter entity (when it is a filter). The physics-engine triggers,
// which are not brush triggers, admit by the same test.
bool TriggerAdmitsEntity(CBaseEntity *trigger, int spawnflags, CBaseEntity *filter, CBaseEntity *other);
// The first entity of that name when it is a filter, else none.
CBaseEntity *FindTriggerFilter(const char *name);

// "showtriggers": 0 makes new triggers start hidden.
extern ConVar showtriggers;

class CBaseTrigger : public CBaseToggle
{
public:
	typedef CBaseToggle BaseClass;
	DECLARE_DATADESC();

	// Keeps the trigger in the spatial partition although it is not solid.
	CBaseTrigger();

	const char *GetDeclaredClassName() override { return "CBaseTrigger"; }
	// Widens the spawn flags (0x10 adds 0x2, 0x20 and 0x200 add 0x1); does not
	// set up the volume (each subclass calls SetUpTriggerVolume).
	void SpawnEntity() override;
	// Finds the filter named by "filtername" (none unless it is a filter).
	void ActivateOnLevelStart() override;
	// Sees the entities already inside when a client becomes active.
	void OnClientActivated() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
	// With spawn flag 0x400: a physics shadow of the brush that is a physics
	// trigger (debris touches through it); false without the flag.
	bool BuildPhysicsObject() override;
	void PrepareForRemoval() override;
	int DrawDebugText() override;

	virtual void InputEnable(inputdata_t &data);
	virtual void InputDisable(inputdata_t &data);
	virtual void InputToggle(inputdata_t &data);
	virtual void InputStartTouch(inputdata_t &data);
	virtual void InputEndTouch(inputdata_t &data);
	// The admission test: spawn flags, then the filter.
	virtual bool AdmitsToucher(CBaseEntity *other);

	void SetUpTriggerVolume();
	void Enable();
	void Disable();
	bool HasToucher(CBaseEntity *entity) const;
	CBaseEntity *FindToucherOfClass(const char *classname);

	string_t m_iFilterName = nullptr;
	CHandle<CBaseEntity> m_hFilter;
	bool m_bDisabled = false;
	CUtlVector<CHandle<CBaseEntity>> m_hTouchingEntities;
	CBaseEntityOutput m_OnStartTouch;
	CBaseEntityOutput m_OnEndTouch;
	CBaseEntityOutput m_OnEndTouchAll;
};

class CTriggerMultiple : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerMultiple"; }
	// A wait of 0 becomes 0.2 s; touch function MultiTouch.
	void SpawnEntity() override;

	void MultiTouch(CBaseEntity *other);
	void MultiWaitOver();
	// Fires "OnTrigger" unless still waiting; then waits, or (wait below 0)
	// removes the trigger 0.1 s later.
	void FireAndRearm(CBaseEntity *activator);

	CBaseEntityOutput m_OnTrigger;
};

class CTriggerOnce : public CTriggerMultiple
{
public:
	typedef CTriggerMultiple BaseClass;
	const char *GetDeclaredClassName() override { return "CTriggerOnce"; }
	// As trigger_multiple, then the wait is -1 whatever the map said.
	void SpawnEntity() override;
};

// "showtriggers_toggle [classname]": flips the not-drawn effect of every
// trigger (of that classname).
void ShowTriggersToggle();
