// The death pose of a dying character: an activity chosen by the direction
// the killing hit came from (front, back, left or right side) and a frame
// chosen by the hit group. A character without a model gets -1 and frame 0.
#pragma once

class CBaseAnimating;
class CTakeDamageInfo;

// The side activities.
#define ACT_DIE_FRONTSIDE 385
#define ACT_DIE_RIGHTSIDE 386
#define ACT_DIE_BACKSIDE 387
#define ACT_DIE_LEFTSIDE 388

void SelectDeathPose(CBaseAnimating *entity, const CTakeDamageInfo &info, int hitGroup, int &activity, int &frame);
