// Saving and restoring physics objects. An entity field that holds physics
// pointers uses the operations of PhysObjSaveRestoreOpsFor(kind): while the
// entities are written they only queue the field; the "Physics" block then
// writes every queued field (by kind, then entity index) with a header and
// the engine's record of each object. On restore the fields are cleared and
// queued per entity; reading the block rebuilds each entity's objects, a
// physics object from the model, box or sphere recorded when it was made
// (IPhysSaveRestoreManager).
#pragma once

#include "game_shared/core/gamestringpool.h"
#include "tier1/vector.h"

class CPhysCollide;
class IPhysicsObject;
class ISaveRestoreOps;
class ISaveRestoreBlockHandler;

// Kinds of engine object (the index of PhysObjSaveRestoreOpsFor).
enum PhysInterfaceId
{
	PIID_UNKNOWN = 0,
	PIID_IPHYSICSOBJECT = 1,
	PIID_IPHYSICSFLUIDCONTROLLER = 2,
	PIID_IPHYSICSSPRING = 3,
	PIID_IPHYSICSCONSTRAINTGROUP = 4,
	PIID_IPHYSICSCONSTRAINT = 5,
	PIID_IPHYSICSSHADOWCONTROLLER = 6,
	PIID_IPHYSICSPLAYERCONTROLLER = 7,
	PIID_IPHYSICSMOTIONCONTROLLER = 8,
	PIID_IPHYSICSVEHICLECONTROLLER = 9,
	PIID_IPHYSICSGAMETRACE = 10,
	PIID_NUM_TYPES = 11,
};

// The "Physics" block's version.
const int PHYSICS_SAVE_VERSION = 5;

// What physics code records of each object so it can be saved again.
class IPhysSaveRestoreManager
{
public:
	virtual void NoteBoundingBox(const Vector &mins, const Vector &maxs, const CPhysCollide *model) = 0;
	virtual void AssociateModelCollide(IPhysicsObject *object, const CPhysCollide *model) = 0;
	virtual void AssociateModelIndex(IPhysicsObject *object, int modelIndex) = 0;
	virtual void ForgetModel(IPhysicsObject *object) = 0;
	virtual void ForgetAllModels() = 0;

protected:
	~IPhysSaveRestoreManager() = default;
};

extern IPhysSaveRestoreManager *g_pPhysSaveRestoreManager;

ISaveRestoreOps *PhysObjSaveRestoreOpsFor(int kind);
ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler();
