// The effects services the client entry starts and stops: the particle
// manager, the visual benchmark's game system, the temp-entity classes and
// the dynamic temp entities, and the screen-space fog overlay. They stand in
// for the client's effects until those are built: each answers as a working
// one does and records its calls in the call journal.
#pragma once

#include "client/core/calljournal.h"
#include "tier1/materialref.h"
#include "tier1/utlvector.h"

#include <string>
#include <vector>

class IMaterialSystem;
class CParticleEffectBinding;

class CParticleMgr
{
public:
	// Keeps the material system; true.
	bool Init(int maxParticles, IMaterialSystem *materialSystem);
	// Moves every particle effect on by the frame time.
	// Moves every simulating bound effect on by the frame time
	// (IParticleEffect::UpdateFrame).
	void Update(float frameTime);
	// Drops every bound effect (each is told).
	void RemoveAllEffects();
	IMaterialSystem *GetMaterialSystem() const { return m_pMaterialSystem; }

	// The bound effects (client/effects/particleeffect.h).
	void AddEffect(CParticleEffectBinding *binding);
	void RemoveEffect(CParticleEffectBinding *binding);
	int EffectCount() const { return m_Effects.Count(); }

	// The handle of a particle material by name: one per name, numbered from
	// 1 in the order first asked for; the name of a handle ("" for none).
	int GetPMaterial(const char *name);
	const char *PMaterialName(int handle) const;

private:
	IMaterialSystem *m_pMaterialSystem = nullptr;
	CUtlVector<CParticleEffectBinding *> m_Effects;
	std::vector<std::string> m_MaterialNames;
};
CParticleMgr *ParticleMgr();

class CPerfVisualBenchmark : public CJournaledGameSystem
{
public:
	CPerfVisualBenchmark();
};
CPerfVisualBenchmark *PerfVisualBenchmark();

// Every temp-entity class of the load-time list precaches.
void PrecacheTempEntityClasses();
// Deletes every dynamic temp entity.
void DeleteDynamicTempEntities();
// The temp-entity manager (CTempEnts): per-frame update, level start and
// end; dynamic temp entities that report they are finished are deleted.
void UpdateTempEntities();
void LevelInitTempEntities();
void LevelShutdownTempEntities();
void DeleteFinishedTempEntities();
// Every running client effect ends (CEffectsList).
void RemoveAllClientEffects();

// The screen-space fog overlay's material, "particle/screenspace_fog" in the
// texture group "ClientEffect textures".
class CScreenFogOverlay
{
public:
	void LoadMaterial();
	void ReleaseMaterial();
	// How much of the screen the overlay fogs this frame; back to 0 at each
	// render start.
	void SetOverlayAmount(float amount);
	float GetOverlayAmount() const { return m_flAmount; }

private:
	CMaterialRef m_Material;
	float m_flAmount = 0.0f;
};
CScreenFogOverlay *ScreenFogOverlay();
