// The fire that burns on an entity ("entityflame", CEntityFlame): an
// invisible networked entity parented to its victim ("DT_EntityFlame") that
// clients draw as flames over the victim's model (optionally over its hit
// boxes). Every 0.2 s it burns its victim (1 damage) and what stands around
// it (4 damage within half its size), heats the fires nearby and, under
// water, bubbles. It plays the burning sound while it burns and the stop
// sound when it goes out at the end of its lifetime (then removed 0.5 s
// later), and goes at once when its victim is gone or an AI victim dies.
//
// The same class is the map's "env_entity_igniter": its "Ignite" input sets
// its targets on fire for its "lifetime" seconds (characters through their
// own set-on-fire call, which accepts only AI characters; anything else gets
// a flame directly). A player, a combat character that is no AI character,
// is left alone.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"

class CEntityFlame : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEntityFlame"; }
	const char *GetNetworkClassName() override { return "CEntityFlame"; }
	CServerClassRecord *GetNetworkClass() override;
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
	void InputIgnite(inputdata_t &data);

	CHandle<CBaseEntity> m_hEntAttached;
	float m_flSize = 0.0f;
	bool m_bUseHitboxes = false;
	float m_flLifetime = 0.0f;
	bool m_bSoundPlaying = false;  // not saved
};

DECLARE_SEND_TABLE(DT_EntityFlame)
