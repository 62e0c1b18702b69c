/*
 * Turns an animated model into jointed physics objects, writes their placement back into the
 * model's bones, and puts them to rest once they stop travelling. InitFromBones builds the
 * elements, while Reactivate takes up those a restore brought back; both hand element 0 to the
 * entity as its physics object. PhysicsUpdate then keeps the bounds and the settle timer, and
 * WriteSimulatedBones copies the objects into a bone array. CRagdoll owns the objects and joints
 * in m_ragdoll and destroys them in Clear and in its destructor. A separate list at the end
 * remembers which entities became ragdolls in the current tick.
 */
#include "client/physics/ragdoll.h"

#include <cmath>
#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/clientphysics.h"
#include "engine/edict.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/utlvector.h"

ConVar ragdoll_sleepaftertime("ragdoll_sleepaftertime", "3.5f", 0,
	"After this many seconds of being basically stationary, the ragdoll will go to sleep.");

namespace
{
// Movement of the origin above this on any axis restarts the settle count.
constexpr float kSettleMoveLimit = 1.0f;

const PhysCollideSet *CollisionDataOf(C_BaseAnimating *entity)
{
	return entity && modelinfoclient ? modelinfoclient->GetCollisionModelSet(entity->GetModelNumber()) : nullptr;
}
} // namespace

// The saved ragdoll: its elements' bones, count and joints; the physics
// state of its objects, joints and joint group goes to the "Physics" block
// (a client ragdoll saves its physics whole) and comes back from it.
BEGIN_SIMPLE_DATADESC(CRagdoll)
	DEFINE_ARRAY(m_ragdoll.boneIndex, FIELD_INTEGER, RAGDOLL_MAX_ELEMENTS),
	DEFINE_FIELD(m_ragdoll.listCount, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_ragdoll.pGroup, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINTGROUP)),
#define RAGDOLL_ELEMENT_FIELDS(i)                                                                   \
	DEFINE_FIELD(m_ragdoll.list[i].originParentSpace, FIELD_VECTOR),                                \
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[i].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),         \
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[i].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)), \
	DEFINE_FIELD(m_ragdoll.list[i].parentIndex, FIELD_INTEGER)
	RAGDOLL_ELEMENT_FIELDS(0), RAGDOLL_ELEMENT_FIELDS(1), RAGDOLL_ELEMENT_FIELDS(2), RAGDOLL_ELEMENT_FIELDS(3),
	RAGDOLL_ELEMENT_FIELDS(4), RAGDOLL_ELEMENT_FIELDS(5), RAGDOLL_ELEMENT_FIELDS(6), RAGDOLL_ELEMENT_FIELDS(7),
	RAGDOLL_ELEMENT_FIELDS(8), RAGDOLL_ELEMENT_FIELDS(9), RAGDOLL_ELEMENT_FIELDS(10), RAGDOLL_ELEMENT_FIELDS(11),
	RAGDOLL_ELEMENT_FIELDS(12), RAGDOLL_ELEMENT_FIELDS(13), RAGDOLL_ELEMENT_FIELDS(14), RAGDOLL_ELEMENT_FIELDS(15),
	RAGDOLL_ELEMENT_FIELDS(16), RAGDOLL_ELEMENT_FIELDS(17), RAGDOLL_ELEMENT_FIELDS(18), RAGDOLL_ELEMENT_FIELDS(19),
	RAGDOLL_ELEMENT_FIELDS(20), RAGDOLL_ELEMENT_FIELDS(21), RAGDOLL_ELEMENT_FIELDS(22), RAGDOLL_ELEMENT_FIELDS(23),
#undef RAGDOLL_ELEMENT_FIELDS
END_DATADESC()

CRagdoll::CRagdoll()
{
	// Clear destroys whatever m_ragdoll points at, so the memory has to be zeroed first or it
	// would follow uninitialised pointers.
	memset(&m_ragdoll, 0, sizeof(m_ragdoll));
	Clear();
}

CRagdoll::~CRagdoll()
{
	DestroyRagdollElements(m_ragdoll);
}

void CRagdoll::Clear()
{
	DestroyRagdollElements(m_ragdoll);
	memset(&m_ragdoll, 0, sizeof(m_ragdoll));
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		// Zero is a valid bone and a valid element, so -1 has to mark "none" after the memset.
		m_ragdoll.boneIndex[i] = -1;
		m_ragdoll.list[i].parentIndex = -1;
		SetIdentityMatrix3x4(m_ElementPoses[i]);
	}
	m_vecMins.Init();
	m_vecMaxs.Init();
	m_vecOrigin.Init();
	m_flRadius = 0.0f;
	// A time of -1 lets the first PhysicsUpdate run even when the game time is 0.
	m_flLastUpdate = -1.0f;
	m_bAllAsleep = false;
	m_vecLastOrigin.Init();
	m_flLastMoved = -1.0f;
}

// Returns false with the ragdoll left empty when the entity, model, collision data or physics
// environment is missing, or when the build fails. Elements held from an earlier call are
// destroyed first, even if no new ones can be built.
bool CRagdoll::InitFromBones(C_BaseAnimating *entity, StudioModelHeader *model, const Vector &force, int forceBone,
	const Matrix3x4 *currentBones, const Matrix3x4 *previousBones, float dt)
{
	Clear();
	const PhysCollideSet *collide = CollisionDataOf(entity);
	if (!entity || !model || !collide || !g_pPhysicsEnvironment)
		return false;
	RagdollParams params = {};
	params.pGameData = entity;
	params.pCollide = collide;
	params.pStudioHdr = model;
	params.modelIndex = entity->GetModelNumber();
	params.forcePosition.Init();
	params.forceVector = force;
	params.forceBoneIndex = forceBone;
	params.pCurrentBones = currentBones;
	params.pPrevBones = previousBones;
	params.boneDt = dt;
	params.jointFrictionScale = 1.0f;
	if (!BuildRagdollFromModel(m_ragdoll, params, g_pPhysicsEnvironment))
	{
		Clear();
		return false;
	}
	// Each element is known by its model, so that a save can describe it and
	// a restore make it again from the model's collision data.
	if (g_pPhysSaveRestoreManager)
	{
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			if (m_ragdoll.list[i].pObject)
				g_pPhysSaveRestoreManager->AssociateModelIndex(m_ragdoll.list[i].pObject, params.modelIndex);
		}
	}
	ActivateRagdollElements(m_ragdoll, collide, params.modelIndex, true);
	m_flLastMoved = Now();
	entity->m_iEFlags |= EFL_KEEP_PARTITION_CURRENT;
	entity->AssignPhysicsObject(nullptr);
	entity->AssignPhysicsObject(m_ragdoll.list[0].pObject);
	RebuildRadius(entity);
	CapturePoses();
	return true;
}

// The stored poses stand in for elements without an object: WriteSimulatedBones and CurrentOrigin
// fall back to them. Such an element is skipped here and keeps the pose it had.
void CRagdoll::CapturePoses()
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = m_ragdoll.list[i].pObject;
		if (!object)
			continue;
		Vector origin;
		QAngle angles;
		object->GetPosition(&origin, &angles);
		AnglesOriginToMatrix3x4(angles, origin, m_ElementPoses[i]);
	}
}

// Restored numbers are used as array indexes, so they are forced into range before anything reads
// them. A bad count becomes 0, which Reactivate then treats as a ragdoll that is not whole. With a
// count of 5, a parent of 5 or -3 becomes -1, and so does an element naming itself. A bone index
// has no upper check here; its users compare it with the model's bone count.
void CRagdoll::CheckRestored()
{
	if (m_ragdoll.listCount < 0 || m_ragdoll.listCount > RAGDOLL_MAX_ELEMENTS)
		m_ragdoll.listCount = 0;
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		int &parent = m_ragdoll.list[i].parentIndex;
		if (parent < -1 || parent >= m_ragdoll.listCount || parent == i)
			parent = -1;
		if (m_ragdoll.boneIndex[i] < -1)
			m_ragdoll.boneIndex[i] = -1;
	}
}

void CRagdoll::Reactivate(C_BaseAnimating *entity, StudioModelHeader *model)
{
	CheckRestored();
	const int count = m_ragdoll.listCount;
	const PhysCollideSet *collide = CollisionDataOf(entity);
	bool whole = count > 0 && entity && model && collide;
	for (int i = 0; whole && i < count; ++i)
		whole = m_ragdoll.list[i].pObject != nullptr;
	if (!whole)
	{
		// A ragdoll whose physics did not come back whole has no elements:
		// what came back of it goes (every slot, since the count may be
		// what was damaged).
		m_ragdoll.listCount = RAGDOLL_MAX_ELEMENTS;
		DestroyRagdollElements(m_ragdoll);
		return;
	}
	// Slots past the count can still hold restored physics that the loops over listCount would not
	// reach. In each slot the joint goes before the object.
	for (int i = count; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		if (m_ragdoll.list[i].pConstraint && g_pPhysicsEnvironment)
			g_pPhysicsEnvironment->DestroyConstraint(m_ragdoll.list[i].pConstraint);
		m_ragdoll.list[i].pConstraint = nullptr;
		if (m_ragdoll.list[i].pObject)
			PhysDestroyObject(m_ragdoll.list[i].pObject, nullptr);
		m_ragdoll.list[i].pObject = nullptr;
	}
	const int modelIndex = entity->GetModelNumber();
	for (int i = 0; i < count; ++i)
	{
		IPhysicsObject *object = m_ragdoll.list[i].pObject;
		object->SetGameFlags(static_cast<uint16>(object->GetGameFlags() | FVPHYSICS_PART_OF_RAGDOLL));
		if (g_pPhysSaveRestoreManager)
			g_pPhysSaveRestoreManager->AssociateModelIndex(object, modelIndex);
	}
	// The objects keep the state they were saved in; the joints and the
	// collision rules come again from the model's collision data.
	ActivateRagdollElements(m_ragdoll, collide, modelIndex, false);
	CapturePoses();
	m_flLastMoved = Now();
	entity->m_iEFlags |= EFL_KEEP_PARTITION_CURRENT;
	entity->AssignPhysicsObject(nullptr);
	entity->AssignPhysicsObject(m_ragdoll.list[0].pObject);
}

void CRagdoll::RebuildRadius(C_BaseAnimating *entity)
{
	Vector mins(0.0f, 0.0f, 0.0f), maxs(0.0f, 0.0f, 0.0f);
	if (entity && modelinfoclient)
		modelinfoclient->GetModelRenderBounds(entity->GetModelPointer(), mins, maxs);
	// Half the diagonal of the render bounds: a model of 20 by 40 by 40 units has a diagonal of 60
	// and a radius of 30. The cube built from it is centred on the ragdoll's origin and serves
	// while the elements move.
	m_flRadius = (maxs - mins).Length() * 0.5f;
	m_vecMins.Init(-m_flRadius, -m_flRadius, -m_flRadius);
	m_vecMaxs.Init(m_flRadius, m_flRadius, m_flRadius);
}

void CRagdoll::WriteSimulatedBones(CBoneAccessor &bones, int boneCount, unsigned char *simulated)
{
	if (!bones.m_pBones)
		return;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		const int bone = m_ragdoll.boneIndex[i];
		if (bone < 0 || bone >= boneCount)
			continue;
		if (IPhysicsObject *object = m_ragdoll.list[i].pObject)
		{
			Vector origin;
			QAngle angles;
			object->GetPosition(&origin, &angles);
			AnglesOriginToMatrix3x4(angles, origin, bones.m_pBones[bone]);
		}
		else
		{
			CopyMatrix3x4(m_ElementPoses[i], bones.m_pBones[bone]);
		}
		// Only the position column is replaced; the rotation stays the object's own. The parent's
		// matrix is read from the same bone array, so a parent listed earlier already has its
		// corrected place and the correction carries down the chain.
		const int parent = m_ragdoll.list[i].parentIndex;
		if (parent >= 0 && parent < m_ragdoll.listCount && m_ragdoll.boneIndex[parent] >= 0 &&
			m_ragdoll.boneIndex[parent] < boneCount)
		{
			// A joint keeps the child at its place in the parent's frame.
			Vector joint;
			TransformPoint3x4(m_ragdoll.list[i].originParentSpace, bones.m_pBones[m_ragdoll.boneIndex[parent]], joint);
			VectorToMatrix3x4Column(joint, 3, bones.m_pBones[bone]);
		}
		if (simulated)
			simulated[bone] = 1;
	}
}

// Refreshes m_vecOrigin from element 0 and returns a reference to it, so a later call changes what
// an earlier caller still refers to. Without elements the last stored value is returned.
const Vector &CRagdoll::CurrentOrigin()
{
	if (m_ragdoll.listCount > 0 && m_ragdoll.list[0].pObject)
		m_ragdoll.list[0].pObject->GetPosition(&m_vecOrigin, nullptr);
	else if (m_ragdoll.listCount > 0)
		Matrix3x4ColumnToVector(m_ElementPoses[0], 3, m_vecOrigin);
	return m_vecOrigin;
}

void CRagdoll::CurrentBounds(Vector &mins, Vector &maxs)
{
	mins = m_vecMins;
	maxs = m_vecMaxs;
}

IPhysicsObject *CRagdoll::ElementObject(int element)
{
	return element >= 0 && element < m_ragdoll.listCount ? m_ragdoll.list[element].pObject : nullptr;
}

void CRagdoll::DrawCollisionWireframe()
{
	if (!debugoverlay || !physcollision)
		return;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = m_ragdoll.list[i].pObject;
		if (!object || !object->GetCollisionModel())
			continue;
		Vector origin, mins, maxs;
		QAngle angles;
		object->GetPosition(&origin, &angles);
		// The bounds are taken at zero origin and angles because the overlay applies the object's
		// placement itself; passing it here too would apply it twice.
		physcollision->CollisionModelBounds(object->GetCollisionModel(), Vector(0, 0, 0), QAngle(0, 0, 0), &mins,
			&maxs);
		debugoverlay->AddBoxOverlay(origin, mins, maxs, angles, 0, 255, 255, 0, 0.0f);
	}
}

void CRagdoll::PhysicsUpdate(IPhysicsObject *)
{
	const float now = Now();
	// The callback may come more than once at the same game time; the work is done for the first
	// call.
	if (m_flLastUpdate == now)
		return;
	m_flLastUpdate = now;
	m_bAllAsleep = AreRagdollElementsAsleep(m_ragdoll);
	const Vector origin = CurrentOrigin();
	if (m_bAllAsleep)
	{
		Vector mins, maxs;
		ComputeRagdollBounds(m_ragdoll, origin, mins, maxs);
		// A sleeping ragdoll gets tight bounds around its elements, stored relative to the origin
		// like the cube used while it moves.
		m_vecMins = mins - origin;
		m_vecMaxs = maxs - origin;
	}
	else
	{
		m_vecMins.Init(-m_flRadius, -m_flRadius, -m_flRadius);
		m_vecMaxs.Init(m_flRadius, m_flRadius, m_flRadius);
		if (m_ragdoll.pGroup && m_ragdoll.pGroup->IsInErrorState() && m_ragdoll.listCount > 0 &&
			m_ragdoll.list[0].pObject)
			FixRagdollSeparation(m_ragdoll, static_cast<C_BaseEntity *>(m_ragdoll.list[0].pObject->GetGameData()));
	}

	const Vector moved = origin - m_vecLastOrigin;
	m_vecLastOrigin = origin;
	// Each axis is tested alone against the movement since the last update: (0.9, 0.9, 0.9) counts
	// as still, while (1.1, 0, 0) restarts the count. After Clear the last origin is zero, so the
	// first update of a ragdoll far from the world's origin counts as movement.
	if (std::fabs(moved.x) > kSettleMoveLimit || std::fabs(moved.y) > kSettleMoveLimit ||
		std::fabs(moved.z) > kSettleMoveLimit)
	{
		m_flLastMoved = now;
		return;
	}
	// With the default of 3.5 seconds and the last movement at 10.0, nothing happens at 13.4 and
	// the elements are stopped at 13.5.
	if (m_bAllAsleep || now - m_flLastMoved < ragdoll_sleepaftertime.GetFloat())
		return;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = m_ragdoll.list[i].pObject;
		if (!object)
			continue;
		const Vector zero(0.0f, 0.0f, 0.0f);
		object->SetVelocity(&zero, &zero);
		object->Sleep();
	}
}

// Puts the forced sleep off by another full ragdoll_sleepaftertime. It does not wake objects that
// already sleep.
void CRagdoll::ResetSettleTimer()
{
	m_flLastMoved = Now();
}

// The ragdoll is built with poseB as the current bones and poseA as the previous ones, dt apart,
// then moved into start. Without poseB, start serves as the current pose; without start, the
// elements are placed in poseB. The caller owns the result and must delete it; null means the
// build failed.
CRagdoll *BuildClientRagdoll(C_BaseAnimating *entity, StudioModelHeader *model, const Vector &force, int forceBone,
	const Matrix3x4 *poseA, const Matrix3x4 *poseB, const Matrix3x4 *start, float dt)
{
	CRagdoll *ragdoll = new CRagdoll;
	const Matrix3x4 *current = poseB ? poseB : start;
	if (!ragdoll->InitFromBones(entity, model, force, forceBone, current, poseA, dt))
	{
		Msg("Bad ragdoll for %s\n", model ? model->Name() : "");
		delete ragdoll;
		return nullptr;
	}
	// The elements start in the bones the model stands in.
	if (const Matrix3x4 *startBones = start ? start : current)
	{
		for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
		{
			const int bone = ragdoll->m_ragdoll.boneIndex[i];
			if (bone < 0 || bone >= model->BoneCount() || !ragdoll->m_ragdoll.list[i].pObject)
				continue;
			Vector origin;
			QAngle angles;
			Matrix3x4ColumnToVector(startBones[bone], 3, origin);
			Matrix3x4ToAngles(startBones[bone], angles);
			ragdoll->m_ragdoll.list[i].pObject->SetPosition(origin, angles, true);
		}
		// InitFromBones captured the poses before the elements were moved, so they are taken
		// again.
		ragdoll->CapturePoses();
	}
	return ragdoll;
}

// ---------------------------------------------------------------------------
// The entities ragdolled this tick.

namespace
{
struct RagdollOfTick
{
	C_BaseEntity *m_pEntity;
	int m_nTick;
};

CUtlVector<RagdollOfTick> &RagdollsCreatedThisTick()
{
	static CUtlVector<RagdollOfTick> s_List;
	return s_List;
}

void DropOtherTicks()
{
	CUtlVector<RagdollOfTick> &list = RagdollsCreatedThisTick();
	const int tick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	// FastRemove fills the gap with the last entry. Walking from the end means that entry has
	// already been checked, so none is skipped.
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		if (list[i].m_nTick != tick)
			list.FastRemove(i);
	}
}
} // namespace

void NoteRagdollCreatedThisTick(C_BaseEntity *entity)
{
	DropOtherTicks();
	RagdollsCreatedThisTick().AddToTail({entity, gpGlobals ? gpGlobals->m_nTickCount : 0});
}

// Compares pointers without following them, so an entry whose entity is gone does no harm to the
// search. Entries of other ticks are dropped first, so a match always belongs to the current tick.
bool WasRagdollCreatedThisTick(C_BaseEntity *entity)
{
	DropOtherTicks();
	const CUtlVector<RagdollOfTick> &list = RagdollsCreatedThisTick();
	for (int i = 0; i < list.Count(); ++i)
	{
		if (list[i].m_pEntity == entity)
			return true;
	}
	return false;
}
