// The library-wide multi-damage record: the hits of one attack on one target
// (the bullets of a volley) are summed and applied together when the target
// changes or the attack ends. Callers reset it before the attack
// (ResetMultiDamage), add each hit (AddMultiDamage) and apply it at the end
// (ApplyPendingMultiDamage).
//
// Also the push of a bullet hit and "phys_pushscale", the factor of every
// computed damage force.
//
// Both libraries build it from this source. The client gathers the hits of
// the bullets it predicts so that the shared code sees the same record, but
// deals no damage: applying only clears the record.
#pragma once

#include "game_shared/entity/takedamageinfo.h"
#include "sharedehandle.h"

class ConVar;

class CMultiDamage : public CTakeDamageInfo
{
public:
	DECLARE_DATADESC_MAP()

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
// Nothing otherwise. On the client a live target's record is reset only.
void ApplyPendingMultiDamage();
// Gathers a hit on the target (nothing for none); a new target applies the
// pending one first. Physical damage gathered without a force or a position
// is reported: at most nine times in the library's life.
void AddMultiDamage(const CTakeDamageInfo &info, CBaseEntity *target);
// The reports of pushless physical damage made so far (counting stops at 10).
int MultiDamageZeroForceReports();

// The pushes of a hit. Each sets the record's position to the origin and its
// force to the normalised direction (zero for a zero direction) times:
// - a bullet: the ammunition type's physics force (0 for an unknown type);
// - a blast: min(B x 300, 30000) x a random factor 0.85 .. 1.15 from the
//   engine's random stream, B the base damage or, when it is not set, the damage;
// - any other hit: B x 300 (no cap);
// each times "phys_pushscale" x scale. By type: bullet damage (0x2) pushes as
// the ammunition "SMG1" (which the game's table lacks: it pushes nothing),
// blast damage (0x40) as a blast, any other along the direction.
void ComputeAmmoDamageForce(CTakeDamageInfo *info, int ammoType, const Vector &direction, const Vector &origin,
	float scale);
#ifndef CLIENT_DLL
void ComputeBlastDamageForce(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float scale);
void ComputeDamageForceAlong(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float scale);
void ComputeDamageForceByType(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float scale);
#endif
