// The navigation mesh beside Recast and Detour.
//
// Queries: GetNavArea (a point on the mesh) and GetNearestNavArea (a point
// up to 400 units beyond the mesh's edge, maximum distances 500 and 10,000)
// over square grids of 1,024 and 10,000 flat areas of 25 units, beside
// dtNavMeshQuery::findNearestPoly over a Detour mesh whose polygons are the
// same areas (search boxes 2 x 120 x 2, and the maximum distance across);
// the approach path search (BuildAreaPath) between opposite corners of the
// grids beside dtNavMeshQuery::findPath (with the areas each search takes),
// and beside Detour's search of the whole grid.
// Generation: test_nav (game/maps/test_nav.tmap) generated whole, with the
// time of each phase, the areas made and the host's traces per second,
// beside Recast's build of the same map's solid triangles (cell 12.5,
// agent radius 16, height 70, climb 18) with its polygon count; and the
// largest overrun of the 0.005 s slice when the clock runs.
// The file: saving and loading test_nav's mesh, in bytes per second, and
// the allocations one load makes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourNode.h>
#include <recastnavigation/Recast.h>

#include "allocationcounter.h"
#include "countingnew.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "entitytestcontext.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "host/world/world.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/nav/navarea.h"
#include "server/nav/navconvars.h"
#include "server/nav/navmesh.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/appsystems.h"

namespace
{
constexpr float kCell = 25.0f;

// A server around a navigation mesh: the fake engine, a host world from map
// text, a memory file system and the mesh, installed for the object's life.
class NavServer
{
public:
	explicit NavServer(const char *mapBody, const char *mapName = "bench")
		: m_World(mapBody, mapName)
	{
		SpewOutputFunc(QuietSpew);
		m_Context.Globals().m_pszMapName = mapName;
		m_Context.Globals().m_flCurTime = 10.0f;
		m_Context.Globals().m_nMaxClients = 2;
		g_DirtySpatialPartitionEntityList.InitSystem();
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedRegistry = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &m_Registry;
		RegisterUserMessages();
		m_pSavedMesh = g_pNavMesh;
		g_pNavMesh = new CNavMesh;
	}
	~NavServer()
	{
		delete g_pNavMesh;
		g_pNavMesh = m_pSavedMesh;
		m_Context.RemoveEntities();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_pUserMessageRegistry = m_pSavedRegistry;
		g_pFullFileSystem = m_pSavedFiles;
		m_Context.Globals().m_pszMapName = nullptr;
		SpewOutputFunc(nullptr);
	}
	CNavMesh &Mesh() { return *g_pNavMesh; }
	CEntityTestContext &Context() { return m_Context; }
	CTestWorld &World() { return m_World; }
	CMemoryFileSystem &Files() { return m_Files; }

private:
	CEntityTestContext m_Context;
	CTestWorld m_World;
	CMemoryFileSystem m_Files;
	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	IFileSystem *m_pSavedFiles = nullptr;
	CNavMesh *m_pSavedMesh = nullptr;
};

// A floor under a grid of side x side areas of 25 units from (0, 0), each
// linked both ways to its four neighbours.
struct GridMesh
{
	explicit GridMesh(int side) : m_Side(side), m_Server(FloorText(side).c_str())
	{
		const float extent = side * kCell;
		m_Server.Mesh().AllocateGrid(0.0f, extent, 0.0f, extent);
		for (int y = 0; y < side; ++y)
		{
			for (int x = 0; x < side; ++x)
			{
				CNavArea *area = new CNavArea(Vector(x * kCell, y * kCell, 0.0f), Vector((x + 1) * kCell, (y + 1) * kCell, 0.0f));
				g_NavAreaList.AddToTail(area);
				m_Server.Mesh().AddNavArea(area);
			}
		}
		for (int y = 0; y < side; ++y)
		{
			for (int x = 0; x < side; ++x)
			{
				CNavArea *area = At(x, y);
				if (y > 0)
					area->ConnectTo(At(x, y - 1), NORTH);
				if (x < side - 1)
					area->ConnectTo(At(x + 1, y), EAST);
				if (y < side - 1)
					area->ConnectTo(At(x, y + 1), SOUTH);
				if (x > 0)
					area->ConnectTo(At(x - 1, y), WEST);
			}
		}
	}
	static std::string FloorText(int side)
	{
		const float extent = side * kCell;
		return "box -1000 -1000 -64 " + std::to_string(extent + 1000.0f) + " " + std::to_string(extent + 1000.0f) +
			   " 0\n";
	}
	CNavArea *At(int x, int y) { return g_NavAreaList[y * m_Side + x]; }

	int m_Side;
	NavServer m_Server;
};

// A Detour mesh of side x side square polygons of 25 units, the grid's areas
// (Detour's y is up), each linked to its four neighbours.
struct DetourGrid
{
	explicit DetourGrid(int side) : m_Side(side)
	{
		const int verticesPerSide = side + 1;
		std::vector<unsigned short> verts;
		for (int y = 0; y < verticesPerSide; ++y)
		{
			for (int x = 0; x < verticesPerSide; ++x)
			{
				verts.push_back(static_cast<unsigned short>(x * kCell));
				verts.push_back(0);
				verts.push_back(static_cast<unsigned short>(y * kCell));
			}
		}
		const int nvp = 4;
		std::vector<unsigned short> polys;
		auto vertex = [verticesPerSide](int x, int y) { return static_cast<unsigned short>(y * verticesPerSide + x); };
		auto poly = [side](int x, int y) { return static_cast<unsigned short>(y * side + x); };
		for (int y = 0; y < side; ++y)
		{
			for (int x = 0; x < side; ++x)
			{
				// Corners counter-clockwise seen from above in Detour's space
				// (x right, z down the grid), then the neighbour over each edge.
				polys.insert(polys.end(), {vertex(x, y), vertex(x, y + 1), vertex(x + 1, y + 1), vertex(x + 1, y)});
				polys.push_back(x > 0 ? poly(x - 1, y) : RC_MESH_NULL_IDX);
				polys.push_back(y < side - 1 ? poly(x, y + 1) : RC_MESH_NULL_IDX);
				polys.push_back(x < side - 1 ? poly(x + 1, y) : RC_MESH_NULL_IDX);
				polys.push_back(y > 0 ? poly(x, y - 1) : RC_MESH_NULL_IDX);
			}
		}
		// Neighbours are stored as index + 1 after dtCreateNavMeshData reads
		// the Recast convention (RC_MESH_NULL_IDX for none).
		std::vector<unsigned char> areas(static_cast<size_t>(side * side), RC_WALKABLE_AREA);
		std::vector<unsigned short> flags(static_cast<size_t>(side * side), 1);
		dtNavMeshCreateParams params{};
		params.verts = verts.data();
		params.vertCount = static_cast<int>(verts.size() / 3);
		params.polys = polys.data();
		params.polyAreas = areas.data();
		params.polyFlags = flags.data();
		params.polyCount = side * side;
		params.nvp = nvp;
		params.walkableHeight = 70.0f;
		params.walkableRadius = 16.0f;
		params.walkableClimb = 18.0f;
		params.bmin[0] = 0.0f;
		params.bmin[1] = -1.0f;
		params.bmin[2] = 0.0f;
		params.bmax[0] = side * kCell;
		params.bmax[1] = 1.0f;
		params.bmax[2] = side * kCell;
		params.cs = 1.0f;
		params.ch = 1.0f;
		params.buildBvTree = true;
		Build(params);
	}
	// A Detour mesh from a Recast build's meshes.
	DetourGrid() = default;

	bool Build(dtNavMeshCreateParams &params)
	{
		unsigned char *data = nullptr;
		int size = 0;
		if (!dtCreateNavMeshData(&params, &data, &size))
			return false;
		m_pMesh = dtAllocNavMesh();
		if (dtStatusFailed(m_pMesh->init(data, size, DT_TILE_FREE_DATA)))
			return false;
		m_pQuery = dtAllocNavMeshQuery();
		return dtStatusSucceed(m_pQuery->init(m_pMesh, 65535));
	}
	~DetourGrid()
	{
		dtFreeNavMeshQuery(m_pQuery);
		dtFreeNavMesh(m_pMesh);
	}
	DetourGrid(const DetourGrid &) = delete;
	DetourGrid &operator=(const DetourGrid &) = delete;

	int m_Side = 0;
	dtNavMesh *m_pMesh = nullptr;
	dtNavMeshQuery *m_pQuery = nullptr;
	dtQueryFilter m_Filter;
};

// Query points: on the grid, or beyond its edges by up to 400 units.
std::vector<Vector> Points(int side, bool beyond)
{
	std::mt19937 random(11);
	const float extent = side * kCell;
	std::uniform_real_distribution<float> on(0.5f, extent - 0.5f);
	std::uniform_real_distribution<float> off(1.0f, 400.0f);
	std::vector<Vector> points;
	for (int i = 0; i < 1024; ++i)
	{
		if (!beyond)
		{
			points.emplace_back(on(random), on(random), 10.0f);
			continue;
		}
		Vector p(on(random), on(random), 10.0f);
		switch (i % 4)
		{
		case 0: p.x = -off(random); break;
		case 1: p.y = -off(random); break;
		case 2: p.x = extent + off(random); break;
		default: p.y = extent + off(random); break;
		}
		points.push_back(p);
	}
	return points;
}

void SetAreas(benchmark::State &state, int side)
{
	state.counters["areas"] = side * side;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GetNavArea(benchmark::State &state)
{
	const int side = static_cast<int>(state.range(0));
	GridMesh grid(side);
	const std::vector<Vector> points = Points(side, false);
	size_t i = 0, found = 0;
	for (auto _ : state)
	{
		found += grid.m_Server.Mesh().GetNavArea(points[i], 120.0f) != nullptr;
		i = (i + 1) % points.size();
	}
	SetAreas(state, side);
	state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// findNearestPoly over the query points with the search box's half sizes
// (horizontal, vertical).
void DetourNearestPoly(benchmark::State &state, bool beyond, float horizontal)
{
	const int side = static_cast<int>(state.range(0));
	DetourGrid grid(side);
	const std::vector<Vector> points = Points(side, beyond);
	const float extents[3] = {horizontal, 120.0f, horizontal};
	size_t i = 0, found = 0;
	for (auto _ : state)
	{
		const float centre[3] = {points[i].x, points[i].z, points[i].y};
		dtPolyRef ref = 0;
		float nearest[3];
		grid.m_pQuery->findNearestPoly(centre, extents, &grid.m_Filter, &ref, nearest);
		found += ref != 0;
		i = (i + 1) % points.size();
	}
	SetAreas(state, side);
	state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_DetourNearestPolyOnMesh(benchmark::State &state)
{
	DetourNearestPoly(state, false, 2.0f);
}

void BM_GetNearestNavArea(benchmark::State &state)
{
	const int side = static_cast<int>(state.range(0));
	const float maxDist = static_cast<float>(state.range(1));
	GridMesh grid(side);
	const std::vector<Vector> points = Points(side, true);
	size_t i = 0, found = 0;
	for (auto _ : state)
	{
		found += grid.m_Server.Mesh().GetNearestNavArea(points[i], maxDist) != nullptr;
		i = (i + 1) % points.size();
	}
	SetAreas(state, side);
	state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_DetourNearestPolyOffMesh(benchmark::State &state)
{
	DetourNearestPoly(state, true, static_cast<float>(state.range(1)));
}

void BM_ApproachPathSearch(benchmark::State &state)
{
	const int side = static_cast<int>(state.range(0));
	GridMesh grid(side);
	CNavArea *start = grid.At(0, 0);
	CNavArea *goal = grid.At(side - 1, side - 1);
	for (auto _ : state)
		benchmark::DoNotOptimize(BuildAreaPath(start, goal, nullptr, nullptr));
	SetAreas(state, side);
	int path = 0;
	for (const CNavArea *area = goal; area; area = area->m_parent)
		++path;
	state.counters["path"] = path;
	// What the estimate leaves to search: a step costs the 25 units between
	// two centres, so every staircase from the corner to an area costs the
	// same, and the straight distance to the goal falls short of the rest of
	// the way by up to a factor of 1.41. Every area whose cost so far plus
	// distance is below the goal's cost must be taken before the goal; those
	// equal to it are taken or not as their ties fall.
	const float goalCost = kCell * static_cast<float>(2 * (side - 1));
	int below = 0, equal = 0;
	for (int y = 0; y < side; ++y)
	{
		for (int x = 0; x < side; ++x)
		{
			const float total = kCell * static_cast<float>(x + y) + (grid.At(x, y)->m_center - goal->m_center).Length();
			below += total < goalCost;
			equal += total == goalCost;
		}
	}
	state.counters["must_take"] = below;
	state.counters["ties"] = equal;
}

// The nodes a Detour search made and the nodes it closed.
void DetourNodeCounters(benchmark::State &state, const DetourGrid &grid)
{
	const dtNodePool *pool = grid.m_pQuery->getNodePool();
	int closed = 0;
	for (int i = 1; i <= pool->getNodeCount(); ++i)
		closed += (pool->getNodeAtIdx(static_cast<unsigned int>(i))->flags & DT_NODE_CLOSED) != 0;
	state.counters["nodes"] = pool->getNodeCount();
	state.counters["closed"] = closed;
}

void BM_DetourFindPath(benchmark::State &state)
{
	const int side = static_cast<int>(state.range(0));
	DetourGrid grid(side);
	const float extents[3] = {2.0f, 120.0f, 2.0f};
	const float from[3] = {kCell / 2, 0.0f, kCell / 2};
	const float to[3] = {side * kCell - kCell / 2, 0.0f, side * kCell - kCell / 2};
	dtPolyRef startRef = 0, endRef = 0;
	float nearest[3];
	grid.m_pQuery->findNearestPoly(from, extents, &grid.m_Filter, &startRef, nearest);
	grid.m_pQuery->findNearestPoly(to, extents, &grid.m_Filter, &endRef, nearest);
	std::vector<dtPolyRef> path(static_cast<size_t>(side * side));
	int count = 0;
	for (auto _ : state)
	{
		grid.m_pQuery->findPath(startRef, endRef, from, to, &grid.m_Filter, path.data(), &count,
			static_cast<int>(path.size()));
		benchmark::DoNotOptimize(count);
	}
	SetAreas(state, side);
	state.counters["path"] = count;
	DetourNodeCounters(state, grid);
}

// Detour's search closing every polygon of the grid: its Dijkstra search
// from the corner within a circle that holds the whole grid. Detour's step
// cost is the distance between the middles of the edges crossed, so that
// its straight-line estimate is nearly exact along a staircase and findPath
// closes little more than the path; the approach search's costs leave it
// most of the grid to take (its must_take), which this measures for Detour.
void BM_DetourSearchWholeGrid(benchmark::State &state)
{
	const int side = static_cast<int>(state.range(0));
	DetourGrid grid(side);
	const float extents[3] = {2.0f, 120.0f, 2.0f};
	const float from[3] = {kCell / 2, 0.0f, kCell / 2};
	dtPolyRef startRef = 0;
	float nearest[3];
	grid.m_pQuery->findNearestPoly(from, extents, &grid.m_Filter, &startRef, nearest);
	std::vector<dtPolyRef> found(static_cast<size_t>(side * side));
	int count = 0;
	for (auto _ : state)
	{
		grid.m_pQuery->findPolysAroundCircle(startRef, from, 2.0f * kCell * static_cast<float>(side), &grid.m_Filter,
			found.data(), nullptr, nullptr, &count, static_cast<int>(found.size()));
		benchmark::DoNotOptimize(count);
	}
	SetAreas(state, side);
	state.counters["found"] = count;
	DetourNodeCounters(state, grid);
}

// test_nav's map text after its first line: maps/test_nav.tmap of the game's
// content directory (given by the build), or "" with a message when it is
// not there.
std::string TestNavBody()
{
	const std::filesystem::path file = std::filesystem::path(ZYR_GAME_DIR) / "maps" / "test_nav.tmap";
	std::ifstream in(file);
	std::string text;
	if (in)
		text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	if (text.find('\n') == std::string::npos)
	{
		fprintf(stderr, "bench_navmesh: cannot read %s\n", file.c_str());
		return "";
	}
	return text.substr(text.find('\n') + 1);
}

// The map's text, or false with the bench stopped when there is none.
bool HaveTestNav(benchmark::State &state, const std::string &body)
{
	if (!body.empty())
		return true;
	state.SkipWithError("test_nav.tmap was not found in the game's content directory");
	return false;
}

// A clock that stands still: each slice has all the time.
double FixedClock()
{
	return 0.0;
}

// Starts a full generation (not restarting the level at its end) from test_nav's
// player start, on the clock given.
void StartGeneration(NavServer &server, PlatClockFn clock)
{
	CBaseEntity *start = server.Context().Make("info_player_start");
	start->SetAbsoluteOrigin(Vector(0, 150, 1));
	nav_restart_after_analysis.SetIntValue(0);
	Plat_SetClock(clock);
	server.Mesh().BeginGeneration(false);
}

double RealClock()
{
	return static_cast<double>(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// One whole generation of test_nav (without saving) on a still clock, timed
// per phase.
void BM_GenerateTestNav(benchmark::State &state)
{
	const std::string body = TestNavBody();
	if (!HaveTestNav(state, body))
		return;
	double phaseSeconds[8] = {};
	double traces = 0.0, seconds = 0.0;
	int areas = 0;
	for (auto _ : state)
	{
		NavServer server(body.c_str(), "test_nav");
		server.World().Tracer().GetStatByIndex(TRACE_STAT_TRACES, true);
		StartGeneration(server, FixedClock);
		while (server.Mesh().IsGenerating())
		{
			const int phase = server.Mesh().GetGenerationState();
			const auto begin = std::chrono::steady_clock::now();
			server.Mesh().Update();
			const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
			phaseSeconds[phase] += took;
			seconds += took;
		}
		traces += server.World().Tracer().GetStatByIndex(TRACE_STAT_TRACES, true);
		areas = g_NavAreaList.Count();
		Plat_SetClock(nullptr);
		nav_restart_after_analysis.SetIntValue(1);
		if (areas == 0)
		{
			state.SkipWithError("the generation made no area");
			return;
		}
	}
	const double runs = static_cast<double>(state.iterations());
	const char *const names[] = {"sample_ms", "areas_ms", "hiding_ms", "approach_ms", "encounter_ms", "sniper_ms",
		"occupy_ms", "save_ms"};
	for (int phase = 0; phase < 8; ++phase)
		state.counters[names[phase]] = phaseSeconds[phase] * 1000.0 / runs;
	state.counters["areas"] = areas;
	state.counters["traces_per_s"] = traces / seconds;
}

// The same generation on a running clock: the largest time one frame's slice
// took beyond its 0.005 s.
void BM_GenerateTestNavSliceOverrun(benchmark::State &state)
{
	const std::string body = TestNavBody();
	if (!HaveTestNav(state, body))
		return;
	double worst = 0.0;
	int frames = 0;
	for (auto _ : state)
	{
		NavServer server(body.c_str(), "test_nav");
		StartGeneration(server, RealClock);
		frames = 0;
		while (server.Mesh().IsGenerating())
		{
			const double begin = RealClock();
			server.Mesh().Update();
			const double took = RealClock() - begin;
			worst = took - 0.005 > worst ? took - 0.005 : worst;
			++frames;
		}
		Plat_SetClock(nullptr);
		nav_restart_after_analysis.SetIntValue(1);
	}
	state.counters["worst_overrun_ms"] = worst * 1000.0;
	state.counters["frames"] = frames;
}

// The solid brushes of the world as triangles (each side clipped by the
// others), in Detour's space (y up).
void WorldTriangles(const CHostWorld &world, std::vector<float> &verts, std::vector<int> &tris)
{
	for (int b = 0; b < world.GetBrushCount(); ++b)
	{
		const WorldBrush &brush = world.GetBrush(b);
		if (!(brush.m_nContents & CONTENTS_SOLID))
			continue;
		for (int s = 0; s < brush.m_nSideCount; ++s)
		{
			const WorldBrushSide &side = world.GetSide(brush.m_nFirstSide + s);
			const Vector n = side.m_vecNormal;
			// A big square on the side's plane.
			Vector u = fabsf(n.z) < 0.9f ? Vector(0, 0, 1) : Vector(1, 0, 0);
			Vector a = u - n * DotProduct(u, n);
			a = a * (1.0f / a.Length());
			Vector c;
			VectorCrossProduct(n, a, c);
			const Vector origin = n * side.m_flDist;
			std::vector<Vector> polygon = {origin + (a + c) * 8192.0f, origin + (a - c) * 8192.0f,
				origin - (a + c) * 8192.0f, origin + (c - a) * 8192.0f};
			for (int o = 0; o < brush.m_nSideCount && polygon.size() >= 3; ++o)
			{
				if (o == s)
					continue;
				const WorldBrushSide &other = world.GetSide(brush.m_nFirstSide + o);
				std::vector<Vector> kept;
				for (size_t i = 0; i < polygon.size(); ++i)
				{
					const Vector &p = polygon[i];
					const Vector &q = polygon[(i + 1) % polygon.size()];
					const float dp = DotProduct(other.m_vecNormal, p) - other.m_flDist;
					const float dq = DotProduct(other.m_vecNormal, q) - other.m_flDist;
					if (dp <= 0.0f)
						kept.push_back(p);
					if ((dp < 0.0f) != (dq < 0.0f) && dp != dq)
						kept.push_back(p + (q - p) * (dp / (dp - dq)));
				}
				polygon.swap(kept);
			}
			if (polygon.size() < 3)
				continue;
			const int first = static_cast<int>(verts.size() / 3);
			for (const Vector &p : polygon)
				verts.insert(verts.end(), {p.x, p.z, p.y});
			// The polygon winds counter-clockwise seen from outside in the
			// game's space; the swap of y and z mirrors it, which is Recast's
			// winding.
			for (size_t i = 1; i + 1 < polygon.size(); ++i)
				tris.insert(tris.end(), {first, first + static_cast<int>(i), first + static_cast<int>(i) + 1});
		}
	}
}

// Recast's whole build of test_nav's solid triangles into a Detour mesh.
void BM_RecastBuildTestNav(benchmark::State &state)
{
	const std::string body = TestNavBody();
	if (!HaveTestNav(state, body))
		return;
	CEntityTestContext context;
	CTestWorld world(body.c_str(), "test_nav");
	std::vector<float> verts;
	std::vector<int> tris;
	WorldTriangles(world.World(), verts, tris);
	const int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);
	// Recast cannot bound an empty mesh.
	if (ntris == 0)
	{
		state.SkipWithError("test_nav has no solid triangle");
		return;
	}
	rcContext ctx(false);
	rcConfig cfg{};
	cfg.cs = 12.5f;
	cfg.ch = 1.0f;
	cfg.walkableSlopeAngle = 45.57f; // acos(0.7)
	cfg.walkableHeight = 70;
	cfg.walkableClimb = 18;
	cfg.walkableRadius = static_cast<int>(ceilf(16.0f / cfg.cs));
	cfg.maxEdgeLen = static_cast<int>(600.0f / cfg.cs);
	cfg.maxSimplificationError = 1.3f;
	cfg.minRegionArea = 8;
	cfg.mergeRegionArea = 400;
	cfg.maxVertsPerPoly = 6;
	cfg.detailSampleDist = cfg.cs * 6.0f;
	cfg.detailSampleMaxError = cfg.ch;
	rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
	rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
	int polygons = 0;
	double phaseSeconds[3] = {};
	for (auto _ : state)
	{
		auto begin = std::chrono::steady_clock::now();
		auto lap = [&begin](double &into) {
			const auto now = std::chrono::steady_clock::now();
			into += std::chrono::duration<double>(now - begin).count();
			begin = now;
		};
		rcHeightfield *solid = rcAllocHeightfield();
		rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
		std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
		rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
		rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb);
		rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
		rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
		rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
		lap(phaseSeconds[0]);
		rcCompactHeightfield *chf = rcAllocCompactHeightfield();
		rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
		rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
		rcBuildDistanceField(&ctx, *chf);
		rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
		rcContourSet *contours = rcAllocContourSet();
		rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours);
		rcPolyMesh *pmesh = rcAllocPolyMesh();
		rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh);
		rcPolyMeshDetail *dmesh = rcAllocPolyMeshDetail();
		rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
		lap(phaseSeconds[1]);
		for (int i = 0; i < pmesh->npolys; ++i)
			pmesh->flags[i] = 1;
		dtNavMeshCreateParams params{};
		params.verts = pmesh->verts;
		params.vertCount = pmesh->nverts;
		params.polys = pmesh->polys;
		params.polyAreas = pmesh->areas;
		params.polyFlags = pmesh->flags;
		params.polyCount = pmesh->npolys;
		params.nvp = pmesh->nvp;
		params.detailMeshes = dmesh->meshes;
		params.detailVerts = dmesh->verts;
		params.detailVertsCount = dmesh->nverts;
		params.detailTris = dmesh->tris;
		params.detailTriCount = dmesh->ntris;
		params.walkableHeight = 70.0f;
		params.walkableRadius = 16.0f;
		params.walkableClimb = 18.0f;
		rcVcopy(params.bmin, pmesh->bmin);
		rcVcopy(params.bmax, pmesh->bmax);
		params.cs = cfg.cs;
		params.ch = cfg.ch;
		params.buildBvTree = true;
		DetourGrid detour;
		detour.Build(params);
		lap(phaseSeconds[2]);
		polygons = pmesh->npolys;
		rcFreePolyMeshDetail(dmesh);
		rcFreePolyMesh(pmesh);
		rcFreeContourSet(contours);
		rcFreeCompactHeightfield(chf);
		rcFreeHeightField(solid);
	}
	const double runs = static_cast<double>(state.iterations());
	state.counters["rasterise_ms"] = phaseSeconds[0] * 1000.0 / runs;
	state.counters["regions_polys_ms"] = phaseSeconds[1] * 1000.0 / runs;
	state.counters["detour_ms"] = phaseSeconds[2] * 1000.0 / runs;
	state.counters["polygons"] = polygons;
	state.counters["triangles"] = ntris;
}

// Saving and loading test_nav's generated mesh ("" when the generation made
// no area).
std::string GeneratedTestNav(NavServer &server)
{
	StartGeneration(server, FixedClock);
	while (server.Mesh().IsGenerating())
		server.Mesh().Update();
	Plat_SetClock(nullptr);
	nav_restart_after_analysis.SetIntValue(1);
	if (g_NavAreaList.Count() == 0)
		return "";
	server.Files().AddFile("maps/test_nav.bsp", "x", "GAME");
	server.Mesh().Save();
	return server.Files().FileContents("maps/test_nav.nav", "");
}

void BM_SaveTestNav(benchmark::State &state)
{
	const std::string body = TestNavBody();
	if (!HaveTestNav(state, body))
		return;
	NavServer server(body.c_str(), "test_nav");
	const std::string file = GeneratedTestNav(server);
	if (file.empty())
	{
		state.SkipWithError("the generation made no area");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(server.Mesh().Save());
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
	state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_LoadTestNav(benchmark::State &state)
{
	const std::string body = TestNavBody();
	if (!HaveTestNav(state, body))
		return;
	NavServer server(body.c_str(), "test_nav");
	const std::string file = GeneratedTestNav(server);
	if (file.empty())
	{
		state.SkipWithError("the generation made no area");
		return;
	}
	auto load = [&server, &file]() {
		return server.Mesh().LoadFromBuffer(reinterpret_cast<const uint8 *>(file.data()), file.size(),
			"maps\\test_nav.nav", true);
	};
	for (auto _ : state)
		benchmark::DoNotOptimize(load());
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
	state.counters["bytes"] = static_cast<double>(file.size());
	// One more load, counted: what it allocates, through new and the
	// engine's allocator (freeing the mesh before it included).
	long allocations = 0;
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations counted;
		load();
		allocations = counted.Count() + engineAllocations.Count();
	}
	state.counters["allocations"] = static_cast<double>(allocations);
}
} // namespace

BENCHMARK(BM_GetNavArea)->Arg(32)->Arg(100);
BENCHMARK(BM_DetourNearestPolyOnMesh)->Arg(32)->Arg(100);
BENCHMARK(BM_GetNearestNavArea)->Args({32, 500})->Args({32, 10000})->Args({100, 500})->Args({100, 10000});
BENCHMARK(BM_DetourNearestPolyOffMesh)->Args({32, 500})->Args({32, 10000})->Args({100, 500})->Args({100, 10000});
BENCHMARK(BM_ApproachPathSearch)->Arg(32)->Arg(100);
BENCHMARK(BM_DetourFindPath)->Arg(32)->Arg(100);
BENCHMARK(BM_DetourSearchWholeGrid)->Arg(32)->Arg(100);
BENCHMARK(BM_GenerateTestNav)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GenerateTestNavSliceOverrun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RecastBuildTestNav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTestNav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTestNav)->Unit(benchmark::kMicrosecond);
