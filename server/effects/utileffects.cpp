/*
 * Turns hits, blood, smoke and bubbles into client effects, after filtering out cases with nothing
 * to show. Most helpers choose the recipients with a filter and pass the effect to the temp-entity
 * system, while decals and impacts are left to the entity that was hit. The bubble helpers first
 * measure where the water surface lies, either by halving a height range or by tracing a line
 * down. No state is kept between calls.
 */
#include "server/effects/utileffects.h"

#include <algorithm>

#include "engine/edict.h"
#include "engine/icvar.h"
#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/effectsserver.h"
#include "server/effects/tempentssystem.h"
#include "server/game/gamerules.h"
#include "server/player/weaponeffects.h"
#include "tier1/appsystems.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "game_shared/util/enginerandom.h"
#include "vstdlib/random.h"

namespace
{
// Bubbles rise this fast, and look for the surface this far above a point.
constexpr float kBubbleSpeed = 8.0f;
constexpr float kBubbleBoxSearch = 1024.0f;
constexpr float kBubbleLineSearch = 256.0f;

bool IsWater(const Vector &point)
{
	// Any one of the water content bits is enough.
	return (enginetrace->GetPointContents(point) & MASK_WATER) != 0;
}
} // namespace

void UTIL_SprayBloodStream(const Vector &origin, const Vector &direction, int colour, int amount)
{
	if (!UTIL_ShouldShowBlood(colour))
		return;
	CPVSFilter filter(origin);
	// Only the upper end of the amount is limited here: 400 is sent as 255, and lower values pass
	// unchanged.
	g_pTempEnts->BloodStream(filter, 0.0f, &origin, &direction, 247, 63, 14, 255, amount > 255 ? 255 : amount);
}

void UTIL_RandomBloodVector(Vector &direction)
{
	direction.x = EngineRandomFloat(-1.0f, 1.0f);
	direction.y = EngineRandomFloat(-1.0f, 1.0f);
	direction.z = EngineRandomFloat(0.0f, 1.0f);
}

void UTIL_SprayPlayerDecal(const CTraceResult &trace, int playerIndex)
{
	// A fraction of 1 means the trace ran its full length without hitting anything.
	if (trace.m_flFraction == 1.0f)
		return;
	CBroadcastRecipientFilter filter;
	// Index 0 stands in when the trace carries no entity.
	g_pTempEnts->PlayerDecal(filter, 0.0f, &trace.m_vecEnd, playerIndex, trace.m_pEnt ? trace.m_pEnt->EntityIndex() : 0);
}

void UTIL_ApplyDecalAtTrace(CTraceResult &trace, const char *decalName)
{
	if (trace.m_flFraction == 1.0f || !trace.m_pEnt)
		return;
	trace.m_pEnt->ApplyDecalTrace(&trace, decalName);
}

void UTIL_ParticleEffect(const Vector &origin, const Vector &direction, int colour, int count)
{
	Msg("UTIL_ParticleEffect:  Disabled\n");
}

float UTIL_WaterLevel(const Vector &position, float lowZ, float highZ)
{
	// The low end is tested first, so a dry low point returns at once even if there is water
	// higher up.
	Vector point(position.x, position.y, lowZ);
	if (!IsWater(point))
		return lowZ;
	point.z = highZ;
	if (IsWater(point))
		return highZ;
	float middle = highZ;
	// The loop keeps water at lowZ and none at highZ, halving the gap each time. From 0 to 1024
	// with the surface at 300 it tries 512, 256, 384, 320 and so on, ten probes in all. The result
	// is the last height probed, within a unit of the surface. A starting range of one unit or
	// less skips the loop and gives highZ.
	while (highZ - lowZ > 1.0f)
	{
		middle = lowZ + (highZ - lowZ) * 0.5f;
		point.z = middle;
		if (IsWater(point))
			lowZ = middle;
		else
			highZ = middle;
	}
	return middle;
}

float UTIL_FindWaterSurface(const Vector &position, float lowZ, float highZ)
{
	CWaterTraceFilter filter;
	CTraceResult trace;
	// The line runs downwards, so it stops at the top of the water. If it meets none it ends at
	// lowZ, which the bubble trail code reads as a depth of 0.
	UTIL_TraceLineFilter(Vector(position.x, position.y, highZ), Vector(position.x, position.y, lowZ), MASK_WATER,
		&filter, &trace);
	return trace.m_vecEnd.z;
}

void UTIL_BubblesInBox(const Vector &mins, const Vector &maxs, int count)
{
	const Vector centre = (mins + maxs) * 0.5f;
	// The search starts at the centre of the box, but the height is counted from its bottom. With
	// a box from 0 to 100 and the surface at 200, the height is about 200.
	const float height = UTIL_WaterLevel(centre, centre.z, centre.z + kBubbleBoxSearch) - mins.z;
	CPASFilter filter(centre);
	g_pTempEnts->Bubbles(filter, 0.0f, &mins, &maxs, height, g_sModelIndexBubbles, count, kBubbleSpeed);
}

void UTIL_BubblesAlongLine(const Vector &from, const Vector &to, int count)
{
	// Depth of water above each end, 0 for a dry end. The search reaches 256 units up, so a deeper
	// end counts as 256.
	const float aboveFrom = UTIL_FindWaterSurface(from, from.z, from.z + kBubbleLineSearch) - from.z;
	const float aboveTo = UTIL_FindWaterSurface(to, to.z, to.z + kBubbleLineSearch) - to.z;
	if (aboveFrom == 0.0f && aboveTo == 0.0f)
		return;

	Vector start = from;
	Vector end = to;
	float level;
	const float rise = to.z - from.z;
	if (aboveFrom == 0.0f)
	{
		// Only the far end is under water, so the start moves down the line to the surface. From z
		// 100 to z 0 with 50 units of water above the far end, level is 50 and fraction 0.5, and a
		// count of 20 becomes 10. A level line has no rise to divide by and keeps its start.
		level = to.z + aboveTo;
		const float fraction = rise != 0.0f ? (level - from.z) / rise : 0.0f;
		start = from + (to - from) * fraction;
		count = static_cast<int>(static_cast<float>(count) * (1.0f - fraction));
	}
	else if (aboveTo == 0.0f)
	{
		// The mirrored case, where the end is pulled back to the surface. From z 0 to z 100 with
		// 25 units of water above the start, fraction is 0.25 and a count of 20 becomes 5.
		level = from.z + aboveFrom;
		const float fraction = rise != 0.0f ? (level - from.z) / rise : 0.0f;
		end = from + (to - from) * fraction;
		count = static_cast<int>(static_cast<float>(count) * fraction);
	}
	else
	{
		// Both ends are submerged, so the line stays whole and the depth above the start sets the
		// level.
		level = from.z + aboveFrom;
	}
	CBroadcastRecipientFilter filter;
	g_pTempEnts->BubbleTrail(filter, 0.0f, &start, &end, level, g_sModelIndexBubbles, count, kBubbleSpeed);
}

void UTIL_BloodSpray(const Vector &origin, const Vector &direction, int colour, int amount, int flags)
{
	if (colour == DONT_BLEED)
		return;
	CEffectParams data = BloodEffectParams(origin, direction, colour, amount);
	// The flags are not an argument of BloodEffectParams, so they are added before the dispatch.
	data.m_fFlags = flags;
	DispatchEffectToClients("bloodspray", data);
}

void UTIL_PlaceBloodDecal(const CTraceResult &trace, int colour)
{
	if (!UTIL_ShouldShowBlood(colour))
		return;
	// UTIL_ApplyDecalAtTrace takes a trace it may modify, so the caller's const trace is copied.
	CTraceResult copy = trace;
	UTIL_ApplyDecalAtTrace(copy, colour == BLOOD_COLOR_RED ? "Blood" : "YellowBlood");
}

void UTIL_ApplyImpactAtTrace(CTraceResult &trace, int damageType, const char *customImpactName)
{
	CBaseEntity *entity = trace.m_pEnt;
	if (!entity || trace.m_flFraction == 1.0f || (trace.m_Surface.m_nFlags & TRACE_SURF_SKY))
		return;
	ServerEdict *edict = entity->GetEdict();
	if (!edict || edict->IsFree())
		return;
	entity->ApplyImpactTrace(&trace, damageType, customImpactName);
}

void UTIL_Smoke(const Vector &origin, float scale, float frameRate)
{
	CEffectsServer::GetInstance()->Smoke(origin, g_sModelIndexSmoke, scale, frameRate);
}

void UTIL_SetRenderColorChannel(CBaseEntity *entity, int channel, float value)
{
	if (!entity || channel < 0 || channel > 2)
		return;
	// The clamp must come before the cast, because converting a float outside the byte's range is
	// undefined. 300 gives 255 and 127.9 gives 127.
	const uint8 byte = static_cast<uint8>(std::clamp(value, 0.0f, 255.0f));
	color32 colour = entity->m_clrRender;
	(channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b) = byte;
	entity->StoreRenderColor(colour.r, colour.g, colour.b);
}
