// The NPC's move probe: tests moves against the world. So far the hull
// sweep, the floor search, and which brushes it ignores (none); the step
// tests of ground, fly, jump and climb moves come with the navigation code.
#pragma once

#include "server/ai/ai_component.h"
#include "tier1/vector.h"

class CBaseEntity;
struct CTraceResult;

class CAI_MoveProbe : public CAI_Component
{
public:
	explicit CAI_MoveProbe(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_MoveProbe"; }

	// The NPC's collision box (or the one given) swept from start to end
	// with the mask, passing over the NPC.
	void SweepHull(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, unsigned int mask,
		CTraceResult *trace);
	// The floor under start within the drop (a negative distance: down),
	// for the NPC's hull; false, with the start as the point, when the hull
	// is stuck at the start.
	bool FloorPoint(const Vector &start, unsigned int mask, float startZ, float endZ, Vector *floor);
	// Whether the NPC can stand at the position: the middle half of its
	// footprint, swept down by a step, must land on ground it may stand on
	// (two diagonal quadrants; the whole flat box for NPCs with spawn flag
	// 16). Always true for NPCs that skip ground checks (capability 0x80).
	bool IsStandPositionValid(const Vector &pos, unsigned int mask);
	// Whether traces of the NPC pass through the brush entity.
	bool IsIgnoredBrush(CBaseEntity *entity) const { return false; }
};
