#include "client/effects/particletrail.h"

#include "client/effects/particlemgr.h"

C_ParticleTrail::~C_ParticleTrail()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

bool C_ParticleTrail::GetFollowedEntityPlacement(IClientUnknown *followed, Vector &origin, QAngle &angles)
{
	C_BaseEntity *entity = followed ? followed->GetEntityObject() : nullptr;
	if (!entity)
		return false;
	if (m_nAttachment > 0)
	{
		if (IClientRenderable *renderable = entity->GetRenderObject())
			return renderable->GetAttachmentPlacement(m_nAttachment, origin, angles);
	}
	origin = entity->GetAbsoluteOrigin();
	angles = entity->GetAbsoluteAngles();
	return true;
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
	m_flSpawnInterval = 1.0f / rate;
	m_flNextSpawn = 0.0f;
}
