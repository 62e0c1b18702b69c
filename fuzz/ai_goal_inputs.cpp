// Goal, point and condition inputs with values of every type: two NPCs that
// carry an assault, a follow and a lead behaviour, two rally points and a
// chain of two assault points, an assault goal, a follow goal, a lead goal
// and a weapon lead goal over the NPCs (leading to a target), and script
// conditions over them receive lines of text
// "<entity><type><input> <value>", the entity and the value's type chosen by
// the first two bytes (void, string, integer, float, vector, entity). A line
// "remove" removes the entity instead (a point, a goal or an actor gone
// mid-run); "key <name> <value>" sets a key. After each line every living NPC
// runs each behaviour that wants control: a schedule choice, and the start
// and one run of each of the behaviour's tasks; the conditions evaluate
// once. Whatever the text, the inputs end, the assault never reads a point
// that is gone, and removing everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>

#include "inputvalue.h"
#include "npcfuzzworld.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_goal_lead.h"
#include "server/ai_behaviors/ai_scriptconditions.h"

namespace
{
class CFuzzGoalNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Assault);
		AddBehavior(&m_Follow);
		AddBehavior(&m_Lead);
		return true;
	}
	CAI_AssaultBehavior m_Assault;
	CAI_FollowBehavior m_Follow;
	CAI_LeadBehavior m_Lead;
};

// The behaviour, when it wants control, runs: its schedule choice, then the
// start and one run of each of its own tasks (first to last).
void RunBehavior(CFuzzGoalNpc *npc, CAI_BehaviorBase &behavior, int firstTask, int lastTask)
{
	if (!behavior.WantsControl())
		return;
	npc->SwitchRunningBehavior(&behavior);
	behavior.SelectSchedule();
	for (int task = firstTask; task <= lastTask; ++task)
	{
		const AI_TaskEntry entry = {task, 0.5f};
		behavior.StartTask(&entry);
		behavior.RunTask(&entry);
	}
	const AI_TaskEntry wait = {TASK_WAIT_FOR_MOVEMENT, 0.0f};
	behavior.RunTask(&wait);
	behavior.CollectConditions();
}

void RunBehaviors(CFuzzGoalNpc *npc)
{
	RunBehavior(npc, npc->m_Assault, CAI_AssaultBehavior::TASK_GET_PATH_TO_RALLY_POINT,
		CAI_AssaultBehavior::TASK_ASSAULT_DEFER_SCHEDULE_SELECTION);
	npc->m_Assault.IsShootPositionValid(Vector(10, 0, 0), nullptr, nullptr);
	RunBehavior(npc, npc->m_Follow, CAI_FollowBehavior::TASK_CANT_FOLLOW,
		CAI_FollowBehavior::TASK_BEGIN_STAND_AT_WAIT_POINT);
	RunBehavior(npc, npc->m_Lead, CAI_LeadBehavior::TASK_GET_PATH_TO_LEAD_GOAL, CAI_LeadBehavior::TASK_LEAD_WALK_PATH);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	CFuzzNpcWorld world;
	CEntityTestContext &context = world.context;
	context.ReserveEdict(2);

	CFuzzGoalNpc *npcs[2];
	for (int i = 0; i < 2; ++i)
	{
		CFuzzGoalNpc *npc = context.Make<CFuzzGoalNpc>("npc_fuzz_goal", "ally");
		npc->SetAbsoluteOrigin(Vector(static_cast<float>(i) * 40.0f, 0, 0));
		npc->StoreHealth(8);
		npc->m_NPCState = NPC_STATE_IDLE;
		npc->m_lifeState = LIFE_ALIVE;
		npc->m_afCapability = bits_CAP_MOVE_GROUND;
		npcs[i] = npc;
	}
	CBaseEntity *entities[12] = {npcs[0], npcs[1]};
	for (int i = 0; i < 2; ++i)
	{
		CRallyPoint *rally = context.Make<CRallyPoint>("assault_rallypoint", "rally");
		rally->ApplyKeyValue("assaultpoint", "ap1");
		rally->ApplyKeyValue("priority", i ? "1" : "0");
		rally->SetAbsoluteOrigin(Vector(0, static_cast<float>(i) * 64.0f, 0));
		entities[2 + i] = rally;
	}
	CAssaultPoint *first = context.Make<CAssaultPoint>("assault_assaultpoint", "ap1");
	first->ApplyKeyValue("nextassaultpoint", "ap2");
	first->SetAbsoluteOrigin(Vector(300, 0, 0));
	CAssaultPoint *second = context.Make<CAssaultPoint>("assault_assaultpoint", "ap2");
	second->SetAbsoluteOrigin(Vector(600, 0, 0));
	CAI_AssaultGoal *assault = context.Make<CAI_AssaultGoal>("ai_goal_assault", "goal");
	assault->ApplyKeyValue("Actor", "ally");
	assault->ApplyKeyValue("rallypoint", "rally");
	assault->ApplyKeyValue("AssaultCue", "1");
	CBaseEntity *leadTarget = context.Make<CBaseEntity>("info_target", "lead_target");
	leadTarget->SetAbsoluteOrigin(Vector(0, 400, 0));
	CAI_FollowGoal *follow = context.Make<CAI_FollowGoal>("ai_goal_follow", "follow");
	follow->ApplyKeyValue("Actor", "ally");
	follow->ApplyKeyValue("Goal", "lead_target");
	CAI_LeadGoal *lead = context.Make<CAI_LeadGoal>("ai_goal_lead", "lead");
	lead->ApplyKeyValue("Actor", "ally");
	lead->ApplyKeyValue("goal", "lead_target");
	CAI_LeadGoal_Weapon *leadWeapon = context.Make<CAI_LeadGoal_Weapon>("ai_goal_lead_weapon", "lead_weapon");
	leadWeapon->ApplyKeyValue("Actor", "ally");
	leadWeapon->ApplyKeyValue("goal", "lead_target");
	leadWeapon->ApplyKeyValue("WeaponName", "weapon_mp5");
	CAI_ScriptConditions *conditions = context.Make<CAI_ScriptConditions>("ai_script_conditions", "conditions");
	conditions->ApplyKeyValue("Actor", "ally");
	conditions->ApplyKeyValue("target", "lead_target");
	entities[4] = first;
	entities[5] = second;
	entities[6] = assault;
	entities[7] = leadTarget;
	entities[8] = follow;
	entities[9] = lead;
	entities[10] = leadWeapon;
	entities[11] = conditions;
	CHandle<CBaseEntity> handles[12];
	for (int i = 0; i < 12; ++i)
		handles[i] = entities[i];

	RunFuzzInputLines(
		data, size, handles, 12,
		[&](const FuzzInputLine &line) {
			line.target->ReceiveInput(line.input.c_str(), handles[0].Get(), handles[6].Get(),
				FuzzInputValue(line.type, line.argument, handles[4].Get()), 0);
		},
		[&] {
			for (int i = 0; i < 2; ++i)
			{
				CFuzzGoalNpc *npc = static_cast<CFuzzGoalNpc *>(handles[i].Get());
				if (npc && npc->m_lifeState == LIFE_ALIVE)
					RunBehaviors(npc);
			}
			if (CAI_ScriptConditions *live = static_cast<CAI_ScriptConditions *>(handles[11].Get()))
			{
				if (!live->m_fDisabled)
					live->EvaluationThink();
			}
			world.Engine().Globals().m_flCurTime += 0.1f;
		});
	world.RemoveAllOrAbort();
	return 0;
}
