// The fixture of tests of NPCs in scenes: the scene tests' game directory
// and scene manager, with a level as the NPC code sees it; an NPC named
// "speaker" and a line it plays as an instanced scene.
//
//   class DeathSceneTest : public NpcSceneTest {};
//   TEST_F(DeathSceneTest, X) { CAI_BaseNPC *npc = MakeSpeaker(); CSceneEntity *line = PlayLine(npc); ... }
#pragma once

#include <string>

#include "ailevel.h"
#include "server/ai/ai_basenpc.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/sceneentity.h"
#include "tests/server/scenes/scenetest.h"

class NpcSceneTest : public SceneTest
{
protected:
	CAI_BaseNPC *MakeSpeaker()
	{
		m_Context.ReserveEdict(50 + m_nSpeakers++);
		CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test", "speaker");
		npc->m_lifeState = LIFE_ALIVE;
		return npc;
	}
	// The line (by default a five-second wave; the scene's actor is named as
	// the NPC is) started on the NPC and played for a tenth of a second; null
	// when it did not start.
	CSceneEntity *PlayLine(CAI_BaseNPC *npc, const std::string &events = Event("gesture", "wave", 0.0f, 5.0f))
	{
		WriteScene("line.vcd", Actor(npc->GetEntityName(), events));
		CHandle<CBaseEntity> handle;
		PlayInstancedScene(npc, "scenes/line.vcd", &handle, 0.0f, false, nullptr);
		auto *scene = dynamic_cast<CSceneEntity *>(handle.Get());
		if (!scene)
			return nullptr;
		m_Context.Track(scene);
		RunScenes(0.1f);
		return scene->m_bIsPlayingBack ? scene : nullptr;
	}

	CAILevel m_Level;
	int m_nSpeakers = 0;
};
