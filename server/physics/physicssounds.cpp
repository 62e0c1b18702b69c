/*
 * Turns collision and sliding events into sounds, dust, sparks and screen shakes, using the sound
 * names and materials of the surfaces involved. Impacts are queued first and played together from
 * a batch, whereas breaks are emitted at once. Scrapes are continuous: each report for a sliding
 * entity starts or refreshes a looping patch in a slot of g_CollisionEvents, and a slot that is no
 * longer refreshed is expired. The slot's pObject and patch are set and cleared together, which is
 * how a free slot is told from a playing one.
 */
#include "server/physics/physicssounds.h"

#include <algorithm>
#include <cmath>

#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/enginerandom.h"
#include "game_shared/util/gametime.h"
#include "public/engine/isoundemittersystem.h"
#include "server/core/entity/baseentity.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/playermessages.h"
#include "server/effects/effectsserver.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// These scale the shake built in PhysicsImpactShake and are read at each impact, so a change takes
// effect at once.
ConVar collision_shake_amp("collision_shake_amp", "0.2");
ConVar collision_shake_freq("collision_shake_freq", "0.5");
ConVar collision_shake_time("collision_shake_time", "0.5");

namespace
{
// Friction: the least energy that scrapes audibly, the volume per unit of
// energy (squared afterwards), the game material that never scrapes, and
// the energies of dust and sparks.
constexpr float kMinFrictionSoundEnergy = 75.0f;
constexpr float kFrictionVolumePerEnergy = 0.0000645161f;
constexpr int kNoFrictionMaterial = 'X';
constexpr float kConcreteDustEnergy = 7840.0f;
constexpr float kDirtDustEnergy = 2250.0f;
constexpr float kSparksEnergy = 25000.0f;

// Resolves one of a surface's sounds to playable parameters. It returns false for missing sound
// data and for a null or empty name, so callers need not check those first.
bool Lookup(const SurfaceSoundData *sounds, int which, SoundScriptParams &params)
{
	if (!sounds || !sounds->names[which] || !sounds->names[which][0])
		return false;
	return CBaseEntity::LookupSoundParameters(sounds->names[which], static_cast<int16>(sounds->handles[which]), params);
}
} // namespace

// ---------------------------------------------------------------------------
// Impact sounds

SurfaceSoundData *PhysicsSurfaceSounds(int surface)
{
	return g_pSurfaceProps ? g_pSurfaceProps->GetSurfaceSounds(surface) : nullptr;
}

void PhysicsImpactSound(CBaseEntity *entity, IPhysicsObject *object, int channel, int surface, int hitSurface,
	float volume, float impactSpeed)
{
	// The volume only decides whether the impact is heard at all. What is queued is a loudness
	// made from the speed.
	if (volume < 0.05f || impactSpeed < 70.0f)
		return;
	// Loudness grows with the square of the speed and is full at 320: a speed of 160 gives 0.25,
	// and the slowest accepted, 70, gives about 0.05.
	const float speedVolume = std::min(1.0f, (impactSpeed / 320.0f) * (impactSpeed / 320.0f));
	PhysicsAddImpactSound(PhysicsGameSystem()->m_ImpactSounds, entity, entity ? entity->EntityIndex() : 0, channel,
		object, surface, hitSurface, speedVolume, impactSpeed);
}

void PhysicsPlayImpactSounds(CUtlVector<ImpactSoundEntry> &batch)
{
	for (int i = batch.Count() - 1; i >= 0; --i)
	{
		ImpactSoundEntry &sound = batch[i];
		const SurfaceSoundData *sounds = PhysicsSurfaceSounds(sound.surfaceProps);
		// A surface with no hard impact sound is silent, even if it has a soft one, because hard
		// is the default that soft replaces.
		if (!sounds || !sounds->names[SURFACE_SOUND_IMPACT_HARD] || !sounds->names[SURFACE_SOUND_IMPACT_HARD][0])
			continue;
		int which = SURFACE_SOUND_IMPACT_HARD;
		const SurfaceSoundData *hit = PhysicsSurfaceSounds(sound.surfacePropsHit);
		// Soft wins when the other surface is softer than this one's threshold, or the hit is
		// slower than the velocity threshold. With a velocity threshold of 500, a hit at 200
		// sounds soft; with a threshold of 0 speed is ignored and hardness alone decides.
		if (sounds->names[SURFACE_SOUND_IMPACT_SOFT] && sounds->names[SURFACE_SOUND_IMPACT_SOFT][0] && hit &&
			(hit->hardness < sounds->hardThreshold ||
				(sounds->hardVelocityThreshold > 0.0f && sounds->hardVelocityThreshold > sound.impactSpeed)))
			which = SURFACE_SOUND_IMPACT_SOFT;
		SoundScriptParams params;
		if (!Lookup(sounds, which, params))
			break;
		// Capped at 1, so an entry can lower the script's volume but not raise it.
		const float volume = std::min(sound.volume, 1.0f);
		CPASAttenuationFilter filter(sound.origin, params.m_nSoundLevel);
		EmitSoundParams emit;
		emit.m_nChannel = sound.channel;
		emit.m_pSoundName = params.m_szSoundName;
		emit.m_flVolume = params.m_flVolume * volume;
		emit.m_SoundLevel = params.m_nSoundLevel;
		emit.m_nPitch = params.m_nPitch;
		// This points into the batch entry, and the name above points into params, so both must
		// stay in place until EmitSound returns. The batch is cleared only after the loop for that
		// reason.
		emit.m_pOrigin = &sound.origin;
		CBaseEntity::EmitSound(filter, sound.entityIndex, emit);
	}
	batch.RemoveAll();
}

// ---------------------------------------------------------------------------
// Scrapes

FrictionSound *CCollisionEvent::FindFrictionSound(CBaseEntity *entity)
{
	// A free slot is only remembered while the search goes on, since the entity's own slot may
	// come later. Returning the first free one at once could start a second loop for the same
	// entity. Null means that all slots belong to other entities.
	FrictionSound *free = nullptr;
	for (FrictionSound &slot : m_FrictionSounds)
	{
		if (slot.pObject == entity)
			return &slot;
		if (!slot.pObject && !free)
			free = &slot;
	}
	return free;
}

// Starts or refreshes the scrape of an entity. It is meant to be called repeatedly while the
// sliding lasts, because a single call is heard only until the slot expires.
void PhysicsFrictionSound(CBaseEntity *entity, IPhysicsObject *object, const char *soundName, int handle, float volume)
{
	if (!entity)
		return;
	volume = std::min(volume, 1.0f);
	// Written as a negated comparison so that a volume that is not a number is rejected too.
	if (!(volume > 1.0f / 128.0f))
		return;
	FrictionSound *slot = g_CollisionEvents.FindFrictionSound(entity);
	if (!slot)
		return;
	SoundScriptParams params;
	if (!soundName || !CBaseEntity::LookupSoundParameters(soundName, static_cast<int16>(handle), params))
		return;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	if (!slot->pObject)
	{
		// Starting takes more than 0.1, while a scrape already playing goes on down to 1/128. The
		// gap keeps a sound near the limit from starting and stopping over and over.
		if (params.m_flVolume * volume <= 0.1f)
			return;
		slot->pObject = entity;
		CPASAttenuationFilter filter(entity, params.m_nSoundLevel);
		slot->patch = controller.CreatePatch(filter, entity->EntityIndex(), CHAN_BODY, params.m_szSoundName,
			params.m_nSoundLevel);
		controller.Play(slot->patch, params.m_flVolume * volume, params.m_nPitch);
	}
	else
	{
		controller.ChangeVolume(slot->patch, params.m_flVolume * volume, 0.1f);
		// The pitch follows the volume between the script's limits and is cut to a whole number:
		// limits of 90 and 110 at volume 0.5 give 100. Both changes glide over 0.1 seconds so that
		// steps are not heard.
		controller.ChangePitch(slot->patch,
			static_cast<float>(static_cast<int>(params.m_nPitchLow + (params.m_nPitchHigh - params.m_nPitchLow) * volume)), 0.1f);
	}
	// This is the refresh ExpireFrictionSounds looks at. Calls that return earlier, such as those
	// too quiet, do not reach it, so a fading scrape ends by itself.
	slot->flLastUpdateTime = Now();
	slot->flLastEffectTime = Now();
}

void PhysicsStopFrictionSound(CBaseEntity *entity)
{
	FrictionSound *slot = g_CollisionEvents.FindFrictionSound(entity);
	// The search may hand back a free slot when the entity has none, hence the check that the slot
	// is really its own.
	if (!slot || slot->pObject != entity || !slot->patch)
		return;
	CSoundEnvelopeController::Instance().DestroyPatch(slot->patch);
	slot->patch = nullptr;
	slot->pObject = nullptr;
}

void CCollisionEvent::ExpireFrictionSounds()
{
	for (FrictionSound &slot : m_FrictionSounds)
	{
		// Must run regularly, as nothing else ends a scrape whose contact simply stops being
		// reported.
		if (slot.patch && Now() - slot.flLastUpdateTime > 0.1f)
		{
			CSoundEnvelopeController::Instance().DestroyPatch(slot.patch);
			slot.patch = nullptr;
			slot.pObject = nullptr;
		}
	}
}

void CCollisionEvent::StopAllFrictionSounds()
{
	// Clears every slot, with or without a patch, so that no entity pointer is left behind.
	for (FrictionSound &slot : m_FrictionSounds)
	{
		if (slot.patch)
			CSoundEnvelopeController::Instance().DestroyPatch(slot.patch);
		slot.patch = nullptr;
		slot.pObject = nullptr;
	}
}

// ---------------------------------------------------------------------------
// Breaks, dust and shakes

void PhysicsBreakSound(CBaseEntity *entity, IPhysicsObject *object, const Vector &position)
{
	// The object is needed only for its material, which picks the break sound.
	if (!object)
		return;
	const SurfaceSoundData *sounds = PhysicsSurfaceSounds(object->GetMaterialIndex());
	SoundScriptParams params;
	if (!Lookup(sounds, SURFACE_SOUND_BREAK, params))
		return;
	CPASAttenuationFilter filter(position, params.m_nSoundLevel);
	EmitSoundParams emit;
	emit.m_nChannel = CHAN_STATIC;
	emit.m_pSoundName = params.m_szSoundName;
	emit.m_flVolume = params.m_flVolume;
	emit.m_SoundLevel = params.m_nSoundLevel;
	emit.m_nPitch = params.m_nPitch;
	emit.m_pOrigin = &position;
	// Emitted under entity index 0 at a fixed position, so the sound is not tied to the entity
	// that broke.
	CBaseEntity::EmitSound(filter, 0, emit);
}

void PhysicsImpactDust(CGameCollisionEvent *event, int surface)
{
	// Without surface properties the material is 0, which matches no case below, so no dust is
	// made.
	const int material = g_pSurfaceProps ? g_pSurfaceProps->GetGameMaterial(surface) : 0;
	float threshold;
	if (material == 'C')
		threshold = 340.0f;
	else if (material == 'D' || material == 'N')
		threshold = 200.0f;
	else
		return;
	// The contact point comes from the internal data, so an event without it makes no dust however
	// hard the hit.
	if (event->collisionSpeed < threshold || !event->pInternalData)
		return;
	Vector point;
	event->pInternalData->GetContactPoint(point);
	// Drawn in this order, one statement each: the arguments of one call
	// would leave the order of the draws to the compiler.
	const float x = RandomFloat(-1.0f, 1.0f);
	const float y = RandomFloat(-1.0f, 1.0f);
	const float z = EngineRandomFloat(0.3f, 1.0f);
	// The vertical part is at least 0.3, so the dust leaves upwards and the vector is never zero
	// when normalized.
	Vector direction(x, y, z);
	VectorNormalize(direction);
	CEffectsServer::GetInstance()->Dust(point, direction, 8.0f, event->collisionSpeed);
}

float PhysicsImpactShakeAmplitude(const CGameCollisionEvent *event, int index)
{
	IPhysicsObject *object = event->pObjects[index];
	// The index is 0 or 1, so its negation picks the other side of the collision.
	IPhysicsObject *other = event->pObjects[!index];
	if (!object || !other)
		return 0.0f;
	const float mass = object->GetMass();
	// Only a heavy object striking a static one shakes the screen. The time since the last
	// collision must exceed 0.25, so an object rattling in place does not shake it on every
	// bounce. Flag 0x0040 is the one physicssolver.cpp names kGameFlagPenetrating.
	if (mass < 500.0f || !other->IsStatic() || (object->GetGameFlags() & 0x0040) || event->collisionSpeed <= 30.0f ||
		event->deltaCollisionTime <= 0.25f)
		return 0.0f;
	// Mass counts up to 2000. At the default amplitude, a mass of 3000 hitting at 300 gives 0.2 *
	// 0.0000666667 * 2000 * 300 = 8, and so a radius of 480.
	return collision_shake_amp.GetFloat() * 0.0000666667f * std::min(mass, 2000.0f) * event->collisionSpeed;
}

void PhysicsImpactShake(CGameCollisionEvent *event, int index)
{
	const float amplitude = PhysicsImpactShakeAmplitude(event, index);
	if (amplitude <= 0.0f)
		return;
	// Without internal data the shake is centred on the world origin.
	Vector point(0.0f, 0.0f, 0.0f);
	if (event->pInternalData)
		event->pInternalData->GetContactPoint(point);
	UTIL_ShakeScreens(point, amplitude, collision_shake_freq.GetFloat(), collision_shake_time.GetFloat(),
		amplitude * 60.0f, 0, false);
}

float PhysPlayFrictionSound(CBaseEntity *entity, IPhysicsObject *object, float energy, int surface,
	int otherSurface)
{
	// The negated comparison also turns away an energy that is not a number.
	if (!entity || !(energy >= kMinFrictionSoundEnergy) || surface < 0 || !g_pSurfaceProps)
		return 0.0f;
	const SurfaceSoundData *own = PhysicsSurfaceSounds(surface);
	const SurfaceSoundData *other = PhysicsSurfaceSounds(otherSurface);
	if (!own || !other || g_pSurfaceProps->GetGameMaterial(surface) == kNoFrictionMaterial ||
		g_pSurfaceProps->GetGameMaterial(otherSurface) == kNoFrictionMaterial)
		return 0.0f;

	// 7750 gives 0.25 and 15500 gives 1. The floor of 75 gives only about 0.00002, so
	// PhysicsFrictionSound drops anything under an energy of about 1370, and a new loop at script
	// volume 1 needs about 4900.
	const float scaled = energy * kFrictionVolumePerEnergy;
	const float volume = scaled * scaled;
	const char *smooth = own->names[SURFACE_SOUND_SCRAPE_SMOOTH];
	const int which = smooth && smooth[0] && other->roughnessFactor < own->roughThreshold
		? SURFACE_SOUND_SCRAPE_SMOOTH
		: SURFACE_SOUND_SCRAPE_ROUGH;
	PhysicsFrictionSound(entity, object, own->names[which], own->handles[which], volume);
	// Returned as computed: the cap at 1 happens inside PhysicsFrictionSound, so an energy of
	// 31000 returns 4. It does not tell whether a sound really started.
	return volume;
}

void PhysFrictionEffects(const Vector &point, const Vector &velocity, float energy, int surface, int otherSurface)
{
	if (!g_pSurfaceProps)
		return;
	Vector direction = velocity * -1.0f;
	VectorNormalize(direction);
	const int material = g_pSurfaceProps->GetGameMaterial(surface);
	const int otherMaterial = g_pSurfaceProps->GetGameMaterial(otherSurface);
	// Dust depends on the surface slid over, sparks on both. They do not exclude each other: metal
	// over concrete at 30000 gives both.
	if ((otherMaterial == 'C' && energy >= kConcreteDustEnergy) || (otherMaterial == 'D' && energy >= kDirtDustEnergy))
		CEffectsServer::GetInstance()->Dust(point, direction, 1.0f, 16.0f);
	if (energy > kSparksEnergy && (material == 'M' || material == 'G') && (otherMaterial == 'C' || otherMaterial == 'M'))
		CEffectsServer::GetInstance()->MetalSparks(point, direction);
}
