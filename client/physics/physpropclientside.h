// C_PhysPropClientside: a physics prop that exists only on the client. The
// server neither knows nor sends it; three sources make one:
//   - the map: every "prop_physics_multiplayer" of the map's entity text
//     (RecreateClientSideProps, at level start and at every round restart,
//     while "cl_phys_props_enable" is on);
//   - a break: the pieces and generic chunks of a breaking prop
//     (BreakModelCreateSingle, game_shared/physics/breakpieces.h);
//   - the temp-entity system's physics-prop effect (CreateClientSidePropChecked).
// It simulates in the client's physics environment, takes damage from traces
// that hit it on the client (30 for a bullet alone, the trace's length for a
// blast alone, 50 for anything else), breaks into pieces through its prop
// data, and can fade out and remove itself after a delay. Every live prop is
// on ClientSidePropList; no checked path makes one while "cl_phys_props_max"
// live.
//
// Map keys (letter case ignored): "physdamagescale", "health",
// "spawnflags" (0x1 start asleep, 0x8 motion disabled, 0x2000 not made on
// the client), "model", "fademaxdist", "fademindist", "fadescale",
// "inertiaScale", "skin"; the others go to the base entity. Map text is
// outside input: an entity without "classname", or a token where an entity
// should start, is reported and skipped, and the rest of the text is read.
#pragma once

#include "client/world/worldentities.h"
#include "game_shared/entity/entityflags.h"
#include "game_shared/physics/physpropflags.h"
#include "game_shared/physics/propdata.h"
#include "tier1/utlvector.h"

struct PhysSolid;

class C_PhysPropClientside : public C_BreakableProp, public IBreakableWithPropData, public IMultiplayerPhysics
{
public:
	C_PhysPropClientside();
	~C_PhysPropClientside() override;

	const char *GetDeclaredClassName() override { return "C_PhysPropClientside"; }
	void SpawnEntity() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	int GetCollisionTestKind() override { return 2; }
	void SetHealthValue(int health) override { m_iHealth = health; }
	int GetHealthValue() override { return m_iHealth; }
	bool WasCreatedByPrediction() const override { return true; }
	// Pushes the physics object and takes damage (nothing without one).
	void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName) override;
	void TouchBegins(C_BaseEntity *other) override;
	// The fade-out.
	void RunClientThink() override;
	bool IsDormantNow() override { return false; }

	// A touch, at most every 0.1 s; nothing here.
	virtual void OnTouchedBy(C_BaseEntity *other) {}
	// While the prop takes damage: health less the amount; below 1 it breaks.
	virtual void TakeDamageAmount(int amount);
	// Stops taking damage, turns not solid, breaks into its pieces and
	// releases itself.
	virtual void BreakApart();
	// A copy of the prop (spawn flags without 0x8, damage scales, model,
	// placement, skin, health) moving at the velocity (within 2.5 %).
	virtual void CloneWithVelocity(const Vector &velocity);
	// The prop goes after delay + 1 s, fading out over the last second.
	virtual void StartFadeOut(float delay);

	// Sets the prop up after its model name, placement, physics mode and keys
	// are set: the model, its collision box and physics object, its spawn,
	// the physics mode. False (the caller releases it) when the model or its
	// physics cannot be set up, for spawn flag 0x2000, a physics mode other
	// than 3, or while the map is edited live.
	bool Initialize();

	// The entity that made the prop (a broken prop); none for others.
	void SetReferencedEntity(C_BaseEntity *entity);
	C_BaseEntity *GetReferencedEntity() const { return ResolveClientHandle(m_hReferencedEntity); }

	// IBreakableWithPropData
	BREAKABLE_PROP_DAMAGE_ACCESSORS()
	BREAKABLE_PROP_PIECE_ACCESSORS()
	// Whether the prop blocks line of sight (engine flag 0x2000000 when not).
	void SetPropDataBlocksLOS(bool blocks) override;
	// Whether AI may walk on it (engine flag 0x4000000 when not).
	void SetPropDataIsAIWalkable(bool walkable) override;
	void SetInteraction(int interaction) override { m_iInteractions |= 1u << interaction; }
	bool HasInteraction(int interaction) override { return (m_iInteractions & (1u << interaction)) != 0; }
	// Stored only while no mode is set.
	void SetPhysicsMode(int mode) override
	{
		if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_AUTODETECT)
			m_iPhysicsMode = mode;
	}
	int GetPhysicsMode() override { return m_iPhysicsMode; }
	// Client props keep no break mode: set is ignored and get answers 0.
	void SetMultiplayerBreakMode(int) override {}
	int GetMultiplayerBreakMode() override { return MULTIPLAYER_BREAK_DEFAULT; }
	void SetBasePropData(string_t name) override { m_iszBasePropData = name; }
	string_t GetBasePropData() override { return m_iszBasePropData; }

	// IMultiplayerPhysics: the mode; the physics object's mass (0 without
	// one) and sleep (true without one).
	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override;
	bool IsAsleep() override;

	int m_iPhysicsMode = PHYSICS_MULTIPLAYER_AUTODETECT;
	float m_flTouchDelta = 0.0f;          // earliest time of the next touch hook
	float m_fDeathTime = -1.0f;           // when the prop goes; -1 no fade
	float m_impactEnergyScale = 1.0f;
	int m_spawnflags = 0;
	float m_inertiaScale = 0.0f;
	float m_flDmgModBullet = 1.0f;
	float m_flDmgModClub = 1.0f;
	float m_flDmgModExplosive = 1.0f;
	string_t m_iszPhysicsDamageTableName = nullptr;
	string_t m_iszBreakableModel = nullptr;
	int m_iBreakableSkin = 0;
	int m_iBreakableCount = 0;
	int m_iMaxBreakableSize = 0;
	string_t m_iszBasePropData = nullptr;
	uint32 m_iInteractions = 0;
	float m_explodeDamage = 0.0f;
	float m_explodeRadius = 0.0f;
	bool m_bBlockLOSSetByPropData = false;
	bool m_bIsWalkableSetByPropData = false;
	int m_iNumBreakableChunks = 0;
	CBaseHandle m_hReferencedEntity;
};

// Every live client prop, in the order they were made.
extern CUtlVector<C_PhysPropClientside *> ClientSidePropList;

extern ConVar cl_phys_props_max;
extern ConVar r_propsmaxdist;
extern ConVar cl_phys_props_enable;

// A new prop, unless "cl_phys_props_max" props live and force is not set
// ("Warning! Client physic props overflow *max %i).\n", developer).
C_PhysPropClientside *CreateClientSidePropChecked(bool force);
// Releases every client prop.
void RemoveAllClientSideProps();
// Releases them, then, with "cl_phys_props_enable" on, makes the map's props
// again from its entity text.
void RecreateClientSideProps();
// Makes a client prop of every "prop_physics_multiplayer" of the text.
void MapEntity_ParseAllEntities(const char *text);
// One entity (the text after its "{"); answers the text after its "}", or
// null at the end of the text.
const char *ParseClientSidePropEntity(const char *text);
// Applies the "prop_data" block of the prop's model key values; a parse
// result of CPropData (2 when the model has no block).
int ParseModelPropData(C_PhysPropClientside *prop);
