// CBaseAnimating's hit boxes: rays and swept boxes against the boxes of the
// current hit-box set, fixed to bones whose matrices come from the bone
// cache; the boxes enclosing all hit boxes; lookups; the server's display.
#include <cfloat>

#include "engine/iphysicssurfaceprops.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/hitboxtrace.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/animation/baseanimating.h"
#include "server/core/util/debugdraw.h"
#include "server/physics/physicshook.h"
#include "tier1/strtools.h"

// Picks the hit-box set that the other queries work on. The model pointer is written even when the
// result is null, but a non-null result guarantees a non-null model and at least one hit box, so
// callers test just the set.
const StudioHitboxSet *CBaseAnimating::CurrentHitboxSet(StudioModelHeader *&model)
{
	model = StudioHeader();
	// Both ends of the range are checked because m_nHitboxSet is used as an index into this
	// model's sets.
	if (!model || m_nHitboxSet < 0 || m_nHitboxSet >= model->HitboxSetCount())
		return nullptr;
	const StudioHitboxSet *set = model->HitboxSetAt(m_nHitboxSet);
	return set && set->m_nHitboxCount > 0 ? set : nullptr;
}

// The result says whether a test could be made, not whether something was struck: a miss also
// returns true, and false means there was no usable hit-box set. Callers read the outcome from the
// trace.
bool CBaseAnimating::RayTestHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	StudioModelHeader *model = nullptr;
	const StudioHitboxSet *set = CurrentHitboxSet(model);
	if (!set)
		return false;
	CBoneCache *cache = BoneCache();
	const Matrix3x4 *bones[MAXSTUDIOBONES];
	// Cleared first, because without a bone cache nothing else fills the table, and
	// TraceRayToHitboxes must see null rather than stray pointers.
	for (const Matrix3x4 *&bone : bones)
		bone = nullptr;
	// The count is capped at the size of the local array, so a model's bone count cannot cause a
	// write past its end.
	if (cache)
		cache->MapBonesToTable(bones, model->BoneCount() < MAXSTUDIOBONES ? model->BoneCount() : MAXSTUDIOBONES);
	if (TraceRayToHitboxes(ray, model, *set, bones, static_cast<int>(contentsMask), trace))
	{
		// Surface details are filled in only on a hit. The surface property comes from the bone
		// the struck box hangs on; -1 stands for no property name or no surface-property
		// interface.
		trace.m_Surface.m_pszName = "**studio**";
		trace.m_Surface.m_nFlags = TRACE_SURF_HITBOX;
		const StudioHitbox *hitbox = set->HitboxAt(trace.m_nHitbox);
		const char *surface = hitbox ? model->BoneAt(hitbox->m_nBone)->SurfaceProp() : nullptr;
		const int index = g_pSurfaceProps && surface ? g_pSurfaceProps->GetSurfaceIndex(surface) : -1;
		trace.m_Surface.m_nSurfaceProps = static_cast<int16>(index);
	}
	return true;
}

bool CBaseAnimating::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	// Rays and swept boxes are enabled by separate solid flags, so an entity may answer one and
	// ignore the other.
	const int flags = CollisionProp()->SolidFlagBits();
	const int needed = ray.m_IsRay ? FSOLID_CUSTOMRAYTEST : FSOLID_CUSTOMBOXTEST;
	if (!(flags & needed))
		return false;
	// With no usable set the answer is true and the trace stays as it came in.
	if (!RayTestHitboxes(ray, contentsMask, trace))
		return true;
	// A start inside a box counts as a hit even if the fraction is still 1.
	return trace.m_flFraction < 1.0f || trace.m_bAllSolid || trace.m_bStartSolid;
}

// Works in world space or in the entity's own space, growing one box around the hit boxes whose
// bones are cached.
bool CBaseAnimating::HitboxBox(bool entitySpace, Vector &mins, Vector &maxs)
{
	StudioModelHeader *model = nullptr;
	const StudioHitboxSet *set = CurrentHitboxSet(model);
	if (!set)
		return false;
	CBoneCache *cache = BoneCache();
	if (!cache)
		return false;
	Matrix3x4 worldToEntity;
	if (entitySpace)
		InvertRigidMatrix3x4(EntityToWorld(), worldToEntity);
	// The limits start inside out, so the first transformed box replaces both.
	mins = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	maxs = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	for (int i = 0; i < set->m_nHitboxCount; ++i)
	{
		const StudioHitbox *hitbox = set->HitboxAt(i);
		const Matrix3x4 *bone = cache->CachedBoneMatrix(hitbox->m_nBone);
		if (!bone)
			continue;
		Matrix3x4 matrix;
		// The bone matrix leads from bone to world, and worldToEntity then brings the result into
		// entity space. It is computed only when entitySpace is set.
		if (entitySpace)
			ConcatMatrix3x4(worldToEntity, *bone, matrix);
		else
			CopyMatrix3x4(*bone, matrix);
		Vector boxMins, boxMaxs;
		TransformBoxByMatrix3x4(matrix, hitbox->m_vecMins, hitbox->m_vecMaxs, boxMins, boxMaxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			if (boxMins[axis] < mins[axis])
				mins[axis] = boxMins[axis];
			if (boxMaxs[axis] > maxs[axis])
				maxs[axis] = boxMaxs[axis];
		}
	}
	return true;
}

bool CBaseAnimating::HitboxSurroundingBox(Vector &mins, Vector &maxs)
{
	return HitboxBox(false, mins, maxs);
}

bool CBaseAnimating::EntitySpaceHitboxSurroundingBox(Vector &mins, Vector &maxs)
{
	return HitboxBox(true, mins, maxs);
}

// Returns 0 for a bad index or a missing set, and 0 is also a real bone number, so the result
// alone does not reveal a failure.
int CBaseAnimating::HitboxBone(int hitbox)
{
	StudioModelHeader *model = nullptr;
	const StudioHitboxSet *set = CurrentHitboxSet(model);
	if (!set || hitbox < 0 || hitbox >= set->m_nHitboxCount)
		return 0;
	return set->HitboxAt(hitbox)->m_nBone;
}

// Searches the model's sets in order, not just the current one, ignoring case. The first match
// wins; both outputs stay -1 on failure.
bool CBaseAnimating::FindHitbox(const char *name, int &set, int &hitbox)
{
	set = -1;
	hitbox = -1;
	StudioModelHeader *model = StudioHeader();
	if (!model || !name)
		return false;
	for (int s = 0; s < model->HitboxSetCount(); ++s)
	{
		const StudioHitboxSet *record = model->HitboxSetAt(s);
		for (int h = 0; h < record->m_nHitboxCount; ++h)
		{
			if (!V_CompareNoCase(record->HitboxAt(h)->Name(), name))
			{
				set = s;
				hitbox = h;
				return true;
			}
		}
	}
	return false;
}

// Lists the hit boxes whose world-space centre lies on or beyond the plane given by normal and
// distance. With normal (0, 0, 1) and distance 40, a centre at height 45 is listed and one at 39
// is not. Stops once capacity entries are written.
int CBaseAnimating::HitboxesFacing(int *list, int capacity, const Vector &normal, float distance)
{
	StudioModelHeader *model = nullptr;
	const StudioHitboxSet *set = CurrentHitboxSet(model);
	if (!set || !list)
		return 0;
	int written = 0;
	for (int i = 0; i < set->m_nHitboxCount && written < capacity; ++i)
	{
		const StudioHitbox *hitbox = set->HitboxAt(i);
		Matrix3x4 bone;
		CopyBoneToWorld(hitbox->m_nBone, bone);
		Vector centre;
		TransformPoint3x4((hitbox->m_vecMins + hitbox->m_vecMaxs) * 0.5f, bone, centre);
		if (DotProduct(centre, normal) >= distance)
			list[written++] = i;
	}
	return written;
}

void CBaseAnimating::DrawServerHitboxes(float duration, bool oneColour)
{
	StudioModelHeader *model = nullptr;
	const StudioHitboxSet *set = CurrentHitboxSet(model);
	if (!set)
		return;
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < set->m_nHitboxCount; ++i)
	{
		const StudioHitbox *hitbox = set->HitboxAt(i);
		// The box limits are relative to the bone, so the bone's position and angles place the
		// drawn box.
		BonePositionAngles(hitbox->m_nBone, origin, angles);
		int r = 0, g = 0, b = 255;
		if (!oneColour)
			HitgroupDebugColour(hitbox->m_nGroup, r, g, b);
		DebugDraw::OrientedBox(origin, hitbox->m_vecMins, hitbox->m_vecMaxs, angles, r, g, b, 0, duration);
	}
}
