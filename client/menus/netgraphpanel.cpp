/*
 * Draws a full-screen, input-transparent overlay of network traffic: a latency and bandwidth
 * graph, a command strip below it and a few lines of text. A tick turns the panel's visibility on
 * or off, and each paint copies fresh figures from the net channel into rings indexed by sequence
 * number. The drawing methods read those rings from the newest packet at the right edge to older
 * ones at the left and collect one-pixel lines in m_Lines, which DrawLineBatch sends out as one
 * mesh. Order matters within a paint: the rings are filled first, and DrawGraph records the rows
 * that the packet labels are placed by.
 */
#include "client/menus/netgraphpanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/hud/hudshared.h"
#include "client/input/keybutton.h"
#include "client/menus/overlayowner.h"
#include "client/menus/panelsystem.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"

// 0 draws nothing unless the graph key is held. 1 draws latency, the command strip and text; 2
// adds bandwidth columns, hatches, stream bars and packet labels; 3 or more draws the text alone,
// with a loss and choke line.
ConVar net_graph("net_graph", "0", FCVAR_ARCHIVE, "Draw the network usage graph");
// Bytes per pixel of the bandwidth columns: at 5, a 500-byte packet is 100 pixels high.
ConVar net_scale("net_scale", "5", FCVAR_ARCHIVE);
// Horizontal place, read by GraphX: 0 left, 1 right, 2 centred, any other value a position on a
// 640-wide scale.
ConVar net_graphpos("net_graphpos", "1", FCVAR_ARCHIVE);
ConVar net_graphsolid("net_graphsolid", "1", FCVAR_ARCHIVE);
ConVar net_graphheight("net_graphheight", "64");

namespace
{
// The text the graph's width is measured from.
constexpr const char *kWidthText = "fps:  435  ping: 533 ms       0/0";
// Caps the size that sets how far up the hatches go, so one huge packet does not stretch the
// scale. The columns themselves are not capped by it.
constexpr int kLargestPacket = 1000;
// Height in pixels of the command strip's base line, and the ramp index where the second set of
// colours starts.
constexpr int kExtrapolationPoint = 8;
constexpr int kTimingHeight = 24;

// Owns the one graph panel; destroying detaches and deletes it.
class CNetGraphPanelInterface final
	: public COverlayPanelOwner<INetGraphPanel, CNetGraphPanel, EOverlayCreate::KeepExisting>
{
public:
	void CreatePanel(vgui::EnginePanel parent) override { MakePanel(parent); }
	void DestroyPanel() override { FreePanel(); }
};
CNetGraphPanelInterface s_NetGraph;

// The message groups of a stacked column, bottom to top, with their colours.
struct GroupColour
{
	int group;
	Color colour;
};
const GroupColour kStackedGroups[] = {
	{1, Color(0, 0, 255, 255)}, {2, Color(0, 255, 0, 255)}, {3, Color(255, 0, 0, 255)},
	{4, Color(255, 255, 0, 255)}, {5, Color(0, 255, 255, 255)}, {6, Color(128, 128, 0, 255)},
	{7, Color(0, 128, 128, 255)}, {11, Color(128, 0, 0, 255)}, {9, Color(0, 128, 0, 255)},
	{8, Color(0, 0, 128, 255)}};

// Blends one channel linearly and truncates: from 63 to 0 at t = 0.5 gives 31.
uint8 RampChannel(int from, int to, float t)
{
	return static_cast<uint8>(static_cast<int>(static_cast<float>(from) + static_cast<float>(to - from) * t));
}

void ScreenSize(int &wide, int &tall)
{
	wide = tall = 0;
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(wide, tall);
}
} // namespace

INetGraphPanel *g_pNetGraphPanel = &s_NetGraph;

CNetGraphPanel::CNetGraphPanel(vgui::EnginePanel parent) : vgui::Panel(nullptr, "CNetGraphPanel")
{
	static bool s_Declared = (vgui::ChainPanelMessageMap("CNetGraphPanel", "Panel", &StaticClassName), true);
	(void)s_Declared;
	m_Lines.RemoveAll();
	AttachToParentHandle(parent);
	int wide = 0, tall = 0;
	ScreenSize(wide, tall);
	PlaceAndResize(0, 0, wide, tall);
	// Hidden until the first tick decides whether the graph is wanted.
	SetVisibleState(false);
	SetCursorShape(vgui::CURSOR_NONE);
	SetKeyboardInputAllowed(false);
	// The panel covers the whole screen, so it must not take the mouse from what lies beneath.
	SetMouseInputAllowed(false);
	SetForegroundColor(Color(0, 0, 0, 255));
	SetPaintBackgroundFlag(false);

	InitColourRamp();
	// The engine registers the two rates: they are found in its console, not
	// in this library's own list.
	m_pUpdateRate = g_pCVar ? g_pCVar->FindVar("cl_updaterate") : nullptr;
	// Either rate may be null, which is why each use tests the pointer first.
	m_pCommandRate = g_pCVar ? g_pCVar->FindVar("cl_cmdrate") : nullptr;
	m_SendColour = Color(0, 0, 0, 255);
	m_HoldColour = Color(0, 0, 0, 255);
	m_BaseColour = Color(255, 255, 255, 255);
	m_PacketLatency = {};
	m_Commands = {};
	m_Bandwidth = {};
	// Indexed by the packet state DrawGraph works out: 0 to 2 for the latency values 9999, 9998
	// and 9997, 3 for a choked packet, 4 for an ordinary one.
	m_PacketColours[0] = Color(255, 0, 0, 255);
	m_PacketColours[1] = Color(0, 0, 255, 255);
	m_PacketColours[2] = Color(240, 127, 63, 255);
	m_PacketColours[3] = Color(255, 255, 0, 255);
	m_PacketColours[4] = Color(63, 255, 63, 150);
	// The tick comes every 500 milliseconds, so a change of net_graph can take about half a second
	// to show or hide the panel.
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 500);
}

CNetGraphPanel::~CNetGraphPanel()
{
	m_Lines.Purge();
}

vgui::PanelMessageMap *CNetGraphPanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CNetGraphPanel");
	return s_pMap;
}

// Two blends in one table: entries 0 to 7 run from dark to bright blue, the rest from orange
// towards red. Entry 4 has t = 0.5 and becomes (31, 31, 177); entry 16 also has t = 0.5 and
// becomes (252, 63, 0).
void CNetGraphPanel::InitColourRamp()
{
	for (int i = 0; i < 8; ++i)
	{
		const float t = static_cast<float>(i) / 8.0f;
		m_ColourRamp[i] = Color(RampChannel(63, 0, t), RampChannel(0, 63, t), RampChannel(100, 255, t), 255);
	}
	for (int i = 8; i < kColourRamp; ++i)
	{
		const float t = static_cast<float>(i - 8) / 16.0f;
		m_ColourRamp[i] = Color(RampChannel(255, 250, t), RampChannel(127, 0, t), RampChannel(0, 0, t), 255);
	}
}

bool CNetGraphPanel::ShouldDraw()
{
	return net_graph.GetInt() != 0 || (in_graph.state & KEY_HELD) != 0;
}

void CNetGraphPanel::HandleTick()
{
	SetVisibleState(ShouldDraw());
}

void CNetGraphPanel::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	m_hFont = scheme ? scheme->GetFont("DefaultFixedOutline", true) : 0;
	// Needs m_hFont set just before, since TextWidth gives 0 without a font; the floor of 1 keeps
	// the graph's width positive then.
	m_nGraphWidth = std::max(1, TextWidth(kWidthText));
	int wide = 0, tall = 0;
	ScreenSize(wide, tall);
	PlaceAndResize(0, 0, wide, tall);
}

int CNetGraphPanel::TextWidth(const char *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface || !m_hFont)
		return 0;
	int width = 0;
	// The unsigned cast keeps characters above 127 from turning into negative codes.
	for (const char *c = text; *c; ++c)
		width += surface->GetCharacterWidth(m_hFont, static_cast<unsigned char>(*c));
	return width;
}

// Left edge of a graph w pixels wide. On a 1920-wide screen with w = 300, position 1 gives 1615
// and position 2 gives 805; position 320 with a client width of 1920 gives 960, which lies within
// the limits 5 and 1615.
int CNetGraphPanel::GraphX(int position, int screenWide, int clientWide, int w)
{
	switch (position)
	{
	case 0: return 5;
	case 1: return screenWide - w - 5;
	case 2: return (screenWide - w - 10) / 2;
	default:
	{
		// The upper limit wins when both apply.
		const double x = static_cast<double>(clientWide) * position / 640.0;
		const double held = std::min(std::max(x, 5.0), static_cast<double>(screenWide - w - 5));
		return ClampToInt(held);
	}
	}
}

// Accepts strips one pixel wide or one pixel high and drops any other shape. Width is tested
// first, so a single pixel is stored as a vertical line of length 1. The alpha argument replaces
// the alpha of the colour, so callers that want the colour's own must pass it.
void CNetGraphPanel::AddLine(int x, int y, int wide, int tall, const Color &colour, int alpha)
{
	GraphLine line;
	if (wide == 1)
	{
		line.x0 = line.x1 = x;
		line.y0 = y;
		line.y1 = y + tall;
	}
	else if (tall == 1)
	{
		line.x0 = x;
		line.x1 = x + wide;
		line.y0 = line.y1 = y;
	}
	else
		return;
	line.colour[0] = colour.r();
	line.colour[1] = colour.g();
	line.colour[2] = colour.b();
	line.colour[3] = static_cast<uint8>(std::clamp(alpha, 0, 255));
	m_Lines.AddToTail(line);
}

void CNetGraphPanel::DrawLineBatch()
{
	IMaterialSystem *materials = g_pActiveMaterialSystem;
	const int count = m_Lines.Count();
	if (!materials || count == 0)
		return;
	// Found at the first draw: a panel that never draws holds no material
	// of a material system that may be gone before the panel is.
	if (!static_cast<IMaterial *>(m_WhiteMaterial))
		m_WhiteMaterial.Acquire("vgui/white", "Other textures");
	IMaterial *material = m_WhiteMaterial;
	if (!material)
		return;
	int wide = 0, tall = 0;
	ScreenSize(wide, tall);
	if (wide <= 0 || tall <= 0)
		return;
	// Screen pixels: the lines are drawn through a projection of the screen
	// rectangle, the view and model matrices cleared meanwhile.
	for (MaterialMatrixMode_t mode : {MATERIAL_MODEL, MATERIAL_VIEW, MATERIAL_PROJECTION})
	{
		materials->MatrixMode(mode);
		materials->PushMatrix();
		materials->LoadIdentity();
	}
	// Top is 0 and bottom is the screen height, so y grows downwards as in the panel's own
	// coordinates.
	materials->Ortho(0.0, 0.0, wide, tall, -1.0, 1.0);
	materials->Bind(material);
	if (IMesh *mesh = materials->GetDynamicMesh(true, nullptr, nullptr, material))
	{
		MeshDesc_t desc;
		mesh->SetPrimitiveType(MATERIAL_LINES);
		// Two vertices and two indices for each line.
		mesh->LockMesh(2 * count, 2 * count, desc);
		for (int i = 0; i < count; ++i)
		{
			const GraphLine &line = m_Lines[i];
			const int ends[2][2] = {{line.x0, line.y0}, {line.x1, line.y1}};
			for (int e = 0; e < 2; ++e)
			{
				const int vertex = 2 * i + e;
				// The vertex sizes are strides in bytes, so the pointer is advanced as bytes
				// before it is used as floats.
				float *position = reinterpret_cast<float *>(
					reinterpret_cast<uint8 *>(desc.m_pPosition) + vertex * desc.m_VertexSize_Position);
				// Pixel centres.
				position[0] = static_cast<float>(ends[e][0]) + 0.5f;
				position[1] = static_cast<float>(ends[e][1]) + 0.5f;
				position[2] = 0.0f;
				uint8 *colour = desc.m_pColor + vertex * desc.m_VertexSize_Color;
				// The vertex colour is laid out blue, green, red, alpha, while the line holds red
				// first, so the two outer channels change places.
				colour[0] = line.colour[2];
				colour[1] = line.colour[1];
				colour[2] = line.colour[0];
				colour[3] = line.colour[3];
			}
		}
		mesh->GenerateIndices(MATERIAL_LINES, 2 * count, desc);
		mesh->UnlockMesh(2 * count, 2 * count, desc);
		mesh->Draw();
	}
	// Each matrix mode has its own stack, so each mode pushed above must be popped here, or later
	// drawing would inherit this projection.
	for (MaterialMatrixMode_t mode : {MATERIAL_PROJECTION, MATERIAL_VIEW, MATERIAL_MODEL})
	{
		materials->MatrixMode(mode);
		materials->PopMatrix();
	}
}

// Reads the channel's averages and refills the latency and bandwidth rings for the current window.
// The caller must pass a channel that is not null, and biggest and graphMaximum must come in
// initialised: they keep their values when the window holds no packet.
void CNetGraphPanel::GetFrameData(INetChannelInfo *info, int &biggest, float &graphMaximum)
{
	m_nIncomingSequence = info->GetSequenceNr(FLOW_INCOMING);
	m_nOutgoingSequence = info->GetSequenceNr(FLOW_OUTGOING);
	m_nUpdateWindow = info->GetUpdateWindow(FLOW_INCOMING);
	m_flAverageLoss = info->GetAvgLoss(FLOW_INCOMING);
	m_flAverageChoke = info->GetAvgChoke(FLOW_INCOMING);
	m_flAverageLatency = info->GetAvgLatency(FLOW_OUTGOING);
	m_flIncomingData = info->GetAvgData(FLOW_INCOMING) / 1024.0f;
	m_flOutgoingData = info->GetAvgData(FLOW_OUTGOING) / 1024.0f;
	m_flIncomingPackets = info->GetAvgPackets(FLOW_INCOMING);
	m_flOutgoingPackets = info->GetAvgPackets(FLOW_OUTGOING);
	for (int flow = 0; flow < MAX_FLOWS; ++flow)
		info->GetStreamProgress(flow, &m_StreamReceived[flow], &m_StreamTotal[flow]);

	const float updateRate = m_pUpdateRate ? m_pUpdateRate->GetFloat() : 0.0f;
	// Takes half an update interval off the latency, 25 ms at a rate of 20, and never goes below
	// 0. The test keeps a missing or zero rate out of the division.
	if (updateRate > 0.001f)
		m_flAverageLatency = std::max(0.0f, m_flAverageLatency - 0.5f / updateRate);

	double sum = 0.0, sumOfSquares = 0.0;
	int packets = 0;
	// The kept packets only: a window longer than the sequence reaches
	// before the first packet.
	const int first = std::max(0, m_nIncomingSequence - m_nUpdateWindow + 1);
	// With sequence 10 and a window of 100 the loop runs from 0 to 10.
	for (int sequence = first; sequence <= m_nIncomingSequence; ++sequence)
	{
		info->GetPacketTime(FLOW_INCOMING, sequence);
		// The mask turns a sequence number into a ring slot; a newer packet overwrites the older
		// one that shared the slot.
		PacketLatency &latency = m_PacketLatency[sequence & kRingMask];
		latency.latency = info->GetPacketLatency(FLOW_INCOMING, sequence);
		latency.choked = info->IsPacketChoked(FLOW_INCOMING, sequence) ? 1 : 0;
		PacketBandwidth &bandwidth = m_Bandwidth[sequence & kRingMask];
		for (int group = 0; group < INetChannelInfo::NETGROUP_COUNT; ++group)
		{
			const int bytes = info->GetPacketBytes(FLOW_INCOMING, sequence, group);
			// The ring stores 16-bit counts, so a larger value is held at 65535 instead of
			// wrapping round to a small one.
			bandwidth.msgbytes[group] = static_cast<uint16>(std::clamp(bytes, 0, 65535));
		}
		const int total = bandwidth.msgbytes[INetChannelInfo::NETGROUP_TOTAL];
		biggest = std::max(biggest, std::min(total, kLargestPacket));
		sum += total;
		sumOfSquares += static_cast<double>(total) * total;
		++packets;
	}
	// One packet has no spread: the mean alone.
	if (packets >= 1)
	{
		const double spread = packets >= 2 ? 2.0 * std::sqrt(sumOfSquares / (packets - 1)) : 0.0;
		graphMaximum = static_cast<float>(sum / packets + spread);
	}
}

// Must run after GetFrameData, which sets the outgoing sequence number this window ends at.
void CNetGraphPanel::GetCommandInfo(INetChannelInfo *info)
{
	const int window = info->GetUpdateWindow(FLOW_OUTGOING);
	const int first = std::max(0, m_nOutgoingSequence - window + 1);
	for (int sequence = first; sequence <= m_nOutgoingSequence; ++sequence)
	{
		CommandTiming &command = m_Commands[sequence & kRingMask];
		command.lerp = 0.0f;
		command.sent = info->IsValidPacket(FLOW_OUTGOING, sequence);
		command.size = info->GetPacketBytes(FLOW_OUTGOING, sequence, INetChannelInfo::NETGROUP_TOTAL);
	}
}

void CNetGraphPanel::DrawGraph(int x, int y, int w, int detail, int biggest)
{
	const float scale = net_scale.GetFloat();
	const float graphHeight = net_graphheight.GetFloat();
	// Room for the latency dots: 38 pixels at the default height of 64.
	const int maxHeight = ClampToInt(graphHeight - 24.0f - 2.0f);
	const int topRow = ClampToInt(static_cast<float>(y) - graphHeight - 1.0f);
	int lastValidHeight = 0;
	for (int a = 0; a < w; ++a)
	{
		const int column = x + w - 1 - a;
		// This goes below 0 when fewer packets than columns have arrived; the mask still yields a
		// valid slot.
		const int sequence = m_nIncomingSequence - a;
		const PacketLatency &entry = m_PacketLatency[sequence & kRingMask];
		int colourIndex = 4;
		bool ping = false;
		// The three listed values are not plotted as latencies; they just select a colour and
		// leave ping false.
		switch (entry.latency)
		{
		case 9999: colourIndex = 0; break;
		case 9998: colourIndex = 1; break;
		case 9997: colourIndex = 2; break;
		default:
			colourIndex = entry.choked ? 3 : 4;
			ping = true;
			break;
		}
		// A column without a latency borrows the height of the nearest newer one that had it,
		// since the loop runs from new to old. Before any has been seen the height is 0.
		int height = lastValidHeight;
		if (ping)
			height = lastValidHeight = entry.latency;
		height = std::min(height, maxHeight);
		const Color &colour = m_PacketColours[colourIndex];
		// A latency is a single dot at its height; the other states fill the column from that
		// height down to the base line.
		AddLine(column, y - height, 1, ping ? 1 : height, colour, colour.a());
		AddLine(column, y, 1, 1, Color(0, 255, 0, 255), 160);

		if (detail <= 1)
			continue;
		AddLine(column, topRow, 1, 1, Color(255, 255, 255, 255), 255);
		// Such entries get no bandwidth column.
		if (entry.latency > 9995)
			continue;
		PacketBandwidth &bandwidth = m_Bandwidth[sequence & kRingMask];
		int top = topRow - 1;
		bool whole = true;
		for (const GroupColour &segment : kStackedGroups)
		{
			const int segmentHeight = ClampToInt(static_cast<float>(bandwidth.msgbytes[segment.group]) / scale);
			const int newTop = top - segmentHeight;
			// The stack would run off the top of the screen: the remaining groups are left out,
			// and so is the mark for the total.
			if (newTop < 2)
			{
				whole = false;
				break;
			}
			if (segmentHeight > 0)
				AddLine(column, newTop, 1, segmentHeight, segment.colour, 255);
			top = newTop;
		}
		if (!whole)
			continue;
		// Scaled from the packet's own total, not from the sum of the segments drawn, so the mark
		// need not sit exactly on top of the stack.
		const int totalHeight =
			ClampToInt(static_cast<float>(bandwidth.msgbytes[INetChannelInfo::NETGROUP_TOTAL]) / scale);
		const int row = ClampToInt(static_cast<double>(y) - graphHeight - 1.0 - totalHeight);
		if (row > 1)
		{
			AddLine(column, row, 1, 1, Color(240, 240, 240, 255), 128);
			// DrawLargePacketLabels puts its text above this row, so it has to run after this
			// method.
			bandwidth.sampleY = row;
			bandwidth.sampleHeight = 1;
		}
	}
	if (detail > 1)
	{
		DrawHatches(x, topRow, biggest);
		DrawStreamProgress(x, y, w);
	}
}

// Scale marks up the left side, about every 10 bytes. With net_scale 1 the step is 10 pixels: rows
// for 0, 50 and 100 bytes are green and those between are dim. With net_scale 5 the step is 2
// pixels, too dense for the dim marks, and just the multiples of 50 appear. Marks stop 50 bytes
// above the biggest packet or at the top of the screen.
void CNetGraphPanel::DrawHatches(int x, int top, int biggest)
{
	const float scale = net_scale.GetFloat();
	// At least one pixel, or a net_scale above 10 could leave the loop without progress.
	const int step = std::max(1, ClampToInt(10.0f / scale));
	for (int row = top; row >= 1; row -= step)
	{
		const float value = static_cast<float>(top - row) * scale;
		if (value >= static_cast<float>(biggest + 50))
			break;
		if (ClampToInt(value) % 50 == 0)
			AddLine(x, row, 4, 1, Color(0, 200, 0, 255), 255);
		else if (step > 5)
			AddLine(x, row, 4, 1, Color(63, 63, 0, 255), 200);
	}
}

void CNetGraphPanel::DrawStreamProgress(int x, int y, int w)
{
	const float graphHeight = net_graphheight.GetFloat();
	const struct
	{
		int flow;
		float offset;
	} bars[] = {{FLOW_INCOMING, 29.0f}, {FLOW_OUTGOING, 44.0f}};
	for (const auto &bar : bars)
	{
		// No stream is under way in this direction; this also keeps 0 out of the division below.
		if (m_StreamTotal[bar.flow] <= 0)
			continue;
		// With w = 300 and 50 of 200 received the bar is 75 pixels long. The product is taken in
		// double so that large byte counts cannot overflow.
		const int length = ClampToInt(static_cast<double>(w) * m_StreamReceived[bar.flow] / m_StreamTotal[bar.flow]);
		AddLine(x, ClampToInt(static_cast<float>(y) - graphHeight + bar.offset), length, 1, Color(0, 200, 0, 255), 255);
	}
}

void CNetGraphPanel::DrawLargePacketLabels(int x, int w, float graphMaximum)
{
	for (int a = 0; a < w; ++a)
	{
		const PacketBandwidth &bandwidth = m_Bandwidth[(m_nIncomingSequence - a) & kRingMask];
		const int total = bandwidth.msgbytes[INetChannelInfo::NETGROUP_TOTAL];
		// A label needs more than 300 bytes, a total that reaches graphMaximum, and over 11 rows
		// of space above the mark. A graphMaximum of 0 means that no packet was measured in this
		// paint.
		if (total <= 300 || graphMaximum == 0.0f || static_cast<float>(total) < graphMaximum || bandwidth.sampleY <= 11)
			continue;
		char text[32];
		snprintf(text, sizeof(text), "%i", total);
		const int column = x + w - 1 - a;
		// Half the text's width to the left, which centres the number over its column.
		PrintAt(column - TextWidth(text) / 2, bandwidth.sampleY - 11, Color(255, 255, 255, 255), text);
	}
}

// Draws one column per outgoing command at the bottom of the screen, newest at the right. The
// height is limited to kTimingHeight, which keeps the ramp index at 23 or below in the branch
// above the base line.
void CNetGraphPanel::DrawCommandTiming(int screenTall, int x, int w)
{
	const int base = screenTall - 4;
	const bool solid = net_graphsolid.GetInt() != 0;
	for (int a = 0; a < w; ++a)
	{
		const int column = x + w - 1 - a;
		const CommandTiming &command = m_Commands[(m_nOutgoingSequence - a) & kRingMask];
		const int height =
			ClampToInt(std::min(command.lerp / 3.0f * static_cast<float>(kTimingHeight), static_cast<float>(kTimingHeight)));
		if (height >= kExtrapolationPoint)
		{
			const int over = height - kExtrapolationPoint;
			// A height of 12 is 4 above the base line: solid draws ramp entries 8 to 11, otherwise
			// just entry 11 at the tip.
			for (int j = solid ? 0 : over - 1; j < over; ++j)
				AddLine(column, base - kExtrapolationPoint - j, 1, 1, m_ColourRamp[kExtrapolationPoint + j], 255);
		}
		else
		{
			// Below the base line the solid strip fills the gap up to it: height 0 draws ramp
			// entries 0 to 7 in eight rows, otherwise entry 0 alone.
			const int last = solid ? kExtrapolationPoint - height - 1 : 0;
			for (int j = 0; j <= last; ++j)
				AddLine(column, base - height - j, 1, 1, m_ColourRamp[std::max(0, height) + j], 255);
		}
		// Added after the strip's pixels, so the base line stays visible on top of them.
		AddLine(column, base - kExtrapolationPoint, 1, 1, m_BaseColour, 255);
		if (command.sent)
			AddLine(column, screenTall - 3, 1, 1, m_SendColour, 255);
		else
			AddLine(column, screenTall - 3, 1, 1, m_HoldColour, 200);
	}
}

void CNetGraphPanel::PrintAt(int x, int y, const Color &colour, const char *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	wchar wide[128];
	// The buffer size is passed in bytes, not in characters.
	WidenText(text, wide, sizeof(wide));
	surface->DrawSetTextFont(m_hFont);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(x, y);
	surface->DrawPrintText(wide, WideTextLength(wide));
}

void CNetGraphPanel::DrawTextBlock(int detail, int x, int y)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	const Color colour(229, 229, 178, 255);
	const int step = surface->GetFontTall(m_hFont);
	// The text starts level with the graph's top and moves down one font height per line.
	int row = ClampToInt(static_cast<float>(y) - net_graphheight.GetFloat());

	const float frameTime = gpGlobals ? gpGlobals->m_flAbsoluteFrameTime : 0.0f;
	// A running average that takes a tenth of each new frame: from 0.020 s, a frame of 0.010 s
	// moves it to 0.019 s, so the fps figure does not jump about.
	m_flSmoothedFrameTime = 0.9f * m_flSmoothedFrameTime + 0.1f * frameTime;
	// Keeps the division below from meeting 0; the display then reads 1 fps.
	if (m_flSmoothedFrameTime <= 0.0f)
		m_flSmoothedFrameTime = 1.0f;
	// During demo playback the ping is shown as 0.
	if (engine && engine->IsPlayingDemo())
		m_flAverageLatency = 0.0f;

	char text[256];
	snprintf(text, sizeof(text), "fps: %3i   ping: %i ms", ClampToInt(1.0f / m_flSmoothedFrameTime),
		ClampToInt(m_flAverageLatency * 1000.0f));
	PrintAt(x, row, colour, text);
	row += step;

	snprintf(text, sizeof(text), "in :%4i   %2.2f k/s  %3.1f/s",
		static_cast<int>(m_Bandwidth[m_nIncomingSequence & kRingMask].msgbytes[INetChannelInfo::NETGROUP_TOTAL]),
		m_flIncomingData, m_flIncomingPackets);
	PrintAt(x, row, colour, text);
	row += step;

	// Reads the command before the newest. When its size is 0 the last size shown is repeated, so
	// the figure does not drop to 0 between packets.
	int outSize = m_Commands[(m_nOutgoingSequence - 1) & kRingMask].size;
	if (outSize == 0)
		outSize = m_nLastOutSize;
	m_nLastOutSize = outSize;
	snprintf(text, sizeof(text), "out:%4i   %2.2f k/s  %3.1f/s", outSize, m_flOutgoingData, m_flOutgoingPackets);
	PrintAt(x, row, colour, text);
	row += step;

	if (detail >= 3)
	{
		snprintf(text, sizeof(text), "loss:%3i   choke: %i", ClampToInt(m_flAverageLoss * 100.0f),
			ClampToInt(m_flAverageChoke * 100.0f));
		PrintAt(x, row, colour, text);
	}
}

// Runs the whole graph for one frame: settings, channel data, placement, lines, then text. The
// text block comes last and is drawn at each non-zero detail level.
void CNetGraphPanel::PaintContents()
{
	// The held key acts as level 2 when the variable is 0; a level set by the variable wins.
	int detail = net_graph.GetInt();
	if (detail == 0 && (in_graph.state & KEY_HELD))
		detail = 2;
	// Still needed although the tick hides the panel, since up to half a second can pass before
	// that tick.
	if (detail == 0)
		return;
	// Written back to the variable itself, because DrawGraph and DrawHatches read it again and
	// divide by it.
	if (net_scale.GetFloat() <= 0.0f)
		net_scale.SetFloatValue(0.1f);

	int screenWide = 0, screenTall = 0;
	ScreenSize(screenWide, screenTall);
	// Leaves 5 pixels free on each side of the screen. With no screen size this is negative, and
	// the loops over columns do nothing.
	const int w = std::min({m_nGraphWidth, 1024, screenWide - 10});

	int biggest = 0;
	float graphMaximum = 0.0f;
	// Without a channel the rings and averages keep their last contents, and those are drawn
	// again.
	if (INetChannelInfo *info = engine ? engine->GetNetChannelInfo() : nullptr)
	{
		GetFrameData(info, biggest, graphMaximum);
		GetCommandInfo(info);
	}

	int clientWide = 0, clientTall = 0;
	GetHudSize(clientWide, clientTall);
	const int x = GraphX(net_graphpos.GetInt(), screenWide, clientWide, w);
	// Leaves the bottom 29 rows for the command strip.
	const int y = screenTall - 29;

	// The lines last for one paint; without this they would pile up from frame to frame.
	m_Lines.RemoveAll();
	if (detail < 3)
	{
		DrawGraph(x, y, w, detail, biggest);
		if (detail >= 2)
			DrawLargePacketLabels(x, w, graphMaximum);
		DrawCommandTiming(screenTall, x, w);
		// The graph's and the command strip's lines, one batch.
		DrawLineBatch();
		char text[32];
		snprintf(text, sizeof(text), "%i/s", m_pCommandRate ? m_pCommandRate->GetInt() : 0);
		// The command rate stands by the strip and the update rate by the graph's top; the lower
		// limit of 1 keeps both on a small screen.
		PrintAt(std::max(x + w - 26, 1), std::max(screenTall - 27, 1), Color(255, 255, 255, 255), text);
		snprintf(text, sizeof(text), "%i/s", m_pUpdateRate ? m_pUpdateRate->GetInt() : 0);
		PrintAt(std::max(x + w - 25, 1), ClampToInt(std::max(static_cast<float>(y) - net_graphheight.GetFloat() - 1.0f, 1.0f)),
			Color(255, 255, 255, 255), text);
	}
	DrawTextBlock(detail, x, y);
}
