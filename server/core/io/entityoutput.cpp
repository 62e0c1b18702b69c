/*
 * Turns connection texts into linked lists of connections and, when an output fires, turns its
 * list into events on the global entity event queue. Firing only queues; the inputs run later,
 * when the queue delivers. Each event carries the identity stamp of its connection, which reaches
 * the receiver as the output ID and can serve as the key of a CMultiInputValueList. Connections
 * and collected values draw their memory from one pool and go back to it. For saved games the
 * field operations write the connection count first and then the output's blocks, and restoring
 * reads them in that order.
 */
#include "server/core/io/entityoutput.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/mapkeys.h"
#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/mempool.h"
#include "tier1/strtools.h"

namespace
{
// Connections and collected values share one pool.
constexpr int kEntityListBlockSize = sizeof(CEventAction) > sizeof(CMultiInputValueList::Item)
	? static_cast<int>(sizeof(CEventAction))
	: static_cast<int>(sizeof(CMultiInputValueList::Item));

// Blocks have the size of the larger of the two types, so a block given back by a connection can
// hold a collected value next, and the other way round.
CFixedBlockPool g_EntityListPool(kEntityListBlockSize, 512, CFixedBlockPool::GROW_FAST, "g_EntityListPool");

// Identity stamps of connections; the first connection made gets 1.
int32 g_nEventActionStamp = 0;

int32 NextStamp()
{
	// Wraps instead of overflowing after 2^31 connections.
	g_nEventActionStamp = static_cast<int32>(static_cast<uint32>(g_nEventActionStamp) + 1u);
	return g_nEventActionStamp;
}

const char *TextOrEmpty(const char *text)
{
	return text ? text : "";
}

// Copies one field of a connection text (up to ',' or the end) into the
// buffer, keeping at most its first 255 characters. Returns where the next
// field starts, or null when this was the last field of the text.
const char *ReadConnectionField(const char *text, char (&field)[256])
{
	int length = 0;
	while (*text && *text != ',')
	{
		// A long field is cut but still read to its comma, so the fields after it do not shift: of
		// 300 characters the first 255 are kept and 45 are skipped.
		if (length < static_cast<int>(sizeof(field)) - 1)
			field[length++] = *text;
		text++;
	}
	field[length] = '\0';
	return *text == ',' ? text + 1 : nullptr;
}
} // namespace

int EntityListPoolCount()
{
	return g_EntityListPool.Count();
}

int32 CurrentEventActionStamp()
{
	return g_nEventActionStamp;
}

// ---------------------------------------------------------------------------
// Connections.

BEGIN_SIMPLE_DATADESC(CEventAction)
	DEFINE_FIELD(m_iTarget, FIELD_STRING),
	DEFINE_FIELD(m_iTargetInput, FIELD_STRING),
	DEFINE_FIELD(m_iParameter, FIELD_STRING),
	DEFINE_FIELD(m_flDelay, FIELD_FLOAT),
	DEFINE_FIELD(m_nTimesToFire, FIELD_INTEGER),
	DEFINE_FIELD(m_iIDStamp, FIELD_INTEGER),
END_DATADESC()

CEventAction::CEventAction(const char *connectionText)
	: m_iTarget(nullptr),
	  m_iTargetInput(nullptr),
	  m_iParameter(nullptr),
	  m_flDelay(0.0f),
	  m_nTimesToFire(-1),
	  m_iIDStamp(NextStamp()),
	  m_pNext(nullptr)
{
	// Without text the input name stays null as well; the "Use" default below is only for a text
	// whose second field is empty. ReadFromSave takes this path and fills the members from the
	// saved block.
	if (!connectionText || !connectionText[0])
		return;

	char fields[5][256];
	const char *next = connectionText;
	// Example: "door1,Open,,1.5,1" gives the target door1, the input Open, no parameter, 1.5
	// seconds and one fire. The text "door1" alone ends after the first field, so the other four
	// are set empty here and take their defaults.
	for (int i = 0; i < 5; i++)
	{
		if (next)
			next = ReadConnectionField(next, fields[i]);
		else
			fields[i][0] = '\0';
	}

	if (fields[0][0])
		m_iTarget = MakePooledString(fields[0]);
	m_iTargetInput = MakePooledString(fields[1][0] ? fields[1] : "Use");
	if (fields[2][0])
		m_iParameter = MakePooledString(fields[2]);
	if (fields[3][0])
	{
		// Read as map numbers are: "nan" or "inf" would make an event that
		// sorts wrongly or never fires. A bad delay is reported and is 0.
		float delay = 0.0f;
		if (!ReadMapKeyFloat(fields[3], &delay) || !std::isfinite(delay))
		{
			ReportBadMapKeyValue("delay", fields[3]);
			delay = 0.0f;
		}
		m_flDelay = delay;
	}
	if (fields[4][0])
	{
		// atoi gives 0 for "0" and for text that is not a number, and both then mean no limit, as
		// a missing field does.
		m_nTimesToFire = atoi(fields[4]);
		if (m_nTimesToFire == 0)
			m_nTimesToFire = -1;
	}
}

// Being noexcept, it may return null: the new expression then yields null without running the
// constructor, so no stamp is taken, and callers have to test the result.
void *CEventAction::operator new(size_t size) noexcept
{
	return g_EntityListPool.Alloc(size);
}

void CEventAction::operator delete(void *memory)
{
	g_EntityListPool.Free(memory);
}

// ---------------------------------------------------------------------------
// Outputs.

BEGIN_SIMPLE_DATADESC(CBaseEntityOutput)
	DEFINE_CUSTOM_FIELD(m_Value, GetVariantSaveDataOps()),
END_DATADESC()

CBaseEntityOutput::~CBaseEntityOutput()
{
	FreeActions();
}

void CBaseEntityOutput::AddConnectionText(const char *connectionText)
{
	CEventAction *action = new CEventAction(connectionText);
	if (!action)
	{
		Warning("Out of memory for the output connection \"%s\"\n", TextOrEmpty(connectionText));
		return;
	}
	AddAction(action);
}

// The action must come from new and be in no other list: its m_pNext is overwritten here, and the
// output later deletes it.
void CBaseEntityOutput::AddAction(CEventAction *action)
{
	if (!action)
		return;
	action->m_pNext = m_ActionList;
	m_ActionList = action;
}

void CBaseEntityOutput::Fire(variant_t value, CBaseEntity *activator, CBaseEntity *caller, float extraDelay)
{
	CEventAction *previous = nullptr;
	CEventAction *action = m_ActionList;
	while (action)
	{
		if (action->m_iParameter)
		{
			// The parameter replaces the value, and the extra delay does not
			// apply to it.
			variant_t parameter;
			parameter.AssignString(action->m_iParameter);
			g_EntityEventQueue.AddByName(TextOrEmpty(action->m_iTarget), TextOrEmpty(action->m_iTargetInput),
				parameter, action->m_flDelay, activator, caller, action->m_iIDStamp);
		}
		else
		{
			g_EntityEventQueue.AddByName(TextOrEmpty(action->m_iTarget), TextOrEmpty(action->m_iTargetInput), value,
				action->m_flDelay + extraDelay, activator, caller, action->m_iIDStamp);
		}

		const char *callerClass = caller ? caller->GetClassname() : "NULL";
		const char *callerName = caller ? caller->GetEntityName() : "NULL";
		if (action->m_flDelay == 0.0f)
		{
			DevMsg(2, "(%0.2f) output: (%s,%s) -> (%s,%s)(%s)\n", static_cast<double>(Now()), callerClass,
				callerName, TextOrEmpty(action->m_iTarget), TextOrEmpty(action->m_iTargetInput),
				TextOrEmpty(action->m_iParameter));
		}
		else
		{
			DevMsg(2, "(%0.2f) output: (%s,%s) -> (%s,%s,%.1f)(%s)\n", static_cast<double>(Now()),
				callerClass, callerName, TextOrEmpty(action->m_iTarget), TextOrEmpty(action->m_iTargetInput),
				static_cast<double>(action->m_flDelay), TextOrEmpty(action->m_iParameter));
		}
		// The caller's message log follows the developer print.
		if (caller && (caller->m_debugOverlays & OVERLAY_MESSAGE_BIT))
			caller->LogOutputMessage(action);

		CEventAction *next = action->m_pNext;
		// The event is already queued when the count is looked at, so the last fire is still sent:
		// a count of 2 becomes 1 at the first fire, and the second fire sends its event and
		// removes the connection.
		if (action->m_nTimesToFire != -1)
		{
			const bool lastFire = action->m_nTimesToFire == 1;
			// Counts below -1 keep counting down; wrapping instead of
			// overflowing keeps that defined.
			action->m_nTimesToFire = static_cast<int32>(static_cast<uint32>(action->m_nTimesToFire) - 1u);
			if (lastFire)
			{
				DevMsg(2, "Removing from action list: (%s,%s) -> (%s,%s)\n", callerClass, callerName,
					TextOrEmpty(action->m_iTarget), TextOrEmpty(action->m_iTargetInput));
				if (previous)
					previous->m_pNext = next;
				else
					m_ActionList = next;
				delete action;
				action = next;
				continue;
			}
		}
		previous = action;
		action = next;
	}
}

void CBaseEntityOutput::FireWithoutValue(CBaseEntity *activator, CBaseEntity *caller, float extraDelay)
{
	variant_t empty;
	Fire(empty, activator, caller, extraDelay);
}

// Looks at the connections' own delays only, not at an extra delay given to Fire; negative delays
// do not take the result below 0.
float CBaseEntityOutput::LongestDelay() const
{
	float longest = 0.0f;
	for (const CEventAction *action = m_ActionList; action; action = action->m_pNext)
	{
		if (action->m_flDelay > longest)
			longest = action->m_flDelay;
	}
	return longest;
}

int CBaseEntityOutput::ActionCount() const
{
	int count = 0;
	for (const CEventAction *action = m_ActionList; action; action = action->m_pNext)
		count++;
	return count;
}

// Events these connections have queued are separate records and stay in the queue.
void CBaseEntityOutput::FreeActions()
{
	CEventAction *action = m_ActionList;
	m_ActionList = nullptr;
	while (action)
	{
		CEventAction *next = action->m_pNext;
		delete action;
		action = next;
	}
}

// The number of connections is not part of these blocks; CEventsSaveDataOps::Save writes it just
// before, and ReadFromSave needs it to know how many blocks to read.
bool CBaseEntityOutput::WriteToSave(ISave &save)
{
	const DataDescMap *outputMap = BuildDataDescMap();
	if (!save.WriteFields("Value", this, nullptr, outputMap->fields, outputMap->fieldCount))
		return false;
	const DataDescMap *actionMap = CEventAction::BuildDataDescMap();
	for (CEventAction *action = m_ActionList; action; action = action->m_pNext)
	{
		if (!save.WriteFields("EntityOutput", action, nullptr, actionMap->fields, actionMap->fieldCount))
			return false;
	}
	return true;
}

bool CBaseEntityOutput::ReadFromSave(IRestore &restore, int actionCount)
{
	const DataDescMap *outputMap = BuildDataDescMap();
	if (!restore.ReadFields("Value", this, nullptr, outputMap->fields, outputMap->fieldCount))
		return false;
	// Comes after the value block has been read, so a failure there leaves the old connections in
	// place.
	FreeActions();

	// The count comes from the saved game: connections are made one at a
	// time as their blocks are read, so a count the data do not back ends
	// at the first missing block.
	const DataDescMap *actionMap = CEventAction::BuildDataDescMap();
	CEventAction *tail = nullptr;
	for (int i = 0; i < actionCount; i++)
	{
		// The constructor takes a new stamp, but m_iIDStamp is a described field, so the saved
		// identity is read over it.
		CEventAction *action = new CEventAction();
		if (!action)
			return false;
		if (!restore.ReadFields("EntityOutput", action, nullptr, actionMap->fields, actionMap->fieldCount))
		{
			delete action;
			return false;
		}
		action->m_pNext = nullptr;
		// Appending at the tail keeps the saved order; AddAction would put each one at the head
		// and turn A, B into B, A.
		if (tail)
			tail->m_pNext = action;
		else
			m_ActionList = action;
		tail = action;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Collected values.

CMultiInputValueList::~CMultiInputValueList()
{
	Purge();
}

// outputID is the key, so a sender that fires again updates its own item: 1 and then 4 from
// connection 7 leave one item holding 4.
void CMultiInputValueList::AddValue(const variant_t &value, int outputID)
{
	for (Item *item = m_pHead; item; item = item->pNext)
	{
		if (item->outputID == outputID)
		{
			item->value = value;
			return;
		}
	}
	void *memory = g_EntityListPool.Alloc(sizeof(Item));
	if (!memory)
	{
		Warning("Out of memory for an input value\n");
		return;
	}
	Item *item = new (memory) Item{value, outputID, m_pHead};
	m_pHead = item;
}

void CMultiInputValueList::Purge()
{
	Item *item = m_pHead;
	m_pHead = nullptr;
	while (item)
	{
		Item *next = item->pNext;
		// Free takes raw memory, so the destructor has to be run by hand, and only after the next
		// pointer has been read.
		item->~Item();
		g_EntityListPool.Free(item);
		item = next;
	}
}

// ---------------------------------------------------------------------------
// Output fields in descriptions.

namespace
{
class CEventsSaveDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		CBaseEntityOutput *outputs = static_cast<CBaseEntityOutput *>(fieldInfo.pField);
		const int count = ElementCount(fieldInfo);
		for (int i = 0; i < count; i++)
		{
			int32 actions = outputs[i].ActionCount();
			save->WriteInt(&actions, 1);
			outputs[i].WriteToSave(*save);
		}
	}

	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		CBaseEntityOutput *outputs = static_cast<CBaseEntityOutput *>(fieldInfo.pField);
		const int count = ElementCount(fieldInfo);
		for (int i = 0; i < count; i++)
		{
			int32 actions = restore->ReadInt();
			outputs[i].ReadFromSave(*restore, actions);
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		const CBaseEntityOutput *outputs = static_cast<const CBaseEntityOutput *>(fieldInfo.pField);
		const int count = ElementCount(fieldInfo);
		for (int i = 0; i < count; i++)
		{
			// An output without connections still has something to save once a value was stored in
			// it.
			if (outputs[i].m_ActionList || outputs[i].m_Value.FieldType() != FIELD_VOID)
				return false;
		}
		return true;
	}

	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override {}

	// Adds to the list instead of replacing it, so several map keys naming the same output each
	// make a connection. In an array of outputs the first element gets it.
	bool Parse(const SaveRestoreFieldInfo &fieldInfo, const char *text) override
	{
		static_cast<CBaseEntityOutput *>(fieldInfo.pField)->AddConnectionText(text);
		return true;
	}

private:
	static int ElementCount(const SaveRestoreFieldInfo &fieldInfo)
	{
		return fieldInfo.pTypeDesc ? fieldInfo.pTypeDesc->elementCount : 1;
	}
};

CEventsSaveDataOps g_EventsSaveDataOps;
} // namespace

ISaveRestoreOps *GetEventsSaveDataOps()
{
	return &g_EventsSaveDataOps;
}
