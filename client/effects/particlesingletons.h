// The particle singletons: eight long-lived emitters (simple, ember, fire
// smoke and fire; one of each for the normal view and one for the 3-D sky)
// into which effects that throw a few standard particles copy ready-made
// records instead of making emitters of their own. They exist from each
// level load to the next level unload (CEZParticleInit); the view renderer
// draws them at the start of its translucent pass, the leaf system never.
#pragma once

#include "client/effects/simpleemitter.h"

// Kind k (0 simple, 1 ember, 2 fire smoke, 3 fire) for the sky flag s is
// singleton 2k + s.
enum
{
	PARTICLE_SINGLETON_SIMPLE = 0,
	PARTICLE_SINGLETON_EMBER = 1,
	PARTICLE_SINGLETON_FIRE_SMOKE = 2,
	PARTICLE_SINGLETON_FIRE = 3,
	PARTICLE_SINGLETON_COUNT = 8,
};

// A holder of the emitter made ready to be a singleton: never drawn by the
// leaf system, sort position and bounds fixed at the origin. A null emitter
// is fatal: "InitSingleton: pEmitter is NULL".
EffectRefPtr<CSimpleEmitter> InitSingleton(CSimpleEmitter *emitter);

// The singleton of that index (null between levels).
CSimpleEmitter *GetParticleSingleton(int index);
// Creates the eight in index order (level load) / releases them (level
// unload: 1, 0, 3, 2, 5, 4, 7, 6).
void CreateParticleSingletons();
void ReleaseParticleSingletons();

// Draws the simple, ember, fire-smoke and fire singletons of the set.
void DrawSingletonEffects(bool inSkybox);

// A particle of the singleton of that kind and set carrying every value of
// the template but its links, with the material passed; null when the
// singleton does not exist or refuses the particle.
SimpleEmitterParticle *SingletonAddSimple(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox);
SimpleEmitterParticle *SingletonAddEmber(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox);
SimpleEmitterParticle *SingletonAddFireSmoke(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox);
SimpleEmitterParticle *SingletonAddFire(const SimpleEmitterParticle &particle, ParticleMaterialHandle material,
	unsigned char inSkybox);
