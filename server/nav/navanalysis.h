// What the navigation mesh learns about its areas from the world: which
// entities a path may lead through (doors, breakables, switchable brushes),
// the trace filter built on that test, cover and sniper ratings of hiding
// spots, and the walkable line test.
#pragma once

#include "game_shared/util/tracefilter.h"
#include "tier1/vector.h"

class CBaseEntity;
class HidingSpot;

// Whether a path may lead through the entity for the walk-through flags
// (nav.h's WALKABLE_*).
bool IsWalkableEntity(CBaseEntity *entity, unsigned int flags);

// The filter that never hits characters (the no-characters filter) and also
// passes through the entities that are walkable for its flags.
class CTraceFilterWalkableEntities : public CTraceFilterNoNPCsOrPlayer
{
public:
	CTraceFilterWalkableEntities(const IHandleEntity *passEntity, int collisionGroup, unsigned int flags)
		: CTraceFilterNoNPCsOrPlayer(passEntity, collisionGroup), m_flags(flags)
	{
	}

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;

	unsigned int m_flags;
};

// Whether a spot is in cover: something over it, or more than 7 of 16
// horizontal lines from its middle blocked within 100 units.
bool IsSpotInCover(const Vector &pos);
// May set HIDING_GOOD_SNIPER or HIDING_IDEAL_SNIPER on the spot.
void RateSniperSpot(HidingSpot *spot);
// Whether a line from one point reaches the other, passing through the
// entities that are walkable for the flags (at most 50 traces).
bool IsWalkableTraceLineClear(const Vector &from, const Vector &to, unsigned int flags);
