// Finding a particle manager's effect by its debug name and listing the
// particles an effect holds, for effect tests.
#pragma once

#include <string>
#include <vector>

#include "client/effects/particleeffect.h"

// The first effect on the manager's list with the debug name; null when none.
inline IParticleEffect *ParticleEffectNamed(const char *name)
{
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
	{
		IParticleEffect *effect = effects[i]->GetEffect();
		if (effect && std::string(effect->GetDebugName()) == name)
			return effect;
	}
	return nullptr;
}

// The effect's particles as the record type it fills; none for no effect.
template <class Particle>
std::vector<Particle *> ParticlesOfEffect(IParticleEffect *effect)
{
	std::vector<Particle *> out;
	auto *counted = dynamic_cast<CParticleEffect *>(effect);
	if (!counted)
		return out;
	std::vector<ParticleHeader *> all(kMaxParticles);
	const int count = counted->GetBinding().CollectParticles(kMaxParticles, all.data());
	for (int i = 0; i < count; ++i)
		out.push_back(static_cast<Particle *>(all[static_cast<size_t>(i)]));
	return out;
}
