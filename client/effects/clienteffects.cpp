#include "client/effects/clienteffects.h"

#include "client/core/engineinterfaces.h"
#include "client/effects/tempents.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/recipientfilter.h"

namespace
{
constexpr size_t kMaxRecorded = 256;

// The effects are one of the prediction systems: while prediction runs a
// command again, the effects it already played stay silent.
IPredictionSystem s_EffectsPrediction;

std::vector<RecordedClientEffect> &Recorded()
{
	static std::vector<RecordedClientEffect> s_Recorded;
	return s_Recorded;
}

void Record(const char *call, const char *name, const CEffectParams &params)
{
	if (s_EffectsPrediction.m_bEventsSuppressed)
		return;
	std::vector<RecordedClientEffect> &recorded = Recorded();
	if (recorded.size() >= kMaxRecorded)
		recorded.erase(recorded.begin());
	recorded.push_back(RecordedClientEffect{call, name ? name : "", params});
}
} // namespace

void DispatchEffect(const char *effectName, const CEffectParams &params)
{
	Record("DispatchEffect", effectName, params);
}

void DispatchEffectToPAS(const char *effectName, const CEffectParams &params)
{
	Record("DispatchEffectToPAS", effectName, params);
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
	Record("EmitSparks", nullptr, params);
}

const std::vector<RecordedClientEffect> &RecordedClientEffects()
{
	return Recorded();
}

void ClearRecordedClientEffects()
{
	Recorded().clear();
}
