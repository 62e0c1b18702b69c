// The explosions code has set off and not yet removed, for tests of the
// entities that explode (props, breakables): each env_explosion lives 0.3 s
// after it fires, so a test takes them as they come.
//
//   barrel->ReceiveInput("Break", nullptr, nullptr, variant_t(), 0);
//   std::vector<CEnvExplosion *> blasts = TakeExplosions(); // then removed
#pragma once

#include <cstring>
#include <vector>

#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/explosion.h"

// The live env_explosion entities, oldest first; each is queued for removal,
// so the next call returns only newer ones.
inline std::vector<CEnvExplosion *> TakeExplosions()
{
	std::vector<CEnvExplosion *> found;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if (entity->IsMarkedForDeletion() || strcmp(entity->GetClassname(), "env_explosion") != 0)
			continue;
		if (auto *explosion = dynamic_cast<CEnvExplosion *>(entity))
		{
			found.push_back(explosion);
			UTIL_RemoveEntity(explosion);
		}
	}
	return found;
}
