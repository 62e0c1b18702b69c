// "npc_go": the NPCs selected for debugging are sent to the point the
// issuing player aims at, walking or running ("npc_go_do_run"); and the
// NPC's debug shapes: what its debug bits draw (the destination, the route,
// the selection box, the nearest node, the view cone, relationships, enemy
// memory, focus lines) or do ("npc_destroy", "npc_kill").
#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

extern ConVar r_visualizetraces;

namespace
{
ConVar npc_go_do_run("npc_go_do_run", "1", 0, "Set whether should run on NPC go");
// A selected NPC is shown in a red box unless this is set.
ConVar ai_no_select_box("ai_no_select_box", "0", 0);


// Gives no order when the ray hits nothing. The raw hit point is passed on, and ForceSelectedGo
// adapts it to each NPC.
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

// Sends every selected NPC to the same target, each shifted by its own flying offset, so walkers
// and flyers can be ordered together.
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
		// This one-unit hull sweep only informs the developer: a blocked goal gets a red box, but
		// the order is still given.
		UTIL_TraceHullIgnore(goal, goal + Vector(0.0f, 0.0f, 1.0f), mins, maxs, MASK_NPCSOLID, npc, 0, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDraw::Line(goal, trace.m_vecEnd, 255, 255, 0, true, -1.0f);
		if (trace.m_bStartSolid || trace.m_flFraction < 1.0f)
			DebugDraw::Box(goal, mins, maxs, 255, 0, 0, 20, 0.5f);
		// Set before the schedule starts, as this is the destination of the forced move;
		// DrawDebugShapes marks the same point while the schedule runs.
		npc->m_vecLastPosition = goal;
		// An NPC held by a script reports the failure first, before the new schedule takes it away
		// from that script.
		if (npc->m_hCine.Get())
			npc->NoteScriptFailure();
		npc->SetScheduleById(run ? SCHED_FORCED_GO_RUN : SCHED_FORCED_GO);
		// Moves the end of any movement wait to the current time, so a wait left from earlier does
		// not hold up the order.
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
		// The run activity is stored after the schedule is set. An NPC without a navigator still
		// gets the schedule.
		if (npc->m_pNavigator)
			npc->m_pNavigator->StoreMoveActivity(ACT_RUN);
	}
}

// Acts on the destroy and kill bits first, then draws one shape group per bit. The order matters,
// because the kill branch returns early and skips all drawing, the base class's included.
void CAI_BaseNPC::DrawDebugShapes()
{
	// "npc_destroy": the NPC leaves the level at its next think.
	if (m_debugOverlays & OVERLAY_NPC_ZAP_BIT)
	{
		// The slot and the weapon are given up while the NPC still exists, so neither goes away
		// with it. The bit stays set, so another call before the removal runs this block again.
		VacateSquadSlot();
		if (CBaseCombatWeapon *weapon = ActiveWeapon())
			DropWeapon(weapon);
		StoreHealth(0);
		// Removal is left to the next think, because the rest of this function still uses the NPC.
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		ScheduleThink(Now());
	}
	// "npc_kill": as much damage as the NPC has health, once.
	if (m_debugOverlays & OVERLAY_NPC_KILL_BIT)
	{
		// Cleared before the damage is dealt, so one command hits once even if the NPC survives
		// it.
		m_debugOverlays &= ~OVERLAY_NPC_KILL_BIT;
		// Without a single-player host the NPC counts as its own attacker, so the damage always
		// has a source.
		CBaseEntity *attacker = UTIL_SinglePlayerHost();
		if (!attacker)
			attacker = this;
		TakeDamage(CTakeDamageInfo(attacker, attacker, static_cast<float>(m_iHealth), DMG_GENERIC));
		return;
	}

	if ((m_debugOverlays & OVERLAY_NPC_ROUTE_BIT) && m_pNavigator)
	{
		m_pNavigator->DrawDebugRoute();
		if (IsMovingNow() && m_pMotor)
		{
			// The motor's yaw is in degrees and is converted to radians here. The line shows where
			// the motor wants to face, not where the NPC faces now, and is half a hull long: 16
			// units for a hull 32 wide.
			const float yaw = m_pMotor->GetIdealYaw() * 0.017453292f;
			const Vector centre = GetWorldCentre();
			const float length = 0.5f * AI_HullWidth(GetHullType());
			DebugDraw::Line(centre, centre + Vector(std::cos(yaw), std::sin(yaw), 0.0f) * length, 255, 255, 255, false,
				0.0f);
		}
	}
	// The destination is drawn only during a forced move with AI enabled, since at other times the
	// stored position need not be a current goal.
	if (!(m_nDebugBits & bits_debugDisableAI) &&
		(IsCurrentSchedule(SCHED_FORCED_GO) || IsCurrentSchedule(SCHED_FORCED_GO_RUN)))
	{
		const Vector half(5.0f, 5.0f, 5.0f);
		DebugDraw::Box(m_vecLastPosition, -half, half, 255, 0, 255, 0, 0.0f);
		DebugDraw::HorizontalArrow(CurrentAbsOrigin(), m_vecLastPosition, 16.0f, 255, 0, 255, 64, false, 0.0f);
	}

	if (IsSelected() && ai_no_select_box.GetInt() == 0)
		DebugDraw::EntityBox(this, 255, 0, 0, 20, 0.0f);
	if ((m_debugOverlays & OVERLAY_NPC_NEAREST_BIT) && g_pLevelNetwork)
	{
		const int node = g_pLevelNetwork->FindNearestNode(this, CurrentAbsOrigin());
		// -1 means that no node was found, and it must not be used to look up a position.
		if (node != -1)
		{
			const Vector half(10.0f, 10.0f, 10.0f);
			DebugDraw::Box(g_pLevelNetwork->GetNodePosition(this, node), -half, half, 255, 255, 255, 0, 0.0f);
		}
	}
	if (m_debugOverlays & OVERLAY_NPC_VIEWCONE_BIT)
		DrawViewCone();
	if (m_debugOverlays & OVERLAY_NPC_RELATION_BIT)
		DrawRelationshipArrows();
	if (m_debugOverlays & OVERLAY_NPC_ENEMIES_BIT)
		DrawEnemyMemory();
	if (m_debugOverlays & OVERLAY_NPC_FOCUS_BIT)
	{
		const Vector eye = GetEyePoint();
		if (CBaseEntity *enemy = GetEnemy())
			DebugDraw::Line(eye, enemy->GetEyePoint(), 255, 0, 0, true, 0.0f);
		if (CBaseEntity *target = TargetEntity())
			DebugDraw::Line(eye, target->GetEyePoint(), 0, 0, 255, true, 0.0f);
	}

	// Called whether the bit is set or not, with only the argument changing, so the pathfinder
	// also hears about the bit being off.
	if (m_pPathfinder)
		m_pPathfinder->DrawDetourLines((m_debugOverlays & OVERLAY_NPC_TRIANGULATE_BIT) ? -1 : 0);
	BaseClass::DrawDebugShapes();
}

void CAI_BaseNPC::DrawViewCone()
{
	const Vector eye = GetEyePoint();
	const Vector facing = EyeFacing2D();
	const float yaw = std::atan2(facing.y, facing.x);
	// The field of view is stored as the cosine of the half angle: 0.5 gives 60 degrees to each
	// side, 120 in all, and -1 gives the full circle. The clamp keeps acos from returning NaN for
	// values outside its range.
	const float half = std::acos(std::clamp(m_flFieldOfView, -1.0f, 1.0f));
	// Gives the point at a yaw and distance from the eye, at eye height, so the whole cone is
	// drawn flat.
	auto along = [&](float angle, float length) {
		return eye + Vector(std::cos(angle), std::sin(angle), 0.0f) * length;
	};
	// Each edge of the view a thin wedge, the eye direction a thinner one.
	const float edgeWidth = 0.05f, centreWidth = 0.02f;
	// An edge wedge spans 0.05 radians to each side, about 20 units across at its far end of 200;
	// the centre wedge is about 4 across at 100.
	for (const float edge : {yaw + half, yaw - half})
		DebugDraw::Triangle(eye, along(edge - edgeWidth, 200.0f), along(edge + edgeWidth, 200.0f), 255, 0, 0, 50,
			false, 0.0f);
	DebugDraw::Triangle(eye, along(yaw - centreWidth, 100.0f), along(yaw + centreWidth, 100.0f), 0, 255, 0, 50,
		false, 0.0f);
	const Vector box(2.0f, 2.0f, 2.0f);
	DebugDraw::Box(eye, -box, box, 0, 255, 0, 128, 0.0f);
}

// Arrows run from this NPC to the others and show how it regards them; how they regard it may
// differ. Relations without a case stay white.
void CAI_BaseNPC::DrawRelationshipArrows()
{
	auto arrowTo = [this](CBaseEntity *other) {
		int r = 255, g = 255, b = 255;
		switch (RelationTo(other))
		{
		case D_HT: r = 255, g = 0, b = 0; break;
		case D_FR: r = 255, g = 0, b = 255; break;
		case D_LI: r = 0, g = 255, b = 0; break;
		default: break;
		}
		DebugDraw::HorizontalArrow(CurrentAbsOrigin(), other->CurrentAbsOrigin(), 16.0f, r, g, b, 64, true, 0.0f);
	};
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		CAI_BaseNPC *other = g_AI_Manager.AccessAIs()[i];
		if (other && other != this)
			arrowTo(other);
	}
	// Player indices start at 1, and a count of 0 without the globals skips the loop.
	const int clients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	for (int i = 1; i <= clients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (player && player->IsConnectedClient())
			arrowTo(player);
	}
}

// Draws what the NPC believes, not where its enemies are. The danger memory does not appear, as it
// has no entity and the walk yields only records whose entity exists.
void CAI_BaseNPC::DrawEnemyMemory()
{
	CAI_Enemies *memory = GetEnemyMemory();
	if (!memory)
		return;
	CAI_Enemies::Iterator_t iterator;
	// FirstLive has to run first, as it sets the iterator that NextLive continues from.
	for (AI_EnemyInfo_t *entry = memory->FirstLive(&iterator); entry; entry = memory->NextLive(&iterator))
	{
		CBaseEntity *entity = entry->hEnemy.Get();
		if (!entity || !entity->AsCombatCharacter())
			continue;
		const bool unreachable = IsMarkedUnreachable(entity);
		char label[64];
		// The longest label, "Current Target (Unreachable) (Eluded)", is 37 characters and fits
		// the buffer.
		V_FormatToBuffer(label, sizeof(label), "%s%s%s",
			entity == GetEnemy()		  ? "Current Enemy"
			: entity == TargetEntity() ? "Current Target"
										  : "Other Memory",
			unreachable ? " (Unreachable)" : "", entry->bEludedMe ? " (Eluded)" : "");
		int r = 255, g = 100, b = 100;
		// The first match decides the colour: unreachable, eluded, current enemy, current target.
		// An unreachable current enemy is thus green, while its label still says "Current Enemy";
		// a record matching none keeps the pale red.
		if (unreachable)
			r = 0, g = 255, b = 0;
		else if (entry->bEludedMe)
			r = 0, g = 0, b = 255;
		else if (entity == GetEnemy())
			r = 255, g = 0, b = 0;
		else if (entity == TargetEntity())
			r = 255, g = 0, b = 255;

		const Vector &known = entry->vLastKnownLocation;
		const Vector offset = known - entity->CurrentAbsOrigin();
		// Within 10 units of the remembered spot a player gets the four diagonals of a 20-unit
		// cube around the eyes; farther off, or for an NPC, a cross marks the remembered spot
		// itself.
		if (entity->IsPlayerClass() && offset.Length() <= 10.0f)
		{
			// The player is where it is remembered: an X around its eyes.
			const Vector eye = entity->GetEyePoint();
			DebugDraw::Line(eye + Vector(-10.0f, -10.0f, 10.0f), eye + Vector(10.0f, 10.0f, -10.0f), r, g, b, false, 0.0f);
			DebugDraw::Line(eye + Vector(10.0f, -10.0f, 10.0f), eye + Vector(-10.0f, 10.0f, -10.0f), r, g, b, false, 0.0f);
			DebugDraw::Line(eye + Vector(-10.0f, 10.0f, 10.0f), eye + Vector(10.0f, -10.0f, -10.0f), r, g, b, false, 0.0f);
			DebugDraw::Line(eye + Vector(10.0f, 10.0f, 10.0f), eye + Vector(-10.0f, -10.0f, -10.0f), r, g, b, false, 0.0f);
			DebugDraw::TextLine(eye, 0, label, 0.0f, r, g, b, 255);
		}
		else
		{
			DebugDraw::Cross(known, 8.0f, r, g, b, false, 0.0f);
			DebugDraw::TextLine(known, 0, label, 0.0f, r, g, b, 255);
		}
	}
}
