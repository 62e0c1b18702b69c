// "sharedanimating.h": how the shared animation code that drives an entity
// (game_shared/animation: the sequence transition queue, the player
// animation state) sees the server: its layered entity (CBaseAnimatingOverlay)
// and layer record (CAnimationLayer), the engine's globals and the engine
// server for the numbered notify lines, the file system for logs and the
// debug drawing.
#pragma once

#include "server/animation/baseanimatingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
