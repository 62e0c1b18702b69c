// The client's one particle manager (CParticleMgr), which the client entry
// starts and stops beside the other effects services (the visual
// benchmark's game system, client/view/perfvisualbenchmark.h; the temp
// entities, client/effects/tempents.h).
//
// The particle manager keeps every bound particle effect (a binding and its
// effect, client/effects/particleeffectbinding.h) in one list and steps them
// once per frame; it counts live particles against one limit of 2048 for
// the whole client (each particle is a 96-byte block), hands out particle
// materials by name (ParticleMaterialHandle: an entry with its texture
// rectangle on its page material, valid until ShutDown), keeps the
// directional light and model-view matrix that particle drawing reads, and
// creates effects by registered factory name. Main client thread only.
#pragma once

#include "client/core/calljournal.h"
#include "game_shared/util/matrix4x4.h"
#include "tier1/materialref.h"
#include "tier1/utldict.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlmap.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#include <cstddef>

class IMaterial;
class IMaterialSystem;
class IParticleEffect;
class CParticleEffectBinding;

// Most live particles in the whole client, and the block every particle
// takes whatever its record's size.
constexpr int kMaxParticles = 2048;
constexpr int kParticleBlockSize = 96;
// Effects never see a frame longer than this (seconds).
constexpr float kMaxParticleFrameTime = 0.1f;

// A light that particle drawing reads (world units; colour 0..1 per
// component; intensity scales the colour).
struct ParticleLightInfo
{
	Vector m_vPos{0, 0, 0};
	Vector m_vColor{0, 0, 0};
	float m_flIntensity = 0.0f;
};

// The page material whose binding draws every entry of one page.
struct ParticlePageGroup
{
	IMaterial *m_pPageMaterial = nullptr;
};

// One per distinct particle material name: its texture rectangle on the page
// material (half a texel inside the texels it covers) and the group whose page
// material is bound to draw it.
struct ParticleMaterialEntry
{
	float m_flUMin = 0.0f, m_flVMin = 0.0f;
	float m_flUMax = 1.0f, m_flVMax = 1.0f;
	ParticlePageGroup *m_pGroup = &m_DefaultGroup;
	ParticlePageGroup m_DefaultGroup;
	IMaterial *m_pMaterial = nullptr;

	ParticleMaterialEntry() = default;
	ParticleMaterialEntry(const ParticleMaterialEntry &) = delete;
	ParticleMaterialEntry &operator=(const ParticleMaterialEntry &) = delete;
};
typedef ParticleMaterialEntry *ParticleMaterialHandle;

// Told when effects are attached to and detached from the manager.
class IParticleEffectWatcher
{
public:
	virtual void OnEffectAttached(IParticleEffect *effect) = 0;
	virtual void OnEffectDetached(IParticleEffect *effect) = 0;

protected:
	~IParticleEffectWatcher() = default;
};

// A new effect (null allowed), registered under a class's type name.
typedef IParticleEffect *(*ParticleEffectFactory)();

class CParticleMgr
{
public:
	CParticleMgr();
	// Shuts down, then frees everything it still holds.
	virtual ~CParticleMgr();
	CParticleMgr(const CParticleMgr &) = delete;
	CParticleMgr &operator=(const CParticleMgr &) = delete;

	// Shuts down first, keeps the material system; true (the count is not
	// used: the limit is kMaxParticles).
	bool StartUp(int maxParticles, IMaterialSystem *materialSystem);
	// Tells every effect it is detached, empties the list, frees the
	// materials and page groups and forgets the material system.
	void ShutDown();
	bool IsStarted() const { return m_pMaterialSystem != nullptr; }
	IMaterialSystem *GetMaterialSystem() const { return m_pMaterialSystem; }

	// While started: SimulateEffects with the frame time.
	void Update(float frameTime);
	// Steps every effect (the frame time clamped to 0.1 s) and detaches
	// those flagged for removal afterwards.
	void SimulateEffects(float frameTime);

	// Ties the binding to the effect and the manager, registers it with the
	// leaf system and appends it to the list; true.
	bool AttachEffect(CParticleEffectBinding *binding, IParticleEffect *effect);
	// Once per binding: watchers told, render handle removed, the effect's
	// OnDetached, the binding unlinked.
	void DetachEffect(CParticleEffectBinding *binding);
	void DetachAllEffects();

	// Before each view: the code that tells a binding's first draw in a
	// frame; a wrap resets every binding to 0 and the manager to 1.
	void NextFrameCode();
	unsigned short GetFrameCode() const { return m_FrameCode; }
	// After the views: drawn-this-frame becomes drawn-last-frame and every
	// binding may step again.
	void AfterViewsRendered();
	// The view-model pass draws the bindings that asked for it.
	void DrawViewModelPassEffects();

	// The entry of a particle material, case ignored; null without a
	// material system or for a name the material system does not know.
	ParticleMaterialHandle FindMaterial(const char *name);
	ParticlePageGroup *FindOrAddPageGroup(IMaterial *pageMaterial);
	ParticleMaterialEntry *GetDefaultMaterialEntry() { return &m_DefaultMaterial; }

	// The name is kept, not copied.
	void RegisterEffectFactory(const char *name, ParticleEffectFactory factory);
	// Prints "CParticleMgr::CreateEffect: factory not found for effect
	// '%s'\n" (or "NULL factory") and answers null when it cannot.
	IParticleEffect *CreateEffect(const char *name);

	int AddEffectWatcher(IParticleEffectWatcher *watcher);
	void RemoveEffectWatcher(IParticleEffectWatcher *watcher);

	void SetDirectionalLight(const ParticleLightInfo &light) { m_DirectionalLight = light; }
	void GetDirectionalLight(ParticleLightInfo &light) const { light = m_DirectionalLight; }

	// Null at the limit; one live particle more on success.
	void *AllocParticleMemory(size_t size);
	void FreeParticleMemory(void *memory);
	int GetLiveParticleCount() const { return m_nCurrentParticlesAllocated; }

	// The id the next effect recorded for the tools takes (0, 1, 2, ...).
	int NextToolParticleEffectId() { return m_nToolParticleEffectIdCounter++; }

	// "Particle Effect Systems:" and one line per binding (developer
	// messages).
	void DumpEffects();

	// The list of bindings, head to tail.
	typedef CUtlLinkedList<CParticleEffectBinding *, unsigned short> EffectList;
	const EffectList &GetEffects() const { return m_Effects; }
	int EffectCount() const { return m_Effects.Count(); }

	// Written by a binding as it starts drawing; particle drawing transforms
	// positions by its upper three rows.
	Matrix4x4 m_mModelView;

private:
	// Lets the kept blocks go back to the engine allocator.
	void ReleaseFreeBlocks();

	int m_nCurrentParticlesAllocated = 0;
	// Particle blocks freed since the last shut-down, kept for the next
	// particles: effects that start and end every frame then take no new
	// memory. Live and kept blocks together never pass the most particles
	// live at once, so the kept ones fit a stack of that many. A stack of
	// addresses rather than a list through the blocks: taking one need not
	// wait for the last one's memory (cold by then) to learn the next.
	void *m_FreeBlocks[kMaxParticles] = {};
	int m_nFreeBlocks = 0;
	int m_nToolParticleEffectIdCounter = 0;
	ParticleLightInfo m_DirectionalLight;
	unsigned short m_FrameCode = 1;
	EffectList m_Effects;
	CUtlVector<IParticleEffectWatcher *> m_EffectWatchers;
	IMaterialSystem *m_pMaterialSystem = nullptr;
	CUtlVector<ParticlePageGroup *> m_PageGroups;
	CUtlDict<ParticleMaterialEntry *, unsigned short> m_Materials;
	// The names last found, by the address of the text asked with (effects
	// ask with their literal names, a dozen times an explosion): a name at
	// the same address that still reads as the key found skips the
	// dictionary's case-blind search. Emptied with the dictionary.
	struct RecentMaterial
	{
		const char *m_pName = nullptr;
		unsigned short m_nIndex = 0;
	};
	static constexpr int kRecentMaterials = 64;
	RecentMaterial m_RecentMaterials[kRecentMaterials];
	ParticleMaterialEntry m_DefaultMaterial;
	CUtlMap<const char *, ParticleEffectFactory, unsigned short> m_EffectFactories;
};
// The manager, built on first use.
CParticleMgr *ParticleMgr();

// Small helpers for particle code: the engine's time and frame time, and
// draws from the engine's random stream.
float ParticleEffectTime();
float ParticleEffectFrameTime();
float ParticleRandomFloat(float minValue, float maxValue);
int ParticleRandomInt(int minValue, int maxValue);
// The entry's material; null for a null handle.
IMaterial *ParticleMaterialOf(ParticleMaterialHandle handle);

