/*
 * Turns a hit into bursts of short-lived particles. An effect function makes an emitter, gives it
 * a sort position, looks up its materials and then adds particles in groups, drawing speed, size,
 * spin and colour at random for each. The emitter is held by a local reference and moves the
 * particles on in later frames; for the dust cloud that goes through the three CDustParticle
 * overrides, which share one cached drag factor. FX_VeduvudImpact is the one effect that chains:
 * shards, then dust, then FX_BugBlood, then a sound, with an early return cutting off whatever
 * comes after it.
 */
#include "client/effects/dustimpacts.h"

#include <cmath>
#include <new>

#include "client/core/entity/baseentity.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/impactdebris.h"
#include "client/effects/simple3demitter.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/vprof.h"

namespace
{
// The drag factor of the last frame time seen, shared by every dust emitter.
float s_flDustDragFrameTime = 0.0f;
// Belongs to the frame time above: the two must be written together, or StepVelocity would apply
// one frame's drag to another.
float s_flDustDrag = 0.0f;

constexpr float kDustMinSpeed = 32.0f;
constexpr float kTwoPi = 6.28318530718f;
} // namespace

// The result is empty when the allocation fails, so callers must test it before use.
EffectRefPtr<CDustParticle> CDustParticle::Create(const char *debugName)
{
	CDustParticle *emitter = new (std::nothrow) CDustParticle(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CDustParticle>(emitter);
}

// The alpha falls with the share of life left. With a life of 1 s, age 0.2 gives x = 0.8 and alpha
// 0.8; age 0.5 gives x = 0.5 and alpha 0.25. The two branches do not meet: as x passes 0.75 the
// alpha steps down from 0.75 to about 0.56. The life must not be zero.
float CDustParticle::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	const float x = 1.0f - particle->m_flLifetime / particle->m_flDieTime;
	return x < 0.75f ? x * x : x;
}

// The roll moves by the old spin before the spin is damped. At a frame time of 0.01 a spin of 8
// becomes 8 × 0.92 = 7.36.
float CDustParticle::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	particle->m_flRoll += frameTime * particle->m_flRollDelta;
	particle->m_flRollDelta *= 1.0f - 8.0f * frameTime;
	// Keeps the puff turning slowly to the end of its life. A spin of exactly zero takes the
	// negative branch and becomes -0.5.
	if (fabsf(particle->m_flRollDelta) < 0.5f)
		particle->m_flRollDelta = particle->m_flRollDelta > 0.0f ? 0.5f : -0.5f;
	return particle->m_flRoll;
}

// The frame time is an exponent, so two half frames slow a particle as much as one whole frame. At
// 0.05 s the factor is 0.0001^0.1, about 0.4: a speed of 100 becomes 40, and the next step would
// give 16, so the floor sets it to 32.
void CDustParticle::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	// An exact comparison is enough: particles stepped with the same frame time share one powf,
	// and any difference merely computes it again.
	if (frameTime != s_flDustDragFrameTime)
	{
		s_flDustDragFrameTime = frameTime;
		s_flDustDrag = powf(0.0001f, 2.0f * frameTime);
	}
	// The direction is taken before the drag, as the floor below needs a unit vector to rebuild
	// the velocity from.
	Vector direction = particle->m_vecVelocity;
	VectorNormalize(direction);
	particle->m_vecVelocity = particle->m_vecVelocity * (s_flDustDrag);
	if (particle->m_vecVelocity.Length() < kDustMinSpeed)
		particle->m_vecVelocity = direction * kDustMinSpeed;
}

// Three groups of four share the surface colour: large smoke puffs, smaller grains and a slow
// haze. Only the first group follows the scale. A particle that cannot be added is skipped and the
// rest are still tried.
void FX_DustImpact(const Vector &origin, const CTraceResult &trace, float scale)
{
	CVProfScope scope("FX_DustImpact", 0, "Particle/Effect Rendering");
	EffectRefPtr<CDustParticle> dust = CDustParticle::Create("dust");
	if (!dust)
		return;
	dust->SetSortPosition(origin);
	Vector colour;
	GetColorForSurface(&trace, &colour);
	const Vector &normal = trace.m_Plane.normal;
	const ParticleMaterialHandle smoke = dust->FindMaterial("particle/particle_smokegrenade");
	const ParticleMaterialHandle grain = dust->FindMaterial("effects/blood");
	for (int i = 0; i < 4; ++i)
	{
		SimpleEmitterParticle *puff = AddClearedParticle(dust.Get(), smoke, origin);
		if (!puff)
			continue;
		puff->m_flDieTime = ParticleRandomFloat(0.5f, 1.0f);
		// The normal weighs 1 to 6 against a spread of 0.2, so the puffs leave in a narrow cone
		// about it, tighter the larger the draw.
		Vector direction = RandomSpread(0.2f) + normal * ParticleRandomFloat(1.0f, 6.0f);
		VectorNormalize(direction);
		// The index staggers the cloud: puff 0 starts with no velocity, while puff 3 gets 750 to
		// 1500 units a second at scale 1.
		puff->m_vecVelocity = direction * ParticleRandomFloat(250.0f, 500.0f) * static_cast<float>(i) * scale;
		ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), colour, puff->m_uchColor);
		// Later, faster puffs are also larger: at scale 1, 3 or 4 for the first and 12 or 16 for
		// the last.
		const int startSize = static_cast<int>(ParticleRandomInt(3, 4) * scale * (i + 1));
		puff->m_uchStartSize = ParticleByte(startSize);
		// The start size already contains the scale, so the end size grows with its square: for
		// the last puff with a draw of 4, scale 1 gives 16 growing to 64, and scale 0.5 gives 8
		// growing to 16.
		puff->m_uchEndSize = ParticleByte(static_cast<int>(startSize * scale * 4));
		puff->m_uchStartAlpha = ParticleByte(ParticleRandomInt(32, 255));
		puff->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		puff->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
	}
	for (int i = 0; i < 4; ++i)
	{
		SimpleEmitterParticle *particle = AddClearedParticle(dust.Get(), grain, origin);
		if (!particle)
			continue;
		particle->m_flDieTime = ParticleRandomFloat(0.25f, 0.75f);
		Vector direction = RandomVectorInRange(-0.2f, 0.2f) + normal * ParticleRandomFloat(1.0f, 6.0f);
		VectorNormalize(direction);
		// Staggered by index like the puffs, but without the scale.
		particle->m_vecVelocity = direction * ParticleRandomFloat(250.0f, 500.0f) * static_cast<float>(i);
		ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), colour, particle->m_uchColor);
		const int startSize = ParticleRandomInt(2, 4) * (i + 1);
		particle->m_uchStartSize = ParticleByte(startSize);
		particle->m_uchEndSize = ParticleByte(startSize * 2);
		particle->m_uchStartAlpha = 255;
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
	}
	for (int i = 0; i < 4; ++i)
	{
		SimpleEmitterParticle *haze = AddClearedParticle(dust.Get(), smoke, origin);
		if (!haze)
			continue;
		haze->m_flDieTime = ParticleRandomFloat(0.5f, 1.0f);
		// A full-width spread against a normal of weight one sends the haze out broadly instead of
		// in a cone.
		Vector direction = RandomVectorInRange(-1.0f, 1.0f) + normal;
		VectorNormalize(direction);
		// Many of these draws lie under the 32 unit floor, and StepVelocity lifts them to it on
		// their first step.
		haze->m_vecVelocity = direction * ParticleRandomFloat(0.0f, 50.0f);
		ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), colour, haze->m_uchColor);
		const int startSize = ParticleRandomInt(1, 4);
		haze->m_uchStartSize = ParticleByte(startSize);
		haze->m_uchEndSize = ParticleByte(startSize * 4);
		haze->m_uchStartAlpha = ParticleByte(ParticleRandomInt(32, 64));
		haze->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		haze->m_flRollDelta = ParticleRandomFloat(-16.0f, 16.0f);
	}
}

// Everything is placed from the trace's end point and its direction back to the start, not from
// the surface normal.
void FX_VeduvudImpact(const Vector &position, const CTraceResult &trace)
{
	CVProfScope scope("FX_VeduvudImpact", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimple3DEmitter> shards = CSimple3DEmitter::Create("FX_DebrisFlecks");
	if (!shards)
		return;
	Vector back = trace.m_vecStart - trace.m_vecEnd;
	VectorNormalize(back);
	// Two units back towards the start, so that the shards do not begin in the surface that was
	// hit.
	const Vector spawn = trace.m_vecEnd + back * 2.0f;
	// The entity's size is needed for the blood further down. Testing here, before the first
	// particle is added, is what keeps the effect all or nothing for a trace without an entity.
	if (!trace.m_pEnt)
		return;
	const Vector box(32.0f, 32.0f, 32.0f);
	shards->SetSortPosition(spawn);
	shards->GetBinding().SetBounds(spawn - box, spawn + box, true);
	shards->m_ParticleCollision.Setup(spawn, &back, 1.0f, 8.0f, 256.0f, 800.0f, 0.3f);
	const ParticleMaterialHandle shell[2] = {
		shards->FindMaterial("effects/fleck_veduvud1"), shards->FindMaterial("effects/fleck_veduvud2")};
	const int count = ParticleRandomInt(8, 16);
	for (int i = 0; i < count; ++i)
	{
		const ParticleMaterialHandle material = shell[ParticleRandomInt(0, 1)];
		auto *shard =
			static_cast<Simple3DParticle *>(shards->AddParticleAt(sizeof(Simple3DParticle), material, spawn));
		if (!shard)
			continue;
		shard->m_flTimeLeft = 3.0f;
		shard->m_uchSize = static_cast<unsigned char>(ParticleRandomInt(1, 6));
		// The sum is not normalised, so the spread changes the speed as well as the direction.
		shard->m_vecVelocity = (back + RandomSpread(1.0f)) * ParticleRandomFloat(64.0f, 256.0f);
		const Vector angles = RandomVectorInRange(0.0f, 360.0f);
		shard->m_flPitch = angles.x;
		shard->m_flYaw = angles.y;
		shard->m_flRoll = angles.z;
		shard->m_flAngSpeed = ParticleRandomFloat(-800.0f, 800.0f);
		// The back is half as bright as the front, so a tumbling shard changes shade as it turns
		// over.
		shard->m_uchFrontColor[0] = shard->m_uchFrontColor[1] = shard->m_uchFrontColor[2] = 255;
		shard->m_uchBackColor[0] = shard->m_uchBackColor[1] = shard->m_uchBackColor[2] = 128;
		shard->m_uchSpare = 0;
	}

	// The dust needs an emitter of its own because its particles are SimpleEmitterParticle, not
	// the Simple3DParticle of the shards. If it cannot be made, the blood and the sound are left
	// out too.
	EffectRefPtr<CSimpleEmitter> dust = CSimpleEmitter::Create("FX_DebrisFlecks");
	if (!dust)
		return;
	const Vector dustPoint = trace.m_vecEnd + back * 4.0f;
	dust->SetSortPosition(dustPoint);
	dust->GetBinding().SetBounds(dustPoint - box, dustPoint + box, true);
	const ParticleMaterialHandle smoke = dust->FindMaterial("particle/particle_smokegrenade");
	for (int i = 0; i < 4; ++i)
	{
		SimpleEmitterParticle *puff = AddClearedParticle(dust.Get(), smoke, dustPoint);
		if (!puff)
			continue;
		puff->m_flDieTime = 1.0f;
		const Vector direction = back + RandomSpread(0.8f);
		const int startSize = ParticleRandomInt(8, 16);
		puff->m_uchStartSize = ParticleByte(startSize);
		puff->m_uchEndSize = ParticleByte(startSize * 4);
		puff->m_vecVelocity = direction * ParticleRandomFloat(4.0f, 64.0f);
		puff->m_uchStartAlpha = ParticleByte(ParticleRandomInt(32, 64));
		puff->m_flRoll = ParticleRandomFloat(0.0f, kTwoPi);
		puff->m_flRollDelta = ParticleRandomFloat(-0.5f, 0.5f);
		// One brightness serves all three channels, so puffs differ in shade but keep the same
		// brownish tint: 0.5 gives (127, 114, 95).
		const float f = ParticleRandomFloat(0.5f, 1.0f);
		puff->m_uchColor[0] = static_cast<unsigned char>(std::fmin(f, 1.0f) * 255.0f);
		puff->m_uchColor[1] = static_cast<unsigned char>(std::fmin(0.9f * f, 1.0f) * 255.0f);
		puff->m_uchColor[2] = static_cast<unsigned char>(std::fmin(0.75f * f, 1.0f) * 255.0f);
	}

	// The box handed on is replaced by FX_BugBlood at once; half the hit
	// entity's collision box does.
	C_BaseEntity *entity = reinterpret_cast<C_BaseEntity *>(trace.m_pEnt);
	// Relies on the entity test made before the shards.
	const float reach = entity->CollisionProp()->BoundingRadius() * 0.5f;
	const Vector half(reach, reach, reach);
	FX_BugBlood(spawn, back, spawn - half, spawn + half);

	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, "FX_VeduvudImpact.ShellImpact", &trace.m_vecEnd);
}

// Three layers share one random axis: 32 spray drops, 16 faint mist particles and 16 stronger ones
// driven back and down. Unlike the dust impact, the first particle that cannot be added ends the
// whole effect.
void FX_BugBlood(const Vector &position, const Vector &direction, const Vector &boxMins, const Vector &boxMaxs)
{
	CVProfScope scope("FX_BugBlood", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimpleEmitter> blood = CSimpleEmitter::Create("FX_BugBlood");
	if (!blood)
		return;
	blood->SetSortPosition(position);
	blood->GetBinding().SetBounds(boxMins, boxMaxs, true);
	const Vector box(32.0f, 32.0f, 32.0f);
	blood->GetBinding().SetBounds(position - box, position + box, true);
	// Drawn once for the whole effect, so one hit throws its blood along a single line and the
	// next hit along another.
	Vector v = direction + RandomSpread(2.0f);
	VectorNormalize(v);
	const ParticleMaterialHandle spray = blood->FindMaterial("effects/blood");
	const ParticleMaterialHandle mist = blood->FindMaterial("effects/blood2");
	auto fill = [](SimpleEmitterParticle *particle) {
		particle->m_uchColor[0] = 255;
		particle->m_uchColor[1] = 200;
		particle->m_uchColor[2] = 32;
	};
	for (int i = 0; i < 32; ++i)
	{
		SimpleEmitterParticle *particle = AddClearedParticle(blood.Get(), spray, position);
		if (!particle)
			return;
		particle->m_flDieTime = 0.25f;
		// The minus sign sends the blood against the given direction. FX_VeduvudImpact passes the
		// way back to the shot's start, so before the spread its blood heads onward with the shot.
		particle->m_vecVelocity = v * -ParticleRandomFloat(32.0f, 150.0f);
		particle->m_vecVelocity.z -= 32.0f;
		particle->m_uchStartAlpha = 255;
		const int startSize = ParticleRandomInt(1, 2);
		particle->m_uchStartSize = ParticleByte(startSize);
		// The factor may be 1, so some drops keep their size while others grow up to four times.
		particle->m_uchEndSize = ParticleByte(startSize * ParticleRandomInt(1, 4));
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
		fill(particle);
	}
	for (int i = 0; i < 16; ++i)
	{
		SimpleEmitterParticle *particle = AddClearedParticle(blood.Get(), mist, position);
		if (!particle)
			return;
		particle->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		particle->m_vecVelocity = v * -ParticleRandomFloat(8.0f, 255.0f);
		particle->m_vecVelocity.z -= 16.0f;
		particle->m_uchStartAlpha = ParticleByte(ParticleRandomInt(16, 32));
		const int startSize = ParticleRandomInt(1, 3);
		particle->m_uchStartSize = ParticleByte(startSize);
		particle->m_uchEndSize = ParticleByte(startSize * ParticleRandomInt(1, 4));
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
		fill(particle);
	}
	for (int k = 0; k < 16; ++k)
	{
		// A small offset keeps this layer from starting at a single point.
		const Vector start = position + RandomVectorInRange(-2.0f, 2.0f);
		SimpleEmitterParticle *particle = AddClearedParticle(blood.Get(), mist, start);
		if (!particle)
			return;
		particle->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		// Runs from 1 to 1.9375 over the sixteen, drawing them out into a streak: at k = 8 it is
		// 1.5, giving 112.5 units a second against the axis and 96 downward, before the random
		// part.
		const float push = k / 16.0f + 1.0f;
		particle->m_vecVelocity = RandomVectorInRange(-16.0f, 16.0f) - v * (push * 75.0f);
		particle->m_vecVelocity.z -= push * 64.0f;
		particle->m_uchStartAlpha = 255;
		const int startSize = ParticleRandomInt(1, 2);
		particle->m_uchStartSize = ParticleByte(startSize);
		particle->m_uchEndSize = ParticleByte(startSize * 4);
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
		fill(particle);
	}
}

void FX_Blood(const Vector &position, const Vector &direction, float red, float green, float blue, float alpha)
{
	CVProfScope scope("FX_Blood", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimpleEmitter> blood = CSimpleEmitter::Create("FX_Blood");
	if (!blood)
		return;
	blood->SetSortPosition(position);
	Vector v = direction + RandomSpread(1.0f);
	VectorNormalize(v);
	// The colour and sizes common to both groups; only the drops take the caller's alpha, the mist
	// has a fixed 128.
	auto colourOf = [&](SimpleEmitterParticle *particle) {
		particle->m_uchColor[0] = ParticleByte(red);
		particle->m_uchColor[1] = ParticleByte(green);
		particle->m_uchColor[2] = ParticleByte(blue);
		particle->m_uchStartSize = 2;
		particle->m_uchEndSize = 8;
	};
	const ParticleMaterialHandle drops = blood->FindMaterial("effects/blood");
	for (int i = 0; i < 2; ++i)
	{
		SimpleEmitterParticle *particle = AddClearedParticle(blood.Get(), drops, position);
		if (!particle)
			return;
		colourOf(particle);
		particle->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		// The index makes the first drop move with the downward speed alone, while the second also
		// travels along the axis.
		particle->m_vecVelocity = v * ParticleRandomFloat(2.0f, 8.0f) * static_cast<float>(i);
		particle->m_vecVelocity.z += ParticleRandomFloat(-32.0f, -16.0f);
		particle->m_uchStartAlpha = ParticleByte(alpha);
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
	}
	const ParticleMaterialHandle mist = blood->FindMaterial("effects/blood2");
	for (int j = 0; j < 2; ++j)
	{
		SimpleEmitterParticle *particle = AddClearedParticle(blood.Get(), mist, position);
		if (!particle)
			return;
		colourOf(particle);
		particle->m_flDieTime = 0.5f;
		// The first mist particle gets no velocity and marks the hit point itself.
		particle->m_vecVelocity = v * ParticleRandomFloat(4.0f, 16.0f) * static_cast<float>(j);
		particle->m_uchStartAlpha = 128;
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-4.0f, 4.0f);
	}
}
