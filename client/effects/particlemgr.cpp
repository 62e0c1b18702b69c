#include "client/effects/particlemgr.h"

#include <cstdio>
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

int CParticleMgr::GetPMaterial(const char *name)
{
	const std::string key = name ? name : "";
	for (size_t i = 0; i < m_MaterialNames.size(); ++i)
	{
		if (m_MaterialNames[i] == key)
			return static_cast<int>(i) + 1;
	}
	m_MaterialNames.push_back(key);
	return static_cast<int>(m_MaterialNames.size());
}

const char *CParticleMgr::PMaterialName(int handle) const
{
	if (handle < 1 || handle > static_cast<int>(m_MaterialNames.size()))
		return "";
	return m_MaterialNames[static_cast<size_t>(handle) - 1].c_str();
}

// ---------------------------------------------------------------------------
// Counted effects and the simple emitter.

CParticleEffect::CParticleEffect(const char *name)
{
	snprintf(m_szName, sizeof(m_szName), "%s", name ? name : "");
}

void CParticleEffect::ReleaseReference()
{
	if (--m_nReferences <= 0)
		delete this;
}

SimpleParticle *CSimpleEmitter::AddParticleAt(int recordSize, PMaterialHandle material, const Vector &position)
{
	if (recordSize != static_cast<int>(sizeof(SimpleParticle)))
		return nullptr;
	SimpleParticle &particle = m_Kept[m_nAdded % kMaxKeptParticles];
	particle = SimpleParticle();
	particle.m_Pos = position;
	particle.m_Material = material;
	++m_nAdded;
	return &particle;
}

int CSimpleEmitter::KeptCount() const
{
	return m_nAdded < kMaxKeptParticles ? m_nAdded : kMaxKeptParticles;
}

const SimpleParticle &CSimpleEmitter::KeptAt(int index) const
{
	const int oldest = m_nAdded < kMaxKeptParticles ? 0 : m_nAdded % kMaxKeptParticles;
	return m_Kept[(oldest + index) % kMaxKeptParticles];
}

WaterDebrisEffect *WaterDebrisEffect::Create(const char *name)
{
	CallJournal_Record("WaterDebrisEffect::Create");
	return new (std::nothrow) WaterDebrisEffect(name);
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

void InitTempEntities()
{
	CallJournal_Record("CTempEnts::Init");
}

void ShutdownTempEntities()
{
	CallJournal_Record("CTempEnts::Shutdown");
}

void ClearTempEntities()
{
	CallJournal_Record("CTempEnts::Clear");
}

namespace
{
bool s_bClientEffectsAllowed = true;
} // namespace

void DrawClientEffects(float frameTime)
{
	CallJournal_RecordFrame("CEffectsList::DrawEffects");
}

void AllowClientEffects(bool allow)
{
	s_bClientEffectsAllowed = allow;
}

bool ClientEffectsAllowed()
{
	return s_bClientEffectsAllowed;
}

void DrawPrecipitation()
{
	CallJournal_RecordFrame("CClient_Precipitation::Render");
}

void CParticleMgr::IncrementFrameCode()
{
	CallJournal_RecordFrame("CParticleMgr::IncrementFrameCode");
}

void CParticleMgr::PostRender()
{
	CallJournal_RecordFrame("CParticleMgr::PostRender");
}

void CScreenFogOverlay::Draw()
{
	CallJournal_RecordFrame("CScreenFogOverlay::Draw");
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
