// The flame that burns on an entity, C_EntityFlame ("CEntityFlame", table
// "DT_EntityFlame"). On an animated model with hit boxes it starts ten
// client-only fires (C_FireSmoke) inside the model's largest hit boxes and
// keeps them on the moving bones; on anything else it trails small ember
// sprites from its own position as it moves. A client ragdoll that inherits
// a burning model makes a client-only flame (m_bClientCreated), whose first
// think, 7 s on, fades its fires over 2 s and removes it.
//
// m_flLifetime is received and kept; the client does not use it.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/emitterkinds.h"

class C_FireSmoke;
struct EngineModel;

class C_EntityFlame : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	static constexpr int NUM_HITBOX_FIRES = 10;
	static constexpr int NUM_FLAMELETS = 5;

	C_EntityFlame();
	~C_EntityFlame() override;

	const char *GetDeclaredClassName() override { return "C_EntityFlame"; }
	const char *GetNetworkClassName() override { return "C_EntityFlame"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The creating update chooses hit-box fires or trailing embers.
	void OnDataChanged(int updateType) override;
	// Nothing while the frame time is 0 or less; else the fires follow the
	// bones, or embers trail from where the flame was drawn last.
	void SimulateFrame() override;
	// Fades every fire over 2 s, then releases the burning entity and the
	// flame; thinks again 0.1 s on.
	void RunClientThink() override;
	// Removal always releases the burning entity first.
	void PrepareForRemoval() override;
	int ChooseRenderGroup() override { return 1; }

	// Ten fires in the largest hit boxes of the attached model (fewer hit
	// boxes: the rest at random among them).
	void PlaceHitboxFires();
	// Moves the fires with the bones; a changed model places them again.
	void FollowHitboxFires();
	void DeleteHitboxFires();
	// Clears the burning entity's on-fire flag and effect entity, stops its
	// burning sounds and forgets it.
	void ReleaseBurningEntity();

	// Networked, in the table's order.
	float m_flSize = 4.0f; // the embers' size
	CBaseHandle m_hEntAttached;
	bool m_bUseHitboxes = false;
	float m_flLifetime = 0.0f;

	bool m_bClientCreated = false;
	C_FireSmoke *m_pHitboxFires[NUM_HITBOX_FIRES] = {};
	int m_nHitboxFireBoxes[NUM_HITBOX_FIRES] = {};
	Vector m_vecHitboxFireOffsets[NUM_HITBOX_FIRES];
	bool m_bOnHitboxes = false;
	const EngineModel *m_pFireModel = nullptr;
	EffectRefPtr<CEmberEffect> m_pEmberEmitter;
	Vector m_vecPrevDrawOrigin{0.0f, 0.0f, 0.0f};
	ParticleMaterialHandle m_hFlameletMaterials[NUM_FLAMELETS] = {};

private:
	void TrailEmbers();
};
