// The node graph's builder: turns the points the node entities placed into
// a usable graph. It computes every node's standing height per hull, makes
// the exits of climb nodes, finds each node's candidate neighbours (close,
// in clear sight) and drops the farther of two neighbours in nearly the
// same direction, tests every remaining pair for every hull and kind of
// movement with the test hull (ai_nodeent.h), stores the answers on links
// and numbers the connected groups of nodes (zones).
//
// It runs once per level when no current cache file exists (the network
// manager's first think). "ai_debug_node_connect a b" prints the per-pair
// messages of that pair alone.
#pragma once

#include <vector>

class CAI_Network;
class CAI_GraphNode;
class CAI_TestHull;
struct Vector;

class CAI_GraphBuilder
{
public:
	// A full build of the graph.
	void Build(CAI_Network *network);
	// A partial build after the editor changed nodes: the changed nodes and
	// those near them are placed, neighboured and linked again; zones stay
	// (the rebuilt nodes join the zone that connects to every other).
	void Rebuild(CAI_Network *network);
	// A node's standing heights (and a climb node's exits).
	void InitNodePosition(CAI_Network *network, CAI_GraphNode *node);
	// The move bits by which the test hull of the hull gets from the source
	// node to the destination (0 for none).
	int ComputeConnection(CAI_GraphNode *source, CAI_GraphNode *dest, int hull);

	// The pair whose per-pair messages are printed (either order).
	static void SetDebugPair(int a, int b);

private:
	// Borrows the test hull for the network (false when there is nothing to
	// build); EndBuild returns it and forgets the build's tables.
	bool BeginBuild(CAI_Network *network);
	void EndBuild();
	void DropNode(CAI_GraphNode *node);
	void InitClimbNodePosition(CAI_Network *network, CAI_GraphNode *node);
	void InitNeighbors(CAI_Network *network, CAI_GraphNode *source);
	void RevokeRedundantNeighbors(CAI_Network *network, CAI_GraphNode *source);
	void ForceDynamicLinkNeighbors(CAI_Network *network);
	void InitLinks(CAI_Network *network, CAI_GraphNode *source);
	bool IsNeighbor(int a, int b) const { return m_Neighbors[a][b]; }
	void SetNeighbor(int a, int b, bool on) { m_Neighbors[a][b] = on; }

	std::vector<std::vector<bool>> m_Neighbors;  // row i: the candidate neighbours of node i
	std::vector<bool> m_Processed;                // nodes whose neighbours are final
	CAI_TestHull *m_pTestHull = nullptr;
	CAI_Network *m_pNetwork = nullptr;
};

extern CAI_GraphBuilder g_AINetworkBuilder;
