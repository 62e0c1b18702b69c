// The map's node entities: "info_node" (ground), "info_node_hint",
// "info_node_air", "info_node_air_hint", "info_node_climb" and the
// hint-only "info_hint". Each lives only while the level spawns: it adds its
// node to the level's graph at its origin and yaw (or, when the graph came
// from the cache file, only counts itself, so that the n-th node entity
// finds node n), records its editor id ("nodeid"), makes its hint when it
// carries hint data (attached to its node) and deletes itself.
// The placement flags 0..9 become the node's per-hull skip-fit bits.
#pragma once

#include <string>

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hint.h"
#include "server/core/entity/pointentity.h"

class CNodeEnt : public CServerOnlyPointEntity
{
public:
	typedef CServerOnlyPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CNodeEnt"; }
	// Node entities never have an owner.
	void AssignOwner(CBaseEntity *owner) override { BaseClass::AssignOwner(nullptr); }
	void SpawnEntity() override;
	// Placed live through the editor bridge with the editor id: its spawn
	// adds its node at once and marks the graph changed.
	void MarkPlacedByEditor(int editorId);
	// Keeps the entity's map text for the hint it may make.
	bool ParseEntityKeys(CEntityMapData *mapData) override;

	HintNodeData m_NodeData;
	std::string m_MapText;

	// Node entities spawned in this level (the id of the next node); reset
	// when the level's network is created and when "respawn_entities"
	// re-creates the map's entities.
	static int m_nNodeCount;
};

// The graph builder's test NPC ("aitesthull"): one invisible NPC that
// is moved from node to node to test, for every hull, where an NPC fits and
// how it can move. Not solid and of no size between uses; its jumps reach
// 1024 units in every direction, so that the jump test alone decides.
class CAI_TestHull : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;

	~CAI_TestHull() override;
	const char *GetDeclaredClassName() override { return "CAI_TestHull"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetCapabilityFlags() override { return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | 8; }
	bool JumpWithinLimits(const Vector &start, const Vector &apex, const Vector &end) override;

	// The one test hull, made on first use, solid and marked in use.
	static CAI_TestHull *GetTestHull();
	// Back to not solid and of no size.
	static void ReturnTestHull();

	bool m_bInUse = false;

private:
	static CAI_TestHull *s_pTestHull;
};
