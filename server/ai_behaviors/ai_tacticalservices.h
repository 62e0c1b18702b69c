// The NPC's tactical services: searches against a threat for cover nodes and
// positions, nodes and positions to shoot the threat from, sideways cover and
// sideways shooting spots near the NPC, and back-away nodes and positions.
//
// The node searches are best-first expansions over the level's node graph
// from the node nearest the NPC (or the near point), keyed by the squared
// distance from there, that stop at the first node the NPC accepts (the NPC,
// and through it the running behaviour, may veto a spot). A chosen cover
// node is locked for 1 s and a chosen shoot node for the caller's block
// time, so NPCs searching at once spread out; two library-wide indices (the
// last cover and shoot nodes) rotate the order in which links are expanded
// for the same reason. Without a ready graph the node searches fail; the
// lateral searches need no graph.
//
// A cover search with a maximum distance of 0 searches to 784 units, and a
// minimum above half the maximum becomes half the maximum. Failures are -1
// or false; the only messages are level-2 developer warnings
// ("FindCover() - %s has no nearest node!\n", "Graph not ready for
// FindBackAwayNode!\n", "FindBackAwayNode() - %s has no nearest node!\n").
//
// Saved: whether the lateral shooting-position search is allowed.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/ai/ai_component.h"
#include "tier1/vector.h"

class CAI_Network;
class CAI_Pathfinder;

class CAI_TacticalServices : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_TacticalServices(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_TacticalServices"; }

	// Keeps the network and the NPC's pathfinder.
	void Init(CAI_Network *network);
	void AllowFindLateralLos(bool allow) { m_bAllowFindLateralLos = allow; }

	// The node's position for the NPC's hull.
	Vector NodePosition(int nodeId);

	int FindCoverNode(const Vector &threatPos, const Vector &threatEyePos, float minDistance, float maxDistance);
	int FindCoverNode(const Vector &nearPos, const Vector &threatPos, const Vector &threatEyePos, float minDistance,
		float maxDistance);
	bool FindCoverPosition(const Vector &threatPos, const Vector &threatEyePos, float minDistance, float maxDistance,
		Vector *result);
	bool FindCoverPosition(const Vector &nearPos, const Vector &threatPos, const Vector &threatEyePos,
		float minDistance, float maxDistance, Vector *result);

	// A node (not the NPC's own) between the distances from the threat, on
	// the near side of the direction when one is given (the invalid vector:
	// any side), from which the NPC can shoot the threat.
	int FindShootNode(const Vector &threatPos, const Vector &threatEyePos, float minThreatDistance,
		float maxThreatDistance, float blockTime, const Vector &direction);
	bool FindShootPosition(const Vector &threatPos, const Vector &threatEyePos, float minThreatDistance,
		float maxThreatDistance, float blockTime, Vector *result);
	bool FindShootPosition(const Vector &threatPos, const Vector &threatEyePos, float minThreatDistance,
		float maxThreatDistance, float blockTime, const Vector &direction, Vector *result);

	// Sideways cover from the start: the start itself, else points stepped
	// out to either side (left first).
	bool FindLateralCover(const Vector &start, const Vector &threatEyePos, float minDistance, float distanceToCheck,
		int checksPerSide, Vector *result);
	bool FindLateralCover(const Vector &threatEyePos, float minDistance, float distanceToCheck, int checksPerSide,
		Vector *result);
	bool FindLateralCover(const Vector &threatEyePos, float minDistance, Vector *result);
	bool TestLateralCover(const Vector &threatEyePos, const Vector &position, float minDistance);

	bool FindLateralShootPosition(const Vector &threatEyePos, Vector *result);
	bool TestLateralShootPosition(const Vector &threatEyePos, const Vector &position);

	int FindBackAwayNode(const Vector &threatPos);
	bool FindBackAwayPosition(const Vector &threatPos, Vector *result);

	bool m_bAllowFindLateralLos = true;

private:
	// The ground move from the NPC's origin to the point passes.
	bool GroundMovePasses(const Vector &position);

	CAI_Network *m_pNetwork = nullptr;
	CAI_Pathfinder *m_pPathfinder = nullptr;
};

// The last cover and shoot nodes any NPC's search returned.
extern int g_AI_LastCoverNode;
extern int g_AI_LastShootNode;
