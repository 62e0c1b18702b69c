// Physics objects the game drives itself and the entities touching one.
#include "server/physics/physicsshadow.h"

#include "server/core/entity/baseentity.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/physics/physicssaverestore.h"
#include "tier1/strtools.h"

// Default solid values are filled in first and the caller's parameters then replace the whole
// parameter block, so the order matters. A null surface name becomes an empty string.
IPhysicsObject *PhysCreateShadowObject(CBaseEntity *entity, const CPhysCollide *model, const Vector &origin,
	const QAngle &angles, const char *surfaceName, bool isStatic, const PhysObjectParams &params)
{
	PhysSolid solid;
	PhysInitDefaultBoxSolid(solid);
	solid.params = params;
	V_CopyString(solid.surfaceprop, surfaceName ? surfaceName : "", sizeof(solid.surfaceprop));
	IPhysicsObject *object = PhysCreateCustomObject(entity, model, origin, angles, params.pName, isStatic, &solid);
	// The object keeps its own copy of the model: a save records that one.
	if (object)
		g_pPhysSaveRestoreManager->AssociateModelCollide(object, object->GetCollisionModel());
	return object;
}

// Walks the contact snapshot of the entity's object. One neighbour can appear in several contacts,
// so the list is searched before each append. Entries already in the caller's list are not counted
// either: with A listed and contacts A, B, B, only B is added and the answer is 1.
int PhysicsContactEntities(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list)
{
	IPhysicsObject *object = entity ? entity->PhysicsObject() : nullptr;
	if (!object)
		return 0;
	IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot();
	if (!snapshot)
		return 0;
	int added = 0;
	for (; snapshot->IsValid(); snapshot->NextContact())
	{
		IPhysicsObject *other = snapshot->GetOtherObject();
		CBaseEntity *toucher = other ? static_cast<CBaseEntity *>(other->GetGameData()) : nullptr;
		if (!toucher || toucher == entity || list.Find(toucher) >= 0)
			continue;
		list.AddToTail(toucher);
		++added;
	}
	// The snapshot must be given back to the object that created it.
	object->DestroyContactSnapshot(snapshot);
	return added;
}
