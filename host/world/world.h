// The loaded world: the map's convex brushes (of the world and of its brush
// models), their surfaces, the optional cells, areas and visibility, and the
// map's entity text. A map file (host/TMAP.md) is read into it by
// CTmapLoader; then it answers clips and point contents for the tracer, and
// model records and visibility for the other engine services.
//
// Brushes. A brush is the intersection of the half-spaces n . x <= d of its
// sides (outward unit normals). Adding a brush computes its corners (every
// point where three side planes meet that no other side excludes), and with
// them its bounds; a brush whose sides enclose nothing, or a region without
// volume, or no bounded region, is refused. It also gets bevel sides, so
// that a swept box is clipped against the exact shape the box sweeps out
// (see ClipRay): one axial side on each of the six axis directions the brush
// lacks, and for every edge and each axis the two sides that contain the
// edge direction and the axis. A bevel carries the surface of the real side
// whose normal is nearest its own. Lines are clipped against the real sides
// only (the bevels add nothing to a line test).
//
// Brush models. Model 0 is the world; the map may define brush models 1..
// (names "*1", "*2", ...), each a set of brushes in its own space, which an
// entity places with its origin and angles. Each model keeps a bounding-
// volume hierarchy over its brushes (leaves of at most four, split at the
// median of the brush centres along the widest axis), with the union of the
// contents below each node, so that a clip visits only the brushes near the
// swept volume that can match the mask.
//
// Engine model records. Model index 1 is the world ("maps/<name>.tmap"),
// index n + 1 the brush model "*n"; 0 is no model.
//
// Visibility. Without cells the whole world is one cell (0) in one area (1)
// that sees everything. With cells (boxes, each in an area), a cell sees
// itself and every cell a "visible" line pairs it with (both ways); two
// areas are connected when a chain of portals joins them.
#pragma once

#include <string>
#include <vector>

#include "engine/ienginetrace.h"
#include "host/core/hostapi.h"
#include "tier0/platform.h"
#include "tier1/matrix3x4.h"
#include "tier1/plane.h"
#include "tier1/vector.h"

// The plane record of a trace from a side's normal and distance (type and
// sign bits filled in).
void WorldPlaneFromSide(const Vector &normal, float dist, Plane &plane);

// The engine's model record behind the opaque handle the model information
// service hands out.
struct EngineModel
{
	int m_nType;             // MODEL_TYPE_*
	std::string m_Name;
	Vector m_vecMins;        // bounds in the model's own space
	Vector m_vecMaxs;
	int m_nBrushModel;       // brush models: 0 the world, n for "*n"
	int m_nStudioHandle = -1; // studio models: the handle of their data (CHostStudioModels)
	int m_nFrameCount = 1;   // sprites: their frame count ("$frames" of the sprite's material text)
};

// A surface of the map: the name traces report, a surface-property name
// (with its index into the surface-property table) and surface flags.
struct WorldSurface
{
	std::string m_Name;
	std::string m_PropName;
	int16 m_nSurfaceProps;
	uint16 m_nFlags;         // TRACE_SURF_*
};

struct WorldBrushSide
{
	Vector m_vecNormal;
	float m_flDist;
	int32 m_nSurface;        // index into the surfaces
};

// Four sides of a convex set in the form clips read them: the normals' x, y
// and z and the distances apart, a lane a side (unused lanes zero).
struct WorldSideQuad
{
	alignas(16) float m_Nx[4];
	float m_Ny[4];
	float m_Nz[4];
	float m_Dist[4];
};

struct WorldBrush
{
	int32 m_nFirstSide;      // real sides first, then bevels
	int32 m_nSideCount;      // real sides
	int32 m_nBevelCount;
	int32 m_nContents;
	Vector m_vecMins;        // bounds of the brush
	Vector m_vecMaxs;
	Vector m_vecClipMins;    // bounds of the brush with its sides moved out by DIST_EPSILON:
	Vector m_vecClipMaxs;    // where a line clip can report an entry
};

// One side given to AddBrush (the normal need not be unit length).
struct WorldBrushPlane
{
	Vector m_vecNormal;
	float m_flDist;
	int32 m_nSurface;
};

// A ray or swept box in the space of the brushes being clipped: the box
// centre's start, its motion and the box's half sizes along the world axes.
struct WorldClipRay
{
	Vector m_vecStart;
	Vector m_vecDelta;
	Vector m_vecExtents;     // zero for a line
	bool m_bIsRay;
};

// What clips accumulate over brushes (and, in the tracer, over entities).
struct WorldClipState
{
	float m_flFraction = 1.0f;         // nearest entry so far
	float m_flFractionLeftSolid = 0.0f;
	bool m_bStartSolid = false;
	bool m_bAllSolid = false;
	bool m_bHit = false;               // an entry was found
	int32 m_nHitContents = 0;
	int32 m_nStartContents = 0;        // contents of the brushes the trace started in
	Vector m_vecHitNormal;             // the entered side, in the space of the clip
	float m_flHitDist = 0.0f;
	int32 m_nHitSurface = -1;
};

class HOST_API CHostWorld
{
public:
	// Coordinates of a map lie within +-MAX_COORD.
	static constexpr float MAX_COORD = 65536.0f;
	static constexpr int MAX_BRUSH_MODELS = 1024;     // brush models 1..MAX_BRUSH_MODELS-1
	static constexpr int MAX_BRUSH_PLANES = 32;       // real sides of one brush
	static constexpr int MAX_BRUSHES = 262144;
	static constexpr int MAX_SURFACES = 4096;
	static constexpr int MAX_CELLS = 4096;
	static constexpr int MAX_GAME_LUMPS = 64;
	static constexpr int MAX_AREAS = 256;             // areas 1..MAX_AREAS-1
	// How far (along the side's normal) a trace stops in front of a surface.
	static constexpr float DIST_EPSILON = 0.03125f;
	// How near a side's plane a start counts as on it (see ClipRay).
	static constexpr float ON_SIDE_EPSILON = 1.0f / 1024.0f;

	CHostWorld();
	CHostWorld(const CHostWorld &) = delete;
	CHostWorld &operator=(const CHostWorld &) = delete;

	// Empties the world and names the map it will hold.
	void Reset(const char *mapName);
	const std::string &GetMapName() const { return m_MapName; }
	// Counts the resets: what was derived from a world built before differs
	// from it now when this differs (a map loaded again may have changed).
	int GetGeneration() const { return m_nGeneration; }

	// Building (the loader's side). Each returns false with a reason.
	// The index of the surface (name, property name, flags), added when new;
	// -1 when the table is full.
	int AddSurface(const char *name, const char *propName, uint16 flags);
	// Declares brush model n (1..MAX_BRUSH_MODELS-1); brushes may then be added to it.
	bool AddBrushModel(int brushModel, const char **reason);
	bool HasBrushModel(int brushModel) const;
	bool AddBrush(int brushModel, const WorldBrushPlane *planes, int count, int32 contents, const char **reason);
	bool AddCell(const Vector &mins, const Vector &maxs, int area, const char **reason);
	bool AddVisibility(int cell, int otherCell, const char **reason);
	bool AddPortal(int area, int otherArea, const char **reason);
	// Gives the last portal added its doorway: a box whose thinnest side
	// (x before y before z on a tie) is the portal's plane, through its
	// centre. False (the portal keeps no box) when mins exceed maxs.
	bool SetLastPortalBox(const Vector &mins, const Vector &maxs, const char **reason);
	void SetEntityText(std::string text) { m_EntityText = std::move(text); }
	// A game lump: its 32-bit identifier, version and the file under maps/
	// that holds its bytes. False (the lump not added) when the map already
	// has a lump of that identifier or MAX_GAME_LUMPS of them.
	bool AddGameLump(uint32 id, int version, const std::string &file, const char **reason);
	// Builds the hierarchies, model records and area connections; the world
	// answers queries from then on.
	void Finish();

	bool IsFinished() const { return m_bFinished; }
	const std::string &GetEntityText() const { return m_EntityText; }
	struct GameLump
	{
		uint32 m_nId;
		int m_nVersion;
		std::string m_File;
	};
	// The map's game lump of that identifier, or null.
	const GameLump *FindGameLump(uint32 id) const;
	// The origin of the first entity of the class (and target name, unless
	// null) in the entity text (blocks of quoted key/value pairs; "//"
	// comments; the tokens of host/core/texttokens.h): up to three numbers,
	// missing ones 0; no "origin" key is (0 0 0). False when there is none.
	bool FindEntityOrigin(const char *classname, const char *targetname, Vector &origin) const;
	int GetBrushCount() const { return static_cast<int>(m_Brushes.size()); }
	const WorldBrush &GetBrush(int index) const { return m_Brushes[static_cast<size_t>(index)]; }
	const WorldBrushSide &GetSide(int index) const { return m_Sides[static_cast<size_t>(index)]; }
	// The polygon of one real side of a brush: the side's plane cut by the
	// brush's other real sides (fewer than three points when nothing is left).
	std::vector<Vector> GetSidePolygon(const WorldBrush &brush, int sideIndex) const;
	int GetSurfaceCount() const { return static_cast<int>(m_Surfaces.size()); }
	const WorldSurface &GetSurface(int index) const { return m_Surfaces[static_cast<size_t>(index)]; }
	// Numbers the surfaces' properties by a surface-property table: every
	// surface gets lookup(its property name), or 0 ("default") when the
	// table does not know the name (lookup answers -1).
	template <typename Lookup> void NumberSurfaceProps(Lookup lookup)
	{
		for (WorldSurface &surface : m_Surfaces)
		{
			const int index = lookup(surface.m_PropName.c_str());
			surface.m_nSurfaceProps = static_cast<int16>(index >= 0 && index <= 0x7FFF ? index : 0);
		}
	}

	// Engine model records (index 1 the world, n + 1 the brush model "*n").
	const EngineModel *GetModelByIndex(int modelIndex) const;
	int GetModelIndex(const char *name) const;
	// The record of brush model n (0 the world), or null.
	const EngineModel *GetBrushModel(int brushModel) const;
	int GetBrushModelLimit() const { return static_cast<int>(m_Models.size()); }
	// The brushes of brush model n (0 the world), in the order added; null
	// for a model that is not defined.
	const std::vector<int32> *GetBrushModelBrushes(int brushModel) const;

	// Clips the ray (in the model's space) against the model's brushes whose
	// contents share a bit with the mask, accumulating into the state.
	//
	// toWorld is the model's placement (rigid; null for none). The ray is in
	// the model's space, its box half sizes along the world axes: each side
	// is expanded by its world-space normal, and a hit side is reported in
	// world space. The bevels stay the model's own, so near the edges of a
	// turned model a box is stopped slightly early, never late.
	//
	// Per brush, for each side (real sides for a line, real and bevel sides
	// for a box) with the box's expansion e = sum over axes |n_k| * extent_k,
	// d1 = n . start - (d + e) and d2 = n . end - (d + e):
	// A start on the side (|d1| <= ON_SIDE_EPSILON, so that rounding in box
	// centres and placements cannot move it inside) with d2 != d1 counts as
	// in front of it (d1 > 0 below): a ray from a face into the brush hits
	// it at fraction 0, one moving off the face misses it; a ray lying
	// along the face stays inside it.
	//  - d1 > 0 and (d2 >= DIST_EPSILON or d2 >= d1): the ray stays in front
	//    of this side (or leaves it behind): the brush is missed;
	//  - d1 <= 0 and d2 <= 0: the side does not limit the ray;
	//  - d1 > d2 (entering): f = (d1 - DIST_EPSILON) / (d1 - d2); the largest
	//    such f is the brush's entry and its side the side hit;
	//  - otherwise (leaving): f = (d1 + DIST_EPSILON) / (d1 - d2); the
	//    smallest, capped at 1, is the brush's exit; the true exit
	//    d1 / (d1 - d2) is kept too.
	// Every d1 <= 0: the ray starts inside the brush (start-solid); when also
	// every d2 <= 0 it lies wholly inside (all-solid: fraction 0). A start-
	// solid brush never stops the ray; the state keeps the largest true exit
	// over such brushes as the fraction left solid, and their contents.
	// Otherwise the brush is hit when entry < exit; its entry, raised to 0,
	// becomes the fraction when it is nearer than the state's. So a ray stops
	// DIST_EPSILON (measured along the normal) in front of the side it hits,
	// a ray ending less than DIST_EPSILON in front of a side is pulled back
	// to that distance, and touching a side counts as hitting it. The side
	// reported is the entered side's own plane (not expanded).
	void ClipRay(int brushModel, const WorldClipRay &ray, uint32 contentsMask, const Matrix3x4 *toWorld,
		WorldClipState &state) const;
	// A line from start to end clipped against the world's own brushes
	// (brush model 0) of the contents mask.
	WorldClipState ClipLine(const Vector &start, const Vector &end, uint32 contentsMask) const;
	// Clips the ray against one convex set of sides in the ray's space (the
	// first realCount real, the rest bevels; side i is lane i % 4 of
	// quads[i / 4]), by the rules of ClipRay; used for brushes and entity
	// boxes. The side hit reports the surface of sides[i] (none without
	// sides).
	static void ClipConvex(const WorldClipRay &ray, const WorldSideQuad *quads, const WorldBrushSide *sides,
		int realCount, int bevelCount, int32 contents, const Matrix3x4 *toWorld, WorldClipState &state);
	// Clips the ray against one brush alone (by its index), as ClipRay does
	// against each brush it reaches.
	void ClipBrush(int brush, const WorldClipRay &ray, const Matrix3x4 *toWorld, WorldClipState &state) const;
	// The contents bits of the model's brushes that hold the point (in the
	// model's space; boundaries count as inside).
	int PointContents(int brushModel, const Vector &point) const;

	// Visibility.
	int GetCellCount() const { return static_cast<int>(m_Cells.size()); }
	// The cell holding the point (the first, when cells overlap), -1 for none;
	// 0 in a world without cells.
	int CellAtPoint(const Vector &point) const;
	// Up to maxCells cells touching the box; returns how many touch it (which
	// may exceed maxCells).
	int CellsInBox(const Vector &mins, const Vector &maxs, int *cells, int maxCells) const;
	int GetCellArea(int cell) const;
	// The cell's box; false for a number the world lacks. Without cells,
	// cell 0 is the whole coordinate range.
	bool GetCellBounds(int cell, Vector &mins, Vector &maxs) const;
	bool CellSeesCell(int cell, int otherCell) const;
	bool AreasConnected(int area, int otherArea) const;
	// The portals in map order (portal number n is the n-th "portal" line,
	// from 0): the two areas each joins.
	int GetPortalCount() const { return static_cast<int>(m_Portals.size()); }
	const std::pair<int32, int32> &GetPortal(int portal) const { return m_Portals[static_cast<size_t>(portal)]; }
	// The plane of the portal's doorway as a viewer in the area at the
	// point sees it: its normal faces the viewer's area (the side where
	// that area's cells lie); for a viewer in neither of the portal's areas,
	// the viewer's own side. False for a number the map lacks or a portal
	// without a box.
	bool GetPortalPlane(int portal, int viewerArea, const Vector &viewOrigin, Plane *plane) const;

private:
	// A node of a model's hierarchy holds what a walk reads of its children,
	// a lane each, so that one pass tests them all: an inner node's two
	// child nodes (lanes 0 and 1), a leaf's brushes (up to four). Each model
	// starts at a head node whose one child is the model's root. Unused
	// lanes have no contents.
	struct BVHNode
	{
		alignas(16) float m_Mins[3][4]; // the children's boxes (a brush's clip bounds), by axis
		float m_Maxs[3][4];
		float m_Centres[3][4];          // the child boxes' centres, which order the walk
		int32 m_Contents[4];            // the union of the contents below each child
		int32 m_Child[4];               // an inner node's child nodes; a leaf's brushes
		int32 m_nCount;                 // the brushes of a leaf; 0 for an inner node
	};
	struct BrushModel
	{
		bool m_bDefined = false;
		EngineModel m_Model;
		std::vector<int32> m_Brushes;
		int32 m_nRootNode = -1;         // the head node
	};
	struct Cell
	{
		Vector m_vecMins;
		Vector m_vecMaxs;
		int32 m_nArea;
	};

	// Builds the node over brushes[first, first + count) and gives its box
	// and contents to lane `lane` of its parent.
	void BuildNode(int parent, int lane, std::vector<int32> &brushes, int first, int count);
	int FindArea(int area) const;

	std::string m_MapName;
	int m_nGeneration = 0;
	std::string m_EntityText;
	std::vector<GameLump> m_GameLumps;
	std::vector<WorldSurface> m_Surfaces;
	std::vector<WorldBrushSide> m_Sides;
	std::vector<WorldBrush> m_Brushes;
	std::vector<BrushModel> m_Models;       // by brush model number
	std::vector<WorldSideQuad> m_SideQuads; // every brush's sides, four a group, from a new group per brush
	std::vector<int32> m_BrushFirstQuad;    // by brush
	std::vector<BVHNode> m_Nodes;
	std::vector<Cell> m_Cells;
	std::vector<uint8> m_CellVisibility;    // a row of bits per cell
	int m_nVisibilityRowBytes = 0;
	std::vector<std::pair<int32, int32>> m_Visibility;
	std::vector<std::pair<int32, int32>> m_Portals;
	struct PortalBox
	{
		bool m_bHasBox = false;
		Vector m_vecMins;
		Vector m_vecMaxs;
		int m_nAxis = 0;             // the plane's normal axis
		float m_flCentre = 0.0f;     // where the plane crosses that axis
		float m_flFirstSide = 1.0f;  // +1 or -1: where the first area lies along the axis
	};
	std::vector<PortalBox> m_PortalBoxes;   // by portal number
	std::vector<int32> m_AreaParent;        // union-find over areas
	bool m_bFinished = false;
};
