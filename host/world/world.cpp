// The loaded world: brushes with their corners and bevels, brush models with
// their hierarchies, clips, point contents and visibility.
#include "host/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <emmintrin.h>

#include "engine/imodelinfo.h"
#include "host/core/texttokens.h"

namespace
{
// Tolerance (units) of the corner tests: a corner lies on a side when its
// distance to the side's plane is below it.
constexpr double kCornerTolerance = 0.01;
// Half size of the box that closes every region while its corners are
// found; a corner on it means the sides enclose no bounded region.
constexpr double kLimit = 4.0 * CHostWorld::MAX_COORD;
// Normals closer than this (dot product) are the same direction.
constexpr double kSameNormal = 0.99999;
// Extra room around the hierarchy's boxes, against rounding.
constexpr float kNodeSlack = 0.01f;

struct DPlane
{
	double n[3];
	double d;
};

struct DPoint
{
	double v[3];
};

double Dot3(const double *a, const double *b)
{
	return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross3(const double *a, const double *b, double *out)
{
	out[0] = a[1] * b[2] - a[2] * b[1];
	out[1] = a[2] * b[0] - a[0] * b[2];
	out[2] = a[0] * b[1] - a[1] * b[0];
}

double Length3(const double *a)
{
	return std::sqrt(Dot3(a, a));
}

// The corners of the region n . x <= d + offset of the planes (the limit box
// closing it), without duplicates.
void FindCorners(const std::vector<DPlane> &planes, double offset, std::vector<DPoint> &corners)
{
	std::vector<DPlane> all = planes;
	for (int axis = 0; axis < 3; ++axis)
	{
		for (int sign = -1; sign <= 1; sign += 2)
		{
			DPlane limit = {{0.0, 0.0, 0.0}, kLimit};
			limit.n[axis] = sign;
			all.push_back(limit);
		}
	}
	const size_t count = all.size();
	corners.clear();
	for (size_t i = 0; i < count; ++i)
	{
		for (size_t j = i + 1; j < count; ++j)
		{
			double jk[3], ki[3], ij[3];
			Cross3(all[i].n, all[j].n, ij);
			for (size_t k = j + 1; k < count; ++k)
			{
				Cross3(all[j].n, all[k].n, jk);
				const double det = Dot3(all[i].n, jk);
				if (std::fabs(det) < 1e-9)
					continue;
				Cross3(all[k].n, all[i].n, ki);
				const double di = all[i].d + (i < planes.size() ? offset : 0.0);
				const double dj = all[j].d + (j < planes.size() ? offset : 0.0);
				const double dk = all[k].d + (k < planes.size() ? offset : 0.0);
				DPoint p;
				for (int a = 0; a < 3; ++a)
					p.v[a] = (di * jk[a] + dj * ki[a] + dk * ij[a]) / det;
				bool inside = true;
				for (size_t m = 0; m < count && inside; ++m)
				{
					const double dm = all[m].d + (m < planes.size() ? offset : 0.0);
					if (Dot3(all[m].n, p.v) > dm + kCornerTolerance)
						inside = false;
				}
				if (!inside)
					continue;
				bool duplicate = false;
				for (const DPoint &q : corners)
				{
					if (std::fabs(q.v[0] - p.v[0]) < 1e-3 && std::fabs(q.v[1] - p.v[1]) < 1e-3 &&
						std::fabs(q.v[2] - p.v[2]) < 1e-3)
					{
						duplicate = true;
						break;
					}
				}
				if (!duplicate)
					corners.push_back(p);
			}
		}
	}
}

bool OnLimit(const DPoint &p)
{
	for (int a = 0; a < 3; ++a)
	{
		if (std::fabs(p.v[a]) >= kLimit - 1.0)
			return true;
	}
	return false;
}

double Support(const double *n, const std::vector<DPoint> &corners)
{
	double best = -1e300;
	for (const DPoint &p : corners)
		best = std::max(best, Dot3(n, p.v));
	return best;
}

inline __m128 AbsLanes(__m128 x)
{
	return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

inline __m128 Dot3Lanes(__m128 x, __m128 y, __m128 z, const __m128 (&v)[3])
{
	return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, v[0]), _mm_mul_ps(y, v[1])), _mm_mul_ps(z, v[2]));
}

// A ray's values in four equal lanes, for the tests that take four boxes or
// four sides at once. Each lane computes exactly what the scalar expression
// of the same operations in the same order would (no fused or reordered
// arithmetic; min and max in the operand order that keeps the scalar
// comparisons' answers, NaN included).
struct RayLanes
{
	__m128 m_Start[3];
	__m128 m_End[3];
	__m128 m_Delta[3];
	__m128 m_InvDelta[3];
	__m128 m_Grow[3];
	__m128 m_Extents[3];
	__m128 m_Rotation[3][3]; // the placement's rotation, when there is one
	bool m_bDeltaZero[3];
	bool m_bIsRay;
	const Matrix3x4 *m_pToWorld;

	RayLanes(const WorldClipRay &ray, const Matrix3x4 *toWorld) : m_bIsRay(ray.m_bIsRay), m_pToWorld(toWorld)
	{
		for (int a = 0; a < 3; ++a)
		{
			m_Start[a] = Broadcast(ray.m_vecStart[a]);
			m_Delta[a] = Broadcast(ray.m_vecDelta[a]);
			m_End[a] = _mm_add_ps(m_Start[a], m_Delta[a]);
			m_Extents[a] = Broadcast(ray.m_vecExtents[a]);
			m_bDeltaZero[a] = _mm_cvtss_f32(m_Delta[a]) == 0.0f;
			if (toWorld)
			{
				for (int k = 0; k < 3; ++k)
					m_Rotation[a][k] = _mm_set1_ps((*toWorld)[a][k]);
			}
		}
	}
	// What the hierarchy's box tests need besides: the reciprocal of the
	// motion (0 for no motion along an axis), and how far the boxes grow:
	// by the slack, and for a swept box by its half sizes along the model's
	// axes (the sum over the world axes w of |toWorld[w][a]| * extent[w]).
	void SetBoxTests()
	{
		__m128 size = _mm_setzero_ps();
		if (!m_bIsRay)
		{
			for (int w = 0; w < 3; ++w)
			{
				__m128 along;
				if (m_pToWorld)
					along = AbsLanes(_mm_setr_ps((*m_pToWorld)[w][0], (*m_pToWorld)[w][1], (*m_pToWorld)[w][2], 0.0f));
				else
					along = _mm_setr_ps(w == 0 ? 1.0f : 0.0f, w == 1 ? 1.0f : 0.0f, w == 2 ? 1.0f : 0.0f, 0.0f);
				size = _mm_add_ps(size, _mm_mul_ps(along, m_Extents[w]));
			}
		}
		const __m128 grow = _mm_add_ps(_mm_set1_ps(kNodeSlack), size);
		m_Grow[0] = _mm_shuffle_ps(grow, grow, _MM_SHUFFLE(0, 0, 0, 0));
		m_Grow[1] = _mm_shuffle_ps(grow, grow, _MM_SHUFFLE(1, 1, 1, 1));
		m_Grow[2] = _mm_shuffle_ps(grow, grow, _MM_SHUFFLE(2, 2, 2, 2));
		for (int a = 0; a < 3; ++a)
			m_InvDelta[a] = _mm_set1_ps(m_bDeltaZero[a] ? 0.0f : 1.0f / _mm_cvtss_f32(m_Delta[a]));
	}

	// One value of the ray in every lane, read by itself: the caller has
	// just stored the ray, and the wider read compilers like to merge such
	// reads into would span two of its stores and wait until both reach
	// the cache.
	static __m128 Broadcast(const float &value) { return _mm_set1_ps(*static_cast<const volatile float *>(&value)); }
};

// Lanes whose contents share a bit with the mask, as lane bits.
inline int ContentsLanes(const int32 (&contents)[4], uint32 mask)
{
	const __m128i bits = _mm_and_si128(
		_mm_load_si128(reinterpret_cast<const __m128i *>(contents)), _mm_set1_epi32(static_cast<int>(mask)));
	return ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_setzero_si128()))) & 0xF;
}

// Which of four boxes (each grown by the ray's grow) the segment start +
// t * delta (t in [0, 1]) meets, as lane bits, and where it first meets
// each. Per axis: a zero delta component needs the start inside the slab;
// otherwise the slab's entry and exit narrow [0, 1], and an empty range is a
// miss (the range only narrows, so testing it once after the three axes
// answers as testing it after each).
inline int SegmentHitsBoxes(const RayLanes &ray, const float (&mins)[3][4], const float (&maxs)[3][4], __m128 &entry)
{
	__m128 t0 = _mm_setzero_ps();
	__m128 t1 = _mm_set1_ps(1.0f);
	__m128 missed = _mm_setzero_ps();
	for (int axis = 0; axis < 3; ++axis)
	{
		const __m128 lo = _mm_sub_ps(_mm_load_ps(mins[axis]), ray.m_Grow[axis]);
		const __m128 hi = _mm_add_ps(_mm_load_ps(maxs[axis]), ray.m_Grow[axis]);
		const __m128 start = ray.m_Start[axis];
		if (ray.m_bDeltaZero[axis])
		{
			missed = _mm_or_ps(missed, _mm_or_ps(_mm_cmplt_ps(start, lo), _mm_cmpgt_ps(start, hi)));
			continue;
		}
		const __m128 a = _mm_mul_ps(_mm_sub_ps(lo, start), ray.m_InvDelta[axis]);
		const __m128 b = _mm_mul_ps(_mm_sub_ps(hi, start), ray.m_InvDelta[axis]);
		// near = a > b ? b : a, far = a > b ? a : b; then t0 grows to near
		// when near > t0, t1 shrinks to far when far < t1.
		t0 = _mm_max_ps(_mm_min_ps(b, a), t0);
		t1 = _mm_min_ps(_mm_max_ps(a, b), t1);
	}
	entry = t0;
	return ~_mm_movemask_ps(_mm_or_ps(missed, _mm_cmpgt_ps(t0, t1))) & 0xF;
}

// The ray clipped against one convex set of sides (CHostWorld::ClipConvex),
// four sides at a time: each side's distances at the start and the end and
// what they say of it are worked out in lanes, and what depends on the
// order of the sides (the entering side kept on a tie is the first) runs
// over the lanes in side order as the scalar rules do.
void ClipConvexLanes(const RayLanes &ray, const WorldSideQuad *quads, const WorldBrushSide *sides, int realCount,
	int bevelCount, int32 contents, WorldClipState &state)
{
	const int count = ray.m_bIsRay ? realCount : realCount + bevelCount;
	const Matrix3x4 *toWorld = ray.m_pToWorld;
	float enter = -1.0f;
	float leave = 1.0f;
	float exit = 1.0f;
	int enterSide = -1;
	int startOut = 0;
	int endOut = 0;
	const __m128 zero = _mm_setzero_ps();
	const __m128 onSideEpsilon = _mm_set1_ps(CHostWorld::ON_SIDE_EPSILON);
	const __m128 distEpsilon = _mm_set1_ps(CHostWorld::DIST_EPSILON);
	const RayLanes *lanesOf = &ray;
	for (int first = 0; first < count; first += 4)
	{
		// The ray's lanes are read where they are used: held in registers
		// across the loop they would outnumber them, and be copied to the
		// stack on every call for the one or two groups most brushes have.
		__asm__("" : "+r"(lanesOf));
		const RayLanes &r = *lanesOf;
		const WorldSideQuad &quad = quads[first / 4];
		const __m128 nx = _mm_load_ps(quad.m_Nx);
		const __m128 ny = _mm_load_ps(quad.m_Ny);
		const __m128 nz = _mm_load_ps(quad.m_Nz);
		__m128 dist = _mm_load_ps(quad.m_Dist);
		if (!r.m_bIsRay)
		{
			// The box's expansion along the side's normal in world space.
			__m128 wx = nx, wy = ny, wz = nz;
			if (toWorld)
			{
				wx = Dot3Lanes(nx, ny, nz, r.m_Rotation[0]);
				wy = Dot3Lanes(nx, ny, nz, r.m_Rotation[1]);
				wz = Dot3Lanes(nx, ny, nz, r.m_Rotation[2]);
			}
			dist = _mm_add_ps(dist, _mm_add_ps(_mm_add_ps(_mm_mul_ps(AbsLanes(wx), r.m_Extents[0]),
												   _mm_mul_ps(AbsLanes(wy), r.m_Extents[1])),
										_mm_mul_ps(AbsLanes(wz), r.m_Extents[2])));
		}
		const __m128 d1 = _mm_sub_ps(Dot3Lanes(nx, ny, nz, r.m_Start), dist);
		const __m128 d2 = _mm_sub_ps(Dot3Lanes(nx, ny, nz, r.m_End), dist);
		const int lanes = count - first >= 4 ? 0xF : (1 << (count - first)) - 1;
		// A start on the side's plane (within rounding) that moves off the
		// plane is outside the brush: into the brush it enters at once (a
		// line dropped from a floor's top face stops on it), away from it the
		// brush is missed. Only a ray that stays on the plane starts inside.
		const __m128 onSide = _mm_and_ps(_mm_cmple_ps(AbsLanes(d1), onSideEpsilon), _mm_cmpneq_ps(d2, d1));
		const __m128 out = _mm_or_ps(_mm_cmpgt_ps(d1, zero), onSide);
		const int outLanes = _mm_movemask_ps(out) & lanes;
		endOut |= _mm_movemask_ps(_mm_cmpgt_ps(d2, zero)) & lanes;
		startOut |= outLanes;
		const __m128 staysOut = _mm_or_ps(_mm_cmpge_ps(d2, distEpsilon), _mm_cmpge_ps(d2, d1));
		if (_mm_movemask_ps(_mm_and_ps(out, staysOut)) & lanes)
			return;
		// The sides that limit the ray: those it starts in front of, and
		// those it starts behind but does not end behind.
		const int limiting = (outLanes | ~_mm_movemask_ps(_mm_cmple_ps(d2, zero))) & lanes;
		if (!limiting)
			continue;
		const int entering = limiting & _mm_movemask_ps(_mm_cmpgt_ps(d1, d2));
		alignas(16) float start[4], end[4];
		_mm_store_ps(start, d1);
		_mm_store_ps(end, d2);
		for (int bits = entering; bits; bits &= bits - 1)
		{
			const int lane = __builtin_ctz(static_cast<unsigned>(bits));
			const float f = (start[lane] - CHostWorld::DIST_EPSILON) / (start[lane] - end[lane]);
			if (f > enter)
			{
				enter = f;
				enterSide = first + lane;
			}
		}
		for (int bits = limiting & ~entering; bits; bits &= bits - 1)
		{
			const int lane = __builtin_ctz(static_cast<unsigned>(bits));
			const float f = (start[lane] + CHostWorld::DIST_EPSILON) / (start[lane] - end[lane]);
			if (f < leave)
				leave = f;
			const float t = start[lane] / (start[lane] - end[lane]);
			if (t < exit)
				exit = t;
		}
	}

	if (!startOut)
	{
		state.m_bStartSolid = true;
		state.m_nStartContents |= contents;
		if (!endOut)
		{
			state.m_bAllSolid = true;
			state.m_flFraction = 0.0f;
		}
		else if (exit > state.m_flFractionLeftSolid)
			state.m_flFractionLeftSolid = exit;
		return;
	}
	if (enterSide < 0 || !(enter < leave))
		return;
	if (enter < 0.0f)
		enter = 0.0f;
	if (!(enter < state.m_flFraction))
		return;
	state.m_flFraction = enter;
	state.m_bHit = true;
	state.m_nHitContents = contents;
	const WorldSideQuad &quad = quads[enterSide / 4];
	const int lane = enterSide % 4;
	// The normal is copied whole (from the side record, or x and y at once
	// from the lanes): its readers copy it as a pair and a single, and a
	// pair read across two separate stores would wait for them.
	Vector normal;
	if (sides)
	{
		state.m_nHitSurface = sides[enterSide].m_nSurface;
		normal = sides[enterSide].m_vecNormal;
	}
	else
	{
		state.m_nHitSurface = -1;
		const __m128 xy = _mm_unpacklo_ps(_mm_load_ss(&quad.m_Nx[lane]), _mm_load_ss(&quad.m_Ny[lane]));
		_mm_storel_pi(reinterpret_cast<__m64 *>(&normal.x), xy);
		normal.z = quad.m_Nz[lane];
	}
	if (toWorld)
	{
		RotateVector3x4(normal, *toWorld, state.m_vecHitNormal);
		Vector origin;
		Matrix3x4ColumnToVector(*toWorld, 3, origin);
		state.m_flHitDist = quad.m_Dist[lane] + DotProduct(state.m_vecHitNormal, origin);
	}
	else
	{
		state.m_vecHitNormal = normal;
		state.m_flHitDist = quad.m_Dist[lane];
	}
}

void PlaneFromSide(const Vector &normal, float dist, Plane &plane)
{
	plane.normal = normal;
	plane.dist = dist;
	if (normal.x == 1.0f || normal.x == -1.0f)
		plane.type = 0;
	else if (normal.y == 1.0f || normal.y == -1.0f)
		plane.type = 1;
	else if (normal.z == 1.0f || normal.z == -1.0f)
		plane.type = 2;
	else
	{
		const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
		plane.type = static_cast<uint8>(ax >= ay && ax >= az ? 3 : (ay >= az ? 4 : 5));
	}
	PlaneSignBits(plane);
	plane.pad[0] = plane.pad[1] = 0;
}

// Tolerance (units) of the side polygon cuts.
constexpr float kPolygonEpsilon = 0.01f;

// Cuts the convex polygon by the plane n . x <= d (keeps what is behind it).
void ClipSidePolygon(std::vector<Vector> &points, const Vector &normal, float dist)
{
	std::vector<Vector> kept;
	const size_t count = points.size();
	for (size_t i = 0; i < count; ++i)
	{
		const Vector &a = points[i];
		const Vector &b = points[(i + 1) % count];
		const float da = DotProduct(normal, a) - dist;
		const float db = DotProduct(normal, b) - dist;
		if (da <= kPolygonEpsilon)
			kept.push_back(a);
		if ((da < -kPolygonEpsilon && db > kPolygonEpsilon) || (da > kPolygonEpsilon && db < -kPolygonEpsilon))
			kept.push_back(a + (b - a) * (da / (da - db)));
	}
	points.swap(kept);
}

} // namespace

std::vector<Vector> CHostWorld::GetSidePolygon(const WorldBrush &brush, int sideIndex) const
{
	// A large square on the side's plane, cut by the brush's other real sides.
	const WorldBrushSide &side = GetSide(sideIndex);
	const Vector &n = side.m_vecNormal;
	// Two axes in the plane.
	const Vector helper = std::fabs(n.z) < 0.9f ? Vector(0.0f, 0.0f, 1.0f) : Vector(1.0f, 0.0f, 0.0f);
	Vector u, v;
	VectorCrossProduct(helper, n, u);
	u = u * (1.0f / std::sqrt(DotProduct(u, u)));
	VectorCrossProduct(n, u, v);
	const float size = MAX_COORD * 2.0f;
	const Vector centre = n * side.m_flDist;
	std::vector<Vector> points = {centre - u * size - v * size, centre - u * size + v * size,
		centre + u * size + v * size, centre + u * size - v * size};
	for (int other = 0; other < brush.m_nSideCount && points.size() >= 3; ++other)
	{
		const int otherIndex = brush.m_nFirstSide + other;
		if (otherIndex == sideIndex)
			continue;
		const WorldBrushSide &cut = GetSide(otherIndex);
		ClipSidePolygon(points, cut.m_vecNormal, cut.m_flDist);
	}
	return points;
}

void WorldPlaneFromSide(const Vector &normal, float dist, Plane &plane)
{
	PlaneFromSide(normal, dist, plane);
}

bool CHostWorld::AddGameLump(uint32 id, int version, const std::string &file, const char **reason)
{
	if (FindGameLump(id))
	{
		*reason = "the map already has a lump of that identifier";
		return false;
	}
	if (static_cast<int>(m_GameLumps.size()) >= MAX_GAME_LUMPS)
	{
		*reason = "too many game lumps";
		return false;
	}
	m_GameLumps.push_back(GameLump{id, version, file});
	return true;
}

const CHostWorld::GameLump *CHostWorld::FindGameLump(uint32 id) const
{
	for (const GameLump &lump : m_GameLumps)
	{
		if (lump.m_nId == id)
			return &lump;
	}
	return nullptr;
}

CHostWorld::CHostWorld()
{
	Reset("");
}

void CHostWorld::Reset(const char *mapName)
{
	++m_nGeneration;
	m_MapName = mapName ? mapName : "";
	m_EntityText.clear();
	m_GameLumps.clear();
	m_Surfaces.clear();
	m_Sides.clear();
	m_SideQuads.clear();
	m_BrushFirstQuad.clear();
	m_Brushes.clear();
	m_Models.clear();
	m_Models.resize(1);
	m_Models[0].m_bDefined = true;
	m_Nodes.clear();
	m_Cells.clear();
	m_CellVisibility.clear();
	m_nVisibilityRowBytes = 0;
	m_Visibility.clear();
	m_Portals.clear();
	m_PortalBoxes.clear();
	m_AreaParent.clear();
	m_bFinished = false;
}

int CHostWorld::AddSurface(const char *name, const char *propName, uint16 flags)
{
	for (size_t i = 0; i < m_Surfaces.size(); ++i)
	{
		const WorldSurface &surface = m_Surfaces[i];
		if (surface.m_Name == name && surface.m_PropName == propName && surface.m_nFlags == flags)
			return static_cast<int>(i);
	}
	if (static_cast<int>(m_Surfaces.size()) >= MAX_SURFACES)
		return -1;
	WorldSurface surface;
	surface.m_Name = name;
	surface.m_PropName = propName;
	surface.m_nFlags = flags;
	// Surface-property indices follow the order in which the map first names
	// each property; 0 is "default" (also when the map never names it).
	int16 index = -1;
	for (const WorldSurface &other : m_Surfaces)
	{
		if (strcasecmp(other.m_PropName.c_str(), propName) == 0)
		{
			index = other.m_nSurfaceProps;
			break;
		}
	}
	if (index < 0)
	{
		if (strcasecmp(propName, "default") == 0)
			index = 0;
		else
		{
			int16 highest = 0;
			for (const WorldSurface &other : m_Surfaces)
				highest = std::max(highest, other.m_nSurfaceProps);
			index = static_cast<int16>(highest + 1);
		}
	}
	surface.m_nSurfaceProps = index;
	m_Surfaces.push_back(std::move(surface));
	return static_cast<int>(m_Surfaces.size()) - 1;
}

bool CHostWorld::AddBrushModel(int brushModel, const char **reason)
{
	if (brushModel < 1 || brushModel >= MAX_BRUSH_MODELS)
	{
		*reason = "brush model number out of range";
		return false;
	}
	if (HasBrushModel(brushModel))
	{
		*reason = "brush model defined twice";
		return false;
	}
	if (static_cast<int>(m_Models.size()) <= brushModel)
		m_Models.resize(static_cast<size_t>(brushModel) + 1);
	m_Models[static_cast<size_t>(brushModel)].m_bDefined = true;
	return true;
}

bool CHostWorld::HasBrushModel(int brushModel) const
{
	return brushModel >= 0 && brushModel < static_cast<int>(m_Models.size()) &&
		   m_Models[static_cast<size_t>(brushModel)].m_bDefined;
}

bool CHostWorld::AddBrush(int brushModel, const WorldBrushPlane *planes, int count, int32 contents, const char **reason)
{
	if (m_bFinished || !HasBrushModel(brushModel))
	{
		*reason = "no such brush model";
		return false;
	}
	if (static_cast<int>(m_Brushes.size()) >= MAX_BRUSHES)
	{
		*reason = "too many brushes";
		return false;
	}
	if (count < 4 || count > MAX_BRUSH_PLANES)
	{
		*reason = "a brush needs 4 to 32 sides";
		return false;
	}
	if (contents == 0)
	{
		*reason = "a brush needs contents";
		return false;
	}

	// Unit normals; sides given twice are kept once.
	std::vector<DPlane> dplanes;
	std::vector<int32> surfaces;
	for (int i = 0; i < count; ++i)
	{
		const Vector &n = planes[i].m_vecNormal;
		DPlane p = {{n.x, n.y, n.z}, planes[i].m_flDist};
		const double length = Length3(p.n);
		if (!std::isfinite(length) || !std::isfinite(p.d) || length < 1e-6)
		{
			*reason = "a side has no normal";
			return false;
		}
		for (double &c : p.n)
			c /= length;
		p.d /= length;
		if (std::fabs(p.d) > 2.0 * MAX_COORD)
		{
			*reason = "a side lies outside the map limits";
			return false;
		}
		bool duplicate = false;
		for (const DPlane &q : dplanes)
		{
			if (Dot3(p.n, q.n) > kSameNormal && std::fabs(p.d - q.d) < kCornerTolerance)
				duplicate = true;
		}
		if (duplicate)
			continue;
		dplanes.push_back(p);
		surfaces.push_back(planes[i].m_nSurface);
	}

	std::vector<DPoint> corners;
	FindCorners(dplanes, 0.0, corners);
	if (corners.empty())
	{
		*reason = "its sides enclose nothing";
		return false;
	}
	for (const DPoint &p : corners)
	{
		if (OnLimit(p))
		{
			*reason = "its sides enclose no bounded region";
			return false;
		}
	}

	// Sides no corner lies on are dropped; every kept side must have a
	// corner behind it, or the region has no volume.
	std::vector<DPlane> kept;
	std::vector<int32> keptSurfaces;
	for (size_t i = 0; i < dplanes.size(); ++i)
	{
		bool touches = false;
		double deepest = 0.0;
		for (const DPoint &p : corners)
		{
			const double d = dplanes[i].d - Dot3(dplanes[i].n, p.v);
			if (std::fabs(d) <= kCornerTolerance)
				touches = true;
			deepest = std::max(deepest, d);
		}
		if (deepest < kCornerTolerance)
		{
			*reason = "its sides enclose no volume";
			return false;
		}
		if (touches)
		{
			kept.push_back(dplanes[i]);
			keptSurfaces.push_back(surfaces[i]);
		}
	}

	WorldBrush brush;
	brush.m_nFirstSide = static_cast<int32>(m_Sides.size());
	brush.m_nSideCount = static_cast<int32>(kept.size());
	brush.m_nContents = contents;
	double mins[3] = {1e300, 1e300, 1e300}, maxs[3] = {-1e300, -1e300, -1e300};
	for (const DPoint &p : corners)
	{
		for (int a = 0; a < 3; ++a)
		{
			mins[a] = std::min(mins[a], p.v[a]);
			maxs[a] = std::max(maxs[a], p.v[a]);
		}
	}
	for (int a = 0; a < 3; ++a)
	{
		if (mins[a] < -MAX_COORD || maxs[a] > MAX_COORD)
		{
			*reason = "it lies outside the map limits";
			return false;
		}
		brush.m_vecMins[a] = static_cast<float>(mins[a]);
		brush.m_vecMaxs[a] = static_cast<float>(maxs[a]);
	}

	// Where a line clip can report an entry: the region with every side moved
	// out by the distance epsilon (at sharp corners it reaches further than
	// the bounds grown by the epsilon).
	std::vector<DPoint> grown;
	FindCorners(kept, DIST_EPSILON, grown);
	for (int a = 0; a < 3; ++a)
	{
		brush.m_vecClipMins[a] = brush.m_vecMins[a] - DIST_EPSILON;
		brush.m_vecClipMaxs[a] = brush.m_vecMaxs[a] + DIST_EPSILON;
	}
	for (const DPoint &p : grown)
	{
		for (int a = 0; a < 3; ++a)
		{
			brush.m_vecClipMins[a] = std::min(brush.m_vecClipMins[a], static_cast<float>(p.v[a]));
			brush.m_vecClipMaxs[a] = std::max(brush.m_vecClipMaxs[a], static_cast<float>(p.v[a]));
		}
	}

	// The sides a corner lies on, per corner.
	std::vector<uint64> onSides(corners.size(), 0);
	for (size_t c = 0; c < corners.size(); ++c)
	{
		for (size_t i = 0; i < kept.size(); ++i)
		{
			if (std::fabs(Dot3(kept[i].n, corners[c].v) - kept[i].d) <= kCornerTolerance)
				onSides[c] |= 1ull << i;
		}
	}

	std::vector<DPlane> all = kept;
	std::vector<int32> allSurfaces = keptSurfaces;
	auto addBevel = [&](const double *normal) {
		for (const DPlane &q : all)
		{
			if (Dot3(normal, q.n) > kSameNormal)
				return;
		}
		DPlane bevel = {{normal[0], normal[1], normal[2]}, Support(normal, corners)};
		size_t nearest = 0;
		double best = -2.0;
		for (size_t i = 0; i < kept.size(); ++i)
		{
			const double dot = Dot3(normal, kept[i].n);
			if (dot > best)
			{
				best = dot;
				nearest = i;
			}
		}
		all.push_back(bevel);
		allSurfaces.push_back(keptSurfaces[nearest]);
	};
	for (int axis = 0; axis < 3; ++axis)
	{
		for (int sign = -1; sign <= 1; sign += 2)
		{
			double normal[3] = {0.0, 0.0, 0.0};
			normal[axis] = sign;
			addBevel(normal);
		}
	}
	for (size_t i = 0; i < kept.size(); ++i)
	{
		for (size_t j = i + 1; j < kept.size(); ++j)
		{
			const uint64 both = (1ull << i) | (1ull << j);
			int shared = 0;
			for (uint64 mask : onSides)
			{
				if ((mask & both) == both)
					++shared;
			}
			if (shared < 2)
				continue;
			double edge[3];
			Cross3(kept[i].n, kept[j].n, edge);
			const double edgeLength = Length3(edge);
			if (edgeLength < 1e-6)
				continue;
			for (double &c : edge)
				c /= edgeLength;
			for (int axis = 0; axis < 3; ++axis)
			{
				double unit[3] = {0.0, 0.0, 0.0};
				unit[axis] = 1.0;
				double normal[3];
				Cross3(edge, unit, normal);
				const double length = Length3(normal);
				if (length < 1e-3)
					continue;
				for (double &c : normal)
					c /= length;
				addBevel(normal);
				for (double &c : normal)
					c = -c;
				addBevel(normal);
			}
		}
	}

	brush.m_nBevelCount = static_cast<int32>(all.size() - kept.size());
	m_BrushFirstQuad.push_back(static_cast<int32>(m_SideQuads.size()));
	m_SideQuads.resize(m_SideQuads.size() + (all.size() + 3) / 4, WorldSideQuad{});
	WorldSideQuad *quads = &m_SideQuads[static_cast<size_t>(m_BrushFirstQuad.back())];
	for (size_t i = 0; i < all.size(); ++i)
	{
		WorldBrushSide side;
		side.m_vecNormal.Init(static_cast<float>(all[i].n[0]), static_cast<float>(all[i].n[1]),
			static_cast<float>(all[i].n[2]));
		side.m_flDist = static_cast<float>(all[i].d);
		side.m_nSurface = allSurfaces[i];
		m_Sides.push_back(side);
		WorldSideQuad &quad = quads[i / 4];
		quad.m_Nx[i % 4] = side.m_vecNormal.x;
		quad.m_Ny[i % 4] = side.m_vecNormal.y;
		quad.m_Nz[i % 4] = side.m_vecNormal.z;
		quad.m_Dist[i % 4] = side.m_flDist;
	}
	m_Models[static_cast<size_t>(brushModel)].m_Brushes.push_back(static_cast<int32>(m_Brushes.size()));
	m_Brushes.push_back(brush);
	return true;
}

bool CHostWorld::AddCell(const Vector &mins, const Vector &maxs, int area, const char **reason)
{
	if (static_cast<int>(m_Cells.size()) >= MAX_CELLS)
	{
		*reason = "too many cells";
		return false;
	}
	for (int a = 0; a < 3; ++a)
	{
		if (!(mins[a] < maxs[a]))
		{
			*reason = "a cell's minimum must lie below its maximum";
			return false;
		}
	}
	if (area < 1 || area >= MAX_AREAS)
	{
		*reason = "area number out of range";
		return false;
	}
	m_Cells.push_back({mins, maxs, area});
	return true;
}

bool CHostWorld::AddVisibility(int cell, int otherCell, const char **reason)
{
	if (cell < 0 || cell >= GetCellCount() || otherCell < 0 || otherCell >= GetCellCount())
	{
		*reason = "no such cell";
		return false;
	}
	m_Visibility.emplace_back(cell, otherCell);
	return true;
}

bool CHostWorld::AddPortal(int area, int otherArea, const char **reason)
{
	if (area < 1 || area >= MAX_AREAS || otherArea < 1 || otherArea >= MAX_AREAS)
	{
		*reason = "area number out of range";
		return false;
	}
	m_Portals.emplace_back(area, otherArea);
	m_PortalBoxes.emplace_back();
	return true;
}

bool CHostWorld::SetLastPortalBox(const Vector &mins, const Vector &maxs, const char **reason)
{
	if (m_PortalBoxes.empty())
	{
		*reason = "no portal";
		return false;
	}
	for (int a = 0; a < 3; ++a)
	{
		if (!(mins[a] <= maxs[a]))
		{
			*reason = "box mins exceed its maxs";
			return false;
		}
	}
	PortalBox &box = m_PortalBoxes.back();
	box.m_bHasBox = true;
	box.m_vecMins = mins;
	box.m_vecMaxs = maxs;
	box.m_nAxis = 0;
	for (int a = 1; a < 3; ++a)
	{
		if (maxs[a] - mins[a] < maxs[box.m_nAxis] - mins[box.m_nAxis])
			box.m_nAxis = a;
	}
	box.m_flCentre = (mins[box.m_nAxis] + maxs[box.m_nAxis]) * 0.5f;
	return true;
}

bool CHostWorld::GetPortalPlane(int portal, int viewerArea, const Vector &viewOrigin, Plane *plane) const
{
	if (!plane || portal < 0 || portal >= static_cast<int>(m_PortalBoxes.size()))
		return false;
	const PortalBox &box = m_PortalBoxes[static_cast<size_t>(portal)];
	if (!box.m_bHasBox)
		return false;
	const int axis = box.m_nAxis;
	const std::pair<int32, int32> &areas = m_Portals[static_cast<size_t>(portal)];
	float side;
	if (viewerArea == areas.first)
		side = box.m_flFirstSide;
	else if (viewerArea == areas.second)
		side = -box.m_flFirstSide;
	else
		side = viewOrigin[axis] >= box.m_flCentre ? 1.0f : -1.0f;
	// Written field by field, with no clearing store first: the caller reads
	// the plane back at once, and a read that matches one earlier write is
	// served from it, while a read spanning several writes waits until they
	// reach the cache.
	plane->normal.x = axis == 0 ? side : 0.0f;
	plane->normal.y = axis == 1 ? side : 0.0f;
	plane->normal.z = axis == 2 ? side : 0.0f;
	plane->dist = box.m_flCentre * side;
	plane->type = static_cast<uint8>(axis);
	plane->signbits = static_cast<uint8>(side < 0.0f ? 1u << axis : 0u);
	plane->pad[0] = plane->pad[1] = 0;
	return true;
}

void CHostWorld::BuildNode(int parent, int lane, std::vector<int32> &brushes, int first, int count)
{
	Vector mins(1e30f, 1e30f, 1e30f), maxs(-1e30f, -1e30f, -1e30f);
	int32 contents = 0;
	Vector centreMins(1e30f, 1e30f, 1e30f), centreMaxs(-1e30f, -1e30f, -1e30f);
	for (int i = first; i < first + count; ++i)
	{
		const WorldBrush &brush = m_Brushes[static_cast<size_t>(brushes[static_cast<size_t>(i)])];
		contents |= brush.m_nContents;
		for (int a = 0; a < 3; ++a)
		{
			mins[a] = std::min(mins[a], brush.m_vecClipMins[a]);
			maxs[a] = std::max(maxs[a], brush.m_vecClipMaxs[a]);
			const float centre = (brush.m_vecMins[a] + brush.m_vecMaxs[a]) * 0.5f;
			centreMins[a] = std::min(centreMins[a], centre);
			centreMaxs[a] = std::max(centreMaxs[a], centre);
		}
	}
	const int index = static_cast<int>(m_Nodes.size());
	m_Nodes.emplace_back();
	{
		BVHNode &up = m_Nodes[static_cast<size_t>(parent)];
		for (int a = 0; a < 3; ++a)
		{
			up.m_Mins[a][lane] = mins[a];
			up.m_Maxs[a][lane] = maxs[a];
			up.m_Centres[a][lane] = (mins[a] + maxs[a]) * 0.5f;
		}
		up.m_Contents[lane] = contents;
		up.m_Child[lane] = index;
	}
	if (count <= 4)
	{
		BVHNode &leaf = m_Nodes[static_cast<size_t>(index)];
		leaf.m_nCount = count;
		for (int i = 0; i < count; ++i)
		{
			const int32 b = brushes[static_cast<size_t>(first + i)];
			const WorldBrush &brush = m_Brushes[static_cast<size_t>(b)];
			for (int a = 0; a < 3; ++a)
			{
				leaf.m_Mins[a][i] = brush.m_vecClipMins[a];
				leaf.m_Maxs[a][i] = brush.m_vecClipMaxs[a];
			}
			leaf.m_Contents[i] = brush.m_nContents;
			leaf.m_Child[i] = b;
		}
		return;
	}
	int axis = 0;
	for (int a = 1; a < 3; ++a)
	{
		if (centreMaxs[a] - centreMins[a] > centreMaxs[axis] - centreMins[axis])
			axis = a;
	}
	const int half = count / 2;
	auto centreOf = [&](int32 b) {
		const WorldBrush &brush = m_Brushes[static_cast<size_t>(b)];
		return brush.m_vecMins[axis] + brush.m_vecMaxs[axis];
	};
	std::nth_element(brushes.begin() + first, brushes.begin() + first + half, brushes.begin() + first + count,
		[&](int32 a, int32 b) { return centreOf(a) < centreOf(b) || (centreOf(a) == centreOf(b) && a < b); });
	BuildNode(index, 0, brushes, first, half);
	BuildNode(index, 1, brushes, first + half, count - half);
}

void CHostWorld::Finish()
{
	if (m_bFinished)
		return;
	m_Nodes.clear();
	for (size_t n = 0; n < m_Models.size(); ++n)
	{
		BrushModel &model = m_Models[n];
		if (!model.m_bDefined)
			continue;
		model.m_Model.m_nType = MODEL_TYPE_BRUSH;
		model.m_Model.m_nBrushModel = static_cast<int>(n);
		model.m_Model.m_Name = n == 0 ? "maps/" + m_MapName + ".tmap" : "*" + std::to_string(n);
		model.m_Model.m_vecMins.Init();
		model.m_Model.m_vecMaxs.Init();
		model.m_nRootNode = -1;
		if (model.m_Brushes.empty())
			continue;
		model.m_Model.m_vecMins = m_Brushes[static_cast<size_t>(model.m_Brushes[0])].m_vecMins;
		model.m_Model.m_vecMaxs = m_Brushes[static_cast<size_t>(model.m_Brushes[0])].m_vecMaxs;
		for (int32 b : model.m_Brushes)
		{
			const WorldBrush &brush = m_Brushes[static_cast<size_t>(b)];
			for (int a = 0; a < 3; ++a)
			{
				model.m_Model.m_vecMins[a] = std::min(model.m_Model.m_vecMins[a], brush.m_vecMins[a]);
				model.m_Model.m_vecMaxs[a] = std::max(model.m_Model.m_vecMaxs[a], brush.m_vecMaxs[a]);
			}
		}
		std::vector<int32> order = model.m_Brushes;
		model.m_nRootNode = static_cast<int32>(m_Nodes.size());
		m_Nodes.emplace_back();
		BuildNode(model.m_nRootNode, 0, order, 0, static_cast<int>(order.size()));
	}

	// Visibility rows: each cell sees itself and its pairs, both ways.
	const int cells = GetCellCount();
	m_nVisibilityRowBytes = (cells + 7) / 8;
	m_CellVisibility.assign(static_cast<size_t>(cells) * static_cast<size_t>(m_nVisibilityRowBytes), 0);
	auto see = [&](int a, int b) {
		m_CellVisibility[static_cast<size_t>(a) * static_cast<size_t>(m_nVisibilityRowBytes) +
						 static_cast<size_t>(b >> 3)] |= static_cast<uint8>(1u << (b & 7));
	};
	for (int c = 0; c < cells; ++c)
		see(c, c);
	for (const auto &pair : m_Visibility)
	{
		see(pair.first, pair.second);
		see(pair.second, pair.first);
	}
	m_AreaParent.resize(MAX_AREAS);
	for (int a = 0; a < MAX_AREAS; ++a)
		m_AreaParent[static_cast<size_t>(a)] = a;
	for (const auto &portal : m_Portals)
	{
		const int a = FindArea(portal.first);
		const int b = FindArea(portal.second);
		if (a != b)
			m_AreaParent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
	}
	// Which side of each doorway its first area lies on: where the centres
	// of that area's cells are on average (else the opposite of the second
	// area's; else the positive side).
	for (size_t p = 0; p < m_PortalBoxes.size(); ++p)
	{
		PortalBox &box = m_PortalBoxes[p];
		if (!box.m_bHasBox)
			continue;
		const int axis = box.m_nAxis;
		const float centre = box.m_flCentre;
		float offset[2] = {0.0f, 0.0f};
		for (const Cell &cell : m_Cells)
		{
			const float along = (cell.m_vecMins[axis] + cell.m_vecMaxs[axis]) * 0.5f - centre;
			if (cell.m_nArea == m_Portals[p].first)
				offset[0] += along;
			else if (cell.m_nArea == m_Portals[p].second)
				offset[1] += along;
		}
		box.m_flFirstSide = offset[0] != 0.0f ? (offset[0] > 0.0f ? 1.0f : -1.0f)
											  : (offset[1] < 0.0f ? 1.0f : offset[1] > 0.0f ? -1.0f : 1.0f);
	}
	m_bFinished = true;
}

int CHostWorld::FindArea(int area) const
{
	while (m_AreaParent[static_cast<size_t>(area)] != area)
		area = m_AreaParent[static_cast<size_t>(area)];
	return area;
}

const std::vector<int32> *CHostWorld::GetBrushModelBrushes(int brushModel) const
{
	if (!GetBrushModel(brushModel))
		return nullptr;
	return &m_Models[static_cast<size_t>(brushModel)].m_Brushes;
}

const EngineModel *CHostWorld::GetBrushModel(int brushModel) const
{
	if (!m_bFinished || !HasBrushModel(brushModel))
		return nullptr;
	return &m_Models[static_cast<size_t>(brushModel)].m_Model;
}

const EngineModel *CHostWorld::GetModelByIndex(int modelIndex) const
{
	// Model indices come from the network too: the smallest int has no
	// brush model before it.
	if (modelIndex <= 0)
		return nullptr;
	return GetBrushModel(modelIndex - 1);
}

int CHostWorld::GetModelIndex(const char *name) const
{
	if (!m_bFinished || !name)
		return -1;
	if (name[0] == '*')
	{
		int number = 0;
		const char *p = name + 1;
		if (*p == '\0')
			return -1;
		for (; *p; ++p)
		{
			if (*p < '0' || *p > '9')
				return -1;
			number = number * 10 + (*p - '0');
			if (number >= MAX_BRUSH_MODELS)
				return -1;
		}
		return number > 0 && HasBrushModel(number) ? number + 1 : -1;
	}
	return strcasecmp(name, m_Models[0].m_Model.m_Name.c_str()) == 0 ? 1 : -1;
}

void CHostWorld::ClipConvex(const WorldClipRay &ray, const WorldSideQuad *quads, const WorldBrushSide *sides,
	int realCount, int bevelCount, int32 contents, const Matrix3x4 *toWorld, WorldClipState &state)
{
	ClipConvexLanes(RayLanes(ray, toWorld), quads, sides, realCount, bevelCount, contents, state);
}

void CHostWorld::ClipBrush(int brush, const WorldClipRay &ray, const Matrix3x4 *toWorld, WorldClipState &state) const
{
	const WorldBrush &b = m_Brushes[static_cast<size_t>(brush)];
	ClipConvexLanes(RayLanes(ray, toWorld), &m_SideQuads[static_cast<size_t>(m_BrushFirstQuad[static_cast<size_t>(brush)])],
		&m_Sides[static_cast<size_t>(b.m_nFirstSide)], b.m_nSideCount, b.m_nBevelCount, b.m_nContents, state);
}

WorldClipState CHostWorld::ClipLine(const Vector &start, const Vector &end, uint32 contentsMask) const
{
	WorldClipRay ray;
	ray.m_vecStart = start;
	ray.m_vecDelta = end - start;
	ray.m_vecExtents.Init();
	ray.m_bIsRay = true;
	WorldClipState state;
	ClipRay(0, ray, contentsMask, nullptr, state);
	return state;
}

void CHostWorld::ClipRay(int brushModel, const WorldClipRay &ray, uint32 contentsMask, const Matrix3x4 *toWorld,
	WorldClipState &state) const
{
	if (!m_bFinished || !HasBrushModel(brushModel))
		return;
	const int head = m_Models[static_cast<size_t>(brushModel)].m_nRootNode;
	if (head < 0)
		return;
	RayLanes lanes(ray, toWorld);
	lanes.SetBoxTests();

	// The walk visits the nearer child first. A node's children are tested
	// (contents and box) when it is visited; each child met waits with its
	// entry, and is skipped when the fraction found meanwhile lies before it.
	struct Pending
	{
		int32 m_nNode;
		float m_flEntry;
	};
	Pending stack[64];
	int depth = 0;
	stack[depth++] = {head, -1.0f};
	while (depth > 0)
	{
		const Pending pending = stack[--depth];
		if (pending.m_flEntry > state.m_flFraction)
			continue;
		const BVHNode &node = m_Nodes[static_cast<size_t>(pending.m_nNode)];
		__m128 entries;
		const int met = ContentsLanes(node.m_Contents, contentsMask) &
						SegmentHitsBoxes(lanes, node.m_Mins, node.m_Maxs, entries);
		if (!met)
			continue;
		alignas(16) float entry[4];
		_mm_store_ps(entry, entries);
		if (node.m_nCount == 0)
		{
			if (depth + 2 > static_cast<int>(sizeof(stack) / sizeof(stack[0])))
				continue;
			if (met != 3)
			{
				const int lane = met == 1 ? 0 : 1;
				stack[depth++] = {node.m_Child[lane], entry[lane]};
				continue;
			}
			// How far along the ray each child's centre lies.
			__m128 along = _mm_setzero_ps();
			for (int k = 0; k < 3; ++k)
				along = _mm_add_ps(along,
					_mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.m_Centres[k]), lanes.m_Start[k]), lanes.m_Delta[k]));
			alignas(16) float centres[4];
			_mm_store_ps(centres, along);
			const int nearer = centres[0] <= centres[1] ? 0 : 1;
			stack[depth++] = {node.m_Child[1 - nearer], entry[1 - nearer]};
			stack[depth++] = {node.m_Child[nearer], entry[nearer]};
			continue;
		}
		for (int bits = met; bits; bits &= bits - 1)
		{
			const int lane = __builtin_ctz(static_cast<unsigned>(bits));
			if (entry[lane] > state.m_flFraction)
				continue;
			const int b = node.m_Child[lane];
			const WorldBrush &brush = m_Brushes[static_cast<size_t>(b)];
			ClipConvexLanes(lanes, &m_SideQuads[static_cast<size_t>(m_BrushFirstQuad[static_cast<size_t>(b)])],
				&m_Sides[static_cast<size_t>(brush.m_nFirstSide)], brush.m_nSideCount, brush.m_nBevelCount,
				brush.m_nContents, state);
		}
	}
}

int CHostWorld::PointContents(int brushModel, const Vector &point) const
{
	if (!m_bFinished || !HasBrushModel(brushModel))
		return 0;
	const int head = m_Models[static_cast<size_t>(brushModel)].m_nRootNode;
	if (head < 0)
		return 0;
	__m128 p[3];
	for (int a = 0; a < 3; ++a)
		p[a] = _mm_set1_ps(point[a]);
	int contents = 0;
	int stack[64];
	int depth = 0;
	stack[depth++] = head;
	while (depth > 0)
	{
		const BVHNode &node = m_Nodes[static_cast<size_t>(stack[--depth])];
		// The children whose boxes hold the point.
		__m128 outside = _mm_setzero_ps();
		for (int a = 0; a < 3; ++a)
			outside = _mm_or_ps(outside, _mm_or_ps(_mm_cmplt_ps(p[a], _mm_load_ps(node.m_Mins[a])),
											  _mm_cmpgt_ps(p[a], _mm_load_ps(node.m_Maxs[a]))));
		const int inside = ~_mm_movemask_ps(outside) & ContentsLanes(node.m_Contents, ~0u);
		if (node.m_nCount == 0)
		{
			for (int lane = 0; lane < 2; ++lane)
			{
				if ((inside >> lane & 1) && depth < static_cast<int>(sizeof(stack) / sizeof(stack[0])))
					stack[depth++] = node.m_Child[lane];
			}
			continue;
		}
		// A leaf's brushes, each whole: the point is inside when it lies
		// behind (or on) every real side.
		for (int i = 0; i < node.m_nCount; ++i)
		{
			const WorldBrush &brush = m_Brushes[static_cast<size_t>(node.m_Child[i])];
			const WorldSideQuad *quads =
				&m_SideQuads[static_cast<size_t>(m_BrushFirstQuad[static_cast<size_t>(node.m_Child[i])])];
			bool in = true;
			for (int first = 0; first < brush.m_nSideCount && in; first += 4)
			{
				const WorldSideQuad &quad = quads[first / 4];
				const __m128 d = _mm_sub_ps(
					Dot3Lanes(_mm_load_ps(quad.m_Nx), _mm_load_ps(quad.m_Ny), _mm_load_ps(quad.m_Nz), p),
					_mm_load_ps(quad.m_Dist));
				const int lanes = brush.m_nSideCount - first >= 4 ? 0xF : (1 << (brush.m_nSideCount - first)) - 1;
				if (_mm_movemask_ps(_mm_cmpgt_ps(d, _mm_setzero_ps())) & lanes)
					in = false;
			}
			if (in)
				contents |= brush.m_nContents;
		}
	}
	return contents;
}

int CHostWorld::CellAtPoint(const Vector &point) const
{
	if (m_Cells.empty())
		return 0;
	for (size_t c = 0; c < m_Cells.size(); ++c)
	{
		const Cell &cell = m_Cells[c];
		if (point.x >= cell.m_vecMins.x && point.x <= cell.m_vecMaxs.x && point.y >= cell.m_vecMins.y &&
			point.y <= cell.m_vecMaxs.y && point.z >= cell.m_vecMins.z && point.z <= cell.m_vecMaxs.z)
			return static_cast<int>(c);
	}
	return -1;
}

int CHostWorld::CellsInBox(const Vector &mins, const Vector &maxs, int *cells, int maxCells) const
{
	if (m_Cells.empty())
	{
		if (maxCells > 0)
			cells[0] = 0;
		return 1;
	}
	int found = 0;
	for (size_t c = 0; c < m_Cells.size(); ++c)
	{
		const Cell &cell = m_Cells[c];
		if (mins.x > cell.m_vecMaxs.x || maxs.x < cell.m_vecMins.x || mins.y > cell.m_vecMaxs.y ||
			maxs.y < cell.m_vecMins.y || mins.z > cell.m_vecMaxs.z || maxs.z < cell.m_vecMins.z)
			continue;
		if (found < maxCells)
			cells[found] = static_cast<int>(c);
		++found;
	}
	return found;
}

int CHostWorld::GetCellArea(int cell) const
{
	if (m_Cells.empty())
		return cell == 0 ? 1 : 0;
	if (cell < 0 || cell >= GetCellCount())
		return 0;
	return m_Cells[static_cast<size_t>(cell)].m_nArea;
}

bool CHostWorld::GetCellBounds(int cell, Vector &mins, Vector &maxs) const
{
	if (m_Cells.empty())
	{
		if (cell != 0)
			return false;
		mins = Vector(-MAX_COORD, -MAX_COORD, -MAX_COORD);
		maxs = Vector(MAX_COORD, MAX_COORD, MAX_COORD);
		return true;
	}
	if (cell < 0 || cell >= GetCellCount())
		return false;
	mins = m_Cells[static_cast<size_t>(cell)].m_vecMins;
	maxs = m_Cells[static_cast<size_t>(cell)].m_vecMaxs;
	return true;
}

bool CHostWorld::CellSeesCell(int cell, int otherCell) const
{
	if (m_Cells.empty())
		return cell == 0 && otherCell == 0;
	if (!m_bFinished || cell < 0 || otherCell < 0 || cell >= GetCellCount() || otherCell >= GetCellCount())
		return false;
	return (m_CellVisibility[static_cast<size_t>(cell) * static_cast<size_t>(m_nVisibilityRowBytes) +
							 static_cast<size_t>(otherCell >> 3)] >>
			   (otherCell & 7)) &
		   1;
}

bool CHostWorld::AreasConnected(int area, int otherArea) const
{
	if (area == otherArea)
		return true;
	if (!m_bFinished || area < 1 || otherArea < 1 || area >= MAX_AREAS || otherArea >= MAX_AREAS)
		return false;
	return FindArea(area) == FindArea(otherArea);
}

bool CHostWorld::FindEntityOrigin(const char *classname, const char *targetname, Vector &origin) const
{
	CHostTextTokens tokens(m_EntityText);
	std::string token, key, value;
	while (tokens.Next(token))
	{
		if (token != "{")
			continue;
		bool isClass = false, named = !targetname, hasOrigin = false;
		Vector entityOrigin(0.0f, 0.0f, 0.0f);
		while (tokens.Next(key) && key != "}" && key != "{" && tokens.Next(value) && value != "}" && value != "{")
		{
			if (strcasecmp(key.c_str(), "classname") == 0)
				isClass = strcasecmp(value.c_str(), classname) == 0;
			else if (targetname && strcasecmp(key.c_str(), "targetname") == 0)
				named = named || strcasecmp(value.c_str(), targetname) == 0;
			else if (strcasecmp(key.c_str(), "origin") == 0)
			{
				// Up to three numbers; missing ones are 0.
				const char *p = value.c_str();
				for (int axis = 0; axis < 3; ++axis)
				{
					char *end = nullptr;
					const float number = strtof(p, &end);
					if (end == p)
						break;
					entityOrigin[axis] = number;
					p = end;
				}
				hasOrigin = true;
			}
		}
		if (isClass && named)
		{
			origin = hasOrigin ? entityOrigin : Vector(0.0f, 0.0f, 0.0f);
			return true;
		}
	}
	return false;
}
