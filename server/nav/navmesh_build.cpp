// Areas from the sampled nodes: the largest consistent rectangles of nodes
// become areas, which are connected, merged, squared up and marked as jump
// areas; and the pruning of unused jump areas.
#include <cmath>

#include "game_shared/util/traces.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/nav/navnode.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// A node may stand at most this far off the plane of a rectangle's first
// node.
constexpr float kPlaneTolerance = 5.0f;

// Tells whether a player can step off p and fall to q: the drop must lie strictly between 58 and
// DeathDrop, and both the way across at head height and the way down must be open.
bool IsJumpDownClear(const Vector &p, const Vector &q)
{
	const float drop = p.z - q.z;
	if (!(drop > 58.0f && drop < DeathDrop))
		return false;
	CTraceResult trace;
	UTIL_TraceLineIgnore(Vector(p.x, p.y, p.z + HumanHeight), Vector(q.x, q.y, p.z + HumanHeight), NAV_MASK_WALK,
		nullptr, 0, &trace);
	if (trace.m_flFraction != 1.0f || trace.m_bStartSolid)
		return false;
	// The fall is traced down the column over q and ends 2 units above it, so that the landing
	// floor itself does not count as an obstacle.
	UTIL_TraceLineIgnore(Vector(q.x, q.y, p.z + HumanHeight), q + Vector(0.0f, 0.0f, 2.0f), NAV_MASK_WALK, nullptr, 0,
		&trace);
	return trace.m_flFraction == 1.0f && !trace.m_bStartSolid;
}

// Searches from half a step beyond the node, at half human height, but measures the drop and the
// clearance from the node itself. Returns null when no area is found or the way down is not clear.
CNavArea *FindJumpDownArea(const CNavNode *node, NavDirection side)
{
	Vector start = node->m_pos + Vector(0.0f, 0.0f, HalfHumanHeight);
	AddDirectionVector(start, side, HalfGenerationStepSize);
	Vector landing;
	CNavArea *area = FindFirstAreaInDirection(start, side, 100.0f, DeathDrop, nullptr, &landing);
	if (area && IsJumpDownClear(node->m_pos, landing))
		return area;
	return nullptr;
}
} // namespace

// Tests whether width by height cells, with node as their north-west corner, can become one area.
// Each cell is represented by its north-west node, so the rectangle spans (width + 1) by (height +
// 1) nodes; the extra east column and south row are tested only for existence and for the plane.
bool CNavMesh::TestArea(CNavNode *node, int width, int height) const
{
	const Vector normal = node->m_normal;
	const float d = -DotProduct(normal, node->m_pos);
	const uint8 attributes = node->m_attributes & ~NAV_CROUCH;
	const bool crouch = node->m_crouch[SOUTH_EAST];
	// A single cell skips the plane test, so a closed, uncovered cell on uneven ground still
	// passes at 1 by 1 and is not lost.
	const bool checkPlane = width > 1 || height > 1;
	auto offPlane = [&normal, d](const CNavNode *n) { return std::fabs(DotProduct(normal, n->m_pos) + d) > kPlaneTolerance; };

	CNavNode *rowStart = node;
	for (int y = 0; y < height; ++y)
	{
		CNavNode *current = rowStart;
		for (int x = 0; x < width; ++x)
		{
			// Only the crouch quadrants that face into the rectangle count: the south ones on the
			// north row, the east ones on the west column, and the whole node's crouch bit in the
			// interior. Low ceilings just outside the edge therefore do not split an area.
			bool expected = current->m_crouch[SOUTH_EAST];
			if (x > 0)
				expected = expected || current->m_crouch[SOUTH_WEST];
			if (y > 0)
				expected = expected || current->m_crouch[NORTH_EAST];
			if (x > 0 && y > 0)
				expected = expected || (current->m_attributes & NAV_CROUCH) != 0;
			if (expected != crouch)
				return false;
			if ((current->m_attributes & ~NAV_CROUCH) != attributes)
				return false;
			if (current->m_isCovered || !current->IsClosedCell())
				return false;
			CNavNode *east = current->m_to[EAST];
			if (!east || (checkPlane && offPlane(east)))
				return false;
			current = east;
		}
		rowStart = rowStart->m_to[SOUTH];
		if (!rowStart || (checkPlane && offPlane(rowStart)))
			return false;
	}

	// The loop above has tested the south row only at its west end; this walks the rest. For 2 by
	// 1 cells that makes six nodes: the first, two to its east, the south-west one, and the two
	// tested here.
	if (checkPlane)
	{
		CNavNode *current = rowStart;
		for (int x = 0; x < width; ++x)
		{
			current = current->m_to[EAST];
			if (!current || offPlane(current))
				return false;
		}
	}
	return true;
}

// Turns a rectangle that passed TestArea into an area and returns the number of nodes it covered,
// or -1 when a corner node is missing. The area goes into g_NavAreaList but not yet into the grid,
// whose extent is unknown until all areas exist.
int CNavMesh::BuildArea(CNavNode *node, int width, int height)
{
	CNavNode *rowStart = node;
	CNavNode *northEast = nullptr;
	for (int y = 0; y < height && rowStart; ++y)
	{
		CNavNode *current = rowStart;
		for (int x = 0; x < width && current; ++x)
		{
			// Only the north-west node of each cell is covered. The east and south edge nodes stay
			// free, so that the next rectangle can start on them and share the edge.
			current->m_isCovered = true;
			current = current->m_to[EAST];
		}
		if (y == 0)
			northEast = current;
		rowStart = rowStart->m_to[SOUTH];
	}
	CNavNode *southWest = node;
	for (int y = 0; y < height && southWest; ++y)
		southWest = southWest->m_to[SOUTH];
	CNavNode *southEast = southWest;
	for (int x = 0; x < width && southEast; ++x)
		southEast = southEast->m_to[EAST];

	if (!northEast || !southWest || !southEast)
	{
		Warning("BuildArea - NULL node.\n");
		return -1;
	}

	CNavArea *area = new CNavArea(node, northEast, southEast, southWest);
	g_NavAreaList.AddToTail(area);
	// TestArea judged crouching by the first node's south-east quadrant, so the area follows that
	// quadrant and not the crouch bit of the whole node.
	area->m_attributes = node->m_attributes;
	if ((area->m_attributes & NAV_CROUCH) && !node->m_crouch[SOUTH_EAST])
		area->m_attributes &= ~NAV_CROUCH;
	return width * height;
}

// Covers the nodes greedily, largest rectangles first, then files the areas in the grid and runs
// the connecting, merging, squaring and marking passes.
void CNavMesh::CreateNavAreasFromNodes()
{
	// Nodes that start no closed cell are never covered, so this count need not reach zero; the
	// loop then ends when the size runs out.
	int remaining = CNavNode::Count();
	int width = 50;
	int height = 50;
	while (remaining > 0 && width >= 1 && height >= 1)
	{
		for (CNavNode *node = CNavNode::First(); node; node = node->m_next)
		{
			if (node->m_isCovered || !TestArea(node, width, height))
				continue;
			const int covered = BuildArea(node, width, height);
			if (covered < 0)
			{
				Warning("Generate: Error - Data corrupt.\n");
				return;
			}
			remaining -= covered;
		}
		// The sizes run 50x50, 49x50, 49x49, 48x49 and so on to 1x1, so a rectangle is square or
		// one cell taller than wide. Longer areas come only from merging.
		if (width >= height)
			--width;
		else
			--height;
	}

	// Without areas the extent below would stay inverted (1e10 to -1e10), so the grid is given a
	// zero extent instead.
	if (g_NavAreaList.Count() == 0)
	{
		AllocateGrid(0.0f, 0.0f, 0.0f, 0.0f);
		return;
	}
	float extent[4] = {1e10f, -1e10f, 1e10f, -1e10f};
	for (const CNavArea *area : g_NavAreaList)
	{
		extent[0] = area->m_nwCorner.x < extent[0] ? area->m_nwCorner.x : extent[0];
		extent[1] = area->m_seCorner.x > extent[1] ? area->m_seCorner.x : extent[1];
		extent[2] = area->m_nwCorner.y < extent[2] ? area->m_nwCorner.y : extent[2];
		extent[3] = area->m_seCorner.y > extent[3] ? area->m_seCorner.y : extent[3];
	}
	AllocateGrid(extent[0], extent[1], extent[2], extent[3]);
	for (CNavArea *area : g_NavAreaList)
		AddNavArea(area);

	// The order matters: merging finds its partners through the connections, and squaring up
	// splits the long strips that merging can leave. Jump marking comes last so that it judges the
	// final shapes.
	ConnectGeneratedAreas();
	MergeGeneratedAreas();
	SquareUpAreas();
	MarkJumpAreas();

	if (m_generationMode != GENERATE_INCREMENTAL)
	{
		for (CNavLadder *ladder : ladderList)
			ladder->ConnectGeneratedLadder();
	}
}

// Walks the four edges of each area node by node and connects it to whatever lies across.
// Connections are made from this area only; the way back exists only if the other area's own walk
// finds it, so a jump down stays one-way here.
void CNavMesh::ConnectGeneratedAreas()
{
	Msg("Connecting navigation areas...\n");
	// Bounds each edge walk by the number of nodes, so that links that miss the far corner or run
	// in a circle cannot hang the loop.
	const int limit = CNavNode::Count() + 1;
	for (CNavArea *area : g_NavAreaList)
	{
		CNavNode *nw = area->m_cornerNodes[NORTH_WEST];
		CNavNode *ne = area->m_cornerNodes[NORTH_EAST];
		CNavNode *se = area->m_cornerNodes[SOUTH_EAST];
		CNavNode *sw = area->m_cornerNodes[SOUTH_WEST];
		if (!nw || !ne || !se || !sw)
			continue;

		// A neighbour counts as level ground only if it links back to this node and belongs to an
		// area; otherwise the side is searched for a place to jump down to.
		auto visit = [area](CNavNode *node, NavDirection side) {
			CNavNode *neighbour = node->m_to[side];
			if (neighbour && neighbour->m_to[OppositeDirection(side)] == node && neighbour->m_area)
			{
				area->ConnectTo(neighbour->m_area, side);
				return;
			}
			CNavArea *jump = FindJumpDownArea(node, side);
			if (jump && jump != area)
				area->ConnectTo(jump, side);
		};

		int steps = 0;
		for (CNavNode *node = nw; node && node != ne && steps < limit; node = node->m_to[EAST], ++steps)
			visit(node, NORTH);
		steps = 0;
		for (CNavNode *node = nw; node && node != sw && steps < limit; node = node->m_to[SOUTH], ++steps)
			visit(node, WEST);
		// The south and east corner nodes lie on the shared edge, outside the nodes BuildArea
		// covered, so these two walks run one node further in. With 3 cells from north to south,
		// the south walk uses row 2, not row 3.
		CNavNode *stop = se->m_to[NORTH];
		steps = 0;
		for (CNavNode *node = sw->m_to[NORTH]; node && node != stop && steps < limit; node = node->m_to[EAST], ++steps)
			visit(node, SOUTH);
		stop = se->m_to[WEST];
		steps = 0;
		for (CNavNode *node = ne->m_to[WEST]; node && node != stop && steps < limit; node = node->m_to[SOUTH], ++steps)
			visit(node, EAST);
	}
}

// Joins two connected areas when their attributes match, they are coplanar and they share a whole
// edge, corner node for corner node. A 4x3 area above a 4x2 one becomes 4x5.
void CNavMesh::MergeGeneratedAreas()
{
	Msg("Merging navigation areas...\n");
	bool merged;
	do
	{
		merged = false;
		for (int i = 0; i < g_NavAreaList.Count() && !merged; ++i)
		{
			CNavArea *area = g_NavAreaList[i];
			if (!area->HasCornerNodes())
				continue;
			const NavDirection order[] = {NORTH, SOUTH, WEST, EAST};
			for (NavDirection side : order)
			{
				for (CNavArea *other : area->m_connections[side])
				{
					if (!other->HasCornerNodes() || other->m_attributes != area->m_attributes ||
						!area->IsCoplanarWith(other))
						continue;
					CNavNode **a = area->m_cornerNodes;
					CNavNode **b = other->m_cornerNodes;
					bool match = false;
					switch (side)
					{
					case NORTH:
						if (a[NORTH_WEST] == b[SOUTH_WEST] && a[NORTH_EAST] == b[SOUTH_EAST])
						{
							a[NORTH_WEST] = b[NORTH_WEST];
							a[NORTH_EAST] = b[NORTH_EAST];
							match = true;
						}
						break;
					case SOUTH:
						if (b[NORTH_WEST] == a[SOUTH_WEST] && b[NORTH_EAST] == a[SOUTH_EAST])
						{
							a[SOUTH_WEST] = b[SOUTH_WEST];
							a[SOUTH_EAST] = b[SOUTH_EAST];
							match = true;
						}
						break;
					case WEST:
						if (a[NORTH_WEST] == b[NORTH_EAST] && a[SOUTH_WEST] == b[SOUTH_EAST])
						{
							a[NORTH_WEST] = b[NORTH_WEST];
							a[SOUTH_WEST] = b[SOUTH_WEST];
							match = true;
						}
						break;
					default:
						if (b[NORTH_WEST] == a[NORTH_EAST] && b[SOUTH_WEST] == a[SOUTH_EAST])
						{
							a[NORTH_EAST] = b[NORTH_EAST];
							a[SOUTH_EAST] = b[SOUTH_EAST];
							match = true;
						}
						break;
					}
					if (!match)
						continue;
					// The corners must already be taken over at this point. The merge changes the
					// lists being walked, so every loop is left at once and the search starts
					// again from the first area.
					area->FinishNodeMerge(other);
					merged = true;
					break;
				}
				if (merged)
					break;
			}
		}
	} while (merged);
}

namespace
{
// Halves an area again and again in the same direction until the pieces are roughly square or
// can't be split. With alongX the line runs along x at a fixed y, cutting the y extent.
void SquareUp(CNavArea *area, bool alongX)
{
	if (area->IsRoughlySquare())
		return;
	float coordinate;
	if (alongX)
	{
		// The cut is snapped to the sampling step. A piece one step long has its middle at half a
		// step, which snaps onto an edge, and the recursion ends there.
		coordinate = SnapToUnits((area->m_nwCorner.y + area->m_seCorner.y) / 2.0f, GenerationStepSize);
		if (std::fabs(coordinate - area->m_nwCorner.y) < 0.1f || std::fabs(coordinate - area->m_seCorner.y) < 0.1f)
			return;
	}
	else
	{
		coordinate = SnapToUnits((area->m_nwCorner.x + area->m_seCorner.x) / 2.0f, GenerationStepSize);
		if (std::fabs(coordinate - area->m_nwCorner.x) < 0.1f || std::fabs(coordinate - area->m_seCorner.x) < 0.1f)
			return;
	}
	CNavArea *first = nullptr;
	CNavArea *second = nullptr;
	if (area->SplitAt(alongX, coordinate, &first, &second))
	{
		SquareUp(first, alongX);
		SquareUp(second, alongX);
	}
}
} // namespace

void CNavMesh::SquareUpAreas()
{
	// Splitting replaces areas in the list: walk a copy, skipping the areas
	// already gone.
	CUtlVector<CNavArea *> areas;
	areas.CopyArray(g_NavAreaList.Base(), g_NavAreaList.Count());
	for (CNavArea *area : areas)
	{
		if (!g_NavAreaList.HasElement(area))
			continue;
		if (!area->HasCornerNodes() || area->IsRoughlySquare())
			continue;
		// "split at x": the split line runs across x (along y) when the area
		// is longer in x.
		SquareUp(area, !(area->SizeY() < area->SizeX()));
	}
}

void CNavMesh::MarkJumpAreas()
{
	const float limit = nav_slope_limit.GetFloat();
	for (CNavArea *area : g_NavAreaList)
	{
		if (!area->HasCornerNodes())
			continue;
		// The four corners need not lie in one plane, so both normals are tested and one that is
		// too steep is enough. A smaller z means a steeper surface.
		if (area->SurfaceNormal(false).z < limit || area->SurfaceNormal(true).z < limit)
			area->m_attributes |= NAV_JUMP;
	}
}

// Removes the jump areas that lead nowhere new. One stays only if it joins two different things,
// each a ladder or a non-jump area: two floors, two ladders, or one of each. Links to other jump
// areas do not count.
void CNavMesh::RemoveUnusedJumpAreas()
{
	CUtlVector<CNavArea *> removal;
	for (CNavArea *area : g_NavAreaList)
	{
		if (!(area->m_attributes & NAV_JUMP))
			continue;
		const CNavLadder *ladder = nullptr;
		const CNavArea *floor = nullptr;
		bool stays = false;

		// The same ladder in both lists counts once; two different ladders are enough to keep the
		// area.
		for (int list = 0; list < 2 && !stays; ++list)
		{
			const int count = area->m_ladders[list].Count();
			if (count > 1)
				stays = true;
			else if (count == 1)
			{
				const CNavLadder *only = area->m_ladders[list][0];
				if (ladder && ladder != only)
					stays = true;
				else
					ladder = only;
			}
		}
		// Records the first floor area. A second, different one, or any floor when a ladder is
		// already known, keeps the jump area; the same floor met again changes nothing.
		auto offerArea = [&](const CNavArea *other) {
			if (ladder || (floor && floor != other))
				stays = true;
			else
				floor = other;
		};
		for (int d = 0; d < NUM_DIRECTIONS && !stays; ++d)
		{
			for (const CNavArea *other : area->m_connections[d])
			{
				if (!(other->m_attributes & NAV_JUMP))
					offerArea(other);
				if (stays)
					break;
			}
		}
		for (int i = 0; i < ladderList.Count() && !stays; ++i)
		{
			const CNavLadder *tied = ladderList[i];
			if (!tied->IsConnected(area, 2))
				continue;
			if (floor || (ladder && tied != ladder))
				stays = true;
			else
				ladder = tied;
		}
		// Connections can be one-way, so areas that lead into this one are looked up from their
		// side too.
		for (int i = 0; i < g_NavAreaList.Count() && !stays; ++i)
		{
			const CNavArea *other = g_NavAreaList[i];
			if (other == area || (other->m_attributes & NAV_JUMP) || !other->IsConnectedTo(area, NUM_DIRECTIONS))
				continue;
			offerArea(other);
		}
		if (!stays)
			removal.AddToTail(area);
	}

	// Removal waits until every area has been judged, because the loop above walks the same list
	// and reads the areas' neighbours.
	for (CNavArea *area : removal)
	{
		g_NavAreaList.FindAndRemove(area);
		delete area;
	}
	StripNavigationAreas();
	// The marked area may be among those just deleted, so the mark is dropped.
	m_markedArea = nullptr;
}
