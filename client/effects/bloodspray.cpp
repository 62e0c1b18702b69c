/*
 * Spawns the particles for two blood effects, a directional spray and an impact splash. An effect
 * callback turns the colour index into red, green and blue, then calls the matching FX function,
 * which tints that colour by the light at the origin and fills short-lived emitters. Streaking
 * drops go into a trail emitter, while chunks, core and mist go into a CBloodSprayEmitter, whose
 * step methods apply spin, drag and gravity. Both FX functions do nothing under reduced violence.
 * They hold their emitters by reference only while adding particles, and a failed allocation costs
 * particles but is otherwise tolerated.
 */
#include "client/effects/bloodspray.h"

#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/trailparticles.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/effectparams.h"

namespace
{
// These names must stay in step with the FindMaterial calls below, which look the materials up by
// the same strings. The list ends with a null entry.
const char *const kBloodMaterials[] = {
	"effects/blood_core", "effects/blood_gore", "effects/blood_drop", "effects/blood_puff", nullptr};
CClientEffectMaterials s_PrecacheEffectBloodSpray(kBloodMaterials);

// The index is matched exactly and is not part of the colour: {195, 195, 195, 0} means index 195
// with red 195, green 195, blue 0.
struct BloodColour
{
	int m_nIndex;
	unsigned char m_Red, m_Green, m_Blue;
};
const BloodColour kBloodColours[] = {{247, 72, 0, 0}, {195, 195, 195, 0}, {20, 20, 20, 20}};

// The velocity decay of the last frame time seen, shared by every emitter.
float s_flDecayFrameTime = 0.0f;
float s_flDecay = 0.0f;

float Min1(float x)
{
	return x <= 1.0f ? x : 1.0f;
}

// Each channel min1(colour × ramp) × 255.
void RampedColour(const Vector &colour, float ramp, unsigned char *out)
{
	// One ramp for all three channels keeps the hue until a channel reaches the cap: 0.6 with a
	// ramp of 2 gives 1.2, is cut to 1 and becomes 255. Only three bytes are written, because
	// these particles carry their alpha in separate start and end fields.
	for (int i = 0; i < 3; ++i)
		out[i] = ParticleByte(Min1(colour[i] * ramp) * 255.0f);
}

// The light at the origin tinting the blood's colour (0..1 a channel).
Vector LitBloodColour(const Vector &light, unsigned char red, unsigned char green, unsigned char blue)
{
	return Vector(red * light.x / 255.0f, green * light.y / 255.0f, blue * light.z / 255.0f);
}

// Two axes across the normal; straight up or down takes the world's x and y.
void SpreadAxes(const Vector &normal, Vector &right, Vector &up)
{
	// The first axis is always horizontal, and the second is perpendicular to both it and the
	// normal. For a unit normal both are as long as its horizontal part: (0.6, 0, 0.8) gives (0,
	// -0.6, 0) and (-0.48, 0, 0.36).
	VectorCrossProduct(normal, Vector(0.0f, 0.0f, 1.0f), right);
	// The test is on the squared length, so a horizontal part shorter than 0.001 counts as
	// vertical. Without this case a vertical normal would give two zero axes and no spread at all.
	if (DotProduct(right, right) < 1e-6f)
	{
		right.Init(1.0f, 0.0f, 0.0f);
		up.Init(0.0f, 1.0f, 0.0f);
		return;
	}
	VectorCrossProduct(right, normal, up);
}

// The size passed must be that of the type cast to, since callers write the trail fields straight
// away. The result can be null and callers stop their loop on it.
TrailEmitterParticle *AddDrop(CTrailParticles *drops, ParticleMaterialHandle material, const Vector &position)
{
	return static_cast<TrailEmitterParticle *>(
		drops->AddParticleAt(sizeof(TrailEmitterParticle), material, position));
}

// Writes four bytes, unlike RampedColour, so the target needs room for alpha.
void OpaqueColour(const Vector &colour, unsigned char *out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = ParticleByte(colour[i] * 255.0f);
	out[3] = 255;
}
} // namespace

// Returns null when memory runs out, so callers test the result before use.
CBloodSprayEmitter *CBloodSprayEmitter::Create(const char *debugName)
{
	CBloodSprayEmitter *emitter = new (std::nothrow) CBloodSprayEmitter(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return emitter;
}

// The roll advances by the current spin before the spin is damped. A frame of 0.05 s keeps 80% of
// the spin. The particles made in this file start with no spin, so they keep their random starting
// roll.
float CBloodSprayEmitter::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	particle->m_flRoll += particle->m_flRollDelta * frameTime;
	particle->m_flRollDelta *= 1.0f - 4.0f * frameTime;
	return particle->m_flRoll;
}

void CBloodSprayEmitter::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	// A particle with this flag bit keeps its velocity untouched, with neither drag nor gravity.
	if (particle->m_iFlags & 2)
		return;
	if (frameTime != s_flDecayFrameTime)
	{
		s_flDecayFrameTime = frameTime;
		// Velocity falls to a tenth every 0.4 s. Being exponential, the drag does not depend on
		// the frame rate: two steps of 0.1 s each keep about 56%, and together the same 32% as one
		// step of 0.2 s. The power is recomputed only when the frame time changes.
		s_flDecay = powf(0.1f, frameTime / 0.4f);
	}
	particle->m_vecVelocity = particle->m_vecVelocity * (s_flDecay);
	// Gravity belongs to the emitter, so it stays outside the shared decay value, and it is added
	// after the drag.
	particle->m_vecVelocity.z -= m_flGravity * frameTime;
}

// An index not in the table gives 255, 0, 255. All three outputs are therefore written on every
// path, which the callbacks rely on as they pass uninitialised bytes.
void GetBloodColor(int colorIndex, unsigned char &red, unsigned char &green, unsigned char &blue)
{
	for (const BloodColour &entry : kBloodColours)
	{
		if (entry.m_nIndex == colorIndex)
		{
			red = entry.m_Red;
			green = entry.m_Green;
			blue = entry.m_Blue;
			return;
		}
	}
	red = 255;
	green = 0;
	blue = 255;
}

void FX_BloodSpray(const Vector &origin, const Vector &normal, float scale, unsigned char red, unsigned char green,
	unsigned char blue, int flags)
{
	if (UTIL_IsReducedViolence())
		return;
	const Vector light = engine ? engine->GetLightForPoint(origin, true) : Vector(1.0f, 1.0f, 1.0f);
	const Vector colour = LitBloodColour(light, red, green, blue);
	Vector right, up;
	SpreadAxes(normal, right, up);
	const float s = scale;
	CParticleMgr *manager = ParticleMgr();

	// The flag bits combine: 1 adds drops, 2 gore chunks and 4 mist, so 5 gives drops and mist.
	if (flags & 1)
	{
		EffectRefPtr<CTrailParticles> drops = CTrailParticles::Create("blooddrops");
		// This ends the whole effect, so chunks and mist requested by the other bits are not made
		// either.
		if (!drops)
			return;
		drops->SetGravity(600.0f);
		const Vector box(32.0f, 32.0f, 32.0f);
		drops->GetBinding().SetBounds(origin - box, origin + box, true);
		drops->SetFlags(TRAIL_DAMPEN);
		drops->SetVelocityDampen(0.2f);
		const ParticleMaterialHandle material = manager->FindMaterial("effects/blood_drop");
		// The first batch stays close to the normal. At scale 1 the direction is multiplied by 4
		// to 40, then 4 to 16 is added upwards.
		for (int i = 0; i < 14; ++i)
		{
			const Vector position = origin + right * ParticleRandomFloat(-0.5f, 0.5f) * s +
				up * ParticleRandomFloat(-0.5f, 0.5f) * s;
			TrailEmitterParticle *drop = AddDrop(drops.Get(), material, position);
			if (!drop)
				break;
			const Vector direction = normal + RandomVectorInRange(-0.3f, 0.3f);
			drop->m_vecVelocity = direction * ParticleRandomFloat(4.0f * s, 40.0f * s);
			drop->m_vecVelocity.z += ParticleRandomFloat(4.0f, 16.0f) * s;
			drop->m_flLength = ParticleRandomFloat(0.125f, 0.275f) * s;
			drop->m_flWidth = ParticleRandomFloat(0.02f, 0.03f) * s;
			drop->m_flDieTime = ParticleRandomFloat(0.5f, 1.0f);
			drop->m_flLifetime = 0.0f;
			OpaqueColour(colour, drop->m_color);
		}
		// The second batch scatters far more widely with an upward bias, and its drops are slower,
		// longer and much thinner. It is still tried if the first batch stopped early.
		for (int i = 0; i < 24; ++i)
		{
			const Vector position = origin + right * ParticleRandomFloat(-0.5f, 0.5f) * s +
				up * ParticleRandomFloat(-0.5f, 0.5f) * s;
			TrailEmitterParticle *drop = AddDrop(drops.Get(), material, position);
			if (!drop)
				break;
			Vector direction = normal + RandomVectorInRange(-1.0f, 1.0f);
			direction.z += ParticleRandomFloat(0.0f, 1.0f);
			drop->m_vecVelocity = direction * ParticleRandomFloat(2.0f * s, 25.0f * s);
			drop->m_vecVelocity.z += ParticleRandomFloat(4.0f, 16.0f) * s;
			drop->m_flLength = ParticleRandomFloat(0.25f, 0.375f) * s;
			drop->m_flWidth = ParticleRandomFloat(0.0025f, 0.005f) * s;
			drop->m_flDieTime = ParticleRandomFloat(0.5f, 1.0f);
			drop->m_flLifetime = 0.0f;
			OpaqueColour(colour, drop->m_color);
		}
	}

	if (!(flags & (2 | 4)))
		return;
	EffectRefPtr<CBloodSprayEmitter> gore = CBloodSprayEmitter::Create("bloodgore");
	if (!gore)
		return;
	// With no gravity, only the drag in StepVelocity changes the motion of chunks and mist.
	gore->SetGravity(0.0f);
	if (flags & 2)
	{
		const ParticleMaterialHandle material = manager->FindMaterial("effects/blood_gore");
		for (int i = 0; i < 6; ++i)
		{
			const Vector position = origin + normal * (s * 0.5f) + right * ParticleRandomFloat(-0.5f, 0.5f) * s +
				up * ParticleRandomFloat(-0.5f, 0.5f) * s;
			SimpleEmitterParticle *chunk = AddClearedParticle(gore.Get(), material, position);
			if (!chunk)
				continue;
			// By the end of 0.3 s the drag has left about 18% of the starting speed.
			chunk->m_flDieTime = 0.3f;
			chunk->m_vecVelocity = RandomVectorInRange(-0.2f, 0.2f) + normal * static_cast<float>(ParticleRandomInt(10, 100));
			RampedColour(colour, ParticleRandomFloat(0.75f, 1.25f), chunk->m_uchColor);
			const unsigned char size = ParticleByte(ParticleRandomFloat(0.25f * s, s));
			chunk->m_uchStartSize = size;
			// The byte is promoted to int before doubling, so 200 is passed on as 400 instead of
			// wrapping.
			chunk->m_uchEndSize = ParticleByte(size * 2);
			chunk->m_uchStartAlpha = ParticleByte(ParticleRandomInt(200, 255));
			chunk->m_uchEndAlpha = 0;
			chunk->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
			chunk->m_flRollDelta = 0.0f;
		}
	}
	if (flags & 4)
	{
		const ParticleMaterialHandle material = manager->FindMaterial("effects/blood_puff");
		for (int i = 0; i < 6; ++i)
		{
			const Vector position =
				origin + normal * s + right * ParticleRandomFloat(-1.0f, 1.0f) * s + up * ParticleRandomFloat(-1.0f, 1.0f) * s;
			SimpleEmitterParticle *mist = AddClearedParticle(gore.Get(), material, position);
			if (!mist)
				continue;
			mist->m_flDieTime = ParticleRandomFloat(0.5f, 0.8f);
			Vector velocity;
			// A draw of 0 maps to -0.5 and 32767 to 0.5, a slight jitter beside the push of 100 to
			// 200 along the normal.
			velocity.x = RandomIntFull() / 32767.0f - 0.5f;
			velocity.y = RandomIntFull() / 32767.0f - 0.5f;
			velocity.z = RandomIntFull() / 32767.0f - 0.5f;
			mist->m_vecVelocity = velocity + normal * static_cast<float>(ParticleRandomInt(100, 200));
			RampedColour(colour, ParticleRandomFloat(0.75f, 1.25f), mist->m_uchColor);
			const unsigned char size = ParticleByte(ParticleRandomFloat(1.5f * s, 2.0f * s));
			mist->m_uchStartSize = size;
			mist->m_uchEndSize = ParticleByte(size * 4);
			mist->m_uchStartAlpha = ParticleByte(ParticleRandomInt(80, 128));
			mist->m_uchEndAlpha = 0;
			mist->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
			mist->m_flRollDelta = 0.0f;
		}
	}
}

void FX_BloodImpact(const Vector &origin, const Vector &normal, float scale, unsigned char red,
	unsigned char green, unsigned char blue)
{
	if (UTIL_IsReducedViolence())
		return;
	Vector light = engine ? engine->GetLightForPoint(origin, true) : Vector(1.0f, 1.0f, 1.0f);
	// With more than one client allowed, the caller's colour and the sampled light are both
	// replaced, so every impact has the same dark red, about 0.38, 0, 0.04.
	if (gpGlobals && gpGlobals->m_nMaxClients > 1)
	{
		light.Init(1.0f, 1.0f, 1.0f);
		red = 96;
		green = 0;
		blue = 10;
	}
	const Vector colour = LitBloodColour(light, red, green, blue);
	EffectRefPtr<CBloodSprayEmitter> gore = CBloodSprayEmitter::Create("bloodgore");
	if (!gore)
		return;
	gore->SetGravity(200.0f);
	const Vector box(16.0f, 16.0f, 16.0f);
	gore->GetBinding().SetBounds(origin - box, origin + box, true);

	// Looked up for each impact: a handle kept from an earlier start of the
	// particle manager would name a freed entry.
	CParticleMgr *manager = ParticleMgr();
	const ParticleMaterialHandle coreMaterial = manager->FindMaterial("effects/blood_core");
	const ParticleMaterialHandle goreMaterial = manager->FindMaterial("effects/blood_gore");
	const ParticleMaterialHandle dropMaterial = manager->FindMaterial("effects/blood_drop");

	Vector spread = RandomVectorInRange(-0.5f, 0.5f);
	// Scaling by the normal removes sideways motion: for a normal of (0, 0, 1) only z remains, and
	// it can point either way.
	spread.x *= normal.x;
	spread.y *= normal.y;
	spread.z *= normal.z;
	const Vector start = origin + normal * 2.0f;

	if (SimpleEmitterParticle *core = AddClearedParticle(gore.Get(), coreMaterial, start))
	{
		core->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		core->m_vecVelocity = spread * ParticleRandomFloat(16.0f, 32.0f);
		core->m_vecVelocity.z -= ParticleRandomFloat(8.0f, 16.0f);
		RampedColour(colour, ParticleRandomFloat(0.75f, 2.0f), core->m_uchColor);
		const int size = ParticleRandomInt(2, 4);
		core->m_uchStartSize = ParticleByte(size);
		core->m_uchEndSize = ParticleByte(size * 8);
		core->m_uchStartAlpha = 255;
		core->m_uchEndAlpha = 0;
		core->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		core->m_flRollDelta = 0.0f;
	}
	// Both the spread and the downward speed grow with n, which strings the chunks out: the first
	// gets 32 to 64 downwards, the fourth 128 to 256.
	for (int n = 1; n <= 4; ++n)
	{
		SimpleEmitterParticle *chunk = AddClearedParticle(gore.Get(), goreMaterial, start);
		if (!chunk)
			continue;
		chunk->m_flDieTime = ParticleRandomFloat(0.5f, 0.75f);
		chunk->m_vecVelocity = spread * ParticleRandomFloat(16.0f, 32.0f) * static_cast<float>(n);
		chunk->m_vecVelocity.z -= ParticleRandomFloat(32.0f, 64.0f) * n;
		RampedColour(colour, ParticleRandomFloat(0.75f, 2.0f), chunk->m_uchColor);
		const int size = ParticleRandomInt(2, 4);
		chunk->m_uchStartSize = ParticleByte(size);
		chunk->m_uchEndSize = ParticleByte(size * 4);
		chunk->m_uchStartAlpha = 255;
		chunk->m_uchEndAlpha = 0;
		chunk->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		chunk->m_flRollDelta = 0.0f;
	}

	EffectRefPtr<CTrailParticles> drops = CTrailParticles::Create("blooddrops");
	// The core and chunks have already been added, so only the drops are lost here.
	if (!drops)
		return;
	drops->SetGravity(400.0f);
	drops->SetupEmission(origin, &normal, 1.0f, 10.0f, 100.0f, 400.0f, 0.2f, 0);
	for (int i = 0; i < 8; ++i)
	{
		TrailEmitterParticle *drop = AddDrop(drops.Get(), dropMaterial, origin);
		if (!drop)
			break;
		drop->m_flLifetime = 0.0f;
		drop->m_vecVelocity = RandomVectorInRange(-1.0f, 1.0f) * ParticleRandomFloat(64.0f, 128.0f);
		drop->m_flLength = ParticleRandomFloat(0.5f, 2.0f);
		drop->m_flWidth = ParticleRandomFloat(0.05f, 0.15f);
		drop->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		OpaqueColour(colour, drop->m_color);
	}
}

namespace
{
// The flags go through unchanged, so whoever sends the effect chooses which parts of the spray
// appear.
void BloodSprayCallback(const CEffectParams &data)
{
	unsigned char red, green, blue;
	GetBloodColor(data.m_nColor, red, green, blue);
	FX_BloodSpray(data.m_vOrigin, data.m_vNormal, data.m_flScale, red, green, blue, data.m_fFlags);
}

void BloodImpactCallback(const CEffectParams &data)
{
	unsigned char red, green, blue;
	GetBloodColor(data.m_nColor, red, green, blue);
	const Vector origin = data.m_vOrigin;
	FX_BloodImpact(origin, data.m_vNormal, data.m_flScale, red, green, blue);
}

// The strings are the names the effects are registered under, so changing one breaks whatever
// requests the effect by that name.
ClientEffectRegistration s_BloodSprayEffect("bloodspray", BloodSprayCallback);
ClientEffectRegistration s_BloodImpactEffect("BloodImpact", BloodImpactCallback);
} // namespace
