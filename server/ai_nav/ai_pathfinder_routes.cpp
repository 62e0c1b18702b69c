// The pathfinder's route builders: local routes (straight, with a detour,
// jumps and climbs), routes over the graph with their legs to and from the
// graph, radial routes and wandering routes, and the travel test that
// re-opens stale links.
#include <cfloat>
#include <cstdarg>
#include <cmath>
#include <vector>

#include "engine/contents.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Every route goes over the graph while set.
ConVar ai_no_local_paths("ai_no_local_paths", "0", 0);

namespace
{
// Longest straight legs that BuildSimpleRoute probes on the ground and in the air. A goal farther
// off fails the local route and is left to the graph.
constexpr float kMaxLocalGround = 600.0f;
constexpr float kMaxLocalFly = 9000.0f;
// A ground detour is searched only over this first stretch of a leg; FindDetourPoint requires the
// rest to be open in a straight line.
constexpr float kDetourMaxDist = 384.0f;

// The lines of the detour searches, drawn while an NPC's "npc_bipass"
// overlay is on: one ring for all NPCs.
struct DetourLine
{
	Vector start;
	Vector end;
	int r, g, b;
	bool depthTest;
	bool active;
};
constexpr int kDetourLineCount = 50;
DetourLine g_DetourLines[kDetourLineCount];
int g_nNextDetourLine = 0;

void AddDetourLine(const Vector &start, const Vector &end, int r, int g, int b)
{
	g_DetourLines[g_nNextDetourLine] = {start, end, r, g, b, true, true};
	// Slot 49 is followed by slot 0, so once the ring is full the oldest line is overwritten.
	g_nNextDetourLine = (g_nNextDetourLine + 1) % kDetourLineCount;
}

// A cross 20 units across where a leg stopped.
void AddDetourCross(const Vector &at, int r, int g, int b)
{
	AddDetourLine(at - Vector(10.0f, 10.0f, 0.0f), at + Vector(10.0f, 10.0f, 0.0f), r, g, b);
	AddDetourLine(at - Vector(10.0f, -10.0f, 0.0f), at + Vector(10.0f, -10.0f, 0.0f), r, g, b);
}

// Clears the ignore-stale-links flag on every return of a route build.
class StaleLinkReset
{
public:
	explicit StaleLinkReset(CAI_Pathfinder *pathfinder) : m_pPathfinder(pathfinder) {}
	~StaleLinkReset() { m_pPathfinder->ClearIgnoreStaleLinks(); }
	// Not copyable: a copy would clear the flag when it died, while the build is still running.
	StaleLinkReset(const StaleLinkReset &) = delete;
	StaleLinkReset &operator=(const StaleLinkReset &) = delete;

private:
	CAI_Pathfinder *m_pPathfinder;
};

// The filter that picks the start and end nodes of a graph route: the
// nearest node with a local leg between it and the position.
class CPathfindNearestNodeFilter : public INearestNodeFilter
{
public:
	// toNode gives the direction of the leg: true for position to node, used at the route's start,
	// false for node to position, used at its goal.
	CPathfindNearestNodeFilter(CAI_Pathfinder *pathfinder, const Vector &position, bool toNode, float goalTolerance)
		: m_pPathfinder(pathfinder), m_vPosition(position), m_bToNode(toNode), m_flGoalTolerance(goalTolerance)
	{
	}
	// Frees the leg unless TakeRoute has handed it over.
	~CPathfindNearestNodeFilter() { DeleteWaypointsFrom(m_pRoute); }
	CPathfindNearestNodeFilter(const CPathfindNearestNodeFilter &) = delete;
	CPathfindNearestNodeFilter &operator=(const CPathfindNearestNodeFilter &) = delete;

	// Judges a node by building the real local leg to or from it and keeps that leg, so the search
	// that picks the node also yields its waypoints. A node refused for its stale links does not
	// count as an attempt.
	bool IsValid(CAI_GraphNode *node) override
	{
		// A node without links passes this test. It can still serve a route whose start and goal
		// share it.
		if (!m_pPathfinder->IgnoresStaleLinks() && node->NumLinks() > 0)
		{
			bool allStale = true;
			for (int i = 0; i < node->NumLinks() && allStale; ++i)
				allStale = (node->GetLinkByIndex(i)->m_LinkInfo & bits_LINK_STALE_SUGGESTED) != 0;
			if (allStale)
				return false;
		}
		// Detours cost extra move probes, so just the first two nodes tried may use them; the
		// third and fourth must do without.
		const int flags = m_nAttempts < 2 ? (AIPF_TRIANGULATE | AIPF_IGNORE_NPCS) : AIPF_IGNORE_NPCS;
		AI_Waypoint_t *route = m_bToNode
			? m_pPathfinder->RouteToNode(m_vPosition, flags, node->GetId(), m_flGoalTolerance)
			: m_pPathfinder->RouteFromNode(m_vPosition, flags, node->GetId(), m_flGoalTolerance);
		++m_nAttempts;
		// The leg of an earlier node is dropped, so m_pRoute belongs to the node tested last.
		DeleteWaypointsFrom(m_pRoute);
		m_pRoute = route;
		return route != nullptr;
	}
	// Ends the search at the first node with a leg or after four tried nodes, which bounds the
	// number of move probes.
	bool ShouldContinue() override { return !m_pRoute && m_nAttempts < 4; }

	AI_Waypoint_t *TakeRoute()
	{
		// Ownership goes to the caller; clearing the field keeps the destructor from freeing the
		// leg.
		AI_Waypoint_t *route = m_pRoute;
		m_pRoute = nullptr;
		return route;
	}

private:
	CAI_Pathfinder *m_pPathfinder;
	int m_nAttempts = 0;
	Vector m_vPosition;
	bool m_bToNode;
	float m_flGoalTolerance;
	AI_Waypoint_t *m_pRoute = nullptr;
};
} // namespace

void AI_NavDebugLine(CAI_BaseNPC *npc, const char *format, ...)
{
	// Leaving before any formatting keeps the calls cheap while ai_debug_nav is 0.
	if (ai_debug_nav.GetInt() == 0 || !npc)
		return;
	char text[256];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	CAI_BaseNPC::PrintDebugLine(npc, "[Nav] %s", text);
}

// ---------------------------------------------------------------------------
// Routes.

AI_Waypoint_t *CAI_Pathfinder::BuildRoute(const Vector &start, const Vector &goal, CBaseEntity *target,
	float goalTolerance, Navigation_t navType, bool localSucceedOnWithinTolerance)
{
	StaleLinkReset reset(this);
	const int capabilities = GetOuter()->CapabilityBits();
	int buildFlags = 0;
	bool tryLocal = false;
	// A climb goes to the graph at once. Otherwise the movement bits pick the local flags: flying
	// wins over walking, and an NPC that walks and jumps gets both AIPF_GROUND and AIPF_JUMP. With
	// none of these bits no movement flag is set, BuildLocalRoute has nothing to try and the graph
	// is used.
	if (navType != NAVTYPE_CLIMB)
	{
		tryLocal = ai_no_local_paths.GetInt() == 0;
		if (capabilities & (bits_CAP_MOVE_FLY | 0x10))
			buildFlags = AIPF_FLY | AIPF_PASS_FRIENDLY_NPCS | AIPF_TRIANGULATE;
		else if (capabilities & bits_CAP_MOVE_GROUND)
			buildFlags = AIPF_GROUND | AIPF_PASS_FRIENDLY_NPCS | AIPF_TRIANGULATE |
				((capabilities & bits_CAP_MOVE_JUMP) ? AIPF_JUMP : 0);
	}
	if (tryLocal && CanUseLocalNavigation())
	{
		if (localSucceedOnWithinTolerance)
			buildFlags |= AIPF_SUCCEED_WITHIN_TOLERANCE;
		// The local route is tried first because it needs no node search.
		if (AI_Waypoint_t *route = BuildLocalRoute(start, goal, target, WPFLAG_GOAL, -1, buildFlags, goalTolerance))
			return route;
	}
	return BuildNodeRoute(start, goal, goalTolerance);
}

// Pulls the next-use time of the route's nodes back to now where it lies in the future; a time
// already past is left alone.
void CAI_Pathfinder::UnlockRouteNodes(AI_Waypoint_t *route)
{
	if (!m_pNetwork)
		return;
	const float now = gpGlobals->m_flCurTime;
	for (AI_Waypoint_t *waypoint = route; waypoint; waypoint = waypoint->GetNext())
	{
		// Waypoints without WPFLAG_NODE are passed over even if they carry a node id, as the goal
		// waypoint made in RouteFromNode for a climb node does.
		if (!(waypoint->Flags() & WPFLAG_NODE))
			continue;
		CAI_GraphNode *node = m_pNetwork->GetNode(waypoint->iNodeID, false);
		if (node && node->m_flNextUseTime > now)
			node->m_flNextUseTime = now;
	}
}

// Tries ground, fly, jump and climb in that order and returns the first that works, so a jump is
// used just where walking and flying failed or were not asked for. Jump and climb need the build
// flag and the NPC's own capability bit. The result is null or a list that the caller owns, ending
// at goal with endFlags and nodeID.
AI_Waypoint_t *CAI_Pathfinder::BuildLocalRoute(const Vector &start, const Vector &goal, CBaseEntity *target,
	int endFlags, int nodeID, int buildFlags, float goalTolerance)
{
	// A leg that ends at a node takes the node's yaw, any other leg gets 0.
	const float yaw = (nodeID != -1 && m_pNetwork && m_pNetwork->GetNode(nodeID)) ? m_pNetwork->GetNodeYaw(nodeID) : 0.0f;
	const int capabilities = GetOuter()->CapabilityBits();
	AI_Waypoint_t *route = nullptr;
	if (buildFlags & AIPF_GROUND)
		route = BuildSimpleRoute(NAVTYPE_GROUND, start, goal, target, endFlags, nodeID, buildFlags, yaw, goalTolerance,
			kMaxLocalGround);
	if (!route && (buildFlags & AIPF_FLY))
		route = BuildSimpleRoute(NAVTYPE_FLY, start, goal, target, endFlags, nodeID, buildFlags, yaw, goalTolerance,
			kMaxLocalFly);
	if (!route && (buildFlags & AIPF_JUMP) && (capabilities & bits_CAP_MOVE_JUMP))
		route = BuildJumpOrClimbRoute(NAVTYPE_JUMP, start, goal, target, endFlags, nodeID, yaw);
	if (!route && (buildFlags & AIPF_CLIMB) && (capabilities & bits_CAP_MOVE_CLIMB))
		route = BuildJumpOrClimbRoute(NAVTYPE_CLIMB, start, goal, target, endFlags, nodeID, yaw);
	return route;
}

// Probes the straight move and, if it is blocked, looks for a way to accept it in this order: near
// enough to the goal, a detour around the obstruction, a friendly NPC in the way. Null means that
// none applied or that the end lies beyond maxLocalDist.
AI_Waypoint_t *CAI_Pathfinder::BuildSimpleRoute(Navigation_t navType, const Vector &start, const Vector &end,
	CBaseEntity *target, int endFlags, int nodeID, int buildFlags, float yaw, float goalTolerance, float maxLocalDist)
{
	const float distance = MoveDistanceByNavType(navType, start, end);
	// Already there, so no probe is needed. A waypoint is still returned, because null means
	// failure to the callers.
	if (distance < 0.0625f)
		return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeID);
	if (distance > maxLocalDist)
		return nullptr;
	CAI_BaseNPC *npc = GetOuter();
	const unsigned int mask = (buildFlags & AIPF_IGNORE_NPCS) ? MASK_NPCSOLID_BRUSHONLY : MASK_NPCSOLID;
	const float standCheck = (npc->CapabilityBits() & 0x80) ? 0.0f : 100.0f;
	AI_MoveTrace_t trace;
	if (!npc->GetMoveProbe()->TestMove(navType, start, end, mask, target, standCheck, 0, &trace))
	{
		// flDistObstructed is the part of the move left undone. Stopped 20 units short with a
		// tolerance of 32, the move is accepted, and the waypoint is still placed at end itself.
		// The leg must carry WPFLAG_GOAL, since an intermediate leg has to arrive for the next one
		// to hold.
		bool accepted = (buildFlags & AIPF_SUCCEED_WITHIN_TOLERANCE) && (endFlags & WPFLAG_GOAL) &&
			trace.flDistObstructed <= goalTolerance;
		if (!accepted && (buildFlags & AIPF_TRIANGULATE))
		{
			// Total length minus the part left undone is how far the NPC got: 300 minus 180 puts
			// the obstruction 120 units along the leg.
			if (AI_Waypoint_t *route = BuildTriangulationRoute(start, end, target, endFlags, nodeID, yaw,
					trace.flTotalDist - trace.flDistObstructed, navType))
				return route;
		}
		if (!accepted && trace.fStatus == MOVE_BLOCKED_BY_NPC && (buildFlags & AIPF_PASS_FRIENDLY_NPCS) &&
			trace.pObstruction)
		{
			// A liked or neutral NPC is not taken as a lasting obstacle, provided that the brushes
			// alone leave the way open. With any other disposition the leg stays blocked.
			CBaseEntity *blocker = trace.pObstruction;
			if (npc->GetMoveProbe()->TestMove(navType, start, end, MASK_NPCSOLID_BRUSHONLY, target, standCheck, 0, nullptr))
			{
				const int disposition = npc->RelationTo(blocker);
				accepted = disposition == D_LI || disposition == D_NU;
			}
		}
		if (!accepted)
			return nullptr;
	}
	return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeID);
}

// A jump or climb is all or nothing: no detour, no tolerance and no passing of friendly NPCs.
AI_Waypoint_t *CAI_Pathfinder::BuildJumpOrClimbRoute(Navigation_t navType, const Vector &start, const Vector &end,
	CBaseEntity *target, int endFlags, int nodeID, float yaw)
{
	// A leg to a node must end on a node that suits the move, a jump on NODE_GROUND and a climb on
	// NODE_CLIMB. With nodeID -1 the end is a free position and the probe alone decides.
	if (nodeID != -1)
	{
		CAI_GraphNode *node = m_pNetwork ? m_pNetwork->GetNode(nodeID) : nullptr;
		const NodeType_e wanted = navType == NAVTYPE_JUMP ? NODE_GROUND : NODE_CLIMB;
		if (!node || node->GetType() != wanted)
			return nullptr;
	}
	if (!GetOuter()->GetMoveProbe()->TestMove(navType, start, end, MASK_NPCSOLID, target, 100.0f, 0, nullptr))
		return nullptr;
	return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeID);
}

// Builds a list of two waypoints, the detour point and then the real end, which alone carries
// endFlags and nodeID.
AI_Waypoint_t *CAI_Pathfinder::BuildTriangulationRoute(const Vector &start, const Vector &goal, CBaseEntity *target,
	int endFlags, int nodeID, float yaw, float distToObstruction, Navigation_t navType)
{
	Vector point;
	if (!FindDetourPoint(navType, start, goal, distToObstruction, target, &point))
		return nullptr;
	AI_Waypoint_t *detour = AI_Waypoint_t::New(point, 0.0f, navType, WPFLAG_DETOUR, -1);
	AI_Waypoint_t *end = AI_Waypoint_t::New(goal, yaw, navType, endFlags, nodeID);
	// The two are not linked yet, so each has to be freed on its own if the other could not be
	// made.
	if (!detour || !end)
	{
		DeleteWaypointsFrom(detour);
		DeleteWaypointsFrom(end);
		return nullptr;
	}
	LinkWaypointAfter(detour, end);
	return detour;
}

// True only if both legs are open. blockedAt is written just when the first leg fails, because
// that stop tells FindDetourPoint how far forward the point may lie; after a failed second leg it
// keeps the caller's value.
bool CAI_Pathfinder::TestDetourLegs(Navigation_t navType, const Vector &start, const Vector &point, const Vector &end,
	CBaseEntity *target, Vector *blockedAt)
{
	CAI_MoveProbe *probe = GetOuter()->GetMoveProbe();
	const bool drawing = (GetOuter()->m_debugOverlays & OVERLAY_NPC_TRIANGULATE_BIT) != 0;
	AI_MoveTrace_t trace;
	bool open = probe->TestMove(navType, start, point, MASK_NPCSOLID, target, 100.0f, 0, &trace);
	if (!open)
		*blockedAt = trace.vEndPosition;
	else
		open = probe->TestMove(navType, point, end, MASK_NPCSOLID, target, 100.0f, 0, &trace);
	if (drawing)
	{
		const int r = open ? 0 : 255;
		const int g = open ? 255 : 0;
		AddDetourLine(start, point, r, g, 0);
		AddDetourLine(point, end, r, g, 0);
		// trace was last filled by the leg that failed, so the cross lands on that leg.
		if (!open)
			AddDetourCross(trace.vEndPosition, r, g, 0);
	}
	return open;
}

// A mode of 0 or more clears the ring, a negative one draws the active lines. The ring is shared,
// so clearing also drops the lines of other NPCs.
void CAI_Pathfinder::DrawDetourLines(int mode)
{
	for (DetourLine &line : g_DetourLines)
	{
		if (mode >= 0)
			line.active = false;
		else if (line.active)
			DebugDraw::Line(line.start, line.end, line.r, line.g, line.b, !line.depthTest, 0.0f);
	}
}

// Looks for one point beside the obstruction from which both legs are open. Ground moves try two
// sides, flight adds above and below, and a second pass goes farther out. With two probes per
// candidate and one for the far stretch, a ground search makes at most nine TestMove calls.
bool CAI_Pathfinder::FindDetourPoint(Navigation_t navType, const Vector &start, const Vector &goal,
	float distToObstruction, CBaseEntity *target, Vector *point)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->m_spawnflags & 0x10)
		return false;
	if (npc->m_debugOverlays & OVERLAY_NPC_TRIANGULATE_BIT)
		DrawDetourLines(0);
	Vector direction = goal - start;
	float distance = VectorNormalize(direction);
	Vector legEnd = goal;
	// On a leg of 1000 units the detour must rejoin the line at 384, and the last 616 must already
	// be open; if they are not, the search ends before it tries a point.
	if (navType != NAVTYPE_FLY && distance > kDetourMaxDist)
	{
		legEnd = start + direction * kDetourMaxDist;
		if (!npc->GetMoveProbe()->TestMove(navType, legEnd, goal, MASK_NPCSOLID, target, 100.0f, 0, nullptr))
			return false;
		distance = kDetourMaxDist;
	}
	Vector sideways(1.0f, 0.0f, 0.0f), vertical(0.0f, 1.0f, 0.0f);
	// A quarter turn of direction in the horizontal plane gives the sideways axis. For a move
	// straight up or down that would be close to zero, so the fixed x and y axes set above are
	// kept.
	if (1.0f - std::fabs(direction.z) > 0.001f)
	{
		sideways = Vector(direction.y, -direction.x, 0.0f);
		vertical = Vector(0.0f, 0.0f, 1.0f);
	}
	const int hull = npc->GetHullType();
	const float halfWidth = 0.5f * AI_HullLength(hull);
	const float halfHeight = 0.5f * AI_HullHeight(hull);
	// Aims half a hull past the obstruction but not beyond the leg's end: with a half width of 16
	// and a stop after 100 units, the point lies 116 ahead.
	const float probeDist = std::fmin(halfWidth + distToObstruction, distance);

	struct Candidate
	{
		Vector lateral;
		Vector step;
		float forward;
	};
	// Each candidate starts at its lateral offset and moves out by step for the second pass. On a
	// level leg with a half width of 16 the sides lie 16 and then 48 units out; with a half height
	// of 36 the vertical ones lie at 108 and then 216.
	Candidate candidates[4] = {
		{sideways * -halfWidth, sideways * -(2.0f * halfWidth), probeDist},
		{sideways * halfWidth, sideways * (2.0f * halfWidth), probeDist},
		{vertical * -(3.0f * halfHeight), vertical * -(3.0f * halfHeight), probeDist},
		{vertical * (3.0f * halfHeight), vertical * (3.0f * halfHeight), probeDist},
	};
	const int count = navType == NAVTYPE_FLY ? 4 : 2;
	for (int pass = 0; pass < 2; ++pass)
	{
		// Runs backwards, so level flight tries above, then below, and the two sides last.
		for (int i = count - 1; i >= 0; --i)
		{
			Candidate &candidate = candidates[i];
			const Vector candidatePoint = start + direction * candidate.forward + candidate.lateral;
			// FLT_MAX is the sign that the first leg did not fail.
			Vector blockedAt(FLT_MAX, FLT_MAX, FLT_MAX);
			if (TestDetourLegs(navType, start, candidatePoint, legEnd, target, &blockedAt))
			{
				*point = candidatePoint;
				return true;
			}
			if (blockedAt.x != FLT_MAX)
			{
				// The stop is projected on the leg's direction, and the candidate may be pulled
				// back to it but not pushed forward: a first leg stopped 70 units along moves a
				// point from 116 to 70 for the second pass.
				const float reached = DotProduct(blockedAt - start, direction);
				candidate.forward = std::fmin(candidate.forward, reached);
			}
		}
		for (int i = 0; i < count; ++i)
			candidates[i].lateral += candidates[i].step;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Routes over the graph.

AI_Waypoint_t *CAI_Pathfinder::NodeWaypoint(int nodeID, int flags)
{
	// nodeID must name an existing node. A node that is neither air nor climb is entered on the
	// ground.
	CAI_GraphNode *node = m_pNetwork->GetNode(nodeID);
	Navigation_t navType = NAVTYPE_GROUND;
	if (node->GetType() == NODE_AIR)
		navType = NAVTYPE_FLY;
	else if (node->GetType() == NODE_CLIMB)
		navType = NAVTYPE_CLIMB;
	return AI_Waypoint_t::New(node->PositionForHull(GetOuter()->GetHullType()), node->GetYaw(), navType, flags,
		nodeID);
}

// Picks the movement for a leg between a position and the graph. When the position is exactly the
// NPC's origin and it is climbing, climbing is the one choice; otherwise flying wins over walking.
// A result of 0 leaves just the flags that the caller adds.
int CAI_Pathfinder::LegBuildFlags(const Vector &position)
{
	CAI_BaseNPC *npc = GetOuter();
	const int capabilities = npc->CapabilityBits();
	if (position == npc->CurrentAbsOrigin() && npc->NavigationType() == NAVTYPE_CLIMB)
		return AIPF_CLIMB;
	if (capabilities & bits_CAP_MOVE_FLY)
		return AIPF_FLY | AIPF_PASS_FRIENDLY_NPCS;
	if (capabilities & bits_CAP_MOVE_GROUND)
		return AIPF_GROUND | AIPF_PASS_FRIENDLY_NPCS | ((capabilities & bits_CAP_MOVE_JUMP) ? AIPF_JUMP : 0);
	return 0;
}

AI_Waypoint_t *CAI_Pathfinder::RouteToNode(const Vector &position, int buildFlags, int nodeID, float goalTolerance)
{
	const Vector nodePos = m_pNetwork->GetNode(nodeID)->PositionForHull(GetOuter()->GetHullType());
	if (position == nodePos)
		return NodeWaypoint(nodeID, WPFLAG_NODE);
	// The graph route goes on from this node, so the tolerance flag is stripped: stopping short
	// would start the next leg from a place it was not tested from.
	const int flags = (LegBuildFlags(position) | buildFlags) & ~AIPF_SUCCEED_WITHIN_TOLERANCE;
	AI_Waypoint_t *route = BuildLocalRoute(position, nodePos, nullptr, WPFLAG_NODE, nodeID, flags, goalTolerance);
	// The id goes on the first waypoint. With a detour that is the detour point, which was made
	// with -1.
	if (route)
		route->iNodeID = nodeID;
	return route;
}

AI_Waypoint_t *CAI_Pathfinder::RouteFromNode(const Vector &position, int buildFlags, int nodeID, float goalTolerance)
{
	CAI_GraphNode *node = m_pNetwork->GetNode(nodeID);
	const Vector nodePos = node->PositionForHull(GetOuter()->GetHullType());
	if (position == nodePos)
		return NodeWaypoint(nodeID, WPFLAG_NODE | WPFLAG_GOAL);
	// This leg ends at the real goal, so coming within goalTolerance of it is enough.
	const int flags = LegBuildFlags(position) | buildFlags | AIPF_SUCCEED_WITHIN_TOLERANCE;
	AI_Waypoint_t *route = BuildLocalRoute(nodePos, position, nullptr, WPFLAG_GOAL, -1, flags, goalTolerance);
	// From a climb node, a goal less than 32 units away horizontally (1024 is 32 squared) is
	// accepted without a move probe if the NPC can stand at the node. The height difference is not
	// looked at.
	if (!route && node->GetType() == NODE_CLIMB)
	{
		const float dx = position.x - nodePos.x, dy = position.y - nodePos.y;
		if (dx * dx + dy * dy < 1024.0f &&
			GetOuter()->GetMoveProbe()->IsStandPositionValid(nodePos, MASK_NPCSOLID_BRUSHONLY))
			route = AI_Waypoint_t::New(position, 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, nodeID);
	}
	return route;
}

// Success is told by route and not by the returned id: BuildNodeRoute tests the leg for null and
// uses the id of a failed search only in its debug line.
int CAI_Pathfinder::NearestNodeWithRoute(const Vector &position, bool toNode, float goalTolerance,
	AI_Waypoint_t **route)
{
	CPathfindNearestNodeFilter filter(this, position, toNode, goalTolerance);
	const int node = m_pNetwork->FindNearestNode(GetOuter(), position, true, &filter);
	*route = filter.TakeRoute();
	return node;
}

// Joins three lists into one: start to source node, source to dest over the graph, dest to goal.
// Both legs are found before the graph is searched, and a failure must free the legs built so far,
// since the caller sees nothing but the joined list.
AI_Waypoint_t *CAI_Pathfinder::BuildNodeRoute(const Vector &start, const Vector &goal, float goalTolerance)
{
	if (!m_pNetwork || m_pNetwork->NumNodes() == 0)
		return nullptr;
	CAI_BaseNPC *npc = GetOuter();
	AI_Waypoint_t *startLeg = nullptr;
	const int source = NearestNodeWithRoute(start, true, goalTolerance, &startLeg);
	if (!startLeg)
	{
		AI_NavDebugLine(npc, "Node pathfind failed, no route to source %d\n", source);
		return nullptr;
	}
	AI_Waypoint_t *endLeg = nullptr;
	const int dest = NearestNodeWithRoute(goal, false, goalTolerance, &endLeg);
	if (!endLeg)
	{
		DeleteWaypointsFrom(startLeg);
		AI_NavDebugLine(npc, "Node pathfind failed, no route to dest %d\n", dest);
		return nullptr;
	}
	// Both ends picked the same node, so the two legs already make the whole route.
	if (source == dest)
	{
		AppendWaypointList(startLeg, endLeg);
		AI_NavDebugLine(npc, "Node pathfind succeeded: dest == source\n");
		return startLeg;
	}
	// Checked before the search, so that nodes without a connection do not cost one.
	if (!m_pNetwork->IsConnected(source, dest))
	{
		DeleteWaypointsFrom(startLeg);
		DeleteWaypointsFrom(endLeg);
		return nullptr;
	}
	AI_Waypoint_t *graphRoute = SearchNodeGraph(source, dest);
	if (!graphRoute)
	{
		DeleteWaypointsFrom(startLeg);
		DeleteWaypointsFrom(endLeg);
		AI_NavDebugLine(npc, "Node pathfind failed, no route between %d and %d\n", source, dest);
		return nullptr;
	}
	// startLeg stays the head and takes in the waypoints of the other two lists, so they must not
	// be freed separately after this.
	AppendWaypointList(startLeg, graphRoute);
	AppendWaypointList(startLeg, endLeg);
	AI_NavDebugLine(npc, "Node pathfind succeeded\n");
	return startLeg;
}

// ---------------------------------------------------------------------------
// Radial and wandering routes.

AI_Waypoint_t *CAI_Pathfinder::BuildRadialRoute(const Vector &start, const Vector &center, const Vector &goal,
	float radius, float arc, float stepDist, bool clockwise, float goalTolerance, bool fly)
{
	if (radius <= 0.0f)
		return nullptr;
	// The step comes from half of stepDist laid against the radius: with both at 100 it is 2 *
	// atan(0.5), about 53 degrees. An arc of 180 degrees then gets points near 53, 106 and 159
	// before the leg to goal.
	float step = 2.0f * std::atan((stepDist * 0.5f) / radius);
	float arcRadians = arc * static_cast<float>(M_PI) / 180.0f;
	if (clockwise)
	{
		// Angles grow counterclockwise, so a clockwise arc runs on negative values and the loop's
		// end test is turned round.
		arcRadians = -arcRadians;
		step = -step;
	}
	// A stepDist of 0 gives no step, and the loop would never reach endAngle.
	if (step == 0.0f)
		return nullptr;
	const float startAngle = std::atan2(start.y - center.y, start.x - center.x);
	const float endAngle = startAngle + arcRadians;
	const int buildFlags = fly ? AIPF_FLY : AIPF_GROUND;

	AI_Waypoint_t *route = nullptr;
	Vector last = start;
	float angle = startAngle;
	// Lays straight legs from point to point along the arc. goal is not derived from the arc: the
	// leg after the loop runs from the last point to wherever the caller put it. One failed leg
	// discards the whole route.
	for (;;)
	{
		angle += step;
		if (clockwise ? angle <= endAngle : angle >= endAngle)
			break;
		// Points lie at radius from center and at its height, even if start itself is nearer,
		// farther or higher.
		const Vector next(center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z);
		AI_Waypoint_t *leg = BuildLocalRoute(last, next, nullptr, 0, -1, buildFlags, goalTolerance);
		if (!leg)
		{
			DeleteWaypointsFrom(route);
			return nullptr;
		}
		// The build flags hold no AIPF_TRIANGULATE, so a leg is a single waypoint and flagging its
		// head flags all of it.
		leg->ModifyFlags(WPFLAG_KEEP, true);
		if (route)
			AppendWaypointList(route, leg);
		else
			route = leg;
		last = next;
	}
	AI_Waypoint_t *leg = BuildLocalRoute(last, goal, nullptr, 0, -1, buildFlags, goalTolerance);
	if (!leg)
	{
		DeleteWaypointsFrom(route);
		return nullptr;
	}
	leg->ModifyFlags(WPFLAG_KEEP, false);
	leg->ModifyFlags(WPFLAG_GOAL, true);
	if (route)
		AppendWaypointList(route, leg);
	else
		route = leg;
	return route;
}

// Walks the graph from startID until minLength is covered or there is no way on, so the route can
// be shorter than asked. Null means that the walk could not start or had to stop on a climb node.
AI_Waypoint_t *CAI_Pathfinder::WanderNodeRoute(int startID, float minLength, const Vector &heading)
{
	if (!m_pNetwork || m_pNetwork->NumNodes() == 0)
		return nullptr;
	CAI_GraphNode *startNode = m_pNetwork->GetNode(startID);
	if (!startNode || startNode->NumLinks() == 0)
		return nullptr;
	CAI_BaseNPC *npc = GetOuter();
	const int count = m_pNetwork->NumNodes();
	const int hull = npc->GetHullType();
	std::vector<int> parents(count, -1);
	std::vector<unsigned char> visited(count, 0);
	visited[startID] = 1;

	Vector direction = heading;
	// The first choice is measured from where the NPC stands, later ones from the last node
	// chosen. walked adds up node to node and leaves out the way to the start node.
	Vector from = npc->CurrentAbsOrigin();
	int current = startID;
	int previous = -1;
	float walked = 0.0f;
	std::vector<int> freeList, heldList;

	// The start's candidates.
	auto collect = [&](int nodeID) -> bool {
		// Replaces the lists of the previous step with the unvisited neighbours over usable links,
		// split into free and held nodes.
		freeList.clear();
		heldList.clear();
		CAI_GraphNode *node = m_pNetwork->GetNode(nodeID);
		for (int i = 0; i < node->NumLinks(); ++i)
		{
			CAI_GraphLink *link = node->RotatedLink(i);
			const int farID = link->DestNodeID(nodeID);
			if (visited[farID] || farID == previous || !IsLinkUsable(link, nodeID))
				continue;
			if (m_pNetwork->GetNode(farID)->IsHeld())
				heldList.push_back(farID);
			else
				freeList.push_back(farID);
		}
		return !freeList.empty() || !heldList.empty();
	};
	if (!collect(startID))
		return nullptr;

	for (int steps = 1;; ++steps)
	{
		int chosen;
		// Held nodes are a last resort, picked at random. collect returned true, so heldList
		// cannot be empty when freeList is.
		if (freeList.empty())
		{
			chosen = heldList[RandomInt(0, static_cast<int>(heldList.size()) - 1)];
		}
		else if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
		{
			chosen = freeList[RandomInt(0, static_cast<int>(freeList.size()) - 1)];
		}
		else
		{
			chosen = freeList[0];
			float best = -FLT_MAX;
			Vector bestDir = direction;
			for (int id : freeList)
			{
				// The vector points from the candidate back to the walk's last position. With a
				// direction of (1, 0, 0), a node straight toward -x scores 1 and one straight
				// toward +x scores -1.
				Vector toCurrent = from - m_pNetwork->GetNode(id)->PositionForHull(hull);
				VectorNormalize(toCurrent);
				const float dot = DotProduct(direction, toCurrent);
				if (dot > best)
				{
					best = dot;
					chosen = id;
					bestDir = toCurrent;
				}
			}
			// The winner's vector becomes the new direction, so the walk tends to keep its latest
			// course and not the first heading.
			direction = bestDir;
		}
		parents[chosen] = current;
		visited[chosen] = 1;
		CAI_GraphNode *chosenNode = m_pNetwork->GetNode(chosen);
		walked += (chosenNode->PositionForHull(hull) - m_pNetwork->GetNode(current)->PositionForHull(hull)).Length();
		previous = current;
		current = chosen;
		from = chosenNode->PositionForHull(hull);
		const bool climb = chosenNode->GetType() == NODE_CLIMB;
		// The route may not end on a climb node, so the walk goes on from one even when it is long
		// enough or past 20 steps.
		if (!climb && (walked >= minLength || steps > 20))
			break;
		chosenNode->RotateLinks();
		// A dead end, or more than 30 candidates of one kind, ends the walk at this node.
		if (!collect(chosen) || freeList.size() > 30 || heldList.size() > 30)
		{
			if (climb)
				return nullptr;
			break;
		}
	}

	// visited kept the start from being chosen again, so its parent is still -1 and marks the end
	// of the chain back from current.
	return RouteFromParents(current, parents.data());
}

// ---------------------------------------------------------------------------
// Travel tests.

bool CAI_Pathfinder::CanTravelOneWay(Navigation_t navType, const Vector &from, const Vector &to)
{
	CAI_MoveProbe *probe = GetOuter()->GetMoveProbe();
	AI_MoveTrace_t trace;
	// The way counts as open if one of three tests passes: the straight move, a detour, or, when
	// an NPC was what stopped the first probe, the straight move against brushes alone. An NPC
	// standing there thus does not close it.
	if (probe->TestMove(navType, from, to, MASK_NPCSOLID, nullptr, 100.0f, AITM_IGNORE_TRANSIENTS, &trace))
		return true;
	Vector point;
	if (FindDetourPoint(navType, from, to, trace.flTotalDist - trace.flDistObstructed, nullptr, &point))
		return true;
	if (trace.fStatus == MOVE_BLOCKED_BY_NPC)
		return probe->TestMove(navType, from, to, MASK_NPCSOLID_BRUSHONLY, nullptr, 100.0f, AITM_IGNORE_TRANSIENTS,
			nullptr);
	return false;
}

// moveBits, not the NPC's own capabilities, decide which movements are tried, and the first that
// works settles it. Walking and flying may use a detour, jumping and climbing may not.
bool CAI_Pathfinder::CanTravelBetween(const Vector &from, const Vector &to, int moveBits)
{
	CAI_MoveProbe *probe = GetOuter()->GetMoveProbe();
	if ((moveBits & bits_CAP_MOVE_GROUND) && CanTravelOneWay(NAVTYPE_GROUND, from, to))
		return true;
	if ((moveBits & bits_CAP_MOVE_FLY) && CanTravelOneWay(NAVTYPE_FLY, from, to))
		return true;
	// A jump that works in one of the two directions is enough.
	if ((moveBits & bits_CAP_MOVE_JUMP) &&
		(probe->TestMove(NAVTYPE_JUMP, from, to, MASK_NPCSOLID, nullptr, 100.0f, 0, nullptr) ||
			probe->TestMove(NAVTYPE_JUMP, to, from, MASK_NPCSOLID, nullptr, 100.0f, 0, nullptr)))
		return true;
	return (moveBits & bits_CAP_MOVE_CLIMB) &&
		probe->TestMove(NAVTYPE_CLIMB, from, to, MASK_NPCSOLID, nullptr, 100.0f, 0, nullptr);
}
