// Variants of the physics prop and the physics box that clients may simulate
// themselves or that come back after breaking:
// - "prop_physics_multiplayer" (CPhysicsPropMultiplayer) chooses its physics
//   mode at spawn (1 the server moves it, 2 players push it away on their
//   own, 3 it exists on the clients only) and networks its mode, mass and
//   collision bounds; while "sv_turbophysics" is on, an awake prop stops
//   colliding with players' movement.
// - "func_physbox_multiplayer" (CPhysBoxMultiplayer) networks mode 0 and its
//   mass.
// - "prop_physics_respawnable" (CPhysicsPropRespawnable) hides at its spawn
//   point when broken and comes back after "RespawnTime" seconds once
//   nothing stands there.
#pragma once

#include "server/physics/physbox.h"
#include "server/physics/physicsprop.h"

class ConVar;

// "sv_turbophysics": collision groups of awake multiplayer props.
extern ConVar sv_turbophysics;

class CPhysicsPropMultiplayer : public CPhysicsProp, public IMultiplayerPhysics
{
public:
	typedef CPhysicsProp BaseClass;

	const char *GetDeclaredClassName() override { return "CPhysicsPropMultiplayer"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPhysicsPropMultiplayer"; }
	void ComputeWorldBounds(Vector *mins, Vector *maxs) override;
	void SpawnEntity() override;
	void SyncFromPhysics(IPhysicsObject *object) override;
	void SetPhysicsMode(int mode) override { m_iPhysicsMode = mode; }
	int GetPhysicsMode() override { return m_iPhysicsMode; }

	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override { return m_fMass; }
	bool IsAsleep() override { return !m_bAwake; }

	int m_iPhysicsMode = PHYSICS_MULTIPLAYER_AUTODETECT;
	float m_fMass = 0.0f;
	Vector m_collisionMins;
	Vector m_collisionMaxs;
	bool m_usingCustomCollisionBounds = false;
};

DECLARE_SEND_TABLE(DT_PhysicsPropMultiplayer)

class CPhysBoxMultiplayer : public CPhysBox, public IMultiplayerPhysics
{
public:
	typedef CPhysBox BaseClass;

	const char *GetDeclaredClassName() override { return "CPhysBoxMultiplayer"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPhysBoxMultiplayer"; }
	void ActivateOnLevelStart() override;

	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override { return m_fMass; }
	bool IsAsleep() override;

	int m_iPhysicsMode = PHYSICS_MULTIPLAYER_AUTODETECT;  // never set: clients always see 0
	float m_fMass = 0.0f;
};

DECLARE_SEND_TABLE(DT_PhysBoxMultiplayer)

class CPhysicsPropRespawnable : public CPhysicsProp
{
public:
	typedef CPhysicsProp BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysicsPropRespawnable"; }
	void SpawnEntity() override;
	void HandleKilled(const CTakeDamageInfo &info) override;

	void Materialize();

	float m_flRespawnTime = 0.0f;
	Vector m_vOriginalSpawnOrigin;  // the four below are not saved
	QAngle m_vOriginalSpawnAngles;
	Vector m_vOriginalMins;
	Vector m_vOriginalMaxs;
};
