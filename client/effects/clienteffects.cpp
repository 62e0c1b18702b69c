#include "client/effects/clienteffects.h"

#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/tempents.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "engine/edict.h"
#include "vstdlib/random.h"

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

namespace
{
CEffectsClient s_ClientEffects;

void *ClientEffectsInterface()
{
	return static_cast<IEffects *>(&s_ClientEffects);
}
InterfaceRegistration s_ClientEffectsRegistration(ClientEffectsInterface, IEFFECTS_INTERFACE_VERSION);

void RecordRoutine(const char *routine, const Vector &origin, const Vector &normal, float magnitude = 0.0f,
	float radius = 0.0f, float scale = 1.0f, int flags = 0)
{
	CEffectParams params;
	params.m_vOrigin = origin;
	params.m_vNormal = normal;
	params.m_flMagnitude = magnitude;
	params.m_flRadius = radius;
	params.m_flScale = scale;
	params.m_fFlags = flags;
	RecordClientEffect(routine, nullptr, params);
}
} // namespace

IEffects *g_pClientEffects = &s_ClientEffects;

bool CEffectsClient::ShouldSuppressEvent(const Vector &position) const
{
	if (m_nFilteringSuspended > 0 || m_bEventsSuppressed)
		return true;
	CPVSFilter filter(position);
	return filter.RecipientCount() == 0;
}

void CEffectsClient::Smoke(const Vector &origin, int, float scale, float)
{
	if (ShouldSuppressEvent(origin))
		return;
	const int grey = random_stream ? random_stream->RandomInt(20, 35) : 20;
	// Straight up, a tenth of the scale, four puffs of the grey.
	RecordRoutine("FX_Smoke", origin, Vector(0.0f, 0.0f, 1.0f), 4.0f, static_cast<float>(grey), scale * 0.1f);
}

void CEffectsClient::Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction)
{
	if (ShouldSuppressEvent(position))
		return;
	RecordRoutine("FX_ElectricSpark", position, direction ? *direction : Vector(0.0f, 0.0f, 0.0f),
		static_cast<float>(magnitude), static_cast<float>(trailLength));
}

void CEffectsClient::Dust(const Vector &position, const Vector &direction, float size, float speed)
{
	if (ShouldSuppressEvent(position))
		return;
	RecordRoutine("FX_Dust", position, direction, speed, size);
}

void CEffectsClient::MuzzleFlash(const Vector &origin, const QAngle &angles, float scale, int type)
{
	if (ShouldSuppressEvent(origin))
		return;
	const Vector asVector(angles.x, angles.y, angles.z);
	switch (type)
	{
	case 1:
		RecordRoutine("FX_MuzzleEffect", origin, asVector, 0.0f, 0.0f, scale);
		break;
	case 2:
		RecordRoutine("FX_GunshipMuzzleEffect", origin, asVector, 0.0f, 0.0f, scale);
		break;
	case 4:
		RecordRoutine("FX_BlueSparkMuzzleEffect", origin, asVector, 0.0f, 0.0f, scale);
		break;
	default:
		Msg("No case for Muzzleflash type: %d\n", type);
		break;
	}
}

void CEffectsClient::MetalSparks(const Vector &position, const Vector &direction)
{
	if (ShouldSuppressEvent(position))
		return;
	// The direction is also the surface normal; one spark.
	RecordRoutine("FX_MetalSpark", position, direction, 1.0f);
}

void CEffectsClient::EnergySplash(const Vector &position, const Vector &direction, bool explosive)
{
	if (ShouldSuppressEvent(position))
		return;
	RecordRoutine("FX_EnergySplash", position, direction, 0.0f, 0.0f, 1.0f, explosive ? 1 : 0);
}

void CEffectsClient::ArmorRicochet(const Vector &position, const Vector &direction)
{
	if (ShouldSuppressEvent(position))
		return;
	RecordRoutine("FX_MetalSpark", position, direction, 1.0f);
	if (!m_bSoundsSuppressed)
		RecordRoutine("FX_RicochetSound", position, Vector(0.0f, 0.0f, 0.0f));
}

float CEffectsClient::CurrentTime() const
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

const std::vector<RecordedClientEffect> &RecordedClientEffects()
{
	return Recorded();
}

void ClearRecordedClientEffects()
{
	Recorded().clear();
}
