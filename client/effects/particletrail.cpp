/*
 * Ties a trail's life to the particle manager: the creating update starts it, a successful attach
 * stores the manager, and that stored pointer alone decides whether the destructor detaches.
 */
#include "client/effects/particletrail.h"

#include "client/effects/particlemgr.h"

C_ParticleTrail::~C_ParticleTrail()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_ParticleTrail::GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles)
{
	FollowAttachmentPlacement(followed, m_nAttachment, origin, angles);
}

void C_ParticleTrail::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
}

void C_ParticleTrail::StartEffect(CParticleMgr *manager, void *)
{
	if (manager && manager->AttachEffect(&m_EffectBinding, this))
		m_pParticleMgr = manager;
}

void C_ParticleTrail::SetParticleRate(float rate)
{
	m_flParticleRate = rate;
	// A rate of 20 gives 0.05 s between spawns.
	m_flSpawnInterval = 1.0f / rate;
	m_flNextSpawn = 0.0f;
}
