#include "client/effects/basetempentity.h"

#include <cstdio>

#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/toolframework.h"
#include "engine/basehandle.h"
#include "tier1/keyvalues.h"

namespace
{
C_BaseTempEntity *s_pClassList = nullptr;
} // namespace

C_BaseTempEntity::C_BaseTempEntity() : m_pNextClass(s_pClassList)
{
	s_pClassList = this;
}

const CBaseHandle &C_BaseTempEntity::GetEntityHandle() const
{
	static const CBaseHandle s_NoHandle;
	return s_NoHandle;
}

C_BaseTempEntity *C_BaseTempEntity::GetClassList()
{
	return s_pClassList;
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
		std::snprintf(key, sizeof(key), "%s%s", prefix, suffix[axis]);
		record->WriteFloat(key, value[axis]);
	}
}
