// A model's key text read as dynamic interactions: the input becomes the key
// text of the model of two NPCs, which read their interactions at level
// start (ParseScriptedNPCInteractions), test them against each other as
// enemies and are forced into the first one by name. Whatever the text, the
// parse ends, every interaction read has its phases' activities known or
// none, and removing everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game_shared/core/gamestringpool.h"
#include "npcfuzzworld.h"
#include "server/ai/ai_basenpc.h"
#include "testmodels.h"

namespace
{
CAI_BaseNPC *MakeNpc(CEntityTestContext &context, const char *name, const Vector &origin, float yaw)
{
	CAI_BaseNPC *npc = context.Make<CAI_BaseNPC>("npc_test", name);
	npc->AssignModel("models/fuzz_interactions.mdl");
	npc->SetAbsoluteOrigin(origin);
	npc->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
	npc->StoreHealth(8);
	npc->m_NPCState = NPC_STATE_COMBAT;
	npc->m_lifeState = LIFE_ALIVE;
	return npc;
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
		MdlModel model = testmodels::AnimModel();
		model.keyValues.assign(reinterpret_cast<const char *>(data), size);
		CTestModels models(engine);
		if (models.Add("models/fuzz_interactions.mdl", model) != 0)
		{
			context.ReserveEdict(2);
			CAI_BaseNPC *first = MakeNpc(context, "first", Vector(0, 0, 0), 0.0f);
			CAI_BaseNPC *second = MakeNpc(context, "second", Vector(40, 0, 0), 180.0f);
			first->ParseScriptedNPCInteractions();
			second->ParseScriptedNPCInteractions();
			for (int i = 0; i < first->m_ScriptedInteractions.Count(); ++i)
			{
				const ScriptedNPCInteraction_t &interaction = first->m_ScriptedInteractions[i];
				for (const ScriptedNPCInteraction_Phases_t &phase : interaction.sPhases)
				{
					if (phase.iActivity < -1)
						abort();
				}
			}
			first->ChangeEnemy(second, false);
			first->ComputeValidInteractions();
			if (first->m_ScriptedInteractions.Count() > 0 && first->m_ScriptedInteractions[0].iszInteractionName)
			{
				variant_t value;
				const std::string words =
					std::string("second ") + first->m_ScriptedInteractions[0].iszInteractionName;
				value.AssignString(MakePooledString(words.c_str()));
				first->ReceiveInput("ForceInteractionWithNPC", first, first, value, 0);
			}
		}
		context.RemoveEntities();
		if (!context.Leftovers().empty())
			abort();
	}
	return 0;
}
