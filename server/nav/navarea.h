// A navigation area: one walkable rectangle of the navigation mesh, axis
// aligned in x and y, whose four corners may lie at different heights (its
// surface is a bilinear patch). The mesh (navmesh.h) owns every area in
// g_NavAreaList, files it in its grid and id table and answers position
// queries; this class holds the area's record, its geometry, its links to
// neighbours and ladders, the shape edits, the analysis of blocking, cover
// and encounters, and the bookkeeping of searches, danger and players.
//
// Links are one-way pointers valid while both ends exist: destroying an area
// takes it out of every other area's connection and overlap lists, every
// ladder, the mesh's lookups and every player's last area. Approach and
// encounter records of other areas may still name it until their derived
// data is cleared (every edit that destroys areas clears it).
#pragma once

#include <memory>

#include "server/nav/nav.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CNavArea;
class CNavLadder;
class CNavNode;
class CBaseEntity;
class HidingSpot;
struct NavAreaFileLinks;
class CNavFileWriter;
class CNavFileReader;

extern CUtlVector<CNavArea *> g_NavAreaList;

// One entry of an area's approach records: the area seen last on a way in
// (here), the one before it, and the next one out of sight.
struct ApproachRecord
{
	CNavArea *here = nullptr;
	CNavArea *prev = nullptr;
	int32 prevHow = NO_TRAVERSE; // NavTraverse
	CNavArea *next = nullptr;
	int32 nextHow = NO_TRAVERSE; // NavTraverse
};

// A hiding spot seen from a path through an area, and where on the path
// (0 at its start, 1 at its end).
struct EncounterSpot
{
	float fraction = 0.0f;
	HidingSpot *spot = nullptr;
};

// A path through an area from one neighbour to another, with the hiding
// spots seen along it.
struct EncounterRecord
{
	CNavArea *from = nullptr;
	int32 fromDir = NORTH; // NavDirection
	CNavArea *to = nullptr;
	int32 toDir = NORTH; // NavDirection
	Vector pathStart{0.0f, 0.0f, 0.0f};
	Vector pathEnd{0.0f, 0.0f, 0.0f};
	CUtlVector<EncounterSpot> spots;
};

class CNavArea
{
public:
	static constexpr int MAX_APPROACH_AREAS = 16;

	// Empty, with the next identifier and the mesh's current place.
	CNavArea();
	// From any two opposite corners: x and y sorted; the north-west, south-east
	// and north-east heights are the first corner's, the south-west height the
	// second's.
	CNavArea(const Vector &corner, const Vector &otherCorner);
	CNavArea(const Vector &nw, const Vector &ne, const Vector &se, const Vector &sw);
	// From four generation nodes, which it keeps as its corner nodes and
	// whose rectangle it claims.
	CNavArea(CNavNode *nwNode, CNavNode *neNode, CNavNode *seNode, CNavNode *swNode);
	~CNavArea();
	CNavArea(const CNavArea &) = delete;
	CNavArea &operator=(const CNavArea &) = delete;

	// Identity.
	void ResetState();
	unsigned int GetID() const { return m_id; }
	// Renumbers every area 1..N in g_NavAreaList order (the mesh's lookups
	// follow); the next identifier becomes N + 1.
	static void RenumberAll();
	static unsigned int NextID() { return s_nextID; }
	static void SetNextID(unsigned int id) { s_nextID = id; }
	// Set by the mesh while it destroys every area at once: destruction then
	// skips telling the other areas, the ladders and the mesh.
	static bool s_teardown;

	// Geometry (read only).
	float HeightAt(const Vector &pos) const;
	float HeightAt(float x, float y) const;
	Vector SurfaceNormal(bool fromSouthEast) const;
	Vector ClosestPointTo(const Vector &pos) const;
	float DistanceSquaredTo(const Vector &pos) const;
	Vector CornerPosition(int corner) const;
	void PortalTo(const CNavArea *area, NavDirection dir, Vector *centre, float *halfWidth) const;
	NavDirection SideOf(const Vector &point) const;
	bool IsOverlappingPoint(const Vector &pos, float tolerance = 0.0f) const;
	bool IsOverlappingArea(const CNavArea *area) const;
	bool ContainsPoint(const Vector &pos) const;
	bool IsFlat() const;
	bool IsCoplanarWith(const CNavArea *area) const;
	bool IsRoughlySquare() const;
	bool IsDegenerate() const;
	float SizeX() const { return m_seCorner.x - m_nwCorner.x; }
	float SizeY() const { return m_seCorner.y - m_nwCorner.y; }
	const Vector &GetCenter() const { return m_center; }
	// The x-y midpoint with z the mean of the north-west and south-east heights.
	void RecomputeCenter();

	// Links.
	void ConnectTo(CNavArea *area, NavDirection dir);
	void DisconnectFrom(CNavArea *area);
	// dir 0..3 one side; 4 any side or a ladder's end.
	bool IsConnectedTo(const CNavArea *area, int dir) const;
	bool IsOpenSide(NavDirection dir) const;
	int AdjacentCount(NavDirection dir) const { return m_connections[dir].Count(); }
	int TotalConnectionCount() const;
	void AttachLadderUp(CNavLadder *ladder);
	void AttachLadderDown(CNavLadder *ladder);
	void AttachLadder(CNavLadder *ladder);
	void DetachLadder(CNavLadder *ladder);
	bool HasLadder(const CNavLadder *ladder, int index) const;
	void ForgetArea(CNavArea *dead);
	void AbsorbLinks(CNavArea *other);

	// Shape edits.
	void RaiseCorner(int corner, int amount, bool adjustNeighbours);
	void PlaceCornerOnGround(int corner, float inset);
	bool SplitAt(bool alongX, float coordinate, CNavArea **outFirst = nullptr, CNavArea **outSecond = nullptr);
	bool MergeWith(CNavArea *other);
	bool BridgeTo(CNavArea *other);
	bool ChopIntoSniperSpots();
	void FinishNodeMerge(CNavArea *other);
	void ClaimNodes(CNavArea *owner);
	// Forgets the four corner nodes.
	void ForgetCornerNodes();
	bool HasCornerNodes() const { return m_cornerNodes[NORTH_WEST] != nullptr; }

	// Analysis: blocking, water, hiding spots, sniper ratings, encounters.
	void UpdateBlocked();
	void CheckFloor(CBaseEntity *ignore);
	void UpdateUnderwater();
	Vector HidingSpotCandidate(int corner) const;
	bool IsHidingSpotNear(const Vector &pos) const;
	void FindHidingSpots();
	void RateSniperSpots();
	void BuildEncounters();
	void AddEncounter(CNavArea *from, NavDirection fromDir, CNavArea *to, NavDirection toDir);
	// Approach areas (the generation's analysis).
	void ComputeApproachAreas();
	bool IsVisible(const Vector &eye, Vector *visiblePoint = nullptr) const;

	// Bookkeeping.
	void AddDanger(int team, float amount);
	float DangerFor(int team);
	void AddPlayer(int team);
	void RemovePlayer(int team);
	int PlayerCount(int team) const { return m_playerCount[team & 1]; }
	void ClearPlayerCount()
	{
		m_playerCount[0] = 0;
		m_playerCount[1] = 0;
	}
	void ClearEarliestOccupyTimes();
	void ClearDerivedData();
	// Frees the encounter records (and their spot lists).
	void FreeEncounters();

	// Search bookkeeping (one search at a time). The open list hands out its
	// areas by total cost, the lowest first, and among equal costs in the
	// order they were inserted or last moved up by a lower cost: a pairing
	// heap kept in the areas' own links (m_prevOpen: the previous sibling,
	// or the parent of a first child; m_nextOpen: the next sibling;
	// m_childOpen: the first child), so that a search allocates nothing and
	// an insertion does not walk the list.
	static void NewSearchMarker();
	static void ResetSearch();
	void MarkVisited() { m_searchMarker = s_masterMarker; }
	bool IsVisited() const { return m_searchMarker == s_masterMarker; }
	void OpenListInsert();
	void OpenListReposition();
	void OpenListRemove();
	bool IsOnOpenList() const { return m_openMarker == s_masterMarker; }
	static bool IsOpenListEmpty() { return s_openList == nullptr; }
	static CNavArea *OpenListHead() { return s_openList; }
	static unsigned int MasterMarker() { return s_masterMarker; }
	static void SetMasterMarker(unsigned int marker) { s_masterMarker = marker; }

	// The approach search (BuildAreaPath) works on its own compact copy of
	// what it reads of the areas: their connections and ladder lists, centres,
	// ids and blocked flags. Every change to one of those counts here, so that
	// the copy is made again before the next search.
	static void LinksChanged() { ++s_linksVersion; }
	static unsigned int LinksVersion() { return s_linksVersion; }
	void SetBlocked(bool blocked)
	{
		m_blocked = blocked;
		LinksChanged();
	}

	// The file (navfile.cpp): this area's record, and its links once every
	// area and ladder exists (0, or 5 when some link could not be made).
	void Save(CNavFileWriter &out) const;
	bool Load(CNavFileReader &in, unsigned int version, NavAreaFileLinks &links);
	int PostLoad(const NavAreaFileLinks &links);

	// Editor drawing (naveditdraw.cpp).
	void DrawForEditing() const;
	void DrawHidingSpots() const;
	void DrawWithNeighbours() const;
	bool CornerSquare(int corner, Vector out[4]) const;
	int CornerUnderView() const;

	unsigned int m_id;
	Vector m_nwCorner;
	Vector m_seCorner;
	Vector m_center;
	uint16 m_attributes;
	unsigned int m_place;
	bool m_blocked;
	bool m_underwater;
	float m_neHeight;
	float m_swHeight;
	float m_danger[2];
	float m_dangerTime[2];
	CUtlVector<HidingSpot *> m_hidingSpots;
	CUtlVector<EncounterRecord *> m_encounters;
	// The encounter paths read from the file, in one block that their
	// entries of m_encounters point into (paths added later are allocated
	// one by one), and their spots in another, which their spot lists are
	// laid over (a path is made whole and never extended: such a list does
	// not grow). Both go when the records are freed.
	std::unique_ptr<EncounterRecord[]> m_fileEncounters;
	uint32 m_fileEncounterCount = 0;
	std::unique_ptr<EncounterSpot[]> m_fileEncounterSpots;
	ApproachRecord m_approach[MAX_APPROACH_AREAS];
	uint8 m_approachCount;
	float m_earliestOccupyTime[2];
	uint8 m_playerCount[2];
	unsigned int m_searchMarker;
	CNavArea *m_parent;
	int32 m_parentHow; // NavTraverse
	float m_totalCost;
	float m_costSoFar;
	CNavArea *m_nextOpen;
	CNavArea *m_prevOpen;
	unsigned int m_openMarker;
	CNavArea *m_childOpen;
	// The open list's order among equal total costs, and the total cost the
	// area was placed in the list with.
	unsigned int m_openOrder;
	float m_openCost;
	CUtlVector<CNavArea *> m_connections[NUM_DIRECTIONS];
	CUtlVector<CNavLadder *> m_ladders[2]; // 0: leading up from here, 1: leading down
	CNavNode *m_cornerNodes[NUM_CORNERS];
	CUtlVector<CNavArea *> m_overlapping;
	CNavArea *m_hashPrev;
	CNavArea *m_hashNext;
	// The grid cells the mesh entered the area in (low x, low y, high x,
	// high y; -1 while not entered), so that it leaves exactly those.
	int m_gridCells[4] = {-1, -1, -1, -1};
	// The area's place in the approach search's copy (meaningful only while
	// the copy holds this area at that place).
	unsigned int m_searchIndex = ~0u;

	static constexpr int LADDER_UP = 0;
	static constexpr int LADDER_DOWN = 1;

private:
	// Finishes one part of a split against the area being split.
	void FinishSplitPart(CNavArea *split, NavDirection sharedSide);
	// The neighbour-corner adjustment of a corner edit.
	void AdjustNeighbourCorners(const Vector &corner, float oldHeight);
	// The ground under a probe point, followed from a neighbouring probe point.
	static float FollowGround(const Vector &from, const Vector &to);
	float &CornerHeight(int corner);

	static unsigned int s_nextID;
	// The open list's heap: which of two areas comes out first, two roots
	// made one, the children of a removed area made one tree, and the
	// area's own tree taken out of its parent's.
	static bool OpensBefore(const CNavArea *a, const CNavArea *b);
	static CNavArea *OpenMeld(CNavArea *a, CNavArea *b);
	static CNavArea *OpenMergeChildren(CNavArea *first);
	void OpenDetach();

	static unsigned int s_masterMarker;
	static CNavArea *s_openList;
	static unsigned int s_openOrder;
	static unsigned int s_linksVersion;
};
