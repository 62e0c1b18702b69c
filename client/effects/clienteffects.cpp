#include "client/effects/clienteffects.h"

#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/tempents.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// Read by the impact effect's debris flecks and the water-splash effects.
ConVar r_drawflecks("r_drawflecks", "1", 0);
ConVar cl_show_splashes("cl_show_splashes", "1", 0);

namespace
{
// The newest 256 calls are kept at least: once 512 are recorded the oldest
// 256 go together, so that recording stays cheap on a hot path (a volley
// records an impact for every bullet).
constexpr size_t kKeptRecorded = 256;
constexpr size_t kMaxRecorded = 2 * kKeptRecorded;

// The effects are one of the prediction systems: while prediction runs a
// command again, the effects it already played stay silent.
IPredictionSystem s_EffectsPrediction;

std::vector<RecordedClientEffect> &Recorded()
{
	static std::vector<RecordedClientEffect> s_Recorded;
	return s_Recorded;
}

ClientEffectRegistration *s_pFirstEffect = nullptr;

} // namespace

// False (nothing recorded) while prediction runs a command again.
bool RecordClientEffect(const char *call, const char *name, const CEffectParams &params)
{
	if (s_EffectsPrediction.m_bEventsSuppressed)
		return false;
	std::vector<RecordedClientEffect> &recorded = Recorded();
	if (recorded.size() >= kMaxRecorded)
		recorded.erase(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(kKeptRecorded));
	recorded.push_back(RecordedClientEffect{call, name ? name : "", params});
	return true;
}

namespace
{
void PlayRegisteredEffect(const char *effectName, const CEffectParams &params)
{
	if (!effectName)
		return;
	for (ClientEffectRegistration *effect = s_pFirstEffect; effect; effect = effect->m_pNext)
	{
		if (!strcasecmp(effect->m_pEffectName, effectName))
		{
			effect->m_pFunction(params);
			return;
		}
	}
	DevMsg("DispatchEffect: effect '%s' not found on client\n", effectName);
}
} // namespace

ClientEffectRegistration::ClientEffectRegistration(const char *effectName, ClientEffectCallback callback)
	: m_pEffectName(effectName), m_pFunction(callback), m_pNext(s_pFirstEffect)
{
	s_pFirstEffect = this;
}

ClientEffectRegistration *ClientEffectRegistration::First()
{
	return s_pFirstEffect;
}

void DispatchEffect(const char *effectName, const CEffectParams &params)
{
	if (RecordClientEffect("DispatchEffect", effectName, params))
		PlayRegisteredEffect(effectName, params);
}

void DispatchEffectToPAS(const char *effectName, const CEffectParams &params)
{
	if (!RecordClientEffect("DispatchEffectToPAS", effectName, params))
		return;
	CPASFilter filter(params.m_vOrigin);
	if (filter.RecipientCount() > 0)
		PlayRegisteredEffect(effectName, params);
}

void SpawnSmokeSprite(const Vector &origin, float scale, float frameRate)
{
	// The world's smoke sprite, to the players that can see the origin.
	const int smoke = modelinfoclient ? modelinfoclient->GetModelIndex("sprites/ziziv1.vmt") : -1;
	CPVSFilter filter(origin);
	te->Smoke(filter, 0.0f, origin, smoke, scale, static_cast<int>(frameRate));
}

void CEffectsClient::EmitSparks(const Vector &origin, int magnitude, int trailLength, const Vector *direction)
{
	CEffectParams params;
	params.m_vOrigin = origin;
	params.m_flMagnitude = static_cast<float>(magnitude);
	params.m_flRadius = static_cast<float>(trailLength);
	if (direction)
		params.m_vNormal = *direction;
	RecordClientEffect("EmitSparks", nullptr, params);
}

const std::vector<RecordedClientEffect> &RecordedClientEffects()
{
	return Recorded();
}

void ClearRecordedClientEffects()
{
	Recorded().clear();
}
