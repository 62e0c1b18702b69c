// Goal and assault-point inputs with values of every type: two NPCs that
// carry an assault behaviour, two rally points and a chain of two assault
// points, and an assault goal over the NPCs receive lines of text
// "<entity><type><input> <value>", the entity and the value's type chosen by
// the first two bytes (void, string, integer, float, vector, entity). A line
// "remove" removes the entity instead (a point or an actor gone mid-assault);
// "key <name> <value>" sets a key. After each line every living NPC whose
// assault wants control runs it: a schedule choice, and the start and one
// run of each of the behaviour's tasks. Whatever the text, the inputs end,
// the assault never reads a point that is gone, and removing everything
// gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ailevel.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "inputvalue.h"
#include "game_shared/gamestringpool.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
class CFuzzAssaultNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Assault);
		return true;
	}
	CAI_AssaultBehavior m_Assault;
};

// The assault's own tasks, started and run once each.
void RunAssault(CFuzzAssaultNpc *npc)
{
	CAI_AssaultBehavior &assault = npc->m_Assault;
	if (!assault.WantsControl())
		return;
	npc->SwitchRunningBehavior(&assault);
	assault.SelectSchedule();
	for (int task = CAI_AssaultBehavior::TASK_GET_PATH_TO_RALLY_POINT;
		 task <= CAI_AssaultBehavior::TASK_ASSAULT_DEFER_SCHEDULE_SELECTION; ++task)
	{
		const AI_TaskEntry entry = {task, 0.5f};
		assault.StartTask(&entry);
		assault.RunTask(&entry);
	}
	const AI_TaskEntry wait = {TASK_WAIT_FOR_MOVEMENT, 0.0f};
	assault.RunTask(&wait);
	assault.CollectConditions();
	assault.IsShootPositionValid(Vector(10, 0, 0), nullptr, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CAILevel level;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flIntervalPerTick = 0.015f;
		engine.Globals().m_flFrameTime = 0.015f;
		engine.Globals().m_flCurTime = 1.0f;
		context.ReserveEdict(2);

		CFuzzAssaultNpc *npcs[2];
		for (int i = 0; i < 2; ++i)
		{
			CFuzzAssaultNpc *npc = context.Make<CFuzzAssaultNpc>("npc_fuzz_assault", "ally");
			npc->SetAbsoluteOrigin(Vector(static_cast<float>(i) * 40.0f, 0, 0));
			npc->StoreHealth(8);
			npc->m_NPCState = NPC_STATE_IDLE;
			npc->m_lifeState = LIFE_ALIVE;
			npc->m_afCapability = bits_CAP_MOVE_GROUND;
			npcs[i] = npc;
		}
		CBaseEntity *entities[7] = {npcs[0], npcs[1]};
		const char *const rallyNames[] = {"rally", "rally"};
		for (int i = 0; i < 2; ++i)
		{
			CRallyPoint *rally = context.Make<CRallyPoint>("assault_rallypoint", rallyNames[i]);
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
		CAI_AssaultGoal *goal = context.Make<CAI_AssaultGoal>("ai_goal_assault", "goal");
		goal->ApplyKeyValue("Actor", "ally");
		goal->ApplyKeyValue("rallypoint", "rally");
		goal->ApplyKeyValue("AssaultCue", "1");
		entities[4] = first;
		entities[5] = second;
		entities[6] = goal;
		CHandle<CBaseEntity> handles[7];
		for (int i = 0; i < 7; ++i)
			handles[i] = entities[i];

		RunFuzzInputLines(
			data, size, handles, 7,
			[&](const FuzzInputLine &line) {
				line.target->ReceiveInput(
					line.input.c_str(), npcs[0], goal, FuzzInputValue(line.type, line.argument, first), 0);
			},
			[&] {
				for (int i = 0; i < 2; ++i)
				{
					CFuzzAssaultNpc *npc = static_cast<CFuzzAssaultNpc *>(handles[i].Get());
					if (npc && npc->m_lifeState == LIFE_ALIVE)
						RunAssault(npc);
				}
				engine.Globals().m_flCurTime += 0.1f;
			});
		g_AI_SquadManager.DeleteAllSquads();
		context.RemoveListedEntities();
		const std::string leftovers = context.Leftovers();
		if (!leftovers.empty())
		{
			fprintf(stderr, "%s", leftovers.c_str());
			abort();
		}
	}
	SpewOutputFunc(nullptr);
	return 0;
}
