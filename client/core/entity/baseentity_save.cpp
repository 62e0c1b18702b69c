// C_BaseEntity in saved games: its description, its save and restore, and
// the set-up of entities that exist only on the client (those a restore
// recreates by classname).
#include <cstdio>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

BEGIN_DATADESC_NO_BASE(C_BaseEntity)
	DEFINE_FIELD(m_ModelName, FIELD_STRING),
	DEFINE_FIELD(m_vecAbsOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_angAbsRotation, FIELD_VECTOR),
	DEFINE_ARRAY(m_rgflCoordinateFrame, FIELD_FLOAT, 12),
	DEFINE_FIELD(m_fFlags, FIELD_INTEGER),
END_DATADESC()

bool C_BaseEntity::SaveState(ISave &save)
{
	return save.WriteAll(this, GetDataDescription());
}

bool C_BaseEntity::RestoreState(IRestore &restore)
{
	const bool read = restore.ReadAll(this, GetDataDescription());
	m_rgflCoordinateFrame[0][3] = m_vecAbsOrigin.x;
	m_rgflCoordinateFrame[1][3] = m_vecAbsOrigin.y;
	m_rgflCoordinateFrame[2][3] = m_vecAbsOrigin.z;
	// The entity stands on its ground again.
	if (C_BaseEntity *ground = GroundEntity())
		LinkGround(ground, this);
	return read;
}

void C_BaseEntity::RefreshAbsoluteState()
{
	RecomputeAbsoluteTransform();
	RecomputeAbsoluteVelocity();
}

bool C_BaseEntity::InitClientSideEntity(const char *modelName, int renderGroup)
{
	int modelIndex = -1;
	if (modelName)
	{
		modelIndex = modelinfoclient ? modelinfoclient->GetModelIndex(modelName) : -1;
		if (modelIndex == -1)
			return false;
	}
	SetupHistories();
	if (modelIndex != -1)
		SetModelByNumber(modelIndex);
	if (cl_entitylist)
		cl_entitylist->AddNonNetworkableEntity(this);
	EnterLeafSystem(renderGroup);
	m_Collision.CreatePartitionHandle();
	m_nEntityIndex = -1;
	SpawnClientOnly();
	return true;
}

const char *C_BaseEntity::GetMapClassname()
{
	static char s_Classname[256];
	// The map name registered under the prediction description's class
	// name, or (a class that shares its base's description) under the
	// class's own name.
	DataDescMap *prediction = GetPredictionDescription();
	const char *mapName = prediction && prediction->className
							  ? GetClientClassMap()->LookupMapName(prediction->className)
							  : nullptr;
	if (!mapName || !mapName[0])
		mapName = GetClientClassMap()->LookupMapName(GetDeclaredClassName());
	if (mapName && mapName[0])
	{
		V_CopyString(s_Classname, mapName, static_cast<int>(sizeof(s_Classname)));
		return s_Classname;
	}
	// A class without a map name is named as the network knows it (the
	// server's class name), else by its own declared name: never by the
	// compiler's mangled type name.
	const CClientClassRecord *record = GetNetworkClass();
	const char *name = record && record->GetName() ? record->GetName() : GetDeclaredClassName();
	V_CopyString(s_Classname, name ? name : "", static_cast<int>(sizeof(s_Classname)));
	return s_Classname;
}

C_BaseEntity *CreateClientEntityByName(const char *classname)
{
	C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(classname);
	if (!entity)
		Warning("Can't find factory for entity: %s\n", classname ? classname : "");
	return entity;
}
