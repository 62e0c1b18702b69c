/*
 * Folds each new impact into a short pending list, so several contacts on one surface end up as a
 * single louder entry.
 */
#include "game_shared/physics/impactsounds.h"

#include <algorithm>

#include "engine/ivphysics.h"

namespace
{
// A list that holds this many merges every further impact into its last entry.
constexpr int kMostImpactSounds = 5;
} // namespace

void PhysicsAddImpactSound(CUtlVector<ImpactSoundEntry> &list, CBaseEntity *entity, int entityIndex, int channel,
	IPhysicsObject *object, int surface, int hitSurface, float volume, float impactSpeed)
{
	impactSpeed += 0.0001f;
	Vector origin(0.0f, 0.0f, 0.0f);
	if (object)
		object->GetPosition(&origin, nullptr);
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		ImpactSoundEntry &merged = list[i];
		// With entries of surfaces 3, 7 and 9, an impact on 3 joins the first, while one on 5
		// matches none and is appended.
		if (merged.surfaceProps != static_cast<uint16>(surface) && list.Count() < kMostImpactSounds)
			continue;
		// Compared with the accumulated volume, before the addition below: after 0.3 and 0.3 the
		// entry holds 0.6, so an impact of 0.5 adds to it without taking over.
		if (volume > merged.volume)
		{
			merged.pEntity = entity;
			merged.entityIndex = entityIndex;
			merged.channel = channel;
			merged.surfacePropsHit = static_cast<uint16>(hitSurface);
			merged.origin = origin;
		}
		merged.volume += volume;
		merged.impactSpeed = std::max(merged.impactSpeed, impactSpeed);
		return;
	}
	list.AddToTail(ImpactSoundEntry{entity, entityIndex, channel, volume, impactSpeed, static_cast<uint16>(surface),
		static_cast<uint16>(hitSurface), origin});
}
