// The map's node entities: "info_node" (ground), "info_node_hint",
// "info_node_air", "info_node_air_hint", "info_node_climb" and the
// hint-only "info_hint". Each lives only while the level spawns: it adds its
// node to the level's graph at its origin and yaw (or, when the graph came
// from the cache file, only counts itself, so that the n-th node entity
// finds node n), records its editor id ("nodeid") and deletes itself.
// The placement flags 0..9 become the node's per-hull skip-fit bits.
#pragma once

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

	HintNodeData m_NodeData;

	// Node entities spawned in this level (the id of the next node); reset
	// when the level's network is created.
	static int m_nNodeCount;
};
