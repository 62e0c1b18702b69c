/*
 * Works out how opaque an entity is drawn from its distance and its size on the screen.
 * ComputeDistanceFadeAlpha first handles the cases that switch fading off, then takes the smaller
 * of the two helpers' results, so either one alone can hide the entity. Nothing is kept between
 * calls: view origin, player and model information are read afresh.
 */
#include "client/animation/distancefade.h"

#include <algorithm>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
int DistanceAlpha(C_BaseEntity *entity, float fadeStart, float fadeEnd)
{
	if (fadeStart <= 0.0f && fadeEnd <= 0.0f)
		return 255;
	float start = fadeStart < fadeEnd ? fadeStart : fadeEnd;
	const float end = fadeStart < fadeEnd ? fadeEnd : fadeStart;
	if (start < 0.0f)
	{
		// An end of 1000 gives a start of 600. An end of 300 would give -100, whose square would
		// wrongly delay the fade to distance 100, hence the floor of 0.
		start = end - 400.0f;
		if (start < 0.0f)
			start = 0.0f;
	}
	const Vector delta = entity->GetAbsoluteOrigin() - ActiveViewOrigin();
	float distanceSquared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
	{
		const float scale = player->FieldOfViewScale();
		distanceSquared *= scale * scale;
	}
	const float startSquared = start * start;
	const float endSquared = end * end;
	// With start equal to end, one of these two tests returns, so the division below never meets a
	// zero span.
	if (distanceSquared <= startSquared)
		return 255;
	if (distanceSquared >= endSquared)
		return 0;
	// Start 300, end 500, distance 400: 255 / 160000 x 90000 gives 143, where a fade linear in
	// distance would give 127.
	const int alpha = static_cast<int>(255.0f / (endSquared - startSquared) * (endSquared - distanceSquared));
	return std::clamp(alpha, 0, 255);
}

// The level's and the view's screen-size alphas, the smaller of the two.
int ScreenSizeAlpha(C_BaseEntity *entity, float fadeScale)
{
	if (!modelinfoclient)
		return 255;
	IClientRenderable *renderable = entity->GetRenderObject();
	Vector mins, maxs;
	renderable->GetDrawBounds(mins, maxs);
	const float radius = (maxs - mins).Length() * 0.5f;
	Vector centre = renderable->GetDrawOrigin();
	if (modelinfoclient->GetModelType(entity->GetModelPointer()) == MODEL_TYPE_BRUSH)
	{
		// A brush model's origin need not lie within its geometry, so the middle of its world box
		// is measured instead.
		Vector worldMins, worldMaxs;
		renderable->GetDrawBoundsWorld(worldMins, worldMaxs);
		centre = (worldMins + worldMaxs) * 0.5f;
	}
	const int level = modelinfoclient->ComputeLevelScreenFade(centre, radius, fadeScale);
	const int view = engine && engine->IsLevelMainMenuBackground()
						 ? 255
						 : modelinfoclient->ComputeViewScreenFade(centre, radius, fadeScale);
	return std::min(level, view);
}
} // namespace

int ComputeDistanceFadeAlpha(C_BaseEntity *entity, float fadeStart, float fadeEnd, float fadeScale)
{
	if (g_MakingDevShots)
		return 255;
	const ConVar *overview = g_pCVar ? g_pCVar->FindVar("cl_leveloverview") : nullptr;
	if (overview && overview->GetFloat() > 0.0f)
		return 255;
	return std::min(DistanceAlpha(entity, fadeStart, fadeEnd), ScreenSizeAlpha(entity, fadeScale));
}
