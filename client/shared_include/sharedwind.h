// "sharedwind.h": how the shared wind model (game_shared/util/envwindshared)
// sees the client: the engine's globals (the clock and the tick length).
#pragma once

#include "client/core/engineinterfaces.h"
