// "sharedutil.h": how the shared utilities (game_shared/util: recipient
// filters, the prediction systems, seeded random numbers) see the client:
// its entity class, the local player and the prediction object. The shared
// source names the entity class as the server does (CBaseEntity); in the
// client's compilation that name is C_BaseEntity, mapped like the player
// class in "sharedplayer.h".
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"

#define CBaseEntity C_BaseEntity
