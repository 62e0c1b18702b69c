// Look targets ("ai_looktarget"): point markers a level designer places for
// NPCs to glance at. Each carries a context and a priority for whoever picks
// look targets ("context", "priority"), the farthest distance from which an
// NPC may pick it ("maxdist"; 0 allows only a looker whose centre lies on
// the target) and can start disabled ("StartDisabled"). Taking one reserves
// it for a while so that it is not taken again at once; with spawn flag 1 a
// reserved target disables itself for good (it is used once).
//
// Saved: the context, the priority, the disabled flag, the reservation end
// (a game time) and the maximum distance.
#pragma once

#include "server/core/entity/pointentity.h"

// Spawn flag: reserving the target disables it.
#define SF_LOOKTARGET_ONLYONCE 0x00000001

class CAI_LookTarget : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_LookTarget"; }

	bool IsEnabled() const { return !m_bDisabled; }
	// Not reserved: the reservation ended before now.
	bool IsAvailable() const;
	void Disable() { m_bDisabled = true; }
	// Enabled, not reserved and, with a looker, within the maximum distance
	// of the looker's centre.
	bool IsEligible(CBaseEntity *looker);
	// Reserved for the duration (seconds) from now; with spawn flag 1 also
	// disabled. Always true.
	bool Reserve(float duration);

	// The text overlay: "DISABLED" when disabled, then whether it can be
	// picked; with overlay bit 4 a grey cross at the target.
	int DrawDebugText() override;

	// Walks the entity list for look targets: the first from the start of
	// the list, the next after the previous one; null at the end, or at once
	// when no entity of the class was ever made (its classname is not
	// pooled).
	static CAI_LookTarget *GetFirstLookTarget();
	static CAI_LookTarget *GetNextLookTarget(CAI_LookTarget *previous);

	int32 m_iContext = 0;
	int32 m_iPriority = 0;
	bool m_bDisabled = false;
	float m_flTimeNextAvailable = 0.0f;
	float m_flMaxDist = 0.0f;

private:
	static CAI_LookTarget *WalkFrom(CBaseEntity *after);
};
