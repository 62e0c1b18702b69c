// The temp-entity manager's muzzle flashes: short-lived sprite particles at
// a weapon's muzzle attachment, chosen by flash type (1 shotgun, 2 SMG,
// 4 pistol, 5 combine, 6 357, 7 RPG; 3 has no name) and by first- or
// third-person view, and the first-person flash model attached to an
// entity. First-person flashes use the "_noz" materials, looked up once.
#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/effectprecache.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/localtempentity.h"
#include "client/effects/muzzleeffects.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/tempents.h"
#include "client/effects/trailparticles.h"
#include "engine/iefx.h"
#include "game_shared/util/gametime.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
// Every flash material the temp entities draw, third-person and
// first-person ("_noz") alike.
const char *const kEffectMuzzleFlashMaterials[] = {"effects/combinemuzzle1", "effects/combinemuzzle2",
	"effects/combinemuzzle1_noz", "effects/combinemuzzle2_noz", "effects/muzzleflash1", "effects/muzzleflash2",
	"effects/muzzleflash3", "effects/muzzleflash4", "effects/muzzleflash1_noz", "effects/muzzleflash2_noz",
	"effects/muzzleflash3_noz", "effects/muzzleflash4_noz", "effects/strider_muzzle", nullptr};
} // namespace

// The list is handed over without a count, so its closing null marks the end and new names go
// before it. CacheFlashMaterials and MuzzleFlash_Strider build several of these names from a
// number; a further numbered material there needs its entry in this list as well.
CClientEffectMaterials PrecacheEffectMuzzleFlash(kEffectMuzzleFlashMaterials);

namespace
{
constexpr const char *kBudgetGroup = "Particle/Effect Rendering";
// The third-person combine flash's light key, plus the entity's index.
constexpr int kStriderLightKey = 0x40000000;

Vector ForwardOf(const QAngle &angles)
{
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	return forward;
}

// A simple particle's fields beyond its position.
void FillParticle(SimpleEmitterParticle *p, float dieTime, const Vector &velocity, int red, int green, int blue,
	int startAlpha, int endAlpha, int startSize, int endSize, int roll)
{
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = dieTime;
	p->m_vecVelocity = velocity;
	// Colours, alphas and sizes are cut to bytes, so callers must keep them within 0 to 255: a
	// value of 256 would become 0. The largest size the builders here reach is 32, the end size of
	// a 357 puff (4 * 8).
	p->m_uchColor[0] = static_cast<unsigned char>(red);
	p->m_uchColor[1] = static_cast<unsigned char>(green);
	p->m_uchColor[2] = static_cast<unsigned char>(blue);
	p->m_uchStartAlpha = static_cast<unsigned char>(startAlpha);
	p->m_uchEndAlpha = static_cast<unsigned char>(endAlpha);
	p->m_uchStartSize = static_cast<unsigned char>(startSize);
	p->m_uchEndSize = static_cast<unsigned char>(endSize);
	p->m_flRoll = static_cast<float>(roll);
	// The spin is reset here, so a caller that wants one has to set it after this call, as
	// AddSmokePuff does.
	p->m_flRollDelta = 0.0f;
	p->m_iFlags = 0;
}

// The byte count and the cast must name the same particle type, or writes through the pointer
// would run past the space asked for. A refusal comes back as null, which callers have to test
// before FillParticle.
SimpleEmitterParticle *AddSimple(CSimpleEmitter *emitter, ParticleMaterialHandle material, const Vector &position)
{
	return static_cast<SimpleEmitterParticle *>(
		emitter->AddParticleAt(sizeof(SimpleEmitterParticle), material, position));
}

// The five flash particles of a first-person builder along forward from
// the base; false when the emitter refused one.
bool AddFlashCore(CSimpleEmitter *emitter, const Vector &base, const Vector &forward, float scale, float step,
	float dieTime, const ParticleMaterialHandle *materials, int lastMaterial, float sizeNumerator,
	float sizeDenominator)
{
	for (int i = 1; i <= 5; ++i)
	{
		// Counting starts at 1, so the first particle sits one step ahead of the base and not on
		// it. With scale 1.25 and step 8 the five lie 10, 20, 30, 40 and 50 units out.
		const Vector position = base + forward * (static_cast<float>(i) * scale * step);
		// Both ends of the range can be drawn, so lastMaterial is the last valid index and not a
		// count: 3 for the four ordinary flashes, 1 for the two combine ones.
		SimpleEmitterParticle *p = AddSimple(emitter, materials[RandomInt(0, lastMaterial)], position);
		if (!p)
			return false;
		// Particles shrink towards the tip. For scale 1.25, a draw of 6 and the pair 8 and 6, the
		// first gets 1.25 * 6 * 7 / 6 = 8.75, cut to 8, and the fifth 3.75, cut to 3. The
		// numerator must stay above 5, or the last size would reach zero or go negative and wrap
		// in its byte.
		const int size = static_cast<int>(
			scale * RandomFloat(6.0f, 8.0f) * (sizeNumerator - static_cast<float>(i)) / sizeDenominator);
		FillParticle(p, dieTime, Vector(0, 0, 0), 255, 255, 200 + RandomInt(0, 55), 255, 255, size, size,
			RandomInt(0, 360));
	}
	return true;
}

// A world-space emitter of a first-person builder, bounded around the
// attachment's origin and drawn in the late pass.
EffectRefPtr<CSimpleEmitter> WorldFlashEmitter(const char *name, const Vector &origin)
{
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create(name);
	if (emitter)
	{
		// Nothing may be set on a failed creation; the null reference is passed on, and
		// BuildWorldFlash ends there.
		emitter->SetDrawInViewModelPass(true);
		emitter->GetBinding().SetBounds(origin - Vector(4, 4, 4), origin + Vector(4, 4, 4), true);
	}
	return emitter;
}

// The grey puff of the pistol and 357 flashes; false when refused.
bool AddSmokePuff(CSimpleEmitter *emitter, const Vector &origin, const Vector &forward, float dieLow,
	float dieHigh, float speedLow, float endSizeScale, float rollDelta)
{
	SimpleEmitterParticle *p = AddSimple(emitter, emitter->FindMaterial("particle/particle_smokegrenade"),
		origin + forward * 8.0f);
	if (!p)
		return false;
	// Drawing into named locals fixes the order of the random calls. Written as arguments of one
	// call, their order would be left to the compiler.
	const float dieTime = RandomFloat(dieLow, dieHigh);
	Vector velocity = forward * RandomFloat(speedLow, 64.0f);
	velocity.z += RandomFloat(4.0f, 16.0f);
	const int grey = RandomInt(200, 255);
	const int startAlpha = RandomInt(64, 128);
	const int startSize = RandomInt(2, 4);
	// The puff fades to nothing while it grows: a start size of 3 ends at 12 for the pistol (scale
	// 4) and at 24 for the 357 (scale 8).
	FillParticle(p, dieTime, velocity, grey, grey, grey, startAlpha, 0, startSize,
		static_cast<int>(static_cast<float>(startSize) * endSizeScale), RandomInt(0, 360));
	// This has to follow FillParticle, which zeroes the spin.
	p->m_flRollDelta = RandomFloat(-rollDelta, rollDelta);
	return true;
}

// BuildWorldFlash tests the two puff values by name, so kNoPuff passes both tests and goes
// straight to the core particles. A new kind needs a branch of its own there.
enum SmokePuff
{
	kNoPuff,
	kPistolPuff, // three times in four
	k357Puff,    // always
};

// A first-person flash in world space at the attachment: its scale range,
// the spacing of its five particles, their life, and the puff of smoke
// drawn before them.
struct WorldFlash
{
	// Names both the profiling scope and the emitter. The callers pass string literals, so the
	// pointer stays valid for as long as either may hold it.
	const char *m_pName;
	float m_flScaleLow, m_flScaleHigh;
	// Multiplied by the scale drawn for the flash: a step of 4 at scale 1.25 puts the particles 5
	// units apart.
	float m_flStep;
	float m_flDieTime;
	SmokePuff m_Puff;
};

// The attachment is read once and turned into world positions, so the particles are laid out from
// where the muzzle was at that moment. The SMG and combine builders instead give positions
// relative to the attachment.
void BuildWorldFlash(CTempEnts &manager, const WorldFlash &flash, CBaseHandle entity, int attachment)
{
	CVProfScope scope(flash.m_pName, 0, kBudgetGroup);
	// Zero when the entity or the attachment cannot be had: the flash is
	// then drawn at the world origin rather than from unset values.
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	FX_AttachmentOriginAndAngles(entity, attachment, &origin, &angles);
	EffectRefPtr<CSimpleEmitter> emitter = WorldFlashEmitter(flash.m_pName, origin);
	if (!emitter)
		return;
	// The handles are empty until the first lookup, so this must run before AddFlashCore picks
	// from the array below.
	manager.CacheFlashMaterials();
	const Vector forward = ForwardOf(angles);
	// One draw serves the whole flash, so spacing and particle size grow together.
	const float scale = RandomFloat(flash.m_flScaleLow, flash.m_flScaleHigh);
	// A refused puff ends the flash.
	if (flash.m_Puff == kPistolPuff && RandomInt(0, 3) != 0 &&
		!AddSmokePuff(emitter.Get(), origin, forward, 0.25f, 0.5f, 48.0f, 4.0f, 0.1f))
		return;
	// Compared with the pistol's puff this one lives twice as long (0.5 to 1 second), may start
	// slower (8 instead of 48) and grows eightfold instead of fourfold.
	if (flash.m_Puff == k357Puff && !AddSmokePuff(emitter.Get(), origin, forward, 0.5f, 1.0f, 8.0f, 8.0f, 0.5f))
		return;
	AddFlashCore(emitter.Get(), origin, forward, scale, flash.m_flStep, flash.m_flDieTime,
		manager.m_hPlayerFlashMaterials, 3, 8.0f, 6.0f);
}
} // namespace

// Each handle is looked up only while it is empty, so builders can call this for every flash at
// the cost of twelve tests. Without a particle manager nothing is filled in and the next call
// tries again.
void CTempEnts::CacheFlashMaterials()
{
	CParticleMgr *manager = ParticleMgr();
	if (!manager)
		return;
	char name[64];
	for (int i = 0; i < 4; ++i)
	{
		if (!m_hPlayerFlashMaterials[i])
		{
			// Array slots count from 0 but material names from 1: slot 0 holds
			// "effects/muzzleflash1_noz", slot 3 "effects/muzzleflash4_noz".
			snprintf(name, sizeof(name), "effects/muzzleflash%d_noz", i + 1);
			m_hPlayerFlashMaterials[i] = manager->FindMaterial(name);
		}
		if (!m_hNpcFlashMaterials[i])
		{
			snprintf(name, sizeof(name), "effects/muzzleflash%d", i + 1);
			m_hNpcFlashMaterials[i] = manager->FindMaterial(name);
		}
	}
	for (int i = 0; i < 2; ++i)
	{
		if (!m_hPlayerCombineFlashMaterials[i])
		{
			snprintf(name, sizeof(name), "effects/combinemuzzle%d_noz", i + 1);
			m_hPlayerCombineFlashMaterials[i] = manager->FindMaterial(name);
		}
		if (!m_hNpcCombineFlashMaterials[i])
		{
			snprintf(name, sizeof(name), "effects/combinemuzzle%d", i + 1);
			m_hNpcCombineFlashMaterials[i] = manager->FindMaterial(name);
		}
	}
}

// In third person types 2, 4 and 7 share one attached effect and differ mainly in its scale: 1.0,
// 0.5 and 1.5. The types with a builder of their own are sent on with the same entity and
// attachment.
void CTempEnts::MuzzleFlashOnAttachment(int type, CBaseHandle entity, int attachment, bool firstPerson)
{
	switch (type)
	{
	case 1:
		if (firstPerson)
			MuzzleFlash_Shotgun_Player(entity, attachment);
		else
			MuzzleFlash_Shotgun_NPC(entity, attachment);
		break;
	case 2:
		if (firstPerson)
			MuzzleFlash_SMG1_Player(entity, attachment);
		else
			FX_MuzzleEffectAttached(1.0f, entity, attachment, nullptr, true);
		break;
	case 4:
		if (firstPerson)
			MuzzleFlash_Pistol_Player(entity, attachment);
		else
			FX_MuzzleEffectAttached(0.5f, entity, attachment, nullptr, true);
		break;
	case 5:
		if (firstPerson)
			MuzzleFlash_Combine_Player(entity, attachment);
		else
			MuzzleFlash_Strider(entity, attachment);
		break;
	case 6:
		if (firstPerson)
			MuzzleFlash_357_Player(entity, attachment);
		break;
	case 7:
		if (!firstPerson)
			FX_MuzzleEffectAttached(1.5f, entity, attachment, nullptr, false);
		break;
	default:
		break;
	}
}

void CTempEnts::MuzzleFlashAt(const Vector &, const QAngle &, int type, CBaseHandle entity, bool firstPerson)
{
	switch (type)
	{
	case 1:
	case 2:
	case 5:
		MuzzleFlashOnAttachment(type, entity, 1, firstPerson);
		break;
	case 3:
	case 4:
		// The literal 4 is what turns type 3 into a pistol flash; passed on unchanged, 3 would
		// reach the default case and draw nothing.
		MuzzleFlashOnAttachment(4, entity, 1, firstPerson);
		break;
	// Types 6 and 7 end here too, although MuzzleFlashOnAttachment knows them.
	default:
		break;
	}
}

void CTempEnts::MuzzleFlash_SMG1_Player(CBaseHandle entity, int attachment)
{
	CVProfScope scope("MuzzleFlash_SMG1_Player", 0, kBudgetGroup);
	// Positions in this emitter are relative to the attachment, with x pointing along the barrel.
	// That is why the base below is zero and the direction (1, 0, 0), and why no angles are read.
	EffectRefPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash_SMG1_Player", entity, attachment, CLocalSpaceEmitter::FLE_VIEWMODEL);
	if (!emitter)
		return;
	emitter->SetDrawInViewModelPass(true);
	CacheFlashMaterials();
	// With a scale of 1.25 to 1.5 and a step of 8, the fifth particle lies 50 to 60 units in front
	// of the muzzle.
	AddFlashCore(emitter.Get(), Vector(0, 0, 0), Vector(1, 0, 0), RandomFloat(1.25f, 1.5f), 8.0f, 0.025f,
		m_hPlayerFlashMaterials, 3, 8.0f, 6.0f);
}

void CTempEnts::MuzzleFlash_Combine_Player(CBaseHandle entity, int attachment)
{
	CVProfScope scope("MuzzleFlash_Combine_Player", 0, kBudgetGroup);
	EffectRefPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash", entity, attachment, CLocalSpaceEmitter::FLE_VIEWMODEL);
	if (!emitter)
		return;
	emitter->SetDrawInViewModelPass(true);
	CacheFlashMaterials();
	// The pair 12 and 12 tapers more gently than the 8 and 6 of the other flashes: at scale 2 and
	// a draw of 6 the sizes run from 11 down to 7. A refused particle also drops the glow.
	if (!AddFlashCore(emitter.Get(), Vector(0, 0, 0), Vector(1, 0, 0), RandomFloat(2.0f, 2.25f), 8.0f, 0.025f,
			m_hPlayerCombineFlashMaterials, 1, 12.0f, 12.0f))
		return;
	// The glow at the muzzle.
	SimpleEmitterParticle *glow =
		AddSimple(emitter.Get(), m_hPlayerCombineFlashMaterials[RandomInt(0, 1)], Vector(0, 0, 0));
	if (!glow)
		return;
	const int startAlpha = RandomInt(64, 128);
	const int size = static_cast<int>(RandomFloat(10.0f, 16.0f));
	FillParticle(glow, 0.025f, Vector(0, 0, 0), 255, 255, 255, startAlpha, 32, size, size, RandomInt(0, 360));
}

void CTempEnts::MuzzleFlash_Shotgun_Player(CBaseHandle entity, int attachment)
{
	// The life of 0.0001 seconds is a hundredth of what the pistol and 357 flashes get.
	BuildWorldFlash(*this, {"MuzzleFlash_Shotgun_Player", 1.25f, 1.5f, 8.0f, 0.0001f, kNoPuff}, entity, attachment);
}

void CTempEnts::MuzzleFlash_Pistol_Player(CBaseHandle entity, int attachment)
{
	BuildWorldFlash(*this, {"MuzzleFlash_Pistol_Player", 1.0f, 1.25f, 4.0f, 0.01f, kPistolPuff}, entity, attachment);
}

void CTempEnts::MuzzleFlash_357_Player(CBaseHandle entity, int attachment)
{
	BuildWorldFlash(*this, {"MuzzleFlash_357_Player", 1.25f, 1.5f, 8.0f, 0.01f, k357Puff}, entity, attachment);
}

void CTempEnts::MuzzleFlash_Shotgun_NPC(CBaseHandle entity, int attachment)
{
	CVProfScope scope("MuzzleFlash_Shotgun_NPC", 0, kBudgetGroup);
	// This part needs just the handle, so it is requested before the entity is resolved. The
	// embers and sparks below need a live entity and are left out without one.
	FX_MuzzleEffectAttached(0.75f, entity, attachment, nullptr, false);
	C_BaseEntity *renderable = ResolveClientHandle(entity);
	if (!renderable)
		return;
	Vector origin;
	QAngle angles;
	// A failed lookup is replaced by zeros, so that the code below does not compute with unset
	// values.
	if (!renderable->GetAttachmentPlacement(attachment, origin, angles))
	{
		origin.Init();
		angles.Init();
	}
	const Vector forward = ForwardOf(angles);

	// Embers appear in one shot out of three on average, and even then the count drawn below may
	// be 0.
	if (RandomInt(0, 2) == 0)
	{
		EffectRefPtr<CEmberEffect> embers = CEmberEffect::Create("muzzle_embers");
		if (embers)
		{
			embers->SetSortPosition(origin);
			ParticleMaterialHandle material = embers->FindMaterial("effects/muzzleflash1");
			const int count = RandomInt(0, 4);
			for (int i = 0; i < count; ++i)
			{
				SimpleEmitterParticle *p = AddSimple(embers.Get(), material, origin);
				// Leaving here ends the whole function, so the sparks are dropped along with the
				// remaining embers.
				if (!p)
					return;
				const float dieTime = RandomFloat(0.2f, 0.4f);
				// The small offset on each axis opens a narrow cone around the barrel. Normalising
				// afterwards leaves the speed to the random factor alone.
				Vector direction = forward + RandomVectorInRange(-0.05f, 0.05f);
				VectorNormalize(direction);
				FillParticle(p, dieTime, direction * RandomFloat(64.0f, 256.0f), 255, 128, 64, 255, 0, 1, 0, 0);
			}
		}
	}

	EffectRefPtr<CTrailParticles> sparks = CTrailParticles::Create("MuzzleFlash_Shotgun_NPC");
	if (!sparks)
		return;
	sparks->SetSortPosition(origin);
	sparks->SetFlags(TRAIL_FADE_OUT);
	sparks->SetGravity(0.0f);
	ParticleMaterialHandle material = sparks->FindMaterial("effects/muzzleflash1");
	const int count = RandomInt(4, 8);
	for (int i = 0; i < count; ++i)
	{
		auto *p = static_cast<TrailEmitterParticle *>(
			sparks->AddParticleAt(sizeof(TrailEmitterParticle), material, origin));
		if (!p)
			return;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = RandomFloat(0.1f, 0.2f);
		Vector direction = forward + RandomVectorInRange(-0.05f, 0.05f);
		VectorNormalize(direction);
		// The cosine of the angle between spark and barrel slows stray sparks. At d = 0.998 the
		// factor is 1 - 0.002 * 20 = 0.96, so a speed of 1000 becomes 960; straight ahead it stays
		// 1.
		const float d = fabsf(DotProduct(direction, forward));
		p->m_vecVelocity = direction * (RandomFloat(256.0f, 1024.0f) * (1.0f - (1.0f - d) * 20.0f));
		p->m_color[0] = 255;
		p->m_color[1] = 242;
		p->m_color[2] = 191;
		p->m_color[3] = 255;
		p->m_flLength = 0.05f;
		p->m_flWidth = RandomFloat(0.25f, 0.5f);
	}
}

// Builds a star in three stages: five particles along the barrel, three arms of five across it,
// and one core. A refused particle at any stage returns at once, which also skips the light at the
// end.
void CTempEnts::MuzzleFlash_Strider(CBaseHandle entity, int attachment)
{
	CVProfScope scope("MuzzleFlash_Strider", 0, kBudgetGroup);
	EffectRefPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("MuzzleFlash_Strider", entity, attachment);
	if (!emitter)
		return;
	char name[32];
	// Each call draws again, so neighbouring particles may differ in material. The shared buffer
	// must hold the longest name, 22 characters and the closing null.
	auto combineMaterial = [&]() {
		snprintf(name, sizeof(name), "effects/combinemuzzle%d", RandomInt(1, 2));
		return emitter->FindMaterial(name);
	};
	const float scale = RandomFloat(1.0f, 1.5f);
	// One speed for all five particles keeps their spacing while they fly forward.
	const float burst = RandomFloat(50.0f, 150.0f);
	for (int i = 1; i <= 5; ++i)
	{
		SimpleEmitterParticle *p =
			AddSimple(emitter.Get(), combineMaterial(), Vector(static_cast<float>(i) * scale * 2.0f, 0, 0));
		if (!p)
			return;
		const int size = static_cast<int>(RandomFloat(6.0f, 8.0f) * (7.5f - static_cast<float>(i)) / 6.0f * scale);
		FillParticle(p, 0.1f, Vector(burst, 0, 0), 255, 255, 255, 255, 0, size, size, RandomInt(0, 360));
	}
	// The arms lie in the plane across the barrel: two slanting down to either side and one
	// straight up. The slanted vectors have length 1.41, so those arms reach farther and move
	// faster than the upper one for equal draws.
	const Vector sides[3] = {Vector(0, 1, -1), Vector(0, -1, -1), Vector(0, 0, 1)};
	for (const Vector &direction : sides)
	{
		const float sideBurst = RandomFloat(50.0f, 150.0f);
		for (int i = 1; i <= 5; ++i)
		{
			// Counts down from 5 to 1 as the arm goes outwards, so the tips are smallest: at scale
			// 1 and a draw of 3 the sizes are 5, 4, 3, 2, 1.
			const int n = 6 - i;
			SimpleEmitterParticle *p =
				AddSimple(emitter.Get(), combineMaterial(), direction * (static_cast<float>(i) * scale));
			if (!p)
				return;
			const int size = static_cast<int>(RandomFloat(2.0f, 4.0f) * static_cast<float>(n) / 3.0f * scale);
			FillParticle(p, 0.2f, direction * (sideBurst * 0.25f), 255, 255, 255, 255, 0, size, size,
				RandomInt(0, 360));
		}
	}
	SimpleEmitterParticle *core =
		AddSimple(emitter.Get(), emitter->FindMaterial("effects/strider_muzzle"), Vector(0, 0, 0));
	if (!core)
		return;
	// The core shrinks to size 0 and outlives the rest, 0.3 to 0.4 seconds against 0.1 for the
	// barrel and 0.2 for the arms.
	FillParticle(core, RandomFloat(0.3f, 0.4f), Vector(0, 0, 0), 255, 255, 255, 255, 0,
		static_cast<int>(RandomFloat(12.0f, 16.0f) * scale), 0, RandomInt(0, 360));

	C_BaseEntity *owner = ResolveClientHandle(entity);
	Matrix3x4 matrix;
	// The order of the tests matters: the owner is checked before it is used, and the matrix is
	// read below only after the lookup has filled it.
	if (owner && owner->GetAttachmentMatrix(attachment, matrix) && muzzleflash_light.GetInt() != 0 && effects)
	{
		// Adding the entity index gives each firing entity its own key, so two firing together ask
		// for different lights.
		if (DynamicLight *light = effects->AllocateDynamicLight(kStriderLightKey + owner->EntityIndex()))
		{
			Matrix3x4ColumnToVector(matrix, 3, light->m_vecOrigin);
			light->m_Red = 64;
			light->m_Green = 128;
			light->m_Blue = 255;
			light->m_Exponent = 5;
			light->m_flRadius = static_cast<float>(RandomInt(32, 128));
			// The decay matches the lifetime below: a radius of 100 loses 2000 units a second and
			// reaches zero after 0.05 seconds.
			light->m_flDecay = light->m_flRadius * 20.0f;
			light->m_flDie = Now() + 0.05f;
		}
	}
}

void CTempEnts::AttachViewFlashModel(int, C_BaseEntity *entity, int, int)
{
	if (!entity)
		return;
	// The entity's origin is the fallback position; it stays in place when attachment 1 cannot be
	// found.
	C_LocalTempEntity *flash = AllocTent(entity->GetAbsoluteOrigin(), m_pViewFlashModel);
	if (!flash)
		return;
	Vector origin;
	QAngle angles;
	if (entity->GetAttachmentPlacement(1, origin, angles))
	{
		flash->SetAbsoluteOrigin(origin);
		flash->SetAbsoluteAngles(angles);
	}
	flash->AttachToParent(entity, 1);
	flash->m_flDieTime = Now() + 0.5f;
}
