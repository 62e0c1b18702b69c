// The library-wide multi-damage record: the hits of one attack on one target
// (the bullets of a volley) are summed and applied together when the target
// changes or the attack ends. Callers reset it before the attack
// (ResetMultiDamage), add each hit (AddMultiDamage) and apply it at the end
// (ApplyPendingMultiDamage).
//
// Also the push of a bullet hit and "phys_pushscale", the factor of every
// computed damage force.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/takedamageinfo.h"

class ConVar;

class CMultiDamage : public CTakeDamageInfo
{
public:
	CMultiDamage() { m_hTarget.Term(); }

	const char *GetDeclaredClassName() const override { return "CMultiDamage"; }

	// The target's handle (-1 for none), then the common initialisation of a
	// damage record with these values.
	void AssignTarget(CBaseEntity *target, CBaseEntity *inflictor, CBaseEntity *attacker, const Vector &force,
		const Vector &position, const Vector &reportedPosition, float damage, int damageType, int customKillType);
	CBaseEntity *TargetEntity() const { return m_hTarget.Get(); }

	// The entity the gathered damage will be applied to.
	CHandle<CBaseEntity> m_hTarget;
};

extern CMultiDamage g_MultiDamage;
// "phys_pushscale" (default "0.1", replicated).
extern ConVar phys_pushscale;

// No target, no entities, zero damage and vectors, no kinds, ammo type -1,
// base damage not set; the head-hit, hit-location and auxiliary flags stay.
void ResetMultiDamage();
// With a live target: the target takes the gathered damage (the effect
// systems' predicting player lifted meanwhile), then the record is reset.
// Nothing otherwise.
void ApplyPendingMultiDamage();
// Gathers a hit on the target (nothing for none); a new target applies the
// pending one first.
void AddMultiDamage(const CTakeDamageInfo &info, CBaseEntity *target);

// The push of a bullet of the ammunition type: the record's position becomes
// the origin, its force the normalised direction x the type's physics force
// x "phys_pushscale" x scale (zero for a zero direction).
void ComputeAmmoDamageForce(CTakeDamageInfo *info, int ammoType, const Vector &direction, const Vector &origin,
	float scale);
