// NPC inputs with values of every type: two generic actors whose model
// declares a dynamic interaction, a face-driven talker ("cycler_actor"), a
// furniture and a plain NPC receive the NPC's inputs (and the actors'
// "SetExpressionOverride") as lines of text: "<entity><type><input> <value>",
// the entity and the value's type chosen by the first two bytes (void,
// string, integer, float, vector, entity). Lines naming "flex_expression" or
// "flex_talk" set that console variable and drive the talker's face. After
// each line the actors run their look maintenance. Whatever the text, the
// inputs end, the talker's targets stay within 0..1, and removing everything
// gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "inputvalue.h"
#include "npcfuzzworld.h"
#include "game_shared/core/gamestringpool.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/npc_furniture.h"
#include "server/ai/npc_genericactor.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/animation/flexcycler.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// The face model with eyes, a forward attachment and the interaction
// "greet" (played as its "shoot" sequence) in its key text.
MdlModel ActorModel()
{
	MdlModel model = testmodels::FaceModel();
	MdlAttachment eyes;
	eyes.name = "eyes";
	eyes.bone = 1;
	eyes.origin = Vector(4, 0, 0);
	model.attachments.push_back(eyes);
	MdlAttachment forward = eyes;
	forward.name = "forward";
	model.attachments.push_back(forward);
	model.keyValues = "\"dynamic_interactions\" { \"greet\" { \"origin_relative\" \"40 0 0\" \"angles_relative\" "
					  "\"0 180 0\" \"sequence\" \"shoot\" \"origin_max_delta\" \"576\" } }";
	return model;
}

template <class T>
T *MakeActor(CEntityTestContext &context, const char *classname, const char *name, const Vector &origin, float yaw)
{
	T *actor = context.Make<T>(classname, name);
	actor->AssignModel("models/fuzz_actor.mdl");
	actor->SetAbsoluteOrigin(origin);
	actor->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
	actor->StoreHealth(8);
	actor->StoreTakeDamageMode(2);
	actor->m_NPCState = NPC_STATE_IDLE;
	actor->m_lifeState = LIFE_ALIVE;
	actor->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_TURN_HEAD | bits_CAP_ANIMATEDFACE | bits_CAP_SQUAD;
	return actor;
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
		CTestModels models(engine);
		if (models.Add("models/fuzz_actor.mdl", ActorModel()) == 0)
			abort();
		context.ReserveEdict(2);
		CGenericActor *actor1 = MakeActor<CGenericActor>(context, "generic_actor", "actor1", Vector(0, 0, 0), 0.0f);
		CGenericActor *actor2 = MakeActor<CGenericActor>(context, "generic_actor", "actor2", Vector(40, 0, 0), 180.0f);
		CFlextalkActor *talker = MakeActor<CFlextalkActor>(context, "cycler_actor", "talker", Vector(0, 80, 0), 0.0f);
		CNPC_Furniture *chair = MakeActor<CNPC_Furniture>(context, "npc_furniture", "chair", Vector(0, -80, 0), 0.0f);
		CAI_BaseNPC *plain = context.Make<CAI_BaseNPC>("npc_test", "plain");
		plain->StoreHealth(8);
		plain->StoreTakeDamageMode(2);
		plain->m_lifeState = LIFE_ALIVE;
		CAI_BaseNPC *npcs[] = {actor1, actor2, talker, chair, plain};
		for (CAI_BaseNPC *npc : npcs)
			npc->ParseScriptedNPCInteractions();

		ForEachFuzzLine(data, size, [&](const std::string &line) {
			CAI_BaseNPC *target = npcs[static_cast<uint8_t>(line[0]) % 5];
			const FuzzInputLine parsed = ParseFuzzInputLine(line, target);
			if (parsed.input == "flex_expression" || parsed.input == "flex_talk")
			{
				ConVar &setting = parsed.input == "flex_expression" ? flex_expression : flex_talk;
				setting.SetStringValue(parsed.argument.c_str());
				talker->RunSceneEvents();
			}
			else if (target->m_lifeState == LIFE_ALIVE)
			{
				target->ReceiveInput(
					parsed.input.c_str(), actor1, actor2, FuzzInputValue(parsed.type, parsed.argument, actor2), 0);
			}
			for (CGenericActor *actor : {actor1, actor2})
			{
				if (actor->m_lifeState == LIFE_ALIVE)
					actor->UpdateHeadTurn(0.1f);
			}
			engine.Globals().m_flCurTime += 0.1f;
		});
		for (int i = 0; i < MAX_FLEX_WEIGHTS; ++i)
		{
			if (!(talker->m_flextarget[i] >= 0.0f && talker->m_flextarget[i] <= 1.0f))
				abort();
		}
		flex_expression.Revert();
		flex_talk.Revert();
		// Everything listed goes, as at a level's end: the scenes the actors
		// started (and their manager) as well as the NPCs made here.
		world.RemoveAllOrAbort();
	}
	return 0;
}
