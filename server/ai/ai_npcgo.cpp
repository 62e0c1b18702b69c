// "npc_go": the NPCs selected for debugging are sent to the point the
// issuing player aims at, walking or running ("npc_go_do_run"); the NPC's
// debug shapes show the destination and, with "npc_route", the route.
#include <cmath>

#include "engine/contents.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

extern ConVar r_visualizetraces;

namespace
{
ConVar npc_go_do_run("npc_go_do_run", "1", 0, "Set whether should run on NPC go");


void CC_NPC_Go()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	const Vector start = player->GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, start + forward * 56755.84f, MASK_NPCSOLID, player, 0, &trace);
	if (trace.m_flFraction >= 1.0f)
		return;
	CAI_BaseNPC::ForceSelectedGo(player, trace.m_vecEnd, forward, npc_go_do_run.GetInt() != 0);
}
ConCommand npc_go("npc_go", CC_NPC_Go,
	"Selected NPC(s) will go to the location that the player is looking (shown with a purple box)\n\tArguments:\t-none-",
	FCVAR_CHEAT);
} // namespace

void CAI_BaseNPC::ForceSelectedGo(CBaseEntity *issuer, const Vector &target, const Vector &direction, bool run)
{
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		CAI_BaseNPC *npc = g_AI_Manager.AccessAIs()[i];
		if (!npc || !npc->IsSelected())
			continue;
		const Vector goal = target + npc->ComputeFlyingOffset(issuer);
		const Vector &mins = AI_HullMins(npc->GetHullType());
		const Vector &maxs = AI_HullMaxs(npc->GetHullType());
		CTraceResult trace;
		UTIL_TraceHullIgnore(goal, goal + Vector(0.0f, 0.0f, 1.0f), mins, maxs, MASK_NPCSOLID, npc, 0, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDraw::Line(goal, trace.m_vecEnd, 255, 255, 0, true, -1.0f);
		if (trace.m_bStartSolid || trace.m_flFraction < 1.0f)
			DebugDraw::Box(goal, mins, maxs, 255, 0, 0, 20, 0.5f);
		npc->m_vecLastPosition = goal;
		if (npc->m_hCine.Get())
			npc->NoteScriptFailure();
		npc->SetScheduleById(run ? SCHED_FORCED_GO_RUN : SCHED_FORCED_GO);
		npc->m_flMoveWaitFinished = gpGlobals->m_flCurTime;
	}
}

void CAI_BaseNPC::ForceSelectedGoRandom()
{
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		CAI_BaseNPC *npc = g_AI_Manager.AccessAIs()[i];
		if (!npc || !npc->IsSelected())
			continue;
		npc->SetScheduleById(SCHED_RUN_RANDOM);
		if (npc->m_pNavigator)
			npc->m_pNavigator->StoreMoveActivity(ACT_RUN);
	}
}

void CAI_BaseNPC::DrawDebugShapes()
{
	BaseClass::DrawDebugShapes();
	if ((m_debugOverlays & OVERLAY_NPC_ROUTE_BIT) && m_pNavigator)
	{
		m_pNavigator->DrawDebugRoute();
		if (IsMovingNow() && m_pMotor)
		{
			const float yaw = m_pMotor->GetIdealYaw() * 0.017453292f;
			const Vector centre = GetWorldCentre();
			const float length = 0.5f * AI_HullWidth(GetHullType());
			DebugDraw::Line(centre, centre + Vector(std::cos(yaw), std::sin(yaw), 0.0f) * length, 255, 255, 255, false,
				0.0f);
		}
	}
	if (!(m_nDebugBits & bits_debugDisableAI) &&
		(IsCurrentSchedule(SCHED_FORCED_GO) || IsCurrentSchedule(SCHED_FORCED_GO_RUN)))
	{
		const Vector half(5.0f, 5.0f, 5.0f);
		DebugDraw::Box(m_vecLastPosition, -half, half, 255, 0, 255, 0, 0.0f);
		DebugDraw::HorizontalArrow(CurrentAbsOrigin(), m_vecLastPosition, 16.0f, 255, 0, 255, 64, false, 0.0f);
	}
	if (m_pPathfinder)
		m_pPathfinder->DrawDetourLines((m_debugOverlays & OVERLAY_NPC_TRIANGULATE_BIT) ? -1 : 0);
}
