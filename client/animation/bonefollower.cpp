/*
 * Registers the bone follower with the networking layer and draws its solid as a debug shape.
 * During static initialisation the receive table is filled from the base entity's table plus the
 * model and solid numbers, and the class record ties it to the factory. Drawing then uses those
 * two received numbers to look up the solid in the model's collision data.
 */
#include "client/animation/bonefollower.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "client/physics/clientphysics.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "game/clientclass.h"
#include "tier1/matrix3x4.h"
#include "tier1/convar.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

extern ConVar vcollide_wireframe;

namespace
{
ReceiveProp s_BoneFollowerProps[4];
ReceivePropTable s_BoneFollowerTable;

// Its one static object must stay defined after the property array and the table, because statics
// of one file are constructed in order of definition.
struct BoneFollowerTables
{
	BoneFollowerTables()
	{
		MakeReceivePropInteger(s_BoneFollowerProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_BoneFollowerProps[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(s_BoneFollowerProps[2], "m_modelIndex", static_cast<int>(offsetof(C_BoneFollower, m_modelIndex)), 4);
		MakeReceivePropInteger(s_BoneFollowerProps[3], "m_solidIndex", static_cast<int>(offsetof(C_BoneFollower, m_solidIndex)), 4);
		// Starts at entry 1 and takes three entries, so entry 0 never becomes part of the table.
		s_BoneFollowerTable.Setup(s_BoneFollowerProps + 1, 3, "DT_BoneFollower");
	}
} s_Tables;

CClientClassRecord s_Class("CBoneFollower", C_BoneFollower::CreateNetworked, nullptr, &s_BoneFollowerTable);
} // namespace

ReceivePropTable *C_BoneFollower::GetReceiveTable()
{
	return &s_BoneFollowerTable;
}

CClientClassRecord *C_BoneFollower::GetNetworkClass()
{
	return &s_Class;
}

IClientNetworkable *C_BoneFollower::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BoneFollower *entity = new C_BoneFollower;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

bool C_BoneFollower::WantsToBeDrawn()
{
	return vcollide_wireframe.GetInt() != 0;
}

int C_BoneFollower::DrawModelNow(int flags)
{
	// With a solidCount of 3, only the numbers 0 to 2 reach the draw call.
	const PhysCollideSet *set = modelinfoclient ? modelinfoclient->GetCollisionModelSet(m_modelIndex) : nullptr;
	// A received solid number outside the model's solids draws nothing.
	if (!set || !physcollision || m_solidIndex < 0 || m_solidIndex >= set->solidCount)
		return 1;
	Matrix3x4 placement;
	AnglesOriginToMatrix3x4(GetAbsoluteAngles(), GetAbsoluteOrigin(), placement);
	physcollision->DrawCollideDebug(set->solids[m_solidIndex], placement, 0, 255, 255, 0);
	return 1;
}
