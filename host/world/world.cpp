// The loaded world: brushes with their corners and bevels, brush models with
// their hierarchies, clips, point contents and visibility.
#include "host/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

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

// Where the segment start + t * delta (t in [0, 1]) first meets the box, or
// false when it misses it. A zero delta component needs the start inside the
// slab of that axis. Inlined: the traversal asks it at every node and brush.
[[gnu::always_inline]] inline bool SegmentHitsBox(const Vector &start, const Vector &delta, const Vector &invDelta, const Vector &mins,
	const Vector &maxs, float &entry)
{
	float t0 = 0.0f;
	float t1 = 1.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		if (delta[axis] == 0.0f)
		{
			if (start[axis] < mins[axis] || start[axis] > maxs[axis])
				return false;
			continue;
		}
		float a = (mins[axis] - start[axis]) * invDelta[axis];
		float b = (maxs[axis] - start[axis]) * invDelta[axis];
		if (a > b)
			std::swap(a, b);
		if (a > t0)
			t0 = a;
		if (b < t1)
			t1 = b;
		if (t0 > t1)
			return false;
	}
	entry = t0;
	return true;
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
	m_Brushes.clear();
	m_Models.clear();
	m_Models.resize(1);
	m_Models[0].m_bDefined = true;
	m_Nodes.clear();
	m_BrushIndex.clear();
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
	for (size_t i = 0; i < all.size(); ++i)
	{
		WorldBrushSide side;
		side.m_vecNormal.Init(static_cast<float>(all[i].n[0]), static_cast<float>(all[i].n[1]),
			static_cast<float>(all[i].n[2]));
		side.m_flDist = static_cast<float>(all[i].d);
		side.m_nSurface = allSurfaces[i];
		m_Sides.push_back(side);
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

void CHostWorld::BuildNode(int index, std::vector<int32> &brushes, int first, int count)
{
	BVHNode node;
	node.m_vecMins.Init(1e30f, 1e30f, 1e30f);
	node.m_vecMaxs.Init(-1e30f, -1e30f, -1e30f);
	node.m_nContents = 0;
	Vector centreMins(1e30f, 1e30f, 1e30f), centreMaxs(-1e30f, -1e30f, -1e30f);
	for (int i = first; i < first + count; ++i)
	{
		const WorldBrush &brush = m_Brushes[static_cast<size_t>(brushes[static_cast<size_t>(i)])];
		node.m_nContents |= brush.m_nContents;
		for (int a = 0; a < 3; ++a)
		{
			node.m_vecMins[a] = std::min(node.m_vecMins[a], brush.m_vecClipMins[a]);
			node.m_vecMaxs[a] = std::max(node.m_vecMaxs[a], brush.m_vecClipMaxs[a]);
			const float centre = (brush.m_vecMins[a] + brush.m_vecMaxs[a]) * 0.5f;
			centreMins[a] = std::min(centreMins[a], centre);
			centreMaxs[a] = std::max(centreMaxs[a], centre);
		}
	}
	if (count <= 4)
	{
		node.m_nFirst = static_cast<int32>(m_BrushIndex.size());
		node.m_nCount = count;
		for (int i = first; i < first + count; ++i)
			m_BrushIndex.push_back(brushes[static_cast<size_t>(i)]);
		m_Nodes[static_cast<size_t>(index)] = node;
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
	// The two children sit next to each other.
	const int child = static_cast<int>(m_Nodes.size());
	m_Nodes.resize(m_Nodes.size() + 2);
	node.m_nFirst = child;
	node.m_nCount = 0;
	m_Nodes[static_cast<size_t>(index)] = node;
	BuildNode(child, brushes, first, half);
	BuildNode(child + 1, brushes, first + half, count - half);
}

void CHostWorld::Finish()
{
	if (m_bFinished)
		return;
	m_Nodes.clear();
	m_BrushIndex.clear();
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
		m_Nodes.resize(m_Nodes.size() + 1);
		BuildNode(model.m_nRootNode, order, 0, static_cast<int>(order.size()));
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

void CHostWorld::ClipConvex(const WorldClipRay &ray, const WorldBrushSide *sides, int realCount, int bevelCount,
	int32 contents, const Matrix3x4 *toWorld, WorldClipState &state)
{
	const int count = ray.m_bIsRay ? realCount : realCount + bevelCount;
	const Vector end = ray.m_vecStart + ray.m_vecDelta;
	float enter = -1.0f;
	float leave = 1.0f;
	float exit = 1.0f;
	int enterSide = -1;
	bool startOut = false;
	bool endOut = false;
	for (int i = 0; i < count; ++i)
	{
		const WorldBrushSide &side = sides[i];
		float dist = side.m_flDist;
		if (!ray.m_bIsRay)
		{
			Vector n = side.m_vecNormal;
			if (toWorld)
				RotateVector3x4(side.m_vecNormal, *toWorld, n);
			dist += std::fabs(n.x) * ray.m_vecExtents.x + std::fabs(n.y) * ray.m_vecExtents.y +
					std::fabs(n.z) * ray.m_vecExtents.z;
		}
		const float d1 = DotProduct(side.m_vecNormal, ray.m_vecStart) - dist;
		const float d2 = DotProduct(side.m_vecNormal, end) - dist;
		// A start on this side's plane (within rounding) that moves off the
		// plane is outside the brush: into the brush it enters at once (a
		// line dropped from a floor's top face stops on it), away from it the
		// brush is missed. Only a ray that stays on the plane starts inside.
		const bool onSide = std::fabs(d1) <= ON_SIDE_EPSILON && d2 != d1;
		const bool out = d1 > 0.0f || onSide;
		if (d2 > 0.0f)
			endOut = true;
		if (out)
			startOut = true;
		if (out && (d2 >= DIST_EPSILON || d2 >= d1))
			return;
		if (!out && d2 <= 0.0f)
			continue;
		if (d1 > d2)
		{
			const float f = (d1 - DIST_EPSILON) / (d1 - d2);
			if (f > enter)
			{
				enter = f;
				enterSide = i;
			}
		}
		else
		{
			const float f = (d1 + DIST_EPSILON) / (d1 - d2);
			if (f < leave)
				leave = f;
			const float t = d1 / (d1 - d2);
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
	state.m_nHitSurface = sides[enterSide].m_nSurface;
	if (toWorld)
	{
		RotateVector3x4(sides[enterSide].m_vecNormal, *toWorld, state.m_vecHitNormal);
		Vector origin;
		Matrix3x4ColumnToVector(*toWorld, 3, origin);
		state.m_flHitDist = sides[enterSide].m_flDist + DotProduct(state.m_vecHitNormal, origin);
	}
	else
	{
		state.m_vecHitNormal = sides[enterSide].m_vecNormal;
		state.m_flHitDist = sides[enterSide].m_flDist;
	}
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
	const int root = m_Models[static_cast<size_t>(brushModel)].m_nRootNode;
	if (root < 0)
		return;
	// The box's half sizes along the model's axes.
	Vector grow(kNodeSlack, kNodeSlack, kNodeSlack);
	if (!ray.m_bIsRay)
	{
		for (int a = 0; a < 3; ++a)
		{
			float size = 0.0f;
			for (int w = 0; w < 3; ++w)
				size += (toWorld ? std::fabs((*toWorld)[w][a]) : (w == a ? 1.0f : 0.0f)) * ray.m_vecExtents[w];
			grow[a] += size;
		}
	}
	Vector invDelta;
	for (int a = 0; a < 3; ++a)
		invDelta[a] = ray.m_vecDelta[a] != 0.0f ? 1.0f / ray.m_vecDelta[a] : 0.0f;
	ClipNode(root, ray, invDelta, grow, contentsMask, toWorld, state);
}

void CHostWorld::ClipNode(int root, const WorldClipRay &ray, const Vector &invDelta, const Vector &grow,
	uint32 contentsMask, const Matrix3x4 *toWorld, WorldClipState &state) const
{
	int stack[64];
	int depth = 0;
	stack[depth++] = root;
	while (depth > 0)
	{
		const BVHNode &node = m_Nodes[static_cast<size_t>(stack[--depth])];
		if (!(static_cast<uint32>(node.m_nContents) & contentsMask))
			continue;
		float entry;
		if (!SegmentHitsBox(ray.m_vecStart, ray.m_vecDelta, invDelta, node.m_vecMins - grow, node.m_vecMaxs + grow,
				entry) ||
			entry > state.m_flFraction)
			continue;
		if (node.m_nCount == 0)
		{
			// Visit the nearer child first (pushed last).
			const BVHNode &a = m_Nodes[static_cast<size_t>(node.m_nFirst)];
			const BVHNode &b = m_Nodes[static_cast<size_t>(node.m_nFirst) + 1];
			float ea = 0.0f, eb = 0.0f;
			for (int k = 0; k < 3; ++k)
			{
				const float ca = (a.m_vecMins[k] + a.m_vecMaxs[k]) * 0.5f - ray.m_vecStart[k];
				const float cb = (b.m_vecMins[k] + b.m_vecMaxs[k]) * 0.5f - ray.m_vecStart[k];
				ea += ca * ray.m_vecDelta[k];
				eb += cb * ray.m_vecDelta[k];
			}
			if (depth + 2 > static_cast<int>(sizeof(stack) / sizeof(stack[0])))
				continue;
			if (ea <= eb)
			{
				stack[depth++] = node.m_nFirst + 1;
				stack[depth++] = node.m_nFirst;
			}
			else
			{
				stack[depth++] = node.m_nFirst;
				stack[depth++] = node.m_nFirst + 1;
			}
			continue;
		}
		for (int i = 0; i < node.m_nCount; ++i)
		{
			const WorldBrush &brush = m_Brushes[static_cast<size_t>(m_BrushIndex[static_cast<size_t>(node.m_nFirst + i)])];
			if (!(static_cast<uint32>(brush.m_nContents) & contentsMask))
				continue;
			if (!SegmentHitsBox(ray.m_vecStart, ray.m_vecDelta, invDelta, brush.m_vecClipMins - grow,
					brush.m_vecClipMaxs + grow, entry) ||
				entry > state.m_flFraction)
				continue;
			ClipConvex(ray, &m_Sides[static_cast<size_t>(brush.m_nFirstSide)], brush.m_nSideCount,
				brush.m_nBevelCount, brush.m_nContents, toWorld, state);
		}
	}
}

int CHostWorld::PointContents(int brushModel, const Vector &point) const
{
	if (!m_bFinished || !HasBrushModel(brushModel))
		return 0;
	const int root = m_Models[static_cast<size_t>(brushModel)].m_nRootNode;
	if (root < 0)
		return 0;
	int contents = 0;
	int stack[64];
	int depth = 0;
	stack[depth++] = root;
	while (depth > 0)
	{
		const BVHNode &node = m_Nodes[static_cast<size_t>(stack[--depth])];
		bool inside = true;
		for (int a = 0; a < 3; ++a)
		{
			if (point[a] < node.m_vecMins[a] || point[a] > node.m_vecMaxs[a])
				inside = false;
		}
		if (!inside)
			continue;
		if (node.m_nCount == 0)
		{
			if (depth + 2 <= static_cast<int>(sizeof(stack) / sizeof(stack[0])))
			{
				stack[depth++] = node.m_nFirst;
				stack[depth++] = node.m_nFirst + 1;
			}
			continue;
		}
		for (int i = 0; i < node.m_nCount; ++i)
		{
			const WorldBrush &brush = m_Brushes[static_cast<size_t>(m_BrushIndex[static_cast<size_t>(node.m_nFirst + i)])];
			bool in = true;
			for (int s = 0; s < brush.m_nSideCount && in; ++s)
			{
				const WorldBrushSide &side = m_Sides[static_cast<size_t>(brush.m_nFirstSide + s)];
				if (DotProduct(side.m_vecNormal, point) - side.m_flDist > 0.0f)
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
