/*
 * Steps and draws particles that face the camera and whose look follows from their age.
 * StepParticles updates velocity, position, age and roll in that order and frees what has expired.
 * DrawParticles takes each position to view space and hands it to DrawParticleAt, which asks the
 * virtual colour, alpha and size rules for the look. A derived emitter can therefore change one
 * rule and keep both loops, as WaterDebrisEffect does with alpha. The file also registers a
 * factory for the emitter and writes particle fields to KeyValues.
 */
#include "client/effects/simpleemitter.h"

#include <cmath>
#include <new>
#include <typeinfo>

#include "client/core/calljournal.h"
#include "client/effects/effecthelpers.h"
#include "game_shared/util/envwindshared.h"
#include "tier1/color.h"
#include "tier1/keyvalues.h"

namespace
{
IParticleEffect *CreateSimpleEmitterEffect()
{
	EffectRefPtr<CSimpleEmitter> holder = CSimpleEmitter::Create("CSimpleEmitter");
	// The caller adds a reference or particles before the next update.
	CSimpleEmitter *emitter = holder.Detach();
	// Detach gives up the holder without releasing, so the reference it held is dropped here and
	// the returned pointer carries none.
	if (emitter)
		emitter->ReleaseReference();
	return emitter;
}

// The text of typeid().name() depends on the compiler, so a lookup has to use the same expression
// and not a literal class name.
CParticleEffectFactoryRegistration s_SimpleEmitterFactory(typeid(CSimpleEmitter).name(), CreateSimpleEmitterEffect);
} // namespace

CSimpleEmitter::CSimpleEmitter(const char *debugName) : CParticleEffect(debugName)
{
}

EffectRefPtr<CSimpleEmitter> CSimpleEmitter::Create(const char *debugName)
{
	CSimpleEmitter *emitter = new (std::nothrow) CSimpleEmitter(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CSimpleEmitter>(emitter);
}

void CSimpleEmitter::SetFadeDistances(float nearDistance, float farDistance)
{
	// The near distance is meant to be the smaller. Equal values are fine: no depth then reaches
	// the division in DrawParticleAt, and the fade becomes a hard cut.
	m_flNearClipMin = nearDistance;
	m_flNearClipMax = farDistance;
}

ParticleHeader *CSimpleEmitter::AddParticleAt(int size, ParticleMaterialHandle material, const Vector &position)
{
	ParticleHeader *particle = m_ParticleEffect.NewParticle(size, material);
	if (particle)
		particle->m_Pos = position;
	return particle;
}

SimpleEmitterParticle *CSimpleEmitter::AddDefaultParticle(ParticleMaterialHandle material, const Vector &position,
	float dieTime, unsigned char size)
{
	// The requested size must be that of the full record, because the cast lets the lines below
	// write past the header.
	auto *particle =
		static_cast<SimpleEmitterParticle *>(AddParticleAt(sizeof(SimpleEmitterParticle), material, position));
	if (!particle)
		return nullptr;
	particle->m_vecVelocity.Init(0, 0, 0);
	particle->m_flRoll = 0.0f;
	particle->m_flRollDelta = 0.0f;
	particle->m_flLifetime = 0.0f;
	particle->m_flDieTime = dieTime;
	particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = 0;
	particle->m_uchStartAlpha = particle->m_uchEndAlpha = 255;
	particle->m_uchStartSize = particle->m_uchEndSize = size;
	particle->m_iFlags = 0;
	return particle;
}

void CSimpleEmitter::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); p;
		 p = static_cast<SimpleEmitterParticle *>(cursor->GetNext()))
	{
		cursor->m_pNextParticle = p->m_pNext;
		// Velocity comes first so that this step's wind already counts in this step's move.
		StepVelocity(p, t);
		p->m_Pos += p->m_vecVelocity * t;
		p->m_flLifetime += t;
		StepRoll(p, t);
		// Freed in the same step in which the age reaches the die time, so the particles that stay
		// have f below 1 in the alpha and size rules.
		if (p->m_flLifetime >= p->m_flDieTime)
			cursor->FreeParticle(p);
	}
}

float CSimpleEmitter::DrawParticleAt(ParticleRenderCursor *cursor, SimpleEmitterParticle *particle,
	const Vector &viewPosition)
{
	// Truncated towards zero in floats: a depth past the integers (or NaN)
	// stays a key instead of an undefined conversion.
	const float sortKey = truncf(viewPosition.z);
	// The view looks down negative z, so the depth in front of the eye is -z. With the default
	// distances, a depth of 40 gives (40 - 16) / (64 - 16) = 0.5.
	const float depth = -viewPosition.z;
	float fade = 0.0f;
	if (depth > m_flNearClipMax)
		fade = 1.0f;
	else if (depth > m_flNearClipMin)
		fade = (depth - m_flNearClipMin) / (m_flNearClipMax - m_flNearClipMin);
	DrawRotatedParticleQuad(cursor->GetDrawContext(), viewPosition, ParticleColour(particle),
		ParticleAlpha(particle) * fade, ParticleSize(particle), particle->m_flRoll);
	return sortKey;
}

void CSimpleEmitter::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	for (auto *p = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); p;)
	{
		Vector viewPosition;
		ModelViewTransform(modelView, p->m_Pos, viewPosition);
		const float sortKey = DrawParticleAt(cursor, p, viewPosition);
		// GetNext takes the key of the particle just drawn, so the loop has to advance here and
		// not in its header.
		p = static_cast<SimpleEmitterParticle *>(cursor->GetNext(sortKey));
	}
}

float CSimpleEmitter::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	// With start alpha 255, end alpha 0 and 0.5 of 2 seconds lived, f is 0.25 and the result is
	// 0.75.
	const float f = particle->m_flLifetime / particle->m_flDieTime;
	const float start = particle->m_uchStartAlpha / 255.0f;
	const float end = particle->m_uchEndAlpha / 255.0f;
	return start + f * (end - start);
}

float CSimpleEmitter::ParticleSize(const SimpleEmitterParticle *particle)
{
	const float f = particle->m_flLifetime / particle->m_flDieTime;
	// The bytes are promoted to int before the subtraction, so a shrinking particle gets a
	// negative difference and not a wrapped one: 30 to 10 at half life gives 20.
	return particle->m_uchStartSize + f * (particle->m_uchEndSize - particle->m_uchStartSize);
}

// Changes the particle and also returns the new roll; StepParticles ignores the returned value.
float CSimpleEmitter::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	particle->m_flRoll += particle->m_flRollDelta * frameTime;
	return particle->m_flRoll;
}

// Pulls the x and y velocity towards the wind by at most 50 units per second each second, and
// leaves z alone. From 0 towards a wind of 20 with 0.1 second steps, the velocity goes 5, 10, 15,
// 20. The clamps stop it at the wind speed; without them it would swing around that value.
void CSimpleEmitter::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	if (!(particle->m_iFlags & SIMPLE_PARTICLE_FLAG_WINDBLOWN))
		return;
	Vector wind;
	GetWindVelocity(ParticleEffectTime(), &wind);
	const float d = 50.0f * frameTime;
	for (int axis = 0; axis < 2; ++axis)
	{
		float &v = particle->m_vecVelocity[axis];
		if (v < wind[axis])
		{
			v += d;
			if (v > wind[axis])
				v = wind[axis];
		}
		else if (v > wind[axis])
		{
			v -= d;
			if (v < wind[axis])
				v = wind[axis];
		}
	}
}

Vector CSimpleEmitter::ParticleColour(const SimpleEmitterParticle *particle)
{
	return Vector(particle->m_uchColor[0] / 255.0f, particle->m_uchColor[1] / 255.0f, particle->m_uchColor[2] / 255.0f);
}

float WaterDebrisEffect::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	// At a quarter of the life the sine is about 0.707, so a start alpha of 200 gives about 0.55.
	return sinf(particle->m_flLifetime / particle->m_flDieTime * static_cast<float>(M_PI)) *
		particle->m_uchStartAlpha / 255.0f;
}

// Unlike CSimpleEmitter::Create, this returns a plain pointer and does not turn on auto-delete.
WaterDebrisEffect *WaterDebrisEffect::Create(const char *name)
{
	CallJournal_Record("WaterDebrisEffect::Create");
	return new (std::nothrow) WaterDebrisEffect(name);
}

void WriteParticleRecord(const ParticleHeader *particle, KeyValues *keys)
{
	keys->WritePointer("material", particle->m_pSubTexture);
	keys->WriteFloat("posx", particle->m_Pos.x);
	keys->WriteFloat("posy", particle->m_Pos.y);
	keys->WriteFloat("posz", particle->m_Pos.z);
}

void WriteSimpleParticleRecord(const SimpleEmitterParticle *particle, KeyValues *keys)
{
	WriteParticleRecord(particle, keys);
	keys->WriteFloat("velx", particle->m_vecVelocity.x);
	keys->WriteFloat("vely", particle->m_vecVelocity.y);
	keys->WriteFloat("velz", particle->m_vecVelocity.z);
	keys->WriteFloat("roll", particle->m_flRoll);
	keys->WriteFloat("rolldelta", particle->m_flRollDelta);
	keys->WriteFloat("dietime", particle->m_flDieTime);
	keys->WriteFloat("lifetime", particle->m_flLifetime);
	// The colour's alpha is written as 0 because the two real alphas have keys of their own below.
	keys->WriteColor("color", Color(particle->m_uchColor[0], particle->m_uchColor[1], particle->m_uchColor[2], 0));
	keys->WriteInt("startalpha", particle->m_uchStartAlpha);
	keys->WriteInt("endalpha", particle->m_uchEndAlpha);
	keys->WriteInt("startsize", particle->m_uchStartSize);
	keys->WriteInt("endsize", particle->m_uchEndSize);
	keys->WriteInt("flags", particle->m_iFlags);
}
