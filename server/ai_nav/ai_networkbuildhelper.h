// A game's hook into the node graph build: when the game defines an entity
// class "ai_network_build_helper" derived from this one, the builder makes
// one such entity for each full build, tells it of every node right after
// the node's placement and removes it when the build ends.
#pragma once

#include "server/core/entity/pointentity.h"

class CAI_Network;
class CAI_GraphNode;

class CAI_NetworkBuildHelper : public CServerOnlyEntity
{
public:
	// The node has its standing heights (and, for a climb node, its exits).
	virtual void PostInitNodePosition(CAI_Network *network, CAI_GraphNode *node) = 0;
};
