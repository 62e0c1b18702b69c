/*
 * Turns effect calls into temp entities sent through g_pTempEnts without delay. The sending
 * methods share one path: build a recipient filter, pass it to ShouldSuppress, and send only when
 * that returns false. Beams start from a broadcast filter, the other effects from a PVS filter at
 * their position. A single object serves both as the registered IEffects interface and as the
 * result of GetInstance.
 */
#include "server/effects/effectsserver.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/util/recipientfilter.h"
#include "server/effects/tempentssystem.h"
#include "tier1/interface.h"

namespace
{
CEffectsServer g_EffectsServer;
// Smoke temp entities carry a tenth of the scale asked for.
constexpr float kSmokeScaleFactor = 0.1f;
} // namespace

REGISTER_INTERFACE_OBJECT(IEffects, g_EffectsServer, IEFFECTS_INTERFACE_VERSION);

CEffectsServer *CEffectsServer::GetInstance()
{
	return &g_EffectsServer;
}

void CEffectsServer::Beam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, uint8 startFrame,
	uint8 frameRate, float life, uint8 width, uint8 endWidth, uint8 fadeLength, uint8 noise, uint8 red, uint8 green,
	uint8 blue, uint8 brightness, uint8 speed)
{
	// A PVS filter is built from one point and could not stand for the whole length of a beam, so
	// everyone is addressed.
	CBroadcastRecipientFilter filter;
	// The same filter object goes on to the send, so a recipient removed by this call stays
	// removed.
	if (!ShouldSuppress(filter))
		g_pTempEnts->BeamPoints(filter, 0.0f, &start, &end, modelIndex, haloIndex, startFrame, frameRate, life, width,
			endWidth, fadeLength, noise, red, green, blue, brightness, speed);
}

void CEffectsServer::Smoke(const Vector &origin, int modelIndex, float scale, float frameRate)
{
	CPVSFilter filter(origin);
	// A scale of 10 is sent as 1.0, and the cast drops the fraction of the frame rate, so 14.9
	// becomes 14.
	if (!ShouldSuppress(filter))
		g_pTempEnts->Smoke(filter, 0.0f, &origin, modelIndex, scale * kSmokeScaleFactor, static_cast<int>(frameRate));
}

void CEffectsServer::Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction)
{
	CPVSFilter filter(position);
	if (!ShouldSuppress(filter))
		g_pTempEnts->Sparks(filter, 0.0f, &position, magnitude, trailLength, direction);
}

void CEffectsServer::Dust(const Vector &position, const Vector &direction, float size, float speed)
{
	CPVSFilter filter(position);
	if (!ShouldSuppress(filter))
		g_pTempEnts->Dust(filter, 0.0f, position, direction, size, speed);
}

void CEffectsServer::MuzzleFlash(const Vector &origin, const QAngle &angles, float scale, int type)
{
	CPVSFilter filter(origin);
	if (!ShouldSuppress(filter))
		g_pTempEnts->MuzzleFlash(filter, 0.0f, origin, angles, scale, type);
}

void CEffectsServer::MetalSparks(const Vector &position, const Vector &direction)
{
	CPVSFilter filter(position);
	if (!ShouldSuppress(filter))
		g_pTempEnts->MetalSparks(filter, 0.0f, &position, &direction);
}

void CEffectsServer::EnergySplash(const Vector &position, const Vector &direction, bool explosive)
{
	CPVSFilter filter(position);
	if (!ShouldSuppress(filter))
		g_pTempEnts->EnergySplash(filter, 0.0f, &position, &direction, explosive);
}

void CEffectsServer::ArmorRicochet(const Vector &position, const Vector &direction)
{
	CPVSFilter filter(position);
	if (!ShouldSuppress(filter))
		g_pTempEnts->ArmorRicochet(filter, 0.0f, &position, &direction);
}

float CEffectsServer::CurrentTime() const
{
	// Reads as time 0 while the engine's globals are not set.
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
