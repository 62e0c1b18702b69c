// Sampling the walkable space: a depth-first flood fill over the 25-unit
// grid from the walkable seeds (and the ladder ends), one direction of one
// node per step.
#include <cstdlib>
#include <cstring>

#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/traces.h"
#include "server/nav/navanalysis.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/nav/navnode.h"
#include "tier1/convar.h"

namespace
{
// A new node on open ground near one end of a ladder, or none.
CNavNode *LadderEndSearch(const Vector &end, NavDirection dir)
{
	Vector base = end;
	AddDirectionVector(base, dir, 16.0f);
	Vector candidates[9];
	candidates[0] = base;
	for (int ring = 1; ring <= 2; ++ring)
	{
		for (int d = 0; d < NUM_DIRECTIONS; ++d)
		{
			Vector c = base;
			AddDirectionVector(c, static_cast<NavDirection>(d), GenerationStepSize * static_cast<float>(ring));
			// Slot 0 is the base itself, slots 1 to 4 the ring at 25 units and 5 to 8 the ring at
			// 50, so nearer spots are tried first; ring 2 with d = 3 fills the last slot, 1 + 4 +
			// 3 = 8.
			candidates[1 + (ring - 1) * 4 + d] = c;
		}
	}
	for (Vector candidate : candidates)
	{
		candidate.z = end.z + 25.0f;
		candidate.x = SnapToUnits(candidate.x, GenerationStepSize);
		candidate.y = SnapToUnits(candidate.y, GenerationStepSize);
		float ground;
		Vector normal;
		if (!g_pNavMesh->GetGroundHeight(candidate, &ground, &normal))
			continue;
		const Vector groundPoint(candidate.x, candidate.y, ground);
		CTraceResult trace;
		UTIL_TraceLineIgnore(Vector(base.x, base.y, end.z + 2.0f), groundPoint + Vector(0.0f, 0.0f, 2.0f),
			NAV_MASK_WALK, nullptr, 0, &trace);
		if (trace.m_flFraction != 1.0f || trace.m_bStartSolid)
			continue;
		// A spot that already has a node is passed over. SampleStep comes back here for each
		// ladder once the seeds are used up, and it can end only because used spots stop giving
		// new nodes.
		if (CNavNode::GetNode(groundPoint))
			continue;
		return new CNavNode(groundPoint, normal, nullptr);
	}
	return nullptr;
}
} // namespace

// Links the source to the node at the position, which is made here if none is near. Only a new
// node becomes m_currentNode, so the fill goes deep first and does not walk known nodes again.
CNavNode *CNavMesh::AddNode(const Vector &destPos, const Vector &normal, NavDirection dir, CNavNode *source)
{
	CNavNode *node = CNavNode::GetNode(destPos);
	bool isNew = false;
	if (!node)
	{
		node = new CNavNode(destPos, normal, source);
		isNew = true;
	}
	source->ConnectTo(node, dir);
	const float drop = source->m_pos.z - destPos.z;
	// The way back is linked only for a height difference under 50 units. From 100 down to 60 both
	// links are made; from 100 down to 30 only the downward one, and the reverse direction stays
	// unvisited for a step of its own.
	if (drop < 50.0f && drop > -50.0f)
	{
		node->ConnectTo(source, OppositeDirection(dir));
		node->MarkAsVisited(OppositeDirection(dir));
	}
	if (isNew)
		m_currentNode = node;
	node->CheckCrouch();
	return node;
}

CNavNode *CNavMesh::GetNextWalkableSeedNode()
{
	if (m_seedIdx >= m_walkableSeeds.Count())
		return nullptr;
	const WalkableSeedSpot &spot = m_walkableSeeds[m_seedIdx++];
	return new CNavNode(spot.pos, spot.normal, nullptr);
}

void CNavMesh::AddWalkableSeed(const Vector &pos, const Vector &normal)
{
	WalkableSeedSpot seed;
	seed.pos = pos;
	seed.normal = normal;
	m_walkableSeeds.AddToTail(seed);
}

void CNavMesh::ClearWalkableSeeds()
{
	m_walkableSeeds.RemoveAll();
	m_seedIdx = 0;
}

void CNavMesh::SetPlayerSpawnName(const char *name)
{
	free(m_spawnName);
	m_spawnName = name ? strdup(name) : nullptr;
}

const char *CNavMesh::GetPlayerSpawnName() const
{
	return m_spawnName ? m_spawnName : "info_player_start";
}

// Returns false only when neither seeds nor ladder ends give a further start; a direction that
// leads nowhere still returns true.
bool CNavMesh::SampleStep()
{
	for (;;)
	{
		while (!m_currentNode)
		{
			m_currentNode = GetNextWalkableSeedNode();
			if (m_currentNode)
				break;
			for (CNavLadder *ladder : ladderList)
			{
				m_currentNode = LadderEndSearch(ladder->m_bottom, ladder->m_dir);
				if (m_currentNode)
					break;
				m_currentNode = LadderEndSearch(ladder->m_top, ladder->m_dir);
				if (m_currentNode)
					break;
			}
			if (!m_currentNode)
				return false;
		}

		int dir = 0;
		while (dir < NUM_DIRECTIONS && m_currentNode->HasVisited(static_cast<NavDirection>(dir)))
			++dir;
		if (dir == NUM_DIRECTIONS)
		{
			// Every direction is tried, so go back to the node this one was reached from. A seed
			// has no parent, and the loop above then fetches the next start.
			m_currentNode = m_currentNode->m_parent;
			continue;
		}

		CNavNode *node = m_currentNode;
		const NavDirection direction = static_cast<NavDirection>(dir);
		int x = static_cast<int>(SnapToUnits(node->m_pos.x, GenerationStepSize));
		int y = static_cast<int>(SnapToUnits(node->m_pos.y, GenerationStepSize));
		switch (direction)
		{
		case NORTH:
			y -= 25;
			break;
		case EAST:
			x += 25;
			break;
		case SOUTH:
			y += 25;
			break;
		default:
			x -= 25;
			break;
		}
		const Vector dest(static_cast<float>(x), static_cast<float>(y), node->m_pos.z);
		m_generationDir = direction;
		// Marked before the tests, so that a direction that fails is not tried again on the next
		// call.
		node->MarkAsVisited(direction);

		float ground;
		Vector groundNormal;
		if (!GetGroundHeight(dest, &ground, &groundNormal))
			return true;
		const Vector destGround(dest.x, dest.y, ground);

		CTraceFilterWalkableEntities filter(nullptr, 0, WALKABLE_ALL);
		CTraceResult trace;
		UTIL_TraceLineFilter(node->m_pos + Vector(0.0f, 0.0f, HalfHumanHeight),
			destGround + Vector(0.0f, 0.0f, HalfHumanHeight), NAV_MASK_WALK, &filter, &trace);
		bool walkable;
		if (trace.m_flFraction < 1.0f || trace.m_bStartSolid)
		{
			// When the line is blocked, the step counts only if the blocker is an entity that can
			// be walked on; the rise and slope tests are not made.
			walkable = trace.m_pEnt && IsWalkableEntity(trace.m_pEnt, WALKABLE_ALL);
		}
		else
		{
			const float rise = ground - node->m_pos.z;
			walkable = rise <= StepHeight && -rise <= DeathDrop;
			const float slopeLimit = nav_slope_limit.GetFloat();
			// The ground is probed every 2 units: t = 2 to 24 gives fractions 0.08 to 0.96 of the
			// way, then t = 26 tests the destination itself and ends the loop. One gap or steep
			// spot rejects the step.
			for (int t = 2; walkable; t += 2)
			{
				Vector sample = dest;
				if (t < 25)
				{
					const float f = static_cast<float>(t) / GenerationStepSize;
					sample = node->m_pos + (dest - node->m_pos) * f;
				}
				float sampleGround;
				Vector sampleNormal;
				if (!GetGroundHeight(sample, &sampleGround, &sampleNormal) || sampleNormal.z < slopeLimit)
					walkable = false;
				if (t >= 25)
					break;
			}
		}

		if (walkable && !GetNavArea(destGround, 72.0f))
			AddNode(destGround, groundNormal, direction, node);
		return true;
	}
}
