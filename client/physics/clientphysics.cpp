/*
 * Steps a client-side physics world and turns what it reports into sounds, splashes and entity
 * touches. InitClientPhysics has to succeed first; the level hooks then create and destroy the
 * environment, and PhysicsSimulate drives a frame. During the step the engine calls back into
 * g_Collisions: AllowCollision filters pairs, OnAfterCollision fills the impact queue of
 * g_PhysicsSystem, OnFriction feeds the scrape slots, and touches are buffered. After the step the
 * awake entities are synced, and only then are touches dispatched, stale scrapes and fluid
 * contacts dropped and the impact queue played.
 */
#include "client/physics/clientphysics.h"

#include <algorithm>
#include <cmath>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/splasheffects.h"
#include "client/game/gamerules.h"
#include "client/world/worldentities.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/isoundemittersystem.h"
#include "engine/istaticpropmgr.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/physics/ragdoll.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

IPhysics *physics = nullptr;
IPhysicsSurfaceProps *physprops = nullptr;
IPhysicsCollision *physcollision = nullptr;
IPhysicsEnvironment *g_pPhysicsEnvironment = nullptr;
IPhysicsObjectPairHash *g_pEntityPairHash = nullptr;

ConVar cl_phys_timescale("cl_phys_timescale", "1.0", FCVAR_CHEAT,
	"Sets the scale of time for client-side physics (ragdolls)");
ConVar cl_ragdoll_collide("cl_ragdoll_collide", "0");

namespace
{
IPhysicsObject *s_pWorldPhysicsObject = nullptr;

// The client always simulates at this internal step, whatever the server's
// tick.
constexpr float kClientPhysicsTimestep = 0.015f;
// Impacts: the pair must not have collided in the last 0.1 s, and only
// speeds above 70 sound; 320 units/s is full volume.
constexpr float kImpactMinInterval = 0.1f;
constexpr float kImpactMinSpeed = 70.0f;
constexpr float kImpactFullVolumeSpeed = 320.0f;
// Scrapes: quieter energies are ignored; the sound is rechecked every
// 0.1 s, and in multiplayer an entity's effects come at most every 0.5 s.
constexpr float kScrapeMinEnergy = 0.05f;
constexpr float kScrapeSoundMinEnergy = 75.0f;
constexpr float kScrapeVolumePerEnergy = 1.0f / 15500.0f;
constexpr float kFrictionExpiry = 0.1f;
constexpr float kFrictionEffectInterval = 0.5f;
// Fluid contacts are remembered this long; a second entry within 0.5 s of
// the first does not splash.
constexpr float kFluidContactLife = 2.0f;
constexpr float kFluidSplashInterval = 0.5f;

// Game flags of physics objects, as the collision rules read them.

C_BaseEntity *EntityOf(void *gameData)
{
	return static_cast<C_BaseEntity *>(gameData);
}

C_BaseEntity *EntityOf(IPhysicsObject *object)
{
	return object ? EntityOf(object->GetGameData()) : nullptr;
}

// A scripted mover: pushed (move type 7), or parented unless both it and
// the root of its parent chain move by physics (an attached ragdoll).
bool IsScriptedMover(C_BaseEntity *entity)
{
	if (entity->m_MoveType == MOVETYPE_PUSH)
		return true;
	// An unparented entity that is not pushed is never a mover. A parented one escapes only when
	// it and its root both use MOVETYPE_VPHYSICS; a missing root counts as a mover.
	if (!entity->GetMoveParentEntity())
		return false;
	C_BaseEntity *root = entity->RootOfParentChain();
	return !(entity->m_MoveType == MOVETYPE_VPHYSICS && root && root->m_MoveType == MOVETYPE_VPHYSICS);
}

bool LookupSoundScript(const char *name, SoundScriptParams &params)
{
	return name && name[0] && C_BaseEntity::LookupSoundParameters(name, params);
}

// A scrape slot goes silent and free.
void FreeFrictionSlot(FrictionSlot &slot)
{
	// The patch has to be destroyed before the reset, because the reset overwrites the only
	// pointer the slot holds to it. The default slot has a null pEntity, which is what IsFree
	// tests.
	if (slot.pPatch)
		CSoundEnvelopeController::Instance().DestroyPatch(slot.pPatch);
	slot = FrictionSlot();
}

// The scrape sound of the surfaces for this energy: nothing for energies
// below 75, a surface without sounds, or a sound the surface lacks; the
// smooth scrape over something smoother than the surface's rough threshold,
// else the rough one, at volume (energy / 15500)^2.
void ScrapeSoundFromSurfaces(C_BaseEntity *entity, IPhysicsObject *object, float energy, int surface, int hitSurface)
{
	// Written as a negated comparison so that a NaN energy is rejected too.
	if (!entity || !(energy >= kScrapeSoundMinEnergy) || surface < 0 || !physprops)
		return;
	const SurfaceSoundData *own = physprops->GetSurfaceSounds(surface);
	const SurfaceSoundData *other = physprops->GetSurfaceSounds(hitSurface);
	if (!own || !other)
		return;
	// The volume grows with the square of the energy: 7750 scales to 0.5 and gives 0.25, 15500
	// gives 1. UpdateScrapeSound drops volumes up to 1/128, so in practice nothing is heard until
	// the energy passes about 1370, well above the 75 tested here.
	const float scaled = energy * kScrapeVolumePerEnergy;
	const char *smooth = own->names[SURFACE_SOUND_SCRAPE_SMOOTH];
	// An empty smooth name falls back to the rough sound. The roughness comes from the other
	// surface but the threshold from this one, so the two sides of one contact can choose
	// differently.
	const int which = smooth && smooth[0] && other->roughnessFactor < own->roughThreshold
		? SURFACE_SOUND_SCRAPE_SMOOTH
		: SURFACE_SOUND_SCRAPE_ROUGH;
	const char *name = own->names[which];
	if (!name || !name[0])
		return;
	ClientCollisionEvents().UpdateScrapeSound(entity, object, name, own->handles[which], scaled * scaled);
}

// The transform axis closest to the normal (by absolute dot product).
int BoxAxisClosestToNormal(const Matrix3x4 &transform, const Vector &normal)
{
	int best = 0;
	// An absolute dot product is at least 0, so starting at -1 lets axis 0 win the first
	// comparison. On a tie the lower axis is kept.
	float bestDot = -1.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		Vector column;
		Matrix3x4ColumnToVector(transform, axis, column);
		const float dot = std::fabs(DotProduct(column, normal));
		if (dot > bestDot)
		{
			bestDot = dot;
			best = axis;
		}
	}
	return best;
}

// The environment is handed the address of g_Collisions as handler and solver, so that object has
// to outlive every environment. Static storage ensures it.
CPhysicsSystem g_PhysicsSystem;
CCollisionEvent g_Collisions;
} // namespace

bool InitClientPhysics(InterfaceFactory physicsFactory)
{
	if (!physicsFactory)
		return false;
	// The pointers are stored as they arrive, so after a false return the earlier ones may already
	// be set. Callers have to go by the result, not by testing the pointers.
	physics = static_cast<IPhysics *>(physicsFactory(VPHYSICS_INTERFACE_VERSION, nullptr));
	if (!physics)
		return false;
	physprops = static_cast<IPhysicsSurfaceProps *>(physicsFactory(VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, nullptr));
	if (!physprops)
		return false;
	physcollision = static_cast<IPhysicsCollision *>(physicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
	if (!physcollision)
		return false;
	LoadSurfacePropertyManifest(physprops, g_pFullFileSystem);
	return true;
}

IPhysicsObject *GetClientWorldPhysicsObject()
{
	return s_pWorldPhysicsObject;
}

void DisableEntityCollisions(C_BaseEntity *entityA, C_BaseEntity *entityB)
{
	// The table holds entity pairs here, while AllowCollision also looks up the two physics
	// objects. Outside a level there is no table and the call does nothing.
	if (entityA && entityB && g_pEntityPairHash)
		g_pEntityPairHash->AddObjectPair(entityA, entityB);
}

void EnableEntityCollisions(C_BaseEntity *entityA, C_BaseEntity *entityB)
{
	if (entityA && entityB && g_pEntityPairHash)
		g_pEntityPairHash->RemoveObjectPair(entityA, entityB);
}

// ---------------------------------------------------------------------------
// Impact sounds

CPhysicsSystem *PhysicsSystem()
{
	return &g_PhysicsSystem;
}

void CPhysicsSystem::QueueImpactSound(C_BaseEntity *gameData, IPhysicsObject *object, int surface, int hitSurface,
	float volume, float impactSpeed)
{
	PhysicsAddImpactSound(m_ImpactSounds, gameData, 0, CHAN_STATIC, object, surface, hitSurface, volume, impactSpeed);
}

void CPhysicsSystem::PlayImpactSounds()
{
	// Nothing is removed inside the loop. An entry skipped by a continue is therefore not retried
	// next frame: the RemoveAll at the end discards it with the rest.
	for (int i = m_ImpactSounds.Count() - 1; i >= 0; --i)
	{
		ImpactSoundEntry &entry = m_ImpactSounds[i];
		const SurfaceSoundData *sounds = physprops ? physprops->GetSurfaceSounds(entry.surfaceProps) : nullptr;
		const char *hard = sounds ? sounds->names[SURFACE_SOUND_IMPACT_HARD] : nullptr;
		if (!hard || !hard[0])
			continue;
		const char *name = hard;
		const SurfaceSoundData *hit = physprops->GetSurfaceSounds(entry.surfacePropsHit);
		const char *soft = sounds->names[SURFACE_SOUND_IMPACT_SOFT];
		// The hard sound is the default. The soft one replaces it when the surface that was hit is
		// softer than this surface's threshold (hardness 0.3 against a threshold of 0.5), or when
		// the impact is below the velocity threshold. A velocity threshold of 0 switches that
		// second test off, and a missing soft name keeps the hard sound.
		if (hit && soft && soft[0] &&
			(hit->hardness < sounds->hardThreshold ||
				(sounds->hardVelocityThreshold > 0.0f && sounds->hardVelocityThreshold > entry.impactSpeed)))
			name = soft;
		// A surface whose sound has no script entry plays nothing; the other
		// entries of the frame still play.
		SoundScriptParams script;
		if (!LookupSoundScript(name, script))
			continue;
		// The clamp keeps an entry from playing louder than its script: a script volume of 0.8
		// with an entry volume of 0.25 plays at 0.2, and an entry volume of 3 still plays at 0.8.
		const float volume = std::min(entry.volume, 1.0f);
		CPASFilter filter(entry.origin);
		EmitSoundParams params;
		params.m_nChannel = entry.channel;
		params.m_pSoundName = script.m_szSoundName;
		params.m_flVolume = script.m_flVolume * volume;
		params.m_SoundLevel = script.m_nSoundLevel;
		params.m_nFlags = 0;
		params.m_nPitch = script.m_nPitch;
		// This points into the queue entry, so the queue must not be emptied or resized before
		// EmitSound returns.
		params.m_pOrigin = &entry.origin;
		params.m_flSoundTime = 0.0f;
		params.m_bEmitCloseCaption = true;
		params.m_bWarnOnMissingCloseCaption = false;
		params.m_bWarnOnDirectWaveReference = false;
		params.m_nSpeakerEntity = -1;
		params.m_hSoundScriptHandle = -1;
		C_BaseEntity::EmitSound(filter, entry.entityIndex, params);
	}
	m_ImpactSounds.RemoveAll();
}

// ---------------------------------------------------------------------------
// The environment's life and step

void CPhysicsSystem::OnLevelLoadBeforeEntities()
{
	m_ImpactSounds.RemoveAll();
}

void CPhysicsSystem::OnLevelLoadAfterEntities()
{
	// An environment that still exists is kept, so a repeated call does not leak it or build the
	// world twice. The unload hook must null the pointer for the next level to get its own.
	if (!physics || g_pPhysicsEnvironment)
		return;
	g_pPhysicsEnvironment = physics->CreateEnvironment();
	if (!g_pPhysicsEnvironment)
		return;
	g_pEntityPairHash = physics->CreateObjectPairHash();
	// Gravity is copied from the variable once; a later change of sv_gravity does not reach this
	// environment through this code.
	g_pPhysicsEnvironment->SetGravity(Vector(0.0f, 0.0f, -sv_gravity.GetFloat()));
	g_pPhysicsEnvironment->SetSimulationTimestep(kClientPhysicsTimestep);
	// Handler and solver are installed before the world and the static props are created, so the
	// rules are already in place when the first objects exist.
	g_pPhysicsEnvironment->SetCollisionEventHandler(&g_Collisions);
	g_pPhysicsEnvironment->SetCollisionSolver(&g_Collisions);
	const PhysCollideSet *world = modelinfoclient ? modelinfoclient->GetCollisionModelSet(1) : nullptr;
	s_pWorldPhysicsObject = PhysCreateWorldObjects(GetClientWorldEntity(), world, PhysDefaultObjectParams);
	if (staticpropmgr)
		staticpropmgr->CreateVPhysicsRepresentations(g_pPhysicsEnvironment, &g_SolidSetup, nullptr);
}

void CPhysicsSystem::OnLevelUnloadBeforeEntities()
{
	// Set before the entities go, so that the objects they destroy on the way out are deleted
	// under this mode. The environment itself is destroyed in the next hook.
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->SetQuickDelete(true);
}

void CPhysicsSystem::OnLevelUnloadAfterEntities()
{
	if (!physics)
		return;
	// Clear comes first: it destroys the scrape patches and forgets buffered touches and fluid
	// contacts, all of which hold raw entity pointers that must not survive into the next level.
	g_Collisions.Clear();
	if (g_pPhysicsEnvironment)
		physics->DestroyEnvironment(g_pPhysicsEnvironment);
	physics->DestroyObjectPairHash(g_pEntityPairHash);
	g_pEntityPairHash = nullptr;
	physics->DestroyAllCollisionSets();
	// Nulling these pointers is what marks "no level": PhysicsSimulate skips the step, and
	// OnLevelLoadAfterEntities is free to create a new environment.
	g_pPhysicsEnvironment = nullptr;
	s_pWorldPhysicsObject = nullptr;
}

void CPhysicsSystem::PhysicsSimulate()
{
	CVProfScope scope("CPhysicsSystem::PhysicsSimulate", 0, "Physics");
	CallJournal_RecordFrame("PhysicsSimulate");
	if (g_pPhysicsEnvironment)
	{
		// Touches reported during the step are only stored. Dispatching them at once would change
		// entity touch links while the engine is still moving objects and before the entities have
		// their new positions.
		g_Collisions.SetBuffering(true);
		const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
		// A time scale of 0.5 turns a 0.02 s frame into 0.01 s of simulation. Without globals the
		// frame time is 0.
		g_pPhysicsEnvironment->Simulate(frameTime * cl_phys_timescale.GetFloat());
		// The awake objects go into a list kept from frame to frame: its
		// room grows with the largest count seen, never with the stack.
		const int active = g_pPhysicsEnvironment->GetActiveObjectCount();
		if (active > 0)
		{
			// The list needs its full size before GetActiveObjects writes that many pointers
			// through Base().
			m_ActiveObjects.SetCount(active);
			g_pPhysicsEnvironment->GetActiveObjects(m_ActiveObjects.Base());
			for (int i = 0; i < active; ++i)
			{
				IPhysicsObject *object = m_ActiveObjects[i];
				C_BaseEntity *entity = EntityOf(object);
				if (!entity)
					continue;
				// Entities whose surrounding box depends on their physics are marked for a spatial
				// partition update, since the step may have moved them.
				if (entity->CollisionProp()->PhysicsStalesSurroundingBox())
					entity->CollisionProp()->MarkPartitionDirty();
				entity->SyncFromPhysics(object);
			}
		}
		// Buffering ends before the updates that follow; UpdateTouchEvents switches it on again
		// for the time it drains the list.
		g_Collisions.SetBuffering(false);
		g_Collisions.UpdateFrictionSounds();
		g_Collisions.UpdateTouchEvents();
		g_Collisions.UpdateFluidEvents();
	}
	PlayImpactSounds();
}

// ---------------------------------------------------------------------------
// Collision events

CCollisionEvent &ClientCollisionEvents()
{
	return g_Collisions;
}

int CCollisionEvent::AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0,
	void *gameData1)
{
	C_BaseEntity *entity0 = EntityOf(gameData0);
	C_BaseEntity *entity1 = EntityOf(gameData1);
	// Without an entity on both sides there are no rules to consult, so the pair collides.
	if (!entity0 || !entity1)
		return 1;
	// Two parts of one entity, such as two limbs of a ragdoll, are decided by the self-collision
	// rule alone; none of the tests below applies to them.
	if (entity0 == entity1)
		return PhysEntitySelfCollision(entity0, object0, object1);
	if (g_pGameRules && !g_pGameRules->CollisionGroupsCollide(entity0->m_CollisionGroup, entity1->m_CollisionGroup))
		return 0;
	if ((object0->GetGameFlags() & FVPHYSICS_PART_OF_RAGDOLL) && (object1->GetGameFlags() & FVPHYSICS_PART_OF_RAGDOLL) &&
		cl_ragdoll_collide.GetInt() == 0)
		return 0;
	// Both directions must agree: each object's contents have to be in the other entity's solid
	// mask. One refusal is enough to let the pair pass through.
	if (!(object0->GetContents() & entity1->GetSolidMask()) || !(object1->GetContents() & entity0->GetSolidMask()))
		return 0;
	// A pair can be disabled for the whole entities or just for two physics objects, so both keys
	// are looked up.
	if (g_pEntityPairHash &&
		(g_pEntityPairHash->IsObjectPairInHash(entity0, entity1) ||
			g_pEntityPairHash->IsObjectPairInHash(object0, object1)))
		return 0;
	const bool mover0 = IsScriptedMover(entity0);
	const bool mover1 = IsScriptedMover(entity1);
	// A mover follows its script, not contact forces, so a collision with something that cannot
	// move, or with a second mover, could not be resolved by pushing either side away.
	if ((mover0 && !object1->IsMoveable()) || (mover1 && !object0->IsMoveable()) || (mover0 && mover1))
		return 0;
	// Two objects that are each steered by a shadow controller do not block each other.
	if (object0->GetShadowController() && object1->GetShadowController())
		return 0;
	return 1;
}

void CCollisionEvent::OnAfterCollision(PhysCollisionEvent *event)
{
	if (!event || !(event->deltaCollisionTime > kImpactMinInterval) || !(event->collisionSpeed > kImpactMinSpeed))
		return;
	const float speedSquared = event->collisionSpeed * event->collisionSpeed;
	// Volume follows the squared speed: 160 units/s gives 25600 / 102400 = 0.25, and from 320
	// upwards it stays at 1.
	const float volume = std::min(1.0f, speedSquared / (kImpactFullVolumeSpeed * kImpactFullVolumeSpeed));
	for (int side = 0; side < 2; ++side)
	{
		// Each side makes its own sound, with its own surface first and the other's second. Static
		// objects, objects without an entity and invalid surfaces are silent, so a prop hitting
		// the world queues one entry. The last argument is the squared speed.
		IPhysicsObject *object = event->pObjects[side];
		if (!object || object->IsStatic() || !object->GetGameData() || event->surfaceProps[side] < 0)
			continue;
		g_PhysicsSystem.QueueImpactSound(EntityOf(object), object, event->surfaceProps[side],
			event->surfaceProps[1 - side], volume, speedSquared);
	}
}

void CCollisionEvent::OnFriction(IPhysicsObject *object, float energy, int surfaceProps, int surfacePropsHit,
	IPhysicsCollisionData *data)
{
	if (!(energy >= kScrapeMinEnergy) || surfaceProps < 0 || !object)
		return;
	Vector point(0.0f, 0.0f, 0.0f);
	// Without collision data the effect point stays at the world origin.
	if (data)
		data->GetContactPoint(point);
	Vector velocity(0.0f, 0.0f, 0.0f);
	object->GetVelocity(&velocity, nullptr);
	if (C_BaseEntity *entity = EntityOf(object))
	{
		FrictionSlot *slot = FindFrictionSlot(entity);
		const bool multiplayer = gpGlobals && gpGlobals->m_nMaxClients > 1;
		// FindFrictionSlot may return a free slot, hence the comparison with the entity. Inside
		// the 0.5 s interval only the update time is refreshed: UpdateFrictionSounds then keeps
		// the loop alive although its volume, pitch and effect are left alone.
		if (multiplayer && slot && slot->pEntity == entity && Now() - slot->flLastEffectTime < kFrictionEffectInterval)
		{
			slot->flLastUpdateTime = Now();
			return;
		}
		ScrapeSoundFromSurfaces(entity, object, energy, surfaceProps, surfacePropsHit);
	}
	ScrapeImpactEffect(point, velocity, energy, surfaceProps, surfacePropsHit);
}

FrictionSlot *CCollisionEvent::FindFrictionSlot(C_BaseEntity *entity)
{
	// The whole array is searched before a free slot is handed out, because the entity's own slot
	// may come after a freed one. Null means that all slots belong to other entities, and the new
	// scrape then makes no sound.
	FrictionSlot *free = nullptr;
	for (FrictionSlot &slot : m_FrictionSlots)
	{
		if (slot.pEntity == entity)
			return &slot;
		if (!free && slot.IsFree())
			free = &slot;
	}
	return free;
}

void CCollisionEvent::UpdateScrapeSound(C_BaseEntity *entity, IPhysicsObject *, const char *soundName, int handle,
	float volume)
{
	if (!entity)
		return;
	volume = std::min(volume, 1.0f);
	if (!(volume > 1.0f / 128.0f))
		return;
	FrictionSlot *slot = FindFrictionSlot(entity);
	if (!slot)
		return;
	SoundScriptParams script;
	if (!soundName || !soundName[0] ||
		!C_BaseEntity::LookupSoundParameters(soundName, static_cast<int16>(handle), script))
		return;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	const float scriptVolume = script.m_flVolume * volume;
	if (slot->IsFree())
	{
		// Starting takes more than continuing. With a script volume of 1, a loop starts above 0.1,
		// an energy of about 4900, but a running one is still updated down to about 1370. This
		// keeps a weak scrape from taking a slot.
		if (!(scriptVolume > 0.1f))
			return;
		// The looping body-channel sound the slot holds from here on.
		slot->pEntity = entity;
		CPASAttenuationFilter filter(entity, 1.0f);
		// A negative entity index, as client-only entities have, is replaced by 0 for the sound
		// patch.
		const int index = entity->GetEntityIndex() < 0 ? 0 : entity->GetEntityIndex();
		slot->pPatch = controller.CreatePatch(filter, index, CHAN_BODY, soundName, script.m_nSoundLevel);
		if (slot->pPatch)
			controller.Play(slot->pPatch, scriptVolume, static_cast<float>(script.m_nPitch));
	}
	else if (slot->pPatch)
	{
		// Volume and pitch glide over 0.1 s instead of jumping. The pitch runs from low to high
		// with the scrape volume: a range of 90 to 110 at volume 0.25 gives 95.
		controller.ChangeVolume(slot->pPatch, scriptVolume, kFrictionExpiry);
		controller.ChangePitch(slot->pPatch,
			static_cast<float>(script.m_nPitchLow) + volume * static_cast<float>(script.m_nPitchHigh - script.m_nPitchLow),
			kFrictionExpiry);
	}
	slot->flLastUpdateTime = Now();
	slot->flLastEffectTime = Now();
}

void CCollisionEvent::StopEntityFriction(C_BaseEntity *entity)
{
	for (FrictionSlot &slot : m_FrictionSlots)
	{
		// The second test matters: free slots have a null pEntity and would match a null argument.
		if (slot.pEntity == entity && entity)
			FreeFrictionSlot(slot);
	}
}

void CCollisionEvent::UpdateFrictionSounds()
{
	for (FrictionSlot &slot : m_FrictionSlots)
	{
		// A loop ends once more than 0.1 s has passed without an update, since the engine reports
		// scraping but not its end.
		if (slot.pPatch && Now() - kFrictionExpiry > slot.flLastUpdateTime)
			FreeFrictionSlot(slot);
	}
}

void CCollisionEvent::OnStartTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *)
{
	C_BaseEntity *entity0 = EntityOf(object0);
	C_BaseEntity *entity1 = EntityOf(object1);
	if (m_bBufferTouchEvents)
	{
		// A contact with an object that has no entity is dropped here, so the buffer holds
		// complete pairs.
		if (entity0 && entity1)
			m_BufferedTouches.AddToTail(BufferedTouchEvent{entity0, entity1, BufferedTouchEvent::TOUCH_START});
		return;
	}
	DispatchTouch(entity0, entity1, BufferedTouchEvent::TOUCH_START);
}

void CCollisionEvent::OnEndTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *)
{
	C_BaseEntity *entity0 = EntityOf(object0);
	C_BaseEntity *entity1 = EntityOf(object1);
	if (m_bBufferTouchEvents)
	{
		if (entity0 && entity1)
			m_BufferedTouches.AddToTail(BufferedTouchEvent{entity0, entity1, BufferedTouchEvent::TOUCH_END});
		return;
	}
	DispatchTouch(entity0, entity1, BufferedTouchEvent::TOUCH_END);
}

void CCollisionEvent::DispatchTouch(C_BaseEntity *entityA, C_BaseEntity *entityB, int kind)
{
	if (!entityA || !entityB)
		return;
	if (kind == BufferedTouchEvent::TOUCH_START)
	{
		// The engine keeps these links: the untouch check must not end them.
		if (touchlink_t *link = entityA->MarkAsTouched(entityB))
			link->touchStamp = -1;
		if (touchlink_t *link = entityB->MarkAsTouched(entityA))
			link->touchStamp = -1;
		return;
	}
	// An end removes the link from both entities, mirroring the two links made at the start.
	UnlinkToucher(entityA, entityB);
	UnlinkToucher(entityB, entityA);
}

void CCollisionEvent::UpdateTouchEvents()
{
	const bool buffering = m_bBufferTouchEvents;
	// Touches raised while dispatching are appended to this same list, and because the loop reads
	// Count() afresh they are handled in this pass.
	m_bBufferTouchEvents = true;
	for (int i = 0; i < m_BufferedTouches.Count(); ++i)
	{
		// Copied, not referenced: an append during the dispatch may reallocate the list. Going
		// forward keeps a start ahead of its own end.
		const BufferedTouchEvent event = m_BufferedTouches[i];
		DispatchTouch(event.pEntityA, event.pEntityB, event.kind);
	}
	m_BufferedTouches.RemoveAll();
	m_bBufferTouchEvents = buffering;
}

float CCollisionEvent::SecondsSinceFluidContact(C_BaseEntity *entity)
{
	for (int i = 0; i < m_FluidContacts.Count(); ++i)
	{
		// The time counts from the first contact and is not refreshed by later ones. With a first
		// entry at 10.0, one at 10.3 gives 0.3 and is too early for a splash, while one at 10.7
		// gives 0.7 and passes.
		if (m_FluidContacts[i].pEntity == entity)
			return Now() - m_FluidContacts[i].flFirstContactTime;
	}
	m_FluidContacts.AddToTail(FluidContactEntry{entity, Now()});
	// A new contact reports the full 2 s, which is above the 0.5 s splash interval, so a first
	// entry is let through.
	return kFluidContactLife;
}

void CCollisionEvent::UpdateFluidEvents()
{
	// FastRemove fills the gap with the last entry. Walking backwards means that entry has already
	// been checked.
	for (int i = m_FluidContacts.Count() - 1; i >= 0; --i)
	{
		if (Now() - m_FluidContacts[i].flFirstContactTime > kFluidContactLife)
			m_FluidContacts.FastRemove(i);
	}
}

void CCollisionEvent::OnFluidStartTouch(IPhysicsObject *object, IPhysicsFluidController *fluid)
{
	if (!object || !fluid)
		return;
	C_BaseEntity *entity = EntityOf(object);
	if (!entity)
		return;
	// This call also records the contact, even if PhysicsWaterSplash then finds the object too
	// slow. A slow entry thus suppresses a faster one in the next 0.5 s.
	if (SecondsSinceFluidContact(entity) < kFluidSplashInterval)
		return;
	PhysicsWaterSplash(fluid, object, entity);
}

void CCollisionEvent::Clear()
{
	for (FrictionSlot &slot : m_FrictionSlots)
		FreeFrictionSlot(slot);
	m_FluidContacts.RemoveAll();
	m_BufferedTouches.RemoveAll();
	m_bBufferTouchEvents = false;
}

void StopEntityFriction(C_BaseEntity *entity)
{
	g_Collisions.StopEntityFriction(entity);
}

// ---------------------------------------------------------------------------
// Splashes

void PhysicsWaterSplash(IPhysicsFluidController *fluid, IPhysicsObject *object, C_BaseEntity *entity)
{
	if (!(object->GetGameFlags() & FVPHYSICS_PART_OF_RAGDOLL))
		return;
	Vector velocity(0.0f, 0.0f, 0.0f);
	object->GetVelocity(&velocity, nullptr);
	const float speed = velocity.Length();
	if (speed < 25.0f)
		return;
	Vector normal(0.0f, 0.0f, 1.0f);
	float dist = 0.0f;
	fluid->GetSurfacePlane(&normal, &dist);
	// The coordinate frame read next has to be brought up to date first, as the entity may have
	// moved since it was last computed.
	entity->RecomputeAbsoluteTransform();
	const Matrix3x4 &transform = entity->m_rgflCoordinateFrame;

	// A frame on the surface: the entity axis nearest the normal, the next
	// one as the first tangent.
	const int axis = BoxAxisClosestToNormal(transform, normal);
	Vector tangent;
	// The axis after the nearest one cannot be parallel to the normal, so the cross products below
	// do not collapse to zero. For an unrotated entity on level water the axis is 2, the tangent
	// starts as (1,0,0) and the binormal becomes (0,1,0).
	Matrix3x4ColumnToVector(transform, (axis + 1) % 3, tangent);
	Vector binormal;
	VectorCrossProduct(normal, tangent, binormal);
	VectorNormalize(binormal);
	// The second cross product tilts the tangent into the surface plane, leaving three
	// perpendicular directions.
	VectorCrossProduct(binormal, normal, tangent);
	VectorNormalize(tangent);

	// The part's extent along the two surface directions.
	const CPhysCollide *model = object->GetCollisionModel();
	const Vector &origin = entity->GetAbsoluteOrigin();
	const QAngle &angles = entity->GetAbsoluteAngles();
	auto extentAlong = [&](const Vector &direction, const Vector &axisOn) {
		const Vector point = physcollision && model ? physcollision->CollideGetExtent(model, origin, angles, direction)
													: origin;
		return DotProduct(point, axisOn);
	};
	// The furthest point against the tangent, measured along the tangent, gives the lower bound.
	// Bounds of 10 and 30 yield a centre of 20 and a half-width of 10. Without a collision model
	// the bounds coincide and the corners fall on the centre.
	const float minT = extentAlong(tangent * -1.0f, tangent);
	const float maxT = extentAlong(tangent, tangent);
	const float minB = extentAlong(binormal * -1.0f, binormal);
	const float maxB = extentAlong(binormal, binormal);
	const float centreT = 0.5f * (minT + maxT);
	const float centreB = 0.5f * (minB + maxB);
	const float extentT = maxT - centreT;
	const float extentB = maxB - centreB;
	// The two in-plane terms place the centre under the part, and normal times dist lifts it onto
	// the surface plane.
	const Vector centre = tangent * centreT + binormal * centreB + normal * dist;
	const Vector corners[4] = {
		centre - tangent * extentT - binormal * extentB,
		centre + tangent * extentT - binormal * extentB,
		centre + tangent * extentT + binormal * extentB,
		centre - tangent * extentT + binormal * extentB,
	};

	// Sampled 2 units below the centre, so the point lies in the fluid and not on its boundary.
	const int contents = enginetrace ? enginetrace->GetPointContents(centre - Vector(0.0f, 0.0f, 2.0f)) : 0;
	const bool slime = (contents & CONTENTS_SLIME) != 0;
	Vector colour(0.0f, 0.0f, 0.0f);
	float luminosity = 1.0f;
	// Lighting is sampled 8 units out from the surface and is used by the ripples; slime has none,
	// so the sample is skipped. Slow parts entering slime therefore show nothing.
	if (!slime)
		SampleSplashLighting(centre + normal * 8.0f, &colour, &luminosity);

	const bool fast = speed > 150.0f;
	if (fast)
	{
		const float size = RandomFloat(8.0f, 10.0f);
		if (slime)
			FX_GunshotSlimeSplash(centre, normal, size);
		else
			FX_GunshotSplash(centre, normal, size);
	}
	else if (!slime)
	{
		FX_WaterRipple(centre, 1.5f, &colour, 1.5f, luminosity);
	}
	for (const Vector &corner : corners)
	{
		Vector offset;
		offset.RandomInRange(-32.0f, 32.0f);
		// The corner is scattered by up to 32 units in x and y but keeps its height, so on level
		// water the point stays on the surface.
		const Vector point(corner.x + offset.x, corner.y + offset.y, corner.z);
		if (fast)
		{
			const float size = RandomFloat(4.0f, 6.0f);
			if (slime)
				FX_GunshotSlimeSplash(centre, normal, size);
			else
				FX_GunshotSplash(centre, normal, size);
		}
		else if (!slime)
		{
			FX_WaterRipple(point, RandomFloat(0.25f, 0.5f), &colour, luminosity, RandomFloat(0.5f, 1.0f));
		}
	}
}
