// Route simplification: while the NPC walks or flies, the navigator looks a
// little way along its route for a point it can reach in a straight line and
// replaces the waypoints before that point with one waypoint there; a node
// the NPC has already walked well past is replaced by a short local route.
// The work is rate-limited and spends a few move tests at most per attempt.
#include <cmath>

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "tier1/mathlib.h"

namespace
{
// Last value in each set caps the move tests of one scan: four for the forward scan, one for the
// quick scan, which is cheap enough to run between the timed attempts.
constexpr CAI_Navigator::SimplifyScan_t kForwardScan = {384.0f, 144.0f, 36.0f, 4};
constexpr CAI_Navigator::SimplifyScan_t kQuickScan = {143.9f, 144.0f, 6.0f, 1};

// Height is dropped so that directions and projections are measured in the ground plane.
Vector Flat(const Vector &v)
{
	return Vector(v.x, v.y, 0.0f);
}

// Advances the route until the waypoint is current (stopping should the
// route end first).
void AdvanceTo(CAI_Path *path, const AI_Waypoint_t *waypoint)
{
	while (path->GetCurWaypoint() && path->GetCurWaypoint() != waypoint)
	{
		const AI_Waypoint_t *before = path->GetCurWaypoint();
		path->Advance();
		// An Advance that leaves the same waypoint current would otherwise loop here for ever.
		if (path->GetCurWaypoint() == before)
			return;
	}
}

// Asks for a following waypoint with the same kind of travel, so the last waypoint and one where
// walking turns into a jump or climb are still reached as planned. Null gives false.
bool Simplifiable(const AI_Waypoint_t *waypoint)
{
	return waypoint && waypoint->GetNext() && waypoint->GetNext()->NavType() == waypoint->NavType() &&
		!(waypoint->Flags() & WPFLAGS_NO_SIMPLIFY);
}
} // namespace

// Returns true only if the route was changed. A full attempt waits for m_flNextSimplifyTime, and
// the quick scan may also run in between.
bool CAI_Navigator::SimplifyPath(bool firstForPath, float maxDist)
{
	if (m_navType != NAVTYPE_GROUND && m_navType != NAVTYPE_FLY)
		return false;
	if (!Simplifiable(m_pPath->GetCurWaypoint()))
		return false;
	CAI_BaseNPC *npc = GetOuter();
	const bool inView = npc->HasConditionBit(COND_IN_PVS);
	bool due = m_flNextSimplifyTime <= Now();
	// A new path in view does not wait for the timer; out of view it does.
	if (firstForPath && !due)
		due = inView;
	// Read by IsPointAhead, so it has to be set before any of the scans below.
	m_bForcedSimplify = firstForPath;

	bool simplified = false;
	if (due)
	{
		// The wait is 0.5 s in view and 1 s out of it, doubled for a move efficiency of 1 or more,
		// so 2 s at the longest.
		float wait = inView ? 0.5f : 1.0f;
		if (npc->m_MoveEfficiency >= 1)
			wait *= 2.0f;
		// Set before the attempt, so a failed one also uses up its turn.
		m_flNextSimplifyTime = Now() + wait;
		// The first success ends the chain. Each way edits the waypoint list, so the next one must
		// not run on top of it.
		simplified = SkipAheadOnRoute(maxDist) || CutBackToSegment() || ScanRouteForShortcut(kQuickScan);
	}
	else if (!firstForPath && inView && npc->m_MoveEfficiency == 0)
	{
		// Leaves the timer alone, so the next full attempt is not put off.
		simplified = ScanRouteForShortcut(kQuickScan);
	}
	if (!simplified)
		return false;
	m_flLastSuccessfulSimplifyTime = Now();
	AI_NavDebugLine(npc, "Simplified path\n");
	return true;
}

bool CAI_Navigator::SkipAheadOnRoute(float maxDist)
{
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current || !current->GetNext())
		return false;
	SimplifyScan_t params = kForwardScan;
	// Scan distance and step grow by the same ratio as the radius: twice the radius gives twice
	// the distance in steps twice as long, for about the same number of steps. The test budget
	// does not grow.
	if (maxDist > params.radius)
	{
		const float ratio = maxDist / params.radius;
		params.radius = maxDist;
		params.scanDist *= ratio;
		params.increment *= ratio;
	}
	if (ScanRouteForShortcut(params))
		return true;

	// The scan may have used up its tests on farther points, so the next waypoint itself gets one
	// more try, dropping only the current one.
	AI_Waypoint_t *next = current->GetNext();
	const Vector origin = GetOuter()->CurrentAbsOrigin();
	if (IsPointAhead(next->vecLocation) &&
		MoveDistanceByNavType(m_navType, origin, next->vecLocation) < params.scanDist &&
		TestShortcut((current->Flags() & WPFLAG_DETOUR) != 0, next->vecLocation))
	{
		UnlinkAndFreeWaypoint(current);
		m_pPath->StoreWaypoints(next);
		return true;
	}
	return false;
}

bool CAI_Navigator::ScanRouteForShortcut(const SimplifyScan_t &params)
{
	// What the NPC still has to walk to the current waypoint counts against the scan distance. The
	// scan starts at that waypoint with skipTest set, since a shortcut to it would save nothing.
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	const float reached =
		current ? MoveDistanceByNavType(m_navType, GetOuter()->CurrentAbsOrigin(), current->vecLocation) : 0.0f;
	if (!current || params.scanDist - reached < 0.1f)
		return false;
	int tests = 0;
	return ScanRouteStep(params, current, current->vecLocation, params.scanDist - reached, true, false, &tests);
}

// Walks the route by recursion: point lies on the leg that starts at waypoint, left is the scan
// distance remaining, and testCount is shared by all the steps.
bool CAI_Navigator::ScanRouteStep(const SimplifyScan_t &params, AI_Waypoint_t *waypoint, const Vector &point,
	float left, bool skipTest, bool passedDetour, int *testCount)
{
	// Passed down by value, so it marks this point and those beyond it, not the nearer ones tested
	// later.
	if (waypoint->Flags() & WPFLAG_DETOUR)
		passedDetour = true;
	AI_Waypoint_t *next = waypoint->GetNext();
	if (left > 0.0f && next && next->NavType() == waypoint->NavType() && !(waypoint->Flags() & WPFLAGS_NO_SIMPLIFY))
	{
		// Out to the end of the scan first; the candidates are tested on the
		// way back, farthest first.
		const float toNext = MoveDistanceByNavType(m_navType, point, next->vecLocation);
		AI_Waypoint_t *nextOwner;
		Vector candidate;
		float nextLeft;
		// With an increment of 36 and the next waypoint 100 away, the candidates lie at 36, 72 and
		// 100. The tenth of slack avoids a tiny last step: a waypoint 39 away is taken directly.
		if (toNext < params.increment * 1.1f)
		{
			nextOwner = next;
			candidate = next->vecLocation;
			nextLeft = left - toNext;
		}
		else
		{
			Vector along = next->vecLocation - waypoint->vecLocation;
			VectorNormalize(along);
			nextOwner = waypoint;
			candidate = point + along * params.increment;
			nextLeft = left - params.increment;
		}
		// A candidate beyond the radius is not tested, but the scan goes on past it because the
		// route may bend back towards the NPC.
		const float fromNpc = MoveDistanceByNavType(m_navType, GetOuter()->CurrentAbsOrigin(), candidate);
		// Success must unwind at once: the route has been edited and the waypoints held by these
		// steps may be gone.
		if (ScanRouteStep(params, nextOwner, candidate, nextLeft, fromNpc > params.radius + 0.1f, passedDetour,
				testCount))
			return true;
	}
	if (skipTest || *testCount >= params.maxTests || !IsPointAhead(point))
		return false;
	// Counted whether or not the test succeeds; points turned down above cost nothing.
	++*testCount;
	if (!TestShortcut(passedDetour, point))
		return false;
	InsertShortcutWaypoint(waypoint, point);
	return true;
}

bool CAI_Navigator::IsPointAhead(const Vector &point)
{
	if (m_bForcedSimplify)
		return true;
	const Vector origin = GetOuter()->CurrentAbsOrigin();
	Vector toPoint = Flat(point - origin);
	Vector toWaypoint = Flat(m_pPath->CurrentWaypointPos() - origin);
	VectorNormalize(toPoint);
	VectorNormalize(toWaypoint);
	// 0.766 is the cosine of about 40 degrees. A point 30 degrees off the line to the current
	// waypoint (0.866) passes, one 45 degrees off (0.707) does not.
	return DotProduct(toPoint, toWaypoint) > 0.766f;
}

bool CAI_Navigator::TestShortcut(bool passedDetour, const Vector &point)
{
	// Transient obstacles are ignored unless the shortcut would skip a detour, which may be there
	// to lead round just such an obstacle.
	const unsigned int flags = passedDetour ? AITM_CHECK_EYE_LINE : AITM_CHECK_EYE_LINE | AITM_IGNORE_TRANSIENTS;
	AI_MoveTrace_t trace;
	m_pMoveProbe->TestMove(m_navType, GetOuter()->CurrentAbsOrigin(), point, MASK_NPCSOLID, m_pPath->m_target.Get(),
		100.0f, flags, &trace);
	return !IsMoveBlocked(trace.fStatus);
}

void CAI_Navigator::InsertShortcutWaypoint(AI_Waypoint_t *waypoint, const Vector &point)
{
	// An exact comparison works because the scan copies a waypoint's location unchanged when it
	// lands on one. No new waypoint is needed then.
	if (point == waypoint->vecLocation)
	{
		AdvanceTo(m_pPath, waypoint);
		return;
	}
	AI_Waypoint_t *next = waypoint->GetNext();
	AI_Waypoint_t *shortcut = AI_Waypoint_t::New(point, 0.0f, static_cast<Navigation_t>(waypoint->NavType()), 0, -1);
	if (!shortcut)
		return;  // the pool is exhausted: the route stays as it is
	// The point lies between waypoint and next, so the route is advanced to next and the shortcut
	// put in front of it. Both next and the travel type were read beforehand, as advancing drops
	// waypoint.
	AdvanceTo(m_pPath, next);
	LinkWaypointAfter(shortcut, next);
	m_pPath->StoreWaypoints(shortcut);
}

bool CAI_Navigator::CutBackToSegment()
{
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	AI_Waypoint_t *next = current ? current->GetNext() : nullptr;
	if (!next || !(current->Flags() & WPFLAG_NODE) || !(next->Flags() & WPFLAG_NODE) ||
		current->NavType() != NAVTYPE_GROUND || next->NavType() != NAVTYPE_GROUND)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	const Vector origin = npc->CurrentAbsOrigin();
	const Vector past = Flat(origin - current->vecLocation);
	Vector segment = next->vecLocation - current->vecLocation;
	VectorNormalize(segment);
	segment = Flat(segment);
	const float along = DotProduct(segment, past);
	// Passes when the NPC lies within 60 degrees of a level segment's direction. For a node at
	// (0,0), the next at (100,0) and the NPC at (30,20), along is 30 against a length of 36, and
	// foot is (30,0). An NPC exactly on the node gives 0 > 0 and is turned down.
	if (!(along > past.Length() * 0.5f))
		return false;
	const Vector foot = current->vecLocation + segment * along;

	int buildFlags = 0;
	const int capabilities = npc->CapabilityBits();
	if (capabilities & bits_CAP_MOVE_GROUND)
		buildFlags |= AIPF_GROUND;
	if (capabilities & bits_CAP_MOVE_JUMP)
		buildFlags |= AIPF_JUMP;
	CAI_Pathfinder *pathfinder = npc->GetPathfinder();
	CBaseEntity *target = m_pPath->m_target.Get();
	const float tolerance = m_pPath->m_goalTolerance;
	AI_Waypoint_t *legOne = pathfinder->BuildLocalRoute(origin, foot, target, WPFLAG_DETOUR, -1, buildFlags, tolerance);
	if (!legOne)
		return false;
	AI_Waypoint_t *legTwo =
		pathfinder->BuildLocalRoute(foot, next->vecLocation, target, WPFLAG_DETOUR, -1, buildFlags, tolerance);
	if (!legTwo)
	{
		// The first leg is not part of the path yet, so it has to be freed here.
		DeleteWaypointsFrom(legOne);
		return false;
	}
	// The tail is saved and cut off before next is freed. The second leg already ends at next's
	// location, so the tail follows on from it.
	AI_Waypoint_t *rest = next->GetNext();
	LinkWaypointAfter(next, nullptr);
	AppendWaypointList(legOne, legTwo);
	AppendWaypointList(legOne, rest);
	UnlinkAndFreeWaypoint(current);
	AI_Waypoint_t::Free(next);
	m_pPath->StoreWaypoints(legOne);
	return true;
}

bool CAI_Navigator::PathPointAhead(Vector *point, float distance, bool sameKindOnly)
{
	AI_Waypoint_t *waypoint = m_pPath->GetCurWaypoint();
	if (!waypoint)
		return false;
	Vector from = GetOuter()->CurrentAbsOrigin();
	float left = distance;
	// Uses up whole legs until one is longer than what is left. For distance 100 with legs of 40
	// and 80, 60 remains after the first and the point lies 60 along the second.
	while (waypoint->GetNext())
	{
		const float leg = MoveDistanceByNavType(m_navType, from, waypoint->vecLocation);
		if (leg > left)
			break;
		from = waypoint->vecLocation;
		left -= leg;
		// Stopping here leaves from at this waypoint, so the check below returns the waypoint
		// itself.
		if (sameKindOnly &&
			(waypoint->GetNext()->NavType() != waypoint->NavType() || (waypoint->Flags() & WPFLAGS_NO_SIMPLIFY)))
			break;
		waypoint = waypoint->GetNext();
	}
	// Also holds the point to the last waypoint when the route is shorter than distance.
	if (MoveDistanceByNavType(m_navType, from, waypoint->vecLocation) - left < 0.1f)
	{
		*point = waypoint->vecLocation;
		return true;
	}
	Vector dir = waypoint->vecLocation - from;
	VectorNormalize(dir);
	*point = from + dir * left;
	return true;
}

// ---------------------------------------------------------------------------
// Progress of NPCs that fly by their own physics.

int CAI_Navigator::ProgressFlyPath(const AI_ProgressFlyPathParams_t &params)
{
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current)
		return AINPP_NO_CHANGE;
	const Vector origin = GetOuter()->CurrentAbsOrigin();
	const float distance = (current->vecLocation - origin).Length();
	if (m_pPath->CurrentWaypointIsGoal())
	{
		const float tolerance =
			params.goalTolerance > m_pPath->m_goalTolerance ? params.goalTolerance : m_pPath->m_goalTolerance;
		// Only reports arrival; the navigation is not completed here.
		return distance <= tolerance ? AINPP_COMPLETE : AINPP_NO_CHANGE;
	}
	const bool strict = (current->Flags() & (WPFLAG_PATHCORNER | WPFLAG_KEEP)) != 0;
	const float tolerance = strict ? params.strictPointTolerance : params.waypointTolerance;
	if (distance <= tolerance && current->GetNext())
	{
		CTraceResult trace;
		// Being close is not enough: the line to the next waypoint must be clear too, or turning
		// early could lead into a corner.
		UTIL_TraceLineIgnore(origin, current->GetNext()->vecLocation, MASK_NPCSOLID, GetOuter(), 0, &trace);
		if (trace.m_flFraction == 1.0f)
		{
			AdvancePath();
			return AINPP_ADVANCED;
		}
	}
	return SimplifyFlyPath(params) ? AINPP_ADVANCED : AINPP_NO_CHANGE;
}

bool CAI_Navigator::SimplifyFlyPath(const AI_ProgressFlyPathParams_t &params)
{
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current)
		return false;
	// Shares its timer with SimplifyPath.
	if (m_flNextSimplifyTime > Now())
		return false;
	m_flNextSimplifyTime = Now() + 0.3f;
	if (params.bTrySimplify && SkipAheadOnRoute(144.0f))
		return true;

	const bool strict = !params.bTrySimplify || (current->Flags() & (WPFLAG_PATHCORNER | WPFLAG_KEEP));
	const Vector origin = GetOuter()->CurrentAbsOrigin();
	const float distance = (current->vecLocation - origin).Length();
	// A strict waypoint may be skipped only from within the strict tolerance, and the goal not at
	// all.
	if ((strict && distance >= params.strictPointTolerance) || m_pPath->CurrentWaypointIsGoal() ||
		!current->GetNext())
		return false;

	AI_MoveTrace_t trace;
	m_pMoveProbe->TestMove(NAVTYPE_FLY, origin, current->GetNext()->vecLocation, params.collisionMask, params.pTarget,
		100.0f, 0, &trace);
	// The blocked remainder may be as long as the tolerance: with 24, a test ending 20 short still
	// advances and one ending 30 short does not.
	if (trace.flDistObstructed - params.blockedTolerance < 0.01f ||
		(params.blockHandling == AINPP_BLOCK_IGNORE_NPCS && trace.fStatus == MOVE_BLOCKED_BY_NPC))
	{
		AdvancePath();
		return true;
	}
	// The clear part of the test is the distance handed to the detour.
	if (params.blockHandling == AINPP_BLOCK_AVOID && trace.pObstruction)
		PrependLocalAvoidance(trace.flTotalDist - trace.flDistObstructed, trace);
	// Reached with a detour put in front as well, so the caller reports no change for it.
	return false;
}
