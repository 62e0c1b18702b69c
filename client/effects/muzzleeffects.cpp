/*
 * Makes weapon flashes, sparks and dust out of short-lived particles, plays a ricochet sound and
 * looks up where an entity's attachment is. The eight-sprite flash is built by AddFlashSprites,
 * either in world space for FX_MuzzleEffect or in an attachment's space through AttachedFlash,
 * which can also describe it to the recording tools. The dispatched "MuzzleFlash" effect takes
 * another path: its callback works out the placement and hands the flash to the temp-entity
 * manager.
 */
#include "client/effects/muzzleeffects.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/toolframework.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/fxlines.h"
#include "client/effects/itempents.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "engine/iengineclient.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/vprof.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"

namespace
{
// The muzzle and tracer materials, kept loaded while a level runs.
const char *const kMuzzleFlashMaterials[] = {"effects/muzzleflash1", "effects/muzzleflash2",
	"effects/muzzleflash3", "effects/muzzleflash4", "effects/bluemuzzle", "effects/gunshipmuzzle",
	"effects/gunshiptracer", "sprites/physcannon_bluelight2", "effects/combinemuzzle1", "effects/combinemuzzle2",
	"effects/combinemuzzle2_nocull", nullptr};
CClientEffectMaterials s_PrecacheMuzzleFlash(kMuzzleFlashMaterials);

unsigned char ByteOf(float value)
{
	// Fractions are cut off, not rounded, before the clamp: 10.9 gives 10, 300 gives 255.
	return static_cast<unsigned char>(std::clamp(static_cast<int>(value), 0, 255));
}

// Eight sprites from the origin along forward, each smaller than the one
// before; false when the emitter refused one (the rest are not added).
bool AddFlashSprites(CSimpleEmitter *emitter, const Vector &origin, const Vector &forward, float scale,
	float sizeScale, float dieTime, const unsigned char *colour)
{
	for (int i = 1; i <= 8; ++i)
	{
		// At scale 1 the sprites stand 2, 4 and so on up to 16 units from the origin.
		const Vector position = origin + forward * (static_cast<float>(i) * scale * 2.0f);
		char material[32];
		std::snprintf(material, sizeof(material), "effects/muzzleflash%d", ParticleRandomInt(1, 4));
		auto *particle = static_cast<SimpleEmitterParticle *>(
			emitter->AddParticleAt(sizeof(SimpleEmitterParticle), emitter->FindMaterial(material), position));
		if (!particle)
			return false;
		particle->m_flLifetime = 0.0f;
		particle->m_flDieTime = dieTime;
		particle->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
		for (int c = 0; c < 3; ++c)
			particle->m_uchColor[c] = colour ? colour[c] : 255;
		particle->m_uchStartAlpha = 255;
		particle->m_uchEndAlpha = 128;
		// The factor falls from 11/9 to 4/9 along the flash. At size scale 1 the first sprite gets
		// 7.3 to 11 and the last 2.7 to 4, before the cut to whole units; neighbouring ranges
		// overlap.
		const float size = ParticleRandomFloat(6.0f, 9.0f) * static_cast<float>(12 - i) / 9.0f * sizeScale;
		particle->m_uchStartSize = particle->m_uchEndSize = ByteOf(size);
		particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		particle->m_flRollDelta = 0.0f;
		particle->m_iFlags = 0;
	}
	return true;
}

// The particle-system tool record of an attached flash.
void RecordAttachedFlash(CParticleEffect *emitter, float scale, float sizeScale, const CBaseHandle &entity,
	int attachment, const unsigned char *colour, bool oneFrame)
{
	CClientTools *tools = ClientTools();
	if (!tools || !tools->IsRecordingMode())
		return;
	C_BaseEntity *owner = ResolveClientHandle(entity);
	if (owner)
		owner->RecordToolState();
	const int id = ParticleMgr()->NextToolParticleEffectId();
	// The emitter and the message carry the same id, which ties the two together.
	emitter->SetToolRecordingId(id);

	KeyValues *message = new KeyValues("ParticleSystem_Create");
	message->WriteString("name", "FX_MuzzleEffectAttached");
	message->WriteInt("id", id);
	message->WriteFloat("time", gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
	KeyValues *sprites = message->CreateKey("DmeSpriteEmitter");
	sprites->WriteInt("count", 9);
	sprites->WriteFloat("duration", 0.0f);
	sprites->WriteString("material", "effects/muzzleflash2");
	sprites->WriteInt("active", 1);
	KeyValues *initializers = sprites->CreateKey("initializers");

	KeyValues *position = initializers->CreateKey("DmeLinearAttachedPositionInitializer");
	// The pointer field carries the index itself, not an address; -1 stands for an owner that does
	// not resolve.
	const intptr_t index = owner ? owner->EntityIndex() : -1;
	position->WritePointer("entindex", reinterpret_cast<void *>(index));
	position->WriteInt("attachmentIndex", attachment);
	position->WriteFloat("linearOffsetX", 2.0f * scale);

	KeyValues *lifetime = initializers->CreateKey("DmeRandomLifetimeInitializer");
	// A one-frame flash is recorded as 1/24 s, not as the 0.0001 s its particles are given.
	const float life = oneFrame ? 1.0f / 24.0f : 0.1f;
	lifetime->WriteFloat("minLifetime", life);
	lifetime->WriteFloat("maxLifetime", life);

	KeyValues *velocity = initializers->CreateKey("DmeConstantVelocityInitializer");
	velocity->WriteFloat("velocityX", 0.0f);
	velocity->WriteFloat("velocityY", 0.0f);
	velocity->WriteFloat("velocityZ", 0.0f);

	KeyValues *roll = initializers->CreateKey("DmeRandomRollInitializer");
	roll->WriteFloat("minRoll", 0.0f);
	roll->WriteFloat("maxRoll", 360.0f);

	KeyValues *rollSpeed = initializers->CreateKey("DmeRandomRollSpeedInitializer");
	rollSpeed->WriteFloat("minRollSpeed", 0.0f);
	rollSpeed->WriteFloat("maxRollSpeed", 0.0f);

	KeyValues *colours = initializers->CreateKey("DmeRandomInterpolatedColorInitializer");
	const Color tint = colour ? Color(colour[0], colour[1], colour[2], 255) : Color(255, 255, 255, 255);
	colours->WriteColor("color1", tint);
	colours->WriteColor("color2", tint);

	KeyValues *alpha = initializers->CreateKey("DmeRandomAlphaInitializer");
	alpha->WriteInt("minStartAlpha", 255);
	alpha->WriteInt("maxStartAlpha", 255);
	alpha->WriteInt("minEndAlpha", 128);
	alpha->WriteInt("maxEndAlpha", 128);

	KeyValues *size = initializers->CreateKey("DmeMuzzleFlashSizeInitializer");
	// The size factor of AddFlashSprites, stated from its small end: 4/9 for the last sprite and
	// 1/9 more for each one nearer the muzzle, up to 11/9.
	size->WriteFloat("indexedBase", 4.0f * sizeScale / 9.0f);
	size->WriteFloat("indexedDelta", sizeScale / 9.0f);
	size->WriteFloat("minRandomFactor", 6.0f);
	size->WriteFloat("maxRandomFactor", 9.0f);

	ToolFrameworkClient_PostMessage(0, message);
	// This function still owns the message after posting it, so it destroys it here.
	message->Destroy();
}

void AttachedFlash(float scale, float jitter, float dieTime, const CBaseHandle &entity, int attachment,
	const unsigned char *colour, bool record)
{
	CVProfScope scope("FX_MuzzleEffect", 0, "Particle/Effect Rendering");
	EffectRefPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("MuzzleFlash", entity, attachment);
	if (!emitter)
		return;
	// Only the size is jittered and held to 0.5..8; the spacing uses the plain scale. Scale 1 with
	// jitter 0.25 gives 0.75 to 1.25, while scale 0.5 cannot go below 0.5.
	const float sizeScale = std::clamp(ParticleRandomFloat(scale - jitter, scale + jitter), 0.5f, 8.0f);
	// Positions are in the attachment's own space: zero is the attachment point and the flash runs
	// along +x.
	const bool complete = AddFlashSprites(emitter.Get(), Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f), scale,
		sizeScale, dieTime, colour);
	// A flash cut short by a refused sprite is not recorded. The 0.001 s test recognises the
	// 0.0001 s passed for one frame.
	if (complete && record)
		RecordAttachedFlash(emitter.Get(), scale, sizeScale, entity, attachment, colour, dieTime < 0.001f);
}

void MuzzleFlashCallback(const CEffectParams &data)
{
	Vector origin = data.m_vOrigin;
	QAngle angles = data.m_vAngles;
	const CBaseHandle entity(static_cast<uint32>(data.m_hEntity));
	// A handle that is -1, has entry index 0 or does not resolve leaves the origin and angles sent
	// with the effect in use. An entity without a renderable gets no flash.
	if (data.m_hEntity != -1 && entity.GetEntryIndex() > 0 && ResolveClientHandle(entity))
	{
		IClientRenderable *renderable = cl_entitylist ? cl_entitylist->GetRenderableFromHandle(entity) : nullptr;
		if (!renderable)
			return;
		if (data.m_nAttachmentIndex != 0)
		{
			renderable->GetAttachmentPlacement(data.m_nAttachmentIndex, origin, angles);
		}
		else
		{
			origin = renderable->GetDrawOrigin();
			angles = renderable->GetDrawAngles();
		}
	}
	if (!g_pTempEntityManager)
		return;
	const int flags = data.m_fFlags;
	// The first-person bit travels as the separate bool, so it is masked out of the flags.
	g_pTempEntityManager->MuzzleFlashAt(origin, angles, flags & ~MUZZLEFLASH_FIRSTPERSON, entity,
		(flags & MUZZLEFLASH_FIRSTPERSON) != 0);
}
ClientEffectRegistration s_MuzzleFlashEffect("MuzzleFlash", MuzzleFlashCallback);
} // namespace

void FX_MuzzleEffectAttached(float scale, const CBaseHandle &entity, int attachment, const unsigned char *colour,
	bool oneFrame)
{
	// The tiny lifetime is how "one frame" reaches AttachedFlash, which has no parameter for it.
	// This variant asks for the tool record.
	AttachedFlash(scale, 0.25f, oneFrame ? 0.0001f : 0.1f, entity, attachment, colour, true);
}

void FX_MuzzleEffectAttachedTimed(float scale, float dieTime, const CBaseHandle &entity, int attachment,
	const unsigned char *colour, bool oneFrame)
{
	// oneFrame overrides dieTime. The size varies by 0.1 instead of 0.25, and no tool record is
	// made.
	AttachedFlash(scale, 0.1f, oneFrame ? 0.0001f : dieTime, entity, attachment, colour, false);
}

void FX_MuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int, const unsigned char *colour)
{
	CVProfScope scope("FX_MuzzleEffect", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("MuzzleFlash");
	if (!emitter)
		return;
	emitter->SetSortPosition(origin);
	Vector forward;
	AnglesToForward(angles, forward);
	const float sizeScale = std::clamp(ParticleRandomFloat(scale - 0.25f, scale + 0.25f), 0.5f, 8.0f);
	// Here origin and forward are in world space and the lifetime is fixed at 0.1 s. A refused
	// sprite just leaves a shorter flash, so the result is not used.
	AddFlashSprites(emitter.Get(), origin, forward, scale, sizeScale, 0.1f, colour);
}

// One sprite at the origin; angles, scale and colour are ignored. Its size and full opacity hold
// for 0.15 s, so it vanishes rather than fades.
void FX_GunshipMuzzleEffect(const Vector &origin, const QAngle &, float, int, const unsigned char *)
{
	CVProfScope scope("FX_GunshipMuzzleEffect", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("MuzzleFlash");
	if (!emitter)
		return;
	emitter->SetSortPosition(origin);
	auto *particle = static_cast<SimpleEmitterParticle *>(emitter->AddParticleAt(sizeof(SimpleEmitterParticle),
		emitter->FindMaterial("effects/gunshipmuzzle"), origin));
	if (!particle)
		return;
	particle->m_flLifetime = 0.0f;
	particle->m_flDieTime = 0.15f;
	particle->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
	particle->m_uchStartSize = particle->m_uchEndSize = ByteOf(ParticleRandomFloat(40.0f, 50.0f));
	particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	particle->m_flRollDelta = 0.15f;
	particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = 255;
	particle->m_uchStartAlpha = particle->m_uchEndAlpha = 255;
	particle->m_iFlags = 0;
}

void FX_BlueSparkMuzzleEffect(const Vector &origin, const QAngle &angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	// The lines share one direction, each 1.5 times as fast as the one before: 100, 150, 225,
	// 337.5, 506.25. The fifth argument grows along, from 30 to about 152.
	float speed = 100.0f;
	for (int i = 0; i < 5; ++i)
	{
		FX_QueueDiscreteLine(origin, forward, speed, 32.0f, speed * 0.3f, 5.0f, 0.3f, "effects/bluespark");
		speed *= 1.5f;
	}
}

void FX_RicochetSound(const Vector &origin)
{
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, "FX_RicochetSound.Ricochet", &origin);
}

void FX_Dust(const Vector &origin, const Vector &direction, float size, float speed)
{
	CVProfScope scope("FX_Dust", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("dust");
	if (!emitter)
		return;
	emitter->SetSortPosition(origin);
	emitter->SetFadeDistances(32.0f, 64.0f);

	// Held before converting: a size no int holds (or not a number) gives
	// the bound it lies beyond.
	const float half = size * 0.5f;
	// One puff for every two units of size: size 20 gives 10, size 100 gives 32. Not a number
	// fails both tests and gives 1.
	const int puffs = half >= 32.0f ? 32 : (half >= 1.0f ? static_cast<int>(half) : 1);
	float speedFactor = speed * 0.1f;
	// A negative speed gives 1, but 0 stays 0 and the puffs then do not drift. A speed above 480
	// is held at 48.
	if (speedFactor < 0.0f)
		speedFactor = 1.0f;
	else if (speedFactor > 48.0f)
		speedFactor = 48.0f;

	const Vector centre = origin + direction * size;
	// Light is sampled once, at the centre, and shared by the puffs; without an engine interface
	// it counts as white.
	const Vector light = engine ? engine->GetLightForPoint(centre, true) : Vector(1.0f, 1.0f, 1.0f);
	const ParticleMaterialHandle materials[2] = {emitter->FindMaterial("particle/particle_smokegrenade"),
		emitter->FindMaterial("particle/particle_noisesphere")};
	const float spread = size * 0.25f;
	for (int i = 0; i < puffs; ++i)
	{
		Vector position = centre;
		position.x += ParticleRandomFloat(-spread, spread);
		position.y += ParticleRandomFloat(-spread, spread);
		position.z += ParticleRandomFloat(-spread, spread);
		SimpleEmitterParticle *puff =
			emitter->AddDefaultParticle(materials[ParticleRandomInt(0, 1)], position, 0.0f, 0);
		if (!puff)
			continue;
		puff->m_flLifetime = 0.0f;
		puff->m_flDieTime = ParticleRandomFloat(0.4f, 1.5f);
		// The factor i strings the puffs out: the first stays put, later ones tend to go faster.
		// At speed 200, puff 5 gets 50 to 100 times the direction; z is then dropped to keep the
		// drift level.
		puff->m_vecVelocity =
			direction * ParticleRandomFloat(0.5f * speedFactor, speedFactor) * static_cast<float>(i);
		puff->m_vecVelocity.z = 0.0f;
		const int n = ParticleRandomInt(48, 64);
		// n is the base grey, light adds to it, and the 16 and 8 warm the tint. With n = 50, white
		// light gives (116, 108, 100) and darkness (66, 58, 50).
		puff->m_uchColor[0] = ParticleByte(static_cast<float>(n + 16) + light.x * static_cast<float>(n));
		puff->m_uchColor[1] = ParticleByte(static_cast<float>(n + 8) + light.y * static_cast<float>(n));
		puff->m_uchColor[2] = ParticleByte(static_cast<float>(n) + light.z * static_cast<float>(n));
		puff->m_uchStartAlpha = ParticleByte(ParticleRandomInt(32, 128));
		puff->m_uchEndAlpha = 0;
		puff->m_uchStartSize = ParticleByte(ParticleRandomInt(2, 8));
		puff->m_uchEndSize = ParticleByte(ParticleRandomInt(24, 48));
		puff->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		puff->m_flRollDelta = ParticleRandomFloat(-1.0f, 1.0f);
	}
}

bool FX_AttachmentOriginAndAngles(const CBaseHandle &entity, int attachment, Vector *origin, QAngle *angles)
{
	// No entity or no attachment asked for: the outputs are zeroed. An entity
	// that is not drawn now: the caller's values stay as they were.
	if (!entity.IsValid() || attachment < 1)
	{
		if (origin)
			*origin = Vector(0.0f, 0.0f, 0.0f);
		if (angles)
			*angles = QAngle(0.0f, 0.0f, 0.0f);
		return false;
	}
	IClientRenderable *renderable = cl_entitylist ? cl_entitylist->GetRenderableFromHandle(entity) : nullptr;
	if (!renderable)
		return false;
	// Zeroed first, so whatever the renderable leaves unwritten comes back as 0. The true below
	// means that a renderable was found.
	Vector at(0.0f, 0.0f, 0.0f);
	QAngle facing(0.0f, 0.0f, 0.0f);
	renderable->GetAttachmentPlacement(attachment, at, facing);
	if (origin)
		*origin = at;
	if (angles)
		*angles = facing;
	return true;
}

bool FX_AttachmentMatrix(const CBaseHandle &entity, int attachment, Matrix3x4 &matrix)
{
	Vector origin;
	QAngle angles;
	if (!FX_AttachmentOriginAndAngles(entity, attachment, &origin, &angles))
	{
		// On failure origin and angles may not have been written, so they are not read; the caller
		// gets an identity matrix instead.
		SetIdentityMatrix3x4(matrix);
		return false;
	}
	AnglesOriginToMatrix3x4(angles, origin, matrix);
	return true;
}
