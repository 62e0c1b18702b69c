// The distance test of closed captions: a player hears a caption only when
// one of the sound's origins lies within "scene_maxcaptionradius" (default
// 1200 units; 0 or less switches the test off).
#pragma once

#include "tier1/utlvector.h"
#include "tier1/vector.h"

// True when the radius is above 0, the origins are not empty and every one
// of them lies farther than the radius from the listener. The token is not
// used.
bool CaptionOutOfRange(const char *token, const Vector &listener, const CUtlVector<Vector> &origins);
