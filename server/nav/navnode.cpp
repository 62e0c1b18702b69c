// Generation nodes: the node list, the look-up of a node near a position,
// and the crouch test of a node's four quarters.
#include "server/nav/navnode.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "game_shared/movement/gamemovement.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/nav/navanalysis.h"
#include "server/nav/navconvars.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

// The newest node heads the list, and ids grow with each node, so of two nodes the higher id is
// the newer.
CNavNode *CNavNode::s_list = nullptr;
int CNavNode::s_count = 0;
unsigned int CNavNode::s_nextID = 1;

namespace
{
// Positions count as the same node within this distance on every axis.
constexpr float kNodeTolerance = GenerationStepSize * 0.45f;

// Nodes filed by their grid column, so that finding the node at a position
// looks at the few nodes of the columns around it rather than at all of them
// (the answer is the same: the newest node within the tolerance).
std::unordered_map<int64, std::vector<CNavNode *>> &Columns()
{
	static std::unordered_map<int64, std::vector<CNavNode *>> columns;
	return columns;
}

int64 ColumnKey(int gx, int gy)
{
	// The cast to uint32 comes first, as a negative gy would otherwise spread its sign bits over
	// the gx half. For gx = 1 and gy = -1 the key is 0x00000001FFFFFFFF.
	return (static_cast<int64>(gx) << 32) ^ static_cast<int64>(static_cast<uint32>(gy));
}

int GridCoordinate(float value)
{
	const float cell = std::floor(value / GenerationStepSize + 0.5f);
	// Written as a negation so that NaN also lands in column 0, together with values too large for
	// an int.
	if (!(cell > -1.0e9f && cell < 1.0e9f))
		return 0;
	return static_cast<int>(cell);
}
} // namespace

CNavNode::CNavNode(const Vector &pos, const Vector &normal, CNavNode *parent)
{
	m_pos = pos;
	m_normal = normal;
	m_id = s_nextID++;
	for (int i = 0; i < NUM_DIRECTIONS; ++i)
		m_to[i] = nullptr;
	for (bool &crouch : m_crouch)
		crouch = false;
	m_visited = 0;
	m_isCovered = false;
	m_area = nullptr;
	m_attributes = 0;
	m_parent = parent;
	m_next = s_list;
	s_list = this;
	++s_count;
	// The column is taken from the position at construction, so a node moved into another column
	// later could be missed by GetNode.
	Columns()[ColumnKey(GridCoordinate(pos.x), GridCoordinate(pos.y))].push_back(this);

	if (nav_show_nodes.GetInt() == 0)
		return;
	DebugDraw::Cross(m_pos, 10.0f, 128, 128, 128, true, 10.0f);
	DebugDraw::Cross(m_pos, 10.0f, 255, 255, 255, false, 10.0f);
	if (!gpGlobals)
		return;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (!player)
			continue;
		QAngle angles;
		DirectionToAngles(m_pos - player->CurrentAbsOrigin(), angles);
		player->AssignLocalAngles(angles);
		player->ForceViewAngles(angles);
	}
}

// The tolerance is less than half a cell, so a match lies at most one column away and nine columns
// are enough. x = 12 falls in column 0 and x = 13 in column 1, though they are one unit apart.
CNavNode *CNavNode::GetNode(const Vector &pos)
{
	const int gx = GridCoordinate(pos.x);
	const int gy = GridCoordinate(pos.y);
	CNavNode *best = nullptr;
	for (int dy = -1; dy <= 1; ++dy)
	{
		for (int dx = -1; dx <= 1; ++dx)
		{
			auto it = Columns().find(ColumnKey(gx + dx, gy + dy));
			if (it == Columns().end())
				continue;
			for (CNavNode *node : it->second)
			{
				if (std::fabs(node->m_pos.x - pos.x) < kNodeTolerance &&
					std::fabs(node->m_pos.y - pos.y) < kNodeTolerance &&
					std::fabs(node->m_pos.z - pos.z) < kNodeTolerance && (!best || node->m_id > best->m_id))
					best = node;
			}
		}
	}
	return best;
}

void CNavNode::FreeAll()
{
	CNavNode *node = s_list;
	while (node)
	{
		CNavNode *next = node->m_next;
		delete node;
		node = next;
	}
	s_list = nullptr;
	s_count = 0;
	s_nextID = 1;
	// The columns hold plain pointers to the nodes just deleted, so they must be emptied too.
	Columns().clear();
}

bool CNavNode::IsBiLinked(NavDirection dir) const
{
	return m_to[dir] && m_to[dir]->m_to[OppositeDirection(dir)] == this;
}

// True when this node is the north-west corner of a grid square whose four sides are all linked
// both ways.
bool CNavNode::IsClosedCell() const
{
	const CNavNode *south = m_to[SOUTH];
	const CNavNode *east = m_to[EAST];
	if (!south || !east || south->m_to[NORTH] != this || east->m_to[WEST] != this)
		return false;
	const CNavNode *southEast = east->m_to[SOUTH];
	if (!southEast || southEast->m_to[NORTH] != east)
		return false;
	return south->m_to[EAST] == southEast && southEast->m_to[WEST] == south;
}

// Finds the floor height at the node, then sweeps a flat quarter square upward for each corner; a
// quarter without standing height sets its m_crouch flag.
void CNavNode::CheckCrouch()
{
	const float crouchTop = NavCrouchingHullHeight();
	const float standTop = NavStandingHullHeight();
	CTraceFilterWalkableEntities filter(nullptr, COLLISION_GROUP_PLAYER_MOVEMENT, WALKABLE_ALL);
	CTraceResult trace;

	const Vector flatMins(-16.0f, -16.0f, 0.0f);
	const Vector flatMaxs(16.0f, 16.0f, 0.0f);
	// A flat 32 by 32 plate comes down from just under crouching height to the node, and the
	// height where it stops is the base for the quarters.
	const Vector baseStart = m_pos + Vector(0.0f, 0.0f, crouchTop - 0.1f);
	UTIL_TraceHullFilter(baseStart, m_pos, flatMins, flatMaxs, NAV_MASK_WALK, &filter, &trace);
	Vector base = trace.m_vecEnd;
	auto groundFallback = [this, &base]() {
		float ground;
		float height = m_pos.z;
		if (g_pNavMesh && g_pNavMesh->GetGroundHeight(m_pos, &ground) && ground > height)
			height = ground;
		base = Vector(m_pos.x, m_pos.y, height + 0.1f);
	};
	if (trace.m_bStartSolid)
	{
		if (trace.m_bAllSolid)
		{
			groundFallback();
		}
		else
		{
			// A second sweep down from the same height to the node; when it
			// too starts in solid, the ground under the node is the base.
			UTIL_TraceHullFilter(baseStart, m_pos, flatMins, flatMaxs, NAV_MASK_WALK, &filter, &trace);
			if (trace.m_bStartSolid)
				groundFallback();
			else
				base = trace.m_vecEnd;
		}
	}

	constexpr float kReach = 11.313708f; // 16 x cos 45
	const float signs[NUM_CORNERS][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
	for (int corner = 0; corner < NUM_CORNERS; ++corner)
	{
		const float ex = signs[corner][0] * kReach;
		const float ey = signs[corner][1] * kReach;
		// Each quarter reaches from the node's centre to one corner: corner 0 spans -11.31 to 0 on
		// x and y, corner 2 spans 0 to 11.31.
		const Vector mins(ex < 0.0f ? ex : 0.0f, ey < 0.0f ? ey : 0.0f, 0.0f);
		const Vector maxs(ex > 0.0f ? ex : 0.0f, ey > 0.0f ? ey : 0.0f, 0.0f);

		UTIL_TraceHullFilter(base + Vector(0.0f, 0.0f, 0.1f), base + Vector(0.0f, 0.0f, standTop - 0.2f), mins, maxs,
			NAV_MASK_WALK, &filter, &trace);
		bool crouch;
		if (!trace.m_bStartSolid)
		{
			crouch = trace.m_flFraction < 1.0f;
		}
		else
		{
			// The sweep began in solid, so start about where it came free and climb a unit at a
			// time, for at most one crouching height, until a sweep starts clear. If none does,
			// the quarter counts as crouch.
			float s = base.z + trace.m_flFractionLeftSolid * standTop;
			const float limit = s + crouchTop;
			while (trace.m_bStartSolid && s <= limit)
			{
				UTIL_TraceHullFilter(Vector(base.x, base.y, s + 0.1f), Vector(base.x, base.y, s + standTop - 0.2f), mins,
					maxs, NAV_MASK_WALK, &filter, &trace);
				s += 1.0f;
			}
			crouch = trace.m_bStartSolid || trace.m_flFraction < 1.0f;
		}
		if (crouch)
		{
			m_crouch[corner] = true;
			// One low quarter is enough to mark the whole node.
			m_attributes = NAV_CROUCH;
		}
	}
}
