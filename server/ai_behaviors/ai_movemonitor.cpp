/*
 * Takes a snapshot of an entity's origin in SetMark, which TargetMoved later compares by
 * straight-line distance. Both fields are in the data description, so a mark survives a save.
 */
#include "server/ai_behaviors/ai_movemonitor.h"

#include "server/core/entity/baseentity.h"

BEGIN_SIMPLE_DATADESC(CAI_MoveMonitor)
	DEFINE_FIELD(m_vMark, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flMarkTolerance, FIELD_FLOAT),
END_DATADESC()

void CAI_MoveMonitor::SetMark(CBaseEntity *entity, float tolerance)
{
	if (!entity)
		return;
	m_vMark = entity->CurrentAbsOrigin();
	m_flMarkTolerance = tolerance;
}

bool CAI_MoveMonitor::TargetMoved(CBaseEntity *entity) const
{
	if (!IsMarkSet() || !entity)
		return false;
	return (entity->CurrentAbsOrigin() - m_vMark).Length() > m_flMarkTolerance;
}
