// Point entities that throw debris, one piece ("gib") every "delay" seconds
// after "Shoot" (or a use), "m_iGibs" pieces a burst; a shooter removes
// itself after its burst unless it is repeatable (spawn flag 1), which
// waits to be shot again.
// - gibshooter (CGibShooter): human gibs ("models/gibs/hgibs.mdl", a random
//   body other than the first), none while "violence_hgibs" is 0 (the burst
//   still counts down).
// - env_shooter (CEnvShooter): any model or sprite ("shootmodel"; a ".vmt"
//   is a sprite carried by a gib of no model) with the shooter's render
//   settings, skin, break material ("shootsounds": 0..3 kept, 4 gives 8,
//   anything else 10) and gravity; spawn flag 2 sets each gib on fire.
// - env_rotorshooter (CRotorWashShooter): throws its model when a
//   helicopter's rotor wash pushes it ("rotortime" +- "rotortimevariance"
//   between pieces).
// Pieces fly "m_flVelocity" fast along the shooter's facing spread by
// "m_flVariance", as points, physics objects or ragdolls ("Simulation" 0, 1,
// 2), for "m_flGibLife" seconds (0 means 25; spawn flag 4 removes each at
// the end of its life).
#pragma once

#include "server/core/entity/baseentity.h"

class CGib;

#define SF_GIBSHOOTER_REPEATABLE 0x0001
#define SF_SHOOTER_FLAMING 0x0002
#define SF_SHOOTER_STRICT_REMOVE 0x0004

enum ShooterSimulation
{
	SHOOTER_SIM_POINT = 0,
	SHOOTER_SIM_PHYSICS = 1,
	SHOOTER_SIM_RAGDOLL = 2,
};

// What a helicopter's rotor wash pushes: the gib thrown, or none.
class IRotorWashShooter
{
public:
	virtual CBaseEntity *DoWashPush(float washStartTime, const Vector &windDirection) = 0;

protected:
	~IRotorWashShooter() = default;
};

class CGibShooter : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGibShooter"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	// A new gib of this shooter's kind, spawned; none when there is to be
	// none.
	virtual CGib *CreateGib();
	CBaseEntity *ShootGib(const Vector &direction, float speed);
	void InitPointGib(CGib *gib, const Vector &direction, float speed);
	// One piece fewer in the burst: at the end a repeatable shooter waits to
	// be shot again, any other removes itself.
	void CountDownBurst();

	void ShootThink();
	void InputShoot(inputdata_t &data);

	int32 m_iGibs = 0;
	int32 m_iGibCapacity = 0;
	int32 m_iGibMaterial = 0;
	int32 m_iGibModelIndex = 0;
	float m_flGibVelocity = 0.0f;
	QAngle m_angGibRotation;
	float m_flGibAngVelocity = 0.0f;
	float m_flVariance = 0.0f;
	float m_flGibLife = 0.0f;
	int32 m_nSimulationType = 0;
	int32 m_nMaxGibModelFrame = 0;
	float m_flDelay = 0.0f;
	bool m_bNoGibShadows = false;
	bool m_bIsSprite = false;
	string_t m_iszLightingOrigin = nullptr;

protected:
	// The gib's lighting origin from "LightingOrigin", when set.
	void ApplyLightingOrigin(CGib *gib);
};

class CEnvShooter : public CGibShooter
{
public:
	typedef CGibShooter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvShooter"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	void PrecacheAssets() override;
	CGib *CreateGib() override;

	// The break material of a "shootsounds" value.
	static int MaterialOfShootSounds(int value);

	int32 m_nSkin = 0;
	float m_flGibScale = 0.0f;
	float m_flGibGravityScale = 0.0f;
};

class CRotorWashShooter : public CEnvShooter, public IRotorWashShooter
{
public:
	typedef CEnvShooter BaseClass;
	DECLARE_DATADESC();

	CRotorWashShooter() { m_flGibGravityScale = 1.0f; }

	const char *GetDeclaredClassName() override { return "CRotorWashShooter"; }
	void SpawnEntity() override;
	CBaseEntity *DoWashPush(float washStartTime, const Vector &windDirection) override;

	// The entity's rotor-wash interface when it is a rotor shooter, else none.
	static IRotorWashShooter *FromEntity(CBaseEntity *entity);

	float m_flTimeUnderRotor = 0.0f;
	float m_flTimeUnderRotorVariance = 0.0f;
	float m_flLastWashStartTime = 0.0f;
	float m_flNextGibTime = 0.0f;
};
