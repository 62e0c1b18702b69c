/*
 * Finds places for an NPC to take cover, to shoot from or to back away to. The cover and shoot
 * searches walk the network's links outward from the nearest node, closest waiting node first, and
 * the first node that passes the tests wins. The lateral searches need no network and try points
 * to either side of a start. Init must have set the network and pathfinder before a node search
 * can succeed, and NodePosition turns the node found into a point. Two globals remember the last
 * chosen nodes and vary the order in which links are tried.
 */
#include "server/ai_behaviors/ai_tacticalservices.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/contents.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/utlvector.h"

int g_AI_LastCoverNode = 0;
int g_AI_LastShootNode = 0;

// Only the flag is saved; the network and pathfinder pointers have to be set again through Init.
BEGIN_SIMPLE_DATADESC(CAI_TacticalServices)
	DEFINE_FIELD(m_bAllowFindLateralLos, FIELD_BOOLEAN),
END_DATADESC()

namespace
{
// The squared length of a vector.
inline float TacticalLengthSqr(const Vector &v)
{
	return DotProduct(v, v);
}

// The cover search's maximum distance when none is given.
const float kDefaultCoverDistance = 784.0f;
// The invalid direction: no side of the threat is refused.
const Vector kNoDirection(FLT_MAX, FLT_MAX, FLT_MAX);

bool IsNoDirection(const Vector &direction)
{
	return direction.x == FLT_MAX && direction.y == FLT_MAX && direction.z == FLT_MAX;
}

// The open list of a search: a binary heap of (key, node) with the smallest
// key on top, with room for every node of the network.
class CNodeQueue
{
public:
	CNodeQueue() = default;
	explicit CNodeQueue(int capacity) { m_Entries.EnsureCapacity(capacity); }
	// Empties the list and gives it room for capacity nodes.
	void Reset(int capacity)
	{
		m_Entries.RemoveAll();
		m_Entries.EnsureCapacity(capacity);
	}
	bool IsEmpty() const { return m_Entries.Count() == 0; }
	void Insert(int node, float key)
	{
		int at = m_Entries.AddToTail();
		// Parents with larger keys move down until the new key fits. Keys 4, 9, 5 with 3 inserted
		// at index 3: 9 moves to 3, 4 moves to 1, and 3 ends at 0.
		while (at > 0)
		{
			const int parent = (at - 1) / 2;
			if (m_Entries[parent].key <= key)
				break;
			m_Entries[at] = m_Entries[parent];
			at = parent;
		}
		m_Entries[at].node = node;
		m_Entries[at].key = key;
	}
	int PopSmallest()
	{
		// The list must not be empty. The last entry is taken out and sinks from the root, with
		// the smaller child moving up past it, until neither child is smaller.
		const int node = m_Entries[0].node;
		const Entry last = m_Entries[m_Entries.Count() - 1];
		m_Entries.FastRemove(m_Entries.Count() - 1);
		const int count = m_Entries.Count();
		int at = 0;
		while (count > 0)
		{
			int child = at * 2 + 1;
			if (child >= count)
				break;
			if (child + 1 < count && m_Entries[child + 1].key < m_Entries[child].key)
				++child;
			if (last.key <= m_Entries[child].key)
				break;
			m_Entries[at] = m_Entries[child];
			at = child;
		}
		if (count > 0)
			m_Entries[at] = last;
		return node;
	}

private:
	struct Entry
	{
		int node;
		float key;
	};
	CUtlVector<Entry> m_Entries;
};

// One bit per node.
class CNodeBits
{
public:
	CNodeBits() = default;
	explicit CNodeBits(int count) { m_Words.SetCount((count + 31) / 32 + 1); }
	// count bits, all clear.
	void Reset(int count)
	{
		// Rounds up and adds one word, so even a count of zero has storage: 40 nodes give (40 +
		// 31) / 32 + 1 = 3 words.
		m_Words.SetCount((count + 31) / 32 + 1);
		memset(m_Words.Base(), 0, static_cast<size_t>(m_Words.Count()) * sizeof(uint32));
	}
	bool Test(int node) const { return (m_Words[node >> 5] & (1u << (node & 31))) != 0; }
	void Set(int node) { m_Words[node >> 5] |= 1u << (node & 31); }

private:
	CUtlVector<uint32> m_Words;
};

// The working memory of the cover search, the open list and a bit per node
// reached, kept from one search to the next so that a search allocates only
// when the network has grown. A search started while another one runs (from
// an NPC's cover test) takes a memory of its own.
struct CCoverSearchMemory
{
	CNodeQueue m_Queue;
	CNodeBits m_Reached;
	bool m_bInUse = false;

	void Reset(int nodeCount)
	{
		m_Queue.Reset(nodeCount);
		m_Reached.Reset(nodeCount);
	}
};

class CCoverSearchLease
{
public:
	explicit CCoverSearchLease(int nodeCount)
	{
		static CCoverSearchMemory s_Shared;
		// A nested search finds the shared memory in use and works in m_Own, so it cannot wipe the
		// queue and bits of the outer search.
		m_pMemory = s_Shared.m_bInUse ? &m_Own : &s_Shared;
		m_pMemory->m_bInUse = true;
		m_pMemory->Reset(nodeCount);
	}
	~CCoverSearchLease() { m_pMemory->m_bInUse = false; }
	CCoverSearchLease(const CCoverSearchLease &) = delete;
	CCoverSearchLease &operator=(const CCoverSearchLease &) = delete;
	CCoverSearchMemory &operator*() const { return *m_pMemory; }

private:
	CCoverSearchMemory m_Own;
	CCoverSearchMemory *m_pMemory;
};

bool IsClimbNode(CAI_GraphNode *node)
{
	return node->GetType() == NODE_CLIMB;
}
} // namespace

void CAI_TacticalServices::Init(CAI_Network *network)
{
	m_pNetwork = network;
	m_pPathfinder = GetOuter() ? GetOuter()->GetPathfinder() : nullptr;
}

Vector CAI_TacticalServices::NodePosition(int nodeId)
{
	CAI_GraphNode *node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	// An unknown node gives the world origin, which a caller cannot tell from a real point; the
	// callers here pass only ids a search has returned.
	return node ? node->PositionForHull(GetOuter()->GetHullType()) : Vector(0.0f, 0.0f, 0.0f);
}

bool CAI_TacticalServices::GroundMovePasses(const Vector &position)
{
	// Probes a walk from the NPC's present spot to the position. Without a move probe every
	// position fails, and so do both lateral searches.
	CAI_BaseNPC *npc = GetOuter();
	CAI_MoveProbe *probe = npc->GetMoveProbe();
	if (!probe)
		return false;
	AI_MoveTrace_t trace;
	probe->TestMove(NAVTYPE_GROUND, npc->GetLocalOrigin(), position, MASK_NPCSOLID, nullptr, 100.0f, 0, &trace);
	return trace.fStatus == MOVE_OK;
}

// ---------------------------------------------------------------------------
// Cover.

int CAI_TacticalServices::FindCoverNode(const Vector &threatPos, const Vector &threatEyePos, float minDistance,
	float maxDistance)
{
	return FindCoverNode(GetOuter()->GetLocalOrigin(), threatPos, threatEyePos, minDistance, maxDistance);
}

int CAI_TacticalServices::FindCoverNode(const Vector &nearPos, const Vector &threatPos, const Vector &threatEyePos,
	float minDistance, float maxDistance)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!CAI_NetworkManager::NetworksLoaded() || !m_pNetwork || !m_pPathfinder)
		return -1;
	const int start = m_pPathfinder->NearestNodeToPoint(nearPos);
	if (start == -1)
	{
		DevWarning(2, "FindCover() - %s has no nearest node!\n", npc->GetClassname());
		return -1;
	}
	if (maxDistance == 0.0f)
		maxDistance = kDefaultCoverDistance;
	// Keeps the ring from closing: with the default of 784 the minimum can be at most 392.
	if (minDistance > maxDistance * 0.5f)
		minDistance = maxDistance * 0.5f;
	const float minSqr = minDistance * minDistance;
	const float maxSqr = maxDistance * maxDistance;

	const int nodeCount = m_pNetwork->NumNodes();
	// The lease must live as long as queue and visited, which refer to its memory.
	const CCoverSearchLease lease(nodeCount);
	CCoverSearchMemory &memory = *lease;
	CNodeQueue &queue = memory.m_Queue;
	CNodeBits &visited = memory.m_Reached;
	queue.Insert(start, 0.0f);
	visited.Set(start);
	const int hull = npc->GetHullType();

	while (!queue.IsEmpty())
	{
		const int nodeId = queue.PopSmallest();
		CAI_GraphNode *node = m_pNetwork->GetNode(nodeId);
		const Vector position = node->PositionForHull(hull);
		const float distanceSqr = TacticalLengthSqr(nearPos - position);
		// The minimum is included and the maximum is not. Nodes outside the ring are not chosen
		// but still lead on to their neighbours.
		if (distanceSqr >= minSqr && distanceSqr < maxSqr)
		{
			CAI_Hint *hint = node->GetHint();
			if (npc->IsCoverPositionValid(position, hint) &&
				npc->SightBlockedBetween(threatEyePos, position + npc->EyeOffset(npc->HintPostureClass(hint))))
			{
				// Later searches pass over a held node when they reach it through a link.
				node->Hold(1.0f);
				// Only hint types 100 and 101 become the NPC's hint node. The old hint is released
				// before SetHintNode, after which HintNode would no longer give it.
				if (hint && (hint->HintType() == 100 || hint->HintType() == 101))
				{
					if (CAI_Hint *held = npc->HintNode())
						held->ReleaseLock(npc->HintReuseDelay(held->HintType()));
					npc->SetHintNode(hint);
				}
				g_AI_LastCoverNode = nodeId;
				return nodeId;
			}
		}
		const int links = node->NumLinks();
		// The links in turn from the one the last cover node picks.
		int index = links > 0 ? g_AI_LastCoverNode % links : 0;
		for (int i = 0; i < links; ++i, index = index + 1 == links ? 0 : index + 1)
		{
			CAI_GraphLink *link = node->GetLinkByIndex(index);
			// A node already reached needs no second look at the link;
			// usability is judged from the node the link leaves.
			const int otherId = link->DestNodeID(nodeId);
			if (otherId < 0 || otherId >= nodeCount || visited.Test(otherId) ||
				!m_pPathfinder->IsLinkUsable(link, nodeId))
				continue;
			// Marked before the tests below, so a refused neighbour is not judged again from
			// another link. An unusable link does not mark it, and another link may still reach
			// it.
			visited.Set(otherId);
			CAI_GraphNode *other = m_pNetwork->GetNode(otherId);
			const Vector otherPosition = other->PositionForHull(hull);
			const float nearSqr = TacticalLengthSqr(nearPos - otherPosition);
			// Neighbours are queued only while they are not much closer to the threat than to
			// nearPos; the factor on the squares allows about 1.22 times the threat distance. With
			// the threat 250 away the limit is 62500 * 1.5 = 93750: a node 300 from nearPos
			// (90000) is queued, one at 310 (96100) is not.
			if (!IsClimbNode(other) && !other->IsHeld() && TacticalLengthSqr(threatPos - otherPosition) * 1.5f > nearSqr)
				queue.Insert(otherId, nearSqr);
		}
	}
	// Only an exhausted search clears the hint node; the early returns above leave it alone.
	npc->ClearHintNode(0.0f);
	return -1;
}

bool CAI_TacticalServices::FindCoverPosition(const Vector &threatPos, const Vector &threatEyePos, float minDistance,
	float maxDistance, Vector *result)
{
	return FindCoverPosition(GetOuter()->GetLocalOrigin(), threatPos, threatEyePos, minDistance, maxDistance, result);
}

bool CAI_TacticalServices::FindCoverPosition(const Vector &nearPos, const Vector &threatPos,
	const Vector &threatEyePos, float minDistance, float maxDistance, Vector *result)
{
	const int node = FindCoverNode(nearPos, threatPos, threatEyePos, minDistance, maxDistance);
	if (node == -1)
		return false;
	*result = NodePosition(node);
	return true;
}

// ---------------------------------------------------------------------------
// Shooting positions.

int CAI_TacticalServices::FindShootNode(const Vector &threatPos, const Vector &threatEyePos,
	float minThreatDistance, float maxThreatDistance, float blockTime, const Vector &direction)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!CAI_NetworkManager::NetworksLoaded() || !m_pNetwork || !m_pPathfinder)
		return -1;
	const int start = m_pPathfinder->NearestNodeToNPC();
	if (start == -1)
	{
		DevWarning(2, "FindCover() - %s has no nearest node!\n", npc->GetClassname());
		return -1;
	}
	const int nodeCount = m_pNetwork->NumNodes();
	CNodeQueue queue(nodeCount);
	CNodeBits visited(nodeCount);
	queue.Insert(start, 0.0f);
	visited.Set(start);
	const int hull = npc->GetHullType();
	const Vector origin = npc->GetLocalOrigin();
	const bool anySide = IsNoDirection(direction);

	while (!queue.IsEmpty())
	{
		const int nodeId = queue.PopSmallest();
		CAI_GraphNode *node = m_pNetwork->GetNode(nodeId);
		const Vector position = node->PositionForHull(hull);
		// The start node is never chosen, only nodes reached from it. With a direction, the threat
		// must not lie against it as seen from the node: for (1, 0, 0) and a threat at x = 500, a
		// node at x = 300 passes with 200 and one at x = 700 fails with -200.
		if (nodeId != start && (anySide || DotProduct(threatPos - position, direction) >= 0.0f) && !node->IsHeld() &&
			!IsClimbNode(node))
		{
			const float distance = (position - threatPos).Length();
			if (distance > minThreatDistance && distance < maxThreatDistance &&
				npc->IsShootPositionValid(position, node->GetHint(), nullptr) &&
				npc->TestShootFrom(position, threatEyePos))
			{
				node->Hold(blockTime);
				g_AI_LastShootNode = nodeId;
				return nodeId;
			}
		}
		const int links = node->NumLinks();
		for (int i = 0; i < links; ++i)
		{
			CAI_GraphLink *link = node->GetLinkByIndex((i + g_AI_LastShootNode) % links);
			if (!m_pPathfinder->IsLinkUsable(link, nodeId))
				continue;
			const int otherId = link->DestNodeID(nodeId);
			if (otherId < 0 || otherId >= nodeCount || visited.Test(otherId))
				continue;
			// Held and climb nodes are queued too, unlike in the cover search, so the way may lead
			// through them.
			visited.Set(otherId);
			const Vector otherPosition = m_pNetwork->GetNode(otherId)->PositionForHull(hull);
			queue.Insert(otherId, TacticalLengthSqr(origin - otherPosition));
		}
	}
	return -1;
}

bool CAI_TacticalServices::FindShootPosition(const Vector &threatPos, const Vector &threatEyePos,
	float minThreatDistance, float maxThreatDistance, float blockTime, Vector *result)
{
	return FindShootPosition(threatPos, threatEyePos, minThreatDistance, maxThreatDistance, blockTime, kNoDirection,
		result);
}

bool CAI_TacticalServices::FindShootPosition(const Vector &threatPos, const Vector &threatEyePos,
	float minThreatDistance, float maxThreatDistance, float blockTime, const Vector &direction, Vector *result)
{
	const int node =
		FindShootNode(threatPos, threatEyePos, minThreatDistance, maxThreatDistance, blockTime, direction);
	if (node == -1)
		return false;
	*result = NodePosition(node);
	return true;
}

// ---------------------------------------------------------------------------
// Sideways searches.

bool CAI_TacticalServices::FindLateralCover(const Vector &start, const Vector &threatEyePos, float minDistance,
	float distanceToCheck, int checksPerSide, Vector *result)
{
	if (TestLateralCover(threatEyePos, start, minDistance))
	{
		*result = GetOuter()->GetLocalOrigin();
		return true;
	}
	if (checksPerSide <= 0)
		return false;
	Vector toThreat = threatEyePos - start;
	toThreat.z = 0.0f;
	VectorNormalize(toThreat);
	// A quarter turn from the direction to the threat, in the horizontal plane: a threat toward +x
	// gives a side of +y, so left is tried at -y and right at +y.
	const Vector side(-toThreat.y, toThreat.x, 0.0f);
	// With 240 and 5 checks the step is 48, and the pairs lie 48, 96, 144, 192 and 240 units out,
	// tried from the nearest.
	const Vector step = side * (distanceToCheck / static_cast<float>(checksPerSide));
	for (int k = 1; k <= checksPerSide; ++k)
	{
		const Vector offset = step * static_cast<float>(k);
		const Vector left(start.x - offset.x, start.y - offset.y, start.z);
		if (TestLateralCover(threatEyePos, left, minDistance))
		{
			*result = left;
			return true;
		}
		const Vector right(start.x + offset.x, start.y + offset.y, start.z);
		if (TestLateralCover(threatEyePos, right, minDistance))
		{
			*result = right;
			return true;
		}
	}
	return false;
}

bool CAI_TacticalServices::FindLateralCover(const Vector &threatEyePos, float minDistance, float distanceToCheck,
	int checksPerSide, Vector *result)
{
	return FindLateralCover(GetOuter()->CurrentAbsOrigin(), threatEyePos, minDistance, distanceToCheck,
		checksPerSide, result);
}

bool CAI_TacticalServices::FindLateralCover(const Vector &threatEyePos, float minDistance, Vector *result)
{
	return FindLateralCover(threatEyePos, minDistance, 240.0f, 5, result);
}

bool CAI_TacticalServices::TestLateralCover(const Vector &threatEyePos, const Vector &position, float minDistance)
{
	CAI_BaseNPC *npc = GetOuter();
	// Each test runs only if the one before it passed, so the movement probe is left for spots
	// that already block the threat's sight. A spot exactly at minDistance fails.
	if (TacticalLengthSqr(threatEyePos - position) <= minDistance * minDistance)
		return false;
	if (!npc->SightBlockedBetween(threatEyePos, position + npc->GetEyeOffset()))
		return false;
	if (!npc->IsCoverPositionValid(position, nullptr))
		return false;
	return GroundMovePasses(position);
}

bool CAI_TacticalServices::FindLateralShootPosition(const Vector &threatEyePos, Vector *result)
{
	if (!m_bAllowFindLateralLos)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	const Vector origin = npc->GetLocalOrigin();

	// The current spot, unless the threat is the unseen enemy's eyes.
	bool tryCurrent = true;
	if (CBaseEntity *enemy = npc->GetEnemy())
	{
		// If the threat is the enemy the NPC fails to see now, the present spot offers no view of
		// it and is not tested. The 0.1 tolerance per axis decides whether both points are the
		// same.
		const Vector enemyEyes = enemy->GetEyePoint();
		if (std::fabs(enemyEyes.x - threatEyePos.x) <= 0.1f && std::fabs(enemyEyes.y - threatEyePos.y) <= 0.1f &&
			std::fabs(enemyEyes.z - threatEyePos.z) <= 0.1f && !npc->HasConditionBit(COND_SEE_ENEMY))
			tryCurrent = false;
	}
	if (tryCurrent && TestLateralShootPosition(threatEyePos, origin))
	{
		*result = origin;
		return true;
	}

	float stepLength = 48.0f;
	int checks = 5;
	const int limit = static_cast<int>(npc->TacticalSearchLimit());
	// A limit of -1 keeps the defaults, five pairs up to 240 units out. A limit of 32 leaves one
	// pair at 32 units.
	if (limit != -1 && limit < 48)
	{
		stepLength = static_cast<float>(limit);
		checks = 1;
	}
	Vector right;
	AnglesToVectors(npc->GetLocalAngles(), nullptr, &right, nullptr);
	const Vector step(right.x * stepLength, right.y * stepLength, 0.0f);
	for (int k = 1; k <= checks; ++k)
	{
		const Vector offset = step * static_cast<float>(k);
		const Vector left = origin - offset;
		if (TestLateralShootPosition(threatEyePos, left))
		{
			*result = left;
			return true;
		}
		const Vector rightPoint = origin + offset;
		if (TestLateralShootPosition(threatEyePos, rightPoint))
		{
			*result = rightPoint;
			return true;
		}
	}
	return false;
}

bool CAI_TacticalServices::TestLateralShootPosition(const Vector &threatEyePos, const Vector &position)
{
	CAI_BaseNPC *npc = GetOuter();
	CTraceResult trace;
	AI_TraceLOS(threatEyePos, position + npc->GetEyeOffset(), nullptr, &trace);
	// A fraction of 1.0 means the trace reached the NPC's eye point at that position with nothing
	// in between.
	if (trace.m_flFraction != 1.0f)
		return false;
	if (!npc->IsShootPositionValid(position, nullptr, nullptr))
		return false;
	if (!npc->TestShootFrom(position, threatEyePos))
		return false;
	return GroundMovePasses(position);
}

// ---------------------------------------------------------------------------
// Backing away.

int CAI_TacticalServices::FindBackAwayNode(const Vector &threatPos)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!CAI_NetworkManager::NetworksLoaded() || !m_pNetwork || !m_pPathfinder)
	{
		DevWarning(2, "Graph not ready for FindBackAwayNode!\n");
		return -1;
	}
	const int nodeId = m_pPathfinder->NearestNodeToNPC();
	if (nodeId == -1)
	{
		DevWarning(2, "FindBackAwayNode() - %s has no nearest node!\n", npc->GetClassname());
		return -1;
	}
	const Vector origin = npc->GetLocalOrigin();
	Vector toThreat = threatPos - origin;
	const float current = toThreat.Length();
	VectorNormalize(toThreat);
	CAI_GraphNode *node = m_pNetwork->GetNode(nodeId);
	const int hull = npc->GetHullType();
	// Looks one link deep and takes the first node that fits, not the farthest.
	for (int i = 0; i < node->NumLinks(); ++i)
	{
		CAI_GraphLink *link = node->GetLinkByIndex(i);
		if (!m_pPathfinder->IsLinkUsable(link, nodeId))
			continue;
		const int otherId = link->DestNodeID(nodeId);
		CAI_GraphNode *other = m_pNetwork->GetNode(otherId);
		if (!other)
			continue;
		const Vector position = other->PositionForHull(hull);
		if ((threatPos - position).Length() <= current)
			continue;
		Vector away = position - origin;
		VectorNormalize(away);
		// Being farther from the threat is not enough; the way there must also lead away from it.
		// With the NPC at (0, 0) and the threat at (100, 0), a node at (60, 200) is about 204 from
		// the threat but is refused, as its direction has a positive x; (-50, 0) is taken.
		if (DotProduct(away, toThreat) < 0.0f)
			return otherId;
	}
	return -1;
}

bool CAI_TacticalServices::FindBackAwayPosition(const Vector &threatPos, Vector *result)
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_Navigator *navigator = npc->GetNavigator();
	Vector away = npc->CurrentAbsOrigin() - threatPos;
	VectorNormalize(away);
	// Three attempts in order: a vector goal with 120 units, a neighbouring node, and last a
	// vector goal scaled to the hull, where a width of 30 gives 120 and 60.
	if (navigator && navigator->FindVectorGoal(result, away, 120.0f, 120.0f, true))
		return true;
	const int node = FindBackAwayNode(threatPos);
	if (node != -1)
	{
		*result = NodePosition(node);
		return true;
	}
	const float width = AI_HullWidth(npc->GetHullType());
	return navigator && navigator->FindVectorGoal(result, away, 4.0f * width, 2.0f * width, true);
}
