// The bundled walker's ragdoll (or another bundled model's) on the host's
// physics, for tests and benchmarks: the model precached by a host of its
// own (its model and collision data as a level loads them), its bones at
// rest 40 units above a floor, and the ragdoll module's build and activation in a new environment
// whose pair rules are the model's collision set. While a scene lives it is
// the server's model information, collision interface and physics engine
// (modelinfo, g_pCollisionModels, g_pPhysicsEngine); it gives them back.
//
//   CWalkerRagdollScene scene;
//   ASSERT_TRUE(scene.Build());          // ten elements, nine joints
//   CWalkerRagdollScene body("models/player/diz_gam.mdl");
//   ASSERT_TRUE(body.Build(9));
//   scene.m_pEnvironment->Simulate(0.015f);
#pragma once

#include "engine/ivphysics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/core/enginehost.h"
#include "host/physics/physics.h"
#include "game_shared/physics/ragdoll.h"
#include "tier1/matrix3x4.h"

// The pieces of one ragdoll (game data: a pointer to its model index)
// collide as the model's collision set says; other pairs always do.
class CModelSetSolver final : public IPhysicsCollisionSolver
{
public:
	int AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0, void *gameData1) override;
	int AllowPenetrationSolve(IPhysicsObject *, IPhysicsObject *, void *, void *, float) override { return 1; }
	int AllowFreeze(IPhysicsObject *) override { return 1; }
	int ExtraCollisionChecks(int) override { return 0; }
};

class CWalkerRagdollScene
{
public:
	static constexpr float kGravity = 600.0f;   // units per second squared
	static constexpr float kHeight = 40.0f;     // the bones' rest pose this far up

	explicit CWalkerRagdollScene(const char *modelPath = "models/walker.mdl");
	~CWalkerRagdollScene();
	CWalkerRagdollScene(const CWalkerRagdollScene &) = delete;
	CWalkerRagdollScene &operator=(const CWalkerRagdollScene &) = delete;

	// A new environment with the floor and the activated ragdoll; false when
	// the ragdoll has not that many elements.
	bool Build(int elements = 10);
	// How far element i's bone origin is from where its parent's joint
	// holds it (inches).
	float JointGap(int i) const;

	CEngineHost m_Host;
	CPhysics m_Physics;
	CModelSetSolver m_Solver;
	const CPhysCollide m_Floor{Vector(-512.0f, -512.0f, -16.0f), Vector(512.0f, 512.0f, 0.0f)};
	StudioModelHeader m_Walker{&m_Host.GetModelCache()};
	int m_nModel = -1;
	unsigned int m_nSetId = 0;
	Matrix3x4 m_Bones[32];
	CPhysicsEnvironment *m_pEnvironment = nullptr;
	RagdollRecord m_Ragdoll{};

private:
	IModelInfoServer *m_pSavedModelInfo;
	IPhysicsCollision *m_pSavedCollision;
	IPhysics *m_pSavedPhysics;
};
