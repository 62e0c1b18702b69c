// "sharedwind.h": how the shared wind model (game_shared/util/envwindshared)
// sees the server: the entity outputs it fires at each gust and the engine's
// globals (the clock and the tick length).
#pragma once

#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
