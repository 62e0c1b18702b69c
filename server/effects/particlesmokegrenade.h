// ParticleSmokeGrenade ("env_particlesmokegrenade"): the smoke cloud of the
// game's smoke grenade. The server only tells the clients when the cloud was
// made, when it starts filling its volume (a 100-unit box) and, in seconds
// after it was made, when it begins and ends to fade; the clients draw it.
// It goes to every client whatever they can see, unless it is not drawn.
#pragma once

#include "server/effects/baseparticleentity.h"

class ParticleSmokeGrenade : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	// Stage 0, fade times 17 and 22, the spawn time stamped now.
	ParticleSmokeGrenade();

	const char *GetDeclaredClassName() override { return "ParticleSmokeGrenade"; }
	const char *GetNetworkClassName() override { return "ParticleSmokeGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
	// Not drawn: never; else always.
	int RecomputeTransmitState() override;

	// Stage 1; collision bounds -50 .. 50.
	void StartFilling();
	// Seconds after the spawn time.
	void SetFadeTimes(float fadeStart, float fadeEnd);
	// Seconds from now.
	void SetFadeTimesFromNow(float fadeStart, float fadeEnd);

	uint8 m_CurrentStage = 0;
	float m_flSpawnTime = 0.0f;
	float m_FadeStartTime = 17.0f;
	float m_FadeEndTime = 22.0f;
};

DECLARE_SEND_TABLE(DT_ParticleSmokeGrenade)
