/*
 * Finds the cheapest way for one NPC over the level's shared node graph and turns it into a
 * waypoint list. SearchNodeGraph runs A* from node to node, asking IsLinkUsable whether a link may
 * be crossed and LinkCost what it costs. When the end node is taken from the queue,
 * RouteFromParents walks the parent ids back and LinkNavType gives each waypoint its kind of move.
 * The network must have been set through Init before links are judged; the node lookups and the
 * search itself answer "none" without one.
 */
#include "server/ai_nav/ai_pathfinder.h"

#include <cfloat>
#include <queue>
#include <vector>

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"

namespace
{
float Distance(const Vector &a, const Vector &b)
{
	return (a - b).Length();
}

// Only a single move bit names a kind. No bits, or several together, give NAVTYPE_NONE, which
// LinkNavType treats as undecided.
Navigation_t NavTypeFromMoveBits(int bits)
{
	switch (bits)
	{
	case bits_CAP_MOVE_GROUND:
		return NAVTYPE_GROUND;
	case bits_CAP_MOVE_JUMP:
		return NAVTYPE_JUMP;
	case bits_CAP_MOVE_FLY:
		return NAVTYPE_FLY;
	case bits_CAP_MOVE_CLIMB:
		return NAVTYPE_CLIMB;
	default:
		return NAVTYPE_NONE;
	}
}
} // namespace

int CAI_Pathfinder::NearestNodeToNPC()
{
	if (!m_pNetwork)
		return -1;
	CAI_BaseNPC *npc = GetOuter();
	return m_pNetwork->FindNearestNode(npc, npc->CurrentAbsOrigin(), true, nullptr);
}

int CAI_Pathfinder::NearestNodeToPoint(const Vector &pos)
{
	return m_pNetwork ? m_pNetwork->FindNearestNode(GetOuter(), pos, true, nullptr) : -1;
}

// A pure jump over 100 units costs 200 before the NPC's override, while a link that also allows
// walking keeps the plain 100.
float CAI_Pathfinder::LinkCost(int moveBits, const Vector &from, const Vector &to, int fromID, int toID)
{
	float cost = Distance(from, to);
	if (moveBits == bits_CAP_MOVE_JUMP || moveBits == bits_CAP_MOVE_CLIMB)
		cost *= 2.0f;
	GetOuter()->OverrideMoveCost(fromID, toID, moveBits, cost);
	return cost;
}

// May change the link: a successful test clears its stale mark, a failed one blocks it for another
// second. After a failure at time 10.0 the link is refused without a test until 11.0.
bool CAI_Pathfinder::IsLinkStillStale(int moveBits, CAI_GraphLink *link)
{
	if (m_bIgnoreStaleLinks || !(link->m_LinkInfo & bits_LINK_STALE_SUGGESTED))
		return false;
	const float now = gpGlobals->m_flCurTime;
	// Re-tested at most once a frame for this NPC, and not before the link's
	// blocked-until time.
	if (now < link->m_timeStaleExpires || m_flLastStaleLinkCheckTime == now)
		return true;
	// The stamp belongs to the NPC and not to the link, so a second stale link met in the same
	// frame is refused untested. This keeps one search from running many costly move tests.
	m_flLastStaleLinkCheckTime = now;
	const int hull = GetOuter()->GetHullType();
	const Vector from = m_pNetwork->GetNode(link->m_iSrcID)->PositionForHull(hull);
	const Vector to = m_pNetwork->GetNode(link->m_iDestID)->PositionForHull(hull);
	if (CanTravelBetween(from, to, moveBits))
	{
		link->m_LinkInfo &= static_cast<unsigned char>(~bits_LINK_STALE_SUGGESTED);
		return false;
	}
	link->m_timeStaleExpires = now + 1.0f;
	return true;
}

// The heights compared are those of the hints, and equal heights do not qualify. A near hint with
// target -1 accepts any landing node; with target 12 it accepts only node 12.
bool CAI_Pathfinder::IsJumpOverride(CAI_GraphNode *nearNode, CAI_GraphNode *farNode, int farID)
{
	CAI_Hint *nearHint = nearNode->GetHint();
	CAI_Hint *farHint = farNode->GetHint();
	return nearHint && farHint && nearHint->HintType() == HINT_JUMP_OVERRIDE &&
		farHint->HintType() == HINT_JUMP_OVERRIDE && nearHint->CurrentAbsOrigin().z > farHint->CurrentAbsOrigin().z &&
		!nearNode->IsHeld() && (nearHint->TargetNodeId() == -1 || nearHint->TargetNodeId() == farID);
}

// The cheap bit tests come first and the stale test, which may probe the world, comes last, so it
// runs only for links that pass everything else.
bool CAI_Pathfinder::IsLinkUsable(CAI_GraphLink *link, int fromID)
{
	CAI_BaseNPC *npc = GetOuter();
	// A link switched off by its dynamic link: only the users that link
	// names ("AllowUse": the NPC's name or class) may cross it.
	if (link->m_LinkInfo & bits_LINK_OFF)
	{
		// With no dynamic link or no allowed name, the link is closed to every NPC. A matching
		// name lifts only the switch-off; the rules below still apply.
		CAI_DynamicLink *dynamicLink = link->m_pDynamicLink;
		const char *allowed = dynamicLink ? dynamicLink->m_strAllowUse : nullptr;
		if (!allowed || !allowed[0] || !(npc->TargetNameMatches(allowed) || npc->ClassnameMatches(allowed)))
			return false;
	}
	const int accepted = link->m_iAcceptedMoveTypes[npc->GetHullType()];
	int moveBits = accepted & npc->CapabilityBits();
	const int farID = link->DestNodeID(fromID);
	CAI_GraphNode *farNode = m_pNetwork->GetNode(farID);
	CAI_GraphNode *nearNode = m_pNetwork->GetNode(fromID);
	if (!farNode || !nearNode)
		return false;
	// A jump the NPC cannot make may still be taken down between two jump
	// hints, the first higher than the second.
	if (moveBits == 0 && (accepted & bits_CAP_MOVE_JUMP) && IsJumpOverride(nearNode, farNode, farID))
		moveBits = bits_CAP_MOVE_JUMP;
	if (moveBits == 0)
		return false;
	if (npc->IsUnusableNode(farID, farNode->GetHint()))
		return false;
	// Compared for equality, so the jump limits bind only when jumping is the sole way across. The
	// landing point is passed as the apex too.
	if (moveBits == bits_CAP_MOVE_JUMP)
	{
		const Vector farPosition = farNode->PositionForHull(npc->GetHullType());
		if (!npc->JumpWithinLimits(nearNode->PositionForHull(npc->GetHullType()), farPosition, farPosition))
			return false;
	}
	if ((link->m_LinkInfo & bits_LINK_STALE_SUGGESTED) && IsLinkStillStale(moveBits, link))
		return false;
	return true;
}

// Not a pure query: it may hold the landing node. The search therefore leaves it until a route is
// chosen and calls it only for links on that route.
Navigation_t CAI_Pathfinder::LinkNavType(int fromID, int toID)
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_GraphNode *from = m_pNetwork->GetNode(fromID);
	CAI_GraphNode *to = m_pNetwork->GetNode(toID);
	if (!from || !to)
		return NAVTYPE_NONE;
	const int hull = npc->GetHullType();
	const int capabilities = npc->CapabilityBits();
	if (CAI_GraphLink *link = from->FindLink(toID))
	{
		int bits = link->m_iAcceptedMoveTypes[hull] & capabilities;
		if (bits == 0 && link->m_iAcceptedMoveTypes[hull] == bits_CAP_MOVE_JUMP)
		{
			// A jump taken through the jump hints: the landing node is held.
			to->Hold(0.3f);
			bits = bits_CAP_MOVE_JUMP;
		}
		const Navigation_t navType = NavTypeFromMoveBits(bits);
		if (navType != NAVTYPE_NONE)
			return navType;
	}
	// The kind is not decided from the first node: the link back decides.
	if (CAI_GraphLink *back = to->FindLink(fromID))
	{
		DevMsg("Note: Strange link found between nodes in AI node graph\n");
		return NavTypeFromMoveBits(back->m_iAcceptedMoveTypes[hull] & capabilities);
	}
	return NAVTYPE_NONE;
}

// Builds the list from its end, putting each new waypoint in front. With the route 4, 7, 9 the
// loop visits 9, 7 and 4, and stops at the parent -1 of the start node.
AI_Waypoint_t *CAI_Pathfinder::RouteFromParents(int endID, const int *parents)
{
	const int hull = GetOuter()->GetHullType();
	AI_Waypoint_t *route = nullptr;
	for (int id = endID; id != -1; id = parents[id])
	{
		CAI_GraphNode *node = m_pNetwork->GetNode(id);
		const int parent = parents[id];
		Navigation_t navType;
		// A waypoint carries the kind of the move that reaches it. The start node has no such move
		// and borrows that of the first link; a route of one node counts as ground.
		if (parent != -1)
			navType = LinkNavType(parent, id);
		else
			navType = route ? LinkNavType(id, route->iNodeID) : NAVTYPE_GROUND;
		AI_Waypoint_t *waypoint = AI_Waypoint_t::New(node->PositionForHull(hull), node->GetYaw(), navType, WPFLAG_NODE, id);
		if (!waypoint)
		{
			// The part built so far has no other owner yet, so it is freed here.
			DeleteWaypointsFrom(route);
			return nullptr;
		}
		if (route)
			LinkWaypointAfter(waypoint, route);
		route = waypoint;
	}
	return route;
}

AI_Waypoint_t *CAI_Pathfinder::SearchNodeGraph(int startID, int endID)
{
	if (!m_pNetwork || !m_pNetwork->GetNode(startID) || !m_pNetwork->GetNode(endID))
		return nullptr;
	CAI_BaseNPC *npc = GetOuter();
	const int count = m_pNetwork->NumNodes();
	const int hull = npc->GetHullType();
	const int capabilities = npc->CapabilityBits();

	// These arrays are indexed by node id and keep the state of this one search, so nothing has to
	// be reset in the shared graph.
	std::vector<float> cost(count, FLT_MAX);
	std::vector<float> total(count, FLT_MAX);
	std::vector<int> parents(count, -1);
	std::vector<unsigned char> open(count, 0);
	std::vector<unsigned char> seen(count, 0);

	// The open set keyed by (total, node id): the smallest total first and,
	// among equal totals, the lowest id, as a scan of the ids upwards that
	// replaces only on a strictly smaller total would pick. Entries whose
	// node was taken out or reopened with another total are skipped.
	struct OpenEntry
	{
		float total;
		int id;
		bool operator>(const OpenEntry &other) const
		{
			return total > other.total || (total == other.total && id > other.id);
		}
	};
	std::priority_queue<OpenEntry, std::vector<OpenEntry>, std::greater<OpenEntry>> queue;

	const Vector endPos = m_pNetwork->GetNode(endID)->PositionForHull(hull);
	cost[startID] = 0.0f;
	total[startID] = 0.1f * Distance(m_pNetwork->GetNode(startID)->PositionForHull(hull), endPos);
	open[startID] = seen[startID] = 1;
	queue.push({total[startID], startID});

	while (!queue.empty())
	{
		const OpenEntry entry = queue.top();
		queue.pop();
		const int current = entry.id;
		// The queue cannot change an entry in place, so a cheaper way adds a second one. A node
		// queued at 300 and then at 250 is handled at 250; the entry at 300 later finds it closed
		// and is skipped.
		if (!open[current] || entry.total != total[current])
			continue;
		open[current] = 0;
		CAI_GraphNode *node = m_pNetwork->GetNode(current);
		// Neighbours were already tested by IsLinkUsable, so this matters above all for the start
		// node: if it is unusable, the queue runs empty and there is no route.
		if (npc->IsUnusableNode(current, node->GetHint()))
			continue;
		// Tested on removal from the queue and not on discovery, since a cheaper way to the end
		// may still turn up while it waits. Equal start and end ids give a route of one waypoint.
		if (current == endID)
			return RouteFromParents(endID, parents.data());

		const Vector nodePos = node->PositionForHull(hull);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			CAI_GraphLink *link = node->GetLinkByIndex(l);
			if (!IsLinkUsable(link, current))
				continue;
			const int neighbour = link->DestNodeID(current);
			const int moveBits = link->m_iAcceptedMoveTypes[hull] & capabilities;
			const Vector neighbourPos = m_pNetwork->GetNode(neighbour)->PositionForHull(hull);
			const float linkCost = LinkCost(moveBits, nodePos, neighbourPos, current, neighbour);
			// An unseen neighbour is accepted at any cost below, so a forbidden link has to be
			// dropped here.
			if (linkCost == FLT_MAX)
				continue;
			const float newCost = linkCost + cost[current];
			if (!seen[neighbour] || newCost < cost[neighbour])
			{
				parents[neighbour] = current;
				cost[neighbour] = newCost;
				// The straight distance never exceeds the real remaining cost unless an NPC's
				// override makes links cheaper than their length; only then may the route found
				// not be the cheapest.
				total[neighbour] = newCost + Distance(neighbourPos, endPos);
				// Also reopens a node that was already handled, so that its own neighbours get the
				// lower cost.
				seen[neighbour] = open[neighbour] = 1;
				queue.push({total[neighbour], neighbour});
			}
		}
	}
	return nullptr;
}

BEGIN_SIMPLE_DATADESC(CAI_Pathfinder)
	DEFINE_FIELD(m_flLastStaleLinkCheckTime, FIELD_TIME),
END_DATADESC()
