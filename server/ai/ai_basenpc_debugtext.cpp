// The NPC's debug text lines ("ent_text" and the "npc_combat",
// "npc_conditions" and "npc_tasks" overlay bits): state, movement, the
// running behaviour, schedule and task, activity, conditions, the schedule
// that last failed or was interrupted, and its squad standing. Each is one
// line of the entity's text overlay, numbered on from the animated base's.
// The AI state report ("npc_report") prints much the same to the developer
// console.
#include <cstdio>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/physics/physicsimpactdamage.h"
#include "tier0/dbg.h"

namespace
{
// Indexed by m_NPCState. There are seven names, so both users test for 0 to 6 first; a new state
// needs a name here and a higher limit in both tests.
const char *const kDebugTextStateNames[] = {"None", "Idle", "Alert", "Combat", "Scripted", "PlayDead", "Dead"};

const char *DebugTextNavTypeName(int navType)
{
	switch (navType)
	{
	case NAVTYPE_GROUND:
		return "Ground";
	case NAVTYPE_JUMP:
		return "Jump";
	case NAVTYPE_FLY:
		return "Fly";
	case NAVTYPE_CLIMB:
		return "Climb";
	default:
		// Also the answer for an NPC without a navigator, for which DrawDebugText passes
		// NAVTYPE_NONE.
		return "None";
	}
}

// The entity must not be null; callers check first. An empty name counts as none and gives the
// class name.
const char *DebugTextNameOrClass(CBaseEntity *entity)
{
	return entity->m_iName && entity->m_iName[0] ? entity->m_iName : entity->GetClassname();
}

const char *DebugTextActivity(int activity)
{
	const char *name = ActivityNameForIndex(activity);
	// Never null, because the result goes straight to a %s.
	return name ? name : "";
}
} // namespace

// Starts on the line number the base class returns and hands back the next free one, so that a
// derived class can carry on below.
int CAI_BaseNPC::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	char text[512];
	// Holds the line number by reference and raises it with each call. Lines that are left out
	// therefore leave no gap in the overlay.
	auto draw = [&](const char *lineText) { DrawOverlayText(line++, lineText, 0.0f, 255, 255, 255, 255); };

	// This block needs only its own bit and is drawn even when the general text is off.
	if (m_debugOverlays & OVERLAY_NPC_SQUAD_BIT)
	{
		snprintf(text, sizeof(text), "Health: %i", m_iHealth);
		draw(text);
		if (m_pSquad)
			snprintf(text, sizeof(text), "Squad: %s%s\n", m_pSquad->GetName(),
				m_pSquad->IsLeader(this) ? " (LEADER)" : "");
		else
			snprintf(text, sizeof(text), "Squad:  - \n");
		draw(text);
		if (CBaseEntity *enemy = GetEnemy())
			snprintf(text, sizeof(text), "Enemy: %s\n", DebugTextNameOrClass(enemy));
		else
			snprintf(text, sizeof(text), "Enemy:  - \n");
		draw(text);
		const char *slot = SquadSlotIdName(m_iMySquadSlot);
		snprintf(text, sizeof(text), "Slot:  %s \n", slot ? slot : "");
		draw(text);
	}
	// Everything below needs the general text bit, so the task and condition bits show nothing in
	// this method without it.
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;

	snprintf(text, sizeof(text), "Health: %i  (DACC:%1.2f)", m_iHealth, DamageAccumulator());
	draw(text);
	if (m_NPCState >= 0 && m_NPCState < 7)
	{
		snprintf(text, sizeof(text), "Stat: %s, ", kDebugTextStateNames[m_NPCState]);
		draw(text);
	}
	if (m_bInAScript)
		draw("STARTSCRIPTING");
	snprintf(text, sizeof(text), "Move: %s, ", DebugTextNavTypeName(m_pNavigator ? m_pNavigator->GetNavType() : NAVTYPE_NONE));
	draw(text);

	// Without a schedule, the behaviour, schedule and task lines are all left out.
	if (CAI_Schedule *schedule = GetCurSchedule())
	{
		if (CAI_BehaviorBase *behavior = ActiveBehavior())
		{
			snprintf(text, sizeof(text), "Behv: %s, ", behavior->GetBehaviorName());
			draw(text);
		}
		snprintf(text, sizeof(text), "Schd: %s, ", schedule->GetName() ? schedule->GetName() : "Unknown");
		draw(text);
		if (m_debugOverlays & OVERLAY_NPC_TASK_BIT)
		{
			// Lists the whole schedule and marks the running task. With three tasks and iCurTask
			// at 1, the second line reads "->name<-" and the others are indented to match.
			for (int i = 0; i < schedule->NumTasks(); ++i)
			{
				const char *name = TaskIdName(schedule->GetTaskList()[i].iTask);
				const bool current = i == m_ScheduleState.iCurTask;
				snprintf(text, sizeof(text), "%s%s%s%s", i == 0 ? "Task:" : "       ", current ? "->" : "   ",
					name ? name : "", current ? "<-" : "");
				draw(text);
			}
		}
		else
		{
			const AI_TaskEntry *task = CurrentTask();
			const char *name = task ? TaskIdName(task->iTask) : nullptr;
			// A schedule with no current task and a task without a known name both show as "None".
			if (name)
				snprintf(text, sizeof(text), "Task: %s (#%d), ", name, m_ScheduleState.iCurTask);
			else
				snprintf(text, sizeof(text), "Task: None");
			draw(text);
		}
	}

	if (m_Activity == ACT_RESET)
		draw("Actv: RESET");
	else if (m_Activity == -1 || m_IdealActivity == -1)
		draw("Actv: INVALID");
	else
	{
		bool required = false;
		// The ideal activity is translated for the weapon first and then for the NPC. The line
		// shows the resolved current activity, then the translated ideal in round brackets, then
		// the untranslated current one in square brackets.
		const int ideal = MapActivityForNPC(MapActivityForWeapon(m_IdealActivity, &required));
		snprintf(text, sizeof(text), "Actv: %s (%s) [%s]\n", DebugTextActivity(ResolveActivity(m_Activity)),
			DebugTextActivity(ideal), DebugTextActivity(m_Activity));
		draw(text);
	}

	if (m_debugOverlays & OVERLAY_NPC_CONDITIONS_BIT)
	{
		bool any = false;
		for (int bit = 0; bit < CAI_ScheduleBits::BITS; ++bit)
		{
			if (!m_Conditions.IsBitSet(bit))
				continue;
			// Conditions are stored by bit number from 0, but named by global ID. Bit 5 is
			// therefore looked up as GLOBAL_IDS_BASE + 5.
			const char *name = ConditionIdName(GLOBAL_IDS_BASE + bit);
			snprintf(text, sizeof(text), "Cond: %s\n", name ? name : "");
			draw(text);
			any = true;
		}
		if (!any)
			draw("(no conditions)");
	}

	if (m_fFlags & FL_FLY)
		draw("HAS FL_FLY");
	// This line and the failure line below stay for as long as the pointers are set, so they can
	// describe something that happened a while ago.
	if (m_interuptSchedule)
	{
		snprintf(text, sizeof(text), "Intr: %s (%s)\n",
			m_interuptSchedule->GetName() ? m_interuptSchedule->GetName() : "Unknown",
			m_interruptText ? m_interruptText : "");
		draw(text);
	}
	if (m_failedSchedule)
	{
		snprintf(text, sizeof(text), "Fail: %s (%s)\n",
			m_failedSchedule->GetName() ? m_failedSchedule->GetName() : "Unknown", m_failText ? m_failText : "");
		draw(text);
	}
	if (HasConditionBit(COND_ENEMY_TOO_FAR))
		draw("Enemy too far to attack");

	const Vector &velocity = CurrentAbsVelocity();
	const QAngle &spin = m_vecAngVelocity;
	// Left out only when speed and spin are exactly zero on all axes.
	if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f || spin.x != 0.0f || spin.y != 0.0f ||
		spin.z != 0.0f)
	{
		snprintf(text, sizeof(text), "Vel %.1f %.1f %.1f   Ang: %.1f %.1f %.1f\n", velocity.x, velocity.y, velocity.z,
			spin.x, spin.y, spin.z);
		draw(text);
	}
	// The goal entity is shown only while the navigator is really heading for a path corner, not
	// whenever the handle is set.
	if (CBaseEntity *goal = m_hGoalEnt.Get(); goal && m_pNavigator && m_pNavigator->GetGoalType() == GOALTYPE_PATHCORNER)
	{
		snprintf(text, sizeof(text), "Pathcorner/goal ent: %s", DebugTextNameOrClass(goal));
		draw(text);
	}
	// Stress comes from the physics object, so an NPC without one has no such line.
	if (IPhysicsObject *object = PhysicsObject())
	{
		snprintf(text, sizeof(text), "Stress: %.2f", CalculateObjectStress(object, this, nullptr));
		draw(text);
	}
	if (m_pSquad)
	{
		if (m_pSquad->IsLeader(this))
			draw("**Squad Leader**");
		const char *slot = SquadSlotDebugName(m_iMySquadSlot);
		snprintf(text, sizeof(text), "SquadSlot:%s", slot ? slot : "");
		draw(text);
	}
	return line;
}

// Prints its report in pieces through DevMsg, so it appears only where developer messages are
// shown. Many pieces end without a newline and share a line with what follows.
void CAI_BaseNPC::ReportAIState()
{
	DevMsg("%s: ", GetClassname());
	if (m_NPCState >= 0 && m_NPCState < 7)
		DevMsg("State: %s, ", kDebugTextStateNames[m_NPCState]);

	const char *activity = m_Activity != ACT_INVALID ? ActivityNameForIndex(m_Activity) : nullptr;
	const char *ideal = m_IdealActivity != ACT_INVALID ? ActivityNameForIndex(m_IdealActivity) : nullptr;
	// Both names are needed; if either activity is invalid or unnamed, the whole line is dropped.
	if (activity && ideal)
		DevMsg("Activity: %s  -  Ideal Activity: %s\n", activity, ideal);

	const AI_TaskEntry *task = CurrentTask();
	if (task)
	{
		// m_pSchedule isn't tested here: the code relies on CurrentTask returning an entry only
		// while a schedule is set.
		const char *name = m_pSchedule->GetName();
		DevMsg("Schedule %s, ", name ? name : "Unknown");
		// The task is given by its number, not by name as in the overlay, followed by its place in
		// the schedule.
		DevMsg("Task %d (#%d), ", task->iTask, m_ScheduleState.iCurTask);
	}
	else
	{
		DevMsg("No Schedule, ");
	}

	if (CBaseEntity *enemy = GetEnemy())
	{
		// A mark over the enemy shows which one it is in the world.
		DebugDraw::Cross(enemy->CurrentAbsOrigin() + Vector(0.0f, 0.0f, 64.0f), 8.0f, 255, 0, 0, true, 5.0f);
		DevMsg("\nEnemy is %s", enemy->GetClassname());
	}
	else
	{
		DevMsg("No enemy ");
	}

	if (IsMovingNow())
	{
		DevMsg(" Moving ");
		const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
		// A wait that is still running comes first and shows the time left: one ending at 12.5
		// prints 0.50 at time 12.0. The stopped animation is mentioned only when there is no such
		// wait.
		if (m_flMoveWaitFinished > now)
			DevMsg(": Stopped for %.2f. ", static_cast<double>(m_flMoveWaitFinished - now));
		else if (StoppedActivity() == m_IdealActivity)
			DevMsg(": In stopped anim. ");
	}

	DevMsg("Leader.");
	DevMsg("\n");
	// An NPC without a motor reports a yaw speed of 0.
	DevMsg("Yaw speed:%3.1f,Health: %3d\n", static_cast<double>(m_pMotor ? m_pMotor->GetYawSpeed() : 0.0f),
		m_iHealth);
	if (CBaseEntity *ground = GroundEntity())
		DevMsg("Groundent:%s\n\n", ground->GetClassname());
	else
		DevMsg("Groundent: NULL\n\n");
}
