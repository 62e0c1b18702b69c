/*
 * Turns placed nodes into a linked graph by testing, for neighbouring nodes and each hull, how an
 * NPC could get from one to the other. Build runs in fixed stages: place the nodes, find
 * neighbours by sight, thin them out by direction, add the pairs named by dynamic links, probe
 * movement to create links, then number the zones. Rebuild repeats these stages except the last
 * for changed nodes and those near them. The stages share a neighbour matrix and processed flags,
 * sized once placement has settled the node count, and a borrowed test hull that stands in for an
 * NPC. BeginBuild and EndBuild must bracket them.
 */
#include "server/ai_nav/ai_networkbuilder.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/contents.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_utils.h"
#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_networkbuildhelper.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/mapents/brushes.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

CAI_GraphBuilder g_AINetworkBuilder;

namespace
{
// Visibility and movement tests see only the world.
constexpr unsigned int kLinkTestMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_GRATE | CONTENTS_MONSTERCLIP;
// Candidate neighbours: within 720 units, 1440 to air nodes (squared).
constexpr float kNeighborRangeSqr = 518400.0f;
constexpr float kAirNeighborRangeSqr = 2073600.0f;
// Two neighbours within 22.5 degrees of each other are redundant.
constexpr float kRedundantCosine = 0.92388f;
// The hint type of nodes whose neighbours keep apart from the others.
constexpr int kHintKeepApart = 904;

// No node has id -1, so no pair is debugged until the command sets one.
int g_DebugConnectA = -1;
int g_DebugConnectB = -1;

bool IsDebugPair(int a, int b)
{
	return (a == g_DebugConnectA && b == g_DebugConnectB) || (a == g_DebugConnectB && b == g_DebugConnectA);
}

// A build message of the pair, printed only while that pair is debugged.
__attribute__((format(printf, 3, 4))) void PairMsg(int a, int b, const char *format, ...)
{
	// Leaves before any formatting, since these calls sit in loops over all pairs of nodes. Longer
	// texts are cut to 511 characters below.
	if (!IsDebugPair(a, b))
		return;
	char text[512];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	// Passed as an argument, so a percent sign in the finished text is not read as a format.
	DevMsg("%s", text);
}

void DebugConnectCommand()
{
	// Argument 0 is the command's own name, so two node ids make a count of three.
	if (!engine || engine->Cmd_Argc() < 3)
		return;
	// atoi gives 0 for text that is not a number, which selects node 0.
	CAI_GraphBuilder::SetDebugPair(std::atoi(engine->Cmd_Argv(1)), std::atoi(engine->Cmd_Argv(2)));
	DevMsg("ai_debug_node_connect: debugging enbabled for %d <--> %d\n", g_DebugConnectA, g_DebugConnectB);
}

// Any client could change what the server prints while building: a cheat,
// like the other commands that change the AI's shared state.
ConCommand ai_debug_node_connect("ai_debug_node_connect", DebugConnectCommand,
	"Debug the attempted connection between two nodes", FCVAR_CHEAT);

bool IsAir(const CAI_GraphNode *node)
{
	return node->GetType() == NODE_AIR;
}

bool IsClimb(const CAI_GraphNode *node)
{
	return node->GetType() == NODE_CLIMB;
}

bool HasKeepApartHint(const CAI_GraphNode *node)
{
	return node->GetHint() && node->GetHint()->HintType() == kHintKeepApart;
}

// A line through the world (the filter passes over nothing).
void TraceWorldLine(const Vector &start, const Vector &end, unsigned int mask, CTraceResult *trace)
{
	CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
	UTIL_TraceLineFilter(start, end, mask, &filter, trace);
}

// The height of the floor below the point: the world's, or that of an
// entity flagged as a floor that lies above it.
float FloorHeight(const Vector &point, float depth)
{
	const Vector end = point - Vector(0.0f, 0.0f, depth);
	CTraceResult world, entities;
	TraceWorldLine(point, end, MASK_NPCSOLID_BRUSHONLY, &world);
	TraceWorldLine(point, end, MASK_NPCSOLID, &entities);
	// The smaller fraction is the hit nearer to the point, and so the higher floor.
	if (entities.m_flFraction < world.m_flFraction && entities.m_pEnt &&
		(entities.m_pEnt->m_fFlags & FL_WORLDBRUSH))
		return entities.m_vecEnd.z;
	// With no hit within the depth this is the trace's end, point.z - depth, so a missing floor
	// shows up as a very low one.
	return world.m_vecEnd.z;
}

int EditorId(int nodeId)
{
	// -1 stands for no editor id when the manager or its edit tools are absent.
	return g_pNetworkManager && g_pNetworkManager->GetEditOps()
		? g_pNetworkManager->GetEditOps()->GetWorldCraftID(nodeId)
		: -1;
}

// Whether two climb nodes line up for a ladder: the same facing, the second
// on the first's line, and the way between them vertical or a 2:1 slope.
bool LinedUpForClimbing(const CAI_GraphNode *source, const CAI_GraphNode *dest, const Vector &a, const Vector &b)
{
	const float yawS = source->GetYaw() * 0.017453292f;
	const float yawD = dest->GetYaw() * 0.017453292f;
	const Vector dirS(cosf(yawS), sinf(yawS), 0.0f);
	const Vector dirD(cosf(yawD), sinf(yawD), 0.0f);
	// The dot product of two unit vectors is the cosine of the angle between them, so this allows
	// facings about 8 degrees apart.
	if (1.0f - DotProduct(dirS, dirD) > 0.01f)
		return false;
	const Vector offset = b - a;
	// dirS has length 1, so the 2D cross product is the sideways distance in units from the line
	// through a along the first node's facing.
	if (fabsf(offset.x * dirS.y - offset.y * dirS.x) > 0.01f)
		return false;
	Vector up = a - b;
	// Two equal points have no direction to judge.
	if (VectorNormalize(up) == 0.0f)
		return false;
	// The cosine between the way and the facing. As the points already share the facing's line, 0
	// means straight up. A way 2 up for 1 forward gives 1 / sqrt(5) = 0.4472.
	const float slope = fabsf(DotProduct(up, dirS));
	return slope <= 0.05f || fabsf(slope - 0.4472f) <= 0.05f;
}

// Whether the hull's box sweeps clear from one point to the other.
bool SweepClear(CAI_TestHull *hull, const Vector &from, const Vector &to, int hullType)
{
	// The test hull is itself an entity in the world, so the sweep has to pass over it.
	CTraceFilterSimple filter(hull, COLLISION_GROUP_NONE);
	CTraceResult trace;
	UTIL_TraceHullFilter(from, to, AI_HullMins(hullType), AI_HullMaxs(hullType), kLinkTestMask, &filter, &trace);
	// A box that begins inside something solid counts as blocked, whatever its fraction says.
	return !trace.m_bStartSolid && trace.m_flFraction == 1.0f;
}

// The engine's real time (the host's is virtual, so that runs replay).
double RealTimeNow()
{
	return gpGlobals ? static_cast<double>(gpGlobals->m_flRealTime) : 0.0;
}
} // namespace

void CAI_GraphBuilder::SetDebugPair(int a, int b)
{
	g_DebugConnectA = a;
	g_DebugConnectB = b;
}

// ---------------------------------------------------------------------------
// The full build.

bool CAI_GraphBuilder::BeginBuild(CAI_Network *network)
{
	// Each false return leaves no hull borrowed, so callers return at once without EndBuild.
	if (!network || network->NumNodes() == 0)
		return false;
	m_pTestHull = CAI_TestHull::GetTestHull();
	if (!m_pTestHull)
		return false;
	m_pNetwork = network;
	// ComputeConnection asks this navigator about nodes by id, so it has to work on the network
	// being built.
	m_pTestHull->GetNavigator()->Init(network);
	return true;
}

void CAI_GraphBuilder::EndBuild()
{
	m_Neighbors.clear();
	m_Processed.clear();
	CAI_TestHull::ReturnTestHull();
	// With the pointer cleared, ComputeConnection returns 0 outside a build instead of using a
	// hull that was handed back.
	m_pTestHull = nullptr;
	m_pNetwork = nullptr;
}

void CAI_GraphBuilder::Build(CAI_Network *network)
{
	if (!BeginBuild(network))
		return;

	// Only a game that defines the hook's class gets one (no warning about an
	// unknown class otherwise).
	CBaseEntity *helperEntity = GetEntityFactoryDictionary()->FactoryForClassname("ai_network_build_helper")
		? CreateEntityByName("ai_network_build_helper")
		: nullptr;
	// The cast yields null both for no entity and for one of another class, so the hook is
	// optional; the entity itself is still removed at the end.
	CAI_NetworkBuildHelper *helper = dynamic_cast<CAI_NetworkBuildHelper *>(helperEntity);

	const double buildStart = RealTimeNow();
	DevMsg("Building AI node graph...\n");

	double phase = RealTimeNow();
	DevMsg("Initializing node positions...\n");
	// The count is read anew on each pass because placing a climb node can append exit nodes.
	// Those are visited as well, but carry an exit bit and are left as they are.
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		InitNodePosition(network, network->GetNode(i));
		if (helper)
			helper->PostInitNodePosition(network, network->GetNode(i));
	}
	DevMsg("...done initializing node positions. %f seconds\n", RealTimeNow() - phase);

	phase = RealTimeNow();
	DevMsg("Initializing node neighbors...\n");
	// Taken after placement, as no later stage adds nodes; the matrix has one row and one column
	// for each.
	const int count = network->NumNodes();
	m_Processed.assign(count, false);
	m_Neighbors.assign(count, std::vector<bool>(count, false));
	for (int i = 0; i < count; ++i)
	{
		// Both steps finish for one node before the next begins: later nodes copy an earlier
		// node's answer for their pair, and it has to include what was revoked.
		InitNeighbors(network, network->GetNode(i));
		RevokeRedundantNeighbors(network, network->GetNode(i));
	}
	DevMsg("...done initializing node neighbors. %f seconds\n", RealTimeNow() - phase);

	phase = RealTimeNow();
	DevMsg("Forcing dynamic link neighbors...\n");
	// Comes after the thinning, which could otherwise drop a dynamic link's pair for a closer node
	// in the same direction.
	ForceDynamicLinkNeighbors(network);
	DevMsg("...done forcing dynamic link neighbors. %f seconds\n", RealTimeNow() - phase);

	phase = RealTimeNow();
	DevMsg("Determining links...\n");
	// InitLinks passes over pairs that are already linked, so old links left in place would keep
	// their old move types.
	network->DeleteAllLinks();
	for (int i = 0; i < count; ++i)
		InitLinks(network, network->GetNode(i));
	DevMsg("...done determining links. %f seconds\n", RealTimeNow() - phase);

	phase = RealTimeNow();
	DevMsg("Determining zones...\n");
	// Zones follow from links, so they can be numbered only once all links exist.
	network->ComputeZones();
	DevMsg("...done determining zones. %f seconds\n", RealTimeNow() - phase);
	DevMsg("...done building AI node graph, %f seconds\n", RealTimeNow() - buildStart);
	EndBuild();
	if (helperEntity)
		UTIL_RemoveEntity(helperEntity);
}

void CAI_GraphBuilder::Rebuild(CAI_Network *network)
{
	if (!BeginBuild(network))
		return;
	const int count = network->NumNodes();

	// The changed nodes and every node near one of them.
	std::vector<bool> marked(count, false);
	for (int i = 0; i < count; ++i)
	{
		CAI_GraphNode *changed = network->GetNode(i);
		if (!(changed->m_eNodeInfo & bits_NODE_WC_CHANGED))
			continue;
		for (int j = 0; j < count; ++j)
		{
			CAI_GraphNode *other = network->GetNode(j);
			// The type of the node being reached sets the distance: an air node 1000 units from a
			// changed node is rebuilt, a ground node there is not.
			const float reach = other->GetType() == NODE_AIR ? 1440.0f : 720.0f;
			if (j == i || (other->GetOrigin() - changed->GetOrigin()).Length() < reach)
			{
				other->m_eNodeInfo |= bits_NODE_WC_NEED_REBUILD;
				// Groups are not numbered again here. In this zone IsConnected does not rule out
				// routes over the new links on the strength of old numbers.
				other->SetZone(AI_NODE_ZONE_UNIVERSAL);
				marked[j] = true;
			}
		}
	}

	for (int i = 0; i < count; ++i)
	{
		if (marked[i])
			InitNodePosition(network, network->GetNode(i));
	}
	// Placement may add climb exits: everything below covers them too.
	const int placed = network->NumNodes();
	// Nodes added by placement start unmarked: they are tested as neighbours of marked nodes but
	// get no pass of their own.
	marked.resize(placed, false);
	m_Processed.assign(placed, false);
	m_Neighbors.assign(placed, std::vector<bool>(placed, false));
	for (int i = 0; i < placed; ++i)
	{
		// Links between a marked and an unmarked node are made from the marked side, since both
		// nodes list the same link.
		if (!marked[i])
			continue;
		InitNeighbors(network, network->GetNode(i));
		RevokeRedundantNeighbors(network, network->GetNode(i));
	}
	ForceDynamicLinkNeighbors(network);
	// Old links of all marked nodes go before any new one is made. In a single loop, a later
	// marked node's turn would free the links an earlier one had just made to it.
	for (int i = 0; i < placed; ++i)
	{
		if (marked[i])
			network->DeleteNodeLinks(i);
	}
	for (int i = 0; i < placed; ++i)
	{
		if (marked[i])
			InitLinks(network, network->GetNode(i));
	}

	const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
	for (int i = 0; i < hints.Count(); ++i)
		hints[i]->ResolveTargetNode();
	EndBuild();
}

// ---------------------------------------------------------------------------
// Node placement.

void CAI_GraphBuilder::InitNodePosition(CAI_Network *network, CAI_GraphNode *node)
{
	switch (node->GetType())
	{
	case NODE_DELETED:
	case NODE_AIR:
		return;
	case NODE_GROUND:
		DropNode(node);
		// The height is the offset from the origin to the standing position, so a large negative
		// value means a floor far below the node or none found.
		if (node->GetHeight(SMALL_CENTERED_HULL) < -100.0f)
		{
			const Vector &origin = node->GetOrigin();
			DevWarning("ERROR: Node %.0f %.0f %.0f, WC ID# %i, is either too low (fell through floor) or too high "
					   "(>100 units above floor)\n",
				static_cast<double>(origin.x), static_cast<double>(origin.y), static_cast<double>(origin.z),
				EditorId(node->GetId()));
			// InitLinks refuses every link to or from a node with this bit.
			node->m_eNodeInfo |= bits_NODE_FALLEN;
		}
		return;
	case NODE_CLIMB:
		InitClimbNodePosition(network, node);
		return;
	default:
		DevMsg("Bad node type!\n");
		return;
	}
}

void CAI_GraphBuilder::DropNode(CAI_GraphNode *node)
{
	// The heights stay as they are, for every hull.
	if (node->m_eNodeInfo & bits_DONT_DROP)
		return;
	const Vector &origin = node->GetOrigin();
	for (int hull = 0; hull < NUM_HULLS; ++hull)
	{
		const Vector &mins = AI_HullMins(hull);
		const Vector &maxs = AI_HullMaxs(hull);
		// The box is flat at mins.z, so this start puts it 0.1 above the node's origin whatever
		// the hull's shape.
		const Vector start = origin + Vector(0.0f, 0.0f, 0.1f - mins.z);
		const Vector end = start - Vector(0.0f, 0.0f, 384.0f);
		CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
		CTraceResult trace;
		// A flat box at the hull's bottom.
		UTIL_TraceHullFilter(start, end, mins, Vector(maxs.x, maxs.y, mins.z), MASK_NPCSOLID_BRUSHONLY, &filter, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 255, 0, true, -1.0f);
		// A box that starts in something solid keeps its starting height; otherwise the hull rests
		// 0.1 above where the trace ended. With mins.z = 0, a trace that ends 20 below the origin
		// gives -19.9, and a missed floor gives 0.1 - 384 + 0.1 = -383.8.
		node->SetHeight(hull, trace.m_bStartSolid ? 0.1f - mins.z : trace.m_vecEnd.z - origin.z + 0.1f);
	}
}

void CAI_GraphBuilder::InitClimbNodePosition(CAI_Network *network, CAI_GraphNode *node)
{
	// Exit nodes are complete when the code below creates them; treating one as a ladder top would
	// create further exits from it.
	if (node->m_eNodeInfo & bits_NODE_CLIMB_EXIT)
		return;
	// In front of the climbing surface: a floor close below makes it the
	// ladder's bottom.
	const Vector front = node->PositionForHull(SMALL_CENTERED_HULL);
	{
		CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
		CTraceResult trace;
		UTIL_TraceHullFilter(front, front - Vector(0.0f, 0.0f, 37.0f), AI_HullMins(SMALL_CENTERED_HULL),
			AI_HullMaxs(SMALL_CENTERED_HULL), MASK_NPCSOLID_BRUSHONLY, &filter, &trace);
		if (!trace.m_bStartSolid && trace.m_flFraction < 1.0f)
		{
			// The assignment clears every other bit, bits_DONT_DROP among them, so DropNode does
			// run.
			node->m_eNodeInfo = bits_NODE_CLIMB_BOTTOM;
			DropNode(node);
			return;
		}
	}
	// Once networks are loaded a ladder top adds no nodes here and keeps the info bits it came
	// with.
	if (CAI_NetworkManager::NetworksLoaded())
		return;

	// The top: an exit wherever the way off is clear and has a floor near
	// the node's height; each exit is a node of its own at the same origin.
	bool found = false;
	for (const int exit : {bits_NODE_CLIMB_OFF_FORWARD, bits_NODE_CLIMB_OFF_LEFT, bits_NODE_CLIMB_OFF_RIGHT})
	{
		// PositionForHull chooses the side from the node's own info bits, so each way off is tried
		// by setting its bit first. The node's final value is set after the loop.
		node->m_eNodeInfo = exit;
		const Vector off = node->PositionForHull(SMALL_CENTERED_HULL);
		CTraceResult trace;
		TraceWorldLine(front, off, MASK_NPCSOLID_BRUSHONLY, &trace);
		// FloorHeight returns a point 384 units down when there is no floor, which normally fails
		// the 36 unit limit as well.
		if (trace.m_flFraction != 1.0f || fabsf(FloorHeight(off, 384.0f) - node->GetOrigin().z) >= 36.0f)
			continue;
		// A full graph would replace its last node, which may be this one.
		if (network->NumNodes() >= MAX_NODES)
		{
			DevMsg("ERROR: too many nodes in map, climb node %i gets no more exits\n", node->GetId());
			break;
		}
		CAI_GraphNode *exitNode = network->AddNode(node->GetOrigin(), node->GetYaw());
		exitNode->SetType(NODE_CLIMB);
		exitNode->SetHint(nullptr);
		exitNode->m_eNodeInfo = exit;
		DropNode(exitNode);
		if (!found)
		{
			// The top itself is not dropped but takes its standing heights from the first exit.
			// Later exits are only compared with these, and a difference above one unit is
			// reported.
			for (int hull = 0; hull < NUM_HULLS; ++hull)
				node->SetHeight(hull, exitNode->GetHeight(hull));
			found = true;
			continue;
		}
		for (int hull = 0; hull < NUM_HULLS; ++hull)
		{
			if (fabsf(exitNode->GetHeight(hull) - node->GetHeight(hull)) > 1.0f)
				DevMsg(2, "Warning: Climb Node %i has different exit heights for hull %s\n", node->GetId(),
					AI_HullName(hull));
		}
	}
	if (!found)
		DevMsg("ERROR: Climb Node %i has no way off\n", node->GetId());
	// Without an exit bit PositionForHull places the hull in front of the climbing surface again,
	// for the climb itself.
	node->m_eNodeInfo = bits_NODE_CLIMB_ON;
}

// ---------------------------------------------------------------------------
// Neighbours.

void CAI_GraphBuilder::InitNeighbors(CAI_Network *network, CAI_GraphNode *source)
{
	const int sourceId = source->GetId();
	std::vector<bool> &row = m_Neighbors[sourceId];
	row.assign(row.size(), false);
	if (source->GetType() == NODE_DELETED)
		return;
	const Vector a = source->PositionForHull(SMALL_CENTERED_HULL);
	const Vector up(0.0f, 0.0f, 70.0f);
	for (int id = 0; id < static_cast<int>(row.size()); ++id)
	{
		CAI_GraphNode *candidate = network->GetNode(id);
		if (id == sourceId)
		{
			// The thinning and InitLinks both skip a node's entry for itself.
			SetNeighbor(sourceId, id, true);
			continue;
		}
		if (candidate->GetOrigin() == source->GetOrigin() && !IsClimb(candidate) &&
			candidate->GetType() != NODE_DELETED)
		{
			// The node whose turn comes first survives. The other gets an empty row when its own
			// turn comes. Climb nodes are exempt because a ladder top and its exits share one
			// origin.
			candidate->SetType(NODE_DELETED);
			const Vector &origin = candidate->GetOrigin();
			char text[256];
			DevMsg(2, "Probable duplicate node placed at %s\n",
				FormatToBuffer256(text, "(%f, %f, %f)", static_cast<double>(origin.x), static_cast<double>(origin.y),
					static_cast<double>(origin.z)));
		}
		if (candidate->GetType() == NODE_DELETED)
			continue;
		// An earlier node has already settled this pair, thinning included: if node 3 revoked node
		// 8, node 8 takes that no without tracing again.
		if (m_Processed[id])
		{
			SetNeighbor(sourceId, id, IsNeighbor(id, sourceId));
			continue;
		}
		// The candidate's type sets the range: at 1000 units the squared distance is 1000000,
		// which passes for an air node but not for the others.
		const float range = IsAir(candidate) ? kAirNeighborRangeSqr : kNeighborRangeSqr;
		const Vector between = source->GetOrigin() - candidate->GetOrigin();
		if (DotProduct(between, between) > range)
			continue;
		const Vector b = candidate->PositionForHull(SMALL_CENTERED_HULL);
		// Level at standing height, level 70 units higher, and the two diagonals. One clear line
		// is enough, so a low wall or a ledge does not rule the pair out by itself;
		// ComputeConnection judges the movement later.
		const Vector lines[4][2] = {{a, b}, {a + up, b + up}, {a + up, b}, {a, b + up}};
		for (const auto &line : lines)
		{
			CTraceResult trace;
			TraceWorldLine(line[0], line[1], kLinkTestMask, &trace);
			if (trace.m_flFraction == 1.0f)
			{
				SetNeighbor(sourceId, id, true);
				break;
			}
		}
	}
}

void CAI_GraphBuilder::RevokeRedundantNeighbors(CAI_Network *network, CAI_GraphNode *source)
{
	const int sourceId = source->GetId();
	const int count = static_cast<int>(m_Neighbors.size());
	const Vector &origin = source->GetOrigin();
	const bool sourceKeepsApart = HasKeepApartHint(source);
	for (int i = 0; i < count; ++i)
	{
		if (i == sourceId || !IsNeighbor(sourceId, i))
			continue;
		CAI_GraphNode *first = network->GetNode(i);
		Vector toFirst = first->GetOrigin() - origin;
		const float firstDist = VectorNormalize(toFirst);
		// A dropped node still drops the nodes behind it in this pass.
		for (int j = 0; j < count; ++j)
		{
			// Checked afresh for each first node, so a second node dropped earlier in this pass is
			// not dropped or reported twice.
			if (j == i || j == sourceId || !IsNeighbor(sourceId, j))
				continue;
			CAI_GraphNode *second = network->GetNode(j);
			// ComputeConnection links air nodes only to air nodes, so one of them cannot replace a
			// ground or climb node in the same direction.
			if (IsAir(first) != IsAir(second))
				continue;
			// Seen from a climb node, another climb node neither drops a neighbour nor is dropped,
			// which keeps both ends of a ladder joined.
			if (IsClimb(source) && (IsClimb(first) || IsClimb(second)))
				continue;
			if (IsClimb(first) && IsClimb(source) && first->GetOrigin() == origin)
				continue;
			if (IsClimb(second) && IsClimb(source) && second->GetOrigin() == origin)
				continue;
			// Exits of one ladder top always lie in the same direction, yet each leads off a
			// different way.
			if (IsClimb(first) && IsClimb(second) && first->GetOrigin() == second->GetOrigin())
				continue;
			// For a source with the hint, neighbours with and without it are thinned as two
			// separate groups.
			if (sourceKeepsApart && HasKeepApartHint(first) != HasKeepApartHint(second))
				continue;
			Vector toSecond = second->GetOrigin() - origin;
			const float secondDist = VectorNormalize(toSecond);
			// Both vectors have length 1, so the product is the cosine of the angle between them;
			// a smaller value means a wider angle.
			if (DotProduct(toFirst, toSecond) < kRedundantCosine)
				continue;
			// Of neighbours 100 and 300 units away in nearly the same direction, the one at 300
			// goes. At equal distances the second goes.
			const int dropped = firstDist > secondDist ? i : j;
			const int kept = dropped == i ? j : i;
			// Only the source's row changes. An earlier node that already counts the source as a
			// neighbour keeps it, and InitLinks may still link the pair from that side.
			SetNeighbor(sourceId, dropped, false);
			PairMsg(sourceId, dropped, "      Revoking neighbor status to to closer redundant link %d\n", kept);
		}
	}
	m_Processed[sourceId] = true;
}

void CAI_GraphBuilder::ForceDynamicLinkNeighbors(CAI_Network *network)
{
	CAI_GraphEditTools *editOps = g_pNetworkManager ? g_pNetworkManager->GetEditOps() : nullptr;
	// Dynamic links name their nodes by editor id, so without the table none of them can be
	// matched to a node.
	if (!editOps)
	{
		DevMsg("ERROR: Trying initialize links with no WC ID table!\n");
		return;
	}
	const int count = static_cast<int>(m_Neighbors.size());
	for (CAI_DynamicLink *link = CAI_DynamicLink::m_pAllDynamicLinks; link; link = link->m_pNextDynamicLink)
	{
		const int source = editOps->GetNodeIdFromWCId(link->m_nSrcEditID);
		if (source == -1)
		{
			DevMsg("ERROR: Dynamic link source WC node %d not found\n", link->m_nSrcEditID);
			continue;
		}
		const int dest = editOps->GetNodeIdFromWCId(link->m_nDestEditID);
		if (dest == -1)
		{
			DevMsg("ERROR: Dynamic link dest WC node %d not found\n", link->m_nDestEditID);
			continue;
		}
		if (source >= count || dest >= count)
			continue;
		// Set both ways, so either end's turn in InitLinks can make the link. This makes the two
		// neighbours only: a link still needs a movement test to pass.
		SetNeighbor(source, dest, true);
		SetNeighbor(dest, source, true);
	}
}

// ---------------------------------------------------------------------------
// Links.

void CAI_GraphBuilder::InitLinks(CAI_Network *network, CAI_GraphNode *source)
{
	const int sourceId = source->GetId();
	const int count = static_cast<int>(m_Neighbors.size());
	for (int id = 0; id < count; ++id)
	{
		// A node is its own neighbour, never its own link.
		if (id == sourceId)
			continue;
		CAI_GraphNode *other = network->GetNode(id);
		PairMsg(sourceId, id, "Testing connection between %d and %d:\n", sourceId, id);
		// A link is in both its nodes' arrays (CAI_Network::CreateLink): one
		// the other node holds to this one is found here too, so there is no
		// one-sided link to share.
		if (source->FindLink(id))
		{
			PairMsg(sourceId, id, "   Nodes already connected\n");
			continue;
		}
		if (!IsNeighbor(sourceId, id))
		{
			PairMsg(sourceId, id, "   NO LINK (not neighbors)\n");
			continue;
		}
		// A fallen node's heights are no usable standing positions, so the pair is refused before
		// any movement is probed.
		if ((source->m_eNodeInfo | other->m_eNodeInfo) & bits_NODE_FALLEN)
		{
			PairMsg(sourceId, id, "   No connection: one or both are fallen nodes\n");
			SetNeighbor(sourceId, id, false);
			PairMsg(sourceId, id, "   NO LINK\n");
			continue;
		}
		// One link serves all hulls: if a single hull can cross, the link is made and the others
		// record 0.
		unsigned char moves[NUM_HULLS];
		bool any = false;
		for (int hull = 0; hull < NUM_HULLS; ++hull)
		{
			PairMsg(sourceId, id, "   Testing for hull %s\n", AI_HullName(hull));
			moves[hull] = static_cast<unsigned char>(ComputeConnection(source, other, hull));
			any = any || moves[hull] != 0;
		}
		// CreateLink can still refuse when either node is full; that is handled like a pair with
		// no way across.
		CAI_GraphLink *link = any ? network->CreateLink(sourceId, id) : nullptr;
		if (link)
		{
			for (int hull = 0; hull < NUM_HULLS; ++hull)
				link->m_iAcceptedMoveTypes[hull] = moves[hull];
			PairMsg(sourceId, id, "   Added link\n");
		}
		else
		{
			// Keeps the source's row in step with the links that exist.
			SetNeighbor(sourceId, id, false);
			PairMsg(sourceId, id, "   NO LINK\n");
		}
	}
}

// Returns a single capability bit, or 0 for no way across. Air pairs are tested for flying and
// climb pairs for climbing; the rest are tested for walking first and for jumping only when that
// fails, so a walkable pair is not marked for jumps.
int CAI_GraphBuilder::ComputeConnection(CAI_GraphNode *source, CAI_GraphNode *dest, int hull)
{
	CAI_TestHull *testHull = m_pTestHull;
	if (!testHull)
		return 0;
	const int sourceId = source->GetId();
	const int destId = dest->GetId();
	// The box always follows the hull: between builds the test hull has
	// none.
	testHull->SetHullType(hull);
	testHull->SetCollisionBounds(AI_HullMins(hull), AI_HullMaxs(hull));
	if (!(testHull->m_fFlags & FL_ONGROUND))
	{
		DevWarning(2, "OFFGROUND!\n");
		testHull->AddEntityFlags(FL_ONGROUND);
	}

	// For hull 2 this is (1 << 2) << 5 = 0x80. The bit waives only the fit test; walking and
	// jumping still need a valid standing position at both ends.
	const int skipFit = (1 << hull) << NODE_ENT_FLAGS_SHIFT;
	CAI_Navigator *navigator = testHull->GetNavigator();
	for (CAI_GraphNode *node : {source, dest})
	{
		if (!(node->m_eNodeInfo & skipFit) && !navigator->CanFitAtNode(node->GetId(), kLinkTestMask))
		{
			PairMsg(sourceId, destId, "      Cannot fit at node %d\n", node->GetId());
			return 0;
		}
	}

	if (IsAir(source))
	{
		// Uses the plain origins, because air nodes have no height per hull.
		if (IsAir(dest) && SweepClear(testHull, source->GetOrigin(), dest->GetOrigin(), hull))
		{
			PairMsg(sourceId, destId, "      Connect by flying\n");
			return bits_CAP_MOVE_FLY;
		}
		return 0;
	}
	if (IsAir(dest))
		return 0;

	const Vector a = source->PositionForHull(hull);
	const Vector b = dest->PositionForHull(hull);
	if (IsClimb(source) && IsClimb(dest))
	{
		// A ladder top and its exits share one origin, so there is no way between them to line up
		// and only the sweep decides.
		if (source->GetOrigin() != dest->GetOrigin() && !LinedUpForClimbing(source, dest, a, b))
		{
			PairMsg(sourceId, destId, "      Not lined up for proper climbing\n");
			return 0;
		}
		if (!SweepClear(testHull, a, b, hull))
			return 0;
		PairMsg(sourceId, destId, "      Connect by climbing\n");
		return bits_CAP_MOVE_CLIMB;
	}
	// Pairs of air and of climb nodes are settled above, so what goes on is a ground node with
	// another ground node or with a climb node.
	if (source->GetType() != NODE_GROUND && dest->GetType() != NODE_GROUND)
		return 0;

	CAI_MoveProbe *probe = testHull->GetMoveProbe();
	bool stands = true;
	// Both ends are tested before giving up, so the debug messages name each one that fails.
	for (const auto &[node, position] : {std::pair{source, a}, std::pair{dest, b}})
	{
		if (!probe->IsStandPositionValid(position, kLinkTestMask))
		{
			PairMsg(sourceId, destId, "      Failed to stand at %d\n", node->GetId());
			stands = false;
		}
	}
	if (!stands)
		return 0;
	// Walked from source to destination only; the result then stands for both directions, since
	// the two nodes share the link.
	if (probe->ProbeGroundSteps(a, b, kLinkTestMask, 100.0f, AITGM_START_IS_STANDABLE, nullptr))
	{
		PairMsg(sourceId, destId, "      Nodes connect for ground movement\n");
		return bits_CAP_MOVE_GROUND;
	}
	PairMsg(sourceId, destId, "      Failed to walk between nodes\n");
	// Only pairs of ground nodes may jump. One direction within the hull's limits is enough to go
	// on to the probes.
	if (source->GetType() == NODE_GROUND && dest->GetType() == NODE_GROUND &&
		(testHull->JumpWithinLimits(a, b, b) || testHull->JumpWithinLimits(b, a, a)))
	{
		testHull->m_flGravity = 1.0f;
		AI_MoveTrace_t there, back;
		probe->TestMove(NAVTYPE_JUMP, a, b, kLinkTestMask, nullptr, 100.0f, 0, &there);
		probe->TestMove(NAVTYPE_JUMP, b, a, kLinkTestMask, nullptr, 100.0f, 0, &back);
		// A negative status is a failed move. One successful direction marks the shared link for
		// jumping, although the other may have failed.
		if (there.fStatus >= 0 || back.fStatus >= 0)
		{
			PairMsg(sourceId, destId, "      Nodes connect for jumping\n");
			return bits_CAP_MOVE_JUMP;
		}
	}
	return 0;
}
