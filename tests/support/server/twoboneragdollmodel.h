// The test animation model ("root", and "hand" 10 units above it) with a
// box solid on each bone, on the host's physics: while a scene lives it is
// the server's collision interface, physics engine and environment
// (g_pCollisionModels, g_pPhysicsEngine, g_pPhysicsEnvironment), and the
// fake engine hands out the model's collision data; it gives them back.
//
//   CTwoBoneRagdollModel scene(m_Engine, m_Models, "ragdollconstraint { ... }");
#pragma once

#include <string>
#include <utility>

#include "fakeengine.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physicshook.h"
#include "testmodels.h"

class CTwoBoneRagdollModel
{
public:
	// The model under "models/anim.mdl", its hand bone physics bone 1; more
	// collision text (joints) may follow the two solids, and the model may
	// carry key text ("physgun_interactions { ... }") and a total mass (kg).
	CTwoBoneRagdollModel(CFakeEngine &engine, CTestModels &models, const char *extraText = "",
		const char *modelKeys = "", float modelMass = 0.0f)
		: m_Text(std::string("solid { \"index\" \"0\" \"name\" \"root\" \"mass\" \"5\" }\n"
							 "solid { \"index\" \"1\" \"name\" \"hand\" \"mass\" \"5\" }\n") +
				 extraText)
	{
		m_pSavedCollision = std::exchange(g_pCollisionModels, &m_Collision);
		m_pSavedPhysics = std::exchange(g_pPhysicsEngine, &m_Physics);
		m_pEnvironment = m_Physics.CreateEnvironment();
		m_pSavedEnvironment = std::exchange(g_pPhysicsEnvironment, m_pEnvironment);
		MdlModel model = testmodels::AnimModel();
		model.bones[1].physicsBone = 1;
		model.keyValues = modelKeys;
		model.mass = modelMass;
		const int index = models.Add("models/anim.mdl", model);
		m_pBox = m_Collision.BBoxToCollide(Vector(-2, -2, -2), Vector(2, 2, 2));
		m_Solids[0] = m_Solids[1] = m_pBox;
		m_Set = PhysCollideSet{2, m_Solids, m_Text.c_str()};
		engine.SetCollisionModelSet(index, &m_Set);
	}
	// Entities holding objects of the environment must be gone first.
	~CTwoBoneRagdollModel()
	{
		g_pPhysicsEnvironment = m_pSavedEnvironment;
		m_Physics.DestroyEnvironment(m_pEnvironment);
		m_Physics.DestroyAllCollisionSets();
		m_Collision.DestroyCollide(m_pBox);
		g_pPhysicsEngine = m_pSavedPhysics;
		g_pCollisionModels = m_pSavedCollision;
	}
	CTwoBoneRagdollModel(const CTwoBoneRagdollModel &) = delete;
	CTwoBoneRagdollModel &operator=(const CTwoBoneRagdollModel &) = delete;

	CPhysicsCollision m_Collision;
	CPhysics m_Physics;
	IPhysicsEnvironment *m_pEnvironment = nullptr;

private:
	std::string m_Text;
	CPhysCollide *m_pBox = nullptr;
	const CPhysCollide *m_Solids[2] = {};
	PhysCollideSet m_Set{};
	IPhysicsCollision *m_pSavedCollision = nullptr;
	IPhysics *m_pSavedPhysics = nullptr;
	IPhysicsEnvironment *m_pSavedEnvironment = nullptr;
};
