#include "client/effects/particlemgr.h"

bool CParticleMgr::Init(int maxParticles, IMaterialSystem *materialSystem)
{
	CallJournal_Record("CParticleMgr::Init");
	m_pMaterialSystem = materialSystem;
	return true;
}

void CParticleMgr::Update(float frameTime)
{
	CallJournal_RecordFrame("CParticleMgr::Update");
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
