// Area shape edits: raising corners and placing them on the ground,
// splitting, merging, bridging and chopping areas, and the link take-over
// that every replacing edit uses.
#include <cmath>

#include "server/core/engineinterfaces.h"
#include "server/nav/navarea.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/nav/navnode.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

namespace
{
// Files an area in the mesh again after its extent changed, so that the grid
// finds it wherever it now lies.
void RefileArea(CNavArea *area)
{
	// Removal has to come first: the mesh takes the area out of the cells recorded when it was
	// entered, and entering it again replaces that record.
	if (!g_pNavMesh)
		return;
	g_pNavMesh->RemoveNavArea(area);
	g_pNavMesh->AddNavArea(area);
}

// Deleting runs the destructor, which unhooks the area from its neighbours, so the pointer is dead
// on return. SplitAt passes its own object here.
void DestroyArea(CNavArea *area)
{
	g_NavAreaList.FindAndRemove(area);
	delete area;
}
} // namespace

// Returns a reference so that callers can write the height in place. Two heights live in the z of
// the corner vectors, two in separate floats. Any unknown value falls to the north-west corner,
// which is why RaiseCorner checks the range before calling.
float &CNavArea::CornerHeight(int corner)
{
	switch (corner)
	{
	case NORTH_EAST:
		return m_neHeight;
	case SOUTH_EAST:
		return m_seCorner.z;
	case SOUTH_WEST:
		return m_swHeight;
	default:
		return m_nwCorner.z;
	}
}

// Moves one corner by whole units, or all four when corner is NUM_CORNERS: three go through
// recursive calls and the south-east falls through to the code below. Other values out of range
// change nothing.
void CNavArea::RaiseCorner(int corner, int amount, bool adjustNeighbours)
{
	if (corner == NUM_CORNERS)
	{
		RaiseCorner(NORTH_WEST, amount, adjustNeighbours);
		RaiseCorner(NORTH_EAST, amount, adjustNeighbours);
		RaiseCorner(SOUTH_WEST, amount, adjustNeighbours);
		corner = SOUTH_EAST;
	}
	if (corner < 0 || corner >= NUM_CORNERS)
		return;
	CornerHeight(corner) += static_cast<float>(amount);
	RecomputeCenter();
	if (adjustNeighbours)
	{
		// The position is read after the raise, so the old height is recovered by subtraction: a
		// corner at 64 raised by 10 now reads 74, and neighbours are matched against 64, where
		// their corners still lie.
		const Vector pos = CornerPosition(corner);
		AdjustNeighbourCorners(pos, pos.z - static_cast<float>(amount));
	}
}

// Pulls corners of nearby areas that met this corner at its old height to its new one. A radius of
// zero or less turns this off.
void CNavArea::AdjustNeighbourCorners(const Vector &corner, float oldHeight)
{
	const float radius = nav_corner_adjust_adjacent.GetFloat();
	if (!(radius > 0.0f) || !g_pNavMesh || !g_pNavMesh->HasGrid())
		return;
	// The visited marks are shared with the path searches, so this must not run in the middle of
	// one. Marking this area first keeps its own corners out, and marking the others handles an
	// area filed in several cells once.
	NewSearchMarker();
	MarkVisited();
	const Vector old(corner.x, corner.y, oldHeight);
	const int cx = g_pNavMesh->WorldToGridX(corner.x);
	const int cy = g_pNavMesh->WorldToGridY(corner.y);
	for (int dy = -1; dy <= 1; ++dy)
	{
		for (int dx = -1; dx <= 1; ++dx)
		{
			const int x = cx + dx;
			const int y = cy + dy;
			if (x < 0 || y < 0 || x >= g_pNavMesh->GridSizeX() || y >= g_pNavMesh->GridSizeY())
				continue;
			for (CNavArea *area : g_pNavMesh->GridCell(x, y))
			{
				if (area->IsVisited())
					continue;
				area->MarkVisited();
				for (int c = 0; c < NUM_CORNERS; ++c)
				{
					const Vector pos = area->CornerPosition(c);
					// The distance includes height, so a corner on another floor at the same x and
					// y is left alone. The cast drops fractions: from 63.5 to 74 the corner rises
					// by 10, to 73.5. Passing false stops the change from spreading to further
					// neighbours.
					if ((pos - old).Length() < radius)
						area->RaiseCorner(c, static_cast<int>(corner.z - pos.z), false);
				}
			}
		}
	}
}

// Walks from one probe point towards another, carrying the ground height along, so the result
// belongs to the floor connected with the start. Each probe begins 18 units above the last height,
// and where no ground is found that height is kept.
float CNavArea::FollowGround(const Vector &from, const Vector &to)
{
	constexpr float kStep = 25.0f;
	constexpr float kLift = 18.0f;
	Vector pos = from;
	// Only the longer axis is walked. From x 0 to x 60 the stops are 25 and 50; there the
	// remaining 10 is within a step, and the last probe is made at the target itself.
	const bool alongX = std::fabs(to.x - from.x) >= std::fabs(to.y - from.y);
	auto horizontal = [&to](const Vector &p) {
		const float dx = to.x - p.x;
		const float dy = to.y - p.y;
		return std::sqrt(dx * dx + dy * dy);
	};
	// Each step moves along one axis; a step that cannot come nearer ends
	// the walk (the other axis differs), and the steps are bounded.
	for (int steps = 0; horizontal(pos) > kStep && steps < 100000; ++steps)
	{
		float &coordinate = alongX ? pos.x : pos.y;
		const float target = alongX ? to.x : to.y;
		if (coordinate == target)
			break;
		if (target > coordinate)
			coordinate = coordinate + kStep > target ? target : coordinate + kStep;
		else
			coordinate = coordinate - kStep < target ? target : coordinate - kStep;
		float ground;
		if (g_pNavMesh && g_pNavMesh->GetGroundHeight(Vector(pos.x, pos.y, pos.z + kLift), &ground))
			pos.z = ground;
	}
	float ground;
	if (g_pNavMesh && g_pNavMesh->GetGroundHeight(Vector(to.x, to.y, pos.z + kLift), &ground))
		return ground;
	return pos.z;
}

void CNavArea::PlaceCornerOnGround(int corner, float inset)
{
	// Indexed by corner number, so the order must match the corner constants. The heights are
	// taken before any corner moves, so correcting one corner does not shift the starting points
	// for the next.
	const Vector probe[NUM_CORNERS] = {
		Vector(m_nwCorner.x + inset, m_nwCorner.y + inset, m_nwCorner.z),
		Vector(m_seCorner.x - inset, m_nwCorner.y + inset, m_neHeight),
		Vector(m_seCorner.x - inset, m_seCorner.y - inset, m_seCorner.z),
		Vector(m_nwCorner.x + inset, m_seCorner.y - inset, m_swHeight),
	};
	// Each corner's two neighbouring probe points.
	const int neighbours[NUM_CORNERS][2] = {
		{NORTH_EAST, SOUTH_WEST},
		{NORTH_WEST, SOUTH_EAST},
		{NORTH_EAST, SOUTH_WEST},
		{NORTH_WEST, SOUTH_EAST},
	};
	const int order[NUM_CORNERS] = {NORTH_WEST, NORTH_EAST, SOUTH_WEST, SOUTH_EAST};
	for (int c : order)
	{
		if (corner != NUM_CORNERS && corner != c)
			continue;
		const float first = FollowGround(probe[neighbours[c][0]], probe[c]);
		const float second = FollowGround(probe[neighbours[c][1]], probe[c]);
		const float current = CornerHeight(c);
		// The first walk wins unless the two differ by more than 18 and the second lies closer to
		// the present height. With a current height of 100 and walks giving 60 and 98, the second
		// is used and the corner moves by -2.
		float estimate = first;
		if (std::fabs(first - second) > 18.0f && std::fabs(second - current) < std::fabs(first - current))
			estimate = second;
		// Truncated towards zero, so a difference below one unit leaves the corner where it is.
		const int amount = static_cast<int>(estimate - current);
		CornerHeight(c) += static_cast<float>(amount);
		RecomputeCenter();
		const Vector pos = CornerPosition(c);
		AdjustNeighbourCorners(pos, pos.z - static_cast<float>(amount));
	}
}

// ---------------------------------------------------------------------------
// Splitting.

void CNavArea::FinishSplitPart(CNavArea *split, NavDirection sharedSide)
{
	// Needs both corners of this part set and the split area still intact: the two remaining
	// heights are read off its surface, and its links are copied below.
	RecomputeCenter();
	m_neHeight = split->HeightAt(m_seCorner.x, m_nwCorner.y);
	m_swHeight = split->HeightAt(m_nwCorner.x, m_seCorner.y);

	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		// SplitAt has already linked the two parts across this side.
		if (d == sharedSide)
			continue;
		const NavDirection dir = static_cast<NavDirection>(d);
		for (CNavArea *n : split->m_connections[d])
		{
			// The comparisons are strict, so a neighbour that only touches the part's end gets no
			// link: a part spanning 0 to 50 is not joined to a neighbour spanning 50 to 100.
			const bool overlaps = (dir == EAST || dir == WEST)
									  ? n->m_nwCorner.y < m_seCorner.y && n->m_seCorner.y > m_nwCorner.y
									  : n->m_nwCorner.x < m_seCorner.x && n->m_seCorner.x > m_nwCorner.x;
			if (!overlaps)
				continue;
			ConnectTo(n, dir);
			// The way back is made only if the neighbour had one to the split area, so one-way
			// links stay one-way.
			if (n->IsConnectedTo(split, OppositeDirection(dir)))
				n->ConnectTo(this, OppositeDirection(dir));
		}
	}

	g_NavAreaList.AddToTail(this);
	if (g_pNavMesh)
		g_pNavMesh->AddNavArea(this);

	// Areas without generation nodes are finished here; the rest deals with nodes only.
	if (!split->HasCornerNodes())
		return;
	for (int c = 0; c < NUM_CORNERS; ++c)
		m_cornerNodes[c] = split->m_cornerNodes[c];
	// The two corner nodes at the split area's far edge walk back to this
	// part.
	int lead;
	int other;
	switch (sharedSide)
	{
	case SOUTH:
		lead = SOUTH_WEST;
		other = SOUTH_EAST;
		break;
	case NORTH:
		lead = NORTH_WEST;
		other = NORTH_EAST;
		break;
	case EAST:
		lead = NORTH_EAST;
		other = SOUTH_EAST;
		break;
	default:
		lead = NORTH_WEST;
		other = SOUTH_WEST;
		break;
	}
	// The far corners walk away from the shared side's direction: the northern part has SOUTH as
	// its shared side, so its two southern nodes step north until they come within half a
	// generation step of its rectangle.
	const NavDirection step = OppositeDirection(sharedSide);
	auto near = [this](const CNavNode *node) {
		return node->m_pos.x >= m_nwCorner.x - HalfGenerationStepSize &&
			   node->m_pos.x <= m_seCorner.x + HalfGenerationStepSize &&
			   node->m_pos.y >= m_nwCorner.y - HalfGenerationStepSize &&
			   node->m_pos.y <= m_seCorner.y + HalfGenerationStepSize;
	};
	// The node count bounds the walk, so a loop of node links cannot hold it forever.
	const int limit = CNavNode::Count() + 1;
	for (int i = 0; i < limit && m_cornerNodes[lead] && !near(m_cornerNodes[lead]); ++i)
	{
		CNavNode *nextLead = m_cornerNodes[lead]->m_to[step];
		CNavNode *nextOther = m_cornerNodes[other] ? m_cornerNodes[other]->m_to[step] : nullptr;
		// Both nodes advance together or not at all, which keeps them on the same row or column.
		if (!nextLead || !nextOther)
			break;
		m_cornerNodes[lead] = nextLead;
		m_cornerNodes[other] = nextOther;
	}
	ClaimNodes(this);
	// Node heights replace the interpolated ones. All four nodes are read, so an area with a
	// north-west node must have the other three as well.
	m_nwCorner.z = m_cornerNodes[NORTH_WEST]->m_pos.z;
	m_neHeight = m_cornerNodes[NORTH_EAST]->m_pos.z;
	m_seCorner.z = m_cornerNodes[SOUTH_EAST]->m_pos.z;
	m_swHeight = m_cornerNodes[SOUTH_WEST]->m_pos.z;
}

// Replaces this area by two new ones with new identifiers. With alongX the cut runs along x and
// coordinate is a y value; otherwise it is an x value. The first part is the northern or western
// one. On success this object is gone, and callers go on with the two outputs.
bool CNavArea::SplitAt(bool alongX, float coordinate, CNavArea **outFirst, CNavArea **outSecond)
{
	if (alongX)
	{
		// The cut must lie more than one unit inside both edges: for y from 0 to 100, 1.5 is
		// accepted and 1 is refused. Nothing has been created yet when this fails.
		if (!(m_nwCorner.y + 1.0f < coordinate && coordinate < m_seCorner.y - 1.0f))
			return false;
	}
	else if (!(m_nwCorner.x + 1.0f < coordinate && coordinate < m_seCorner.x - 1.0f))
	{
		return false;
	}

	CNavArea *first = new CNavArea;
	CNavArea *second = new CNavArea;
	if (alongX)
	{
		first->m_nwCorner = m_nwCorner;
		first->m_seCorner = Vector(m_seCorner.x, coordinate, HeightAt(m_seCorner.x, coordinate));
		second->m_nwCorner = Vector(m_nwCorner.x, coordinate, HeightAt(m_nwCorner.x, coordinate));
		second->m_seCorner = m_seCorner;
		first->ConnectTo(second, SOUTH);
		second->ConnectTo(first, NORTH);
	}
	else
	{
		first->m_nwCorner = m_nwCorner;
		first->m_seCorner = Vector(coordinate, m_seCorner.y, HeightAt(coordinate, m_seCorner.y));
		second->m_nwCorner = Vector(coordinate, m_nwCorner.y, HeightAt(coordinate, m_nwCorner.y));
		second->m_seCorner = m_seCorner;
		first->ConnectTo(second, EAST);
		second->ConnectTo(first, WEST);
	}
	first->FinishSplitPart(this, alongX ? SOUTH : EAST);
	second->FinishSplitPart(this, alongX ? NORTH : WEST);

	if (!(g_pNavMesh && g_pNavMesh->IsGenerating()) && nav_split_place_on_ground.GetInt() != 0)
	{
		first->PlaceCornerOnGround(NUM_CORNERS, 0.0f);
		second->PlaceCornerOnGround(NUM_CORNERS, 0.0f);
	}

	// A ladder goes to the part nearer its top, and to the second part on a tie.
	for (int list = 0; list < 2; ++list)
	{
		for (CNavLadder *ladder : m_ladders[list])
		{
			CNavArea *nearer = second->DistanceSquaredTo(ladder->m_top) > first->DistanceSquaredTo(ladder->m_top)
								   ? first
								   : second;
			nearer->AttachLadder(ladder);
		}
	}
	if (g_pNavMesh)
	{
		// The ladders' own pointers are moved to the parts while this area still exists, before
		// its destruction would drop it from them.
		for (CNavLadder *ladder : g_pNavMesh->GetLadders())
			ladder->OnSplit(this, first, second);
	}

	first->m_attributes = m_attributes;
	second->m_attributes = m_attributes;
	first->m_place = m_place;
	second->m_place = m_place;
	if (outFirst)
		*outFirst = first;
	if (outSecond)
		*outSecond = second;
	// Must stay last: no member may be touched after this.
	DestroyArea(this);
	return true;
}

// ---------------------------------------------------------------------------
// Merging and the take-over of links.

bool CNavArea::MergeWith(CNavArea *other)
{
	if (!other || other == this)
		return false;
	// The areas must agree in both x edges or both y edges, each within one unit, so that the
	// union is again a rectangle.
	const bool sameX = std::fabs(m_nwCorner.x - other->m_nwCorner.x) < 1.0f &&
					   std::fabs(m_seCorner.x - other->m_seCorner.x) < 1.0f;
	const bool sameY = std::fabs(m_nwCorner.y - other->m_nwCorner.y) < 1.0f &&
					   std::fabs(m_seCorner.y - other->m_seCorner.y) < 1.0f;
	if (!sameX && !sameY)
		return false;

	// The old corners are kept to tell, after the overwrite, on which sides the area grew.
	const Vector oldNw = m_nwCorner;
	const Vector oldSe = m_seCorner;
	if (m_nwCorner.x > other->m_nwCorner.x || m_nwCorner.y > other->m_nwCorner.y)
		m_nwCorner = other->m_nwCorner;
	if (m_seCorner.x < other->m_seCorner.x || m_seCorner.y < other->m_seCorner.y)
		m_seCorner = other->m_seCorner;
	RecomputeCenter();
	// If this area spans x 0 to 100 and the other 100 to 200 with equal y edges, the north-east
	// height comes from the other at x 200, while the south-west one stays.
	if (m_seCorner.x > oldSe.x || m_nwCorner.y < oldNw.y)
		m_neHeight = other->HeightAt(m_seCorner.x, m_nwCorner.y);
	if (m_nwCorner.x < oldNw.x || m_seCorner.y > oldSe.y)
		m_swHeight = other->HeightAt(m_nwCorner.x, m_seCorner.y);

	// The links are taken over while the other area still exists, and the area is filed again once
	// its extent is final.
	AbsorbLinks(other);
	DestroyArea(other);
	RefileArea(this);
	return true;
}

// Makes this area stand in for the other in outgoing links, incoming links and ladders. The other
// is left for the caller to destroy.
void CNavArea::AbsorbLinks(CNavArea *other)
{
	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		for (CNavArea *area : other->m_connections[d])
		{
			// Links between the two are skipped, as they would become links from this area to
			// itself.
			if (area != this && area != other)
				ConnectTo(area, static_cast<NavDirection>(d));
		}
	}
	DisconnectFrom(other);

	// An area does not know who links to it one-way, so every area is searched.
	for (CNavArea *area : g_NavAreaList)
	{
		if (area == this || area == other)
			continue;
		for (CUtlVector<CNavArea *> &list : area->m_connections)
		{
			if (!list.HasElement(other))
				continue;
			list.FindAndRemove(other);
			// Removing this area before appending it keeps it from being listed twice when the
			// neighbour was linked to both.
			list.FindAndRemove(this);
			list.AddToTail(this);
			// These lists are edited directly, so the change has to be counted here for the
			// approach search's copy.
			LinksChanged();
		}
	}

	for (int list = 0; list < 2; ++list)
	{
		// Attaching moves the ladder between this area's own lists only.
		CUtlVector<CNavLadder *> ladders;
		ladders.CopyArray(other->m_ladders[list].Base(), other->m_ladders[list].Count());
		for (CNavLadder *ladder : ladders)
			AttachLadder(ladder);
	}
	if (g_pNavMesh)
	{
		for (CNavLadder *ladder : g_pNavMesh->GetLadders())
		{
			for (int slot = 0; slot < CNavLadder::NUM_LINKS; ++slot)
			{
				if (ladder->LinkSlot(slot) == other)
					ladder->LinkSlot(slot) = this;
			}
		}
	}
}

// The caller must already have set this area's corner nodes to those of the merged rectangle; all
// extents and heights are read from them.
void CNavArea::FinishNodeMerge(CNavArea *other)
{
	m_nwCorner = m_cornerNodes[NORTH_WEST]->m_pos;
	m_seCorner = m_cornerNodes[SOUTH_EAST]->m_pos;
	m_neHeight = m_cornerNodes[NORTH_EAST]->m_pos.z;
	m_swHeight = m_cornerNodes[SOUTH_WEST]->m_pos.z;
	RecomputeCenter();
	// The other area's nodes are handed over before it is destroyed, so they do not keep pointing
	// to it.
	other->ClaimNodes(this);
	AbsorbLinks(other);
	DestroyArea(other);
	RefileArea(this);
}

// ---------------------------------------------------------------------------
// Bridging and chopping.

bool CNavArea::BridgeTo(CNavArea *other)
{
	if (!other || other == this)
		return false;
	// A real gap is required, and x is tested before y. Areas that touch or overlap get no bridge.
	// With this area ending at x 100 and the other starting at 150, the direction is EAST and the
	// bridge fills 100 to 150.
	NavDirection dir;
	if (m_nwCorner.x > other->m_seCorner.x)
		dir = WEST;
	else if (m_seCorner.x < other->m_nwCorner.x)
		dir = EAST;
	else if (m_nwCorner.y > other->m_seCorner.y)
		dir = NORTH;
	else if (m_seCorner.y < other->m_nwCorner.y)
		dir = SOUTH;
	else
		return false;

	Vector nw;
	Vector ne;
	Vector se;
	Vector sw;
	if (dir == WEST || dir == EAST)
	{
		// The bridge covers only the span common to both: 0 to 100 and 40 to 160 give 40 to 100.
		const float y0 = m_nwCorner.y > other->m_nwCorner.y ? m_nwCorner.y : other->m_nwCorner.y;
		const float y1 = m_seCorner.y < other->m_seCorner.y ? m_seCorner.y : other->m_seCorner.y;
		const CNavArea *westArea = dir == WEST ? other : this;
		const CNavArea *eastArea = dir == WEST ? this : other;
		const float x0 = westArea->m_seCorner.x;
		const float x1 = eastArea->m_nwCorner.x;
		// Each edge takes its heights from the area it touches, so the surfaces meet without a
		// step.
		nw = Vector(x0, y0, westArea->HeightAt(x0, y0));
		sw = Vector(x0, y1, westArea->HeightAt(x0, y1));
		ne = Vector(x1, y0, eastArea->HeightAt(x1, y0));
		se = Vector(x1, y1, eastArea->HeightAt(x1, y1));
	}
	else
	{
		const float x0 = m_nwCorner.x > other->m_nwCorner.x ? m_nwCorner.x : other->m_nwCorner.x;
		const float x1 = m_seCorner.x < other->m_seCorner.x ? m_seCorner.x : other->m_seCorner.x;
		const CNavArea *northArea = dir == NORTH ? other : this;
		const CNavArea *southArea = dir == NORTH ? this : other;
		const float y0 = northArea->m_seCorner.y;
		const float y1 = southArea->m_nwCorner.y;
		nw = Vector(x0, y0, northArea->HeightAt(x0, y0));
		ne = Vector(x1, y0, northArea->HeightAt(x1, y0));
		sw = Vector(x0, y1, southArea->HeightAt(x0, y1));
		se = Vector(x1, y1, southArea->HeightAt(x1, y1));
	}

	CNavArea *bridge = new CNavArea(nw, ne, se, sw);
	ConnectTo(bridge, dir);
	bridge->ConnectTo(this, OppositeDirection(dir));
	other->ConnectTo(bridge, OppositeDirection(dir));
	bridge->ConnectTo(other, dir);

	// A place of 0 counts as unset and gives way to the other's. If both are set and differ, a
	// roll of 0 to 49 picks this area's place and 50 to 100 the other's.
	if (m_place == other->m_place)
		bridge->m_place = m_place;
	else if (m_place == 0)
		bridge->m_place = other->m_place;
	else if (other->m_place == 0)
		bridge->m_place = m_place;
	else
	{
		const int roll = random_stream ? random_stream->RandomInt(0, 100) : RandomInt(0, 100);
		bridge->m_place = roll > 49 ? other->m_place : m_place;
	}
	bridge->m_attributes = 0;

	g_NavAreaList.AddToTail(bridge);
	if (g_pNavMesh)
		g_pNavMesh->AddNavArea(bridge);
	return true;
}

// Cuts a strip off the low end of the longer axis, then repeats on both pieces. Returns true if
// this area was cut, in which case it no longer exists, whatever the repeated calls return.
bool CNavArea::ChopIntoSniperSpots()
{
	const float sx = SizeX();
	const float sy = SizeY();
	bool alongX;
	float coordinate;
	auto snap = [](float edge) {
		float value = SnapToUnits(edge, GenerationStepSize);
		// Keeps the cut at least two units past the edge, which satisfies SplitAt's margin on that
		// side: an edge at 100 that snaps to 100 is moved on by one step.
		if (edge + 2.0f > value)
			value += GenerationStepSize;
		return value;
	};
	// Both comparisons are strict, so squares of any size and areas no longer than one generation
	// step are left whole, which ends the recursion.
	if (sx > GenerationStepSize && sx > sy)
	{
		alongX = false;
		coordinate = snap(m_nwCorner.x);
	}
	else if (sy > GenerationStepSize && sy > sx)
	{
		alongX = true;
		coordinate = snap(m_nwCorner.y);
	}
	else
	{
		return false;
	}

	CNavArea *first = nullptr;
	CNavArea *second = nullptr;
	if (!SplitAt(alongX, coordinate, &first, &second))
		return false;
	// The links between the pieces must go before the recursion, which may destroy either piece.
	// Links to outside neighbours remain.
	first->DisconnectFrom(second);
	second->DisconnectFrom(first);
	first->ChopIntoSniperSpots();
	second->ChopIntoSniperSpots();
	return true;
}
