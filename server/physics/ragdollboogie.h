// env_ragdoll_boogie (CRagdollBoogie): makes a server ragdoll twitch as if
// shocked. It rides on the ragdoll (a move child) and, every 0.1 to 0.2 s,
// pushes each element's physics object with a random force of up to the
// magnitude x that element's mass on each axis; with spawn flag 0x10000 it
// also sends the "TeslaHitboxes" arc effect every 0.1 to 0.3 s (scale 1.0
// with 0x20000, else 2.0). It goes when its length (seconds from its start
// time; 0: never) is up, when its parent is no longer a ragdoll, or when a
// newer boogie takes the ragdoll over (and the old one's suppression).
//
// Holders (physics triggers) suppress it while the ragdoll is inside them:
// no push and no arcs; a boogie whose time ran out while suppressed goes
// when the last suppression ends. A magnitude that is not finite pushes
// nothing.
#pragma once

#include "server/core/entity/baseentity.h"

#define SF_RAGDOLL_BOOGIE_ELECTRICAL 0x10000
#define SF_RAGDOLL_BOOGIE_ELECTRICAL_NARROW_BEAM 0x20000

class CRagdollBoogie : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRagdollBoogie"; }
	void SpawnEntity() override;

	// A boogie on the target (a ragdoll prop only; none otherwise).
	static CRagdollBoogie *StartOn(CBaseEntity *target, float magnitude, float startTime, float length,
		int spawnFlags);
	static void IncrementSuppression(CBaseEntity *target);
	static void DecrementSuppression(CBaseEntity *target);

	void AttachToRagdoll(CBaseEntity *target);
	void BoogieThink();
	void ZapThink();
	int SuppressionCount() const { return m_nSuppressionCount; }

	float m_flStartTime = 0.0f;
	float m_flBoogieLength = 0.0f;
	float m_flMagnitude = 0.0f;
	int m_nSuppressionCount = 0;   // not saved
};

// A whole number from 0 to 32767 from the shared random generator.
int RandomWord15();
