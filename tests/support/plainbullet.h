// Copies of the host's Bullet bodies and joints in a plain Bullet world, the
// yardstick the physics benchmarks step beside the host's environment:
// same shapes (shared, not copied), masses, inertia, places, friction,
// restitution, damping and velocities; ragdoll joints with their frames,
// limits and friction motors. Header-only: only programs that link Bullet
// include it.
//
//   CPlainBulletWorld plain(gravityInchesPerSecondSquared);
//   btRigidBody &copy = plain.CopyBody(*hostObject->Body());
//   plain.CopyRagdollJoint(*static_cast<CPhysicsRagdollConstraint *>(c)->Bullet());
//   plain.world.stepSimulation(0.015f, 0, 0.015f);
#pragma once

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

#include "host/physics/physics.h"

// A door of the shape hinged to the floor object along the vertical line
// through the hinge point with a friction torque of 50, set swinging at 90
// degrees per second: the swinging door the physics benchmarks hang.
inline IPhysicsConstraint *HangSwingingDoor(IPhysicsEnvironment &environment, IPhysicsObject *floor,
	const CPhysCollide &shape, const Vector &hinge, PhysObjectParams &params, IPhysicsObject **door)
{
	*door = environment.CreatePolyObject(&shape, 0, Vector(hinge.x, hinge.y, 8.0f), QAngle(0, 0, 0), &params);
	HingeParams joint = {};
	joint.worldPosition = hinge;
	joint.worldAxisDirection = Vector(0, 0, 1);
	joint.torque = 50.0f;
	joint.constraint.strength = 1.0f;
	joint.constraint.bodyMassScale[0] = joint.constraint.bodyMassScale[1] = 1.0f;
	joint.constraint.isActive = true;
	IPhysicsConstraint *constraint = environment.CreateHingeConstraint(floor, *door, nullptr, joint);
	const Vector swing(0.0f, 0.0f, 90.0f);
	(*door)->SetVelocity(nullptr, &swing);
	return constraint;
}

class CPlainBulletWorld
{
public:
	explicit CPlainBulletWorld(float gravity)
		: dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
	{
		world.setGravity(btVector3(0.0f, 0.0f, -gravity * HOST_METRES_PER_INCH));
		world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
	}
	~CPlainBulletWorld()
	{
		for (const auto &joint : m_Joints)
			world.removeConstraint(joint.get());
		for (const auto &body : m_Bodies)
			world.removeRigidBody(body.get());
	}
	CPlainBulletWorld(const CPlainBulletWorld &) = delete;
	CPlainBulletWorld &operator=(const CPlainBulletWorld &) = delete;

	// A body like the host's, added to the world; later joints find it by
	// the original.
	btRigidBody &CopyBody(const btRigidBody &body)
	{
		const float mass = body.getInvMass() > 0.0f ? 1.0f / body.getInvMass() : 0.0f;
		btVector3 inertia(0.0f, 0.0f, 0.0f);
		if (mass > 0.0f)
		{
			const btVector3 inverse = body.getInvInertiaDiagLocal();
			inertia = btVector3(1.0f / inverse.x(), 1.0f / inverse.y(), 1.0f / inverse.z());
		}
		btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr,
			const_cast<btCollisionShape *>(body.getCollisionShape()), inertia);
		info.m_startWorldTransform = body.getWorldTransform();
		m_Bodies.push_back(std::make_unique<btRigidBody>(info));
		btRigidBody &copy = *m_Bodies.back();
		copy.setFriction(body.getFriction());
		copy.setRestitution(body.getRestitution());
		copy.setDamping(body.getLinearDamping(), body.getAngularDamping());
		copy.setLinearVelocity(body.getLinearVelocity());
		copy.setAngularVelocity(body.getAngularVelocity());
		world.addRigidBody(&copy);
		m_Copies[&body] = &copy;
		return copy;
	}
	// The copy of a body copied before (the first copy when there is none).
	btRigidBody &CopyOf(const btRigidBody &original)
	{
		const auto found = m_Copies.find(&original);
		return found != m_Copies.end() ? *found->second : *m_Bodies[0];
	}
	// A ragdoll joint between the copies of its bodies; joined bodies do not
	// collide.
	void CopyRagdollJoint(btGeneric6DofSpring2Constraint &original)
	{
		auto copy = std::make_unique<btGeneric6DofSpring2Constraint>(CopyOf(original.getRigidBodyA()),
			CopyOf(original.getRigidBodyB()), original.getFrameOffsetA(), original.getFrameOffsetB(), RO_XYZ);
		btVector3 limit;
		original.getLinearLowerLimit(limit);
		copy->setLinearLowerLimit(limit);
		original.getLinearUpperLimit(limit);
		copy->setLinearUpperLimit(limit);
		original.getAngularLowerLimit(limit);
		copy->setAngularLowerLimit(limit);
		original.getAngularUpperLimit(limit);
		copy->setAngularUpperLimit(limit);
		for (int axis = 0; axis < 3; ++axis)
		{
			const btRotationalLimitMotor2 *motor = original.getRotationalLimitMotor(axis);
			copy->enableMotor(3 + axis, motor->m_enableMotor);
			copy->setTargetVelocity(3 + axis, motor->m_targetVelocity);
			copy->setMaxMotorForce(3 + axis, motor->m_maxMotorForce);
		}
		AddJoint(std::move(copy));
	}
	// A hinge between the copies of its bodies, its friction a motor that
	// holds speed 0 with at most the impulse a step.
	void CopyHinge(btHingeConstraint &original, float frictionImpulse, bool joinedCollide)
	{
		auto copy = std::make_unique<btHingeConstraint>(CopyOf(original.getRigidBodyA()),
			CopyOf(original.getRigidBodyB()), original.getAFrame(), original.getBFrame());
		copy->enableAngularMotor(true, 0.0f, frictionImpulse);
		AddJoint(std::move(copy), joinedCollide);
	}
	void AddJoint(std::unique_ptr<btTypedConstraint> joint, bool joinedCollide = false)
	{
		world.addConstraint(joint.get(), !joinedCollide);
		m_Joints.push_back(std::move(joint));
	}
	const std::vector<std::unique_ptr<btRigidBody>> &Bodies() const { return m_Bodies; }

	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world;

private:
	std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
	std::map<const btRigidBody *, btRigidBody *> m_Copies;
	std::vector<std::unique_ptr<btTypedConstraint>> m_Joints;
};
