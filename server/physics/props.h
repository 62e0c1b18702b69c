// The bases of every model-based prop.
//
// CBaseProp turns a map entity with a studio model into a prop: it applies
// the model's "prop_data" block through the prop-data system, refuses a
// class that does not fit that data (the entity is removed with a developer
// warning), decides whether the prop blocks line of sight and draws the
// "prop_debug" boxes. CBreakableProp adds health and damage scaled by the
// prop-data multipliers, breaking (the "break_prop" game event, "OnBreak",
// an explosion, pieces on the server or a temp entity that lets the clients
// break the model), burning, the physics-gun pickup hooks and their outputs.
// Neither has a classname of its own: physics props are what maps place.
#pragma once

#include "game_shared/gamesystem.h"
#include "server/animation/baseanimating.h"
#include "game_shared/physics/propdata.h"
#include "server/player/playerpickup.h"

class CTakeDamageInfo;
class KeyValues;

// Spawn flags of breakable props.
#define SF_BREAKABLE_TOUCH 0x10        // breaks when touched hard enough
#define SF_BREAKABLE_PRESSURE 0x20     // breaks when stood on

// The prop-debug overlay bit.
#define OVERLAY_PROP_DEBUG 0x10000000

// Entity flag: no physics-gun interaction.
#define FL_NO_PHYSCANNON_INTERACTION 0x40000000

// Take-damage modes.
#define DAMAGE_NO 0
#define DAMAGE_EVENTS_ONLY 1
#define DAMAGE_YES 2

// Performance modes ("PerformanceMode").
#define PM_NORMAL 0
#define PM_NO_GIBS 1
#define PM_FULL_GIBS 2

extern ConVar func_breakdmg_bullet;
extern ConVar func_breakdmg_club;
extern ConVar func_breakdmg_explosive;
extern ConVar breakable_disable_gib_limit;

class CBaseProp : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;

	const char *GetDeclaredClassName() override { return "CBaseProp"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ActivateOnLevelStart() override;
	void DrawDebugShapes() override;

	// True when the prop-data checks of spawning are skipped.
	virtual bool OverridesPropData() { return true; }

	// Applies the model's "prop_data" block; no block: no prop data.
	PropDataParseResult ApplyModelPropData();
	// Stops blocking line of sight unless every side is above 30 units and
	// one above 40.
	void ComputeBlocksSight();
};

class CBreakableProp : public CBaseProp, public IBreakableWithPropData, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseProp BaseClass;
	DECLARE_DATADESC();

	CBreakableProp();

	const char *GetDeclaredClassName() override { return "CBreakableProp"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBreakableProp"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	float AutoAimRadius() override { return 24.0f; }
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void HandleKilled(const CTakeDamageInfo &info) override;
	CBaseEntity *GetRecentPhysicsAttacker(float window) override;
	void SetOnFire(float lifetime, bool charactersOnly, float size, bool byLevelDesigner) override;
	bool OverridesPropData() override { return false; }

	virtual void PlayPuntSound();
	// The physics object whose motion the pieces inherit.
	virtual IPhysicsObject *PhysicsObjectForBreak() { return PhysicsObject(); }
	virtual void OnBreakHook(const Vector &velocity, const Vector &angularVelocity, CBaseEntity *breaker) {}

	// IPlayerPickupVPhysics
	bool AllowsPickupBy(CBasePlayer *player, int reason) override;
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;
	bool HasCarryAngles(CBasePlayer *player) override;
	const QAngle &CarryAngles() override { return m_preferredCarryAngles; }
	Vector LaunchAngularImpulse() override;

	// IBreakableWithPropData
	BREAKABLE_PROP_DAMAGE_ACCESSORS()
	BREAKABLE_PROP_PIECE_ACCESSORS()
	void SetPropDataBlocksLOS(bool blocks) override;
	void SetPropDataIsAIWalkable(bool walkable) override;
	void SetInteraction(int interaction) override { m_iInteractions |= 1 << interaction; }
	bool HasInteraction(int interaction) override { return (m_iInteractions & (1 << interaction)) != 0; }
	void SetPhysicsMode(int mode) override {}
	int GetPhysicsMode() override { return 1; }
	void SetMultiplayerBreakMode(int mode) override { m_mpBreakMode = mode; }
	int GetMultiplayerBreakMode() override { return m_mpBreakMode; }
	void SetBasePropData(string_t name) override { m_iszBasePropData = name; }
	string_t GetBasePropData() override { return m_iszBasePropData; }

	// Breaks the prop: event, outputs, explosion, pieces; removes it unless
	// told to keep it (a prop that comes back after breaking).
	void BreakApart(CBaseEntity *breaker, const CTakeDamageInfo &info, bool remove = true);
	// Sets the health and fires "OnHealthChanged"; false when the prop broke.
	bool ChangeHealth(int health, CBaseEntity *activator);
	// Takes another prop's fade scales (and its ramp back to the default).
	void CopyFadeFrom(CBreakableProp *other);

	void InputBreak(inputdata_t &data);
	void InputSetHealth(inputdata_t &data);
	void InputAddHealth(inputdata_t &data);
	void InputRemoveHealth(inputdata_t &data);
	void InputEnablePhyscannonPickup(inputdata_t &data);
	void InputDisablePhyscannonPickup(inputdata_t &data);
	void InputEnablePuntSound(inputdata_t &data) { m_bUsePuntSound = true; }
	void InputDisablePuntSound(inputdata_t &data) { m_bUsePuntSound = false; }

	void BreakThink();
	void AnimateThink();
	void RampToDefaultFadeScale();
	void BreakablePropTouch(CBaseEntity *other);

	float m_explodeDamage = 0.0f;
	float m_explodeRadius = 0.0f;
	int m_iMinHealthDmg = 0;
	int m_createTick = 0;
	CHandle<CBaseEntity> m_hBreaker;
	int m_PerformanceMode = PM_NORMAL;
	float m_flDmgModBullet = 1.0f;
	float m_flDmgModClub = 1.0f;
	float m_flDmgModExplosive = 1.0f;
	string_t m_iszPhysicsDamageTableName = nullptr;
	string_t m_iszBreakableModel = nullptr;
	int m_iBreakableSkin = 0;
	int m_iBreakableCount = 0;
	int m_iMaxBreakableSize = 0;
	string_t m_iszBasePropData = nullptr;
	int m_iInteractions = 0;
	int m_iNumBreakableChunks = 0;
	uint8 m_nPhysgunState = 0;
	string_t m_iszPuntSound = nullptr;
	bool m_bUsePuntSound = true;           // not saved
	float m_flPressureDelay = 0.0f;
	QAngle m_preferredCarryAngles = QAngle(0.0f, 0.0f, 0.0f);
	float m_impactEnergyScale = 0.0f;
	CHandle<CBaseEntity> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	bool m_bOriginalBlockLOS = false;
	bool m_bBlockLOSSetByPropData = false;
	bool m_bIsWalkableSetByPropData = false;
	CHandle<CBaseEntity> m_hLastAttacker;
	CHandle<CBaseEntity> m_hFlareEnt;
	float m_flDefaultFadeScale = 1.0f;     // not saved
	int m_mpBreakMode = 0;                 // not saved
	CBaseEntityOutput m_OnBreak;
	CBaseEntityOutput m_OnHealthChanged;      // fires a float
	CBaseEntityOutput m_OnPhysCannonDetach;
	CBaseEntityOutput m_OnPhysCannonAnimatePreStarted;
	CBaseEntityOutput m_OnPhysCannonAnimatePullStarted;
	CBaseEntityOutput m_OnPhysCannonAnimatePostStarted;
	CBaseEntityOutput m_OnPhysCannonPullAnimFinished;

private:
	void FireHealthChanged(CBaseEntity *activator);
	// Plays the activity's sequence at rate 1 (false without one).
	bool PlayPhysgunActivity(const char *activity, float rate);
};

DECLARE_SEND_TABLE(DT_BreakableProp)

// The damage a hit deals to a breakable: scaled by the multipliers of its
// prop data (the "func_breakdmg_" variables without).
float PropDamageScale(const CTakeDamageInfo &info, IBreakableWithPropData *propData);

// The model's own key text (its "prop_data", "physgun_interactions",
// "bone_followers" ... blocks) as children of one key, or null; the caller
// destroys it.
KeyValues *ModelKeyValues(int modelIndex);

// Precaches a model's break pieces (once per model per level); their count.
int PrecacheBreakModels(string_t modelPath);

// Remembers per model (by pooled name) how many break pieces it has; emptied
// when the level ends, with the parsed break lists.
class CBreakModelsPrecached : public CAutoGameSystem
{
public:
	CBreakModelsPrecached() : CAutoGameSystem("CBreakModelsPrecached") {}
	void OnLevelUnloadAfterEntities() override;
};
extern CBreakModelsPrecached g_BreakModelsPrecachedSystem;
