// CNetGraphPanel: the network graph, a full-screen overlay under the engine's
// tool parent made by its owner CNetGraphPanelInterface (g_pNetGraphPanel).
// "net_graph" picks the detail: 1 and 2 draw a strip of per-packet graphs at
// the bottom of the screen and three text lines (frame rate and ping,
// incoming and outgoing sizes and rates); 3 and above only the text, with a
// fourth line of loss and choke. While "net_graph" is 0, holding "+graph"
// shows detail 2.
//
// History is kept in three rings of 1024 entries by packet sequence number
// (s & 1023): each incoming packet's latency (milliseconds; LATENCY_LOST and
// the codes 9998 and 9997 mark special packets) and choked flag, each
// outgoing command's size and sent flag, and each incoming packet's bytes per
// message group (engine/inetchannelinfo.h) with its total's row on screen.
// The rings are filled each paint from the engine's channel information (the
// packets of its update window) and persist across connections.
//
// The graph (detail 1, 2), right to left from the newest packet: a latency
// column per packet in the packet's colour (red lost, blue 9998, orange
// 9997, yellow choked, green otherwise) over a green base line; at detail 2
// also a stacked column of the message groups' bytes ("net_scale" bytes a
// pixel) with a mark at the packet's total, scale hatches every 50 bytes,
// stream-transfer progress and the sizes of unusually large packets. Under
// it the command-timing strip and the "%i/s" update and command rates.
// Every line of a paint goes to the material system as one batch of line
// primitives with "vgui/white".
//
// Console variables: "net_graph", "net_scale" (0 or less becomes 0.1 when
// the graph paints), "net_graphpos" (0 left, 1 right, 2 centre, other
// values the left edge in 640ths of the client area's width, kept on the
// screen), "net_graphsolid", "net_graphheight".
#pragma once

#include <array>

#include "engine/inetchannelinfo.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/materialref.h"
#include "tier1/utlvector.h"

class ConVar;

class CNetGraphPanel : public vgui::Panel
{
public:
	static constexpr int kTimingRing = 1024;
	static constexpr int kRingMask = kTimingRing - 1;
	static constexpr int kColourRamp = 24;
	// Latency codes of special packets.
	static constexpr int kLatencyLost = INetChannelInfo::LATENCY_LOST;

	struct PacketLatency
	{
		int latency; // milliseconds, or a code
		int choked;
	};
	struct CommandTiming
	{
		float lerp; // interpolation amount (0 from the frame data)
		int size;   // bytes
		bool sent;
	};
	struct PacketBandwidth
	{
		uint16 msgbytes[INetChannelInfo::NETGROUP_COUNT]; // [13]: the packet total
		int sampleY;      // row of the total's mark
		int sampleHeight;
	};
	struct GraphLine
	{
		int x0, y0, x1, y1;
		uint8 colour[4];
	};

	explicit CNetGraphPanel(vgui::EnginePanel parent);
	~CNetGraphPanel() override;

	static const char *StaticClassName() { return "CNetGraphPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	// "net_graph" non-zero or "+graph" held.
	virtual bool ShouldDraw();

	void ApplyScheme(vgui::IScheme *scheme) override;
	// Ticked by the core every 500 ms.
	void HandleTick() override;
	void PaintContents() override;

	// What the last paint drew and kept (for the tests and tools that read
	// the graph).
	const CUtlVector<GraphLine> &Lines() const { return m_Lines; }
	const PacketLatency &LatencyAt(int sequence) const { return m_PacketLatency[sequence & kRingMask]; }
	const PacketBandwidth &BandwidthAt(int sequence) const { return m_Bandwidth[sequence & kRingMask]; }
	const CommandTiming &CommandAt(int sequence) const { return m_Commands[sequence & kRingMask]; }
	const Color &RampColour(int index) const { return m_ColourRamp[index]; }
	int GraphWidth() const { return m_nGraphWidth; }
	// The graph's left edge for a width w on a screen of that width.
	static int GraphX(int position, int screenWide, int clientWide, int w);

private:
	void InitColourRamp();
	void GetFrameData(INetChannelInfo *info, int &biggest, float &graphMaximum);
	void GetCommandInfo(INetChannelInfo *info);
	void DrawGraph(int x, int y, int w, int detail, int biggest);
	void DrawHatches(int x, int top, int biggest);
	void DrawStreamProgress(int x, int y, int w);
	void DrawLargePacketLabels(int x, int w, float graphMaximum);
	void DrawCommandTiming(int screenTall, int x, int w);
	void DrawTextBlock(int detail, int x, int y);
	// A line request: width 1 a vertical line (x, y)-(x, y + tall), tall 1 a
	// horizontal one (x, y)-(x + wide, y); any other rectangle is dropped.
	void AddLine(int x, int y, int wide, int tall, const Color &colour, int alpha);
	void DrawLineBatch();
	void PrintAt(int x, int y, const Color &colour, const char *text);
	int TextWidth(const char *text);

	std::array<PacketLatency, kTimingRing> m_PacketLatency{};
	std::array<CommandTiming, kTimingRing> m_Commands{};
	std::array<PacketBandwidth, kTimingRing> m_Bandwidth{};

	Color m_ColourRamp[kColourRamp];
	Color m_SendColour, m_HoldColour, m_BaseColour;
	float m_flSmoothedFrameTime = 0.0f;
	float m_flAverageLatency = 0.0f;
	float m_flAverageLoss = 0.0f;
	float m_flAverageChoke = 0.0f;
	int m_nIncomingSequence = 0;
	int m_nOutgoingSequence = 0;
	int m_nUpdateWindow = 0;
	float m_flIncomingData = 0.0f; // kB/s
	float m_flOutgoingData = 0.0f;
	float m_flIncomingPackets = 0.0f; // per second
	float m_flOutgoingPackets = 0.0f;
	int m_StreamReceived[MAX_FLOWS] = {};
	int m_StreamTotal[MAX_FLOWS] = {};
	Color m_PacketColours[5];
	vgui::FontId m_hFont = 0;
	int m_nGraphWidth = 1;
	CUtlVector<GraphLine> m_Lines;
	CMaterialRef m_WhiteMaterial;
	ConVar *m_pUpdateRate = nullptr;
	ConVar *m_pCommandRate = nullptr;
	int m_nLastOutSize = 0; // the last non-zero outgoing size shown
};
