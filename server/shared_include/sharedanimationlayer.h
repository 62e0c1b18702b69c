// "sharedanimationlayer.h": the layer record the shared animation code
// (game_shared/animation: the sequence transition queue) keeps: the
// server's CAnimationLayer.
#pragma once

#include "server/animation/baseanimatingoverlay.h"
