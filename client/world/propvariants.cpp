/*
 * Registers three networked entity classes with the engine and holds the little behaviour they
 * add. A static object fills the receive tables, which map each networked name to a byte offset in
 * its class, and the class records tie a network name to a factory and a table. Decoded values
 * land straight in the members; the prop's bounds and the manager's update hook then read them
 * from there.
 */
#include "client/world/propvariants.h"

#include <cstddef>

#include "client/animation/clientragdoll.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Each array has room for the placeholder at index 0 and the real entries after it; adding a field
// means raising this size, the index and the count given to Setup together.
ReceiveProp s_BoxProps[4];
ReceivePropTable s_BoxTable;
ReceiveProp s_PropProps[6];
ReceivePropTable s_PropTable;
ReceiveProp s_ManagerProps[1];
ReceivePropTable s_ManagerTable;

struct PropVariantTables
{
	PropVariantTables()
	{
		ReceiveProp *p = s_BoxProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_PhysBox::GetReceiveTable());
		MakeReceivePropIntegerDefault(p[2], "m_iPhysicsMode",
			static_cast<int>(offsetof(CPhysBoxMultiplayer, m_iPhysicsMode)), 4);
		MakeReceivePropFloatDefault(p[3], "m_fMass", static_cast<int>(offsetof(CPhysBoxMultiplayer, m_fMass)), 4);
		// Starting at p + 1 keeps the placeholder out of the table, so the count is 3 for an array
		// of 4 and "baseclass" comes first.
		s_BoxTable.Setup(p + 1, 3, "DT_PhysBoxMultiplayer");

		p = s_PropProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_PhysicsProp::GetReceiveTable());
		MakeReceivePropIntegerDefault(p[2], "m_iPhysicsMode",
			static_cast<int>(offsetof(CPhysicsPropMultiplayer, m_iPhysicsMode)), 4);
		MakeReceivePropFloatDefault(p[3], "m_fMass", static_cast<int>(offsetof(CPhysicsPropMultiplayer, m_fMass)), 4);
		MakeReceivePropVector(p[4], "m_collisionMins",
			static_cast<int>(offsetof(CPhysicsPropMultiplayer, m_collisionMins)), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[5], "m_collisionMaxs",
			static_cast<int>(offsetof(CPhysicsPropMultiplayer, m_collisionMaxs)), 12, 0, ReceiveProxy_VectorToVector);
		s_PropTable.Setup(p + 1, 5, "DT_PhysicsPropMultiplayer");

		// The manager's table has no base class entry.
		MakeReceivePropIntegerDefault(s_ManagerProps[0], "m_iMaxRagdollCount",
			static_cast<int>(offsetof(C_RagdollManager, m_iMaxRagdollCount)), 4);
		s_ManagerTable.Setup(s_ManagerProps, 1, "DT_RagdollManager");
	}
} s_PropVariantTables;

CClientClassRecord s_BoxClass("CPhysBoxMultiplayer", CreateNetworkedEntityOf<CPhysBoxMultiplayer>, nullptr,
	&s_BoxTable);
CClientClassRecord s_PropClass("CPhysicsPropMultiplayer", CreateNetworkedEntityOf<CPhysicsPropMultiplayer>, nullptr,
	&s_PropTable);
CClientClassRecord s_ManagerClass("CRagdollManager", CreateNetworkedEntityOf<C_RagdollManager>, nullptr,
	&s_ManagerTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(CPhysBoxMultiplayer, s_BoxClass, s_BoxTable)
DEFINE_CLASS_RECORD_ACCESSORS(CPhysicsPropMultiplayer, s_PropClass, s_PropTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_RagdollManager, s_ManagerClass, s_ManagerTable)

void CPhysicsPropMultiplayer::ComputeWorldBounds(Vector *mins, Vector *maxs)
{
	// Both outputs are needed; if either is null, neither is written.
	if (!mins || !maxs)
		return;
	// The matrix read below depends on the absolute transform, so that is brought up to date
	// first.
	RecomputeAbsoluteTransform();
	TransformBoxByMatrix3x4(GetRenderToWorldMatrix(), m_collisionMins, m_collisionMaxs, *mins, *maxs);
}

void C_RagdollManager::OnDataChanged(int updateType)
{
	// The base class handles the update before the limit is passed on, whatever the update type
	// and whether or not the value changed.
	BaseClass::OnDataChanged(updateType);
	ClientRagdollLRU().SetMaxRagdollCount(m_iMaxRagdollCount);
}
