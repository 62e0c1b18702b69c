/*
 * Runs a per-think timer that hides a target from its owner NPC and filters the owner's sight
 * answer for that target. Update grants, drains and refills the remaining time, using the owner's
 * enemy memory, one trace and the move monitor. FilterVisibility reads the same time through
 * HasPass and, once it is gone, applies the peek rule instead. Both methods leave early without a
 * target or owner, so SetPassTarget must come first.
 */
#include "server/ai_behaviors/ai_freepass.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"

ConVar free_pass_peek_debug("free_pass_peek_debug", "0", 0);

// The fields without a key name are saved, but a map cannot set them; their values come in through
// SetParams.
BEGIN_SIMPLE_DATADESC(AI_FreePassParams_t)
	DEFINE_KEYFIELD(timeToTrigger, FIELD_FLOAT, "freepass_timetotrigger"),
	DEFINE_KEYFIELD(duration, FIELD_FLOAT, "freepass_duration"),
	DEFINE_KEYFIELD(moveTolerance, FIELD_FLOAT, "freepass_movetolerance"),
	DEFINE_KEYFIELD(refillRate, FIELD_FLOAT, "freepass_refillrate"),
	DEFINE_FIELD(coverDist, FIELD_FLOAT),
	DEFINE_KEYFIELD(peekTime, FIELD_FLOAT, "freepass_peektime"),
	DEFINE_FIELD(peekTimeAfterDamage, FIELD_FLOAT),
	DEFINE_FIELD(peekEyeDist, FIELD_FLOAT),
	DEFINE_FIELD(peekEyeDistZ, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CAI_FreePass)
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_FreePassTimeRemaining, FIELD_FLOAT),
	DEFINE_EMBEDDED(m_FreePassMoveMonitor),
	DEFINE_EMBEDDED(m_Params),
END_DATADESC()

namespace
{
// One think's worth of pass.
const float kThinkTime = 0.1f;

} // namespace

void CAI_FreePass::SetPassTarget(CBaseEntity *target)
{
	m_hTarget = target;
	// A new target starts without a pass. Setting the same target again also ends a running pass.
	m_FreePassTimeRemaining = 0.0f;
}

void CAI_FreePass::Revoke(bool updateMemory)
{
	m_FreePassTimeRemaining = 0.0f;
	CBaseEntity *target = m_hTarget.Get();
	if (updateMemory && target && GetOuter())
		GetOuter()->RecordEnemySighting(target, target->CurrentAbsOrigin(), nullptr);
}

void CAI_FreePass::Update()
{
	CBaseEntity *target = m_hTarget.Get();
	CAI_BaseNPC *owner = GetOuter();
	if (!target || !owner || m_Params.duration < 0.1f)
		return;

	CAI_Enemies *memory = owner->GetEnemyMemory();
	// A target with no memory record counts as neither seen nor hurtful, so it passes the time
	// checks below and needs cover alone.
	AI_EnemyInfo_t *info = memory ? memory->Lookup(target) : nullptr;
	const bool seenKnown = info != nullptr;
	const float sinceSeen = seenKnown ? Now() - info->timeLastSeen : 0.0f;
	const bool hurtKnown = info && info->timeLastReceivedDamageFrom > 0.0f;
	const float sinceHurt = hurtKnown ? Now() - info->timeLastReceivedDamageFrom : 0.0f;

	if (!HasPass())
	{
		if (seenKnown && sinceSeen < 0.15f)
			return;
		CTraceResult trace;
		// The trace starts at the target, so it stops at the first obstacle on the target's side.
		// A clear line, or a hit on the target itself, is no cover.
		const Vector start = target->GetEyePoint();
		UTIL_TraceLineIgnore(start, owner->GetEyePoint(), MASK_BLOCKLOS, owner, 0, &trace);
		if (trace.m_flFraction >= 1.0f || trace.m_pEnt == target)
			return;
		if ((trace.m_vecEnd - trace.m_vecStart).Length() * trace.m_flFraction >= m_Params.coverDist)
			return;
		if (seenKnown && sinceSeen <= m_Params.timeToTrigger)
			return;
		if (hurtKnown && sinceHurt <= m_Params.timeToTrigger)
			return;
		m_FreePassTimeRemaining = m_Params.duration;
		m_FreePassMoveMonitor.SetMark(target, m_Params.moveTolerance);
		return;
	}

	// Would the owner see the target without the pass?
	const float remaining = m_FreePassTimeRemaining;
	// FilterVisibility answers false while HasPass() holds, so the time is zeroed during the sight
	// query and put back after it. A return between the two would lose the pass.
	m_FreePassTimeRemaining = 0.0f;
	CAI_Senses *senses = owner->GetSenses();
	const bool seen = senses && senses->IsSightCandidate(target) && senses->InViewAndClear(target);
	m_FreePassTimeRemaining = remaining;
	if (seen)
	{
		// The mark stays put while the target is in view, so small steps add up against the
		// tolerance. Without such a move, a 2 s pass lasts about 20 seen thinks.
		if (m_FreePassMoveMonitor.TargetMoved(target))
			Revoke(true);
		else
			m_FreePassTimeRemaining -= kThinkTime;
	}
	else
	{
		// At a refill rate of 0.5 each unseen think gives back 0.05 s, capped at the full
		// duration.
		m_FreePassTimeRemaining += m_Params.refillRate * kThinkTime;
		if (m_FreePassTimeRemaining > m_Params.duration)
			m_FreePassTimeRemaining = m_Params.duration;
		m_FreePassMoveMonitor.SetMark(target, m_Params.moveTolerance);
	}
}

bool CAI_FreePass::FilterVisibility(bool baseResult)
{
	if (!baseResult || HasPass())
		return false;
	if (m_Params.peekTime <= 0.1f)
		return true;
	CBaseEntity *target = m_hTarget.Get();
	CAI_BaseNPC *owner = GetOuter();
	if (!target || !owner)
		return true;

	const Vector eyes = owner->GetEyePoint();
	const Vector targetEyes = target->GetEyePoint();
	CAI_Enemies *memory = owner->GetEnemyMemory();
	AI_EnemyInfo_t *info = memory ? memory->Lookup(target) : nullptr;
	if (info && (Now() - info->timeLastSeen < m_Params.peekTime ||
					Now() - info->timeLastReceivedDamageFrom < m_Params.peekTimeAfterDamage))
	{
		if (free_pass_peek_debug.GetInt() != 0)
			DebugDraw::Line(eyes, targetEyes - Vector(0.0f, 0.0f, 2.0f), 255, 0, 0, false, 0.1f);
		return true;
	}

	Vector direction = targetEyes - eyes;
	direction.z = 0.0f;
	const float length = direction.Length();
	if (length > 0.0f)
		direction = direction / length;
	// A quarter turn of the flat direction: (1, 0, 0) gives (0, 1, 0). With the target straight
	// above or below, the direction stays zero and both peek points fall together.
	const Vector right(-direction.y, direction.x, 0.0f);
	const Vector down(0.0f, 0.0f, m_Params.peekEyeDistZ);
	const Vector points[2] = {targetEyes + right * m_Params.peekEyeDist - down,
		targetEyes - right * m_Params.peekEyeDist - down};
	for (const Vector &point : points)
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(eyes, point, MASK_BLOCKLOS, owner, 0, &trace);
		// One blocked line is enough to hide the target; a line that ends on the target itself
		// counts as clear.
		if (trace.m_flFraction < 1.0f && trace.m_pEnt != target)
		{
			if (free_pass_peek_debug.GetInt() != 0)
				DebugDraw::Line(trace.m_vecStart, trace.m_vecEnd - Vector(0.0f, 0.0f, 2.0f), 0, 255, 0, false, 0.1f);
			return false;
		}
	}
	if (free_pass_peek_debug.GetInt() != 0)
		DebugDraw::Line(eyes, targetEyes - Vector(0.0f, 0.0f, 2.0f), 255, 0, 0, false, 0.1f);
	return true;
}
