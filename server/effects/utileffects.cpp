#include "server/effects/utileffects.h"

#include "engine/edict.h"
#include "engine/icvar.h"
#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/effects/effectservices.h"
#include "server/game/gamerules.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

ConVar violence_hblood("violence_hblood", "1", 0, "Draw human blood");
ConVar violence_ablood("violence_ablood", "1", 0, "Draw alien blood");

int g_sModelIndexSmoke = 0;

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
} // namespace

bool UTIL_ShouldShowBlood(int colour)
{
	if (colour == DONT_BLEED)
		return false;
	if (colour == BLOOD_COLOR_RED)
		return violence_hblood.GetInt() != 0;
	return violence_ablood.GetInt() != 0;
}

void UTIL_BloodImpact(const Vector &origin, const Vector &direction, int colour, int amount)
{
	CEffectParams data;
	data.m_vOrigin = origin;
	data.m_vNormal = direction;
	data.m_flScale = static_cast<float>(amount);
	data.m_nColor = static_cast<uint8>(colour & 0xFF);
	DispatchEffectToClients("bloodimpact", data);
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
		amount *= 5;

	if (colour == BLOOD_COLOR_MECH)
	{
		if (g_pEffects)
			g_pEffects->Sparks(origin, 1, 1, nullptr);
		if (EngineRandomFloat(0.0f, 2.0f) >= 1.0f)
			UTIL_Smoke(origin, static_cast<float>(EngineRandomInt(10, 15)), 10.0f);
		return;
	}
	UTIL_BloodImpact(origin, direction, colour, amount > 255 ? 255 : amount);
}

void UTIL_PlaceBloodDecal(const CTraceResult &trace, int colour)
{
	if (!UTIL_ShouldShowBlood(colour) || trace.m_flFraction == 1.0f || !trace.m_pEnt)
		return;
	CTraceResult copy = trace;
	trace.m_pEnt->ApplyDecalTrace(&copy, colour == BLOOD_COLOR_RED ? "Blood" : "YellowBlood");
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
	if (g_pEffects)
		g_pEffects->Smoke(origin, g_sModelIndexSmoke, scale, frameRate);
}
