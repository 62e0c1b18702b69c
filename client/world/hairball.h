// C_Hairball: a client-only toy that "CreateHairball" spawns twenty of in
// front of the local player. A sphere of 100 hairs, each a chain of three
// point masses under a strong gravity, the first pinned to the sphere; it
// waits (tumbling or resting), then hops in a straight line at 650 units a
// second towards the farthest surface of 15 it looked at, stopping at the
// frame whose travel would hit something. The hairs follow through the
// shared fixed-step integrator at 20 steps a second and draw as black
// cable strips.
//
// "CreateHairball" stops when the entity list has no free slot left (the
// list says so); without a local player it makes one ball at the origin.
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/physics/simplephysics.h"
#include "tier1/utlvector.h"

class IMaterial;

class C_Hairball : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	static constexpr int kBallsPerCommand = 20;
	static constexpr float kFlightSpeed = 650.0f;
	static constexpr unsigned int kFlightMask = 0x0200400Bu;

	// The forces and constraints of the hairs.
	class CHairballDelegate : public CSimplePhysics::IHelper
	{
	public:
		// Every node falls at 1500 units a second squared.
		void ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration) override;
		// Neighbours no farther apart than the spring length; roots pinned.
		void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override;
		C_Hairball *m_pParent = nullptr;
	};

	C_Hairball();
	~C_Hairball() override = default;

	const char *GetDeclaredClassName() override { return "C_Hairball"; }
	// The tumble, the flight, then the hairs.
	void RunClientThink() override;
	// The hairs as strips; 0 without a material.
	int DrawModelNow(int flags) override;

	// Sets up a new ball as the command does (list, think, leaf system,
	// material, five seconds' wait); false (nothing kept) when the entity
	// list is full.
	bool Activate();

	float m_flSphereRadius = 20.0f;
	int m_nHairs = 100;
	int m_nNodesPerHair = 3;
	float m_flSpringDist = 10.0f;
	CUtlVector<SimplePhysicsNode> m_Nodes;
	CUtlVector<Vector> m_HairPositions; // roots relative to the ball
	CUtlVector<Vector> m_TransformedHairPositions; // roots in the world
	CSimplePhysics m_Physics;
	CHairballDelegate m_Delegate;
	IMaterial *m_pMaterial = nullptr;
	float m_flSitStillTime = 0.0f; // seconds to the next flight; -1 flying
	Vector m_vVelocity{0.0f, 0.0f, 0.0f};
	float m_flSpinDuration = 1.0f;
	float m_flCurSpinTime = 0.0f;
	float m_flSpinRateX = 0.0f; // pitch
	float m_flSpinRateY = 0.0f; // yaw
	bool m_bFirstThink = true;

private:
	void Tumble(float frameTime);
	void Fly(float frameTime);
	void MoveHairs(float frameTime);
	// Of 15 random directions, the one whose trace runs farthest before it
	// hits; +x when none hits.
	Vector ChooseFlightDirection();
};
