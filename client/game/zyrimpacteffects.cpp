#include "client/game/zyrimpacteffects.h"

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/impacteffects.h"
#include "client/effects/itempents.h"
#include "client/player/baseplayer.h"
#include "engine/ienginerandom.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/recipientfilter.h"

namespace
{
// Sounds of one name closer than this (squared: 300 units) play once.
constexpr float kGroupedSoundDistanceSqr = 90000.0f;
// Calibre types of the temp-entity manager's calibre shells: 2 is the
// 12-gauge shell, any type without a model of its own the 9 mm one.
constexpr int kShellPistol = 0;
constexpr int kShellShotgun = 2;

// The sounds the volley played: the first s_nPlayedSounds entries. The
// entries after them are kept from earlier volleys with their names' room,
// so that a volley's sounds take no new memory.
std::vector<std::pair<std::string, Vector>> s_PlayedSounds;
size_t s_nPlayedSounds = 0;

int GroupedImpactSound(const char *soundName, const Vector &position)
{
	ImpactSoundGroup(soundName, position);
	return 0;
}

// The shells predicted code throws play once, on a command's first
// prediction.
IPredictionSystem s_ShellPrediction;

void EjectBrass(const CEffectParams &data, int shellType)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player || !g_pTempEntityManager || s_ShellPrediction.m_bEventsSuppressed)
		return;
	// The effect's flags carry the ejection speed; the local player owns the
	// shell (its velocity is added, its eyes give the shell's angles).
	g_pTempEntityManager->EjectCaliberShell(data.m_vOrigin, data.m_vAngles, data.m_fFlags, shellType, player);
}

ClientEffectRegistration s_ImpactEffect("Impact", ImpactCallback);
ClientEffectRegistration s_EjectBrass9mmEffect("EjectBrass_9mm", EjectBrass9mmCallback);
ClientEffectRegistration s_EjectBrass12GaugeEffect("EjectBrass_12Gauge", EjectBrass12GaugeCallback);
} // namespace

void StartGroupingImpactSounds()
{
	s_nPlayedSounds = 0;
	SetImpactSoundRoute(GroupedImpactSound);
}

void ImpactSoundGroup(const char *soundName, const Vector &position)
{
	if (!soundName)
		return;
	for (size_t i = 0; i < s_nPlayedSounds; ++i)
	{
		const std::pair<std::string, Vector> &played = s_PlayedSounds[i];
		const Vector apart = played.second - position;
		if (!strcasecmp(played.first.c_str(), soundName) && DotProduct(apart, apart) < kGroupedSoundDistanceSqr)
			return;
	}
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, soundName, &position);
	if (s_nPlayedSounds == s_PlayedSounds.size())
		s_PlayedSounds.emplace_back(soundName, position);
	else
	{
		s_PlayedSounds[s_nPlayedSounds].first.assign(soundName);
		s_PlayedSounds[s_nPlayedSounds].second = position;
	}
	++s_nPlayedSounds;
}

void EndGroupingImpactSounds()
{
	s_nPlayedSounds = 0;
	SetImpactSoundRoute(nullptr);
}

void ImpactCallback(const CEffectParams &data)
{
	Vector origin, start, shotDirection;
	short surfaceProp = 0;
	int material = 0, damageType = 0, hitbox = 0;
	C_BaseEntity *entity =
		ReadImpactRecord(data, origin, start, shotDirection, surfaceProp, material, damageType, hitbox);
	if (!entity)
		return;
	CTraceResult trace;
	if (ResolveImpact(origin, start, material, damageType, hitbox, entity, trace, 0, -1))
	{
		PlayImpactSurfaceEffect(origin, trace, shotDirection, material, 1, 0);
		// Three bullets in ten bounce shrapnel off what they hit.
		const int draw = random_stream ? random_stream->RandomInt(1, 10) : 10;
		if (draw <= 3 && (damageType & DMG_BULLET))
		{
			CLocalPlayerFilter filter;
			C_BaseEntity::EmitSound(filter, 0, "Bounce.Shrapnel", &origin);
		}
	}
	PlayBulletImpactSound(entity, trace, origin, surfaceProp);
}

void EjectBrass9mmCallback(const CEffectParams &data)
{
	EjectBrass(data, kShellPistol);
}

void EjectBrass12GaugeCallback(const CEffectParams &data)
{
	EjectBrass(data, kShellShotgun);
}
