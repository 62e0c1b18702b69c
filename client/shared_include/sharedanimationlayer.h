// "sharedanimationlayer.h": the layer record the shared animation code
// (game_shared/animation: the sequence transition queue) keeps: the client's
// C_AnimationLayer, named as the server names its record (CAnimationLayer).
// The client's animating entity holds such a queue, so the name is known
// wherever the client's animating entity is.
#pragma once

#include "client/animation/animationlayer.h"

#define CAnimationLayer C_AnimationLayer
