#include "game_shared/entity/multidamage.h"

#include "engine/ienginerandom.h"
#include "game_shared/player/ammodef.h"
#include "sharedcombat.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

BEGIN_SIMPLE_DATADESC_WITH_BASE(CMultiDamage, CTakeDamageInfo)
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
END_DATADESC()

CMultiDamage g_MultiDamage;
ConVar phys_pushscale("phys_pushscale", "0.1", FCVAR_REPLICATED);

namespace
{
// Reports of hits that should push but carry no force or position: at most
// nine in the library's lifetime.
int s_nZeroForceReports = 0;

} // namespace

void CMultiDamage::AssignTarget(CBaseEntity *target, CBaseEntity *inflictor, CBaseEntity *attacker,
	const Vector &force, const Vector &position, const Vector &reportedPosition, float damage, int damageType,
	int customKillType)
{
	m_hTarget = target;
	CTakeDamageInfo fresh(inflictor, attacker, force, position, damage, damageType, customKillType,
		&reportedPosition);
	CTakeDamageInfo::operator=(fresh);
}

void ResetMultiDamage()
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	g_MultiDamage.AssignTarget(nullptr, nullptr, nullptr, zero, zero, zero, 0.0f, 0, 0);
}

int MultiDamageZeroForceReports()
{
	return s_nZeroForceReports;
}

void ApplyPendingMultiDamage()
{
	CBaseEntity *target = g_MultiDamage.TargetEntity();
	if (!target)
		return;

#ifdef CLIENT_DLL
	// The client predicts hits but never deals damage.
	ResetMultiDamage();
#else
	// Temp entities sent while the damage applies go to every client, the
	// predicting one included; the other prediction systems (the effects
	// interface) keep their predicting player.
	// The stored host itself is kept, not what it counts as now: with the
	// filtering suspended that is none, and putting none back would lose the
	// host for when the filtering resumes.
	CBaseEntity *host = g_TempEntsSystem.m_pPredictingPlayer;
	g_TempEntsSystem.m_pPredictingPlayer = nullptr;
	target->TakeDamage(g_MultiDamage);
	g_TempEntsSystem.m_pPredictingPlayer = host;
	ResetMultiDamage();
#endif
}

void AddMultiDamage(const CTakeDamageInfo &info, CBaseEntity *target)
{
	if (!target)
		return;

	if (target != g_MultiDamage.TargetEntity())
	{
		ApplyPendingMultiDamage();
		const Vector zero(0.0f, 0.0f, 0.0f);
		g_MultiDamage.AssignTarget(target, info.InflictorEntity(), info.AttackerEntity(), zero, zero, zero, 0.0f,
			info.GetDamageType(), info.GetCustomKillType());
	}

	g_MultiDamage.m_bitsDamageType |= info.GetDamageType();
	g_MultiDamage.m_flDamage += info.GetDamage();
	g_MultiDamage.m_vecDamageForce += info.GetDamageForce();
	g_MultiDamage.m_vecDamagePosition = info.GetDamagePosition();
	g_MultiDamage.m_vecReportedPosition = info.GetReportedPosition();
	if (info.GetDamage() > g_MultiDamage.m_flMaxDamage)
		g_MultiDamage.m_flMaxDamage = info.GetDamage();
	g_MultiDamage.m_iAmmoType = info.GetAmmoType();
	g_MultiDamage.m_bHeadHit = info.m_bHeadHit;
	g_MultiDamage.m_iHitLocation = info.m_iHitLocation;
	g_MultiDamage.m_bAuxFlag = info.m_bAuxFlag;

	// Physical damage should push: report a missing force or position.
	const int type = g_MultiDamage.m_bitsDamageType;
	const bool forceZero = IsZeroVector(g_MultiDamage.m_vecDamageForce);
	const bool positionZero = IsZeroVector(g_MultiDamage.m_vecDamagePosition);
	if (type != 0 && !(type & DMG_NO_PHYSICS_FORCE_MASK) && (forceZero || positionZero))
	{
		if (s_nZeroForceReports < 10)
			++s_nZeroForceReports;
		if (s_nZeroForceReports < 10)
		{
			if (forceZero)
				Warning("AddMultiDamage:  g_MultiDamage.GetDamageForce() == vec3_origin\n");
			if (positionZero)
				Warning("AddMultiDamage:  g_MultiDamage.GetDamagePosition() == vec3_origin\n");
		}
	}
}

namespace
{
#ifndef CLIENT_DLL
// A blast pushes with 300 units per point of damage, at most 30000.
constexpr float kForcePerDamage = 300.0f;
constexpr float kMaxBlastForce = 30000.0f;
#endif

void SetForce(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float magnitude, float scale)
{
	Vector force = direction;
	VectorNormalize(force);
	info->SetDamagePosition(origin);
	info->SetDamageForce(force * (magnitude * phys_pushscale.GetFloat() * scale));
}

#ifndef CLIENT_DLL
float BlastRandomFactor()
{
	return random_stream ? random_stream->RandomFloat(0.85f, 1.15f) : RandomFloat(0.85f, 1.15f);
}
#endif
} // namespace

void ComputeAmmoDamageForce(CTakeDamageInfo *info, int ammoType, const Vector &direction, const Vector &origin,
	float scale)
{
	SetForce(info, direction, origin, AmmoDefinitions()->PhysicsForceOf(ammoType), scale);
}

#ifndef CLIENT_DLL
void ComputeBlastDamageForce(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float scale)
{
	float magnitude = info->BaseOrDamage() * kForcePerDamage;
	if (magnitude > kMaxBlastForce)
		magnitude = kMaxBlastForce;
	SetForce(info, direction, origin, magnitude * BlastRandomFactor(), scale);
}

void ComputeDamageForceAlong(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float scale)
{
	SetForce(info, direction, origin, info->BaseOrDamage() * kForcePerDamage, scale);
}

void ComputeDamageForceByType(CTakeDamageInfo *info, const Vector &direction, const Vector &origin, float scale)
{
	const int type = info->GetDamageType();
	if (type & DMG_BULLET)
		ComputeAmmoDamageForce(info, AmmoDefinitions()->FindAmmoIndex("SMG1"), direction, origin, scale);
	else if (type & DMG_BLAST)
		ComputeBlastDamageForce(info, direction, origin, scale);
	else
		ComputeDamageForceAlong(info, direction, origin, scale);
}
#endif
