// Generation and analysis: the state machine that samples, builds and
// analyses a mesh a few milliseconds per server frame, its progress on the
// console and the "nav_progress" panel, and the approach areas of an area.
#include <cmath>
#include <cstdio>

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

// The step cost of the approach search: -1 for a blocked id.
float ApproachAreaCost(CNavArea *area, CNavArea *from, CNavLadder *ladder)
{
	if (IsBlockedId(area->m_id))
		return -1.0f;
	if (!from)
		return 0.0f;
	if (ladder)
		return from->m_costSoFar + ladder->m_length;
	return from->m_costSoFar + CentreDistance(area, from);
}

// The neighbours a search expands from an area, each with how it is reached
// and the ladder it takes (none across a side).
template <class Visit>
void ForEachSearchNeighbour(CNavArea *area, Visit &&visit)
{
	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		for (CNavArea *neighbour : area->m_connections[d])
			visit(neighbour, d, static_cast<CNavLadder *>(nullptr));
	}
	for (CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_UP])
	{
		visit(ladder->m_topForwardArea, GO_LADDER_UP, ladder);
		visit(ladder->m_topLeftArea, GO_LADDER_UP, ladder);
		visit(ladder->m_topRightArea, GO_LADDER_UP, ladder);
	}
	for (CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_DOWN])
		visit(ladder->m_bottomArea, GO_LADDER_DOWN, ladder);
}

} // namespace

// A path search from an area to a goal area or a goal position, keeping the
// area nearest the goal; true when the goal is reached. The path is left in
// the areas' parents. The approach computation searches with it between two
// areas.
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

	CNavArea::ResetSearch();
	start->m_totalCost = (start->m_center - target).Length();
	if (IsBlockedId(start->m_id))
		return false;
	start->m_costSoFar = 0.0f;
	start->OpenListInsert();
	float bestDistance = start->m_totalCost;

	while (!CNavArea::IsOpenListEmpty())
	{
		CNavArea *area = CNavArea::OpenListHead();
		area->OpenListRemove();
		if (area->m_blocked)
			continue;
		if ((!aimAtPosition && area == goal) || (aimAtPosition && area->ContainsPoint(target)))
		{
			if (closest)
				*closest = area;
			return !aimAtPosition;
		}
		ForEachSearchNeighbour(area, [&](CNavArea *neighbour, int how, CNavLadder *ladder) {
			if (!neighbour || neighbour == area || neighbour->m_blocked)
				return;
			const float cost = ApproachAreaCost(neighbour, area, ladder);
			if (cost < 0.0f)
				return;
			if ((neighbour->IsOnOpenList() || neighbour->IsVisited()) && neighbour->m_costSoFar <= cost)
				return;
			neighbour->m_parent = area;
			neighbour->m_parentHow = how;
			neighbour->m_costSoFar = cost;
			const float toGoal = (neighbour->m_center - target).Length();
			neighbour->m_totalCost = cost + toGoal;
			if (toGoal < bestDistance)
			{
				bestDistance = toGoal;
				if (closest)
					*closest = neighbour;
			}
			if (neighbour->IsOnOpenList())
				neighbour->OpenListReposition();
			else
				neighbour->OpenListInsert();
		});
		area->MarkVisited();
	}
	return false;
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
