/*
 * Turns blood and tracer requests into named effects, filtered by the violence settings.
 * UTIL_BloodDrips is the full path: it checks visibility, adjusts colour and amount, then ends in
 * sparks or in UTIL_BloodImpact. The impact and tracer functions fill a CEffectParams and pass it
 * to DispatchNamedEffect, which picks the client's or the server's route at compile time.
 */
#include "game_shared/util/bloodeffects.h"

#include "game_shared/util/effectparams.h"
#include "engine/icvar.h"
#include "sharedutil.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "game_shared/util/enginerandom.h"
#include "vstdlib/random.h"

ConVar violence_hblood("violence_hblood", "1", 0, "Draw human blood");
ConVar violence_hgibs("violence_hgibs", "1", 0, "Show human gib entities");
ConVar violence_ablood("violence_ablood", "1", 0, "Draw alien blood");
ConVar violence_agibs("violence_agibs", "1", 0, "Show alien gib entities");

#ifdef CLIENT_DLL
// The language the server replicates; 1 asks for colourless blood.
ConVar g_Language("g_Language", "0", FCVAR_REPLICATED);
#endif

namespace
{
bool IsMultiplayerGame()
{
	// Without game rules the game counts as single-player.
	return g_pGameRules && g_pGameRules->IsMultiplayerGame();
}

void DispatchNamedEffect(const char *effectName, const CEffectParams &params)
{
#ifdef CLIENT_DLL
	DispatchEffect(effectName, params);
#else
	DispatchEffectToClients(effectName, params);
#endif
}

// Sparks of magnitude 1 and trail length 1, in no direction, and perhaps a
// smoke sprite: what mechanical "blood" looks like.
void SparksAndSmoke(const Vector &origin)
{
#ifdef CLIENT_DLL
	g_pClientEffects->Sparks(origin, 1, 1, nullptr);
#else
	CEffectsServer::GetInstance()->Sparks(origin, 1, 1, nullptr);
#endif
	// A draw from 0 to 2 below 1 ends here, so smoke follows the sparks about half the time.
	if (EngineRandomFloat(0.0f, 2.0f) < 1.0f)
		return;
	const float scale = static_cast<float>(EngineRandomInt(10, 15));
#ifdef CLIENT_DLL
	SpawnSmokeSprite(origin, scale, 10.0f);
#else
	UTIL_Smoke(origin, scale, 10.0f);
#endif
}
} // namespace

CEffectParams BloodEffectParams(const Vector &origin, const Vector &direction, int colour, int amount)
{
	CEffectParams data;
	data.m_vOrigin = origin;
	data.m_vNormal = direction;
	data.m_flScale = static_cast<float>(amount);
	// Only the low byte fits the field: 247 stays 247, while DONT_BLEED (-1) would become 255, so
	// callers have to filter that colour first.
	data.m_nColor = static_cast<uint8>(colour & 0xFF);
	return data;
}

bool UTIL_IsReducedViolence()
{
	return violence_hblood.GetInt() == 0 || violence_hgibs.GetInt() == 0 || violence_ablood.GetInt() == 0 ||
		   violence_agibs.GetInt() == 0;
}

bool UTIL_ShouldShowBlood(int colour)
{
	if (colour == DONT_BLEED)
		return false;
	if (colour == BLOOD_COLOR_RED)
		return violence_hblood.GetInt() != 0;
	// BLOOD_COLOR_MECH lands here too, so turning alien blood off also hides the sparks and smoke.
	return violence_ablood.GetInt() != 0;
}

void UTIL_BloodImpact(const Vector &origin, const Vector &direction, int colour, int amount)
{
	DispatchNamedEffect("bloodimpact", BloodEffectParams(origin, direction, colour, amount));
}

void UTIL_BloodDrips(const Vector &origin, const Vector &direction, int colour, int amount)
{
	// This test must see the original colour: once red has become 0 below, it would be judged by
	// the alien blood setting.
	if (!UTIL_ShouldShowBlood(colour) || amount == 0)
		return;

	// The low-violence language setting turns red blood colourless.
#ifdef CLIENT_DLL
	const ConVar *language = &g_Language;
#else
	// The server's engine may register the language; the server does not.
	const ConVar *language = g_pCVar ? g_pCVar->FindVar("g_Language") : nullptr;
#endif
	if (language && language->GetInt() == 1 && colour == BLOOD_COLOR_RED)
		colour = 0;

	// The product is formed as a double and clamped, so a large amount cannot overflow the int.
	// The cap of 255 comes afterwards: 60 becomes 300 and is sent as 255.
	if (IsMultiplayerGame())
		amount = ClampToInt(static_cast<double>(amount) * 5.0);

	if (colour == BLOOD_COLOR_MECH)
	{
		SparksAndSmoke(origin);
		return;
	}
	UTIL_BloodImpact(origin, direction, colour, amount > 255 ? 255 : amount);
}

void UTIL_MakeTracer(const Vector &start, const Vector &end, int entityIndex, int attachment, float speed,
	bool whiz, const char *effectName)
{
	CEffectParams data;
	data.m_vStart = start;
	data.m_vOrigin = end;
#ifdef CLIENT_DLL
	// A negative index, a missing entity list or an unknown entity leads to the handle -1.
	C_BaseEntity *entity = entityIndex >= 0 && cl_entitylist ? cl_entitylist->GetEntityAtIndex(entityIndex) : nullptr;
	data.m_hEntity = entity ? entity->GetRefEHandle().ToInt() : -1;
#else
	data.m_nEntIndex = entityIndex;
#endif
	data.m_flScale = speed;
	// The flags are separate bits, so a whizzing tracer with an attachment carries 3.
	if (whiz)
		data.m_fFlags |= 1;
	if (attachment != -1)
	{
		data.m_fFlags |= 2;
		data.m_nAttachmentIndex = 1;
	}
	DispatchNamedEffect(effectName ? effectName : "Tracer", data);
}
