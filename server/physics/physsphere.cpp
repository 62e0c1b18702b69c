/*
 * Gives the prop a simulated ball in place of its model's collision shape, while the entity's own
 * solid is a box around that ball.
 */
#include "server/physics/physsphere.h"

#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"

REGISTER_ENTITY_FACTORY(prop_sphere, CPhysSphere);

bool CPhysSphere::BuildPhysicsObject()
{
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	SetCollisionBounds(Vector(-kRadius, -kRadius, -kRadius), Vector(kRadius, kRadius, kRadius));
	// Failing here or below leaves the box set but no physics object assigned.
	if (!g_pPhysicsEnvironment)
		return false;
	PhysObjectParams params = PhysDefaultObjectParams;
	params.pGameData = static_cast<void *>(this);
	IPhysicsObject *object =
		g_pPhysicsEnvironment->CreateSphereObject(kRadius, 0, CurrentAbsOrigin(), CurrentAbsAngles(), &params, false);
	if (!object)
		return false;
	AssignPhysicsObject(object);
	SetMoveKind(MOVETYPE_VPHYSICS);
	object->Wake();
	return true;
}
