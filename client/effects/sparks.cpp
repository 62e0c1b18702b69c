/*
 * Builds one-shot spark effects by filling short-lived particle emitters. Each FX function makes
 * its emitter, gives it a sort position, then adds particles and writes their fields by hand,
 * returning as soon as one is refused. The electric spark also makes a flash in a
 * CSimpleGlowEmitter, which neither draws nor ages its particles until a pixel visibility query
 * has settled whether its origin can be seen. The metal spark and energy splash add flat quads
 * through FX_QueueQuad, which need no emitter of their own.
 */
#include "client/effects/sparks.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/fxlines.h"
#include "client/effects/trailparticles.h"
#include "client/core/entity/receiveproxies.h"
#include "game_shared/util/effectparams.h"
#include "tier0/vprof.h"

namespace
{
const char *const kSparkMaterials[] = {"effects/spark", "effects/energysplash", "effects/energyball", "sprites/rico1",
	"sprites/rico1_noz", "sprites/blueflare1", "effects/yellowflare", "effects/combinemuzzle1_nocull",
	"effects/combinemuzzle2_nocull", "effects/yellowflare_noz", nullptr};
CClientEffectMaterials s_PrecacheEffectSparks(kSparkMaterials);

// The most streaks an electric spark makes (its count grows with the
// magnitude squared, which a caller's value could push past any pool).
constexpr int kMaxSparkParticles = 2048;

// "effects/spark", looked up for each effect: a handle kept from an earlier
// start of the particle manager would name a freed entry.
ParticleMaterialHandle SparkMaterial()
{
	return ParticleMgr()->FindMaterial("effects/spark");
}

// A component of the unit cube from a full-range draw: −1..1.
float UnitCubeComponent()
{
	// A draw of 0 gives -1 and a draw of 32767 gives 1.
	return static_cast<float>(RandomIntFull()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
}

// The client draws its views as the main view.
int CurrentViewId()
{
	// CSimpleGlowEmitter::StepParticles tests view 0 directly. If this returned another view, the
	// glow would be drawn there but its particles would not age.
	return 0;
}

// A count from a float, held to 0..kMaxSparkParticles before truncating.
int BoundedCount(float count)
{
	// Written as a negated test so that a NaN also ends up as 0. Both limits are checked before
	// the cast because converting a float that does not fit an int is undefined.
	if (!(count > 0.0f))
		return 0;
	return count >= kMaxSparkParticles ? kMaxSparkParticles : static_cast<int>(count);
}

// magnitude × factor as a size byte (modulo 256, in 64 bits so that no
// magnitude overflows).
unsigned char SizeByte(int magnitude, int factor)
{
	// Magnitude 3 with factor 64 gives 192, while magnitude 5 gives 320, which wraps to 64.
	return static_cast<unsigned char>((static_cast<long long>(magnitude) * factor) & 0xFF);
}

// The size passed must match the type the result is cast to. Callers have to test for null and
// then fill in timing, size, velocity and colour.
TrailEmitterParticle *AddStreak(CTrailParticles *emitter, const Vector &position)
{
	return static_cast<TrailEmitterParticle *>(
		emitter->AddParticleAt(sizeof(TrailEmitterParticle), SparkMaterial(), position));
}

void WhiteStreak(TrailEmitterParticle *streak)
{
	streak->m_color[0] = streak->m_color[1] = streak->m_color[2] = streak->m_color[3] = 255;
}
} // namespace

// dieTime is a moment on the ParticleEffectTime clock, whereas a particle's own m_flDieTime is a
// length of time measured against its lifetime. The start time is kept to limit how long
// DrawParticles goes on asking about a hidden origin.
CSimpleGlowEmitter::CSimpleGlowEmitter(const char *debugName, const Vector &sortPosition, float dieTime)
	: CSimpleEmitter(debugName), m_flDieTime(dieTime), m_flStartTime(ParticleEffectTime())
{
	SetSortPosition(sortPosition);
}

// The constructor is protected, so outside callers get the emitter only through here, with
// auto-delete already set and a reference held. A failed allocation gives an empty reference
// instead of throwing.
EffectRefPtr<CSimpleGlowEmitter> CSimpleGlowEmitter::Create(const char *debugName, const Vector &sortPosition,
	float dieTime)
{
	CSimpleGlowEmitter *emitter = new (std::nothrow) CSimpleGlowEmitter(debugName, sortPosition, dieTime);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CSimpleGlowEmitter>(emitter);
}

unsigned char CSimpleGlowEmitter::ViewMask(int viewId)
{
	// The clamp keeps the bit inside the one-byte masks. Views numbered above 7 share bit 7, and
	// so share one visibility answer.
	return static_cast<unsigned char>(1u << std::clamp(viewId, 0, 7));
}

void CSimpleGlowEmitter::StepParticles(ParticleSimulateCursor *cursor)
{
	if (ParticleEffectTime() > m_flDieTime)
	{
		for (ParticleHeader *p = cursor->GetFirst(); p; p = cursor->GetNext())
		{
			// The link is read while p is still live, because p must not be touched once
			// FreeParticle has taken it.
			cursor->m_pNextParticle = p->m_pNext;
			cursor->FreeParticle(p);
		}
		return;
	}
	// Particles wait unaged until the first view has its answer, so time spent asking does not eat
	// into their lifetimes. The emitter's own die time, tested above, keeps running meanwhile.
	if (m_bQueriedViews & ViewMask(0))
		CSimpleEmitter::StepParticles(cursor);
}

// Each view goes through one decision. While its queried bit is clear, every draw repeats the
// query; once the bit is set, the visible bit is final and no further query is made. A flash that
// starts in sight is therefore still drawn if something later covers its origin.
void CSimpleGlowEmitter::DrawParticles(ParticleRenderCursor *cursor)
{
	const unsigned char bit = ViewMask(CurrentViewId());
	if (!(m_bQueriedViews & bit))
	{
		PixelVisQueryParams params;
		params.m_vecPosition = GetSortPosition();
		params.m_flProxySize = 2.0f;
		params.m_flProxyAspect = 1.0f;
		params.m_flFadeTime = 0.0625f;
		const float visible = QueryPixelVisibility(params, &m_queryHandle);
		if (visible != 0.0f)
		{
			// Any non-zero visibility counts, so a partly covered origin still shows the whole
			// glow.
			m_bVisibleViews |= bit;
		}
		else
		{
			// Hidden at first: ask again next frame for a while.
			if (ParticleEffectTime() - m_flStartTime <= 0.1f)
				return;
			// Reached only when the origin is still hidden more than 0.1 s after the start. With a
			// start at 10.0, a failed query at 10.05 returns and tries again, while one at 10.12
			// settles the view as hidden for good.
			m_bVisibleViews &= static_cast<unsigned char>(~bit);
		}
		m_bQueriedViews |= bit;
	}
	if (m_bVisibleViews & bit)
		CSimpleEmitter::DrawParticles(cursor);
}

// Layers are added in a fixed order: streaks, specks, glow, halo, smoke. A refusal at any point
// ends the whole effect, so a full pool costs the later layers first. Magnitude 3 gives 18 to 36
// streaks living 3 to 6 s, and 48 to 96 specks living 0.3 to 0.6 s. Magnitude 0 gives no streaks
// or specks but still adds the smoke. direction may be null.
void FX_ElectricSpark(const Vector &position, int magnitude, int trailLength, const Vector *direction)
{
	CVProfScope scope("FX_ElectricSpark", 0, "Particle/Effect Rendering");
	EffectRefPtr<CTrailParticles> streaks = CTrailParticles::Create("FX_ElectricSpark 1");
	if (!streaks)
		return;
	streaks->SetSortPosition(position);
	streaks->SetVelocityDampen(0.3f);
	streaks->SetupEmission(position, nullptr, 0.0f, 64.0f, 300.0f, 800.0f, 0.3f, TRAIL_DAMPEN);
	const float m = static_cast<float>(magnitude);
	// The square is taken in floating point, so a large magnitude cannot overflow an int. From
	// magnitude 32 up even the lowest draw, 2 × 1024, reaches the cap.
	const int streakCount = BoundedCount(ParticleRandomFloat(2.0f, 4.0f) * m * m);
	for (int i = 0; i < streakCount; ++i)
	{
		TrailEmitterParticle *streak = AddStreak(streaks.Get(), position);
		if (!streak)
			return;
		streak->m_flLifetime = 0.0f;
		streak->m_flDieTime = ParticleRandomFloat(1.0f, 2.0f) * m;
		Vector heading;
		heading.x = UnitCubeComponent();
		heading.y = UnitCubeComponent();
		// Without a direction, z of at least 0.5 makes every streak start upwards.
		heading.z = ParticleRandomFloat(0.5f, 1.0f);
		if (direction)
		{
			// Doubling lets a unit direction outweigh the random part. The result is then
			// normalised, so the speed is exactly the 64 to 300 drawn below; without a direction
			// the heading keeps its random length, which changes the speed too.
			heading += *direction * 2.0f;
			VectorNormalize(heading);
		}
		streak->m_flWidth = ParticleRandomFloat(2.0f, 5.0f);
		streak->m_flLength = ParticleRandomFloat(0.02f, 0.05f) * trailLength;
		streak->m_vecVelocity = heading * ParticleRandomFloat(64.0f, 300.0f);
		WhiteStreak(streak);
	}

	EffectRefPtr<CTrailParticles> specks = CTrailParticles::Create("FX_ElectricSpark 2");
	if (!specks)
		return;
	specks->SetSortPosition(position);
	specks->SetGravity(400.0f);
	specks->SetFlags(TRAIL_DAMPEN);
	specks->SetVelocityDampen(0.0f);
	const int speckCount = BoundedCount(m * ParticleRandomInt(16, 32));
	for (int i = 0; i < speckCount; ++i)
	{
		TrailEmitterParticle *speck = AddStreak(specks.Get(), position);
		if (!speck)
			return;
		speck->m_flLifetime = 0.0f;
		Vector heading(UnitCubeComponent(), UnitCubeComponent(), UnitCubeComponent());
		if (direction)
		{
			// Added once, not doubled as for the streaks, so the specks scatter more widely around
			// the direction.
			heading += *direction;
			VectorNormalize(heading);
		}
		speck->m_flWidth = ParticleRandomFloat(2.0f, 4.0f);
		speck->m_flLength = trailLength * ParticleRandomFloat(0.02f, 0.03f);
		speck->m_flDieTime = m * ParticleRandomFloat(0.1f, 0.2f);
		speck->m_vecVelocity = heading * ParticleRandomFloat(128.0f, 256.0f);
		WhiteStreak(speck);
	}

	// The emitter is emptied at the first step more than 0.2 s from now, whatever die times its
	// particles carry.
	EffectRefPtr<CSimpleGlowEmitter> flash =
		CSimpleGlowEmitter::Create("FX_ElectricSpark 3", position, ParticleEffectTime() + 0.2f);
	if (!flash)
		return;
	const ParticleMaterialHandle flare = flash->FindMaterial("effects/yellowflare_noz");
	auto *glow = static_cast<SimpleEmitterParticle *>(
		flash->AddParticleAt(sizeof(SimpleEmitterParticle), flare, position));
	if (!glow)
		return;
	// AddParticleAt takes just a size, a material and a position, so timing, motion, colour, size
	// and roll are all written here, and again for the halo and the smoke.
	glow->m_flLifetime = 0.0f;
	glow->m_flDieTime = 0.2f;
	glow->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
	glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = 255;
	glow->m_uchStartAlpha = glow->m_uchEndAlpha = 255;
	// Magnitude 3 gives a glow of 12 to 24 and, with the larger factor below, a halo of 96 to 192.
	glow->m_uchStartSize = SizeByte(magnitude, ParticleRandomInt(4, 8));
	glow->m_uchEndSize = 0;
	glow->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	glow->m_flRollDelta = 0.0f;
	glow->m_iFlags = 0;

	auto *halo = static_cast<SimpleEmitterParticle *>(
		flash->AddParticleAt(sizeof(SimpleEmitterParticle), flare, position));
	if (!halo)
		return;
	halo->m_flLifetime = 0.0f;
	halo->m_flDieTime = 0.2f;
	halo->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
	// One draw serves both colour and starting alpha, so a dimmer halo is also a more transparent
	// one.
	const unsigned char c = static_cast<unsigned char>(ParticleRandomInt(32, 64));
	halo->m_uchColor[0] = halo->m_uchColor[1] = halo->m_uchColor[2] = c;
	halo->m_uchStartAlpha = c;
	halo->m_uchEndAlpha = 0;
	halo->m_uchStartSize = SizeByte(magnitude, ParticleRandomInt(32, 64));
	halo->m_uchEndSize = 0;
	halo->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	halo->m_flRollDelta = ParticleRandomFloat(-1.0f, 1.0f);
	halo->m_iFlags = 0;

	const Vector smokeAt = position + Vector(ParticleRandomFloat(-4.0f, 4.0f), ParticleRandomFloat(-4.0f, 4.0f), 0.0f);
	auto *smoke = static_cast<SimpleEmitterParticle *>(flash->AddParticleAt(
		sizeof(SimpleEmitterParticle), flash->FindMaterial("particle/particle_noisesphere"), smokeAt));
	if (!smoke)
		return;
	smoke->m_flLifetime = 0.0f;
	smoke->m_flDieTime = 1.0f;
	smoke->m_vecVelocity.Init(ParticleRandomFloat(-16.0f, 16.0f), ParticleRandomFloat(-16.0f, 16.0f), 16.0f);
	smoke->m_uchColor[0] = smoke->m_uchColor[1] = 255;
	smoke->m_uchColor[2] = 200;
	smoke->m_uchStartAlpha = static_cast<unsigned char>(ParticleRandomInt(16, 32));
	smoke->m_uchEndAlpha = 0;
	const int size = ParticleRandomInt(4, 8);
	smoke->m_uchStartSize = static_cast<unsigned char>(size);
	// The puff grows to four times its starting size. The largest draw, 8, ends at 32 and fits the
	// byte.
	smoke->m_uchEndSize = static_cast<unsigned char>(size * 4);
	smoke->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	smoke->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
	smoke->m_iFlags = 0;
}

void FX_MetalSpark(const Vector &position, const Vector &direction, const Vector &surfaceNormal, int scale)
{
	CVProfScope scope("FX_MetalSpark", 0, "Particle/Effect Rendering");
	const Vector spawn = position + surfaceNormal;
	EffectRefPtr<CTrailParticles> sparks = CTrailParticles::Create("FX_MetalSpark 1");
	if (!sparks)
		return;
	sparks->SetSortPosition(spawn);
	sparks->SetFlags(TRAIL_DAMPEN);
	sparks->SetVelocityDampen(8.0f);
	sparks->SetGravity(400.0f);
	sparks->SetCollisionDamped(0.25f);
	const Vector box(32.0f, 32.0f, 32.0f);
	sparks->GetBinding().SetBounds(spawn - box, spawn + box, true);
	// Scale 2 gives 16 to 32 sparks. A scale of 0 or less gives none, but the flash after the loop
	// is still queued.
	const int count = BoundedCount(static_cast<float>(scale) * ParticleRandomInt(4, 8) * 2.0f);
	for (int i = 0; i < count; ++i)
	{
		TrailEmitterParticle *spark = AddStreak(sparks.Get(), spawn);
		if (!spark)
			return;
		spark->m_flLifetime = 0.0f;
		// Above scale 1, every third spark outlives the rest: of 16 sparks, numbers 0, 3, 6, 9, 12
		// and 15 last 0.15 to 0.25 s.
		spark->m_flDieTime = (scale > 1 && i % 3 == 0) ? ParticleRandomFloat(0.15f, 0.25f)
													   : ParticleRandomFloat(0.05f, 0.1f);
		// One draw ties angle to speed, so sparks close to the direction fly fastest. A spread of
		// 0 keeps the direction exactly, at 256 to 1024 units a second; 1.5 strays up to 0.75 on
		// each axis, at 64 to 256; 2 does not move at all.
		const float spread = ParticleRandomFloat(0.0f, 2.0f);
		Vector heading = direction;
		heading.x += ParticleRandomFloat(-spread * 0.5f, spread * 0.5f);
		heading.y += ParticleRandomFloat(-spread * 0.5f, spread * 0.5f);
		heading.z += ParticleRandomFloat(-spread * 0.5f, spread * 0.5f);
		// Normalised so that the speed below depends on the spread alone, not on how far the
		// random offsets stretched the heading.
		VectorNormalize(heading);
		spark->m_flWidth = ParticleRandomFloat(1.0f, 4.0f);
		spark->m_flLength = ParticleRandomFloat(0.025f, 0.1f);
		const float speed = ParticleRandomFloat((2.0f - spread) * 128.0f, (2.0f - spread) * 512.0f);
		spark->m_vecVelocity = heading * speed;
		WhiteStreak(spark);
	}
	// The yellow flash on the surface.
	const float flashScale = static_cast<float>(ParticleRandomInt(24, 28));
	const float flashYaw = static_cast<float>(ParticleRandomInt(0, 360));
	// A refused spark returns from inside the loop, so the flash appears only once every spark has
	// been added.
	FX_QueueQuad(spawn, surfaceNormal, flashScale, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, flashYaw, 0.0f,
		Vector(1.0f, 1.0f, 1.0f), 0.1f, "effects/yellowflare", 0);
}

void FX_EnergySplash(const Vector &position, const Vector &normal, bool explosive)
{
	CVProfScope scope("FX_EnergySplash", 0, "Particle/Effect Rendering");
	// Two flashes facing the normal: one shrinking fast, one growing slower.
	const Vector white(1.0f, 1.0f, 1.0f);
	const int both = FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA;
	// The quads are queued before the emitter is made, so they show even when no emitter or spark
	// can be had.
	FX_QueueQuad(position, normal, 64.0f, 0.0f, 0.75f, 1.0f, 0.0f, 0.4f,
		static_cast<float>(ParticleRandomInt(0, 360)), 0.0f, white, 0.25f, "effects/combinemuzzle1_nocull", both);
	FX_QueueQuad(position, normal, 16.0f, 32.0f, 0.75f, 1.0f, 0.0f, 0.4f,
		static_cast<float>(ParticleRandomInt(0, 360)), 0.0f, white, 0.5f, "effects/combinemuzzle2_nocull", both);
	EffectRefPtr<CSimpleEmitter> sparks = CSimpleEmitter::Create("C_EntityDissolve");
	if (!sparks)
		return;
	sparks->SetSortPosition(position);
	for (int i = 0; i < 8; ++i)
	{
		const Vector at = position +
			Vector(ParticleRandomFloat(-8.0f, 8.0f), ParticleRandomFloat(-8.0f, 8.0f), ParticleRandomFloat(0.0f, 4.0f));
		auto *spark = static_cast<SimpleEmitterParticle *>(
			sparks->AddParticleAt(sizeof(SimpleEmitterParticle), SparkMaterial(), at));
		if (!spark)
			return;
		spark->m_flLifetime = 0.0f;
		spark->m_flDieTime = ParticleRandomFloat(0.4f, 0.6f);
		// Sparks rise along the world's z axis whatever the surface normal is; the normal turns
		// only the two quads.
		spark->m_vecVelocity.Init(ParticleRandomFloat(-4.0f, 4.0f), ParticleRandomFloat(-4.0f, 4.0f),
			ParticleRandomFloat(16.0f, 64.0f));
		spark->m_uchColor[0] = spark->m_uchColor[1] = spark->m_uchColor[2] = 255;
		spark->m_uchStartAlpha = 255;
		spark->m_uchEndAlpha = 0;
		// The draw is truncated, so sparks start at size 2 or 3, and at 4 only for a draw of
		// exactly 4.
		spark->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(ParticleRandomFloat(2.0f, 4.0f)));
		spark->m_uchEndSize = 0;
		spark->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		spark->m_flRollDelta = ParticleRandomFloat(-4.0f, 4.0f);
		spark->m_iFlags = 0;
	}
}

// direction is used at the length given: it sets how far from the origin the sparks start, and it
// scales their speed, since the heading is not normalised. With a unit direction, a spread of 0
// flies at 256 to 1024 units a second, while a spread near 2 strays up to 0.6 on each axis and
// hardly moves.
void FX_VaziduvSparks(const Vector &origin, const Vector &direction)
{
	const Vector spawn = origin + direction;
	EffectRefPtr<CTrailParticles> sparks = CTrailParticles::Create("FX_MetalScrape 1");
	if (!sparks)
		return;
	sparks->SetSortPosition(spawn);
	sparks->SetVelocityDampen(0.4f);
	sparks->SetupEmission(spawn, &direction, 0.3f, 128.0f, 512.0f, 800.0f, 0.4f, TRAIL_DAMPEN);
	for (int i = 0; i < 35; ++i)
	{
		TrailEmitterParticle *spark = AddStreak(sparks.Get(), spawn);
		if (!spark)
			return;
		spark->m_flLifetime = 0.0f;
		const float spread = ParticleRandomFloat(0.0f, 2.0f);
		Vector heading = direction;
		heading.x += ParticleRandomFloat(-0.3f * spread, 0.3f * spread);
		heading.y += ParticleRandomFloat(-0.3f * spread, 0.3f * spread);
		heading.z += ParticleRandomFloat(-0.3f * spread, 0.3f * spread);
		spark->m_flWidth = ParticleRandomFloat(2.0f, 5.0f);
		spark->m_flLength = ParticleRandomFloat(0.015f, 0.06f);
		spark->m_flDieTime = 2.0f;
		spark->m_vecVelocity = heading * ParticleRandomFloat((2.0f - spread) * 128.0f, (2.0f - spread) * 512.0f);
		WhiteStreak(spark);
	}
}

namespace
{
void VaziduvSparksCallback(const CEffectParams &data)
{
	FX_VaziduvSparks(data.m_vOrigin, data.m_vNormal);
}

ClientEffectRegistration s_VaziduvSparksEffect("VaziduvSparks", VaziduvSparksCallback);
} // namespace
