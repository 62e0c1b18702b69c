// What the server frame needs of the AI node graph: whether its editor is in
// positioning mode, and the graph's editing and display overlays drawn
// before the clients are updated. The graph itself, its editor and its
// drawing come with the AI navigation code, which creates the one manager
// and points g_pAINetworkManager at it.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;

class CAI_NetworkManager
{
public:
	virtual ~CAI_NetworkManager() = default;

	// The editing overlays for the node or link the player aims at.
	virtual void DrawEditOverlays(CBaseEntity *player) {}
	// The node graph's display overlays.
	virtual void DrawNetworkOverlays() {}
	// Where the editor last placed or aimed (the positioning overlay's point).
	virtual Vector LastEditPosition() const { return Vector(0.0f, 0.0f, 0.0f); }

	// The node-graph editor's mode flag: true while it places nodes (the
	// overlay pass then draws the positioning overlay instead of the ground
	// cross-hair).
	static bool gm_bEditMode;
};

// The AI network of the level, or null when there is none.
extern CAI_NetworkManager *g_pAINetworkManager;
