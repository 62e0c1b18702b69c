/*
 * Keeps eight shared emitters in one static array and copies caller-made particle records into
 * them. CreateParticleSingletons fills the array at level load and ReleaseParticleSingletons
 * empties it at unload, both called from a game system's hooks. In between, the four SingletonAdd
 * functions go through AddToSingleton, and DrawSingletonEffects draws one set of four by hand.
 * Between levels the holders are null, which adding and drawing both check for.
 */
#include "client/effects/particlesingletons.h"

#include "client/core/calljournal.h"
#include "client/effects/emitterkinds.h"
#include "game_shared/core/gamesystem.h"
#include "tier0/dbg.h"

namespace
{
// The manager is built before the holders so that it outlives them: holders
// still full at exit release their emitters into a live manager.
struct SingletonHolders
{
	SingletonHolders() { ParticleMgr(); }
	EffectRefPtr<CSimpleEmitter> m_Holders[PARTICLE_SINGLETON_COUNT];
	EffectRefPtr<CSimpleEmitter> &operator[](int i) { return m_Holders[i]; }
} s_Singletons;

const char *const kSingletonNames[PARTICLE_SINGLETON_COUNT] = {"Simple Particle Singleton",
	"Simple Particle Singleton [sky]", "Ember Particle Singleton", "Ember Particle Singleton [sky]",
	"Fire Smoke Particle Singleton", "Fire Smoke Particle Singleton [sky]", "Fire Particle Singleton",
	"Fire Particle Singleton [sky]"};

// The kind is the singleton index halved: indices 4 and 5 both give 2, fire smoke. Any value
// without a case makes a simple emitter.
EffectRefPtr<CSimpleEmitter> CreateOfKind(int kind, const char *name)
{
	switch (kind)
	{
	case PARTICLE_SINGLETON_EMBER: return CEmberEffect::Create(name);
	case PARTICLE_SINGLETON_FIRE_SMOKE: return CFireSmokeEffect::Create(name);
	case PARTICLE_SINGLETON_FIRE: return CFireParticle::Create(name);
	default: return CSimpleEmitter::Create(name);
	}
}

SimpleEmitterParticle *AddToSingleton(int kind, const SimpleEmitterParticle &particle,
	ParticleMaterialHandle material, unsigned char inSkybox)
{
	CSimpleEmitter *emitter = s_Singletons[2 * kind + (inSkybox ? 1 : 0)].Get();
	if (!emitter)
		return nullptr;
	SimpleEmitterParticle *added = emitter->AddDefaultParticle(material, particle.m_Pos, 3.0f, 10);
	if (!added)
		return nullptr;
	// The record is already linked into the emitter's particle list, and the whole-struct copy
	// below would overwrite those links with the template's. They are saved here and put back
	// after it.
	ParticleHeader *previous = added->m_pPrev;
	ParticleHeader *next = added->m_pNext;
	*added = particle;
	added->m_pPrev = previous;
	added->m_pNext = next;
	// Replaces the template's own entry as well; a null material falls back to the manager's
	// default entry, so the pointer is never left null.
	added->m_pSubTexture = material ? material : ParticleMgr()->GetDefaultMaterialEntry();
	return added;
}

class CEZParticleInit : public CAutoGameSystem
{
public:
	CEZParticleInit() : CAutoGameSystem("CEZParticleInit") {}
	void OnLevelLoadBeforeEntities() override { CreateParticleSingletons(); }
	void OnLevelUnloadBeforeEntities() override { ReleaseParticleSingletons(); }
};
CEZParticleInit s_EZParticleInit;
} // namespace

EffectRefPtr<CSimpleEmitter> InitSingleton(CSimpleEmitter *emitter)
{
	if (!emitter)
		Error("InitSingleton: pEmitter is NULL");
	CParticleEffectBinding &binding = emitter->GetBinding();
	binding.SetLeafDrawn(false);
	emitter->SetSortPosition(Vector(0, 0, 0));
	binding.SetBounds(Vector(0, 0, 0), Vector(0, 0, 0), true);
	return EffectRefPtr<CSimpleEmitter>(emitter);
}

CSimpleEmitter *GetParticleSingleton(int index)
{
	if (index < 0 || index >= PARTICLE_SINGLETON_COUNT)
		return nullptr;
	return s_Singletons[index].Get();
}

void CreateParticleSingletons()
{
	for (int i = 0; i < PARTICLE_SINGLETON_COUNT; ++i)
	{
		// The local reference keeps the new emitter alive until the holder has its own; it drops
		// at the end of each pass.
		EffectRefPtr<CSimpleEmitter> made = CreateOfKind(i / 2, kSingletonNames[i]);
		s_Singletons[i] = InitSingleton(made.Get());
	}
}

void ReleaseParticleSingletons()
{
	// Within each kind the sky emitter goes before the normal one.
	static const int kOrder[PARTICLE_SINGLETON_COUNT] = {1, 0, 3, 2, 5, 4, 7, 6};
	for (int i : kOrder)
		s_Singletons[i].Clear();
}

void DrawSingletonEffects(bool inSkybox)
{
	CallJournal_RecordFrame("DrawSingletonEffects");
	for (int kind = 0; kind < 4; ++kind)
	{
		// For the sky, kinds 0 to 3 pick indices 1, 3, 5 and 7.
		if (CSimpleEmitter *emitter = s_Singletons[2 * kind + (inSkybox ? 1 : 0)].Get())
			emitter->GetBinding().DrawModelNow(1);
	}
}

SimpleEmitterParticle *SingletonAddSimple(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox)
{
	return AddToSingleton(PARTICLE_SINGLETON_SIMPLE, particle, material, inSkybox);
}

SimpleEmitterParticle *SingletonAddEmber(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox)
{
	return AddToSingleton(PARTICLE_SINGLETON_EMBER, particle, material, inSkybox);
}

SimpleEmitterParticle *SingletonAddFireSmoke(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox)
{
	return AddToSingleton(PARTICLE_SINGLETON_FIRE_SMOKE, particle, material, inSkybox);
}

SimpleEmitterParticle *SingletonAddFire(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox)
{
	return AddToSingleton(PARTICLE_SINGLETON_FIRE, particle, material, inSkybox);
}
