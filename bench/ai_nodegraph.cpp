// The node graph's hot paths. SearchNodeGraph on a 1500-node grid (30 x 50,
// 100 units apart, 8-connected), corner to corner, beside Boost.Graph's
// astar_search with the same costs and heuristic (the route costs are
// checked equal first; Boost's search runs until its queue is empty, as it
// stops early only by an exception), and beside the plain linear scan of the open nodes
// that the search's keyed open set replaces (the same picks: smallest total,
// then lowest node id). The cache file of the same graph written and read
// beside memcpy of its bytes (bytes per second). FindNearestNode cold (the
// node cache off) and cached, for a ground NPC (fit tests on the fake
// engine's clear traces).
//
// The cover search (FindCoverNode) from the grid's middle against a far
// threat, with the NPC refusing every node, so that the whole graph is
// expanded, beside Boost.Graph's dijkstra_shortest_paths over the same
// costs: the cover search is best-first by each node's squared distance from
// the start, so the weight of a link u -> v is v's key and the combination
// keeps the link's weight. What is checked equal first: the same nodes are
// visited, each with the same key, and the keys come in the same sequence.
// The order of nodes of equal key (the grid's symmetric neighbours) differs
// by design: the cover search turns its link order by the last cover node
// for NPCs that search at once, Boost's heap breaks ties its own way.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "ailevel.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/utlbytebuffer.h"

namespace
{
constexpr int kColumns = 30;
constexpr int kRows = 50;
constexpr float kSpacing = 100.0f;

struct Grid
{
	CEntityTestContext context;
	CAILevel level;
	CAI_Network network;
	CAI_GraphEditTools editOps;
	CAI_BaseNPC *npc = nullptr;

	Grid()
	{
		SpewOutputFunc(QuietSpew);
		context.Engine().Globals().m_flCurTime = 10.0f;
		// Every trace lands halfway: NPCs stand and fit at every node.
		context.Engine().SetTraceResult(0.5f, nullptr);
		for (int r = 0; r < kRows; ++r)
			for (int c = 0; c < kColumns; ++c)
			{
				CAI_GraphNode *node =
					network.AddNode(Vector(kSpacing * static_cast<float>(c), kSpacing * static_cast<float>(r), 0.0f), 0.0f);
				node->SetZone(AI_NODE_FIRST_ZONE);
				editOps.SetWorldCraftID(node->GetId(), node->GetId() + 1);
			}
		auto id = [](int r, int c) { return r * kColumns + c; };
		for (int r = 0; r < kRows; ++r)
			for (int c = 0; c < kColumns; ++c)
			{
				const int neighbours[4][2] = {{r, c + 1}, {r + 1, c}, {r + 1, c + 1}, {r + 1, c - 1}};
				for (const auto &n : neighbours)
				{
					if (n[0] >= kRows || n[1] < 0 || n[1] >= kColumns)
						continue;
					CAI_GraphLink *link = network.CreateLink(id(r, c), id(n[0], n[1]));
					for (int hull = 0; hull < NUM_HULLS; ++hull)
						link->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_GROUND;
				}
			}
		npc = context.Make<CAI_BaseNPC>("npc_test");
		npc->m_afCapability = bits_CAP_MOVE_GROUND;
		npc->GetPathfinder()->Init(&network);
	}
	~Grid() { SpewOutputFunc(nullptr); }
	int Last() const { return network.NumNodes() - 1; }
};

float RouteCost(AI_Waypoint_t *route)
{
	float cost = 0.0f;
	for (AI_Waypoint_t *w = route; w && w->pNext; w = w->pNext)
		cost += (w->pNext->vecLocation - w->vecLocation).Length();
	return cost;
}

// The scan the keyed open set replaces: the open node with the smallest
// total, scanning ids upwards and replacing only on a strictly smaller one.
float LinearScanSearch(const CAI_Network &network, int start, int end)
{
	const int count = network.NumNodes();
	std::vector<float> cost(count, FLT_MAX), total(count, FLT_MAX);
	std::vector<unsigned char> open(count, 0), seen(count, 0);
	const Vector endPos = network.GetNode(end)->PositionForHull(HUMAN_HULL);
	cost[start] = 0.0f;
	total[start] = 0.1f * (network.GetNode(start)->PositionForHull(HUMAN_HULL) - endPos).Length();
	open[start] = seen[start] = 1;
	for (;;)
	{
		int best = -1;
		for (int i = 0; i < count; ++i)
			if (open[i] && (best == -1 || total[i] < total[best]))
				best = i;
		if (best == -1)
			return FLT_MAX;
		open[best] = 0;
		if (best == end)
			return cost[end];
		const CAI_GraphNode *node = network.GetNode(best);
		const Vector pos = node->PositionForHull(HUMAN_HULL);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const int other = node->GetLinkByIndex(l)->DestNodeID(best);
			const Vector otherPos = network.GetNode(other)->PositionForHull(HUMAN_HULL);
			const float newCost = cost[best] + (otherPos - pos).Length();
			if (!seen[other] || newCost < cost[other])
			{
				cost[other] = newCost;
				total[other] = newCost + (otherPos - endPos).Length();
				seen[other] = open[other] = 1;
			}
		}
	}
}

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
	boost::property<boost::edge_weight_t, float>>
	BoostGraph;

struct DistanceHeuristic : boost::astar_heuristic<BoostGraph, float>
{
	DistanceHeuristic(const CAI_Network &network, int goal) : m_network(network), m_goal(goal) {}
	float operator()(boost::graph_traits<BoostGraph>::vertex_descriptor v) const
	{
		return (m_network.GetNode(static_cast<int>(v))->GetOrigin() - m_network.GetNode(m_goal)->GetOrigin()).Length();
	}
	const CAI_Network &m_network;
	int m_goal;
};

BoostGraph MakeBoostGraph(const CAI_Network &network)
{
	BoostGraph graph(network.NumNodes());
	for (int i = 0; i < network.NumNodes(); ++i)
	{
		const CAI_GraphNode *node = network.GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const CAI_GraphLink *link = node->GetLinkByIndex(l);
			if (link->m_iSrcID != i)
				continue;
			const float weight = (network.GetNode(link->m_iDestID)->GetOrigin() - node->GetOrigin()).Length();
			boost::add_edge(link->m_iSrcID, link->m_iDestID, weight, graph);
		}
	}
	return graph;
}

float BoostSearch(const BoostGraph &graph, const CAI_Network &network, int start, int goal)
{
	std::vector<float> distances(boost::num_vertices(graph));
	std::vector<boost::graph_traits<BoostGraph>::vertex_descriptor> parents(boost::num_vertices(graph));
	// The library stops early only through an exception its visitor throws;
	// this code throws none, so the search runs until its queue is empty.
	boost::astar_search(graph, start, DistanceHeuristic(network, goal),
		boost::predecessor_map(&parents[0]).distance_map(&distances[0]).visitor(boost::default_astar_visitor()));
	return distances[goal];
}

void CheckEqual(float a, float b, const char *what)
{
	if (std::fabs(a - b) > 0.01f)
	{
		fprintf(stderr, "%s: route costs differ (%f, %f)\n", what, a, b);
		abort();
	}
}

void BM_SearchNodeGraph(benchmark::State &state)
{
	Grid grid;
	CAI_Pathfinder *pathfinder = grid.npc->GetPathfinder();
	AI_Waypoint_t *check = pathfinder->SearchNodeGraph(0, grid.Last());
	const float ours = RouteCost(check);
	DeleteWaypointsFrom(check);
	CheckEqual(ours, BoostSearch(MakeBoostGraph(grid.network), grid.network, 0, grid.Last()), "boost");
	CheckEqual(ours, LinearScanSearch(grid.network, 0, grid.Last()), "scan");
	for (auto _ : state)
	{
		AI_Waypoint_t *route = pathfinder->SearchNodeGraph(0, grid.Last());
		benchmark::DoNotOptimize(route);
		DeleteWaypointsFrom(route);
	}
}
BENCHMARK(BM_SearchNodeGraph)->Unit(benchmark::kMicrosecond);

void BM_SearchLinearScan(benchmark::State &state)
{
	Grid grid;
	for (auto _ : state)
		benchmark::DoNotOptimize(LinearScanSearch(grid.network, 0, grid.Last()));
}
BENCHMARK(BM_SearchLinearScan)->Unit(benchmark::kMicrosecond);

void BM_BoostAStar(benchmark::State &state)
{
	Grid grid;
	const BoostGraph graph = MakeBoostGraph(grid.network);
	for (auto _ : state)
		benchmark::DoNotOptimize(BoostSearch(graph, grid.network, 0, grid.Last()));
}
BENCHMARK(BM_BoostAStar)->Unit(benchmark::kMicrosecond);

void BM_GraphSave(benchmark::State &state)
{
	Grid grid;
	int64_t bytes = 0;
	for (auto _ : state)
	{
		CUtlByteBuffer buffer;
		CAI_NetworkManager::WriteGraph(grid.network, grid.editOps, buffer);
		bytes += buffer.TellPut();
		benchmark::DoNotOptimize(buffer.Base());
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GraphSave)->Unit(benchmark::kMicrosecond);

void BM_GraphLoad(benchmark::State &state)
{
	Grid grid;
	CUtlByteBuffer written;
	CAI_NetworkManager::WriteGraph(grid.network, grid.editOps, written);
	int64_t bytes = 0;
	for (auto _ : state)
	{
		CAI_Network network;
		CAI_GraphEditTools editOps;
		CUtlByteBuffer buffer(written.Base(), written.TellPut(), CUtlByteBuffer::READ_ONLY);
		if (!CAI_NetworkManager::ReadGraph(buffer, "bench", &network, &editOps))
			abort();
		bytes += written.TellPut();
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GraphLoad)->Unit(benchmark::kMicrosecond);

void BM_GraphMemcpy(benchmark::State &state)
{
	Grid grid;
	CUtlByteBuffer written;
	CAI_NetworkManager::WriteGraph(grid.network, grid.editOps, written);
	std::vector<char> copy(written.TellPut());
	int64_t bytes = 0;
	for (auto _ : state)
	{
		memcpy(copy.data(), written.Base(), copy.size());
		benchmark::ClobberMemory();
		bytes += written.TellPut();
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GraphMemcpy)->Unit(benchmark::kMicrosecond);

void BM_FindNearestNodeCold(benchmark::State &state)
{
	Grid grid;
	ConVar *noCache = dynamic_cast<ConVar *>(ConVar_FindCommandBase("ai_no_node_cache"));
	noCache->SetIntValue(1);
	float x = 0.0f;
	for (auto _ : state)
	{
		x = x > 2800.0f ? 0.0f : x + 37.0f;
		benchmark::DoNotOptimize(grid.network.FindNearestNode(grid.npc, Vector(x, 2400.0f, 0.0f), false, nullptr));
	}
	noCache->Revert();
}
BENCHMARK(BM_FindNearestNodeCold)->Unit(benchmark::kMicrosecond);

void BM_FindNearestNodeCached(benchmark::State &state)
{
	Grid grid;
	for (auto _ : state)
		benchmark::DoNotOptimize(grid.network.FindNearestNode(grid.npc, Vector(1210.0f, 2400.0f, 0.0f), false, nullptr));
}
BENCHMARK(BM_FindNearestNodeCached)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The cover search beside Dijkstra.

// An NPC that takes no node as cover, writing down (when asked) each
// position it was offered.
class CRefusingNpc : public CAI_BaseNPC
{
public:
	bool IsCoverPositionValid(const Vector &position, CAI_Hint *) override
	{
		if (m_pOffered)
			m_pOffered->push_back(position);
		return false;
	}
	std::vector<Vector> *m_pOffered = nullptr;
};

const Vector kCoverThreat(1.0e5f, 1.0e5f, 0.0f);
// The capability bit that spares node positions the ground check.
const int kSkipNavGroundCheck = 0x80;

CRefusingNpc *MakeCoverSearcher(Grid &grid)
{
	// The nearest node is the one in plain view: traces are clear, and the
	// NPC skips the ground check of node positions (the grid has no floor).
	grid.context.Engine().SetTraceResult(1.0f, nullptr);
	CRefusingNpc *npc = grid.context.Make<CRefusingNpc>("npc_test");
	npc->m_afCapability = bits_CAP_MOVE_GROUND | kSkipNavGroundCheck;
	// The node in the grid's middle (column 15, row 25).
	npc->SetAbsoluteOrigin(Vector(1500.0f, 2500.0f, 0.0f));
	npc->GetPathfinder()->Init(&grid.network);
	npc->GetNavigator()->Init(&grid.network);
	npc->GetTacticalServices()->Init(&grid.network);
	return npc;
}

int CoverSearch(CRefusingNpc *npc)
{
	return npc->GetTacticalServices()->FindCoverNode(kCoverThreat, kCoverThreat, 0.0f, 1.0e6f);
}

float CoverKey(const Vector &start, const Vector &position)
{
	const Vector d = start - position;
	return DotProduct(d, d);
}

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
	boost::property<boost::edge_weight_t, float>>
	BoostDigraph;

// Both directions of every link, each weighted by the key of the node it
// enters.
BoostDigraph MakeCoverDigraph(const CAI_Network &network, const Vector &start)
{
	BoostDigraph graph(network.NumNodes());
	for (int i = 0; i < network.NumNodes(); ++i)
	{
		const CAI_GraphNode *node = network.GetNode(i);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const int other = node->GetLinkByIndex(l)->DestNodeID(i);
			boost::add_edge(i, other, CoverKey(start, network.GetNode(other)->PositionForHull(HUMAN_HULL)), graph);
		}
	}
	return graph;
}

// Writes down the nodes in the order Dijkstra takes them off its queue.
struct ExamineOrder : boost::default_dijkstra_visitor
{
	std::vector<int> *order;
	template <class Vertex, class Graph> void examine_vertex(Vertex v, const Graph &) const
	{
		if (order)
			order->push_back(static_cast<int>(v));
	}
};

struct KeepWeight
{
	float operator()(float, float weight) const { return weight; }
};

void BoostCoverSearch(const BoostDigraph &graph, int start, std::vector<float> &distances,
	std::vector<int> *order)
{
	ExamineOrder visitor;
	visitor.order = order;
	boost::dijkstra_shortest_paths(graph, static_cast<boost::graph_traits<BoostDigraph>::vertex_descriptor>(start),
		boost::distance_map(&distances[0]).distance_combine(KeepWeight()).visitor(visitor));
}

void CheckCoverOrders(Grid &grid, CRefusingNpc *npc, const BoostDigraph &graph)
{
	std::vector<Vector> offered;
	npc->m_pOffered = &offered;
	if (CoverSearch(npc) != -1)
		abort();
	npc->m_pOffered = nullptr;
	const Vector start = npc->GetLocalOrigin();
	const int startNode = static_cast<int>(start.y / kSpacing) * kColumns + static_cast<int>(start.x / kSpacing);
	std::vector<float> distances(boost::num_vertices(graph));
	std::vector<int> order;
	BoostCoverSearch(graph, startNode, distances, &order);

	std::vector<std::pair<float, int>> ours, boosts;
	for (const Vector &p : offered)
		ours.emplace_back(CoverKey(start, p),
			static_cast<int>(std::lround(p.y / kSpacing)) * kColumns + static_cast<int>(std::lround(p.x / kSpacing)));
	for (int node : order)
		boosts.emplace_back(CoverKey(start, grid.network.GetNode(node)->PositionForHull(HUMAN_HULL)), node);
	if (ours.size() != static_cast<size_t>(grid.network.NumNodes()) || ours.size() != boosts.size())
	{
		fprintf(stderr, "cover: %zu nodes visited (from node %d), Dijkstra %zu, grid %d\n", ours.size(),
			npc->GetPathfinder()->NearestNodeToPoint(start), boosts.size(), grid.network.NumNodes());
		abort();
	}
	int sameNode = 0;
	for (size_t i = 0; i < ours.size(); ++i)
	{
		if (ours[i].first != boosts[i].first || ours[i].first != distances[boosts[i].second])
		{
			fprintf(stderr, "cover: visit %zu has key %f, Dijkstra's %f\n", i, ours[i].first, boosts[i].first);
			abort();
		}
		sameNode += ours[i].second == boosts[i].second;
	}
	std::sort(ours.begin(), ours.end());
	std::sort(boosts.begin(), boosts.end());
	if (ours != boosts)
	{
		fprintf(stderr, "cover: the visited nodes differ\n");
		abort();
	}
	fprintf(stderr, "cover: %zu nodes, keys in the same sequence, %d of them the same node at the same step\n",
		ours.size(), sameNode);
}

void BM_CoverSearchWholeGraph(benchmark::State &state)
{
	Grid grid;
	CRefusingNpc *npc = MakeCoverSearcher(grid);
	CheckCoverOrders(grid, npc, MakeCoverDigraph(grid.network, npc->GetLocalOrigin()));
	for (auto _ : state)
		benchmark::DoNotOptimize(CoverSearch(npc));
}
BENCHMARK(BM_CoverSearchWholeGraph)->Unit(benchmark::kMicrosecond);

void BM_BoostDijkstraCover(benchmark::State &state)
{
	Grid grid;
	CRefusingNpc *npc = MakeCoverSearcher(grid);
	const BoostDigraph graph = MakeCoverDigraph(grid.network, npc->GetLocalOrigin());
	const int startNode = 25 * kColumns + 15;
	for (auto _ : state)
	{
		std::vector<float> distances(boost::num_vertices(graph));
		BoostCoverSearch(graph, startNode, distances, nullptr);
		benchmark::DoNotOptimize(distances.data());
	}
}
BENCHMARK(BM_BoostDijkstraCover)->Unit(benchmark::kMicrosecond);
} // namespace
