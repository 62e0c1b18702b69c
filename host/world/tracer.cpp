// The host's server-side trace service.
#include "host/world/tracer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "engine/ispatialpartition.h"
#include "game/icliententity.h"
#include "game/icliententitylist.h"
#include "game/iserverentity.h"
#include "host/world/spatialpartition.h"
#include "host/world/world.h"
#include "tier1/matrix3x4.h"

// Entities, collideables, filters and enumerators belong to the game
// libraries, which carry their own copies of the type information: the
// sanitizers' dynamic-type check cannot run on calls into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
constexpr int kMaxBoxSides = CTracer::MAX_BOX_SIDES;

bool RayIsFinite(const CTraceRay &ray)
{
	return IsFinite(ray.m_Start) && IsFinite(ray.m_Delta) && IsFinite(ray.m_StartOffset) && IsFinite(ray.m_Extents);
}

void AllSolidAtStart(const CTraceRay &ray, CTraceResult *trace)
{
	EmptyTraceResult(ray, trace);
	trace->m_bStartSolid = true;
	trace->m_bAllSolid = true;
	trace->m_flFraction = 0.0f;
	trace->m_flFractionLeftSolid = 1.0f;
	trace->m_vecEnd = trace->m_vecStart;
}

WorldClipRay ToClipRay(const CTraceRay &ray)
{
	WorldClipRay clip;
	clip.m_vecStart = ray.m_Start;
	clip.m_vecDelta = ray.m_Delta;
	clip.m_bIsRay = ray.m_IsRay != 0;
	if (clip.m_bIsRay)
		clip.m_vecExtents.Init();
	else
		clip.m_vecExtents = ray.m_Extents;
	return clip;
}

bool Touched(const CTraceResult &trace)
{
	return trace.m_flFraction < 1.0f || trace.m_bStartSolid || trace.m_bAllSolid;
}

// The result of clips gathered in a state (surfaces from the world, when given).
void FillFromState(const CTraceRay &ray, const WorldClipState &state, const CHostWorld *world, CTraceResult *trace)
{
	EmptyTraceResult(ray, trace);
	trace->m_bStartSolid = state.m_bStartSolid;
	trace->m_bAllSolid = state.m_bAllSolid;
	if (state.m_bAllSolid)
	{
		trace->m_flFraction = 0.0f;
		trace->m_flFractionLeftSolid = 1.0f;
		trace->m_nContents = state.m_nStartContents;
		trace->m_vecEnd = trace->m_vecStart;
		return;
	}
	trace->m_flFraction = state.m_flFraction;
	trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * state.m_flFraction;
	if (state.m_bStartSolid)
		trace->m_flFractionLeftSolid = state.m_flFractionLeftSolid;
	if (state.m_bHit)
	{
		WorldPlaneFromSide(state.m_vecHitNormal, state.m_flHitDist, trace->m_Plane);
		trace->m_nContents = state.m_nHitContents;
		if (world && state.m_nHitSurface >= 0 && state.m_nHitSurface < world->GetSurfaceCount())
		{
			const WorldSurface &surface = world->GetSurface(state.m_nHitSurface);
			trace->m_Surface.m_pszName = surface.m_Name.c_str();
			trace->m_Surface.m_nSurfaceProps = surface.m_nSurfaceProps;
			trace->m_Surface.m_nFlags = surface.m_nFlags;
		}
	}
	else if (state.m_bStartSolid)
		trace->m_nContents = state.m_nStartContents;
}

// Gathers one object's result into the trace's: all-solid beats everything
// (the first found stays), a nearer entry replaces the hit, start-solid
// results add their fraction left solid and, without a hit, their contents.
void MergeResult(CTraceResult &total, const CTraceResult &part)
{
	if (!Touched(part) || total.m_bAllSolid)
		return;
	if (part.m_bAllSolid)
	{
		total = part;
		return;
	}
	if (part.m_bStartSolid)
	{
		total.m_bStartSolid = true;
		total.m_flFractionLeftSolid = std::max(total.m_flFractionLeftSolid, part.m_flFractionLeftSolid);
		if (total.m_flFraction >= 1.0f)
		{
			total.m_nContents |= part.m_nContents;
			if (!total.m_pEnt)
				total.m_pEnt = part.m_pEnt;
		}
	}
	if (part.m_flFraction < total.m_flFraction)
	{
		total.m_flFraction = part.m_flFraction;
		total.m_vecEnd = part.m_vecEnd;
		total.m_Plane = part.m_Plane;
		total.m_nContents = part.m_nContents;
		total.m_nDispFlags = part.m_nDispFlags;
		total.m_Surface = part.m_Surface;
		total.m_nHitGroup = part.m_nHitGroup;
		total.m_nPhysicsBone = part.m_nPhysicsBone;
		total.m_pEnt = part.m_pEnt;
		total.m_nHitbox = part.m_nHitbox;
	}
}

// The normals of the sides of a box turned by the given axes (the columns
// of its placement): its faces, then the axial and edge bevels a
// world-aligned swept box needs, each dropped when it lies within the
// tolerance of one already taken. They depend on the axes alone.
//
// Every normal comes as a pair, n then -n, so one pass over the normals
// taken decides both: the product with -n is exactly the negated product
// with n (negating is exact in every term and in their sum). n itself never
// drops -n: their product is minus a sum of squares.
void ComputeBoxSideNormals(const Vector axes[3], CTracer::BoxSideNormals &out)
{
	int count = 0;
	auto addPair = [&](const Vector &normal) {
		bool keep = true, keepNegated = true;
		for (int i = 0; i < count; ++i)
		{
			const float dot = DotProduct(out.m_Normals[i], normal);
			if (dot > 0.99999f)
				keep = false;
			if (-dot > 0.99999f)
				keepNegated = false;
		}
		if (keep && count < CTracer::MAX_BOX_SIDES)
			out.m_Normals[count++] = normal;
		if (keepNegated && count < CTracer::MAX_BOX_SIDES)
			out.m_Normals[count++] = -normal;
	};
	// The world's axes as constants: a unit vector built in place, one
	// component at a time, is read back before its stores have landed.
	static const Vector units[3] = {Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};
	for (int i = 0; i < 3; ++i)
		addPair(axes[i]);
	out.m_nRealCount = count;
	for (int k = 0; k < 3; ++k)
		addPair(units[k]);
	for (int i = 0; i < 3; ++i)
	{
		for (int k = 0; k < 3; ++k)
		{
			Vector normal;
			VectorCrossProduct(axes[i], units[k], normal);
			// The correctly rounded root, as every square-root routine gives.
			const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
			if (length < 1e-3f)
				continue;
			normal = normal * (1.0f / length);
			addPair(normal);
		}
	}
	out.m_nCount = count;
}

// The sides of a box (mins..maxs in its own space) placed by a rigid
// transform, in world space (see ComputeBoxSideNormals). Returns the count;
// realCount gets the faces' count (6). The normals are worked out again
// only when the box is turned otherwise than the last turned one: a mover
// is clipped again and again in one tick (the checks of where its riders
// end up, the traces of whoever walks beside it), and most boxes are not
// turned at all (kept apart, those never displace a turned one).
int BuildBoxSides(const Matrix3x4 &placement, const Vector &mins, const Vector &maxs, WorldSideQuad *quads,
	int &realCount, CTracer::BoxSideNormals &turned, CTracer::BoxSideNormals &unturned)
{
	Vector axes[3];
	for (int i = 0; i < 3; ++i)
		axes[i] = Vector(placement[0][i], placement[1][i], placement[2][i]);
	static_assert(sizeof(axes) == sizeof(turned.m_Axes), "the axes are kept as they are");
	// The axes are told apart by their bits (as a byte compare would).
	const auto sameBits = [](const void *a, const void *b) {
		uint32 x[9], y[9];
		memcpy(x, a, sizeof(x));
		memcpy(y, b, sizeof(y));
		uint32 differ = 0;
		for (int i = 0; i < 9; ++i)
			differ |= x[i] ^ y[i];
		return differ == 0;
	};
	static const float identity[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
	CTracer::BoxSideNormals &normals = sameBits(axes, identity) ? unturned : turned;
	if (!normals.m_bValid || !sameBits(normals.m_Axes, axes))
	{
		ComputeBoxSideNormals(axes, normals);
		memcpy(normals.m_Axes, axes, sizeof(axes));
		for (int n = 0; n < CTracer::MAX_BOX_SIDES + 2; ++n)
		{
			for (int k = 0; k < 3; ++k)
				normals.m_Components[k][n] = n < normals.m_nCount ? normals.m_Normals[n][k] : 0.0f;
		}
		normals.m_bValid = true;
	}
	const Vector half = (maxs - mins) * 0.5f;
	Vector centre;
	TransformPoint3x4((mins + maxs) * 0.5f, placement, centre);
	// Each side's distance, four sides at a time with the scalar sums' own
	// order: the normal with the centre, then the absolute normal with each
	// axis times its half size.
	const __m128 signBits = _mm_set1_ps(-0.0f);
	const auto dot = [](__m128 x, __m128 y, __m128 z, const Vector &v) {
		return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(v.x)), _mm_mul_ps(y, _mm_set1_ps(v.y))),
			_mm_mul_ps(z, _mm_set1_ps(v.z)));
	};
	for (int n = 0; n < normals.m_nCount; n += 4)
	{
		const __m128 x = _mm_load_ps(&normals.m_Components[0][n]);
		const __m128 y = _mm_load_ps(&normals.m_Components[1][n]);
		const __m128 z = _mm_load_ps(&normals.m_Components[2][n]);
		__m128 dist = dot(x, y, z, centre);
		for (int j = 0; j < 3; ++j)
			dist = _mm_add_ps(dist, _mm_mul_ps(_mm_andnot_ps(signBits, dot(x, y, z, axes[j])), _mm_set1_ps(half[j])));
		WorldSideQuad &quad = quads[n / 4];
		_mm_store_ps(quad.m_Nx, x);
		_mm_store_ps(quad.m_Ny, y);
		_mm_store_ps(quad.m_Nz, z);
		_mm_store_ps(quad.m_Dist, dist);
	}
	realCount = normals.m_nRealCount;
	return normals.m_nCount;
}

// The partition's elements are the server's entities (IServerUnknown) or,
// for the client's tracer, the client's (IClientUnknown).
NO_DYNAMIC_TYPE_CHECK ICollideable *CollideableOf(IHandleEntity *entity, bool clientSide)
{
	if (!entity)
		return nullptr;
	if (clientSide)
		return static_cast<IClientUnknown *>(entity)->GetCollisionObject();
	return static_cast<IServerUnknown *>(entity)->GetCollisionObject();
}

// The hit entity of a trace result: the client's entity class stands in the
// result's entity pointer on the client's side.
NO_DYNAMIC_TYPE_CHECK CBaseEntity *EntityOf(IHandleEntity *entity, bool clientSide)
{
	if (!entity)
		return nullptr;
	if (clientSide)
		return reinterpret_cast<CBaseEntity *>(static_cast<IClientUnknown *>(entity)->GetEntityObject());
	return static_cast<IServerUnknown *>(entity)->GetEntityObject();
}

// A CTraceRay for a box swept from start to end (the server's box rule: a
// box of nearly no size is a line).
CTraceRay BoxRay(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs)
{
	CTraceRay ray;
	ray.m_Delta = end - start;
	ray.m_IsSwept = DotProduct(ray.m_Delta, ray.m_Delta) != 0.0f ? 1 : 0;
	ray.m_Extents = (maxs - mins) * 0.5f;
	ray.m_IsRay = DotProduct(ray.m_Extents, ray.m_Extents) < 1e-6f ? 1 : 0;
	const Vector centre = (mins + maxs) * 0.5f;
	ray.m_Start = start + centre;
	ray.m_StartOffset = -centre;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}

// Clips every solid element the partition finds along the ray.
class CTraceEntitiesEnum final : public IPartitionEnumerator
{
public:
	CTraceEntitiesEnum(CTracer *tracer, const CTraceRay &ray, uint32 mask, ITraceFilter *filter, CTraceResult *total)
		: m_pTracer(tracer), m_Ray(ray), m_nMask(mask), m_pFilter(filter), m_pTotal(total)
	{
	}

	NO_DYNAMIC_TYPE_CHECK IterationRetval_t EnumerateElement(IHandleEntity *entity) override
	{
		if (!entity || (m_pFilter && !m_pFilter->AcceptsEntity(entity, static_cast<int>(m_nMask))))
			return ITERATION_CONTINUE;
		CTraceResult part;
		m_pTracer->ClipRayToCollideable(m_Ray, m_nMask, CollideableOf(entity, m_pTracer->IsClientSide()), &part);
		MergeResult(*m_pTotal, part);
		return m_pTotal->m_bAllSolid ? ITERATION_STOP : ITERATION_CONTINUE;
	}

private:
	CTracer *m_pTracer;
	const CTraceRay &m_Ray;
	uint32 m_nMask;
	ITraceFilter *m_pFilter;
	CTraceResult *m_pTotal;
};

// Hands the partition's elements to an entity enumerator.
class CEntityEnumAdapter final : public IPartitionEnumerator
{
public:
	explicit CEntityEnumAdapter(IEntityEnumerator *enumerator) : m_pEnumerator(enumerator) {}

	NO_DYNAMIC_TYPE_CHECK IterationRetval_t EnumerateElement(IHandleEntity *entity) override
	{
		return m_pEnumerator->VisitEntity(entity) ? ITERATION_CONTINUE : ITERATION_STOP;
	}

private:
	IEntityEnumerator *m_pEnumerator;
};

// Adds the brush contents of solid brush-model entities at a point.
class CPointContentsEnum final : public IPartitionEnumerator
{
public:
	CPointContentsEnum(const CHostWorld *world, const Vector &point, bool clientSide)
		: m_pWorld(world), m_vecPoint(point), m_bClientSide(clientSide)
	{
	}

	NO_DYNAMIC_TYPE_CHECK IterationRetval_t EnumerateElement(IHandleEntity *entity) override
	{
		ICollideable *collideable = CollideableOf(entity, m_bClientSide);
		if (!collideable || !m_pWorld || collideable->SolidKind() != SOLID_BSP)
			return ITERATION_CONTINUE;
		const EngineModel *model = m_pWorld->GetModelByIndex(collideable->GetModelIndexForCollision());
		if (!model)
			return ITERATION_CONTINUE;
		const Matrix3x4 placement = collideable->CollisionToWorld();
		Vector local;
		InverseTransformPoint3x4(m_vecPoint, placement, local);
		const int contents = m_pWorld->PointContents(model->m_nBrushModel, local);
		if (contents)
		{
			m_nContents |= contents;
			m_pEntity = entity;
		}
		return ITERATION_CONTINUE;
	}

	int m_nContents = 0;
	IHandleEntity *m_pEntity = nullptr;

private:
	const CHostWorld *m_pWorld;
	Vector m_vecPoint;
	bool m_bClientSide;
};
} // namespace

CTracer::CTracer() = default;

NO_DYNAMIC_TYPE_CHECK CBaseEntity *CTracer::WorldEntity() const
{
	if (m_bClientSide)
	{
		IClientEntity *world = m_pClientEntities ? m_pClientEntities->GetClientEntityAt(0) : nullptr;
		return world ? EntityOf(world, true) : nullptr;
	}
	if (!m_pEdicts)
		return nullptr;
	const ServerEdict &edict = m_pEdicts[0];
	if (edict.IsFree() || !edict.m_pUnk)
		return nullptr;
	return edict.m_pUnk->GetEntityObject();
}

void CTracer::ClipToWorld(const CTraceRay &ray, uint32 contentsMask, CTraceResult *trace)
{
	if (!m_pWorld || !m_pWorld->IsFinished())
	{
		EmptyTraceResult(ray, trace);
		return;
	}
	WorldClipState state;
	m_pWorld->ClipRay(0, ToClipRay(ray), contentsMask, nullptr, state);
	FillFromState(ray, state, m_pWorld, trace);
	if (Touched(*trace))
		trace->m_pEnt = WorldEntity();
}

NO_DYNAMIC_TYPE_CHECK bool CTracer::TraceWorldPart(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
{
	++m_Stats[TRACE_STAT_TRACES];
	if (!trace)
		return false;
	if (!RayIsFinite(ray))
	{
		AllSolidAtStart(ray, trace);
		return false;
	}
	const int kind = filter ? filter->TraceKind() : TRACE_KIND_EVERYTHING;
	if (kind != TRACE_KIND_ENTITIES_ONLY)
		ClipToWorld(ray, contentsMask, trace);
	else
		EmptyTraceResult(ray, trace);
	return kind != TRACE_KIND_WORLD_ONLY && !trace->m_bAllSolid;
}

NO_DYNAMIC_TYPE_CHECK void CTracer::TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter,
	CTraceResult *trace)
{
	if (!TraceWorldPart(ray, contentsMask, filter, trace) || !m_pPartition)
		return;

	// Only elements the ray can reach before the world stops it: the query
	// runs over the shortened ray with its box grown by the distance epsilon,
	// where an entity's entry can lie.
	CTraceRay query = ray;
	query.m_Delta = ray.m_Delta * trace->m_flFraction;
	const float grow = CHostWorld::DIST_EPSILON + 0.01f;
	query.m_Extents = (ray.m_IsRay ? Vector(0.0f, 0.0f, 0.0f) : ray.m_Extents) + Vector(grow, grow, grow);
	query.m_IsRay = 0;
	CTraceEntitiesEnum enumerator(this, ray, contentsMask, filter, trace);
	m_pPartition->EnumerateElementsAlongRay(SolidList(), query, false, &enumerator);
}

NO_DYNAMIC_TYPE_CHECK void CTracer::TraceRayAgainstEntityList(const CTraceRay &ray, IHandleEntity *const *entities,
	int count, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
{
	if (!TraceWorldPart(ray, contentsMask, filter, trace))
		return;
	CTraceEntitiesEnum enumerator(this, ray, contentsMask, filter, trace);
	for (int i = 0; i < count; ++i)
	{
		if (enumerator.EnumerateElement(entities[i]) == ITERATION_STOP)
			return;
	}
}

NO_DYNAMIC_TYPE_CHECK void CTracer::ClipRayToCollideable(const CTraceRay &ray, uint32 contentsMask,
	ICollideable *collideable, CTraceResult *trace)
{
	if (!trace)
		return;
	if (!RayIsFinite(ray))
	{
		AllSolidAtStart(ray, trace);
		return;
	}
	EmptyTraceResult(ray, trace);
	if (!collideable)
		return;
	const SolidType_t solid = collideable->SolidKind();
	if (solid == SOLID_NONE)
		return;
	CBaseEntity *owner = EntityOf(collideable->GetOwnerHandle(), m_bClientSide);

	if (contentsMask & CONTENTS_HITBOX)
	{
		CTraceResult test;
		EmptyTraceResult(ray, &test);
		if (collideable->TestRayAgainstHitboxes(ray, contentsMask, test))
		{
			if (Touched(test))
			{
				*trace = test;
				trace->m_pEnt = owner;
			}
			return;
		}
	}
	const int flags = collideable->SolidFlagBits();
	const bool custom =
		solid == SOLID_CUSTOM || (ray.m_IsRay ? (flags & FSOLID_CUSTOMRAYTEST) : (flags & FSOLID_CUSTOMBOXTEST)) != 0;
	if (custom)
	{
		CTraceResult test;
		EmptyTraceResult(ray, &test);
		if (!collideable->TestRay(ray, contentsMask, test))
			return;
		if (Touched(test))
		{
			*trace = test;
			trace->m_pEnt = owner;
			return;
		}
		if (solid == SOLID_CUSTOM)
			return;
	}

	// The transform is copied: the collideable may hand out scratch storage.
	const Matrix3x4 placement = collideable->CollisionToWorld();
	WorldClipState state;
	const WorldClipRay clipRay = ToClipRay(ray);
	const EngineModel *model =
		solid == SOLID_BSP && m_pWorld ? m_pWorld->GetModelByIndex(collideable->GetModelIndexForCollision()) : nullptr;
	if (model)
	{
		WorldClipRay local = clipRay;
		InverseTransformPoint3x4(clipRay.m_vecStart, placement, local.m_vecStart);
		InverseRotateVector3x4(clipRay.m_vecDelta, placement, local.m_vecDelta);
		m_pWorld->ClipRay(model->m_nBrushModel, local, contentsMask, &placement, state);
		FillFromState(ray, state, m_pWorld, trace);
	}
	else
	{
		WorldSideQuad quads[(kMaxBoxSides + 3) / 4];
		int realCount = 0;
		const int count = BuildBoxSides(placement, collideable->BoxMins(), collideable->BoxMaxs(), quads, realCount,
			m_TurnedBoxSides, m_UnturnedBoxSides);
		CHostWorld::ClipConvex(clipRay, quads, nullptr, realCount, count - realCount, CONTENTS_SOLID, nullptr, state);
		FillFromState(ray, state, nullptr, trace);
	}
	if (Touched(*trace))
		trace->m_pEnt = owner;
}

NO_DYNAMIC_TYPE_CHECK void CTracer::ClipRayToEntity(const CTraceRay &ray, uint32 contentsMask, IHandleEntity *entity,
	CTraceResult *trace)
{
	++m_Stats[TRACE_STAT_TRACES];
	if (!trace)
		return;
	ClipRayToCollideable(ray, contentsMask, CollideableOf(entity, m_bClientSide), trace);
}

NO_DYNAMIC_TYPE_CHECK void CTracer::SweepCollideable(ICollideable *collideable, const Vector &start, const Vector &end,
	const QAngle &angles, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
{
	if (!trace)
		return;
	Vector mins(0.0f, 0.0f, 0.0f), maxs(0.0f, 0.0f, 0.0f);
	if (collideable)
	{
		mins = collideable->BoxMins();
		maxs = collideable->BoxMaxs();
		if (angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f)
		{
			// A turned box is swept as the world box around it.
			Matrix3x4 rotation;
			AnglesToMatrix3x4(angles, rotation);
			RotateBoxByMatrix3x4(rotation, mins, maxs, mins, maxs);
		}
	}
	TraceRay(BoxRay(start, end, mins, maxs), contentsMask, filter, trace);
}

NO_DYNAMIC_TYPE_CHECK int CTracer::GetPointContents(const Vector &point, IHandleEntity **entity)
{
	++m_Stats[TRACE_STAT_POINT_CONTENTS];
	if (entity)
		*entity = nullptr;
	if (!IsFinite(point))
		return 0;
	int contents = m_pWorld ? m_pWorld->PointContents(0, point) : 0;
	if (m_pPartition && m_pWorld)
	{
		CPointContentsEnum enumerator(m_pWorld, point, m_bClientSide);
		m_pPartition->EnumerateElementsInBox(SolidList(), point, point, false, &enumerator);
		contents |= enumerator.m_nContents;
		if (entity)
			*entity = enumerator.m_pEntity;
	}
	return contents;
}

NO_DYNAMIC_TYPE_CHECK int CTracer::GetPointContentsOfCollideable(ICollideable *collideable, const Vector &point)
{
	++m_Stats[TRACE_STAT_POINT_CONTENTS];
	if (!collideable || !m_pWorld || !IsFinite(point))
		return 0;
	const EngineModel *model = m_pWorld->GetModelByIndex(collideable->GetModelIndexForCollision());
	if (!model || model->m_nType != MODEL_TYPE_BRUSH)
		return 0;
	const Matrix3x4 placement = collideable->CollisionToWorld();
	Vector local;
	InverseTransformPoint3x4(point, placement, local);
	return m_pWorld->PointContents(model->m_nBrushModel, local);
}

NO_DYNAMIC_TYPE_CHECK void CTracer::EnumerateEntities(const CTraceRay &ray, bool triggers, IEntityEnumerator *enumerator)
{
	++m_Stats[TRACE_STAT_ENUMERATIONS];
	if (!m_pPartition || !enumerator || !RayIsFinite(ray))
		return;
	CEntityEnumAdapter adapter(enumerator);
	m_pPartition->EnumerateElementsAlongRay(
		triggers ? TriggerList() : SolidList(), ray, false, &adapter);
}

int CTracer::GetStatByIndex(int index, bool clear)
{
	if (index < 0 || index >= 3)
		return 0;
	const int value = m_Stats[index];
	if (clear)
		m_Stats[index] = 0;
	return value;
}
