// The NPC's pathfinder: builds routes of waypoints (ai_waypoint.h). A route
// is first tried as a local one (a straight move the move probe approves,
// possibly bent round one obstruction by a detour point); else it goes over
// the level's node graph (ai_network.h): a leg to a nearby node, the A*
// search over the graph's links with their rules (hull and capability bits,
// links switched off, stale links, hint-group limits, jump limits) and a leg
// from a node near the goal. Radial and wandering routes are built here too.
#pragma once

#include "game_shared/save/datadesc.h"

#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_navtypes.h"
#include "tier1/vector.h"

class CAI_Network;
class CAI_GraphLink;
class CAI_GraphNode;
class CBaseEntity;
struct AI_Waypoint_t;

// Local route build flags.
#define AIPF_GROUND 0x01
#define AIPF_FLY 0x02
#define AIPF_JUMP 0x04
#define AIPF_CLIMB 0x08
#define AIPF_PASS_FRIENDLY_NPCS 0x10
#define AIPF_TRIANGULATE 0x20
#define AIPF_IGNORE_NPCS 0x40
#define AIPF_SUCCEED_WITHIN_TOLERANCE 0x100

class CAI_Pathfinder : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_Pathfinder(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_Pathfinder"; }

	void Init(CAI_Network *network) { m_pNetwork = network; }
	CAI_Network *GetNetwork() const { return m_pNetwork; }

	// The graph's nearest node to the NPC (or to the point) that it can fit
	// at and see; -1 for none.
	int NearestNodeToNPC();
	int NearestNodeToPoint(const Vector &pos);

	// The navigator's entry for ordinary routes: a local route when one is
	// allowed and found, else a route over the graph; none when neither.
	AI_Waypoint_t *BuildRoute(const Vector &start, const Vector &goal, CBaseEntity *target, float goalTolerance,
		Navigation_t navType, bool localSucceedOnWithinTolerance = false);
	// Gives up the holds on the route's nodes (a node held into the future
	// is free from now).
	void UnlockRouteNodes(AI_Waypoint_t *route);
	virtual AI_Waypoint_t *BuildNodeRoute(const Vector &start, const Vector &goal, float goalTolerance);
	// Build flags: AIPF_* below. End flags and node id go to the route's last
	// waypoint.
	virtual AI_Waypoint_t *BuildLocalRoute(const Vector &start, const Vector &goal, CBaseEntity *target, int endFlags,
		int nodeID, int buildFlags, float goalTolerance);
	virtual AI_Waypoint_t *BuildRadialRoute(const Vector &start, const Vector &center, const Vector &goal,
		float radius, float arc, float stepDist, bool clockwise, float goalTolerance, bool fly);
	// A detour waypoint followed by the end waypoint; none without a detour.
	virtual AI_Waypoint_t *BuildTriangulationRoute(const Vector &start, const Vector &goal, CBaseEntity *target,
		int endFlags, int nodeID, float yaw, float distToObstruction, Navigation_t navType);
	virtual bool CanUseLocalNavigation() { return true; }
	// A walk over the graph of at least the length (or 20 steps) from the
	// node, along the heading or at random (zero heading).
	AI_Waypoint_t *WanderNodeRoute(int startID, float minLength, const Vector &heading);
	// A negative mode draws the lines the detour searches stored while the
	// NPC's detour overlay was on; any other mode clears them.
	void DrawDetourLines(int mode);
	// A point beside the obstruction from which both the start and the goal
	// are reachable.
	bool FindDetourPoint(Navigation_t navType, const Vector &start, const Vector &goal, float distToObstruction,
		CBaseEntity *target, Vector *point);
	// Whether the NPC could move between the points by the move bits.
	bool CanTravelBetween(const Vector &from, const Vector &to, int moveBits);

	// A* over the graph's links from the start node to the end node: a
	// list of node waypoints from start to end (the caller owns it), or
	// none when no usable links join them. Among open nodes of equal total
	// cost the lowest node id goes first.
	AI_Waypoint_t *SearchNodeGraph(int startID, int endID);
	// The cost of a move of the kind between the two points: the distance,
	// doubled for pure jumps and climbs, then as the NPC overrides it.
	// FLT_MAX: the link may not be used.
	float LinkCost(int moveBits, const Vector &from, const Vector &to, int fromID = -1, int toID = -1);
	// Whether the NPC may cross the link from the node.
	bool IsLinkUsable(CAI_GraphLink *link, int fromID);
	// The navigation type of the move from one node to the next (the link's
	// bits for the NPC; NAVTYPE_NONE when no link decides it).
	Navigation_t LinkNavType(int fromID, int toID);

	// While set, links marked stale count as usable; every route build
	// clears it.
	void SetIgnoreStaleLinks() { m_bIgnoreStaleLinks = true; }
	void ClearIgnoreStaleLinks() { m_bIgnoreStaleLinks = false; }

	float m_flLastStaleLinkCheckTime = 0.0f;

	// Used by the nearest-node filter of the node route's legs.
	AI_Waypoint_t *RouteToNode(const Vector &position, int buildFlags, int nodeID, float goalTolerance);
	AI_Waypoint_t *RouteFromNode(const Vector &position, int buildFlags, int nodeID, float goalTolerance);
	bool IgnoresStaleLinks() const { return m_bIgnoreStaleLinks; }

private:
	AI_Waypoint_t *BuildSimpleRoute(Navigation_t navType, const Vector &start, const Vector &end, CBaseEntity *target,
		int endFlags, int nodeID, int buildFlags, float yaw, float goalTolerance, float maxLocalDist);
	AI_Waypoint_t *BuildJumpOrClimbRoute(Navigation_t navType, const Vector &start, const Vector &end,
		CBaseEntity *target, int endFlags, int nodeID, float yaw);
	// The nearest node with a local leg to it (to-node) or from it; the leg
	// is returned in route.
	int NearestNodeWithRoute(const Vector &position, bool toNode, float goalTolerance, AI_Waypoint_t **route);
	int LegBuildFlags(const Vector &position);
	AI_Waypoint_t *NodeWaypoint(int nodeID, int flags);
	bool CanTravelOneWay(Navigation_t navType, const Vector &from, const Vector &to);
	// Both legs of a detour through the point are open; a blocked first leg
	// gives where it stopped.
	bool TestDetourLegs(Navigation_t navType, const Vector &start, const Vector &point, const Vector &end,
		CBaseEntity *target, Vector *blockedAt);

	// The route back from the end node through the parents.
	AI_Waypoint_t *RouteFromParents(int endID, const int *parents);
	// Two jump hints, the first higher, whose first names no other target.
	bool IsJumpOverride(CAI_GraphNode *nearNode, CAI_GraphNode *farNode, int farID);
	// A stale link stays unusable until its blocked-until time.
	bool IsLinkStillStale(int moveBits, CAI_GraphLink *link);

	bool m_bIgnoreStaleLinks = false;
	CAI_Network *m_pNetwork = nullptr;
};
