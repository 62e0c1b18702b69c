// The frame-rate and position read-out: the colour thresholds, the first
// paint, the smoothing restart and where the position lines start.
#include "client/menus/fpspanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/menus/panelsystem.h"
#include "fakeengineclient.h"
#include "panels/paneltesthost.h"
#include "testglobals.h"
#include "tier1/convar.h"

namespace
{
// Checks the frame-rate and position read-out by drawing it at chosen real times and reading back
// the characters that reach the surface. The fixture puts a fake engine in the global pointer,
// clears the read-out's shared state and creates the panel, then undoes this in reverse. A test
// sets the console variables and calls Frame, whose result is one entry per drawn line. The colour
// thresholds need no panel and are tested without the fixture.
class FPSPanelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		const char *scheme = R"("Scheme" { "Fonts" { "DefaultFixedOutline" { "1" { "tall" "10" } } } })";
		ASSERT_NE(System().Services().LoadScheme("Default", scheme), 0u);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Engine.m_LevelName = "test_room";
		m_Globals->m_flAbsoluteFrameTime = 0.02f;
		// The reset is a static call made before the panel exists, so rates smoothed in an earlier
		// test cannot leak into this one.
		CFPSPanel::ResetReadout();
		g_pFPSPanel->Create(Root()->GetEnginePanel());
	}
	void TearDown() override
	{
		g_pFPSPanel->Destroy();
		// Console variables outlive the fixture, so both go back to 0 for the next test.
		Var("cl_showfps")->SetStringValue("0");
		Var("cl_showpos")->SetStringValue("0");
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	static ConVar *Var(const char *name) { return static_cast<ConVar *>(ConVar_FindCommandBase(name)); }
	// A frame at that real time; the lines drawn (their text without spaces,
	// and their top).
	std::vector<std::pair<std::string, int>> Frame(float realTime)
	{
		m_Globals->m_flRealTime = realTime;
		RunFrame();
		std::vector<std::pair<std::string, int>> lines;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind != CHostVGuiSurface::RECORD_CHAR || rec.m_Character == ' ')
				continue;
			// A change of top starts a new line, so this relies on the characters of one line
			// being drawn one after another.
			if (lines.empty() || lines.back().second != rec.m_FullY0)
				lines.emplace_back(std::string(), rec.m_FullY0);
			lines.back().first += static_cast<char>(rec.m_Character);
		}
		return lines;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 1.0f, 0, 2};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
};
} // namespace

TEST(FPSPanelColour, ThresholdsFollowTheHardwareSupportLevel)
{
	struct Case
	{
		int rate, level;
		Color colour;
	};
	const Color green(0, 255, 0, 255), yellow(255, 255, 0, 255), red(255, 0, 0, 255);
	// The rates sit on the edges of each band: at level 79, 15 is still yellow and 14 is red,
	// while level 80 moves those edges to 25 and 24.
	const Case cases[] = {
		{20, 79, green}, {15, 79, yellow}, {14, 79, red},
		{30, 80, green}, {25, 80, yellow}, {24, 80, red},
		{59, 90, yellow}, {60, 90, green}, {49, 95, red},
	};
	for (const Case &c : cases)
		EXPECT_EQ(CFPSPanel::RateColour(c.rate, c.level), c.colour) << c.rate << " at " << c.level;
}

// The readout is refreshed by a tick every quarter of a second.
TEST_F(FPSPanelTest, TheReadoutTicksEvery250Milliseconds)
{
	ASSERT_NE(g_pFPSPanel->OverlayPanel(), nullptr);
	EXPECT_EQ(System().TickSignalIntervalOf(g_pFPSPanel->OverlayPanel()->GetEnginePanel()), 250);
}

TEST_F(FPSPanelTest, FirstPaintDrawsNoRateAndSmoothingRestartsWithTheMode)
{
	Var("cl_showfps")->SetStringValue("2");
	EXPECT_TRUE(Frame(1.0f).empty()) << "the first paint has no previous frame";
	EXPECT_TRUE(Frame(1.0f).empty()) << "no time passed: no rate";
	// 0.125 s since the last frame gives 1 / 0.125 = 8. The times are exact binary fractions, so
	// no rounding disturbs the whole rates.
	std::vector<std::pair<std::string, int>> lines = Frame(1.125f);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].first, "8fps(8,8)ontest_room");
	EXPECT_EQ(lines[0].second, 2);
	lines = Frame(1.1875f);
	ASSERT_EQ(lines.size(), 1u);
	// 0.0625 s gives 16, and the smoothed 8.8 is shown as 8. The brackets hold the lowest and
	// highest rate so far.
	EXPECT_EQ(lines[0].first, "8fps(8,16)ontest_room") << "0.9 * 8 + 0.1 * 16";
	Var("cl_showfps")->SetStringValue("1");
	EXPECT_EQ(Frame(1.25f).at(0).first, "16fpsontest_room");
	Var("cl_showfps")->SetStringValue("2");
	EXPECT_EQ(Frame(1.5f).at(0).first, "4fps(4,4)ontest_room") << "smoothing starts again";
}

TEST_F(FPSPanelTest, PositionLinesStartAtTwoAloneAndBelowTheRate)
{
	Var("cl_showpos")->SetStringValue("1");
	Frame(1.0f); // the think shows it
	std::vector<std::pair<std::string, int>> lines = Frame(1.0f);
	// The message is built on failure, when the list may be empty, so it checks before reading the
	// first line.
	ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines[0].first + " " + lines.back().first);
	EXPECT_EQ(lines[0].first.substr(0, 4), "pos:");
	EXPECT_EQ(lines[0].second, 2);
	EXPECT_EQ(lines[1].second, 14); // font 10 + 2
	EXPECT_EQ(lines[2].first, "vel:0.00") << "the panel holds every line";
	Var("cl_showfps")->SetStringValue("1");
	Frame(1.125f);
	lines = Frame(1.25f);
	ASSERT_EQ(lines.size(), 4u);
	// Here 14 is the first position line, 10 + 4; without the rate it was the second, 2 + 12.
	EXPECT_EQ(lines[1].second, 14) << "below a rate line the position starts at h + 4";
}
