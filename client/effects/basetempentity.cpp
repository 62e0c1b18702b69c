#include "client/effects/basetempentity.h"

#include "engine/basehandle.h"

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
