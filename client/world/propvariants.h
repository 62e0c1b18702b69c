// The multiplayer physics box and prop and the ragdoll manager.
// - CPhysBoxMultiplayer ("CPhysBoxMultiplayer", "DT_PhysBoxMultiplayer") and
//   CPhysicsPropMultiplayer ("CPhysicsPropMultiplayer",
//   "DT_PhysicsPropMultiplayer") publish the server's physics mode and mass
//   through IMultiplayerPhysics for the push-away of physics props; the box
//   is always asleep, the prop asleep while the server's object is. The
//   prop's world bounds enclose its networked collision box.
// - C_RagdollManager ("CRagdollManager", "DT_RagdollManager") hands the
//   server's ragdoll limit to the ragdoll retirement at every update (-1,
//   before the first: the client's own "g_ragdoll_maxcount").
#pragma once

#include "client/world/physicsprop.h"
#include "game_shared/physics/propdata.h"

class CPhysBoxMultiplayer : public C_PhysBox, public IMultiplayerPhysics
{
public:
	const char *GetDeclaredClassName() override { return "CPhysBoxMultiplayer"; }
	const char *GetNetworkClassName() override { return "CPhysBoxMultiplayer"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override { return m_fMass; }
	bool IsAsleep() override { return true; }

	int m_iPhysicsMode = 0;
	float m_fMass = 0.0f;
};

class CPhysicsPropMultiplayer : public C_PhysicsProp, public IMultiplayerPhysics
{
public:
	const char *GetDeclaredClassName() override { return "CPhysicsPropMultiplayer"; }
	const char *GetNetworkClassName() override { return "CPhysicsPropMultiplayer"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override { return m_fMass; }
	bool IsAsleep() override { return !m_bAwake; }
	void ComputeWorldBounds(Vector *mins, Vector *maxs) override;

	int m_iPhysicsMode = 0;
	float m_fMass = 0.0f;
	Vector m_collisionMins{0.0f, 0.0f, 0.0f};
	Vector m_collisionMaxs{0.0f, 0.0f, 0.0f};
};

class C_RagdollManager : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_RagdollManager"; }
	const char *GetNetworkClassName() override { return "C_RagdollManager"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void OnDataChanged(int updateType) override;

	int m_iMaxRagdollCount = -1;
};
