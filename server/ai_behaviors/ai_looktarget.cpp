/*
 * Decides whether a look marker can be picked and walks the entity list to find such markers.
 * Eligibility combines the disabled flag, a reservation time and a distance check; Reserve moves
 * that time forward and may set the flag. The static walk returns markers regardless of
 * eligibility, so callers test each one.
 */
#include "server/ai_behaviors/ai_looktarget.h"

#include <cstdio>

#include "game_shared/core/gamestringpool.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(ai_looktarget, CAI_LookTarget);

BEGIN_DATADESC(CAI_LookTarget)
	DEFINE_KEYFIELD(m_iContext, FIELD_INTEGER, "context"),
	DEFINE_KEYFIELD(m_iPriority, FIELD_INTEGER, "priority"),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_FIELD(m_flTimeNextAvailable, FIELD_TIME),
	DEFINE_KEYFIELD(m_flMaxDist, FIELD_FLOAT, "maxdist"),
END_DATADESC()

static float LookTargetNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

bool CAI_LookTarget::IsAvailable() const
{
	// The comparison is strict: reserved at 10 for 5 s, the target is still taken at exactly 15.
	return LookTargetNow() > m_flTimeNextAvailable;
}

bool CAI_LookTarget::IsEligible(CBaseEntity *looker)
{
	if (!IsEnabled() || !IsAvailable())
		return false;
	// Without a looker the distance check is skipped.
	if (!looker)
		return true;
	const Vector delta = CurrentAbsOrigin() - looker->GetWorldCentre();
	// Squared lengths avoid a square root, and the limit is inclusive: an offset of (60, 80, 0)
	// just passes a maximum of 100.
	return DotProduct(delta, delta) <= m_flMaxDist * m_flMaxDist;
}

bool CAI_LookTarget::Reserve(float duration)
{
	m_flTimeNextAvailable = LookTargetNow() + duration;
	if (m_spawnflags & SF_LOOKTARGET_ONLYONCE)
		Disable();
	return true;
}

int CAI_LookTarget::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_BBOX_BIT)
	{
		const int grey = RandomInt(50, 255);
		DebugDraw::Cross(CurrentAbsOrigin(), 12.0f, grey, grey, grey, false, 0.1f);
	}
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[512];
		if (m_bDisabled)
		{
			snprintf(text, sizeof(text), "DISABLED");
			DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		}
		// No looker is involved here, so "Eligible" says nothing about distance.
		snprintf(text, sizeof(text), "%s", IsEnabled() && IsAvailable() ? "Eligible" : "NOT Eligible for selection");
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

CAI_LookTarget *CAI_LookTarget::WalkFrom(CBaseEntity *after)
{
	const string_t classname = FindPooledString("ai_looktarget");
	if (!classname)
		return nullptr;
	for (CBaseEntity *entity = gEntList.EntityAfter(after); entity; entity = gEntList.EntityAfter(entity))
	{
		// Pooled strings share one pointer per text, so comparing pointers is enough.
		if (entity->m_iClassname == classname)
			return static_cast<CAI_LookTarget *>(entity);
	}
	return nullptr;
}

CAI_LookTarget *CAI_LookTarget::GetFirstLookTarget()
{
	return WalkFrom(nullptr);
}

CAI_LookTarget *CAI_LookTarget::GetNextLookTarget(CAI_LookTarget *previous)
{
	// Null ends the walk; passing it on would start again at the head of the list.
	return previous ? WalkFrom(previous) : nullptr;
}
