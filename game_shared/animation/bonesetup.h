// Bone setup over a model's sequences. A sequence is a grid of up to two
// dimensions of animations, each axis driven by a pose parameter; the
// coordinate on an axis says which column pair the pose falls between and
// how far across.
#pragma once

#include "engine/studio.h"

class StudioModelHeader;

// The grid coordinate of one axis (0 or 1) of a sequence at the given pose
// parameters (normalised values, one per pose parameter of the model):
// fraction in [0, 1] across column `column` towards the next. An axis
// without a pose parameter gives (0, 0). A coordinate that does not come out
// a number (an axis or parameter of no width) counts as 0.
void SequenceBlendCoordinate(StudioModelHeader *model, const float *poseParameters,
	const StudioSequenceDesc &sequenceDesc, int sequence, int axis, float &fraction, int &column);
