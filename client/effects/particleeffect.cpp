/*
 * Ends an effect's life without deleting it in the middle of a particle step. Releasing the last
 * reference and freeing the last particle each check whether the other has already happened, and
 * whichever comes second flags the binding for removal. The deletion itself waits for OnDetached,
 * and applies only while auto-delete is set.
 */
#include "client/effects/particleeffect.h"

#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/toolframework.h"
#include "tier1/keyvalues.h"

CParticleEffect::CParticleEffect(const char *debugName) : m_pDebugName(debugName ? debugName : "")
{
	ParticleMgr()->AttachEffect(&m_ParticleEffect, this);
}

CParticleEffect::~CParticleEffect()
{
	// The binding's detach below must not delete the effect a second time.
	m_Flags = 0;
	if (m_nToolParticleEffectId != -1 && ClientTools()->IsRecordingMode())
	{
		KeyValues *message = new KeyValues("ParticleSystem_Destroy");
		message->WriteInt("id", m_nToolParticleEffectId);
		message->WriteFloat("time", ParticleEffectTime());
		ToolFrameworkClient_PostMessage(0, message);
		message->Destroy();
		m_nToolParticleEffectId = -1;
	}
	// The binding member is destroyed next: it detaches and frees the
	// particles.
}

void CParticleEffect::ReleaseReference()
{
	--m_nReferences;
	if (m_nReferences <= 0 && (m_Flags & FLAG_DELETE_WHEN_DETACHED) && m_ParticleEffect.GetParticleCount() == 0)
		m_ParticleEffect.SetFlags(BINDING_REMOVE);
}

void CParticleEffect::OnParticleFreed(ParticleHeader *particle)
{
	// The binding lowers its count before calling this, so 0 means the particle being freed was
	// the last. The stay flag holds back removal here only; ReleaseReference does not look at it.
	if (m_ParticleEffect.GetParticleCount() == 0 && m_nReferences == 0 && (m_Flags & FLAG_DELETE_WHEN_DETACHED) &&
		!(m_Flags & FLAG_STAY_WHEN_EMPTIED))
		m_ParticleEffect.SetFlags(BINDING_REMOVE);
}

void CParticleEffect::OnDetached()
{
	// The object may be gone once this returns, so the caller must not touch it again.
	if (m_Flags & FLAG_DELETE_WHEN_DETACHED)
		delete this;
}

void CParticleEffect::SetSortPosition(const Vector &position)
{
	if (m_ParticleEffect.HasFlags(BINDING_AUTO_BOUNDS))
	{
		if (m_ParticleEffect.IncludePoint(position))
			m_vSortOrigin = position;
	}
	else
	{
		m_vSortOrigin = position;
	}
}

void CParticleEffect::SetAutoDelete(bool autoDelete)
{
	if (autoDelete)
		m_Flags |= FLAG_DELETE_WHEN_DETACHED;
	else
		m_Flags &= ~FLAG_DELETE_WHEN_DETACHED;
}

void CParticleEffect::SetStayWhenEmptied(bool stay)
{
	if (stay)
		m_Flags |= FLAG_STAY_WHEN_EMPTIED;
	else
		m_Flags &= ~FLAG_STAY_WHEN_EMPTIED;
}

ParticleMaterialHandle CParticleEffect::FindMaterial(const char *name)
{
	CParticleMgr *manager = m_ParticleEffect.GetManager();
	return manager ? manager->FindMaterial(name) : nullptr;
}

CParticleEffectFactoryRegistration::CParticleEffectFactoryRegistration(const char *typeName,
	ParticleEffectFactory factory)
{
	ParticleMgr()->RegisterEffectFactory(typeName, factory);
}
