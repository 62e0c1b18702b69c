// A move monitor: remembers where an entity stood (the mark) and tells
// whether it has since moved farther than a tolerance from there. Without a
// mark (tolerance -1) nothing counts as a move.
#pragma once

#include "game_shared/save/datadesc.h"
#include "tier1/vector.h"

class CBaseEntity;

class CAI_MoveMonitor
{
public:
	DECLARE_DATADESC_MAP()

	CAI_MoveMonitor() : m_vMark(0.0f, 0.0f, 0.0f), m_flMarkTolerance(-1.0f) {}

	// Marks the entity's absolute origin with the tolerance; nothing for
	// none.
	void SetMark(CBaseEntity *entity, float tolerance);
	void ClearMark() { m_flMarkTolerance = -1.0f; }
	bool IsMarkSet() const { return m_flMarkTolerance != -1.0f; }
	// Whether the entity lies farther than the tolerance from the mark;
	// false without a mark or an entity.
	bool TargetMoved(CBaseEntity *entity) const;

	Vector m_vMark;
	float m_flMarkTolerance;
};
