/*
 * Covers what concerns several scenes or the manager that runs them: scene lists that remove
 * earlier scenes, sounds replayed after a restore, cancelling and interrupting by actor, and the
 * manager's own thinking. The fixture supplies one actor and a five-second scene file, long enough
 * to be still playing when a test inspects it. Most tests make scene entities from that file,
 * start them through inputs and then call the functions that look scenes up by actor.
 */
#include <gtest/gtest.h>

#include "game_shared/choreography/choreoscene.h"
#include "scenetest.h"
#include "server/ai/ai_basenpc.h"
#include "server/player/baseplayer.h"
#include "server/scenes/instancedscene.h"

namespace
{
class SceneManagerTest : public SceneTest
{
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		m_pActor = MakeActor("actor_a");
		WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 5.0f)));
	}
	CSceneListManager *MakeList(const char *name, std::vector<std::pair<const char *, const char *>> keys)
	{
		CSceneListManager *list = MakeLogic<CSceneListManager>("logic_scene_list_manager", 0, keys, name);
		return list;
	}

	CBaseFlex *m_pActor = nullptr;
};

TEST_F(SceneManagerTest, StartingAListedSceneRemovesTheOnesBeforeIt)
{
	// Starting C removes A and B; starting B removes A and keeps C.
	for (const char *started : {"C", "B"})
	{
		// Scenes that survive the first round still exist in the second, and the list finds its
		// entries by name, so each round needs names of its own.
		const std::string suffix = started;
		const std::string names[3] = {"A" + suffix, "B" + suffix, "C" + suffix};
		CSceneEntity *scenes[3];
		for (int i = 0; i < 3; i++)
			scenes[i] = MakeScene("a.vcd", {}, names[i].c_str());
		const std::string list = "list" + suffix;
		// ActivateOnLevelStart turns the names into entity handles, so the scenes must exist
		// before it and Start must come after it.
		MakeList(list.c_str(), {{"scene0", names[0].c_str()}, {"scene1", names[1].c_str()}, {"scene2", names[2].c_str()}})
			->ActivateOnLevelStart();
		CSceneEntity *start = started[0] == 'C' ? scenes[2] : scenes[1];
		Input(start, "Start");
		EXPECT_TRUE(scenes[0]->IsMarkedForDeletion()) << started;
		// The middle scene is the one that differs: removed when C starts, kept when it is itself
		// the one started.
		EXPECT_EQ(scenes[1]->IsMarkedForDeletion(), start != scenes[1]) << started;
		EXPECT_FALSE(scenes[2]->IsMarkedForDeletion()) << started;
	}
}

TEST_F(SceneManagerTest, AMissingOrWrongListEntryIsReportedAndLeftEmpty)
{
	// Two kinds of bad entry: slot 0 names no entity at all, slot 3 names the probe, which exists
	// but is neither a scene nor a list. Each gets its own message.
	CSceneListManager *list = MakeList("list", {{"scene0", "nothing"}, {"scene3", "probe"}});
	CSpewCapture spew;
	list->ActivateOnLevelStart();
	EXPECT_TRUE(spew.Contains("could not find scene 0, named nothing\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("found an entity that wasn't a logic_choreographed_scene or logic_scene_list_manager in "
							  "slot 3, named probe\n"));
	EXPECT_EQ(list->m_hScenes[3].Get(), nullptr);
}

TEST_F(SceneManagerTest, RestoredLinesAreReplayedOnlyWhenYoungEnough)
{
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	Make<CBasePlayer>("player");
	m_Engine.AddSoundScript("Walker.Old", {"walker/old.wav"});
	m_Engine.AddSoundScript("Walker.Recent", {"walker/recent.wav"});
	CSceneManager *manager = SceneManagerEntity();
	ASSERT_NE(manager, nullptr);
	// The last argument decides between the two lines: the one queued with 5.0 is dropped, the one
	// with 2.0 is played.
	manager->QueueRestoredSceneSound(m_pActor, "Walker.Old", 75, 5.0f);
	manager->QueueRestoredSceneSound(m_pActor, "Walker.Recent", 75, 2.0f);
	ReplayQueuedSceneSounds(nullptr);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "walker/recent.wav");
	// The queue is emptied of the dropped line too, so a later replay cannot bring it back.
	EXPECT_TRUE(manager->m_QueuedRestoreSounds.Count() == 0);
}

TEST_F(SceneManagerTest, CancellingAnActorsScenesByNameMatchesTheFileExactly)
{
	CSceneEntity *first = MakeScene("a.vcd", {}, "first");
	WriteScene("B.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 5.0f)));
	CSceneEntity *second = MakeScene("B.vcd", {}, "second");
	Input(first, "Start");
	Input(second, "Start");
	// Differs from the second scene's file in case alone, so it must cancel nothing.
	CancelActorScenes(m_pActor, false, false, "scenes/b.vcd");
	EXPECT_TRUE(first->m_bIsPlayingBack);
	EXPECT_TRUE(second->m_bIsPlayingBack);
	CancelActorScenes(m_pActor, false, false, "scenes/B.vcd");
	EXPECT_TRUE(first->m_bIsPlayingBack);
	EXPECT_FALSE(second->m_bIsPlayingBack);
	// The actor still counts as in a scene, because the first one goes on playing.
	EXPECT_TRUE(ActorInScene(m_pActor, false));
	// A null file name matches whatever scene the actor is in.
	CancelActorScenes(m_pActor, false, false, nullptr);
	EXPECT_FALSE(first->m_bIsPlayingBack);
	EXPECT_FALSE(ActorInScene(m_pActor, false));
}

TEST_F(SceneManagerTest, BackgroundScenesAndOpenInterruptWindowsLetAnActorBeInterrupted)
{
	CSceneEntity *scene = MakeScene("a.vcd");
	Input(scene, "Start");
	EXPECT_FALSE(ActorScenesInterruptable(m_pActor));
	// Set by hand to stand for one open window, which saves playing up to an interrupt event.
	scene->m_nInterruptCount = 1;
	EXPECT_TRUE(ActorScenesInterruptable(m_pActor));
	// Closed again, so that the background flag alone has to make the actor interruptible.
	scene->m_nInterruptCount = 0;
	scene->GetScene()->SetBackground(true);
	EXPECT_TRUE(ActorScenesInterruptable(m_pActor));
}

TEST_F(SceneManagerTest, WithTheAiSwitchedOffNoSceneAdvances)
{
	CSceneEntity *scene = MakeScene("a.vcd");
	Input(scene, "Start");
	RunScenes(0.3f);
	const float time = scene->m_flCurrentTime;
	// The bits are static and would carry over into other tests, so the flag is cleared again
	// below.
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	RunScenes(1.0f);
	EXPECT_EQ(scene->m_flCurrentTime, time);
	CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
	// A single tick of 0.015 s after a whole second switched off: the scene must not catch up on
	// that second.
	RunScenes(0.015f);
	// The first frame back is at most 0.1 s long.
	EXPECT_LE(scene->m_flCurrentTime - time, 0.1f + 0.0001f);
}
} // namespace

namespace
{
TEST_F(SceneManagerTest, AManagerMadeAtTheStartOfANewGameThinksFromTheFirstTick)
{
	// A new game spawns its entities at tick 0, before its first frame.
	CEngineGlobals &globals = m_Engine.Globals();
	globals.m_nTickCount = 0;
	globals.m_flCurTime = 0.0f;
	CSceneManager *manager = ExistingSceneManager();
	ASSERT_NE(manager, nullptr);
	// Spawned again now that the clock reads 0, to repeat the conditions of a new game.
	manager->SpawnEntity();
	for (int tick = 1; tick <= 3; ++tick)
	{
		// Tick and time move together, one tick per round, and the manager's last think must match
		// each tick: none may be skipped after the spawn, not even the first.
		globals.m_nTickCount = tick;
		globals.m_flCurTime = TickToTime(tick);
		PhysicsRunDueThinks(manager, THINK_RUN_ALL);
		EXPECT_EQ(manager->LastThinkTickOf(nullptr), tick);
	}
}
} // namespace
