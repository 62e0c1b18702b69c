// Breakable brushes. "func_breakable" is map geometry with health and a
// material: bullets, clubs, explosions, physics impacts, a player running
// into it or standing on it, or an input wear its health down, and when it
// runs out the brush breaks: the material's break sound, the
// "break_breakable" game event when a player broke it, break-model pieces of
// the material sent to the clients, OnBreak, an optional item and explosion,
// and the brush is removed 0.1 s later. "func_pushable" is a brush the
// physics simulation moves so that players can push it about; with spawn
// flag 128 it also breaks like a func_breakable.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "game_shared/physics/propdata.h"
#include "server/player/playerpickup.h"

class CTakeDamageInfo;
struct CGameCollisionEvent;

// The materials of a breakable brush ("material").
enum Materials
{
	matGlass = 0,
	matWood,
	matMetal,
	matFlesh,
	matCinderBlock,
	matCeilingTile,
	matComputer,
	matUnbreakableGlass,
	matRocks,
	matWeb,
	matNone,
	matLastMaterial,
};

// How the pieces of a break fly ("explosion").
enum Explosions
{
	expRandom = 0,     // no velocity
	expDirected,       // away from the last attack
	expUsePrecise,     // along "gibdir"
};

// Spawn flags of func_breakable.
#define SF_BREAK_TRIGGER_ONLY 0x0001      // only inputs break it; no damage, no touch
#define SF_BREAK_TOUCH 0x0002             // a player running into it hard enough breaks it
#define SF_BREAK_PRESSURE 0x0004          // a player standing on it breaks it after the delay
#define SF_BREAK_PHYSICS_BREAK_IMMEDIATELY 0x0200  // the first physics contact breaks it
#define SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE 0x0400   // physics contacts do no damage
// Spawn flag of func_pushable: it breaks too.
#define SF_PUSH_BREAKABLE 0x0080

// The break-model flag of a material's pieces (sent with the temp entity;
// 0x80 marks the pieces after the first).
int BreakableMaterialBreakFlag(int material);

class CBreakable : public CBaseEntity, public IBreakableWithPropData, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CBreakable();

	const char *GetDeclaredClassName() override { return "CBreakable"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	int DrawDebugText() override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	const char *GetDamageDecalName(int damageType, char surfaceMaterial) override;
	bool BuildPhysicsObject() override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	CBaseEntity *GetRecentPhysicsAttacker(float window) override;
	// Breaks the brush now (also the think of a pressure break).
	virtual void Die();

	// Nothing for unbreakable glass; else the yaw goes back to the spawn
	// yaw, the breaker is kept and the brush breaks.
	void BreakBy(CBaseEntity *breaker);
	// Stores the health and fires OnHealthChanged; false when the brush
	// broke (health below 1).
	bool ApplyHealthChange(int newHealth, CBaseEntity *activator);
	void PlayDamageSound();
	// The material's damage sound from the entity of that index.
	static void PlayMaterialSound(int entityIndex, int material, float volume);
	// Applies the prop-data base of "propdata" unless it begins with "None".
	void ApplyPropData();
	// Standing entities over the brush lose their ground.
	void DropStandingEntities();

	void BreakTouch(CBaseEntity *other);

	void InputBreak(inputdata_t &data);
	void InputSetHealth(inputdata_t &data);
	void InputAddHealth(inputdata_t &data);
	void InputRemoveHealth(inputdata_t &data);

	int GetMaterial() const { return m_Material; }
	bool TookPhysicsDamage() const { return m_bTookPhysicsDamage; }
	float ImpactEnergyScale() const { return m_impactEnergyScale; }

	// IBreakableWithPropData
	void SetDmgModBullet(float value) override { m_flDmgModBullet = value; }
	void SetDmgModClub(float value) override { m_flDmgModClub = value; }
	void SetDmgModExplosive(float value) override { m_flDmgModExplosive = value; }
	float GetDmgModBullet() override { return m_flDmgModBullet; }
	float GetDmgModClub() override { return m_flDmgModClub; }
	float GetDmgModExplosive() override { return m_flDmgModExplosive; }
	void SetExplodeRadius(float value) override { m_explodeRadius = value; }
	void SetExplodeDamage(float value) override;
	float GetExplodeRadius() override { return m_explodeRadius; }
	float GetExplodeDamage() override { return static_cast<float>(m_ExplosionMagnitude); }
	BREAKABLE_PROP_PIECE_ACCESSORS()
	void SetPropDataBlocksLOS(bool blocks) override { ClearOrSetEngineFlagBit25(blocks); }
	void SetPropDataIsAIWalkable(bool walkable) override { SetWalkableByCharacters(walkable); }
	void SetInteraction(int interaction) override;
	bool HasInteraction(int interaction) override;
	void SetPhysicsMode(int mode) override {}
	int GetPhysicsMode() override { return 1; }
	void SetMultiplayerBreakMode(int mode) override {}
	int GetMultiplayerBreakMode() override { return 0; }
	void SetBasePropData(string_t name) override { m_iszBasePropData = name; }
	string_t GetBasePropData() override { return m_iszBasePropData; }

	// IPlayerPickupVPhysics: the player who last picked it up or dropped it.
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;

protected:
	// The breakable's own damage handling (func_pushable and the physics
	// box call it).
	int BreakableApplyDamage(const CTakeDamageInfo &info);
	void BreakablePhysicsCollided(int index, CGameCollisionEvent *event);

	int m_Material;
	int m_Explosion;
	QAngle m_GibDir;
	CHandle<CBaseEntity> m_hBreaker;
	float m_angle;
	string_t m_iszGibModel;
	string_t m_iszSpawnObject;
	int m_ExplosionMagnitude;
	float m_flPressureDelay;
	int m_iMinHealthDmg;
	bool m_bTookPhysicsDamage;
	string_t m_iszPropData;
	float m_impactEnergyScale;
	CBaseEntityOutput m_OnBreak;
	CBaseEntityOutput m_OnHealthChanged;
	float m_flDmgModBullet;
	float m_flDmgModClub;
	float m_flDmgModExplosive;
	string_t m_iszPhysicsDamageTableName;
	string_t m_iszBreakableModel;
	int m_iBreakableSkin;
	int m_iBreakableCount;
	int m_iMaxBreakableSize;
	string_t m_iszBasePropData;
	int m_iInteractions;
	float m_explodeRadius;
	string_t m_iszModelName;
	CHandle<CBaseEntity> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime;
};

class CPushable : public CBreakable
{
public:
	typedef CBreakable BaseClass;

	const char *GetDeclaredClassName() override { return "CPushable"; }
	void SpawnEntity() override;
	int GetCapabilityFlags() override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	bool BuildPhysicsObject() override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	unsigned int GetSolidMask() override { return 0x0201400B; }
};

// "func_break_max_pieces": the most pieces one break sends.
extern ConVar func_break_max_pieces;
