/*
 * Registers cheat console commands that load the spatial partition and trace engine with a fixed
 * set of queries, or have the partition draw its contents. The two test commands each fill their
 * own point cloud through BuildPartitionTestPoints on first use, then reuse it, so repeated runs
 * aim at the same targets. kdtree_test reports through the profiler, while collision_test measures
 * time with the engine clock. The voxeltree commands turn their arguments or the player's hull
 * into bounds and hand these to the partition with a display time.
 */
#include "server/core/util/partitiontests.h"

#include <cmath>
#include <cstdlib>

#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/ispatialpartition.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/game/gamerules.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

namespace
{
// All bits are set except 25 and 30.
constexpr unsigned int kCollisionMask = 0xBDFFFFFF;
// Entities each partition query collects at most.
constexpr int kQueryCapacity = 1024;

// The flag guards a build that happens once. Nothing here clears it, so the points stay where the
// first run put them, even when the centre has moved since.
struct PointCloud
{
	bool m_bBuilt = false;
	Vector m_Points[kPartitionTestPoints];
};
PointCloud g_KdTreeCloud;
PointCloud g_CollisionCloud;

int Argc()
{
	return engine ? engine->Cmd_Argc() : 0;
}

// Never null, so the result can go straight to atoi or atof; a missing argument reads as an empty
// text and parses as 0.
const char *Argv(int index)
{
	const char *text = engine ? engine->Cmd_Argv(index) : nullptr;
	return text ? text : "";
}

// The player of client slot 1 in a game of exactly one client slot.
CBaseEntity *SinglePlayer()
{
	return gpGlobals && gpGlobals->m_nMaxClients == 1 ? UTIL_PlayerAtIndex(1) : nullptr;
}

const CViewVectors *ViewVectors()
{
	// Stands in while no game rules exist. It is static because a pointer to it is returned.
	static const CViewVectors s_Default(Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72),
		Vector(-16, -16, 0), Vector(16, 16, 36), Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10),
		Vector(0, 0, 14));
	return g_pGameRules ? g_pGameRules->PlayerViewVectors() : &s_Default;
}

// The twelve edges of the box as red overlay lines through walls.
void DrawBoxEdges(const Vector &mins, const Vector &maxs, float duration)
{
	if (!debugoverlay)
		return;
	Vector corners[8];
	// The three bits of the index choose mins or maxs for x, y and z: corner 5 (binary 101) is
	// (maxs.x, mins.y, maxs.z).
	for (int i = 0; i < 8; ++i)
		corners[i] = Vector(i & 1 ? maxs.x : mins.x, i & 2 ? maxs.y : mins.y, i & 4 ? maxs.z : mins.z);
	for (int i = 0; i < 8; ++i)
	{
		for (int bit = 1; bit < 8; bit <<= 1)
		{
			// An edge joins two corners whose indices differ in one bit. Drawing only from the
			// corner with that bit clear gives each edge once: corner 1 links to 3 and 5, and
			// corner 7 starts none.
			if (!(i & bit))
				debugoverlay->AddLineOverlay(corners[i], corners[i | bit], 255, 0, 0, true, duration);
		}
	}
}

// Runs one kind of query per test point: 0 line traces, 1 player hull sweeps, 2 boxes, 3 spheres.
// Trace results are dropped, as only the cost matters; any other kind does no work.
void RunKdTreeTest(int kind, CBaseEntity *player, const Vector &centre, const Vector (&points)[kPartitionTestPoints])
{
	switch (kind)
	{
	case 0:
		for (const Vector &point : points)
		{
			CTraceResult trace;
			UTIL_TraceLineIgnore(centre, point, MASK_SOLID_BRUSHONLY, nullptr, COLLISION_GROUP_NONE, &trace);
		}
		break;
	case 1:
	{
		const CViewVectors *view = ViewVectors();
		for (const Vector &point : points)
		{
			CTraceResult trace;
			// The sweep starts at the player's own origin, so the player is passed as the entity
			// to ignore.
			UTIL_TraceHullIgnore(centre, point, view->m_vHullMin, view->m_vHullMax, MASK_SOLID_BASE, player,
				COLLISION_GROUP_NONE, &trace);
		}
		break;
	}
	case 2:
	case 3:
	{
		CBaseEntity *list[kQueryCapacity];
		int count = 0;
		// The enumerator is new for each point while the array is shared. The count sums over all
		// points, so an entity found by several queries is counted once for each.
		for (const Vector &point : points)
		{
			CFlaggedEntitiesEnum found(list, kQueryCapacity, 0);
			if (kind == 2)
			{
				// A point can lie on either side of the centre on each axis, so the bounds are
				// sorted per axis.
				const Vector mins(fminf(centre.x, point.x), fminf(centre.y, point.y), fminf(centre.z, point.z));
				const Vector maxs(fmaxf(centre.x, point.x), fmaxf(centre.y, point.y), fmaxf(centre.z, point.z));
				count += UTIL_CollectEntitiesInBox(mins, maxs, &found);
			}
			else
			{
				// The sphere sits on the centre, not midway to the point. On the first run the
				// points are 1024 units away, giving a radius of 512; after the player moves, the
				// kept points give varying radii.
				count += UTIL_CollectEntitiesInSphere(centre, (point - centre).Length() * 0.5f, &found);
			}
		}
		Msg("Count = %d\n", count);
		break;
	}
	default:
		break;
	}
}

void KdTreeTestCommand()
{
	Msg("Testing kd-tree entity queries.");
	CBaseEntity *player = SinglePlayer();
	if (!player)
		return;
	const Vector centre = player->CurrentAbsOrigin();
	if (!g_KdTreeCloud.m_bBuilt)
	{
		BuildPartitionTestPoints(centre, true, g_KdTreeCloud.m_Points);
		g_KdTreeCloud.m_bBuilt = true;
	}
	// No argument, or one that is not a number, selects kind 0.
	const int kind = Argc() > 1 ? atoi(Argv(1)) : 0;

	CVProfile &profile = g_VProfCurrentProfile;
	if (!profile.IsEnabled())
		profile.Start();
	// Earlier figures are dropped, and the MarkFrame calls on both sides of the test put its work
	// in a frame of its own for the report.
	profile.Reset();
	profile.MarkFrame();
	RunKdTreeTest(kind, player, centre, g_KdTreeCloud.m_Points);
	profile.MarkFrame();
	profile.Stop();
	profile.OutputReport();
}

void CollisionTestCommand()
{
	if (!g_pPhysicsEnvironment || !enginetrace)
		return;
	Msg("Testing collision system\n");
	if (partition)
		partition->ReportStats("");
	// The centre is a map entity instead of a player, so this test also runs with several client
	// slots or nobody connected.
	CBaseEntity *start = gEntList.FindEntityOfClass(nullptr, "info_player_start");
	if (!start)
		return;
	const Vector centre = start->CurrentAbsOrigin();
	if (!g_CollisionCloud.m_bBuilt)
	{
		BuildPartitionTestPoints(centre, false, g_CollisionCloud.m_Points);
		g_CollisionCloud.m_bBuilt = true;
	}
	const int kind = Argc() > 1 ? atoi(Argv(1)) : 0;
	const Vector (&points)[kPartitionTestPoints] = g_CollisionCloud.m_Points;

	double duration = 0.0;
	// Both passes fire the same rays and add to the same duration, so the reported time covers 2 x
	// 2500 traces.
	for (int pass = 0; pass < 2; ++pass)
	{
		const double began = engine ? engine->Time() : 0.0;
		CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
		for (int i = 0; i < kPartitionTestPoints; ++i)
		{
			// Straight through the engine: the helpers' own trace drawing stays out.
			CTraceResult trace;
			CTraceRay ray;
			// Kind 1 sweeps a box 32 units wide; every other value traces lines. With
			// r_visualizetraces on, the drawing falls inside the timed span and adds to the
			// result.
			if (kind == 1)
			{
				ray.InitBox(centre, points[i], Vector(-16, -16, -16), Vector(16, 16, 16));
				enginetrace->TraceRay(ray, kCollisionMask, &filter, &trace);
				if (r_visualizetraces.GetInt() != 0)
					DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 255, 0, true, -1.0f);
				continue;
			}
			// Leaf display is switched on for the first ray of a pass only. The end call below
			// repeats this condition, so keep the two alike to leave them paired.
			if (i == 0 && partition)
				partition->RenderLeafsForRayTraceStart(10.0f);
			ray.InitLine(centre, points[i]);
			enginetrace->TraceRay(ray, kCollisionMask, &filter, &trace);
			if (i == 0 && partition)
				partition->RenderLeafsForRayTraceEnd();
			if (r_visualizetraces.GetInt() != 0)
				DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
		}
		// Engine time is in seconds, hence the factor 1000 in the message.
		duration += (engine ? engine->Time() : 0.0) - began;
	}
	Msg("%d collisions in %.2f ms (%u dots)\n", kPartitionTestPoints, duration * 1000.0, 0u);
	if (partition)
		partition->ReportStats("");
	DebugDraw::Line(centre, points[0], 255, 0, 0, true, 2.0f);
}

void VoxelTreeViewCommand()
{
	Msg("VoxelTreeView\n");
	if (partition)
		partition->RenderAllObjectsInTree(10.0f);
}

void VoxelTreePlayerViewCommand()
{
	Msg("VoxelTreePlayerView\n");
	CBaseEntity *player = SinglePlayer();
	if (!player || !partition)
		return;
	const CViewVectors *view = ViewVectors();
	const Vector &origin = player->CurrentAbsOrigin();
	// The hull bounds are relative to the player, so the origin is added to both ends.
	partition->RenderObjectsInPlayerLeafs(origin + view->m_vHullMin, origin + view->m_vHullMax, 3.0f);
}

void VoxelTreeBoxCommand()
{
	// The count includes the command name, so 7 means six numbers, as in "voxeltree_box 0 0 0 64
	// 64 64". Fewer end the command silently.
	if (Argc() < 7)
		return;
	const Vector mins(static_cast<float>(atof(Argv(1))), static_cast<float>(atof(Argv(2))),
		static_cast<float>(atof(Argv(3))));
	const Vector maxs(static_cast<float>(atof(Argv(4))), static_cast<float>(atof(Argv(5))),
		static_cast<float>(atof(Argv(6))));
	DrawBoxEdges(mins, maxs, 10.0f);
	Msg("VoxelTreeBox - (%f %f %f) to (%f %f %f)\n", mins.x, mins.y, mins.z, maxs.x, maxs.y, maxs.z);
	if (partition)
		partition->RenderObjectsInBox(mins, maxs, 10.0f);
}

void VoxelTreeSphereCommand()
{
	if (Argc() < 5)
		return;
	const Vector centre(static_cast<float>(atof(Argv(1))), static_cast<float>(atof(Argv(2))),
		static_cast<float>(atof(Argv(3))));
	const float radius = static_cast<float>(atof(Argv(4)));
	const Vector extent(radius, radius, radius);
	// The sphere is outlined by the cube around it: radius 64 draws a box 128 units wide.
	DrawBoxEdges(centre - extent, centre + extent, 3.0f);
	Msg("VoxelTreeSphere - (%f %f %f), %f\n", centre.x, centre.y, centre.z, radius);
	if (partition)
		partition->RenderObjectsInSphere(centre, radius, 3.0f);
}

ConCommand kdtree_test("kdtree_test", KdTreeTestCommand, "Tests spatial partition for entities queries.", FCVAR_CHEAT);
ConCommand collision_test("collision_test", CollisionTestCommand, "Tests collision system", FCVAR_CHEAT);
ConCommand voxeltree_view("voxeltree_view", VoxelTreeViewCommand, "View entities in the voxel-tree.", FCVAR_CHEAT);
ConCommand voxeltree_playerview("voxeltree_playerview", VoxelTreePlayerViewCommand,
	"View entities in the voxel-tree at the player position.", FCVAR_CHEAT);
ConCommand voxeltree_box("voxeltree_box", VoxelTreeBoxCommand,
	"View entities in the voxel-tree inside box <Vector(min), Vector(max)>.", FCVAR_CHEAT);
ConCommand voxeltree_sphere("voxeltree_sphere", VoxelTreeSphereCommand,
	"View entities in the voxel-tree inside sphere <Vector(center), float(radius)>.", FCVAR_CHEAT);
} // namespace

void BuildPartitionTestPoints(const Vector &centre, bool doublePrecision, Vector (&points)[kPartitionTestPoints])
{
	// The single-precision constants are widened to double, so both variants run the same
	// arithmetic but wrap at slightly different values, and their points drift apart.
	const double twoPi = doublePrecision ? 6.283185307179586 : static_cast<double>(6.2831854820251465f);
	const double pi = doublePrecision ? 3.141592653589793 : static_cast<double>(3.1415927410125732f);
	float r = 0.0f, a = 0.0f, b = 0.0f;
	for (Vector &point : points)
	{
		// Large steps wrapped by fmod scatter the values without a random generator, so equal
		// centres give equal clouds. The radius runs 95.5, then 63, staying within 128. The
		// accumulators are rounded to float at each step; keeping them in double would change the
		// points.
		r = static_cast<float>(std::fabs(std::fmod(static_cast<double>(r) + 307807.5, 128.0)));
		a = static_cast<float>(std::fabs(std::fmod(static_cast<double>(a) + 191900.0, twoPi)));
		b = static_cast<float>(std::fabs(std::fmod(static_cast<double>(b) + 4994975.0, pi)));
		// Spherical coordinates: b is the angle from +z and a the turn around it.
		const Vector u(sinf(b) * cosf(a) * r, sinf(b) * sinf(a) * r, cosf(b) * r);
		// u lies around the world origin and is not shifted by the centre, so the directions
		// depend on where the centre is. From (1024, 0, 0) they all fall within about 8 degrees of
		// -x.
		Vector direction = u - centre;
		VectorNormalize(direction);
		point = centre + direction * 1024.0f;
	}
}
