// A client particle entity that follows another entity (at one of its
// attachments when m_nAttachment is above 0) and attaches itself to the
// particle manager on its creating update; the fire trail derives from it.
// The rate, emit switch and spawn timer are kept for derived trails.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"

class C_ParticleTrail : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	C_ParticleTrail() = default;
	// Detaches from the manager it attached to (none when its start failed).
	~C_ParticleTrail() override;

	const char *GetDeclaredClassName() override { return "C_ParticleTrail"; }
	// A trail that follows an entity stands at its attachment m_nAttachment
	// (above 0), else at the entity's own placement.
	void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles) override;
	void OnDataChanged(int updateType) override;
	// Attaches the binding to the manager and remembers it when that works.
	void StartEffect(CParticleMgr *manager, void *unused) override;

	void SetParticleRate(float rate);
	void SetEmitSwitch(bool emit) { m_bEmit = emit; }

	int m_nAttachment = 0;
	float m_flLifetime = 0.0f;
	float m_flParticleRate = 0.0f;
	bool m_bEmit = false;
	float m_flSpawnInterval = -1.0f; // seconds between spawns; -1: no rate set
	float m_flNextSpawn = 0.0f;
	CParticleMgr *m_pParticleMgr = nullptr;
};
