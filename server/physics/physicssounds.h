// Physics impact and friction sounds, dust and screen shakes. Impact sounds
// gather in the physics hook's batch (merged by surface, at most five) and go
// out every 0.05 s; scrapes are looping sounds in four slots of
// g_CollisionEvents, expired when not refreshed for 0.1 s.
#pragma once

#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class IPhysicsObject;
class IRecipientFilter;
struct CGameCollisionEvent;
struct ImpactSoundEntry;
struct SurfaceSoundData;

// collision_shake_amp, _freq and _time.
extern class ConVar collision_shake_amp;
extern class ConVar collision_shake_freq;
extern class ConVar collision_shake_time;

void PhysicsImpactSound(CBaseEntity *entity, IPhysicsObject *object, int channel, int surface, int hitSurface,
	float volume, float impactSpeed);
void PhysicsPlayImpactSounds(CUtlVector<ImpactSoundEntry> &batch);
void PhysicsFrictionSound(CBaseEntity *entity, IPhysicsObject *object, const char *soundName, int handle,
	float volume);
void PhysicsStopFrictionSound(CBaseEntity *entity);
void PhysicsBreakSound(CBaseEntity *entity, IPhysicsObject *object, const Vector &position);
// The surface's sounds (null without surface properties or for a bad index).
SurfaceSoundData *PhysicsSurfaceSounds(int surface);
void PhysicsImpactDust(CGameCollisionEvent *event, int surface);
void PhysicsImpactShake(CGameCollisionEvent *event, int index);
// The amplitude of that shake (its radius is 60 times it); 0 for none.
float PhysicsImpactShakeAmplitude(const CGameCollisionEvent *event, int index);
// The scrape of an entity's surface sliding over another surface, played
// through PhysicsFrictionSound: nothing for no entity, an energy below 75,
// a negative surface, a surface without sound data or either surface of
// game material 'X'; else at volume (energy / 15500)^2 the surface's smooth
// scrape when it has one and the other surface's roughness factor is below
// this one's rough threshold, else its rough scrape. The volume handed to
// the routine; 0 when nothing was asked for.
float PhysPlayFrictionSound(CBaseEntity *entity, IPhysicsObject *object, float energy, int surface,
	int otherSurface);
// Dust or sparks where a contact slides (velocity: of the contact point),
// along the reverse of that velocity: dust over concrete ('C', energy
// 7840 and more) or dirt ('D', 2250 and more); sparks above energy 25000
// for metal or grate ('M', 'G') over concrete or metal.
void PhysFrictionEffects(const Vector &point, const Vector &velocity, float energy, int surface, int otherSurface);
