/*
 * Decides, entity by entity, what an NPC's movement trace may hit. The NPC's own exemptions are
 * tested first, and whatever none of them passes over is left to the simple filter's verdict.
 */
#include "server/ai_nav/ai_tracefilternav.h"

#include "engine/ivphysics.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physicshook.h"

// The pair table is looked up once here, so a filter built before the prober's first pair is added
// does not notice that pair.
CTraceFilterNav::CTraceFilterNav(CAI_BaseNPC *prober, bool ignoreTransients, const IHandleEntity *passEntity,
	int collisionGroup)
	: CTraceFilterSimple(passEntity, collisionGroup), m_pProber(prober), m_bIgnoreTransientEntities(ignoreTransients),
	  m_bCheckCollisionTable(prober && g_pEntityPairHash && g_pEntityPairHash->IsObjectInHash(prober))
{
}

bool CTraceFilterNav::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	CBaseEntity *entity = EntityFromHandle(handle);
	// Without a prober, or for a handle that yields no entity, the simple filter alone decides.
	if (entity && m_pProber)
	{
		if (entity == m_pProber)
			return false;
		if (m_pProber->GetMoveProbe() && m_pProber->GetMoveProbe()->IsIgnoredBrush(entity))
			return false;
		const bool isTransient = entity->IsPlayerClass() || entity->IsNonPlayerCharacter();
		if (m_bIgnoreTransientEntities && isTransient)
			return false;
		if (entity->IsPlayerClass() && m_pProber->PlayersMustYield())
			return false;
		// The end time is inclusive: an entity ignored until 12.0 is still passed over at exactly
		// 12.0.
		if (gpGlobals->m_flCurTime <= entity->m_flNavIgnoreUntilTime)
			return false;
		if (m_bCheckCollisionTable && g_pEntityPairHash->IsObjectPairInHash(m_pProber, entity))
			return false;
		if (!m_pProber->AllowsContactWith(entity))
			return false;
	}
	return CTraceFilterSimple::AcceptsEntity(handle, contentsMask);
}
