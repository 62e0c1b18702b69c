/*
 * Ties map class names to the marker entity classes and holds the master check of a deathmatch
 * start and an eye-to-eye line test.
 */
#include "server/mapents/pointentities.h"

#include "engine/contents.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"

REGISTER_ENTITY_FACTORY(info_null, CNullEntity);
REGISTER_ENTITY_FACTORY(info_player_deathmatch, CBaseDMStart);
REGISTER_ENTITY_FACTORY(info_player_start, CPointEntity);
REGISTER_ENTITY_FACTORY(info_landmark, CPointEntity);
REGISTER_ENTITY_FACTORY(logic_proximity, CPointEntity);
REGISTER_ENTITY_FACTORY(info_teleport_destination, CPointEntity);

namespace
{
// The contents an eye-to-eye line is stopped by.
constexpr unsigned int kEyesCanSeeMask = MASK_BLOCKLOS | CONTENTS_WATER | CONTENTS_SLIME;
} // namespace

BEGIN_DATADESC(CBaseDMStart)
	DEFINE_KEYFIELD(m_Master, FIELD_STRING, "master"),
END_DATADESC()

void CNullEntity::SpawnEntity()
{
	UTIL_RemoveEntity(this);
}

bool CBaseDMStart::IsTriggeredBy(CBaseEntity *activator)
{
	return UTIL_IsMasterTriggered(m_Master, activator);
}

// Answers false when either entity is null. The trace passes over the looking entity only, not the
// target.
bool EntityEyesCanSee(CBaseEntity *entity, CBaseEntity *target)
{
	if (!entity || !target)
		return false;
	CTraceResult trace;
	UTIL_TraceLineIgnore(entity->GetEyePoint(), target->GetEyePoint(), kEyesCanSeeMask, entity, COLLISION_GROUP_NONE,
		&trace);
	// The fraction is the part of the line covered before a hit: 0.5 means stopped halfway, 1
	// means nothing was in the way.
	return trace.m_flFraction == 1.0f;
}
