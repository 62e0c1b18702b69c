// The navigator in saved games: the descriptions of the navigator, its path
// and a waypoint, and the route block the NPC writes around its fields.
//
// The route block is a 16-bit version (1) and a vector of waypoints (an
// integer count, then each waypoint through "AI_Waypoint_t"): a climbing or
// jumping NPC's stopping path, last waypoint first, so that it can finish
// the climb or jump after a load; any other route writes an empty vector
// (the NPC finds its route to the saved goal again after the load). A block
// of another version is passed over.
#include <vector>

#include "game_shared/save/saverestore.h"
#include "game_shared/save/utlvectordataops.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/animation/activitydataops.h"
#include "server/core/engineinterfaces.h"

BEGIN_SIMPLE_DATADESC(AI_Waypoint_t)
	DEFINE_FIELD(vecLocation, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(flYaw, FIELD_FLOAT),
	DEFINE_FIELD(hPathCorner, FIELD_EHANDLE),
	DEFINE_FIELD(m_hData, FIELD_EHANDLE),
	DEFINE_FIELD(m_fWaypointFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_iWPType, FIELD_INTEGER),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CAI_Path)
	DEFINE_FIELD(m_goalTolerance, FIELD_FLOAT),
	DEFINE_CUSTOM_FIELD(m_activity, GetActivityDataOps()),
	DEFINE_FIELD(m_target, FIELD_EHANDLE),
	DEFINE_FIELD(m_sequence, FIELD_INTEGER),
	DEFINE_FIELD(m_vecTargetOffset, FIELD_VECTOR),
	DEFINE_FIELD(m_waypointTolerance, FIELD_FLOAT),
	DEFINE_CUSTOM_FIELD(m_arrivalActivity, GetActivityDataOps()),
	DEFINE_FIELD(m_arrivalSequence, FIELD_INTEGER),
	DEFINE_FIELD(m_bGoalPosSet, FIELD_BOOLEAN),
	DEFINE_FIELD(m_goalPos, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bGoalTypeSet, FIELD_BOOLEAN),
	DEFINE_FIELD(m_goalType, FIELD_INTEGER),
	DEFINE_FIELD(m_goalFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_routeStartTime, FIELD_TIME),
	DEFINE_FIELD(m_goalDirection, FIELD_VECTOR),
	DEFINE_FIELD(m_goalDirectionTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_goalSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_goalSpeedTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_goalStoppingDistance, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CAI_Navigator)
	DEFINE_FIELD(m_navType, FIELD_INTEGER),
	DEFINE_FIELD_FULL(m_pPath, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr,
		CAI_Path::BuildDataDescMap(), static_cast<int32>(sizeof(CAI_Path))),
	DEFINE_FIELD(m_bValidateActivitySpeed, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bCalledStartMove, FIELD_BOOLEAN),
	DEFINE_FIELD(m_fNavComplete, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bNotOnNetwork, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLastNavFailed, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flNextSimplifyTime, FIELD_TIME),
	DEFINE_FIELD(m_bForcedSimplify, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flLastSuccessfulSimplifyTime, FIELD_TIME),
	DEFINE_FIELD(m_flTimeLastAvoidanceTriangulate, FIELD_TIME),
	DEFINE_FIELD(m_timePathRebuildMax, FIELD_FLOAT),
	DEFINE_FIELD(m_timePathRebuildDelay, FIELD_FLOAT),
	DEFINE_FIELD(m_timePathRebuildFail, FIELD_TIME),
	DEFINE_FIELD(m_timePathRebuildNext, FIELD_TIME),
	DEFINE_FIELD(m_fRememberStaleNodes, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bNoPathcornerPathfinds, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLocalSucceedOnWithinTolerance, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hBigStepGroundEnt, FIELD_EHANDLE),
	DEFINE_FIELD(m_hLastBlockingEnt, FIELD_EHANDLE),
END_DATADESC()

namespace
{
const int16 kRouteBlockVersion = 1;
// A restored stopping path waits this long for the next route build.
const float kRestoredStoppingPathLife = 1000.0f;

void *GrowWaypoints(void *vector, int count)
{
	std::vector<AI_Waypoint_t> *waypoints = static_cast<std::vector<AI_Waypoint_t> *>(vector);
	waypoints->resize(static_cast<size_t>(count));
	return waypoints->data();
}
} // namespace

void CAI_Navigator::Save(ISave &save)
{
	save.WriteShort(&kRouteBlockVersion);
	std::vector<AI_Waypoint_t> waypoints;
	const Navigation_t type = m_pPath->CurrentWaypointNavType();
	if (HasActiveRoute() && (type == NAVTYPE_CLIMB || type == NAVTYPE_JUMP))
	{
		CAI_WaypointList stopping;
		if (BuildStoppingPath(&stopping))
		{
			for (AI_Waypoint_t *waypoint = stopping.GetLast(); waypoint; waypoint = waypoint->GetPrev())
				waypoints.push_back(*waypoint);
		}
		stopping.RemoveAll();
	}
	UtlVectorDataOps_Save(&save, AI_Waypoint_t::BuildDataDescMap(), waypoints.data(),
		static_cast<int>(sizeof(AI_Waypoint_t)), static_cast<int>(waypoints.size()));
}

void CAI_Navigator::Restore(IRestore &restore)
{
	if (restore.ReadShort() != kRouteBlockVersion)
		return;
	std::vector<AI_Waypoint_t> waypoints;
	UtlVectorDataOps_Restore(&restore, AI_Waypoint_t::BuildDataDescMap(), static_cast<int>(sizeof(AI_Waypoint_t)),
		&waypoints, &GrowWaypoints);
	// Saved last first: each goes in front, which gives back the route order.
	for (const AI_Waypoint_t &saved : waypoints)
	{
		AI_Waypoint_t *waypoint = AI_Waypoint_t::New(saved.vecLocation, saved.flYaw, saved.NavType(),
			saved.Flags() & ~WPFLAG_PATHCORNER, -1);
		if (!waypoint)
			break;
		if (AI_Waypoint_t *first = m_pClippedWaypoints->GetFirst())
			LinkWaypointAfter(waypoint, first);
		m_pClippedWaypoints->Set(waypoint);
	}
	if (!waypoints.empty())
		m_flTimeClipped = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + kRestoredStoppingPathLife;
}
