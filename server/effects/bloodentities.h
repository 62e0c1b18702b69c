// Small effect entities that each send one kind of effect when triggered:
// - env_blood (CBlood): "EmitBlood" sprays blood along "spraydir" (spawn
//   flag 1: a random direction) from the entity, or (4) from the activator
//   player's eyes; drips, or a stream with 2; a decal where it lands with 8;
//   the client spray effect with 0x10 (cloud), 0x20 (drops), 0x40 (gore).
//   "color" 1 is yellow blood.
// - env_bubbles (CBubbling): bubbles rising in its brush volume, "density"
//   of them, drifting by "current", every 2.5 - 0.1 x "frequency" s (every
//   0.5 s from 20 on); spawn flag 1 starts it off.
// - env_splash (CEnvSplash): "Splash" splashes water of "scale" at the
//   entity, or (spawn flag 1) on the water surface below it; with spawn
//   flag 2 the splash shrinks with the depth below (none past 108 units).
// - env_funnel (CEnvFunnel): using it sends the large particle funnel
//   (spawn flag 1: flowing outwards) once, then it goes.
// - env_beverage (CEnvBeverage): "Activate" drops a soda can
//   (item_sodacan, CItemSoda) of "beveragetype" (6: any), one at a time
//   until its cans (its health, 10 when unset) run out; a player touching a
//   can gains a point of health.
//
// Also the "bloodspray" cheat command and the sounds every level precaches.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/entity/pointentity.h"

#define SF_BLOOD_RANDOM 0x0001
#define SF_BLOOD_STREAM 0x0002
#define SF_BLOOD_PLAYER 0x0004
#define SF_BLOOD_DECAL 0x0008
#define SF_BLOOD_CLOUD 0x0010
#define SF_BLOOD_DROPS 0x0020
#define SF_BLOOD_GORE 0x0040

#define SF_BUBBLES_STARTOFF 0x0001

#define SF_SPLASH_FIND_WATER 0x0001
#define SF_SPLASH_DIMINISH 0x0002

#define SF_FUNNEL_REVERSE 0x0001

class CBlood : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBlood"; }
	void SpawnEntity() override;
	void InputEmitBlood(inputdata_t &data);

	Vector Direction();
	Vector BloodPosition(CBaseEntity *activator);
	// The spray effect's flags for spawn flags 0x10, 0x20 and 0x40.
	int SprayFlags() const;

	Vector m_vecSprayDir;
	float m_flAmount = 0.0f;
	int32 m_Color = 0;   // the "color" key until spawn, then the blood colour
};

class CBubbling : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBubbling"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;

	void FizzThink();
	// The next bubbling after now, by the frequency.
	void ScheduleFizz();
	void InputActivate(inputdata_t &data);
	void InputDeactivate(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputSetCurrent(inputdata_t &data);
	void InputSetDensity(inputdata_t &data);
	void InputSetFrequency(inputdata_t &data);

	int32 m_density = 0;
	int32 m_frequency = 0;
	int32 m_bubbleModel = 0;
	int32 m_state = 0;
};

class CEnvSplash : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvSplash"; }
	void InputSplash(inputdata_t &data);

	float m_flScale = 0.0f;
};

class CEnvFunnel : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvFunnel"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	int32 m_iSprite = 0;
};

class CEnvBeverage : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvBeverage"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void InputActivate(inputdata_t &data);

	bool m_CanInDispenser = false;
	int32 m_nBeverageType = 0;
};

class CItemSoda : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CItemSoda"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;

	void CanThink();
	void CanTouch(CBaseEntity *other);
};
