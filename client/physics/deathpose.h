// The forced bone setup of characters that may die in a pose: their bones at
// a time, or, with the death pose the server chose, the bones of that pose
// placed a little ahead along the character's latest motion.
#pragma once

#include "tier1/matrix3x4.h"

class C_BaseAnimating;

// Bones (up to 128, every use) of the model at the time into out. With a
// death pose (a sequence; -1 for none) they are the pose's at cycle
// deathFrame / 6, set up at the interpolated origin moved on by the motion
// since the last placement (its direction times its length squared times
// the frame time). The model's sequence, cycle and origin are put back, and
// its bones are set up again for the current time. Answers the last setup's
// result.
bool SetupBonesWithDeathPose(C_BaseAnimating *model, Matrix3x4 *out, float time, int deathPose, int deathFrame);
