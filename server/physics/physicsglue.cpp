/*
 * Turns collision models and solid descriptions into physics objects in g_pPhysicsEnvironment, and
 * destroys them again. The creating functions return nullptr when the model or the environment is
 * missing; otherwise they fill the parameters and ask the environment for a movable or static
 * object. Objects made from a model index or a box are then recorded with
 * g_pPhysSaveRestoreManager, and PhysDestroyObject drops that record before the object goes.
 * PhysCreateCustomObject records nothing itself, so a caller that wants its object saved does so
 * afterwards, as PhysCreateBoxObject does.
 */
#include "server/physics/physicsglue.h"

#include <cstring>

#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssaverestore.h"
#include "tier1/strtools.h"

// The values are positional and must follow the field order of PhysObjectParams. Users below copy
// the struct and change their copy.
const PhysObjectParams PhysDefaultObjectParams = {
	nullptr, 1.0f, 1.0f, 0.1f, 0.1f, 0.05f, "DEFAULT", nullptr, 0.0f, 1.0f, true,
};

namespace
{
// The surface-property index of a name; -1 for an empty name or without
// surface properties.
int SurfaceIndex(const char *name)
{
	if (!name || !name[0] || !g_pSurfaceProps)
		return -1;
	return g_pSurfaceProps->GetSurfaceIndex(name);
}

// Gives an empty string, never null, when there is no entity or no model name.
const char *ModelPathOf(CBaseEntity *entity)
{
	return entity && entity->m_ModelName ? static_cast<const char *>(entity->m_ModelName) : "";
}

const CPhysCollide *ModelCollisionModel(int modelIndex)
{
	return modelinfo ? modelinfo->GetCollisionModel(modelIndex) : nullptr;
}
} // namespace

void PhysInitDefaultBoxSolid(PhysSolid &solid)
{
	// The zeroing has to come first, as it covers params too. Fields not set below, such as the
	// mass-centre override, stay zero.
	memset(&solid, 0, sizeof(solid));
	solid.params = PhysDefaultObjectParams;
	solid.params.mass = 85.0f;
	solid.params.inertia = 1e24f;
	V_CopyString(solid.surfaceprop, "default", sizeof(solid.surfaceprop));
}

// surfaceprop stays empty after the zeroing, so SurfaceIndex gives -1 for a solid filled here.
// pName points at the entity's own model string and is not a copy.
bool PhysParseFirstModelSolid(PhysSolid &solid, CBaseEntity *entity, int modelIndex)
{
	memset(&solid, 0, sizeof(solid));
	solid.params = PhysDefaultObjectParams;
	const bool found = ModelCollisionModel(modelIndex) != nullptr;
	solid.params.enableCollisions = true;
	solid.params.pGameData = entity;
	solid.params.pName = ModelPathOf(entity);
	return found;
}

IPhysicsObject *PhysCreateModelObject(CBaseEntity *entity, int modelIndex, const Vector &origin,
	const QAngle &angles, PhysSolid *solid)
{
	const CPhysCollide *model = ModelCollisionModel(modelIndex);
	if (!model || !g_pPhysicsEnvironment)
		return nullptr;
	// Declared outside the branch because solid may point to it until the object is made.
	PhysSolid firstSolid;
	// A given solid is used as it stands, without the entity being written into it: its pGameData
	// and pName must already be set.
	if (!solid)
	{
		if (!PhysParseFirstModelSolid(firstSolid, entity, modelIndex))
			return nullptr;
		solid = &firstSolid;
	}
	IPhysicsObject *object = g_pPhysicsEnvironment->CreatePolyObject(model, SurfaceIndex(solid->surfaceprop), origin,
		angles, &solid->params);
	if (object)
		g_pPhysSaveRestoreManager->AssociateModelIndex(object, modelIndex);
	return object;
}

IPhysicsObject *PhysCreateStaticModelObject(CBaseEntity *entity, int modelIndex, const Vector &origin,
	const QAngle &angles)
{
	const CPhysCollide *model = ModelCollisionModel(modelIndex);
	if (!model || !g_pPhysicsEnvironment)
		return nullptr;
	PhysSolid solid;
	if (!PhysParseFirstModelSolid(solid, entity, modelIndex))
		return nullptr;
	IPhysicsObject *object = g_pPhysicsEnvironment->CreatePolyObjectStatic(model, SurfaceIndex(solid.surfaceprop),
		origin, angles, &solid.params);
	if (object)
		g_pPhysSaveRestoreManager->AssociateModelIndex(object, modelIndex);
	return object;
}

IPhysicsObject *PhysCreateCustomObject(CBaseEntity *entity, const CPhysCollide *model, const Vector &origin,
	const QAngle &angles, const char *name, bool isStatic, PhysSolid *solid)
{
	if (!model || !g_pPhysicsEnvironment)
		return nullptr;
	PhysSolid boxSolid;
	if (!solid)
	{
		PhysInitDefaultBoxSolid(boxSolid);
		solid = &boxSolid;
	}
	// Works on a copy so that the caller's solid keeps its own game data and name. The copy is
	// shallow: a mass-centre pointer in it still points to the caller's vector, which must live
	// until the object is made.
	PhysObjectParams params = solid->params;
	params.pGameData = entity;
	params.pName = name ? name : "";
	const int surface = SurfaceIndex(solid->surfaceprop);
	return isStatic ? g_pPhysicsEnvironment->CreatePolyObjectStatic(model, surface, origin, angles, &params)
					: g_pPhysicsEnvironment->CreatePolyObject(model, surface, origin, angles, &params);
}

IPhysicsObject *PhysCreateBoxObject(CBaseEntity *entity, const Vector &mins, const Vector &maxs,
	const Vector &origin, const QAngle &angles, bool isStatic)
{
	if (!g_pCollisionModels || !g_pPhysicsEnvironment)
		return nullptr;
	PhysSolid solid;
	PhysInitDefaultBoxSolid(solid);
	// Studio models would give their own surface; no model file is read, so
	// every box is of flesh.
	V_CopyString(solid.surfaceprop, "flesh", sizeof(solid.surfaceprop));
	// For mins (-16, -16, 0) and maxs (16, 16, 72) this is 32 * 32 * 72 = 73728.
	solid.params.volume = (maxs.x - mins.x) * (maxs.y - mins.y) * (maxs.z - mins.z);
	CPhysCollide *box = PhysCreateBoxCollide(mins, maxs);
	if (!box)
		return nullptr;
	IPhysicsObject *object = PhysCreateCustomObject(entity, box, origin, angles, ModelPathOf(entity), isStatic, &solid);
	// The object keeps its own copy of the box: the copy is what a save
	// records.
	if (object)
	{
		g_pPhysSaveRestoreManager->NoteBoundingBox(mins, maxs, object->GetCollisionModel());
		g_pPhysSaveRestoreManager->AssociateModelCollide(object, object->GetCollisionModel());
	}
	// Reached whether or not an object was made, so the temporary box is given back in both cases.
	g_pCollisionModels->DestroyCollide(box);
	return object;
}

IPhysicsObject *PhysCreateAxisBoxObject(CBaseEntity *entity, const Vector &mins, const Vector &maxs,
	const Vector &origin, bool isStatic)
{
	return PhysCreateBoxObject(entity, mins, maxs, origin, QAngle(0.0f, 0.0f, 0.0f), isStatic);
}

void PhysDestroyObject(IPhysicsObject *object, CBaseEntity *entity)
{
	// Objects live in the level's environment; once it is gone so are they.
	if (!object || !g_pPhysicsEnvironment)
		return;
	// The record is dropped while the pointer still names a live object. Game data is cleared
	// before the destruction so that code reading it back, such as PhysicsStep, finds no entity
	// from then on.
	g_pPhysSaveRestoreManager->ForgetModel(object);
	object->SetGameData(nullptr);
	g_pPhysicsEnvironment->DestroyObject(object);
}

CPhysCollide *PhysCreateBoxCollide(const Vector &mins, const Vector &maxs)
{
	return g_pCollisionModels ? g_pCollisionModels->BBoxToCollide(mins, maxs) : nullptr;
}

IPhysicsObject *PhysCreateWorldObject(CBaseEntity *world)
{
	const CPhysCollide *model = ModelCollisionModel(1);
	if (!model || !g_pPhysicsEnvironment)
		return nullptr;
	// A local copy, since the shared defaults are const and the world needs its own game data and
	// name.
	PhysObjectParams params = PhysDefaultObjectParams;
	params.pGameData = world;
	params.pName = "world";
	IPhysicsObject *object = g_pPhysicsEnvironment->CreatePolyObjectStatic(model, SurfaceIndex("default"),
		Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	if (object)
		g_pPhysSaveRestoreManager->AssociateModelIndex(object, 1);
	return object;
}

namespace
{
// The count only grows: no level change resets it. The one static instance outlives each level's
// environment, so the same handler can be given to every new one.
class CPhysConstraintEvents final : public IPhysicsConstraintEvent
{
public:
	void ConstraintBroken(void *constraint) override { ++m_nBroken; }
	int m_nBroken = 0;
};
CPhysConstraintEvents s_ConstraintEvents;
} // namespace

IPhysicsConstraintEvent *PhysConstraintEvents()
{
	return &s_ConstraintEvents;
}

int PhysConstraintsBroken()
{
	return s_ConstraintEvents.m_nBroken;
}
