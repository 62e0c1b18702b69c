// "sharedsound.h": how the shared sound code (game_shared/sound: the sound
// emitter and the sound envelope controller) sees the server: its entity
// class and edicts, the engine's sound and script services, the effects
// interface's clock, the microphones that may swallow a sound, and the
// caches a flush refreshes.
#pragma once

#include "server/animation/modelsoundscache.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectsserver.h"
#include "server/effects/envmicrophone.h"
#include "server/scenes/scenecache.h"
