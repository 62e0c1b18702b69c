// Logic entities that choose an output from a value:
// - "logic_case" matches a text against sixteen cases (case ignored), or
//   picks one of its connected cases at random, optionally as a shuffle in
//   which every connected case fires once before any repeats;
// - "logic_compare" compares a float with a reference value;
// - "logic_multicompare" collects one integer per sending connection and
//   tells whether they all agree (one compare per frame, however many
//   values arrive);
// - "logic_branch" holds a boolean and fires by it;
// - "logic_branch_listener" watches up to sixteen branches and fires when
//   their combined state (all true, all false, mixed) changes.
//
// A value of another type than an input needs is taken as 0 (false); the
// case match takes any value as its text.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

// Cases of logic_case and branches a listener watches.
#define MAX_LOGIC_CASES 16
#define MAX_LOGIC_BRANCH_NAMES 16

class CLogicCase : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicCase"; }
	// No shuffle has picked a case yet.
	void SpawnEntity() override;

	// Fires the first case whose text equals the value's text, else
	// OnDefault with the value as received.
	void InputValue(inputdata_t &data);
	void InputPickRandom(inputdata_t &data);
	void InputPickRandomShuffle(inputdata_t &data);

	string_t m_nCase[MAX_LOGIC_CASES];
	int32 m_nShuffleCases = 0;
	int32 m_nLastShuffleCase = -1;
	uint8 m_uchShuffleCaseMap[MAX_LOGIC_CASES];
	CBaseEntityOutput m_OnCase[MAX_LOGIC_CASES];
	CBaseEntityOutput m_OnDefault;

private:
	// The cases with at least one connection, ascending; their number.
	int ConnectedCases(uint8 (&cases)[MAX_LOGIC_CASES]);
	void ReportNoCases();
};

class CLogicCompare : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicCompare"; }

	void InputSetValue(inputdata_t &data);
	void InputSetValueCompare(inputdata_t &data);
	void InputSetCompareValue(inputdata_t &data);
	void InputCompare(inputdata_t &data);

	// OnNotEqualTo then OnGreaterThan or OnLessThan, or OnEqualTo alone.
	void DoCompare(CBaseEntity *activator, float value);

	float m_flInValue = 0.0f;
	float m_flCompareValue = 0.0f;
	FloatEntityOutput m_OnLessThan;
	FloatEntityOutput m_OnEqualTo;
	FloatEntityOutput m_OnNotEqualTo;
	FloatEntityOutput m_OnGreaterThan;
};

// The values of logic_multicompare, one per sender, and whether a compare
// waits in the event queue (saved together as one field).
struct LogicCompareValues
{
	CMultiInputValueList m_Values;
	bool m_bCompareQueued = false;
};

class CLogicCompareInteger : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicCompareInteger"; }

	void InputValue(inputdata_t &data);
	void InputCompareValues(inputdata_t &data);

	CBaseEntityOutput m_OnEqual;
	CBaseEntityOutput m_OnNotEqual;
	int32 m_iIntegerValue = 0;
	int32 m_iShouldCompareToValue = 0;
	LogicCompareValues m_AllIntCompares;
};

class CLogicBranch : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLogicBranch"; }
	// Tells every listener that the branch goes.
	void PrepareForRemoval() override;

	void InputSetValue(inputdata_t &data);
	void InputSetValueTest(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputToggleTest(inputdata_t &data);
	void InputTest(inputdata_t &data);

	// A listener to notify of changes (once, however often it registers).
	void AddLogicBranchListener(CBaseEntity *listener);
	// Takes the value (listeners told of a change); with fire, fires by it.
	void UpdateValue(bool value, CBaseEntity *activator, bool fire);

	bool m_bInValue = false;
	CUtlVector<CHandle<CBaseEntity>> m_Listeners;
	CBaseEntityOutput m_OnTrue;
	CBaseEntityOutput m_OnFalse;
};

class CLogicBranchList : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	// Combined states of the watched branches.
	enum LogicBranchListenerLastState_t
	{
		LOGIC_BRANCH_LISTENER_NOT_INIT = 0,
		LOGIC_BRANCH_LISTENER_ALL_TRUE,
		LOGIC_BRANCH_LISTENER_ALL_FALSE,
		LOGIC_BRANCH_LISTENER_MIXED,
	};

	const char *GetDeclaredClassName() override { return "CLogicBranchList"; }
	void SpawnEntity() override {}
	// Finds the branches of the sixteen names and registers with each.
	void ActivateOnLevelStart() override;

	void InputTest(inputdata_t &data);
	void Input_OnLogicBranchChanged(inputdata_t &data);
	void Input_OnLogicBranchRemoved(inputdata_t &data);

	// Fires the combined state when it differs from the last one.
	void DoTest(CBaseEntity *activator);

	string_t m_nLogicBranchNames[MAX_LOGIC_BRANCH_NAMES];
	CUtlVector<CHandle<CBaseEntity>> m_LogicBranchList;
	int32 m_eLastState = LOGIC_BRANCH_LISTENER_NOT_INIT;
	CBaseEntityOutput m_OnAllTrue;
	CBaseEntityOutput m_OnAllFalse;
	CBaseEntityOutput m_OnMixed;
};
