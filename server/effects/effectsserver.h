// The server's effects interface ("IEffects001", game_shared/util/ieffects.h).
// On the server each operation chooses its recipients, leaves out
// the player whose client predicts the effect (sending nothing when nobody
// remains) and sends a temp entity through the temp-entity system at once.
#pragma once

#include "game_shared/util/effectsserver.h"
