/*
 * Keeps one position interpolator per kind, folds angles into a whole turn and makes a model index
 * its events or activities afresh. The routines are independent of each other; their only state is
 * the interpolator array, filled on demand.
 */
#include "server/player/combatutils.h"

#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "server/scenes/keyframeinterpolators.h"

namespace
{
const int kInterpolatorKinds = 3;
IPositionInterpolator *s_Interpolators[kInterpolatorKinds] = {};
} // namespace

IPositionInterpolator *GetCachedPositionInterpolator(int kind)
{
	// The clamp comes first because the kind is used as an array index.
	if (kind < 0)
		kind = 0;
	else if (kind >= kInterpolatorKinds)
		kind = kInterpolatorKinds - 1;
	if (!s_Interpolators[kind])
		s_Interpolators[kind] = GetPositionInterpolator(kind);
	return s_Interpolators[kind];
}

namespace ServerAngles
{
float NormalizeAngle360(float degrees)
{
	// For example, -725 climbs through -365 and -5 to 355.
	while (degrees < 0.0f)
		degrees += 360.0f;
	while (degrees > 360.0f)
		degrees -= 360.0f;
	return degrees;
}

void NormalizeAngles360(QAngle &angles)
{
	angles.x = NormalizeAngle360(angles.x);
	angles.y = NormalizeAngle360(angles.y);
	angles.z = NormalizeAngle360(angles.z);
}
} // namespace ServerAngles

void ResetModelEventIndexing(StudioModelHeader *model)
{
	if (model)
		model->StampEventListVersion(AnimEventListVersion() - 1);
}

void ResetModelActivityIndexing(StudioModelHeader *model)
{
	if (model)
		model->StampActivityListVersion(ActivityListVersion() - 1);
}
