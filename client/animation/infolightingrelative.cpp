/*
 * Registers the entity's network class during static construction and computes the matrix that
 * shifts a model's lighting. The class record ties the receive table to CreateNetworked; the table
 * fills in the landmark handle, which is resolved anew on each matrix request.
 */
#include "client/animation/infolightingrelative.h"

#include <cstddef>

#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_LightingRelativeProps[3];
ReceivePropTable s_LightingRelativeTable;

struct LightingRelativeTables
{
	LightingRelativeTables()
	{
		MakeReceivePropInteger(s_LightingRelativeProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_LightingRelativeProps[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropIntegerWithProxy(s_LightingRelativeProps[2], "m_hLightingLandmark",
			static_cast<int>(offsetof(C_InfoLightingRelative, m_hLightingLandmark)), 4, ReceiveProxyEntityHandle);
		// The table begins at the second property and counts two, so the placeholder in entry 0 is
		// not part of it.
		s_LightingRelativeTable.Setup(s_LightingRelativeProps + 1, 2, "DT_InfoLightingRelative");
	}
} s_Tables;

// Statics in one source file are constructed in order of declaration, so the table is already set
// up when this record is built.
CClientClassRecord s_Class("CInfoLightingRelative", C_InfoLightingRelative::CreateNetworked, nullptr, &s_LightingRelativeTable);
} // namespace

ReceivePropTable *C_InfoLightingRelative::GetReceiveTable()
{
	return &s_LightingRelativeTable;
}

CClientClassRecord *C_InfoLightingRelative::GetNetworkClass()
{
	return &s_Class;
}

IClientNetworkable *C_InfoLightingRelative::CreateNetworked(int entityIndex, int serialNumber)
{
	C_InfoLightingRelative *entity = new C_InfoLightingRelative;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

void C_InfoLightingRelative::GetLightingOffsetMatrix(Matrix3x4 &offset)
{
	C_BaseEntity *landmark = ResolveClientHandle(m_hLightingLandmark);
	if (!landmark)
	{
		SetIdentityMatrix3x4(offset);
		return;
	}
	Matrix3x4 placement, landmarkPlacement, inverse;
	AnglesOriginToMatrix3x4(GetAbsoluteAngles(), GetAbsoluteOrigin(), placement);
	AnglesOriginToMatrix3x4(landmark->GetAbsoluteAngles(), landmark->GetAbsoluteOrigin(), landmarkPlacement);
	InvertRigidMatrix3x4(landmarkPlacement, inverse);
	// The offset carries the landmark's placement onto this entity's. Unrotated, with the entity
	// at (100, 0, 0) and the landmark at (40, 0, 0), it moves points by (60, 0, 0).
	ConcatMatrix3x4(placement, inverse, offset);
}
