// The NPC's pathfinder: builds routes of waypoints (ai_waypoint.h) over the
// level's node graph (ai_network.h). So far the graph part: the nearest
// node to the NPC or a point, and the A* search between two nodes with the
// link rules (hull and capability bits, links switched off, stale links,
// hint-group limits, jump limits) and costs; the local, radial, detour and
// wandering routes come with the move probe's step tests.
#pragma once

#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_navtypes.h"
#include "tier1/vector.h"

class CAI_Network;
class CAI_GraphLink;
struct AI_Waypoint_t;

class CAI_Pathfinder : public CAI_Component
{
public:
	explicit CAI_Pathfinder(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_Pathfinder"; }

	void Init(CAI_Network *network) { m_pNetwork = network; }
	CAI_Network *GetNetwork() const { return m_pNetwork; }

	// The graph's nearest node to the NPC (or to the point) that it can fit
	// at and see; -1 for none.
	int NearestNodeToNPC();
	int NearestNodeToPoint(const Vector &pos);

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
	// bits for the NPC; NAV_NONE when no link decides it).
	Navigation_t LinkNavType(int fromID, int toID);

	// While set, links marked stale count as usable; every route build
	// clears it.
	void SetIgnoreStaleLinks() { m_bIgnoreStaleLinks = true; }

	float m_flLastStaleLinkCheckTime = 0.0f;

private:
	// The route back from the end node through the parents.
	AI_Waypoint_t *RouteFromParents(int endID, const int *parents);
	// A stale link stays unusable until its blocked-until time.
	bool IsLinkStillStale(CAI_GraphLink *link);

	bool m_bIgnoreStaleLinks = false;
	CAI_Network *m_pNetwork = nullptr;
};
