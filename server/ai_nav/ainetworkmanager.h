// The level's owner of the node graph: the entity "ai_network" (named
// "BigNet"), which the world's set-up creates at every level start
// (CreateLevelNetwork) and whose first thinks build the graph when no
// current cache file was loaded and mark it ready, and
// the editor's and the server frame's view of it: whether the editor is in
// positioning mode, and the graph's editing and display overlays drawn
// before the clients are updated.
//
// While the graph is not ready NPCs run no AI step.
#pragma once

#include "server/core/entity/pointentity.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CAI_GraphNode;
class CAI_Network;
class CUtlByteBuffer;

// The display bits of the graph's overlays (CAI_GraphEditTools).
enum
{
	bits_debugOverlayNodes = 0x1,
	bits_debugOverlayNodesLev2 = 0x2,
	bits_debugOverlayHulls = 0x4,
	bits_debugOverlayConnections = 0x8,
	bits_debugOverlayVisibility = 0x10,
	bits_debugOverlayGraphConnect = 0x20,
	bits_debugOverlayGrid = 0x40,
	bits_debugOverlayHints = 0x80,
	bits_debugOverlayJumpConnections = 0x100,
	bits_debugOverlayFlyConnections = 0x200,
	bits_debugNeedRebuild = 0x10000000,
};
class ConVar;

// Keeps an out-of-date graph: neither rebuilt nor saved.
extern ConVar ai_norebuildgraph;

// The editor's side of the graph: the table from node ids to the level
// editor's node ids (-1 for none; emptied by the manager's set-up outside
// edit mode, once hints, dynamic links and the cache file have used it), the
// highest editor id seen plus one and, in edit mode, where the editor placed
// each node.
class CAI_GraphEditTools
{
public:
	CAI_GraphEditTools();

	// The editor id of the node, -1 for none or a bad node id.
	int GetWorldCraftID(int nodeId) const;
	// Stores a node's editor id (the table grows to hold it).
	void SetWorldCraftID(int nodeId, int worldCraftId);
	// The node id of the editor id, -1 for none.
	int GetNodeIdFromWCId(int worldCraftId) const;
	// Records where the editor placed the node (edit mode only: the table of
	// positions is made with the first one).
	void SetWorldCraftPosition(int nodeId, const Vector &position);

	// The editor's node positions (empty outside edit mode).
	CUtlVector<Vector> m_pWCPosition;
	CUtlVector<int> m_pNodeIndexTable;
	int m_debugNetOverlays = 0;
	int m_nNextWCIndex = 0;
};

class CAI_NetworkManager : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CAI_NetworkManager();
	~CAI_NetworkManager() override;

	const char *GetDeclaredClassName() override { return "CAI_NetworkManager"; }
	// Not solid, not moving.
	void SpawnEntity() override;
	// Never across a level transition; always kept.
	int GetCapabilityFlags() override;

	// The editing overlays for the node or link the player aims at.
	virtual void DrawEditOverlays(CBaseEntity *player) {}
	// The node graph's display overlays (ainetworkmanager_overlays.cpp): a
	// slice of 20 nodes a call, each shape kept until the slices come round.
	virtual void DrawNetworkOverlays();

	// The first think: a loaded graph is ready at once; otherwise it prints
	// "Node Graph out of Date. Rebuilding..." and the next think, a second
	// later, builds and saves the graph and marks it ready ("ai_norebuildgraph"
	// leaves an out-of-date graph as it is). Then the dynamic links apply
	// their states and NPC AI runs unless the user switched it off.
	void DelayedInit();
	// Builds the graph; the first build of the level is saved to the cache
	// file and marks the graph ready. Nothing while building is suppressed.
	void RebuildAndSaveGraph();
	// The editor changed the graph: "Doing partial rebuild of Node
	// Graph..." to every client and the rebuild a tenth of a second later
	// (nothing while one is pending).
	void StartPartialRebuild();
	// The partial rebuild: the changed nodes and their surroundings are
	// built again, dynamic links whose link went are removed and the others
	// applied, and the displays' marks are renewed.
	void RebuildThink();
	// A saved game without a graph: no graph is built while the level runs.
	void SuppressBuild() { m_bDontSaveGraph = true; }

	CAI_Network *GetNetwork() const { return m_pNetwork; }
	CAI_GraphEditTools *GetEditOps() const { return m_pEditOps; }

	// The node-graph cache file "maps/graphs/<map>.ain". Whether the level's
	// file is current (newer than the map), so that it is loaded instead of
	// building the graph.
	static bool IsGraphCurrent(const char *mapName);
	// Reads the level's file into the graph; false when it is missing, out
	// of date or damaged (the graph is then built).
	bool LoadGraph();
	// Writes the graph after a full build.
	void SaveGraph();
	// The file's bytes from a graph and its editor ids.
	static void WriteGraph(const CAI_Network &network, const CAI_GraphEditTools &editOps, CUtlByteBuffer &buffer);
	// An empty graph and its editor ids from the file's bytes (the path
	// names the file in messages); false, with the graph left empty, when
	// they are out of date or damaged.
	static bool ReadGraph(CUtlByteBuffer &buffer, const char *path, CAI_Network *network,
		CAI_GraphEditTools *editOps);
	// "maps/graphs/<map>.ain" into the buffer; false (with a message) for a
	// map name that could leave that folder.
	static bool GraphFileName(const char *mapName, char *buffer, int size);
	bool IsInitialized() const { return m_fInitalized; }

	// The graph is ready (loaded or built): NPCs run their AI.
	static bool NetworksLoaded() { return gm_fNetworksLoaded; }
	static void SetNetworksLoaded(bool loaded) { gm_fNetworksLoaded = loaded; }
	// Creates the level's manager and graph (level start).
	static void CreateLevelNetwork();
	// After the level's entities are gone: no graph is ready and there is
	// no level graph.
	static void ResetLevelNetwork();

	// The node-graph editor's mode flag: true while it places nodes (the
	// overlay pass then draws the positioning overlay instead of the ground
	// cross-hair).
	static bool gm_bEditMode;

	// The display bits: the node display cycles nodes, nodes with ids, off;
	// any other bits are toggled together.
	void SetDebugBits(int bits);
	// Marks the nodes where the editor hull does not fit.
	void MarkUnfit();
	// Shows the connections and forgets the editor's change marks.
	void ClearEditMarks();
	// The editor changed the graph: the hull, connection, visibility and
	// connectivity displays go off until it is rebuilt, and editing turns
	// to nodes.
	void GraphChanged();
	// Whether the editor edits air nodes, and links rather than nodes.
	static bool gm_bEditingAir;
	static bool gm_bEditingLinks;
	// The live editor's air-node placement distance (300 at start; the
	// horizontal distance from the player's eye) and the node it deleted
	// last (-1: none; forgotten with the level's graph).
	static float gm_flAirEditDistance;
	static int gm_iLastDeletedNode;
	// The live editor deleted the node: it is marked deleted and changed,
	// the graph waits for a rebuild (GraphChanged) and is the last deleted.
	void MarkNodeDeleted(CAI_GraphNode *node);
	// The live editor restored a deleted node as a node of the type: it is
	// marked changed, the graph is rebuilt and no node is the last deleted.
	void MarkNodeLive(CAI_GraphNode *node, int nodeType);
	// The editor hull moves on (wrapping to the first) and the nodes are
	// marked for it.
	void NextHull();
	// Of the nodes (of the type, when not 0) seen from the eye along the
	// view within the cone, the one nearest the view's direction.
	static CAI_GraphNode *NodeUnderAim(const Vector &eye, const Vector &forward, float coneCosine, int nodeType);

	// The hull the displays show, and the nodes the connectivity and
	// visibility displays start from (-1: none).
	static int gm_iEditorHull;
	static int gm_iSelectedConnectNode;
	static int gm_iSelectedVisibilityNode;

	bool m_bNeedGraphRebuild = false;
	CAI_GraphEditTools *m_pEditOps = nullptr;
	CAI_Network *m_pNetwork = nullptr;
	bool m_fInitalized = false;
	bool m_bDontSaveGraph = false;

private:
	static bool gm_fNetworksLoaded;
};

// The level's network manager and graph, or null when there is none.
extern CAI_NetworkManager *g_pNetworkManager;
extern CAI_Network *g_pLevelNetwork;
