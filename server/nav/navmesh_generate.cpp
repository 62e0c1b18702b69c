// Generation and analysis: the state machine that samples, builds and
// analyses a mesh a few milliseconds per server frame, its progress on the
// console and the "nav_progress" panel, and the approach areas of an area.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/igameevents.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/nav/navanalysis.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/nav/navnode.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
// When the last progress line was printed (seconds of the platform clock).
double s_lastProgressTime = 0.0;

// The areas the approach search may not enter.
constexpr int kMaxBlockedAreas = 256;
unsigned int s_blockedIds[kMaxBlockedAreas];
int s_blockedCount = 0;

bool IsBlockedId(unsigned int id)
{
	for (int i = 0; i < s_blockedCount; ++i)
	{
		if (s_blockedIds[i] == id)
			return true;
	}
	return false;
}

float CentreDistance(const CNavArea *a, const CNavArea *b)
{
	return (a->m_center - b->m_center).Length();
}

void ShowViewportPanelToAll(const char *name, bool show, KeyValues *data)
{
	CRecipientFilter filter;
	filter.AddEveryPlayer();
	CBasePlayer::SendViewportPanel(filter, name, show, data);
}

void ShowProgress(const char *text, int total, int current, bool showPercent)
{
	const double now = Plat_FloatTime();
	if (now - s_lastProgressTime > 10.0)
	{
		if (showPercent && total != 0)
			Msg("%s %.0f%%\n", text, static_cast<double>(current) * 100.0 / static_cast<double>(total));
		else
			Msg("%s\n", text);
		s_lastProgressTime = now;
	}
	KeyValues *data = new KeyValues("data");
	data->WriteString("msg", text);
	data->WriteInt("total", total);
	data->WriteInt("current", current);
	ShowViewportPanelToAll("nav_progress", true, data);
	data->Destroy();
}

void HideProgress()
{
	KeyValues *data = new KeyValues("data");
	ShowViewportPanelToAll("nav_progress", false, data);
	data->Destroy();
}

// The step cost of the approach search: -1 when the area entered has a
// blocked id; else the cost so far of the area it is entered from plus the
// step (a ladder's length, or the distance between the two centres). The id
// is read only while some id is blocked.
float ApproachAreaCost(const unsigned int &areaId, float fromCostSoFar, float step)
{
	if (s_blockedCount > 0 && IsBlockedId(areaId))
		return -1.0f;
	return fromCostSoFar + step;
}

constexpr unsigned int kNoArea = ~0u;

// The approach search. The areas are ~1 KB records scattered over the heap,
// and a search over a large mesh takes most of them, so it works on a
// compact copy of what it reads (each area's centre, id, blocked flag and
// links, numbered densely) and keeps its own state in arrays beside it. The
// copy is made again whenever CNavArea::LinksVersion moves; the state is
// kept between searches and told apart by a search number. Only the path
// found is written back to the areas' parents.
class CApproachSearch
{
public:
	// The search of BuildAreaPath from a start that is not the goal and not
	// blocked by id, with the start's distance to the target. The answer
	// and the closest area are BuildAreaPath's.
	bool Run(CNavArea *start, CNavArea *goal, bool aimAtPosition, const Vector &target, float startToTarget,
		CNavArea **closest);

private:
	struct Area
	{
		Vector centre;
		unsigned int id;
		// Its links are [firstLink, the next area's firstLink).
		unsigned int firstLink;
		bool blocked;
	};
	// A link across a side leads to an area that is neither this one nor
	// blocked, at the distance between the two centres. A ladder link has
	// kLadder set in to, the rest of which numbers its LadderLink.
	struct Link
	{
		unsigned int to;
		float cost;
		int how;
	};
	static constexpr unsigned int kLadder = 0x80000000u;
	// The ladder and its end (0..2 top forward, left, right; 3 bottom), read
	// as the link is taken: ladders change outside the areas.
	struct LadderLink
	{
		const CNavLadder *ladder;
		int end;
	};
	// Per area, valid while search equals the current search number; the
	// distance to the target, while target equals the current target
	// number (the approach computation searches again and again towards
	// one goal).
	struct alignas(32) State
	{
		float costSoFar;
		float toTarget;
		unsigned int parent;
		unsigned int search;
		// The order of its entry on the open list (0 while off it) and the
		// total cost that entry holds (as CostBits).
		unsigned int openOrder;
		uint32 openCost;
		unsigned int target;
		int8 how;
		bool visited;
	};
	// The open list hands out the lowest total cost first, and among equal
	// costs the area inserted (or last moved by a changed cost) first: each
	// entry's key holds the cost's bits above its order (numbered from 1 in
	// each search), so that one comparison of keys answers as the two
	// would, and the order names the area in m_entryArea. An area whose
	// cost changes gets a new entry, as it would get a new order; the old
	// one is passed over when it comes out.
	static uint32 CostBits(float cost)
	{
		uint32 bits;
		memcpy(&bits, &cost, sizeof(bits));
		// Negative numbers run the other way; either way, larger bits are a
		// larger cost (the costs are never -0).
		return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
	}
	unsigned int IndexOf(const CNavArea *area) const
	{
		const unsigned int index = area->m_searchIndex;
		return index < m_areas.size() && m_areas[index] == area ? index : kNoArea;
	}
	static const CNavArea *LadderEnd(const LadderLink &link)
	{
		switch (link.end)
		{
		case 0: return link.ladder->m_topForwardArea;
		case 1: return link.ladder->m_topLeftArea;
		case 2: return link.ladder->m_topRightArea;
		default: return link.ladder->m_bottomArea;
		}
	}
	bool IsCurrent(const CNavArea *start, const CNavArea *goal) const;
	void Build(CNavArea *start, CNavArea *goal);
	// Makes the copy current and holding start and goal.
	void Prepare(CNavArea *start, CNavArea *goal);
	void OpenInsert(unsigned int area, uint32 cost);
	// The next area off the list, or kNoArea when it is empty.
	unsigned int OpenPop();

	std::vector<CNavArea *> m_areas;
	std::vector<Area> m_nodes; // one more than m_areas: the end of the last one's links
	std::vector<Link> m_links;
	std::vector<LadderLink> m_ladderLinks;
	std::vector<State> m_state;
	// A heap with four children to a node.
	std::vector<uint64> m_open;
	std::vector<unsigned int> m_entryArea;
	unsigned int m_version = 0;
	bool m_built = false;
	unsigned int m_search = 0;
	unsigned int m_target = 0;
	Vector m_lastTarget{0.0f, 0.0f, 0.0f};
};

CApproachSearch s_approachSearch;

bool CApproachSearch::IsCurrent(const CNavArea *start, const CNavArea *goal) const
{
	if (!m_built || m_version != CNavArea::LinksVersion() || IndexOf(start) == kNoArea ||
		(goal && IndexOf(goal) == kNoArea))
		return false;
	for (const LadderLink &link : m_ladderLinks)
	{
		const CNavArea *end = LadderEnd(link);
		if (end && IndexOf(end) == kNoArea)
			return false;
	}
	return true;
}

void CApproachSearch::Build(CNavArea *start, CNavArea *goal)
{
	m_areas.clear();
	m_nodes.clear();
	m_links.clear();
	m_ladderLinks.clear();
	auto add = [this](CNavArea *area) {
		if (area && IndexOf(area) == kNoArea)
		{
			area->m_searchIndex = static_cast<unsigned int>(m_areas.size());
			m_areas.push_back(area);
		}
	};
	for (CNavArea *area : g_NavAreaList)
		add(area);
	add(start);
	add(goal);
	// Areas reached only through links join the end of the list.
	for (size_t i = 0; i < m_areas.size(); ++i)
	{
		CNavArea *area = m_areas[i];
		m_nodes.push_back({area->m_center, area->m_id, static_cast<unsigned int>(m_links.size()), area->m_blocked});
		for (int d = 0; d < NUM_DIRECTIONS; ++d)
		{
			for (CNavArea *neighbour : area->m_connections[d])
			{
				// The search passes these by without a trace.
				if (!neighbour || neighbour == area || neighbour->m_blocked)
					continue;
				add(neighbour);
				m_links.push_back({neighbour->m_searchIndex, CentreDistance(neighbour, area), d});
			}
		}
		auto ladderLink = [&](const CNavLadder *ladder, int how, int end) {
			m_links.push_back({kLadder | static_cast<unsigned int>(m_ladderLinks.size()), 0.0f, how});
			m_ladderLinks.push_back({ladder, end});
			add(const_cast<CNavArea *>(LadderEnd(m_ladderLinks.back())));
		};
		for (const CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_UP])
		{
			for (int end = 0; end < 3; ++end)
				ladderLink(ladder, GO_LADDER_UP, end);
		}
		for (const CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_DOWN])
			ladderLink(ladder, GO_LADDER_DOWN, 3);
	}
	m_nodes.push_back({Vector(0.0f, 0.0f, 0.0f), 0, static_cast<unsigned int>(m_links.size()), false});
	m_state.assign(m_areas.size(), State{0.0f, 0.0f, kNoArea, 0, 0, 0, 0, NO_TRAVERSE, false});
	m_search = 0;
	m_target = 0;
	m_version = CNavArea::LinksVersion();
	m_built = true;
}

void CApproachSearch::Prepare(CNavArea *start, CNavArea *goal)
{
#ifdef NDEBUG
	if (!IsCurrent(start, goal))
		Build(start, goal);
#else
	// Checked builds make the copy every time and hold it against the one
	// kept: a difference is a change to the areas that did not count.
	const bool current = IsCurrent(start, goal);
	std::vector<CNavArea *> areas = m_areas;
	std::vector<Area> nodes = m_nodes;
	std::vector<Link> links = m_links;
	std::vector<LadderLink> ladderLinks = m_ladderLinks;
	Build(start, goal);
	if (current)
	{
		bool same = areas == m_areas && nodes.size() == m_nodes.size() && links.size() == m_links.size() &&
					ladderLinks.size() == m_ladderLinks.size();
		// Bit for bit: a centre that is not a number is still the same.
		auto sameBits = [](const void *a, const void *b, size_t size) { return memcmp(a, b, size) == 0; };
		for (size_t i = 0; same && i < nodes.size(); ++i)
		{
			const Area &a = nodes[i], &b = m_nodes[i];
			same = sameBits(&a.centre, &b.centre, sizeof(a.centre)) && a.id == b.id && a.firstLink == b.firstLink &&
				   a.blocked == b.blocked;
		}
		for (size_t i = 0; same && i < links.size(); ++i)
		{
			const Link &a = links[i], &b = m_links[i];
			same = a.to == b.to && a.how == b.how && sameBits(&a.cost, &b.cost, sizeof(a.cost));
		}
		for (size_t i = 0; same && i < ladderLinks.size(); ++i)
			same = ladderLinks[i].ladder == m_ladderLinks[i].ladder && ladderLinks[i].end == m_ladderLinks[i].end;
		AssertMsg(same, "the approach search's copy of the areas missed a change");
	}
#endif
}

void CApproachSearch::OpenInsert(unsigned int area, uint32 cost)
{
	const unsigned int order = static_cast<unsigned int>(m_entryArea.size());
	m_entryArea.push_back(area);
	m_state[area].openOrder = order;
	m_state[area].openCost = cost;
	const uint64 key = (static_cast<uint64>(cost) << 32) | order;
	size_t pos = m_open.size();
	m_open.push_back(key);
	while (pos > 0)
	{
		const size_t parent = (pos - 1) / 4;
		if (key >= m_open[parent])
			break;
		m_open[pos] = m_open[parent];
		pos = parent;
	}
	m_open[pos] = key;
}

unsigned int CApproachSearch::OpenPop()
{
	while (!m_open.empty())
	{
		const uint64 head = m_open.front();
		const uint64 last = m_open.back();
		m_open.pop_back();
		const size_t count = m_open.size();
		if (count > 0)
		{
			size_t pos = 0;
			const uint64 *const open = m_open.data();
			for (;;)
			{
				const size_t first = 4 * pos + 1;
				size_t least;
				uint64 key;
				if (first + 4 <= count)
				{
					// The least of four without a branch to mispredict.
					const uint64 a = open[first], b = open[first + 1], c = open[first + 2], d = open[first + 3];
					const uint64 ab = b < a ? b : a, cd = d < c ? d : c;
					const size_t iab = first + (b < a ? 1 : 0), icd = first + (d < c ? 3 : 2);
					least = cd < ab ? icd : iab;
					key = cd < ab ? cd : ab;
				}
				else
				{
					if (first >= count)
						break;
					least = first;
					for (size_t child = first + 1; child < count; ++child)
						least = open[child] < open[least] ? child : least;
					key = open[least];
				}
				if (key >= last)
					break;
				m_open[pos] = key;
				pos = least;
			}
			m_open[pos] = last;
		}
		const unsigned int order = static_cast<unsigned int>(head);
		const unsigned int area = m_entryArea[order];
		if (m_state[area].openOrder != order)
			continue;
		m_state[area].openOrder = 0;
		return area;
	}
	return kNoArea;
}

bool CApproachSearch::Run(CNavArea *start, CNavArea *goal, bool aimAtPosition, const Vector &target,
	float startToTarget, CNavArea **closest)
{
	Prepare(start, goal);
	if (++m_search == 0)
	{
		for (State &state : m_state)
			state.search = 0;
		m_search = 1;
	}
	// The same target, bit for bit, keeps the distances already found.
	if (m_target == 0 || memcmp(&target, &m_lastTarget, sizeof(target)) != 0)
	{
		if (++m_target == 0)
		{
			for (State &state : m_state)
				state.target = 0;
			m_target = 1;
		}
		m_lastTarget = target;
	}
	const unsigned int targetNumber = m_target;
	m_open.clear();
	m_entryArea.assign(1, kNoArea);
	const unsigned int search = m_search;
	const unsigned int startIndex = IndexOf(start);
	const unsigned int goalIndex = aimAtPosition || !goal ? kNoArea : IndexOf(goal);

	State &first = m_state[startIndex];
	first = State{0.0f, startToTarget, kNoArea, search, 0, 0, first.target, NO_TRAVERSE, false};
	OpenInsert(startIndex, CostBits(startToTarget));
	float bestDistance = startToTarget;
	unsigned int best = startIndex;
	bool reached = false;

	for (;;)
	{
		const unsigned int index = OpenPop();
		if (index == kNoArea)
			break;
		if (m_nodes[index].blocked)
			continue;
		if ((!aimAtPosition && index == goalIndex) || (aimAtPosition && m_areas[index]->ContainsPoint(target)))
		{
			best = index;
			reached = true;
			break;
		}
		const float costSoFar = m_state[index].costSoFar;
		const Link *link = m_links.data() + m_nodes[index].firstLink;
		const Link *const end = m_links.data() + m_nodes[index + 1].firstLink;
		for (; link != end; ++link)
		{
			unsigned int to = link->to;
			float step = link->cost;
			if (to & kLadder)
			{
				const LadderLink &ladder = m_ladderLinks[to & ~kLadder];
				const CNavArea *area = LadderEnd(ladder);
				if (!area)
					continue;
				to = IndexOf(area);
				if (to == index || m_nodes[to].blocked)
					continue;
				step = ladder.ladder->m_length;
			}
			const float cost = ApproachAreaCost(m_nodes[to].id, costSoFar, step);
			if (cost < 0.0f)
				continue;
			State &state = m_state[to];
			if (state.search != search)
			{
				state.search = search;
				state.openOrder = 0;
				state.visited = false;
				if (state.target != targetNumber)
				{
					state.target = targetNumber;
					state.toTarget = (m_nodes[to].centre - target).Length();
				}
			}
			else if ((state.openOrder != 0 || state.visited) && state.costSoFar <= cost)
			{
				continue;
			}
			state.parent = index;
			state.how = static_cast<int8>(link->how);
			state.costSoFar = cost;
			const float total = cost + state.toTarget;
			if (state.toTarget < bestDistance)
			{
				bestDistance = state.toTarget;
				best = to;
			}
			// An area already on the list whose total cost has not changed
			// keeps its place.
			const uint32 totalBits = CostBits(total);
			if (state.openOrder == 0 || totalBits != state.openCost)
				OpenInsert(to, totalBits);
		}
		m_state[index].visited = true;
	}

	// The way back from the area the search ended in (or the nearest one)
	// to the start, in the areas' own parents. A way that turns back on
	// itself (possible only with costs that are not numbers) is cut.
	size_t steps = 0;
	for (unsigned int at = best; at != kNoArea && steps <= m_areas.size(); at = m_state[at].parent, ++steps)
	{
		const State &state = m_state[at];
		m_areas[at]->m_parent = state.parent == kNoArea ? nullptr : m_areas[state.parent];
		m_areas[at]->m_parentHow = state.how;
	}
	if (closest)
		*closest = m_areas[best];
	return reached && !aimAtPosition;
}

} // namespace

// A path search from an area to a goal area or a goal position, keeping the
// area nearest the goal; true when the goal is reached. The path is left in
// the parents of the areas along it, from the goal (or, when the goal is not
// reached, from the nearest area) back to the start. The approach
// computation searches with it between two areas.
bool BuildAreaPath(CNavArea *start, CNavArea *goal, const Vector *goalPos, CNavArea **closest)
{
	if (closest)
		*closest = start;
	if (!start)
		return false;
	const bool aimAtPosition = (!goal || goal->m_blocked) && goalPos;
	if (!aimAtPosition && (!goal || goal->m_blocked))
		return false;
	const Vector target = goalPos ? *goalPos : goal->m_center;
	start->m_parent = nullptr;
	start->m_parentHow = NO_TRAVERSE;
	if (start == goal || (aimAtPosition && start->ContainsPoint(target)))
		return !aimAtPosition;

	// A new search of the areas' own open list and markers: the other
	// searches over them see none of this one.
	CNavArea::ResetSearch();
	const float startToTarget = (start->m_center - target).Length();
	if (IsBlockedId(start->m_id))
		return false;
	return s_approachSearch.Run(start, goal, aimAtPosition, target, startToTarget, closest);
}

bool CNavArea::IsVisible(const Vector &eye, Vector *visiblePoint) const
{
	CTraceFilterNoNPCsOrPlayer filter(nullptr, 0);
	CTraceResult trace;
	const Vector lift(0.0f, 0.0f, 54.0f);
	const Vector centre = m_center + lift;
	UTIL_TraceLineFilter(eye, centre, NAV_MASK_VISIBLE, &filter, &trace);
	if (trace.m_flFraction == 1.0f)
	{
		if (visiblePoint)
			*visiblePoint = centre;
		return true;
	}
	for (int corner = 0; corner < NUM_CORNERS; ++corner)
	{
		const Vector point = CornerPosition(corner) + lift;
		UTIL_TraceLineFilter(eye, point, NAV_MASK_VISIBLE, &filter, &trace);
		if (trace.m_flFraction == 1.0f)
		{
			if (visiblePoint)
				*visiblePoint = point;
			return true;
		}
	}
	return false;
}

void CNavArea::ComputeApproachAreas()
{
	m_approachCount = 0;
	if (nav_quicksave.GetInt() != 0 || !g_pNavMesh)
		return;
	float ground;
	if (!g_pNavMesh->GetGroundHeight(m_center, &ground))
		return;
	const Vector eye(m_center.x, m_center.y, ground + ((m_attributes & NAV_CROUCH) ? 32.4f : 64.8f));

	constexpr int kMaxPath = 256;
	CNavArea *path[kMaxPath];
	for (int pass = 0; pass < 2; ++pass)
	{
		for (int f = 0; f < g_NavAreaList.Count(); ++f)
		{
			CNavArea *far = g_NavAreaList[f];
			s_blockedCount = 0;
			if (far->SizeX() < 200.0f || far->SizeY() < 200.0f)
				continue;
			if (far->IsVisible(eye) || m_approachCount >= MAX_APPROACH_AREAS)
				continue;
			while (m_approachCount < MAX_APPROACH_AREAS)
			{
				CNavArea *start = pass == 0 ? this : far;
				CNavArea *goal = pass == 0 ? far : this;
				if (!BuildAreaPath(start, goal, nullptr, nullptr))
					break;
				// The path from the goal back to the start, at most 256 areas.
				int count = 0;
				for (CNavArea *area = goal; area && count < kMaxPath; area = area->m_parent)
					path[count++] = area;
				if (count <= 2)
					break;
				// Ordered from this area towards the far one.
				if (pass == 0)
				{
					for (int i = 0; i < count / 2; ++i)
					{
						CNavArea *swap = path[i];
						path[i] = path[count - 1 - i];
						path[count - 1 - i] = swap;
					}
				}
				int j = 1;
				while (j < count && path[j]->IsVisible(eye))
					++j;
				// A path cut short need not reach the far area: when all of it
				// is in view there is nothing to learn from it.
				if (j >= count)
					break;
				if (s_blockedCount >= kMaxBlockedAreas)
				{
					Msg("Overflow computing approach areas for area #%d.\n", m_id);
					return;
				}
				const int k = path[j] == far ? j - 1 : j;
				if (k < 1)
					break;
				s_blockedIds[s_blockedCount++] = path[k]->m_id;

				bool known = false;
				for (int i = 0; i < m_approachCount; ++i)
					known = known || m_approach[i].here == path[k - 1];
				if (!known)
				{
					ApproachRecord &record = m_approach[m_approachCount++];
					record.here = path[k - 1];
					record.prev = k >= 2 ? path[k - 2] : nullptr;
					record.prevHow = record.here->m_parentHow;
					record.next = path[k];
					record.nextHow = record.next->m_parentHow;
				}
			}
		}
	}
}

// ---------------------------------------------------------------------------
// The machine.

void CNavMesh::BeginGeneration(bool incremental)
{
	if (gameeventmanager)
	{
		if (IGameEvent *event = gameeventmanager->CreateEvent("nav_generate"))
			gameeventmanager->FireEvent(event);
	}
	if (engine)
		engine->ServerCommand("bot_kick\n");
	if (incremental)
		nav_quicksave.SetIntValue(1);

	m_generationState = SAMPLE_WALKABLE_SPACE;
	m_sampleTick = 0;
	s_lastProgressTime = 0.0;
	m_generationMode = incremental ? GENERATE_INCREMENTAL : GENERATE_FULL;

	DestroyNavigationMesh(incremental);
	currentPlace = 0;

	if (!incremental)
	{
		BuildLadders();
		if (CBaseEntity *spawn = gEntList.FindEntityOfClass(nullptr, GetPlayerSpawnName()))
		{
			spawn->RecomputeAbsoluteTransform();
			Vector pos = spawn->CurrentAbsOrigin();
			pos.x = SnapToUnits(pos.x, GenerationStepSize);
			pos.y = SnapToUnits(pos.y, GenerationStepSize);
			float ground;
			Vector normal;
			if (GetGroundHeight(pos, &ground, &normal))
				m_currentNode = new CNavNode(Vector(pos.x, pos.y, ground), normal, nullptr);
		}
	}

	if (m_walkableSeeds.Count() > 0 || m_currentNode)
	{
		m_seedIdx = 0;
		Msg("Generating Navigation Mesh...\n");
	}
	else
	{
		m_generationMode = GENERATE_NONE;
		Msg("No valid walkable seed positions.  Cannot generate Navigation Mesh.\n");
	}
}

void CNavMesh::BeginAnalysis()
{
	DestroyHidingSpots();
	m_generationState = FIND_HIDING_SPOTS;
	m_generationIndex = 0;
	m_generationMode = GENERATE_ANALYSIS_ONLY;
	s_lastProgressTime = 0.0;
}

bool CNavMesh::UpdateGeneration(float maxTime)
{
	const double start = Plat_FloatTime();
	auto timeUp = [start, maxTime]() { return Plat_FloatTime() - start > static_cast<double>(maxTime); };

	struct AnalysisState
	{
		const char *text;
		const char *done;
	};
	static const AnalysisState kStates[] = {
		{"Finding hiding spots...", "Finding hiding spots...DONE\n"},
		{"Finding approach areas...", "Finding approach areas...DONE\n"},
		{"Finding encounter spots...", "Finding encounter spots...DONE\n"},
		{"Finding sniper spots...", "Finding sniper spots...DONE\n"},
		{"Finding earliest occupy times...", "Finding earliest occupy times...DONE\n"},
	};

	switch (m_generationState)
	{
	case SAMPLE_WALKABLE_SPACE:
		ShowProgress("Sampling walkable space...", 100, m_sampleTick / 10, false);
		m_sampleTick = (m_sampleTick + 1) % 1000;
		while (SampleStep())
		{
			if (timeUp())
				return true;
		}
		m_generationState = CREATE_AREAS_FROM_SAMPLES;
		return true;

	case CREATE_AREAS_FROM_SAMPLES:
		Msg("Creating navigation areas from sampled data...\n");
		CreateNavAreasFromNodes();
		DestroyHidingSpots();
		m_generationState = FIND_HIDING_SPOTS;
		m_generationIndex = 0;
		return true;

	case FIND_HIDING_SPOTS:
	case FIND_APPROACH_AREAS:
	case FIND_ENCOUNTER_SPOTS:
	case FIND_SNIPER_SPOTS:
	case FIND_EARLIEST_OCCUPY_TIMES:
	{
		const AnalysisState &state = kStates[m_generationState - FIND_HIDING_SPOTS];
		while (m_generationIndex < g_NavAreaList.Count())
		{
			CNavArea *area = g_NavAreaList[m_generationIndex++];
			switch (m_generationState)
			{
			case FIND_HIDING_SPOTS:
				area->FindHidingSpots();
				break;
			case FIND_APPROACH_AREAS:
				area->ComputeApproachAreas();
				break;
			case FIND_ENCOUNTER_SPOTS:
				area->BuildEncounters();
				break;
			case FIND_SNIPER_SPOTS:
				area->RateSniperSpots();
				break;
			default:
				area->ClearEarliestOccupyTimes();
				break;
			}
			if (timeUp())
			{
				ShowProgress(state.text, 100, m_generationIndex * 100 / g_NavAreaList.Count(), true);
				return true;
			}
		}
		Msg("%s", state.done);
		++m_generationState;
		m_generationIndex = 0;
		return true;
	}

	case SAVE_NAV_MESH:
		Msg("Generation complete!\n");
		m_generationMode = GENERATE_NONE;
		isLoaded = true;
		HideProgress();
		if (nav_restart_after_analysis.GetInt() != 0)
		{
			const char *filename = GetFilename();
			if (Save())
			{
				Msg("Navigation map '%s' saved.\n", filename);
				// The level restarts and loads the file just written.
				if (engine && gpGlobals && gpGlobals->m_pszMapName)
					engine->ChangeLevel(gpGlobals->m_pszMapName, nullptr);
			}
			else
			{
				// Without a file a restart would only lose the mesh.
				Msg("ERROR: Cannot save navigation map '%s'.\n", filename ? filename : "(null)");
			}
		}
		return false;

	default:
		return false;
	}
}
