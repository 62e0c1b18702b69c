/*
 * Makes water and slime splashes, surface ripples and scrape effects, and logs the calls to them.
 * Callbacks registered under effect names turn effect parameters into calls to the FX functions. A
 * splash samples the light near its origin for a tint and a luminosity, then uses both for a crown
 * of streaks and a set of droplets; water adds a ripple, and both kinds end with a sound. Droplets
 * live in a CSplashParticle, which moves them itself and fades them out as they sink below the
 * clip height. The call log and the velocity decay cache are shared by the whole file without
 * locking.
 */
#include "client/effects/splasheffects.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/fxlines.h"
#include "client/effects/trailparticles.h"
#include "client/physics/clientphysics.h"
#include "engine/contents.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

namespace
{
constexpr size_t kMaxRecorded = 256;

const char *const kSplashMaterials[] = {
	"effects/splash1", "effects/splash2", "effects/splash4", "effects/splashwake1", "effects/slime1", nullptr};
CClientEffectMaterials s_PrecacheEffectSplash(kSplashMaterials);

// The velocity factor of the last frame time seen, shared by every splash
// emitter.
float s_flSplashDecayFrameTime = 0.0f;
float s_flSplashDecay = 0.0f;

// A function-local static is built at its first use, so the log can be used whatever order static
// objects start in.
std::vector<RecordedSplashEffect> &Recorded()
{
	static std::vector<RecordedSplashEffect> s_Recorded;
	return s_Recorded;
}

void Record(const RecordedSplashEffect &call)
{
	std::vector<RecordedSplashEffect> &recorded = Recorded();
	// At 256 entries the oldest goes first, which leaves the latest 256 calls in call order.
	if (recorded.size() >= kMaxRecorded)
		recorded.erase(recorded.begin());
	recorded.push_back(call);
}

// Read on each call, so a change takes effect at the next splash. A value of 0 silences both
// gunshot splashes completely, log entry and sound included, but FX_WaterRipple does not ask.
bool SplashesShown()
{
	return cl_show_splashes.GetInt() != 0;
}

// The droplets both splashes throw: numbered 0..7 from the fastest,
// smallest and faintest, colour min(ramp × base, 1).
void AddDroplets(CSplashParticle *droplets, ParticleMaterialHandle material, const Vector &origin,
	const Vector &normal, float s, const Vector &base, float luminosity)
{
	for (int i = 0; i < 8; ++i)
	{
		SimpleEmitterParticle *droplet = AddClearedParticle(droplets, material, origin);
		if (!droplet)
			return;
		droplet->m_flDieTime = 2.0f;
		// The sideways part is at most 0.2 against at least 4 along the normal, so droplets leave
		// nearly straight along a unit normal.
		Vector direction = RandomVectorInRange(-0.2f, 0.2f) + normal * ParticleRandomFloat(4.0f, 6.0f);
		VectorNormalize(direction);
		droplet->m_vecVelocity = direction * (static_cast<float>(8 - i) * s * 50.0f);
		ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), base, droplet->m_uchColor);
		// k falls from 1 for the first droplet to 0 for the last. With s and luminosity at 1,
		// droplet 0 flies at 400 units a second, grows from size 12 to 24 and starts at alpha 32;
		// droplet 7 flies at 50, grows from 24 to 48 and starts at 255.
		const float k = std::clamp((7 - i) / 7.0f, 0.0f, 1.0f);
		const float startSize = (1.0f - k * 0.5f) * s * 24.0f;
		droplet->m_uchStartSize = ParticleByte(startSize);
		droplet->m_uchEndSize = ParticleByte(std::min(2.0f * startSize, 255.0f));
		droplet->m_uchStartAlpha = ParticleByte((255.0f - k * 223.0f) * luminosity);
		droplet->m_uchEndAlpha = 0;
		droplet->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		droplet->m_flRollDelta = ParticleRandomFloat(-4.0f, 4.0f);
	}
}

// The crown of streaks of a splash: how many, how far from the origin they
// start (× s), their spread, their length range and the factor on their
// length and width.
struct SplashStreaks
{
	int m_nCount;
	float m_flReach;
	float m_flSpread;
	float m_flMinLength, m_flMaxLength;
	float m_flSizeFactor;
};

void AddSplashStreaks(CTrailParticles *streaks, ParticleMaterialHandle material, const Vector &origin,
	const Vector &normal, float s, const SplashStreaks &recipe, const Vector &colour, float luminosity)
{
	const float reach = recipe.m_flReach;
	for (int i = 0; i < recipe.m_nCount; ++i)
	{
		// The offset is horizontal only, so the streaks start from a flat square at the origin's
		// height. A reach of 8 with s of 2 puts them up to 16 units out on each axis.
		const Vector position =
			origin + Vector(ParticleRandomFloat(-reach, reach) * s, ParticleRandomFloat(-reach, reach) * s, 0.0f);
		auto *streak = static_cast<TrailEmitterParticle *>(
			streaks->AddParticleAt(sizeof(TrailEmitterParticle), material, position));
		if (!streak)
			return;
		streak->m_flLifetime = 0.0f;
		streak->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		// Not normalised, so the spread varies speed as well as angle: 0.8 around an upward unit
		// normal gives a z between 0.2 and 1.8.
		const Vector direction = RandomVectorInRange(-recipe.m_flSpread, recipe.m_flSpread) + normal;
		streak->m_vecVelocity = direction * ParticleRandomFloat(150.0f * s, 300.0f * s);
		// An extra push along world z, whatever the normal is, lifts even the streaks that drew a
		// slow or flat direction.
		streak->m_vecVelocity.z += ParticleRandomFloat(32.0f, 64.0f) * s;
		// Water passes a factor of 1 and slime passes s, so slime streaks shrink with a small
		// splash while water streaks keep their size.
		streak->m_flLength = ParticleRandomFloat(recipe.m_flMinLength, recipe.m_flMaxLength) * recipe.m_flSizeFactor;
		streak->m_flWidth = ParticleRandomFloat(0.025f, 0.05f) * recipe.m_flSizeFactor;
		ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), colour, streak->m_color);
		// The fourth byte is the alpha. It follows the luminosity, so splashes in darker places
		// are fainter.
		streak->m_color[3] = ParticleByte(luminosity * 255.0f);
	}
}

void PlaySplashSound(const Vector &origin)
{
	EmitSoundParams params;
	params.m_nChannel = CHAN_BODY;
	params.m_pSoundName = "Physics.WaterSplash";
	params.m_flVolume = 1.0f;
	params.m_SoundLevel = 75;
	params.m_nFlags = 0;
	params.m_nPitch = 100;
	// This is a pointer to the caller's vector, not a copy, so the vector has to stay alive
	// through EmitSound.
	params.m_pOrigin = &origin;
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, params);
}
} // namespace

EffectRefPtr<CSplashParticle> CSplashParticle::Create(const char *debugName)
{
	CSplashParticle *emitter = new (std::nothrow) CSplashParticle(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CSplashParticle>(emitter);
}

// A separate flag turns clipping on because any height, zero included, is a valid surface. Until
// this is called, droplets use the base class's alpha and are not removed for sinking.
void CSplashParticle::SetClipHeight(float height)
{
	m_flClipHeight = height;
	m_bUseClipHeight = true;
}

void CSplashParticle::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	// All particles of a step pass the same frame time, so an exact comparison is enough to run
	// powf once per step instead of once per particle.
	if (frameTime != s_flSplashDecayFrameTime)
	{
		s_flSplashDecayFrameTime = frameTime;
		// As a power of the frame time, the decay does not depend on frame rate: two half steps
		// multiply to the same factor as one whole step. A step of 0.03 s keeps about 91% of the
		// velocity, and 3 s keeps 0.01%.
		s_flSplashDecay = powf(0.0001f, frameTime / 3.0f);
	}
	particle->m_vecVelocity = particle->m_vecVelocity * (s_flSplashDecay);
	// Gravity is added after the decay, so this step's share of it is not damped until the next
	// step.
	particle->m_vecVelocity.z -= 800.0f * frameTime;
}

float CSplashParticle::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	particle->m_flRoll += particle->m_flRollDelta * frameTime;
	particle->m_flRollDelta *= 1.0f - 4.0f * frameTime;
	// The spin slows but does not stop: its rate is held at 0.5 or more in its own direction. A
	// rate of exactly 0 becomes -0.5.
	if (fabsf(particle->m_flRollDelta) < 0.5f)
		particle->m_flRollDelta = particle->m_flRollDelta > 0.0f ? 0.5f : -0.5f;
	return particle->m_flRoll;
}

// With a clip height set, alpha depends on depth instead of age, and the end alpha is ignored. For
// size 20 and clip height 100, a droplet centred at 100 or above has its full starting alpha, at
// 95 half of it, and at 90 none.
float CSplashParticle::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	if (!m_bUseClipHeight)
		return CSimpleEmitter::ParticleAlpha(particle);
	const float halfSize = ParticleSize(particle) * 0.5f;
	// A droplet of size 0 counts as fully sunk, which also avoids dividing by zero.
	const float sunk = halfSize > 0.0f ? (m_flClipHeight - particle->m_Pos.z) / halfSize : 1.0f;
	return particle->m_uchStartAlpha / 255.0f * (1.0f - std::clamp(sunk, 0.0f, 1.0f));
}

void CSplashParticle::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); p;
		 p = static_cast<SimpleEmitterParticle *>(cursor->GetNext()))
	{
		// Taken before either free below, since p must not be read afterwards.
		cursor->m_pNextParticle = p->m_pNext;
		StepVelocity(p, t);
		p->m_Pos += p->m_vecVelocity * t;
		// Compares a whole size where the fade uses half, so a droplet is already invisible when
		// it is removed: for size 20 and clip height 100 it vanishes at 90 and is freed below 80.
		if (m_bUseClipHeight && p->m_Pos.z + ParticleSize(p) < m_flClipHeight)
		{
			cursor->FreeParticle(p);
			continue;
		}
		p->m_flLifetime += t;
		StepRoll(p, t);
		if (p->m_flLifetime >= p->m_flDieTime)
			cursor->FreeParticle(p);
	}
}

// Splits a colour into brightness and a hue whose largest channel is 1; either output may be null.
// (0.5, 0.25, 0) gives a luminosity of 0.2975 and a tint of (1, 0.5, 0).
void ColorTintAndLuminosity(const Vector &colour, Vector *tint, float *luminosity)
{
	if (luminosity)
		*luminosity = 0.3f * colour.x + 0.59f * colour.y + 0.11f * colour.z;
	if (tint)
	{
		const float largest = std::max({colour.x, colour.y, colour.z});
		// Black, or a colour with no positive channel, has nothing to divide by and gives a black
		// tint.
		if (colour == Vector(0.0f, 0.0f, 0.0f) || !(largest > 0.0f))
			tint->Init(0.0f, 0.0f, 0.0f);
		else
			*tint = colour / largest;
	}
}

void SampleSplashLighting(const Vector &point, Vector *colour, float *luminosity)
{
	// Without an engine the light is taken as white.
	const Vector light = engine ? engine->GetLightForPoint(point, true) : Vector(1.0f, 1.0f, 1.0f);
	Vector tint;
	float lum;
	ColorTintAndLuminosity(light, &tint, &lum);
	if (luminosity)
		*luminosity = std::max(std::min(lum * 4.0f, 1.0f), 0.25f);
	if (colour)
		*colour = tint * 0.25f + Vector(0.75f, 0.75f, 0.75f);
}

namespace
{
// The ring on the water (or slime) surface within 64 units below the point;
// nothing over dry ground.
void QueueRipple(const Vector &origin, float scale, const Vector &colour, float lifetime, float alpha)
{
	CTraceResult trace;
	// Starting 8 units above lets a point lying on the surface, or slightly under it, still find
	// it.
	UTIL_TraceLineIgnore(origin + Vector(0.0f, 0.0f, 8.0f), origin - Vector(0.0f, 0.0f, 64.0f), MASK_WATER,
		nullptr, 0, &trace);
	if (trace.m_flFraction >= 1.0f)
		return;
	const Vector &normal = trace.m_Plane.normal;
	const float yawRate = ParticleRandomFloat(-16.0f, 16.0f);
	const float yaw = ParticleRandomFloat(0.0f, 360.0f);
	// The quad sits half a unit off the surface so that the two do not share a plane. It grows
	// eightfold, from 32 to 256 for a scale of 2.
	FX_QueueQuad(trace.m_vecEnd + normal * 0.5f, normal, scale * 16.0f, scale * 128.0f, 0.7f, alpha, 0.0f, 0.25f, yaw,
		yawRate, colour, lifetime, "effects/splashwake1", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
}
} // namespace

void FX_WaterRipple(const Vector &origin, float scale, const Vector *colour, float lifetime, float alpha)
{
	CVProfScope scope("FX_WaterRipple", 0, "Particle/Effect Rendering");
	const Vector tint = colour ? *colour : Vector(0.8f, 0.8f, 0.75f);
	// Logged before the surface is looked for, so an entry does not prove that a ripple was drawn.
	Record({"FX_WaterRipple", origin, Vector(0, 0, 1), scale, tint, lifetime, alpha});
	QueueRipple(origin, scale, tint, lifetime, alpha);
}

void FX_GunshotSplash(const Vector &origin, const Vector &normal, float scale)
{
	CVProfScope scope("FX_GunshotSplash", 0, "Particle/Effect Rendering");
	if (!SplashesShown())
		return;
	Record({"FX_GunshotSplash", origin, normal, scale, Vector(0, 0, 0), 0.0f, 0.0f});
	Vector colour;
	float luminosity;
	SampleSplashLighting(origin + normal * scale, &colour, &luminosity);
	// Scale 8 gives an s of 1, and 32 or more gives the cap of 4. The light sample and the
	// droplets' render margin still use the uncapped scale.
	const float s = std::min(scale * 0.125f, 4.0f);

	EffectRefPtr<CTrailParticles> streaks = CTrailParticles::Create("splash");
	// Without a streak emitter the splash ends here, with no ripple or sound. A missing droplet
	// emitter, below, costs only the droplets.
	if (!streaks)
		return;
	streaks->SetSortPosition(origin);
	streaks->SetGravity(800.0f);
	streaks->SetFlags(TRAIL_DAMPEN);
	streaks->SetVelocityDampen(2.0f);
	const Vector box(32.0f, 32.0f, 32.0f);
	streaks->GetBinding().SetBounds(origin - box, origin + box, true);
	const ParticleMaterialHandle splash = ParticleMgr()->FindMaterial("effects/splash2");
	// Filled by position, so the values must keep the order of the SplashStreaks fields.
	const SplashStreaks crown = {16, 8.0f, 0.8f, 1.0f, 3.0f, 1.0f};
	AddSplashStreaks(streaks.Get(), splash, origin, normal, s, crown, colour, luminosity);

	EffectRefPtr<CSplashParticle> droplets = CSplashParticle::Create("splish");
	if (droplets)
	{
		droplets->SetSortPosition(origin);
		// The impact point's height stands for the surface, so droplets fade as they fall back
		// below it.
		droplets->SetClipHeight(origin.z);
		droplets->SetRenderMargin(scale * 2.0f);
		droplets->GetBinding().SetBounds(origin - box, origin + box, true);
		AddDroplets(droplets.Get(), splash, origin, normal, s, colour, luminosity);
	}
	{
		CVProfScope rippleScope("FX_WaterRipple", 0, "Particle/Effect Rendering");
		// Calls QueueRipple directly, so the splash leaves one log entry rather than a second one
		// for its ripple.
		QueueRipple(origin, s, colour, 1.5f, luminosity);
	}
	PlaySplashSound(origin);
}

// Follows the water splash with its own materials, more and longer streaks, and no ripple. Its s
// stops at 1, reached at scale 8, where water goes on to 4.
void FX_GunshotSlimeSplash(const Vector &origin, const Vector &normal, float scale)
{
	CVProfScope scope("FX_GunshotSlimeSplash", 0, "Particle/Effect Rendering");
	if (!SplashesShown())
		return;
	Record({"FX_GunshotSlimeSplash", origin, normal, scale, Vector(0, 0, 0), 0.0f, 0.0f});
	const float s = std::min(scale * 0.125f, 1.0f);
	CParticleMgr *manager = ParticleMgr();
	const ParticleMaterialHandle slime = manager->FindMaterial("effects/slime1");
	const ParticleMaterialHandle drop = manager->FindMaterial("effects/splash4");
	Vector colour;
	float luminosity;
	SampleSplashLighting(origin + normal * scale, &colour, &luminosity);

	EffectRefPtr<CTrailParticles> streaks = CTrailParticles::Create("splash");
	if (!streaks)
		return;
	streaks->SetSortPosition(origin);
	streaks->SetGravity(800.0f);
	streaks->SetFlags(TRAIL_DAMPEN);
	streaks->SetVelocityDampen(2.0f);
	const SplashStreaks slimeCrown = {24, 16.0f, 0.6f, 3.0f, 6.0f, s};
	AddSplashStreaks(streaks.Get(), slime, origin, normal, s, slimeCrown, colour, luminosity);

	EffectRefPtr<CSplashParticle> droplets = CSplashParticle::Create("splish");
	if (droplets)
	{
		droplets->SetSortPosition(origin);
		droplets->SetClipHeight(origin.z);
		droplets->SetRenderMargin(scale * 2.0f);
		const float r = ParticleRandomFloat(0.75f, 1.0f);
		// Blue is dropped and green cut to 0.8, which yellows the droplets; the streaks keep the
		// sampled colour.
		const Vector base(colour.x * r, colour.y * 0.8f * r, 0.0f);
		AddDroplets(droplets.Get(), drop, origin, normal, s, base, luminosity);
	}
	PlaySplashSound(origin);
}

void ScrapeImpactEffect(const Vector &point, const Vector &velocity, float energy, int surface, int hitSurface)
{
	// Logged before the interface checks, so the call is recorded even when nothing can be drawn.
	Record({"ScrapeImpactEffect", point, velocity, energy, Vector(0, 0, 0), 0.0f, 0.0f});
	if (!physprops || !g_pClientEffects)
		return;
	// Concrete and dirt raise dust at a scrape hard enough; metal or grate
	// dragged over concrete or metal throws sparks. Both fly back along the
	// scrape.
	constexpr float kConcreteDustEnergy = 7840.0f;
	constexpr float kDirtDustEnergy = 2250.0f;
	constexpr float kSparksEnergy = 25000.0f;
	Vector direction = velocity * -1.0f;
	VectorNormalize(direction);
	const int material = physprops->GetGameMaterial(surface);
	const int hitMaterial = physprops->GetGameMaterial(hitSurface);
	// Both effects can come from one scrape: metal over concrete at 30000 raises dust and throws
	// sparks, while metal over metal only sparks. The dust limits are inclusive, but exactly 25000
	// gives no sparks.
	if ((hitMaterial == 'C' && energy >= kConcreteDustEnergy) || (hitMaterial == 'D' && energy >= kDirtDustEnergy))
		g_pClientEffects->Dust(point, direction, 1.0f, 16.0f);
	if (energy > kSparksEnergy && (material == 'M' || material == 'G') && (hitMaterial == 'C' || hitMaterial == 'M'))
		g_pClientEffects->MetalSparks(point, direction);
}

// Returns the live log, not a copy. Later effects add to it and may drop its front entry, so do
// not hold references to entries across effect calls.
const std::vector<RecordedSplashEffect> &RecordedSplashEffects()
{
	return Recorded();
}

void ClearRecordedSplashEffects()
{
	Recorded().clear();
}

namespace
{
void WaterSplashCallback(const CEffectParams &data)
{
	const Vector up(0.0f, 0.0f, 1.0f);
	// Bit 0 of the flags chooses slime. The splash points straight up in either case; the normal
	// in the parameters is not used.
	if (data.m_fFlags & 1)
		FX_GunshotSlimeSplash(data.m_vOrigin, up, data.m_flScale);
	else
		FX_GunshotSplash(data.m_vOrigin, up, data.m_flScale);
}

void WaterRippleCallback(const CEffectParams &data)
{
	Vector colour;
	float luminosity;
	SampleSplashLighting(data.m_vOrigin + Vector(0.0f, 0.0f, 4.0f), &colour, &luminosity);
	// The light is sampled 4 units above the water, and its luminosity becomes the ripple's alpha.
	// An effect scale of 8 becomes 1, a ring growing from 16 to 128.
	FX_WaterRipple(data.m_vOrigin, data.m_flScale * 0.125f, &colour, 1.5f, luminosity);
}

ClientEffectRegistration s_WaterSplashEffect("watersplash", WaterSplashCallback);
// Shares its callback with "watersplash", so the slime flag works under both names.
ClientEffectRegistration s_GunshotSplashEffect("gunshotsplash", WaterSplashCallback);
ClientEffectRegistration s_WaterRippleEffect("waterripple", WaterRippleCallback);
} // namespace
