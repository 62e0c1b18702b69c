// The fire that burns on an entity ("entityflame"): an invisible networked
// entity parented to its victim that clients draw as flames over the
// victim's model. So far the least the animated entity needs: creation on a
// target, its size and lifetime, the burning sounds, and going out (and
// away) when its lifetime ends or its victim is gone. The damage it deals,
// the heat it gives and the igniter entity are not built yet.
#pragma once

#include "server/core/entity/baseentity.h"

class CEntityFlame : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEntityFlame"; }
	void PrecacheAssets() override;
	void PrepareForRemoval() override;

	// A new flame on the target (not spawned), burning for 2 s; none when
	// the entity cannot be made.
	static CEntityFlame *CreateOnEntity(CBaseEntity *target, bool useHitboxes = true);
	// Goes out at now + seconds.
	void BurnFor(float seconds);
	void AttachToTarget(CBaseEntity *target);
	void UseHitboxes(bool use);
	void StoreSize(float size);

	void FlameThink();

	CHandle<CBaseEntity> m_hEntAttached;
	float m_flSize = 0.0f;
	bool m_bUseHitboxes = false;
	float m_flLifetime = 0.0f;
	bool m_bSoundPlaying = false;
};
