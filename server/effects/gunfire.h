// Point entities that fake gunfire and its side effects:
// - env_gunfire (CEnvGunfire): bursts of "minburstsize".."maxburstsize"
//   tracers ("tracertype", "Tracer" by default) at "rateoffire" shots a
//   second toward its "target", spread in a cone of "spread" degrees (1, 5,
//   10 or 15; any other value spreads nothing) with "bias", paused
//   "minburstdelay".."maxburstdelay" between bursts; with "collisions" the
//   shots are traced and make impacts. A gun that has lost its target fires
//   once more at the last position. A rate of fire of 0 (or any that gives
//   no finite time between shots) fires a burst's first shot only.
// - env_tracer (CEnvTracer): one tracer to its "target" every "delay"
//   seconds (0 means 1); with no such target it says so once and never
//   fires.
// - env_muzzleflash (CEnvMuzzleFlash): "Fire" shows a muzzle flash of
//   "scale", on its parent's attachment "parentattachment" when it has one.
// - env_viewpunch (CEnvViewPunch): "ViewPunch" kicks the views of the
//   players on the ground (spawn flag 2: also in the air) by "punchangle",
//   within "radius" scaled down to none at its edge (spawn flag 1: every
//   player, whole).
// - test_effect (CTestEffect): a debugging bundle of up to 24 beams that
//   grow and brighten for 3 s after it is used, then vanish.
#pragma once

#include "server/core/entity/pointentity.h"

class CBeam;

#define SF_VIEWPUNCH_EVERYONE 0x0001
#define SF_VIEWPUNCH_IN_AIR 0x0002

class CEnvGunfire : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvGunfire"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;

	void StartShooting();
	void ShootThink();
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	// The half-cone sine of the spread: none for any other value.
	static float SpreadSine(int degrees);

	int32 m_iMinBurstSize = 0;
	int32 m_iMaxBurstSize = 0;
	float m_flMinBurstDelay = 0.0f;
	float m_flMaxBurstDelay = 0.0f;
	float m_flRateOfFire = 0.0f;   // shots a second as a key; seconds a shot after spawn (-1: no further shot)
	string_t m_iszShootSound = nullptr;
	string_t m_iszTracerType = nullptr;
	bool m_bDisabled = false;
	int32 m_iSpread = 0;
	float m_flBias = 0.0f;
	bool m_bCollide = false;
	int32 m_iShotsRemaining = 0;
	Vector m_vecSpread;
	Vector m_vecTargetPosition;
	float m_flTargetDist = 0.0f;
	CHandle<CBaseEntity> m_hTarget;
};

class CEnvTracer : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvTracer"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void TracerThink();

	float m_flDelay = 0.0f;
	Vector m_vecEnd;
};

class CEnvMuzzleFlash : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvMuzzleFlash"; }
	void SpawnEntity() override;
	void InputFire(inputdata_t &data);

	float m_flScale = 0.0f;
	string_t m_iszParentAttachment = nullptr;
};

class CEnvViewPunch : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvViewPunch"; }
	void SpawnEntity() override;
	void InputViewPunch(inputdata_t &data);

	QAngle m_angViewPunch;
	float m_flRadius = 0.0f;
};

class CTestEffect : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	static constexpr int kMaxBeams = 24;
	static constexpr float kCycleSeconds = 3.0f;

	const char *GetDeclaredClassName() override { return "CTestEffect"; }
	void SpawnEntity() override { PrecacheAssets(); }
	void PrecacheAssets() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void RunThink() override;

	// The beams by handle: each is an entity of its own.
	CHandle<CBaseEntity> m_pBeam[kMaxBeams];
	float m_flBeamTime[kMaxBeams] = {};
	int m_iBeam = 0;
	float m_flStartTime = 0.0f;

private:
	void RemoveBeams();
};
