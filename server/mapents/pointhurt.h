// point_hurt and point_teleport, two point entities driven by inputs.
//
// point_hurt hurts, every "DamageDelay" seconds (0.1 when not positive),
// either every entity named by "DamageTarget" ("Damage" points each, 2 when
// below 1) or, without a target name, everything within "DamageRadius"
// (128 when not positive) of itself. Spawn flag 1 starts it on.
//
// point_teleport remembers its own position and angles at level start (or,
// with spawn flag 1, its target's) and "Teleport" moves the entity named by
// "target" there; an entity with a move parent is never moved.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"

#define SF_PHURT_START_ON 0x1
#define SF_TELEPORT_TO_SPAWN_POS 0x1

class CPointHurt : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointHurt"; }
	void SpawnEntity() override;

	void HurtThink();
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputHurt(inputdata_t &data);

	float m_flRadius = 0.0f;
	int32 m_nDamage = 0;
	float m_flDelay = 0.0f;
	int32 m_bitsDamageType = 0;
	string_t m_strTarget = nullptr;
	CHandle<CBaseEntity> m_pActivator;
};

class CPointTeleport : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointTeleport"; }
	void ActivateOnLevelStart() override;
	void InputTeleport(inputdata_t &data);

	Vector m_vSaveOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vSaveAngles{0.0f, 0.0f, 0.0f};
};
