// The client classes of the map-wide and prop entities the server sends
// (network classes "CWorld", "CWaterLODControl", "CBreakableProp",
// "CPhysMagnet"). Each receives its table into its
// fields and otherwise behaves as its base entity does: what the client does
// with the values comes with the world and prop entities themselves.
//
// The world is the one entity the library keeps across levels: start-up
// makes it (CreateClientWorldEntity), every level's "CWorld" entity is that
// object set up again (ClientWorldNetworkFactory), releasing it at level end
// tears it down without freeing it, and shutdown deletes it.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/baseentity.h"
#include "tier1/utlvector.h"

class C_World : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_World"; }
	const char *GetNetworkClassName() override { return "C_World"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// Each level's set-up: the wave height goes to 0 and the activity and
	// animation-event numbering starts again, then the base's set-up.
	bool InitNetworkedEntity(int entityIndex, int serialNumber) override;
	// Spawning precaches the level (PrecacheAssets).
	void SpawnEntity() override;
	// Rebuilds the activity and animation-event registries, then reads the
	// weapon scripts and precaches the world's sprites (PrecacheWorldSprites),
	// then runs the precache registrations.
	void PrecacheAssets() override;
	// Client traces never test the world entity as an entity.
	int GetCollisionTestKind() override { return 0; }
	// The level's settings, on the update that created the entity only: the
	// mode manager's switch, the start-dark fade (held black 1 s, then
	// cleared over 5 s, earlier fades dropped), the engine's occlusion
	// limits and the level's prop fade range.
	void OnDataChanged(int updateType) override;
	// Frees the activity registry and tears the world down to a fresh object
	// at the same address: it is not freed, the next level sets it up again.
	void ReleaseObject() override;

	float m_flWaveHeight = 0.0f;
	Vector m_WorldMins{0, 0, 0};
	Vector m_WorldMaxs{0, 0, 0};
	bool m_bStartDark = false;
	float m_flMaxOccludeeArea = 0.0f;
	float m_flMinOccluderArea = 0.0f;
	float m_flMinPropScreenSpaceWidth = 0.0f;
	float m_flMaxPropScreenSpaceWidth = 0.0f;
	bool m_bColdWorld = false;
	char m_iszDetailSpriteMaterial[256] = {};
};

// Reads the plain weapon scripts (the client's rules give no key), then
// sets the eight world sprites' indices (game_shared/util/worldsprites.h) from
// the model information (-1 for a sprite it does not know).
void PrecacheWorldSprites();

// The world entity start-up made; null before start-up and after shutdown.
C_World *GetClientWorldEntity();
// The create function of "CWorld": the existing world set up with the index
// and serial number. Without one (start-up could not make it) it says so
// ("CWorld: no client world entity to set up (entity %d)\n", a warning) and
// answers null, so that the entity is not created.
IClientNetworkable *ClientWorldNetworkFactory(int entityIndex, int serialNumber);

class C_WaterLODControl : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_WaterLODControl"; }
	const char *GetNetworkClassName() override { return "C_WaterLODControl"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Hands both distances to the view renderer after every update.
	void OnDataChanged(int updateType) override;
	bool WantsToBeDrawn() override { return false; }

	float m_flCheapWaterStartDistance = 0.0f;
	float m_flCheapWaterEndDistance = 0.0f;
};

// A prop that can be broken: it takes damage from its making on, and the
// client-side props derived from it set their fade distances and fade scale
// through it.
class C_BreakableProp : public C_BaseAnimating
{
public:
	C_BreakableProp() { m_takedamage = 2; }
	const char *GetNetworkClassName() override { return "C_BreakableProp"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The distances over which the model fades out.
	virtual void SetFadeDistances(float minDistance, float maxDistance)
	{
		m_fadeMinDist = minDistance;
		m_fadeMaxDist = maxDistance;
	}
	// Takes the other prop's fade scale.
	void InheritFadeScale(const C_BreakableProp *other) { m_flFadeScale = other->m_flFadeScale; }
};

class C_PhysMagnet : public C_BaseAnimating
{
public:
	const char *GetDeclaredClassName() override { return "C_PhysMagnet"; }
	const char *GetNetworkClassName() override { return "C_PhysMagnet"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// The magnet's shadow falls straight down, whatever the shadow kind.
	bool GetShadowDirection(Vector *direction, int shadowKind) override
	{
		if (direction)
			direction->Init(0.0f, 0.0f, -1.0f);
		return true;
	}
};
