/*
 * Serves the engine's vehicle traces through the game's trace helpers, and changes or queries an
 * object's contacts through one shared walk. ForEachContact holds the snapshot for the length of
 * the walk and the visitor's return value decides whether it goes on, so the contact functions
 * differ mainly in their lambdas. Without an object there is no walk, and the two queries answer
 * with their starting values.
 */
#include "game_shared/physics/physgametrace.h"

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "sharedphysics.h"
#include "game_shared/util/traces.h"

CPhysicsGameTrace g_PhysGameTrace;

namespace
{
// Solid, window, grate, movable and character contents; with water and slime.
constexpr unsigned int kVehicleRayWithWaterMask = MASK_SOLID_BASE | CONTENTS_WATER | CONTENTS_SLIME;

CBaseEntity *OwnerOf(IPhysicsObject *object)
{
	return object ? static_cast<CBaseEntity *>(object->GetGameData()) : nullptr;
}

// Walks the object's contacts, giving each to the visitor; the snapshot is
// given back afterwards.
template <class Visitor>
void ForEachContact(IPhysicsObject *object, Visitor visit)
{
	IPhysicsContactSnapshot *snapshot = object ? object->CreateContactSnapshot() : nullptr;
	if (!snapshot)
		return;
	for (; snapshot->IsValid(); snapshot->NextContact())
	{
		if (!visit(*snapshot))
			break;
	}
	// Leaving the loop early ends here too, so a visitor that stops the walk still has the
	// snapshot given back.
	object->DestroyContactSnapshot(snapshot);
}
} // namespace

void CPhysicsGameTrace::TraceVehicleRay(const CTraceRay &ray, IPhysicsObject *vehicle, CTraceResult *trace)
{
	UTIL_TraceRayIgnore(ray, MASK_SOLID_BASE, OwnerOf(vehicle), 0, trace);
}

void CPhysicsGameTrace::TraceVehicleRayWithWater(const CTraceRay &ray, IPhysicsObject *vehicle, CTraceResult *trace)
{
	UTIL_TraceRayIgnore(ray, kVehicleRayWithWaterMask, OwnerOf(vehicle), 0, trace);
}

bool CPhysicsGameTrace::IsPointInWater(const Vector &point)
{
	return enginetrace && (enginetrace->GetPointContents(point) & MASK_WATER) != 0;
}

void PhysClearVelocityAndFriction(IPhysicsObject *object)
{
	if (!object)
		return;
	const Vector zero(0.0f, 0.0f, 0.0f);
	object->SetVelocity(&zero, &zero);
	ForEachContact(object, [](IPhysicsContactSnapshot &contact) {
		contact.ClearFrictionForce();
		contact.RecomputeFriction();
		return true;
	});
}

void PhysComputeContactSlide(IPhysicsObject *object, const Vector &velocity, const Vector &angularVelocity,
	Vector *outVelocity, Vector *outAngularVelocity, float massLimit)
{
	Vector v = velocity;
	Vector w = angularVelocity;
	ForEachContact(object, [&](IPhysicsContactSnapshot &contact) {
		IPhysicsObject *other = contact.GetOtherObject();
		// With a limit of 100, a movable object of mass 100 is passed over and one of 101 is slid
		// along. A contact without another object counts as one that cannot give way.
		if (other && other->IsMoveable() && !(other->GetMass() > massLimit))
			return true;
		Vector normal;
		contact.GetSurfaceNormal(normal);
		// Each contact works on what the previous one left, so two contacts with perpendicular
		// normals leave no spin at all.
		if (outAngularVelocity)
			w = normal * DotProduct(w, normal);
		const float into = DotProduct(v, normal);
		// A velocity of (3, 0, -4) and a normal of (0, 0, -1) give 4, which leaves (3, 0, 0).
		// Motion away from the normal is kept.
		if (into > 0.0f)
			v -= normal * into;
		return true;
	});
	if (outVelocity)
		*outVelocity = v;
	if (outAngularVelocity)
		*outAngularVelocity = w;
}

bool PhysHasContactInDirection(IPhysicsObject *object, const Vector &direction)
{
	bool found = false;
	void *owner = object ? object->GetGameData() : nullptr;
	ForEachContact(object, [&](IPhysicsContactSnapshot &contact) {
		IPhysicsObject *other = contact.GetOtherObject();
		// When the object has no owner, contacts with other ownerless objects are passed over as
		// well.
		if (!other || other->GetGameData() == owner)
			return true;
		Vector normal;
		contact.GetSurfaceNormal(normal);
		found = DotProduct(normal, direction) > 0.0f;
		// Stopping at the first match keeps a later contact from overwriting the answer.
		return !found;
	});
	return found;
}
