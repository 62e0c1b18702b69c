// CBaseEntity: the binding to its physics object (creating, following and
// releasing it), the collision group and velocity impulses.
#include <cmath>

#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"

namespace
{
// A box shadow is this much smaller than the entity's box on every side, so
// that it does not rub against what the entity merely touches.
const float kShadowBoxInset = 0.21875f;
// Speed limits of physics shadows.
const float kShadowMaxSpeed = 10000.0f;
const float kShadowMaxAngularSpeed = 10000.0f;
// The most physics objects of one entity whose collision rules are re-read.
const int kMaxPhysicsObjects = 32;

// False as soon as one component is NaN or infinite.
bool IsFinite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An exact test: -0.0 counts as zero, while a tiny or NaN component does not.
bool IsZero(const Vector &v)
{
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// The physics object

void CBaseEntity::ReleasePhysicsObject()
{
	if (!m_pPhysicsObject)
		return;
	// The shadow entry is removed while the object still exists; the pointer is cleared last
	// because the destroy call needs it, and clearing it makes a second release do nothing.
	PhysicsRemoveShadowEntity(this);
	PhysDestroyObject(m_pPhysicsObject, this);
	m_pPhysicsObject = nullptr;
}

// Only stores the pointer: an earlier object is not destroyed here. The creating methods below
// call PreparePhysicsObject first, so the slot is already empty when they get here. Null clears
// the slot without a warning.
void CBaseEntity::AssignPhysicsObject(IPhysicsObject *object)
{
	if (m_pPhysicsObject && object)
		Warning("Overwriting physics object for %s\n", GetClassname());
	m_pPhysicsObject = object;
}

// The first step of each creating method. On true the entity holds no physics object; on false
// nothing was touched, and an existing object stays.
bool CBaseEntity::PreparePhysicsObject()
{
	if (!GetEdict() || IsMarkedForDeletion())
		return false;
	ReleasePhysicsObject();
	return true;
}

IPhysicsObject *CBaseEntity::CreatePhysicsFromModel(int solidType, int solidFlags, bool startAsleep, PhysSolid *solid)
{
	if (!PreparePhysicsObject())
		return nullptr;
	// The solid kind and flags are kept even when no object results, so SOLID_NONE leaves the
	// entity non-solid with its old object released.
	m_Collision.SetSolidKind(static_cast<SolidType_t>(solidType));
	m_Collision.SetSolidFlagBits(solidFlags);
	if (solidType == SOLID_NONE)
		return nullptr;

	IPhysicsObject *object = PhysCreateModelObject(this, m_nModelIndex, CurrentAbsOrigin(), CurrentAbsAngles(), solid);
	if (object)
	{
		AssignPhysicsObject(object);
		// The entity is handed to the physics engine only once an object exists; after a failed
		// creation its move type is unchanged.
		SetMoveKind(MOVETYPE_VPHYSICS, 0);
		if (!startAsleep)
			object->Wake();
	}
	return object;
}

// The object follows the entity rather than driving it, so the move type stays as it is, unlike in
// CreatePhysicsFromModel. Its shape comes from the current solid kind: an inset axis-aligned box,
// a turned box, or the model for the other kinds.
IPhysicsObject *CBaseEntity::CreatePhysicsShadow(bool allowMovement, bool allowRotation, PhysSolid *solid)
{
	if (!PreparePhysicsObject())
		return nullptr;
	const int solidType = m_Collision.SolidKind();
	if (solidType == SOLID_NONE)
		return nullptr;

	const Vector origin = CurrentAbsOrigin();
	QAngle angles = CurrentAbsAngles();
	IPhysicsObject *object;
	if (solidType == SOLID_BBOX)
	{
		// A box from -16 to 16 becomes -15.78125 to 15.78125.
		const Vector inset(kShadowBoxInset, kShadowBoxInset, kShadowBoxInset);
		object = PhysCreateAxisBoxObject(this, m_Collision.BoxMins() + inset, m_Collision.BoxMaxs() - inset, origin,
			false);
		// The axis-aligned box was created without angles, so the shadow's target must be
		// unrotated too, whatever way the entity faces.
		angles.Init();
	}
	else if (solidType == SOLID_OBB)
	{
		object = PhysCreateBoxObject(this, m_Collision.BoxMins(), m_Collision.BoxMaxs(), origin, angles, false);
	}
	else
	{
		object = PhysCreateModelObject(this, m_nModelIndex, origin, angles, solid);
	}
	if (!object)
		return nullptr;

	AssignPhysicsObject(object);
	object->SetShadow(kShadowMaxSpeed, kShadowMaxAngularSpeed, allowMovement, allowRotation);
	object->UpdateShadow(origin, angles, false, 0.0f);
	return object;
}

// A parented entity cannot stay put while its parent moves, so it gets a shadow that allows
// neither movement nor rotation of its own; only an entity without a parent gets a truly static
// object.
IPhysicsObject *CBaseEntity::CreateStaticPhysicsObject()
{
	if (!PreparePhysicsObject())
		return nullptr;
	if (MoveParentEntity())
	{
		// A brush model on a parent that is not one moves as a physics model.
		if (m_Collision.SolidKind() == SOLID_BSP && RootOfParentChain()->CollisionProp()->SolidKind() != SOLID_BSP)
			m_Collision.SetSolidKind(SOLID_VPHYSICS);
		return CreatePhysicsShadow(false, false, nullptr);
	}

	const int solidType = m_Collision.SolidKind();
	if (solidType == SOLID_NONE)
		return nullptr;
	IPhysicsObject *object;
	if (solidType == SOLID_BBOX)
		object = PhysCreateAxisBoxObject(this, m_Collision.BoxMins(), m_Collision.BoxMaxs(), CurrentAbsOrigin(), true);
	else
		object = PhysCreateStaticModelObject(this, m_nModelIndex, CurrentAbsOrigin(), CurrentAbsAngles());
	// A failed creation stores null here, which is also what PreparePhysicsObject left.
	AssignPhysicsObject(object);
	return object;
}

void CBaseEntity::MoveShadowToCurrent(float timeStep)
{
	// Objects the physics moves are where they are; any other's shadow is
	// driven to the entity's place over the step (not teleported, so that
	// what it meets on the way is pushed).
	if (m_MoveType == MOVETYPE_VPHYSICS || !m_pPhysicsObject)
		return;
	m_pPhysicsObject->UpdateShadow(CurrentAbsOrigin(), CurrentAbsAngles(), false, timeStep);
}

void CBaseEntity::SyncFromPhysics(IPhysicsObject *object)
{
	if (!object)
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (MoveParentEntity())
		{
			DevMsg("Updating physics on object in hierarchy %s!\n", GetClassname());
			return;
		}
		Vector origin;
		QAngle angles;
		object->GetPosition(&origin, &angles);
		// Bad angles and a bad origin are handled differently: angles fall back to zero and are
		// still applied, while a bad origin is dropped and the entity keeps its place.
		if (!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z))
		{
			Warning("Infinite angles from vphysics! (entity %s)\n", GetDebugLabel(this));
			angles.Init();
		}
		// Taken before the entity moves, since the trigger check below needs the place it came
		// from.
		const Vector previousOrigin = CurrentAbsOrigin();
		if (IsFinite(origin))
			SetAbsoluteOrigin(origin);
		else
			Warning("Infinite origin from vphysics! (entity %s)\n", GetDebugLabel(this));
		SetAbsoluteAngles(angles);
		// Interactive debris turns into plain debris once its object sleeps; nothing here turns it
		// back when it wakes.
		if (object->IsAsleep() && m_CollisionGroup == COLLISION_GROUP_INTERACTIVE_DEBRIS)
			SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
		TouchTriggersHere(&previousOrigin);
		RelinkChildren(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
	}
	else if (m_MoveType == MOVETYPE_PUSH)
	{
		UpdatePushedHierarchy(object);
	}
}

// ---------------------------------------------------------------------------
// Collision rules

void CBaseEntity::RefreshCollisionRules()
{
	if (!m_pPhysicsObject)
		return;
	if (PhysicsInCallback())
		Warning("Changing collision rules within a callback is likely to cause crashes!\n");
	IPhysicsObject *objects[kMaxPhysicsObjects];
	const int count = ListPhysicsObjects(objects, kMaxPhysicsObjects);
	// The second bound keeps the loop inside the array even if the returned count is larger than
	// the room offered.
	for (int i = 0; i < count && i < kMaxPhysicsObjects; i++)
		objects[i]->RecheckCollisionFilter();
}

void CBaseEntity::SetCollisionGroupValue(int group)
{
	if (m_CollisionGroup == group)
		return;
	// Stored first, so that the recheck sees the new group.
	StoreCollisionGroup(group);
	RefreshCollisionRules();
}

// ---------------------------------------------------------------------------
// Velocity impulses

void CBaseEntity::AddVelocityImpulse(const Vector &impulse)
{
	if (IsZero(impulse))
		return;
	// The physics engine owns the velocity of such an entity, so the impulse goes to its object;
	// with no object it is dropped.
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
			m_pPhysicsObject->AddVelocity(&impulse, nullptr);
		return;
	}
	SetAbsoluteVelocity(CurrentAbsVelocity() + impulse);
}

void CBaseEntity::AddLocalVelocityImpulse(const Vector &impulse)
{
	if (IsZero(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
		{
			Vector world;
			// The object takes world velocities, so the impulse is turned from its own axes first.
			// The branch for other move types needs no conversion, as m_vecVelocity is itself
			// local.
			m_pPhysicsObject->LocalToWorldVector(&world, impulse);
			m_pPhysicsObject->AddVelocity(&world, nullptr);
		}
		return;
	}
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	StoreVelocityValue(m_vecVelocity + impulse);
}

void CBaseEntity::AddAngularImpulse(const Vector &impulse)
{
	if (IsZero(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
			m_pPhysicsObject->AddVelocity(nullptr, &impulse);
		return;
	}
	// The impulse is about the x, y and z axes while m_vecAngVelocity holds angle rates, so it is
	// converted before the components are added.
	const QAngle turn = AngularImpulseToAngles(impulse);
	AssignAngularVelocity(QAngle(m_vecAngVelocity.x + turn.x, m_vecAngVelocity.y + turn.y, m_vecAngVelocity.z + turn.z));
}

bool CBaseEntity::IsFloatingInFluid() const
{
	if (!(m_iEFlags & EFL_TOUCHING_FLUID) || !m_pPhysicsObject || !g_pSurfaceProps)
		return false;
	float density = 0.0f;
	g_pSurfaceProps->GetPhysicsProperties(m_pPhysicsObject->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	// Strictly below: a material of density 700 floats, one of exactly 1000 does not.
	return density < 1000.0f;
}
