// "sharedsound.h": how the shared sound code (game_shared/sound: the sound
// emitter and the sound envelope controller) sees the client: its entity
// class and entity list, the engine's sound and script services and the
// globals' clock. The shared source names the entity class as the server
// does (CBaseEntity); in the client's compilation that name is C_BaseEntity
// (see client/CMakeLists.txt).
#pragma once

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
