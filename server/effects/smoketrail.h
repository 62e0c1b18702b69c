// The particle trails and clouds the clients simulate from a few networked
// values: the smoke trail ("env_smoketrail", SmokeTrail), the rocket trail
// ("env_rockettrail"), the spore trail ("env_sporetrail"), the spore cloud
// ("env_sporeexplosion") and the fire trail ("env_fire_trail"). Each rides
// on an entity through CBaseParticleEntity::AttachAndFollow and ends when its
// scheduled removal comes.
//
// Colours are r, g, b in 0..1 (sent as 8 bits each); times are absolute
// server times. The smoke trail reads its colours from the map as up to four
// whole numbers "r g b a" (0..255, alpha ignored, missing numbers 0; a number
// is taken as a byte, so 256 is 0) and "emittime" as seconds from the moment
// the key is read.
#pragma once

#include "server/effects/baseparticleentity.h"
#include "server/effects/networkedfield.h"

class SmokeTrail : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	SmokeTrail();

	const char *GetDeclaredClassName() override { return "SmokeTrail"; }
	const char *GetNetworkClassName() override { return "SmokeTrail"; }
	CServerClassRecord *GetNetworkClass() override;
	// "startcolor", "endcolor" and "emittime" (see above), then the base's.
	bool ApplyKeyValue(const char *key, const char *value) override;

	// The attachment of that name on an animated entity (1-based, 0 when the
	// model lacks it or either is missing), then follows the entity.
	void AttachAndFollowAt(CBaseEntity *followed, const char *attachment);
	void SetEmitting(bool emit);
	// A new, activated but unspawned trail; none when it cannot be made.
	static SmokeTrail *MakeSmokeTrail();

	Vector m_StartColor;
	Vector m_EndColor;
	float m_Opacity;
	float m_SpawnRate;
	float m_ParticleLifetime;
	float m_StopEmitTime;
	float m_MinSpeed;
	float m_MaxSpeed;
	float m_StartSize;
	float m_EndSize;
	float m_SpawnRadius;
	float m_MinDirectedSpeed;
	float m_MaxDirectedSpeed;
	bool m_bEmit;
	int32 m_nAttachment;
};

class RocketTrail : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	RocketTrail();

	const char *GetDeclaredClassName() override { return "RocketTrail"; }
	const char *GetNetworkClassName() override { return "RocketTrail"; }
	CServerClassRecord *GetNetworkClass() override;

	void AttachAndFollowAt(CBaseEntity *followed, const char *attachment);
	void SetEmitting(bool emit);
	static RocketTrail *MakeRocketTrail();

	Vector m_StartColor;
	Vector m_EndColor;
	float m_Opacity;
	float m_SpawnRate;
	float m_ParticleLifetime;
	float m_StopEmitTime;
	float m_MinSpeed;
	float m_MaxSpeed;
	float m_StartSize;
	float m_EndSize;
	float m_SpawnRadius;
	bool m_bEmit;
	int32 m_nAttachment;
	bool m_bDamaged;
	float m_flFlareScale;
};

class SporeTrail : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	SporeTrail();

	const char *GetDeclaredClassName() override { return "SporeTrail"; }
	const char *GetNetworkClassName() override { return "SporeTrail"; }
	CServerClassRecord *GetNetworkClass() override;

	static SporeTrail *MakeSporeTrail();

	Vector m_vecEndColor;
	float m_flSpawnRate;
	float m_flParticleLifetime;
	float m_flStartSize;
	float m_flEndSize;
	float m_flSpawnRadius;
	bool m_bEmit;
};

class SporeExplosion : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	SporeExplosion();

	const char *GetDeclaredClassName() override { return "SporeExplosion"; }
	const char *GetNetworkClassName() override { return "SporeExplosion"; }
	CServerClassRecord *GetNetworkClass() override;
	// The base spawn, then emission off until "Enable".
	void SpawnEntity() override;

	static SporeExplosion *MakeSporeExplosion();

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	bool m_bDisabled;
	float m_flSpawnRate;
	float m_flParticleLifetime;
	float m_flStartSize;
	float m_flEndSize;
	float m_flSpawnRadius;
	bool m_bEmit;
	bool m_bDontRemove;  // networked, not saved
};

class CFireTrail : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFireTrail"; }
	const char *GetNetworkClassName() override { return "CFireTrail"; }
	CServerClassRecord *GetNetworkClass() override;

	void AttachAndFollowAt(CBaseEntity *followed, const char *attachment);
	static CFireTrail *MakeFireTrail();

	int32 m_nAttachment = 0;
	float m_flLifetime = 0.0f;
};

DECLARE_SEND_TABLE(DT_SmokeTrail)
DECLARE_SEND_TABLE(DT_RocketTrail)
DECLARE_SEND_TABLE(DT_SporeTrail)
DECLARE_SEND_TABLE(DT_SporeExplosion)
DECLARE_SEND_TABLE(DT_FireTrail)
