// env_entity_maker (CEnvEntityMaker): spawns copies of a point_template's
// entities ("EntityTemplate") at its own position and angles: on
// "ForceSpawn" (with spawn flag 8 only where there is room, with 0x10 only
// where no player looks; refused: "OnEntityFailedSpawn"), or with spawn
// flag 1 automatically, at level start and then every 0.5 s whenever the
// spot is free and no player looks at it (flag 4: looks do not matter; flag
// 2: only once the last copy is gone). Each copy fires "OnEntitySpawned",
// and with "PostSpawnSpeed" its movable entities are pushed along
// "PostSpawnDirection", spread by "PostSpawnDirectionVariance".
//
// The room test sweeps the first copy's bounds at the maker (a point until
// the first copy measures them); an entity that blocked keeps blocking
// without a new trace until it moves. A player "looks" when the maker lies
// in front of the player's eyes; walls are not considered.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

class CPointTemplate;

#define SF_ENTITYMAKER_AUTOSPAWN 0x0001
#define SF_ENTITYMAKER_WAITFORDESTRUCTION 0x0002
#define SF_ENTITYMAKER_IGNOREFACING 0x0004
#define SF_ENTITYMAKER_CHECK_FOR_SPACE 0x0008
#define SF_ENTITYMAKER_CHECK_PLAYER_LOOKING 0x0010

class CEnvEntityMaker : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	static constexpr float kCheckInterval = 0.5f;

	const char *GetDeclaredClassName() override { return "CEnvEntityMaker"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	CPointTemplate *FindTemplate();
	void SpawnCopy();
	bool HasRoomToSpawn();
	bool IsPlayerLooking();
	void CheckSpawnThink();
	void InputForceSpawn(inputdata_t &data);

	CHandle<CBaseEntity> m_hCurrentInstance;
	CHandle<CBaseEntity> m_hCurrentBlocker;
	Vector m_vecBlockerOrigin;
	string_t m_iszTemplate = nullptr;
	QAngle m_angPostSpawnDirection;
	float m_flPostSpawnDirectionVariance = 0.0f;
	float m_flPostSpawnSpeed = 0.0f;
	CBaseEntityOutput m_pOutputOnSpawned;
	CBaseEntityOutput m_pOutputOnFailedSpawn;

	// The copy's bounds about its first entity's origin: not saved, measured
	// by the first copy.
	Vector m_vecEntityMins;
	Vector m_vecEntityMaxs;
};
