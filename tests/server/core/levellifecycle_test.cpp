/*
 * Drives level loading, activation, restoring and unloading against a fake engine, and checks what
 * reaches the engine, the entity list, the event queue and the console variables. LevelTest swaps
 * the global file system, command line and service table for test ones and puts them back
 * afterwards. A load parses entities without activating them; ActivateLevel does that, unless a
 * restore is running, in which case EndRestoreEntities does. CLevelTestEntity logs both hooks, so
 * tests can compare their order. String tables, the message of the day, chapters, save titles and
 * deferred autosaves are tested through the same fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/ifilesystem.h"
#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/levellifecycle.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/game/clienthooks.h"
#include "game_shared/physics/ragdoll.h"
#include "game_shared/util/envwindshared.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"

namespace
{
// An entity whose activation and restore hooks are recorded.
class CLevelTestEntity : public CBaseEntity
{
public:
	void ActivateOnLevelStart() override
	{
		CBaseEntity::ActivateOnLevelStart();
		s_Calls.push_back(std::string("activate:") + GetEntityName());
	}
	void AfterRestore() override { s_Calls.push_back(std::string("restore:") + GetEntityName()); }

	// Shared by all instances, so one list shows the order of calls across entities. SetUp empties
	// it.
	static std::vector<std::string> s_Calls;
};
std::vector<std::string> CLevelTestEntity::s_Calls;

// The entity a level transition creates to save the game; here it only
// has to exist.
class CTestAutosave : public CBaseEntity
{
};

REGISTER_ENTITY_FACTORY(test_level_entity, CLevelTestEntity);
REGISTER_ENTITY_FACTORY(logic_autosave, CTestAutosave);

// Files by name, read from memory.
class CMemoryFileSystem final : public IFileSystem
{
public:
	FileHandle_t Open(const char *fileName, const char *options, const char *pathID) override
	{
		// Logged before the lookup, so a failed open is recorded too. A null path ID is logged as
		// empty text.
		m_Opens.push_back(std::string(fileName) + "|" + options + "|" + (pathID ? pathID : ""));
		auto it = m_Files.find(fileName);
		if (it == m_Files.end())
			return FILESYSTEM_INVALID_HANDLE;
		// There is one position for the whole file system, so only one file can be read at a time.
		// The handle is the address of the stored text and stays good as long as the map keeps
		// that entry.
		m_Position = 0;
		return &it->second;
	}
	void Close(FileHandle_t) override {}
	int Read(void *output, int size, FileHandle_t file) override
	{
		const std::string &data = *static_cast<std::string *>(file);
		// Cut to what is left of the file: after 100 of 2046 bytes, a request for 3000 copies
		// 1946.
		int count = std::min(size, static_cast<int>(data.size()) - m_Position);
		memcpy(output, data.data() + m_Position, static_cast<size_t>(count));
		m_Position += count;
		return count;
	}
	int Write(const void *, int, FileHandle_t) override { return 0; }
	unsigned int Size(FileHandle_t file) override
	{
		return static_cast<unsigned int>(static_cast<std::string *>(file)->size());
	}
	unsigned int GetReadAlignment(FileHandle_t) override { return 0; }
	void *AllocAlignedReadBuffer(FileHandle_t, unsigned int) override { return nullptr; }
	void FreeAlignedReadBuffer(void *) override {}

	std::map<std::string, std::string> m_Files;
	std::vector<std::string> m_Opens;
	int m_Position = 0;
};

class LevelTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_pSavedFileSystem = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_SavedCommandLine = CommandLine_Tier0()->GetCmdLine();
		CommandLine_Tier0()->CreateCmdLine("zyrhost");
		m_SavedServices = g_LevelLifecycleServices;
		// With an empty table a level load runs no subsystem hook, so a test sees only the ones it
		// installs itself.
		g_LevelLifecycleServices = {};
		CLevelTestEntity::s_Calls.clear();
		sv_unlockedchapters.SetStringValue("1");
		motdfile.SetStringValue("motd.txt");
		gEntList.Clear();
	}

	void TearDown() override
	{
		g_EntityEventQueue.Clear();
		m_Context.DeleteListedEntities();
		// A test may leave a restore running. It is ended here, after the entities are gone, so
		// that the next test does not start inside it.
		if (g_ServerGameDLL.IsRestoringGame())
			EndRestoreEntities();
		ExpectNoLeftovers();
		// The subsystems' own entries come back for the tests after these.
		g_LevelLifecycleServices = m_SavedServices;
		g_pFullFileSystem = m_pSavedFileSystem;
		CommandLine_Tier0()->CreateCmdLine(m_SavedCommandLine.c_str());
		// The tables belong to this test's fake engine, and these global pointers would outlive
		// it.
		g_pStringTableEffectDispatch = g_pStringTableVguiScreen = g_pStringTableMaterials = nullptr;
		g_pStringTableInfoPanel = g_pStringTableClientSideChoreoScenes = nullptr;
	}

	CLevelTestEntity *AddEntity(const char *name)
	{
		// Built without the factory, so the class name is set by hand. The entity list then holds
		// it, and TearDown deletes whatever is still listed.
		CLevelTestEntity *entity = new CLevelTestEntity();
		entity->m_iClassname = "test_level_entity";
		entity->m_iName = name;
		EXPECT_TRUE(gEntList.AddNonNetworkableEntity(entity).IsValid());
		return entity;
	}

	CGameSystemRegistryTestScope m_Systems;
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFileSystem = nullptr;
	std::string m_SavedCommandLine;
	LevelLifecycleServices m_SavedServices = {};
};

// ---------------------------------------------------------------------------
// Games and load roads
// ---------------------------------------------------------------------------

TEST_F(LevelTest, StartGameRunsGameCfgAtOnce)
{
	EXPECT_TRUE(g_ServerGameDLL.StartGame());
	EXPECT_EQ(m_Engine.ServerCommands(), std::vector<std::string>{"exec game.cfg\n"});
	EXPECT_EQ(m_Engine.ServerExecutes(), 1);
}

TEST_F(LevelTest, LoadTypesFollowTheRoad)
{
	struct Case
	{
		bool loadGame;
		const char *oldLevel;
		bool background;
		MapLoadType_t type;
		size_t adjacentLoads;
	};
	const Case cases[] = {
		{false, nullptr, false, MapLoad_NewGame, 0},
		{false, nullptr, true, MapLoad_Background, 0},
		{true, nullptr, false, MapLoad_LoadGame, 0},
		{true, "oldmap", false, MapLoad_Transition, 1},
	};
	// Keeps the transition case from creating its autosave entity and events, which have a test of
	// their own.
	sv_autosave.SetIntValue(0);
	for (const Case &c : cases)
	{
		// A new engine for each case starts its lists of calls empty, so the sizes below belong to
		// one load. Its globals are new too, hence the client count again.
		CFakeEngine engine;
		engine.Globals().m_nMaxClients = 1;
		EXPECT_TRUE(g_ServerGameDLL.LoadLevel("map1", "", c.oldLevel, "landmark", c.loadGame, c.background));
		EXPECT_EQ(engine.Globals().m_eLoadType, c.type) << c.loadGame << c.background;
		EXPECT_EQ(engine.AdjacentLoads().size(), c.adjacentLoads);
		// A saved game asks for the level's state and waits for its restore to end.
		EXPECT_EQ(engine.LoadGameStateMaps().size(), c.loadGame ? 1u : 0u);
		EXPECT_EQ(g_ServerGameDLL.IsRestoringGame(), c.loadGame);
		if (g_ServerGameDLL.IsRestoringGame())
			EndRestoreEntities();
	}
	sv_autosave.SetIntValue(1);
}

TEST_F(LevelTest, SavedGameWithoutStateFallsBackToTheMapText)
{
	const char *mapText = "{ \"classname\" \"test_level_entity\" \"targetname\" \"fromtext\" }";

	m_Engine.SetLoadGameStateResult(true);
	g_ServerGameDLL.LoadLevel("map1", mapText, nullptr, nullptr, true, false);
	EXPECT_EQ(gEntList.NumberOfEntities(), 0) << "the state loaded: the text is not parsed";
	EndRestoreEntities();

	m_Engine.SetLoadGameStateResult(false);
	g_ServerGameDLL.LoadLevel("map1", mapText, nullptr, nullptr, true, false);
	ASSERT_EQ(gEntList.NumberOfEntities(), 1);
	EXPECT_STREQ(gEntList.EntityAfter(nullptr)->GetEntityName(), "fromtext");
	EXPECT_EQ(m_Engine.LoadGameStateMaps(), (std::vector<std::string>{"map1", "map1"}));
	// Parsed without activation: that waits for the end of the restore.
	EXPECT_TRUE(CLevelTestEntity::s_Calls.empty());
}

TEST_F(LevelTest, NewGameParsesThroughTheLoadFilterWithoutActivating)
{
	g_ServerGameDLL.LoadLevel("map1", "{ \"classname\" \"test_level_entity\" }", nullptr, nullptr, false, false);
	EXPECT_EQ(gEntList.NumberOfEntities(), 1);
	ASSERT_EQ(MapLoadRecords().Count(), 1);
	EXPECT_EQ(MapLoadRecords()[0].m_iEdict, gEntList.EntityAfter(nullptr)->EntityIndex());
}

TEST_F(LevelTest, TransitionQueuesTheAutosaveAndOneWayDropsTheOldState)
{
	sv_autosave.SetIntValue(1);
	// Set before the load that consumes it; that load then has the engine clear the save directory
	// once.
	SetOneWayTransition();
	g_ServerGameDLL.LoadLevel("map2", "", "map1", "landmark", true, false);

	EXPECT_EQ(m_Engine.AdjacentLoads(), (std::vector<std::pair<std::string, std::string>>{{"map1", "landmark"}}));
	EXPECT_EQ(m_Engine.ClearSaveDirCalls(), 1);

	CBaseEntity *autosave = gEntList.FindEntityOfClass(nullptr, "logic_autosave");
	ASSERT_NE(autosave, nullptr);
	// Times count from the current time of 10: Save at 10 + 1 = 11, Kill at 11.1. Save has to be
	// first in the queue, as Kill removes the entity that receives it.
	ASSERT_EQ(g_EntityEventQueue.Count(), 2);
	EventQueuePrioritizedEvent_t *first = g_EntityEventQueue.FirstEvent();
	EXPECT_STREQ(first->m_iTargetInput, "Save");
	EXPECT_FLOAT_EQ(first->m_flFireTime, 11.0f);
	EXPECT_EQ(first->m_pEntTarget.Get(), autosave);
	EXPECT_STREQ(first->m_pNext->m_iTargetInput, "Kill");
	EXPECT_FLOAT_EQ(first->m_pNext->m_flFireTime, 11.1f);
	EndRestoreEntities();

	// The one-way flag lasts one level load; a saved game (no old level)
	// creates no autosave.
	g_EntityEventQueue.Clear();
	g_ServerGameDLL.LoadLevel("map2", "", nullptr, nullptr, true, false);
	// The count runs over both loads, so 1 still means that the second one added none.
	EXPECT_EQ(m_Engine.ClearSaveDirCalls(), 1);
	EXPECT_EQ(g_EntityEventQueue.Count(), 0);
}

TEST_F(LevelTest, LevelServicesAreCalledInTheirPlaces)
{
	// Static, because the services are plain function pointers: a lambda that captured a local
	// list could not be stored in them. Being static, the list has to be emptied first.
	static std::vector<std::string> calls;
	calls.clear();
	LevelLifecycleServices &s = g_LevelLifecycleServices;
	s.m_pfnResetGlobalWind = [] { calls.push_back("wind"); };
	s.m_pfnRagdollLevelSetup = [](const char *map) { calls.push_back(std::string("ragdolls:") + map); };
	s.m_pfnResetPointTemplateInstances = [] { calls.push_back("templates"); };
	s.m_pfnResetTalkSemaphores = [] { calls.push_back("talk"); };
	g_ServerGameDLL.LoadLevel("map1", "", nullptr, nullptr, false, false);
	EXPECT_EQ(calls, (std::vector<std::string>{"wind", "ragdolls:map1", "templates", "talk"}));
}

// The subsystems' own hooks, as they install themselves, run at a level
// load: the wind is still, both talk tokens are free, and the ragdolls'
// low-violence switch is decided again for the new map.
TEST_F(LevelTest, TheSubsystemsLevelHooksResetTheirStateAtALoad)
{
	// SetUp emptied the table, so the real hooks go back in for this test.
	g_LevelLifecycleServices = m_SavedServices;
	CEnvWindShared wind;
	// Equal bounds leave no room for chance in the strength, and the check for a non-zero velocity
	// makes sure there is wind for the load to stop.
	wind.m_iMinWind = wind.m_iMaxWind = 40;
	wind.Init(0, 1, 10.0f, 0, 40.0f);
	wind.WindThink(10.0f);
	Vector velocity;
	GetWindVelocity(10.0f, &velocity);
	ASSERT_NE(velocity, Vector(0, 0, 0));
	CBaseEntity *talker = AddEntity("talker");
	g_AllyTalkSemaphore.Acquire(30.0f, talker);
	g_OtherTalkSemaphore.Acquire(30.0f, nullptr);
	// Set against the default, so that false after the load can only come from a new decision.
	SetRagdollLowViolenceState(true);

	g_ServerGameDLL.LoadLevel("map1", "", nullptr, nullptr, false, false);
	GetWindVelocity(10.0f, &velocity);
	EXPECT_EQ(velocity, Vector(0, 0, 0));
	for (const CAI_TalkSemaphore *token : {&g_AllyTalkSemaphore, &g_OtherTalkSemaphore})
	{
		EXPECT_EQ(token->m_flAvailableTime, 0.0f);
		EXPECT_EQ(token->m_hHolder.Get(), nullptr);
	}
	EXPECT_FALSE(RagdollLowViolenceState()) << "full violence by default";
}

// ---------------------------------------------------------------------------
// Activation and restoring
// ---------------------------------------------------------------------------

TEST_F(LevelTest, ActivationActivatesAwakeEntitiesAndSilencesThinkLimitOutsideDeveloper)
{
	AddEntity("a");
	// The dormant entity sits between the other two and is passed over without ending the walk.
	AddEntity("sleeper")->AddEngineFlags(EFL_DORMANT);
	AddEntity("b");
	developer.SetIntValue(0);
	think_limit.SetIntValue(10);
	SetPrecacheAllowed(true);

	g_ServerGameDLL.ActivateLevel(nullptr, 0, 1);
	EXPECT_EQ(CLevelTestEntity::s_Calls, (std::vector<std::string>{"activate:a", "activate:b"}));
	EXPECT_EQ(think_limit.GetInt(), 0);
	EXPECT_FALSE(PrecacheAllowedNow());

	developer.SetIntValue(1);
	think_limit.SetIntValue(10);
	g_ServerGameDLL.ActivateLevel(nullptr, 0, 1);
	EXPECT_EQ(think_limit.GetInt(), 10);
	developer.SetIntValue(0);
}

TEST_F(LevelTest, ActivationWithQueuedDeletionsDropsThemWithoutReleasing)
{
	CLevelTestEntity *queued = AddEntity("queued");
	UTIL_RemoveEntity(queued);
	CSpewCapture spew;
	g_ServerGameDLL.ActivateLevel(nullptr, 0, 1);
	EXPECT_TRUE(spew.Contains("ERROR: Entity delete queue not empty on level start!\n"));
	// Still alive: dropped from the list, not released.
	EXPECT_TRUE(gEntList.IsEntityPtr(queued));
	EXPECT_EQ(gEntList.ResetDeleteList(), 0);
}

TEST_F(LevelTest, ActivationWaitsForTheEndOfTheRestore)
{
	CLevelTestEntity *a = AddEntity("a");
	CLevelTestEntity *b = AddEntity("b");
	CLevelTestEntity *sleeper = AddEntity("sleeper");
	// Being dormant, it gets neither the restore hook nor the activation, although it is on the
	// restore list.
	sleeper->AddEngineFlags(EFL_DORMANT);

	BeginRestoreEntities();
	EXPECT_TRUE(PrecacheAllowedNow());
	AddRestoredEntity(a);
	AddRestoredEntity(b);
	AddRestoredEntity(a);  // listed once
	AddRestoredEntity(sleeper);
	g_ServerGameDLL.ActivateLevel(nullptr, 0, 1);
	EXPECT_TRUE(CLevelTestEntity::s_Calls.empty());

	// The restore list is a, b, sleeper. Walking it backwards and passing the sleeper over gives
	// b, a; the activation that follows goes through the entity list forwards.
	EndRestoreEntities();
	EXPECT_FALSE(g_ServerGameDLL.IsRestoringGame());
	EXPECT_FALSE(PrecacheAllowedNow());
	// Restored last first, then the level is activated in list order.
	EXPECT_EQ(CLevelTestEntity::s_Calls,
		(std::vector<std::string>{"restore:b", "restore:a", "activate:a", "activate:b"}));

	// Without a restore running the end does nothing.
	CLevelTestEntity::s_Calls.clear();
	EndRestoreEntities();
	EXPECT_TRUE(CLevelTestEntity::s_Calls.empty());
}

TEST_F(LevelTest, ARestoreThatNoClientFinishedEndsWithItsLevel)
{
	BeginRestoreEntities();
	AddRestoredEntity(AddEntity("saved"));
	// No EndRestoreEntities came before this, so the unload itself must end the restore. Otherwise
	// the next level's activation would go on waiting.
	g_ServerGameDLL.UnloadLevel();
	EXPECT_FALSE(g_ServerGameDLL.IsRestoringGame());

	// The next level, a new game, is activated as it starts.
	AddEntity("next");
	g_ServerGameDLL.ActivateLevel(nullptr, 0, 1);
	EXPECT_EQ(CLevelTestEntity::s_Calls, std::vector<std::string>{"activate:next"});
	CLevelTestEntity::s_Calls.clear();
	// The restore is already over, so this late call must not activate the new level a second
	// time.
	EndRestoreEntities();
	EXPECT_TRUE(CLevelTestEntity::s_Calls.empty());
}

TEST_F(LevelTest, NestedBeginRestoreIsReportedAndStartsAfresh)
{
	CLevelTestEntity *a = AddEntity("a");
	BeginRestoreEntities();
	AddRestoredEntity(a);
	CSpewCapture spew;
	// The second call throws away the list that held a: at the end a is activated with its level
	// but gets no restore hook.
	BeginRestoreEntities();
	EXPECT_EQ(spew.DevText(), "BeginRestoreEntities without previous EndRestoreEntities.\n");
	EndRestoreEntities();
	EXPECT_EQ(CLevelTestEntity::s_Calls, std::vector<std::string>{"activate:a"});
}

TEST_F(LevelTest, UnloadRemovesEveryEntity)
{
	AddEntity("a");
	AddEntity("b");
	SetPrecacheAllowed(true);
	g_ServerGameDLL.UnloadLevel();
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_FALSE(PrecacheAllowedNow());
}

// Nothing of a level outlives it: its queued events (whose texts the string
// pool frees) and the string tables the engine removes with it.
TEST_F(LevelTest, UnloadDropsTheLevelsEventsAndStringTables)
{
	AddEntity("a");
	g_ServerGameDLL.CreateStringTables();
	g_EntityEventQueue.AddByName(MakePooledString("a"), MakePooledString("Open"), variant_t(), 5.0f, nullptr, nullptr, 0);
	ASSERT_EQ(g_EntityEventQueue.Count(), 1);
	g_ServerGameDLL.UnloadLevel();
	EXPECT_EQ(g_EntityEventQueue.Count(), 0);
	for (INetworkStringTable *table : {g_pStringTableEffectDispatch, g_pStringTableVguiScreen, g_pStringTableMaterials,
			 g_pStringTableInfoPanel, g_pStringTableClientSideChoreoScenes})
		EXPECT_EQ(table, nullptr);
	// Without the level's tables, the material lookups answer "none".
	EXPECT_EQ(GetMaterialIndex("debug/debugempty"), 0);
}

// ---------------------------------------------------------------------------
// String tables and the message of the day
// ---------------------------------------------------------------------------

TEST_F(LevelTest, StringTablesAreCreatedWithTheirSizes)
{
	g_ServerGameDLL.CreateStringTables();
	EXPECT_EQ(m_Engine.CreatedStringTables(),
		(std::vector<std::string>{
			"EffectDispatch", "VguiScreen", "Materials", "InfoPanel", "Scenes", "GameRulesCreation"}));
	const std::pair<const char *, int> sizes[] = {{"EffectDispatch", 1024}, {"VguiScreen", 256}, {"Materials", 1024},
		{"InfoPanel", 128}, {"Scenes", 4096}, {"GameRulesCreation", 1}};
	for (const auto &size : sizes)
		EXPECT_EQ(m_Engine.StringTable(size.first)->m_nMaxEntries, size.second) << size.first;

	// Creation puts this entry in first, so index 0 is a real material. It is also what a failed
	// lookup answers.
	EXPECT_EQ(m_Engine.StringTable("Materials")->m_Strings, std::vector<std::string>{"debug/debugempty"});
	EXPECT_EQ(GetMaterialIndex("debug/debugempty"), 0);
	EXPECT_STREQ(GetMaterialNameFromIndex(0), "debug/debugempty");
	PrecacheMaterialFile("effects/laser");
	EXPECT_EQ(GetMaterialIndex("effects/laser"), 1);

	CSpewCapture spew;
	// An unknown name answers 0 with a warning in the developer output, and null answers 0 as
	// well, so 0 alone does not tell a miss from debug/debugempty.
	EXPECT_EQ(GetMaterialIndex("effects/none"), 0);
	EXPECT_EQ(spew.DevText(), "Warning! GetMaterialIndex: couldn't find material effects/none\n ");
	EXPECT_EQ(GetMaterialIndex(nullptr), 0);
}

TEST_F(LevelTest, MessageOfTheDayUpTo2046BytesIsLoaded)
{
	g_ServerGameDLL.CreateStringTables();
	CFakeStringTable *panel = m_Engine.StringTable("InfoPanel");

	// 2046 bytes is the largest size accepted; with the terminator added, 2047 bytes go into the
	// table.
	m_Files.m_Files["motd.txt"] = std::string(2046, 'm');
	LoadMessageOfTheDay();
	ASSERT_EQ(panel->m_Strings, std::vector<std::string>{"motd"});
	EXPECT_EQ(panel->m_UserData[0], std::string(2046, 'm') + '\0');
	EXPECT_EQ(m_Files.m_Opens.back(), "motd.txt|rb|GAME");

	const std::pair<std::string, bool> refused[] = {{std::string(2047, 'm'), true}, {std::string(), true}};
	for (const auto &file : refused)
	{
		m_Files.m_Files["motd.txt"] = file.first;
		panel->m_UserData.clear();
		CSpewCapture spew;
		LoadMessageOfTheDay();
		EXPECT_EQ(spew.DevText(), "Invalid file size for motd.txt\n");
		EXPECT_TRUE(panel->m_UserData.empty());
	}
}

TEST_F(LevelTest, MotdFileMustStayInsideTheGame)
{
	// An empty name, a step up at the start, a step up hidden in the middle, a path from the root
	// with either slash, and one with a drive letter. The third still leaves the game directory:
	// cfg/../.. ends one level above it.
	const char *refused[] = {"", "../motd.txt", "cfg/../../secret.txt", "/etc/passwd", "\\motd.txt", "c:\\motd.txt"};
	for (const char *value : refused)
	{
		// Set first so that motd.txt below proves a reset to the default; if the refused value
		// were just ignored, other.txt would remain.
		motdfile.SetStringValue("other.txt");
		motdfile.SetStringValue(value);
		EXPECT_STREQ(motdfile.GetString(), "motd.txt") << value;
	}
	motdfile.SetStringValue("cfg/motd_server.txt");
	EXPECT_STREQ(motdfile.GetString(), "cfg/motd_server.txt");
	motdfile.SetStringValue("motd.txt");
}

// ---------------------------------------------------------------------------
// Chapters and titles
// ---------------------------------------------------------------------------

TEST_F(LevelTest, ChapterTitlesTakeTheFirstMatchingPrefix)
{
	// Letter case is ignored. Maps with the same stem can lie in different chapters, d1_canals_05
	// in 3 and d1_canals_10 in 4, so the prefixes reach into the number.
	const std::pair<const char *, const char *> cases[] = {
		{"d1_trainstation_05", "#ZU2_Chapter2_Title"},
		{"D1_TRAINSTATION_01", "#ZU2_Chapter1_Title"},
		{"d1_canals_10", "#ZU2_Chapter4_Title"},
		{"d1_canals_05", "#ZU2_Chapter3_Title"},
		{"d3_c17_01", "#ZU2_Chapter10_Title"},
		{"ep1_c17_02b", "#episodic_Chapter4_Title"},
		{"credits_roll", "#ZU2_Chapter15_Title"},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(ChapterTitleForMap(c.first), c.second) << c.first;
	EXPECT_EQ(ChapterTitleForMap("dm_lockdown"), nullptr);
}

TEST_F(LevelTest, LoadingAMapUnlocksItsChapter)
{
	// The steps build on each other, since the variable only goes up. Chapters are compared as
	// text, a longer one counting as higher: a plain text comparison would put "12" below "4".
	const std::pair<const char *, const char *> steps[] = {
		{"d1_canals_10", "4"},        // "1" -> "4"
		{"d1_trainstation_01", "4"},  // chapter 1 is below
		{"d3_c17_10", "12"},          // longer text: higher
		{"d1_town_02", "12"},         // "6" is shorter
		{"ep1_c17_05", "12"},         // another game's titles
		{"dm_lockdown", "12"},        // no chapter
	};
	for (const auto &step : steps)
	{
		g_ServerGameDLL.LoadLevel(step.first, "", nullptr, nullptr, false, false);
		EXPECT_STREQ(sv_unlockedchapters.GetString(), step.second) << step.first;
	}

	// With another game on the command line nothing is unlocked: the same map that gave 12 above
	// leaves 1.
	CommandLine_Tier0()->CreateCmdLine("zyrhost -game othermod");
	sv_unlockedchapters.SetStringValue("1");
	g_ServerGameDLL.LoadLevel("d3_c17_10", "", nullptr, nullptr, false, false);
	EXPECT_STREQ(sv_unlockedchapters.GetString(), "1");
}

TEST_F(LevelTest, SaveTitlesShowChapterAndPlayTime)
{
	char buffer[128];
	m_Engine.Globals().m_pszMapName = "d1_town_02";
	m_Engine.Globals().m_flCurTime = 10.5f;
	// The title fills a column of 64: its 19 characters are followed by 45 spaces.
	const std::string title = std::string("#ZU2_Chapter6_Title") + std::string(64 - 19, ' ');

	g_ServerGameDLL.GetSaveTitle(buffer, sizeof(buffer));
	EXPECT_EQ(std::string(buffer), title);

	struct Case
	{
		int minutes, seconds;
		const char *time;
	};
	// The level time of 10.5 s is added and the fraction dropped: 61 * 60 + 5 + 10.5 = 3675.5 s,
	// which is 61 minutes and 15 seconds. Minutes have three digits, so the third case, 60000.5 s
	// or 1000 minutes, stops at 999:59.
	const Case cases[] = {
		{61, 5, " 061:15"},        // 5 s + 10.5 s of level time
		{0, 3650, " 061:00"},      // 3660 s
		{999, 50, " 999:59"},      // 1000 minutes
		{5000, 1, " 999:59"},
	};
	for (const Case &c : cases)
	{
		g_ServerGameDLL.GetSaveTitleWithTime(buffer, sizeof(buffer), c.minutes, c.seconds);
		EXPECT_EQ(std::string(buffer), title + c.time) << c.minutes << ":" << c.seconds;
	}

	// A map without a chapter shows its own name, padded the same way: 11 characters and 53
	// spaces.
	m_Engine.Globals().m_pszMapName = "dm_lockdown";
	g_ServerGameDLL.GetSaveTitle(buffer, sizeof(buffer));
	EXPECT_EQ(std::string(buffer), "dm_lockdown" + std::string(64 - 11, ' '));
}

TEST_F(LevelTest, DeferredAutosaveIsSafeOnlyWhenThePlayerSurvived)
{
	CBasePlayer *player = new CBasePlayer;
	ASSERT_TRUE(gEntList.AddNetworkableEntity(player, 1).IsValid());

	struct Case
	{
		float autosaveTime;
		float deathTime;
		bool safe;
	};
	// The time now is 10. A save time of 5 is due, 15 is not, and 0 means none. A death time of 8
	// has passed, while 20 lies ahead and 0 means no death.
	const Case cases[] = {
		{5.0f, 0.0f, true},    // never died
		{5.0f, 20.0f, true},   // death ahead
		{5.0f, 8.0f, false},   // died
		{15.0f, 0.0f, false},  // not due yet: kept
		{0.0f, 0.0f, false},   // none pending
	};
	for (const Case &c : cases)
	{
		CFakeEngine engine;
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flCurTime = 10.0f;
		player->NetworkProp()->AttachEdict(engine.Edict(1));
		player->m_flDeathTime = c.deathTime;
		g_ServerGameDLL.m_fAutoSaveDangerousTime = c.autosaveTime;
		g_ServerGameDLL.CheckDeferredAutosave();
		EXPECT_EQ(engine.ServerCommands().size(), c.safe ? 1u : 0u) << c.autosaveTime << " " << c.deathTime;
		if (c.safe)
		{
			EXPECT_EQ(engine.ServerCommands()[0], "autosavedangerousissafe\n");
		}
		// A due save time is cleared whether or not the command went out, so a save after which
		// the player died is not tried again.
		EXPECT_EQ(g_ServerGameDLL.m_fAutoSaveDangerousTime, c.autosaveTime > 10.0f ? c.autosaveTime : 0.0f);
		// The edict belongs to this round's engine and goes away with it, so the player must let
		// go of it first.
		player->NetworkProp()->DetachEdict();
	}
	g_ServerGameDLL.m_fAutoSaveDangerousTime = 0.0f;
	delete player;
}

// ---------------------------------------------------------------------------
// Saved games
// ---------------------------------------------------------------------------

TEST_F(LevelTest, StringTableFieldsTravelAsTheirText)
{
	g_ServerGameDLL.CreateStringTables();
	CFakeStringTable *screens = m_Engine.StringTable("VguiScreen");
	screens->AddString("screen_a");
	screens->AddString("screen_b");

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	ASSERT_NE(buffer, nullptr);
	FieldDesc field = {};
	// Index 1 is screen_b. The number means something only in the table of the running level, so
	// the text is what goes into the save.
	uint16 saved = 1;
	SaveRestoreFieldInfo info = {&saved, nullptr, &field};
	EXPECT_FALSE(g_VguiScreenStringOps.IsEmpty(info));
	{
		CSave save(buffer);
		g_VguiScreenStringOps.Save(info, &save);
	}

	// Restored into a table that lists it elsewhere.
	screens->m_Strings = {"other", "x", "y"};
	buffer->SetPosition(0);
	uint16 restored = 0;
	SaveRestoreFieldInfo restoreInfo = {&restored, nullptr, &field};
	{
		CRestore restore(buffer);
		g_VguiScreenStringOps.Restore(restoreInfo, &restore);
	}
	// None of the three entries is screen_b, so the restore adds it behind them and the field gets
	// the new index 3 instead of the saved 1.
	EXPECT_EQ(restored, 3);
	EXPECT_EQ(screens->m_Strings[3], "screen_b");

	g_VguiScreenStringOps.MakeEmpty(restoreInfo);
	// 0xFFFF stands for no entry, as 0 is a valid index.
	EXPECT_EQ(restored, 0xFFFF);
	EXPECT_TRUE(g_VguiScreenStringOps.IsEmpty(restoreInfo));
	// Parsing from text is refused for these fields.
	EXPECT_FALSE(g_VguiScreenStringOps.Parse(restoreInfo, "screen_a"));
	FreeSaveRestoreBuffer(buffer);
}

} // namespace
