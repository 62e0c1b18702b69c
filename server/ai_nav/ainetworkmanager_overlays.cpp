// The node graph's debug displays: the display bits the console commands
// toggle on the level's network manager ("ai_nodes", "ai_show_connect" ...),
// the editor hull they show, and the overlays drawn each server frame, a
// slice of 20 nodes at a time. Also "ai_show_node" and "ai_clear_bad_links".
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/contents.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

namespace
{
// This bounds the work of one call: with 50 nodes, successive calls cover nodes 0 to 19, 20 to 39
// and 40 to 49, then start again at 0.
constexpr int kSliceNodes = 20;

// The overlay slice's next first node.
int s_nOverlayNext = 0;

// Gives the id of the node closest to the issuing player's line of sight. The result is -1 when no
// player issued the command, no network is loaded or no node qualifies, and the callers store that
// -1 as "nothing selected".
int NodeUnderAimForIssuer()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !g_pLevelNetwork)
		return -1;
	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	// A cone cosine of 0 admits nodes less than 90 degrees off the view direction, and a node type
	// of 0 admits every type except deleted nodes.
	CAI_GraphNode *node = CAI_NetworkManager::NodeUnderAim(player->GetEyePoint(), forward, 0.0f, 0);
	return node ? node->GetId() : -1;
}

// Works out where a link's two ends are drawn for the hull being edited. Both ids must name
// existing nodes of the level network, because the nodes are used straight away.
void LinkEnds(CAI_GraphLink *link, Vector *a, Vector *b)
{
	const int hull = CAI_NetworkManager::gm_iEditorHull;
	CAI_GraphNode *src = g_pLevelNetwork->GetNode(link->m_iSrcID);
	CAI_GraphNode *dest = g_pLevelNetwork->GetNode(link->m_iDestID);
	*a = src->PositionForHull(hull);
	*b = dest->PositionForHull(hull);
	// A ground end is lifted one unit to keep the line clear of the floor. Ends of other types are
	// drawn exactly at the node's position.
	if (src->GetType() == NODE_GROUND)
		a->z += 1.0f;
	if (dest->GetType() == NODE_GROUND)
		b->z += 1.0f;
}
} // namespace

// Picks the hull for node positions, fit marks and link colours alike. It indexes per-hull arrays,
// so it has to stay between 0 and NUM_HULLS - 1; NextHull keeps it there by wrapping.
int CAI_NetworkManager::gm_iEditorHull = HUMAN_HULL;
// A value of -1 means no node is selected. The number can outlive the graph it was picked from, so
// the drawing code also checks it against the current node count.
int CAI_NetworkManager::gm_iSelectedConnectNode = -1;
int CAI_NetworkManager::gm_iSelectedVisibilityNode = -1;
bool CAI_NetworkManager::gm_bEditingAir = false;
bool CAI_NetworkManager::gm_bEditingLinks = false;
float CAI_NetworkManager::gm_flAirEditDistance = 300.0f;
int CAI_NetworkManager::gm_iLastDeletedNode = -1;

// The node keeps its place in the network and only its type changes, so the ids of other nodes and
// the ids held by links stay valid. NodeUnderAim skips it from then on.
void CAI_NetworkManager::MarkNodeDeleted(CAI_GraphNode *node)
{
	if (!node)
		return;
	node->SetType(NODE_DELETED);
	node->m_eNodeInfo |= bits_NODE_WC_CHANGED;
	GraphChanged();
	gm_iLastDeletedNode = node->GetId();
}

// The reverse of MarkNodeDeleted: the caller supplies the type, since deleting overwrote the old
// one. It starts a partial rebuild at once, where a deletion just leaves the rebuild flag for
// later.
void CAI_NetworkManager::MarkNodeLive(CAI_GraphNode *node, int nodeType)
{
	if (!node)
		return;
	node->SetType(static_cast<NodeType_e>(nodeType));
	node->m_eNodeInfo |= bits_NODE_WC_CHANGED;
	StartPartialRebuild();
	gm_iLastDeletedNode = -1;
}

// Turns off the displays that depend on links or visibility, because they would show the graph as
// it was before the edit. The node display stays on, and the rebuild flag makes
// DrawNetworkOverlays start a partial rebuild when a link display is next switched on.
void CAI_NetworkManager::GraphChanged()
{
	int &flags = m_pEditOps->m_debugNetOverlays;
	flags &= ~(bits_debugOverlayHulls | bits_debugOverlayConnections | bits_debugOverlayVisibility |
		bits_debugOverlayGraphConnect);
	flags |= bits_debugNeedRebuild;
	gm_bEditingLinks = false;
}

// Toggles displays. The node bit steps through three states on successive calls: off, nodes, nodes
// with their numbers, off again. The remaining bits are plain toggles.
void CAI_NetworkManager::SetDebugBits(int bits)
{
	int &flags = m_pEditOps->m_debugNetOverlays;
	if (bits & bits_debugOverlayNodes)
	{
		if (!(flags & bits_debugOverlayNodes))
		{
			flags |= bits_debugOverlayNodes;
			// MarkUnfit takes the test hull for itself, so it is handed back first. The fit marks
			// are refreshed here because the node colours about to be shown depend on them.
			CAI_TestHull::ReturnTestHull();
			MarkUnfit();
		}
		else if (!(flags & bits_debugOverlayNodesLev2))
		{
			flags |= bits_debugOverlayNodesLev2;
		}
		else
		{
			flags &= ~(bits_debugOverlayNodes | bits_debugOverlayNodesLev2);
		}
	}
	const int others = bits & ~bits_debugOverlayNodes;
	if (others)
	{
		// The other bits switch as a group: if one of them is already on, the whole group goes
		// off. With A on and B off, a call with A and B therefore leaves both off.
		if (flags & others)
			flags &= ~others;
		else
			flags |= others;
	}
}

// Tests each node against the edited hull and records the outcome in bits_NODE_WONT_FIT_HULL,
// which the node display turns into a colour. Without a test hull the marks from the previous run
// stay as they are.
void CAI_NetworkManager::MarkUnfit()
{
	CAI_TestHull *testHull = CAI_TestHull::GetTestHull();
	if (!testHull)
		return;
	const int hull = gm_iEditorHull;
	// The hull type, bounds and navigator have to be set before the loop, since CanFitAtNode is
	// asked through this test hull.
	testHull->SetHullType(hull);
	testHull->SetCollisionBounds(AI_HullMins(hull), AI_HullMaxs(hull));
	testHull->GetNavigator()->Init(m_pNetwork);
	// Each hull has its own exemption bit in the node's flags: hull 2 gives 1 << 2 = 4, moved up
	// by NODE_ENT_FLAGS_SHIFT. A node carrying the bit counts as fitting without being tested.
	const int skipFit = (1 << hull) << NODE_ENT_FLAGS_SHIFT;
	for (int i = 0; i < m_pNetwork->NumNodes(); ++i)
	{
		CAI_GraphNode *node = m_pNetwork->GetNode(i);
		// The mark is cleared as well as set, so a result for the previously selected hull does
		// not linger after NextHull.
		if (!(node->m_eNodeInfo & skipFit) && !testHull->GetNavigator()->CanFitAtNode(i, MASK_NPCSOLID_BRUSHONLY))
			node->m_eNodeInfo |= bits_NODE_WONT_FIT_HULL;
		else
			node->m_eNodeInfo &= ~bits_NODE_WONT_FIT_HULL;
	}
	CAI_TestHull::ReturnTestHull();
}

void CAI_NetworkManager::ClearEditMarks()
{
	m_pEditOps->m_debugNetOverlays |= bits_debugOverlayConnections;
	// Nodes drawn grey for bits_NODE_WC_CHANGED go back to the colour of their fit or type once
	// the mark is gone.
	for (int i = 0; i < m_pNetwork->NumNodes(); ++i)
		m_pNetwork->GetNode(i)->m_eNodeInfo &= ~(bits_NODE_WC_NEED_REBUILD | bits_NODE_WC_CHANGED);
}

void CAI_NetworkManager::NextHull()
{
	// The modulo wraps the last hull round to 0. The fit marks describe a single hull, so they
	// have to be worked out again after each step.
	gm_iEditorHull = (gm_iEditorHull + 1) % NUM_HULLS;
	MarkUnfit();
}

// Returns the unobstructed node with the smallest angle to the view direction, or null. The
// forward vector must be of unit length for the dot product to be the cosine of that angle; a cone
// cosine of 0.5, for example, admits nodes within 60 degrees.
CAI_GraphNode *CAI_NetworkManager::NodeUnderAim(const Vector &eye, const Vector &forward, float coneCosine, int nodeType)
{
	CAI_Network *network = g_pLevelNetwork;
	if (!network)
		return nullptr;
	CAI_GraphNode *best = nullptr;
	float bestDot = coneCosine;
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_GraphNode *node = network->GetNode(i);
		if (node->GetType() == NODE_DELETED || (nodeType != 0 && node->GetType() != nodeType))
			continue;
		const Vector position = node->PositionForHull(gm_iEditorHull);
		Vector direction = position - eye;
		VectorNormalize(direction);
		const float dot = DotProduct(direction, forward);
		// The limit starts at the cone's cosine and rises with each accepted node, so one
		// comparison serves both the cone and the search for the best. Testing it before the trace
		// spares a trace for nodes that could not win.
		if (dot <= bestDot)
			continue;
		CTraceResult trace;
		UTIL_TraceLineIgnore(eye, position, 0x4081, nullptr, 0, &trace);
		// A fraction below 1 means something lies between the eye and the node. Such a node must
		// not raise bestDot, or it would hide a visible node slightly further off the line of
		// sight.
		if (trace.m_flFraction < 1.0f)
			continue;
		best = node;
		bestDot = dot;
	}
	return best;
}

// Draws one slice of the graph per call and relies on the overlays' lifetime to keep earlier
// slices on screen until their turn comes round again. The flags are copied once at the start, so
// a rebuild started during the call does not change what this call draws.
void CAI_NetworkManager::DrawNetworkOverlays()
{
	if (!NetworksLoaded() || !m_pNetwork || !m_pEditOps)
		return;
	const int flags = m_pEditOps->m_debugNetOverlays;
	const int count = m_pNetwork->NumNodes();
	if (!(flags & 0x3FF))
		return;
	// Allows 5 ms per node, or 0.1 seconds for a slice of 20. A graph of 1000 nodes takes 50 calls
	// and its overlays last 4.995 seconds, so they persist while calls come at least about every
	// 0.1 seconds. Up to 21 nodes the minimum of 0.1 applies.
	float duration = static_cast<float>(count - 1) * 0.005f;
	if (duration < 0.1f)
		duration = 0.1f;
	// Hints stand on their own: a level of placed hints and no nodes shows
	// them too.
	if (flags & bits_debugOverlayHints)
		CAI_HintDirectory::DrawHintOverlays(duration);
	if (count == 0)
		return;
	// The position survives between calls and may lie beyond the end of a network that now has
	// fewer nodes.
	if (s_nOverlayNext >= count)
		s_nOverlayNext = 0;
	const int first = s_nOverlayNext;
	const int last = first + kSliceNodes < count ? first + kSliceNodes : count;
	s_nOverlayNext = last >= count ? 0 : last;
	const int hull = gm_iEditorHull;

	if (flags & bits_debugOverlayGrid)
	{
		CBasePlayer *player = UTIL_PlayerAtIndex(1) ? ToBasePlayer(UTIL_PlayerAtIndex(1)) : nullptr;
		if (player)
		{
			Vector forward;
			AnglesToForward(player->GetEyeOrientation(), forward);
			const Vector eye = player->GetEyePoint();
			CTraceResult trace;
			UTIL_TraceLineIgnore(eye, eye + forward * 2048.0f, 0x200400B, player, 0, &trace);
			// An upward normal above 0.5 accepts surfaces tilted less than 60 degrees, so looking
			// at a wall draws no grid. The grid sits one unit above the hit point.
			if (trace.m_flFraction < 1.0f && trace.m_Plane.normal.z > 0.5f)
				DebugDraw::Grid(trace.m_vecEnd + Vector(0.0f, 0.0f, 1.0f));
		}
	}
	// Displays of links and connectivity wait for the rebuild of a graph the
	// editor changed.
	const int linkDisplays = bits_debugOverlayGraphConnect | bits_debugOverlayHulls | bits_debugOverlayConnections;
	// While the rebuild flag is set, this call asks for the rebuild and leaves links and
	// connectivity undrawn. Node boxes and the screen text do not wait.
	const bool stale = (flags & bits_debugNeedRebuild) && (flags & linkDisplays);
	if (stale)
		StartPartialRebuild();
	if (!stale && (flags & bits_debugOverlayGraphConnect) && gm_iSelectedConnectNode != -1 &&
		gm_iSelectedConnectNode < count)
	{
		// Lines run from the selected node to the connected nodes of the current slice, so the
		// full fan builds up over several calls.
		const Vector from = m_pNetwork->GetNode(gm_iSelectedConnectNode)->PositionForHull(hull);
		for (int i = first; i < last; ++i)
		{
			if (m_pNetwork->IsConnected(gm_iSelectedConnectNode, i))
				DebugDraw::Line(from, m_pNetwork->GetNode(i)->PositionForHull(hull), 255, 0, 255, false, duration);
		}
	}
	for (int i = first; i < last && !stale; ++i)
	{
		CAI_GraphNode *node = m_pNetwork->GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			CAI_GraphLink *link = node->GetLinkByIndex(l);
			// A link between nodes 3 and 7 is drawn while visiting 3 and skipped while visiting 7.
			// Without this the same line and boxes would be drawn twice.
			if (link->DestNodeID(i) < i)
				continue;  // each link once
			Vector a, b;
			LinkEnds(link, &a, &b);
			// Move types are kept per hull, so the same link can change colour or vanish after
			// ai_next_hull.
			const int moves = link->m_iAcceptedMoveTypes[hull];
			if (flags & bits_debugOverlayHulls)
			{
				const Vector &mins = AI_HullMins(hull);
				const Vector &maxs = AI_HullMaxs(hull);
				// These tests are independent, unlike the line colours further down: a link that
				// allows both ground movement and jumping gets two overlapping boxes.
				if (moves & bits_CAP_MOVE_FLY)
					DebugDraw::SweptBox(a, b, mins, maxs, QAngle(0, 0, 0), 100, 255, 255, 20, duration);
				if (moves & bits_CAP_MOVE_CLIMB)
					DebugDraw::SweptBox(a, b, mins, maxs, QAngle(0, 0, 0), 255, 0, 255, 20, duration);
				if (moves & bits_CAP_MOVE_GROUND)
					DebugDraw::SweptBox(a, b, mins, maxs, QAngle(0, 0, 0), 0, 255, 50, 20, duration);
				if (moves & bits_CAP_MOVE_JUMP)
					DebugDraw::SweptBox(a, b, mins, maxs, QAngle(0, 0, 0), 0, 0, 255, 20, duration);
			}
			if (flags & bits_debugOverlayConnections)
			{
				const bool airEnd = m_pNetwork->GetNode(link->m_iSrcID)->GetType() == NODE_AIR ||
					m_pNetwork->GetNode(link->m_iDestID)->GetType() == NODE_AIR;
				// One line per link, with the first match deciding its colour. The stale and
				// switched-off marks come before the move types, so a link in either state does
				// not look usable.
				if (link->m_LinkInfo & bits_LINK_STALE_SUGGESTED)
					DebugDraw::Line(a, b, 255, 0, 0, false, duration);
				else if (link->m_LinkInfo & bits_LINK_OFF)
					DebugDraw::Line(a, b, 100, 100, 100, false, duration);
				else if ((moves & bits_CAP_MOVE_FLY) && (flags & bits_debugOverlayFlyConnections))
					DebugDraw::Line(a, b, 100, 255, 255, false, duration);
				else if (moves & bits_CAP_MOVE_CLIMB)
					DebugDraw::Line(a, b, 255, 0, 255, false, duration);
				else if (moves & bits_CAP_MOVE_GROUND)
					DebugDraw::Line(a, b, 0, 255, 50, false, duration);
				else if ((moves & bits_CAP_MOVE_JUMP) && (flags & bits_debugOverlayJumpConnections))
					DebugDraw::Line(a, b, 0, 0, 255, false, duration);
				else if (!(airEnd && !(flags & bits_debugOverlayFlyConnections)) &&
					!(link->m_iAcceptedMoveTypes[hull] == bits_CAP_MOVE_JUMP &&
						!(flags & bits_debugOverlayJumpConnections)))
					DebugDraw::Line(a, b, 100, 25, 25, false, duration);
			}
		}
	}
	if (flags & bits_debugOverlayNodes)
	{
		const Vector half(5.0f, 5.0f, 5.0f);
		const Vector hintHalf(7.0f, 7.0f, 7.0f);
		for (int i = first; i < last; ++i)
		{
			CAI_GraphNode *node = m_pNetwork->GetNode(i);
			const Vector position = node->PositionForHull(hull);
			int r = 255, g = 0, b = 0;
			// The order sets which fact wins when several hold: connectivity to the selected node,
			// then an edit mark, then a failed hull fit, then the type. A type with no branch
			// keeps the initial red.
			if ((flags & bits_debugOverlayGraphConnect) && gm_iSelectedConnectNode != -1 && gm_iSelectedConnectNode < count)
			{
				const bool connected = m_pNetwork->IsConnected(gm_iSelectedConnectNode, i);
				r = connected ? 0 : 255, g = 0, b = connected ? 255 : 0;
			}
			else if (node->m_eNodeInfo & bits_NODE_WC_CHANGED)
				r = 200, g = 200, b = 200;
			else if (node->m_eNodeInfo & bits_NODE_WONT_FIT_HULL)
				r = 255, g = 25, b = 25;
			else if (node->GetType() == NODE_AIR)
				r = 0, g = 255, b = 255;
			else if (node->GetType() == NODE_GROUND)
				r = 0, g = 255, b = 100;
			else if (node->GetType() == NODE_CLIMB)
				r = 255, g = 0, b = 255;
			DebugDraw::Box(position, -half, half, r, g, b, 0, duration);
			if (node->GetType() == NODE_CLIMB)
			{
				// The node's yaw is in degrees and the trigonometric functions take radians. The
				// 12-unit line shows the climb node's facing: yaw 90 points along +y.
				const float yaw = node->GetYaw() * static_cast<float>(M_PI) / 180.0f;
				DebugDraw::Line(position, position + Vector(std::cos(yaw), std::sin(yaw), 0.0f) * 12.0f, 255, 0, 255,
					false, duration);
			}
			// The hint box reaches 7 units from the centre against the node's 5, so both outlines
			// remain visible.
			if (node->GetHint())
				DebugDraw::Box(position, -hintHalf, hintHalf, 255, 255, 0, 0, duration);
			if (flags & bits_debugOverlayNodesLev2)
			{
				char text[64];
				// The table of editor ids can be empty; the label then leaves the wc number out
				// instead of looking it up.
				if (m_pEditOps->m_pNodeIndexTable.Count() > 0)
					snprintf(text, sizeof(text), "%i (wc:%i; z:%i)", i, m_pEditOps->GetWorldCraftID(i), node->GetZone());
				else
					snprintf(text, sizeof(text), "%i (z:%i)", i, node->GetZone());
				DebugDraw::Text(position + Vector(6.0f, 6.0f, 6.0f), text, false, duration);
			}
		}
	}
	if (flags & (bits_debugOverlayNodes | bits_debugOverlayHulls | bits_debugOverlayConnections))
	{
		char text[256];
		int used = snprintf(text, sizeof(text), "Displaying:\n  %s\n\n", AI_HullName(hull));
		// snprintf returns the length the full text would have had, so the result is checked
		// against the buffer before it serves as an offset. Otherwise the remaining size could
		// wrap round to a huge number.
		if (gm_bEditMode && used > 0 && used < static_cast<int>(sizeof(text)))
			snprintf(text + used, sizeof(text) - static_cast<size_t>(used), "Editing:\n  %s (m)\n  %s (l)",
				gm_bEditingAir ? "Air" : "Ground", gm_bEditingLinks ? "Links" : "Nodes");
		HudTextParams params = {};
		params.x = 0.8f;
		params.y = 0.8f;
		const bool changed = (flags & bits_debugNeedRebuild) != 0;
		params.r1 = params.a1 = 255;
		// Dropping green and blue turns the text from white to red while the graph waits for a
		// rebuild.
		params.g1 = params.b1 = changed ? 0 : 255;
		params.r2 = params.g2 = params.b2 = params.a2 = 255;
		params.holdTime = 1.0f;
		UTIL_ShowHudMessageToAll(params, text);
	}
}

// ---------------------------------------------------------------------------
// The display commands.

namespace
{
// Commands can be typed when no network manager exists; they then do nothing.
void SetBigNetBits(int bits)
{
	if (!g_pNetworkManager)
		return;
	g_pNetworkManager->SetDebugBits(bits);
}

// Makes a handler and a console command from one name: for ai_nodes, the function CC_ai_nodes and
// the command object ai_nodes, whose typed name comes from the # operator. Commands made this way
// are cheats.
#define GRAPH_DISPLAY_COMMAND(name, bits, help)                                                                    \
	void CC_##name() { SetBigNetBits(bits); }                                                                      \
	ConCommand name(#name, CC_##name, help, FCVAR_CHEAT)

GRAPH_DISPLAY_COMMAND(ai_nodes, bits_debugOverlayNodes,
	"Toggles node display.  First call displays the nodes for the given network as green objects.  Second call  "
	"displays the nodes and their IDs.  Nodes are color coded as follows:\n\tGreen\t\t- ground node\n\tCyan\t\t- air "
	"node\n\tMagenta\t- climb node\n\tGrey\t\t- node not available for selected hull size\n\tOrange \t- node "
	"currently locked");
GRAPH_DISPLAY_COMMAND(ai_show_connect, bits_debugOverlayConnections,
	"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color "
	"code as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying "
	"movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled");
// This bit merely refines the connection display, as the fly bit does. Turned on by itself it
// draws no lines; ai_show_connect has to be on too.
GRAPH_DISPLAY_COMMAND(ai_show_connect_jump, bits_debugOverlayJumpConnections,
	"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color "
	"code as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying "
	"movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled");
GRAPH_DISPLAY_COMMAND(ai_show_connect_fly, bits_debugOverlayFlyConnections,
	"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color "
	"code as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying "
	"movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled");
GRAPH_DISPLAY_COMMAND(ai_show_grid, bits_debugOverlayGrid, "Draw a grid on the floor where looking.");
GRAPH_DISPLAY_COMMAND(ai_show_hints, bits_debugOverlayHints,
	"Displays all hints as small boxes\n\tBlue\t\t- hint is available for use\n\tRed\t\t- hint is currently being "
	"used by an NPC\n\tOrange\t\t- hint not being used by timed out\n\tGrey\t\t- hint has been disabled");

void CC_AI_ShowHull()
{
	if (g_pNetworkManager)
		g_pNetworkManager->SetDebugBits(bits_debugOverlayHulls);
}
ConCommand ai_show_hull("ai_show_hull", CC_AI_ShowHull,
	"Displays the allowed hulls between each node for the currently selected hull type.  Hulls are color code as "
	"follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying "
	"movement\n\tMagenta\t- climbing movement\n\tArguments: \t-none-",
	FCVAR_CHEAT);

void CC_AI_ShowVisibility()
{
	if (!g_pNetworkManager)
		return;
	CAI_NetworkManager::gm_iSelectedVisibilityNode = NodeUnderAimForIssuer();
	g_pNetworkManager->SetDebugBits(bits_debugOverlayVisibility);
}
ConCommand ai_show_visibility("ai_show_visibility", CC_AI_ShowVisibility,
	"Toggles visibility display for the node that the player is looking at.  Nodes that are visible from the "
	"selected node will be drawn in red with yellow lines connecting to the selected node.  Nodes that are not "
	"visible from the selected node will be drawn in blue.",
	FCVAR_CHEAT);

void CC_AI_ShowGraphConnect()
{
	if (!g_pNetworkManager)
		return;
	// The node is picked on every call, including the one that switches the display off. If none
	// is in view the selection becomes -1 and no connection lines are drawn.
	CAI_NetworkManager::gm_iSelectedConnectNode = NodeUnderAimForIssuer();
	g_pNetworkManager->SetDebugBits(bits_debugOverlayGraphConnect);
}
ConCommand ai_show_graph_connect("ai_show_graph_connect", CC_AI_ShowGraphConnect,
	"Toggles graph connection display for the node that the player is looking at.  Nodes that are connected to the "
	"selected node by the net graph will be drawn in red with magenta lines connecting to the selected node.  Nodes "
	"that are not connected via the net graph from the selected node will be drawn in blue.",
	FCVAR_CHEAT);

void CC_AI_NextHull()
{
	if (g_pNetworkManager)
		g_pNetworkManager->NextHull();
}
ConCommand ai_next_hull("ai_next_hull", CC_AI_NextHull,
	"Cycles through the various hull sizes.  Currently selected hull size is written to the screen.  Controls which "
	"connections are shown when ai_show_hull or ai_show_connect commands are used\n\tArguments:\t-none-",
	FCVAR_CHEAT);

void CC_AI_ShowNode()
{
	if (!engine || engine->Cmd_Argc() < 2 || !g_pLevelNetwork)
		return;
	// atoi gives 0 for text that is not a number, so such an argument highlights node 0. Ids
	// outside the network are ignored.
	const int id = atoi(engine->Cmd_Argv(1));
	if (id < 0 || id >= g_pLevelNetwork->NumNodes())
		return;
	if (CAI_GraphNode *node = g_pLevelNetwork->GetNode(id))
		DebugDraw::Cross(node->GetOrigin(), 1024.0f, 255, 255, 255, true, 5.0f);
}
// Drawing only; left open to every client as the game does.
ConCommand ai_show_node("ai_show_node", CC_AI_ShowNode, "Highlight the specified node", 0);

void CC_AI_ClearBadLinks()
{
	if (!g_pLevelNetwork)
		return;
	for (int i = 0; i < g_pLevelNetwork->NumNodes(); ++i)
	{
		CAI_GraphNode *node = g_pLevelNetwork->GetNode(i);
		// A link listed at both of its nodes is visited twice, which does no harm when clearing a
		// bit. The link's other bits, such as bits_LINK_OFF, are kept.
		for (int l = 0; l < node->NumLinks(); ++l)
			node->GetLinkByIndex(l)->m_LinkInfo &= static_cast<unsigned char>(~bits_LINK_STALE_SUGGESTED);
	}
}
// It changes the graph every NPC routes over: a cheat, not for any client.
ConCommand ai_clear_bad_links("ai_clear_bad_links", CC_AI_ClearBadLinks,
	"Clears bits set on nav links indicating link is unusable ", FCVAR_CHEAT);
} // namespace
