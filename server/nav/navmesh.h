// The navigation mesh of the current map: every area (g_NavAreaList), the
// ladders, the hiding spots (g_HidingSpotList), a grid of 300-unit cells and
// a 256-bucket id table for finding areas, the place names of "NavPlace.db",
// the state of generation and of the editor. There is one instance, created
// at the end of library start-up and deleted at shutdown, reached through
// g_pNavMesh; level activation loads the map's file (navfile.cpp), every
// server frame calls Update (generation slices, editor drawing), and the
// player code asks for the area and place under each player.
//
// The code is split by responsibility: navmesh.cpp (registry, queries,
// update), navplaces.cpp, navfile.cpp (the ".nav" file), navmesh_sample.cpp
// (sampling the walkable floor), navmesh_build.cpp (areas from samples),
// navmesh_generate.cpp (the generation and analysis machine), naveditor.cpp
// and naveditdraw.cpp (editing and its drawing), navcommands.cpp (console
// variables and commands).
#pragma once

#include "server/nav/nav.h"
#include "server/nav/navarea.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CNavLadder;
class CNavNode;
class CBaseEntity;
class CBasePlayer;
class CNavFileReader;

// One cell of the mesh's grid: the areas filed in it, in filing order, and a
// copy of their x-y extents four areas to a block (lows of x, lows of y,
// highs of x, highs of y; unused lanes can match no point), so that a
// position query tests four areas at a time without reading the areas. An
// area's extent changes only while it is out of the grid (it is refiled).
struct NavGridCell
{
	struct ExtentBlock
	{
		float lowX[4];
		float lowY[4];
		float highX[4];
		float highY[4];
	};
	void Add(CNavArea *area);
	void Remove(CNavArea *area);

	CUtlVector<CNavArea *> areas;
	CUtlVector<ExtentBlock> extents;
};

// A hiding spot: a place on the ground where a player can hide, with its
// analysis flags (nav.h's HIDING_*). Every spot is in g_HidingSpotList from
// its construction until CNavMesh::DestroyHidingSpots deletes them all.
class HidingSpot
{
public:
	HidingSpot();
	virtual ~HidingSpot() = default;
	HidingSpot(const HidingSpot &) = delete;
	HidingSpot &operator=(const HidingSpot &) = delete;

	// The area under the spot (raised by 36, beneath 120).
	void PostLoad();

	// The class-wide marker of the encounter searches: advancing it unmarks
	// every spot.
	static void ChangeMasterMarker() { ++s_masterMarker; }
	void Mark() { m_marker = s_masterMarker; }
	bool IsMarked() const { return m_marker == s_masterMarker; }

	static unsigned int NextID() { return s_nextID; }
	static void SetNextID(unsigned int id) { s_nextID = id; }

	Vector m_pos;
	unsigned int m_id;
	unsigned int m_marker;
	CNavArea *m_area;
	uint8 m_flags;

private:
	static unsigned int s_nextID;
	static unsigned int s_masterMarker;
};

extern CUtlVector<HidingSpot *> g_HidingSpotList;

// The first spot in g_HidingSpotList with the id (0 is looked up like any
// other), or none.
HidingSpot *GetHidingSpotByID(unsigned int id);

// Load results of CNavMesh::Load.
enum NavErrorType
{
	NAV_OK = 0,
	NAV_CANT_ACCESS_FILE = 1,
	NAV_INVALID_FILE = 2,
	NAV_BAD_FILE_VERSION = 3,
	NAV_CORRUPT_DATA = 5
};

// Generation modes and states (navmesh_generate.cpp).
enum NavGenerationMode
{
	GENERATE_NONE = 0,
	GENERATE_FULL = 1,
	GENERATE_INCREMENTAL = 2,
	GENERATE_ANALYSIS_ONLY = 3
};
enum NavGenerationState
{
	SAMPLE_WALKABLE_SPACE = 0,
	CREATE_AREAS_FROM_SAMPLES = 1,
	FIND_HIDING_SPOTS = 2,
	FIND_APPROACH_AREAS = 3,
	FIND_ENCOUNTER_SPOTS = 4,
	FIND_SNIPER_SPOTS = 5,
	FIND_EARLIEST_OCCUPY_TIMES = 6,
	SAVE_NAV_MESH = 7
};

// Editor modes.
enum NavEditMode
{
	NAV_EDIT_NORMAL = 0,
	NAV_EDIT_CREATING_AREA = 1,
	NAV_EDIT_PLACE = 4
};

// A walkable seed of generation: a ground point and its normal.
struct WalkableSeedSpot
{
	Vector pos;
	Vector normal;
};

class CNavMesh
{
public:
	static constexpr int HASH_TABLE_SIZE = 256;

	CNavMesh();
	virtual ~CNavMesh();
	CNavMesh(const CNavMesh &) = delete;
	CNavMesh &operator=(const CNavMesh &) = delete;

	virtual HidingSpot *CreateHidingSpot();
	virtual void Reset();
	// Once per server frame (the server frame calls it after the game rules).
	virtual void Update();
	// Replaces the mesh with the map's file: NavErrorType.
	virtual int Load();
	virtual bool Save();

	// Teardown and reset.
	void DestroyNavigationMesh(bool incremental = false);
	void DestroyLadders();
	void DestroyHidingSpots();
	void StripNavigationAreas();

	// The registry.
	void AllocateGrid(float minX, float maxX, float minY, float maxY);
	void AddNavArea(CNavArea *area);
	void RemoveNavArea(CNavArea *area);
	void BuildTransientAreaList();
	int WorldToGridX(float x) const;
	int WorldToGridY(float y) const;
	void GridToWorld(int gx, int gy, Vector *pos) const;
	bool HasGrid() const { return m_grid != nullptr; }
	int GridSizeX() const { return gridSizeX; }
	int GridSizeY() const { return gridSizeY; }
	const CUtlVector<CNavArea *> &GridCell(int gx, int gy) const { return m_grid[gx + gy * gridSizeX].areas; }
	int GetNavAreaCount() const { return m_areaCount; }
	const CUtlVector<CNavArea *> &GetTransientAreas() const { return transientAreas; }

	// Queries.
	CNavArea *GetNavAreaByID(unsigned int id) const;
	CNavArea *GetNavArea(const Vector &pos, float beneathLimit = 120.0f) const;
	CNavArea *GetNearestNavArea(const Vector &pos, float maxDist = 10000.0f, bool checkLOS = false) const;
	CNavLadder *GetLadderByID(unsigned int id) const;
	unsigned int GetPlace(const Vector &pos) const;
	bool GetGroundHeight(const Vector &pos, float *height, Vector *normal = nullptr) const;
	bool GetSimpleGroundHeight(const Vector &pos, float *height, Vector *normal = nullptr) const;
	bool IsLoaded() const { return isLoaded; }
	bool IsFromCurrentMap() const { return isFromCurrentMap; }
	CUtlVector<CNavLadder *> &GetLadders() { return ladderList; }
	const CUtlVector<CNavLadder *> &GetLadders() const { return ladderList; }

	// Players and danger.
	void ClearPlayerCounts();
	void IncreaseDangerNearby(int team, float amount, CNavArea *start, const Vector &pos, float maxRadius);
	void DrawDanger() const;
	void DrawPlayerCounts() const;

	// Places (navplaces.cpp).
	void LoadPlaceDatabase();
	const char *PlaceToName(unsigned int place) const;
	unsigned int NameToPlace(const char *name) const;
	unsigned int PartialNameToPlace(const char *name) const;
	void PrintAllPlaces() const;
	int PlaceCount() const { return m_placeCount; }
	unsigned int GetCurrentPlace() const { return currentPlace; }
	void SetCurrentPlace(unsigned int place) { currentPlace = place; }

	// The file (navfile.cpp).
	const char *GetFilename() const;
	// Loads a mesh from the file's bytes (the path names it in messages):
	// NavErrorType; on failure the mesh is left empty.
	int LoadFromBuffer(const uint8 *data, size_t size, const char *path, bool foundOnGamePath);

	// Ladders (navladder.cpp).
	void BuildLadders();
	// A ladder from a box; with a facing normal (x and y used) the ladder faces
	// the way it points instead of the way the box's probe finds.
	CNavLadder *CreateLadder(const Vector &mins, const Vector &maxs, const Vector *facingNormal = nullptr);

	// Sampling (navmesh_sample.cpp).
	CNavNode *AddNode(const Vector &destPos, const Vector &normal, NavDirection dir, CNavNode *source);
	bool SampleStep();
	CNavNode *GetNextWalkableSeedNode();
	void AddWalkableSeed(const Vector &pos, const Vector &normal);
	void ClearWalkableSeeds();
	const CUtlVector<WalkableSeedSpot> &GetWalkableSeeds() const { return m_walkableSeeds; }
	void SetPlayerSpawnName(const char *name);
	const char *GetPlayerSpawnName() const;

	// Areas from samples (navmesh_build.cpp).
	void CreateNavAreasFromNodes();
	bool TestArea(CNavNode *node, int width, int height) const;
	int BuildArea(CNavNode *node, int width, int height);
	void ConnectGeneratedAreas();
	void MergeGeneratedAreas();
	void SquareUpAreas();
	void MarkJumpAreas();
	void RemoveUnusedJumpAreas();

	// Generation and analysis (navmesh_generate.cpp).
	void BeginGeneration(bool incremental);
	void BeginAnalysis();
	bool UpdateGeneration(float maxTime);
	bool IsGenerating() const { return m_generationMode != GENERATE_NONE; }
	int GetGenerationMode() const { return m_generationMode; }
	int GetGenerationState() const { return m_generationState; }

	// The editor (naveditor.cpp, naveditdraw.cpp).
	CBasePlayer *EditViewVectors(Vector *eye, Vector *forward) const;
	bool UpdateEditCursor();
	int GridSize(bool force) const;
	Vector SnapToGrid(const Vector &pos, bool snapX = true, bool snapY = true, bool force = false) const;
	float SnapToGrid(float value, bool force = false) const;
	void DrawEditMode();
	void ClearMarks();
	// Forgets the editor's references to an area or a ladder about to be freed.
	void ForgetInEditor(const CNavArea *area);
	void ForgetInEditor(const CNavLadder *ladder);
	// The editing commands (their console commands run them).
	void CommandMark(const char *argument);
	void CommandUnmark();
	void CommandBeginArea();
	void CommandEndArea();
	void CommandConnect();
	void CommandDisconnect();
	void CommandSplice();
	void CommandSplit();
	void CommandMakeSniperSpots();
	void CommandMerge();
	void CommandDelete();
	void CommandDeleteMarked();
	void CommandToggleAttribute(int bit);
	void CommandCornerSelect();
	void CommandCornerRaise(int amount);
	void CommandCornerPlaceOnGround(float inset);
	void CommandWarpToMark();
	void CommandLadderFlip();
	void CommandBuildLadder();
	void CommandTogglePlaceMode();
	void CommandSetPlaceMode(bool wanted);
	void CommandPlacePick();
	void CommandTogglePlacePainting();
	void CommandPlaceFloodFill();
	void CommandMarkUnnamed();
	void CommandMarkWalkable();
	void CommandUpdateBlocked(bool checkFloor);

	// Editor state, read by the drawing and the tests.
	bool IsPlaceMode() const { return m_editMode == NAV_EDIT_PLACE; }
	CNavArea *GetMarkedArea() const { return m_markedArea; }
	CNavArea *GetHighlightedArea() const { return m_highlightedArea; }
	CNavLadder *GetMarkedLadder() const { return m_markedLadder; }
	CNavLadder *GetHighlightedLadder() const { return m_highlightedLadder; }
	int GetMarkedCorner() const { return m_markedCorner; }
	int GetEditMode() const { return m_editMode; }
	bool IsPlacePainting() const { return m_placePainting; }
	bool IsCreatingLadder() const { return m_creatingLadder; }
	const Vector &GetEditCursor() const { return m_cursorPos; }
	bool IsSplitAlongX() const { return m_splitAlongX; }
	float GetSplitCoordinate() const { return m_splitCoordinate; }

private:
	// Chains an area into the id table (bucket id & 255).
	void EnterIdTable(CNavArea *area);
	friend class CNavArea;
	friend class CNavLadder;

	void EmitEditSound(const char *sound) const;
	// Whether the guarded editor commands may run: a host, not creating an
	// area or a ladder, not in place mode.
	CBasePlayer *GuardedHost() const;
	void PrintMarkedConnections() const;
	void DrawSeeds() const;

	// The grid and the registry, in their record order.
	NavGridCell *m_grid = nullptr;
	float gridCellSize = 300.0f;
	int gridSizeX = 0;
	int gridSizeY = 0;
	float gridMinX = 0.0f;
	float gridMinY = 0.0f;
	int m_areaCount = 0;
	bool isLoaded = false;
	bool isFromCurrentMap = true;
	CNavArea *m_hashTable[HASH_TABLE_SIZE] = {};
	char **m_placeName = nullptr;
	int m_placeCount = 0;
	unsigned int currentPlace = 0;
	bool isEditing = false;

	// Editor fields.
	Vector m_cursorPos{0.0f, 0.0f, 0.0f};
	CNavArea *m_markedArea = nullptr;
	CNavArea *m_highlightedArea = nullptr;
	CNavArea *m_lastHighlighted = nullptr;
	int m_markedCorner = NUM_CORNERS;
	Vector m_newAreaCorner{0.0f, 0.0f, 0.0f};
	bool m_placePainting = false;
	bool m_splitAlongX = false;
	float m_splitCoordinate = 0.0f;
	int m_editMode = NAV_EDIT_NORMAL;
	bool m_cursorOnClimbable = false;
	Vector m_cursorNormal{0.0f, 0.0f, 1.0f};
	Vector m_newLadderCorner{0.0f, 0.0f, 0.0f};
	Vector m_newLadderNormal{0.0f, 0.0f, 0.0f};
	bool m_creatingLadder = false;
	CNavLadder *m_highlightedLadder = nullptr;
	CNavLadder *m_lastShownLadder = nullptr;
	CNavLadder *m_markedLadder = nullptr;
	float m_areaInfoDuration = 0.0f;
	float m_areaInfoUntil = -1.0f;

	// Generation state.
	CNavNode *m_currentNode = nullptr;
	NavDirection m_generationDir = NORTH;
	CUtlVector<CNavLadder *> ladderList;
	int m_generationState = SAMPLE_WALKABLE_SPACE;
	int m_generationMode = GENERATE_NONE;
	int m_generationIndex = 0;
	int m_sampleTick = 0;
	char *m_spawnName = nullptr;
	CUtlVector<WalkableSeedSpot> m_walkableSeeds;
	int m_seedIdx = 0;

	CUtlVector<CNavArea *> transientAreas;
};

// The one navigation mesh, or null (before start-up, after shutdown, or when
// it could not be allocated).
extern CNavMesh *g_pNavMesh;

// A path search over the areas from start to goal (or, when the goal is
// missing or blocked and a goal position is given, to the first area holding
// that position), through sides and ladders; the path is left in the areas'
// parents and the area nearest the goal in closest. True when the goal area
// is reached.
bool BuildAreaPath(CNavArea *start, CNavArea *goal, const Vector *goalPos, CNavArea **closest);

// Clears every player's last known area that is this area (it is being
// freed).
void ForgetNavAreaInPlayers(const CNavArea *area);
// The eye and hull heights the mesh reads from the game rules' player view
// vectors: the standing hull's top (H) and the crouching hull's top (C).
float NavStandingHullHeight();
float NavCrouchingHullHeight();
