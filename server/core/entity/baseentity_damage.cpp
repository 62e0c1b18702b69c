// CBaseEntity: damage intake. Every hit enters through TakeDamage; the base
// class's ApplyDamage pushes, takes health and kills.
#include <cmath>

#include "engine/icollideable.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/damagemodifier.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/mathlib.h"

Vector g_vecAttackDir(0.0f, 0.0f, 0.0f);

namespace
{
// Hits of physical kinds that came without a force or a position; only the
// first nine are reported.
int g_nMissingForceWarnings = 0;
const int MAX_MISSING_FORCE_WARNINGS = 10;

// Take-damage modes.
const uint8 DAMAGE_NO = 0;
const uint8 DAMAGE_EVENTS_ONLY = 1;

// Knock-back of walking and stepping entities: a 32 x 32 x 72 box is pushed 5
// units per second per point of damage, smaller boxes more, at most 1000.
const float KNOCKBACK_REFERENCE_VOLUME = 73728.0f;
const float KNOCKBACK_SCALE = 5.0f;
const float KNOCKBACK_MAX = 1000.0f;

} // namespace

int CBaseEntity::TakeDamage(const CTakeDamageInfo &inputInfo)
{
	const int damageType = inputInfo.GetDamageType();
	if (damageType != DMG_GENERIC && !(damageType & DMG_NO_PHYSICS_FORCE_MASK))
	{
		const bool noForce = IsZeroVector(inputInfo.GetDamageForce());
		const bool noPosition = IsZeroVector(inputInfo.GetDamagePosition());
		if (noForce || noPosition)
		{
			g_nMissingForceWarnings++;
			if (g_nMissingForceWarnings < MAX_MISSING_FORCE_WARNINGS)
			{
				if (noForce)
					DevWarning("CBaseEntity::TakeDamage:  with inputInfo.GetDamageForce() == vec3_origin\n");
				if (noPosition)
					DevWarning("CBaseEntity::TakeDamage:  with inputInfo.GetDamagePosition() == vec3_origin\n");
			}
		}
	}

	if (!DamageFilterAllows(inputInfo))
		return 0;
	if (g_pGameRules && !g_pGameRules->AllowsDamage(this, inputInfo))
		return 0;

	// Hits from inside a physics callback wait for the end of the physics step.
	if (PhysicsInCallback())
		return PhysicsTakeDamage(this, inputInfo);

	CTakeDamageInfo info = inputInfo;
	CBaseEntity *attacker = info.AttackerEntity();
	if (attacker)
		info.ScaleDamage(attacker->GetOutgoingDamageScale(this));
	info.ScaleDamage(GetIncomingDamageScale(attacker));
	return ApplyDamage(info);
}

int CBaseEntity::GainHealth(float amount, int damageKind)
{
	if (m_takedamage == DAMAGE_NO || m_iHealth >= m_iMaxHealth)
		return 0;
	int health = ClampToInt(static_cast<double>(m_iHealth) + std::trunc(static_cast<double>(amount)));
	if (health > m_iMaxHealth)
		health = m_iMaxHealth;
	if (health <= m_iHealth)
		return 0;
	StoreHealth(health);
	return 1;
}

int CBaseEntity::ApplyDamage(const CTakeDamageInfo &info)
{
	if (!GetEdict() || m_takedamage == DAMAGE_NO)
		return 0;

	CBaseEntity *inflictor = info.InflictorEntity();
	Vector attackDirection(1.0f, 0.0f, 0.0f);
	if (inflictor)
		attackDirection = inflictor->GetWorldCentre() - GetWorldCentre();
	VectorNormalize(attackDirection);
	g_vecAttackDir = attackDirection;

	if (!(m_iEFlags & EFL_NO_DAMAGE_FORCES))
	{
		if (m_MoveType == MOVETYPE_VPHYSICS)
		{
			PhysicsApplyDamage(info);
		}
		else if (inflictor && (m_MoveType == MOVETYPE_WALK || m_MoveType == MOVETYPE_STEP))
		{
			// A hit whose attacker is gone counts as not from a trigger.
			CBaseEntity *attacker = info.AttackerEntity();
			if (!attacker || !(attacker->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER))
			{
				Vector direction = GetWorldCentre() - inflictor->GetWorldCentre();
				VectorNormalize(direction);
				const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
				const float volume = size.x * size.y * size.z;
				// A box without volume (a point) takes the largest push
				// instead of a division by zero.
				float force = info.GetDamage() > 0.0f ? KNOCKBACK_MAX : 0.0f;
				if (volume > 0.0f)
					force = KNOCKBACK_REFERENCE_VOLUME / volume * info.GetDamage() * KNOCKBACK_SCALE;
				if (force > KNOCKBACK_MAX)
					force = KNOCKBACK_MAX;
				AddVelocityImpulse(direction * force);
			}
		}
	}

	if (m_takedamage == DAMAGE_EVENTS_ONLY)
		return 1;

	SubtractHealth(info.GetDamage());
	if (m_iHealth <= 0)
	{
		HandleKilled(info);
		return 0;
	}
	return 1;
}

void CBaseEntity::HandleKilled(const CTakeDamageInfo &info)
{
	CBaseEntity *attacker = info.AttackerEntity();
	if (attacker)
		attacker->HandleKilledOther(this, info);
	StoreTakeDamageMode(DAMAGE_NO);
	if (m_lifeState != LIFE_DEAD)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
	}
	UTIL_RemoveEntity(this);
}

float CBaseEntity::GetOutgoingDamageScale(CBaseEntity *victim)
{
	float scale = 1.0f;
	for (auto i = m_DamageModifiers.Head(); m_DamageModifiers.IsValidIndex(i); i = m_DamageModifiers.Next(i))
	{
		if (!m_DamageModifiers[i]->IsIncoming())
			scale *= m_DamageModifiers[i]->GetScale();
	}
	return scale;
}

float CBaseEntity::GetIncomingDamageScale(CBaseEntity *attacker)
{
	float scale = 1.0f;
	for (auto i = m_DamageModifiers.Head(); m_DamageModifiers.IsValidIndex(i); i = m_DamageModifiers.Next(i))
	{
		if (m_DamageModifiers[i]->IsIncoming())
			scale *= m_DamageModifiers[i]->GetScale();
	}
	return scale;
}
