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
	// The frame of the particle simulation advances before each main scene,
	// and the effects drawn are noted after the frame; recorded in the call
	// journal until the particle drawing is built.
	void IncrementFrameCode();
	void PostRender();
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
// The temp-entity manager's start-up, shutdown and clearing of every temp
// entity (the view renderer's start, end and level start).
void InitTempEntities();
void ShutdownTempEntities();
void ClearTempEntities();
void DeleteFinishedTempEntities();
// Every running client effect ends (CEffectsList).
void RemoveAllClientEffects();
// The running client effects draw with the frame time (CEffectsList); after
// the main scene no client effect may be made until the next frame stage.
// Recorded in the call journal until the client effects draw.
void DrawClientEffects(float frameTime);
void AllowClientEffects(bool allow);
bool ClientEffectsAllowed();
// The precipitation draws after each main scene (recorded until built).
void DrawPrecipitation();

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
	// The overlay's alpha, which the overdraw test raises for its passes,
	// and the overlay's drawing after the scene (recorded in the call
	// journal until the overlay draws).
	void SetOverlayAlpha(float alpha) { m_flAlpha = alpha; }
	float GetOverlayAlpha() const { return m_flAlpha; }
	void Draw();

private:
	CMaterialRef m_Material;
	float m_flAmount = 0.0f;
	float m_flAlpha = 0.0f;
};
CScreenFogOverlay *ScreenFogOverlay();
