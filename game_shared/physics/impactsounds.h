// Impact sounds of physical contacts waiting to be played, in both
// libraries: a frame's (the client's) or a 0.05 s batch's (the server's)
// impacts gather in a list of at most five entries, merged by surface, and
// the library plays the list at the end.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif
class IPhysicsObject;

// One impact sound waiting to be played.
struct ImpactSoundEntry
{
	CBaseEntity *pEntity;    // owner of the loudest physics object merged in
	int entityIndex;         // the sound's entity (always 0 on the client)
	int channel;             // sound channel (always 6, static, on the client)
	float volume;            // sum of the merged volumes (clamped to 1 when played)
	float impactSpeed;       // largest impact value merged in, plus 0.0001
	uint16 surfaceProps;     // the sounding object's surface; the key of the merge
	uint16 surfacePropsHit;  // the surface it hit
	Vector origin;           // the loudest object's position
};

// Appends the impact to the list or merges it: walking from the end, the
// first entry of the same surface absorbs it, or the last entry whatever its
// surface once the list holds five (so it never holds more); a louder impact
// takes over the entry's entity, index, channel, hit surface and position
// (the object's current one; the origin without an object); volumes add;
// the impact value keeps the larger.
void PhysicsAddImpactSound(CUtlVector<ImpactSoundEntry> &list, CBaseEntity *entity, int entityIndex, int channel,
	IPhysicsObject *object, int surface, int hitSurface, float volume, float impactSpeed);
