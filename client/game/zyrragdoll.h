// C_ZYRRagdoll: the body a dead game player leaves, on the client (network
// class "CZYRRagdoll", receive table "DT_ZYRRagdoll": where it starts, the
// dead player, the model, the force bone and force, the velocity). On its
// first update it takes over the dead player's model instance (with its
// decals) and, for another player, the player's histories, pose and
// animation; for the local player it starts the death view. Then it becomes
// a physics ragdoll itself, moving at half the received velocity; a model
// of which no ragdoll can be built plays its death instead (its simple
// death sequence, once, animated here on the client).
//
// Bullets push it: 4000 along the shot at the hit point, a blast the whole
// shot vector times 4000 through its centre. Under the local player's
// thermal vision it glows with a heat that falls from 3 by 0.5 a second to
// 0.15; the local player's own body is not drawn while the death view
// lasts. Engine main client thread only.
#pragma once

#include "client/animation/baseanimatingoverlay.h"

class ConVar;
class C_ZYRPlayer;

// "cl_zk_ragdoll_lifetime" (60 s, replicated): how long a body lasts
// before the far-away check of its think.
extern ConVar cl_zk_ragdoll_lifetime;

class C_ZYRRagdoll : public C_BaseAnimatingOverlay
{
public:
	typedef C_BaseAnimatingOverlay BaseClass;

	// Stops the body's friction sound.
	~C_ZYRRagdoll() override;

	const char *GetDeclaredClassName() override { return "C_ZYRRagdoll"; }
	const char *GetNetworkClassName() override { return "C_ZYRRagdoll"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The first update sets the body up (CreateZYRRagdoll), then its physics
	// object moves at half the received velocity, without turning.
	void OnDataChanged(int updateType) override;
	void CreateZYRRagdoll();
	// Without a physics ragdoll: the model's simple death plays from its
	// start and stays at its end. False when the model has none.
	bool PlayDeath();
	void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName) override;
	int DrawModelNow(int flags) override;
	void RunClientThink() override;

	// The heat of the thermal look: 3 at creation, 0.5 less each second,
	// at least 0.15.
	float ThermalHeat() const;
	// The dead player, when it is a game player.
	C_ZYRPlayer *Player() const;

	// Received.
	Vector m_vecRagdollOrigin{0.0f, 0.0f, 0.0f};
	CBaseHandle m_hPlayer;
	Vector m_vecRagdollVelocity{0.0f, 0.0f, 0.0f};
	// When the body was set up.
	float m_flCreationTime = 0.0f;
};
