// The node graph of a level: the points NPCs route over (nodes, each with a
// standing position per hull) and the links between them, which record per
// hull the kinds of movement that may cross them. One graph per level, owned
// by its network manager (ainetworkmanager.h) and reached through
// g_pLevelNetwork; built by the graph builder or read from the cache file.
//
// Limits: at most MAX_NODES nodes (a further node replaces the last one,
// with a message) and AI_MAX_NODE_LINKS links per node. Every lookup by id
// checks the id: a bad one yields no node and counts in
// g_nAIBadNodeLookups. Nearest-node searches are answered from a small cache
// for ten seconds per spot and hull.
#pragma once

#include "engine/ispatialpartition.h"
#include "server/ai/ai_default.h"
#include "server/ai_nav/ai_hull.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CAI_BaseNPC;
class CAI_Hint;
class CAI_DynamicLink;

enum
{
	MAX_NODES = 1500,
	AI_MAX_NODE_LINKS = 30,
	NUM_NEAREST_NODE_CACHE = 32,
};

// Node types.
enum NodeType_e
{
	NODE_ANY = 0,
	NODE_DELETED = 1,
	NODE_GROUND = 2,
	NODE_AIR = 3,
	NODE_CLIMB = 4,
};

// Node info bits.
enum
{
	bits_NODE_CLIMB_BOTTOM = 0x1,
	bits_NODE_CLIMB_ON = 0x2,
	bits_NODE_CLIMB_OFF_FORWARD = 0x4,
	bits_NODE_CLIMB_OFF_LEFT = 0x8,
	bits_NODE_CLIMB_OFF_RIGHT = 0x10,
	bits_NODE_CLIMB_EXIT = 0x1C,
	// Hull h's "skip the fit test" bit is (1 << h) << NODE_ENT_FLAGS_SHIFT.
	NODE_ENT_FLAGS_SHIFT = 5,
	// Keeps its placed height (the same bit as hull 9's skip-fit bit).
	bits_DONT_DROP = 0x4000,
	bits_NODE_WC_NEED_REBUILD = 0x10000000,
	bits_NODE_WC_CHANGED = 0x20000000,
	bits_NODE_WONT_FIT_HULL = 0x40000000,
	bits_NODE_FALLEN = 0x80000000,
};

// Zones.
enum
{
	AI_NODE_ZONE_UNKNOWN = 0,
	AI_NODE_ZONE_SOLO = 1,
	AI_NODE_ZONE_UNIVERSAL = 3,
	AI_NODE_FIRST_ZONE = 4,
};

// Move bits on links (per hull) are the NPC capability bits
// bits_CAP_MOVE_GROUND, _JUMP, _FLY and _CLIMB (ai_default.h).

// Link info bits.
enum Link_Info_t
{
	bits_LINK_STALE_SUGGESTED = 0x1,  // found blocked; re-tested later
	bits_LINK_OFF = 0x2,              // switched off by its dynamic link
};

// A link between two nodes, shared by both nodes' link arrays.
class CAI_GraphLink
{
public:
	short m_iSrcID = -1;
	short m_iDestID = -1;
	unsigned char m_iAcceptedMoveTypes[NUM_HULLS] = {};
	unsigned char m_LinkInfo = 0;
	float m_timeStaleExpires = 0.0f;
	CAI_DynamicLink *m_pDynamicLink = nullptr;

	// The other end's id (the source id when the id is not the source).
	int DestNodeID(int srcID) const { return srcID == m_iSrcID ? m_iDestID : m_iSrcID; }
};

class CAI_GraphNode
{
public:
	CAI_GraphNode(int id, const Vector &origin, float yaw);

	int GetId() const { return m_iID; }
	const Vector &GetOrigin() const { return m_vOrigin; }
	float GetYaw() const { return m_flYaw; }
	NodeType_e GetType() const { return m_eNodeType; }
	void SetType(NodeType_e type) { m_eNodeType = type; }
	int GetZone() const { return m_zone; }
	void SetZone(int zone) { m_zone = zone; }
	float GetHeight(int hull) const { return m_flVOffset[hull]; }
	void SetHeight(int hull, float height) { m_flVOffset[hull] = height; }
	CAI_Hint *GetHint() const { return m_pHint; }
	void SetHint(CAI_Hint *hint) { m_pHint = hint; }

	int NumLinks() const { return m_Links.Count(); }
	CAI_GraphLink *GetLinkByIndex(int i) const { return m_Links[i]; }
	// Appends, or refuses with a message when the node is full.
	void AddLink(CAI_GraphLink *link);
	// The first link whose far end is the node, or none.
	CAI_GraphLink *FindLink(int otherId) const;
	void ClearLinks() { m_Links.Purge(); }
	// Visits the links from a moving start: Rotated(i) is link
	// (i + rotation) % count; RotateLinks moves the start on by one.
	void RotateLinks();
	CAI_GraphLink *RotatedLink(int i) const;

	// Where an NPC of the hull stands at this node.
	Vector PositionForHull(int hull) const;
	// Held for one NPC until now + duration.
	void Hold(float duration);
	bool IsHeld() const;

	int m_iID;
	Vector m_vOrigin;
	float m_flVOffset[NUM_HULLS];
	float m_flYaw;
	NodeType_e m_eNodeType = NODE_GROUND;
	int m_eNodeInfo = 0;
	int m_zone = AI_NODE_ZONE_UNKNOWN;
	CUtlVector<CAI_GraphLink *> m_Links;
	float m_flNextUseTime = 0.0f;
	CAI_Hint *m_pHint = nullptr;
	int m_iFirstShuffledLink = 0;
};

// The optional caller's filter of a nearest-node search.
class INearestNodeFilter
{
public:
	virtual bool IsValid(CAI_GraphNode *node) = 0;
	virtual bool ShouldContinue() = 0;

protected:
	~INearestNodeFilter() = default;
};

// Which nodes a nearest-node search may answer for an NPC (or any NPC for
// none) and how far they are from the search position (squared).
class INodeListFilter
{
public:
	virtual bool NodeIsValid(CAI_GraphNode &node) = 0;
	virtual float NodeDistanceSqr(CAI_GraphNode &node) = 0;

protected:
	~INodeListFilter() = default;
};

class CNodeFilter : public INodeListFilter
{
public:
	CNodeFilter(CAI_BaseNPC *npc, const Vector &pos);
	virtual ~CNodeFilter() = default;
	bool NodeIsValid(CAI_GraphNode &node) override;
	float NodeDistanceSqr(CAI_GraphNode &node) override;

	const Vector *m_pPos;
	CAI_BaseNPC *m_pNPC;
	int m_capabilities;
};

class CAI_Network : public IPartitionEnumerator
{
public:
	CAI_Network();
	virtual ~CAI_Network();

	IterationRetval_t EnumerateElement(IHandleEntity *) override { return ITERATION_STOP; }

	int NumNodes() const { return m_iNumNodes; }
	// The node of the id, or none (counted) for an id outside 0..count-1.
	CAI_GraphNode *GetNode(int id, bool bHandleError = true) const;
	CAI_GraphNode **AccessNodes() const { return m_pAInode; }

	// Appends a node (id = the count so far); at MAX_NODES the last node is
	// replaced.
	CAI_GraphNode *AddNode(const Vector &origin, float yaw);
	// A link shared by both nodes, or none (with a message) for a missing
	// node, a node linked to itself, or a full node.
	CAI_GraphLink *CreateLink(int srcID, int destID, CAI_DynamicLink *dynamicLink = nullptr);
	// Frees every link and empties every node's link array.
	void DeleteAllLinks();
	// Frees the node's links (taking each out of its other node's array).
	void DeleteNodeLinks(int id);

	// The node's standing position for the hull (or the NPC's hull); the
	// origin (0, 0, 0) for a bad id.
	Vector GetNodePosition(int hull, int nodeID) const;
	Vector GetNodePosition(CAI_BaseNPC *npc, int nodeID) const;
	float GetNodeYaw(int nodeID) const;
	// Numbers the connected groups of nodes: nodes without links get
	// AI_NODE_ZONE_SOLO, each group of linked nodes its own zone from
	// AI_NODE_FIRST_ZONE on, in node id order.
	void ComputeZones();
	// Whether routes may join the two nodes, by their zones.
	bool IsConnected(int srcID, int destID) const;

	// The nearest usable node to the position for the NPC (or for none), or
	// -1. With visibility checking the node must be in clear sight of the
	// position; the caller's filter may refuse candidates.
	int FindNearestNode(CAI_BaseNPC *npc, const Vector &pos, bool checkVisibility = true,
		INearestNodeFilter *filter = nullptr);
	int FindNearestNode(const Vector &pos, bool checkVisibility = true)
	{
		return FindNearestNode(nullptr, pos, checkVisibility);
	}

	// Cache of nearest-node answers (position, node or -1, hull).
	int GetCachedNearestNode(const Vector &pos, int hull, int *pCacheIndex);
	void SetCachedNearestNode(const Vector &pos, int nodeID, int hull);

private:
	struct NearbyNode_t
	{
		Vector vTestPosition;
		float expiration;
		int node;
		int hull;
	};

	bool IsNodeVisibleFrom(CAI_BaseNPC *npc, const Vector &from, int nodeID) const;

	int m_iNumNodes = 0;
	CAI_GraphNode **m_pAInode = nullptr;
	NearbyNode_t m_NearestCache[NUM_NEAREST_NODE_CACHE];
	int m_iNearestCacheNext = NUM_NEAREST_NODE_CACHE - 1;
};

// Lookups refused for a bad node id, since the library loaded.
extern int g_nAIBadNodeLookups;
