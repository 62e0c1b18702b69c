// Navigation areas: construction and destruction, geometry, links, danger,
// player counts and the search bookkeeping.
#include "server/nav/navarea.h"

#include <cmath>
#include <functional>

#include "server/core/engineinterfaces.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/nav/navnode.h"
#include "tier1/convar.h"

CUtlVector<CNavArea *> g_NavAreaList;

unsigned int CNavArea::s_nextID = 1;
// Starts at 1 because 0 in an area's markers means that no search has touched it.
unsigned int CNavArea::s_masterMarker = 1;
// The root of a pairing heap threaded through the areas themselves; it is the cheapest open area,
// or null when none is open.
CNavArea *CNavArea::s_openList = nullptr;
// Counts insertions and cost decreases, to settle ties between equal costs in order of arrival.
unsigned int CNavArea::s_openOrder = 0;
unsigned int CNavArea::s_linksVersion = 0;
// While set, a destroyed area does not unlink itself from the other areas, the ladders or the
// mesh.
bool CNavArea::s_teardown = false;

namespace
{
// Danger fades by 1/120 per second.
constexpr float kDangerDecayRate = 0.008333334f;

float GameTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
} // namespace

// The other constructors delegate to this one, so an area takes one id from ResetState however it
// is built.
CNavArea::CNavArea()
{
	m_nwCorner.Init();
	m_seCorner.Init();
	m_center.Init();
	m_neHeight = 0.0f;
	m_swHeight = 0.0f;
	m_totalCost = 0.0f;
	m_costSoFar = 0.0f;
	m_nextOpen = nullptr;
	m_prevOpen = nullptr;
	m_openMarker = 0;
	m_childOpen = nullptr;
	m_openOrder = 0;
	m_openCost = 0.0f;
	m_hashPrev = nullptr;
	m_hashNext = nullptr;
	ResetState();
}

// Takes any two opposite corners and sorts x and y apart: (100, 50) and (0, 80) give a north-west
// of (0, 50) and a south-east of (100, 80).
CNavArea::CNavArea(const Vector &corner, const Vector &otherCorner) : CNavArea()
{
	m_nwCorner.x = corner.x < otherCorner.x ? corner.x : otherCorner.x;
	m_seCorner.x = corner.x < otherCorner.x ? otherCorner.x : corner.x;
	m_nwCorner.y = corner.y < otherCorner.y ? corner.y : otherCorner.y;
	m_seCorner.y = corner.y < otherCorner.y ? otherCorner.y : corner.y;
	m_nwCorner.z = corner.z;
	m_seCorner.z = corner.z;
	m_neHeight = corner.z;
	m_swHeight = otherCorner.z;
	RecomputeCenter();
}

// Only the heights of the north-east and south-west corners are kept, since the rectangle's x and
// y follow from the other two. Nothing is sorted here, so the caller must pass the corners in
// their proper places.
CNavArea::CNavArea(const Vector &nw, const Vector &ne, const Vector &se, const Vector &sw) : CNavArea()
{
	m_nwCorner = nw;
	m_seCorner = se;
	m_neHeight = ne.z;
	m_swHeight = sw.z;
	RecomputeCenter();
}

// All four nodes must exist, as their positions are read first. The corners have to be stored
// before ClaimNodes, which walks between them.
CNavArea::CNavArea(CNavNode *nwNode, CNavNode *neNode, CNavNode *seNode, CNavNode *swNode)
	: CNavArea(nwNode->m_pos, neNode->m_pos, seNode->m_pos, swNode->m_pos)
{
	m_cornerNodes[NORTH_WEST] = nwNode;
	m_cornerNodes[NORTH_EAST] = neNode;
	m_cornerNodes[SOUTH_EAST] = seNode;
	m_cornerNodes[SOUTH_WEST] = swNode;
	ClaimNodes(this);
}

// Leaves the geometry alone but takes a new id and empties the links, so a second call changes the
// area's identity. The hash links are cleared without unhooking any neighbour in the chain.
void CNavArea::ResetState()
{
	m_attributes = 0;
	m_place = g_pNavMesh ? g_pNavMesh->GetCurrentPlace() : 0;
	m_blocked = false;
	m_underwater = false;
	for (int team = 0; team < 2; ++team)
	{
		m_danger[team] = 0.0f;
		m_dangerTime[team] = 0.0f;
		m_earliestOccupyTime[team] = 0.0f;
		m_playerCount[team] = 0;
	}
	m_approachCount = 0;
	m_searchMarker = 0;
	m_parent = nullptr;
	m_parentHow = 0;
	for (CNavNode *&node : m_cornerNodes)
		node = nullptr;
	m_id = s_nextID++;
	m_hashPrev = nullptr;
	m_hashNext = nullptr;
	for (CUtlVector<CNavArea *> &list : m_connections)
		list.RemoveAll();
	m_ladders[LADDER_UP].RemoveAll();
	m_ladders[LADDER_DOWN].RemoveAll();
	LinksChanged();
}

CNavArea::~CNavArea()
{
	// The open list keeps no freed area, nor the search's copy.
	if (IsOnOpenList())
		OpenListRemove();
	LinksChanged();
	// Visits the whole list and all ladders, so removing many areas one by one costs the square of
	// their number.
	if (!s_teardown)
	{
		for (CNavArea *area : g_NavAreaList)
		{
			if (area != this)
				area->ForgetArea(this);
		}
		if (g_pNavMesh)
		{
			for (CNavLadder *ladder : g_pNavMesh->GetLadders())
				ladder->Disconnect(this);
			g_pNavMesh->RemoveNavArea(this);
		}
	}
	// Nothing may keep the area once it is freed: a player standing here, or
	// the editor's marks.
	ForgetNavAreaInPlayers(this);
	if (g_pNavMesh)
		g_pNavMesh->ForgetInEditor(this);
	FreeEncounters();
}

// Ids follow the list order from 1: three areas get 1, 2 and 3, and the next new one gets 4.
void CNavArea::RenumberAll()
{
	s_nextID = 1;
	for (CNavArea *area : g_NavAreaList)
	{
		// The area leaves the mesh under its old id and comes back under the new one; changing the
		// id in between keeps the mesh's lookup in step.
		if (g_pNavMesh)
			g_pNavMesh->RemoveNavArea(area);
		area->m_id = s_nextID++;
		if (g_pNavMesh)
			g_pNavMesh->AddNavArea(area);
	}
	LinksChanged();
}

// Must follow every change of the corners. The height is the mean of the north-west and south-east
// corners; the other two have no part in it.
void CNavArea::RecomputeCenter()
{
	m_center.x = (m_nwCorner.x + m_seCorner.x) / 2.0f;
	m_center.y = (m_nwCorner.y + m_seCorner.y) / 2.0f;
	m_center.z = (m_nwCorner.z + m_seCorner.z) / 2.0f;
	LinksChanged();
}

// Blends the heights along the north and south edges, then between those two. With north-west 0,
// north-east 10, south-west 20 and south-east 30, the middle gives 5 and 25, and so 15. A point
// outside is clamped and gets the height of the nearest edge.
float CNavArea::HeightAt(float x, float y) const
{
	const float dx = m_seCorner.x - m_nwCorner.x;
	const float dy = m_seCorner.y - m_nwCorner.y;
	// An area without width or depth would divide by zero.
	if (dx == 0.0f || dy == 0.0f)
		return m_neHeight;
	float u = (x - m_nwCorner.x) / dx;
	float v = (y - m_nwCorner.y) / dy;
	u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
	v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
	const float north = m_nwCorner.z + u * (m_neHeight - m_nwCorner.z);
	const float south = m_swHeight + u * (m_seCorner.z - m_swHeight);
	return north + v * (south - north);
}

float CNavArea::HeightAt(const Vector &pos) const
{
	return HeightAt(pos.x, pos.y);
}

// Four free heights need not lie in one plane, so the normal is taken at the north-west or at the
// south-east corner. The order of the cross product makes it point up in both cases; a level area
// gives (0, 0, 1).
Vector CNavArea::SurfaceNormal(bool fromSouthEast) const
{
	const float dx = m_seCorner.x - m_nwCorner.x;
	const float dy = m_seCorner.y - m_nwCorner.y;
	Vector a;
	Vector b;
	if (fromSouthEast)
	{
		a = Vector(-dx, 0.0f, m_swHeight - m_seCorner.z);
		b = Vector(0.0f, -dy, m_neHeight - m_seCorner.z);
	}
	else
	{
		a = Vector(dx, 0.0f, m_neHeight - m_nwCorner.z);
		b = Vector(0.0f, dy, m_swHeight - m_nwCorner.z);
	}
	Vector normal;
	VectorCrossProduct(a, b, normal);
	VectorNormalize(normal);
	return normal;
}

// Clamps x and y into the rectangle and takes the surface height there, so a point above or below
// the area maps straight onto it.
Vector CNavArea::ClosestPointTo(const Vector &pos) const
{
	Vector close;
	close.x = pos.x < m_nwCorner.x ? m_nwCorner.x : pos.x > m_seCorner.x ? m_seCorner.x : pos.x;
	close.y = pos.y < m_nwCorner.y ? m_nwCorner.y : pos.y > m_seCorner.y ? m_seCorner.y : pos.y;
	close.z = HeightAt(close);
	return close;
}

// The plane is split into nine regions. Off a corner the full distance to that corner counts,
// beside an edge the horizontal gap alone, and over or under the area the height difference alone.
// For an area from 0 to 100 in both axes, the point (130, 50) gives 900 at any height.
float CNavArea::DistanceSquaredTo(const Vector &pos) const
{
	auto squared3D = [&pos](const Vector &corner) {
		const Vector d = corner - pos;
		return d.x * d.x + d.y * d.y + d.z * d.z;
	};
	if (pos.x < m_nwCorner.x)
	{
		if (pos.y < m_nwCorner.y)
			return squared3D(m_nwCorner);
		if (pos.y > m_seCorner.y)
			return squared3D(CornerPosition(SOUTH_WEST));
		const float d = m_nwCorner.x - pos.x;
		return d * d;
	}
	if (pos.x > m_seCorner.x)
	{
		if (pos.y < m_nwCorner.y)
			return squared3D(CornerPosition(NORTH_EAST));
		if (pos.y > m_seCorner.y)
			return squared3D(m_seCorner);
		const float d = pos.x - m_seCorner.x;
		return d * d;
	}
	if (pos.y < m_nwCorner.y)
	{
		const float d = m_nwCorner.y - pos.y;
		return d * d;
	}
	if (pos.y > m_seCorner.y)
	{
		const float d = pos.y - m_seCorner.y;
		return d * d;
	}
	const float d = HeightAt(pos) - pos.z;
	return d * d;
}

// Any number other than the three named gives the north-west corner.
Vector CNavArea::CornerPosition(int corner) const
{
	switch (corner)
	{
	case NORTH_EAST:
		return Vector(m_seCorner.x, m_nwCorner.y, m_neHeight);
	case SOUTH_EAST:
		return m_seCorner;
	case SOUTH_WEST:
		return Vector(m_nwCorner.x, m_seCorner.y, m_swHeight);
	default:
		return m_nwCorner;
	}
}

// Finds the middle of the stretch of this side that the neighbour shares. If this side runs from 0
// to 100 and the neighbour from 60 to 150, the stretch is 60 to 100, its centre 80 and its half
// width 20. The centre's z is left to the caller.
void CNavArea::PortalTo(const CNavArea *area, NavDirection dir, Vector *centre, float *halfWidth) const
{
	float start;
	float end;
	auto clampInto = [](float value, float low, float high) { return value < low ? low : value > high ? high : value; };
	if (dir == NORTH || dir == SOUTH)
	{
		centre->y = dir == NORTH ? m_nwCorner.y : m_seCorner.y;
		start = area->m_nwCorner.x > m_nwCorner.x ? area->m_nwCorner.x : m_nwCorner.x;
		end = area->m_seCorner.x < m_seCorner.x ? area->m_seCorner.x : m_seCorner.x;
		// Neighbours that do not overlap would give an inverted stretch: for one from 120 to 150
		// the ends are 120 and 100, and clamping turns both into 100, a portal of no width at the
		// nearer end.
		start = clampInto(start, m_nwCorner.x, m_seCorner.x);
		end = clampInto(end, m_nwCorner.x, m_seCorner.x);
		centre->x = (start + end) / 2.0f;
	}
	else
	{
		centre->x = dir == WEST ? m_nwCorner.x : m_seCorner.x;
		start = area->m_nwCorner.y > m_nwCorner.y ? area->m_nwCorner.y : m_nwCorner.y;
		end = area->m_seCorner.y < m_seCorner.y ? area->m_seCorner.y : m_seCorner.y;
		start = clampInto(start, m_nwCorner.y, m_seCorner.y);
		end = clampInto(end, m_nwCorner.y, m_seCorner.y);
		centre->y = (start + end) / 2.0f;
	}
	if (halfWidth)
		*halfWidth = (end - start) / 2.0f;
}

NavDirection CNavArea::SideOf(const Vector &point) const
{
	if (point.x >= m_nwCorner.x && point.x <= m_seCorner.x)
	{
		if (point.y < m_nwCorner.y)
			return NORTH;
		if (point.y > m_seCorner.y)
			return SOUTH;
	}
	else if (point.y >= m_nwCorner.y && point.y <= m_seCorner.y)
	{
		if (point.x < m_nwCorner.x)
			return WEST;
		if (point.x > m_seCorner.x)
			return EAST;
	}
	// Reached for points off a corner and for points inside. The larger offset from the centre
	// decides, and a tie goes to north or south.
	const Vector d = point - m_center;
	if (std::fabs(d.x) > std::fabs(d.y))
		return d.x > 0.0f ? EAST : WEST;
	return d.y > 0.0f ? SOUTH : NORTH;
}

// Compares x and y alone; the height is left to the caller.
bool CNavArea::IsOverlappingPoint(const Vector &pos, float tolerance) const
{
	return pos.x + tolerance >= m_nwCorner.x && pos.x - tolerance <= m_seCorner.x &&
		   pos.y + tolerance >= m_nwCorner.y && pos.y - tolerance <= m_seCorner.y;
}

bool CNavArea::IsOverlappingArea(const CNavArea *area) const
{
	// The comparisons are strict, so areas that merely share an edge do not overlap.
	return area->m_nwCorner.x < m_seCorner.x && area->m_seCorner.x > m_nwCorner.x &&
		   area->m_nwCorner.y < m_seCorner.y && area->m_seCorner.y > m_nwCorner.y;
}

// Among stacked areas the highest one at or below the point holds it. With floors at 0 and 128, a
// point at 130 belongs to the upper area and one at 100 to the lower. It relies on m_overlapping,
// so that list must be filled first.
bool CNavArea::ContainsPoint(const Vector &pos) const
{
	if (pos.x < m_nwCorner.x || pos.x > m_seCorner.x || pos.y < m_nwCorner.y || pos.y > m_seCorner.y)
		return false;
	const float myHeight = HeightAt(pos);
	if (myHeight > pos.z)
		return false;
	for (const CNavArea *other : m_overlapping)
	{
		if (other == this || !other->IsOverlappingPoint(pos))
			continue;
		const float height = other->HeightAt(pos);
		if (height <= pos.z && height > myHeight)
			return false;
	}
	return true;
}

// Compares the normals at two opposite corners. Their dot product is the cosine of the angle
// between them, so a limit nearer 1 is stricter.
bool CNavArea::IsFlat() const
{
	return DotProduct(SurfaceNormal(false), SurfaceNormal(true)) > nav_coplanar_slope_limit.GetFloat();
}

bool CNavArea::IsCoplanarWith(const CNavArea *area) const
{
	if (!IsFlat() || !area->IsFlat())
		return false;
	return DotProduct(SurfaceNormal(false), area->SurfaceNormal(false)) > nav_coplanar_slope_limit.GetFloat();
}

bool CNavArea::IsRoughlySquare() const
{
	const float aspect = SizeX() / SizeY();
	// The lower bound is 1 / 3.01, so wide and deep areas are judged alike. A zero depth gives
	// infinity or NaN, and both fail the test.
	return aspect >= 0.33222592f && aspect <= 3.01f;
}

bool CNavArea::IsDegenerate() const
{
	return m_nwCorner.x >= m_seCorner.x || m_nwCorner.y >= m_seCorner.y;
}

// Links one way; the way back needs its own call on the other area. Null, the area itself and a
// link already on that side are ignored, which keeps an area listed once per side.
void CNavArea::ConnectTo(CNavArea *area, NavDirection dir)
{
	if (area == this || !area || m_connections[dir].HasElement(area))
		return;
	m_connections[dir].AddToTail(area);
	LinksChanged();
}

// Drops this area's own links on all four sides; the other area's links back to this one stay.
void CNavArea::DisconnectFrom(CNavArea *area)
{
	for (CUtlVector<CNavArea *> &list : m_connections)
		list.FindAndRemove(area);
	LinksChanged();
}

// A direction from 0 to 3 asks about that side alone; any other value, such as NUM_DIRECTIONS,
// asks about all sides and the ladders too. An area counts as connected to itself.
bool CNavArea::IsConnectedTo(const CNavArea *area, int dir) const
{
	if (area == this)
		return true;
	CNavArea *target = const_cast<CNavArea *>(area);
	if (dir >= 0 && dir < NUM_DIRECTIONS)
		return m_connections[dir].HasElement(target);
	for (const CUtlVector<CNavArea *> &list : m_connections)
	{
		if (list.HasElement(target))
			return true;
	}
	// A ladder going up leads to the areas at its top, and one going down to the area at its
	// bottom, so each list is checked against one end.
	for (const CNavLadder *ladder : m_ladders[LADDER_UP])
	{
		if (ladder->m_topForwardArea == area || ladder->m_topLeftArea == area || ladder->m_topRightArea == area ||
			ladder->m_topBehindArea == area)
			return true;
	}
	for (const CNavLadder *ladder : m_ladders[LADDER_DOWN])
	{
		if (ladder->m_bottomArea == area)
			return true;
	}
	return false;
}

// A neighbour that can be entered but not left again does not close the side.
bool CNavArea::IsOpenSide(NavDirection dir) const
{
	for (const CNavArea *area : m_connections[dir])
	{
		if (area->IsConnectedTo(this, OppositeDirection(dir)))
			return false;
	}
	return true;
}

int CNavArea::TotalConnectionCount() const
{
	int total = 0;
	for (const CUtlVector<CNavArea *> &list : m_connections)
		total += list.Count();
	return total;
}

void CNavArea::AttachLadderUp(CNavLadder *ladder)
{
	// Taking the ladder out of both lists first keeps it from being listed twice or in both
	// directions.
	DetachLadder(ladder);
	m_ladders[LADDER_UP].AddToTail(ladder);
	LinksChanged();
}

void CNavArea::AttachLadderDown(CNavLadder *ladder)
{
	DetachLadder(ladder);
	m_ladders[LADDER_DOWN].AddToTail(ladder);
	LinksChanged();
}

void CNavArea::AttachLadder(CNavLadder *ladder)
{
	// An area above the ladder's middle is taken to be at its top. For a ladder from 0 to 200, a
	// centre at 150 gets it as a way down; at 100 or lower it is a way up.
	if (m_center.z > (ladder->m_top.z + ladder->m_bottom.z) / 2.0f)
		AttachLadderDown(ladder);
	else
		AttachLadderUp(ladder);
}

void CNavArea::DetachLadder(CNavLadder *ladder)
{
	m_ladders[LADDER_UP].FindAndRemove(ladder);
	m_ladders[LADDER_DOWN].FindAndRemove(ladder);
	LinksChanged();
}

bool CNavArea::HasLadder(const CNavLadder *ladder, int index) const
{
	if (index < 0 || index > 1)
		return false;
	return m_ladders[index].HasElement(const_cast<CNavLadder *>(ladder));
}

// Called by the destructor of the other area. Ladders are not handled here, as that destructor
// disconnects them itself.
void CNavArea::ForgetArea(CNavArea *dead)
{
	for (CUtlVector<CNavArea *> &list : m_connections)
		list.FindAndRemove(dead);
	m_overlapping.FindAndRemove(dead);
	LinksChanged();
}

void CNavArea::AddDanger(int team, float amount)
{
	// Fades the old danger up to now before the time is stamped; without this, the stamp below
	// would spare it the fading it was due.
	DangerFor(team);
	// The lowest bit picks the slot, so team 2 uses slot 0 and team 3 uses slot 1.
	const int index = team & 1;
	m_danger[index] += amount;
	m_dangerTime[index] = GameTime();
}

float CNavArea::DangerFor(int team)
{
	const float now = GameTime();
	for (int i = 0; i < 2; ++i)
	{
		m_danger[i] -= (now - m_dangerTime[i]) * kDangerDecayRate;
		if (m_danger[i] < 0.0f)
			m_danger[i] = 0.0f;
		m_dangerTime[i] = now;
	}
	return m_danger[team & 1];
}

void CNavArea::AddPlayer(int team)
{
	++m_playerCount[team & 1];
}

// Has to be paired with an earlier AddPlayer for the same team, as the count is not clamped at
// zero.
void CNavArea::RemovePlayer(int team)
{
	--m_playerCount[team & 1];
}

void CNavArea::ClearEarliestOccupyTimes()
{
	m_earliestOccupyTime[0] = 0.0f;
	m_earliestOccupyTime[1] = 0.0f;
}

void CNavArea::FreeEncounters()
{
	const EncounterRecord *const block = m_fileEncounters.get();
	const EncounterRecord *const blockEnd = block + m_fileEncounterCount;
	// The records come either from one shared array or from single allocations, and only the
	// latter may be deleted one by one. std::less orders unrelated pointers reliably, which a
	// plain comparison does not promise. Without an array the range is empty and every record is
	// deleted.
	const std::less<const EncounterRecord *> before;
	for (EncounterRecord *record : m_encounters)
	{
		if (before(record, block) || !before(record, blockEnd))
			delete record;
	}
	m_encounters.Purge();
	m_fileEncounters.reset();
	m_fileEncounterCount = 0;
	m_fileEncounterSpots.reset();
}

void CNavArea::ClearDerivedData()
{
	m_approachCount = 0;
	FreeEncounters();
}

void CNavArea::ForgetCornerNodes()
{
	for (CNavNode *&node : m_cornerNodes)
		node = nullptr;
}

// Walks the nodes from the north-west corner and sets their area; a null owner releases them.
// Three steps along the north edge and two along the west one mark 3 * 2 = 6 nodes, leaving those
// on the east and south edges to the neighbours.
void CNavArea::ClaimNodes(CNavArea *owner)
{
	CNavNode *nw = m_cornerNodes[NORTH_WEST];
	CNavNode *ne = m_cornerNodes[NORTH_EAST];
	CNavNode *sw = m_cornerNodes[SOUTH_WEST];
	if (!nw || !ne || !sw)
		return;
	// The rectangle's size in nodes, counted along its north and west edges
	// (bounded by the number of nodes: a broken chain ends the walk).
	const int limit = CNavNode::Count() + 1;
	int columns = 0;
	for (CNavNode *node = nw; node && node != ne && columns < limit; node = node->m_to[EAST])
		++columns;
	int rows = 0;
	for (CNavNode *node = nw; node && node != sw && rows < limit; node = node->m_to[SOUTH])
		++rows;
	CNavNode *rowStart = nw;
	for (int y = 0; y < rows && rowStart; ++y)
	{
		CNavNode *node = rowStart;
		for (int x = 0; x < columns && node; ++x)
		{
			node->m_area = owner;
			node = node->m_to[EAST];
		}
		rowStart = rowStart->m_to[SOUTH];
	}
}

void CNavArea::NewSearchMarker()
{
	++s_masterMarker;
	// On wrapping round, 0 is skipped, as it would make untouched areas look visited.
	if (s_masterMarker == 0)
		s_masterMarker = 1;
}

// Must run before each search. The areas still in the old heap are not visited: their marker no
// longer matches, so their leftover links do not matter, and OpenListInsert overwrites them.
void CNavArea::ResetSearch()
{
	NewSearchMarker();
	s_openList = nullptr;
	s_openOrder = 0;
}

bool CNavArea::OpensBefore(const CNavArea *a, const CNavArea *b)
{
	// Equal costs open in order of arrival, which makes the search's result repeatable.
	if (a->m_totalCost != b->m_totalCost)
		return a->m_totalCost < b->m_totalCost;
	return a->m_openOrder < b->m_openOrder;
}

// Both are roots (no siblings); the one that opens later becomes the first
// child of the other.
CNavArea *CNavArea::OpenMeld(CNavArea *a, CNavArea *b)
{
	if (OpensBefore(b, a))
	{
		CNavArea *swap = a;
		a = b;
		b = swap;
	}
	// For a first child m_prevOpen is the parent, and for later children it is the sibling before.
	// OpenDetach relies on this.
	b->m_prevOpen = a;
	b->m_nextOpen = a->m_childOpen;
	if (a->m_childOpen)
		a->m_childOpen->m_prevOpen = b;
	a->m_childOpen = b;
	return a;
}

// The two-pass pairing of a list of siblings into one tree: melded in pairs
// from the first, then the pairs from the last back to the first. The
// pairs wait in a chain through m_nextOpen, so nothing is allocated.
CNavArea *CNavArea::OpenMergeChildren(CNavArea *first)
{
	// With children costing 5, 3 and 8, the first two meld into 3 over 5 and 8 waits alone at the
	// head of the chain; the second pass then melds 8 under 3.
	CNavArea *chain = nullptr;
	while (first)
	{
		CNavArea *a = first;
		CNavArea *b = a->m_nextOpen;
		a->m_prevOpen = nullptr;
		a->m_nextOpen = nullptr;
		if (!b)
		{
			a->m_nextOpen = chain;
			chain = a;
			break;
		}
		// Has to be read before b's links are cleared, or the rest of the siblings would be lost.
		first = b->m_nextOpen;
		b->m_prevOpen = nullptr;
		b->m_nextOpen = nullptr;
		CNavArea *pair = OpenMeld(a, b);
		pair->m_nextOpen = chain;
		chain = pair;
	}
	if (!chain)
		return nullptr;
	CNavArea *root = chain;
	chain = chain->m_nextOpen;
	root->m_nextOpen = nullptr;
	while (chain)
	{
		// Saved first because OpenMeld writes over the sibling links of whichever tree goes below.
		CNavArea *next = chain->m_nextOpen;
		chain->m_nextOpen = nullptr;
		root = OpenMeld(root, chain);
		chain = next;
	}
	return root;
}

// Cuts the area out of its siblings with its own children still attached. The previous link is the
// parent if that area's first child is this one, else a sibling.
void CNavArea::OpenDetach()
{
	if (m_prevOpen)
	{
		if (m_prevOpen->m_childOpen == this)
			m_prevOpen->m_childOpen = m_nextOpen;
		else
			m_prevOpen->m_nextOpen = m_nextOpen;
	}
	if (m_nextOpen)
		m_nextOpen->m_prevOpen = m_prevOpen;
	m_prevOpen = nullptr;
	m_nextOpen = nullptr;
}

// The total cost must be set beforehand. Its links are overwritten, so the area must not be in the
// heap already; m_openCost keeps the cost it was filed under.
void CNavArea::OpenListInsert()
{
	m_openMarker = s_masterMarker;
	m_openOrder = ++s_openOrder;
	m_openCost = m_totalCost;
	m_prevOpen = nullptr;
	m_nextOpen = nullptr;
	m_childOpen = nullptr;
	s_openList = s_openList ? OpenMeld(s_openList, this) : this;
}

// To be called straight after the total cost of an open area changes, since until then its place
// in the heap may be wrong.
void CNavArea::OpenListReposition()
{
	if (!IsOnOpenList())
		return;
	// A raised cost may exceed that of its children, so the subtree cannot be moved whole.
	if (m_totalCost > m_openCost)
	{
		// Not a decrease: taken out and put in again at its cost.
		OpenListRemove();
		OpenListInsert();
		return;
	}
	// A lower cost puts it after the areas of that cost already there (an
	// unchanged one keeps its place).
	if (m_totalCost < m_openCost)
		m_openOrder = ++s_openOrder;
	m_openCost = m_totalCost;
	// A root that gets cheaper is still the cheapest.
	if (s_openList == this)
		return;
	// The children cost no less than before and so still belong below it; the subtree is cut and
	// melded with the root as one piece.
	OpenDetach();
	s_openList = OpenMeld(s_openList, this);
}

// Works for an area anywhere in the heap, and for one that is not in it just clears the fields.
void CNavArea::OpenListRemove()
{
	if (IsOnOpenList())
	{
		// The children are joined into one tree first, as they need a new parent. That tree
		// becomes the heap if this was the root, else it is melded back in.
		CNavArea *children = OpenMergeChildren(m_childOpen);
		m_childOpen = nullptr;
		if (s_openList == this)
		{
			s_openList = children;
		}
		else
		{
			OpenDetach();
			if (children)
				s_openList = s_openList ? OpenMeld(s_openList, children) : children;
		}
	}
	m_prevOpen = nullptr;
	m_nextOpen = nullptr;
	m_childOpen = nullptr;
	// With the marker at 0 the area no longer counts as open, though the search may insert it
	// again.
	m_openMarker = 0;
}
