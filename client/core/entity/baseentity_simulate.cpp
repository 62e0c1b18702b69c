// C_BaseEntity: simulation of one tick and the default think, and the water
// state the movement keeps.
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/physics/clientphysics.h"
#include "engine/contents.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/watertype.h"

namespace
{
// The engine tick of the current time.
int CurrentTick()
{
	if (!gpGlobals || gpGlobals->m_flIntervalPerTick <= 0.0f)
		return 0;
	return static_cast<int>(std::floor(gpGlobals->m_flCurTime / gpGlobals->m_flIntervalPerTick + 0.5f));
}
} // namespace

bool C_BaseEntity::BeginTickSimulation()
{
	if (C_BaseEntity *parent = GetMoveParentEntity())
		parent->PhysicsSimulate();
	const int tick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	if (m_nSimulationTick == tick)
		return false;
	m_nSimulationTick = tick;
	return true;
}

void C_BaseEntity::PhysicsSimulate()
{
	if (BeginTickSimulation())
		RunThinkFunctions(0);
}

bool C_BaseEntity::RunThinkFunctions(int kind)
{
	if (kind == 2)
		return !IsMarkedForDeletion();
	if (m_nNextThinkTick > 0 && m_nNextThinkTick <= CurrentTick())
	{
		m_nNextThinkTick = -1;
		// A think may release the entity (a particle entity's expiry): then
		// its handle no longer resolves and nothing of it may be read.
		const CBaseHandle self = m_RefEHandle;
		RunThink();
		if (self.IsValid() && ResolveClientHandle(self) != this)
			return false;
	}
	return !IsMarkedForDeletion();
}

void C_BaseEntity::ApplyNetworkedPlacement(bool force)
{
	if (force || m_vecOrigin != m_vecNetworkOrigin)
		SetLocalPosition(m_vecNetworkOrigin);
	if (force || m_angRotation != m_angNetworkAngles)
		SetLocalOrientation(m_angNetworkAngles);
}

int C_BaseEntity::GetWaterContents() const
{
	return WaterTypeContents(m_nWaterType);
}

void C_BaseEntity::SetWaterContents(int contents)
{
	m_nWaterType = ContentsWaterType(contents);
}

bool C_BaseEntity::FloatsInFluid()
{
	// The density of water, in kilograms per cubic metre.
	const float kWaterDensity = 1000.0f;
	if (!(m_iEFlags & EFL_FLOATS_BY_DENSITY) || !m_pPhysicsObject || !physprops)
		return false;
	float density = 0.0f;
	physprops->GetPhysicsProperties(m_pPhysicsObject->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	return density < kWaterDensity;
}

bool C_BaseEntity::CollidesWithGroup(int collisionGroup, int contentsMask) const
{
	if (m_CollisionGroup == COLLISION_GROUP_DEBRIS)
		return (contentsMask & CONTENTS_DEBRIS) != 0;
	return true;
}
