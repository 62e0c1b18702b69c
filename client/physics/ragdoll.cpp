#include "client/physics/ragdoll.h"

#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier0/dbg.h"
#include "tier1/utlvector.h"

namespace
{
float Now()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
} // namespace

// The saved ragdoll: its elements' bones, count and joints, and the pose
// each element holds (world matrices).
BEGIN_SIMPLE_DATADESC(CRagdoll)
	DEFINE_ARRAY(m_ragdoll.boneIndex, FIELD_INTEGER, RAGDOLL_MAX_ELEMENTS),
	DEFINE_FIELD(m_ragdoll.listCount, FIELD_INTEGER),
#define RAGDOLL_ELEMENT_FIELDS(i)                                                    \
	DEFINE_FIELD(m_ragdoll.list[i].originParentSpace, FIELD_VECTOR),                 \
	DEFINE_FIELD(m_ragdoll.list[i].parentIndex, FIELD_INTEGER)
	RAGDOLL_ELEMENT_FIELDS(0), RAGDOLL_ELEMENT_FIELDS(1), RAGDOLL_ELEMENT_FIELDS(2), RAGDOLL_ELEMENT_FIELDS(3),
	RAGDOLL_ELEMENT_FIELDS(4), RAGDOLL_ELEMENT_FIELDS(5), RAGDOLL_ELEMENT_FIELDS(6), RAGDOLL_ELEMENT_FIELDS(7),
	RAGDOLL_ELEMENT_FIELDS(8), RAGDOLL_ELEMENT_FIELDS(9), RAGDOLL_ELEMENT_FIELDS(10), RAGDOLL_ELEMENT_FIELDS(11),
	RAGDOLL_ELEMENT_FIELDS(12), RAGDOLL_ELEMENT_FIELDS(13), RAGDOLL_ELEMENT_FIELDS(14), RAGDOLL_ELEMENT_FIELDS(15),
	RAGDOLL_ELEMENT_FIELDS(16), RAGDOLL_ELEMENT_FIELDS(17), RAGDOLL_ELEMENT_FIELDS(18), RAGDOLL_ELEMENT_FIELDS(19),
	RAGDOLL_ELEMENT_FIELDS(20), RAGDOLL_ELEMENT_FIELDS(21), RAGDOLL_ELEMENT_FIELDS(22), RAGDOLL_ELEMENT_FIELDS(23),
#undef RAGDOLL_ELEMENT_FIELDS
	DEFINE_ARRAY(m_ElementPoses, FIELD_MATRIX3X4_WORLDSPACE, RAGDOLL_MAX_ELEMENTS),
END_DATADESC()

CRagdoll::CRagdoll()
{
	Clear();
}

void CRagdoll::Clear()
{
	memset(&m_ragdoll, 0, sizeof(m_ragdoll));
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		m_ragdoll.boneIndex[i] = -1;
		m_ragdoll.list[i].parentIndex = -1;
		SetIdentityMatrix3x4(m_ElementPoses[i]);
		m_ElementMins[i].Init();
		m_ElementMaxs[i].Init();
	}
	m_vecMins.Init();
	m_vecMaxs.Init();
	m_vecOrigin.Init();
	m_flRadius = 0.0f;
	m_flLastUpdate = 0.0f;
	m_bAllAsleep = false;
	m_vecLastOrigin.Init();
	m_flLastMoved = -1.0f;
}

bool CRagdoll::InitFromHitboxes(C_BaseAnimating *entity, StudioModelHeader *model, const Matrix3x4 *bones)
{
	Clear();
	if (!entity || !model || !bones)
		return false;
	const int set = entity->ValidHitboxSet();
	const int count = set >= 0 ? model->HitboxCount(set) : 0;
	if (count <= 0 || count > RAGDOLL_MAX_ELEMENTS)
		return false;
	const int boneCount = model->BoneCount();
	for (int i = 0; i < count; ++i)
	{
		const StudioHitbox *box = model->HitboxAt(i, set);
		if (!box || box->m_nBone < 0 || box->m_nBone >= boneCount)
		{
			Clear();
			return false;
		}
		m_ragdoll.boneIndex[i] = box->m_nBone;
		m_ragdoll.list[i].parentIndex = -1;
		CopyMatrix3x4(bones[box->m_nBone], m_ElementPoses[i]);
		m_ElementMins[i] = box->m_vecMins;
		m_ElementMaxs[i] = box->m_vecMaxs;
	}
	m_ragdoll.listCount = count;
	ComputeBounds();
	m_flLastUpdate = Now();
	return true;
}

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
	const int boneCount = model ? model->BoneCount() : 0;
	const int set = entity ? entity->ValidHitboxSet() : -1;
	const int boxes = model && set >= 0 ? model->HitboxCount(set) : 0;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		m_ElementMins[i].Init();
		m_ElementMaxs[i].Init();
		int &bone = m_ragdoll.boneIndex[i];
		if (bone >= boneCount)
			bone = -1;
		for (int b = 0; bone >= 0 && b < boxes; ++b)
		{
			const StudioHitbox *box = model->HitboxAt(b, set);
			if (box && box->m_nBone == bone)
			{
				m_ElementMins[i] = box->m_vecMins;
				m_ElementMaxs[i] = box->m_vecMaxs;
				break;
			}
		}
	}
	ComputeBounds();
}

void CRagdoll::RebuildRadius(C_BaseAnimating *entity)
{
	Vector mins(0.0f, 0.0f, 0.0f), maxs(0.0f, 0.0f, 0.0f);
	if (entity && modelinfoclient)
		modelinfoclient->GetModelRenderBounds(entity->GetModelPointer(), mins, maxs);
	m_flRadius = (maxs - mins).Length() * 0.5f;
}

void CRagdoll::ComputeBounds()
{
	if (m_ragdoll.listCount <= 0)
	{
		m_vecMins.Init();
		m_vecMaxs.Init();
		return;
	}
	const Vector origin = CurrentOrigin();
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		Vector mins, maxs;
		TransformBoxByMatrix3x4(m_ElementPoses[i], m_ElementMins[i], m_ElementMaxs[i], mins, maxs);
		mins -= origin;
		maxs -= origin;
		if (i == 0)
		{
			m_vecMins = mins;
			m_vecMaxs = maxs;
			continue;
		}
		for (int axis = 0; axis < 3; ++axis)
		{
			m_vecMins[axis] = mins[axis] < m_vecMins[axis] ? mins[axis] : m_vecMins[axis];
			m_vecMaxs[axis] = maxs[axis] > m_vecMaxs[axis] ? maxs[axis] : m_vecMaxs[axis];
		}
	}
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
		CopyMatrix3x4(m_ElementPoses[i], bones.m_pBones[bone]);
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

const Vector &CRagdoll::CurrentOrigin()
{
	if (m_ragdoll.listCount > 0)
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
	if (!debugoverlay)
		return;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		QAngle angles;
		Vector origin;
		Matrix3x4ToAngles(m_ElementPoses[i], angles);
		Matrix3x4ColumnToVector(m_ElementPoses[i], 3, origin);
		debugoverlay->AddBoxOverlay(origin, m_ElementMins[i], m_ElementMaxs[i], angles, 0, 255, 255, 0, 0.0f);
	}
}

void CRagdoll::PhysicsUpdate(IPhysicsObject *)
{
	// The elements hold still: the ragdoll settles at once.
	const Vector &origin = CurrentOrigin();
	const Vector moved = origin - m_vecLastOrigin;
	if (moved.x > 1.0f || moved.x < -1.0f || moved.y > 1.0f || moved.y < -1.0f || moved.z > 1.0f || moved.z < -1.0f)
		m_flLastMoved = Now();
	m_vecLastOrigin = origin;
	m_flLastUpdate = Now();
	ComputeBounds();
	m_bAllAsleep = true;
}

void CRagdoll::ResetSettleTimer()
{
	m_flLastMoved = Now();
}

CRagdoll *BuildClientRagdoll(C_BaseAnimating *entity, StudioModelHeader *model, const Vector &force, int forceBone,
	const Matrix3x4 *poseA, const Matrix3x4 *poseB, const Matrix3x4 *start, float dt)
{
	CRagdoll *ragdoll = new CRagdoll;
	if (!ragdoll->InitFromHitboxes(entity, model, start ? start : poseB))
	{
		Msg("Bad ragdoll for %s\n", model ? model->Name() : "");
		delete ragdoll;
		return nullptr;
	}
	ragdoll->RebuildRadius(entity);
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
