// "sharedmobilearmor.h": how the mobile armour (game_shared/player/
// zyrmobilearmor.*) sees the server: the engine interfaces, the entity
// factory it registers with, its network class record and the precache
// list.
#pragma once

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/player/precacheregistration.h"
