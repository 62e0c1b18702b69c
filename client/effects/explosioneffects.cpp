/*
 * Turns named client effects into explosions made of particles, sounds and surface effects. A
 * callback passes position, force, scale and flags to a Create method, which stores them, works
 * out which way nearby solids push the blast, then runs the sound, fireball, debris and extras
 * steps in that order. Those steps take no arguments: they read the origin, direction and flags
 * left in the object, so Create must fill these first. The water type finds the surface and its
 * lighting before handing over to the base Create, and the mega bomb type has a simpler fireball.
 * The particle types supply the per-frame fading, spin and slowdown.
 */
#include "client/effects/explosioneffects.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/fleckparticles.h"
#include "client/effects/fxlines.h"
#include "client/effects/splasheffects.h"
#include "client/effects/trailparticles.h"
#include "engine/contents.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "tier1/appsystems.h"
#include "tier1/curves.h"

namespace
{
// The closing nullptr marks the end of the list, so new names go in front of it.
const char *const kExplosionMaterials[] = {"effects/fire_cloud1", "effects/fire_cloud2", "effects/fire_embers1",
	"effects/fire_embers2", "effects/fire_embers3", "particle/particle_smokegrenade",
	"particle/particle_smokegrenade1", "effects/splash3", "effects/splashwake1", nullptr};
CClientEffectMaterials s_PrecacheEffectExplosion(kExplosionMaterials);

// One shared object per explosion type. Create overwrites the stored origin, flags and direction
// each time, so a blast has to be fully spawned before the next one starts on the same object.
C_BaseExplosionEffect s_BaseExplosionEffect;
C_WaterExplosionEffect s_WaterExplosionEffect;
C_MegaBombExplosionEffect s_MegaBombExplosionEffect;

// A fireball's force: the confinement held to 2..2.
constexpr float kFireballForce = 2.0f;
// Works out to 1 - 0.15 × 2 = 0.7. It serves both as the half-width of the random spread added to
// a direction and as the factor given to ScaleByAlignment, so changing the force alters the
// particles' spread and speed together.
constexpr float kFireballSpread = 1.0f - 0.15f * kFireballForce;

// velocity × base^(2 dt), cached for the last frame time; then at least the
// minimum speed along its direction (a zero velocity stays zero).
struct DecayCache
{
	float m_flFrameTime = 0.0f;
	float m_flFactor = 0.0f;
};

// The cache belongs to the caller and holds only the factor, not the minimum speed, so a cache can
// serve any minimum as long as the decay base stays the same.
void DecayVelocity(Vector &velocity, float frameTime, float minSpeed, DecayCache &cache)
{
	// Particles stepped with the same frame time reuse the factor, so powf runs for the first of
	// them only.
	if (frameTime != cache.m_flFrameTime)
	{
		cache.m_flFrameTime = frameTime;
		// An exponent in dt makes the slowdown independent of the frame rate: two frames of 0.01 s
		// multiply to the same factor as one of 0.02 s. A 0.05 s frame gives 0.0001^0.1, about
		// 0.4, so a speed of 1000 drops to about 400.
		cache.m_flFactor = powf(0.0001f, 2.0f * frameTime);
	}
	velocity = velocity * (cache.m_flFactor);
	const float speed = velocity.Length();
	if (speed > 0.0f && speed < minSpeed)
		velocity = velocity * (minSpeed / speed);
}

// roll += delta × dt; delta × (1 − 8 dt), kept at least the floor in size.
float StepRollWithFloor(SimpleEmitterParticle *particle, float frameTime, float floor)
{
	// The roll moves by the old delta before the delta shrinks. With a delta of 8 and a 0.05 s
	// frame, the roll gains 0.4 and the delta becomes 8 × 0.6 = 4.8.
	particle->m_flRoll += particle->m_flRollDelta * frameTime;
	particle->m_flRollDelta *= 1.0f - 8.0f * frameTime;
	// Below the floor the delta snaps to it with its sign kept. A delta of exactly zero takes the
	// negative floor, so a particle never stops turning.
	if (fabsf(particle->m_flRollDelta) < floor)
		particle->m_flRollDelta = particle->m_flRollDelta > 0.0f ? floor : -floor;
	return particle->m_flRoll;
}

// One cache for each emitter type, shared by all emitters of that type.
DecayCache s_ExplosionDecay;
DecayCache s_WaterExplosionDecay;

// The velocity recipe of the fireball's smoke: a spread direction pushed
// along the blast, at a speed scaled by its alignment with the blast.
Vector SmokeVelocity(const Vector &blast, float low, float high)
{
	// The blast is weighted 1 to 6 against a random part of at most 0.7 per axis, so most of the
	// directions lean clearly towards the blast. The sum is normalized because the speed is
	// applied separately below.
	Vector v = RandomVectorInRange(-kFireballSpread, kFireballSpread) + blast * ParticleRandomFloat(1.0f, 6.0f);
	VectorNormalize(v);
	float speed = ParticleRandomFloat(low, high) * kFireballForce;
	// Scales speed in place by |v · blast| × 0.7. A particle straight along the blast with a drawn
	// speed of 750 ends at 750 × 2 × 0.7 = 1050, and one at right angles gets almost none.
	ScaleByAlignment(v, blast, kFireballSpread, &speed);
	return v * speed;
}

// The fire cloud both the base and the mega bomb fireball make.
void AddFireCloud(CExplosionParticle *emitter, ParticleMaterialHandle material, const Vector &origin,
	const Vector &blast)
{
	// A particle that can't be added is skipped and the loop goes on, so a full pool thins the
	// cloud without ending the effect.
	for (int i = 0; i < 32; ++i)
	{
		SimpleEmitterParticle *particle =
			AddClearedParticle(emitter, material, origin + RandomVectorInRange(-48.0f, 48.0f));
		if (!particle)
			continue;
		particle->m_flDieTime = ParticleRandomFloat(0.2f, 0.4f);
		Vector v = RandomVectorInRange(-0.75f * kFireballSpread, 0.75f * kFireballSpread) + blast;
		VectorNormalize(v);
		const float r = ParticleRandomFloat(400.0f, 800.0f);
		const float dev = ScaleByAlignment(v, blast, kFireballSpread);
		// dev is at most 0.7 and enters squared, so stragglers off the blast axis are slowed
		// sharply. Dead on the axis the speed is r × 8 × 0.49, that is 1568 to 3136.
		particle->m_vecVelocity = v * (r * 8.0f * dev * dev);
		const unsigned char grey = ParticleByte(ParticleRandomInt(128, 255));
		particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = grey;
		// The same dev shrinks particles off the axis. Since dev stays at or below 0.7, the
		// largest draw gives 85 × 0.7 = 59, so in practice the lower bound of 32 is the one that
		// bites.
		const int startSize = std::clamp(static_cast<int>(ParticleRandomInt(32, 85) * dev), 32, 85);
		particle->m_uchStartSize = ParticleByte(startSize);
		particle->m_uchEndSize = ParticleByte(static_cast<int>(startSize * 1.5f));
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-16.0f, 16.0f);
	}
}

// Plays for the local player only, attached to entity 0 (the world) at a fixed position, so the
// sound doesn't follow any moving entity.
void EmitExplosionSound(const char *name, const Vector &position)
{
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, name, &position);
}
} // namespace

// Returns |a · b| × factor and, if value is given, multiplies it by the same number. Both vectors
// are expected to be unit length; otherwise their lengths leak into the scale.
float ScaleByAlignment(const Vector &a, const Vector &b, float factor, float *value)
{
	// With a zero vector there is no angle to measure: the result is 1, without the factor, and
	// value is left untouched.
	if (a == Vector(0.0f, 0.0f, 0.0f) || b == Vector(0.0f, 0.0f, 0.0f))
		return 1.0f;
	// The absolute value treats a direction straight against the blast like one straight along it.
	// Only sideways directions are reduced.
	const float scale = fabsf(DotProduct(a, b)) * factor;
	if (value)
		*value *= scale;
	return scale;
}

C_BaseExplosionEffect &GetBaseExplosionEffect()
{
	return s_BaseExplosionEffect;
}

C_WaterExplosionEffect &GetWaterExplosionEffect()
{
	return s_WaterExplosionEffect;
}

C_MegaBombExplosionEffect &GetMegaBombExplosionEffect()
{
	return s_MegaBombExplosionEffect;
}

// Allocation doesn't throw: on failure the returned reference is empty, and callers have to test
// it before use.
EffectRefPtr<CExplosionParticle> CExplosionParticle::Create(const char *debugName)
{
	CExplosionParticle *emitter = new (std::nothrow) CExplosionParticle(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CExplosionParticle>(emitter);
}

// Falls from 1 at birth to 0 at the die time. With the usual bias curve, 0.25 puts the halfway
// point at 0.25, so the particle dims early and lingers faintly. The die time is a divisor and
// must be set above zero when the particle is spawned.
float CExplosionParticle::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	return BiasCurve(1.0f - particle->m_flLifetime / particle->m_flDieTime, 0.25f);
}

// Uses the same curve as the alpha, so the colour sinks to black in step with it. The bytes come
// out as 0 to 1 components.
Vector CExplosionParticle::ParticleColour(const SimpleEmitterParticle *particle)
{
	const float fade = BiasCurve(1.0f - particle->m_flLifetime / particle->m_flDieTime, 0.25f);
	return Vector(fade * particle->m_uchColor[0] / 255.0f, fade * particle->m_uchColor[1] / 255.0f,
		fade * particle->m_uchColor[2] / 255.0f);
}

float CExplosionParticle::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	return StepRollWithFloor(particle, frameTime, 0.5f);
}

void CExplosionParticle::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	DecayVelocity(particle->m_vecVelocity, frameTime, 32.0f, s_ExplosionDecay);
}

EffectRefPtr<CWaterExplosionParticle> CWaterExplosionParticle::Create(const char *debugName)
{
	CWaterExplosionParticle *emitter = new (std::nothrow) CWaterExplosionParticle(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CWaterExplosionParticle>(emitter);
}

float CWaterExplosionParticle::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	const float x = 1.0f - particle->m_flLifetime / particle->m_flDieTime;
	return x < 0.75f ? x * x : x;
}

float CWaterExplosionParticle::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	return StepRollWithFloor(particle, frameTime, 0.25f);
}

// The minimum speed of 8, against 32 for the fire particles, lets bubbles slow almost to a drift.
void CWaterExplosionParticle::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	DecayVelocity(particle->m_vecVelocity, frameTime, 8.0f, s_WaterExplosionDecay);
}

// The order matters: the origin is needed to probe for solids, and the direction found there
// steers the fireball and the debris. A scale of 0 drops only the fireball step; sound, debris and
// extras still run. Any other scale gives the same fireball, as the value isn't passed on.
void C_BaseExplosionEffect::Create(const Vector &position, float force, float scale, int flags)
{
	m_vecOrigin = position;
	m_fFlags = flags;
	FindBlastDirection(m_vecOrigin, force, m_vecDirection, m_flConfinement);
	PlayExplosionSound();
	if (scale != 0.0f)
		CreateFireball();
	CreateDebris();
	CreateExtras();
}

// Traces along the axis and overwrites it with a push away from whatever was hit, stronger the
// closer the hit. A solid a quarter of the way along gives a reach of 0.75 and turns (1,0,0) into
// (-0.75,0,0); with no hit both the reach and the axis become zero.
float C_BaseExplosionEffect::ProbeAxis(const Vector &origin, Vector &axis, float length)
{
	CTraceResult trace;
	UTIL_TraceLineIgnore(origin, origin + axis * length, CONTENTS_SOLID, nullptr, 0, &trace);
	const float reach = 1.0f - trace.m_flFraction;
	axis = axis * -reach;
	return reach;
}

// Here force is the length of the probes in world units. Confinement starts at 1 and gains up to 1
// per axis. With only a floor a tenth of the way down, the sum is (0,0,0.9), which normalizes to
// straight up, and confinement is 1.9.
void C_BaseExplosionEffect::FindBlastDirection(const Vector &origin, float force, Vector &direction,
	float &confinement)
{
	direction.Init(0.0f, 0.0f, 0.0f);
	confinement = 1.0f;
	const Vector axes[6] = {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0), Vector(0, 0, 1),
		Vector(0, 0, -1)};
	for (const Vector &start : axes)
	{
		// A copy is taken because ProbeAxis overwrites its argument.
		Vector axis = start;
		confinement += ProbeAxis(origin, axis, force);
		direction += axis;
	}
	// Reached when no probe hit anything, and also when opposite pushes cancel out, as with an
	// origin inside a solid. A zero vector has no direction to normalize, so the blast goes
	// straight up and the confinement summed so far is replaced by 2.
	if (direction == Vector(0.0f, 0.0f, 0.0f))
	{
		direction.Init(0.0f, 0.0f, 1.0f);
		confinement = 2.0f;
	}
	VectorNormalize(direction);
}

void C_BaseExplosionEffect::PlayExplosionSound()
{
	if (m_fFlags & TE_EXPLFLAG_NOSOUND)
		return;
	EmitExplosionSound("BaseExplosionEffect.Sound", m_vecOrigin);
}

void C_BaseExplosionEffect::CreateFireball()
{
	if (m_fFlags & TE_EXPLFLAG_NOFIREBALL)
		return;
	EffectRefPtr<CExplosionParticle> fire = CExplosionParticle::Create("exp_smoke");
	if (!fire)
		return;
	fire->SetSortPosition(m_vecOrigin);
	fire->SetFadeDistances(64.0f, 128.0f);
	const Vector box(128.0f, 128.0f, 128.0f);
	fire->GetBinding().SetBounds(m_vecOrigin - box, m_vecOrigin + box, true);
	m_Material_Smoke = fire->FindMaterial("particle/particle_noisesphere");

	// The light is read 32 units out along the blast, away from the surface that pushed it.
	// Without an engine interface the smoke is lit as if by white light.
	const Vector light = engine ? engine->GetLightForPoint(m_vecOrigin + m_vecDirection * 32.0f, true)
								: Vector(1.0f, 1.0f, 1.0f);
	const float luminosity =
		light == Vector(0.0f, 0.0f, 0.0f) ? 0.0f : 0.3f * light.x + 0.59f * light.y + 0.11f * light.z;
	const float brightness = luminosity * 255.0f;
	// The light counts twice, as brightness and as tint, so smoke in dim places gets much darker.
	// For a light of 0.5 on all channels, brightness is 127.5, s is 63 to 127 and each byte lands
	// at about 31 to 63.
	auto smokeColour = [&](SimpleEmitterParticle *particle) {
		const float s = static_cast<float>(
			ParticleRandomInt(static_cast<int>(brightness * 0.5f), static_cast<int>(brightness)));
		particle->m_uchColor[0] = ParticleByte(light.x * s);
		particle->m_uchColor[1] = ParticleByte(light.y * s);
		particle->m_uchColor[2] = ParticleByte(light.z * s);
	};

	// This flag removes only the three smoke groups; the embers and the fire cloud below are still
	// made.
	if (!(m_fFlags & TE_EXPLFLAG_NOFIREBALLSMOKE))
	{
		// A few big puffs that stay at the origin's core longest, 2 to 3 seconds, while doubling
		// in size.
		for (int i = 0; i < 4; ++i)
		{
			SimpleEmitterParticle *particle = AddClearedParticle(fire.Get(), m_Material_Smoke, m_vecOrigin);
			if (!particle)
				continue;
			particle->m_flDieTime = ParticleRandomFloat(2.0f, 3.0f);
			particle->m_vecVelocity = SmokeVelocity(m_vecDirection, 1.0f, 750.0f);
			smokeColour(particle);
			particle->m_uchStartSize = 72;
			particle->m_uchEndSize = 144;
			particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
			particle->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
		}
		// Smaller puffs that can be thrown faster but live at most a second.
		for (int i = 0; i < 8; ++i)
		{
			SimpleEmitterParticle *particle = AddClearedParticle(
				fire.Get(), m_Material_Smoke, m_vecOrigin + RandomVectorInRange(-16.0f, 16.0f));
			if (!particle)
				continue;
			particle->m_flDieTime = ParticleRandomFloat(0.5f, 1.0f);
			particle->m_vecVelocity = SmokeVelocity(m_vecDirection, 1.0f, 2000.0f);
			smokeColour(particle);
			const int size = ParticleRandomInt(32, 64);
			particle->m_uchStartSize = ParticleByte(size);
			particle->m_uchEndSize = ParticleByte(size * 2);
			particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
			particle->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
		}
		float angle = 0.0f;
		// 32 steps of π/16 make exactly one full turn, so changing the count of the loop below
		// means changing this step too.
		const float step = static_cast<float>(M_PI) / 16.0f;
		for (int i = 0; i < 32; ++i)
		{
			angle += step;
			// The ring lies flat in the world's XY plane whatever the blast direction is, so it
			// spreads level even when the blast comes off a wall.
			const Vector ring(cosf(angle), sinf(angle), 0.0f);
			const Vector position =
				m_vecOrigin + RandomVectorInRange(-4.0f, 4.0f) + ring * ParticleRandomFloat(8.0f, 16.0f);
			SimpleEmitterParticle *particle = AddClearedParticle(fire.Get(), m_Material_Smoke, position);
			if (!particle)
				continue;
			particle->m_flDieTime = ParticleRandomFloat(0.5f, 1.5f);
			particle->m_vecVelocity =
				ring * (ParticleRandomFloat(500.0f, 2000.0f) * kFireballForce * kFireballSpread);
			smokeColour(particle);
			const int size = ParticleRandomInt(16, 32);
			particle->m_uchStartSize = ParticleByte(size);
			particle->m_uchEndSize = ParticleByte(size * 4);
			particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
			particle->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
		}
	}

	m_Material_Embers[0] = fire->FindMaterial("effects/fire_embers1");
	m_Material_Embers[1] = fire->FindMaterial("effects/fire_embers2");
	for (int i = 0; i < 16; ++i)
	{
		const ParticleMaterialHandle material = m_Material_Embers[ParticleRandomInt(0, 1)];
		SimpleEmitterParticle *particle =
			AddClearedParticle(fire.Get(), material, m_vecOrigin + RandomVectorInRange(-32.0f, 32.0f));
		if (!particle)
			continue;
		particle->m_flDieTime = ParticleRandomFloat(2.0f, 3.0f);
		// A spread of 1.4 per axis outweighs the unit blast direction, so embers scatter far wider
		// than the fire cloud.
		Vector v = RandomVectorInRange(-2.0f * kFireballSpread, 2.0f * kFireballSpread) + m_vecDirection;
		VectorNormalize(v);
		const float r = ParticleRandomFloat(1.0f, 400.0f);
		const float dev = ScaleByAlignment(v, m_vecDirection, kFireballSpread);
		particle->m_vecVelocity = v * (r * 8.0f * dev * dev);
		const unsigned char grey = ParticleByte(ParticleRandomInt(192, 255));
		particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = grey;
		// With dev at most 0.7 the size is 4 to 11. Start and end size are equal, so embers fade
		// without growing.
		const int size = std::clamp(static_cast<int>(ParticleRandomInt(8, 16) * dev), 4, 32);
		particle->m_uchStartSize = particle->m_uchEndSize = ParticleByte(size);
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
	}

	m_Material_FireCloud = fire->FindMaterial("effects/fire_cloud2");
	AddFireCloud(fire.Get(), m_Material_FireCloud, m_vecOrigin, m_vecDirection);
}

// Throws short-lived fire streaks and then cement flecks. If the streak emitter can't be created,
// the flecks are dropped as well.
void C_BaseExplosionEffect::CreateDebris()
{
	if (m_fFlags & TE_EXPLFLAG_NOPARTICLES)
		return;
	EffectRefPtr<CTrailParticles> streaks = CTrailParticles::Create("CreateDebris 1");
	if (!streaks)
		return;
	streaks->SetSortPosition(m_vecOrigin);
	const ParticleMaterialHandle cloud = streaks->FindMaterial("effects/fire_cloud2");
	streaks->SetGravity(200.0f);
	streaks->SetFlags(TRAIL_DAMPEN);
	streaks->SetVelocityDampen(8.0f);
	const Vector box(128.0f, 128.0f, 128.0f);
	streaks->GetBinding().SetBounds(m_vecOrigin - box, m_vecOrigin + box, true);
	const int streakCount = ParticleRandomInt(8, 16);
	for (int i = 0; i < streakCount; ++i)
	{
		auto *streak = static_cast<TrailEmitterParticle *>(
			streaks->AddParticleAt(sizeof(TrailEmitterParticle), cloud, m_vecOrigin));
		// A failed add ends this loop, unlike in the fireball, where the remaining particles are
		// still tried.
		if (!streak)
			break;
		streak->m_flLifetime = 0.0f;
		streak->m_flDieTime = ParticleRandomFloat(0.1f, 0.15f);
		Vector direction = RandomVectorInRange(-1.0f, 1.0f) + m_vecDirection;
		VectorNormalize(direction);
		streak->m_flLength = ParticleRandomFloat(2.0f, 16.0f);
		streak->m_flWidth = ParticleRandomFloat(0.05f, 0.1f);
		streak->m_vecVelocity = direction * ParticleRandomFloat(1500.0f, 2500.0f);
		streak->m_color[0] = streak->m_color[1] = streak->m_color[2] = streak->m_color[3] = 255;
	}

	EffectRefPtr<CFleckParticles> flecks = CFleckParticles::Create("CreateDebris 2", m_vecOrigin);
	if (!flecks)
		return;
	flecks->SetupCollision(m_vecOrigin, &m_vecDirection, 0.9f, 512.0f, 1024.0f, 800.0f, 0.5f);
	flecks->GetBinding().SetBounds(m_vecOrigin - box, m_vecOrigin + box, true);
	const ParticleMaterialHandle cement[2] = {
		flecks->FindMaterial("effects/fleck_cement1"), flecks->FindMaterial("effects/fleck_cement2")};
	const int fleckCount = ParticleRandomInt(16, 32);
	for (int i = 0; i < fleckCount; ++i)
	{
		Vector offset;
		offset.x = ParticleRandomFloat(-8.0f, 8.0f);
		offset.y = ParticleRandomFloat(-8.0f, 8.0f);
		offset.z = ParticleRandomFloat(-8.0f, 8.0f);
		// Starting 16 units along the blast keeps the flecks off the surface: for a blast straight
		// up, the random offset leaves them 8 to 24 units above the origin.
		const Vector position = m_vecOrigin + m_vecDirection * 16.0f + offset;
		const ParticleMaterialHandle material = cement[ParticleRandomInt(0, 1)];
		auto *fleck =
			static_cast<FleckParticle *>(flecks->AddParticleAt(sizeof(FleckParticle), material, position));
		if (!fleck)
			break;
		fleck->m_flLifetime = 0.0f;
		fleck->m_flDieTime = 3.0f;
		Vector direction = m_vecDirection;
		direction.x += ParticleRandomFloat(-1.0f, 1.0f);
		direction.y += ParticleRandomFloat(-1.0f, 1.0f);
		direction.z += ParticleRandomFloat(-1.0f, 1.0f);
		const int size = ParticleRandomInt(1, 3);
		fleck->m_uchSize = ParticleByte(size);
		VectorNormalize(direction);
		// Small flecks fly faster: size 1 triples the drawn speed to 192 to 768, size 3 leaves it
		// at 64 to 256. The alignment below then multiplies by at most 0.8² × 8 = 5.12.
		const float speed = ParticleRandomFloat(64.0f, 256.0f) * (4 - size);
		const float dev = ScaleByAlignment(direction, m_vecDirection, 0.8f);
		fleck->m_vecVelocity = direction * (dev * dev * 8.0f * speed);
		fleck->m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
		fleck->m_flRollDelta = ParticleRandomFloat(0.0f, 360.0f);
		// Gives a dark grey of about 32 to 96; the cap at 1 isn't reached with these ranges.
		const unsigned char grey = ParticleByte(std::min(ParticleRandomFloat(0.5f, 1.5f) * 0.25f, 1.0f) * 255.0f);
		fleck->m_uchColor[0] = fleck->m_uchColor[1] = fleck->m_uchColor[2] = grey;
	}
}

// Does nothing when dynamic lights are flagged off or the effects interface is absent. The light
// lives for a tenth of a second, counted from time 0 if there are no globals.
void C_BaseExplosionEffect::CreateFlashLight()
{
	if ((m_fFlags & TE_EXPLFLAG_NODLIGHTS) || !effects)
		return;
	DynamicLight *light = effects->AllocateDynamicLight(0);
	if (!light)
		return;
	light->m_vecOrigin = m_vecOrigin;
	light->m_flRadius = 255.0f;
	light->m_Red = 255;
	light->m_Green = 220;
	light->m_Blue = 128;
	light->m_flDie = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + 0.1f;
	light->m_flDecay = 200.0f;
}

// Fills in the surface, depth and lighting before calling the base Create, because the steps run
// from there read them. Calling the base first would use the values of the previous explosion.
void C_WaterExplosionEffect::Create(const Vector &position, float force, float scale, int flags)
{
	m_vecOrigin = position;
	CTraceResult trace;
	UTIL_TraceLineIgnore(m_vecOrigin, m_vecOrigin + Vector(0.0f, 0.0f, 512.0f), MASK_WATER, nullptr, 0, &trace);
	if (trace.m_bStartSolid)
	{
		// Under water: the surface is where the trace left the water.
		const float left = trace.m_flFractionLeftSolid;
		// A fraction of 0.25 puts the surface 128 units up and makes the depth 128. Zero means the
		// trace never left the water within 512 units: the origin then stands in for the surface
		// and the depth is taken as the full 512.
		if (left != 0.0f)
		{
			m_vecWaterSurface = m_vecOrigin + Vector(0.0f, 0.0f, 512.0f * left);
			m_flDepth = 512.0f * left;
		}
		else
		{
			m_vecWaterSurface = m_vecOrigin;
			m_flDepth = 512.0f;
		}
	}
	else
	{
		// The origin is out of the water, so the surface is searched for below it. If none lies
		// within 512 units the origin is used, and the depth of 0 rules out bubbles and the deep
		// sound.
		UTIL_TraceLineIgnore(
			m_vecOrigin, m_vecOrigin - Vector(0.0f, 0.0f, 512.0f), MASK_WATER, nullptr, 0, &trace);
		m_vecWaterSurface = trace.m_flFraction < 1.0f ? trace.m_vecEnd : m_vecOrigin;
		m_flDepth = 0.0f;
	}
	SampleSplashLighting(m_vecOrigin + Vector(0.0f, 0.0f, 32.0f), &m_vecColor, &m_flLuminosity);
	C_BaseExplosionEffect::Create(position, force, scale, flags);
}

void C_WaterExplosionEffect::PlayExplosionSound()
{
	if (m_fFlags & TE_EXPLFLAG_NOSOUND)
		return;
	EmitExplosionSound("Physics.WaterSplash", m_vecWaterSurface);
	// The splash is heard at the surface, this one at the blast itself. A depth of exactly 128
	// still counts as shallow, as it does for the bubbles.
	EmitExplosionSound(m_flDepth > 128.0f ? "WaterExplosionEffect.Sound" : "BaseExplosionEffect.Sound", m_vecOrigin);
}

void C_WaterExplosionEffect::CreateFireball()
{
	if (m_fFlags & TE_EXPLFLAG_NOFIREBALL)
		return;
	Vector colour;
	float luminosity;
	// Samples just above the surface instead of using the stored colour, which was taken 32 units
	// above the blast and may be far below the surface.
	SampleSplashLighting(m_vecWaterSurface + Vector(0.0f, 0.0f, 8.0f), &colour, &luminosity);
	const float life = ParticleRandomFloat(0.8f, 1.0f);

	// The ring spreading on the surface.
	const float yawRate = ParticleRandomFloat(-4.0f, 4.0f);
	const float yaw = static_cast<float>(ParticleRandomInt(0, 360));
	// The quad is lifted 2 units so that it doesn't lie in the plane of the water. It widens from
	// 64 to 256 while its alpha runs from the local luminosity down to 0.
	FX_QueueQuad(m_vecWaterSurface + Vector(0.0f, 0.0f, 2.0f), Vector(0.0f, 0.0f, 1.0f), 64.0f, 256.0f, 0.85f,
		luminosity, 0.0f, 0.25f, yaw, yawRate, colour, 2.0f, "effects/splashwake1",
		FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);

	// Two columns thrown up from the surface: a fast thin one and a slow
	// wide one.
	const struct
	{
		float lowHeight, highHeight, lowSpeed, highSpeed, startScale;
	} columns[2] = {{50.0f, 75.0f, 650.0f, 750.0f, 25.0f}, {32.0f, 64.0f, 64.0f, 128.0f, 50.0f}};
	for (const auto &column : columns)
	{
		CFXLineParams line;
		line.m_vecStart = m_vecWaterSurface;
		line.m_vecEnd = m_vecWaterSurface + Vector(0.0f, 0.0f, ParticleRandomFloat(column.lowHeight, column.highHeight));
		// The foot stays put and only the top moves, so each line stretches upwards during its
		// life of 0.4 to 0.5 seconds.
		line.m_vecStartVelocity.Init(0.0f, 0.0f, 0.0f);
		line.m_vecEndVelocity.Init(0.0f, 0.0f, ParticleRandomFloat(column.lowSpeed, column.highSpeed));
		line.m_flStartAlpha = luminosity;
		line.m_flEndAlpha = 0.0f;
		line.m_flStartScale = column.startScale;
		line.m_flEndScale = 100.0f;
		line.m_flLifeTime = life * 0.5f;
		line.m_flElapsedTime = 0.0f;
		line.m_pMaterial = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial("effects/splash3", nullptr, false, nullptr)
											 : nullptr;
		// The queued line keeps using the material after this function returns, so it gets its own
		// reference.
		if (line.m_pMaterial)
			line.m_pMaterial->IncrementReferenceCount();
		FX_QueueLine(line);
	}
}

// Makes bubbles in place of the base type's streaks and flecks, and only when the blast is deeper
// than 128 units.
void C_WaterExplosionEffect::CreateDebris()
{
	if ((m_fFlags & TE_EXPLFLAG_NOPARTICLES) || m_flDepth <= 128.0f)
		return;
	EffectRefPtr<CWaterExplosionParticle> bubbles = CWaterExplosionParticle::Create("waterexp_bubbles");
	if (!bubbles)
		return;
	bubbles->SetSortPosition(m_vecOrigin);
	bubbles->SetFadeDistances(64.0f, 128.0f);
	const ParticleMaterialHandle materials[2] = {
		bubbles->FindMaterial("effects/splash1"), bubbles->FindMaterial("effects/splash2")};
	for (int i = 0; i < 16; ++i)
	{
		const Vector position = m_vecOrigin + RandomVectorInRange(-32.0f, 32.0f);
		SimpleEmitterParticle *bubble =
			AddClearedParticle(bubbles.Get(), materials[ParticleRandomInt(0, 1)], position);
		if (!bubble)
			continue;
		bubble->m_flDieTime = ParticleRandomFloat(2.0f, 3.0f);
		Vector v = RandomVectorInRange(-kFireballSpread, kFireballSpread) +
			m_vecDirection * ParticleRandomFloat(1.0f, 6.0f);
		VectorNormalize(v);
		float speed = kFireballForce * 1500.0f;
		// 3000 × 0.7 leaves at most 2100, and the decay in StepVelocity cuts that to about a sixth
		// within a tenth of a second, so the bubbles burst out and then hang.
		ScaleByAlignment(v, m_vecDirection, kFireballSpread, &speed);
		bubble->m_vecVelocity = v * speed;
		ScaledColourBytes(1.0f, m_vecColor, bubble->m_uchColor);
		const int size = ParticleRandomInt(32, 64);
		bubble->m_uchStartSize = ParticleByte(size);
		bubble->m_uchEndSize = ParticleByte(size * 2);
		bubble->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		bubble->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
	}
}

// Throws streaks and droplets from the surface. It tests no flags, so this splash appears even
// when particles or the fireball are turned off.
void C_WaterExplosionEffect::CreateExtras()
{
	EffectRefPtr<CTrailParticles> streaks = CTrailParticles::Create("splash");
	if (!streaks)
		return;
	streaks->SetSortPosition(m_vecWaterSurface);
	streaks->SetGravity(800.0f);
	streaks->SetFlags(TRAIL_DAMPEN);
	streaks->SetVelocityDampen(2.0f);
	const ParticleMaterialHandle splash = streaks->FindMaterial("effects/splash2");
	const float ramp = ParticleRandomFloat(1.5f, 2.0f);
	unsigned char colour[4];
	// Colour and alpha are worked out once, so all streaks of one splash match.
	ScaledColourBytes(ramp, m_vecColor, colour);
	colour[3] = ParticleByte(m_flLuminosity * 255.0f);
	auto addStreak = [&](float spread, float lowSpeed, float highSpeed, float lowLength, float highLength) {
		const Vector position = m_vecWaterSurface +
			Vector(2.0f * ParticleRandomFloat(-16.0f, 16.0f), 2.0f * ParticleRandomFloat(-16.0f, 16.0f), 0.0f);
		auto *streak = static_cast<TrailEmitterParticle *>(
			streaks->AddParticleAt(sizeof(TrailEmitterParticle), splash, position));
		if (!streak)
			return false;
		streak->m_flLifetime = 0.0f;
		streak->m_flDieTime = ParticleRandomFloat(0.5f, 1.0f);
		// The direction is left unnormalized, so its length also varies the speed. A spread of 1
		// gives a z of 0 to 2, a wide fan that never points down; 0.2 gives 0.8 to 1.2, a nearly
		// vertical jet.
		Vector direction = RandomVectorInRange(-spread, spread);
		direction.z += 1.0f;
		streak->m_vecVelocity = direction * ParticleRandomFloat(lowSpeed, highSpeed);
		streak->m_vecVelocity.z += 2.0f * ParticleRandomFloat(32.0f, 128.0f);
		// The cap of 4 matters: the wide streaks would reach 6, and the narrow ones, drawn from 2
		// to 3 and doubled, all end at exactly 4.
		streak->m_flLength = std::clamp(2.0f * ParticleRandomFloat(lowLength, highLength), 0.1f, 4.0f);
		streak->m_flWidth = ParticleRandomFloat(0.025f, 0.1f);
		for (int c = 0; c < 4; ++c)
			streak->m_color[c] = colour[c];
		return true;
	};
	// The work is done in the loop condition, so a failed add stops the loop.
	for (int i = 0; i < 32 && addStreak(1.0f, 200.0f, 400.0f, 1.0f, 3.0f); ++i)
	{
	}
	for (int i = 0; i < 4 && addStreak(0.2f, 300.0f, 600.0f, 2.0f, 3.0f); ++i)
	{
	}

	EffectRefPtr<CSplashParticle> droplets = CSplashParticle::Create("splish");
	if (!droplets)
		return;
	droplets->SetSortPosition(m_vecWaterSurface);
	droplets->SetClipHeight(m_vecWaterSurface.z);
	const Vector box(64.0f, 64.0f, 64.0f);
	droplets->GetBinding().SetBounds(m_vecWaterSurface - box, m_vecWaterSurface + box, true);
	const ParticleMaterialHandle drop = droplets->FindMaterial("effects/splash2");
	for (int i = 0; i < 16; ++i)
	{
		SimpleEmitterParticle *droplet = AddClearedParticle(droplets.Get(), drop, m_vecWaterSurface);
		if (!droplet)
			break;
		droplet->m_flDieTime = 2.0f;
		Vector direction = RandomVectorInRange(-0.2f, 0.2f);
		direction.z += ParticleRandomFloat(4.0f, 6.0f);
		VectorNormalize(direction);
		droplet->m_vecVelocity = direction * static_cast<float>(8 - i) * 100.0f;
		ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), m_vecColor, droplet->m_uchColor);
		// k runs from 1 for the first droplet to 0 for the eighth and stays 0 after it. The first
		// starts at size 24 with alpha 32 × luminosity, the eighth at size 48 with 255 ×
		// luminosity.
		const float k = std::clamp((7 - i) / 7.0f, 0.0f, 1.0f);
		const int startSize = static_cast<int>((1.0f - k * 0.5f) * 48.0f);
		droplet->m_uchStartSize = ParticleByte(startSize);
		droplet->m_uchEndSize = ParticleByte(std::min(2 * startSize, 255));
		droplet->m_uchStartAlpha = ParticleByte((255.0f - k * 223.0f) * m_flLuminosity);
		droplet->m_uchEndAlpha = 0;
		droplet->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		droplet->m_flRollDelta = ParticleRandomFloat(-4.0f, 4.0f);
	}
}

// Makes the fire cloud alone, without smoke or embers, and fades it over half the base type's
// distances.
void C_MegaBombExplosionEffect::CreateFireball()
{
	if (m_fFlags & TE_EXPLFLAG_NOFIREBALL)
		return;
	EffectRefPtr<CExplosionParticle> fire = CExplosionParticle::Create("exp_smoke");
	if (!fire)
		return;
	fire->SetSortPosition(m_vecOrigin);
	fire->SetFadeDistances(32.0f, 64.0f);
	m_Material_FireCloud = fire->FindMaterial("effects/fire_cloud2");
	AddFireCloud(fire.Get(), m_Material_FireCloud, m_vecOrigin, m_vecDirection);
}

namespace
{
void ExplosionCallback(const CEffectParams &data)
{
	GetBaseExplosionEffect().Create(data.m_vOrigin, data.m_flMagnitude, data.m_flScale, data.m_fFlags);
}

void WaterSurfaceExplosionCallback(const CEffectParams &data)
{
	GetWaterExplosionEffect().Create(data.m_vOrigin, data.m_flMagnitude, data.m_flScale, data.m_fFlags);
}

void HelicopterMegaBombCallback(const CEffectParams &data)
{
	C_MegaBombExplosionEffect megaBomb;
	// A force of 1 makes the probes one unit long, so unless a solid touches the origin the blast
	// points straight up. The effect's own magnitude, scale and flags are ignored.
	megaBomb.Create(data.m_vOrigin, 1.0f, 1.0f, 0);
}

ClientEffectRegistration s_ExplosionEffect("Explosion", ExplosionCallback);
ClientEffectRegistration s_WaterSurfaceExplosionEffect("WaterSurfaceExplosion", WaterSurfaceExplosionCallback);
ClientEffectRegistration s_HelicopterMegaBombEffect("HelicopterMegaBomb", HelicopterMegaBombCallback);
} // namespace
