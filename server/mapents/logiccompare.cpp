/*
 * Turns incoming values into outputs for five logic entities and saves what they must remember
 * between inputs. The case, compare and branch entities pick their outputs inside the input that
 * asks. The multi-value compare and the branch listener depend on the event queue instead: a new
 * value or a changed branch queues an input without delay, and the result is worked out when that
 * input arrives. Branches and listeners hold handles to each other, registered at level start; a
 * branch sends notices when it changes or goes, and the listener then reads the branches' values
 * itself.
 */
#include "server/mapents/logiccompare.h"

#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(logic_case, CLogicCase);
REGISTER_ENTITY_FACTORY(logic_compare, CLogicCompare);
REGISTER_ENTITY_FACTORY(logic_multicompare, CLogicCompareInteger);
REGISTER_ENTITY_FACTORY(logic_branch, CLogicBranch);
REGISTER_ENTITY_FACTORY(logic_branch_listener, CLogicBranchList);

namespace
{
// One collected value as saved: the value and the connection that sent it.
struct SavedCompareValue
{
	// The type of the value is known only at run time, so the description below hands it to the
	// variant save operations instead of naming a field type.
	variant_t value;
	int32 outputID = 0;

	DECLARE_DATADESC_MAP()
};

// A saved list longer than this is not restored (a map has far fewer
// senders; a bad save cannot ask for a huge list).
constexpr int kMaxSavedCompareValues = 1024;

// The values of logic_multicompare: the compare-queued flag, the number of
// values, then each value, newest sender first.
class CLogicCompareValuesSaveOps : public CDefSaveRestoreOps
{
public:
	// Walks the list twice because the count must stand before the entries. Restore reads the same
	// order (flag, count, entries), so the two have to change together.
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const LogicCompareValues *values = static_cast<const LogicCompareValues *>(fieldInfo.pField);
		save->WriteBool(&values->m_bCompareQueued, 1);
		int32 count = 0;
		for (const CMultiInputValueList::Item *item = values->m_Values.m_pHead; item; item = item->pNext)
			++count;
		save->WriteInt(&count, 1);
		for (const CMultiInputValueList::Item *item = values->m_Values.m_pHead; item; item = item->pNext)
		{
			// Only the value and its sender are written: the item's pNext is an address, which
			// would mean nothing in a later session.
			SavedCompareValue saved;
			saved.value = item->value;
			saved.outputID = item->outputID;
			save->WriteAll(&saved, &SavedCompareValue::m_DataMap);
		}
	}

	// Empties the list first, so values held before the load do not mix with the saved ones. The
	// flag is read before the count is judged, so it comes back even when the list does not.
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		LogicCompareValues *values = static_cast<LogicCompareValues *>(fieldInfo.pField);
		values->m_Values.Purge();
		restore->ReadBool(&values->m_bCompareQueued, 1, 0);
		const int32 count = restore->ReadInt();
		if (count <= 0)
			return;
		if (count > kMaxSavedCompareValues)
		{
			Warning("logic_multicompare: a saved list of %d values is not restored\n", count);
			return;
		}
		// Gathered first because the save runs newest to oldest while adding needs the reverse.
		// Saved as 7, 5, 3, the values are added as 3, 5, 7, which leaves 7 at the head. The order
		// matters because InputCompareValues takes the head as its reference.
		CUtlVector<SavedCompareValue> saved;
		for (int i = 0; i < count; ++i)
		{
			SavedCompareValue entry;
			// An entry that fails ends the reading, but those read before it are kept.
			if (!restore->ReadAll(&entry, &SavedCompareValue::m_DataMap))
				break;
			saved.AddToTail(entry);
		}
		// New senders go to the head: the oldest first brings the saved order back.
		for (int i = saved.Count() - 1; i >= 0; --i)
			values->m_Values.AddValue(saved[i].value, saved[i].outputID);
	}

	// A waiting compare counts as content even without values, so its flag is not lost by treating
	// the field as empty.
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		const LogicCompareValues *values = static_cast<const LogicCompareValues *>(fieldInfo.pField);
		return !values->m_Values.m_pHead && !values->m_bCompareQueued;
	}

	// Resets both halves together: a flag left true over an empty list would keep InputValue from
	// queuing a compare.
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		LogicCompareValues *values = static_cast<LogicCompareValues *>(fieldInfo.pField);
		values->m_Values.Purge();
		values->m_bCompareQueued = false;
	}
};

// Holds no state of its own; the field info passed to each call says whose values to work on, so
// one instance serves all entities.
CLogicCompareValuesSaveOps g_LogicCompareValuesSaveOps;

// Both ends are included, so callers pass the count less one. Without the engine's random stream
// the global generator is used.
int RandomIntInRange(int low, int high)
{
	return random_stream ? random_stream->RandomInt(low, high) : RandomInt(low, high);
}
} // namespace

BEGIN_SIMPLE_DATADESC(SavedCompareValue)
	DEFINE_CUSTOM_FIELD(value, GetVariantSaveDataOps()),
	DEFINE_FIELD(outputID, FIELD_INTEGER),
END_DATADESC()

BEGIN_DATADESC(CLogicCase)
	DEFINE_KEYFIELD(m_nCase[0], FIELD_STRING, "Case01"),
	DEFINE_KEYFIELD(m_nCase[1], FIELD_STRING, "Case02"),
	DEFINE_KEYFIELD(m_nCase[2], FIELD_STRING, "Case03"),
	DEFINE_KEYFIELD(m_nCase[3], FIELD_STRING, "Case04"),
	DEFINE_KEYFIELD(m_nCase[4], FIELD_STRING, "Case05"),
	DEFINE_KEYFIELD(m_nCase[5], FIELD_STRING, "Case06"),
	DEFINE_KEYFIELD(m_nCase[6], FIELD_STRING, "Case07"),
	DEFINE_KEYFIELD(m_nCase[7], FIELD_STRING, "Case08"),
	DEFINE_KEYFIELD(m_nCase[8], FIELD_STRING, "Case09"),
	DEFINE_KEYFIELD(m_nCase[9], FIELD_STRING, "Case10"),
	DEFINE_KEYFIELD(m_nCase[10], FIELD_STRING, "Case11"),
	DEFINE_KEYFIELD(m_nCase[11], FIELD_STRING, "Case12"),
	DEFINE_KEYFIELD(m_nCase[12], FIELD_STRING, "Case13"),
	DEFINE_KEYFIELD(m_nCase[13], FIELD_STRING, "Case14"),
	DEFINE_KEYFIELD(m_nCase[14], FIELD_STRING, "Case15"),
	DEFINE_KEYFIELD(m_nCase[15], FIELD_STRING, "Case16"),
	DEFINE_FIELD(m_nShuffleCases, FIELD_INTEGER),
	DEFINE_FIELD(m_nLastShuffleCase, FIELD_INTEGER),
	DEFINE_ARRAY(m_uchShuffleCaseMap, FIELD_CHARACTER, MAX_LOGIC_CASES),
	DEFINE_INPUTFUNC(FIELD_INPUT, "InValue", InputValue),
	DEFINE_INPUTFUNC(FIELD_VOID, "PickRandom", InputPickRandom),
	DEFINE_INPUTFUNC(FIELD_VOID, "PickRandomShuffle", InputPickRandomShuffle),
	DEFINE_OUTPUT(m_OnCase[0], "OnCase01"),
	DEFINE_OUTPUT(m_OnCase[1], "OnCase02"),
	DEFINE_OUTPUT(m_OnCase[2], "OnCase03"),
	DEFINE_OUTPUT(m_OnCase[3], "OnCase04"),
	DEFINE_OUTPUT(m_OnCase[4], "OnCase05"),
	DEFINE_OUTPUT(m_OnCase[5], "OnCase06"),
	DEFINE_OUTPUT(m_OnCase[6], "OnCase07"),
	DEFINE_OUTPUT(m_OnCase[7], "OnCase08"),
	DEFINE_OUTPUT(m_OnCase[8], "OnCase09"),
	DEFINE_OUTPUT(m_OnCase[9], "OnCase10"),
	DEFINE_OUTPUT(m_OnCase[10], "OnCase11"),
	DEFINE_OUTPUT(m_OnCase[11], "OnCase12"),
	DEFINE_OUTPUT(m_OnCase[12], "OnCase13"),
	DEFINE_OUTPUT(m_OnCase[13], "OnCase14"),
	DEFINE_OUTPUT(m_OnCase[14], "OnCase15"),
	DEFINE_OUTPUT(m_OnCase[15], "OnCase16"),
	DEFINE_OUTPUT(m_OnDefault, "OnDefault"),
END_DATADESC()

BEGIN_DATADESC(CLogicCompare)
	DEFINE_KEYFIELD(m_flCompareValue, FIELD_FLOAT, "CompareValue"),
	DEFINE_KEYFIELD(m_flInValue, FIELD_FLOAT, "InitialValue"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetValue", InputSetValue),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetValueCompare", InputSetValueCompare),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetCompareValue", InputSetCompareValue),
	DEFINE_INPUTFUNC(FIELD_VOID, "Compare", InputCompare),
	DEFINE_OUTPUT(m_OnEqualTo, "OnEqualTo"),
	DEFINE_OUTPUT(m_OnNotEqualTo, "OnNotEqualTo"),
	DEFINE_OUTPUT(m_OnGreaterThan, "OnGreaterThan"),
	DEFINE_OUTPUT(m_OnLessThan, "OnLessThan"),
END_DATADESC()

BEGIN_DATADESC(CLogicCompareInteger)
	DEFINE_OUTPUT(m_OnEqual, "OnEqual"),
	DEFINE_OUTPUT(m_OnNotEqual, "OnNotEqual"),
	DEFINE_KEYFIELD(m_iIntegerValue, FIELD_INTEGER, "IntegerValue"),
	DEFINE_KEYFIELD(m_iShouldCompareToValue, FIELD_INTEGER, "ShouldComparetoValue"),
	DEFINE_CUSTOM_FIELD(m_AllIntCompares, &g_LogicCompareValuesSaveOps),
	DEFINE_INPUTFUNC(FIELD_INPUT, "InputValue", InputValue),
	DEFINE_INPUTFUNC(FIELD_INPUT, "CompareValues", InputCompareValues),
END_DATADESC()

BEGIN_DATADESC(CLogicBranch)
	DEFINE_KEYFIELD(m_bInValue, FIELD_BOOLEAN, "InitialValue"),
	DEFINE_CUSTOM_FIELD(m_Listeners, GetHandleVectorSaveDataOps()),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetValue", InputSetValue),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetValueTest", InputSetValueTest),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleTest", InputToggleTest),
	DEFINE_INPUTFUNC(FIELD_VOID, "Test", InputTest),
	DEFINE_OUTPUT(m_OnTrue, "OnTrue"),
	DEFINE_OUTPUT(m_OnFalse, "OnFalse"),
END_DATADESC()

BEGIN_DATADESC(CLogicBranchList)
	DEFINE_KEYFIELD(m_nLogicBranchNames[0], FIELD_STRING, "Branch01"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[1], FIELD_STRING, "Branch02"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[2], FIELD_STRING, "Branch03"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[3], FIELD_STRING, "Branch04"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[4], FIELD_STRING, "Branch05"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[5], FIELD_STRING, "Branch06"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[6], FIELD_STRING, "Branch07"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[7], FIELD_STRING, "Branch08"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[8], FIELD_STRING, "Branch09"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[9], FIELD_STRING, "Branch10"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[10], FIELD_STRING, "Branch11"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[11], FIELD_STRING, "Branch12"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[12], FIELD_STRING, "Branch13"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[13], FIELD_STRING, "Branch14"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[14], FIELD_STRING, "Branch15"),
	DEFINE_KEYFIELD(m_nLogicBranchNames[15], FIELD_STRING, "Branch16"),
	DEFINE_CUSTOM_FIELD(m_LogicBranchList, GetHandleVectorSaveDataOps()),
	DEFINE_FIELD(m_eLastState, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_INPUT, "Test", InputTest),
	DEFINE_INPUTFUNC(FIELD_INPUT, "_OnLogicBranchChanged", Input_OnLogicBranchChanged),
	DEFINE_INPUTFUNC(FIELD_INPUT, "_OnLogicBranchRemoved", Input_OnLogicBranchRemoved),
	DEFINE_OUTPUT(m_OnAllTrue, "OnAllTrue"),
	DEFINE_OUTPUT(m_OnAllFalse, "OnAllFalse"),
	DEFINE_OUTPUT(m_OnMixed, "OnMixed"),
END_DATADESC()

// ---------------------------------------------------------------------------
// logic_case

void CLogicCase::SpawnEntity()
{
	// -1 equals no case index, so the first shuffle has no case to hold back and draws from all
	// its slots.
	m_nLastShuffleCase = -1;
}

void CLogicCase::InputValue(inputdata_t &data)
{
	// A string is matched as it stands, with null taken as empty text; any other type is matched
	// by the text ToText gives for it.
	const char *text = data.value.FieldType() == FIELD_STRING ? (data.value.String() ? data.value.String() : "")
	                                                          : data.value.ToText();
	// The lowest matching case wins: with "red" in both Case02 and Case05, the value "RED" fires
	// OnCase02 alone.
	for (int i = 0; i < MAX_LOGIC_CASES; ++i)
	{
		// A case without a text is null and has to be skipped before the comparison. Its output
		// can still fire through the random picks, which do not look at texts.
		if (m_nCase[i] && !V_CompareNoCase(m_nCase[i], text))
		{
			m_OnCase[i].FireWithoutValue(data.pActivator, this);
			return;
		}
	}
	// Unlike the case outputs, this one passes the value on, so its targets can see what matched
	// nothing.
	m_OnDefault.Fire(data.value, data.pActivator, this);
}

// Packs the indices at the front of the array: connections on OnCase02, OnCase05 and OnCase09 give
// 1, 4, 8 and a return of 3. Slots past the returned count are left as they were, so callers must
// not read them.
int CLogicCase::ConnectedCases(uint8 (&cases)[MAX_LOGIC_CASES])
{
	int count = 0;
	for (int i = 0; i < MAX_LOGIC_CASES; ++i)
	{
		if (m_OnCase[i].ActionCount() > 0)
			cases[count++] = static_cast<uint8>(i);
	}
	return count;
}

void CLogicCase::ReportNoCases()
{
	DevMsg(1, "Firing PickRandom input on logic_case %s with no cases set up\n", GetDebugLabel(this));
}

// Each draw is independent, so the same case may come twice in a row. The shuffle's state is
// neither read nor changed.
void CLogicCase::InputPickRandom(inputdata_t &data)
{
	uint8 cases[MAX_LOGIC_CASES];
	const int count = ConnectedCases(cases);
	if (count == 0)
	{
		ReportNoCases();
		return;
	}
	m_OnCase[cases[RandomIntInRange(0, count - 1)]].FireWithoutValue(data.pActivator, this);
}

// Draws without putting back. The first m_nShuffleCases slots of the map hold the cases still to
// fire in this round; at zero a new round is filled from the outputs connected at that moment, so
// a connection added during a round waits for the next one.
void CLogicCase::InputPickRandomShuffle(inputdata_t &data)
{
	// A shuffle left by a saved game (or a damaged one) never reads past the map.
	if (m_nShuffleCases < 0 || m_nShuffleCases > MAX_LOGIC_CASES)
		m_nShuffleCases = 0;

	// The number of front slots this draw may choose from. It equals the cases left, except on the
	// first draw of a round that holds one back.
	int drawable = m_nShuffleCases;
	if (m_nShuffleCases == 0)
	{
		m_nShuffleCases = ConnectedCases(m_uchShuffleCaseMap);
		drawable = m_nShuffleCases;
		// The new shuffle never starts with the case that ended the last one:
		// that case waits in the last slot, out of this draw.
		if (m_nShuffleCases > 1 && m_nLastShuffleCase != -1)
		{
			// With cases 1, 4, 8 connected and 4 fired last, the map becomes 1, 8, 4 and drawable
			// 2, so this draw gives 1 or 8 and 4 joins the next. A single connected case skips
			// this, as holding it back would leave nothing to draw.
			for (int i = 0; i < m_nShuffleCases; ++i)
			{
				if (m_uchShuffleCaseMap[i] == m_nLastShuffleCase)
				{
					m_uchShuffleCaseMap[i] = m_uchShuffleCaseMap[m_nShuffleCases - 1];
					m_uchShuffleCaseMap[m_nShuffleCases - 1] = static_cast<uint8>(m_nLastShuffleCase);
					drawable = m_nShuffleCases - 1;
					break;
				}
			}
		}
	}

	// Reached when a new round finds no connected case. The count stays 0, so the next input looks
	// at the connections again.
	if (drawable <= 0)
	{
		ReportNoCases();
		return;
	}

	const int slot = RandomIntInRange(0, drawable - 1);
	// The modulo keeps a map byte from a damaged save inside m_OnCase: 200 would become 8.
	const int picked = m_uchShuffleCaseMap[slot] % MAX_LOGIC_CASES;
	m_OnCase[picked].FireWithoutValue(data.pActivator, this);
	// Takes the drawn case out by moving the last live slot over it. Drawing slot 0 of 1, 8, 4
	// leaves 4, 8 with a count of 2. The slot must be filled before the count drops, since the
	// count finds the last one.
	m_uchShuffleCaseMap[slot] = m_uchShuffleCaseMap[m_nShuffleCases - 1];
	--m_nShuffleCases;
	m_nLastShuffleCase = picked;
}

// ---------------------------------------------------------------------------
// logic_compare

void CLogicCompare::InputSetValue(inputdata_t &data)
{
	// Only stores the value; nothing fires until a compare is asked for.
	m_flInValue = data.ValueAsFloat();
}

void CLogicCompare::InputSetValueCompare(inputdata_t &data)
{
	m_flInValue = data.ValueAsFloat();
	DoCompare(data.pActivator, m_flInValue);
}

void CLogicCompare::InputSetCompareValue(inputdata_t &data)
{
	// A new reference does not judge the stored value again; that waits for the next compare.
	m_flCompareValue = data.ValueAsFloat();
}

void CLogicCompare::InputCompare(inputdata_t &data)
{
	DoCompare(data.pActivator, m_flInValue);
}

// The test is exact, without tolerance, so values one rounding step apart are unequal. 5 against a
// reference of 3 sets OnNotEqualTo and then OnGreaterThan. Each output carries the compared value,
// not the reference.
void CLogicCompare::DoCompare(CBaseEntity *activator, float value)
{
	if (value != m_flCompareValue)
	{
		m_OnNotEqualTo.Set(value, activator, this);
		if (value > m_flCompareValue)
			m_OnGreaterThan.Set(value, activator, this);
		else
			m_OnLessThan.Set(value, activator, this);
	}
	else
	{
		m_OnEqualTo.Set(value, activator, this);
	}
}

// ---------------------------------------------------------------------------
// logic_multicompare

void CLogicCompareInteger::InputValue(inputdata_t &data)
{
	// Converts in place, so what is stored below is an integer. A value that cannot be converted
	// is dropped: it neither replaces an earlier one nor queues a compare.
	if (!data.value.ConvertTo(FIELD_INTEGER))
		return;
	// The output ID tells the sending connections apart, which lets the list keep one value for
	// each.
	m_AllIntCompares.m_Values.AddValue(data.value, data.nOutputID);
	if (!m_AllIntCompares.m_bCompareQueued)
	{
		// Queued rather than compared here, so values that arrive before the queue gets to it are
		// judged together: three senders firing at once cause one compare, not three.
		g_EntityEventQueue.QueueInput(this, "CompareValues", 0.0f, data.pActivator, this, data.nOutputID);
		m_AllIntCompares.m_bCompareQueued = true;
	}
}

void CLogicCompareInteger::InputCompareValues(inputdata_t &data)
{
	// Cleared before any of the returns below; left set, it would stop InputValue from ever
	// queuing another compare.
	m_AllIntCompares.m_bCompareQueued = false;
	const CMultiInputValueList::Item *head = m_AllIntCompares.m_Values.m_pHead;
	// InputValue stores integers, so the 0 for other types matters only for entries that came in
	// another way, such as from a save.
	auto asInteger = [](const variant_t &value) { return value.FieldType() == FIELD_INTEGER ? value.Int() : 0; };

	int reference = m_iIntegerValue;
	if (!m_iShouldCompareToValue)
	{
		// With no values nothing disagrees, which counts as equal. The fixed reference gives the
		// same answer, as the loop below then has nothing to walk.
		if (!head)
		{
			m_OnEqual.FireWithoutValue(data.pActivator, this);
			return;
		}
		reference = asInteger(head->value);
	}
	// Stops at the first value that differs. 4, 4, 5 without a fixed reference takes 4 from the
	// head and fires OnNotEqual at the 5; 4, 4, 4 against a fixed 5 is unequal at once. The list
	// is not cleared, so these values also count in later compares.
	for (const CMultiInputValueList::Item *item = head; item; item = item->pNext)
	{
		if (asInteger(item->value) != reference)
		{
			m_OnNotEqual.FireWithoutValue(data.pActivator, this);
			return;
		}
	}
	m_OnEqual.FireWithoutValue(data.pActivator, this);
}

// ---------------------------------------------------------------------------
// logic_branch

void CLogicBranch::PrepareForRemoval()
{
	// The branch names itself as activator, so that a listener can tell which handle to drop.
	// Listeners that are already gone read as null and are skipped.
	for (int i = 0; i < m_Listeners.Count(); ++i)
	{
		if (CBaseEntity *listener = m_Listeners[i].Get())
			g_EntityEventQueue.QueueInput(listener, "_OnLogicBranchRemoved", 0.0f, this, this, 0);
	}
	BaseClass::PrepareForRemoval();
}

void CLogicBranch::AddLogicBranchListener(CBaseEntity *listener)
{
	// Held as a handle, so a listener removed later reads as null instead of leaving a stale
	// pointer.
	CHandle<CBaseEntity> handle(listener);
	if (m_Listeners.Find(handle) < 0)
		m_Listeners.AddToTail(handle);
}

// All five inputs end here. Notices depend only on a change and the branch's own outputs only on
// fire: setting true on a true branch with fire tells no listener, yet fires OnTrue again.
void CLogicBranch::UpdateValue(bool value, CBaseEntity *activator, bool fire)
{
	if (value != m_bInValue)
	{
		// Stored before the notices go out, because a listener reads this member and gets no value
		// with the notice.
		m_bInValue = value;
		for (int i = 0; i < m_Listeners.Count(); ++i)
		{
			if (CBaseEntity *listener = m_Listeners[i].Get())
				g_EntityEventQueue.QueueInput(listener, "_OnLogicBranchChanged", 0.0f, this, this, 0);
		}
	}
	if (!fire)
		return;
	if (m_bInValue)
		m_OnTrue.FireWithoutValue(activator, this);
	else
		m_OnFalse.FireWithoutValue(activator, this);
}

void CLogicBranch::InputSetValue(inputdata_t &data)
{
	UpdateValue(data.ValueAsBool(), data.pActivator, false);
}

void CLogicBranch::InputSetValueTest(inputdata_t &data)
{
	UpdateValue(data.ValueAsBool(), data.pActivator, true);
}

void CLogicBranch::InputToggle(inputdata_t &data)
{
	UpdateValue(!m_bInValue, data.pActivator, false);
}

void CLogicBranch::InputToggleTest(inputdata_t &data)
{
	UpdateValue(!m_bInValue, data.pActivator, true);
}

void CLogicBranch::InputTest(inputdata_t &data)
{
	// Passing the present value back means no change is seen, so this only fires OnTrue or
	// OnFalse.
	UpdateValue(m_bInValue, data.pActivator, true);
}

// ---------------------------------------------------------------------------
// logic_branch_listener

void CLogicBranchList::ActivateOnLevelStart()
{
	for (int i = 0; i < MAX_LOGIC_BRANCH_NAMES; ++i)
	{
		const char *name = m_nLogicBranchNames[i];
		if (!name)
			continue;
		// Each call goes on from the entity it is given, so one name can bring in several
		// branches; a class name works as well as an entity's name.
		for (CBaseEntity *entity = gEntList.FindEntityNamedOrOfClass(nullptr, name, this); entity;
			 entity = gEntList.FindEntityNamedOrOfClass(entity, name, this))
		{
			// Both tests must hold: the cast gives access to the branch's members, and the class
			// name turns away a derived type registered under another name.
			CLogicBranch *branch = dynamic_cast<CLogicBranch *>(entity);
			if (branch && !V_CompareNoCase(entity->GetClassname(), "logic_branch"))
			{
				branch->AddLogicBranchListener(this);
				m_LogicBranchList.AddToTail(CHandle<CBaseEntity>(entity));
			}
			else
			{
				DevWarning("logic_branchlist %s refers to entity %s, which is not a logic_branch\n",
					GetDebugLabel(this), GetDebugLabel(entity));
			}
		}
	}
	BaseClass::ActivateOnLevelStart();
}

void CLogicBranchList::InputTest(inputdata_t &data)
{
	// DoTest never arrives at this state itself, so the test that follows fires an output even if
	// nothing has changed.
	m_eLastState = LOGIC_BRANCH_LISTENER_NOT_INIT;
	DoTest(data.pActivator);
}

void CLogicBranchList::Input_OnLogicBranchChanged(inputdata_t &data)
{
	DoTest(data.pActivator);
}

void CLogicBranchList::Input_OnLogicBranchRemoved(inputdata_t &data)
{
	const int index = m_LogicBranchList.Find(CHandle<CBaseEntity>(data.pActivator));
	// If the branch no longer resolves when the notice arrives, nothing is removed here and DoTest
	// passes over the dead handle. FastRemove does not keep the order, which the test does not
	// depend on.
	if (data.pActivator && index >= 0)
		m_LogicBranchList.FastRemove(index);
	DoTest(data.pActivator);
}

// Reduces the branches to two flags: true, true, false sets both and is mixed. With no live branch
// neither flag is set, which also ends as mixed.
void CLogicBranchList::DoTest(CBaseEntity *activator)
{
	bool anyTrue = false;
	bool anyFalse = false;
	for (int i = 0; i < m_LogicBranchList.Count(); ++i)
	{
		// A branch gone without its notice (not removed the usual way) no
		// longer counts.
		CBaseEntity *entity = m_LogicBranchList[i].Get();
		if (!entity)
			continue;
		CLogicBranch *branch = dynamic_cast<CLogicBranch *>(entity);
		if (!branch)
			continue;
		if (branch->m_bInValue)
			anyTrue = true;
		else
			anyFalse = true;
	}

	int state = LOGIC_BRANCH_LISTENER_MIXED;
	if (anyTrue && !anyFalse)
		state = LOGIC_BRANCH_LISTENER_ALL_TRUE;
	else if (anyFalse && !anyTrue)
		state = LOGIC_BRANCH_LISTENER_ALL_FALSE;

	// Keeps repeats quiet: when one of three true branches turns false OnMixed fires, and when a
	// second follows the state is still mixed and nothing fires.
	if (state == m_eLastState)
		return;
	if (state == LOGIC_BRANCH_LISTENER_ALL_TRUE)
		m_OnAllTrue.FireWithoutValue(activator, this);
	else if (state == LOGIC_BRANCH_LISTENER_ALL_FALSE)
		m_OnAllFalse.FireWithoutValue(activator, this);
	else
		m_OnMixed.FireWithoutValue(activator, this);
	m_eLastState = state;
}
