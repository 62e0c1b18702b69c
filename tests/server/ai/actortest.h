// The fixture of the actor tests: the NPC test level with the bundled actor
// model (game/models/actor.tmdl) registered as "models/actor.mdl", and actors
// made in place with it, as a map's generic actor is after its spawn.
#pragma once

#include <string>

#include "levelregistries.h"
#include "npctest.h"
#include "server/ai/npc_genericactor.h"
#include "testmodels.h"
#include "testpaths.h"

class ActorTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		// The model's sequences find their activities by name.
		m_World.Precache();
		MdlModel model;
		std::string error;
		ASSERT_TRUE(testmodels::ModelFromTextFile(std::string(ZYR_SOURCE_DIR) + "/game/models/actor.tmdl", model, error))
			<< error;
		ASSERT_NE(m_Models.Add("models/actor.mdl", model, &error), 0) << error;
	}

	// An actor of the class at the place, facing the yaw, with the actor's
	// model, turning its head and animating its face.
	template <class T = CGenericActor>
	T *MakeActor(const Vector &origin, float yaw, const char *name = nullptr, const char *classname = "generic_actor")
	{
		ReserveEdictPastClients();
		T *actor = m_Context.Make<T>(classname, name);
		actor->AssignModel("models/actor.mdl");
		actor->SetAbsoluteOrigin(origin);
		actor->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
		actor->SetCollisionBounds(Vector(-13.0f, -13.0f, 0.0f), Vector(13.0f, 13.0f, 72.0f));
		actor->AssignViewOffset(Vector(0.0f, 0.0f, 64.0f));
		actor->StoreHealth(8);
		actor->m_NPCState = NPC_STATE_IDLE;
		actor->m_lifeState = LIFE_ALIVE;
		actor->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_TURN_HEAD | bits_CAP_ANIMATEDFACE;
		return actor;
	}

	testlevel::CWorld m_World;
	CTestModels m_Models{m_Engine};
};
