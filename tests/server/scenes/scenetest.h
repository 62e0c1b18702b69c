// The fixture of the scene tests: map logic (a probe that records outputs,
// a clock) over scene files written to a temporary game directory, served
// by the host's scene file cache, which answers every load at once unless
// HoldLoads() keeps the requests until ReleaseLoads().
//
//   TEST_F(SceneTest, Starts) {
//       WriteScene("a.vcd", Actor("actor_a", Speak("Walker.Greet", 0, 1)));
//       CSceneEntity *scene = MakeScene("a.vcd", {{"OnStart", "probe,TakeAnything,start,0,-1"}});
//       Input(scene, "Start"); RunScenes(0.1f); EXPECT_EQ(Log(), (Lines{"TakeAnything start"})); }
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "logictest.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenemanager.h"
#include "tier1/appsystems.h"

// A scene file cache whose answers can be held back.
class CHeldSceneFileCache final : public ISceneFileCache
{
public:
	void FindOrLoadScene(const char *sceneName) override { m_Files.FindOrLoadScene(sceneName); }
	void StartAsyncLoading(ISceneFileCacheCallback *callback, const char *sceneName) override
	{
		m_nRequests++;
		if (m_bHold)
		{
			m_Held.emplace_back(callback, sceneName);
			return;
		}
		m_Files.StartAsyncLoading(callback, sceneName);
	}

	CHostSceneFileCache m_Files;
	bool m_bHold = false;
	int m_nRequests = 0;
	std::vector<std::pair<ISceneFileCacheCallback *, std::string>> m_Held;
};

// Empties the library's scene cache: its records are keyed by the file-name
// handles of the file system a test installs, which the next test's file
// system hands out again for other names.
inline void ForgetSceneCache()
{
	SceneCacheRepository.Init();
	SceneCacheRepository.Shutdown();
}

class SceneTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		char pattern[] = "/tmp/zyr_scenes_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Base = pattern;
		std::filesystem::create_directories(m_Base + "/game/scenes");
		std::filesystem::create_directories(m_Base + "/write");
		ASSERT_TRUE(m_Files.AddSearchPath((m_Base + "/game").c_str(), "GAME"));
		ASSERT_TRUE(m_Files.AddSearchPath((m_Base + "/game").c_str(), "MOD"));
		ASSERT_TRUE(m_Files.SetWriteDirectory((m_Base + "/write").c_str()));
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Cache.m_Files.SetFileSystem(&m_Files);
		m_pSavedCache = scenefilecache;
		scenefilecache = &m_Cache;
		m_Engine.Globals().m_flFrameTime = 0.1f;
		ForgetSceneCache();
		// The level's scene manager goes with the test's entities.
		m_Context.Track(SceneManagerEntity());
	}
	void TearDown() override
	{
		LogicTest::TearDown();
		ForgetSceneCache();
		scenefilecache = m_pSavedCache;
		g_pFullFileSystem = m_pSavedFiles;
		std::filesystem::remove_all(m_Base);
	}

	// Scene text: actors holding channels holding events.
	static std::string Actor(const char *name, const std::string &events)
	{
		return std::string("actor \"") + name + "\"\n{\n  channel \"c\"\n  {\n" + events + "  }\n}\n";
	}
	static std::string Event(const char *type, const char *name, float start, float end, const std::string &keys = "")
	{
		return std::string("    event ") + type + " \"" + name + "\"\n    {\n      time " + std::to_string(start) +
			   " " + std::to_string(end) + "\n" + keys + "    }\n";
	}
	static std::string Param(const char *text) { return std::string("      param \"") + text + "\"\n"; }
	// Scene-level events live in the scene's own channel-less section.
	static std::string SceneEvent(const char *type, const char *name, float start, float end, const char *param)
	{
		return std::string("event ") + type + " \"" + name + "\"\n{\n  time " + std::to_string(start) + " " +
			   std::to_string(end) + "\n  param \"" + param + "\"\n}\n";
	}

	void WriteScene(const std::string &name, const std::string &text)
	{
		std::ofstream(m_Base + "/game/scenes/" + name, std::ios::binary) << text;
	}

	// A scene entity of the file (under scenes/), spawned and activated.
	CSceneEntity *MakeScene(const std::string &file, std::vector<std::pair<const char *, const char *>> keys = {},
		const char *name = "scene1")
	{
		m_SceneFiles.push_back("scenes/" + file);
		keys.emplace_back("SceneFile", m_SceneFiles.back().c_str());
		CSceneEntity *scene = MakeLogic<CSceneEntity>("logic_choreographed_scene", 0, keys, name);
		scene->ActivateOnLevelStart();
		return scene;
	}

	// Actors take edicts past the client slots, which stay free for players.
	CBaseFlex *MakeActor(const char *name)
	{
		m_Context.ReserveEdict(40 + m_nActors++);
		return Make<CBaseFlex>("cycler_flex", name);
	}

	// Advances the clock tick by tick for the seconds; the scene manager
	// thinks every tick (with the frame time of the tick).
	void RunScenes(float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			++globals.m_nTickCount;
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			globals.m_flFrameTime = globals.m_flIntervalPerTick;
			if (CSceneManager *manager = ExistingSceneManager())
				manager->ThinkScenes();
			g_EntityEventQueue.DeliverDueEvents();
		}
	}

	CHostFileSystem m_Files;
	CHeldSceneFileCache m_Cache;
	IFileSystem *m_pSavedFiles = nullptr;
	ISceneFileCache *m_pSavedCache = nullptr;
	std::string m_Base;
	std::vector<std::string> m_SceneFiles;
	int m_nActors = 0;
};
