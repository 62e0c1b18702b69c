#include "client/effects/particlemgr.h"

#include <cstring>
#include <new>

#include "client/effects/particleeffect.h"

bool CParticleMgr::Init(int maxParticles, IMaterialSystem *materialSystem)
{
	CallJournal_Record("CParticleMgr::Init");
	m_pMaterialSystem = materialSystem;
	return true;
}

void CParticleMgr::Update(float frameTime)
{
	CallJournal_RecordFrame("CParticleMgr::Update");
	for (int i = 0; i < m_Effects.Count(); ++i)
	{
		IParticleEffect *effect = m_Effects[i]->GetEffect();
		if (effect && effect->IsSimulating())
			effect->UpdateFrame(frameTime);
	}
}

void CParticleMgr::AddEffect(CParticleEffectBinding *binding)
{
	if (binding && m_Effects.Find(binding) < 0)
		m_Effects.AddToTail(binding);
}

void CParticleMgr::RemoveEffect(CParticleEffectBinding *binding)
{
	m_Effects.FindAndRemove(binding);
}

CParticleMgr *ParticleMgr()
{
	static CParticleMgr s_ParticleMgr;
	return &s_ParticleMgr;
}

CPerfVisualBenchmark::CPerfVisualBenchmark()
	: CJournaledGameSystem("CPerfVisualBenchmark", "CPerfVisualBenchmark::InitSystem",
		  "CPerfVisualBenchmark::ShutdownSystem")
{
}

CPerfVisualBenchmark *PerfVisualBenchmark()
{
	static CPerfVisualBenchmark s_System;
	return &s_System;
}

void PrecacheTempEntityClasses()
{
	CallJournal_Record("PrecacheTempEntityClasses");
}

void DeleteDynamicTempEntities()
{
	CallJournal_Record("DeleteDynamicTempEntities");
}

void CParticleMgr::RemoveAllEffects()
{
	CallJournal_Record("CParticleMgr::RemoveAllEffects");
	// Each detach takes the binding off the list.
	while (m_Effects.Count() > 0)
		m_Effects[m_Effects.Count() - 1]->Detach();
}

// ---------------------------------------------------------------------------
// Bindings and effect factories.

CParticleEffectBinding::~CParticleEffectBinding()
{
	if (m_bBound)
		ParticleMgr()->RemoveEffect(this);
}

void CParticleEffectBinding::BindEffect(IParticleEffect *effect)
{
	if (m_bBound || !effect)
		return;
	m_pEffect = effect;
	m_bBound = true;
	ParticleMgr()->AddEffect(this);
}

void CParticleEffectBinding::Detach()
{
	if (!m_bBound)
		return;
	m_bBound = false;
	ParticleMgr()->RemoveEffect(this);
	if (m_pEffect)
		m_pEffect->OnEffectRemoved();
}

namespace
{
CParticleEffectFactoryRegistration *s_pEffectFactories = nullptr;
}

CParticleEffectFactoryRegistration::CParticleEffectFactoryRegistration(const char *typeName,
	ParticleEffectFactoryFn factory)
	: m_pTypeName(typeName), m_pFactory(factory), m_pNext(s_pEffectFactories)
{
	s_pEffectFactories = this;
}

IParticleEffect *CreateParticleEffectByTypeName(const char *typeName)
{
	if (!typeName)
		return nullptr;
	for (CParticleEffectFactoryRegistration *r = s_pEffectFactories; r; r = r->m_pNext)
	{
		if (!strcmp(r->m_pTypeName, typeName))
			return r->m_pFactory();
	}
	return nullptr;
}

void UpdateTempEntities()
{
	CallJournal_RecordFrame("CTempEnts::Update");
}

void LevelInitTempEntities()
{
	CallJournal_Record("CTempEnts::LevelInit");
}

void LevelShutdownTempEntities()
{
	CallJournal_Record("CTempEnts::LevelShutdown");
}

void DeleteFinishedTempEntities()
{
	CallJournal_RecordFrame("DeleteFinishedTempEntities");
}

void RemoveAllClientEffects()
{
	CallJournal_Record("CEffectsList::RemoveAll");
}

void CScreenFogOverlay::SetOverlayAmount(float amount)
{
	CallJournal_RecordFrame("CScreenFogOverlay::SetOverlayAmount");
	m_flAmount = amount;
}

void CScreenFogOverlay::LoadMaterial()
{
	CallJournal_Record("CScreenFogOverlay::LoadMaterial");
	m_Material.Acquire("particle/screenspace_fog", "ClientEffect textures");
}

void CScreenFogOverlay::ReleaseMaterial()
{
	CallJournal_Record("CScreenFogOverlay::ReleaseMaterial");
	m_Material.Release();
}

CScreenFogOverlay *ScreenFogOverlay()
{
	static CScreenFogOverlay s_Overlay;
	return &s_Overlay;
}
