// Instanced scenes started by code: a scene played for a response that asks
// to stop when its speaker leaves idle can be cut off by that rule alone.
#include <gtest/gtest.h>

#include "scenetest.h"
#include "server/core/entity/responsecriteria.h"
#include "server/scenes/instancedscene.h"

namespace
{
class InstancedSceneTest : public SceneTest
{
};
} // namespace

TEST_F(InstancedSceneTest, OnlyAStopOnNonIdleResponsesSceneBreaksWhenItsActorLeavesIdle)
{
	CBaseFlex *actor = MakeActor("actor_a");
	WriteScene("line.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 5.0f)));
	AI_ResponseParams stopping;
	stopping.flags = PARAM_STOP_ON_NONIDLE;
	AI_Response stopOnNonIdle, plain;
	stopOnNonIdle.Init(RESPONSE_SCENE, "scenes/line.vcd", nullptr, stopping, "StopRule", nullptr);
	plain.Init(RESPONSE_SCENE, "scenes/line.vcd", nullptr, AI_ResponseParams(), "PlainRule", nullptr);

	struct Case
	{
		AI_Response *response;
		bool breaks;
	} cases[] = {{&stopOnNonIdle, true}, {&plain, false}, {nullptr, false}};
	std::vector<CHandle<CBaseEntity>> handles;
	for (const Case &c : cases)
	{
		CHandle<CBaseEntity> handle;
		PlayInstancedScene(actor, "scenes/line.vcd", &handle, 0.0f, false, c.response);
		auto *scene = dynamic_cast<CSceneEntity *>(handle.Get());
		ASSERT_NE(scene, nullptr);
		m_Context.Track(scene);
		EXPECT_EQ(scene->m_bBreakOnNonIdle, c.breaks);
		handles.push_back(handle);
	}
	RunScenes(0.1f);

	// The actor leaves idle: only the scene that may break on it stops.
	CancelActorScenes(actor, false, true, nullptr);
	for (size_t i = 0; i < handles.size(); ++i)
	{
		auto *scene = dynamic_cast<CSceneEntity *>(handles[i].Get());
		ASSERT_NE(scene, nullptr);
		EXPECT_EQ(scene->m_bIsPlayingBack, !cases[i].breaks) << i;
	}
}
