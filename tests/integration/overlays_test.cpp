// The spectators' and developers' overlays in whole runs: ctg_spectate's
// spectator bar, and the read-outs (frame rate, position, network graph,
// prediction dump) over test_room; each listed by vgui_dump and pictured the
// same way twice. The network graph's rate labels read the host's rates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"
#include "tests/support/filetext.h"

namespace
{
struct HostRun
{
	int m_Status = -1;
	std::string m_Output;
	std::filesystem::path m_Screenshots;
};

// Two runs of the same command line in their own write directories.
void RunTwice(const char *name, const std::string &arguments, HostRun (&runs)[2], std::filesystem::path &dir)
{
	dir = TestWriteDirectory(name);
	for (int i = 0; i < 2; ++i)
	{
		const std::filesystem::path tmp = dir / std::to_string(i);
		std::filesystem::create_directories(tmp);
		runs[i].m_Output = RunZyrHost(arguments, &runs[i].m_Status, "TMPDIR='" + tmp.string() + "'");
		if (runs[i].m_Status == 0)
			runs[i].m_Screenshots = OnlyRunDirectory(tmp) / "screenshots";
	}
}

// The texts of the draw lists "vgui_drawlist" printed, each the lines after
// its "N draw records" line.
std::vector<std::string> DrawLists(const std::string &output)
{
	std::vector<std::string> lists;
	std::istringstream lines(output);
	for (std::string line; std::getline(lines, line);)
	{
		if (line.size() > 13 && line.compare(line.size() - 13, 13, " draw records") == 0)
			lists.emplace_back();
		else if (!lists.empty())
			lists.back() += line + "\n";
	}
	return lists;
}
} // namespace

// The spectator bar over the duel, then the small map overview with it.
TEST(Overlays, TheSpectatorBarAndOverviewShowTheDuelTheSameEachRun)
{
	HostRun runs[2];
	std::filesystem::path dir;
	RunTwice("zyrspectate", "-client -testfont +developer 1 +maxplayers 3 +map test_ctg +exec ctg_spectate", runs, dir);
	for (const HostRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		const size_t gui = run.m_Output.find("CSpectatorGUI \"specgui\" 0 0 640 480");
		ASSERT_NE(gui, std::string::npos) << run.m_Output;
		EXPECT_EQ(run.m_Output.substr(gui, run.m_Output.find('\n', gui) - gui).find("hidden"), std::string::npos);
		EXPECT_NE(run.m_Output.find("CSpectatorMenu \"specmenu\""), std::string::npos) << run.m_Output;
		EXPECT_NE(run.m_Output.find("Wrote screenshots/spec_bar.png (640x480)\n"), std::string::npos);
		EXPECT_NE(run.m_Output.find("Wrote screenshots/spec_overview.png (640x480)\n"), std::string::npos);
	}
	for (const char *picture : {"spec_bar.png", "spec_overview.png"})
	{
		const std::string first = ReadFileText(runs[0].m_Screenshots / picture);
		ASSERT_GT(first.size(), 8u) << picture;
		EXPECT_TRUE(first == ReadFileText(runs[1].m_Screenshots / picture)) << picture << ": two runs differ";
	}
	// The overview is drawn over the bar's picture.
	EXPECT_NE(ReadFileText(runs[0].m_Screenshots / "spec_bar.png"), ReadFileText(runs[0].m_Screenshots / "spec_overview.png"));
	std::filesystem::remove_all(dir);
}

TEST(Overlays, TheReadOutsAreListedShownAndPicturedTheSameEachRun)
{
	HostRun runs[2];
	std::filesystem::path dir;
	RunTwice("zyrreadouts",
		"-client -testfont +developer 1 +sv_cheats 1 +maxplayers 1 +map test_room +cl_showfps 1 +cl_showpos 1"
		" +cl_pdump 1 +net_graph 1 +ent_text player +wait 70 +vgui_dump +screenshot readouts",
		runs, dir);
	for (const HostRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		// "ent_text" needs a player to issue it: given on a listen host's
		// command line it is the local client's, and shows the player's text.
		for (const char *line : {"CFPSPanel \"CFPSPanel\"", "CNetGraphPanel \"CNetGraphPanel\"",
				 "CDebugOverlay \"CDebugOverlay\"", "CPDumpPanel \"HudPredictionDump\""})
		{
			const size_t at = run.m_Output.find(line);
			ASSERT_NE(at, std::string::npos) << line << "\n" << run.m_Output;
			const std::string rest = run.m_Output.substr(at, run.m_Output.find('\n', at) - at);
			EXPECT_EQ(rest.find("hidden"), std::string::npos) << rest;
		}
		EXPECT_NE(run.m_Output.find("Wrote screenshots/readouts.png (640x480)\n"), std::string::npos);
	}
	const std::string first = ReadFileText(runs[0].m_Screenshots / "readouts.png");
	ASSERT_GT(first.size(), 8u);
	EXPECT_TRUE(first == ReadFileText(runs[1].m_Screenshots / "readouts.png")) << "two runs differ";
	std::filesystem::remove_all(dir);
}

// The frame-rate meters read the rate the host's frames run at (a frame a
// tick): "cl_showfps 1" alone shows the meter, and after 300 frames the
// network graph's smoothed rate is the host's, at the default tick rate and
// at another.
TEST(Overlays, TheFrameRateMetersReadTheRateTheHostRunsAt)
{
	const struct
	{
		const char *m_pTickRate;
		const char *m_pMeter;
		const char *m_pGraph;
	} cases[] = {
		{"", " 66 fps on test_room", "fps:  66   ping: 0 ms"},
		{"-tickrate 100 ", "100 fps on test_room", "fps: 100   ping: 0 ms"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.m_pTickRate);
		int status = -1;
		const std::string output = RunZyrHost(std::string("-client -testfont ") + c.m_pTickRate +
												  "+developer 1 +sv_cheats 1 +maxplayers 1 +map test_room +cl_showfps 1"
												  " +wait 40 +vgui_drawlist +cl_showfps 0 +net_graph 3 +wait 300"
												  " +vgui_drawlist -ticks 1",
			&status);
		ASSERT_EQ(status, 0) << output;
		const std::vector<std::string> lists = DrawLists(output);
		ASSERT_EQ(lists.size(), 2u) << output;
		const std::string meter = DrawnCharacters(lists[0]);
		const std::string graph = DrawnCharacters(lists[1]);
		EXPECT_NE(meter.find(c.m_pMeter), std::string::npos) << meter;
		EXPECT_EQ(meter.find("fps: "), std::string::npos) << meter;
		EXPECT_NE(graph.find(c.m_pGraph), std::string::npos) << graph;
		EXPECT_EQ(graph.find(" fps on "), std::string::npos) << graph;
	}
}

// The network graph's two rate labels read the host's "cl_cmdrate" and
// "cl_updaterate" ("%i/s", drawn in that order just before the text block's
// "fps:"): their defaults, then the values the console set.
TEST(Overlays, TheNetGraphRateLabelsReadTheHostsRateVariables)
{
	int status = -1;
	const std::string output =
		RunZyrHost("-client -testfont +maxplayers 1 +map test_room +net_graph 1 +wait 40 +vgui_drawlist"
				   " +cl_updaterate 25 +cl_cmdrate 40.9 +wait 2 +vgui_drawlist -ticks 1",
			&status);
	ASSERT_EQ(status, 0) << output;
	const std::vector<std::string> lists = DrawLists(output);
	ASSERT_EQ(lists.size(), 2u) << output;
	EXPECT_NE(DrawnCharacters(lists[0]).find("30/s20/sfps:"), std::string::npos) << DrawnCharacters(lists[0]);
	EXPECT_NE(DrawnCharacters(lists[1]).find("40/s25/sfps:"), std::string::npos) << DrawnCharacters(lists[1]);
}
