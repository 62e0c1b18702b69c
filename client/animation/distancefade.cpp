#include "client/animation/distancefade.h"

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/viewrender.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

int ComputeDistanceFadeAlpha(C_BaseEntity *entity, float fadeStart, float fadeEnd, float fadeScale)
{
	if (g_MakingDevShots)
		return 255;
	const ConVar *overview = g_pCVar ? g_pCVar->FindVar("cl_leveloverview") : nullptr;
	if (overview && overview->GetFloat() > 0.0f)
		return 255;
	if (fadeStart <= 0.0f && fadeEnd <= 0.0f)
		return 255;
	float start = fadeStart < fadeEnd ? fadeStart : fadeEnd;
	const float end = fadeStart < fadeEnd ? fadeEnd : fadeStart;
	if (start < 0.0f)
	{
		start = end - 400.0f;
		if (start < 0.0f)
			start = 0.0f;
	}
	const Vector delta = entity->GetAbsoluteOrigin() - PrimaryViewOrigin();
	const float distanceSquared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
	const float startSquared = start * start;
	const float endSquared = end * end;
	if (distanceSquared <= startSquared)
		return 255;
	if (distanceSquared >= endSquared)
		return 0;
	int alpha = static_cast<int>(255.0f / (endSquared - startSquared) * (endSquared - distanceSquared));
	return alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
}
