// The NPC's side of scripted sequences: whether a script may take it, how a
// script ends or is cancelled, the scripted tasks that walk it through the
// script's sequences, and the animation events a script listens to.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/contents.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "tier1/matrix3x4.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/scriptedsequence.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar ai_debug_dyninteractions("ai_debug_dyninteractions", "0", 0, "Debug the NPC dynamic interaction system.");

namespace
{
// The animation events of scripted sequences.
// A script's end moves its NPC only when the end lies farther than this.
constexpr float kScriptEndSnap = 8.0f;
// How far below the end of the sequence the floor is looked for.
constexpr float kScriptEndDrop = 256.0f;

// Logs that a script vanished under its NPC. It only reports: the task steps that call it follow
// up with TaskFail themselves.
void ScriptGone()
{
	DevMsg("Scripted sequence destroyed while in use\n");
}
} // namespace

// Answers 0 when a script may not take the NPC, 1 when it may at once, and 2 when the NPC already
// has a script that accepts another queued behind it. The checks run from hard to soft: a current
// script that takes no queue and a dead NPC refuse even when ignoreState is set, which skips only
// the state test.
int CAI_BaseNPC::ScriptMoveAllowed(bool ignoreState, int interruptLevel)
{
	int answer = 1;
	if (m_hCine.Get())
	{
		CAI_ScriptedSequence *script = NpcScript(this);
		if (!script || !script->AcceptsQueuedScript())
			return 0;
		answer = 2;
	}
	if (!IsAliveForAI())
		return 0;
	if (ignoreState)
		return answer;
	// An NPC in another state still passes if its ideal state is already idle, or if it is alert
	// and the caller's interrupt level is 1 or more. So an NPC in combat whose ideal state is
	// combat is refused, whatever the interrupt level.
	if (m_NPCState != NPC_STATE_NONE && m_NPCState != NPC_STATE_IDLE && m_IdealNPCState != NPC_STATE_IDLE &&
		!(m_NPCState == NPC_STATE_ALERT && interruptLevel >= 1))
		return 0;
	return answer;
}

// Does nothing unless the NPC is both in the script state and holds a script. Without force it
// also leaves alone a script that is teleporting the NPC as part of its move. TeleportTo relies on
// that, since the script's own teleport would otherwise cancel the script.
void CAI_BaseNPC::CancelScript(bool force)
{
	CAI_ScriptedSequence *script = NpcScript(this);
	if (m_NPCState != NPC_STATE_SCRIPT || !script)
		return;
	if (!force && script->IsTeleportingDueToMoveTo())
		return;
	CAI_ScriptedSequence::CancelOne(script, true);
}

// Unlike CancelScript this looks at neither the NPC's state nor a teleport in progress: holding a
// script is enough. The result tells whether there was one to leave.
bool CAI_BaseNPC::LeaveScriptedSequence()
{
	CAI_ScriptedSequence *script = NpcScript(this);
	if (!script)
		return false;
	CAI_ScriptedSequence::CancelOne(script, false);
	return true;
}

// Returns false only for a dying NPC, whose ideal state becomes dead and whose script is left
// uncancelled here. Otherwise the whole group of the script is cancelled, not just this NPC's
// part, and the result is true even without a script.
bool CAI_BaseNPC::NoteScriptFailure()
{
	if (m_lifeState == LIFE_DYING)
	{
		m_IdealNPCState = NPC_STATE_DEAD;
		return false;
	}
	if (CAI_ScriptedSequence *script = NpcScript(this))
		script->CancelGroup();
	return true;
}

// Releases the NPC from its script and settles its next state. Returns false when the NPC was
// dying and is now a corpse, true when it lives on or has its ideal state set to dead for lack of
// health.
bool CAI_BaseNPC::EndScript()
{
	EndInteraction();
	// The script is fetched before m_hCine is cleared below, because its flags and its started
	// state are still read after that.
	CAI_ScriptedSequence *script = NpcScript(this);
	// The script took the NPC with its effects saved (and its own added):
	// they come back. An NPC without a script gets its not-standable flag
	// back.
	if (script)
		SetEffectFlags(script->m_saved_effects);
	else
		CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	m_hCine = nullptr;
	StoreTargetEntity(nullptr);
	m_hGoalEnt = nullptr;
	if (m_lifeState == LIFE_DYING)
	{
		// A dying NPC becomes a corpse on the spot: no health, not solid, dead. This branch
		// returns before the placement at the sequence's end, so the corpse stays where it is.
		StoreHealth(0);
		CollisionProp()->SetSolidKind(SOLID_NONE);
		SetState(NPC_STATE_DEAD);
		m_lifeState = LIFE_DEAD;
		// The corpse lies flat: its box keeps its floor and width, 2 units high.
		const Vector mins = CollisionProp()->BoxMins();
		const Vector maxs = CollisionProp()->BoxMaxs();
		SetCollisionBounds(mins, Vector(maxs.x, maxs.y, mins.z + 2.0f));
		if (script && (script->m_spawnflags & SF_SCRIPT_LEAVECORPSE))
			SetThinkContext(nullptr, 0.0f, nullptr);
		return false;
	}
	// Only a script whose sequence really started can leave its NPC part-way through a movement.
	// The script's no-teleport flag keeps the NPC where it stands.
	if (script && script->m_sequenceStarted && !(script->m_spawnflags & SF_SCRIPT_NO_TELEPORT_AT_END))
		PlaceAtSequenceEnd();
	// An NPC that came out of the script without health is sent to the dead state instead of idle,
	// and the damage condition is raised along with it.
	m_IdealNPCState = m_iHealth < 1 ? NPC_STATE_DEAD : NPC_STATE_IDLE;
	if (m_iHealth < 1)
		SetConditionBit(COND_LIGHT_DAMAGE);
	AndSpawnFlags(~SF_SCRIPT_NO_TELEPORT_AT_END);
	return true;
}

void CAI_BaseNPC::PlaceAtSequenceEnd()
{
	// Where the rest of the current sequence would take the NPC: a script
	// left part-way puts its NPC where the action ends, on the floor. A
	// sequence that has finished (a loop that just wrapped, too) already
	// left it there.
	if (m_bSequenceFinished)
		return;
	Vector delta;
	QAngle turn;
	// Takes the movement left between the current cycle and 1, so a sequence stopped at cycle 0.75
	// yields just its last quarter. A sequence for which no movement is found leaves the NPC in
	// place.
	if (!SequenceMovementBetween(m_nSequence, m_flCycle, 1.0f, delta, turn))
		return;
	Vector moved;
	// The movement is in the model's own frame and has to be turned by the NPC's yaw: 100 units
	// forward at yaw 90 becomes 100 units along +y.
	VectorRotateYaw(delta, CurrentAbsAngles().y, moved);
	if (moved.Length() <= kScriptEndSnap)
		return;
	const Vector start = CurrentAbsOrigin();
	Vector end = start + moved;
	// Dropped to what lies below (at most kScriptEndDrop); a place in solid
	// or over nothing keeps its height.
	CTraceResult trace;
	UTIL_TraceEntityHull(this, end, end - Vector(0.0f, 0.0f, kScriptEndDrop), MASK_SOLID_BASE, &trace);
	if (!trace.m_bStartSolid && trace.m_flFraction < 1.0f)
		end = trace.m_vecEnd;
	// Measured again because the drop may have undone the movement. A sequence that ends 10 units
	// straight up passes the first test, but once dropped back to the same floor it has moved
	// nowhere and no teleport is made.
	if ((end - start).Length() <= kScriptEndSnap)
		return;
	// The base teleport: this one would cancel the script being ended.
	BaseClass::TeleportTo(&end, nullptr, nullptr);
	// Tells clients not to interpolate, so the NPC doesn't appear to slide from the old place to
	// the new one.
	AddEffectFlags(EF_NOINTERP);
}

// A teleport from outside ends the NPC's script first. The unforced cancel spares a script that is
// itself doing the teleporting.
void CAI_BaseNPC::TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity)
{
	CancelScript(false);
	BaseClass::TeleportTo(origin, angles, velocity);
}

// The generic scene schedule counts only while the scene's lock time lies in the future, whereas
// the three scripted move schedules count for as long as they run.
bool CAI_BaseNPC::InScriptedMovement()
{
	if (IsCurrentSchedule(SCHED_SCRIPTED_WALK) || IsCurrentSchedule(SCHED_SCRIPTED_RUN) ||
		IsCurrentSchedule(SCHED_SCRIPTED_CUSTOM_MOVE))
		return true;
	return IsCurrentSchedule(SCHED_SCENE_GENERIC) && m_flSceneTime > Now();
}

bool CAI_BaseNPC::MayLeaveScriptedMovement(bool respectScripts)
{
	return !(respectScripts && InScriptedMovement());
}

// The cancel is forced here, so even a script in the middle of its own teleport is dropped. Scenes
// are cancelled only if the generic scene schedule is the one running.
bool CAI_BaseNPC::HandleInsideTransition()
{
	CancelScript(true);
	if (IsCurrentSchedule(SCHED_SCENE_GENERIC))
		CancelActorScenes(this, false, false, nullptr);
	return true;
}

// Returns false when no route is found or there is no navigator. By then the NPC is already idle,
// on the walk schedule and aimed at the target; none of that is rolled back.
bool CAI_BaseNPC::RouteToTarget(CBaseEntity *target)
{
	// Going idle drops the enemy ("Stripped").
	SetState(NPC_STATE_IDLE);
	SetScheduleById(SCHED_IDLE_WALK);
	// The schedule's walk follows a goal at the target: the schedule is set
	// first, as setting one clears the navigator's goal.
	StoreTargetEntity(target);
	// The goal's activity follows the move type: both flying types use the fly activity,
	// everything else walks.
	const bool flies = m_MoveType == MOVETYPE_FLY || m_MoveType == MOVETYPE_FLYGRAVITY;
	const AI_NavigationGoal_t goal(GOALTYPE_TARGETENT, flies ? ACT_FLY : ACT_WALK, AIN_DEF_TOLERANCE);
	if (!m_pNavigator || !m_pNavigator->SetGoal(goal))
	{
		DevWarning(2, "Can't Create Route!\n");
		return false;
	}
	return true;
}

namespace
{
// Shared body of the two ScheduledMove calls below. It uses the goal without checking it, so
// callers must rule out null first. A false result means the navigator took no goal, though the
// schedule and m_hGoalEnt are already set.
bool ScheduledMove(CAI_BaseNPC *npc, int scheduleType, CBaseEntity *goal, int movementActivity, bool pathCorner)
{
	// An NPC that has no state yet takes its ideal one before the schedule is set.
	if (npc->m_NPCState == NPC_STATE_NONE)
		npc->m_NPCState = npc->m_IdealNPCState;
	// The schedule comes before the navigator's goal, since setting a schedule clears that goal.
	npc->SetScheduleById(scheduleType);
	npc->m_hGoalEnt = goal;
	AI_NavigationGoal_t navGoal(pathCorner ? goal->GetLocalOrigin() : goal->CurrentAbsOrigin(), movementActivity,
		AIN_DEF_TOLERANCE, GOALFLAG_FACE_DEST, AIN_DEF_TARGET);
	// The goal was built from a position, so its type is switched here for the navigator to treat
	// it as a path corner.
	if (pathCorner)
		navGoal.type = GOALTYPE_PATHCORNER;
	navGoal.dest = navGoal.dest + npc->ComputeFlyingOffset(goal);
	CAI_Navigator *navigator = npc->GetNavigator();
	return navigator && navigator->SetGoal(navGoal);
}
} // namespace

bool CAI_BaseNPC::ScheduledMoveToGoalEntity(int scheduleType, CBaseEntity *goal, int movementActivity)
{
	return goal && ScheduledMove(this, scheduleType, goal, movementActivity, false);
}

bool CAI_BaseNPC::ScheduledFollowPath(int scheduleType, CBaseEntity *pathStart, int movementActivity)
{
	return pathStart && ScheduledMove(this, scheduleType, pathStart, movementActivity, true);
}

// Returns true when the task is one of the script's, even if it failed, and false to let StartTask
// report it as unknown. Several cases only set things up and leave completion to RunScriptTask or
// RunTask.
bool CAI_BaseNPC::StartScriptTask(const AI_TaskEntry *task)
{
	CAI_ScriptedSequence *script = NpcScript(this);
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_SCRIPT:
		if (!script)
		{
			ScriptGone();
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
		}
		return true;
	case TASK_PUSH_SCRIPT_ARRIVAL_ACTIVITY:
	{
		if (!script)
		{
			ScriptGone();
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			return true;
		}
		// Both arrival values are cleared first, so that a choice made for an earlier move can't
		// ride along with this one.
		m_ScriptArrivalActivity = ACT_INVALID;
		m_strScriptArrivalSequence = nullptr;
		// The NPC should arrive in the pose of whatever plays next: the entry sequence if there is
		// one, else the main one, else the post-idle.
		string_t name = script->m_iszEntry ? script->m_iszEntry
					  : script->m_iszPlay  ? script->m_iszPlay
										   : script->m_iszPostIdle;
		if (name)
		{
			// The name may be an activity or a sequence. An activity wins; any other name is kept
			// and looked up as a sequence when the move starts. At most one of the two arrival
			// fields is set.
			const int activity = ActivityIndexForName(name);
			if (activity != ACT_INVALID)
				m_ScriptArrivalActivity = activity;
			else
				m_strScriptArrivalSequence = name;
		}
		CompleteTask();
		return true;
	}
	case TASK_SCRIPT_WALK_TO_TARGET:
	case TASK_SCRIPT_RUN_TO_TARGET:
	case TASK_SCRIPT_CUSTOM_MOVE_TO_TARGET:
		StartScriptMoveToTarget(task->iTask);
		return true;
	case TASK_PLAY_SCRIPT:
		if (m_pNavigator)
			m_pNavigator->DiscardWalkingStoppingPath();
		// A sequence that carries its own movement plays with the fly flag and no ground entity.
		// RunScriptTask takes the flag off again at the end, unless the script's saved flags show
		// that the NPC was flying before.
		if (SequenceHasMovement(m_nSequence))
		{
			AddEntityFlags(FL_FLY);
			AssignGroundEntity(nullptr);
		}
		if (script)
			script->CatchUpToStart(this);
		m_scriptState = SCRIPT_PLAYING;
		return true;
	case TASK_PLAY_SCRIPT_POST_IDLE:
		m_scriptState = SCRIPT_POST_IDLE;
		return true;
	case TASK_ENABLE_SCRIPT:
		if (script && script->m_iszPreIdle)
		{
			// When the pre-idle and the main sequence are the same, the NPC is held on it at rate
			// 0 until the script begins. RunScriptTask sets the rate back to 1 at that point;
			// without that the sequence would stay frozen.
			script->PlayScriptSequence(this, script->m_iszPreIdle, false);
			if (script->m_iszPlay && strcasecmp(script->m_iszPreIdle, script->m_iszPlay) == 0)
				StorePlaybackRate(0.0f);
		}
		else if (m_scriptState != SCRIPT_CUSTOM_MOVE_TO_MARK)
		{
			// With no pre-idle to play, an NPC still in a walk or run activity would step on the
			// spot while it waits, so it goes idle. A custom move to the mark is left as it is.
			if (m_IdealActivity == ACT_WALK || m_IdealActivity == ACT_WALK_AIM || m_IdealActivity == ACT_RUN ||
				m_IdealActivity == ACT_RUN_AIM)
				SetActivity(ACT_IDLE);
		}
		return true;
	case TASK_PLANT_ON_SCRIPT:
		if (CBaseEntity *target = TargetEntity())
			AssignLocalOrigin(target->GetLocalOrigin());
		CompleteTask();
		return true;
	case TASK_FACE_SCRIPT:
		if (CBaseEntity *target = TargetEntity())
		{
			// std::fmod keeps the sign of its input, so a mark at -90 gives -90 and the added turn
			// makes it 270. The result lies between 0 and 360.
			float yaw = std::fmod(target->GetLocalAngles().y, 360.0f);
			if (yaw < 0.0f)
				yaw += 360.0f;
			if (m_pMotor)
				m_pMotor->SetIdealYaw(yaw);
			if (m_scriptState != SCRIPT_CUSTOM_MOVE_TO_MARK)
				PlayTurnActivity();
			// Only the turn is started here. RunTask handles this task together with the other
			// facing tasks and completes it once the NPC faces its ideal yaw.
			if (m_pNavigator)
				m_pNavigator->StopMoving(true);
		}
		return true;
	default:
		return false;
	}
}

// Starts the walk, run or custom move to the mark. An NPC less than 1 unit away, or one with no
// sequence for the movement, sets no goal and simply completes the task.
void CAI_BaseNPC::StartScriptMoveToTarget(int task)
{
	CBaseEntity *target = TargetEntity();
	if (!target)
	{
		TaskFail(FAIL_NO_TARGET);
	}
	else if ((target->CurrentAbsOrigin() - CurrentAbsOrigin()).Length() >= 1.0f)
	{
		const int activity = task == TASK_SCRIPT_WALK_TO_TARGET ? ACT_WALK
						   : task == TASK_SCRIPT_RUN_TO_TARGET	? ACT_RUN
																: ScriptCustomMoveActivity();
		// An NPC with no sequence for the movement stays where it is.
		const bool canMove =
			activity == ACT_SCRIPT_CUSTOM_MOVE || SelectWeightedSequence(ResolveActivity(activity)) != -1;
		if (canMove)
		{
			// A goal at the NPC's target with the movement activity; in a
			// script the arrival activity (or else the arrival sequence)
			// rides with it. A goal that finds no route is dropped.
			AI_NavigationGoal_t goal(GOALTYPE_TARGETENT, activity, AIN_DEF_TOLERANCE, 0);
			if (m_NPCState == NPC_STATE_SCRIPT)
			{
				// The arrival activity has precedence. The sequence name is resolved only now,
				// against the NPC's current model.
				if (m_ScriptArrivalActivity != ACT_INVALID)
					goal.arrivalActivity = m_ScriptArrivalActivity;
				else if (m_strScriptArrivalSequence)
					goal.arrivalSequence = FindSequenceByName(m_strScriptArrivalSequence);
			}
			if (!m_pNavigator || !m_pNavigator->SetGoal(goal, SETGOAL_DISCARD_ON_FAIL))
			{
				TaskFail(FAIL_NO_ROUTE);
			}
			else
			{
				// The NPC arrives facing the way the mark faces.
				Vector forward;
				AnglesToForward(target->CurrentAbsAngles(), forward);
				m_pNavigator->StoreGoalDirection(forward);
			}
		}
	}
	// The arrival choice serves one move only and is dropped whether or not the move could start.
	// The failure condition raised by TaskFail above is not cleared by the CompleteTask that
	// follows.
	m_ScriptArrivalActivity = ACT_INVALID;
	m_strScriptArrivalSequence = nullptr;
	CompleteTask();
}

// Picks the activity for a custom move. The script's name is tried as an activity, then as a
// sequence, which plays under ACT_SCRIPT_CUSTOM_MOVE; a missing or unknown name falls back to
// walking. Without a script, a custom sequence set by a scene is used and its name isn't checked
// here.
int CAI_BaseNPC::ScriptCustomMoveActivity()
{
	if (CAI_ScriptedSequence *script = NpcScript(this))
	{
		if (!script->m_iszCustomMove)
			return ACT_WALK;
		const int activity = ActivityIndexForName(script->m_iszCustomMove);
		if (activity != ACT_INVALID)
			return activity;
		return FindSequenceByName(script->m_iszCustomMove) != -1 ? ACT_SCRIPT_CUSTOM_MOVE : ACT_WALK;
	}
	return m_iszSceneCustomMoveSeq ? ACT_SCRIPT_CUSTOM_MOVE : ACT_WALK;
}

// Repeats each think until the task completes or fails. Returns false for tasks that aren't the
// script's, so that RunTask can report them.
bool CAI_BaseNPC::RunScriptTask(const AI_TaskEntry *task)
{
	CAI_ScriptedSequence *script = NpcScript(this);
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_SCRIPT:
		if (!script)
		{
			DevMsg("Cine died!\n");
			// A script lost during the wait completes the task, while the play, post-idle and
			// enable steps below fail when theirs is gone.
			CompleteTask();
			return true;
		}
		if (script->IsDelayOver())
		{
			CompleteTask();
			script->FireBeginOutput();
			// Without an entry sequence the main one starts directly.
			script->PlayScriptSequence(this, script->m_iszEntry ? script->m_iszEntry : script->m_iszPlay, true);
			// Starting the sequence can leave the NPC without its script; the schedule that was
			// serving the script is then cleared.
			if (!m_hCine.Get())
				ClearScheduleState();
			// Undoes the rate of 0 set by TASK_ENABLE_SCRIPT when the pre-idle and the main
			// sequence are the same.
			StorePlaybackRate(1.0f);
		}
		return true;
	case TASK_PLAY_SCRIPT:
		AutoMovement();
		// The script's own sequence, not an ideal activity, is what plays:
		// its end is the sequence's end.
		if (!m_bSequenceFinished)
			return true;
		if (!script)
		{
			ScriptGone();
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			return true;
		}
		// The script decides whether its action is over, as the end of this NPC's sequence need
		// not be the end of the script's. Until then a script with forced synching keeps bringing
		// the NPC in line.
		if (script->IsActionFinished(this))
		{
			if (SequenceHasMovement(m_nSequence) && !(script->m_savedFlags & FL_FLY))
				RemoveEntityFlags(FL_FLY);
			script->OnActionDone(this);
			CompleteTask();
		}
		else if (script->m_bForceSynch)
		{
			script->CatchUpToStart(this);
		}
		return true;
	case TASK_PLAY_SCRIPT_POST_IDLE:
		if (!script)
		{
			ScriptGone();
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			return true;
		}
		// A queued next script cuts the post-idle short. This step doesn't complete the task
		// itself but hands over to the script.
		if (m_bSequenceFinished || script->m_hNextCine.Get())
			script->OnPostIdleDone(this);
		return true;
	case TASK_ENABLE_SCRIPT:
		if (!script)
		{
			ScriptGone();
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			return true;
		}
		// The task holds the NPC at its mark until the script no longer waits to begin, then
		// updates the group's delay before moving on.
		if (!script->IsAwaitingBegin())
		{
			script->UpdateGroupDelay(false);
			CompleteTask();
		}
		return true;
	default:
		return false;
	}
}

// A leading '!' names one exact sentence; any other name is a group from which a random sentence
// is played. Returns -1 for a missing or empty name or a dead NPC, and the negative lookup result
// for an unknown sentence.
int CAI_BaseNPC::PlaySentenceOrSound(const char *name, float volume, int soundLevel, int flags)
{
	if (!name || !*name || !IsAliveForAI())
		return -1;
	if (name[0] == '!')
	{
		const int index = LookupSentenceIndex(name);
		if (index >= 0)
			PlaySentenceByIndex(this, index, volume, soundLevel, flags, PITCH_NORM);
		return index;
	}
	return PlayRandomSentenceByGroupName(this, name, volume, soundLevel, flags, PITCH_NORM);
}

// In a squad the squad's shared wait decides; alone, the NPC's own. While the wait runs, only a
// sound of strictly higher priority gets through: after priority 2, another 2 is refused and a 3
// is allowed. A gagged NPC speaks only in combat.
bool CAI_BaseNPC::MaySpeakSound(int priority)
{
	if (m_pSquad)
	{
		if (!m_pSquad->MayMembersSpeak(priority))
			return false;
	}
	else if (gpGlobals->m_flCurTime <= m_flSoundWaitTime && m_nSoundPriority >= priority)
		return false;
	if ((m_spawnflags & SF_NPC_GAG) && m_NPCState != NPC_STATE_COMBAT)
		return false;
	return true;
}

// Keeps the NPC's own wait and the squad's side by side, so the NPC's still holds if it leaves the
// squad. Each draws its own random 1.5 to 2 seconds, so the two may end at slightly different
// times.
void CAI_BaseNPC::NoteSoundSpoken(int priority, float delay)
{
	m_nSoundPriority = priority;
	m_flSoundWaitTime = gpGlobals->m_flCurTime + RandomFloat(1.5f, 2.0f) + delay;
	if (m_pSquad)
		m_pSquad->NoteSoundSpoken(priority, gpGlobals->m_flCurTime + RandomFloat(1.5f, 2.0f) + delay);
}

void CAI_BaseNPC::StopSentence()
{
	EmitSound("AI_BaseNPC.SentenceStop");
}

bool CAI_BaseNPC::WantsIdleSound()
{
	if (m_NPCState != NPC_STATE_IDLE && m_NPCState != NPC_STATE_ALERT)
		return false;
	// One chance in a hundred for each call, so how often the NPC speaks depends on how often it
	// is asked.
	return RandomInt(0, 99) == 0 && !(m_spawnflags & SF_NPC_GAG);
}

void CAI_BaseNPC::AddResponseCriteria(AI_ResponseCriteria &criteria)
{
	BaseClass::AddResponseCriteria(criteria);
	char text[64];
	// A time of 0 means the player has not been seen yet. The criterion is then \"-1\", which
	// can't be mistaken for a real age; the enemy distance below uses the same value for having no
	// enemy.
	if (m_flLastSawPlayerTime == 0.0f)
		V_CopyString(text, "-1", sizeof(text));
	else
		V_FormatToBuffer(text, sizeof(text), "%f", static_cast<double>(Now() - m_flLastSawPlayerTime));
	criteria.SetCriterion("timesinceseenplayer", text);
	if (CBaseEntity *enemy = GetEnemy())
		V_FormatToBuffer(text, sizeof(text), "%f", static_cast<double>(EnemyDistance(enemy)));
	else
		V_CopyString(text, "-1", sizeof(text));
	criteria.SetCriterion("distancetoenemy", text);
}

float CAI_BaseNPC::PlayScene(const char *sceneName, float delay, AI_Response *response)
{
	return PlayInstancedScene(this, sceneName, nullptr, delay, false, response);
}

float CAI_BaseNPC::PlayAutoGeneratedSoundScene(const char *soundName)
{
	return InstancedAutoGeneratedSoundScene(this, soundName, nullptr);
}

int CAI_BaseNPC::PlaySentenceOrSoundForward(const char *name, float delay, float volume, int soundLevel,
	bool concurrent, CBaseEntity *listener)
{
	return PlaySentenceOrSound(name, volume, soundLevel, 0);
}

namespace
{
// Older scene files named actors "self" and "Player": each name warns its
// first few uses in the library's life.
constexpr int kOldNameWarnings = 4;
int g_nSelfNameWarnings = 0;
int g_nPlayerNameWarnings = 0;

// The counter is passed by reference, so each old name has its own allowance and one can't use up
// the other's.
void WarnOldSceneName(int &count, const char *message)
{
	if (count >= kOldNameWarnings)
		return;
	++count;
	DevMsg("%s", message);
}

// Most entities of one name a scene target is chosen from.
constexpr int kMaxSceneCandidates = 32;
} // namespace

// Turns the name in a scene into an entity. The special names are tried first, in any letter case,
// so an entity that bears one of them can't be reached by name. The filter applies only to the
// search of the entity list. Returns null when nothing matches.
CBaseEntity *CAI_BaseNPC::ResolveSceneTargetName(const char *name, IEntityFindFilter *filter)
{
	if (!name || !name[0])
		return nullptr;
	if (V_CompareNoCase(name, "!player") == 0)
		return UTIL_SinglePlayerHost();
	if (V_CompareNoCase(name, "!enemy") == 0)
		return GetEnemy();
	if (V_CompareNoCase(name, "!self") == 0 || V_CompareNoCase(name, "!target1") == 0)
		return this;
	// Both friend names give the player; no search by distance is made.
	if (V_CompareNoCase(name, "!nearestfriend") == 0 || V_CompareNoCase(name, "!friend") == 0)
		return UTIL_SinglePlayerHost();
	if (V_CompareNoCase(name, "self") == 0)
	{
		WarnOldSceneName(g_nSelfNameWarnings, "ERROR: \"self\" is no longer used, use \"!self\" in vcd instead!\n");
		return this;
	}
	if (V_CompareNoCase(name, "Player") == 0)
	{
		WarnOldSceneName(
			g_nPlayerNameWarnings, "ERROR: \"player\" is no longer used, use \"!player\" in vcd instead!\n");
		return UTIL_SinglePlayerHost();
	}
	// Entities sharing the name are collected, up to the array's size, and one is drawn at random.
	// Matches beyond the limit have no chance of being chosen.
	CBaseEntity *candidates[kMaxSceneCandidates];
	int count = 0;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name, nullptr, nullptr, nullptr, filter);
		 entity && count < kMaxSceneCandidates; entity = gEntList.FindEntityNamed(entity, name, nullptr, nullptr, nullptr, filter))
		candidates[count++] = entity;
	if (count == 0)
		return nullptr;
	return candidates[count == 1 ? 0 : RandomInt(0, count - 1)];
}

// The mask is kept inverted: a set bit means the condition is heeded and a clear bit means it is
// ignored. Heeding therefore sets bits, and IgnoreConditions clears them.
void CAI_BaseNPC::HeedConditions(const int *conditions, int count)
{
	for (int i = 0; i < count; ++i)
		m_InverseIgnoreConditions.Set(conditions[i]);
}

void CAI_BaseNPC::IgnoreConditions(const int *conditions, int count)
{
	for (int i = 0; i < count; ++i)
		m_InverseIgnoreConditions.Clear(conditions[i]);
}
