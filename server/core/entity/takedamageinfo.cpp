/*
 * Builds and copies the record of one hit: its inflictor and attacker, damage amounts and type,
 * force and positions. The constructors that take arguments set the head-hit, hit-location and
 * auxiliary fields themselves and leave the rest to Init. Neither Init nor assignment touches
 * those three fields, so a reused record keeps its earlier ones.
 */
#include "server/core/entity/takedamageinfo.h"

#include "server/core/entity/baseentity.h"

CTakeDamageInfo::CTakeDamageInfo()
	: m_bHeadHit(false), m_iHitLocation(0), m_bAuxFlag(false), m_vecDamageForce(0.0f, 0.0f, 0.0f),
	  m_vecDamagePosition(0.0f, 0.0f, 0.0f), m_vecReportedPosition(0.0f, 0.0f, 0.0f), m_flDamage(0.0f),
	  m_flMaxDamage(0.0f), m_flBaseDamage(BASEDAMAGE_NOT_SPECIFIED), m_bitsDamageType(0), m_iCustomKillType(0),
	  m_iAmmoType(-1)
{
	m_hInflictor.Term();
	m_hAttacker.Term();
}

CTakeDamageInfo::CTakeDamageInfo(CBaseEntity *inflictor, CBaseEntity *attacker, float damage, int damageType,
	int customKillType)
	: m_bHeadHit(false), m_iHitLocation(0), m_bAuxFlag(false)
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	Init(inflictor, attacker, zero, zero, zero, damage, damageType, customKillType);
}

// A null reportedPosition is stored as the zero vector, the same value the shorter constructor
// passes for force and both positions.
CTakeDamageInfo::CTakeDamageInfo(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force,
	const Vector &position, float damage, int damageType, int customKillType, const Vector *reportedPosition)
	: m_bHeadHit(false), m_iHitLocation(0), m_bAuxFlag(false)
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	Init(inflictor, attacker, force, position, reportedPosition ? *reportedPosition : zero, damage, damageType,
		customKillType);
}

CTakeDamageInfo &CTakeDamageInfo::operator=(const CTakeDamageInfo &other)
{
	// The head-hit, hit-location and auxiliary flags stay as they are.
	m_vecDamageForce = other.m_vecDamageForce;
	m_vecDamagePosition = other.m_vecDamagePosition;
	m_vecReportedPosition = other.m_vecReportedPosition;
	m_hInflictor = other.m_hInflictor;
	m_hAttacker = other.m_hAttacker;
	m_flDamage = other.m_flDamage;
	m_flMaxDamage = other.m_flMaxDamage;
	m_flBaseDamage = other.m_flBaseDamage;
	m_bitsDamageType = other.m_bitsDamageType;
	m_iCustomKillType = other.m_iCustomKillType;
	m_iAmmoType = other.m_iAmmoType;
	return *this;
}

void CTakeDamageInfo::Init(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force,
	const Vector &position, const Vector &reportedPosition, float damage, int damageType, int customKillType)
{
	m_hInflictor = inflictor;
	// Without an attacker the inflictor counts as the attacker too, so both handles then name the
	// same entity.
	m_hAttacker = attacker ? attacker : inflictor;
	m_flDamage = damage;
	// The maximum starts equal to the damage (25 gives 25 and 25), while the base damage is marked
	// as not specified instead of being copied.
	m_flMaxDamage = damage;
	m_flBaseDamage = BASEDAMAGE_NOT_SPECIFIED;
	m_bitsDamageType = damageType;
	m_iCustomKillType = customKillType;
	m_vecDamageForce = force;
	m_vecDamagePosition = position;
	m_vecReportedPosition = reportedPosition;
	m_iAmmoType = -1;
}
