/*
 * Chooses the magnet that acts on an entity and computes the vector it pulls with. FindBestMagnet
 * walks the magnets in the entity list and ranks the untargeted ones by DistanceTo; GetPullVector
 * then works on the chosen one. Both measure from the entity's world centre and both ask
 * IsBarMagnet which geometry applies, so range and pull agree on the shape.
 */
#include "server/effects/ragdollmagnet.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "engine/ivphysics.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(phys_ragdollmagnet, CRagdollMagnet);

ConVar ai_debug_ragdoll_magnets("ai_debug_ragdoll_magnets", "0", 0);

BEGIN_DATADESC(CRagdollMagnet)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_KEYFIELD(m_radius, FIELD_FLOAT, "radius"),
	DEFINE_KEYFIELD(m_force, FIELD_FLOAT, "force"),
	DEFINE_KEYFIELD(m_axis, FIELD_VECTOR, "axis"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

namespace
{
// Right and up vectors of a unit direction: perpendicular to it and to each
// other, the right one level (straight up or down: along -y).
void PerpendicularVectors(const Vector &direction, Vector &right, Vector &up)
{
	if (direction.x == 0.0f && direction.y == 0.0f)
	{
		right.Init(0.0f, -1.0f, 0.0f);
		up.Init(-direction.z, 0.0f, 0.0f);
		return;
	}
	VectorCrossProduct(direction, Vector(0.0f, 0.0f, 1.0f), right);
	VectorNormalize(right);
	VectorCrossProduct(right, direction, up);
	VectorNormalize(up);
}
} // namespace

bool CRagdollMagnet::IsBarMagnet()
{
	// m_axis is a world position, not a direction. The inequality means callers can normalize
	// m_axis - origin without meeting a zero vector.
	return (m_spawnflags & SF_RAGDOLLMAGNET_BAR) && !(m_axis == CurrentAbsOrigin());
}

CRagdollMagnet *CRagdollMagnet::FindBestMagnet(CBaseEntity *entity)
{
	if (!entity)
		return nullptr;
	const Vector centre = entity->GetWorldCentre();
	const char *name = entity->GetEntityName();
	CRagdollMagnet *best = nullptr;
	float bestDistance = FLT_MAX;
	for (CBaseEntity *found = gEntList.FindEntityOfClass(nullptr, "phys_ragdollmagnet"); found;
		 found = gEntList.FindEntityOfClass(found, "phys_ragdollmagnet"))
	{
		CRagdollMagnet *magnet = dynamic_cast<CRagdollMagnet *>(found);
		if (!magnet || magnet->m_bDisabled)
			continue;
		if (magnet->m_target && *magnet->m_target)
		{
			// A name match wins at once, whatever the distance and even over a nearer magnet
			// already found; a targeted magnet naming another entity is passed over.
			if (!strcmp(magnet->m_target, name))
				return magnet;
			continue;
		}
		const float distance = magnet->DistanceTo(centre);
		// Each magnet is held to its own radius: at distance 60 with radius 50 it loses to one at
		// distance 80 with radius 100. On a tie the earlier one stays. FLT_MAX from DistanceTo
		// fails the strict comparison, whatever the radius.
		if (distance < bestDistance && distance <= magnet->m_radius)
		{
			best = magnet;
			bestDistance = distance;
		}
	}
	return best;
}

float CRagdollMagnet::DistanceTo(const Vector &point)
{
	const Vector origin = CurrentAbsOrigin();
	if (!IsBarMagnet())
		return (point - origin).Length();

	Vector direction = m_axis - origin;
	VectorNormalize(direction);
	// Between the end planes: in front of the plane through the magnet and
	// of the plane through the axis point, each facing the other.
	if (DotProduct(point - origin, direction) < 0.0f || DotProduct(point - m_axis, direction * -1.0f) < 0.0f)
		return FLT_MAX;
	Vector right, up;
	PerpendicularVectors(direction, right, up);
	const Vector offset = point - origin;
	return std::max(std::fabs(DotProduct(offset, right)), std::fabs(DotProduct(offset, up)));
}

// The entity must not be null. Neither the radius nor the bar's ends are tested here, so the
// length does not fade with distance: it is m_force wherever there is a direction to pull.
Vector CRagdollMagnet::GetPullVector(CBaseEntity *entity)
{
	const Vector centre = entity->GetWorldCentre();
	const Vector origin = CurrentAbsOrigin();
	Vector pull;
	if (IsBarMagnet())
	{
		Vector direction = m_axis - origin;
		VectorNormalize(direction);
		// Projection onto the bar's line. With the bar (0,0,0) to (100,0,0) and centre
		// (50,30,-40), closest is (50,0,0) and pull is (0,-30,40); a force of 1000 makes it
		// (0,-600,800).
		const Vector closest = origin + direction * DotProduct(centre - origin, direction);
		pull = closest - centre;
	}
	else
	{
		pull = origin - centre;
	}
	// At the magnet's centre there is no way to pull: no pull.
	VectorNormalize(pull);
	pull = pull * m_force;

	IPhysicsObject *object = entity->PhysicsObject();
	if (ai_debug_ragdoll_magnets.GetInt() != 0 && object)
	{
		// For the printout only: force 1000 on mass 50 shows 20, and a mass of zero shows 0
		// instead of dividing by it.
		const float mass = object->GetMass();
		Msg("Ragdoll magnet adding %f inches/sec to %s\n", mass > 0.0f ? m_force / mass : 0.0f,
			entity->GetClassname());
	}
	return pull;
}
