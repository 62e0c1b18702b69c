// "sharedanimating.h": how the shared animation code that drives an entity
// (game_shared/animation: the sequence transition queue, the player
// animation state) sees the client: its layered entity and layer record,
// named as the server names them (CBaseAnimatingOverlay, CAnimationLayer),
// the local player and its observer target, the engine's globals, the
// engine client for the numbered notify lines, the file system for logs and
// the debug overlay.
#pragma once

#include "client/animation/baseanimatingoverlay.h"
#include "sharedanimationlayer.h"
#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "engine/idebugoverlay.h"
#include "engine/iengineclient.h"

#define CBaseAnimatingOverlay C_BaseAnimatingOverlay
