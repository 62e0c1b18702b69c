// Standoff and rappel inputs with values of every type: two NPCs that carry
// a standoff and a rappel behaviour (in a squad of two, one waiting to
// rappel), two battle lines and a standoff goal over the NPCs receive lines
// of text "<entity><type><input> <value>", the entity and the value's type
// chosen by the first two bytes (void, string, integer, float, vector,
// entity). A line "remove" removes the entity instead; "key <name> <value>"
// sets a key; "move <x>" carries the entity along x; "think" runs the
// lines' watch. After each line every living NPC runs its standoff's
// condition gathering, schedule choice and cover task, the validity tests
// against the battle lines, and its rappel's choice and tasks. Whatever the
// text, the inputs end, no level is read outside the level table,
// and removing everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "inputvalue.h"
#include "npcfuzzworld.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"

namespace
{
class CFuzzStandoffNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Standoff);
		AddBehavior(&m_Rappel);
		return true;
	}
	void StartRappel() override { m_Rappel.BeginRappel(); }
	CAI_StandoffBehavior m_Standoff;
	CAI_RappelBehavior m_Rappel;
};

void RunStandoffBehaviors(CFuzzStandoffNpc *npc)
{
	CAI_StandoffBehavior &standoff = npc->m_Standoff;
	standoff.CollectConditions();
	standoff.SelectSchedule();
	const AI_TaskEntry cover = {TASK_FIND_COVER_FROM_ENEMY, 0.5f};
	standoff.StartTask(&cover);
	standoff.IsCoverPositionValid(Vector(50, 50, 0), nullptr);
	standoff.IsShootPositionValid(Vector(-50, 0, 0), nullptr, nullptr);
	standoff.MapActivityForNPC(ACT_IDLE);

	CAI_RappelBehavior &rappel = npc->m_Rappel;
	rappel.SelectSchedule();
	if (rappel.WantsControl())
	{
		const AI_TaskEntry rappelTask = {CAI_RappelBehavior::TASK_RAPPEL, 0.0f};
		rappel.RunTask(&rappelTask);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	{
		CFuzzNpcWorld world;
		CEntityTestContext &context = world.context;
		CFakeEngine &engine = world.Engine();
		context.ReserveEdict(2);

		CAI_Squad *squad = g_AI_SquadManager.CreateSquad("alpha");
		CFuzzStandoffNpc *npcs[2];
		for (int i = 0; i < 2; ++i)
		{
			CFuzzStandoffNpc *npc = context.Make<CFuzzStandoffNpc>("npc_fuzz_standoff", "ally");
			npc->SetAbsoluteOrigin(Vector(static_cast<float>(i) * 40.0f, 0, 0));
			npc->StoreHealth(8);
			npc->m_NPCState = NPC_STATE_COMBAT;
			npc->m_lifeState = LIFE_ALIVE;
			npc->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_DUCK;
			npc->BuildBehaviors();
			squad->AddMember(npc);
			npcs[i] = npc;
		}
		npcs[1]->ApplyKeyValue("waitingtorappel", "1");
		npcs[0]->ChangeEnemy(npcs[1], false);
		CAI_BattleLine *lines[2];
		for (int i = 0; i < 2; ++i)
		{
			CAI_BattleLine *line = context.Make<CAI_BattleLine>("ai_battle_line", "line");
			line->ApplyKeyValue("Actor", i ? "Alpha" : "ally");
			line->ApplyKeyValue("Strict", i ? "1" : "0");
			line->SetAbsoluteOrigin(Vector(100, static_cast<float>(i) * 64.0f, 0));
			lines[i] = line;
		}
		CAI_StandoffGoal *goal = context.Make<CAI_StandoffGoal>("ai_goal_standoff", "goal");
		goal->ApplyKeyValue("Actor", "ally");
		goal->ApplyKeyValue("AbandonIfEnemyHides", "1");
		CBaseEntity *entities[5] = {npcs[0], npcs[1], lines[0], lines[1], goal};
		CHandle<CBaseEntity> handles[5];
		for (int i = 0; i < 5; ++i)
			handles[i] = entities[i];

		RunFuzzInputLines(
			data, size, handles, 5,
			[&](const FuzzInputLine &line) {
				if (line.input == "move")
				{
					line.target->SetAbsoluteOrigin(line.target->CurrentAbsOrigin() +
						Vector(static_cast<float>(std::atof(line.argument.c_str())), 0, 0));
				}
				else if (line.input == "think")
				{
					for (int i = 2; i < 4; ++i)
					{
						if (CBaseEntity *entity = handles[i].Get())
							static_cast<CAI_BattleLine *>(entity)->MovementThink();
					}
				}
				else
				{
					line.target->ReceiveInput(line.input.c_str(), handles[0].Get(), handles[4].Get(),
						FuzzInputValue(line.type, line.argument, handles[1].Get()), 0);
				}
			},
			[&] {
				for (int i = 0; i < 2; ++i)
				{
					CFuzzStandoffNpc *npc = static_cast<CFuzzStandoffNpc *>(handles[i].Get());
					if (npc && npc->m_lifeState == LIFE_ALIVE)
						RunStandoffBehaviors(npc);
				}
				engine.Globals().m_flCurTime += 0.1f;
			});
		world.RemoveAllOrAbort();
	}
	return 0;
}
