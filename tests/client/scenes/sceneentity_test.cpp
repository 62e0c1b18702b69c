// The client's scene entity: loading the server's scene, keeping its facial
// events, playing them on the actors' entities, deferring actors that have
// not arrived, pausing and the forced clock, and the scene trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/animation/baseflex.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/scenes/sceneentity.h"
#include "engine/iengineclient.h"
#include "engine/iscenefilecache.h"
#include "fakeengineclient.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "spewcapture.h"
#include "stringlisttable.h"
#include "tier1/convar.h"

// Drives a C_SceneEntity by hand: Arrive sets its networked fields between the two update calls,
// and each AdvancePlayback call is one frame. The fixture swaps the global scene cache, string
// table, engine and globals for its own, so a scene index goes through the table to a file name,
// to the cache, and comes back as text through the callback. What was kept, started or put off is
// then read from the scene and from the one actor. The last test covers the scene trace, which
// scene_print switches.
extern ConVar scene_print;

namespace
{
// The start times matter to the playback tests: "smile" begins at 0.0 and "talk" at 0.5. The
// expression named "NULL" begins at 0.0 as well and is kept when the scene loads, yet it is
// neither started on an actor nor put off for one, so the tests count one start at time 0, not
// two.
const char *const kSceneText =
	"// Choreo version 1\n"
	"actor \"actor_a\"\n{\n"
	"  channel \"audio\"\n  {\n    event speak \"hello\"\n    {\n      time 0.5 2.0\n      param \"Walker.Greet\"\n"
	"    }\n  }\n"
	"  channel \"face\"\n  {\n"
	"    event expression \"smile\"\n    {\n      time 0.0 3.0\n      param \"phonemes\"\n      param2 \"AE\"\n    }\n"
	"    event flexanimation \"talk\"\n    {\n      time 0.5 2.0\n      param \"\"\n    }\n"
	"    event expression \"NULL\"\n    {\n      time 0.0 1.0\n      param \"phonemes\"\n      param2 \"AE\"\n    }\n"
	"  }\n"
	"  channel \"body\"\n  {\n"
	"    event gesture \"point\"\n    {\n      time 0.8 1.8\n      param \"gesture_point\"\n    }\n"
	"    event lookat \"look\"\n    {\n      time 0.0 1.0\n      param \"!player\"\n    }\n"
	"  }\n}\n";

// Hands out the scene text for "scenes\greet.vcd" and remembers what it was
// asked for.
class CTestSceneCache final : public ISceneFileCache
{
public:
	void FindOrLoadScene(const char *) override {}
	// Answers inside the call, so the scene's text, or the news that there is none, has arrived
	// before this returns. An unknown name still gets its callback, with length 0 and null data.
	void StartAsyncLoading(ISceneFileCacheCallback *callback, const char *sceneName) override
	{
		m_Asked.push_back(sceneName);
		// The string table spells this name with a forward slash. The match needs the backslash,
		// so a scene loads only if the separator was converted on the way here.
		const bool known = !strcmp(sceneName, "scenes\\greet.vcd");
		callback->OnSceneDataLoaded(sceneName, false, known ? strlen(kSceneText) : 0, known ? kSceneText : nullptr);
	}
	std::vector<std::string> m_Asked;
};

class SceneEntityTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedCache = scenefilecache;
		m_pSavedTable = g_pStringTableClientSideChoreoScenes;
		m_pSavedEngine = engine;
		m_pSavedGlobals = gpGlobals;
		scenefilecache = &m_Cache;
		g_pStringTableClientSideChoreoScenes = &m_Table;
		engine = &m_Engine;
		gpGlobals = &m_Globals;
		m_Globals.m_flFrameTime = 0.25f;
		m_Actor.InitNetworkedEntity(20, 1);
	}
	void TearDown() override
	{
		// The variable outlives the test; left at the last level tried, it would make later tests
		// print.
		scene_print.SetStringValue("0");
		scenefilecache = m_pSavedCache;
		g_pStringTableClientSideChoreoScenes = m_pSavedTable;
		engine = m_pSavedEngine;
		gpGlobals = m_pSavedGlobals;
	}
	// A scene entity's first update: the scene at the index, playing or not,
	// with the actor list given.
	void Arrive(C_SceneEntity &scene, int index, bool playing, bool withActor = true)
	{
		scene.m_nSceneStringIndex = index;
		if (withActor)
			scene.m_hActorList.AddToTail(m_Actor.GetRefEHandle());
		// This has to run before m_bIsPlayingBack changes, because PostDataUpdate acts on the
		// difference between the two values. A scene that arrives playing therefore counts as just
		// started.
		scene.BeforeDataUpdate(DATA_UPDATE_CREATED);
		scene.m_bIsPlayingBack = playing;
		scene.PostDataUpdate(DATA_UPDATE_CREATED);
	}

	CTestSceneCache m_Cache;
	// The tests use the positions: 0 has text in the cache, 1 is asked for but unknown, 2 is
	// refused before the cache is asked.
	CStringListTable m_Table{{"scenes/greet.vcd", "scenes/missing.vcd", "../../secret.vcd"}};
	CFakeEngineClient m_Engine;
	CEngineGlobals m_Globals = {};
	C_BaseFlex m_Actor;
	ISceneFileCache *m_pSavedCache = nullptr;
	INetworkStringTable *m_pSavedTable = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
	CEngineGlobals *m_pSavedGlobals = nullptr;
};

TEST_F(SceneEntityTest, OnlyExpressionsAndFlexAnimationsAreKept)
{
	C_SceneEntity scene;
	Arrive(scene, 0, false);
	ASSERT_NE(scene.GetScene(), nullptr);
	EXPECT_EQ(m_Cache.m_Asked, std::vector<std::string>{"scenes\\greet.vcd"});
	for (int i = 0; i < scene.GetScene()->EventCount(); ++i)
	{
		const int type = scene.GetScene()->EventAt(i)->EventType();
		EXPECT_TRUE(type == CChoreoEvent::EXPRESSION || type == CChoreoEvent::FLEXANIMATION)
			<< scene.GetScene()->EventAt(i)->Name() << " never reaches the client";
	}
	// "smile", "talk" and "NULL" stay; the speak, gesture and lookat events are dropped.
	EXPECT_EQ(scene.GetScene()->EventCount(), 3);
}

TEST_F(SceneEntityTest, MissingOrRefusedScenesLeaveTheEntityIdle)
{
	// 7 lies past the table's three names.
	const int cases[] = {1, 2, 7};
	for (int index : cases)
	{
		C_SceneEntity scene;
		Arrive(scene, index, true);
		EXPECT_EQ(scene.GetScene(), nullptr) << index;
		// Without a scene a frame has nothing to play, and the call has to cope with that.
		scene.AdvancePlayback(0.25f);
	}
	EXPECT_EQ(m_Cache.m_Asked, std::vector<std::string>{"scenes\\missing.vcd"}) << "the parent path is never asked for";
}

TEST_F(SceneEntityTest, AScenePlayingOnArrivalStartsItsFacialEventsOnTheActor)
{
	C_SceneEntity scene;
	Arrive(scene, 0, true);
	EXPECT_EQ(m_Actor.SceneCount(), 1) << "attached because playing differed from before";
	scene.AdvancePlayback(0.25f); // time 0: the smile starts
	scene.AdvancePlayback(0.25f);
	scene.AdvancePlayback(0.25f); // time 0.5: the talk starts
	scene.AdvancePlayback(0.25f);
	ASSERT_EQ(m_Actor.SceneEventCount(), 2);
	EXPECT_STREQ(m_Actor.SceneEventAt(0).m_pEvent->Name(), "smile");
	EXPECT_STREQ(m_Actor.SceneEventAt(1).m_pEvent->Name(), "talk");

	// Stopped: the scene detaches and the actor's events go.
	scene.BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	scene.m_bIsPlayingBack = false;
	scene.PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_Actor.SceneCount(), 0);
	EXPECT_EQ(m_Actor.SceneEventCount(), 0);
}

TEST_F(SceneEntityTest, AnAbsentActorsStartsWaitAndAPauseHoldsTheClock)
{
	C_SceneEntity scene;
	Arrive(scene, 0, true, false);
	scene.m_hActorList.AddToTail(CBaseHandle()); // no entity yet
	scene.AdvancePlayback(0.25f);
	EXPECT_EQ(scene.DeferredStartCount(), 1) << "the smile waits for its actor";
	scene.AdvancePlayback(0.25f);
	EXPECT_EQ(scene.DeferredStartCount(), 1) << "retried each frame, listed once";

	scene.m_bPaused = true;
	const float before = scene.m_flCurrentTime;
	scene.AdvancePlayback(0.25f);
	// Exact comparison is right here: a held clock is not added to at all.
	EXPECT_EQ(scene.m_flCurrentTime, before);
	scene.m_hActorList[0] = m_Actor.GetRefEHandle();
	// m_bPaused is still set, so this one call shows both halves of the rule: time stands still,
	// but starts that were put off are tried again now that the handle finds an actor.
	scene.AdvancePlayback(0.25f);
	EXPECT_EQ(scene.DeferredStartCount(), 0) << "the waiting start ran while paused";
	EXPECT_EQ(m_Actor.SceneEventCount(), 1);
}

TEST_F(SceneEntityTest, TheTracePrintsAtLevelsOneThreeAndBelowZeroOnly)
{
	// The trace prints the time in eight columns with three decimals and the tick in brackets, so
	// 1.5 and 100 give "   1.500[100]".
	m_Globals.m_flCurTime = 1.5f;
	m_Globals.m_nTickCount = 100;
	const struct
	{
		const char *level;
		const char *printed;
	} cases[] = {{"0", ""}, {"1", "   1.500[100] cl:  x\n"}, {"2", ""}, {"3", "   1.500[100] cl:  x\n"},
		{"4", ""}, {"-1", "   1.500[100] cl:  x\n"}};
	for (const auto &c : cases)
	{
		scene_print.SetStringValue(c.level);
		// A new capture for each level, so that a case is compared with its own output only.
		CSpewCapture spew;
		SceneTracePrint("%s\n", "x");
		EXPECT_EQ(spew.Text(), c.printed) << c.level;
	}
}
} // namespace
