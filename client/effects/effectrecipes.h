// Small pieces the effect recipes share: bytes stored modulo 256 (as the
// particle records keep sizes, alphas and colours: 400 becomes 144), colour
// bytes of a factor times a colour, random offsets from the engine's random
// stream, and a cleared simple particle to fill.
#pragma once

#include <cmath>

#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "tier1/vector.h"
#include "vstdlib/random.h"

// The low byte of the value truncated towards zero; a value no 32-bit
// integer holds (or NaN) gives 0.
inline unsigned char ParticleByte(float value)
{
	if (!(value > -2147483648.0f && value < 2147483648.0f))
		return 0;
	return static_cast<unsigned char>(static_cast<int>(value) & 0xFF);
}
inline unsigned char ParticleByte(int value)
{
	return static_cast<unsigned char>(value & 0xFF);
}
// The low byte of a product of integers (unsigned arithmetic keeps the low
// byte of any product without overflowing).
inline unsigned char ParticleByteProduct(int a, int b, int c = 1)
{
	return static_cast<unsigned char>(static_cast<unsigned int>(a) * static_cast<unsigned int>(b) *
		static_cast<unsigned int>(c) & 0xFFu);
}
// A particle count held to 0..kMaxParticles (no effect can hold more).
inline int BoundedParticleCount(long long count)
{
	return count <= 0 ? 0 : (count >= kMaxParticles ? kMaxParticles : static_cast<int>(count));
}

// Each channel min(f × c, 1) × 255, truncated.
inline void ScaledColourBytes(float f, const Vector &c, unsigned char *out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = ParticleByte(std::fmin(f * c[i], 1.0f) * 255.0f);
}

// A value in [−spread, spread] on each axis (x, then y, then z).
inline Vector RandomSpread(float spread)
{
	const float x = ParticleRandomFloat(-spread, spread);
	const float y = ParticleRandomFloat(-spread, spread);
	const float z = ParticleRandomFloat(-spread, spread);
	return Vector(x, y, z);
}

// lo..hi from one full-range draw of vstdlib's stream (RandomInt 0..32767),
// and a vector of three such draws (x, then y, then z).
inline float FullRangeRandom(float lo, float hi)
{
	return lo + (hi - lo) * static_cast<float>(RandomInt(0, 32767)) / 32767.0f;
}
inline Vector FullRangeRandomVector(float lo, float hi)
{
	const float x = FullRangeRandom(lo, hi);
	const float y = FullRangeRandom(lo, hi);
	const float z = FullRangeRandom(lo, hi);
	return Vector(x, y, z);
}

// A simple particle of the emitter at the position with every other field
// cleared (still, black, clear, no size, no life); null when refused.
inline SimpleEmitterParticle *AddClearedParticle(CSimpleEmitter *emitter, ParticleMaterialHandle material,
	const Vector &position)
{
	auto *particle = static_cast<SimpleEmitterParticle *>(
		emitter->AddParticleAt(sizeof(SimpleEmitterParticle), material, position));
	if (!particle)
		return nullptr;
	particle->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
	particle->m_flRoll = particle->m_flRollDelta = particle->m_flLifetime = particle->m_flDieTime = 0.0f;
	particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = 0;
	particle->m_uchStartAlpha = particle->m_uchEndAlpha = particle->m_uchStartSize = particle->m_uchEndSize = 0;
	particle->m_iFlags = 0;
	return particle;
}
