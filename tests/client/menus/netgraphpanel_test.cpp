// The network graph: detail levels, placement, the stacked columns and their
// stop below row 2, latency codes, the scale reset and the text block.
#include "client/menus/netgraphpanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/input/keybutton.h"
#include "client/menus/panelsystem.h"
#include "fakeengineclient.h"
#include "panels/paneltesthost.h"
#include "testcvar.h"
#include "testglobals.h"
#include "tier1/convar.h"

namespace
{
// A channel whose packets the test sets: incoming sequences 0..m_nIncoming,
// each with its latency and bytes per group.
class CFakeChannel final : public INetChannelInfo
{
public:
	struct Packet
	{
		int latency = 20;
		bool choked = false;
		int bytes[NETGROUP_COUNT] = {};
	};
	int GetSequenceNr(int flow) const override { return flow == FLOW_INCOMING ? m_nIncoming : m_nOutgoing; }
	int GetUpdateWindow(int flow) const override { return 64; }
	float GetAvgLoss(int) const override { return 0.25f; }
	float GetAvgChoke(int) const override { return 0.125f; }
	float GetAvgLatency(int flow) const override { return flow == FLOW_OUTGOING ? m_flOutgoingLatency : 0.05f; }
	float GetAvgData(int flow) const override { return flow == FLOW_INCOMING ? 2048.0f : 512.0f; }
	float GetAvgPackets(int flow) const override { return flow == FLOW_INCOMING ? 20.0f : 66.0f; }
	bool GetStreamProgress(int, int *received, int *total) const override
	{
		*received = *total = 0;
		return false;
	}
	bool IsValidPacket(int flow, int sequence) const override { return sequence >= 0; }
	float GetPacketTime(int, int) const override { return 1.0f; }
	int GetPacketBytes(int flow, int sequence, int group) const override
	{
		if (flow == FLOW_OUTGOING)
			return group == NETGROUP_TOTAL ? m_nCommandBytes : 0;
		const auto it = m_Packets.find(sequence);
		return it == m_Packets.end() ? 0 : it->second.bytes[group];
	}
	int GetPacketLatency(int, int sequence) const override
	{
		const auto it = m_Packets.find(sequence);
		return it == m_Packets.end() ? 0 : it->second.latency;
	}
	bool IsPacketChoked(int, int sequence) const override
	{
		const auto it = m_Packets.find(sequence);
		return it != m_Packets.end() && it->second.choked;
	}

	float m_flOutgoingLatency = 0.1f;
	int m_nIncoming = 9;
	int m_nOutgoing = 30;
	int m_nCommandBytes = 24;
	std::map<int, Packet> m_Packets;
};

class NetGraphTest : public PanelTestHost
{
protected:
	// A frame once the core's 500 ms graph tick interval has passed.
	void RunFrame()
	{
		AdvanceMs(500);
		PanelTestHost::RunFrame();
	}
	void SetUp() override
	{
		PanelTestHost::SetUp();
		const char *scheme = R"("Scheme" { "Fonts" { "DefaultFixedOutline" { "1" { "tall" "10" } } } })";
		ASSERT_NE(System().Services().LoadScheme("Default", scheme), 0u);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Globals->m_flAbsoluteFrameTime = 0.02f;
		g_pNetGraphPanel->CreatePanel(Root()->GetEnginePanel());
		m_pPanel = static_cast<CNetGraphPanel *>(g_pNetGraphPanel->OverlayPanel());
		in_graph.state = 0;
	}
	void TearDown() override
	{
		g_pNetGraphPanel->DestroyPanel();
		for (const char *name : {"net_graph", "net_scale", "net_graphpos", "net_graphheight", "net_graphsolid"})
			Var(name)->SetStringValue(Var(name)->GetDefault());
		in_graph.state = 0;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	static ConVar *Var(const char *name) { return static_cast<ConVar *>(ConVar_FindCommandBase(name)); }
	// Two frames: the first shows the panel and applies its scheme, the
	// second draws with its font (both paint, so the frame rate is smoothed
	// twice). The second's text lines (without spaces), in drawing order.
	std::vector<std::string> Frame()
	{
		RunFrame();
		RunFrame();
		std::vector<std::string> lines;
		int lastY = -1000;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind != CHostVGuiSurface::RECORD_CHAR || rec.m_Character == ' ')
				continue;
			if (rec.m_FullY0 != lastY)
				lines.emplace_back();
			lastY = rec.m_FullY0;
			lines.back() += static_cast<char>(rec.m_Character);
		}
		return lines;
	}
	// The lines at a column (both ends in it).
	std::vector<CNetGraphPanel::GraphLine> LinesAt(int column)
	{
		std::vector<CNetGraphPanel::GraphLine> found;
		for (const CNetGraphPanel::GraphLine &line : m_pPanel->Lines())
		{
			if (line.x0 == column && line.x1 == column)
				found.push_back(line);
		}
		return found;
	}
	int GraphLeft() { return 640 - m_pPanel->GraphWidth() - 5; }
	// The newest incoming packet's column with "net_graphpos" 1.
	int NewestColumn() { return GraphLeft() + m_pPanel->GraphWidth() - 1; }

	CScopedTestGlobals m_Globals{gpGlobals, 1.0f, 0, 2};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CFakeChannel m_Channel;
	CNetGraphPanel *m_pPanel = nullptr;
};
} // namespace

TEST_F(NetGraphTest, IsShownByTheVariableOrTheHeldButton)
{
	ASSERT_NE(m_pPanel, nullptr);
	RunFrame();
	EXPECT_FALSE(m_pPanel->IsVisibleState());
	in_graph.state = KEY_HELD;
	AdvanceMs(499);
	PanelTestHost::RunFrame();
	EXPECT_FALSE(m_pPanel->IsVisibleState()) << "checked every 500 ms";
	AdvanceMs(1);
	PanelTestHost::RunFrame();
	EXPECT_TRUE(m_pPanel->IsVisibleState());
	in_graph.state = 0;
	Var("net_graph")->SetStringValue("3");
	RunFrame();
	EXPECT_TRUE(m_pPanel->IsVisibleState());
}

TEST_F(NetGraphTest, TheColourRampRunsBetweenItsEnds)
{
	EXPECT_EQ(m_pPanel->RampColour(0), Color(63, 0, 100, 255));
	EXPECT_EQ(m_pPanel->RampColour(4), Color(31, 31, 177, 255));
	EXPECT_EQ(m_pPanel->RampColour(8), Color(255, 127, 0, 255));
	EXPECT_EQ(m_pPanel->RampColour(23), Color(250, 7, 0, 255));
}

TEST(NetGraphPlacement, PositionsAndTheirLimits)
{
	struct Case
	{
		int position, screen, client, w, x;
	};
	const Case cases[] = {
		{0, 640, 640, 200, 5}, {1, 640, 640, 200, 435}, {2, 640, 640, 200, 215},
		{320, 640, 640, 200, 320},
		{600, 640, 640, 200, 435},  // past the right edge: held at screen - w - 5
		{-50, 640, 640, 200, 5},    // before the left edge: held at 5
		{320, 100, 640, 200, -105}, // both limits apply: the upper one wins
	};
	for (const Case &c : cases)
		EXPECT_EQ(CNetGraphPanel::GraphX(c.position, c.screen, c.client, c.w), c.x) << c.position << " " << c.screen;
}

TEST_F(NetGraphTest, DetailThreeShowsOnlyTextWithLossAndChoke)
{
	m_Engine.m_pNetChannelInfo = &m_Channel;
	m_Channel.m_Packets[9].bytes[INetChannelInfo::NETGROUP_TOTAL] = 150;
	Var("net_graph")->SetStringValue("3");
	const std::vector<std::string> lines = Frame();
	EXPECT_EQ(m_pPanel->Lines().Count(), 0);
	// Ping: the outgoing latency, 100 ms (the client has no "cl_updaterate"
	// here, whose half interval would come off it).
	EXPECT_EQ(lines, (std::vector<std::string>{"fps:263ping:100ms", "in:1502.00k/s20.0/s", "out:240.50k/s66.0/s",
						 "loss:25choke:12"}));
}

TEST_F(NetGraphTest, ThePingIsTheLatencyLessHalfTheUpdateIntervalAndNeverBelowZero)
{
	// The panel finds "cl_updaterate" as it is made.
	ConVar updateRate("cl_updaterate", "20");
	CTestCvar cvars;
	cvars.Add(&updateRate);
	CCvarScope scope(&cvars);
	g_pNetGraphPanel->DestroyPanel();
	g_pNetGraphPanel->CreatePanel(Root()->GetEnginePanel());
	m_pPanel = static_cast<CNetGraphPanel *>(g_pNetGraphPanel->OverlayPanel());
	m_Engine.m_pNetChannelInfo = &m_Channel;
	m_Channel.m_flOutgoingLatency = 0.25f;
	Var("net_graph")->SetStringValue("3");
	const struct
	{
		const char *rate;
		const char *ping;
	} cases[] = {
		{"4", "ping:125ms"},   // 250 ms less 0.5 / 4 s
		{"1", "ping:0ms"},     // half a second is more than the latency
		{"0", "ping:250ms"},    // no rate: nothing comes off
	};
	for (const auto &c : cases)
	{
		updateRate.SetStringValue(c.rate);
		const std::vector<std::string> lines = Frame();
		ASSERT_FALSE(lines.empty()) << c.rate;
		const size_t at = lines[0].find("ping:");
		ASSERT_NE(at, std::string::npos) << lines[0];
		EXPECT_EQ(lines[0].substr(at), c.ping) << c.rate;
	}
	// The panel goes before the variable it found.
	g_pNetGraphPanel->DestroyPanel();
}

TEST_F(NetGraphTest, ALatencyAboveTheGraphIsCutToItsHeight)
{
	m_Engine.m_pNetChannelInfo = &m_Channel;
	m_Channel.m_Packets[9].latency = 500;
	Var("net_graph")->SetStringValue("1");
	Frame();
	// "net_graphheight" 64: at most 64 - 24 - 2 = 38 pixels.
	EXPECT_EQ(LinesAt(NewestColumn())[0].y0, 480 - 29 - 38);
}

TEST_F(NetGraphTest, DetailOneDrawsLatencyAndCommandsButNoColumns)
{
	m_Engine.m_pNetChannelInfo = &m_Channel;
	m_Channel.m_Packets[9].latency = 30;
	m_Channel.m_Packets[9].bytes[INetChannelInfo::NETGROUP_ENTITIES] = 100;
	m_Channel.m_Packets[9].bytes[INetChannelInfo::NETGROUP_TOTAL] = 100;
	Var("net_graph")->SetStringValue("1");
	const std::vector<std::string> lines = Frame();
	ASSERT_EQ(lines.size(), 5u); // the two rates, then the three text lines
	EXPECT_EQ(lines[2], "fps:263ping:100ms");
	const int y = 480 - 29;
	const std::vector<CNetGraphPanel::GraphLine> column = LinesAt(NewestColumn());
	// The ping point 30 up, the base point, then the command strip: eight
	// ramp points, the base colour, the sent point.
	ASSERT_GE(column.size(), 2u);
	EXPECT_EQ(column[0].y0, y - 30);
	EXPECT_EQ(column[0].y1, y - 29);
	EXPECT_EQ(column[1].y0, y);
	EXPECT_EQ(column[1].colour[3], 160);
	for (const CNetGraphPanel::GraphLine &line : column)
		EXPECT_NE(line.y0, y - 64 - 1) << "no bandwidth row at detail 1";
	EXPECT_EQ(column.size(), 2u + 8u + 2u);
}

TEST_F(NetGraphTest, ALostPacketDrawsTheLastHeightInRedAndNoColumn)
{
	m_Engine.m_pNetChannelInfo = &m_Channel;
	m_Channel.m_Packets[8].latency = 30;
	m_Channel.m_Packets[9].latency = CNetGraphPanel::kLatencyLost;
	m_Channel.m_Packets[9].bytes[INetChannelInfo::NETGROUP_ENTITIES] = 50;
	Var("net_graph")->SetStringValue("2");
	Frame();
	// Columns run right to left from the newest packet: the lost one (9) is
	// drawn with the height of the last ping met before it in that order,
	// which is none yet.
	const int y = 480 - 29;
	std::vector<CNetGraphPanel::GraphLine> lost = LinesAt(NewestColumn());
	ASSERT_GE(lost.size(), 3u);
	EXPECT_EQ(lost[0].colour[0], 255);
	EXPECT_EQ(lost[0].colour[1], 0);
	EXPECT_EQ(lost[0].y0, y);
	EXPECT_EQ(lost[2].y0, y - 64 - 1) << "the white row point";
	EXPECT_EQ(lost.size(), 3u + 10u) << "no stacked column, then the command strip";
	const std::vector<CNetGraphPanel::GraphLine> ping = LinesAt(NewestColumn() - 1);
	EXPECT_EQ(ping[0].y0, y - 30);
	EXPECT_EQ(ping[0].colour[1], 255) << "a normal packet is green";
}

TEST_F(NetGraphTest, AStackedColumnStopsBeforeRowTwoAndGetsNoTotalMark)
{
	m_Engine.m_pNetChannelInfo = &m_Channel;
	const int y = 480 - 29, top = y - 64 - 1;
	// Packet 9: 100 local-player bytes (20 rows at scale 5), marked at its total.
	m_Channel.m_Packets[9].bytes[INetChannelInfo::NETGROUP_LOCALPLAYER] = 100;
	m_Channel.m_Packets[9].bytes[INetChannelInfo::NETGROUP_TOTAL] = 100;
	// Packet 8: its entity bytes would reach above row 2.
	m_Channel.m_Packets[8].bytes[INetChannelInfo::NETGROUP_LOCALPLAYER] = 100;
	m_Channel.m_Packets[8].bytes[INetChannelInfo::NETGROUP_ENTITIES] = 5 * top;
	m_Channel.m_Packets[8].bytes[INetChannelInfo::NETGROUP_TOTAL] = 100 + 5 * top;
	Var("net_graph")->SetStringValue("2");
	Frame();
	auto has = [](const std::vector<CNetGraphPanel::GraphLine> &lines, int y0, int y1, int red, int green, int blue) {
		for (const CNetGraphPanel::GraphLine &line : lines)
		{
			if (line.y0 == y0 && line.y1 == y1 && line.colour[0] == red && line.colour[1] == green &&
				line.colour[2] == blue)
				return true;
		}
		return false;
	};
	const std::vector<CNetGraphPanel::GraphLine> whole = LinesAt(NewestColumn());
	EXPECT_TRUE(has(whole, top - 1 - 20, top - 1, 0, 0, 255)) << "the local player's blue segment";
	EXPECT_TRUE(has(whole, top - 20, top - 19, 240, 240, 240)) << "the total's mark";
	EXPECT_EQ(m_pPanel->BandwidthAt(9).sampleY, top - 20);

	const std::vector<CNetGraphPanel::GraphLine> cut = LinesAt(NewestColumn() - 1);
	EXPECT_TRUE(has(cut, top - 1 - 20, top - 1, 0, 0, 255));
	for (const CNetGraphPanel::GraphLine &line : cut)
	{
		EXPECT_FALSE(line.colour[0] == 255 && line.colour[1] == 0 && line.colour[2] == 0) << "no entity segment";
		EXPECT_FALSE(line.colour[0] == 240 && line.colour[1] == 240) << "no total mark";
	}
	EXPECT_EQ(m_pPanel->BandwidthAt(8).sampleY, 0);
}

TEST_F(NetGraphTest, AScaleOfZeroBecomesATenthAndNoConnectionShowsZeroRates)
{
	Var("net_graph")->SetStringValue("3");
	Var("net_scale")->SetStringValue("0");
	const std::vector<std::string> lines = Frame();
	EXPECT_FLOAT_EQ(Var("net_scale")->GetFloat(), 0.1f);
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[1], "in:00.00k/s0.0/s");
	EXPECT_EQ(lines[2], "out:00.00k/s0.0/s");
}

TEST_F(NetGraphTest, ANarrowScreenShrinksTheGraphToItsWidthLessTen)
{
	// Shown, the panel takes its scheme, which measures the graph's width.
	Var("net_graph")->SetStringValue("1");
	RunFrame();
	RunFrame();
	System().SetScreenSize(100, 480);
	Root()->PlaceAndResize(0, 0, 100, 480);
	ASSERT_GT(m_pPanel->GraphWidth(), 90) << "the measured text is wider than the screen";
	Var("net_graph")->SetStringValue("1");
	Var("net_graphpos")->SetStringValue("0");
	Frame();
	// Columns 5 .. 94 carry the base line; none further right.
	int rightmost = -1;
	for (const CNetGraphPanel::GraphLine &line : m_pPanel->Lines())
	{
		if (line.y0 == 480 - 29 && line.colour[3] == 160)
			rightmost = std::max(rightmost, line.x0);
	}
	EXPECT_EQ(rightmost, 5 + 90 - 1);
}

TEST_F(NetGraphTest, ASinglePacketOverThreeHundredBytesIsLabelled)
{
	// With one packet in the window the spread term has no n - 1 to divide
	// by: the mean alone is the graph's maximum, so the packet is labelled.
	m_Engine.m_pNetChannelInfo = &m_Channel;
	m_Channel.m_nIncoming = 0;
	m_Channel.m_Packets[0].bytes[INetChannelInfo::NETGROUP_ENTITIES] = 400;
	m_Channel.m_Packets[0].bytes[INetChannelInfo::NETGROUP_TOTAL] = 400;
	Var("net_graph")->SetStringValue("2");
	const std::vector<std::string> lines = Frame();
	EXPECT_NE(std::find(lines.begin(), lines.end(), "400"), lines.end());
	EXPECT_EQ(m_pPanel->BandwidthAt(0).sampleY, 480 - 29 - 64 - 1 - 80);
}
