// Levels of the real server library (server.so) run by the engine host: a
// map's entities spawn and tick, the level's string tables, saved games and
// level transitions through the host, and a clean unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/iservergamedll.h"
#include "host/core/enginehost.h"
#include "host/core/savefile.h"
#include "serverhost.h"
#include "tests/support/filetext.h"

namespace
{
bool HasSymbol(const SavedSection &section, const std::string &name)
{
	for (const auto &[slot, text] : section.m_Symbols)
	{
		if (text == name)
			return true;
	}
	return false;
}

// A host running the real server library with a game started; the test maps
// of tests/fixtures/maps are found beside game/maps, and writes go to a
// temporary directory.
class ServerLevels : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrlevels", ZYR_FIXTURE_DIR);
	}
};
} // namespace

TEST_F(ServerLevels, StartingAGameRunsGameCfgThroughTheEngineCommandBuffer)
{
	m_pHost->EndGame();
	CSpewCapture spew;
	ASSERT_TRUE(m_pHost->StartGame());
	EXPECT_NE(spew.DevText().find("execing game.cfg\n"), std::string::npos) << spew.Text();
	EXPECT_EQ(m_pHost->GetConsole().GetBufferedSize(), 0) << "the server had the buffer run at once";
}

TEST_F(ServerLevels, TheBundledMapLoadsWithTheLevelTablesAndUnloadsCleanly)
{
	ASSERT_TRUE(m_pHost->StartMap("test_room"));
	EXPECT_TRUE(m_pHost->IsLevelActive());
	EXPECT_EQ(m_pHost->GetGlobals().m_eLoadType, MapLoad_NewGame);

	// The server's tables, in the order it creates them, with their sizes.
	const CNetworkStringTableContainer &tables = m_pHost->GetStringTables();
	const std::pair<const char *, int> expected[] = {
		{"EffectDispatch", 1024}, {"VguiScreen", 256}, {"Materials", 1024}, {"InfoPanel", 128}, {"Scenes", 4096}};
	ASSERT_GE(tables.GetNumTables(), 5);
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_STREQ(tables.GetTable(i)->GetTableName(), expected[i].first);
		EXPECT_EQ(tables.GetTable(i)->GetMaxStrings(), expected[i].second) << expected[i].first;
	}
	EXPECT_EQ(tables.GetTable("Materials")->FindStringIndex("debug/debugempty"), 0);
	// The message of the day, with its terminator, as the user data of "motd".
	CNetworkStringTable *infoPanel = tables.GetTable("InfoPanel");
	int length = 0;
	const char *motd = static_cast<const char *>(infoPanel->GetStringUserData(infoPanel->FindStringIndex("motd"), &length));
	const std::string file = ReadFileText(std::string(CEngineHost::GetDefaultGameDirectory()) + "/motd.txt");
	ASSERT_NE(motd, nullptr);
	EXPECT_EQ(std::string(motd, static_cast<size_t>(length)), file + '\0');

	m_pHost->RunTicks(20);
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, 20);
	EXPECT_EQ(m_pHost->GetUploadGameStats().GetUpdateConnectionCount(), 20) << "one server frame per tick";
	EXPECT_FLOAT_EQ(m_pHost->GetGlobals().m_flCurTime, 20 * m_pHost->GetGlobals().m_flIntervalPerTick);

	m_pHost->EndMap();
	EXPECT_FALSE(m_pHost->IsLevelActive());
	EXPECT_EQ(m_pHost->GetEngineServer().GetEntityCount(), 0);
	EXPECT_EQ(m_pHost->GetEngineServer().GetLiveEntityMemoryBlocks(), 0);
	EXPECT_EQ(m_pHost->GetStringTables().GetNumTables(), 0);
}

TEST_F(ServerLevels, MapEntitiesSpawnRunAndLeaveWithTheLevel)
{
	ASSERT_TRUE(m_pHost->StartMap("level_proxies"));
	std::string output = Run("report_entities\ndump_globals\n");
	EXPECT_NE(output.find("Class: event_queue_saveload_proxy (2)\n"), std::string::npos) << output;
	EXPECT_NE(output.find("g_level: level_proxies (On)\n"), std::string::npos) << output;

	{
		CSpewCapture spew;
		m_pHost->RunTicks(30);
		EXPECT_EQ(spew.Text(SPEW_WARNING), "");
	}
	output = Run("report_entities\n");
	EXPECT_NE(output.find("Class: event_queue_saveload_proxy (2)\n"), std::string::npos) << output;

	m_pHost->EndMap();
	EXPECT_EQ(m_pHost->GetEngineServer().GetLiveEntityMemoryBlocks(), 0);
	EXPECT_EQ(m_pHost->GetEngineServer().GetEntityCount(), 0);
}

TEST_F(ServerLevels, SaveAndLoadRoundTripThroughTheHost)
{
	ASSERT_TRUE(m_pHost->StartMap("level_proxies"));
	m_pHost->RunTicks(10);
	std::string output = Run("save round\n");
	EXPECT_NE(output.find("Saved the game to save/round.sav\n"), std::string::npos) << output;

	// The file holds what the server's slots wrote: the global states'
	// record, and the level's block table naming the server's seven blocks.
	const std::string bytes = ReadFileText((m_WriteDir / "save/round.sav").string());
	SavedGame game;
	std::string error;
	ASSERT_TRUE(CSaveFile::Read(bytes.data(), bytes.size(), game, error)) << error;
	EXPECT_EQ(game.m_MapName, "level_proxies");
	EXPECT_EQ(game.m_nTickCount, 10);
	EXPECT_TRUE(HasSymbol(game.m_Globals, "GLOBAL"));
	ASSERT_EQ(game.m_Levels.size(), 1u);
	EXPECT_TRUE(HasSymbol(game.m_Levels[0].m_Section, "SaveRestoreBlockHeader_t"));
	const std::vector<uint8> &data = game.m_Levels[0].m_Section.m_Data;
	const std::string text(data.begin(), data.end());
	for (const char *block : {"Entities", "Physics", "AI", "Templates", "ResponseSystem", "Commentary", "EventQueue"})
		EXPECT_NE(text.find(std::string(block) + '\0'), std::string::npos) << block;

	// Loading is a new game: the global states come back from the file (the
	// new game starts without any, and the map text is not parsed again), the
	// clock is the saved one, and the server restores the level's blocks
	// without a complaint: the saved entities are back (the event queue's
	// proxies hand their events over and remove themselves).
	m_pHost->RunTicks(5);
	output = Run("load round\n");
	EXPECT_EQ(output.find("Restore underflow"), std::string::npos) << output;
	EXPECT_EQ(output.find("damaged"), std::string::npos) << output;
	ASSERT_TRUE(m_pHost->IsLevelActive());
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, 10);
	EXPECT_EQ(m_pHost->GetGlobals().m_eLoadType, MapLoad_LoadGame);
	EXPECT_EQ(m_pHost->GetGlobals().m_pSaveData, nullptr) << "the host freed the save buffers";
	output = Run("dump_globals\nreport_entities\n");
	EXPECT_NE(output.find("g_level: level_proxies (On)\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Class: team_manager (1)\n"), std::string::npos) << output;

	// The restore lasts until a client becomes active; the host has none yet,
	// so the level stays restoring and cannot be saved meanwhile.
	EXPECT_TRUE(m_pHost->GetServerGameDLL()->IsRestoringGame());
	output = Run("save again\n");
	EXPECT_NE(output.find("save: the level is still being restored from a saved game\n"), std::string::npos) << output;

	m_pHost->EndGame();
	EXPECT_EQ(m_pHost->GetEngineServer().GetLiveEntityMemoryBlocks(), 0);
}

TEST_F(ServerLevels, ALevelTransitionKeepsTheOldLevelAndLoadsTheNewOne)
{
	ASSERT_TRUE(m_pHost->StartMap("level_proxies"));
	m_pHost->RunTicks(3);
	{
		CSpewCapture spew;
		ASSERT_TRUE(m_pHost->ChangeLevel("level_next", "mark"));
		EXPECT_EQ(spew.Text().find("Restore underflow"), std::string::npos) << spew.Text();
	}
	EXPECT_EQ(m_pHost->GetGlobals().m_eLoadType, MapLoad_Transition);
	EXPECT_STREQ(m_pHost->GetGlobals().m_pszStartSpot, "mark");
	EXPECT_EQ(m_pHost->GetGlobals().m_nTickCount, 3) << "the game's clock goes on";
	ASSERT_EQ(m_pHost->GetSavedLevels().size(), 1u);
	EXPECT_EQ(m_pHost->GetSavedLevels()[0].m_MapName, "level_proxies");

	// The new level had no saved state: its own map text was parsed. The
	// global state of the old level is still there (same game).
	const std::string output = Run("report_entities\ndump_globals\n");
	EXPECT_NE(output.find("Class: event_queue_saveload_proxy (1)\n"), std::string::npos) << output;
	EXPECT_NE(output.find("g_level: level_proxies (On)\n"), std::string::npos) << output;
	EXPECT_TRUE(m_pHost->GetServerGameDLL()->IsRestoringGame()) << "a transition also waits for a client";
}

// Events queued on one level never reach the next: whether the level
// changes by "changelevel" (with or without a landmark) or by "map", the
// queue is empty afterwards and nothing is delivered when the old events
// would have been due, even to an entity of the same name.
TEST_F(ServerLevels, EventsPendingAtALevelChangeStayWithTheOldLevel)
{
	const char *changes[] = {"changelevel level_events\n", "map level_events\n", "changelevel level_next mark\n"};
	for (const char *change : changes)
	{
		ASSERT_TRUE(m_pHost->StartMap("level_events"));
		Run("developer 2\nsv_cheats 1\nclient_connect alice\nclient_activate 1\nclient_command 1 ent_fire p1 FireUser1\n");
		m_pHost->RunTicks(2);
		std::string output = Run("dumpeventqueue\n");
		ASSERT_NE(output.find("Target: 'p2', Input: 'FireUser2'"), std::string::npos) << change << output;

		output = Run(change);
		ASSERT_TRUE(m_pHost->IsLevelActive()) << change << output;
		// The old level's event is gone (a transition queues the new level's
		// own autosave: "Save" after 1 s, "Kill" after 1.1 s).
		output = Run("dumpeventqueue\n");
		EXPECT_EQ(output.find("Target: 'p2'"), std::string::npos) << change << output;
		{
			CSpewCapture spew;
			m_pHost->RunTicks(400); // six seconds: past the old event's time
			EXPECT_EQ(spew.Text().find("FireUser"), std::string::npos) << change << spew.Text();
			EXPECT_EQ(spew.Text().find("unhandled input"), std::string::npos) << change << spew.Text();
		}
		Run("developer 0\n");
		m_pHost->EndGame();
		ASSERT_TRUE(m_pHost->StartGame());
	}
}

// A saved game keeps its pending events: loaded, they are queued again and
// delivered at their times.
TEST_F(ServerLevels, ALoadedGameDeliversItsPendingEventsAtTheirTimes)
{
	ASSERT_TRUE(m_pHost->StartMap("level_events"));
	Run("developer 2\nsv_cheats 1\nclient_connect alice\nclient_activate 1\nclient_command 1 ent_fire p1 FireUser1\n");
	m_pHost->RunTicks(1); // the input is delivered; the event is due 5 s later
	std::string output = Run("dumpeventqueue\n");
	const std::string pending = "Target: 'p2', Input: 'FireUser2'";
	ASSERT_NE(output.find(pending), std::string::npos) << output;
	const float due = m_pHost->GetGlobals().m_flCurTime + 5.0f;
	output = Run("save pending\n");
	ASSERT_NE(output.find("Saved the game to save/pending.sav\n"), std::string::npos) << output;

	m_pHost->RunTicks(10);
	output = Run("load pending\ndumpeventqueue\n");
	ASSERT_TRUE(m_pHost->IsLevelActive()) << output;
	EXPECT_NE(output.find(pending), std::string::npos) << output;

	// Not before its time; at its time it is delivered (the loaded game has
	// no entity p2 until entities are brought back, so it finds no target).
	const float interval = m_pHost->GetGlobals().m_flIntervalPerTick;
	const int ticksBefore = static_cast<int>((due - m_pHost->GetGlobals().m_flCurTime) / interval) - 2;
	ASSERT_GT(ticksBefore, 0);
	{
		CSpewCapture spew;
		m_pHost->RunTicks(ticksBefore);
		EXPECT_EQ(spew.Text().find("FireUser2"), std::string::npos) << spew.Text();
	}
	{
		CSpewCapture spew;
		m_pHost->RunTicks(30);
		EXPECT_NE(spew.Text().find("(FireUser2) -> (p2)"), std::string::npos) << spew.Text();
	}
	output = Run("dumpeventqueue\ndeveloper 0\n");
	EXPECT_EQ(output.find(pending), std::string::npos) << output;
}

namespace
{
// Every line appears in the output, each after the one before.
template <size_t N>
void ExpectInOrder(const std::string &output, const char *const (&lines)[N])
{
	size_t position = 0;
	for (const char *line : lines)
	{
		const size_t found = output.find(line, position);
		ASSERT_NE(found, std::string::npos) << line << " in:\n" << output;
		position = found;
	}
}

// The entity report lines ("Class: ..." and "Total ...") of the output, one
// report per "Total" line.
std::vector<std::string> EntityReports(const std::string &output)
{
	std::vector<std::string> reports;
	std::string current;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.rfind("Class: ", 0) == 0)
			current += line + "\n";
		else if (line.rfind("Total ", 0) == 0)
		{
			reports.push_back(current + line + "\n");
			current.clear();
		}
	}
	return reports;
}
} // namespace

TEST(ZyrHostServer, RunsTheBundledMapAndTheConsoleCommands)
{
	int status = -1;
	const std::string output = RunZyrHost("-ticks 10 +map test_room +wait 5 +report_simthinklist +quit", &status);
	EXPECT_EQ(status, 0) << output;
	const char *expected[] = {"Loaded maps/test_room.tmap", "Level test_room started", "Ran 5 ticks\n",
		"Server library shut down\n"};
	ExpectInOrder(output, expected);
}

// With -client the commands after "+map" wait for the local client's first
// tick in the game; a dedicated host runs them in the tick the level starts.
TEST(ZyrHostServer, AListenHostsCommandsAfterTheMapWaitForTheLocalClient)
{
	struct Case
	{
		const char *arguments;
		const char *ran;
	} cases[] = {
		{"-dedicated +map test_room +wait 5 +quit", "Ran 5 ticks\n"},
		{"-client +map test_room +wait 5 +quit", "Ran 6 ticks\n"},
		{"-client +wait 2 +map test_room +wait 5 +quit", "Ran 6 ticks\n"},
		// Nothing follows the map: no tick is added.
		{"-client +map test_room -ticks 4", "Ran 4 ticks\n"},
		// No level runs: the commands run at once.
		{"-client +map no_such_map +echo_after", nullptr},
	};
	for (const Case &c : cases)
	{
		int status = -1;
		const std::string output = RunZyrHost(c.arguments, &status);
		if (c.ran)
		{
			EXPECT_EQ(status, 0) << output;
			EXPECT_NE(output.find(c.ran), std::string::npos) << c.arguments << "\n" << output;
		}
		else
			EXPECT_NE(output.find("Unknown command \"echo_after\""), std::string::npos) << output;
	}
}

// A listen host (-client, the default) starts the client library after the
// server library and stops it first; a dedicated host loads none; a library
// that is no client library ends the run.
TEST(ZyrHostServer, AListenHostRunsTheClientLibraryBesideTheServer)
{
	int status = -1;
	std::string output = RunZyrHost("-client +map test_room -ticks 10", &status);
	EXPECT_EQ(status, 0) << output;
	const char *listen[] = {"Server library started (listen server", "Client library started\n",
		"Level test_room started", "Ran 10 ticks\n", "Client library shut down\n", "Server library shut down\n"};
	ExpectInOrder(output, listen);

	output = RunZyrHost("-dedicated +map test_room -ticks 2", &status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(output.find("Client library"), std::string::npos) << output;

	output = RunZyrHost("-clientlib " + ServerLibraryPath() + " +map test_room", &status);
	EXPECT_NE(status, 0) << output;
	const char *refused[] = {"is not a client library: it does not answer \"VClient013\"",
		"Server library shut down\n"};
	ExpectInOrder(output, refused);
	EXPECT_EQ(output.find("Level test_room started"), std::string::npos) << output;
}

TEST(ZyrHostServer, ALoadedGameHasTheEntitiesOfItsSave)
{
	// The bundled map's own classes are not part of the server yet: the
	// client's player is what the level holds.
	const std::string output = RunZyrHost("+map test_room +client_connect alice +client_activate 1 +wait 10 "
										  "+report_entities +save s1 +load s1 +wait 2 +report_entities +quit");
	ASSERT_NE(output.find("Saved the game to save/s1.sav\n"), std::string::npos) << output;
	const std::vector<std::string> reports = EntityReports(output);
	ASSERT_EQ(reports.size(), 2u) << output;
	EXPECT_EQ(reports[1], reports[0]);
	EXPECT_NE(reports[0].find("Class: player (1)\n"), std::string::npos) << reports[0];
}

TEST(ZyrHostServer, ALoadedGameStillWaitingForAClientHoldsOneSoundList)
{
	// Without a client the restore does not end, but the saved sound list
	// has already replaced the one the level made as it started.
	const std::string output =
		RunZyrHost("+map test_room +wait 10 +report_entities +save s1 +load s1 +wait 2 +report_entities +quit");
	ASSERT_NE(output.find("Saved the game to save/s1.sav\n"), std::string::npos) << output;
	const std::vector<std::string> reports = EntityReports(output);
	ASSERT_EQ(reports.size(), 2u) << output;
	for (const std::string &report : reports)
		EXPECT_NE(report.find("Class: soundent (1)\n"), std::string::npos) << report;
}

TEST(ZyrHostServer, ALoadedGameKeepsThePlayersNameAndTheClientsEntities)
{
	// The local client's player enters the loaded game under its name, and
	// the client's saved door and view model are restored into the entities
	// the server sends again.
	int status = -1;
	const std::string output = RunZyrHost(
		"-client +developer 1 +map test_room +wait 100 +save s1 +wait 10 +load s1 +wait 50 -ticks 3", &status);
	ASSERT_EQ(status, 0) << output;
	const size_t loading = output.find("Loading the game from save/s1.sav\n");
	ASSERT_NE(loading, std::string::npos) << output;
	EXPECT_NE(output.find("\"player<1><LOOPBACK><>\" entered the game\n", loading), std::string::npos) << output;
	EXPECT_EQ(output.find("Can't find factory"), std::string::npos) << output;
}

TEST(ZyrHostServer, RemovingAClassThatIsNotThereSaysSo)
{
	const std::string output = RunZyrHost("+map test_room +ent_remove_all nosuch +quit");
	EXPECT_NE(output.find("No nosuch found.\n"), std::string::npos) << output;
}

TEST(ZyrHostServer, TheBundledRoomsAreLinkedByTheirLandmark)
{
	const std::string output = RunZyrHost(
		"+developer 1 +map test_room +client_connect alice +client_activate 1 +wait 5 "
		"+changelevel test_room2 room_link +wait 5 +client_activate 1 +wait 5 +changelevel test_room room_link "
		"+wait 5 +report_entities +quit");
	const char *expected[] = {"Level test_room started", "Loaded maps/test_room2.tmap",
		"No level connection of test_room leads to test_room2 through room_link; no entity crosses",
		"Level test_room2 started", "Restored the saved state of test_room", "Level test_room started",
		"Class: player (1)\n"};
	ExpectInOrder(output, expected);
	EXPECT_EQ(output.find("is not in both"), std::string::npos) << output;
}

TEST_F(ServerLevels, TheDebugOverlayKeepsWhatTheServerDraws)
{
	ASSERT_TRUE(m_pHost->StartMap("level_proxies"));
	m_pHost->RunTicks(2);
	Run("voxeltree_box 0 0 0 16 16 16\n");
	std::string output = Run("debug_overlays\n");
	EXPECT_EQ(output.find("12 debug overlays\n"), 0u) << output;
	EXPECT_NE(output.find("line (0 0 0) (16 0 0) rgb 255 0 0 nodepth 10s\n"), std::string::npos) << output;
	m_pHost->RunTicks(1);
	EXPECT_EQ(Run("debug_overlays\n").find("12 debug overlays\n"), 0u) << "ten seconds long";
	Run("clear_debug_overlays\n");
	EXPECT_EQ(Run("debug_overlays\n"), "0 debug overlays\n");
	EXPECT_NE(m_pHost->GetSpatialPartition().DebugCalls().back().find("RenderObjectsInBox (0 0 0) (16 16 16) 10"),
		std::string::npos);
}

namespace
{
// The "player" lines host_showplayers printed.
std::string PlayerLines(const std::string &output)
{
	std::istringstream in(output);
	std::string line;
	std::string lines;
	while (std::getline(in, line))
	{
		if (line.rfind("player ", 0) == 0)
			lines += line + "\n";
	}
	return lines;
}

const char *const WALK_STAIRS = "+map test_movement +host_showplayers 1 +client_connect alice +client_activate 1 "
								"+exec walk_stairs +wait 300 +quit";
} // namespace

TEST(ZyrHostMovement, AliceClimbsTheEighteenUnitStepAndStopsAtTheNineteen)
{
	const std::string first = PlayerLines(RunZyrHost(std::string("+developer 1 ") + WALK_STAIRS));
	const std::string second = PlayerLines(RunZyrHost(std::string("+developer 1 ") + WALK_STAIRS));
	EXPECT_EQ(first, second) << "two runs print the same";
	EXPECT_EQ(first, ReadFileText(std::string(ZYR_FIXTURE_DIR) + "/movement/walk_stairs.txt"));
	// On the 18-unit step, against the 19-unit one at x = 128.
	EXPECT_NE(first.find("player 1 origin 111.969 0.000 18.031 health 100\n"), std::string::npos) << first;
}

TEST(ZyrHostMovement, WithoutDeveloperThePlayerStandsStillForThreeSeconds)
{
	const std::string lines = PlayerLines(RunZyrHost(std::string("+developer 0 ") + WALK_STAIRS));
	std::istringstream in(lines);
	std::string line;
	std::vector<std::string> all;
	while (std::getline(in, line))
		all.push_back(line);
	ASSERT_EQ(all.size(), 300u);
	// Commands run while the level time is below 3 s carry no movement.
	const std::string start = all[0];
	for (int i = 0; i < 190; ++i)
		EXPECT_EQ(all[static_cast<size_t>(i)], start) << i;
	EXPECT_NE(all.back(), start);
}

// A player's footsteps reach the player itself only in a one-slot game: with
// more slots, the clients that see the step play it themselves, the stepping
// player's among them.
TEST(ZyrHostMovement, FootstepsReachTheSteppingPlayerOnlyInAOneSlotGame)
{
	for (const int slots : {1, 4})
	{
		const std::string output = RunZyrHost("+maxplayers " + std::to_string(slots) +
			" +developer 1 +map test_movement +client_connect alice +client_activate 1 +exec join_team "
			"+client_usercmd 1 forward 200 count 60 +wait 60 +host_journal sound +quit");
		size_t steps = 0;
		size_t toAlice = 0;
		std::istringstream in(output);
		std::string line;
		while (std::getline(in, line))
		{
			if (line.find("wave=player/footsteps/") == std::string::npos)
				continue;
			++steps;
			if (line.find("] sound to 1:") != std::string::npos)
				++toAlice;
		}
		EXPECT_GE(steps, 2u) << slots << " slots\n" << output;
		EXPECT_EQ(toAlice, slots == 1 ? steps : 0u) << slots << " slots\n" << output;
	}
}

// The dump answers the client that asked with console texts, which the host
// prints as that client's console shows them.
TEST(ZyrHostServer, TheFlexCyclersOfTestAnimAdvanceTheirCycle)
{
	int status = -1;
	const std::string output = RunZyrHost("+map test_anim +client_connect alice +client_activate 1 +sv_cheats 1 "
										   "+exec anim_face.cfg +wait 80 +client_command 1 ent_dump cycler1 +wait 30 "
										   "+client_command 1 ent_dump cycler1 +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("\n[alice]   classname: cycler_flex\n"), std::string::npos) << output;
	std::vector<float> cycles;
	const std::string prefix = "\n[alice]   cycle: ";
	for (size_t found = output.find(prefix); found != std::string::npos; found = output.find(prefix, found + 1))
		cycles.push_back(std::stof(output.substr(found + prefix.size())));
	ASSERT_EQ(cycles.size(), 2u) << output;
	EXPECT_NE(cycles[0], cycles[1]);
}

// The host's frame checks the deferred dangerous autosave: a "SaveDangerous"
// of 2 s is written once its time has passed with the player alive, after
// the map's own autosave at 1 s; one whose time lies past the run is not.
TEST(ZyrHostServer, ADangerousAutosaveIsWrittenOnceItsTimeHasPassed)
{
	struct Case
	{
		const char *seconds;
		size_t saves;
	} cases[] = {{"2", 2}, {"60", 1}};
	for (const Case &c : cases)
	{
		int status = -1;
		const std::string output = RunZyrHost(
			std::string("-client +sv_cheats 1 +map test_logic +wait 5 +ent_fire saver SaveDangerous ") + c.seconds +
				" -ticks 400",
			&status);
		EXPECT_EQ(status, 0) << output;
		const size_t pending = output.find("Autosave: dangerous save pending\n");
		ASSERT_NE(pending, std::string::npos) << output;
		EXPECT_EQ(CountOccurrences(output, "Autosave: saved save/autosave.sav\n"), c.saves) << c.seconds << output;
		EXPECT_NE(output.find("Autosave: saved save/autosave.sav\n", pending), std::string::npos) << output;
	}
}

// "sv_massreport" puts a mass line over every physics prop.
TEST(ZyrHostServer, TheMassReportNamesTheMassOfEveryPhysicsObject)
{
	int status = -1;
	const std::string output =
		RunZyrHost("-client +sv_cheats 1 +map test_props +sv_massreport 1 +wait 10 +debug_overlays -ticks 1", &status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("\"models/props/crate.mdl: Mass: 30.00 kg / 66.00 lb (cheetah)\""), std::string::npos)
		<< output;
	EXPECT_NE(output.find("\"models/props/barrel.mdl: Mass: 60.00 kg / 132.00 lb (adult male human)\""),
		std::string::npos)
		<< output;
}
