// Fires ("env_fire", CFire): an invisible simulation holding a heat level
// (0 .. the maximum heat, firesize / 4), optional fuel (seconds, 0 unlimited)
// and an absorption reserve that incoming heat must use up before the fire
// warms. A burning fire heats itself, damages what lies in its box, passes
// heat to up to 16 fires nearby (which is how fire spreads) and drives a
// separate flame effect ("_firesmoke", or "_plasma" for plasma fires)
// parented to it. "env_firesource" feeds heat to the fires around it;
// "env_firesensor" reports when the summed heat of the burning fires around
// it holds at a level for a time. The FireSystem_ functions find, start,
// heat and cool fires for the rest of the server; the "fire_*" console
// variables tune the simulation.
//
// Map keys are outside input: a "firesize" of 0 or less gives a fire no
// maximum heat and, once burning, no fire box; a "fire_absorbrate" of 0
// leaves the absorption reserve untouched (heat arrives whole).
#pragma once

#include "engine/ispatialpartition.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/convar.h"

class CBaseFire;

// Spawnflags of "env_fire".
#define SF_FIRE_INFINITE 0x0001
#define SF_FIRE_SMOKELESS 0x0002
#define SF_FIRE_START_ON 0x0004
#define SF_FIRE_START_FULL 0x0008
#define SF_FIRE_DONT_DROP 0x0010
#define SF_FIRE_NO_GLOW 0x0020
#define SF_FIRE_DIE_PERMANENT 0x0080
#define SF_FIRE_VISIBLE_FROM_ABOVE 0x0100

// Fire types ("firetype").
#define FIRE_NATURAL 0
#define FIRE_PLASMA 1

extern ConVar fire_maxabsorb;
extern ConVar fire_absorbrate;
extern ConVar fire_extscale;
extern ConVar fire_extabsorb;
extern ConVar fire_heatscale;
extern ConVar fire_incomingheatscale;
extern ConVar fire_dmgscale;
extern ConVar fire_dmgbase;
extern ConVar fire_growthrate;
extern ConVar fire_dmginterval;

class CFire : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	// No owner or effect, heat 0, absorption 8; kept in the spatial
	// partition although not solid.
	CFire();

	const char *GetDeclaredClassName() override { return "CFire"; }
	void PrecacheAssets() override;
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	int RecomputeTransmitState() override;
	int ApplyDamage(const CTakeDamageInfo &info) override { return 0; }
	void PrepareForRemoval() override;
	void DrawDebugShapes() override;

	// One step of burning: fuel, the effect's scale, self-heating, damage
	// and spreading.
	virtual void SimulateBurn(float seconds);

	bool IsBurning() const { return m_flHeatLevel > 0.0f; }
	float HeatLevel() const { return m_flHeatLevel; }
	void ReceiveHeat(float heat, bool fromSelf);
	void Cool(float heat);
	// The fire's extent around its origin; false (both zero) when it does
	// not burn or has no maximum heat.
	bool ComputeFireBox(Vector &mins, Vector &maxs) const;
	void Ignite();
	void Setup(const Vector &position, float size, float attackTime, float fuel, int flags, int fireType);
	void BeginBurning();
	// True when the fire removed itself (spawnflag 128).
	bool BurnOut();
	void FadeOutOver(float seconds);
	void AssignFireOwner(CBaseEntity *owner);
	void CreateFlameEffect(int fireType);
	void DestroyFlameEffect();
	void ShrinkToIdleBox();
	CBaseFire *FlameEffect() const;

	void BurnThink();
	void GoOutThink();

	void InputStartFire(inputdata_t &data);
	void InputExtinguish(inputdata_t &data);
	void InputExtinguishTemporary(inputdata_t &data);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	CHandle<CBaseEntity> m_hEffect;
	CHandle<CBaseEntity> m_hOwner;
	int32 m_nFireType = 0;
	float m_flFuel = 0.0f;
	float m_flDamageTime = 0.0f;
	float m_lastDamage = 0.0f;
	float m_flFireSize = 0.0f;
	float m_flHeatLevel = 0.0f;
	float m_flHeatAbsorb = 8.0f;
	float m_flDamageScale = 0.0f;
	float m_flMaxHeat = 0.0f;
	float m_flAttackTime = 0.0f;
	bool m_bEnabled = false;
	bool m_bStartDisabled = false;
	bool m_bDidActivate = false;
	CBaseEntityOutput m_OnIgnited;
	CBaseEntityOutput m_OnExtinguished;
	float m_flLastSentHeat = 0.0f;  // not saved
};

// Collects the fires whose origin lies strictly inside a sphere from the
// partition's non-static list into the caller's array, stopping when it is
// full; stale handles and other classes are skipped.
class CFireSphere : public IPartitionEnumerator
{
public:
	CFireSphere(CFire **list, int capacity, bool onlyBurning, const Vector &centre, float radius);

	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;
	int FoundCount() const { return m_nCount; }

private:
	bool AppendFire(CFire *fire);

	CFire **m_pList;
	int m_nCapacity;
	bool m_bOnlyBurning;
	int m_nCount = 0;
	Vector m_vecCentre;
	float m_flRadiusSqr;
};

// Feeds "firedamage" heat a second to every fire within "fireradius", four
// times a second while enabled (spawnflag 1: on at spawn).
class CEnvFireSource : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvFireSource"; }
	void SpawnEntity() override;

	void TurnOn();
	void TurnOff();
	void FireSourceThink();
	void InputEnable(inputdata_t &data) { TurnOn(); }
	void InputDisable(inputdata_t &data) { TurnOff(); }

	bool m_bEnabled = false;
	float m_radius = 0.0f;
	float m_damage = 0.0f;
};

// Watches the summed heat of the burning fires within "fireradius":
// "OnHeatLevelStart" once it has held at or above "heatlevel" for
// "heattime" seconds, "OnHeatLevelEnd" when it drops again (or the sensor is
// switched off while at level).
class CEnvFireSensor : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvFireSensor"; }
	void SpawnEntity() override;

	void TurnOn();
	void TurnOff();
	void FireSensorThink();
	void InputEnable(inputdata_t &data) { TurnOn(); }
	void InputDisable(inputdata_t &data) { TurnOff(); }

	float m_radius = 0.0f;
	float m_targetLevel = 0.0f;
	float m_targetTime = 0.0f;
	bool m_bEnabled = false;
	bool m_bHeatAtLevel = false;
	float m_levelTime = 0.0f;
	CBaseEntityOutput m_OnHeatLevelStart;
	CBaseEntityOutput m_OnHeatLevelEnd;
};

// The fires within the radius (origin strictly inside), at most capacity of
// them, burning ones only when asked; the count written.
int FireSystem_CollectFires(CFire **list, int capacity, bool onlyBurning, const Vector &centre, float radius);
// No burning fire within the radius.
bool FireSystem_IsSpotFree(const Vector &point, float radius);
// Whether a fire may start at the point (moved to a nearby free spot when a
// plasma fire has no room there).
bool FireSystem_CheckPlacement(Vector &point, float separation, int fireType, int flags);
// Whether a plasma fire's room at the point is blocked (never for natural
// fires).
bool FireSystem_PlasmaSpaceBlocked(const Vector &point, int fireType);
// A new fire, burning at once and removing itself when it goes out; when the
// spot is taken the fires there get the height as heat instead (false).
bool FireSystem_StartFireAt(const Vector &position, float height, float attackTime, float fuel, int flags,
	CBaseEntity *owner, int fireType);
bool FireSystem_StartFireOnEntity(CBaseEntity *target, float height, float attackTime, float fuel, int flags,
	CBaseEntity *owner, int fireType);
// Heat to (or cooling of) up to 32 fires, burning or not, within the radius.
void FireSystem_AddHeatNear(const Vector &centre, float radius, float heat);
void FireSystem_CoolNear(const Vector &centre, float radius, float rate);
// A fire's damage box (half its fire box); false (both zero) for anything
// else or a fire that does not burn.
bool FireSystem_GetDamageBox(CBaseEntity *entity, Vector &mins, Vector &maxs);
