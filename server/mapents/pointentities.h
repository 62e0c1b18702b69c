// The basic point entities: markers that use CPointEntity as it is
// ("info_player_start", "info_landmark", "info_teleport_destination"), the
// entity that removes itself at spawn ("info_null"), and the spawn point a
// master may lock ("info_player_deathmatch").
#pragma once

#include "server/core/entity/pointentity.h"

class CNullEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CNullEntity"; }
	// Exists only while the map's entities spawn.
	void SpawnEntity() override;
};

class CBaseDMStart : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseDMStart"; }
	// What the master (key "master") says for the activator; true without one.
	bool IsTriggeredBy(CBaseEntity *activator) override;

	string_t m_Master;
};

// Whether a line from the entity's eyes to the target's eyes runs its whole
// length (contents 0x40B1, the entity passed over).
bool EntityEyesCanSee(CBaseEntity *entity, CBaseEntity *target);
