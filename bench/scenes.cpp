// Scene playback against the tick's 1.5 ms (no peer to compare with):
// - ThinkScenes: the scene manager's tick with 100 playing scenes of 20
//   events each, every scene on an actor of its own (100 flex actors with a
//   face); the events span the whole scene, so all 2,000 are running at
//   every tick;
// - SpeakToPlayers: one spoken line (OnSpeakStart with its caption) heard by
//   32 players who all hear it and show captions.
// Each checks its answer before it times: every scene still playing, and one
// sound per player plus one "CloseCaption" for the line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/core/usermessages.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/player/baseplayer.h"
#include "server/scenes/recentspeech.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenemanager.h"
#include "spewcapture.h"
#include "tempgamefolder.h"
#include "testmodels.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
// Times scene playback on a fake engine, with scene files written to a temporary folder.
// SceneLevel holds what both cases share: the installed files, the entity context, the models and
// a clock that Tick moves on by hand. BM_ThinkScenes starts its scenes through their input and
// then times whole ticks. BM_SpeakToPlayers starts one scene but never ticks; it times direct
// calls of OnSpeakStart on the scene's only event. In both, the scene file is written before
// MakeScene names it, and the actor in its text bears the name of a flex entity.
constexpr float kTick = 0.015f;
constexpr int kScenes = 100;
constexpr int kEventsPerScene = 20;
constexpr int kListeners = 32;

// The game folder installed as the server's file system and scene cache
// for the life of the object.
struct SceneFiles
{
	// The globals are saved before they are replaced, and the destructor puts them back while the
	// folder still exists, so they never point at a destroyed one.
	SceneFiles()
	{
		savedFiles = g_pFullFileSystem;
		savedCache = scenefilecache;
		g_pFullFileSystem = &folder.Files();
		scenefilecache = &folder.Cache();
	}
	~SceneFiles()
	{
		scenefilecache = savedCache;
		g_pFullFileSystem = savedFiles;
	}
	void Write(const std::string &name, const std::string &text) { folder.Write("scenes/" + name, text); }

	CTempGameFolder folder{"zyr_bench_scenes", {"scenes"}};
	IFileSystem *savedFiles = nullptr;
	ISceneFileCache *savedCache = nullptr;
};

std::string EventText(const char *type, int index, float start, float end, const std::string &keys)
{
	char head[160];
	// The keys go between the time line and the closing brace, so they must bring their own
	// indentation and line ends. Index 1 names the event "e1".
	snprintf(head, sizeof(head), "    event %s \"e%d\"\n    {\n      time %f %f\n", type, index, start, end);
	return head + keys + "    }\n";
}

// A long scene for the actor: flex animations, expressions and generic
// events alternating, all running from 0 s to 1000 s.
std::string BusyScene(const char *actor)
{
	std::string events;
	for (int i = 0; i < kEventsPerScene; ++i)
	{
		// Twenty events come out as 7 flex animations, 7 expressions and 6 generic events.
		switch (i % 3)
		{
		case 0:
			events += EventText("flexanimation", i, 0.0f, 1000.0f,
				"      param \"\"\n      flexanimations samples_use_time\n      {\n        \"jaw_drop\"\n        {\n"
				"          0.0000 0.0000\n          500.0000 1.0000\n        }\n      }\n");
			break;
		case 1:
			events += EventText("expression", i, 0.0f, 1000.0f, "      param \"phonemes\"\n      param2 \"AE\"\n");
			break;
		default:
			events += EventText("generic", i, 0.0f, 1000.0f, "      param \"AI_GameText\"\n");
			break;
		}
	}
	return std::string("actor \"") + actor + "\"\n{\n  channel \"c\"\n  {\n" + events + "  }\n}\n";
}

struct SceneLevel
{
	explicit SceneLevel(int maxClients)
	{
		SpewOutputFunc(QuietSpew);
		CEngineGlobals &globals = engine.Globals();
		globals.m_nMaxClients = maxClients;
		globals.m_flIntervalPerTick = kTick;
		globals.m_flFrameTime = kTick;
		globals.m_nTickCount = 1000;
		globals.m_flCurTime = 1000 * kTick;
		// The files member is built before this body runs, so the repository opens and closes with
		// the temporary folder already installed.
		SceneCacheRepository.Init();
		SceneCacheRepository.Shutdown();
		// Tick uses ExistingSceneManager() without a null check, so the manager must be there
		// before the first tick.
		context.Track(SceneManagerEntity());
	}
	~SceneLevel()
	{
		// Entities go first, while the models, the engine and the scene files they may use are
		// still alive.
		context.RemoveEntities();
		SceneCacheRepository.Init();
		SceneCacheRepository.Shutdown();
	}
	void Tick()
	{
		CEngineGlobals &globals = engine.Globals();
		++globals.m_nTickCount;
		// Time is worked out from the tick count, not summed, so rounding does not build up: tick
		// 1001 is 15.015 s.
		globals.m_flCurTime = static_cast<float>(globals.m_nTickCount) * kTick;
		ExistingSceneManager()->ThinkScenes();
		g_EntityEventQueue.DeliverDueEvents();
	}
	CSceneEntity *MakeScene(const std::string &file, const std::string &name)
	{
		CSceneEntity *scene = context.Make<CSceneEntity>("logic_choreographed_scene", name.c_str());
		scene->ApplyKeyValue("SceneFile", ("scenes/" + file).c_str());
		scene->SpawnEntity();
		scene->ActivateOnLevelStart();
		return scene;
	}

	// Declaration order matters: the files are installed before the context is built and restored
	// after it is gone, and the engine reference needs the context.
	SceneFiles files;
	CEntityTestContext context;
	CFakeEngine &engine = context.Engine();
	// The models outlive the entities: those are removed in the destructor's body.
	CTestModels models{engine};
};

void BM_ThinkScenes(benchmark::State &state)
{
	SceneLevel level(1);
	if (!level.models.Add("models/face.mdl", testmodels::FaceModel()))
	{
		state.SkipWithError("the face model was not made");
		return;
	}
	std::vector<CSceneEntity *> scenes;
	for (int i = 0; i < kScenes; ++i)
	{
		const std::string actor = "actor_" + std::to_string(i);
		// Edicts 10 to 109 go to the actors, one each, clear of the single client slot.
		level.context.ReserveEdict(10 + i);
		level.context.Make<CBaseFlex>("cycler_flex", actor.c_str())->AssignModel("models/face.mdl");
		level.files.Write("busy" + std::to_string(i) + ".vcd", BusyScene(actor.c_str()));
		scenes.push_back(level.MakeScene("busy" + std::to_string(i) + ".vcd", "scene" + std::to_string(i)));
		scenes.back()->ReceiveInput("Start", nullptr, nullptr, variant_t(), 0);
	}
	level.Tick();
	for (CSceneEntity *scene : scenes)
	{
		if (!scene->m_bIsPlayingBack || !scene->m_pChoreoScene ||
			scene->m_pChoreoScene->EventCount() != kEventsPerScene)
		{
			state.SkipWithError("a scene did not start with its events");
			return;
		}
	}
	// Each pass moves the clock by 0.015 s, so the 1000 s events last about 66,667 ticks. The
	// check after the loop rejects a run in which a scene stopped and left less work to time.
	for (auto _ : state)
		level.Tick();
	for (CSceneEntity *scene : scenes)
	{
		if (!scene->m_bIsPlayingBack)
		{
			state.SkipWithError("a scene stopped while it was timed");
			return;
		}
	}
	state.counters["events"] = kScenes * kEventsPerScene;
}
BENCHMARK(BM_ThinkScenes)->Unit(benchmark::kMicrosecond);

void BM_SpeakToPlayers(benchmark::State &state)
{
	SceneLevel level(kListeners);
	// There is no guard object for the sound system: each return below this line has to shut it
	// down itself.
	GetSoundEmitterSystem()->InitSystem();
	level.engine.SetSoundDuration("vo/greet.wav", 1.5f);
	std::vector<int> hearing;
	for (int slot = 1; slot <= kListeners; ++slot)
		hearing.push_back(slot);
	level.engine.SetClientsHearing(hearing);
	for (int slot = 1; slot <= kListeners; ++slot)
	{
		level.context.ReserveEdict(slot);
		CBasePlayer *player = level.context.Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(Vector(static_cast<float>(slot) * 10.0f, 0.0f, 0.0f));
		level.engine.SetClientSetting(slot, "closecaption", "1");
	}
	// Edict 42 lies beyond the players' slots 1 to 32.
	level.context.ReserveEdict(kListeners + 10);
	CBaseFlex *actor = level.context.Make<CBaseFlex>("cycler_flex", "actor_a");
	level.files.Write("line.vcd", std::string("actor \"actor_a\"\n{\n  channel \"c\"\n  {\n") +
									  EventText("speak", 0, 0.0f, 1.5f,
										  "      param \"vo/greet.wav\"\n      cctype \"cc_master\"\n"
										  "      cctoken \"#Walker_Greet\"\n") +
									  "  }\n}\n");
	CSceneEntity *scene = level.MakeScene("line.vcd", "line");
	scene->ReceiveInput("Start", nullptr, nullptr, variant_t(), 0);
	CChoreoScene *choreo = scene->m_pChoreoScene;
	CChoreoEvent *line = choreo ? choreo->EventAt(0) : nullptr;
	if (!line)
	{
		state.SkipWithError("the line's scene did not load");
		GetSoundEmitterSystem()->ShutdownSystem();
		return;
	}
	const int captionType = g_pUserMessageRegistry->FindUserMessageIndex("CloseCaption");
	// Clearing the recorded sounds and messages makes the counts below those of one call and keeps
	// the records from growing over the run. The actor's events of this scene are removed so that
	// each call adds the line afresh.
	auto speak = [&] {
		level.engine.ClearSounds();
		level.engine.ClearSentMessages();
		actor->RemoveSceneEventsOfScene(choreo, false);
		scene->OnSpeakStart(choreo, actor, line, 80);
	};
	speak();
	int captions = 0;
	for (const CFakeEngine::SentMessage &message : level.engine.SentMessages())
		captions += !message.entityMessage && message.type == captionType;
	// Sounds are counted per listener, 32 in all, but the caption is one message however many
	// players receive it.
	if (level.engine.SoundsEmitted().size() != static_cast<size_t>(kListeners) || captions != 1)
	{
		state.SkipWithError("the line did not reach every player with one caption");
		GetSoundEmitterSystem()->ShutdownSystem();
		return;
	}
	for (auto _ : state)
		speak();
	// The ring is a global that outlives this level, so it is emptied before the next benchmark.
	g_RecentSpeechRing.Clear();
	GetSoundEmitterSystem()->ShutdownSystem();
}
BENCHMARK(BM_SpeakToPlayers)->Unit(benchmark::kMicrosecond);
} // namespace
