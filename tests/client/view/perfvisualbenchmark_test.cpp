// The visual benchmark driven frame by frame on a virtual clock: the whole
// run's length, commands and printed rows, an abort in the middle (which
// leaves the feature in progress as the run set it, switched off), and a
// restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/perfvisualbenchmark.h"
#include "convarscope.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "spewcapture.h"
#include "tier1/convar.h"

extern ConVar cl_mouseenable;

namespace
{
class PerfVisualBenchmarkTest : public testing::Test
{
protected:
	PerfVisualBenchmarkTest() : m_Mouse(cl_mouseenable, "1")
	{
		m_pSavedGlobals = gpGlobals;
		m_pSavedEngine = engine;
		gpGlobals = &m_Globals;
		engine = &m_Engine;
		m_Globals.m_flRealTime = 10.0f;
		m_Benchmark.InitSystem();
	}
	~PerfVisualBenchmarkTest() override
	{
		gpGlobals = m_pSavedGlobals;
		engine = m_pSavedEngine;
	}

	// Frames of 1/100 s, each rendered, until the benchmark stops or the
	// frames run out; answers the frames run.
	int RunFrames(int most)
	{
		int frames = 0;
		while (m_Benchmark.IsRunning() && frames < most)
		{
			m_Globals.m_flRealTime = 10.0f + static_cast<float>(++m_nFrame) * 0.01f;
			++m_Globals.m_nFrameCount;
			m_Benchmark.PreRender();
			++frames;
		}
		return frames;
	}
	// The printed rows, one per line.
	static std::vector<std::string> Rows(const std::string &text)
	{
		std::vector<std::string> rows;
		size_t start = 0;
		for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			rows.push_back(text.substr(start, end - start));
		return rows;
	}

	CEngineGlobals m_Globals{};
	CFakeEngineClient m_Engine;
	CVarScope m_Mouse;
	CPerfVisualBenchmark m_Benchmark;
	int m_nFrame = 0;

private:
	CEngineGlobals *m_pSavedGlobals;
	IEngineClient *m_pSavedEngine;
};

TEST_F(PerfVisualBenchmarkTest, AWholeRunTakesSeventySevenSecondsAndPrintsTwentyTwoRows)
{
	CSpewCapture capture;
	m_Benchmark.Start();
	EXPECT_EQ(cl_mouseenable.GetInt(), 0);
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"cancelselect", "host_timescale 0.0001"}));
	const int frames = RunFrames(100000);
	EXPECT_FALSE(m_Benchmark.IsRunning());
	// 22 x (1.5 s settling + 2 s measuring), at 100 frames a second.
	EXPECT_NEAR(frames, 7700, 2);
	EXPECT_EQ(cl_mouseenable.GetInt(), 1);

	// Equal rates print in list order.
	const std::vector<std::string> rows = Rows(capture.Text());
	ASSERT_EQ(rows.size(), 22u);
	EXPECT_EQ(rows[0], "100 fps - Default");
	EXPECT_EQ(rows[2], "100 fps - world geometry");
	EXPECT_EQ(rows[8], "100 fps - fillrate");
	EXPECT_EQ(rows[21], "100 fps - ropes");

	// Each feature off for its run, back after it; the baseline runs an
	// empty line.
	const std::vector<std::string> &commands = m_Engine.m_ClientCommands;
	ASSERT_EQ(commands.size(), 2u + 21u * 2u + 1u + 2u);
	EXPECT_EQ(commands[2], " \n");
	EXPECT_EQ(commands[3], "r_drawdetailprops 0\n");
	EXPECT_EQ(commands[4], "r_drawdetailprops 1\n");
	EXPECT_EQ(commands[5], "r_drawworld 0\n");
	EXPECT_EQ(commands[15], "mat_viewportscale .2\n");
	EXPECT_EQ(commands[16], "mat_viewportscale 1.0\n");
	EXPECT_EQ(commands[commands.size() - 3], "r_drawropes 1\n");
	EXPECT_EQ(commands[commands.size() - 2], "host_timescale 0");
	EXPECT_EQ(commands.back(), "toggleconsole");
}

TEST_F(PerfVisualBenchmarkTest, AnAbortLeavesTheFeatureInProgressOffAndPrintsWhatItHas)
{
	m_Benchmark.Start();
	// Past the second measurement: run 3 ("r_drawworld") is settling.
	RunFrames(750);
	ASSERT_EQ(m_Engine.m_ClientCommands.back(), "r_drawworld 0\n");
	CSpewCapture capture;
	m_Benchmark.Stop();
	EXPECT_FALSE(m_Benchmark.IsRunning());
	EXPECT_EQ(cl_mouseenable.GetInt(), 1);
	const std::vector<std::string> &commands = m_Engine.m_ClientCommands;
	ASSERT_GE(commands.size(), 3u);
	EXPECT_EQ(commands[commands.size() - 3], "r_drawworld 0\n") << "the feature stays off";
	EXPECT_EQ(commands[commands.size() - 2], "host_timescale 0");
	EXPECT_EQ(commands.back(), "toggleconsole");
	std::vector<std::string> rows = Rows(capture.Text());
	ASSERT_EQ(rows.size(), 22u);
	EXPECT_EQ(rows[0], "100 fps - Default");
	EXPECT_EQ(rows[1], "100 fps - detail props");
	EXPECT_EQ(rows[2], "0 fps - world geometry");

	// The next benchmark starts from the printed rates: what it has not
	// measured yet prints -1.
	m_Benchmark.Start();
	RunFrames(400);
	capture.Clear();
	m_Benchmark.Stop();
	rows = Rows(capture.Text());
	ASSERT_EQ(rows.size(), 22u);
	EXPECT_EQ(rows[0], "100 fps - Default");
	EXPECT_EQ(rows[1], "-1 fps - detail props");
}

TEST_F(PerfVisualBenchmarkTest, RestartingWhileRunningKeepsTheMouseSettingFromBefore)
{
	m_Benchmark.Start();
	RunFrames(500);
	m_Benchmark.Start();
	EXPECT_EQ(m_Engine.m_ClientCommands.back(), "host_timescale 0.0001");
	CSpewCapture quiet;
	RunFrames(100000);
	EXPECT_EQ(cl_mouseenable.GetInt(), 1);
}
} // namespace
