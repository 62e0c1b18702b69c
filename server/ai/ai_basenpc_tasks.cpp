// Task execution: the task protocol (completion, failure, waits, chaining)
// and the start and run steps of the base NPC's tasks. The tasks that set
// navigation goals, follow routes, look for cover or stop the movement are
// in ai_basenpc_movetasks.cpp (StartRouteTask, RunRouteTask).
#include <cmath>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/effects/soundent.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// The yaw on the 65536-step grid: [0, 360).
float GridYaw(float yaw)
{
	// Scales the yaw to grid steps, cuts it to a whole number and masks it to 16 bits, which also
	// wraps negative and large angles. For example -90 becomes step -16384, masked 49152, or about
	// 270; 450 comes out as about 90.
	return (360.0f / 65536.0f) * static_cast<float>(static_cast<int>(yaw * (65536.0f / 360.0f)) & 65535);
}
} // namespace

// ---------------------------------------------------------------------------
// The protocol.

void CAI_Component::TaskFail(AI_TaskFailureCode_t code)
{
	// Navigator, motor and the other components have no task state of their own: the result of a
	// task is recorded on the NPC that owns them.
	GetOuter()->TaskFail(code);
}

void CAI_Component::CompleteTask(bool ignoreFailure)
{
	GetOuter()->CompleteTask(ignoreFailure);
}

// A task that has already failed stays failed unless ignoreFailure is set, so a step may call
// TaskFail and then run on into a CompleteTask.
void CAI_BaseNPC::CompleteTask(bool ignoreFailure)
{
	EndTaskOverlay();
	if (!ignoreFailure && HasConditionBit(COND_TASK_FAILED))
		return;
	m_ScheduleState.fTaskStatus = TASKSTATUS_COMPLETE;
}

// Records the failure as a code and a condition and leaves the task's status as it is. The text
// and the failed schedule are kept for debugging only, when the developer variable is set.
void CAI_BaseNPC::TaskFail(AI_TaskFailureCode_t code)
{
	EndTaskOverlay();
	if (developer.GetInt() != 0)
	{
		m_failText = TaskFailureText(code);
		m_failedSchedule = m_pSchedule;
		m_interuptSchedule = nullptr;
		if (TaskTextOn())
			DevMsg("      TaskFail -> %s\n", m_failText);
	}
	m_ScheduleState.taskFailureCode = code;
	SetConditionBit(COND_TASK_FAILED);
	// A failed turn must not leave the NPC marked as turning; PlayTurnActivity sets this bit for
	// its 90 and 180 degree turns.
	m_afMemory &= ~bits_MEMORY_TURNING;
}

// Lets one task borrow the start step of another. The schedule's current task doesn't change, so a
// CompleteTask or TaskFail inside the borrowed step counts for the current one. The entry lives on
// the stack and is gone after the call.
void CAI_BaseNPC::ChainStartTask(int task, float taskData)
{
	const AI_TaskEntry entry = {task, taskData};
	StartTask(&entry);
}

void CAI_BaseNPC::ChainRunTask(int task, float taskData)
{
	const AI_TaskEntry entry = {task, taskData};
	RunTask(&entry);
}

void CAI_BaseNPC::StartTaskNonConst(const AI_TaskEntry *task)
{
	DevMsg("Called wrong StartTask()\n");
	StartTask(task);
}

void CAI_BaseNPC::RunTaskNonConst(const AI_TaskEntry *task)
{
	DevMsg("Called wrong RunTask()\n");
	RunTask(task);
}

// Sets the end of the wait in whole tenths of a second, rounded up: 0.25 becomes 0.3. With maxWait
// 0 the wait is fixed. Otherwise it is random between the two, and at least one tenth: 0 and 2
// give 0.1 to 2.0 seconds.
void CAI_BaseNPC::SetWait(float minWait, float maxWait)
{
	const int low = static_cast<int>(std::ceil(minWait * 10.0f));
	if (maxWait == 0.0f)
	{
		m_flWaitFinished = Now() + 0.1f * static_cast<float>(low);
		return;
	}
	const int high = static_cast<int>(std::ceil(maxWait * 10.0f));
	m_flWaitFinished = Now() + 0.1f * static_cast<float>(RandomInt(low == 0 ? 1 : low, high));
}

bool CAI_BaseNPC::IsWaitFinished() const
{
	return Now() >= m_flWaitFinished;
}

// Asking for the activity that is already playing would change nothing, so it is first marked as
// reset and starts over. The attack and reload tasks need this to repeat the same activity.
void CAI_BaseNPC::ResetIdealActivity(int activity)
{
	if (activity == m_Activity)
		m_Activity = ACT_RESET;
	SetIdealActivity(activity);
}

void CAI_BaseNPC::SetIdealYawRelative(float degrees)
{
	if (!m_pMotor)
		return;
	// Each part is put on the grid and then their sum, so the result wraps: 350 plus 20 comes to
	// about 10. Positive degrees turn left, as TASK_TURN_LEFT passes its data unchanged.
	m_pMotor->SetIdealYaw(GridYaw(GridYaw(GetLocalAngles().y) + GridYaw(degrees)));
	PlayTurnActivity();
}

// The tolerance is just above one grid step (360 / 65536, about 0.0055 degrees). An NPC without a
// motor counts as facing, so that facing tasks end instead of waiting for a turn that can't
// happen.
bool CAI_BaseNPC::FacingIdeal()
{
	return !m_pMotor || std::fabs(m_pMotor->IdealYawDelta()) <= 0.006f;
}

bool CAI_BaseNPC::SpeechFinished(float parameter)
{
	CAI_Expresser *expresser = GetExpresser();
	if (!expresser)
		return true;
	// Parameter 0 waits for the line to end; any other waits until the NPC
	// may speak again (its wait after the line included).
	return parameter == 0.0f ? !expresser->IsSpeaking() : expresser->CanSpeak();
}

// The arrival activity is known only while the route is active, so OnMovementComplete asks for it
// before it clears the goal.
int CAI_BaseNPC::StoppedActivity()
{
	if (m_pNavigator && m_pNavigator->HasActiveRoute() && m_pNavigator->GetArrivalActivity() > 0)
		return m_pNavigator->GetArrivalActivity();
	return ACT_IDLE;
}

void CAI_BaseNPC::OnMovementComplete()
{
	// What arrival means depends on the task's status. A task that was only moving is complete;
	// one that is new or has work besides the move goes on with that work alone. Other statuses
	// stay as they are.
	const int status = m_ScheduleState.fTaskStatus;
	if (status == TASKSTATUS_NEW || status == TASKSTATUS_RUN_MOVE_AND_TASK)
		m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_TASK;
	else if (status == TASKSTATUS_RUN_MOVE)
		CompleteTask();
	if (m_scriptState != 6)
		SetIdealActivity(StoppedActivity());
	if (m_pNavigator)
	{
		// The last waypoint is advanced past before the goal is dropped, and OnArrivedAtGoal runs
		// last, when the navigator no longer holds a goal.
		if (m_pNavigator->HasActiveRoute())
			m_pNavigator->AdvancePath();
		m_pNavigator->ClearGoal();
	}
	OnArrivedAtGoal();
}

bool CAI_BaseNPC::CurrentTaskMoves()
{
	// Having no task counts as moving too. The list is by hand: a task that isn't named here is
	// taken as one that doesn't move.
	switch (CurrentTaskId())
	{
	case TASK_INVALID:
	case TASK_MOVE_TO_TARGET_RANGE:
	case TASK_MOVE_TO_GOAL_RANGE:
	case TASK_WALK_PATH_TIMED:
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FLEE:
	case TASK_RUN_PATH_TIMED:
	case TASK_RUN_PATH_FOR_UNITS:
	case TASK_RUN_PATH_WITHIN_DIST:
	case TASK_PLAY_SCENE:
	case TASK_WAIT_FOR_MOVEMENT:
	case TASK_WEAPON_RUN_PATH:
		return true;
	default:
		return false;
	}
}

CAI_Hint *CAI_BaseNPC::HintNode() const
{
	// Null when no hint is held, when the hint has been removed, or when the entity isn't a hint.
	return dynamic_cast<CAI_Hint *>(m_pHintNode.Get());
}

void CAI_BaseNPC::SetHintNode(CAI_Hint *hint)
{
	m_pHintNode = hint;
}

void CAI_BaseNPC::ClearHintNode(float reuseDelay)
{
	if (CAI_Hint *hint = HintNode())
	{
		// Only the NPC's own lock is released. A hint that someone else holds stays locked, and
		// this NPC merely forgets it.
		if (hint->IsHeldBy(this))
			hint->ReleaseLock(reuseDelay);
	}
	m_pHintNode = nullptr;
}

bool CAI_BaseNPC::IsInAScene() const
{
	return m_flSceneTime > Now();
}

void CAI_BaseNPC::AddSceneLockTime(float seconds)
{
	const float until = Now() + seconds;
	// The lock is only ever extended. At time 10 with a lock until 15, adding 3 seconds gives 13
	// and changes nothing, so a short scene can't cut a longer one off.
	if (until > m_flSceneTime)
		m_flSceneTime = until;
}

// ---------------------------------------------------------------------------
// Turning.

void CAI_BaseNPC::PlayTurnActivity()
{
	if (!m_pMotor)
		return;
	// A crouching NPC has its turn animation replaced by idle; the motor still does the turning.
	if (IsCrouchingNow())
	{
		SetIdealActivity(ACT_IDLE);
		return;
	}
	const float delta = m_pMotor->IdealYawDelta();
	auto has = [this](int activity) { return SelectWeightedSequence(activity) != -1; };
	// A negative delta is a turn to the right. Dedicated turns are tried first: 90 degrees for 80
	// to 100, 180 from 160 up, to either side. If none fits or the model lacks it, the general
	// turn serves from 45 degrees. So 60 gives ACT_TURN_LEFT, and 30 stays idle while the motor
	// turns the NPC.
	int activity = ACT_IDLE;
	if (delta >= -100.0f && delta <= -80.0f && has(ACT_90_RIGHT))
		activity = ACT_90_RIGHT;
	else if (delta >= 80.0f && delta <= 100.0f && has(ACT_90_LEFT))
		activity = ACT_90_LEFT;
	else if (std::fabs(delta) >= 160.0f && has(ACT_180_LEFT))
		activity = ACT_180_LEFT;
	if (activity != ACT_IDLE)
	{
		m_afMemory |= bits_MEMORY_TURNING;
	}
	else if (delta <= -45.0f && has(ACT_TURN_RIGHT))
	{
		activity = ACT_TURN_RIGHT;
	}
	else if (delta >= 45.0f && has(ACT_TURN_LEFT))
	{
		activity = ACT_TURN_LEFT;
	}
	SetIdealActivity(activity);
}

float CAI_BaseNPC::IdealYawClearRoom()
{
	// The open room ComputeIdealYaw asks for before it accepts a direction. Facing an enemy needs
	// less, so the NPC is less readily turned aside from it. A value of 0 would switch the search
	// off.
	return CurrentTaskId() == TASK_FACE_ENEMY ? 42.0f : 60.0f;
}

// Adjusts the motor's ideal yaw so that the NPC doesn't end up facing a nearby obstacle. Callers
// set the wanted yaw on the motor first, as this is where the search starts.
float CAI_BaseNPC::ComputeIdealYaw(bool forced)
{
	// An NPC that hasn't moved from its spawn and sees no enemy goes back to the yaw it was placed
	// with. A forced call skips this.
	if (!forced && !(m_afMemory & bits_MEMORY_MOVED_FROM_SPAWN) && !HasConditionBit(COND_SEE_ENEMY))
		return m_flOriginalYaw;
	const float yaw = m_pMotor ? m_pMotor->GetIdealYaw() : GetLocalAngles().y;
	const float wanted = IdealYawClearRoom();
	if (wanted == 0.0f)
		return yaw;
	static const float kOffsets[] = {0.0f, -45.0f, 45.0f, -90.0f, 90.0f, -135.0f, 135.0f, -180.0f};
	float bestYaw = yaw;
	float bestRoom = 0.0f;
	const float height = GetLocalOrigin().z + m_vDefaultEyeOffset.z;
	for (float offset : kOffsets)
	{
		const float candidate = yaw + offset;
		const float radians = candidate * (3.14159265f / 180.0f);
		const Vector direction(std::cos(radians), std::sin(radians), 0.0f);
		const float room = DistanceToObstacleAlong(direction, height);
		// Directions are tried from straight ahead outwards, and the first with more than the
		// wanted room wins. With 60 wanted and 30 ahead, 50 at -45 and 70 at +45, the result is
		// yaw + 45. If none has enough, the roomiest is used; on a tie the earlier one stays, and
		// if none is allowed the yaw is unchanged.
		if (room > bestRoom && MayTurnToward(direction, room))
		{
			bestRoom = room;
			bestYaw = candidate;
			if (bestRoom > wanted)
				return bestYaw;
		}
	}
	return bestYaw;
}

// ---------------------------------------------------------------------------
// Start.

void CAI_BaseNPC::StartTask(const AI_TaskEntry *task)
{
	// First step of a task, run once. Tasks that need no time complete here; the rest prepare an
	// activity, a yaw or a wait that RunTask checks later. A case without CompleteTask or TaskFail
	// needs a matching case in RunTask or one of the handlers it calls.
	const float data = task->flTaskData;
	switch (task->iTask)
	{
	case TASK_RESET_ACTIVITY:
		m_Activity = ACT_RESET;
		CompleteTask();
		break;
	case TASK_ANNOUNCE_ATTACK:
		CompleteTask();
		break;
	case TASK_SUGGEST_STATE:
		m_IdealNPCState = static_cast<int>(data);
		CompleteTask();
		break;
	case TASK_TARGET_PLAYER:
		if (CBaseEntity *player = gEntList.FindEntityNamed(nullptr, "!player"))
		{
			StoreTargetEntity(player);
			CompleteTask();
		}
		else
		{
			TaskFail(FAIL_NO_PLAYER);
		}
		break;
	case TASK_CREATE_PENDING_WEAPON:
		if (m_iszPendingWeapon)
			GiveWeaponByName(m_iszPendingWeapon);
		// Cleared so that the weapon is given only once, even if the task runs again.
		m_iszPendingWeapon = nullptr;
		CompleteTask();
		break;
	case TASK_STORE_LASTPOSITION:
		m_vecLastPosition = GetLocalOrigin();
		CompleteTask();
		break;
	case TASK_CLEAR_LASTPOSITION:
		m_vecLastPosition = Vector(0.0f, 0.0f, 0.0f);
		CompleteTask();
		break;
	case TASK_STORE_POSITION_IN_SAVEPOSITION:
		m_vSavePosition = GetLocalOrigin();
		CompleteTask();
		break;
	case TASK_STORE_BESTSOUND_IN_SAVEPOSITION:
	case TASK_STORE_BESTSOUND_REACTORIGIN_IN_SAVEPOSITION:
	{
		CSound *sound = BestHeardSound(0xFFF1F);
		if (!sound)
		{
			TaskFail(MakeFailCode("No Sound!"));
			break;
		}
		if (task->iTask == TASK_STORE_BESTSOUND_REACTORIGIN_IN_SAVEPOSITION)
		{
			m_vSavePosition = sound->GetReactionOrigin();
		}
		else
		{
			m_vSavePosition = sound->m_vecOrigin;
			CBaseEntity *owner = sound->m_hOwner.Get();
			// Aims ahead of a living source by two seconds of its movement: an owner running at
			// 100 units per second puts the position 200 units further on. The reaction origin
			// above is taken as it is.
			if (owner && owner->m_lifeState == LIFE_ALIVE)
				m_vSavePosition = m_vSavePosition + owner->CurrentAbsVelocity() * 2.0f;
		}
		CompleteTask();
		break;
	}
	case TASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION:
		if (!GetEnemy())
		{
			TaskFail(FAIL_NO_ENEMY);
			break;
		}
		m_vSavePosition = GetEnemy()->GetLocalOrigin();
		CompleteTask();
		break;
	case TASK_CLEAR_MOVE_WAIT:
		m_flMoveWaitFinished = Now();
		CompleteTask();
		break;
	case TASK_DEFER_DODGE:
		m_flNextDodgeTime = Now() + data;
		CompleteTask();
		break;
	case TASK_FIND_HINTNODE:
	case TASK_FIND_LOCK_HINTNODE:
		// A hint the NPC already has is kept, and no search is made. TASK_FIND_HINTNODE stops
		// after this, while the locking variant carries on into the next case to claim the hint.
		if (!HintNode())
			SetHintNode(CAI_HintDirectory::FindHint(this, 0, static_cast<int>(data), 2000.0f));
		if (HintNode())
			CompleteTask();
		else
			TaskFail(FAIL_NO_HINT_NODE);
		if (task->iTask == TASK_FIND_HINTNODE)
			break;
		[[fallthrough]];
	case TASK_LOCK_HINTNODE:
		if (!HintNode())
		{
			TaskFail(FAIL_NO_HINT_NODE);
		}
		else if (HintNode()->AcquireLock(this))
		{
			CompleteTask();
		}
		else
		{
			// The hint belongs to someone else, so it is forgotten without touching its lock. A
			// later find task then searches afresh.
			m_pHintNode = nullptr;
			TaskFail(FAIL_ALREADY_LOCKED);
		}
		break;
	case TASK_CLEAR_HINTNODE:
		ClearHintNode(data);
		CompleteTask();
		break;
	case TASK_SOUND_ANGRY:
		DevMsg(2, "SOUND\n");
		CompleteTask();
		break;
	case TASK_SOUND_WAKE:
		PlayWakeSound();
		CompleteTask();
		break;
	case TASK_SOUND_IDLE:
		PlayIdleSound();
		CompleteTask();
		break;
	case TASK_SOUND_PAIN:
		PlayPainSound(CTakeDamageInfo());
		CompleteTask();
		break;
	case TASK_SOUND_DIE:
		PlayDeathSound(CTakeDamageInfo());
		CompleteTask();
		break;
	case TASK_SPEAK_SENTENCE:
		NoteStandoffEvent(static_cast<int>(data));
		CompleteTask();
		break;
	case TASK_RANDOMIZE_FRAMERATE:
	{
		// The data is a percentage: 10 at rate 1 gives a new rate between 0.9 and 1.1. It works on
		// the current rate, so repeated tasks add up.
		const float spread = data * 0.01f;
		const float rate = m_flPlaybackRate;
		StorePlaybackRate(rate + rate * RandomFloat(-spread, spread));
		CompleteTask();
		break;
	}
	case TASK_SET_SCHEDULE:
		// No CompleteTask on success: the schedule state now belongs to the new schedule, and
		// completing here would act on that one.
		if (!SetScheduleById(static_cast<int>(data)))
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
		break;
	case TASK_SET_FAIL_SCHEDULE:
		m_failSchedule = static_cast<int>(data);
		CompleteTask();
		break;
	case TASK_CLEAR_FAIL_SCHEDULE:
		m_failSchedule = 0;
		CompleteTask();
		break;
	case TASK_SET_TOLERANCE_DISTANCE:
		if (m_pNavigator)
			m_pNavigator->StoreGoalTolerance(static_cast<float>(static_cast<int>(data)));
		CompleteTask();
		break;
	case TASK_SET_ROUTE_SEARCH_TIME:
		if (m_pNavigator)
			m_pNavigator->m_timePathRebuildMax = static_cast<int>(data);
		CompleteTask();
		break;
	case TASK_REMEMBER:
		// Converted through a 64-bit integer because a mask with the top bit set is too large for
		// an int, and converting the float directly would be undefined. A float holds 24
		// significant bits, so only masks that fit in those arrive exactly.
		m_afMemory |= static_cast<int>(static_cast<unsigned int>(static_cast<int64>(data)));
		CompleteTask();
		break;
	case TASK_FORGET:
		m_afMemory &= ~static_cast<int>(static_cast<unsigned int>(static_cast<int64>(data)));
		CompleteTask();
		break;
	case TASK_GATHER_CONDITIONS:
		CollectConditions();
		CompleteTask();
		break;
	case TASK_IGNORE_OLD_ENEMIES:
		// From now on only sightings at or after this moment count. A current enemy last seen
		// earlier is replaced by the best remaining one; if there is none, the enemy is dropped
		// along with the attack conditions that referred to it.
		m_flAcceptableTimeSeenEnemy = Now();
		if (GetEnemy() && EnemyLastTimeSeen() < m_flAcceptableTimeSeenEnemy)
		{
			if (CBaseEntity *enemy = BestEnemy())
			{
				ChangeEnemy(enemy, true);
				SetState(NPC_STATE_COMBAT);
			}
			else
			{
				ChangeEnemy(nullptr, true);
				ClearAttackConditions();
			}
		}
		CompleteTask();
		break;
	case TASK_ADD_HEALTH:
		GainHealth(static_cast<float>(static_cast<int>(data)), 0);
		CompleteTask();
		break;
	case TASK_USE_SMALL_HULL:
		SetHullSizeSmall(false);
		CompleteTask();
		break;
	case TASK_WEAPON_FIND:
		if (CBaseEntity *weapon = FindUsableWeapon(Vector(1000.0f, 1000.0f, 1000.0f)))
		{
			// The weapon is passed on as the target entity, where TASK_WEAPON_PICKUP and
			// TASK_WEAPON_CREATE look for it.
			m_hTargetEnt = weapon;
			CompleteTask();
		}
		else
		{
			TaskFail(FAIL_ITEM_NO_FIND);
		}
		break;
	case TASK_WEAPON_CREATE:
	{
		CBaseCombatWeapon *target = dynamic_cast<CBaseCombatWeapon *>(TargetEntity());
		// Makes a new weapon of the target's class and equips that, leaving the target itself
		// alone. An armed NPC or a target that isn't a weapon yields nothing, and the task
		// completes all the same.
		if (!ActiveWeapon() && target)
		{
			CBaseEntity *created = CBaseEntity::CreateSpawned(target->GetClassname(), CurrentAbsOrigin(),
				CurrentAbsAngles(), this);
			if (CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(created))
				EquipWeapon(weapon);
		}
		m_hTargetEnt = nullptr;
		CompleteTask();
		break;
	}
	case TASK_SET_IDEAL_YAW_TO_CURRENT:
		if (m_pMotor)
			m_pMotor->SetIdealYaw(GridYaw(GetLocalAngles().y));
		CompleteTask();
		break;
	case 145:
		AddGesture(static_cast<int>(data), true);
		CompleteTask();
		break;

	case TASK_WAIT:
	case TASK_WAIT_FACE_ENEMY:
		SetWait(data);
		break;
	case TASK_WAIT_RANDOM:
	case TASK_WAIT_FACE_ENEMY_RANDOM:
		SetWait(0.0f, data);
		break;
	case 144:
	{
		// The gesture's layer sets the length of the wait, so RunTask can end this task with the
		// plain waits.
		const int layer = AddGesture(static_cast<int>(data), true);
		if (layer > 0)
			SetWait(LayerDuration(layer));
		else
			TaskFail(MakeFailCode("Unable to allocate gesture"));
		break;
	}
	case TASK_WAIT_PVS:
	case TASK_WAIT_INDEFINITE:
		break;
	case TASK_FREEZE:
		// RunTask has nothing to complete this task with: the NPC stays frozen until something
		// else changes its schedule or playback rate.
		StorePlaybackRate(0.0f);
		break;
	case TASK_WAIT_UNTIL_NO_DANGER_SOUND:
		if (!HasConditionBit(COND_HEAR_DANGER))
			CompleteTask();
		break;
	case TASK_WAIT_FOR_SPEAK_FINISH:
		if (!GetExpresser() || SpeechFinished(data))
			CompleteTask();
		break;
	case TASK_FACE_IDEAL:
		PlayTurnActivity();
		break;
	case TASK_FACE_REASONABLE:
		if (m_pMotor)
			m_pMotor->SetIdealYaw(ComputeIdealYaw(false));
		PlayTurnActivity();
		break;
	case TASK_FACE_PATH:
		if (!m_pNavigator || !m_pNavigator->HasActiveRoute())
		{
			DevWarning(2, "No route to face!\n");
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		if (m_pMotor)
			m_pMotor->SetIdealYawToward(m_pNavigator->CurrentWaypointPos());
		// Within 15 degrees of the next waypoint is close enough to set off, so no turn is played.
		if (!m_pMotor || std::fabs(m_pMotor->IdealYawDelta()) <= 15.0f)
			CompleteTask();
		else
			PlayTurnActivity();
		break;
	case TASK_FACE_PLAYER:
		SetWait(data);
		break;
	case TASK_FACE_ENEMY:
	{
		const Vector &position = EnemyLastKnownPosition();
		// Without a motor there is nothing to set up; RunTask then finds the NPC facing its ideal
		// and completes.
		if (!m_pMotor)
			break;
		if (!PointInAimCone(position))
		{
			// The order matters: ComputeIdealYaw starts from the yaw the motor holds, so the
			// enemy's direction has to be stored first.
			m_pMotor->SetIdealYawToward(position);
			m_pMotor->SetIdealYaw(ComputeIdealYaw(true));
			PlayTurnActivity();
		}
		else
		{
			// The enemy is already within the aim cone, so the ideal yaw is only checked for open
			// room. A correction under 1 degree isn't worth a turn and completes the task.
			const float yaw = ComputeIdealYaw(true);
			if (std::fabs(yaw - m_pMotor->GetIdealYaw()) < 1.0f)
			{
				CompleteTask();
			}
			else
			{
				m_pMotor->SetIdealYaw(yaw);
				PlayTurnActivity();
			}
		}
		break;
	}
	case TASK_FACE_HINTNODE:
		if (CAI_Hint *hint = HintNode())
		{
			if (m_pMotor)
			{
				m_pMotor->SetIdealYaw(hint->FacingYaw());
				m_pMotor->SetIdealYaw(ComputeIdealYaw(true));
			}
			if (FacingIdeal())
				CompleteTask();
			else
				PlayTurnActivity();
		}
		else
		{
			TaskFail(FAIL_NO_HINT_NODE);
		}
		break;
	case TASK_FACE_TARGET:
		if (CBaseEntity *target = TargetEntity())
		{
			if (m_pMotor)
				m_pMotor->SetIdealYawToward(target->GetLocalOrigin());
			PlayTurnActivity();
		}
		else
		{
			TaskFail(FAIL_NO_TARGET);
		}
		break;
	case TASK_FACE_LASTPOSITION:
	case TASK_FACE_SAVEPOSITION:
	case TASK_FACE_AWAY_FROM_SAVEPOSITION:
		if (m_pMotor)
		{
			const Vector &position = task->iTask == TASK_FACE_LASTPOSITION ? m_vecLastPosition : m_vSavePosition;
			// Facing away uses the same position with an offset of 180 degrees. The result is then
			// adjusted for open room like the other facing tasks.
			m_pMotor->SetIdealYawToward(position, 0.0f, task->iTask == TASK_FACE_AWAY_FROM_SAVEPOSITION ? 180.0f : 0.0f);
			m_pMotor->SetIdealYaw(ComputeIdealYaw(true));
		}
		PlayTurnActivity();
		break;
	case TASK_TURN_LEFT:
		SetIdealYawRelative(data);
		break;
	case TASK_TURN_RIGHT:
		SetIdealYawRelative(-data);
		break;
	case TASK_SMALL_FLINCH:
	case TASK_BIG_FLINCH:
		m_afMemory |= bits_MEMORY_FLINCHED;
		SetIdealActivity(FlinchActivityForHitGroup(m_LastHitGroup, false));
		// Holds off the next flinch for 3 to 5 seconds, so that steady fire doesn't keep the NPC
		// flinching.
		m_flNextFlinchTime = Now() + RandomFloat(3.0f, 5.0f);
		break;
	case TASK_PLAY_HINT_ACTIVITY:
	{
		CAI_Hint *hint = HintNode();
		const char *name = hint ? hint->HintActivityName() : nullptr;
		if (name && name[0])
		{
			// The hint's name is tried as an activity, then as a sequence; a name that is neither,
			// or no name, gives idle.
			const int activity = ActivityIndexForName(name);
			const int sequence = activity == -1 ? FindSequenceByName(name) : -1;
			if (activity != -1)
			{
				SetIdealActivity(HintArrivalActivity(hint->HintType(), activity));
			}
			else if (sequence != -1)
			{
				// A bare sequence has no activity of its own, so it plays under
				// ACT_DO_NOT_DISTURB. The ideal values are set to match the current ones, leaving
				// no difference between them to act on.
				m_IdealActivity = ACT_DO_NOT_DISTURB;
				m_nIdealSequence = sequence;
				SetActivityAndSequence(ACT_DO_NOT_DISTURB, sequence, ACT_DO_NOT_DISTURB, ACT_DO_NOT_DISTURB);
			}
			else
			{
				SetIdealActivity(ACT_IDLE);
			}
		}
		else
		{
			SetIdealActivity(ACT_IDLE);
		}
		break;
	}
	case TASK_SET_ACTIVITY:
	{
		const int activity = static_cast<int>(data);
		// ACT_RESET isn't an activity to play: it goes into the current activity, which forces the
		// ideal one to start over.
		if (activity != ACT_RESET)
			SetIdealActivity(activity);
		else
			m_Activity = ACT_RESET;
		break;
	}
	case TASK_PLAY_SEQUENCE:
	case TASK_PLAY_PRIVATE_SEQUENCE:
	case TASK_PLAY_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_PRIVATE_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_SEQUENCE_FACE_TARGET:
		SetIdealActivity(static_cast<int>(data));
		break;
	case TASK_RANGE_ATTACK1:
		// The time is noted as the attack starts, not when its animation ends.
		m_flLastAttackTime = Now();
		ResetIdealActivity(ACT_RANGE_ATTACK1);
		break;
	case TASK_RANGE_ATTACK2:
		m_flLastAttackTime = Now();
		ResetIdealActivity(ACT_RANGE_ATTACK2);
		break;
	case TASK_MELEE_ATTACK1:
		m_flLastAttackTime = Now();
		ResetIdealActivity(ACT_MELEE_ATTACK1);
		break;
	case TASK_MELEE_ATTACK2:
		m_flLastAttackTime = Now();
		ResetIdealActivity(ACT_MELEE_ATTACK2);
		break;
	case TASK_RELOAD:
		ResetIdealActivity(ACT_RELOAD);
		break;
	case TASK_SPECIAL_ATTACK1:
		ResetIdealActivity(ACT_SPECIAL_ATTACK1);
		break;
	case TASK_SPECIAL_ATTACK2:
		ResetIdealActivity(ACT_SPECIAL_ATTACK2);
		break;
	case TASK_ITEM_PICKUP:
		SetIdealActivity(ACT_PICKUP_GROUND);
		break;
	case TASK_WEAPON_PICKUP:
	{
		if (ActiveWeapon())
			DropWeapon(ActiveWeapon(), nullptr, nullptr);
		CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(TargetEntity());
		if (!weapon)
		{
			TaskFail(MakeFailCode("Weapon went away!\n"));
			break;
		}
		const float height = weapon->GetWorldCentre().z - GetLocalOrigin().z;
		// The height of the weapon's centre above or below the NPC's origin picks the animation: 5
		// units is a pickup from the ground, 30 one from a rack.
		SetIdealActivity(std::fabs(height) < 12.0f ? ACT_PICKUP_GROUND : ACT_PICKUP_RACK);
		break;
	}
	case TASK_DIE:
		if (m_pNavigator)
			m_pNavigator->StopMoving(true);
		SetIdealActivity(ChooseDeathActivity());
		if (m_lifeState != LIFE_DYING)
		{
			// The change is announced before the field is written, and only on a real change.
			// RunDieTask does the same for the step from dying to dead.
			LifeStateChangedAt(&m_lifeState);
			m_lifeState = LIFE_DYING;
		}
		break;
	case TASK_FALL_TO_GROUND:
		// The first 4 seconds are left to the ordinary fall; after that RunTask starts probing for
		// the floor itself.
		SetWait(4.0f);
		break;
	case TASK_PLAY_SCENE:
		break;
	default:
	{
		// Route tasks are offered first, then script tasks. The first handler that returns true
		// has taken the task, so a task must not be claimed by both.
		if (StartRouteTask(task) || StartScriptTask(task))
			break;
		const char *name = TaskIdName(task->iTask);
		DevMsg("No StartTask entry for %s\n", name ? name : "");
		break;
	}
	}
}

// ---------------------------------------------------------------------------
// Run.

void CAI_BaseNPC::RunTask(const AI_TaskEntry *task)
{
	// Runs repeatedly until the task completes or fails. Cases are grouped by what ends them: a
	// wait, a turn, an activity or a handler of their own.
	switch (task->iTask)
	{
	case TASK_WAIT:
	case TASK_WAIT_RANDOM:
	case 144:
		if (IsWaitFinished())
			CompleteTask();
		break;
	case TASK_WAIT_FACE_ENEMY:
	case TASK_WAIT_FACE_ENEMY_RANDOM:
	{
		const Vector &position = EnemyLastKnownPosition();
		if (m_pMotor && !PointInAimCone(position))
			m_pMotor->FaceTowardAndTurn(position, -2.0f);
		if (IsWaitFinished())
			CompleteTask();
		break;
	}
	case TASK_WAIT_PVS:
	{
		// Done once a client could see the NPC, or when a spawn flag forces its senses on. In
		// combat an enemy seen within the last 15 seconds will also do, so a fight goes on out of
		// the player's sight.
		bool done = SpawnFlagForcesSensing() || (GetEdict() && UTIL_ClientVisibleFrom(GetEdict()));
		if (!done && m_NPCState == NPC_STATE_COMBAT && GetEnemy() && m_pEnemies &&
			Now() - m_pEnemies->LastTimeSeen(GetEnemy()) < 15.0f)
			done = true;
		if (done)
			CompleteTask();
		break;
	}
	case TASK_WAIT_INDEFINITE:
	case TASK_FREEZE:
		break;
	case TASK_WAIT_UNTIL_NO_DANGER_SOUND:
		if (!HasConditionBit(COND_HEAR_DANGER))
			CompleteTask();
		break;
	case TASK_WAIT_FOR_SPEAK_FINISH:
		if (GetExpresser() && SpeechFinished(task->flTaskData))
			CompleteTask();
		break;
	case TASK_FACE_ENEMY:
	{
		// The enemy moves while the NPC turns, so the yaw is worked out anew on each run before
		// joining the common turning code below.
		const Vector &position = EnemyLastKnownPosition();
		if (m_pMotor)
		{
			if (!PointInAimCone(position))
			{
				m_pMotor->SetIdealYawToward(position);
				m_pMotor->SetIdealYaw(ComputeIdealYaw(true));
			}
			else
			{
				const float yaw = ComputeIdealYaw(true);
				// Smaller changes are ignored, so that slight movement of the enemy doesn't keep
				// shifting the goal and put off the end of the turn.
				if (std::fabs(yaw - m_pMotor->GetIdealYaw()) > 1.0f)
					m_pMotor->SetIdealYaw(yaw);
			}
		}
		[[fallthrough]];
	}
	case TASK_FACE_IDEAL:
	case TASK_FACE_REASONABLE:
	case TASK_FACE_PATH:
	case TASK_FACE_HINTNODE:
	case TASK_FACE_TARGET:
	case TASK_FACE_LASTPOSITION:
	case TASK_FACE_SAVEPOSITION:
	case TASK_FACE_AWAY_FROM_SAVEPOSITION:
	case TASK_FACE_SCRIPT:
	case TASK_TURN_LEFT:
	case TASK_TURN_RIGHT:
		// All facing tasks end here: the motor turns a step, then the result is checked. Tasks
		// that set no yaw of their own use whatever ideal the motor already has.
		if (m_pMotor)
			m_pMotor->UpdateYaw(-1.0f);
		if (FacingIdeal())
			CompleteTask();
		break;
	case TASK_FACE_PLAYER:
	{
		// The player is looked up only in a game for one client; with more, the task fails.
		CBasePlayer *player = gpGlobals && gpGlobals->m_nMaxClients == 1 ? UTIL_SinglePlayerHost() : nullptr;
		if (!player)
		{
			TaskFail(FAIL_NO_PLAYER);
			break;
		}
		if (m_pMotor)
			m_pMotor->FaceTowardAndTurn(player->GetLocalOrigin(), -2.0f);
		PlayTurnActivity();
		// The signed difference, as the turn has always been judged: an NPC
		// still turning the other way by more than 10 degrees counts as
		// facing the player once the wait is over.
		if (IsWaitFinished() && m_pMotor && m_pMotor->IdealYawDelta() < 10.0f)
			CompleteTask();
		break;
	}
	case TASK_SMALL_FLINCH:
	case TASK_BIG_FLINCH:
	case TASK_ITEM_PICKUP:
		if (IsActivityDone())
			CompleteTask();
		break;
	case TASK_PLAY_HINT_ACTIVITY:
	{
		CAI_Hint *hint = HintNode();
		if (!hint)
		{
			TaskFail(FAIL_NO_HINT_NODE);
			break;
		}
		if (hint->IsLockedOrDisabled() && !hint->IsHeldBy(this))
			DevMsg("Hint node (%s) being used by non-owner!\n", GetDebugLabel(hint));
		if (IsActivityDone())
			CompleteTask();
		break;
	}
	case TASK_SET_ACTIVITY:
		// Waits for the ideal sequence to be the one playing, not for it to finish.
		if (m_nSequence == m_nIdealSequence)
			CompleteTask();
		break;
	case TASK_PLAY_SEQUENCE:
	case TASK_PLAY_PRIVATE_SEQUENCE:
		AutoMovement();
		if (IsActivityDone())
			CompleteTask();
		break;
	case TASK_PLAY_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_PRIVATE_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_SEQUENCE_FACE_TARGET:
	{
		CBaseEntity *toward = task->iTask == TASK_PLAY_SEQUENCE_FACE_TARGET ? TargetEntity() : GetEnemy();
		// Turns towards the enemy or target while the animation plays. If that entity is lost, the
		// turning stops but the task still ends with the animation.
		if (toward && m_pMotor)
			m_pMotor->SetIdealYawAndTurn(FaceTowardsYaw(toward->GetLocalOrigin()), -2.0f);
		if (IsActivityDone())
			CompleteTask();
		break;
	}
	case TASK_RANGE_ATTACK1:
	case TASK_RANGE_ATTACK2:
	case TASK_MELEE_ATTACK1:
	case TASK_MELEE_ATTACK2:
	case TASK_RELOAD:
	case TASK_SPECIAL_ATTACK1:
	case TASK_SPECIAL_ATTACK2:
		RunAttackTask(task);
		break;
	case TASK_WEAPON_PICKUP:
		if (IsActivityDone())
		{
			CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(TargetEntity());
			// Someone may have taken the weapon while the pickup animation played, so its owner is
			// checked at the end.
			if (weapon && weapon->OwnerCharacter())
				TaskFail(FAIL_WEAPON_OWNED);
			else
				CompleteTask();
		}
		break;
	case TASK_DIE:
		RunDieTask();
		break;
	case TASK_FALL_TO_GROUND:
		if (m_fFlags & FL_ONGROUND)
		{
			CompleteTask();
		}
		else if (IsWaitFinished() && m_pMoveProbe)
		{
			// Looks for floor with a slightly shrunken box, from 0.1 above the origin to 0.2 below
			// it, so walls that touch the sides aren't hit. A hit becomes the ground entity;
			// otherwise the NPC waits another 4 seconds before the next probe.
			Vector mins = CollisionProp()->BoxMins() + Vector(0.1f, 0.1f, 0.0f);
			Vector maxs = CollisionProp()->BoxMaxs() - Vector(0.1f, 0.1f, 0.2f);
			const Vector origin = GetLocalOrigin();
			CTraceResult trace;
			m_pMoveProbe->SweepHull(origin + Vector(0.0f, 0.0f, 0.1f), origin - Vector(0.0f, 0.0f, 0.2f), mins, maxs,
				MASK_NPCSOLID, &trace);
			if (trace.m_pEnt && trace.m_flFraction < 1.0f)
			{
				AssignGroundEntity(trace.m_pEnt);
				CompleteTask();
			}
			else
			{
				SetWait(4.0f);
			}
		}
		break;
	case TASK_PLAY_SCENE:
		// When the scene's lock time has run out the schedule is cleared. A goal on the navigator
		// completes the task.
		if (!IsInAScene())
			ClearScheduleState();
		if (m_pNavigator && m_pNavigator->IsGoalActive())
			CompleteTask();
		break;
	default:
	{
		if (RunRouteTask(task) || RunScriptTask(task))
			break;
		const char *name = TaskIdName(task->iTask);
		DevMsg("No RunTask entry for %s\n", name ? name : "");
		// An unknown task is logged and completed, so that the schedule goes on instead of
		// stopping at it for good.
		CompleteTask();
		break;
	}
	}
}

void CAI_BaseNPC::RunAttackTask(const AI_TaskEntry *task)
{
	AutoMovement();
	const Vector &position = EnemyLastKnownPosition();
	// A position of all zeros is taken as no known enemy position, and the NPC then attacks
	// without turning.
	if (m_pMotor && !(position.x == 0.0f && position.y == 0.0f && position.z == 0.0f))
	{
		// An NPC that can aim its gun holds its present yaw while the enemy is within the aim
		// cone, since the aim covers the rest. This applies to the primary ranged attack and the
		// reload; other attacks turn the whole body.
		if ((task->iTask == TASK_RANGE_ATTACK1 || task->iTask == TASK_RELOAD) &&
			(CapabilityBits() & bits_CAP_AIM_GUN) && PointInAimCone(position))
			m_pMotor->SetIdealYawAndTurn(m_pMotor->GetIdealYaw(), -2.0f);
		else
			m_pMotor->FaceTowardAndTurn(position, -2.0f);
	}
	if (IsActivityDone())
	{
		if (task->iTask == TASK_RELOAD)
			m_ShotRegulator.StartNewBurst(false);
		CompleteTask();
	}
}

// Measures how far the floor lies below each corner of the box, up to 100 units, and compares each
// corner with the one before it. Level ground gives four equal drops and true. Drops of 0, 0, 12
// fail at the third corner.
bool CAI_BaseNPC::CornerFloorTest()
{
	const Vector mins = CollisionProp()->BoxMins();
	const Vector maxs = CollisionProp()->BoxMaxs();
	const float hx = (maxs.x - mins.x) * 0.5f, hy = (maxs.y - mins.y) * 0.5f;
	const Vector origin = GetLocalOrigin();
	const float corners[4][2] = {{hx, hy}, {-hx, -hy}, {-hx, hy}, {hx, -hy}};
	float previous = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		const Vector start(origin.x + corners[i][0], origin.y + corners[i][1], origin.z);
		CTraceResult trace;
		UTIL_TraceLineIgnore(start, start - Vector(0.0f, 0.0f, 100.0f), 0x2400B, this, 0, &trace);
		const float drop = start.z - trace.m_vecEnd.z;
		if (i > 0 && drop > previous)
			return false;
		previous = drop;
	}
	return true;
}

void CAI_BaseNPC::RunDieTask()
{
	// Both are required: the activity reported as done and the cycle at its very end, so the
	// corpse is frozen in the final pose.
	if (!IsActivityDone() || m_flCycle < 1.0f)
		return;
	if (m_lifeState != LIFE_DEAD)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
	}
	// Thinking stops and the playback rate goes to 0, so nothing animates the corpse after this.
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	StorePlaybackRate(0.0f);
	// On level floor the corpse keeps its full width, flattened to 1 unit. Otherwise it gets a box
	// of 8 by 8 units, also 1 high, as the wide one would reach out over the drop.
	if (CornerFloorTest())
	{
		const Vector mins = CollisionProp()->BoxMins();
		const Vector maxs = CollisionProp()->BoxMaxs();
		SetCollisionBounds(mins, Vector(maxs.x, maxs.y, mins.z + 1.0f));
	}
	else
	{
		SetCollisionBounds(Vector(-4.0f, -4.0f, 0.0f), Vector(4.0f, 4.0f, 1.0f));
	}
}
