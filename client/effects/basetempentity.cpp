/*
 * Keeps temp entities on two intrusive lists and builds the records that tools receive. Each
 * object joins the class list in its constructor and leaves it in its destructor, while only
 * objects made at run time also join the dynamic list. That second list owns its objects: pruning
 * or clearing it deletes them.
 */
#include "client/effects/basetempentity.h"

#include <cstdio>
#include <new>

#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/toolframework.h"
#include "client/core/receivetable.h"
#include "engine/basehandle.h"
#include "game/clientclass.h"
#include "tier1/keyvalues.h"

namespace
{
// Both heads are constant-initialized to null before any constructor runs, so static receivers in
// other source files can link themselves in whatever order they are built.
C_BaseTempEntity *s_pClassList = nullptr;
C_BaseTempEntity *s_pDynamicList = nullptr;

// "DT_BaseTempEntity" has no properties: only the placeholder the table
// builder starts from, left out of the table.
ReceiveProp s_BaseProps[1];
ReceivePropTable s_BaseTable;
struct BaseTempEntityTable
{
	BaseTempEntityTable()
	{
		MakeReceivePropInteger(s_BaseProps[0], "should_never_see_this", 0, 4);
		s_BaseTable.Setup(s_BaseProps + 1, 0, "DT_BaseTempEntity");
	}
} s_BaseTempEntityTable;

CClientClassRecord s_BaseTempEntityRecord("CBaseTempEntity", C_BaseTempEntity::CreateDynamic, nullptr,
	&s_BaseTable);
} // namespace

C_BaseTempEntity::C_BaseTempEntity() : m_pNextClass(s_pClassList)
{
	s_pClassList = this;
}

C_BaseTempEntity::~C_BaseTempEntity()
{
	// Walking the links rather than the objects lets the head be unlinked like any other entry.
	// The dynamic list is not touched here; its two deleting functions take an object off it
	// first.
	for (C_BaseTempEntity **link = &s_pClassList; *link; link = &(*link)->m_pNextClass)
	{
		if (*link == this)
		{
			*link = m_pNextClass;
			break;
		}
	}
}

const CBaseHandle &C_BaseTempEntity::GetEntityHandle() const
{
	// The function returns a reference, so one shared invalid handle has to outlive the call.
	static const CBaseHandle s_NoHandle;
	return s_NoHandle;
}

C_BaseTempEntity *C_BaseTempEntity::GetClassList()
{
	return s_pClassList;
}

CClientClassRecord *C_BaseTempEntity::GetNetworkClass()
{
	return &s_BaseTempEntityRecord;
}

ReceivePropTable *C_BaseTempEntity::GetReceiveTable()
{
	return &s_BaseTable;
}

bool C_BaseTempEntity::JoinDynamicList(int, int)
{
	// An object must join only once: a second join would close the list into a loop.
	m_pNextDynamic = s_pDynamicList;
	s_pDynamicList = this;
	return true;
}

C_BaseTempEntity *C_BaseTempEntity::GetDynamicList()
{
	return s_pDynamicList;
}

void C_BaseTempEntity::ClearDynamicList()
{
	while (C_BaseTempEntity *entity = s_pDynamicList)
	{
		// The head moves on before the delete, since the link lies inside the object being freed.
		s_pDynamicList = entity->m_pNextDynamic;
		delete entity;
	}
}

void C_BaseTempEntity::PruneDynamicList()
{
	C_BaseTempEntity *entity = s_pDynamicList;
	// The list is taken off whole and the survivors are pushed back one by one, which reverses
	// them: A, B, C with B ready becomes C, A. An object that joins during the pass lands on the
	// new list and is not visited until the next one.
	s_pDynamicList = nullptr;
	while (entity)
	{
		C_BaseTempEntity *next = entity->m_pNextDynamic;
		if (entity->ReadyForRemoval())
		{
			delete entity;
		}
		else
		{
			entity->m_pNextDynamic = s_pDynamicList;
			s_pDynamicList = entity;
		}
		entity = next;
	}
}

IClientNetworkable *C_BaseTempEntity::CreateDynamic(int entityIndex, int serialNumber)
{
	C_BaseTempEntity *entity = new (std::nothrow) C_BaseTempEntity;
	if (!entity)
		return nullptr;
	entity->JoinDynamicList(entityIndex, serialNumber);
	return entity;
}

void C_BaseTempEntity::PrecacheAllTempEntities()
{
	for (C_BaseTempEntity *entity = s_pClassList; entity; entity = entity->m_pNextClass)
		entity->PrecacheAssets();
}

KeyValues *BeginTempEntityRecord(int kind, const char *name)
{
	if (!ClientTools() || !ClientTools()->IsRecordingMode())
		return nullptr;
	// The caller owns the record until it hands it to PostTempEntityRecord, which destroys it.
	KeyValues *record = new KeyValues("TempEntity");
	record->WriteInt("te", kind);
	record->WriteString("name", name);
	record->WriteFloat("time", gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
	return record;
}

void PostTempEntityRecord(KeyValues *record)
{
	if (!record)
		return;
	ToolFrameworkClient_PostMessage(0, record);
	record->Destroy();
}

void WriteTempEntityVector(KeyValues *record, const char *prefix, const Vector &value)
{
	char key[64];
	const char *suffix[3] = {"x", "y", "z"};
	for (int axis = 0; axis < 3; ++axis)
	{
		// The key holds 63 characters, so a prefix may have up to 62 before the axis letter is cut
		// off.
		std::snprintf(key, sizeof(key), "%s%s", prefix, suffix[axis]);
		record->WriteFloat(key, value[axis]);
	}
}
