/*
 * Tells whether a listener is too far from all of a sound's origins, comparing squared lengths to
 * avoid square roots.
 */
#include "server/scenes/captionrange.h"

#include "tier1/convar.h"

ConVar scene_maxcaptionradius("scene_maxcaptionradius", "1200", 0,
	"Only show closed captions if recipient is within this many units of speaking actor (0==disabled).");

bool CaptionOutOfRange(const char *token, const Vector &listener, const CUtlVector<Vector> &origins)
{
	const float radius = scene_maxcaptionradius.GetFloat();
	if (radius <= 0.0f || origins.Count() == 0)
		return false;
	const float radiusSquared = radius * radius;
	for (int i = 0; i < origins.Count(); i++)
	{
		const Vector offset = origins[i] - listener;
		// One near origin is enough, and the limit itself counts as near: 1200 units at radius
		// 1200.
		if (DotProduct(offset, offset) <= radiusSquared)
			return false;
	}
	return true;
}
