// env_explosion (CEnvExplosion): a blast at a point, set off by its "Explode"
// input. It sends the fireball temp entity to the players that can hear the
// spot, places a "Scorch" decal under it, deals radius damage (blast, with an
// optional push) and, under water, throws a few spark showers; 0.3 s later it
// removes itself unless it is repeatable (spawn flag 0x0002).
//
// Code makes a throw-away one with CreateExplosion: the entity is built from
// key values, spawned and fired at once.
//
// spark_shower (CShower): an invisible emitter that falls and bounces,
// shedding sparks every tenth of a second until its life runs out or it comes
// to rest. Never saved.
#pragma once

#include "server/core/entity/pointentity.h"

// Spawn flags of env_explosion.
#define SF_ENVEXPLOSION_NODAMAGE 0x0001
#define SF_ENVEXPLOSION_REPEATABLE 0x0002
#define SF_ENVEXPLOSION_NOFIREBALL 0x0004
#define SF_ENVEXPLOSION_NOSMOKE 0x0008
#define SF_ENVEXPLOSION_NODECAL 0x0010
#define SF_ENVEXPLOSION_NOSPARKS 0x0020
#define SF_ENVEXPLOSION_NOSOUND 0x0040
#define SF_ENVEXPLOSION_RND_ORIENT 0x0080
#define SF_ENVEXPLOSION_NOFIREBALLSMOKE 0x0100
#define SF_ENVEXPLOSION_NOPARTICLES 0x0200
#define SF_ENVEXPLOSION_NODLIGHTS 0x0400
#define SF_ENVEXPLOSION_NOCLAMPMIN 0x0800
#define SF_ENVEXPLOSION_NOCLAMPMAX 0x1000
#define SF_ENVEXPLOSION_SURFACEONLY 0x2000

class CEnvExplosion : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CEnvExplosion();

	const char *GetDeclaredClassName() override { return "CEnvExplosion"; }
	// "fireballsprite" (any case) is kept as a pooled string.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void PrecacheAssets() override;
	// Not drawn, not solid; works out the fireball scale.
	void SpawnEntity() override;

	void InputExplode(inputdata_t &data);
	void Smoke();

	int32 m_iMagnitude = 0;
	int32 m_iRadiusOverride = 0;
	int32 m_spriteScale = 0;
	float m_flDamageForce = 0.0f;
	string_t m_iszFireballSprite = nullptr;
	int16 m_sFireballSprite = -1;
	CHandle<CBaseEntity> m_hInflictor;
};

class CShower : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CShower"; }
	void SpawnEntity() override;
	// Sparks, then the life shortens by 0.1 s; removed when it is spent.
	void RunThink() override;
	// Slows down; at rest (horizontal speed below sqrt 10) its life ends.
	void HandleTouch(CBaseEntity *other) override;
	int GetCapabilityFlags() override { return static_cast<int>(FCAP_DONT_SAVE); }
};

// Full form: an env_explosion at the centre with the owner, magnitude,
// radius override (0: none), spawn flags, push (0: none) and inflictor
// (none: the explosion), fired at once.
void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	int spawnflags, float force, CBaseEntity *inflictor);
// Short form: spawn flags 0x428, plus 0x1 without damage, 0x2000 for a
// surface-only blast and 0x40 for a silent one; no inflictor.
void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	bool doDamage, float force, bool surfaceOnly, bool silent);

// A magnitude or radius as a whole number: a value outside the int range is
// clamped to it and one that is not a number is 0.
int ExplosionWholeNumber(float value);
