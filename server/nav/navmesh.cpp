// The navigation mesh: its life, the area registry (grid, id table,
// transient list), the position queries, the per-frame update and the
// hiding spots.
#include "server/nav/navmesh.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <xmmintrin.h>

#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/game/gamerules.h"
#include "server/nav/navanalysis.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navnode.h"
#include "server/player/baseplayer.h"
#include "game_shared/player/viewvectors.h"
#include "tier1/convar.h"

// Keeps the registry of navigation areas and answers which area, ladder or floor belongs to a
// position. An area is filed in each grid cell its rectangle touches, in a hash chain by id and,
// if flagged, in the transient list; adding and removing keep these in step. Point queries read
// one cell, nearest queries search rings of cells around it, and both rest on traces or heights to
// choose between floors. Teardown follows a strict order, as areas, ladders, hiding spots and
// nodes point at each other. The per-frame update either advances generation or draws the editor
// and debug views.
CNavMesh *g_pNavMesh = nullptr;
// Both the lookup list and the owner of the spots: DestroyHidingSpots deletes what it finds here.
CUtlVector<HidingSpot *> g_HidingSpotList;

unsigned int HidingSpot::s_nextID = 1;
unsigned int HidingSpot::s_masterMarker = 0;

// The game's own hull heights, used when no game rules are running (a mesh
// is only generated in a running game, whose rules answer the same table).
namespace
{
constexpr float kGameStandingHullTop = 70.0f;
constexpr float kGameCrouchingHullTop = 59.0f;
} // namespace

float NavStandingHullHeight()
{
	if (g_pGameRules)
	{
		// Rules that return no view vectors are treated like missing rules and lead to the
		// constant.
		if (const CViewVectors *vectors = g_pGameRules->PlayerViewVectors())
			return vectors->m_vHullMax.z;
	}
	return kGameStandingHullTop;
}

float NavCrouchingHullHeight()
{
	if (g_pGameRules)
	{
		if (const CViewVectors *vectors = g_pGameRules->PlayerViewVectors())
			return vectors->m_vDuckHullMax.z;
	}
	return kGameCrouchingHullTop;
}

void ForgetNavAreaInPlayers(const CNavArea *area)
{
	if (!gpGlobals || !engine)
		return;
	// Client entities start at index 1. The area pointer is compared but not followed, so its
	// contents do not matter here.
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (player && player->m_lastNavArea == area)
			player->m_lastNavArea = nullptr;
	}
}

// ---------------------------------------------------------------------------
// Hiding spots.

HidingSpot::HidingSpot()
{
	m_pos.Init();
	m_id = s_nextID++;
	m_marker = 0;
	m_area = nullptr;
	m_flags = 0;
	// The list later deletes its members, so a spot has to be created with new and not on the
	// stack.
	g_HidingSpotList.AddToTail(this);
}

void HidingSpot::PostLoad()
{
	// The query point is raised because a spot lies on the floor, and GetNavArea looks mainly
	// downwards. The area can stay null, so users of m_area have to test it.
	m_area = g_pNavMesh ? g_pNavMesh->GetNavArea(m_pos + Vector(0.0f, 0.0f, HalfHumanHeight), 120.0f) : nullptr;
}

HidingSpot *GetHidingSpotByID(unsigned int id)
{
	for (HidingSpot *spot : g_HidingSpotList)
	{
		if (spot->m_id == id)
			return spot;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Life.

CNavMesh::CNavMesh()
{
	// Reset frees the spawn name and the grid, so both members must already be null or valid at
	// this point. It leaves the place names loaded here alone.
	LoadPlaceDatabase();
	Reset();
}

CNavMesh::~CNavMesh()
{
	DestroyNavigationMesh(false);
	delete[] m_grid;
	m_grid = nullptr;
	// The spawn name is released with free and the place names with delete[], so whatever fills
	// them has to allocate to match.
	free(m_spawnName);
	m_spawnName = nullptr;
	for (int i = 0; i < m_placeCount; ++i)
		delete[] m_placeName[i];
	delete[] m_placeName;
	m_placeName = nullptr;
	m_placeCount = 0;
	transientAreas.Purge();
	m_walkableSeeds.Purge();
	ladderList.Purge();
}

HidingSpot *CNavMesh::CreateHidingSpot()
{
	return new HidingSpot;
}

void CNavMesh::Reset()
{
	DestroyNavigationMesh(false);
	m_generationMode = GENERATE_NONE;
	m_currentNode = nullptr;
	ClearWalkableSeeds();
	isFromCurrentMap = true;
	isEditing = false;
	currentPlace = 0;
	ClearMarks();
	m_highlightedArea = nullptr;
	m_lastHighlighted = nullptr;
	m_highlightedLadder = nullptr;
	m_lastShownLadder = nullptr;
	m_editMode = NAV_EDIT_NORMAL;
	m_placePainting = false;
	m_cursorOnClimbable = false;
	m_creatingLadder = false;
	free(m_spawnName);
	m_spawnName = nullptr;
}

// A full teardown empties everything down to the grid. An incremental one keeps areas, ladders,
// grid and loaded state, and drops the data that generation builds again: nodes and hiding spots.
// Marks and editor selection are reset in both cases.
void CNavMesh::DestroyNavigationMesh(bool incremental)
{
	if (!incremental)
	{
		// The loop walks g_NavAreaList while deleting its members, so the area destructor must not
		// change the list meanwhile; s_teardown is raised for just that span.
		CNavArea::s_teardown = true;
		for (CNavArea *area : g_NavAreaList)
			delete area;
		g_NavAreaList.RemoveAll();
		CNavArea::s_teardown = false;
		// Comes after the area list is emptied, since each ladder detaches itself from all listed
		// areas and would otherwise reach deleted ones.
		DestroyLadders();
	}
	else
	{
		// The areas that stay must let go of their corner nodes before CNavNode::FreeAll releases
		// them.
		for (CNavArea *area : g_NavAreaList)
			area->ForgetCornerNodes();
	}

	DestroyHidingSpots();
	CNavNode::FreeAll();
	m_currentNode = nullptr;

	if (!incremental)
	{
		delete[] m_grid;
		m_grid = nullptr;
		gridSizeX = 0;
		gridSizeY = 0;
	}

	// The heads are cleared before areas are entered again. EnterIdTable pushes at the head, so an
	// old head would link an area to itself or to a stale chain.
	for (CNavArea *&head : m_hashTable)
		head = nullptr;
	// The areas an incremental generation keeps stay findable by id (and
	// their chain links stay true for their later removal).
	if (incremental)
	{
		for (CNavArea *area : g_NavAreaList)
			EnterIdTable(area);
	}

	if (!incremental)
	{
		m_areaCount = 0;
		transientAreas.RemoveAll();
		// With both lists empty by now, renumbering has no object to touch and just resets the
		// counters.
		CNavArea::RenumberAll();
		CNavLadder::RenumberAll();
	}

	ClearMarks();
	m_highlightedArea = nullptr;
	m_lastHighlighted = nullptr;
	m_highlightedLadder = nullptr;
	m_lastShownLadder = nullptr;
	m_editMode = NAV_EDIT_NORMAL;
	m_creatingLadder = false;

	if (!incremental)
		isLoaded = false;
}

void CNavMesh::DestroyLadders()
{
	for (CNavLadder *ladder : ladderList)
	{
		// Areas and editor let go of the ladder before it is deleted, so neither keeps a pointer
		// to freed memory.
		ladder->DisconnectFromAllAreas();
		ForgetInEditor(ladder);
		delete ladder;
	}
	ladderList.RemoveAll();
	m_markedLadder = nullptr;
	m_highlightedLadder = nullptr;
}

void CNavMesh::DestroyHidingSpots()
{
	for (CNavArea *area : g_NavAreaList)
	{
		// Areas drop their pointers first and the spots are deleted afterwards, because areas do
		// not own their spots.
		area->m_hidingSpots.RemoveAll();
		// The encounter spots name the spots freed below.
		for (EncounterRecord *record : area->m_encounters)
			record->spots.RemoveAll();
	}
	HidingSpot::SetNextID(0);
	for (HidingSpot *spot : g_HidingSpotList)
		delete spot;
	g_HidingSpotList.RemoveAll();
}

void CNavMesh::StripNavigationAreas()
{
	for (CNavArea *area : g_NavAreaList)
		area->ClearDerivedData();
}

// ---------------------------------------------------------------------------
// The registry.

namespace
{
// Sets lane i of a cell's extent blocks (the blocks already hold it).
void SetExtentLane(NavGridCell::ExtentBlock *blocks, int i, float lowX, float lowY, float highX, float highY)
{
	// Lane i lies in block i / 4 at position i % 4, matching the index in the cell's area list:
	// lane 6 is the third place of block 1.
	NavGridCell::ExtentBlock &block = blocks[i / 4];
	block.lowX[i % 4] = lowX;
	block.lowY[i % 4] = lowY;
	block.highX[i % 4] = highX;
	block.highY[i % 4] = highY;
}

// An unused lane: no coordinate is both at least +inf and at most -inf.
void ClearExtentLane(NavGridCell::ExtentBlock *blocks, int i)
{
	constexpr float kInf = std::numeric_limits<float>::infinity();
	SetExtentLane(blocks, i, kInf, kInf, -kInf, -kInf);
}
} // namespace

// Keeps areas[i] and lane i describing the same area. The corners are copied, so an area whose
// corners change has to be removed and added again, or point queries go on using the old
// rectangle.
void NavGridCell::Add(CNavArea *area)
{
	const int i = areas.AddToTail(area);
	// Index 0, 4, 8 and so on opens a new block. For the fifth area, index 4, lanes 5 to 7 are
	// cleared and lane 4 is then filled, so no lane is left unset.
	if (i % 4 == 0)
	{
		extents.AddToTail();
		for (int lane = 1; lane < 4; ++lane)
			ClearExtentLane(extents.Base(), i + lane);
	}
	SetExtentLane(extents.Base(), i, area->m_nwCorner.x, area->m_nwCorner.y, area->m_seCorner.x, area->m_seCorner.y);
}

void NavGridCell::Remove(CNavArea *area)
{
	const int i = areas.Find(area);
	if (i < 0)
		return;
	areas.Remove(i);
	// The later lanes move down one, keeping the filing order.
	ExtentBlock *blocks = extents.Base();
	// The count is already the reduced one, so k + 1 still names a filled old lane. With five
	// areas and index 1 removed, lanes 2, 3 and 4 move to 1, 2 and 3, lane 4 is cleared, and the
	// second block, now unused, is dropped.
	const int count = areas.Count();
	for (int k = i; k < count; ++k)
	{
		const ExtentBlock &from = blocks[(k + 1) / 4];
		const int lane = (k + 1) % 4;
		SetExtentLane(blocks, k, from.lowX[lane], from.lowY[lane], from.highX[lane], from.highY[lane]);
	}
	ClearExtentLane(blocks, count);
	if (count % 4 == 0)
		extents.Remove(extents.Count() - 1);
}

void CNavMesh::AllocateGrid(float minX, float maxX, float minY, float maxY)
{
	// Areas filed in the old grid are no longer filed at all: in no cell, no
	// id chain, not in the transient list or the count. The caller files them
	// again; an area left in its id chain would be entered a second time and
	// close the chain into a loop.
	for (CNavArea *area : g_NavAreaList)
	{
		for (int &cell : area->m_gridCells)
			cell = -1;
		area->m_hashPrev = nullptr;
		area->m_hashNext = nullptr;
	}
	for (CNavArea *&head : m_hashTable)
		head = nullptr;
	transientAreas.RemoveAll();
	m_areaCount = 0;
	delete[] m_grid;
	m_grid = nullptr;
	gridMinX = minX;
	gridMinY = minY;
	// Bounded so that a hostile extent cannot ask for an absurd grid: at most
	// 128 cells along each axis (38,400 units, more than a map's coordinate
	// range of 32,768); areas beyond it are filed in the edge cells. An area
	// spanning the whole grid is filed in every cell, so the bound is also
	// what one such area costs.
	auto cells = [this](float low, float high) {
		// With 300-unit cells an extent of 1000 gives 3.33 and so 4 cells. The negated test sends
		// a reversed or NaN extent to one cell, and both tests precede the cast, which is
		// undefined for values an int cannot hold.
		const float span = (high - low) / gridCellSize;
		if (!(span >= 0.0f))
			return 1;
		if (span > 127.0f)
			return 128;
		return static_cast<int>(span) + 1;
	};
	gridSizeX = cells(minX, maxX);
	gridSizeY = cells(minY, maxY);
	m_grid = new NavGridCell[static_cast<size_t>(gridSizeX) * static_cast<size_t>(gridSizeY)];
}

namespace
{
// A cell index from a cell coordinate, truncated toward zero and clamped to
// the grid (NaN gives 0).
int ClampCell(float cell, int size)
{
	// The bounds are compared as floats before the cast, because converting a NaN or a huge float
	// to int is undefined.
	if (!(cell > 0.0f))
		return 0;
	if (cell >= static_cast<float>(size))
		return size - 1;
	return static_cast<int>(cell);
}
} // namespace

int CNavMesh::WorldToGridX(float x) const
{
	return ClampCell((x - gridMinX) / gridCellSize, gridSizeX);
}

int CNavMesh::WorldToGridY(float y) const
{
	return ClampCell((y - gridMinY) / gridCellSize, gridSizeY);
}

// Gives the corner of the cell with the lowest x and y, not its centre, after clamping the indices
// to the grid. The z of pos is left as it was.
void CNavMesh::GridToWorld(int gx, int gy, Vector *pos) const
{
	gx = gx < 0 ? 0 : gx >= gridSizeX ? gridSizeX - 1 : gx;
	gy = gy < 0 ? 0 : gy >= gridSizeY ? gridSizeY - 1 : gy;
	pos->x = gridMinX + gridCellSize * static_cast<float>(gx);
	pos->y = gridMinY + gridCellSize * static_cast<float>(gy);
}

namespace
{
// (coordinate - minimum) times the reciprocal of the cell size, truncated and
// clamped to the grid.
int CellOf(float coordinate, float minimum, float cellSize, int size)
{
	// Filing an area and looking one up both go through this function. A division can round
	// differently from this product right at a cell border, and the two sides have to agree on the
	// cell or an area there could be missed.
	return ClampCell((coordinate - minimum) * (1.0f / cellSize), size);
}
} // namespace

// Files an area in all cells its rectangle touches, and must not be called again before
// RemoveNavArea. With 300-unit cells and a grid starting at 0, an area from x 250 to 650 covers
// columns 0 to 2.
void CNavMesh::AddNavArea(CNavArea *area)
{
	// Without a grid a single cell is made. Clamping sends all coordinates to it, so queries still
	// work, just without narrowing the search.
	if (!m_grid)
		AllocateGrid(0.0f, 0.0f, 0.0f, 0.0f);

	const int loX = CellOf(area->m_nwCorner.x, gridMinX, gridCellSize, gridSizeX);
	const int loY = CellOf(area->m_nwCorner.y, gridMinY, gridCellSize, gridSizeY);
	const int hiX = CellOf(area->m_seCorner.x, gridMinX, gridCellSize, gridSizeX);
	const int hiY = CellOf(area->m_seCorner.y, gridMinY, gridCellSize, gridSizeY);
	for (int y = loY; y <= hiY; ++y)
	{
		for (int x = loX; x <= hiX; ++x)
			m_grid[x + y * gridSizeX].Add(area);
	}
	// The cell range is remembered so that removal finds the same cells even if the corners have
	// changed since. A first value of -1 means not filed.
	area->m_gridCells[0] = loX;
	area->m_gridCells[1] = loY;
	area->m_gridCells[2] = hiX;
	area->m_gridCells[3] = hiY;

	EnterIdTable(area);

	if (area->m_attributes & NAV_TRANSIENT)
		transientAreas.AddToTail(area);

	++m_areaCount;
}

void CNavMesh::EnterIdTable(CNavArea *area)
{
	// The low eight bits of the id pick the chain, so ids 5 and 261 share bucket 5. The id must
	// not change while the area is entered, as removal works out the bucket from it again.
	const int bucket = static_cast<int>(area->m_id & 0xFF);
	area->m_hashPrev = nullptr;
	area->m_hashNext = m_hashTable[bucket];
	if (m_hashTable[bucket])
		m_hashTable[bucket]->m_hashPrev = area;
	m_hashTable[bucket] = area;
}

void CNavMesh::RemoveNavArea(CNavArea *area)
{
	if (m_grid && area->m_gridCells[0] >= 0)
	{
		// The checks against the grid size keep a remembered range from indexing past the present
		// grid.
		for (int y = area->m_gridCells[1]; y <= area->m_gridCells[3] && y < gridSizeY; ++y)
		{
			for (int x = area->m_gridCells[0]; x <= area->m_gridCells[2] && x < gridSizeX; ++x)
				m_grid[x + y * gridSizeX].Remove(area);
		}
	}
	// Noted before the cells are reset, so that removing an area that was not filed does not lower
	// the count.
	const bool wasEntered = area->m_gridCells[0] >= 0;
	for (int &cell : area->m_gridCells)
		cell = -1;

	// Out of its hash chain (only when it is in one).
	const int bucket = static_cast<int>(area->m_id & 0xFF);
	// An area without a predecessor is either the head of its chain or in no chain at all;
	// comparing with the head tells these apart and leaves another area's chain intact.
	if (area->m_hashPrev)
		area->m_hashPrev->m_hashNext = area->m_hashNext;
	else if (m_hashTable[bucket] == area)
		m_hashTable[bucket] = area->m_hashNext;
	if (area->m_hashNext)
		area->m_hashNext->m_hashPrev = area->m_hashPrev;
	area->m_hashPrev = nullptr;
	area->m_hashNext = nullptr;

	// The list is rebuilt from g_NavAreaList, so the area stays off it if it has left that list or
	// lost the flag beforehand.
	if (area->m_attributes & NAV_TRANSIENT)
		BuildTransientAreaList();

	if (wasEntered)
		--m_areaCount;
}

void CNavMesh::BuildTransientAreaList()
{
	transientAreas.RemoveAll();
	for (CNavArea *area : g_NavAreaList)
	{
		if (area->m_attributes & NAV_TRANSIENT)
			transientAreas.AddToTail(area);
	}
}

// ---------------------------------------------------------------------------
// Queries.

CNavArea *CNavMesh::GetNavAreaByID(unsigned int id) const
{
	if (id == 0)
		return nullptr;
	for (CNavArea *area = m_hashTable[id & 0xFF]; area; area = area->m_hashNext)
	{
		if (area->m_id == id)
			return area;
	}
	return nullptr;
}

// Picks the highest area surface under the point, from 5 units above pos down to beneathLimit
// below it. With pos.z 100, a limit of 120 and surfaces at 110, 103 and 60, the first is too high
// and 103 wins. The 5 units let a point slightly under the floor still find it. A point outside
// the grid reads an edge cell, where the extents reject it.
CNavArea *CNavMesh::GetNavArea(const Vector &pos, float beneathLimit) const
{
	if (!m_grid)
		return nullptr;
	const int x = CellOf(pos.x, gridMinX, gridCellSize, gridSizeX);
	const int y = CellOf(pos.y, gridMinY, gridCellSize, gridSizeY);
	const Vector testPos(pos.x, pos.y, pos.z + 5.0f);

	CNavArea *best = nullptr;
	float bestZ = -1e8f;
	const float lowest = pos.z - beneathLimit;
	// The cell's extents tell which areas overlap the point in x and y (the
	// test of CNavArea::IsOverlappingPoint with no tolerance), four at a time;
	// only those areas are read, in filing order.
	const NavGridCell &cell = m_grid[x + y * gridSizeX];
	const NavGridCell::ExtentBlock *blocks = cell.extents.Base();
	const int blockCount = cell.extents.Count();
	const __m128 px = _mm_set1_ps(testPos.x);
	const __m128 py = _mm_set1_ps(testPos.y);
	for (int b = 0; b < blockCount; ++b)
	{
		const NavGridCell::ExtentBlock &block = blocks[b];
		// Unaligned loads, so the blocks need no 16-byte alignment.
		const __m128 inX = _mm_and_ps(_mm_cmpge_ps(px, _mm_loadu_ps(block.lowX)), _mm_cmple_ps(px, _mm_loadu_ps(block.highX)));
		const __m128 inY = _mm_and_ps(_mm_cmpge_ps(py, _mm_loadu_ps(block.lowY)), _mm_cmple_ps(py, _mm_loadu_ps(block.highY)));
		// Each set bit is an overlapping lane, and the lowest is cleared after use. In block 2 a
		// mask of binary 1010 gives areas 9 and 11. Unused lanes cannot match, so the index stays
		// within the list.
		for (int lanes = _mm_movemask_ps(_mm_and_ps(inX, inY)); lanes != 0; lanes &= lanes - 1)
		{
			CNavArea *area = cell.areas[b * 4 + __builtin_ctz(static_cast<unsigned int>(lanes))];
			const float z = area->HeightAt(testPos);
			if (z > testPos.z || z < lowest)
				continue;
			// The strict comparison keeps the area filed first when two surfaces are equally high.
			if (z > bestZ)
			{
				best = area;
				bestZ = z;
			}
		}
	}
	return best;
}

// An area directly under the point wins at once, with neither maxDist nor the sight check applied.
// Otherwise the point is dropped to the ground and cells are searched in widening square rings.
// Null means no grid, no ground or nothing near enough.
CNavArea *CNavMesh::GetNearestNavArea(const Vector &pos, float maxDist, bool checkLOS) const
{
	if (!m_grid)
		return nullptr;
	if (CNavArea *area = GetNavArea(pos, 120.0f))
		return area;

	float ground;
	if (!GetGroundHeight(pos, &ground))
		return nullptr;
	const Vector source(pos.x, pos.y, ground + HalfHumanHeight);

	// A large area is filed in many cells; the mark makes sure it is measured once. The new marker
	// also ends the validity of marks left by an earlier search.
	CNavArea::NewSearchMarker();
	const int originX = WorldToGridX(pos.x);
	const int originY = WorldToGridY(pos.y);
	const float limitCells = maxDist / gridCellSize;
	// A ring beyond the grid on every side finds nothing new.
	const int widest = gridSizeX > gridSizeY ? gridSizeX : gridSizeY;
	// The comparison comes before the cast, so a huge maxDist cannot overflow the int. With
	// 300-unit cells, 10000 gives 33 rings unless the grid is smaller.
	int limit = limitCells > static_cast<float>(widest) ? widest : static_cast<int>(limitCells);
	float bestDistSq = maxDist * maxDist;
	CNavArea *best = nullptr;

	for (int shift = 0; shift <= limit; ++shift)
	{
		for (int x = originX - shift; x <= originX + shift; ++x)
		{
			if (x < 0 || x >= gridSizeX)
				continue;
			for (int y = originY - shift; y <= originY + shift; ++y)
			{
				if (y < 0 || y >= gridSizeY)
					continue;
				// Only the ring's own cells.
				if (x > originX - shift && x < originX + shift && y > originY - shift && y < originY + shift)
					continue;
				for (CNavArea *area : m_grid[x + y * gridSizeX].areas)
				{
					if (area->IsVisited())
						continue;
					area->MarkVisited();
					const Vector close = area->ClosestPointTo(source);
					const Vector d = close - source;
					const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
					// The bound starts at maxDist squared and shrinks with each find, so a later
					// area has to be strictly nearer.
					if (distSq >= bestDistSq)
						continue;
					if (checkLOS)
					{
						CTraceResult trace;
						UTIL_TraceLineIgnore(source, close + Vector(0.0f, 0.0f, HalfHumanHeight), NAV_MASK_WALK,
							nullptr, 0, &trace);
						// A blocked area keeps its visited mark and is not tried again from
						// another cell.
						if (trace.m_flFraction != 1.0f)
							continue;
					}
					best = area;
					bestDistSq = distSq;
					// One more ring is searched after a find, because the point may lie near its
					// cell's edge and the next ring can hold something closer. A find there
					// extends the search again.
					limit = shift + 1;
				}
			}
		}
	}
	return best;
}

CNavLadder *CNavMesh::GetLadderByID(unsigned int id) const
{
	if (id == 0)
		return nullptr;
	for (CNavLadder *ladder : ladderList)
	{
		if (ladder->m_id == id)
			return ladder;
	}
	return nullptr;
}

unsigned int CNavMesh::GetPlace(const Vector &pos) const
{
	CNavArea *area = GetNearestNavArea(pos, 10000.0f, false);
	return area ? area->m_place : 0;
}

// Finds the floor for a point that may be slightly inside or below the ground. It traces down from
// ten heights, 1 to 91 units above pos, collects rising floors and then chooses one. On failure
// height and normal are left unwritten; normal may be null, height may not.
bool CNavMesh::GetGroundHeight(const Vector &pos, float *height, Vector *normal) const
{
	constexpr int kMaxLayers = 16;
	constexpr float kMaxOffset = 100.0f;
	struct Layer
	{
		float height;
		Vector normal;
	};
	Layer layers[kMaxLayers];
	int count = 0;

	const Vector to(pos.x, pos.y, pos.z - 9999.9f);
	CBaseEntity *ignore = nullptr;
	for (float offset = 1.0f; offset < kMaxOffset; offset += 10.0f)
	{
		const Vector from(pos.x, pos.y, pos.z + offset);
		CTraceFilterWalkableEntities filter(ignore, 0, WALKABLE_ALL);
		CTraceRay ray;
		ray.InitLine(from, to);
		CTraceResult trace;
		enginetrace->TraceRay(ray, NAV_MASK_WALK, &filter, &trace);

		if (trace.HitNonWorldEntity())
		{
			CBaseEntity *hit = trace.m_pEnt;
			if (hit->ClassnameMatches("prop_door") || hit->ClassnameMatches("prop_door_rotating") ||
				hit->ClassnameMatches("func_breakable"))
			{
				// Doors and breakables are not ground. The next trace, starting 10 units higher,
				// ignores the one just hit; a single entity is ignored at a time.
				ignore = hit;
				continue;
			}
		}
		// A trace that reaches its end found no floor: there is nothing to
		// record (a sealed map never lets one through).
		if (trace.m_bStartSolid || trace.m_flFraction == 1.0f)
			continue;
		// Only a floor above the last one is kept, so repeated hits on the same floor add nothing
		// and the layers stay sorted from low to high.
		if (count == 0 || trace.m_vecEnd.z > layers[count - 1].height)
		{
			layers[count].height = trace.m_vecEnd.z;
			layers[count].normal = trace.m_Plane.normal;
			const Vector &n = layers[count].normal;
			// A normal with all parts near zero carries no direction and is replaced by straight
			// up.
			if (n.x > -0.01f && n.x < 0.01f && n.y > -0.01f && n.y < 0.01f && n.z > -0.01f && n.z < 0.01f)
				layers[count].normal = Vector(0.0f, 0.0f, 1.0f);
			if (++count == kMaxLayers)
				break;
		}
	}
	if (count == 0)
		return false;

	// Starts at the lowest floor and climbs while the next is less than HalfHumanHeight higher.
	// Steps and low ledges are thus climbed, while a floor beyond a larger gap, such as a table or
	// an upper storey, is left out.
	int answer = 0;
	while (answer + 1 < count && layers[answer + 1].height - layers[answer].height < HalfHumanHeight)
		++answer;
	*height = layers[answer].height;
	if (normal)
		*normal = layers[answer].normal;
	return true;
}

// One trace straight down from pos, without the raised starts and layer choice of GetGroundHeight.
// A point already inside something solid therefore fails.
bool CNavMesh::GetSimpleGroundHeight(const Vector &pos, float *height, Vector *normal) const
{
	CTraceResult trace;
	UTIL_TraceLineIgnore(pos, Vector(pos.x, pos.y, pos.z - 9999.9f), NAV_MASK_WALK, nullptr, 0, &trace);
	if (trace.m_bStartSolid)
		return false;
	*height = trace.m_vecEnd.z;
	if (normal)
		*normal = trace.m_Plane.normal;
	return true;
}

// Follows the line through walkable entities. Each one hit is ignored in the next trace, which
// starts 5 units beyond the hit. Anything else that blocks ends it with false, and so do 50 traces
// without reaching the end, which bounds the cost.
bool IsWalkableTraceLineClear(const Vector &from, const Vector &to, unsigned int flags)
{
	CTraceResult trace;
	CTraceFilterWalkableEntities filter(nullptr, 0, flags);
	CBaseEntity *ignore = nullptr;
	Vector useFrom = from;
	Vector dir = to - from;
	VectorNormalize(dir);
	for (int i = 0; i < 50; ++i)
	{
		filter.SetPassedEntity(ignore);
		UTIL_TraceLineFilter(useFrom, to, NAV_MASK_WALKABLE_ENTITIES, &filter, &trace);
		if (trace.m_flFraction == 1.0f)
			return true;
		if (!trace.m_pEnt || !IsWalkableEntity(trace.m_pEnt, flags))
			return false;
		ignore = trace.m_pEnt;
		useFrom = trace.m_vecEnd + dir * 5.0f;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Per frame and per player.

void CNavMesh::Update()
{
	// While a mesh is being generated, each call advances that work and skips all drawing below.
	if (m_generationMode != GENERATE_NONE)
	{
		UpdateGeneration(0.005f);
		return;
	}

	if (nav_edit.GetInt() != 0)
	{
		if (!isEditing)
			isEditing = true;
		DrawEditMode();
	}
	else if (isEditing)
	{
		isEditing = false;
	}

	if (nav_show_danger.GetInt() != 0)
		DrawDanger();
	if (nav_show_player_counts.GetInt() != 0)
		DrawPlayerCounts();
	DrawSeeds();
}

void CNavMesh::DrawDanger() const
{
	for (CNavArea *area : g_NavAreaList)
	{
		Vector centre = area->m_center;
		// The line starts at the surface height the area reports for its centre.
		centre.z = area->HeightAt(centre);
		const float danger0 = area->DangerFor(0);
		if (danger0 > 0.1f)
			DebugDraw::Line(centre, centre + Vector(0.0f, 0.0f, danger0 * 10.0f), 255, 0, 0, true, 0.1f);
		const float danger1 = area->DangerFor(1);
		if (danger1 > 0.1f)
			DebugDraw::Line(centre, centre + Vector(0.0f, 0.0f, danger1 * 10.0f), 0, 0, 255, true, 0.1f);
	}
}

void CNavMesh::DrawPlayerCounts() const
{
	for (CNavArea *area : g_NavAreaList)
	{
		const uint8 sum = static_cast<uint8>(area->m_playerCount[0] + area->m_playerCount[1]);
		if (sum == 0)
			continue;
		char text[64];
		// Team 1 is printed before team 0: counts of 2 for team 0 and 1 for team 1 read "3 (1/2)".
		snprintf(text, sizeof(text), "%d (%d/%d)", sum, area->m_playerCount[1], area->m_playerCount[0]);
		DebugDraw::Text(area->m_center, text, false, 0.1f);
	}
}

void CNavMesh::DrawSeeds() const
{
	for (const WalkableSeedSpot &seed : m_walkableSeeds)
	{
		const Vector &p = seed.pos;
		// The tip lies 50 units along the seed's normal. Four lines from points 25 units around
		// the seed meet there, so a slanted marker shows a slanted surface.
		const Vector tip = p + seed.normal * 50.0f;
		DebugDraw::Line(p, tip, 255, 0, 255, true, 0.1f);
		DebugDraw::Line(Vector(p.x + 25.0f, p.y, p.z), tip, 255, 0, 255, true, 0.1f);
		DebugDraw::Line(Vector(p.x - 25.0f, p.y, p.z), tip, 255, 0, 255, true, 0.1f);
		DebugDraw::Line(Vector(p.x, p.y + 25.0f, p.z), tip, 255, 0, 255, true, 0.1f);
		DebugDraw::Line(Vector(p.x, p.y - 25.0f, p.z), tip, 255, 0, 255, true, 0.1f);
	}
}

void CNavMesh::ClearPlayerCounts()
{
	for (CNavArea *area : g_NavAreaList)
		area->ClearPlayerCount();
}

// Spreads danger from one area to its neighbours through their connections, with the open list as
// the queue. Areas are reached only through other areas within the radius, so one that is close by
// but not connected gets nothing.
void CNavMesh::IncreaseDangerNearby(int team, float amount, CNavArea *start, const Vector &pos, float maxRadius)
{
	if (!start)
		return;
	// The open list and visited marks are shared by area searches, so leftovers are cleared first,
	// and this must not run in the middle of another search.
	CNavArea::ResetSearch();
	start->m_totalCost = 0.0f;
	start->MarkVisited();
	start->OpenListInsert();
	start->AddDanger(team, amount);

	while (!CNavArea::IsOpenListEmpty())
	{
		CNavArea *area = CNavArea::OpenListHead();
		area->OpenListRemove();
		for (int dir = 0; dir < NUM_DIRECTIONS; ++dir)
		{
			for (CNavArea *adjacent : area->m_connections[dir])
			{
				if (adjacent->IsVisited())
					continue;
				// The distance is a straight line from pos to the area's centre, not the length of
				// the path walked.
				const float d = (adjacent->m_center - pos).Length();
				if (d > maxRadius)
					continue;
				// Marked when queued and not when taken out, so an area with several connections
				// to it gets danger once.
				adjacent->MarkVisited();
				adjacent->m_totalCost = d;
				adjacent->OpenListInsert();
				adjacent->AddDanger(team, amount * d / maxRadius);
			}
		}
	}
}
