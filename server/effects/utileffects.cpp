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
#include "vstdlib/random.h"

ConVar violence_hblood("violence_hblood", "1", 0, "Draw human blood");
ConVar violence_hgibs("violence_hgibs", "1", 0, "Show human gib entities");
ConVar violence_ablood("violence_ablood", "1", 0, "Draw alien blood");
ConVar violence_agibs("violence_agibs", "1", 0, "Show alien gib entities");

namespace
{
bool IsMultiplayerGame()
{
	return g_pGameRules && g_pGameRules->IsMultiplayerGame();
}

float EngineRandomFloat(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
}

int EngineRandomInt(int low, int high)
{
	return random_stream ? random_stream->RandomInt(low, high) : RandomInt(low, high);
}

// Bubbles rise this fast, and look for the surface this far above a point.
constexpr float kBubbleSpeed = 8.0f;
constexpr float kBubbleBoxSearch = 1024.0f;
constexpr float kBubbleLineSearch = 256.0f;

bool IsWater(const Vector &point)
{
	return (enginetrace->GetPointContents(point) & MASK_WATER) != 0;
}
} // namespace

bool UTIL_IsReducedViolence()
{
	return violence_hblood.GetInt() == 0 || violence_hgibs.GetInt() == 0 || violence_ablood.GetInt() == 0 ||
		   violence_agibs.GetInt() == 0;
}

void UTIL_SprayBloodStream(const Vector &origin, const Vector &direction, int colour, int amount)
{
	if (!UTIL_ShouldShowBlood(colour))
		return;
	CPVSFilter filter(origin);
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
	if (trace.m_flFraction == 1.0f)
		return;
	CBroadcastRecipientFilter filter;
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
	Vector point(position.x, position.y, lowZ);
	if (!IsWater(point))
		return lowZ;
	point.z = highZ;
	if (IsWater(point))
		return highZ;
	float middle = highZ;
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
	UTIL_TraceLineFilter(Vector(position.x, position.y, highZ), Vector(position.x, position.y, lowZ), MASK_WATER,
		&filter, &trace);
	return trace.m_vecEnd.z;
}

void UTIL_BubblesInBox(const Vector &mins, const Vector &maxs, int count)
{
	const Vector centre = (mins + maxs) * 0.5f;
	const float height = UTIL_WaterLevel(centre, centre.z, centre.z + kBubbleBoxSearch) - mins.z;
	CPASFilter filter(centre);
	g_pTempEnts->Bubbles(filter, 0.0f, &mins, &maxs, height, g_sModelIndexBubbles, count, kBubbleSpeed);
}

void UTIL_BubblesAlongLine(const Vector &from, const Vector &to, int count)
{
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
		level = to.z + aboveTo;
		const float fraction = rise != 0.0f ? (level - from.z) / rise : 0.0f;
		start = from + (to - from) * fraction;
		count = static_cast<int>(static_cast<float>(count) * (1.0f - fraction));
	}
	else if (aboveTo == 0.0f)
	{
		level = from.z + aboveFrom;
		const float fraction = rise != 0.0f ? (level - from.z) / rise : 0.0f;
		end = from + (to - from) * fraction;
		count = static_cast<int>(static_cast<float>(count) * fraction);
	}
	else
	{
		level = from.z + aboveFrom;
	}
	CBroadcastRecipientFilter filter;
	g_pTempEnts->BubbleTrail(filter, 0.0f, &start, &end, level, g_sModelIndexBubbles, count, kBubbleSpeed);
}

bool UTIL_ShouldShowBlood(int colour)
{
	if (colour == DONT_BLEED)
		return false;
	if (colour == BLOOD_COLOR_RED)
		return violence_hblood.GetInt() != 0;
	return violence_ablood.GetInt() != 0;
}

namespace
{
// The effect record of a blood effect: where, which way, how much, what colour.
CEffectParams BloodEffect(const Vector &origin, const Vector &direction, int colour, int amount)
{
	CEffectParams data;
	data.m_vOrigin = origin;
	data.m_vNormal = direction;
	data.m_flScale = static_cast<float>(amount);
	data.m_nColor = static_cast<uint8>(colour & 0xFF);
	return data;
}
} // namespace

void UTIL_BloodImpact(const Vector &origin, const Vector &direction, int colour, int amount)
{
	DispatchEffectToClients("bloodimpact", BloodEffect(origin, direction, colour, amount));
}

void DispatchBloodSpray(const Vector &origin, const Vector &direction, int colour, int amount, int flags)
{
	if (colour == DONT_BLEED)
		return;
	CEffectParams data = BloodEffect(origin, direction, colour, amount);
	data.m_fFlags = flags;
	DispatchEffectToClients("bloodspray", data);
}

void UTIL_BloodDrips(const Vector &origin, const Vector &direction, int colour, int amount)
{
	if (!UTIL_ShouldShowBlood(colour) || amount == 0)
		return;

	// The low-violence language setting turns red blood colourless.
	const ConVar *language = g_pCVar ? g_pCVar->FindVar("g_Language") : nullptr;
	if (language && language->GetInt() == 1 && colour == BLOOD_COLOR_RED)
		colour = 0;

	if (IsMultiplayerGame())
		amount = ClampToInt(static_cast<double>(amount) * 5.0);

	if (colour == BLOOD_COLOR_MECH)
	{
		CEffectsServer::GetInstance()->Sparks(origin, 1, 1, nullptr);
		if (EngineRandomFloat(0.0f, 2.0f) >= 1.0f)
			UTIL_Smoke(origin, static_cast<float>(EngineRandomInt(10, 15)), 10.0f);
		return;
	}
	UTIL_BloodImpact(origin, direction, colour, amount > 255 ? 255 : amount);
}

void UTIL_PlaceBloodDecal(const CTraceResult &trace, int colour)
{
	if (!UTIL_ShouldShowBlood(colour))
		return;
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

void UTIL_MakeTracer(const Vector &start, const Vector &end, int entityIndex, int attachment, float speed,
	bool whiz, const char *effectName)
{
	CEffectParams data;
	data.m_vStart = start;
	data.m_vOrigin = end;
	data.m_nEntIndex = entityIndex;
	data.m_flScale = speed;
	if (whiz)
		data.m_fFlags |= 1;
	if (attachment != -1)
	{
		data.m_fFlags |= 2;
		data.m_nAttachmentIndex = 1;
	}
	DispatchEffectToClients(effectName ? effectName : "Tracer", data);
}

void UTIL_Smoke(const Vector &origin, float scale, float frameRate)
{
	CEffectsServer::GetInstance()->Smoke(origin, g_sModelIndexSmoke, scale, frameRate);
}

void UTIL_SetRenderColorChannel(CBaseEntity *entity, int channel, float value)
{
	if (!entity || channel < 0 || channel > 2)
		return;
	const uint8 byte = static_cast<uint8>(std::clamp(value, 0.0f, 255.0f));
	color32 colour = entity->m_clrRender;
	(channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b) = byte;
	entity->StoreRenderColor(colour.r, colour.g, colour.b);
}
