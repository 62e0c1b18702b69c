#include "client/effects/clienteffects.h"

#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/muzzleeffects.h"
#include "client/effects/smokepuffs.h"
#include "client/effects/sparks.h"
#include "client/effects/tempentssystem.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "tier1/matrix3x4.h"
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

// Records a named effect asked for; false, recording nothing, while
// prediction runs a command again: the caller then plays nothing either.
bool RecordClientEffect(const char *call, const char *name, const CEffectParams &params)
{
	if (s_EffectsPrediction.m_bEventsSuppressed)
		return false;
	std::vector<RecordedClientEffect> &recorded = Recorded();
	// All the room the record can need, taken with its first call.
	if (recorded.capacity() < kMaxRecorded)
		recorded.reserve(kMaxRecorded);
	if (recorded.size() >= kMaxRecorded)
		recorded.erase(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(kKeptRecorded));
	recorded.push_back(RecordedClientEffect{call, name ? name : "", params});
	return true;
}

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
	CPASFilter filter(params.m_vOrigin);
	g_pTempEntsSystem->DispatchEffect(filter, 0.0f, params.m_vOrigin, effectName, params);
}

void SpawnSmokeSprite(const Vector &origin, float scale, float frameRate)
{
	// The world's smoke sprite, to the players that can see the origin.
	const int smoke = modelinfoclient ? modelinfoclient->GetModelIndex("sprites/ziziv1.vmt") : -1;
	CPVSFilter filter(origin);
	g_pTempEntsSystem->Smoke(filter, 0.0f, &origin, smoke, scale, static_cast<int>(frameRate));
}

namespace
{
CEffectsClient s_ClientEffects;

void *ClientEffectsInterface()
{
	return static_cast<IEffects *>(&s_ClientEffects);
}
InterfaceRegistration s_ClientEffectsRegistration(ClientEffectsInterface, IEFFECTS_INTERFACE_VERSION);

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
	const unsigned char colour[4] = {static_cast<unsigned char>(grey), static_cast<unsigned char>(grey),
		static_cast<unsigned char>(grey), static_cast<unsigned char>(grey)};
	// Straight up, a tenth of the scale, four puffs of the grey.
	QAngle up;
	DirectionToAngles(Vector(0.0f, 0.0f, 1.0f), up);
	FX_Smoke(origin, up, scale * 0.1f, 4, colour, 255);
}

void CEffectsClient::Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction)
{
	if (ShouldSuppressEvent(position))
		return;
	FX_ElectricSpark(position, magnitude, trailLength, direction);
}

void CEffectsClient::Dust(const Vector &position, const Vector &direction, float size, float speed)
{
	if (ShouldSuppressEvent(position))
		return;
	FX_Dust(position, direction, size, speed);
}

void CEffectsClient::MuzzleFlash(const Vector &origin, const QAngle &angles, float scale, int type)
{
	if (ShouldSuppressEvent(origin))
		return;
	switch (type)
	{
	case 1:
		FX_MuzzleEffect(origin, angles, scale, -1, nullptr);
		break;
	case 2:
		FX_GunshipMuzzleEffect(origin, angles, scale, -1, nullptr);
		break;
	case 4:
		FX_BlueSparkMuzzleEffect(origin, angles);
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
	FX_MetalSpark(position, direction, direction, 1);
}

void CEffectsClient::EnergySplash(const Vector &position, const Vector &direction, bool explosive)
{
	if (ShouldSuppressEvent(position))
		return;
	FX_EnergySplash(position, direction, explosive);
}

void CEffectsClient::ArmorRicochet(const Vector &position, const Vector &direction)
{
	if (ShouldSuppressEvent(position))
		return;
	FX_MetalSpark(position, direction, direction, 1);
	if (!m_bSoundsSuppressed)
		FX_RicochetSound(position);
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
