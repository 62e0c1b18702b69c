/*
 * Fills, copies and scales the record of one hit. The constructors with arguments and both Assign
 * methods go through Init, which sets everything but the head-hit, hit-location and auxiliary
 * flags. On the server, the two scaling methods keep the unscaled amount as the base damage before
 * the game rules change the damage.
 */
#include "game_shared/entity/takedamageinfo.h"

#include <cstring>

#include "game_shared/player/ammodef.h"
#include "sharedcombat.h"

BEGIN_SIMPLE_DATADESC(CTakeDamageInfo)
	DEFINE_FIELD(m_vecDamageForce, FIELD_VECTOR),
	DEFINE_FIELD(m_vecDamagePosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecReportedPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_hInflictor, FIELD_EHANDLE),
	DEFINE_FIELD(m_hAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_flDamage, FIELD_FLOAT),
	DEFINE_FIELD(m_flMaxDamage, FIELD_FLOAT),
	DEFINE_FIELD(m_flBaseDamage, FIELD_FLOAT),
	DEFINE_FIELD(m_bitsDamageType, FIELD_INTEGER),
	DEFINE_FIELD(m_iCustomKillType, FIELD_INTEGER),
	DEFINE_FIELD(m_iAmmoType, FIELD_INTEGER),
END_DATADESC()

CTakeDamageInfo::CTakeDamageInfo()
	: m_bHeadHit(false), m_iHitLocation(0), m_bAuxFlag(false), m_vecDamageForce(0.0f, 0.0f, 0.0f),
	  m_vecDamagePosition(0.0f, 0.0f, 0.0f), m_vecReportedPosition(0.0f, 0.0f, 0.0f), m_flDamage(0.0f),
	  m_flMaxDamage(0.0f), m_flBaseDamage(BASEDAMAGE_NOT_SPECIFIED), m_bitsDamageType(0), m_iCustomKillType(0),
	  m_iAmmoType(-1)
{
	m_hInflictor.Term();
	m_hAttacker.Term();
}

// The flags are set here because Init leaves them alone; without that they would start undefined.
CTakeDamageInfo::CTakeDamageInfo(CBaseEntity *inflictor, CBaseEntity *attacker, float damage, int damageType,
	int customKillType)
	: m_bHeadHit(false), m_iHitLocation(0), m_bAuxFlag(false)
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	Init(inflictor, attacker, zero, zero, zero, damage, damageType, customKillType);
}

CTakeDamageInfo::CTakeDamageInfo(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force,
	const Vector &position, float damage, int damageType, int customKillType, const Vector *reportedPosition)
	: m_bHeadHit(false), m_iHitLocation(0), m_bAuxFlag(false)
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	Init(inflictor, attacker, force, position, reportedPosition ? *reportedPosition : zero, damage, damageType,
		customKillType);
}

// Written by hand, so a new field has to be added here too. The defaulted copy constructor
// differs: it copies the three flags as well.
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
	// Without an attacker the inflictor is held responsible. With neither, both handles are
	// assigned null.
	m_hAttacker = attacker ? attacker : inflictor;
	m_flDamage = damage;
	m_flMaxDamage = damage;
	// While the base is unset, BaseOrDamage answers the current damage, so it follows later calls
	// of SetDamage and ScaleDamage.
	m_flBaseDamage = BASEDAMAGE_NOT_SPECIFIED;
	m_bitsDamageType = damageType;
	m_iCustomKillType = customKillType;
	m_vecDamageForce = force;
	m_vecDamagePosition = position;
	m_vecReportedPosition = reportedPosition;
	// An ammunition type has to be set after Init or Assign, since both put it back to -1.
	m_iAmmoType = -1;
}

void CTakeDamageInfo::Assign(CBaseEntity *inflictor, CBaseEntity *attacker, float damage, int damageType,
	int customKillType)
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	Init(inflictor, attacker, zero, zero, zero, damage, damageType, customKillType);
}

void CTakeDamageInfo::AssignWithVectors(CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force,
	const Vector &position, float damage, int damageType, int customKillType, const Vector *reportedPosition)
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	Init(inflictor, attacker, force, position, reportedPosition ? *reportedPosition : zero, damage, damageType,
		customKillType);
}

#ifndef CLIENT_DLL
void CTakeDamageInfo::ScaleForDealingPlayer()
{
	// Stored before scaling: damage 20 halved by the rules leaves base 20 and damage 10. A second
	// scaling call overwrites the base with the 10. Without game rules the base is still set and
	// the damage stays 20.
	m_flBaseDamage = m_flDamage;
	if (g_pGameRules)
		m_flDamage = g_pGameRules->ScaleDamageDealtByPlayer(m_flDamage);
}

void CTakeDamageInfo::ScaleForReceivingPlayer(CBasePlayer *player)
{
	// After ScaleForDealingPlayer this base is the amount already scaled for the dealer, not the
	// first one. The rules get the record itself and return nothing that is used here.
	m_flBaseDamage = m_flDamage;
	if (g_pGameRules)
		g_pGameRules->AdjustDamageTakenByPlayer(player, *this);
}

const char *CTakeDamageInfo::WeaponOrInflictorName() const
{
	if (m_iAmmoType >= 0)
	{
		// A type of 0 or more settles the answer: if its record or name is missing the result is
		// empty, and the inflictor is not consulted.
		const AmmoRecord *record = AmmoDefinitions()->RecordAt(m_iAmmoType);
		return record && record->m_pName ? record->m_pName : "";
	}
	CBaseEntity *inflictor = m_hInflictor.Get();
	if (!inflictor)
		return "Unknown";
	const char *classname = inflictor->GetClassname();
	// Many different props share this classname, so the model path tells them apart.
	if (strcmp(classname, "prop_physics") == 0)
		return inflictor->GetModelPath() ? inflictor->GetModelPath() : "";
	return classname;
}
#endif
