// The entities that start and pace map logic through inputs and outputs:
// "logic_relay" passes a trigger on to its outputs (and, unless told
// otherwise, waits for them to be delivered before it takes another),
// "logic_auto" fires once after the map has loaded, by the way it was
// loaded, and "logic_timer" fires at a fixed or random interval, optionally
// alternating between a high and a low output.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

// Spawn flags of logic_relay.
#define SF_REMOVE_ON_FIRE 0x001   // removed after it has fired
#define SF_ALLOW_FAST_RETRIGGER 0x002

// Spawn flag of logic_auto.
#define SF_AUTO_FIREONCE 0x01

// Spawn flag of logic_timer.
#define SF_TIMER_UPDOWN 0x01

class CLogicRelay : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicRelay"; }
	// Relays with OnSpawn actions think once, 0.01 s later, to fire it.
	void ActivateOnLevelStart() override;
	// Fires OnSpawn (disabled or not), then goes with spawn flag 1.
	void RunThink() override;

	void InputEnable(inputdata_t &data);
	void InputEnableRefire(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputTrigger(inputdata_t &data);
	void InputCancelPending(inputdata_t &data);

	bool m_bWaitForRefire = false;
	bool m_bDisabled = false;
	CBaseEntityOutput m_OnTrigger;
	CBaseEntityOutput m_OnSpawn;
};

class CLogicAuto : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicAuto"; }
	// Thinks once, 0.2 s after the level starts.
	void ActivateOnLevelStart() override;
	// Never carried across a level transition.
	int GetCapabilityFlags() override;
	// Fires the output of the load type, then OnMapSpawn, when the global
	// state it names (if any) is on.
	void RunThink() override;

	string_t m_globalstate;
	CBaseEntityOutput m_OnMapSpawn;
	CBaseEntityOutput m_OnNewGame;
	CBaseEntityOutput m_OnLoadGame;
	CBaseEntityOutput m_OnMapTransition;
	CBaseEntityOutput m_OnBackgroundMap;
};

class CTimerEntity : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTimerEntity"; }
	void SpawnEntity() override;
	// The interval has ended: fire, then start the next one.
	void RunThink() override;

	void InputRefireTime(inputdata_t &data);
	void InputFireTimer(inputdata_t &data);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	// Fires OnTimer (or, oscillating, OnTimerLow and OnTimerHigh by turns)
	// and restarts the interval; nothing while disabled.
	void FireTimer();
	// A new interval from now (random intervals drawn again, unclamped);
	// nothing while disabled.
	void ResetTimer();
	void Enable();
	void Disable();

	int32 m_iDisabled = 0;
	float m_flRefireTime = 0.0f;
	bool m_bUpDownState = false;
	int32 m_iUseRandomTime = 0;
	float m_flLowerRandomBound = 0.0f;
	float m_flUpperRandomBound = 0.0f;
	CBaseEntityOutput m_OnTimer;
	CBaseEntityOutput m_OnTimerHigh;
	CBaseEntityOutput m_OnTimerLow;
};
