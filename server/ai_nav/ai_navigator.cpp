// The navigator's goals and route building, clearing and failure notices,
// the stopping path, and the node fit tests. Moving along the route is in
// ai_navigator_move.cpp.
#include "server/ai_nav/ai_navigator.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "tier1/matrix3x4.h"
#include "server/ai_nav/ai_tracefilternav.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicssolver.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Navigation traces ("[Nav] %s" lines of selected NPCs).
ConVar ai_debug_nav("ai_debug_nav", "0", 0);
// Keep a stopping path for every route, not only while climbing or jumping.
ConVar ai_use_clipped_paths("ai_use_clipped_paths", "1", 0);

// Marks "no destination given" in a goal. A place at the world origin is legal, so a zero vector
// could not serve.
const Vector AIN_NO_DEST(FLT_MAX, FLT_MAX, FLT_MAX);

namespace
{

// Exact float comparison is right here: the marker is copied around, not computed, so its three
// FLT_MAX components keep their bits. All three must match; a single huge coordinate still counts
// as a place.
bool IsNoDest(const Vector &v)
{
	return v.x == FLT_MAX && v.y == FLT_MAX && v.z == FLT_MAX;
}

// The goals whose route goes to a place of their own: a position, the node
// nearest one, a flank or a cover position.
bool IsPositionGoalType(GoalType_t type)
{
	return type == GOALTYPE_LOCATION || type == GOALTYPE_LOCATION_NEAREST_NODE || type == GOALTYPE_FLANK ||
		   type == GOALTYPE_COVER;
}

// A real entity: neither none nor the default-target marker.
bool IsRealTarget(CBaseEntity *target)
{
	return target != nullptr && target != AIN_DEF_TARGET;
}

// The table is indexed by the goal type's numeric value, so its entries must stay in the enum's
// order and the bound of 8 must grow with it. Values outside 0 to 7 read as GOALTYPE_UNKNOWN.
const char *GoalTypeName(int type)
{
	static const char *const kNames[] = {"GOALTYPE_NONE", "GOALTYPE_TARGETENT", "GOALTYPE_ENEMY",
		"GOALTYPE_PATHCORNER", "GOALTYPE_LOCATION", "GOALTYPE_LOCATION_NEAREST_NODE", "GOALTYPE_FLANK",
		"GOALTYPE_COVER"};
	return type >= 0 && type < 8 ? kNames[type] : "GOALTYPE_UNKNOWN";
}

// The result goes straight into %s formats, so an index without a name gets a fixed text instead
// of a null pointer.
const char *ActivityText(int activity)
{
	const char *name = ActivityNameForIndex(activity);
	return name ? name : "ACT_INVALID";
}

// The entity's index for the goal report: a handle, never an address.
int TargetNumber(CBaseEntity *target)
{
	if (!target)
		return 0;
	if (target == AIN_DEF_TARGET)
		return -1;
	return target->EntityIndex();
}
} // namespace

// The navigator owns the path and the stopping list from here until its destructor. The motor, the
// move probe and the local navigator belong to the NPC and are picked up in Init().
CAI_Navigator::CAI_Navigator(CAI_BaseNPC *outer)
	: CAI_Component(outer), m_pPath(new CAI_Path), m_pClippedWaypoints(new CAI_WaypointList)
{
}

// The stopping list is emptied before it is deleted, so that the waypoints it still holds go with
// it. Waypoints handed to the path earlier are no longer in the list, because the hand-over
// detaches them with Set(nullptr).
CAI_Navigator::~CAI_Navigator()
{
	delete m_pPath;
	m_pClippedWaypoints->RemoveAll();
	delete m_pClippedWaypoints;
}

// Caches the NPC's movement components, so the NPC must have created them by now. FindVectorGoal()
// and TeleportAlongPath() use the move probe without a null check and depend on this call. The
// network may be null: the node lookups test for it.
void CAI_Navigator::Init(CAI_Network *network)
{
	CAI_BaseNPC *npc = GetOuter();
	m_pMotor = npc->GetMotor();
	m_pMoveProbe = npc->GetMoveProbe();
	m_pLocalNavigator = npc->GetLocalNavigator();
	m_pNetwork = network;
}

// ---------------------------------------------------------------------------
// Queries.

GoalType_t CAI_Navigator::GetGoalType() const
{
	return m_pPath->GoalType();
}

bool CAI_Navigator::IsGoalActive() const
{
	return m_pPath->GoalType() != GOALTYPE_NONE;
}

bool CAI_Navigator::HasActiveRoute() const
{
	return !m_pPath->IsEmpty();
}

const Vector &CAI_Navigator::GetGoalPos() const
{
	return m_pPath->GoalPosition();
}

// The result lives in one static that every navigator shares, so the reference holds only until
// the next call on any NPC. Copy it if it has to last. With a goal at (100, 0, 0) and an offset of
// (0, 0, 20) it yields (100, 0, -20).
const Vector &CAI_Navigator::GoalPositionWithoutOffset() const
{
	static Vector s_position;
	s_position = m_pPath->GoalPosition() - m_pPath->m_vecTargetOffset;
	return s_position;
}

float CAI_Navigator::GoalTolerance() const
{
	return m_pPath->m_goalTolerance;
}

void CAI_Navigator::StoreGoalTolerance(float tolerance)
{
	m_pPath->m_goalTolerance = tolerance;
}

int CAI_Navigator::GoalFlags() const
{
	return m_pPath->m_goalFlags;
}

bool CAI_Navigator::CurrentWaypointIsGoal() const
{
	return m_pPath->CurrentWaypointIsGoal();
}

Vector CAI_Navigator::CurrentWaypointPos() const
{
	return m_pPath->CurrentWaypointPos();
}

// Target and enemy goals ask the NPC for its present target, which may have changed since the
// route was built. The other goals answer with the handle stored in the path, as
// PathTargetEntity() does for each goal type.
CBaseEntity *CAI_Navigator::NavTargetEntity()
{
	const GoalType_t type = GetGoalType();
	if (type == GOALTYPE_TARGETENT || type == GOALTYPE_ENEMY)
		return GetOuter()->NavigationTargetEntity();
	return m_pPath->m_target.Get();
}

CBaseEntity *CAI_Navigator::PathTargetEntity() const
{
	return m_pPath->m_target.Get();
}

CBaseEntity *CAI_Navigator::GoalEntity() const
{
	return GetOuter()->m_hGoalEnt.Get();
}

void CAI_Navigator::StoreGoalEntity(CBaseEntity *entity)
{
	GetOuter()->m_hGoalEnt = entity;
}

int CAI_Navigator::GetMovementActivity() const
{
	return m_pPath->m_activity;
}

void CAI_Navigator::StoreMoveActivity(int activity)
{
	m_pPath->StoreMoveActivity(activity);
}

int CAI_Navigator::GetArrivalActivity() const
{
	return m_pPath->ArrivalActivity();
}

void CAI_Navigator::StoreArrivalActivity(int activity)
{
	m_pPath->StoreArrivalActivity(activity);
}

// A sequence chosen outright replaces the arrival activity, so the activity is unset.
// ArrivalSequence() then returns the stored number and makes no choice of its own.
void CAI_Navigator::StoreArrivalSequence(int sequence)
{
	m_pPath->StoreArrivalSequence(sequence);
	m_pPath->m_arrivalActivity = -1;
}

void CAI_Navigator::StoreGoalDirection(const Vector &direction)
{
	m_pPath->StoreGoalDirection(direction);
}

void CAI_Navigator::StoreGoalDirectionTarget(CBaseEntity *target)
{
	m_pPath->StoreGoalDirectionTarget(target);
}

void CAI_Navigator::SetArrivalDirection(const QAngle &angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	StoreGoalDirection(forward);
}

void CAI_Navigator::StoreGoalSpeed(float speed)
{
	m_pPath->StoreGoalSpeed(speed);
}

void CAI_Navigator::StoreGoalStoppingDistance(float distance)
{
	m_pPath->m_goalStoppingDistance = distance;
}

void CAI_Navigator::PrependWaypoint(const Vector &position, Navigation_t navType, int flags)
{
	m_pPath->PrependWaypoint(position, navType, flags);
}

// Chooses the movement sequence once and keeps it in the path; -1 there means not chosen yet. If
// the activity has no sequence, a scripted custom move falls back to the one named by the scene,
// and other activities to walking. Should the fallback yield -1 too, that is what gets stored, and
// the next call tries again.
int CAI_Navigator::MovementSequence()
{
	if (m_pPath->m_sequence != -1)
		return m_pPath->m_sequence;
	CAI_BaseNPC *npc = GetOuter();
	const int activity = m_pPath->m_activity;
	int sequence = npc->SelectWeightedSequence(npc->ResolveActivity(activity));
	if (sequence == -1)
	{
		CAI_BaseNPC::PrintDebugLine(npc, "No appropriate sequence for movement activity %s (%d)\n",
			ActivityText(activity), activity);
		if (activity == ACT_SCRIPT_CUSTOM_MOVE && npc->m_iszSceneCustomMoveSeq)
			sequence = npc->FindSequenceByName(npc->m_iszSceneCustomMoveSeq);
		else
			sequence = npc->SelectWeightedSequence(ACT_WALK);
	}
	m_pPath->m_sequence = sequence;
	return sequence;
}

// Works like MovementSequence(), with a cached choice. The arrival activity counts only while a
// route exists; without one, or with an activity of 0 or less, the NPC arrives in its idle. The
// current sequence is passed along to the selection.
int CAI_Navigator::ArrivalSequence(int currentSequence)
{
	if (m_pPath->ArrivalSequence() != -1)
		return m_pPath->ArrivalSequence();
	CAI_BaseNPC *npc = GetOuter();
	const int arrival = m_pPath->ArrivalActivity();
	const int activity = (arrival > 0 && HasActiveRoute()) ? arrival : ACT_IDLE;
	int sequence = npc->SelectWeightedSequence(npc->ResolveActivity(activity), currentSequence);
	if (sequence == -1)
	{
		CAI_BaseNPC::PrintDebugLine(npc, "No appropriate sequence for arrival activity %s (%d)\n",
			ActivityText(activity), activity);
		sequence = npc->SelectWeightedSequence(ACT_IDLE, currentSequence);
	}
	m_pPath->StoreArrivalSequence(sequence);
	return sequence;
}

float CAI_Navigator::ArrivalSpeed()
{
	CAI_BaseNPC *npc = GetOuter();
	float speed = m_pPath->GoalSpeed(npc->CurrentAbsOrigin());
	// A negative goal speed means none is known. The ground speed of the arrival sequence then
	// stands in and is stored, and asking for that sequence also fixes it in the path as a side
	// effect.
	if (speed < 0.0f)
	{
		speed = npc->SequenceGroundSpeed(ArrivalSequence(npc->m_nSequence));
		m_pPath->StoreGoalSpeed(speed);
	}
	return speed;
}

float CAI_Navigator::RemainingDistance()
{
	return m_pPath->RemainingDistance(GetOuter()->CurrentAbsOrigin());
}

// Assumes the present ground speed holds for the rest of the route: 300 units at 150 units per
// second give 2 seconds. A standing NPC gets 0, so 0 does not prove that it has arrived.
float CAI_Navigator::RemainingTime()
{
	const float speed = GetOuter()->m_flGroundSpeed;
	return speed != 0.0f ? RemainingDistance() / speed : 0.0f;
}

float CAI_Navigator::DistanceToCurrentWaypoint()
{
	if (m_pPath->IsEmpty())
		return 0.0f;
	return MoveDistanceByNavType(m_pPath->CurrentWaypointNavType(), GetOuter()->CurrentAbsOrigin(),
		m_pPath->CurrentWaypointPos());
}

float CAI_Navigator::DistanceToGoalViaWaypoint()
{
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current)
		return 0.0f;
	// The returned distance is dropped: the call is made for its effect on the path, ahead of the
	// read of flPathDistGoal below. Keep the two in this order.
	m_pPath->RemainingDistance(GetOuter()->CurrentAbsOrigin());
	return DistanceToCurrentWaypoint() + current->flPathDistGoal;
}

// On false, with no network or no such node, *position is left untouched, so callers must test the
// result before using it.
bool CAI_Navigator::NodePosition(int nodeId, Vector *position)
{
	CAI_GraphNode *node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	if (!node)
		return false;
	*position = node->PositionForHull(GetOuter()->GetHullType());
	return true;
}

// ---------------------------------------------------------------------------
// Goals.

void CAI_Navigator::PrintGoal(const char *header, const AI_NavigationGoal_t &goal, bool success)
{
	CAI_BaseNPC *npc = GetOuter();
	// Checked before any formatting, so goals cost nothing extra while tracing is off or the NPC
	// is not selected.
	if (ai_debug_nav.GetInt() == 0 || !npc->IsSelected())
		return;
	char dest[128];
	if (IsNoDest(goal.dest))
		V_CopyString(dest, "AIN_NO_DEST", sizeof(dest));
	else
		V_FormatToBuffer(dest, sizeof(dest), "(%f, %f, %f)", goal.dest.x, goal.dest.y, goal.dest.z);
	AI_NavDebugLine(npc, "%s", header);
	// A failed goal reports only what the caller asked for. The tolerances, activities and arrival
	// data further down come from the path, and describe the goal only once it has been taken
	// over.
	if (!success)
	{
		AI_NavDebugLine(npc, "   Type:      %s\n", GoalTypeName(goal.type));
		AI_NavDebugLine(npc, "   Dest:      %s\n", dest);
		AI_NavDebugLine(npc, "   Dest node: %d\n", goal.destNode);
		AI_NavDebugLine(npc, "   Target:    %d\n", TargetNumber(goal.pTarget));
		return;
	}
	AI_NavDebugLine(npc, "   Type:         %s\n", GoalTypeName(goal.type));
	AI_NavDebugLine(npc, "   Dest:         %s\n", dest);
	AI_NavDebugLine(npc, "   Dest node:    %d\n", goal.destNode);
	AI_NavDebugLine(npc, "   Target:       %d\n", TargetNumber(goal.pTarget));
	AI_NavDebugLine(npc, "   Tolerance:    %.1f\n", GoalTolerance());
	AI_NavDebugLine(npc, "   Waypoint tol: %.1f\n", m_pPath->m_waypointTolerance);
	AI_NavDebugLine(npc, "   Activity:     %s\n", ActivityText(GetMovementActivity()));
	AI_NavDebugLine(npc, "   Arrival act:  %s\n", ActivityText(GetArrivalActivity()));
	AI_NavDebugLine(npc, "   Arrival seq:  %d\n", m_pPath->ArrivalSequence());
	const Vector direction = m_pPath->GoalDirection(npc->CurrentAbsOrigin());
	char dir[128];
	if (IsNoDest(direction))
		V_CopyString(dir, "AIN_NO_DEST", sizeof(dir));
	else
		V_FormatToBuffer(dir, sizeof(dir), "(%f, %f, %f)", direction.x, direction.y, direction.z);
	AI_NavDebugLine(npc, "   Goal dir:     %s\n", dir);
}

bool CAI_Navigator::SetGoal(const AI_NavigationGoal_t &goal, unsigned int flags)
{
	CAI_BaseNPC *npc = GetOuter();
	OnNewGoal();
	// Must run while the old route still exists: ClearNavigation() cuts the stopping path from it,
	// and FindPathToPos() then starts the new route at the end of that path. ApplyGoal() clears
	// the path again under the same flag, by which time the stopping path is in its own list.
	if (flags & SETGOAL_CLEAR_STATE)
		ClearNavigation();
	// A task that itself moves the NPC must not be completed just because a route was found, nor
	// failed by the search. The flag turns off both signals in FindPath().
	if (npc->CurrentTaskMoves())
		flags |= SETGOAL_NO_TASK_SIGNAL;

	if (!ApplyGoal(goal, flags))
	{
		PrintGoal("Failed to pathfind to nav goal:\n", goal, false);
		if (flags & SETGOAL_DISCARD_ON_FAIL)
			ClearNavigation();
		return false;
	}
	PrintGoal("New goal set:\n", goal, true);
	if (goal.flags & GOALFLAG_FACE_DEST)
	{
		AI_NavDebugLine(npc, "   Yaw to dest\n");
		if (m_pMotor)
			m_pMotor->SetIdealYawToward(m_pPath->GoalPosition());
	}
	SimplifyPath(true, goal.maxInitialSimplificationDist);
	return true;
}

// Fills the path from the goal, searches, and stores the arrival data last. Type, target, offset
// and tolerance must be in place before FindPath(), which reads them from the path and not from
// the goal. Arrival activity, direction and speed target are written only after a route is found,
// so a failed goal does not set them.
bool CAI_Navigator::ApplyGoal(const AI_NavigationGoal_t &goal, unsigned int flags)
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_Path *path = m_pPath;
	if (flags & SETGOAL_CLEAR_STATE)
	{
		path->Clear();
	}
	else if (flags & SETGOAL_CLEAR_TARGET)
	{
		path->m_target = nullptr;
		path->m_vecTargetOffset = Vector(0.0f, 0.0f, 0.0f);
	}

	// An explicit activity wins. Otherwise the path keeps the one it has, and only a path without
	// one (-1) gets a default: running in combat, walking in other states.
	if (goal.activity != AIN_DEF_ACTIVITY)
		path->StoreMoveActivity(goal.activity);
	else if (path->m_activity == -1)
		path->StoreMoveActivity(npc->GetState() == NPC_STATE_COMBAT ? ACT_RUN : ACT_WALK);

	// The hull marker means one hull width, and an explicit value is taken as given. The default
	// marker keeps the path's own tolerance, or the NPC's default if that is 0. Values under 0.1
	// are reported but still used. Waypoints get half the hull width whatever the goal asks: a
	// hull 32 wide gives 16.
	const float hullWidth = AI_HullWidth(npc->GetHullType());
	float tolerance = path->m_goalTolerance;
	if (goal.tolerance == AIN_HULL_TOLERANCE)
		tolerance = hullWidth;
	else if (goal.tolerance != AIN_DEF_TOLERANCE)
		tolerance = goal.tolerance;
	else if (tolerance == 0.0f)
		tolerance = npc->DefaultGoalTolerance();
	if (tolerance < 0.1f)
		CAI_BaseNPC::PrintDebugLine(npc, "Suspicious navigation goal tolerance specified\n");
	path->m_goalTolerance = tolerance;
	path->m_waypointTolerance = hullWidth * 0.5f;

	path->StoreGoalType(GOALTYPE_NONE);
	path->StoreGoalType(goal.type);
	path->m_goalFlags = static_cast<int>(goal.flags);

	CBaseEntity *target = goal.pTarget;
	if (goal.type == GOALTYPE_TARGETENT)
	{
		target = npc->TargetEntity();
	}
	else if (goal.type == GOALTYPE_ENEMY)
	{
		target = npc->GetEnemy();
	}
	else
	{
		bool placed = false;
		if (!IsNoDest(goal.dest))
		{
			path->StoreGoalPosition(goal.dest);
			placed = true;
		}
		else if (goal.destNode != -1)
		{
			Vector nodePos;
			if (NodePosition(goal.destNode, &nodePos))
			{
				path->StoreGoalPosition(nodePos);
				placed = true;
			}
		}
		// A position goal that names no place (a cleared command goal, say)
		// goes nowhere: the place of an earlier goal, or the origin of a
		// cleared path, is not its place.
		if (!placed && IsPositionGoalType(goal.type))
			path->m_bGoalPosSet = false;
	}
	// For goals that follow an entity, dest is no place but an offset from that entity. Without
	// one, the path keeps the offset it had, unless one of the clearing flags reset it above.
	if ((goal.type == GOALTYPE_TARGETENT || goal.type == GOALTYPE_ENEMY) && !IsNoDest(goal.dest))
		path->m_vecTargetOffset = goal.dest;
	// Neither null nor the default-target marker overwrites the path's target. To be rid of an
	// earlier target the caller passes SETGOAL_CLEAR_TARGET or SETGOAL_CLEAR_STATE.
	if (IsRealTarget(target))
		path->m_target = target;

	path->ClearWaypoints();
	path->ResetLastNodeReached();
	if (!FindPath(!(flags & SETGOAL_NO_TASK_SIGNAL), false))
	{
		if (flags & SETGOAL_DISCARD_ON_FAIL)
			path->Clear();
		else
			path->StoreGoalType(GOALTYPE_NONE);
		return false;
	}

	// A valid activity takes precedence over a sequence; when neither is given, the path's arrival
	// data stays as it is.
	if (goal.arrivalActivity >= 1)
		path->StoreArrivalActivity(goal.arrivalActivity);
	else if (goal.arrivalSequence != -1)
		path->StoreArrivalSequence(goal.arrivalSequence);
	// An enemy moves, so the facing and speed at arrival are tied to the entity. Other goals fix
	// the direction now, as the straight line from the NPC to the goal.
	if (goal.type == GOALTYPE_ENEMY)
	{
		CBaseEntity *enemy = IsRealTarget(target) ? target : nullptr;
		path->StoreGoalDirectionTarget(enemy);
		path->StoreGoalSpeedTarget(enemy);
	}
	else
	{
		path->StoreGoalDirection(path->GoalPosition() - npc->CurrentAbsOrigin());
	}
	return true;
}

// Runs the search and decides what a failure means. With m_timePathRebuildMax at 0 a failure is
// announced at once. Otherwise the first one sets the memory bit and opens a retry window, and
// false then only means "not yet". With a maximum of 4 and a delay of 1, a failure at time 10
// blocks searches until 11; a call at 11 searches again, and the first call after 14 announces the
// failure without searching.
bool CAI_Navigator::FindPath(bool signalTaskStatus, bool dontIgnoreBadLinks)
{
	CAI_BaseNPC *npc = GetOuter();
	const float now = Now();
	bool repetition = false;
	if ((npc->m_afMemory & bits_MEMORY_PATH_FAILED) && m_timePathRebuildMax != 0.0f)
	{
		if (m_timePathRebuildFail < now)
		{
			if (signalTaskStatus)
				OnNavFailedWithTask(FAIL_NO_ROUTE, false);
			else
				OnNavFailed(false);
			return false;
		}
		if (m_timePathRebuildNext > now)
			return false;
		repetition = true;
	}

	bool found = FindPathForGoalType();
	// In scripted movement reaching the place matters more than remembered bad links, so a second
	// search ignores them. Callers turn this off with dontIgnoreBadLinks.
	if (!found && !dontIgnoreBadLinks && npc->InScriptedMovement())
	{
		if (CAI_Pathfinder *pathfinder = npc->GetPathfinder())
			pathfinder->SetIgnoreStaleLinks();
		found = FindPathForGoalType();
	}
	if (found)
	{
		npc->m_afMemory &= ~bits_MEMORY_PATH_FAILED;
		if (signalTaskStatus)
			CompleteTask(false);
		return true;
	}
	if (m_timePathRebuildMax == 0.0f)
	{
		if (signalTaskStatus)
			OnNavFailedWithTask(FAIL_NO_ROUTE, false);
		else
			OnNavFailed(false);
		return false;
	}
	// The deadline is set on the first failure only. If repeated failures moved it, the window
	// would never close. The time of the next try, by contrast, moves with each failed search.
	if (!repetition)
	{
		npc->m_afMemory |= bits_MEMORY_PATH_FAILED;
		m_timePathRebuildFail = now + m_timePathRebuildMax;
	}
	m_timePathRebuildNext = now + m_timePathRebuildDelay;
	return false;
}

// Turns the goal type into a concrete position and a route. The old waypoints go first, so on
// false the path is left without a route. A target entity that has since been removed reads as
// null through its handle and fails here.
bool CAI_Navigator::FindPathForGoalType()
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Finding new path\n");
	m_pPath->ClearWaypoints();
	m_pPath->ResetLastNodeReached();
	switch (GetGoalType())
	{
	case GOALTYPE_TARGETENT:
	{
		CBaseEntity *target = m_pPath->m_target.Get();
		if (!target)
			return false;
		m_pPath->StoreGoalPosition(target->CurrentAbsOrigin() + npc->ComputeFlyingOffset(target));
		return FindPathToPos();
	}
	case GOALTYPE_ENEMY:
	{
		CBaseEntity *target = m_pPath->m_target.Get();
		if (!target)
			return false;
		// The tolerance is only ever raised to the NPC's default, never lowered, so a wider one
		// set by the goal survives repeated searches.
		const float tolerance = npc->DefaultGoalTolerance();
		if (tolerance > m_pPath->m_goalTolerance)
			m_pPath->m_goalTolerance = tolerance;
		// The route leads to where the NPC last knew the enemy to be, not to where the enemy is. A
		// target-entity goal, in contrast, uses the entity's present origin.
		m_pPath->StoreGoalPosition(npc->EnemyLastKnownPosition() + npc->ComputeFlyingOffset(target));
		return FindPathToPos();
	}
	case GOALTYPE_PATHCORNER:
		return BuildPathCornerRoute(npc->m_hGoalEnt.Get());
	// Goes from node to node only and skips FindPathToPos(), so neither the stopping path nor the
	// corner cut applies. The goal position then becomes that of the last waypoint, since the
	// place asked for may lie away from its nearest node.
	case GOALTYPE_LOCATION_NEAREST_NODE:
	{
		CAI_Pathfinder *pathfinder = npc->GetPathfinder();
		if (!pathfinder || !m_pPath->m_bGoalPosSet)
			return false;
		const int source = pathfinder->NearestNodeToNPC();
		const int dest = pathfinder->NearestNodeToPoint(m_pPath->GoalPosition());
		if (source == -1 || dest == -1)
			return false;
		AI_Waypoint_t *route = pathfinder->SearchNodeGraph(source, dest);
		if (!route)
			return false;
		m_pPath->StoreWaypoints(route);
		m_pPath->StoreGoalFromLastWaypoint();
		return true;
	}
	case GOALTYPE_LOCATION:
	case GOALTYPE_FLANK:
	case GOALTYPE_COVER:
		return m_pPath->m_bGoalPosSet && FindPathToPos();
	default:
		return false;
	}
}

// Builds the route to the path's goal position, starting from the end of a fresh stopping path if
// there is one, so that an NPC in motion finishes its step before turning off. A stopping path is
// dropped when older than 0.11 seconds or after a failed navigation: one cut at 10.0 still serves
// at 10.05, but not at 10.2.
bool CAI_Navigator::FindPathToPos()
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_Pathfinder *pathfinder = npc->GetPathfinder();
	const float now = Now();
	if (!m_pClippedWaypoints->IsEmpty() && (now - m_flTimeClipped > 0.11f || m_bLastNavFailed))
		m_pClippedWaypoints->RemoveAll();

	const Vector start =
		m_pClippedWaypoints->IsEmpty() ? npc->CurrentAbsOrigin() : m_pClippedWaypoints->GetLast()->vecLocation;
	m_bLastNavFailed = false;
	m_pPath->ClearWaypoints();
	m_pPath->ResetLastNodeReached();
	if (!pathfinder)
		return false;
	AI_Waypoint_t *route = pathfinder->BuildRoute(start, m_pPath->GoalPosition(), m_pPath->m_target.Get(),
		GoalTolerance(), m_navType, m_bLocalSucceedOnWithinTolerance);
	if (!route)
		return false;
	m_pPath->StoreWaypoints(route);
	if (!m_pClippedWaypoints->IsEmpty())
	{
		// The waypoints change owner here. The first one is fetched before Set(nullptr) detaches
		// the chain; after that the path alone holds it. Left in both, the chain would be freed by
		// either. The list is touched only once a route exists, so a failed search keeps the
		// stopping path.
		AI_Waypoint_t *clipped = m_pClippedWaypoints->GetFirst();
		m_pClippedWaypoints->Set(nullptr);
		clipped->ModifyFlags(WPFLAG_KEEP, true);
		m_pPath->PrependWaypoints(clipped);
	}

	// Corner cut: when the NPC already stands on the first segment, its first
	// waypoint is passed.
	AI_Waypoint_t *first = m_pPath->GetCurWaypoint();
	AI_Waypoint_t *next = first ? first->GetNext() : nullptr;
	if (next && first->NavType() == next->NavType() && !(first->Flags() & WPFLAGS_NO_SIMPLIFY) &&
		first->NavType() == m_navType && MayCutCorner(first))
	{
		const Vector segment = next->vecLocation - first->vecLocation;
		const float lengthSqr = DotProduct(segment, segment);
		// Projects the start onto the first segment and clamps to its ends. With waypoints at (0,
		// 0) and (100, 0) and a start at (20, 5), t is 0.2 and the closest point (20, 0). That is
		// past the first waypoint and 5 units away, so a hull 32 wide (half: 16) skips it. A start
		// behind the waypoint, or a segment of no length, gives t = 0 and keeps it.
		float t = lengthSqr > 0.0f ? DotProduct(start - first->vecLocation, segment) / lengthSqr : 0.0f;
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		const Vector closest = first->vecLocation + segment * t;
		const float halfWidth = 0.5f * AI_HullWidth(npc->GetHullType());
		if ((closest - first->vecLocation).Length() > 0.1f && (start - closest).Length() < halfWidth)
			m_pPath->Advance();
	}
	return true;
}

CBaseEntity *CAI_Navigator::NextPathCorner(CBaseEntity *corner)
{
	if (!corner)
		return nullptr;
	if (CBaseEntity *next = corner->FindMyTarget())
		return next;
	// A hint chain goes on through the hint of its target node.
	CAI_Hint *hint = dynamic_cast<CAI_Hint *>(corner);
	if (!hint || hint->TargetNodeId() == -1 || !m_pNetwork)
		return nullptr;
	CAI_GraphNode *node = m_pNetwork->GetNode(hint->TargetNodeId(), false);
	return node ? node->GetHint() : nullptr;
}

// Leads to a corner and, where known, on to the next, so the NPC need not stop in between. In
// direct mode straight waypoints are laid without a search. Otherwise a route is searched to the
// corner and one straight leg is added to it. The corner's speed, if not 0, becomes the NPC's.
bool CAI_Navigator::BuildPathCornerRoute(CBaseEntity *corner)
{
	if (!corner)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	CBaseEntity *nextCorner = NextPathCorner(corner);
	if ((m_pPath->m_goalFlags & GOALFLAG_DIRECT_PATHCORNERS) || m_bNoPathcornerPathfinds)
	{
		if (corner->m_flSpeed != 0.0f)
			npc->m_flSpeed = corner->m_flSpeed;
		AI_Waypoint_t *route = AI_Waypoint_t::New(corner->CurrentAbsOrigin(), 0.0f, m_navType, WPFLAG_PATHCORNER, -1);
		if (!route)
			return false;
		route->hPathCorner = corner;
		if (nextCorner)
		{
			AI_Waypoint_t *second =
				AI_Waypoint_t::New(nextCorner->CurrentAbsOrigin(), 0.0f, m_navType, WPFLAG_PATHCORNER, -1);
			if (!second)
			{
				// Nothing owns the first waypoint until StoreWaypoints(), so it must be freed
				// here.
				DeleteWaypointsFrom(route);
				return false;
			}
			second->hPathCorner = nextCorner;
			LinkWaypointAfter(route, second);
		}
		m_pPath->StoreWaypoints(route, true);
		return true;
	}

	m_pPath->StoreGoalPosition(corner->CurrentAbsOrigin() + npc->ComputeFlyingOffset(corner));
	const float tolerance = npc->DefaultGoalTolerance();
	if (tolerance > m_pPath->m_goalTolerance)
		m_pPath->m_goalTolerance = tolerance;
	if (!FindPathToPos())
		return false;
	if (corner->m_flSpeed != 0.0f)
		npc->m_flSpeed = corner->m_flSpeed;
	AI_Waypoint_t *last = m_pPath->GetGoalWaypoint();
	last->ModifyFlags(WPFLAG_PATHCORNER, true);
	last->hPathCorner = corner;
	if (nextCorner)
	{
		const Vector position = nextCorner->CurrentAbsOrigin() + npc->ComputeFlyingOffset(nextCorner);
		AI_Waypoint_t *extra =
			AI_Waypoint_t::New(position, 0.0f, m_navType, WPFLAG_PATHCORNER | WPFLAG_GOAL, -1);
		if (extra)
		{
			// Only one waypoint may be the goal, so the flag moves from the corner to the added
			// leg, and the goal position moves with it. If the extra waypoint cannot be made, the
			// route still ends correctly at the corner.
			last->ModifyFlags(WPFLAG_GOAL, false);
			extra->hPathCorner = nextCorner;
			LinkWaypointAfter(last, extra);
			m_pPath->m_goalPos = position;
		}
	}
	return true;
}

// Changes the target and offset but not the goal type. The new target therefore matters only if
// the path already has a goal of a type that reads it.
bool CAI_Navigator::SetGoalTarget(CBaseEntity *target, const Vector &offset)
{
	CAI_BaseNPC *npc = GetOuter();
	OnNewGoal();
	m_pPath->m_vecTargetOffset = offset;
	m_pPath->m_target = target;
	m_pPath->ClearWaypoints();
	m_pPath->ResetLastNodeReached();
	return FindPath(!npc->CurrentTaskMoves(), false);
}

bool CAI_Navigator::UpdateGoalPos(const Vector &position)
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Updating goal pos\n");
	// A jump in progress cannot be steered elsewhere, so the update is refused and the old goal
	// stays.
	if (m_navType == NAVTYPE_JUMP)
	{
		DevMsg("Updating goal pos while jumping!\n");
		return false;
	}
	m_pPath->StoreGoalPosition(position);
	return FindPath(!npc->CurrentTaskMoves(), false);
}

bool CAI_Navigator::RefindPathToGoal(bool signalTaskStatus, bool dontIgnoreBadLinks)
{
	return FindPath(signalTaskStatus, dontIgnoreBadLinks);
}

// Lays a single waypoint straight to the position, with no search and no test of the way. The
// caller vouches that it can be walked. No task is signalled either, since FindPath() is not
// involved.
bool CAI_Navigator::SetDirectGoal(const Vector &position, Navigation_t navType)
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Set direct goal\n");
	OnNewGoal();
	ClearNavigation();
	m_pPath->StoreGoalType(GOALTYPE_LOCATION);
	AI_Waypoint_t *route = AI_Waypoint_t::New(position, 0.0f, navType, WPFLAG_GOAL, -1);
	if (!route)
		return false;
	m_pPath->StoreWaypoints(route);
	m_pPath->m_goalTolerance = npc->DefaultGoalTolerance();
	m_pPath->StoreGoalPosition(position);
	return true;
}

// Probes how far the NPC gets along a direction, which must have unit length because it is scaled
// by the distance. With slide, what is left of the distance is spent along the obstacle. For 200
// units blocked with 80 left, reached is 120; if the slide is blocked with 30 left, 50 more make
// 170. That passes a minimum of 150, and the slide's end is the result. *result is written only on
// success.
bool CAI_Navigator::FindVectorGoal(Vector *result, const Vector &direction, float distance, float minDistance,
	bool slide)
{
	CAI_BaseNPC *npc = GetOuter();
	const Vector origin = npc->CurrentAbsOrigin();
	AI_MoveTrace_t trace;
	if (!m_pMoveProbe->TestMove(m_navType, origin, origin + direction * distance, MASK_NPCSOLID, nullptr, 100.0f, 0,
			&trace))
	{
		float reached = distance - trace.flDistObstructed;
		Vector normal = trace.vHitNormal;
		if (m_navType == NAVTYPE_GROUND)
			normal.z = 0.0f;
		if (slide && (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f))
		{
			// Removes the part of the direction that points into the obstacle, leaving the part
			// along its surface. On the ground the normal was flattened first, so a slope does not
			// tilt the slide up or down.
			Vector along = direction - normal * DotProduct(direction, normal);
			VectorNormalize(along);
			const float left = distance - reached;
			const Vector from = trace.vEndPosition;
			AI_MoveTrace_t slideTrace;
			m_pMoveProbe->TestMove(m_navType, from, from + along * left, MASK_NPCSOLID, nullptr, 100.0f, 0,
				&slideTrace);
			reached += left - slideTrace.flDistObstructed;
			trace = slideTrace;
		}
		if (minDistance + 0.01f > reached)
			return false;
	}
	*result = trace.vEndPosition;
	return true;
}

bool CAI_Navigator::SetVectorGoal(const Vector &direction, float distance, float minDistance, bool slide)
{
	AI_NavDebugLine(GetOuter(), "Set vector goal\n");
	Vector position;
	if (!FindVectorGoal(&position, direction, distance, minDistance, slide))
		return false;
	return SetGoal(AI_NavigationGoal_t(position), 0);
}

bool CAI_Navigator::SetVectorGoalFromTarget(const Vector &position, float minDistance, bool slide)
{
	Vector direction;
	const float distance = MoveDirectionByNavType(m_navType, GetOuter()->CurrentAbsOrigin(), position, &direction);
	return SetVectorGoal(direction, distance, minDistance, slide);
}

// Takes its route from the node graph directly, past FindPath(), so there is no retry window and
// no task signal. The false returns come before the path is touched and leave its goal and route
// as they were.
bool CAI_Navigator::SetRandomGoal(const Vector &from, float minPathLength, const Vector &heading)
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Set random goal\n");
	OnNewGoal();
	CAI_Pathfinder *pathfinder = npc->GetPathfinder();
	if (!pathfinder || !m_pNetwork || m_pNetwork->NumNodes() == 0)
		return false;
	const int node = pathfinder->NearestNodeToPoint(from);
	if (node == -1)
		return false;
	AI_Waypoint_t *route = pathfinder->WanderNodeRoute(node, minPathLength, heading);
	if (!route)
		return false;
	m_pPath->StoreGoalType(GOALTYPE_LOCATION);
	m_pPath->StoreWaypoints(route);
	m_pPath->StoreGoalFromLastWaypoint();
	m_pPath->m_goalTolerance = npc->DefaultGoalTolerance();
	SimplifyPath(true, -1.0f);
	return true;
}

bool CAI_Navigator::SetRandomGoal(float minPathLength, const Vector &heading)
{
	return SetRandomGoal(GetOuter()->CurrentAbsOrigin(), minPathLength, heading);
}

// Tries five random headings, each of which must get at least minDistance far in a straight line.
// A yaw of 90 degrees becomes the direction (0, 1, 0). If none works, a walk over the node graph
// takes its place, so an NPC in a cramped spot can still wander off.
bool CAI_Navigator::SetWanderGoal(float minDistance, float maxDistance)
{
	for (int attempt = 0; attempt < 5; ++attempt)
	{
		const float distance = RandomFloat(minDistance, maxDistance);
		const float yaw = RandomFloat(0.0f, 359.99f) * static_cast<float>(M_PI) / 180.0f;
		const Vector direction(std::cos(yaw), std::sin(yaw), 0.0f);
		if (SetVectorGoal(direction, distance, minDistance, false))
			return true;
	}
	return SetRandomGoal(GetOuter()->CurrentAbsOrigin(), 1.0f, Vector(0.0f, 0.0f, 0.0f));
}

bool CAI_Navigator::SetRadialGoal(const Vector &destination, const Vector &center, float radius, float arc,
	float stepDist, bool clockwise, bool fly)
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Set radial goal\n");
	OnNewGoal();
	m_pPath->StoreGoalType(GOALTYPE_LOCATION);
	CAI_Pathfinder *pathfinder = npc->GetPathfinder();
	AI_Waypoint_t *route = pathfinder ? pathfinder->BuildRadialRoute(npc->CurrentAbsOrigin(), center, destination,
											radius, arc, stepDist, clockwise, GoalTolerance(), fly)
									  : nullptr;
	if (route)
		m_pPath->StoreWaypoints(route, true);
	m_pPath->m_goalTolerance = npc->DefaultGoalTolerance();
	// A missing pathfinder and a failed build both leave the path's waypoints alone; the answer is
	// simply whether the path holds a route.
	return HasActiveRoute();
}

// ---------------------------------------------------------------------------
// Clearing and notices.

bool CAI_Navigator::ClearGoal()
{
	AI_NavDebugLine(GetOuter(), "CAI_Navigator::ClearGoal()\n");
	ClearNavigation();
	OnNewGoal();
	return true;
}

// Everything taken from the old route comes before the path is cleared: the stopping path, the two
// activities that UseStoppingPath() restores, and the release of the held nodes. Zeroing the
// rebuild times also closes the retry window, so the next failed search is announced at once
// unless a new window is set.
void CAI_Navigator::ClearNavigation()
{
	CAI_BaseNPC *npc = GetOuter();
	OnClearNavigation();
	m_timePathRebuildMax = m_timePathRebuildDelay = m_timePathRebuildFail = m_timePathRebuildNext = 0.0f;
	npc->m_afMemory &= ~bits_MEMORY_PATH_FAILED;
	if (HasActiveRoute())
	{
		ComputeStoppingPath();
		m_PreviousMoveActivity = m_pPath->m_activity;
		m_PreviousArrivalActivity = m_pPath->m_arrivalActivity;
		// The NPC gives up the nodes it was holding.
		if (CAI_Pathfinder *pathfinder = npc->GetPathfinder())
			pathfinder->UnlockRouteNodes(m_pPath->GetCurWaypoint());
	}
	m_pPath->Clear();
}

// Returns the per-move state to "nothing under way". FLT_MAX in the failed-steer fields means that
// no steering failure is being timed, and -1 in the time fields means never. The path and the
// stopping list are not touched, so this can run both before a goal is set and after one ends.
void CAI_Navigator::ResetCalculations()
{
	m_hPeerWaitingOn = nullptr;
	m_PeerWaitMoveTimer.Reset();
	m_PeerWaitClearTimer.Reset();
	m_NextSidestepTimer.Reset();
	m_hBigStepGroundEnt = nullptr;
	m_bCalledStartMove = false;
	m_vPosBeginFailedSteer = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	m_timeBeginFailedSteer = FLT_MAX;
	m_flLastSuccessfulSimplifyTime = -1.0f;
	if (m_pLocalNavigator)
		m_pLocalNavigator->ResetObstacleState();
	if (m_pMotor)
		m_pMotor->ResetMovement();
	m_nNavFailCounter = 0;
	m_flLastNavFailTime = -1.0f;
}

void CAI_Navigator::OnNewGoal()
{
	AI_NavDebugLine(GetOuter(), "New Goal\n");
	ResetCalculations();
	m_fNavComplete = true;
}

void CAI_Navigator::OnNavComplete()
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Nav complete\n");
	ResetCalculations();
	npc->OnMovementComplete();
	m_fNavComplete = true;
}

// The NPC is told only of failures while moving, not of failed searches. m_bLastNavFailed makes
// the next FindPathToPos() drop the stopping path and start from where the NPC really stands.
bool CAI_Navigator::OnNavFailed(bool movementFailure)
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Nav failed\n");
	if (movementFailure)
		npc->OnNavigationFailed();
	ResetCalculations();
	m_fNavComplete = true;
	m_bLastNavFailed = true;
	return true;
}

// An NPC that may leave its scripted movement fails in the normal way: it stops, and its task
// fails. Otherwise the task stays alive and the NPC is forced through. First a physics solver is
// tried against the last blocker, but not for the world (index 0), a player or a track train. If
// none was made, the NPC is teleported along its route. The counter returns to 0 as soon as either
// works, and otherwise keeps growing.
void CAI_Navigator::OnNavFailedWithTask(int failureCode, bool movementFailure)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->MayLeaveScriptedMovement(movementFailure))
	{
		OnNavFailed(movementFailure);
		npc->SetActivity(npc->StoppedActivity());
		TaskFail(failureCode);
		return;
	}
	++m_nNavFailCounter;
	m_flLastNavFailTime = Now();
	if (npc->ShouldBruteForceFailedNav())
	{
		m_timeBeginFailedSteer = FLT_MAX;
		CBaseEntity *blocker = m_hLastBlockingEnt.Get();
		if (blocker && blocker->EntityIndex() != 0 && !blocker->IsPlayerClass() &&
			!blocker->ClassnameMatches("func_tracktrain") && CreateNpcPhysicsSolver(npc, blocker, true, 10.0f))
			m_nNavFailCounter = 0;
	}
	if (m_nNavFailCounter > 0 && TeleportAlongPath())
		m_nNavFailCounter = 0;
}

bool CAI_Navigator::TeleportAlongPath()
{
	CAI_BaseNPC *npc = GetOuter();
	while (HasActiveRoute())
	{
		// Position and goal status must be read before AdvancePath(), which changes the current
		// waypoint.
		const Vector position = m_pPath->CurrentWaypointPos();
		const bool atGoal = m_pPath->CurrentWaypointIsGoal();
		AdvancePath();
		Vector floor;
		// The spot is searched from one step above the waypoint to 64 units below it, and must
		// both hold the hull and be fit to stand on. Since the waypoint has already been passed,
		// the NPC carries on with the next one after the teleport. Waypoints that do not qualify
		// are used up, and a goal that does not qualify ends the attempt.
		if (m_pMoveProbe->FindFloorBelow(position, MASK_NPCSOLID, npc->MaxStepUp(), -64.0f, &floor) &&
			CanFitAtPosition(floor, MASK_NPCSOLID, 0) && m_pMoveProbe->IsStandPositionValid(floor, MASK_NPCSOLID))
		{
			npc->TeleportTo(&floor, nullptr, nullptr);
			npc->AssignGroundEntity(nullptr);
			npc->SetAbsoluteOrigin(floor);
			return true;
		}
		if (atGoal)
			return false;
	}
	return false;
}

void CAI_Navigator::OnScheduleChange()
{
	AI_NavDebugLine(GetOuter(), "Schedule change\n");
}

// ---------------------------------------------------------------------------
// Fit tests.

bool CAI_Navigator::CanFitAtPosition(const Vector &pos, unsigned int mask, int collisionGroup)
{
	CAI_BaseNPC *npc = GetOuter();
	CTraceFilterNav filter(npc, false, npc, collisionGroup);
	CTraceResult trace;
	// The sweep of 0.01 units only gives the trace a length. What counts is whether the hull
	// starts inside something solid, not whether it hits anything on the way.
	UTIL_TraceHullFilter(pos, pos + Vector(0.0f, 0.0f, 0.01f), AI_HullMins(npc->GetHullType()),
		AI_HullMaxs(npc->GetHullType()), mask, &filter, &trace);
	return !trace.m_bStartSolid;
}

bool CAI_Navigator::CanFitAtNode(int nodeId, unsigned int mask)
{
	if (!m_pNetwork)
	{
		DevMsg("CanFitAtNode() called with no network!\n");
		return false;
	}
	CAI_GraphNode *node = m_pNetwork->GetNode(nodeId);
	if (!node)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	const Vector pos = node->PositionForHull(npc->GetHullType());
	// Ground nodes, and the bottoms and exits of climbs, are places where the NPC stands, so they
	// need a floor. Climb nodes in between hang on the wall and need only room for the hull.
	const bool mustStand = node->GetType() == NODE_GROUND ||
		(node->GetType() == NODE_CLIMB && (node->m_eNodeInfo & (bits_NODE_CLIMB_BOTTOM | bits_NODE_CLIMB_EXIT)));
	if (mustStand && !npc->GetMoveProbe()->IsStandPositionValid(pos, mask))
		return false;
	if (CanFitAtPosition(pos, mask))
		return true;
	// Second try, one step higher: a node whose position sinks slightly into uneven ground is
	// still usable, since the NPC can step that far up.
	return CanFitAtPosition(pos + Vector(0.0f, 0.0f, npc->MaxStepUp()), mask);
}

// ---------------------------------------------------------------------------
// The stopping path.

void CAI_Navigator::ComputeStoppingPath()
{
	m_flTimeClipped = -1.0f;
	m_pClippedWaypoints->RemoveAll();
	const Navigation_t type = m_pPath->CurrentWaypointNavType();
	if (HasActiveRoute() && (type == NAVTYPE_CLIMB || type == NAVTYPE_JUMP || ai_use_clipped_paths.GetInt() != 0))
	{
		if (BuildStoppingPath(m_pClippedWaypoints))
			m_flTimeClipped = Now();
	}
}

// Copies the start of the route, as far as the NPC needs to come to a stop, into the list, without
// changing the route itself. Returns false, with the list empty, when there is no route, when a
// walking NPC needs 0.1 units or less, or when no waypoint could be added.
bool CAI_Navigator::BuildStoppingPath(CAI_WaypointList *list)
{
	list->RemoveAll();
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	const Vector origin = npc->CurrentAbsOrigin();
	const Navigation_t startType = current->NavType();
	const bool climbOrJump = startType == NAVTYPE_CLIMB || startType == NAVTYPE_JUMP;
	float distance = m_pMotor ? m_pMotor->MinStoppingDistance(0.0f) : 0.0f;
	if (climbOrJump)
	{
		// A climb or jump cannot be broken off midway, so the distance must cover all of it, plus
		// two hull widths to get clear of its end. With 30 units to the waypoint, 40 more to the
		// next climb waypoint and a hull 32 wide, that is 30 + 40 + 64 = 134. The motor's stopping
		// distance is used if it is longer.
		float needed = MoveDistanceByNavType(startType, origin, current->vecLocation);
		if (startType == NAVTYPE_CLIMB && current->GetNext() && current->GetNext()->NavType() == NAVTYPE_CLIMB)
			needed += MoveDistanceByNavType(NAVTYPE_CLIMB, current->vecLocation, current->GetNext()->vecLocation);
		needed += 2.0f * AI_HullWidth(npc->GetHullType());
		if (needed > distance)
			distance = needed;
	}
	else if (distance <= 0.1f)
	{
		return false;
	}
	if (distance <= 0.01f)
		return false;

	AI_Waypoint_t *head = nullptr;
	AI_Waypoint_t *tail = nullptr;
	auto append = [&](AI_Waypoint_t *waypoint) {
		if (!waypoint)
			return;
		if (tail)
			LinkWaypointAfter(tail, waypoint);
		else
			head = waypoint;
		tail = waypoint;
	};
	Vector position = origin;
	// Whether the walk is still inside the climb or jump it started in.
	bool inStartedMove = climbOrJump;
	for (AI_Waypoint_t *w = current; w && distance > 0.01f; w = w->GetNext())
	{
		const Navigation_t type = w->NavType();
		// The stopping path must not begin a new climb or jump. For a route of climb, climb, walk,
		// climb it takes the first three, distance permitting, and ends before the last.
		if (w != current && (type == NAVTYPE_CLIMB || type == NAVTYPE_JUMP))
		{
			// A climb goes on through consecutive climb waypoints; a jump
			// covers only its own waypoint.
			if (!(inStartedMove && startType == NAVTYPE_CLIMB && type == NAVTYPE_CLIMB))
				break;
		}
		if (type != startType || startType == NAVTYPE_JUMP)
			inStartedMove = false;
		const float segment = MoveDistanceByNavType(type, position, w->vecLocation);
		// Whole segments are copied and the last one is cut. With 50 units to go and waypoints 30
		// and 80 units along, the first is copied, 20 units remain, and a new waypoint is set 20
		// units into the second segment.
		if (segment <= distance + 0.01f)
		{
			AI_Waypoint_t *copy = AI_Waypoint_t::NewCopy(*w);
			if (copy)
			{
				// The copy is a mere point on the way: it must not count as a node held, a path
				// corner reached or the goal itself.
				copy->ModifyFlags(WPFLAG_PATHCORNER | WPFLAG_NODE | WPFLAG_GOAL, false);
				copy->hPathCorner = nullptr;
				copy->iNodeID = -1;
			}
			append(copy);
			position = w->vecLocation;
			distance -= segment;
		}
		else
		{
			Vector direction = w->vecLocation - position;
			if (type == NAVTYPE_GROUND)
				direction.z = 0.0f;
			VectorNormalize(direction);
			Vector end = position + direction * distance;
			if (type == NAVTYPE_GROUND)
				end.z = position.z;
			AI_MoveTrace_t trace;
			// The shortened end is a new point that no search has checked, so it is probed first.
			// If the probe fails, the path ends at the last full copy, or stays empty if there is
			// none.
			if (m_pMoveProbe->TestMove(type, position, end, MASK_NPCSOLID, nullptr, 100.0f, AITM_END_AS_GIVEN, &trace))
				append(AI_Waypoint_t::New(trace.vEndPosition, w->flYaw, type, WPFLAG_GOAL, -1));
			distance = 0.0f;
		}
	}
	list->Set(head);
	return head != nullptr;
}

// Makes the stopping path the NPC's route, so that it comes to rest instead of halting on the
// spot. It is cut now if ClearNavigation() left none. A movement activity must be known, from the
// path or from before it was cleared; without one the NPC could not be animated along it, and the
// list is discarded.
bool CAI_Navigator::UseStoppingPath()
{
	CAI_BaseNPC *npc = GetOuter();
	if (m_pClippedWaypoints->IsEmpty())
		ComputeStoppingPath();
	if (m_pClippedWaypoints->IsEmpty())
		return false;
	if (m_PreviousMoveActivity > 0 || m_pPath->m_activity > 0)
	{
		const Navigation_t first = m_pClippedWaypoints->GetFirst()->NavType();
		// A task that only wants the NPC to stop does not get a climb or jump as its way of
		// stopping.
		if ((first == NAVTYPE_CLIMB || first == NAVTYPE_JUMP) && npc->CurrentTaskId() == TASK_STOP_MOVING)
		{
			m_pClippedWaypoints->RemoveAll();
			return false;
		}
		const int moveActivity = m_PreviousMoveActivity;
		const int arrivalActivity = m_PreviousArrivalActivity;
		// The path's old waypoints go before the new chain comes in, and the list lets go of the
		// chain before the path takes it, as in FindPathToPos(), so that it has a single owner.
		m_pPath->ClearWaypoints();
		AI_Waypoint_t *route = m_pClippedWaypoints->GetFirst();
		m_pClippedWaypoints->Set(nullptr);
		m_pPath->StoreWaypoints(route, true);
		m_pPath->StoreGoalType(GOALTYPE_NONE);
		m_pPath->StoreGoalType(GOALTYPE_LOCATION);
		m_pPath->m_goalTolerance = 6.0f;
		// 0 means no activity was saved, in which case the path keeps its own.
		if (moveActivity != 0)
			m_pPath->StoreMoveActivity(moveActivity);
		if (arrivalActivity != 0)
			m_pPath->StoreArrivalActivity(arrivalActivity);
		return true;
	}
	m_pClippedWaypoints->RemoveAll();
	DevWarning("%s has a stopping path and no valid. Movement activity: %s (prev %s)\n",
		CBaseEntity::GetDebugLabel(npc), ActivityText(m_pPath->m_activity), ActivityText(m_PreviousMoveActivity));
	return false;
}

// A walking NPC can stop or turn anywhere, so its stopping path may be dropped. One that begins
// with a climb or jump is kept, since that move has to be carried to its end.
void CAI_Navigator::DiscardWalkingStoppingPath()
{
	if (m_pClippedWaypoints->IsEmpty())
		return;
	const Navigation_t first = m_pClippedWaypoints->GetFirst()->NavType();
	if (first != NAVTYPE_CLIMB && first != NAVTYPE_JUMP)
		m_pClippedWaypoints->RemoveAll();
}
