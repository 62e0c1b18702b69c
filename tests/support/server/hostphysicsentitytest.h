// The fixture of tests of physics entities over the host's own physics
// (Bullet): a level environment with gravity 600 in/s^2, a static ground
// object standing for the world, constraint breaks reported to the game's
// handler, and boxes that move by physics.
#pragma once

#include <initializer_list>
#include <utility>

#include "entitytest.h"
#include "game_shared/entity/movekinds.h"
#include "host/physics/physics.h"
#include "iotestentity.h"
#include "server/physics/physconstraint.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"

class HostPhysicsEntityTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSavedEnvironment = g_pPhysicsEnvironment;
		m_pSavedWorld = g_pWorldPhysicsObject;
		g_pPhysicsEnvironment = &m_Environment;
		m_Environment.SetGravity(Vector(0, 0, -600));
		m_Environment.SetConstraintEventHandler(PhysConstraintEvents());
		PhysObjectParams params = {};
		params.mass = 1.0f;
		g_pWorldPhysicsObject =
			m_Environment.CreatePolyObjectStatic(&m_Ground, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
		m_Engine.Globals().m_nTickCount = 100;
	}

	void TearDown() override
	{
		ConstraintAnchorList()->OnLevelUnloadAfterEntities();
		EntityTest::TearDown();
		g_pPhysicsEnvironment = m_pSavedEnvironment;
		g_pWorldPhysicsObject = m_pSavedWorld;
	}

	// A 10 kg box entity moving by physics (or a static one).
	CBaseEntity *MakeBox(const char *name, const Vector &origin, bool isStatic = false)
	{
		CBaseEntity *entity = Make<CIoTestEntity>("prop_test", name);
		PhysObjectParams params = {};
		params.mass = 10.0f;
		params.pGameData = entity;
		IPhysicsObject *object =
			isStatic ? m_Environment.CreatePolyObjectStatic(&m_Box, 0, origin, QAngle(0, 0, 0), &params)
					 : m_Environment.CreatePolyObject(&m_Box, 0, origin, QAngle(0, 0, 0), &params);
		entity->m_pPhysicsObject = object;
		entity->SetMoveKind(isStatic ? MOVETYPE_NONE : MOVETYPE_VPHYSICS);
		entity->SetAbsoluteOrigin(origin);
		return entity;
	}

	// An entity of the class with the keys, spawned and started as a level
	// starts it.
	template <class T>
	T *MakeConstraint(const char *classname, const char *attach1, const char *attach2, const Vector &origin,
		std::initializer_list<std::pair<const char *, const char *>> keys = {})
	{
		T *constraint = Make<T>(classname, classname);
		constraint->ApplyKeyValue("attach1", attach1);
		constraint->ApplyKeyValue("attach2", attach2);
		for (const auto &[key, value] : keys)
			constraint->ApplyKeyValue(key, value);
		constraint->SetAbsoluteOrigin(origin);
		constraint->SpawnEntity();
		constraint->ActivateOnLevelStart();
		return constraint;
	}

	CPhysicsEnvironment m_Environment;
	const CPhysCollide m_Ground{Vector(-512, -512, -16), Vector(512, 512, -8)};
	const CPhysCollide m_Box{Vector(-4, -4, -4), Vector(4, 4, 4)};
	IPhysicsEnvironment *m_pSavedEnvironment = nullptr;
	IPhysicsObject *m_pSavedWorld = nullptr;
};
