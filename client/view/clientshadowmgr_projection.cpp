// Where shadows and projected lights go: the oriented rectangle swept from a
// caster along the shadow direction, the perspective frustum of a light, and
// which receivers the leaf system's offers really reach.
#include <algorithm>
#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "engine/istaticpropmgr.h"
#include "game/icliententity.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/plane.h"

// Turns casters and lights into projections and decides which receivers they touch.
// BuildProjection is the entry point for a rebuild: a light goes to UpdateFlashlightShadow, while
// a caster's bounds are measured and passed to the blobby or the texture builder. The builders
// store a world-to-shadow matrix and size in the ClientShadowRecord, then send the same ray to the
// engine's shadow manager and the leaf system. AttachShadowToReceiver later reads that record
// through ShouldCullReceiver, so the projection must be built before receivers are tested. For
// lights, UpdateFlashlightState has to store the matrix before UpdateFlashlightShadow uses it.
extern ConVar r_flashlightdrawfrustum;
extern ConVar r_flashlightmodels;

namespace
{
constexpr float kFalloffAmount = 240.0f;
// Entity flags that let a render-to-texture shadow fall on static props.
constexpr int kStaticPropShadowFlags = 0x80 | 0x2000;

// The local axes of a renderable: forward, left and up.
void LocalAxes(const QAngle &angles, Vector axes[3])
{
	Vector right;
	AnglesToVectors(angles, &axes[0], &right, &axes[2]);
	// The negation makes the second axis match local +y, so mins.y and maxs.y can be multiplied by
	// it directly.
	axes[1] = -right;
}

// Removes the part of v along d and rescales the rest to unit length. It needs a unit d, and a v
// that is not parallel to d, since nothing would be left to normalize.
Vector PerpendicularTo(const Vector &v, const Vector &d)
{
	Vector out = v - d * DotProduct(v, d);
	VectorNormalize(out);
	return out;
}

// Columns X, Y, Z and the origin, bottom row (0, 0, 0, 1).
Matrix4x4 MatrixFromColumns(const Vector &x, const Vector &y, const Vector &z, const Vector &origin)
{
	Matrix4x4 m;
	m.Set(x.x, y.x, z.x, origin.x, x.y, y.y, z.y, origin.y, x.z, y.z, z.z, origin.z, 0, 0, 0, 1);
	return m;
}

// Rows a, b, c with translation -R origin.
Matrix4x4 MatrixFromRows(const Vector &a, const Vector &b, const Vector &c, const Vector &origin)
{
	// The rows must be orthonormal: only then is this matrix the inverse of the one
	// MatrixFromColumns would build from the same vectors.
	Matrix4x4 m;
	m.Set(a.x, a.y, a.z, -DotProduct(a, origin), b.x, b.y, b.z, -DotProduct(b, origin), c.x, c.y, c.z,
		-DotProduct(c, origin), 0, 0, 0, 1);
	return m;
}

// scale (1/u, 1/v, 1) with x and y translations 0.5, times m.
Matrix4x4 ToTexture(const Matrix4x4 &worldToShadow, float u, float v)
{
	// Applied after worldToShadow, this puts the shadow's origin at (0.5, 0.5) and its edges at 0
	// and 1. With u = 64, a point 16 units along the first axis lands at 16 / 64 + 0.5 = 0.75.
	// Depth stays in world units.
	Matrix4x4 scale;
	scale.Set(1.0f / u, 0, 0, 0.5f, 0, 1.0f / v, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1);
	return MultiplyMatrix4x4(scale, worldToShadow);
}

float TruncateToHalf(float value)
{
	// Rounds towards zero in half-unit steps: 12.74 gives 12.5 and -12.74 gives -12.5.
	return std::trunc(value * 2.0f) * 0.5f;
}

// An oriented box: its centre, axes and half sizes.
struct OrientedBox
{
	Vector centre;
	Vector axes[3];
	float half[3];
};

// Measures the renderable with the caller's cast type, which need not be its own. The local box
// midpoint is carried along the rotated axes because the bounds need not be centred on the draw
// origin.
OrientedBox BoxOf(IClientRenderable *renderable, int castType)
{
	OrientedBox box;
	Vector mins, maxs;
	renderable->GetShadowDrawBounds(mins, maxs, castType);
	LocalAxes(renderable->GetDrawAngles(), box.axes);
	const Vector mid = (mins + maxs) * 0.5f;
	box.centre = renderable->GetDrawOrigin() + box.axes[0] * mid.x + box.axes[1] * mid.y + box.axes[2] * mid.z;
	for (int i = 0; i < 3; ++i)
		box.half[i] = (maxs[i] - mins[i]) * 0.5f;
	return box;
}

// Half the length of the box's projection onto a unit axis. Half sizes (10, 20, 5) seen along
// local (0.6, 0.8, 0) give 6 + 16 + 0 = 22.
float ProjectedRadius(const OrientedBox &box, const Vector &axis)
{
	return fabsf(DotProduct(box.axes[0], axis)) * box.half[0] + fabsf(DotProduct(box.axes[1], axis)) * box.half[1] +
		   fabsf(DotProduct(box.axes[2], axis)) * box.half[2];
}

// The normal of a plane that separates the two boxes by more than the
// tolerance (pointing from the first towards the second), tried over the
// fifteen axes of the separating-axis test; false when they overlap.
bool SeparatingPlane(const OrientedBox &a, const OrientedBox &b, float tolerance, Vector &normal)
{
	Vector candidates[15];
	int count = 0;
	for (int i = 0; i < 3; ++i)
		candidates[count++] = a.axes[i];
	for (int i = 0; i < 3; ++i)
		candidates[count++] = b.axes[i];
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 3; ++j)
		{
			Vector c;
			VectorCrossProduct(a.axes[i], b.axes[j], c);
			// Nearly parallel edges give a cross product close to zero, which cannot be normalized
			// reliably. Skipping it loses nothing for parallel edges, whose cases the face axes
			// cover, and is why count may end below 15.
			if (DotProduct(c, c) > 1.0e-6f)
			{
				VectorNormalize(c);
				candidates[count++] = c;
			}
		}
	}
	const Vector delta = b.centre - a.centre;
	for (int i = 0; i < count; ++i)
	{
		Vector axis = candidates[i];
		float distance = DotProduct(delta, axis);
		// Flipping the axis makes the distance positive, so one comparison serves both sides and
		// the normal points from a to b.
		if (distance < 0.0f)
		{
			axis = -axis;
			distance = -distance;
		}
		if (distance > ProjectedRadius(a, axis) + ProjectedRadius(b, axis) + tolerance)
		{
			// The first axis that separates wins, not the one with the widest gap. When none does,
			// normal is left unwritten.
			normal = axis;
			return true;
		}
	}
	return false;
}
} // namespace

// Puts the axis most aligned with d last and the other two first. For d = (0.1, 0.2, -0.97) the
// result is {0, 1, 2}. For a unit d the first two axes keep at least about 0.7 of their length
// when flattened against it, so PerpendicularTo has something to normalize.
void CClientShadowMgr::DominantAxisTriple(const Vector &d, int triple[3])
{
	int m = fabsf(d.x) > fabsf(d.y) ? 0 : 1;
	if (fabsf(d.z) > std::max(fabsf(d.x), fabsf(d.y)))
		m = 2;
	static const int kTriples[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
	for (int i = 0; i < 3; ++i)
		triple[i] = kTriples[m][i];
}

// Moves the projection origin back from the box centre, against d, and returns how far the far
// side of the bounding sphere lies from it. Both d and the result are in the caster's local axes.
// For mins (-16, -16, 0), maxs (16, 16, 72), d = (0, 0, -1) and scale 1, k is -72 + 36 = -36, the
// origin is (0, 0, 72) at the top of the box, and the return value is about 42.5 + 36 = 78.5.
float CClientShadowMgr::ComputeCasterOffset(const Vector &mins, const Vector &maxs, const Vector &d, float scale,
	Vector &localOrigin)
{
	const Vector centre = (mins + maxs) * 0.5f;
	const float radius = (maxs - mins).Length() * 0.5f;
	float k = 0.0f;
	for (int i = 0; i < 3; ++i)
		k += d[i] * (d[i] > 0.0f ? mins[i] : maxs[i]);
	k -= DotProduct(d, centre);
	k *= scale;
	localOrigin = centre + d * k;
	return radius - k;
}

// Starts from the manager's direction and lets the renderable replace it. The reference points
// into a ring of 128 slots shared by all callers, so it holds through the next 127 calls and is
// then overwritten; copy it to keep it longer.
const Vector &CClientShadowMgr::GetCastDirection(IClientRenderable *renderable) const
{
	static Vector s_Ring[128];
	static int s_nNext = 0;
	Vector &direction = s_Ring[s_nNext];
	s_nNext = (s_nNext + 1) % 128;
	direction = GetShadowDirection();
	if (renderable)
		renderable->GetShadowDirection(&direction, GetCastType(renderable));
	return direction;
}

float CClientShadowMgr::GetCastDistance(IClientRenderable *renderable) const
{
	float distance = m_flShadowDistance;
	if (renderable)
		renderable->GetShadowDistance(&distance, GetCastType(renderable));
	return distance;
}

void CClientShadowMgr::ComputeBoundingSphere(IClientRenderable *renderable, Vector &centre, float &radius) const
{
	Vector mins, maxs;
	renderable->GetShadowDrawBounds(mins, maxs, GetCastType(renderable));
	// Half the box diagonal reaches every corner, so the radius does not depend on the rotation.
	radius = (maxs - mins).Length() * 0.5f;
	Vector axes[3];
	LocalAxes(renderable->GetDrawAngles(), axes);
	const Vector mid = (mins + maxs) * 0.5f;
	centre = renderable->GetDrawOrigin() + axes[0] * mid.x + axes[1] * mid.y + axes[2] * mid.z;
}

// Grows bounds (in the caster's local space) by the shadow bounds of every
// descendant that has a shadow of its own.
static void AddChildBounds(const Matrix3x4 &worldToCaster, IClientRenderable *parent, Vector &mins, Vector &maxs)
{
	for (IClientRenderable *child = parent->GetFirstShadowChild(); child; child = child->GetNextShadowSibling())
	{
		if (child->GetShadowHandleValue() != CLIENTSHADOW_INVALID_HANDLE)
		{
			Vector childMins, childMaxs;
			child->GetShadowDrawBounds(childMins, childMaxs, SHADOWS_RENDER_TO_TEXTURE);
			Matrix3x4 childToCaster;
			// Child space to world, then world to caster, so the child's box can be merged with
			// bounds in the caster's local axes.
			ConcatMatrix3x4(worldToCaster, child->GetRenderToWorldMatrix(), childToCaster);
			TransformBoxByMatrix3x4(childToCaster, childMins, childMaxs, childMins, childMaxs);
			for (int i = 0; i < 3; ++i)
			{
				mins[i] = std::min(mins[i], childMins[i]);
				maxs[i] = std::max(maxs[i], childMaxs[i]);
			}
		}
		// The recursion sits outside the handle test, so a descendant still counts when the child
		// above it has no shadow of its own.
		AddChildBounds(worldToCaster, child, mins, maxs);
	}
}

void CClientShadowMgr::ComputeCasterBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs) const
{
	const int castType = GetCastType(renderable);
	renderable->GetShadowDrawBounds(mins, maxs, castType);
	// Simple shadows are sized from the caster alone; only the other types grow to take in the
	// children.
	if (castType == SHADOWS_SIMPLE || !renderable->GetFirstShadowChild())
		return;
	Matrix3x4 worldToCaster;
	// The rigid inverse relies on the render matrix being a rotation and a translation without
	// scale.
	InvertRigidMatrix3x4(renderable->GetRenderToWorldMatrix(), worldToCaster);
	AddChildBounds(worldToCaster, renderable, mins, maxs);
}

void CClientShadowMgr::BuildProjection(IClientRenderable *renderable, ClientShadowHandle_t handle)
{
	// Lights leave before the renderable is touched, because their projection comes from the
	// stored matrix and not from a caster's bounds.
	if (m_Shadows[handle].m_Flags & SHADOW_FLAGS_FLASHLIGHT)
	{
		UpdateFlashlightShadow(handle);
		return;
	}
	Vector mins, maxs;
	ComputeCasterBounds(renderable, mins, maxs);
	if (GetCastType(handle) == SHADOWS_RENDER_TO_TEXTURE)
		BuildTextureProjection(handle, renderable, mins, maxs);
	else
		BuildBlobbyProjection(handle, renderable, mins, maxs);
}

void CClientShadowMgr::BuildBlobbyProjection(ClientShadowHandle_t handle, IClientRenderable *renderable,
	const Vector &mins, const Vector &maxs)
{
	ClientShadowRecord &shadow = m_Shadows[handle];
	Vector axes[3];
	LocalAxes(renderable->GetDrawAngles(), axes);
	// Copied rather than held by reference, so later calls to GetCastDirection cannot change it.
	const Vector direction = GetCastDirection(renderable);
	const Vector d(DotProduct(direction, axes[0]), DotProduct(direction, axes[1]), DotProduct(direction, axes[2]));
	int a[3];
	DominantAxisTriple(d, a);

	// Both vectors are perpendicular to the direction but not necessarily to each other. That
	// keeps them lined up with the caster's own axes, and makes the basis skewed.
	const Vector x = PerpendicularTo(axes[a[0]], direction);
	const Vector y = PerpendicularTo(axes[a[1]], direction);
	const Vector size = maxs - mins;
	// The axis a[1] flattens exactly onto y, so it is left out of the width, as a[0] is left out
	// of the height. The dominant axis a[2] can lean either way and counts in both. The extra 10
	// units are a margin.
	float width = fabsf(DotProduct(x, axes[a[0]])) * size[a[0]] + fabsf(DotProduct(x, axes[a[2]])) * size[a[2]] + 10.0f;
	float height =
		fabsf(DotProduct(y, axes[a[1]])) * size[a[1]] + fabsf(DotProduct(y, axes[a[2]])) * size[a[2]] + 10.0f;
	// With ordered bounds the sums already reach 10, so the floor matters only when maxs lies
	// below mins. It keeps the divisions in ToTexture away from zero.
	width = std::max(width, 10.0f);
	height = std::max(height, 10.0f);

	Vector localOrigin;
	// A scale of 2 starts the projection twice as far back as the box's near side, unlike the
	// texture path, which starts at that side.
	const float offset = ComputeCasterOffset(mins, maxs, d, 2.0f, localOrigin);
	Vector origin = renderable->GetDrawOrigin() + axes[0] * localOrigin.x + axes[1] * localOrigin.y +
					axes[2] * localOrigin.z;
	// Snapping the origin means that small caster movements shift the projection in half-unit
	// steps.
	for (int i = 0; i < 3; ++i)
		origin[i] = TruncateToHalf(origin[i]);

	// A skewed basis needs a full inverse; transposing it, as MatrixFromRows does, would give
	// wrong coordinates.
	InvertMatrix4x4(MatrixFromColumns(x, y, direction, origin), shadow.m_WorldToShadow);
	const Matrix4x4 worldToTexture = ToTexture(shadow.m_WorldToShadow, width, height);
	shadow.m_WorldSize = Vector2D(width, height);

	// Distance is measured from the origin, which lies behind the caster, so the offset is added
	// to keep the reach past the caster. A cast distance of 50 with an offset of 78.5 gives 128.5.
	const float maxDist = GetCastDistance(renderable) + offset;
	const float size2[2] = {width, height};
	if (shadowmgr)
		shadowmgr->ProjectShadow(shadow.m_ShadowHandle, origin, direction, worldToTexture, size2, maxDist, offset,
			kFalloffAmount, renderable->GetDrawOrigin());
	ClientLeafSystem()->ProjectShadowAlongRay(shadow.m_ClientLeafShadowHandle, origin, direction, size2, maxDist);
}

void CClientShadowMgr::BuildTextureProjection(ClientShadowHandle_t handle, IClientRenderable *renderable,
	const Vector &mins, const Vector &maxs)
{
	ClientShadowRecord &shadow = m_Shadows[handle];
	Vector axes[3];
	LocalAxes(renderable->GetDrawAngles(), axes);
	const Vector direction = GetCastDirection(renderable);
	const Vector d(DotProduct(direction, axes[0]), DotProduct(direction, axes[1]), DotProduct(direction, axes[2]));
	int a[3];
	DominantAxisTriple(d, a);

	const Vector x = PerpendicularTo(axes[a[0]], direction);
	Vector y;
	// The cross product gives a true right angle, so x, y and direction form an orthonormal basis
	// and MatrixFromRows can be used below.
	VectorCrossProduct(x, direction, y);
	const Vector size = maxs - mins;
	float u = 4.0f, v = 4.0f;
	for (int i = 0; i < 3; ++i)
	{
		// All three axes count in both sizes here. Note the pairing: u is measured along y and v
		// along x, matching the row order y, x in the matrix and the order in size2.
		u += fabsf(DotProduct(y, axes[i])) * size[i];
		v += fabsf(DotProduct(x, axes[i])) * size[i];
	}

	Vector localOrigin;
	const float offset = ComputeCasterOffset(mins, maxs, d, 1.0f, localOrigin);
	const Vector origin = renderable->GetDrawOrigin() + axes[0] * localOrigin.x + axes[1] * localOrigin.y +
						  axes[2] * localOrigin.z;

	shadow.m_WorldToShadow = MatrixFromRows(y, x, direction, origin);
	const Matrix4x4 worldToTexture = ToTexture(shadow.m_WorldToShadow, u, v);
	shadow.m_WorldSize = Vector2D(u, v);

	const float maxDist = GetCastDistance(renderable) + offset;
	const float size2[2] = {u, v};
	if (shadowmgr)
	{
		shadowmgr->ProjectShadow(shadow.m_ShadowHandle, origin, direction, worldToTexture, size2, maxDist, offset,
			kFalloffAmount, renderable->GetDrawOrigin());

		// Planes through the caster's corner facing the light keep the
		// shadow off surfaces on the light's side of the caster.
		Vector corner = renderable->GetDrawOrigin();
		// Picks the corner that the light reaches first: mins on an axis where the direction is
		// positive or zero, maxs where it is negative.
		for (int i = 0; i < 3; ++i)
			corner += axes[i] * (!(d[i] < 0.0f) ? mins[i] : maxs[i]);
		// Old planes go first, so each rebuild leaves just the three added below.
		shadowmgr->ClearShadowClipPlanes(shadow.m_ShadowHandle);
		for (int i = 0; i < 3; ++i)
		{
			// Each normal points back against the light. For a level caster lit from straight
			// above, d.z is -1, the corner has the top z and that plane's normal is +z.
			const Vector normal = axes[i] * (!(d[i] < 0.0f) ? -1.0f : 1.0f);
			shadowmgr->AddShadowClipPlane(shadow.m_ShadowHandle, normal, DotProduct(normal, corner));
		}
	}
	ClientLeafSystem()->ProjectShadowAlongRay(shadow.m_ClientLeafShadowHandle, origin, direction, size2, maxDist);
}

// Stores the light's world-to-frustum matrix and passes the state on to the engine. It attaches no
// receivers; that happens in UpdateFlashlightShadow. The light direction is used as a matrix row,
// so it must have unit length.
void CClientShadowMgr::UpdateFlashlightState(ClientShadowHandle_t handle, const FlashlightState &state)
{
	if (!m_Shadows.IsValidIndex(handle))
		return;
	ClientShadowRecord &shadow = m_Shadows[handle];
	const Vector &direction = state.m_vecLightDirection;
	Vector up(0.0f, 0.0f, 1.0f);
	// A nearly vertical light would make its cross product with world up almost zero, so world +y
	// takes over as the helper axis.
	if (fabsf(direction.z) > 0.9f)
		up.Init(0.0f, 1.0f, 0.0f);
	Vector right;
	VectorCrossProduct(up, direction, right);
	VectorNormalize(right);
	// Recomputing up makes it perpendicular to the other two. For direction (1, 0, 0), right
	// becomes (0, 1, 0) and up returns to (0, 0, 1).
	VectorCrossProduct(direction, right, up);
	VectorNormalize(up);

	const Matrix4x4 view = MatrixFromRows(right, up, direction, state.m_vecLightOrigin);
	Matrix4x4 projection;
	PerspectiveVolumeMatrix4x4(projection, state.m_fVerticalFOVDegrees, state.m_fVerticalFOVDegrees, state.m_NearZ,
		state.m_FarZ);
	shadow.m_WorldToShadow = MultiplyMatrix4x4(projection, view);
	if (shadowmgr)
		shadowmgr->UpdateFlashlightState(shadow.m_ShadowHandle, state, shadow.m_ShadowDepthTexture);
}

void CClientShadowMgr::UpdateFlashlightShadow(ClientShadowHandle_t handle)
{
	ClientShadowRecord &shadow = m_Shadows[handle];
	if (r_flashlightdrawfrustum.GetInt() != 0 && debugoverlay)
	{
		Matrix4x4 lightToWorld;
		if (InvertMatrix4x4(shadow.m_WorldToShadow, lightToWorld))
		{
			Vector corners[8];
			for (int i = 0; i < 8; ++i)
			{
				// The frustum is the unit cube in projected space, so unprojecting the cube's
				// corners gives its world corners. Bits 0, 1 and 2 of i select x, y and z.
				TransformPointProjective4x4(lightToWorld,
					Vector((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f), corners[i]);
				corners[i].z += 1.0f;
			}
			for (int i = 0; i < 8; ++i)
			{
				for (int bit = 1; bit < 8; bit <<= 1)
				{
					// Drawing only from a clear bit to a set one yields each of the 12 edges once.
					// Corner 1, for example, connects to 3 and 5.
					if (!(i & bit))
						debugoverlay->AddLineOverlay(corners[i], corners[i | bit], 255, 0, 0, false, 0.0f);
				}
			}
		}
	}

	if (shadowmgr)
	{
		if (shadow.m_bLightWorld)
		{
			shadowmgr->ProjectFlashlight(shadow.m_ShadowHandle, shadow.m_WorldToShadow);
		}
		else
		{
			// The order of this pair matters: the shadow must end up enabled.
			shadowmgr->EnableShadow(shadow.m_ShadowHandle, false);
			shadowmgr->EnableShadow(shadow.m_ShadowHandle, true);
		}
	}
	if (r_flashlightmodels.GetInt() == 0)
		return;

	// Without a living target the leaf system finds receivers in the whole volume. With one, only
	// the target and its direct children are offered.
	C_BaseEntity *target = cl_entitylist ? cl_entitylist->GetEntityFromHandle(shadow.m_hTargetEntity) : nullptr;
	if (!target)
	{
		ClientLeafSystem()->ProjectFlashlightVolume(shadow.m_ClientLeafShadowHandle, shadow.m_WorldToShadow);
		return;
	}
	for (C_BaseEntity *child = target->GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
		AttachToTarget(handle, child->GetRenderObject());
	AttachToTarget(handle, target->GetRenderObject());
}

// Picks the receiver kind from the model type. Models that are neither brush nor studio get
// nothing.
void CClientShadowMgr::AttachToTarget(ClientShadowHandle_t handle, IClientRenderable *renderable)
{
	if (!renderable || !modelinfoclient)
		return;
	const int type = modelinfoclient->GetModelType(renderable->GetModelPointer());
	if (type == MODEL_TYPE_BRUSH)
		AttachShadowToReceiver(handle, renderable, SHADOW_RECEIVER_BRUSH_MODEL);
	else if (type == MODEL_TYPE_STUDIO)
		AttachShadowToReceiver(handle, renderable, SHADOW_RECEIVER_STUDIO_MODEL);
}

// Looks at the same set that UpdateFlashlightShadow offers: the target and its direct children,
// not deeper descendants. It also returns false when there is no target, so callers must check for
// one first.
bool CClientShadowMgr::IsFlashlightTarget(ClientShadowHandle_t handle, IClientRenderable *receiver) const
{
	C_BaseEntity *target =
		cl_entitylist ? cl_entitylist->GetEntityFromHandle(m_Shadows[handle].m_hTargetEntity) : nullptr;
	if (!target)
		return false;
	if (target->GetRenderObject() == receiver)
		return true;
	for (C_BaseEntity *child = target->GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
	{
		if (child->GetRenderObject() == receiver)
			return true;
	}
	return false;
}

// Returns true when the receiver should get nothing. Lights are settled against the frustum planes
// before the caster test, because they are passed a null caster.
bool CClientShadowMgr::ShouldCullReceiver(ClientShadowHandle_t handle, IClientRenderable *receiver,
	IClientRenderable *caster)
{
	const ClientShadowRecord &shadow = m_Shadows[handle];
	if (shadow.m_Flags & SHADOW_FLAGS_FLASHLIGHT)
	{
		if (!shadowmgr)
			return false;
		Vector mins, maxs;
		receiver->GetDrawBoundsWorld(mins, maxs);
		return BoxOutsideAnyPlane(mins, maxs, shadowmgr->GetFlashlightFrustum(shadow.m_ShadowHandle).m_Plane);
	}
	// A caster shadow whose caster is gone is passed over until its rebuild
	// destroys it.
	if (!caster)
		return true;

	// 1. The receiver's sphere against the shadow volume in shadow space.
	Vector receiverCentre;
	float receiverRadius;
	ComputeBoundingSphere(receiver, receiverCentre, receiverRadius);
	Vector local;
	TransformPointProjective4x4(shadow.m_WorldToShadow, receiverCentre, local);
	const ShadowInfo *info = shadowmgr ? &shadowmgr->GetInfo(shadow.m_ShadowHandle) : nullptr;
	const float depth = info ? info->m_MaxDist + info->m_FalloffOffset : 0.0f;
	const Vector boxMins(-shadow.m_WorldSize.x * 0.5f, -shadow.m_WorldSize.y * 0.5f, 0.0f);
	const Vector boxMaxs(shadow.m_WorldSize.x * 0.5f, shadow.m_WorldSize.y * 0.5f, depth);
	// Sums the squared distance from the sphere's centre to the box; an axis on which the centre
	// lies inside adds nothing. With a half width of 32 and local x = 40 the sum is 64, so a
	// sphere of radius 10 (100 when squared) still reaches the box.
	float distanceSqr = 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		if (local[i] < boxMins[i])
			distanceSqr += (boxMins[i] - local[i]) * (boxMins[i] - local[i]);
		else if (local[i] > boxMaxs[i])
			distanceSqr += (local[i] - boxMaxs[i]) * (local[i] - boxMaxs[i]);
	}
	// A sphere that merely touches the box is culled, and so is one with zero radius.
	if (!(distanceSqr < receiverRadius * receiverRadius))
		return true;

	// 2. Which way the receiver lies from the caster.
	Vector casterCentre;
	float casterRadius;
	ComputeBoundingSphere(caster, casterCentre, casterRadius);
	Vector delta;
	// Separate spheres settle the direction cheaply; the oriented boxes are needed only when the
	// spheres overlap.
	if ((receiverCentre - casterCentre).Length() > receiverRadius + casterRadius)
	{
		delta = receiverCentre - casterCentre;
	}
	else
	{
		const OrientedBox receiverBox = BoxOf(receiver, GetCastType(caster));
		const OrientedBox casterBox = BoxOf(caster, GetCastType(caster));
		// Boxes less than 3 units apart count as touching, and the receiver keeps the shadow.
		// Something resting on the receiver therefore still casts onto it.
		if (!SeparatingPlane(receiverBox, casterBox, 3.0f, delta))
			return false;
	}

	// 3. A receiver on the lit side of the caster gets nothing.
	const Vector &direction = GetCastDirection(caster);
	// Delta points from caster to receiver in the sphere case but from receiver to caster in the
	// box case, so its sign against the light picks the comparison. With light (0, 0, -1), the
	// caster at z = 100 and the receiver at z = 0, delta is (0, 0, -100) and 0 <= -10000 fails, so
	// the receiver is kept. At z = 200, 20000 >= 10000 holds and it is culled.
	if (DotProduct(direction, delta) > 0.0f)
		return DotProduct(delta, receiverCentre) <= DotProduct(delta, casterCentre);
	return DotProduct(delta, receiverCentre) >= DotProduct(delta, casterCentre);
}

void CClientShadowMgr::AttachShadowToReceiver(ClientShadowHandle_t handle, IClientRenderable *receiver, int kind)
{
	if (!m_Shadows.IsValidIndex(handle) || !receiver)
		return;
	const ClientShadowRecord &shadow = m_Shadows[handle];
	const bool light = (shadow.m_Flags & SHADOW_FLAGS_FLASHLIGHT) != 0;
	IClientRenderable *caster = light ? nullptr : CasterOf(handle);
	// A caster does not receive its own shadow. A light has a null caster here, so the first test
	// cannot match for it.
	if (receiver == caster || !receiver->AcceptsProjectedTextures(3) ||
		ShouldCullReceiver(handle, receiver, caster))
		return;
	if (!shadowmgr)
		return;
	const ShadowHandle_t engineShadow = shadow.m_ShadowHandle;

	if (light)
	{
		// A light with a living target reaches only that target's group. If the handle no longer
		// resolves to an entity, the restriction lapses.
		if (cl_entitylist && cl_entitylist->GetEntityFromHandle(shadow.m_hTargetEntity) &&
			!IsFlashlightTarget(handle, receiver))
			return;
		switch (kind)
		{
		case SHADOW_RECEIVER_BRUSH_MODEL:
			shadowmgr->AddShadowToBrushModel(engineShadow, receiver->GetModelPointer(), receiver->GetDrawOrigin(),
				receiver->GetDrawAngles());
			break;
		case SHADOW_RECEIVER_STATIC_PROP:
			if (staticpropmgr)
				staticpropmgr->AddShadowToStaticProp(engineShadow, receiver);
			break;
		case SHADOW_RECEIVER_STUDIO_MODEL:
			// The instance has to be requested before its handle is read on the next line.
			receiver->CreateModelInstanceHandle();
			shadowmgr->AddShadowToModel(engineShadow, receiver->GetModelInstanceHandle());
			break;
		default:
			return;
		}
		shadowmgr->AddFlashlightRenderable(engineShadow, receiver);
		return;
	}

	switch (kind)
	{
	case SHADOW_RECEIVER_BRUSH_MODEL:
		shadowmgr->AddShadowToBrushModel(engineShadow, receiver->GetModelPointer(), receiver->GetDrawOrigin(),
			receiver->GetDrawAngles());
		break;
	case SHADOW_RECEIVER_STATIC_PROP:
		if (GetCastType(handle) == SHADOWS_RENDER_TO_TEXTURE && staticpropmgr)
		{
			C_BaseEntity *entity = cl_entitylist ? cl_entitylist->GetEntityFromHandle(shadow.m_Entity) : nullptr;
			// Static props take only texture shadows, and only from entities carrying one of these
			// flags.
			if (entity && (entity->m_fFlags & kStaticPropShadowFlags))
				staticpropmgr->AddShadowToStaticProp(engineShadow, receiver);
		}
		break;
	default:
		// Caster shadows never fall on studio models.
		break;
	}
}

// Removes all shadows from the receiver at once, not just one handle. It applies the same
// acceptance test as attaching.
void CClientShadowMgr::DetachShadowsFromReceiver(IClientRenderable *receiver, int kind)
{
	if (!receiver || !receiver->AcceptsProjectedTextures(3))
		return;
	switch (kind)
	{
	case SHADOW_RECEIVER_BRUSH_MODEL:
		if (shadowmgr)
			shadowmgr->RemoveAllShadowsFromBrushModel(receiver->GetModelPointer());
		break;
	case SHADOW_RECEIVER_STATIC_PROP:
		if (staticpropmgr)
			staticpropmgr->RemoveAllShadowsFromStaticProp(receiver);
		break;
	case SHADOW_RECEIVER_STUDIO_MODEL:
		// Unlike attaching, this does not create a model instance; a handle of 0xFFFF is passed
		// over.
		if (shadowmgr && receiver->GetModelInstanceHandle() != 0xFFFF)
			shadowmgr->RemoveAllShadowsFromModel(receiver->GetModelInstanceHandle());
		break;
	default:
		break;
	}
}
