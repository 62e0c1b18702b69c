// The trace filter of an NPC's movement and fit probes: the simple filter
// (passing over one entity and applying a collision group) that also lets
// through what the NPC walks through: itself, brushes its move probe
// ignores, players and NPCs when transients are ignored, players when they
// must yield to it, entities marked to be ignored by navigation for a
// while, entities it is paired with in the no-collide pairs, and entities
// it refuses contact with.
#pragma once

#include "game_shared/util/tracefilter.h"

class CAI_BaseNPC;

class CTraceFilterNav : public CTraceFilterSimple
{
public:
	CTraceFilterNav(CAI_BaseNPC *prober, bool ignoreTransients, const IHandleEntity *passEntity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;

	CAI_BaseNPC *m_pProber;
	bool m_bIgnoreTransientEntities;
	bool m_bCheckCollisionTable;
};
