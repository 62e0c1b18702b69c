/*
 * Stores a level's navigation graph and answers which node lies nearest to a position. The network
 * owns its nodes through one array of MAX_NODES pointers, and each link is a single allocation
 * listed by both of its end nodes, so removing one has to touch both. Nodes and links come first;
 * ComputeZones then labels the connected groups, and IsConnected reads only those labels.
 * FindNearestNode tries the cache, then picks the closest candidates by box and distance, and runs
 * the fit and sight tests on those alone before it stores the outcome.
 */
#include "server/ai_nav/ai_network.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_tracefilternav.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// Non-zero makes every cache lookup miss and every store do nothing, so each search runs in full.
ConVar ai_no_node_cache("ai_no_node_cache", "0", 0);

int g_nAIBadNodeLookups = 0;

namespace
{
float DistanceSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Seconds an answer stays usable, counted from its store or from its latest reuse by an NPC
// search.
const float kCacheLifetime = 10.0f;
const float kCacheRadiusSqr = 24.0f * 24.0f;
// Bounds the fit and sight tests of one search: when these ten all fail the answer is -1, even if
// an eleventh node would have passed.
const int kNearestCandidates = 10;
// Half the edge of a cube, not a radius: a node in a corner can be about 1247 units away (720
// times the square root of 3).
const float kSearchHalfSize = 720.0f;
const float kSearchHalfSizeFlying = 1440.0f;
// A hull that matches no entry: searches without an NPC store this.
const int kNoHull = NUM_HULLS + 1;
} // namespace

// --------------------------------------------------------------------------
// Nodes.

CAI_GraphNode::CAI_GraphNode(int id, const Vector &origin, float yaw)
	: m_iID(id), m_vOrigin(origin), m_flVOffset{}, m_flYaw(yaw), m_Links(0, 4)
{
}

void CAI_GraphNode::AddLink(CAI_GraphLink *link)
{
	// A refused link is neither freed nor reported to the caller, which is why CreateLink checks
	// both nodes' counts before it allocates.
	if (m_Links.Count() >= AI_MAX_NODE_LINKS)
	{
		DevMsg("Node %d has too many links\n", m_iID);
		return;
	}
	m_Links.AddToTail(link);
}

CAI_GraphLink *CAI_GraphNode::FindLink(int otherId) const
{
	for (int i = 0; i < m_Links.Count(); ++i)
	{
		// DestNodeID gives the far end whichever way the link was created: a link made from 3 to 7
		// is found on node 7 by asking for 3.
		if (m_Links[i]->DestNodeID(m_iID) == otherId)
			return m_Links[i];
	}
	return nullptr;
}

void CAI_GraphNode::RotateLinks()
{
	++m_iFirstShuffledLink;
	if (m_iFirstShuffledLink >= m_Links.Count())
		m_iFirstShuffledLink = 0;
}

CAI_GraphLink *CAI_GraphNode::RotatedLink(int i) const
{
	const int count = m_Links.Count();
	if (count == 0)
		return nullptr;
	// With 5 links and a start of 3, i = 0..4 yields links 3, 4, 0, 1, 2. The modulo also covers a
	// start left past the end after links were removed.
	return m_Links[(i + m_iFirstShuffledLink) % count];
}

Vector CAI_GraphNode::PositionForHull(int hull) const
{
	if (m_eNodeType == NODE_GROUND)
		return Vector(m_vOrigin.x, m_vOrigin.y, m_vOrigin.z + m_flVOffset[hull]);
	if (m_eNodeType != NODE_CLIMB)
		return m_vOrigin;

	const float extent = AI_HullLength(hull) * 0.5f + 8.0f;
	const float yaw = m_flYaw * 0.017453292f;
	const Vector forward(cosf(yaw), sinf(yaw), 0.0f);
	// At yaw 0 forward is +x and right is -y.
	const Vector right(sinf(yaw), -cosf(yaw), 0.0f);
	Vector pos;
	// Only a forward exit lies on the side the node faces. For a hull 32 units long the extent is
	// 24, so at yaw 0 the offsets are (24, 0) forward, (-24, 48) left, (-24, -48) right and (-24,
	// 0) with no exit bit.
	if (m_eNodeInfo & bits_NODE_CLIMB_OFF_FORWARD)
		pos = m_vOrigin + forward * extent;
	else if (m_eNodeInfo & bits_NODE_CLIMB_OFF_LEFT)
		pos = m_vOrigin - forward * extent - right * (2.0f * extent);
	else if (m_eNodeInfo & bits_NODE_CLIMB_OFF_RIGHT)
		pos = m_vOrigin - forward * extent + right * (2.0f * extent);
	else
		pos = m_vOrigin - forward * extent;
	pos.z += m_flVOffset[hull];
	return pos;
}

void CAI_GraphNode::Hold(float duration)
{
	// A later call replaces the end time, even with an earlier one.
	m_flNextUseTime = gpGlobals->m_flCurTime + duration;
}

bool CAI_GraphNode::IsHeld() const
{
	return m_flNextUseTime > gpGlobals->m_flCurTime;
}

// --------------------------------------------------------------------------
// The node filter of nearest-node searches.

CNodeFilter::CNodeFilter(CAI_BaseNPC *npc, const Vector &pos)
	: m_pPos(&pos), m_pNPC(npc), m_capabilities(npc ? npc->CapabilityBits() : 0)
{
}

bool CNodeFilter::NodeIsValid(CAI_GraphNode &node)
{
	if (node.GetType() == NODE_DELETED)
		return false;
	if (!m_pNPC)
		return true;
	// A flying NPC gets air nodes only, whatever else it is capable of.
	if (m_pNPC->NavigationType() == NAVTYPE_FLY && node.GetType() != NODE_AIR)
		return false;
	if (node.GetType() == NODE_AIR && !(m_capabilities & bits_CAP_MOVE_FLY))
		return false;
	if (node.GetType() == NODE_GROUND && !(m_capabilities & bits_CAP_MOVE_GROUND))
		return false;
	// Climb nodes meet no capability test above, so for an NPC that is not flying this is the only
	// check that can refuse them.
	if (m_pNPC->IsUnusableNode(node.GetId(), node.GetHint()))
		return false;
	return true;
}

float CNodeFilter::NodeDistanceSqr(CAI_GraphNode &node)
{
	// Measured to where the NPC's hull would stand, so one node can rank differently for two
	// hulls.
	const Vector pos = m_pNPC ? node.PositionForHull(m_pNPC->GetHullType()) : node.GetOrigin();
	return DistanceSqr(pos, *m_pPos);
}

// --------------------------------------------------------------------------
// The network.

CAI_Network::CAI_Network()
{
	for (NearbyNode_t &entry : m_NearestCache)
	{
		entry.vTestPosition = Vector(0.0f, 0.0f, 0.0f);
		// A tiny positive time, so the entry counts as expired once the clock has moved past zero;
		// the hull below also keeps it from matching an NPC.
		entry.expiration = FLT_MIN;
		entry.node = -1;
		entry.hull = kNoHull;
	}
}

CAI_Network::~CAI_Network()
{
	if (!m_pAInode)
		return;
	// Links go first: freeing one needs both end nodes alive, to take it out of the other node's
	// array.
	DeleteAllLinks();
	for (int i = 0; i < m_iNumNodes; ++i)
		delete m_pAInode[i];
	delete[] m_pAInode;
}

void CAI_Network::DeleteNodeLinks(int id)
{
	CAI_GraphNode *node = GetNode(id, false);
	if (!node)
		return;
	// A link is shared by its two nodes: take it out of the other node's
	// array before freeing it, so that it is freed once.
	for (int l = 0; l < node->m_Links.Count(); ++l)
	{
		CAI_GraphLink *link = node->m_Links[l];
		const int other = link->DestNodeID(id);
		// The node's own array is left alone while the loop walks it and is emptied in one go
		// afterwards.
		if (other != id && other >= 0 && other < m_iNumNodes && m_pAInode[other])
			m_pAInode[other]->m_Links.FindAndRemove(link);
		delete link;
	}
	node->m_Links.Purge();
}

void CAI_Network::DeleteAllLinks()
{
	if (!m_pAInode)
		return;
	for (int i = 0; i < m_iNumNodes; ++i)
		DeleteNodeLinks(i);
}

CAI_GraphNode *CAI_Network::GetNode(int id, bool bHandleError) const
{
	if (id >= 0 && id < m_iNumNodes)
		return m_pAInode[id];
	// Passing false looks up an id without counting a miss.
	if (bHandleError)
		++g_nAIBadNodeLookups;
	return nullptr;
}

CAI_GraphNode *CAI_Network::AddNode(const Vector &origin, float yaw)
{
	if (!m_pAInode || !m_pAInode[0])
	{
		delete[] m_pAInode;
		// Allocated at full size and zeroed, so the array does not move as later nodes are added.
		m_pAInode = new CAI_GraphNode *[MAX_NODES]();
	}
	if (m_iNumNodes >= MAX_NODES)
	{
		DevMsg("ERROR: too many nodes in map, deleting last node.\n");
		// With 1500 nodes the count drops to 1499, node 1499 is freed, and the new node takes id
		// 1499. Pointers to the old last node dangle after this.
		--m_iNumNodes;
		CAI_GraphNode *last = m_pAInode[m_iNumNodes];
		// Its links go with it, out of the arrays of the nodes they join.
		for (int l = 0; l < last->m_Links.Count(); ++l)
		{
			CAI_GraphLink *link = last->m_Links[l];
			// The count is already lowered, so the last node's own id would yield no node here.
			CAI_GraphNode *other = GetNode(link->DestNodeID(m_iNumNodes), false);
			if (other && other != last)
				other->m_Links.FindAndRemove(link);
			delete link;
		}
		delete last;
		m_pAInode[m_iNumNodes] = nullptr;
	}
	// A node's id is its index in the array; lookups and link ends rely on this.
	CAI_GraphNode *node = new CAI_GraphNode(m_iNumNodes, origin, yaw);
	m_pAInode[m_iNumNodes] = node;
	++m_iNumNodes;
	return node;
}

// Does not look for a link that already joins the two nodes; a caller that wants no duplicates
// asks FindLink first, as InitLinks does.
CAI_GraphLink *CAI_Network::CreateLink(int srcID, int destID, CAI_DynamicLink *dynamicLink)
{
	CAI_GraphNode *src = GetNode(srcID);
	CAI_GraphNode *dest = GetNode(destID);
	if (!src || !dest)
	{
		DevMsg("Attempted to create link to node that doesn't exist\n");
		return nullptr;
	}
	if (src == dest)
	{
		DevMsg("Attempted to link a node to itself\n");
		return nullptr;
	}
	// AddLink refuses for each node on its own, so a full node discovered later would leave the
	// link listed at one end only.
	if (src->NumLinks() >= AI_MAX_NODE_LINKS || dest->NumLinks() >= AI_MAX_NODE_LINKS)
	{
		DevMsg("Node %d has too many links\n", src->NumLinks() >= AI_MAX_NODE_LINKS ? srcID : destID);
		return nullptr;
	}
	// It accepts no movement for any hull until the caller fills in m_iAcceptedMoveTypes.
	CAI_GraphLink *link = new CAI_GraphLink;
	link->m_iSrcID = static_cast<short>(srcID);
	link->m_iDestID = static_cast<short>(destID);
	link->m_pDynamicLink = dynamicLink;
	src->AddLink(link);
	dest->AddLink(link);
	return link;
}

Vector CAI_Network::GetNodePosition(int hull, int nodeID) const
{
	CAI_GraphNode *node = GetNode(nodeID);
	return node ? node->PositionForHull(hull) : Vector(0.0f, 0.0f, 0.0f);
}

Vector CAI_Network::GetNodePosition(CAI_BaseNPC *npc, int nodeID) const
{
	if (!npc)
		return Vector(0.0f, 0.0f, 0.0f);
	return GetNodePosition(npc->GetHullType(), nodeID);
}

float CAI_Network::GetNodeYaw(int nodeID) const
{
	CAI_GraphNode *node = GetNode(nodeID);
	return node ? node->GetYaw() : 0.0f;
}

bool CAI_Network::IsConnected(int srcID, int destID) const
{
	if (srcID < 0 || srcID >= m_iNumNodes || destID < 0 || destID >= m_iNumNodes)
	{
		DevMsg("IsConnected called with invalid node IDs!\n");
		return false;
	}
	if (srcID == destID)
		return true;
	const int srcZone = m_pAInode[srcID]->GetZone();
	const int destZone = m_pAInode[destID]->GetZone();
	// Tested before the universal zone, so a node without links reaches nothing but itself, even
	// when the other node is universal.
	if (srcZone == AI_NODE_ZONE_SOLO || destZone == AI_NODE_ZONE_SOLO)
		return false;
	// CAI_GraphBuilder::Rebuild puts the nodes it relinks in this zone without numbering groups
	// again, so here yes means possibly connected.
	if (srcZone == AI_NODE_ZONE_UNIVERSAL || destZone == AI_NODE_ZONE_UNIVERSAL)
		return true;
	// New nodes start in the unknown zone, so before ComputeZones has run they count as connected
	// to each other.
	return srcZone == destZone;
}

// Floods outward from each unnumbered node over its links, whatever moves they accept. With links
// 0-2 and 1-3 and node 4 alone, node 4 becomes solo, nodes 0 and 2 get zone 4, nodes 1 and 3 zone
// 5.
void CAI_Network::ComputeZones()
{
	for (int i = 0; i < m_iNumNodes; ++i)
		m_pAInode[i]->SetZone(m_pAInode[i]->NumLinks() == 0 ? AI_NODE_ZONE_SOLO : AI_NODE_ZONE_UNKNOWN);
	int zone = AI_NODE_FIRST_ZONE;
	std::vector<int> stack;
	for (int i = 0; i < m_iNumNodes; ++i)
	{
		if (m_pAInode[i]->GetZone() != AI_NODE_ZONE_UNKNOWN)
			continue;
		m_pAInode[i]->SetZone(zone);
		stack.push_back(i);
		while (!stack.empty())
		{
			CAI_GraphNode *node = m_pAInode[stack.back()];
			stack.pop_back();
			for (int l = 0; l < node->NumLinks(); ++l)
			{
				CAI_GraphNode *other = GetNode(node->GetLinkByIndex(l)->DestNodeID(node->GetId()), false);
				if (other && other->GetZone() == AI_NODE_ZONE_UNKNOWN)
				{
					// Numbered when pushed rather than when popped, so a node reached over several
					// links enters the stack once.
					other->SetZone(zone);
					stack.push_back(other->GetId());
				}
			}
		}
		++zone;
	}
}

// --------------------------------------------------------------------------
// Nearest-node search.

int CAI_Network::GetCachedNearestNode(const Vector &pos, int hull, int *pCacheIndex)
{
	// -2 means nothing is stored, unlike -1, a stored answer that no node was found. On -2 the
	// caller's index is left as it was.
	if (ai_no_node_cache.GetInt())
		return -2;
	// Stores move downward through the array: if the next one goes to slot 30, slot 31 holds the
	// newest answer, so the walk starts there and ends on slot 30, the oldest.
	int index = m_iNearestCacheNext;
	for (int n = 0; n < NUM_NEAREST_NODE_CACHE; ++n)
	{
		// From the most recently written entry to older ones.
		index = (index + 1) % NUM_NEAREST_NODE_CACHE;
		const NearbyNode_t &entry = m_NearestCache[index];
		if (entry.hull == hull && entry.expiration > gpGlobals->m_flCurTime &&
			DistanceSqr(entry.vTestPosition, pos) < kCacheRadiusSqr)
		{
			if (pCacheIndex)
				*pCacheIndex = index;
			return entry.node;
		}
	}
	return -2;
}

void CAI_Network::SetCachedNearestNode(const Vector &pos, int nodeID, int hull)
{
	if (ai_no_node_cache.GetInt())
		return;
	// Overwrites the oldest entry without looking for one of the same spot; lookups meet the newer
	// one first.
	NearbyNode_t &entry = m_NearestCache[m_iNearestCacheNext];
	entry.vTestPosition = pos;
	entry.node = nodeID;
	entry.hull = hull;
	entry.expiration = gpGlobals->m_flCurTime + kCacheLifetime;
	m_iNearestCacheNext = m_iNearestCacheNext == 0 ? NUM_NEAREST_NODE_CACHE - 1 : m_iNearestCacheNext - 1;
}

bool CAI_Network::IsNodeVisibleFrom(CAI_BaseNPC *npc, const Vector &from, int nodeID) const
{
	// The id is not checked here, so callers pass only ids of existing nodes.
	CAI_GraphNode *node = m_pAInode[nodeID];
	// For an NPC the line ends where its eyes would be when standing at the node.
	const Vector target = npc ? node->PositionForHull(npc->GetHullType()) + npc->GetEyeOffset() : node->GetOrigin();
	CTraceFilterNav filter(npc, true, npc, 0);
	CTraceResult trace;
	UTIL_TraceLineFilter(from, target, MASK_NPCSOLID_BRUSHONLY, &filter, &trace);
	return trace.m_flFraction == 1.0f;
}

int CAI_Network::FindNearestNode(CAI_BaseNPC *npc, const Vector &pos, bool checkVisibility, INearestNodeFilter *filter)
{
	if (m_iNumNodes == 0)
		return -1;

	// Keeps a pointer to pos rather than a copy, so pos has to outlive the filter.
	CNodeFilter nodeFilter(npc, pos);
	CAI_Navigator *navigator = npc ? npc->GetNavigator() : nullptr;
	int excluded = -1;
	// Searches without an NPC skip the lookup and always run in full.
	if (npc)
	{
		int cacheIndex = -1;
		const int cached = GetCachedNearestNode(pos, npc->GetHullType(), &cacheIndex);
		// A stored -1 is treated like a miss and leads to the full search.
		CAI_GraphNode *node = cached >= 0 ? GetNode(cached) : nullptr;
		if (node && nodeFilter.NodeIsValid(*node) && navigator && navigator->CanFitAtNode(cached, MASK_NPCSOLID_BRUSHONLY))
		{
			if (!checkVisibility || IsNodeVisibleFrom(npc, pos, cached))
			{
				if (!filter || filter->IsValid(node))
				{
					// Only the time is renewed. The test position stays where the answer was
					// found, so the entry does not drift along with a moving NPC.
					m_NearestCache[cacheIndex].expiration = gpGlobals->m_flCurTime + kCacheLifetime;
					return cached;
				}
				// The caller's filter has just refused this node, so the loop below passes over it
				// instead of asking again.
				excluded = cached;
			}
		}
	}

	const float halfSize = (nodeFilter.m_capabilities & bits_CAP_MOVE_FLY) ? kSearchHalfSizeFlying : kSearchHalfSize;
	const Vector mins = pos - Vector(halfSize, halfSize, halfSize);
	const Vector maxs = pos + Vector(halfSize, halfSize, halfSize);

	// The ten nearest valid nodes in the box: a bounded max-heap on
	// (distance, id), so that equal distances keep the lower node ids.
	struct Candidate
	{
		float distance;
		int id;
		bool operator<(const Candidate &other) const
		{
			return distance < other.distance || (distance == other.distance && id < other.id);
		}
	};
	Candidate heap[kNearestCandidates];
	int count = 0;
	for (int i = 0; i < m_iNumNodes; ++i)
	{
		CAI_GraphNode *node = m_pAInode[i];
		const Vector &origin = node->GetOrigin();
		if (origin.x < mins.x || origin.x > maxs.x || origin.y < mins.y || origin.y > maxs.y || origin.z < mins.z ||
			origin.z > maxs.z)
			continue;
		if (!nodeFilter.NodeIsValid(*node))
			continue;
		const Candidate candidate{nodeFilter.NodeDistanceSqr(*node), i};
		if (count < kNearestCandidates)
		{
			heap[count++] = candidate;
			std::push_heap(heap, heap + count);
		}
		else if (candidate < heap[0])
		{
			// heap[0] is the farthest node kept so far; pop_heap moves it to the last slot, where
			// the nearer candidate overwrites it.
			std::pop_heap(heap, heap + count);
			heap[count - 1] = candidate;
			std::push_heap(heap, heap + count);
		}
	}
	// The candidates already form a heap: sorted in place, nearest first.
	std::sort_heap(heap, heap + count);

	const int storeHull = npc ? npc->GetHullType() : kNoHull;
	// Lifts the start of the sight line off a floor that the position lies on.
	const Vector raised(pos.x, pos.y, pos.z + 1.0f);
	for (int c = 0; c < count; ++c)
	{
		const int id = heap[c].id;
		if (id == excluded)
			continue;
		// An NPC without a navigator passes no node here, so its search ends in -1.
		if (npc && !(navigator && navigator->CanFitAtNode(id, MASK_NPCSOLID_BRUSHONLY)))
			continue;
		if (checkVisibility && !IsNodeVisibleFrom(npc, raised, id))
			continue;
		if (!filter || filter->IsValid(m_pAInode[id]))
		{
			SetCachedNearestNode(pos, id, storeHull);
			return id;
		}
		// Asked only after a refusal, which lets the filter limit how many candidates it is shown.
		if (!filter->ShouldContinue())
			break;
	}
	SetCachedNearestNode(pos, -1, storeHull);
	return -1;
}
