// The NPC's think cycle: the think distribution and frame budget around
// each think, sleep, think efficiency, the AI step, movement and animation.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/icvar.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/soundent.h"
#include "server/mapents/commentarysystem.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Runs an NPC's think from the engine's call to the next scheduled think. CallNPCThink first lets
// RebalanceThinks spread upcoming thinks over ticks, then asks PreNPCThink whether the frame's
// shared budget leaves room; a refused think is rescheduled and nothing else runs. RunNPCThink
// updates sleep, runs the AI step when one is due, then animates, moves and aims, and ends by
// choosing the efficiency that sets the pace of later thinks. PostNPCThink charges the time spent
// to the budget. The budget and the debug tick counters are file-level state shared by all NPCs,
// while sleep state, efficiency and decision time belong to each NPC.
ConVar ai_debug_efficiency("ai_debug_efficiency", "0", 0);
ConVar ai_show_think_tolerance("ai_show_think_tolerance", "0", 0);
ConVar ai_debug_squads("ai_debug_squads", "0", 0);
ConVar ai_debug_loners("ai_debug_loners", "0", 0);
ConVar ai_think_limit_label("ai_think_limit_label", "0", FCVAR_ARCHIVE);
ConVar ai_report_task_timings_on_limit("ai_report_task_timings_on_limit", "0", FCVAR_ARCHIVE);
ConVar ai_use_think_optimizations("ai_use_think_optimizations", "1", 0);
ConVar ai_rebalance_thinks("ai_rebalance_thinks", "1", 0);
ConVar ai_debug_think_ticks("ai_debug_think_ticks", "0", 0);
ConVar ai_use_frame_think_limits("ai_use_frame_think_limits", "1", 0);
ConVar ai_use_efficiency("ai_use_efficiency", "1", 0);
ConVar ai_default_efficient("ai_default_efficient", "0", 0);
ConVar ai_efficiency_override("ai_efficiency_override", "0", 0);
ConVar ai_frametime_limit("ai_frametime_limit", "50", 0, "frametime limit for min efficiency AIE_NORMAL (in sec's).");

namespace
{
// The shortest time between AI steps by efficiency.
const float kDecisionIntervals[4] = {0.1f, 0.2f, 0.4f, 0.6f};

// Indexed by m_Efficiency, so the order must match the efficiency values 0 to 4.
const char *const kEfficiencyNames[] = {"AIE_NORMAL", "AIE_EFFICIENT", "AIE_VERY_EFFICIENT", "AIE_SUPER_EFFICIENT",
	"AIE_DORMANT"};
const char *const kMoveEfficiencyNames[] = {"AIME_NORMAL", "AIME_EFFICIENT"};

int NearestInt(float value)
{
	// Halves round up, also below zero: 0.1 / 0.015 = 6.67 gives 7, and -2.5 gives -2.
	return static_cast<int>(std::floor(value + 0.5f));
}

// The wall clock of the phase timers, milliseconds.
double ThinkWallMs()
{
	return Plat_FloatTime() * 1000.0;
}

// The think's phase timings are read only by the overlong-think report,
// which runs only while "think_limit" is set: without it they read no clock
// (0).
bool PhasesTimed()
{
	return think_limit.GetFloat() != 0.0f;
}

// Callers read the flag once and pass the same value to both ends of a measurement, so a change of
// "think_limit" in between can't subtract 0 from a real clock reading.
double PhaseWallMs(bool timed)
{
	return timed ? ThinkWallMs() : 0.0;
}

// The frame budget: the think start, the AI time of the frame and its frame.
struct FrameBudget
{
	// Zero marks a think that isn't being timed; PostNPCThink then adds nothing.
	double thinkStartMs = 0.0;
	double frameTimeMs = 0.0;
	// No frame has number -1, so the first budgeted think starts a fresh budget.
	int frame = -1;
	double budgetMs = 10.0;
};
// One budget serves all NPCs, and the single start time relies on thinks running one after
// another, not nested.
FrameBudget s_Budget;

// The distribution debug counters.
struct TickCounts
{
	int tick = -1;
	int npcs = 0;
	int calls = 0;
};
TickCounts s_TickCounts;

// One NPC of a rebalance.
struct RebalanceRecord
{
	CAI_BaseNPC *npc;
	int tick;
	bool inView;
	float facing;
	float distance;
};

// Orders NPCs by how early they should get a place: first the tick they already have, so the
// distribution can walk forward in time, then those in view before those out of view. Ties compare
// equal, and the stable sort keeps them in the manager's order.
bool RebalanceLess(const RebalanceRecord &a, const RebalanceRecord &b)
{
	if (a.tick != b.tick)
		return a.tick < b.tick;
	if (a.inView != b.inView)
		return a.inView;
	if (a.inView && b.inView)
	{
		// The sign of the projection on the view direction tells front from behind. Two visible
		// NPCs behind the player tie whatever their distance.
		const bool aBehind = a.facing < 0.0f, bBehind = b.facing < 0.0f;
		if (aBehind != bBehind)
			return !aBehind;
		if (aBehind && bBehind)
			return false;
	}
	// Nearness is a yes or no at 600 units, so 100 and 500 units rank alike and the facing value
	// decides between them.
	const bool aNear = a.distance < 600.0f, bNear = b.distance < 600.0f;
	if (aNear != bNear)
		return aNear;
	// The offset to the NPC isn't normalised before the projection, so this value grows with
	// distance as well as with how directly the player faces the NPC.
	return a.facing > b.facing;
}

// The local player's eye position and view direction, in a single-player game.
bool LocalPlayerView(Vector &eye, Vector &forward)
{
	CBasePlayer *player = UTIL_SinglePlayerHost();
	// On false both outputs are left as they were, so callers must test the result before using
	// them.
	if (!player)
		return false;
	eye = player->GetEyePoint();
	player->GetDirectionVectors(&forward, nullptr, nullptr);
	return true;
}

// The marker over an NPC's head of the squad and loner displays: a line 64
// units up from 12 above its eye point, forked at the top into two lines 32
// up and 32 to either side, for a tenth of a second.
void DrawHeadMarker(CAI_BaseNPC *npc, int r, int g, int b)
{
	Vector right;
	npc->GetDirectionVectors(nullptr, &right, nullptr);
	const Vector base = npc->GetEyePoint() + Vector(0.0f, 0.0f, 12.0f);
	const Vector top = base + Vector(0.0f, 0.0f, 64.0f);
	DebugDraw::Line(base, top, r, g, b, false, 0.1f);
	DebugDraw::Line(top, top + Vector(0.0f, 0.0f, 32.0f) + right * 32.0f, r, g, b, false, 0.1f);
	DebugDraw::Line(top, top + Vector(0.0f, 0.0f, 32.0f) - right * 32.0f, r, g, b, false, 0.1f);
}

// Whether the NPC can hear any active danger sound.
bool HearsDanger(CAI_BaseNPC *npc)
{
	// A sound carries its volume times the NPC's hearing sensitivity, in units: volume 400 at
	// sensitivity 1.5 is heard up to 600 units away. Walls don't count here, unlike in the sleep
	// check, which also asks for a visible sound origin.
	const Vector ear = npc->GetHearingPoint();
	int index = CSoundEnt::ActiveListHead();
	// The sounds form a linked list by index, ended by -1. The guard bounds the walk, so even a
	// list that loops back on itself can't hang the think.
	for (int guard = 0; index != -1 && guard < MAX_WORLD_SOUNDS; ++guard)
	{
		CSound *sound = CSoundEnt::SoundPointerForIndex(index);
		if (!sound)
			break;
		if (sound->m_iType & SOUND_DANGER)
		{
			const float reach = static_cast<float>(sound->m_iVolume) * npc->HearingSensitivity();
			if (reach >= (sound->m_vecOrigin - ear).Length())
				return true;
		}
		index = sound->m_iNext;
	}
	return false;
}
} // namespace

// Turns the global real time from seconds to milliseconds. This is a different clock from the one
// behind the phase timers, so the two kinds of reading mustn't be mixed.
double CAI_BaseNPC::BudgetClockMs()
{
	return gpGlobals ? static_cast<double>(gpGlobals->m_flRealTime) * 1000.0 : 0.0;
}

// ---------------------------------------------------------------------------
// The think.

void CAI_BaseNPC::CallNPCThink()
{
	RebalanceThinks(this);
	// Cleared until RunNPCThink has decided it again. If the think is deferred below, the flag
	// stays false and RebalanceThinks leaves this NPC alone until a think has run to its end.
	m_bUsingStandardThinkTime = false;
	if (!PreNPCThink())
		return;
	// Held to the end of the scope, so it covers the whole think and is released on return.
	CModelCacheLock lock;
	RunNPCThink();
	// Set only after a think that really ran. Deferred calls leave it old, which is what lets
	// PreNPCThink notice an NPC that has waited too long.
	m_flLastRealThinkTime = Now();
	PostNPCThink();
}

// Tries the normal visible set first and the extended one only while such a set is active. An NPC
// without an edict counts as not visible.
bool CAI_BaseNPC::IsInPlayerPVS()
{
	ServerEdict *edict = GetEdict();
	if (edict && UTIL_ClientVisibleFrom(edict))
		return true;
	return edict && UTIL_ClientVisibleSetExtended() && UTIL_ClientVisibleFromExtended(edict);
}

void CAI_BaseNPC::RunNPCThink()
{
	if (m_bCheckContacts)
		SolvePhysicsContacts();
	// Clears the next think. Afterwards a value other than -1 means that something during this
	// think chose its own time, and the standard schedule then keeps out of the way.
	ScheduleThink(-1.0f);

	const bool inPVS = IsInPlayerPVS();
	if (inPVS)
		SetConditionBit(COND_IN_PVS);
	else
		ClearConditionBit(COND_IN_PVS);

	// Must follow the condition update above, because falling asleep is decided from COND_IN_PVS.
	UpdateSleepState(inPVS);

	bool ranAIStep = false;
	const float now = Now();
	// Efficiency still holds the previous think's choice. An NPC woken just above is therefore
	// still dormant here and skips the body once; DecideThinkEfficiency then lifts it for the next
	// think.
	if (m_Efficiency < AIE_DORMANT && m_SleepState == AISS_AWAKE)
	{
		const bool timeThink = ai_show_think_tolerance.GetFloat() > 0.0f;
		const double thinkStart = timeThink ? ThinkWallMs() : 0.0;

		{
			// The avoidance update, the AI gate and all the gate lets run are
			// timed as the NPCs' share of the frame.
			CVProfScope npcsScope("NPCs", 0, "NPCs");
			if (g_pNetworkManager && CAI_NetworkManager::NetworksLoaded())
				UpdatePlayerAvoidance();
			if (CanRunAIStep())
			{
				// Thinks can come more often than decisions. At 0.1 seconds per think and a 0.4
				// second decision interval, about one think in four runs the AI step and the rest
				// only move and animate.
				if (m_flNextDecisionTime <= now)
				{
					// Both flags are reset so that they describe this step's tasks alone; the
					// thinks in between read them to know what to carry on.
					m_ScheduleState.bTaskRanAutomovement = false;
					m_ScheduleState.bTaskUpdatedYaw = false;
					RunAIStep();
					ranAIStep = true;
				}
				else
				{
					// Between AI steps the movement and turning begun by the last task go on, or
					// the NPC would move in jerks at the decision rate.
					if (m_ScheduleState.bTaskRanAutomovement)
						AutoMovement();
					if (m_ScheduleState.bTaskUpdatedYaw && m_pMotor)
						m_pMotor->UpdateYaw(-1.0f);
				}

				// The post-run step.
				const bool timed = PhasesTimed();
				const double postStart = PhaseWallMs(timed);
				// The NPC stands still while its ideal activity is still a walk or run, so it
				// would step on the spot.
				if (!IsMovingNow() && (m_IdealActivity == ACT_WALK || m_IdealActivity == ACT_WALK_AIM ||
										  m_IdealActivity == ACT_RUN || m_IdealActivity == ACT_RUN_AIM))
					HandleFailedStop();
				RunAnimation();
				// The weapon in hand animates with its holder's think.
				if (CBaseCombatWeapon *weapon = ActiveWeapon())
					weapon->HandleAIAnimEvent(this);
				m_flThinkTimePostRun = static_cast<float>(PhaseWallMs(timed) - postStart);

				// The movement step.
				const double moveStart = PhaseWallMs(timed);
				if (IsAliveForAI())
				{
					// FLT_MAX means there is no earlier movement to measure from, so a standard
					// 0.1 second step is taken.
					const float interval = m_flTimeLastMovement == FLT_MAX ? 0.1f : now - m_flTimeLastMovement;
					const float tick =
						gpGlobals && gpGlobals->m_flIntervalPerTick > 0.0f ? gpGlobals->m_flIntervalPerTick : 0.015f;
					if (m_pNavigator)
						m_pNavigator->Move(static_cast<float>(NearestInt(interval / tick)) * tick);
					m_flTimeLastMovement = now;
				}
				m_flThinkTimeMove = static_cast<float>(PhaseWallMs(timed) - moveStart);

				const Vector &velocity = GetLocalVelocity();
				m_bIsMoving = velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f;

				// The animation update. The frame advanced and the NPC moved
				// since the bones were last set up: the cache is brought up to
				// date before the aim and the head read them.
				BoneCache();
				if (StudioHeader())
				{
					if (CapabilityBits() & bits_CAP_AIM_GUN)
						UpdateAim();
					else
						m_flInteractionYaw = CurrentAbsAngles().y;
					if (CapabilityBits() & bits_CAP_ANIMATEDFACE)
						UpdateHeadTurn(AnimTimeInterval());
					MaintainTurnGestures();
				}
				StoreSimulationTime(now);
			}
			else
			{
				// Forgets the last movement while the AI is held, so that on release the NPC
				// doesn't cover the whole pause in one move.
				m_flTimeLastMovement = FLT_MAX;
			}
		}

		if (timeThink)
		{
			const float tolerance = ai_show_think_tolerance.GetFloat();
			const float elapsed = static_cast<float>(ThinkWallMs() - thinkStart);
			if (elapsed > tolerance)
			{
				// Red grows from 96 at the tolerance to 255 at three times it. With a tolerance of
				// 5 ms, a 10 ms think gives 5 * 159 / 10 + 96 = 175.
				int red = static_cast<int>((elapsed - tolerance) * 159.0f / (2.0f * tolerance) + 96.0f);
				red = std::clamp(red, 96, 255);
				Vector right;
				GetDirectionVectors(nullptr, &right, nullptr);
				const Vector base = GetEyePoint() + Vector(0.0f, 0.0f, 12.0f);
				DebugDraw::Line(base, base + Vector(0.0f, 0.0f, 64.0f), red, 0, 0, false, 1.0f);
				DebugDraw::Line(base, base + Vector(0.0f, 0.0f, 16.0f) + right * 16.0f, red, 0, 0, false, 1.0f);
				DebugDraw::Line(base, base + Vector(0.0f, 0.0f, 16.0f) - right * 16.0f, red, 0, 0, false, 1.0f);
			}
		}
	}

	// Read before the efficiency is chosen and before the standard think is set below, while -1
	// still means that nobody asked for another time.
	m_bUsingStandardThinkTime = NextThinkTickOf() == -1;
	DecideThinkEfficiency(inPVS);

	if (m_bUsingStandardThinkTime)
	{
		if (ai_debug_efficiency.GetInt() != 0)
			PrintDebugLine(this, "Eff: %s, Move: %s\n", kEfficiencyNames[std::clamp(m_Efficiency, 0, 4)],
				kMoveEfficiencyNames[std::clamp(m_MoveEfficiency, 0, 1)]);
		// Only a think that ran the AI step moves the decision time on. The efficiency used is the
		// one just chosen, so a change takes effect at once.
		if (ranAIStep)
			m_flNextDecisionTime = now + kDecisionIntervals[std::clamp(m_Efficiency, 0, 3)];
		// The slower 0.2 second rate needs both efficiencies to be reduced; if either is normal
		// the NPC keeps thinking every 0.1 seconds.
		ScheduleThink(now + ((m_MoveEfficiency != AIME_NORMAL && m_Efficiency != AIE_NORMAL) ? 0.2f : 0.1f));
	}
	else
	{
		// Zero is always due, so an NPC with its own think time makes a decision at its next
		// think.
		m_flNextDecisionTime = 0.0f;
	}
}

bool CAI_BaseNPC::CanRunAIStep()
{
	const float now = Now();
	if ((m_nDebugBits & bits_debugDisableAI) || !CAI_NetworkManager::NetworksLoaded())
	{
		// Not over a commentary node's own text.
		if (m_flNextDisabledNoticeTime <= now && !IsCommentaryModeActive())
		{
			// The notice is renewed every 0.5 seconds but held for 0.6, so it stays up without
			// flickering.
			m_flNextDisabledNoticeTime = now + 0.5f;
			HudTextParams params = {};
			params.x = 0.7f;
			params.y = 0.65f;
			params.r1 = params.g1 = params.b1 = params.a1 = 255;
			params.r2 = params.g2 = params.b2 = params.a2 = 255;
			params.holdTime = 0.6f;
			params.channel = 1;
			UTIL_ShowHudMessageToAll(params, "A.I. Disabled...\n");
		}
		SetActivity(ACT_IDLE);
		return false;
	}
	if (m_nDebugBits & bits_debugStepAI)
	{
		// In step mode the AI runs while this NPC's pause index is behind the shared debug index.
		// Otherwise it is held, and its animation freezes unless a route is still active.
		if (m_iDebugPauseIndex < m_nDebugPauseIndex)
		{
			StorePlaybackRate(1.0f);
			return true;
		}
		if (!m_pNavigator || !m_pNavigator->HasActiveRoute())
			StorePlaybackRate(0.0f);
		return false;
	}
	return true;
}

// The order matters: conditions are gathered first, since hull, interactions and schedule all act
// on them, and the momentary ones are dropped last.
void CAI_BaseNPC::RunAIStep()
{
	const bool timed = PhasesTimed();
	const double start = PhaseWallMs(timed);

	if (ai_debug_squads.GetInt() != 0 && m_pSquad && !m_pSquad->IsSilentMember(this) &&
		(m_pSquad->IsLeader(this) || m_pSquad->CountMembers() == 1))
	{
		// The squad's head: its marker and a line to every other member,
		// dimmer for the members squad searches pass over.
		DrawHeadMarker(this, 0, 255, 0);
		int index;
		for (CAI_BaseNPC *member = m_pSquad->FirstMember(&index, false); member;
			 member = m_pSquad->NextMember(&index, false))
		{
			if (member != this)
				DebugDraw::Line(GetEyePoint(), member->GetEyePoint(), 0,
					m_pSquad->IsSilentMember(member) ? 127 : 255, 0, false, 0.1f);
		}
	}
	if (ai_debug_loners.GetInt() != 0 && !m_pSquad && gpGlobals && gpGlobals->m_nMaxClients == 1)
		DrawHeadMarker(this, 255, 0, 0);

	// False while gathering is under way, true from the moment the conditions are complete.
	m_bConditionsGathered = false;
	m_bSkippedChooseEnemy = false;

	if (developer.GetInt() != 0 && m_pNavigator && m_pNavigator->NoReachableNodes())
		DrawOverlayText(5, "NPC w/no reachable nodes!", 0.1f, 255, 255, 255, 255);

	CollectConditions();
	m_bConditionsGathered = true;

	// A small hull is a stopgap: the normal one comes back as soon as it
	// fits.
	if (m_bUsingSmallHull && m_pSchedule)
		TryRestoreNormalHull();

	// Dynamic interactions are looked for once per AI step, before the
	// schedule runs (a forced one leaves its waiting state here).
	if (m_ScriptedInteractions.Count() || m_hForcedInteractionPartner.Get())
		CheckForScriptedNPCInteractions();

	const double preStart = PhaseWallMs(timed);
	PrescheduleThink();
	m_flThinkTimePreSchedule = static_cast<float>(PhaseWallMs(timed) - preStart);

	MaintainSchedule();
	AfterPrescheduleHook();

	// Dropped after the schedule has run, so it could still react to them; left set, one hit or
	// push would be seen again by the next step.
	ClearConditionBit(COND_LIGHT_DAMAGE);
	ClearConditionBit(COND_HEAVY_DAMAGE);
	ClearConditionBit(COND_PHYSICS_DAMAGE);
	ClearConditionBit(COND_PLAYER_PUSHING);

	// Spans the whole step, debug drawing included, so it can exceed the sum of its phases.
	// Post-run and movement lie outside it and are timed by RunNPCThink.
	m_flThinkTimeTotal = static_cast<float>(PhaseWallMs(timed) - start);
}

void CAI_BaseNPC::RunAnimation()
{
	CVProfScope scope("CAI_BaseNPC_RunAnimation", 0, "Server Animation");
	if (!StudioHeader())
		return;
	AdvanceFrame();
	// When an idle animation ends, a new one is drawn by weight, so an NPC with several idles
	// varies them. Scripted and dead NPCs keep their sequence, and -1 leaves the current one in
	// place.
	if (m_NPCState != NPC_STATE_SCRIPT && m_NPCState != NPC_STATE_DEAD && m_Activity == ACT_IDLE &&
		IsActivityDone())
	{
		const int sequence = SelectWeightedSequence(m_translatedActivity);
		if (sequence != -1)
		{
			ResetSequence(sequence);
			if (zu2_episodic.GetInt() != 0)
				m_nIdealSequence = sequence;
		}
	}
	FireSequenceEvents(this);
}

void CAI_BaseNPC::ReportOverlongThink(float milliseconds)
{
	const char *scheduleName = m_pSchedule ? m_pSchedule->GetName() : "";
	Msg("%s thinking for %.02fms!!! (%s); r%.2f (c%.2f, pst%.2f, ms%.2f), p-r%.2f, m%.2f\n", GetDebugLabel(this),
		static_cast<double>(milliseconds), scheduleName, static_cast<double>(m_flThinkTimeTotal),
		static_cast<double>(m_flThinkTimeConditions), static_cast<double>(m_flThinkTimePreSchedule),
		static_cast<double>(m_flThinkTimeSchedule), static_cast<double>(m_flThinkTimePostRun),
		static_cast<double>(m_flThinkTimeMove));

	if (ai_think_limit_label.GetInt() != 0)
	{
		const char *slowest = "unknown";
		float slowestTime = -1.0f;
		// Picks the longest phase. Only a strictly longer one replaces the current pick, so ties
		// go to the earlier: conditions 0.5, schedule 2.0 and post-run 2.0 name "Schedule".
		if (m_flThinkTimeConditions > -1.0f)
		{
			const struct
			{
				const char *name;
				float time;
			} phases[] = {{"Conditions", m_flThinkTimeConditions}, {"Pre-think", m_flThinkTimePreSchedule},
				{"Schedule", m_flThinkTimeSchedule}, {"Post-run", m_flThinkTimePostRun},
				{"Move", m_flThinkTimeMove}};
			slowest = phases[0].name;
			slowestTime = phases[0].time;
			for (const auto &phase : phases)
			{
				if (phase.time > slowestTime)
				{
					slowest = phase.name;
					slowestTime = phase.time;
				}
			}
		}
		char text[256];
		V_FormatToBuffer(text, sizeof(text), "Slow %.1f, %s %.1f ", static_cast<double>(milliseconds), slowest,
			static_cast<double>(slowestTime));
		// The label sits 16 units above the top of the collision box, centred over the NPC.
		const Vector top = CollisionProp()->BoxMaxs() + CurrentAbsOrigin();
		const Vector centre = GetWorldCentre();
		DebugDraw::Text(Vector(centre.x, centre.y, top.z + 16.0f), text, false, 1.0f);
	}
	if (ai_report_task_timings_on_limit.GetInt() != 0)
		ReportTaskTimings();
}

// ---------------------------------------------------------------------------
// Think distribution and the frame budget.

void CAI_BaseNPC::RebalanceThinks(CAI_BaseNPC *runningNpc)
{
	const int tick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	const float interval = gpGlobals && gpGlobals->m_flIntervalPerTick > 0.0f ? gpGlobals->m_flIntervalPerTick : 0.015f;
	// The number of ticks in one standard 0.1 second think: 7 at 0.015 seconds per tick.
	const int window = NearestInt(0.1f / interval);

	// Takes awake, living NPCs outside choreography that use the standard think and are due from
	// one tick ago to the end of the window. One that chose its own think time is left out, since
	// moving it would break that choice.
	auto qualifies = [tick, window](CAI_BaseNPC *npc) {
		const int next = npc->NextThinkTickOf();
		return npc->m_pfnThink == static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink) && !npc->m_bInChoreo &&
			   npc->m_NPCState != NPC_STATE_DEAD && npc->m_SleepState == AISS_AWAKE &&
			   npc->m_bUsingStandardThinkTime && next >= tick - 1 && next < tick + window;
	};

	const bool debug = ai_debug_think_ticks.GetInt() != 0;
	if (debug)
	{
		if (tick != s_TickCounts.tick)
		{
			DevMsg("NPC per tick is %d [%d] (tick %d, frame %d)\n", s_TickCounts.npcs, s_TickCounts.calls,
				s_TickCounts.tick, gpGlobals ? gpGlobals->m_nFrameCount : 0);
			s_TickCounts.npcs = 0;
			s_TickCounts.calls = 0;
			s_TickCounts.tick = tick;
		}
		++s_TickCounts.calls;
		if (runningNpc && qualifies(runningNpc))
			++s_TickCounts.npcs;
	}

	if (ai_use_think_optimizations.GetInt() == 0 || ai_rebalance_thinks.GetInt() == 0 ||
		tick < m_nNextRebalanceTick)
		return;

	// The next rebalance comes 3 to 5 seconds later, at 0.015 seconds per tick between 200 and 333
	// ticks.
	m_nNextRebalanceTick = tick + NearestInt(RandomFloat(3.0f, 5.0f) / interval);
	Vector eye, forward;
	const bool havePlayer = gpGlobals && gpGlobals->m_nMaxClients == 1 && LocalPlayerView(eye, forward);

	// Kept between calls so the memory is reused. The NPC pointers aren't kept: the list is
	// emptied before and after use.
	static CUtlVector<RebalanceRecord> records;
	records.EnsureCapacity(64);
	records.RemoveAll();
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		CAI_BaseNPC *npc = g_AI_Manager.AccessAIs()[i];
		if (!qualifies(npc))
		{
			if (debug)
				DevMsg("   Ignoring %d\n", npc->NextThinkTickOf());
			continue;
		}
		// These defaults make all NPCs equal apart from their tick, which is how they stay when
		// there is no single player to measure from.
		RebalanceRecord record = {npc, npc->NextThinkTickOf(), true, 1.0f, 0.0f};
		if (npc->m_spawnflags & SF_NPC_START_EFFICIENT)
		{
			// Ranks it after the visible NPCs of the same tick, without a visibility test.
			record.inView = false;
		}
		else if (havePlayer)
		{
			record.inView = npc->GetEdict() && UTIL_ClientVisibleFrom(npc->GetEdict()) != nullptr;
			const Vector toNpc = npc->GetEyePoint() - eye;
			record.distance = toNpc.Length();
			record.facing = toNpc.x * forward.x + toNpc.y * forward.y + toNpc.z * forward.z;
		}
		records.AddToTail(record);
	}

	const int count = records.Count();
	if (count >= 2)
		std::stable_sort(records.Base(), records.Base() + count, RebalanceLess);
	if (count > 0)
	{
		// Rounds (count + 1) / window up, with the extra one standing for a place already taken in
		// the first slot. For 13 NPCs and a window of 7, the quota is 20 / 7 = 2: one place in the
		// first slot and two in each of the next six, 13 in all.
		const int quota = (count + 1 + window - 1) / window;
		int slotTick = std::min(records[0].tick, tick);
		int places = quota - 1;
		if (debug)
		{
			DevMsg("Rebalance %d!\n", count + 1);
			DevMsg("   Distributing %d\n", slotTick);
		}
		for (int i = 0; i < count; ++i)
		{
			RebalanceRecord &record = records[i];
			// A new slot opens when the current one is full or the NPC is due later than it. Since
			// the slot jumps forward to a later due tick, it is never before the NPC's own tick,
			// so thinks are delayed but not brought forward.
			if (places <= 0 || record.tick > slotTick)
			{
				slotTick = record.tick > slotTick ? record.tick : slotTick + 1;
				places = quota;
				if (debug)
					DevMsg("   Distributing %d\n", slotTick);
			}
			if (record.npc->NextThinkTickOf() != slotTick)
			{
				if (debug)
					DevMsg("      Bumping %d to %d\n", record.npc->NextThinkTickOf(), slotTick);
				// Turns the tick back into a time. NPCs already on their slot's tick are left
				// untouched.
				record.npc->ScheduleThink(static_cast<float>(slotTick) * interval);
			}
			else if (debug)
			{
				DevMsg("      Leaving %d\n", slotTick);
			}
			--places;
		}
	}
	records.RemoveAll();
	if (debug)
	{
		DevMsg("New distribution is:\n");
		for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
			DevMsg("   %d\n", g_AI_Manager.AccessAIs()[i]->NextThinkTickOf());
	}
}

bool CAI_BaseNPC::PreNPCThink()
{
	// Marks the think as untimed until it is admitted below, so the early returns charge nothing
	// to the budget.
	s_Budget.thinkStartMs = 0.0;
	// NPCs in choreography aren't held back by the budget, so a busy frame doesn't delay a scene.
	if (m_bInChoreo || ai_use_think_optimizations.GetInt() == 0 || ai_use_frame_think_limits.GetInt() == 0)
		return true;
	const int frame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
	const float now = Now();
	// Already deferred in this frame: it asks again for the current time and waits for the frame
	// number to change.
	if (m_nDeferredThinkFrame == frame)
	{
		ScheduleThink(now);
		return false;
	}
	// The first budgeted think of a frame resets the total and is admitted without a budget test,
	// so each frame makes some progress.
	if (frame != s_Budget.frame)
	{
		s_Budget.frame = frame;
		s_Budget.frameTimeMs = 0.0;
		// "host_timescale" is the engine's: it is found in the engine's
		// console (this library's own list never holds it), once a frame.
		const ConVar *timescale = g_pCVar ? g_pCVar->FindVar("host_timescale") : nullptr;
		// Scales below 1 count as 1: a timescale of 2 gives 20 ms, while 0.5 still gives 10.
		const float scale = timescale ? std::max(timescale->GetFloat(), 1.0f) : 1.0f;
		s_Budget.budgetMs = 10.0 * scale;
	}
	else if (s_Budget.frameTimeMs > s_Budget.budgetMs && now - m_flLastRealThinkTime <= 0.25f)
	{
		m_nDeferredThinkFrame = frame;
		ScheduleThink(now);
		return false;
	}
	s_Budget.thinkStartMs = BudgetClockMs();
	m_nDeferredThinkFrame = -1;
	// Passes the time of the last think that ran, which deferred calls haven't changed.
	StampLastThink(-1, m_flLastRealThinkTime);
	return true;
}

void CAI_BaseNPC::PostNPCThink()
{
	if (s_Budget.thinkStartMs != 0.0)
		s_Budget.frameTimeMs += BudgetClockMs() - s_Budget.thinkStartMs;
}

// ---------------------------------------------------------------------------
// Think efficiency.

void CAI_BaseNPC::DecideThinkEfficiency(bool inPVS)
{
	if (m_SleepState != AISS_AWAKE)
	{
		m_Efficiency = AIE_DORMANT;
		return;
	}
	// Set before the exits below, because PreNPCThink and RebalanceThinks read it even when
	// efficiency is switched off.
	m_bInChoreo = m_NPCState == NPC_STATE_SCRIPT || IsCurrentSchedule(SCHED_SCENE_GENERIC);

	if (ai_use_think_optimizations.GetInt() == 0 || ai_use_efficiency.GetInt() == 0)
	{
		m_Efficiency = AIE_NORMAL;
		m_MoveEfficiency = AIME_NORMAL;
		return;
	}

	static int s_nCacheFrame = -1;
	static bool s_bHavePlayer = false;
	static Vector s_vecEye, s_vecForward;
	const int frame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
	// The player's view is looked up once per frame and shared by the NPCs that think in it.
	if (frame != s_nCacheFrame)
	{
		s_nCacheFrame = frame;
		s_bHavePlayer = gpGlobals && gpGlobals->m_nMaxClients == 1 && LocalPlayerView(s_vecEye, s_vecForward);
	}
	const float now = Now();
	const Vector origin = CurrentAbsOrigin();
	const float distance = s_bHavePlayer ? (origin - s_vecEye).Length() : 0.0f;
	const bool extraSetActive = UTIL_ClientVisibleSetExtended();
	bool viewed = true;
	if (s_bHavePlayer)
	{
		const Vector toNpc = origin - s_vecEye;
		// In front means a positive projection on the view direction, so the whole half-space
		// ahead counts, not just the screen. An active extended set counts as viewed throughout.
		viewed = extraSetActive ||
				 (inPVS && toNpc.x * s_vecForward.x + toNpc.y * s_vecForward.y + toNpc.z * s_vecForward.z > 0.0f);
	}
	const bool inExtraSet = extraSetActive && GetEdict() && UTIL_ClientVisibleFromExtended(GetEdict());

	// An NPC within 300 units keeps normal movement even behind the player, if it is in the
	// visible set.
	m_MoveEfficiency = ((inPVS && (viewed || distance < 300.0f)) || extraSetActive) ? AIME_NORMAL : AIME_EFFICIENT;

	const int overrideValue = ai_efficiency_override.GetInt();
	// Zero means no override, so AIE_NORMAL can't be forced this way. The move efficiency chosen
	// above still stands.
	if (overrideValue >= 1 && overrideValue <= 4)
	{
		m_Efficiency = overrideValue;
		return;
	}
	// For 0.15 seconds after an attack the NPC runs at full rate whatever the frame time. From
	// there to 0.2 seconds the test further down applies, which allows for slow frames.
	if (now - m_flLastAttackTime < 0.15f)
	{
		m_Efficiency = AIE_NORMAL;
		return;
	}

	const bool fast = gpGlobals && gpGlobals->m_flFrameTime < ai_frametime_limit.GetFloat();
	const bool active = m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT ||
						m_NPCState == NPC_STATE_COMBAT || m_NPCState == NPC_STATE_SCRIPT;
	// Visible NPCs with an unfinished task, an interrupted schedule or a scene to play aren't
	// slowed by distance.
	const bool busy = (inPVS || inExtraSet) &&
					  ((CurrentTask() && !HasConditionBit(COND_SCHEDULE_DONE)) ||
						  m_ScheduleState.bScheduleWasInterrupted || m_bInChoreo);
	if (m_bForceConditionsGather || now - m_flLastAttackTime < 0.2f || now - m_flLastDamageTime < 0.2f || !active ||
		busy)
	{
		m_Efficiency = fast ? AIE_NORMAL : AIE_EFFICIENT;
		return;
	}

	// The lowest value the choices below may give: 0 on fast frames, 1 on slow ones, and one more
	// with "ai_default_efficient".
	int base = fast ? 0 : 1;
	if (ai_use_think_optimizations.GetInt() != 0 && ai_default_efficient.GetInt() != 0)
		++base;

	if ((GetSoundInterests() & SOUND_DANGER) && HearsDanger(this))
	{
		m_Efficiency = base;
		return;
	}
	if (!s_bHavePlayer)
	{
		m_Efficiency = base;
		return;
	}

	// Distance bands 0 to 2. Outside the visible set the limits are halved, so NPCs there slow
	// down sooner.
	int range;
	if (inPVS)
	{
		if (distance < 180.0f)
		{
			m_Efficiency = base;
			return;
		}
		range = distance < 600.0f ? 0 : (distance < 2400.0f ? 1 : 2);
	}
	else
	{
		range = distance < 300.0f ? 0 : (distance < 1200.0f ? 1 : 2);
	}

	// Indexed by state, then visibility (viewed, visible but behind, not visible), then distance
	// band. An idle NPC out of sight at 1500 units reads [0][2][2] = 3, and one in combat there
	// reads 2.
	static const int kTable[3][3][3] = {
		// idle
		{{0, 1, 1}, {1, 1, 2}, {2, 3, 3}},
		// alert and scripted
		{{0, 1, 1}, {0, 1, 1}, {1, 2, 3}},
		// combat
		{{0, 0, 1}, {0, 1, 1}, {0, 1, 2}},
	};
	const int stateRow = m_NPCState == NPC_STATE_IDLE ? 0 : (m_NPCState == NPC_STATE_COMBAT ? 2 : 1);
	const int visibility = inPVS ? (viewed ? 0 : 1) : 2;
	const int value = kTable[stateRow][visibility][range];

	int ceiling;
	if (inExtraSet)
		ceiling = m_NPCState == NPC_STATE_IDLE ? 2 : 1;
	else
		ceiling = HasConditionBit(COND_SEE_PLAYER) ? 2 : 3;
	// A value over the ceiling becomes the ceiling; one within it is raised to the base. An idle 3
	// with the player in sight becomes 2, and 0 on a slow frame becomes 1.
	m_Efficiency = value > ceiling ? ceiling : std::max(value, base);
}

// ---------------------------------------------------------------------------
// Sleep.

void CAI_BaseNPC::UpdateSleepState(bool inPVS)
{
	if (m_SleepState == AISS_AWAKE)
	{
		// A scripted NPC doesn't fall asleep on its own, as that would hide it in the middle of
		// its script.
		if (m_bInAScript || m_NPCState == NPC_STATE_SCRIPT)
			return;
		if ((m_SleepFlags & AI_SLEEP_FLAG_AUTO_PVS) && !HasConditionBit(COND_IN_PVS))
		{
			// Set before Sleep, which doesn't set the state itself and whose output may run other
			// logic.
			m_SleepState = AISS_WAITING_FOR_PVS;
			Sleep();
		}
		else if ((m_SleepFlags & AI_SLEEP_FLAG_AUTO_PVS_AFTER_PVS) && HasConditionBit(COND_IN_PVS))
		{
			// Seen for the first time: the flag turns into the plain one, so the NPC sleeps when
			// it next leaves the visible set. Until then, being out of view didn't put it to
			// sleep.
			m_SleepFlags = (m_SleepFlags & ~(AI_SLEEP_FLAG_AUTO_PVS | AI_SLEEP_FLAG_AUTO_PVS_AFTER_PVS)) |
						   AI_SLEEP_FLAG_AUTO_PVS;
		}
		return;
	}

	// Sleep is for single-player games, so with more than one client slot a sleeping NPC wakes at
	// its next think.
	if (gpGlobals && gpGlobals->m_nMaxClients > 1)
	{
		WakeFromSleep(true);
		return;
	}
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!player)
	{
		Warning("CAI_BaseNPC::UpdateSleepState called with NULL pLocalPlayer\n");
		return;
	}
	const bool targetable = !(player->m_fFlags & FL_NOTARGET);
	// A radius of 0.1 or less switches this off. It applies to all sleeping states, and a player
	// with FL_NOTARGET doesn't trigger it.
	if (m_flWakeRadius > 0.1f && targetable &&
		(player->CurrentAbsOrigin() - CurrentAbsOrigin()).Length() <= m_flWakeRadius)
	{
		WakeFromSleep(true);
		return;
	}
	if (m_SleepState == AISS_WAITING_FOR_PVS)
	{
		if (inPVS)
			WakeFromSleep(true);
		return;
	}
	// The other sleeping states have no further wake test here beyond the radius.
	if (m_SleepState != AISS_WAITING_FOR_THREAT)
		return;
	// RunAIStep, which clears these bits, doesn't run during sleep, so damage taken since the last
	// think can still be seen here.
	if (HasConditionBit(COND_LIGHT_DAMAGE) || HasConditionBit(COND_HEAVY_DAMAGE))
	{
		WakeFromSleep(true);
		return;
	}
	if (inPVS)
	{
		const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
		for (int i = 1; i <= maxClients; ++i)
		{
			CBaseEntity *client = UTIL_PlayerAtIndex(i);
			if (client && !(client->m_fFlags & FL_NOTARGET) && client->CanSeeEntity(this, 0x4081, nullptr))
			{
				WakeFromSleep(true);
				return;
			}
		}
	}
	// SF_NPC_WAIT_TILL_SEEN makes the NPC deaf to danger while asleep. For the others the sound
	// must be both audible and in line of sight.
	if ((GetSoundInterests() & SOUND_DANGER) && !(m_spawnflags & SF_NPC_WAIT_TILL_SEEN) && m_pSenses)
	{
		int index = CSoundEnt::ActiveListHead();
		for (int guard = 0; index != -1 && guard < MAX_WORLD_SOUNDS; ++guard)
		{
			CSound *sound = CSoundEnt::SoundPointerForIndex(index);
			if (!sound)
				break;
			if ((sound->m_iType & SOUND_DANGER) && m_pSenses->CanHear(sound) && SoundOriginVisible(sound))
			{
				WakeFromSleep(true);
				return;
			}
			index = sound->m_iNext;
		}
	}
}

// Hides the NPC, frees its squad slot for others and switches to the sleep schedule. The caller
// must already have set m_SleepState.
void CAI_BaseNPC::Sleep()
{
	AddEffectFlags(EF_NODRAW);
	if (m_NPCState == NPC_STATE_SCRIPT)
		Warning("%s put to sleep while in Scripted state!\n", GetClassname());
	VacateSquadSlot();
	SetScheduleById(SCHED_SLEEP);
	m_OnSleep.FireWithoutValue(this, this);
}

void CAI_BaseNPC::WakeFromSleep(bool fireOutput)
{
	// Keeps the output from firing twice, and ends the recursion when a squad member is already
	// awake.
	if (m_SleepState == AISS_AWAKE)
		return;
	m_nWakeTick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	// Set before the output and the squad calls, so a call that comes back to this NPC returns at
	// once.
	m_SleepState = AISS_AWAKE;
	AndEffects(~EF_NODRAW);
	RefreshTransmitState();
	if (fireOutput)
		m_OnWake.FireWithoutValue(this, this);
	// "wakesquad": the squad wakes with it (each once: their own flags go).
	if (m_bWakeSquad && m_pSquad)
	{
		int index = 0;
		for (CAI_BaseNPC *member = m_pSquad->FirstMember(&index, false); member;
			 member = m_pSquad->NextMember(&index, false))
		{
			if (member == this || member->m_lifeState != LIFE_ALIVE)
				continue;
			// Cleared first, so the member's own wake doesn't go through the whole squad again.
			member->m_bWakeSquad = false;
			member->WakeFromSleep(true);
		}
	}
}

bool CAI_BaseNPC::WokeThisTick() const
{
	// Stays true for the rest of the tick in which WakeFromSleep ran, and turns false when the
	// tick count moves on.
	return gpGlobals && m_nWakeTick == gpGlobals->m_nTickCount;
}
