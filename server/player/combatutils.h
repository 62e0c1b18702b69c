// Small routines the player, movement and combat code and the map entities
// share: the cached keyframe position interpolators, whole-turn angle
// normalisation, and forcing a model's animation events and activities to
// be indexed again.
#pragma once

#include "tier1/vector.h"

class IPositionInterpolator;
class StudioModelHeader;

// The library's interpolator of that kind (0 linear, 1 Catmull-Rom, 2 rope),
// made on first request and kept for the life of the library. A kind
// outside 0 .. 2 (it comes from map text) is clamped into it.
IPositionInterpolator *GetCachedPositionInterpolator(int kind);

// The server's whole-turn normalisation: adds 360 while below 0, then
// subtracts 360 while above 360, so the result lies in [0, 360] with both
// ends kept (720 gives 360, unlike the shared math routine of the same name,
// which reduces modulo 360).
namespace ServerAngles
{
float NormalizeAngle360(float degrees);
// The same on each of the three components, in place.
void NormalizeAngles360(QAngle &angles);
} // namespace ServerAngles

// Stamp the model, and every model it includes, one version behind the
// event list (the activity list), so that its animation events (its
// sequences' activities) are indexed again at their next lookup. Nothing
// for no model.
void ResetModelEventIndexing(StudioModelHeader *model);
void ResetModelActivityIndexing(StudioModelHeader *model);
