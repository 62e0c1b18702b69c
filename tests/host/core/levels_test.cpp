// The host's level loop with the fake server library: starting, ticking and
// changing levels, the string tables of a level, saved games through the
// server's save slots, level transitions, and zyrhost's frames with "wait"
// and "quit".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "game/iservergamedll.h"
#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"
#include "worldtest.h"

namespace
{
std::string MapWithLandmark(const char *origin)
{
	return std::string("tmap 1\nentities\n{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_landmark\"\n"
					   "\"targetname\" \"mark\"\n\"origin\" \"") +
		   origin + "\"\n}\nend_entities\nbox -64 -64 -16 64 64 0\n";
}

// A host with the fake server started and a game running, over a game
// directory with the maps "a" (landmark "mark" at 10 0 0), "b" (the landmark
// at 110 20 0) and "plain" (no landmark); writes go into the same temporary
// directory.
class HostLevels : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/maps/a.tmap", MapWithLandmark("10 0 0")));
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/maps/b.tmap", MapWithLandmark("110 20 0")));
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/maps/plain.tmap", "tmap 1\nbox 0 0 0 1 1 1\n"));
		// Surface properties the first map load reads (tests may replace them first).
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/surfaceproperties_manifest.txt",
			"\"surfaceprops_manifest\"\n{\n\"file\" \"scripts/props.txt\"\n}\n"));
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/props.txt", "\"default\" { \"friction\" \"0.8\" }\n"));
		m_pHost = std::make_unique<CEngineHost>((m_Dir / "game").c_str());
		ASSERT_TRUE(m_pHost->GetFileSystem().SetWriteDirectory((m_Dir / "write").c_str()));
		ASSERT_TRUE(m_pHost->LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
		ASSERT_TRUE(m_pHost->InitServerLibrary());
		ASSERT_TRUE(m_pHost->StartGame());
		m_Spew.Clear();
	}
	void TearDown() override { m_pHost.reset(); }

	void Run(const char *commands)
	{
		m_pHost->GetConsole().AddText(commands);
		m_pHost->GetConsole().Execute();
	}

	// The fake's lines since the last call.
	std::vector<std::string> Fake()
	{
		std::vector<std::string> lines;
		for (const CSpewCapture::Entry &entry : m_Spew.Entries())
		{
			if (entry.text.rfind("fakeserver: ", 0) == 0)
				lines.push_back(entry.text.substr(12, entry.text.size() - 13));
		}
		m_Spew.Clear();
		return lines;
	}

	CSpewCapture m_Spew;
	CTempDir m_Dir;
	std::unique_ptr<CEngineHost> m_pHost;
};
} // namespace

TEST_F(HostLevels, MapStartsALevelAndTicksRunFrameThenBeforeClientUpdate)
{
	Run("map a\n");
	EXPECT_TRUE(m_pHost->IsLevelActive());
	EXPECT_STREQ(m_pHost->GetGlobals().m_pszMapName, "a");
	EXPECT_EQ(Fake(), (std::vector<std::string>{
						   "CreateStringTables 0",
						   "LoadLevel a old=[] landmark=[] loadGame=0 background=0 type=0 tick=0",
						   "ActivateLevel 0 1",
					   }));
	// The level's string table, made while the server was allowed to.
	INetworkStringTable *table = m_pHost->GetStringTables().FindTable("FakeTable");
	ASSERT_NE(table, nullptr);
	int length = 0;
	EXPECT_STREQ(static_cast<const char *>(table->GetStringUserData(table->FindStringIndex("motd"), &length)), "hello");
	EXPECT_FALSE(m_pHost->GetStringTables().IsCreationAllowed());

	m_pHost->RunTicks(5);
	const CEngineGlobals &globals = m_pHost->GetGlobals();
	EXPECT_EQ(globals.m_nTickCount, 5);
	EXPECT_FLOAT_EQ(globals.m_flCurTime, 5 * 0.015f);
	EXPECT_FLOAT_EQ(globals.m_flFrameTime, 0.015f);
	EXPECT_EQ(globals.m_nSimTicksThisFrame, 1);

	// A new map is a new game: the level unloads, the game restarts, the
	// clock starts again and the old level's tables are gone.
	Run("map b\n");
	EXPECT_EQ(Fake(), (std::vector<std::string>{
						   "UnloadLevel frames=5 updates=5",
						   "EndGame",
						   "StartGame",
						   "CreateStringTables 0",
						   "LoadLevel b old=[] landmark=[] loadGame=0 background=0 type=0 tick=0",
						   "ActivateLevel 0 1",
					   }));
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, 0);
	// The fake server's one table and the engine's "ClassBaselines".
	EXPECT_EQ(m_pHost->GetStringTables().GetNumTables(), 2);
	EXPECT_NE(m_pHost->GetStringTables().GetTable("ClassBaselines"), nullptr);

	// changelevel without a landmark goes on in the same game and clock.
	m_pHost->RunTicks(2);
	Run("changelevel plain\n");
	EXPECT_EQ(Fake(), (std::vector<std::string>{
						   "UnloadLevel frames=2 updates=2",
						   "CreateStringTables 0",
						   "LoadLevel plain old=[] landmark=[] loadGame=0 background=0 type=0 tick=2",
						   "ActivateLevel 0 1",
					   }));

	// A background map is a new game too.
	Run("map_background a\n");
	EXPECT_EQ(Fake(), (std::vector<std::string>{
						   "UnloadLevel frames=0 updates=0",
						   "EndGame",
						   "StartGame",
						   "CreateStringTables 0",
						   "LoadLevel a old=[] landmark=[] loadGame=0 background=1 type=3 tick=0",
						   "ActivateLevel 0 1",
					   }));

	m_pHost->EndGame();
	EXPECT_FALSE(m_pHost->IsLevelActive());
	EXPECT_EQ(Fake(), (std::vector<std::string>{"UnloadLevel frames=0 updates=0", "EndGame"}));
	EXPECT_EQ(m_pHost->GetStringTables().GetNumTables(), 0);
}

TEST_F(HostLevels, LevelCommandsRefuseBadNamesAndMissingMapsAndKeepTheLevel)
{
	Run("map a\n");
	Fake();
	Run("map ../a\nmap nosuch\nchangelevel nosuch\nchangelevel b this_landmark_name_is_far_too_long_x\n"
		"save ../../etc/passwd\nsave a/b\nload nosuch\nload ..\nmap\nsave\n");
	EXPECT_EQ(m_Spew.Text(SPEW_WARNING), "map: there is no map \"../a\"\n"
										 "map: there is no map \"nosuch\"\n"
										 "changelevel: there is no map \"nosuch\"\n"
										 "changelevel: a landmark name has at most 31 characters\n"
										 "save: \"../../etc/passwd\" is not a save name (letters, digits, '_', '-', '.'; at most 63)\n"
										 "save: \"a/b\" is not a save name (letters, digits, '_', '-', '.'; at most 63)\n"
										 "load: there is no saved game save/nosuch.sav\n"
										 "load: \"..\" is not a save name\n");
	EXPECT_NE(m_Spew.Text().find("Usage: map <name>\n"), std::string::npos);
	EXPECT_NE(m_Spew.Text().find("Usage: save <name>\n"), std::string::npos);
	EXPECT_TRUE(Fake().empty()) << "the level was not touched";
	EXPECT_TRUE(m_pHost->IsLevelActive());
	EXPECT_FALSE(FileExists(m_Dir / "etc/passwd.sav"));
}

TEST_F(HostLevels, DevshotsNextmapFollowsTheMapCycleAndQuitsAfterItsLast)
{
	ASSERT_TRUE(WriteTextFile(m_Dir / "game/mapcycle.txt", "// the cycle\n  a\r\n\nb  // second\nplain\n"));
	Run("map a\n");
	Fake();
	Run("devshots_nextmap\n");
	EXPECT_STREQ(m_pHost->GetGlobals().m_pszMapName, "b");
	Run("devshots_nextmap\n");
	EXPECT_STREQ(m_pHost->GetGlobals().m_pszMapName, "plain");
	EXPECT_FALSE(m_pHost->GetConsole().IsQuitRequested());
	m_Spew.Clear();
	Run("devshots_nextmap\n");
	EXPECT_STREQ(m_pHost->GetGlobals().m_pszMapName, "plain") << "the last map stays";
	EXPECT_TRUE(m_pHost->GetConsole().IsQuitRequested());
	EXPECT_NE(m_Spew.Text().find("devshots_nextmap: no map after plain, quitting\n"), std::string::npos);
	m_pHost->GetConsole().ClearQuitRequest();

	m_Spew.Clear();
	Run("cd play   3\n");
	EXPECT_EQ(m_Spew.Text(), "cd: this host has no CD audio\n");
}

TEST_F(HostLevels, SaveAndLoadRoundTripThroughTheServerSlots)
{
	Run("map a\nfake_global 7\n");
	m_pHost->RunTicks(5);
	Fake();
	Run("save slot1\n");
	EXPECT_NE(m_Spew.Text().find("Saved the game to save/slot1.sav\n"), std::string::npos);
	EXPECT_EQ(Fake(), std::vector<std::string>{"PrepareSave a"});
	EXPECT_TRUE(FileExists(m_Dir / "write/save/slot1.sav"));

	// Play on, then load: a new game whose clock, global state and level
	// come from the file. The block headers are read first, with the bodies
	// right behind them; the bodies are then read from position 0.
	m_pHost->RunTicks(3);
	Run("fake_global 9\nload slot1\n");
	EXPECT_EQ(Fake(), (std::vector<std::string>{
						   "UnloadLevel frames=8 updates=8",
						   "EndGame",
						   "StartGame",
						   "ReadGlobalState 7",
						   "CreateStringTables 0",
						   "LoadLevel a old=[] landmark=[] loadGame=1 background=0 type=1 tick=5",
						   "ReadBlockHeaders at 0 ok map=a",
						   "RestoreBlocks at 0 frames=5 createPlayers=1",
						   "LoadGameState 1",
						   "ActivateLevel 0 1",
					   }));
	EXPECT_EQ(GetCVarIF()->FindVar("fake_global")->GetInt(), 7);
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, 5);
	EXPECT_EQ(m_pHost->GetGlobals().m_pSaveData, nullptr) << "the engine freed its buffers";
	m_pHost->RunTicks(1);
	Run("save slot2\nload slot2\n");
	const std::vector<std::string> again = Fake();
	EXPECT_NE(std::find(again.begin(), again.end(), "RestoreBlocks at 0 frames=6 createPlayers=1"), again.end());
}

// A dangerous autosave is the game as it was when asked for, written only
// once it is called safe; a new game drops one still pending.
TEST_F(HostLevels, AutosavesWriteAtOnceOrOnceADangerousOneIsSafe)
{
	// What the host printed since the last call, the fake's lines left out.
	auto printed = [this] {
		std::string text;
		for (const CSpewCapture::Entry &entry : m_Spew.Entries())
		{
			if (entry.text.rfind("fakeserver: ", 0) != 0)
				text += entry.text;
		}
		m_Spew.Clear();
		return text;
	};
	Run("autosave\n");
	EXPECT_EQ(m_Spew.Text(SPEW_WARNING), "autosave: no level is running\n");
	EXPECT_FALSE(FileExists(m_Dir / "write/save/autosave.sav"));
	Run("map a\n");
	m_pHost->RunTicks(2);
	printed();
	Run("autosave\n");
	EXPECT_EQ(printed(), "Autosave: saved save/autosave.sav\n");
	ASSERT_TRUE(FileExists(m_Dir / "write/save/autosave.sav"));
	ASSERT_TRUE(std::filesystem::remove(m_Dir / "write/save/autosave.sav"));

	m_pHost->RunTicks(2);
	printed();
	Run("autosavedangerous\n");
	EXPECT_EQ(printed(), "Autosave: dangerous save pending\n");
	EXPECT_FALSE(FileExists(m_Dir / "write/save/autosave.sav"));
	m_pHost->RunTicks(3);
	printed();
	Run("autosavedangerousissafe\nautosavedangerousissafe\n");
	EXPECT_EQ(printed(), "Autosave: saved save/autosave.sav\nAutosave: no dangerous save pending\n");
	Run("load autosave\n");
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, 4) << "the tick the dangerous save was taken at";

	Run("autosavedangerous\nmap b\n");
	printed();
	Run("autosavedangerousissafe\n");
	EXPECT_EQ(printed(), "Autosave: no dangerous save pending\n");
}

TEST_F(HostLevels, ABrokenSaveFileIsRefusedAndTheLevelGoesOn)
{
	ASSERT_TRUE(WriteTextFile(m_Dir / "write/save/bad.sav", std::string("ZSAV\x01\x00\x00\x00garbage", 15)));
	Run("map a\nsave good\n");
	Fake();
	Run("load bad\n");
	EXPECT_EQ(m_Spew.Text(SPEW_WARNING), "load: save/bad.sav: the file ends inside the map name\n");
	EXPECT_TRUE(Fake().empty());
	EXPECT_TRUE(m_pHost->IsLevelActive());
	EXPECT_STREQ(m_pHost->GetMapName(), "a");
}

TEST_F(HostLevels, ATransitionKeepsTheOldLevelAndBringsItsEntitiesAcrossTheLandmark)
{
	Run("map a\nfake_connection \"b mark\"\n");
	m_pHost->RunTicks(4);
	Fake();
	Run("changelevel b mark\n");
	// The old level's state is taken before it unloads; the new level finds
	// no state of its own, then the old level's entities are offered with the
	// level mask of the connection to b and the landmark offset
	// (110 20 0) - (10 0 0).
	EXPECT_EQ(Fake(), (std::vector<std::string>{
						   "PrepareSave a",
						   "UnloadLevel frames=4 updates=4",
						   "CreateStringTables 0",
						   "LoadLevel b old=[a] landmark=[mark] loadGame=1 background=0 type=2 tick=4",
						   "LoadGameState 0",
						   "ReadBlockHeaders at 0 ok map=a",
						   "BuildTransitionEntityList mask=1 at 0 frames=4 landmark=1 (100 20 0)",
						   "ActivateLevel 0 1",
					   }));
	EXPECT_STREQ(m_pHost->GetGlobals().m_pszStartSpot, "mark");
	ASSERT_EQ(m_pHost->GetSavedLevels().size(), 1u);
	EXPECT_EQ(m_pHost->GetSavedLevels()[0].m_MapName, "a");

	// Going back restores a's own state as well.
	m_pHost->RunTicks(2);
	Run("fake_connection \"a mark\"\nchangelevel a mark\n");
	const std::vector<std::string> back = Fake();
	EXPECT_NE(std::find(back.begin(), back.end(), "RestoreBlocks at 0 frames=4 createPlayers=1"), back.end());
	EXPECT_NE(std::find(back.begin(), back.end(), "LoadGameState 1"), back.end());
	EXPECT_NE(std::find(back.begin(), back.end(), "BuildTransitionEntityList mask=1 at 0 frames=2 landmark=1 (-100 -20 0)"),
		back.end());
	EXPECT_EQ(m_pHost->GetSavedLevels().size(), 2u);

	// Without a connection to the new map nothing is offered, and a map
	// without the landmark is reported.
	Run("fake_connection \"\"\nchangelevel b mark\n");
	for (const std::string &line : Fake())
		EXPECT_EQ(line.rfind("BuildTransitionEntityList", 0), std::string::npos) << line;
	Run("changelevel plain mark\n");
	EXPECT_NE(m_Spew.Text(SPEW_WARNING).find("changelevel: landmark mark is not in both b and plain; no entity crosses\n"),
		std::string::npos);

	// A one-way transition drops the kept levels once the new level runs.
	EXPECT_EQ(m_pHost->GetSavedLevels().size(), 2u) << "a and b; plain runs";
	Run("fake_oneway 1\nchangelevel a mark\n");
	EXPECT_TRUE(m_pHost->IsLevelActive());
	EXPECT_TRUE(m_pHost->GetSavedLevels().empty());
}

TEST_F(HostLevels, LevelCommandsTheServerRunsWhileALevelStartsAreRefused)
{
	Run("fake_loadcommand \"map b; save s; changelevel b; load s\"\nmap a\n");
	EXPECT_EQ(m_Spew.Text(SPEW_WARNING), "map: refused while a level is being started or saved\n"
										 "save: refused while a level is being started or saved\n"
										 "changelevel: refused while a level is being started or saved\n"
										 "load: refused while a level is being started or saved\n");
	EXPECT_TRUE(m_pHost->IsLevelActive());
	EXPECT_STREQ(m_pHost->GetMapName(), "a");
}

TEST_F(HostLevels, ServerCommandsGoThroughTheConsole)
{
	IEngineServer &engine = m_pHost->GetEngineServer();
	engine.ServerCommand("fake_value 5");
	engine.ServerCommand("fake_args one\n");
	EXPECT_EQ(GetCVarIF()->FindVar("fake_value")->GetString(), std::string("default")) << "only buffered so far";
	engine.ServerExecute();
	EXPECT_EQ(GetCVarIF()->FindVar("fake_value")->GetString(), std::string("5")) << "a line end was added";
	EXPECT_EQ(Fake(), std::vector<std::string>{"argc=2 [fake_args] [one] args=[one]"});

	EXPECT_STREQ(engine.GetMapEntitiesString(), "");
	Run("map a\n");
	EXPECT_STREQ(engine.GetMapEntitiesString(), m_pHost->GetMapEntityText());
	EXPECT_NE(std::string(engine.GetMapEntitiesString()).find("info_landmark"), std::string::npos);
	EXPECT_FALSE(engine.IsInEditMode());
}

TEST(HostEdicts, AllowImmediateEdictReuseHandsOutFreedSlotsAtOnce)
{
	CEngineHost host;
	IEngineServer &engine = host.GetEngineServer();
	ServerEdict *first = engine.CreateEdict(-1);
	ServerEdict *second = engine.CreateEdict(-1);
	ASSERT_NE(first, nullptr);
	engine.RemoveEdict(first);
	EXPECT_NE(engine.CreateEdict(-1), first) << "a freed slot waits for the reuse delay";
	engine.AllowImmediateEdictReuse();
	EXPECT_EQ(engine.CreateEdict(-1), first);
	EXPECT_NE(second, first);
}

TEST(ZyrHostFrames, WaitLetsTicksPassAndQuitEndsTheRun)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "game/maps/a.tmap", MapWithLandmark("0 0 0")));
	// The client library reads the surface properties its manifest lists.
	ASSERT_TRUE(WriteTextFile(dir / "game/scripts/surfaceproperties_manifest.txt",
		"\"surfaceprops_manifest\" { \"file\" \"scripts/surfaceproperties.txt\" }"));
	ASSERT_TRUE(WriteTextFile(dir / "game/scripts/surfaceproperties.txt", "\"default\" { }"));
	std::string output;
	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-game", dir / "game", "-serverlib", ZYR_FAKE_SERVER_LIBRARY, "-ticks", "3",
						  "+map", "a", "+wait", "4", "+fake_args", "after", "+changelevel", "a"},
				  output),
		0)
		<< output;
	const char *expected[] = {
		"fakeserver: ActivateLevel 0 1\n",
		"fakeserver: argc=2 [fake_args] [after] args=[after]\n",
		"fakeserver: UnloadLevel frames=4 updates=4\n",
		"Ran 7 ticks\n",
		"fakeserver: UnloadLevel frames=3 updates=3\n",
		"fakeserver: EndGame\n",
	};
	size_t position = 0;
	for (const char *line : expected)
	{
		const size_t found = output.find(line, position);
		ASSERT_NE(found, std::string::npos) << line << "in:\n" << output;
		position = found;
	}

	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-game", dir / "game", "-serverlib", ZYR_FAKE_SERVER_LIBRARY, "-ticks", "50",
						  "+map", "a", "+wait", "2", "+quit", "+fake_args", "never"},
				  output),
		0)
		<< output;
	EXPECT_NE(output.find("fakeserver: UnloadLevel frames=2 updates=2\n"), std::string::npos) << output;
	EXPECT_EQ(output.find("never"), std::string::npos) << output;
	EXPECT_NE(output.find("Ran 2 ticks\n"), std::string::npos) << output;
}

TEST_F(HostLevels, TracesReportTheSurfacePropertyTablesNumbers)
{
	// The map names "metal" first; the table holds it third.
	ASSERT_TRUE(WriteTextFile(m_Dir / "game/scripts/props.txt",
		"\"default\" { \"friction\" \"0.8\" }\n\"wood\" { \"friction\" \"0.6\" }\n\"metal\" { \"friction\" \"0.4\" }\n"));
	ASSERT_TRUE(WriteTextFile(m_Dir / "game/maps/surf.tmap",
		"tmap 1\nbox -64 -64 -16 64 64 0 props metal\nbox -64 -64 100 64 64 116 props unknown\n"));
	Run("map surf\n");
	ASSERT_TRUE(m_pHost->IsLevelActive());
	const int metal = m_pHost->GetSurfaceProps().GetSurfaceIndex("metal");
	ASSERT_EQ(metal, 2);

	const struct
	{
		float endZ;
		int expected;
	} cases[] = {{-50.0f, metal}, {150.0f, 0}};
	for (const auto &c : cases)
	{
		CTraceRay ray = LineRay(Vector(0.0f, 0.0f, 50.0f), Vector(0.0f, 0.0f, c.endZ));
		CTraceResult trace;
		m_pHost->GetEngineTrace().TraceRay(ray, 0xFFFFFFFF, nullptr, &trace);
		ASSERT_LT(trace.m_flFraction, 1.0f);
		EXPECT_EQ(trace.m_Surface.m_nSurfaceProps, c.expected) << c.endZ;
	}
}
