// The host's physics engine on Bullet: objects, environments, the engine.
#include "host/physics/physics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <btBulletDynamicsCommon.h>

#include "engine/idebugoverlay.h"
#include "host/core/tickstats.h"
#include "host/physics/constraints.h"
#include "host/physics/massscalesolver.h"
#include "host/physics/physicsconstraint.h"
#include "host/physics/physicsrecord.h"
#include "host/physics/physicssurfaceprops.h"
#include "host/physics/shadowcontroller.h"
#include "host/physics/vehicle.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

namespace
{
const float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Scales inches to metres. It serves positions, velocities and impulses alike; unit normals and
// angular values must not go through it, and the code copies those component by component.
btVector3 ToBullet(const Vector &v)
{
	return btVector3(v.x * HOST_METRES_PER_INCH, v.y * HOST_METRES_PER_INCH, v.z * HOST_METRES_PER_INCH);
}

Vector FromBullet(const btVector3 &v)
{
	return Vector(v.x() * HOST_INCHES_PER_METRE, v.y() * HOST_INCHES_PER_METRE, v.z() * HOST_INCHES_PER_METRE);
}

// Keeps the rotation part of the engine's angle matrix, row by row. AnglesOf goes back through the
// same kind of matrix, so both directions share one angle convention.
btMatrix3x3 BasisOf(const QAngle &angles)
{
	Matrix3x4 m;
	AnglesToMatrix3x4(angles, m);
	return btMatrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

QAngle AnglesOf(const btMatrix3x3 &basis)
{
	Matrix3x4 m;
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 3; ++column)
			m[row][column] = basis[row][column];
		// The matrix has a fourth column for translation; a pure rotation fills it with zero so
		// that no element is left unset.
		m[row][3] = 0.0f;
	}
	QAngle angles;
	Matrix3x4ToAngles(m, angles);
	return angles;
}

btTransform TransformOf(const Vector &origin, const QAngle &angles)
{
	return btTransform(BasisOf(angles), ToBullet(origin));
}

// NaN and infinity give 0, not the nearer end of the range, so a bad damping value means no
// damping.
float Clamp01(float value)
{
	return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// Negative, NaN and infinite values become 0; there is no upper bound here, unlike Clamp01.
float NonNegative(float value)
{
	return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// The smaller serial goes into the high half, so both orders give one key: (7, 3) and (3, 7) are
// both 3 in the top 32 bits and 7 below. Two different serials cannot give key 0, which CPairTable
// uses for an empty slot.
uint64_t PairKey(uint32 a, uint32 b)
{
	if (a > b)
		std::swap(a, b);
	return (static_cast<uint64_t>(a) << 32) | b;
}

// Reads back the pointer the CPhysicsObject constructor stores in its body. Null for a null body
// or one without that pointer, so callers test the result.
CPhysicsObject *ObjectOf(const btCollisionObject *body)
{
	return body ? static_cast<CPhysicsObject *>(body->getUserPointer()) : nullptr;
}

// The environment whose sub-step runs now: Bullet's contact callbacks are
// global, so they find their environment here.
CPhysicsEnvironment *s_pStepping = nullptr;

void ContactStarted(btPersistentManifold *const &manifold)
{
	if (!s_pStepping)
		return;
	CPhysicsObject *object0 = ObjectOf(manifold->getBody0());
	CPhysicsObject *object1 = ObjectOf(manifold->getBody1());
	if (object0 && object1)
		s_pStepping->OnContactStarted(object0, object1, manifold);
}

void ContactEnded(btPersistentManifold *const &manifold)
{
	// Contacts can also be dropped between sub-steps, for instance by RecheckCollisionFilter. No
	// environment is stepping then, and such an end is not reported.
	if (!s_pStepping)
		return;
	CPhysicsObject *object0 = ObjectOf(manifold->getBody0());
	CPhysicsObject *object1 = ObjectOf(manifold->getBody1());
	if (object0 && object1)
		s_pStepping->OnContactEnded(object0, object1);
}

// The pair rules at the broad phase: pairs the game forbids never get a
// manifold.
class CFilterCallback final : public btOverlapFilterCallback
{
public:
	explicit CFilterCallback(CPhysicsEnvironment *environment) : m_pEnvironment(environment) {}
	// Bullet asks this when two boxes begin to overlap and keeps the pair if the answer is yes.
	// With a callback installed its pair cache does not look at the group and mask bits, so two
	// immovable objects have to be refused here. The order of the tests matters: fluids and wheels
	// are out first, and triggers are let in before the game's rule is asked.
	bool needBroadphaseCollision(btBroadphaseProxy *proxy0, btBroadphaseProxy *proxy1) const override
	{
		CPhysicsObject *object0 = ObjectOf(static_cast<btCollisionObject *>(proxy0->m_clientObject));
		CPhysicsObject *object1 = ObjectOf(static_cast<btCollisionObject *>(proxy1->m_clientObject));
		if (!object0 || !object1)
			return true;
		// Fluids find what is in them themselves; triggers see everything;
		// vehicle wheels meet nothing (their rays do).
		if (object0->IsFluid() || object1->IsFluid() || object0->m_bVehicleWheel || object1->m_bVehicleWheel)
			return false;
		// A shadow is let through even when it is not moveable, so a shadow still meets static
		// objects.
		if (!object0->IsMoveable() && !object1->IsMoveable() && !object0->IsShadow() && !object1->IsShadow())
			return false;
		if (object0->IsTrigger() || object1->IsTrigger())
			return true;
		return m_pEnvironment->PairCollides(object0, object1);
	}

private:
	CPhysicsEnvironment *m_pEnvironment;
};

// The pair rules again for every pair the narrow phase visits (an answer
// may have changed since the pair's boxes began to overlap).
class CDispatcher final : public btCollisionDispatcher
{
public:
	CDispatcher(btCollisionConfiguration *configuration, CPhysicsEnvironment *environment)
		: btCollisionDispatcher(configuration), m_pEnvironment(environment)
	{
		// Bullet takes a plain function here, which is why NearCallback is static and gets the
		// dispatcher back as an argument.
		setNearCallback(NearCallback);
	}
	bool needsCollision(const btCollisionObject *body0, const btCollisionObject *body1) override
	{
		// Bullet's own test runs first, so a pair it refuses costs no look-up of objects or rules.
		if (!btCollisionDispatcher::needsCollision(body0, body1))
			return false;
		CPhysicsObject *object0 = ObjectOf(body0);
		CPhysicsObject *object1 = ObjectOf(body1);
		if (object0 && object1 && (object0->IsFluid() || object1->IsFluid()))
			return false;
		if (object0 && object1 && (object0->IsTrigger() || object1->IsTrigger()))
			return true;
		// A pair the overlap filter let in keeps that answer until either
		// object is rechecked: only then is the rule asked again.
		if (!object0 || !object1 || (!object0->FilterGeneration() && !object1->FilterGeneration()))
			return true;
		// Reached when one of the two has a filter generation above 0, that is after
		// RecheckCollisionFilter. PairCollides remembers its answers, so the game is not asked
		// again in every sub-step.
		return m_pEnvironment->PairCollides(object0, object1);
	}

private:
	static void NearCallback(btBroadphasePair &pair, btCollisionDispatcher &dispatcher, const btDispatcherInfo &info)
	{
		auto &self = static_cast<CDispatcher &>(dispatcher);
		const auto *body0 = static_cast<const btCollisionObject *>(pair.m_pProxy0->m_clientObject);
		const auto *body1 = static_cast<const btCollisionObject *>(pair.m_pProxy1->m_clientObject);
		// A pair that sleeps is not checked (Bullet's own first test), so it
		// spends none of the budget.
		if (!body0->isActive() && !body1->isActive())
			return;
		// A pair refused for lack of budget skips its narrow phase in this sub-step. It stays in
		// the overlap list and can be tried again in the next one, when SubStep has reset the
		// count.
		if (!self.m_pEnvironment->SpendChecks(body0, body1))
			return;
		defaultNearCallback(pair, dispatcher, info);
	}

	CPhysicsEnvironment *m_pEnvironment;
};

// The world, with the game's events around the solve.
class CDynamicsWorld final : public btDiscreteDynamicsWorld
{
public:
	CDynamicsWorld(btDispatcher *dispatcher, btBroadphaseInterface *broadphase, btConstraintSolver *solver,
		btCollisionConfiguration *configuration, CPhysicsEnvironment *environment)
		: btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_pEnvironment(environment)
	{
	}
	// Bullet calls this after it has found the contacts and before it applies their impulses. That
	// makes it the one moment at which handlers can see both the new contacts and the velocities
	// the bodies arrive with.
	void solveConstraints(btContactSolverInfo &solverInfo) override
	{
		m_pEnvironment->BeforeSolve();
		btDiscreteDynamicsWorld::solveConstraints(solverInfo);
	}

private:
	CPhysicsEnvironment *m_pEnvironment;
};

// The environment was stored as the world's user info together with this callback. Bullet calls it
// at the end of its step but still inside stepSimulation, so objects destroyed by handlers from
// here on are only marked and removed later.
void AfterTick(btDynamicsWorld *world, btScalar timeStep)
{
	static_cast<CPhysicsEnvironment *>(world->getWorldUserInfo())->AfterSubStep(timeStep);
}

// The current contacts of one object.
class CContactSnapshot final : public IPhysicsContactSnapshot
{
public:
	// The getters index the list without a check, so a caller must test this before reading and
	// again after each NextContact. An object without contacts gives a snapshot that is invalid
	// from the start.
	bool IsValid() const override { return m_nIndex < m_Contacts.size(); }
	IPhysicsObject *GetOtherObject() const override { return m_Contacts[m_nIndex].m_pOther; }
	void GetContactPoint(Vector &point) const override { point = m_Contacts[m_nIndex].m_vecPoint; }
	void GetSurfaceNormal(Vector &normal) const override { normal = m_Contacts[m_nIndex].m_vecNormal; }
	float GetNormalForce() const override { return m_Contacts[m_nIndex].m_flForce; }
	void NextContact() override { ++m_nIndex; }
	void ClearFrictionForce() override
	{
		// The point belongs to Bullet's manifold, not to the snapshot: writing here changes the
		// live contact, and the pointer is good only while that manifold point exists. A snapshot
		// should therefore be used up before the next simulation step.
		btManifoldPoint *point = m_Contacts[m_nIndex].m_pPoint;
		point->m_appliedImpulseLateral1 = 0.0f;
		point->m_appliedImpulseLateral2 = 0.0f;
	}
	// The solver sets the friction directions up again at the next step.
	void RecomputeFriction() override
	{
		m_Contacts[m_nIndex].m_pPoint->m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
	}

	std::vector<CPhysicsEnvironment::Contact> m_Contacts;
	size_t m_nIndex = 0;
};

// What the collision events read of a contact.
class CCollisionData final : public IPhysicsCollisionData
{
public:
	// Copies three vectors and is built on the stack around a handler call, so the pointer a
	// handler receives must not be kept after it returns.
	CCollisionData(const Vector &point, const Vector &normal, const Vector &speed)
		: m_vecPoint(point), m_vecNormal(normal), m_vecSpeed(speed)
	{
	}
	void GetSurfaceNormal(Vector &normal) override { normal = m_vecNormal; }
	void GetContactPoint(Vector &point) override { point = m_vecPoint; }
	void GetContactSpeed(Vector &speed) override { speed = m_vecSpeed; }

private:
	Vector m_vecPoint;
	Vector m_vecNormal;
	Vector m_vecSpeed;
};

// Velocity of a body at a world point (metres per second).
btVector3 VelocityAt(const btRigidBody *body, const btVector3 &point)
{
	// Bullet's method wants the arm from the mass centre, in world directions, despite the word
	// local in its name. The result is the linear velocity plus the turn's share at that point.
	return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}
} // namespace

// The order of the members is the order of need. They are destroyed from the last to the first, so
// the world goes before the filter, solver, broad phase and dispatcher it points to, and the
// dispatcher goes before the configuration it was made from.
struct CPhysicsEnvironment::World
{
	// The environment's own configuration when it was given none.
	std::unique_ptr<btDefaultCollisionConfiguration> m_pOwnConfiguration;
	std::unique_ptr<CDispatcher> m_pDispatcher;
	btDbvtBroadphase m_Broadphase;
	CMassScaleSolver m_Solver;
	std::unique_ptr<CFilterCallback> m_pFilter;
	std::unique_ptr<CDynamicsWorld> m_pWorld;
};

// ---------------------------------------------------------------------------
// Objects

CPhysicsObject::CPhysicsObject(CPhysicsEnvironment *environment, const CPhysCollide &model, int materialIndex,
	const Vector &origin, const QAngle &angles, const PhysObjectParams &params, bool isStatic, uint32 serial)
	: m_pEnvironment(environment), m_Model(model), m_Name(params.pName ? params.pName : ""), m_nSerial(serial),
	  m_nMaterialIndex(materialIndex),
	  m_flMass(std::isfinite(params.mass) && params.mass > 0.0f ? params.mass : 1.0f),
	  m_flInertia(std::isfinite(params.inertia) && params.inertia > 0.0f ? params.inertia : 1.0f),
	  m_flDamping(NonNegative(params.damping)), m_flRotDamping(NonNegative(params.rotdamping)),
	  m_flDrag(std::isfinite(params.dragCoefficient) && params.dragCoefficient > 0.0f ? params.dragCoefficient : 0.0f),
	  m_pGameData(params.pGameData), m_bStatic(isStatic)
{
	btCollisionShape *shape = m_Model.Shape();
	// A static object ignores the override, and an override of exactly zero counts as none, which
	// saves the extra compound shape.
	if (!m_bStatic && params.massCenterOverride && IsFinite(*params.massCenterOverride) &&
		(params.massCenterOverride->x != 0.0f || params.massCenterOverride->y != 0.0f || params.massCenterOverride->z != 0.0f))
	{
		// The body sits at the mass centre; the shape is moved the other way
		// inside it, so the object's origin stays where the game put it.
		m_vecMassCentre = *params.massCenterOverride;
		// One child and no bounding tree. With a mass centre of (0, 0, 10) the body sits 10 inches
		// above the object's origin and the child shape hangs 10 inches below the body.
		m_pOffsetShape = std::make_unique<btCompoundShape>(false, 1);
		m_pOffsetShape->addChildShape(btTransform(btMatrix3x3::getIdentity(), -ToBullet(m_vecMassCentre)), shape);
		shape = m_pOffsetShape.get();
	}
	// Made with mass 0 and no motion state; UpdateMassProps gives a movable body its real mass and
	// inertia a few lines on.
	btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
	// BodyTransformOf reads the mass centre, so the override has to be stored before this point. A
	// non-finite origin or angle is replaced by zero, since one NaN in a transform would spread
	// through the simulation.
	info.m_startWorldTransform = BodyTransformOf(TransformOf(IsFinite(origin) ? origin : Vector(0.0f, 0.0f, 0.0f),
		IsFinite(angles) ? angles : QAngle(0.0f, 0.0f, 0.0f)));
	m_pBody = new btRigidBody(info);
	m_pBody->setUserPointer(this);
	if (m_bStatic)
		m_pBody->setCollisionFlags(m_pBody->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
	else
		UpdateMassProps();
	m_pBody->setDamping(Clamp01(m_flDamping), Clamp01(m_flRotDamping));
	ApplyMaterial();
	// Comes last because the budget depends on whether the object is moveable and on its collision
	// model.
	CPhysicsEnvironment::SetBudgetPieces(this);
}

void CPhysicsObject::SetDamping(const float *speed, const float *rot)
{
	// The values are kept as given (a factor applied and undone comes back
	// to the same value); the body takes them within 0 .. 1.
	if (speed)
		m_flDamping = NonNegative(*speed);
	// A null pointer leaves that value as it is, so either damping can be set alone.
	if (rot)
		m_flRotDamping = NonNegative(*rot);
	if (m_pBody)
		m_pBody->setDamping(Clamp01(m_flDamping), Clamp01(m_flRotDamping));
}

void CPhysicsObject::GetDamping(float *speed, float *rot) const
{
	if (speed)
		*speed = m_flDamping;
	if (rot)
		*rot = m_flRotDamping;
}

CPhysicsObject::~CPhysicsObject()
{
	// The body must have left Bullet's world by now. RemoveFromWorld and the environment's
	// destructor see to that before they let the object go.
	delete m_pBody;
}

// Inertia scales from this one up hold an object from turning.
const float kNeverTurnsInertia = 1e10f;

// Brings the body in line with the stored mass, inertia scale and motion flag. The stored values
// are not changed here, so an object that is frozen and later released gets its old mass back.
void CPhysicsObject::UpdateMassProps()
{
	if (m_bStatic)
		return;
	if (!m_bMotionEnabled)
	{
		// Mass 0 is Bullet's sign for a body that nothing can push. The velocities are cleared as
		// well, so the object does not resume its old motion when it is released.
		m_pBody->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
		m_pBody->setCollisionFlags(m_pBody->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
		m_pBody->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
		m_pBody->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
		m_pBody->updateInertiaTensor();
		return;
	}
	m_pBody->setCollisionFlags(m_pBody->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
	btVector3 inertia(0.0f, 0.0f, 0.0f);
	// The shape works out its moments for this mass. With a mass centre override this is the
	// offset compound, so the moments are taken about the body's origin.
	m_pBody->getCollisionShape()->calculateLocalInertia(m_flMass, inertia);
	if (m_flInertia >= kNeverTurnsInertia)
	{
		// An inertia this large (a player's shadow asks 1e24) means the
		// object never turns: Bullet's solver turns such a tensor into NaN
		// velocities on contact, so the body keeps its shape's own inertia
		// and is held from turning instead.
		m_pBody->setAngularFactor(btVector3(0.0f, 0.0f, 0.0f));
	}
	else
		inertia *= m_flInertia;
	m_pBody->setMassProps(m_flMass, inertia);
	// setMassProps stores the inverse moments in the body's own axes; the solver uses the tensor
	// turned into world axes, which this call refreshes.
	m_pBody->updateInertiaTensor();
}

void CPhysicsObject::ApplyMaterial()
{
	// These two values stand when the environment has no table of surface properties.
	float friction = 0.8f, elasticity = 0.25f;
	if (const CPhysicsSurfaceProps *props = m_pEnvironment->SurfaceProps())
		props->GetPhysicsProperties(m_nMaterialIndex, nullptr, nullptr, &friction, &elasticity);
	m_pBody->setFriction(friction);
	// Capped at 1, because a restitution above that would send objects off faster than they
	// arrived and add energy with each bounce.
	m_pBody->setRestitution(std::min(elasticity, 1.0f));
}

void CPhysicsObject::BecomeTrigger()
{
	// A fluid volume already has contact response switched off for its own reasons and cannot
	// serve as a trigger too.
	if (m_pFluid)
		return;
	m_bTrigger = true;
	m_pBody->setCollisionFlags(m_pBody->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void CPhysicsObject::RemoveTrigger()
{
	if (!m_bTrigger)
		return;
	m_bTrigger = false;
	// Triggers and EnableCollisions(false) use the same Bullet flag. Response returns only if
	// collisions were not switched off separately in the meantime.
	if (m_bCollisionsEnabled)
		m_pBody->setCollisionFlags(m_pBody->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void CPhysicsObject::EnableCollisions(bool enable)
{
	// Stored even for a trigger, whose flag is left alone below, so that RemoveTrigger knows which
	// state to go back to.
	m_bCollisionsEnabled = enable;
	// A trigger already makes no contact response; it keeps reporting.
	if (m_bTrigger)
		return;
	const int flags = m_pBody->getCollisionFlags();
	m_pBody->setCollisionFlags(enable ? flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE
									  : flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
	// Enabling asks the game's pair rules again: rules set up after the
	// object was made (a ragdoll's collision set, made when it is activated)
	// must replace the answers its pairs got at creation.
	if (enable)
		RecheckCollisionFilter();
}

void CPhysicsObject::WorldBounds(Vector *mins, Vector *maxs) const
{
	// The box is aligned to the world axes, so it grows and shrinks as the object turns and can be
	// larger than the model itself. Both pointers must be valid.
	btVector3 low, high;
	m_pBody->getCollisionShape()->getAabb(m_pBody->getWorldTransform(), low, high);
	*mins = FromBullet(low);
	*maxs = FromBullet(high);
}

void CPhysicsObject::SetMaterialIndex(int materialIndex)
{
	m_nMaterialIndex = materialIndex;
	ApplyMaterial();
}

bool CPhysicsObject::IsActive() const
{
	// Not the opposite of IsAsleep: a frozen object whose body is awake answers false here and
	// false there, while a static one counts as asleep.
	return !m_bStatic && m_bMotionEnabled && !m_bPendingDelete && m_pBody->isActive();
}

bool CPhysicsObject::IsAsleep() const
{
	return m_bStatic || !m_pBody->isActive();
}

btTransform CPhysicsObject::ObjectTransform() const
{
	// Undoes BodyTransformOf. With a mass centre of (0, 0, 10), no rotation and the object at
	// height 50, the body stands at 60 and this gives 50 again. The offset is applied on the
	// right, so it turns with the body.
	return m_pBody->getWorldTransform() * btTransform(btMatrix3x3::getIdentity(), -ToBullet(m_vecMassCentre));
}

btTransform CPhysicsObject::BodyTransformOf(const btTransform &objectTransform) const
{
	return objectTransform * btTransform(btMatrix3x3::getIdentity(), ToBullet(m_vecMassCentre));
}

void CPhysicsObject::GetMassCentre(Vector *centre) const
{
	*centre = m_vecMassCentre;
}

void CPhysicsObject::GetPosition(Vector *origin, QAngle *angles) const
{
	const btTransform transform = ObjectTransform();
	if (origin)
		*origin = FromBullet(transform.getOrigin());
	if (angles)
		*angles = AnglesOf(transform.getBasis());
}

void CPhysicsObject::SetPosition(const Vector &origin, const QAngle &angles, bool teleport)
{
	// Starting from the present placement lets origin and angles be checked apart: if one is not
	// finite, the object keeps its old value for that one and takes the other.
	btTransform transform = ObjectTransform();
	if (IsFinite(origin))
		transform.setOrigin(ToBullet(origin));
	if (IsFinite(angles))
		transform.setBasis(BasisOf(angles));
	transform = BodyTransformOf(transform);
	m_pBody->setWorldTransform(transform);
	// The interpolation transform is set too, so Bullet does not go on working from the old
	// placement for this body.
	m_pBody->setInterpolationWorldTransform(transform);
	if (teleport && !m_bStatic)
	{
		m_pBody->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
		m_pBody->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
		m_Shadow.Teleported(origin, angles);
	}
	// Bullet would refresh the box at the next step; doing it now lets queries made before then
	// find the object in its new place. An object not yet in the world has no broad-phase handle
	// and is left out. A sleeping object is not woken by the move.
	if (CPhysicsEnvironment::World *world = m_pEnvironment->GetWorld(); world && m_pBody->getBroadphaseHandle())
		world->m_pWorld->updateSingleAabb(m_pBody);
}

// The two velocities use different frames: the linear one is in world axes and inches per second,
// the angular one in degrees per second about the object's own axes. A null pointer leaves that
// part alone, and static or frozen objects ignore the call.
void CPhysicsObject::SetVelocity(const Vector *velocity, const Vector *angularVelocity)
{
	if (m_bStatic || !m_bMotionEnabled)
		return;
	if (velocity && IsFinite(*velocity))
		m_pBody->setLinearVelocity(ToBullet(*velocity));
	if (angularVelocity && IsFinite(*angularVelocity))
	{
		Vector world;
		LocalToWorldVector(&world, *angularVelocity);
		m_pBody->setAngularVelocity(btVector3(world.x, world.y, world.z) * MATH_DEG_TO_RAD);
	}
	// Bullet does not wake a body when its velocity is set, and a sleeping body would stay where
	// it is.
	if (velocity || angularVelocity)
		Wake();
}

void CPhysicsObject::AddVelocity(const Vector *velocity, const Vector *angularVelocity)
{
	if (m_bStatic || !m_bMotionEnabled)
		return;
	if (velocity && IsFinite(*velocity))
		m_pBody->setLinearVelocity(m_pBody->getLinearVelocity() + ToBullet(*velocity));
	if (angularVelocity && IsFinite(*angularVelocity))
	{
		// The added turn is given about the object's own axes, while Bullet keeps the total in
		// world axes, so it is rotated before the sum.
		Vector world;
		LocalToWorldVector(&world, *angularVelocity);
		m_pBody->setAngularVelocity(m_pBody->getAngularVelocity() + btVector3(world.x, world.y, world.z) * MATH_DEG_TO_RAD);
	}
	Wake();
}

void CPhysicsObject::GetVelocity(Vector *velocity, Vector *angularVelocity) const
{
	if (velocity)
		*velocity = FromBullet(m_pBody->getLinearVelocity());
	if (angularVelocity)
	{
		// World radians per second to local degrees per second.
		const btVector3 local = m_pBody->getWorldTransform().getBasis().transpose() * m_pBody->getAngularVelocity();
		*angularVelocity = Vector(local.x(), local.y(), local.z()) * kRadToDeg;
	}
}

// Despite the name the value is an impulse in kg in/s, applied at once: 100 on a 50 kg object adds
// 2 inches per second, however long the sub-step is.
void CPhysicsObject::ApplyForceCenter(const Vector &impulse)
{
	if (m_bStatic || !m_bMotionEnabled || !IsFinite(impulse))
		return;
	m_pBody->applyCentralImpulse(ToBullet(impulse));
	Wake();
}

void CPhysicsObject::ApplyForceOffset(const Vector &impulse, const Vector &worldPosition)
{
	if (m_bStatic || !m_bMotionEnabled || !IsFinite(impulse) || !IsFinite(worldPosition))
		return;
	// Bullet wants the arm from the mass centre, not the world point. An impulse that passes
	// beside the mass centre therefore also turns the object.
	m_pBody->applyImpulse(ToBullet(impulse), ToBullet(worldPosition) - m_pBody->getCenterOfMassPosition());
	Wake();
}

void CPhysicsObject::ApplyTorqueCenter(const Vector &angularImpulse)
{
	if (m_bStatic || !m_bMotionEnabled || !IsFinite(angularImpulse))
		return;
	Vector world;
	LocalToWorldVector(&world, angularImpulse);
	// kg deg/s about the local axes; Bullet takes kg m^2/s: the impulse turns
	// the object as much as it would turn a unit mass at one metre.
	m_pBody->applyTorqueImpulse(btVector3(world.x, world.y, world.z) * MATH_DEG_TO_RAD);
	Wake();
}

void CPhysicsObject::Wake()
{
	// The argument forces the wake: without it Bullet ignores the call for bodies flagged static
	// or kinematic, which is how a frozen object is flagged.
	if (!m_bStatic)
		m_pBody->activate(true);
}

void CPhysicsObject::Sleep()
{
	if (m_bStatic)
		return;
	// The velocities go first, so that an object woken later starts from rest instead of
	// continuing its old motion.
	m_pBody->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
	m_pBody->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
	m_pBody->forceActivationState(ISLAND_SLEEPING);
}

void CPhysicsObject::EnableMotion(bool enable)
{
	if (m_bStatic || enable == m_bMotionEnabled)
		return;
	m_bMotionEnabled = enable;
	UpdateMassProps();
	// The cost of a pair depends on whether its objects are moveable, so the stored piece count
	// has to follow the new state.
	CPhysicsEnvironment::SetBudgetPieces(this);
}

void CPhysicsObject::SetMass(float mass)
{
	// Zero, negative and non-finite masses are ignored and the old mass stays. A frozen object
	// stores the new mass but its body keeps mass 0 until motion is enabled.
	if (!std::isfinite(mass) || mass <= 0.0f)
		return;
	m_flMass = mass;
	UpdateMassProps();
}

void CPhysicsObject::LocalToWorldVector(Vector *world, const Vector &local) const
{
	// Rotation alone: no translation and no change of units, so it suits directions and angular
	// values. Points go through LocalToWorld.
	const btVector3 out = m_pBody->getWorldTransform().getBasis() * btVector3(local.x, local.y, local.z);
	*world = Vector(out.x(), out.y(), out.z());
}

void CPhysicsObject::RemoveShadowController()
{
	if (!m_Shadow.m_bShadow)
		return;
	// SetShadow counted this object once, and the early return above keeps a second removal from
	// taking it off again.
	--m_pEnvironment->m_nShadowObjects;
	m_Shadow.Remove();
	m_vecLastShadowImpulse.Init();
	m_pBody->setLinearFactor(btVector3(1.0f, 1.0f, 1.0f));
	m_pBody->setAngularFactor(btVector3(1.0f, 1.0f, 1.0f));
	// Has to come after the shadow state is removed, because EnableGravity returns at once for a
	// shadow and the object would stay weightless.
	EnableGravity(true);
}

void CPhysicsObject::EnableGravity(bool enable)
{
	// A shadow is driven by its target, so gravity stays off for it whatever is asked here.
	if (m_bStatic || m_Shadow.m_bShadow)
		return;
	if (enable)
	{
		Vector gravity;
		m_pEnvironment->GetGravity(&gravity);
		// The flag tells Bullet not to overwrite the body's gravity when it hands out the world's
		// own. Flag and value are changed together, so neither undoes the other.
		m_pBody->setFlags(m_pBody->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
		m_pBody->setGravity(ToBullet(gravity));
	}
	else
	{
		m_pBody->setFlags(m_pBody->getFlags() | BT_DISABLE_WORLD_GRAVITY);
		m_pBody->setGravity(btVector3(0.0f, 0.0f, 0.0f));
	}
}

void CPhysicsObject::SetShadow(float maxSpeed, float maxAngularSpeed, bool allowTranslation, bool allowRotation)
{
	// Counted on the first call only: calling again on a shadow changes its limits and allowances
	// without raising the count that SubStep tests.
	if (!m_Shadow.m_bShadow)
		++m_pEnvironment->m_nShadowObjects;
	m_Shadow.Set(maxSpeed, maxAngularSpeed, allowTranslation, allowRotation);
	// The allowances say whether collisions may push or turn the shadow: a
	// zero factor gives it infinite mass (or inertia) against what it meets,
	// so that it moves only as the controller drives it (a door swings
	// through what stands in its way instead of being stopped by it).
	const btScalar push = allowTranslation ? 1.0f : 0.0f;
	const btScalar turn = allowRotation ? 1.0f : 0.0f;
	m_pBody->setLinearFactor(btVector3(push, push, push));
	m_pBody->setAngularFactor(btVector3(turn, turn, turn));
	m_pBody->setFlags(m_pBody->getFlags() | BT_DISABLE_WORLD_GRAVITY);
	m_pBody->setGravity(btVector3(0.0f, 0.0f, 0.0f));
}

void CPhysicsObject::UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset)
{
	if (m_Shadow.Update(origin, angles, timeOffset))
		Wake();
}

IPhysicsShadowController *CPhysicsObject::GetShadowController() const
{
	// The object is its own controller, so the pointer stays valid as long as the object does, and
	// a null answer is how other code learns that it is no shadow.
	return m_Shadow.m_bShadow ? const_cast<CPhysicsObject *>(this) : nullptr;
}

bool CPhysicsObject::GetShadowPosition(Vector *origin, QAngle *angles) const
{
	if (!m_Shadow.m_bShadow)
		return false;
	GetPosition(origin, angles);
	return true;
}

void CPhysicsObject::GetTargetPosition(Vector *origin, QAngle *angles)
{
	Vector position;
	QAngle orientation;
	GetPosition(&position, &orientation);
	m_Shadow.GetTarget(position, orientation, origin, angles);
}

// Replaces the body's velocity by the one that carries it to its target. There are three cases:
// without a target it is stopped, too far behind it is put on the target, otherwise it is driven
// there within its speed limits. In each case the change of linear velocity is kept, in inches per
// second, as the last shadow impulse.
void CPhysicsObject::StepShadow(float h)
{
	if (!m_Shadow.m_bShadow || m_bStatic || !m_bMotionEnabled)
		return;
	if (!m_Shadow.m_bHasTarget)
	{
		m_vecLastShadowImpulse = -FromBullet(m_pBody->getLinearVelocity());
		m_pBody->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
		m_pBody->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
		return;
	}
	Vector position;
	GetPosition(&position, nullptr);
	if (m_Shadow.TeleportsFrom(position))
	{
		// Too far behind its target to be driven there: put on it, at rest.
		m_vecLastShadowImpulse = -FromBullet(m_pBody->getLinearVelocity());
		// The impulse is read before this call because teleporting clears the velocity it is made
		// from.
		SetPosition(m_Shadow.m_vecTarget, m_Shadow.m_angTarget, true);
		m_Shadow.Advance(h);
		return;
	}
	const float time = m_Shadow.StepTime(h);
	const btTransform &transform = m_pBody->getWorldTransform();
	// The controller always drives the shadow to its target, whatever the
	// allowances (they only decide what collisions may do to it).
	// The body (its mass centre) moves to where the target puts it: a door
	// turning about its hinge moves its mass centre along the arc's chord.
	const btVector3 target = BodyTransformOf(TransformOf(m_Shadow.m_vecTarget, m_Shadow.m_angTarget)).getOrigin();
	// The distance left divided by the time left: half a metre with 0.1 seconds to go asks for 5
	// metres per second. The division needs a step time above zero.
	btVector3 velocity = (target - transform.getOrigin()) / time;
	const btScalar speedLimit = m_Shadow.m_flMaxSpeed * HOST_METRES_PER_INCH;
	// Scaled as a whole, so a shadow that is too slow for its target still heads straight for it
	// and simply arrives later.
	if (velocity.length() > speedLimit)
		velocity *= speedLimit / velocity.length();
	btVector3 angular(0.0f, 0.0f, 0.0f);
	btQuaternion targetRotation;
	BasisOf(m_Shadow.m_angTarget).getRotation(targetRotation);
	// The turn from the present rotation to the target's, in world axes, as Bullet's angular
	// velocity needs it; the opposite order would give it in the object's own axes.
	btQuaternion delta = targetRotation * transform.getRotation().inverse();
	// A quaternion and its negative are the same rotation. Taking the one with a positive real
	// part goes the short way round: 10 degrees back instead of 350 forward.
	if (delta.getW() < 0)
		delta = -delta;
	// The turn left, from the sine and cosine of its half angle: near no
	// turn the cosine rounds to a hair below 1 (0.99999994 from a product of
	// rotations that agree), and its arc cosine alone would read that as a
	// turn of 0.04 degrees about an arbitrary axis, turning a shadow that
	// rests on its target a little further every step.
	const btVector3 half(delta.x(), delta.y(), delta.z());
	const btScalar sine = half.length();
	const btScalar angle = 2.0f * btAtan2(sine, delta.getW());
	if (angle > 1e-6f)
	{
		// Dividing by the sine gives the unit axis. The test above makes sure the sine is not zero
		// here.
		angular = (half / sine) * (angle / time);
		const btScalar turnLimit = m_Shadow.m_flMaxAngularSpeed * MATH_DEG_TO_RAD;
		if (angular.length() > turnLimit)
			angular *= turnLimit / angular.length();
	}
	// Taken before the next line overwrites the old velocity it is compared with.
	m_vecLastShadowImpulse = FromBullet(velocity - m_pBody->getLinearVelocity());
	m_pBody->setLinearVelocity(velocity);
	m_pBody->setAngularVelocity(angular);
	// A shadow at its target may fall asleep (a shut door does not keep the
	// simulation awake); a new target wakes it (UpdateShadow).
	if (!velocity.fuzzyZero() || !angular.fuzzyZero())
		m_pBody->activate(true);
	m_Shadow.Advance(h);
}

bool CPhysicsObject::GetContactPoint(Vector *point, IPhysicsObject **other) const
{
	std::vector<CPhysicsEnvironment::Contact> contacts;
	// Collects the full list and answers with its first entry, so the cost grows with the number
	// of manifolds in the environment. Without contacts the output pointers are not written.
	m_pEnvironment->GatherContacts(this, contacts);
	if (contacts.empty())
		return false;
	if (point)
		*point = contacts[0].m_vecPoint;
	if (other)
		*other = contacts[0].m_pOther;
	return true;
}

IPhysicsContactSnapshot *CPhysicsObject::CreateContactSnapshot()
{
	// Allocated here and owned by the caller, who hands it back to DestroyContactSnapshot.
	auto *snapshot = new CContactSnapshot;
	m_pEnvironment->GatherContacts(this, snapshot->m_Contacts);
	return snapshot;
}

void CPhysicsObject::DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot)
{
	delete static_cast<CContactSnapshot *>(snapshot);
}

// Sets the flag the overlap filter reads, so that no new pairs form. A pair formed before the flag
// was set can still be there, and the switched-off response keeps it from pushing. The recheck is
// called explicitly because EnableCollisions(false) does not make one.
void CPhysicsObject::MakeVehicleWheel()
{
	m_bVehicleWheel = true;
	m_Name = "vehicle_wheel";
	EnableCollisions(false);
	EnableGravity(false);
	RecheckCollisionFilter();
}

void CPhysicsObject::RecheckCollisionFilter()
{
	// Makes the remembered answers of this object's pairs out of date without finding them:
	// PairCollides compares the number stored with an answer. A number above 0 also tells the
	// dispatcher to start asking for this object's pairs.
	++m_nFilterGeneration;
	// Drop the pair's contacts so a pair the game now forbids stops pushing
	// at once; a pair still allowed finds its contacts again next sub-step.
	// Inside a sub-step Bullet still walks them: leave them until then.
	CPhysicsEnvironment::World *world = m_pEnvironment->GetWorld();
	if (!m_pEnvironment->IsInSimulation() && world && m_pBody->getBroadphaseHandle())
		world->m_Broadphase.getOverlappingPairCache()->cleanProxyFromPairs(m_pBody->getBroadphaseHandle(),
			world->m_pDispatcher.get());
}

float CPhysicsObject::GetInvMass() const
{
	return IsMoveable() && m_flMass > 0.0f ? 1.0f / m_flMass : 0.0f;
}

Vector CPhysicsObject::GetInertia() const
{
	// The moments UpdateMassProps gives the body, whether or not it moves now.
	btVector3 inertia(0.0f, 0.0f, 0.0f);
	if (!m_bStatic)
		m_pBody->getCollisionShape()->calculateLocalInertia(m_flMass, inertia);
	// A static object gives zero. The scale is capped at 1e20, which keeps a scale such as 1e24
	// times a large moment well inside the range of a float.
	inertia *= std::min(m_flInertia, 1e20f);
	return Vector(inertia.x(), inertia.y(), inertia.z());
}

float CPhysicsObject::CalculateLinearDrag(const Vector &direction) const
{
	// The area of the object's box seen along the direction (square metres),
	// times its drag coefficient.
	const Vector size = (m_Model.m_vecMaxs - m_Model.m_vecMins) * HOST_METRES_PER_INCH;
	Vector local;
	// The sizes are along the object's own axes, so the world direction is turned into them first;
	// the transpose of a rotation is its inverse.
	const btVector3 l = m_pBody->getWorldTransform().getBasis().transpose() * btVector3(direction.x, direction.y, direction.z);
	local = Vector(std::fabs(l.x()), std::fabs(l.y()), std::fabs(l.z()));
	// Adds up the three faces, weighted by how squarely they face the direction. A box of 1 by 2
	// by 3 metres seen along its own x axis shows 2 x 3 = 6 square metres. The direction is
	// expected to have length 1.
	const float area = local.x * size.y * size.z + local.y * size.x * size.z + local.z * size.x * size.y;
	return m_flDrag * area;
}

float CPhysicsObject::CalculateAngularDrag(const Vector &axis) const
{
	const Vector size = (m_Model.m_vecMaxs - m_Model.m_vecMins) * HOST_METRES_PER_INCH;
	const float radius = 0.5f * std::max({size.x, size.y, size.z});
	return m_flDrag * CalculateLinearDrag(axis) * radius * radius;
}

// ---------------------------------------------------------------------------
// Environments

CPhysicsEnvironment::CPhysicsEnvironment(const CPhysicsSurfaceProps *surfaceProps,
	btCollisionConfiguration *configuration)
	: m_pWorld(std::make_unique<World>()), m_pSurfaceProps(surfaceProps)
{
	// CPhysics passes one configuration that its environments share. An environment made alone
	// builds its own, held in World so that it outlives the dispatcher.
	if (!configuration)
	{
		m_pWorld->m_pOwnConfiguration = std::make_unique<btDefaultCollisionConfiguration>();
		configuration = m_pWorld->m_pOwnConfiguration.get();
	}
	m_pWorld->m_pDispatcher = std::make_unique<CDispatcher>(configuration, this);
	m_pWorld->m_pFilter = std::make_unique<CFilterCallback>(this);
	m_pWorld->m_pWorld = std::make_unique<CDynamicsWorld>(m_pWorld->m_pDispatcher.get(), &m_pWorld->m_Broadphase,
		&m_pWorld->m_Solver, configuration, this);
	btDynamicsWorld &world = *m_pWorld->m_pWorld;
	// Installed before a single body is added, so no pair can form without passing the rules.
	world.getPairCache()->setOverlapFilterCallback(m_pWorld->m_pFilter.get());
	// The last argument asks for the call after the step instead of before it; the second becomes
	// the user info that AfterTick reads.
	world.setInternalTickCallback(AfterTick, this, false);
	world.setGravity(btVector3(0.0f, 0.0f, 0.0f));
	// One thread and a fixed order: no random solver ordering.
	world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
	// These are global to Bullet and the same two functions for each environment, so setting them
	// again does no harm. Which environment a contact belongs to is told by s_pStepping.
	gContactStartedCallback = ContactStarted;
	gContactEndedCallback = ContactEnded;
	m_pJoints = std::make_unique<CPhysicsJointSet>(&world, world.getSolverInfo().m_numIterations);
}

CPhysicsEnvironment::~CPhysicsEnvironment()
{
	// Taken down from the users to the used. Vehicles, joints and constraints refer to objects and
	// go first; constraints leave Bullet's world before the bodies they hold, and the bodies leave
	// it before clearing the objects deletes them. The world itself is a member and goes after
	// this body has run.
	m_Vehicles.clear();
	m_pJoints.reset();
	for (auto &constraint : m_Constraints)
	{
		if (constraint->m_bInWorld)
			m_pWorld->m_pWorld->removeConstraint(constraint->Bullet());
	}
	m_Constraints.clear();
	m_ConstraintGroups.clear();
	m_PlayerControllers.clear();
	for (auto &object : m_Objects)
		m_pWorld->m_pWorld->removeRigidBody(object->Body());
	m_Objects.clear();
}

btDynamicsWorld *CPhysicsEnvironment::BulletWorld() const
{
	return m_pWorld->m_pWorld.get();
}

void CPhysicsEnvironment::SetGravity(const Vector &gravity)
{
	if (!IsFinite(gravity))
		return;
	// Kept in inches for EnableGravity, which hands it to single bodies, and for UpdateFluids,
	// whose lift depends on its length.
	m_vecGravity = gravity;
	m_pWorld->m_pWorld->setGravity(ToBullet(gravity));
	// Bodies take the world's gravity when added; give it to those already in.
	for (auto &object : m_Objects)
	{
		if (!object->IsStatic() && !object->IsShadow())
			object->Body()->setGravity(ToBullet(gravity));
	}
}

void CPhysicsEnvironment::SetSimulationTimestep(float timestep)
{
	if (!std::isfinite(timestep))
		return;
	// Applies to the sub-steps that follow; time already carried over is kept. GatherContacts
	// divides impulses by this value too, so it must not be 0.
	m_flTimestep = std::clamp(timestep, MIN_TIMESTEP, MAX_TIMESTEP);
}

void CPhysicsEnvironment::SetAirDensity(float density)
{
	if (std::isfinite(density) && density >= 0.0f)
		m_flAirDensity = density;
}

// Turns frame time into sub-steps of fixed length and carries the rest over. With a step of 0.015,
// a call with 0.04 runs two sub-steps and keeps 0.01; a further 0.005 then completes one more. A
// handler that calls this during a step is turned away, because Bullet cannot be entered twice.
void CPhysicsEnvironment::Simulate(float deltaTime)
{
	if (!std::isfinite(deltaTime) || deltaTime < 0.0f || m_bInSimulation)
		return;
	const auto started = std::chrono::steady_clock::now();
	const int64_t cpuStarted = CHostTickStats::ThreadCpuNanoseconds();
	// The cap keeps one very long frame from asking for a huge number of sub-steps at once.
	m_flCarried += std::min(deltaTime, MAX_SIMULATE_TIME);
	m_bInSimulation = true;
	// Whole sub-steps that fit (a hair of rounding is forgiven).
	const double step = m_flTimestep;
	while (m_flCarried + 1e-7 >= step)
	{
		// The small allowance in the loop test can let a step run that is a hair too long for the
		// carried time; the maximum keeps the rest from going below zero.
		m_flCarried = std::max(0.0, m_flCarried - step);
		SubStep(m_flTimestep);
	}
	m_bInSimulation = false;
	// Adds up both elapsed time and this thread's processor time over the calls, so the two can be
	// compared.
	m_nSimulateNanoseconds +=
		std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
	m_nSimulateCpuNanoseconds += CHostTickStats::ThreadCpuNanoseconds() - cpuStarted;
}

// Runs one fixed step. Whatever sets velocities or impulses works before Bullet's step: player
// controllers, shadows, joints and motion controllers, vehicles, then hinges, which cut away
// unwanted turn the others added. Bullet then finds contacts, calls back into BeforeSolve and
// AfterSubStep, and moves the bodies. Limits, errors and sleep changes are looked at afterwards,
// and marked objects are removed between these stages.
void CPhysicsEnvironment::SubStep(float h)
{
	for (auto &controller : m_PlayerControllers)
		controller->BeforeSubStep(h);
	if (m_nShadowObjects > 0)
	{
		for (auto &object : m_Objects)
		{
			if (object->IsShadow())
				object->StepShadow(h);
		}
	}
	m_pJoints->BeforeSubStep(h);
	for (auto &vehicle : m_Vehicles)
		vehicle->BeforeSubStep(h);
	HoldHinges();
	// The budget of collision checks is per sub-step, so all three of its values start afresh
	// before Bullet visits the pairs.
	m_nChecks = 0;
	m_nCheckLimit = CHECK_BUDGET;
	m_bChecksExhausted = false;
	// Bullet's contact callbacks fill both lists during the step, and BeforeSolve and AfterSubStep
	// read them in the same step. Left over entries would be reported twice.
	m_Started.clear();
	m_Ended.clear();
	s_pStepping = this;
	// With 0 as the number of sub-steps Bullet takes one step of exactly h and does no time
	// keeping of its own; Simulate has already divided the time.
	m_pWorld->m_pWorld->stepSimulation(h, 0, h);
	s_pStepping = nullptr;
	for (auto &controller : m_PlayerControllers)
		controller->AfterSubStep(h);
	for (auto &vehicle : m_Vehicles)
		vehicle->AfterSubStep();
	// Advanced after Bullet's step, so contacts found during it are stamped with the time at which
	// the step began.
	m_flSimulatedTime += h;
	++m_nSubSteps;
	// A second time because the solver's contact and joint impulses may have turned hinged objects
	// about other axes.
	HoldHinges();
	UpdateConstraintErrors();
	{
		// Broken constraints are reported as the sleep changes are: objects
		// destroyed by the handler wait for the flush.
		const bool queue = m_bDeleteQueue;
		m_bDeleteQueue = true;
		m_pJoints->AfterSubStep(m_pConstraintEvents);
		m_bDeleteQueue = queue;
	}
	FlushDeletes();

	if (m_pObjectEvents)
	{
		// Sleep and wake changes, in creation order (the list may not change
		// under the handler: a destroyed object waits for the next flush).
		const bool queue = m_bDeleteQueue;
		m_bDeleteQueue = true;
		m_bInSimulation = true;
		// A handler may create objects, which makes this list grow and can move it in memory. The
		// size is therefore read again in each round, the new state is stored before the call, and
		// the reference to the entry is not used after it.
		for (size_t i = 0; i < m_Bodies.size(); ++i)
		{
			BodyState &state = m_Bodies[i];
			if (state.m_bStatic)
				continue;
			const bool asleep = !state.m_pBody->isActive();
			if (asleep == state.m_bWasAsleep || state.m_pObject->m_bPendingDelete)
				continue;
			state.m_bWasAsleep = asleep;
			CPhysicsObject *object = state.m_pObject;
			if (asleep)
				m_pObjectEvents->OnObjectSleep(object);
			else
				m_pObjectEvents->OnObjectWake(object);
		}
		m_bDeleteQueue = queue;
		FlushDeletes();
	}
}

bool CPhysicsEnvironment::AnyBodyActive() const
{
	// Bullet puts static bodies to sleep when they are added, so they do not keep this true. It
	// stops at the first body that is awake.
	for (const BodyState &state : m_Bodies)
	{
		if (state.m_pBody->isActive())
			return true;
	}
	return false;
}

void CPhysicsEnvironment::HoldHinges()
{
	// The count saves a walk over the objects in the usual case that none is hinged.
	if (m_nHingedObjects == 0)
		return;
	for (auto &object : m_Objects)
	{
		if (object->IsHinged())
			object->HoldHinge();
	}
}

// Asks the game's rule once per pair and keeps the answer with the filter generations of both
// objects. An answer stored at 0 and 0 is used until one object is rechecked; its generation is
// then 1, the numbers differ, and the game is asked again. Without a solver from the game, pairs
// that reach this collide.
bool CPhysicsEnvironment::PairCollides(CPhysicsObject *object0, CPhysicsObject *object1)
{
	if (!m_pSolver)
		return true;
	// Lower serial first, so the game gets a pair the same way round whichever order Bullet found
	// it in, and the two stored generations belong to the right objects.
	if (object0->Serial() > object1->Serial())
		std::swap(object0, object1);
	const uint64_t key = PairKey(object0->Serial(), object1->Serial());
	const PairRule *found = m_PairRules.Find(key);
	if (found && found->m_nGeneration0 == object0->FilterGeneration() &&
		found->m_nGeneration1 == object1->FilterGeneration())
		return found->m_bCollides;
	const bool collides =
		m_pSolver->AllowCollision(object0, object1, object0->GetGameData(), object1->GetGameData()) != 0;
	m_PairRules[key] = PairRule{object0->FilterGeneration(), object1->FilterGeneration(), collides};
	return collides;
}

void CPhysicsEnvironment::SetBudgetPieces(CPhysicsObject *object)
{
	// Kept in the body's user index so that SpendChecks can price a pair from the bodies alone. An
	// object that is not moveable gets 0, which makes its pairs free.
	object->Body()->setUserIndex(object->IsMoveable() ? object->GetCollisionModel()->PieceCount() : 0);
}

bool CPhysicsEnvironment::SpendChecks(const btCollisionObject *body0, const btCollisionObject *body1)
{
	// A pair with a body that does not move, or that is no object of ours
	// (Bullet's default index, -1), spends nothing.
	const int pieces0 = body0->getUserIndex();
	const int pieces1 = body1->getUserIndex();
	if (pieces0 <= 0 || pieces1 <= 0)
		return true;
	// Pieces are tested against pieces, so a pair of 4 and 5 costs 20. Two single-piece objects
	// cost 1 and pass free of charge below.
	const int cost = pieces0 * pieces1;
	if (cost <= 1)
		return true;
	if (m_nChecks + cost > m_nCheckLimit)
	{
		// Past the budget: ask once for more; a pair that still finds no
		// room is skipped, and so is every pair after it in this sub-step.
		if (m_bChecksExhausted || !m_pSolver)
		{
			m_bChecksExhausted = true;
			return false;
		}
		const int extra = m_pSolver->ExtraCollisionChecks(m_nChecks);
		// Counted from what has been spent, not from the old limit: after 1000 checks an answer of
		// 500 sets the limit to 1500. A negative answer counts as 0. When the new limit is reached
		// in its turn, the game may be asked again.
		m_nCheckLimit = m_nChecks + std::max(0, extra);
		if (m_nChecks + cost > m_nCheckLimit)
		{
			// From here until the next sub-step the game is not asked for more, and a pair that
			// does not fit under the limit is refused straight away.
			m_bChecksExhausted = true;
			return false;
		}
	}
	m_nChecks += cost;
	return true;
}

// Called by Bullet in the middle of its narrow phase, so it only notes what happened and calls no
// handler. Contacts with a trigger become enter events; the others are queued with the point,
// normal and speed they have before the solver changes them.
void CPhysicsEnvironment::OnContactStarted(CPhysicsObject *object0, CPhysicsObject *object1, const void *manifold)
{
	if (object0->IsTrigger() || object1->IsTrigger())
	{
		// Two triggers report nothing to each other.
		if (object0->IsTrigger() != object1->IsTrigger())
			m_TriggerEvents.push_back(object0->IsTrigger() ? TriggerEvent{object0, object1, true}
															: TriggerEvent{object1, object0, true});
		return;
	}
	const auto *contacts = static_cast<const btPersistentManifold *>(manifold);
	if (contacts->getNumContacts() <= 0)
		return;
	// The first point stands for the whole contact; an event carries one point, not the manifold.
	const btManifoldPoint &point = contacts->getContactPoint(0);
	PendingCollision pending;
	pending.m_pObjects[0] = object0;
	pending.m_pObjects[1] = object1;
	const btVector3 where = point.getPositionWorldOnB();
	pending.m_vecPoint = FromBullet(where);
	// Bullet's normal points from body 1 to body 0.
	const btVector3 normal = -point.m_normalWorldOnB;
	pending.m_vecNormal = Vector(normal.x(), normal.y(), normal.z());
	const btVector3 relative = VelocityAt(object1->Body(), where) - VelocityAt(object0->Body(), where);
	pending.m_vecSpeed = FromBullet(relative);
	// The normal runs from object 0 to object 1, so objects that approach have a negative speed
	// along it. A value of -3 metres per second becomes a collision speed of 3, given in inches;
	// objects moving apart give 0.
	pending.m_flSpeed = std::max(0.0f, -relative.dot(normal) * HOST_INCHES_PER_METRE);
	const uint64_t key = PairKey(object0->Serial(), object1->Serial());
	const double *last = m_LastCollision.Find(key);
	// Time since this pair last began to touch, not since it last parted. A first contact gets a
	// million seconds, so that it passes for a long gap.
	pending.m_flDeltaTime = last ? static_cast<float>(m_flSimulatedTime - *last) : 1e6f;
	// Written after the old time has been used, because the pointer above leads into the same
	// table entry.
	m_LastCollision[key] = m_flSimulatedTime;
	m_Started.push_back(pending);
}

void CPhysicsEnvironment::OnContactEnded(CPhysicsObject *object0, CPhysicsObject *object1)
{
	if (object0->IsTrigger() || object1->IsTrigger())
	{
		// Mirrors OnContactStarted: a trigger and an ordinary object give a leave event, and two
		// triggers give none.
		if (object0->IsTrigger() != object1->IsTrigger())
			m_TriggerEvents.push_back(object0->IsTrigger() ? TriggerEvent{object0, object1, false}
															: TriggerEvent{object1, object0, false});
		return;
	}
	// Reported from AfterSubStep, since handlers must not run while Bullet is changing its
	// contacts.
	m_Ended.emplace_back(object0, object1);
}

namespace
{
PhysCollisionEvent MakeEvent(IPhysicsObject *object0, IPhysicsObject *object1, float speed, float deltaTime,
	IPhysicsCollisionData *data)
{
	PhysCollisionEvent event = {};
	event.pObjects[0] = object0;
	event.pObjects[1] = object1;
	event.surfaceProps[0] = object0->GetMaterialIndex();
	event.surfaceProps[1] = object1->GetMaterialIndex();
	event.isCollision = 1;
	// Set when either object is a shadow at this moment; the shadow controller pointer serves as
	// the test.
	event.isShadowCollision = object0->GetShadowController() || object1->GetShadowController() ? 1 : 0;
	event.deltaCollisionTime = deltaTime;
	event.collisionSpeed = speed;
	event.pInternalData = data;
	return event;
}
} // namespace

void CPhysicsEnvironment::BeforeSolve()
{
	if (!m_pCollisionEvents)
		return;
	// The same list is gone through again in AfterSubStep, so a handler gets a before and an after
	// call for one contact, with equal contact data but with the bodies' velocities changed by the
	// solver in between.
	for (const PendingCollision &pending : m_Started)
	{
		CCollisionData data(pending.m_vecPoint, pending.m_vecNormal, pending.m_vecSpeed);
		PhysCollisionEvent event =
			MakeEvent(pending.m_pObjects[0], pending.m_pObjects[1], pending.m_flSpeed, pending.m_flDeltaTime, &data);
		m_pCollisionEvents->OnBeforeCollision(&event);
		m_pCollisionEvents->OnStartTouch(pending.m_pObjects[0], pending.m_pObjects[1], &data);
	}
}

// Runs at the end of Bullet's step, still inside it. The order of reports is fixed: finished
// collisions, friction and deep overlaps, ended touches, triggers, fluids and last the end of the
// frame. Objects destroyed by a handler along the way are only marked, so the pointers in the
// lists stay usable.
void CPhysicsEnvironment::AfterSubStep(float h)
{
	IPhysicsCollisionEvent *events = m_pCollisionEvents;
	if (events)
	{
		for (const PendingCollision &pending : m_Started)
		{
			CCollisionData data(pending.m_vecPoint, pending.m_vecNormal, pending.m_vecSpeed);
			PhysCollisionEvent event = MakeEvent(pending.m_pObjects[0], pending.m_pObjects[1], pending.m_flSpeed,
				pending.m_flDeltaTime, &data);
			events->OnAfterCollision(&event);
		}
	}

	// Friction and penetrations, manifold by manifold (the dispatcher's order).
	btDispatcher *dispatcher = m_pWorld->m_pDispatcher.get();
	// When every body sleeps, so does every pair: none is walked.
	const int manifolds = (events || m_pSolver) && AnyBodyActive() ? dispatcher->getNumManifolds() : 0;
	btPersistentManifold *const *manifoldList = manifolds > 0 ? dispatcher->getInternalManifoldPointer() : nullptr;
	// Bullet gives an overlap as a negative distance, so the threshold is negative too and a
	// deeper contact lies below it.
	const btScalar deep = -PENETRATION_DEPTH * HOST_METRES_PER_INCH;
	for (int m = 0; m < manifolds; ++m)
	{
		btPersistentManifold *manifold = manifoldList[m];
		const int count = manifold->getNumContacts();
		// Sleeping pairs neither slide nor sink further.
		if (count <= 0 || (!manifold->getBody0()->isActive() && !manifold->getBody1()->isActive()))
			continue;
		CPhysicsObject *object0 = ObjectOf(manifold->getBody0());
		CPhysicsObject *object1 = ObjectOf(manifold->getBody1());
		if (!object0 || !object1 || object0->IsTrigger() || object1->IsTrigger())
			continue;
		int slidingPoint = -1;
		btScalar bestImpulse = 0.0f;
		btScalar deepest = 0.0f;
		for (int p = 0; p < count; ++p)
		{
			btManifoldPoint &point = manifold->getContactPoint(p);
			// Friction acts along two directions in the contact plane. The point with the largest
			// sum of both stands for the manifold, and a manifold without friction impulse reports
			// no sliding.
			const btScalar lateral = std::fabs(point.m_appliedImpulseLateral1) + std::fabs(point.m_appliedImpulseLateral2);
			if (lateral > bestImpulse)
			{
				bestImpulse = lateral;
				slidingPoint = p;
			}
			deepest = std::min(deepest, point.getDistance());
		}
		if (events && slidingPoint >= 0)
		{
			const btManifoldPoint &point = manifold->getContactPoint(slidingPoint);
			const btVector3 where = point.getPositionWorldOnB();
			const btVector3 relative = VelocityAt(object1->Body(), where) - VelocityAt(object0->Body(), where);
			const btVector3 normal = -point.m_normalWorldOnB;
			// Takes the part along the normal out of the relative velocity: (3, 0, 4) with a
			// normal of (0, 0, 1) leaves a slide of (3, 0, 0).
			const btVector3 slide = relative - normal * relative.dot(normal);
			const float slideSpeed = slide.length() * HOST_INCHES_PER_METRE;
			// Slower sliding than one inch per second is passed over, so objects nearly at rest do
			// not send a stream of friction events.
			if (slideSpeed > 1.0f)
			{
				// Work done against friction in the sub-step (kg in^2/s^2).
				const float energy = bestImpulse * HOST_INCHES_PER_METRE * slideSpeed;
				CCollisionData data(FromBullet(where), Vector(normal.x(), normal.y(), normal.z()), FromBullet(relative));
				// The call is made once for each object that can move, with that object's own
				// material first, so two moving objects give two events of the same energy.
				if (object0->IsMoveable())
					events->OnFriction(object0, energy, object0->GetMaterialIndex(), object1->GetMaterialIndex(), &data);
				if (object1->IsMoveable())
					events->OnFriction(object1, energy, object1->GetMaterialIndex(), object0->GetMaterialIndex(), &data);
			}
		}
		if (m_pSolver && deepest < deep && object0->IsMoveable() && object1->IsMoveable())
		{
			// Ordered by serial as in PairCollides, so the game sees a pair the same way round in
			// both rules.
			CPhysicsObject *first = object0->Serial() < object1->Serial() ? object0 : object1;
			CPhysicsObject *second = first == object0 ? object1 : object0;
			m_pSolver->AllowPenetrationSolve(first, second, first->GetGameData(), second->GetGameData(), h);
		}
	}

	if (events)
	{
		for (const auto &ended : m_Ended)
		{
			if (ended.first->m_bPendingDelete || ended.second->m_bPendingDelete)
				continue;
			// The contact is already gone, so there is no point, normal or speed to give and the
			// data is zero.
			CCollisionData data(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
			events->OnEndTouch(ended.first, ended.second, &data);
		}
	}
	DispatchTriggerEvents();
	UpdateFluids(h);
	if (events)
	{
		events->OnAfterSimulationFrame();
	}
}

// Walks the environment's manifolds and adds the points of those this object takes part in.
// Triggers and objects marked for deletion are left out. The list is appended to, not cleared.
void CPhysicsEnvironment::GatherContacts(const CPhysicsObject *object, std::vector<Contact> &contacts) const
{
	btDispatcher *dispatcher = m_pWorld->m_pDispatcher.get();
	const int manifolds = dispatcher->getNumManifolds();
	for (int m = 0; m < manifolds; ++m)
	{
		btPersistentManifold *manifold = dispatcher->getManifoldByIndexInternal(m);
		const bool first = manifold->getBody0() == object->Body();
		if (!first && manifold->getBody1() != object->Body())
			continue;
		CPhysicsObject *other = ObjectOf(first ? manifold->getBody1() : manifold->getBody0());
		if (!other || other->m_bPendingDelete || other->IsTrigger() || object->IsTrigger())
			continue;
		for (int p = 0; p < manifold->getNumContacts(); ++p)
		{
			btManifoldPoint &point = manifold->getContactPoint(p);
			// Bullet's normal points from body 1 to body 0.
			btVector3 normal = first ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
			// Bullet keeps the impulse of the last step; divided by the length of a step it
			// becomes a force. It is then scaled to kg in/s^2.
			const float force = m_flTimestep > 0.0f ? point.getAppliedImpulse() / m_flTimestep : 0.0f;
			contacts.push_back(Contact{other, FromBullet(point.getPositionWorldOnB()),
				Vector(normal.x(), normal.y(), normal.z()), force * HOST_INCHES_PER_METRE, &point});
		}
	}
}

IPhysicsObject *CPhysicsEnvironment::CreateObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
	const QAngle &angles, PhysObjectParams *params, bool isStatic)
{
	// Tested before a serial is taken, so a refused call leaves no gap in the numbering.
	if (!model || !model->Shape())
		return nullptr;
	PhysObjectParams defaults = {};
	defaults.mass = 1.0f;
	defaults.inertia = 1.0f;
	// Serials rise with each object, so the lists below are in serial order too, and pair keys and
	// save records can name an object by its number.
	auto object = std::make_unique<CPhysicsObject>(this, *model, materialIndex, origin, angles,
		params ? *params : defaults, isStatic, m_nNextSerial++);
	CPhysicsObject *raw = object.get();
	btRigidBody *body = raw->Body();
	if (isStatic)
		m_pWorld->m_pWorld->addRigidBody(body, btBroadphaseProxy::StaticFilter,
			btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
	else
		m_pWorld->m_pWorld->addRigidBody(body);
	if (!isStatic)
	{
		// A new object sleeps until something wakes it.
		body->forceActivationState(ISLAND_SLEEPING);
	}
	// Entered as asleep, which is how a movable object starts, so the first wake is seen by
	// SubStep as a change and reported.
	m_Bodies.push_back(BodyState{body, raw, isStatic, true});
	m_Objects.push_back(std::move(object));
	return raw;
}

IPhysicsObject *CPhysicsEnvironment::CreatePolyObject(const CPhysCollide *model, int materialIndex,
	const Vector &origin, const QAngle &angles, PhysObjectParams *params)
{
	return CreateObject(model, materialIndex, origin, angles, params, false);
}

IPhysicsObject *CPhysicsEnvironment::CreateSphereObject(float radius, int materialIndex, const Vector &origin,
	const QAngle &angles, PhysObjectParams *params, bool isStatic)
{
	// The form of the second test also turns away zero and negative values; the finite test before
	// it catches NaN, which would slip through a plain comparison with the upper bound.
	if (!std::isfinite(radius) || !(radius > 0.0f) || radius > CPhysicsCollision::MAX_COORD)
	{
		Warning("CreateSphereObject: refused the radius %g\n", radius);
		return nullptr;
	}
	const CPhysCollide sphere = CPhysCollide::Sphere(radius);
	return CreateObject(&sphere, materialIndex, origin, angles, params, isStatic);
}

IPhysicsObject *CPhysicsEnvironment::CreatePolyObjectStatic(const CPhysCollide *model, int materialIndex,
	const Vector &origin, const QAngle &angles, PhysObjectParams *params)
{
	return CreateObject(model, materialIndex, origin, angles, params, true);
}

bool CPhysicsEnvironment::Owns(const IPhysicsObject *object) const
{
	// Compares addresses without following the pointer, so callers ask this first and cast or read
	// the object only after a yes.
	for (const auto &owned : m_Objects)
	{
		if (owned.get() == object)
			return true;
	}
	return false;
}

// Cuts the ties others have to an object before it is deleted. Constraints and joints go first,
// because Bullet's versions hold references to the body; then the body leaves the world. It must
// run once per object: the entry in m_Bodies is erased without a check that it was found. The
// caller deletes the object itself.
void CPhysicsEnvironment::RemoveFromWorld(CPhysicsObject *object)
{
	// Its joints act no more (Bullet's joints hold the body).
	bool orphaned = false;
	for (auto &constraint : m_Constraints)
	{
		if (constraint->Reference() == object || constraint->Attached() == object)
		{
			// The constraint stays in the list, and its owner still has to destroy it; it just no
			// longer acts.
			constraint->Orphan();
			orphaned = true;
		}
	}
	if (orphaned)
		UpdateConstraintsInWorld();
	m_pJoints->OnObjectRemoved(object);
	for (auto &vehicle : m_Vehicles)
		vehicle->OnObjectRemoved(object);
	m_pWorld->m_pWorld->removeRigidBody(object->Body());
	m_Bodies.erase(std::find_if(
		m_Bodies.begin(), m_Bodies.end(), [object](const BodyState &state) { return state.m_pObject == object; }));
	// The counters are kept by the object's own methods while it lives, and a deleted object can
	// no longer take itself off them.
	if (object->IsShadow())
		--m_nShadowObjects;
	if (object->IsHinged())
		--m_nHingedObjects;
	// Its fluid goes with it; it leaves the fluids it was in unreported.
	if (object->m_pFluid)
		DestroyFluidController(object->m_pFluid);
	for (auto &fluid : m_Fluids)
		fluid->m_Inside.erase(std::remove(fluid->m_Inside.begin(), fluid->m_Inside.end(), object), fluid->m_Inside.end());
	// A queued enter or leave event would otherwise hold a pointer to the deleted object until the
	// next dispatch.
	m_TriggerEvents.erase(std::remove_if(m_TriggerEvents.begin(), m_TriggerEvents.end(),
							  [object](const TriggerEvent &event) {
								  return event.m_pTrigger == object || event.m_pObject == object;
							  }),
		m_TriggerEvents.end());
}

void CPhysicsEnvironment::CleanupDeleteList()
{
	// During a simulation Bullet and the loops in SubStep still use the marked objects, so they
	// wait for SubStep's own flush.
	if (!m_bInSimulation)
		FlushDeletes();
}

void CPhysicsEnvironment::DispatchTriggerEvents()
{
	std::vector<TriggerEvent> events;
	// The list is taken out before handlers run: events they cause are queued for the next
	// dispatch and do not disturb this loop. Without a handler the waiting events are dropped.
	events.swap(m_TriggerEvents);
	if (!m_pCollisionEvents)
		return;
	for (const TriggerEvent &event : events)
	{
		// An earlier handler in this loop may have destroyed either object or turned the trigger
		// back into an ordinary one, so this is tested for each event and not when it was queued.
		if (event.m_pTrigger->m_bPendingDelete || event.m_pObject->m_bPendingDelete || !event.m_pTrigger->IsTrigger())
			continue;
		if (event.m_bEnter)
			m_pCollisionEvents->OnObjectEnterTrigger(event.m_pTrigger, event.m_pObject);
		else
			m_pCollisionEvents->OnObjectLeaveTrigger(event.m_pTrigger, event.m_pObject);
	}
}

namespace
{
// Velocity a wholly submerged floating object loses to its fluid per second
// (before the fluid's damping and viscosity factor).
const float kFluidDrag = 20.0f;
} // namespace

// Goes through the pairs of fluid and awake movable object: reports objects that enter or leave,
// then lifts and slows those inside. An object that sleeps is passed over and keeps its place in
// the inside list, so falling asleep in a fluid does not count as leaving it.
void CPhysicsEnvironment::UpdateFluids(float h)
{
	if (m_Fluids.empty())
		return;
	// Only the strength of gravity is used; the direction of the lift comes from the fluid's
	// surface normal.
	const float gravity = m_vecGravity.Length() * HOST_METRES_PER_INCH;
	const float cubicMetresPerCubicInch = HOST_METRES_PER_INCH * HOST_METRES_PER_INCH * HOST_METRES_PER_INCH;
	// The handlers may destroy objects: those wait for the flush.
	for (size_t f = 0; f < m_Fluids.size(); ++f)
	{
		CPhysicsFluidController *fluid = m_Fluids[f].get();
		for (size_t i = 0; i < m_Objects.size(); ++i)
		{
			CPhysicsObject *object = m_Objects[i].get();
			if (object->IsStatic() || object->m_bPendingDelete || object->IsFluid() || object->IsTrigger() ||
				!object->Body()->isActive())
				continue;
			const float share = fluid->SubmergedShare(object);
			auto inside = std::find(fluid->m_Inside.begin(), fluid->m_Inside.end(), object);
			const bool wasInside = inside != fluid->m_Inside.end();
			if (share > 0.0f && !wasInside)
			{
				fluid->m_Inside.push_back(object);
				if (m_pCollisionEvents)
					m_pCollisionEvents->OnFluidStartTouch(object, fluid);
			}
			else if (share <= 0.0f && wasInside)
			{
				// The iterator is still good here, since the list has not changed since the
				// search. An object is in the list once at most, because it is added only when it
				// was not found.
				fluid->m_Inside.erase(inside);
				if (m_pCollisionEvents)
					m_pCollisionEvents->OnFluidEndTouch(object, fluid);
			}
			// Touch events go to the handler with or without this flag bit; lift and drag need it.
			// The deletion mark is tested again because the touch handlers just called may have
			// destroyed the object.
			if (share <= 0.0f || !(object->GetCallbackFlags() & 0x1000) || !object->IsMoveable() ||
				object->m_bPendingDelete)
				continue;
			// Lift: the weight of the fluid the submerged share displaces.
			Vector normal;
			float dist;
			fluid->GetSurfacePlane(&normal, &dist);
			float volume = object->GetCollisionModel()->Volume();
			if (!(volume > 0.0f))
			{
				// A model without a volume is taken as its full bounding box, which gives it more
				// lift than a closed shape of that size.
				const Vector size = object->GetCollisionModel()->Maxs() - object->GetCollisionModel()->Mins();
				volume = size.x * size.y * size.z;
			}
			// An impulse for the sub-step, in kg m/s: density 1000, a volume of 0.1 cubic metres
			// half under, gravity 9.81 and a step of 0.015 seconds give about 7.36.
			const float lift = fluid->GetDensity() * volume * cubicMetresPerCubicInch * share * gravity * h;
			btRigidBody *body = object->Body();
			// Pushes at the mass centre, so the lift itself does not turn a floating object.
			body->applyCentralImpulse(btVector3(normal.x, normal.y, normal.z) * lift);
			// Drag towards the current.
			const btVector3 current = ToBullet(fluid->CurrentVelocity());
			// The share of the difference from the current that is lost in this sub-step. Fully
			// under, with no damping, viscosity 1 and a step of 0.015, it is 0.3. The cap at 1
			// stops the object at the current's speed; beyond it the velocity would overshoot and
			// swing.
			const float drag = std::min(1.0f, share * h * kFluidDrag * (1.0f + fluid->Damping()) * fluid->Viscosity());
			body->setLinearVelocity(body->getLinearVelocity() + (current - body->getLinearVelocity()) * drag);
			body->setAngularVelocity(body->getAngularVelocity() * (1.0f - drag));
		}
	}
}

IPhysicsFluidController *CPhysicsEnvironment::CreateFluidController(IPhysicsObject *fluidObject,
	const PhysFluidParams &params)
{
	if (!fluidObject || !Owns(fluidObject))
	{
		Warning("CreateFluidController: the physics object is not in this environment\n");
		return nullptr;
	}
	auto *object = static_cast<CPhysicsObject *>(fluidObject);
	if (!object->IsStatic() || object->m_pFluid || object->m_bPendingDelete)
	{
		Warning("CreateFluidController: a fluid needs an immovable object without one\n");
		return nullptr;
	}
	// About the density of water in kilograms per cubic metre; it is used when the object's
	// material is not in the surface table.
	float density = 1000.0f;
	if (m_pSurfaceProps && object->GetMaterialIndex() >= 0 && object->GetMaterialIndex() < m_pSurfaceProps->SurfacePropCount())
		m_pSurfaceProps->GetPhysicsProperties(object->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	auto fluid = std::make_unique<CPhysicsFluidController>(object, params, density);
	// This pointer marks the object as a fluid for the overlap filter, the dispatcher and
	// BecomeTrigger. It stays right when the owner is moved into the list, as the controller
	// itself does not move.
	object->m_pFluid = fluid.get();
	// Nothing collides with the fluid's volume.
	object->Body()->setCollisionFlags(object->Body()->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
	m_Fluids.push_back(std::move(fluid));
	return object->m_pFluid;
}

void CPhysicsEnvironment::DestroyFluidController(IPhysicsFluidController *fluid)
{
	auto found = std::find_if(m_Fluids.begin(), m_Fluids.end(),
		[fluid](const std::unique_ptr<CPhysicsFluidController> &owned) { return owned.get() == fluid; });
	if (found == m_Fluids.end())
		return;
	(*found)->Object()->m_pFluid = nullptr;
	// The object's pointer is cleared first, since it would otherwise lead to the controller
	// deleted here. An unknown controller is ignored without a warning.
	m_Fluids.erase(found);
}

// ---------------------------------------------------------------------------
// Fluids

CPhysicsFluidController::CPhysicsFluidController(CPhysicsObject *object, const PhysFluidParams &params, float density)
	: m_pObject(object), m_Params(params), m_flDensity(std::isfinite(density) && density > 0.0f ? density : 1000.0f)
{
	const Vector &n = m_Params.surfaceNormal;
	const double length = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
		static_cast<double>(n.z) * n.z);
	if (!(length > 0.001) || !std::isfinite(length) || !std::isfinite(m_Params.surfaceDist))
	{
		// Without a usable plane the surface is the top of the volume.
		m_Params.surfaceNormal = Vector(0.0f, 0.0f, 1.0f);
		Vector mins, maxs;
		object->WorldBounds(&mins, &maxs);
		m_Params.surfaceDist = maxs.z;
	}
	else
	{
		// Normal and distance are divided by the same length, which leaves the plane where it is:
		// a normal of (0, 0, 2) with distance 200 becomes (0, 0, 1) with 100.
		m_Params.surfaceNormal = Vector(static_cast<float>(n.x / length), static_cast<float>(n.y / length),
			static_cast<float>(n.z / length));
		m_Params.surfaceDist = static_cast<float>(m_Params.surfaceDist / length);
	}
	if (!IsFinite(m_Params.currentVelocity))
		m_Params.currentVelocity.Init();
	if (!std::isfinite(m_Params.damping) || m_Params.damping < 0.0f)
		m_Params.damping = 0.0f;
	// A bad viscosity becomes 1 because it is a factor, while a bad damping becomes 0 because it
	// is added to 1 in UpdateFluids.
	if (!std::isfinite(m_Params.viscosityFactor) || m_Params.viscosityFactor < 0.0f)
		m_Params.viscosityFactor = 1.0f;
}

void CPhysicsFluidController::GetSurfacePlane(Vector *normal, float *dist) const
{
	if (normal)
		*normal = m_Params.surfaceNormal;
	if (dist)
		*dist = m_Params.surfaceDist;
}

void CPhysicsFluidController::WakeAllSleepingObjects()
{
	// Sleeping objects get no lift or drag from UpdateFluids, so they have to be woken before they
	// can feel a change in the fluid.
	for (CPhysicsObject *object : m_Inside)
	{
		if (object->IsAsleep())
			object->Wake();
	}
}

// Works on the object's box in world axes, so for a turned or hollow object the share is an
// estimate. An object outside the fluid's own box gives 0 even when it is below the surface plane,
// and boxes that merely touch count as outside.
float CPhysicsFluidController::SubmergedShare(const CPhysicsObject *object) const
{
	Vector mins, maxs, fluidMins, fluidMaxs;
	object->WorldBounds(&mins, &maxs);
	m_pObject->WorldBounds(&fluidMins, &fluidMaxs);
	for (int axis = 0; axis < 3; ++axis)
	{
		if (mins[axis] >= fluidMaxs[axis] || maxs[axis] <= fluidMins[axis])
			return 0.0f;
	}
	// The box's extent along the normal, and how much of it lies below.
	const Vector centre = (mins + maxs) * 0.5f;
	const Vector half = (maxs - mins) * 0.5f;
	const Vector &n = m_Params.surfaceNormal;
	// Half the box's length measured along the normal, which holds for tilted surfaces as well.
	const float reach = std::fabs(n.x) * half.x + std::fabs(n.y) * half.y + std::fabs(n.z) * half.z;
	const float low = DotProduct(n, centre) - reach;
	if (!(reach > 0.0f))
		return low < m_Params.surfaceDist ? 1.0f : 0.0f;
	// A box from height 0 to 40 with the surface at 10 has a reach of 20 and a low end of 0, so
	// the share is 10 / 40 = 0.25.
	return std::clamp((m_Params.surfaceDist - low) / (2.0f * reach), 0.0f, 1.0f);
}

void CPhysicsEnvironment::DestroyObject(IPhysicsObject *object)
{
	if (!object)
		return;
	auto found = std::find_if(m_Objects.begin(), m_Objects.end(),
		[object](const std::unique_ptr<CPhysicsObject> &owned) { return owned.get() == object; });
	if (found == m_Objects.end())
	{
		Warning("DestroyObject: the physics object is not in this environment\n");
		return;
	}
	// Told at once, even if the object itself is removed later, so a player controller does not go
	// on using an object that is on its way out.
	for (auto &controller : m_PlayerControllers)
		controller->ObjectGone(found->get());
	// Destroying the same object twice in one step counts it once. Its game data is cleared right
	// away, so that handlers called before the flush do not reach the owner through it.
	if (m_bInSimulation)
	{
		// Bullet still walks it: it leaves after the sub-step.
		if (!(*found)->m_bPendingDelete)
			++m_nPendingDeletes;
		(*found)->m_bPendingDelete = true;
		(*found)->SetGameData(nullptr);
		return;
	}
	// The ties are cut while the object still exists; the erase that follows deletes it together
	// with its body.
	RemoveFromWorld(found->get());
	m_Objects.erase(found);
}

IPhysicsVehicleController *CPhysicsEnvironment::CreateVehicleController(IPhysicsObject *body,
	const VehicleParams &params, unsigned int vehicleType, IPhysicsGameTrace *trace)
{
	if (!body || !Owns(body) || body->IsStatic())
	{
		Warning("CreateVehicleController: the body is not a movable object of this environment\n");
		return nullptr;
	}
	auto *owned = static_cast<CPhysicsObject *>(body);
	for (const auto &vehicle : m_Vehicles)
	{
		if (vehicle->Body() == owned || owned->m_bVehicleWheel)
		{
			Warning("CreateVehicleController: the body already belongs to a vehicle\n");
			return nullptr;
		}
	}
	// A copy, since the check corrects values in place and the caller's parameters are const.
	VehicleParams checked = params;
	CheckVehicleParams(&checked);
	const int wheelCount = checked.axleCount * checked.wheelsPerAxle;
	if (wheelCount <= 0)
	{
		Warning("CreateVehicleController: the vehicle has no wheels\n");
		return nullptr;
	}
	// The wheels: spheres that meet nothing and feel no gravity, owned by
	// the body's owner, placed by the vehicle.
	CPhysicsObject *wheels[VEHICLE_MAX_WHEELS] = {};
	Vector origin;
	QAngle angles;
	owned->GetPosition(&origin, &angles);
	for (int i = 0; i < wheelCount; ++i)
	{
		// Wheels are numbered axle by axle: with two per axle, wheels 0 and 1 belong to axle 0 and
		// wheels 2 and 3 to axle 1.
		const VehicleWheelParams &wheel = checked.axles[i / checked.wheelsPerAxle].wheels;
		PhysObjectParams objectParams = {};
		objectParams.mass = wheel.mass;
		objectParams.inertia = 1.0f;
		objectParams.pGameData = owned->GetGameData();
		objectParams.pName = "vehicle_wheel";
		objectParams.enableCollisions = false;
		auto *object = static_cast<CPhysicsObject *>(
			CreateSphereObject(wheel.radius, owned->GetMaterialIndex(), origin, angles, &objectParams, false));
		// A wheel whose radius was refused leaves an empty place in the array, which is why
		// DestroyVehicleController tests each one.
		if (!object)
			continue;
		object->MakeVehicleWheel();
		wheels[i] = object;
	}
	m_pVehicleTrace = trace;
	m_Vehicles.push_back(std::make_unique<CPhysicsVehicleController>(this, owned, checked, vehicleType, trace, wheels,
		m_nNextVehicleSerial++));
	return m_Vehicles.back().get();
}

void CPhysicsEnvironment::DestroyVehicleController(IPhysicsVehicleController *controller)
{
	if (!controller)
		return;
	auto found = std::find_if(m_Vehicles.begin(), m_Vehicles.end(),
		[controller](const std::unique_ptr<CPhysicsVehicleController> &owned) { return owned.get() == controller; });
	if (found == m_Vehicles.end())
	{
		Warning("DestroyVehicleController: the vehicle is not in this environment\n");
		return;
	}
	// Taken out of the list but kept alive to the end of the method: destroying a wheel tells the
	// listed vehicles about it, and this one should no longer hear of it, while its wheel pointers
	// are still needed.
	std::unique_ptr<CPhysicsVehicleController> vehicle = std::move(*found);
	m_Vehicles.erase(found);
	for (int i = 0; i < VEHICLE_MAX_WHEELS; ++i)
	{
		if (CPhysicsObject *wheel = vehicle->Wheel(i))
			DestroyObject(wheel);
	}
}

IPhysicsPlayerController *CPhysicsEnvironment::CreatePlayerController(IPhysicsObject *object)
{
	if (!object || !Owns(object))
	{
		Warning("CreatePlayerController: the physics object is not in this environment\n");
		return nullptr;
	}
	m_PlayerControllers.push_back(
		std::make_unique<CPhysicsPlayerController>(this, static_cast<CPhysicsObject *>(object)));
	return m_PlayerControllers.back().get();
}

void CPhysicsEnvironment::DestroyPlayerController(IPhysicsPlayerController *controller)
{
	if (!controller)
		return;
	auto found = std::find_if(m_PlayerControllers.begin(), m_PlayerControllers.end(),
		[controller](const std::unique_ptr<CPhysicsPlayerController> &owned) { return owned.get() == controller; });
	if (found == m_PlayerControllers.end())
	{
		Warning("DestroyPlayerController: the controller is not in this environment\n");
		return;
	}
	m_PlayerControllers.erase(found);
}

void CPhysicsEnvironment::FlushDeletes()
{
	if (m_nPendingDeletes == 0)
		return;
	m_nPendingDeletes = 0;
	// Each marked object is untied inside the test and deleted as the list closes up. Some places
	// in the list can be empty while this runs, so what RemoveFromWorld calls must not walk
	// m_Objects.
	auto end = std::remove_if(m_Objects.begin(), m_Objects.end(), [this](std::unique_ptr<CPhysicsObject> &object) {
		if (!object->m_bPendingDelete)
			return false;
		RemoveFromWorld(object.get());
		return true;
	});
	m_Objects.erase(end, m_Objects.end());
}

int CPhysicsEnvironment::GetActiveObjectCount() const
{
	int count = 0;
	for (const auto &object : m_Objects)
	{
		if (object->IsActive())
			++count;
	}
	return count;
}

void CPhysicsEnvironment::GetActiveObjects(IPhysicsObject **outputList) const
{
	// Writes no count and no end mark. The caller must give room for as many pointers as
	// GetActiveObjectCount reports, with no change of objects in between.
	for (const auto &object : m_Objects)
	{
		if (object->IsActive())
			*outputList++ = object.get();
	}
}

void CPhysicsEnvironment::GetObjectDebugText(const IPhysicsObject *object, char *text, int size) const
{
	// With room for at least one character the text is cut to fit and still ends in a zero.
	if (size <= 0)
		return;
	if (!object || !Owns(object))
	{
		snprintf(text, size, "not an object of this environment");
		return;
	}
	const auto *owned = static_cast<const CPhysicsObject *>(object);
	Vector origin, velocity, angular;
	QAngle angles;
	owned->GetPosition(&origin, &angles);
	owned->GetVelocity(&velocity, &angular);
	snprintf(text, size,
		"Object \"%s\" #%u: mass %.2f, %s%s%s, material %d, game flags %04x, callback flags %04x\n"
		"  origin (%.2f %.2f %.2f) angles (%.2f %.2f %.2f)\n  velocity (%.2f %.2f %.2f) angular (%.2f %.2f %.2f)\n",
		owned->GetName(), owned->Serial(), owned->GetMass(), owned->IsStatic() ? "static" : "movable",
		owned->IsAsleep() ? ", asleep" : "", owned->IsMotionEnabled() ? "" : ", frozen", owned->GetMaterialIndex(),
		owned->GetGameFlags(), owned->GetCallbackFlags(), origin.x, origin.y, origin.z, angles.x, angles.y, angles.z,
		velocity.x, velocity.y, velocity.z, angular.x, angular.y, angular.z);
}

// ---------------------------------------------------------------------------
// Object records. Little-endian 32-bit fields in this order: version, kind
// (1), flags (bit 0 static, 1 asleep, 2 motion enabled, 3 shadow), game
// flags, callback flags, game index, material, contents; then floats: mass,
// inertia, damping, rotational damping, drag, origin (3), angles (3),
// velocity (3), local angular velocity (3), the sphere's radius, the mass
// centre (3); then the object's number in its environment (the joint
// records of host/physics/physicsconstraint.cpp name their objects by it).

namespace
{
// Version 1: 8 integers, 17 floats; version 2 adds the sphere's radius and
// the mass centre; version 3 the object's number.
const int kRecordInts = 8;
const int kRecordFloats = 21;
const int kRecordFloatsVersion1 = 17;
const int kRecordSizeVersion2 = 4 * (kRecordInts + kRecordFloats);
const int kRecordSize = kRecordSizeVersion2 + 4;
// In bytes: version 1 takes 4 x (8 + 17) = 100, version 2 takes 4 x (8 + 21) = 116, and version 3
// adds 4 for the number, which makes 120.
const int kRecordSizeVersion1 = 4 * (kRecordInts + kRecordFloatsVersion1);

} // namespace

// The kind selects the type of record; kind 1 is an object, and the other four are passed on. A
// call without a buffer, or with one too short, writes nothing and returns the size needed, so a
// caller can ask first and then save.
int CPhysicsEnvironment::SaveObject(const void *object, int kind, unsigned char *buffer, int size) const
{
	if (kind == 4 || kind == 5 || kind == 8 || kind == 9)
		return SaveConstraintObject(object, kind, buffer, size);
	if (kind != 1 || !object || !Owns(static_cast<const IPhysicsObject *>(object)))
		return 0;
	if (!buffer || size < kRecordSize)
		return kRecordSize;
	const auto *owned = static_cast<const CPhysicsObject *>(static_cast<const IPhysicsObject *>(object));
	Vector origin, velocity, angular;
	QAngle angles;
	owned->GetPosition(&origin, &angles);
	owned->GetVelocity(&velocity, &angular);
	Vector massCentre;
	owned->GetMassCentre(&massCentre);
	unsigned char *out = buffer;
	PutRecordInt(out, SAVE_RECORD_VERSION);
	PutRecordInt(out, 1);
	PutRecordInt(out, (owned->IsStatic() ? 1u : 0u) | (owned->IsAsleep() ? 2u : 0u) | (owned->IsMotionEnabled() ? 4u : 0u) |
					(owned->IsShadow() ? 8u : 0u));
	PutRecordInt(out, owned->GetGameFlags());
	PutRecordInt(out, owned->GetCallbackFlags());
	PutRecordInt(out, owned->GetGameIndex());
	PutRecordInt(out, static_cast<uint32>(owned->GetMaterialIndex()));
	PutRecordInt(out, owned->GetContents());
	// RestoreObject reads these by position: 0 to 4 mass to drag, 5 to 7 origin, 8 to 10 angles,
	// 11 to 13 velocity, 14 to 16 angular velocity, 17 radius, 18 to 20 mass centre. The two
	// orders must be changed together.
	for (float value : {owned->GetMass(), owned->GetInertiaScale(), owned->Damping(), owned->RotDamping(),
			 owned->DragCoefficient(), origin.x, origin.y, origin.z, angles.x, angles.y, angles.z, velocity.x,
			 velocity.y, velocity.z, angular.x, angular.y, angular.z, owned->GetSphereRadius(), massCentre.x,
			 massCentre.y, massCentre.z})
		PutRecordFloat(out, value);
	// New fields are put at the end, so the older versions are the beginning of this one and one
	// reader can handle the three.
	PutRecordInt(out, owned->Serial());
	return kRecordSize;
}

void CPhysicsEnvironment::PreRestore(int count, void *const *oldObjects, void *const *newObjects)
{
	// The game calls this as the restore begins and again before the first
	// record: the objects there at the first call are the level's own.
	if (!m_bRestoring)
	{
		m_bRestoring = true;
		m_nRestoreFirstSerial = m_nNextSerial;
	}
	m_RestoreMap.clear();
	for (int i = 0; i < count && oldObjects && newObjects; ++i)
		m_RestoreMap.emplace_back(oldObjects[i], newObjects[i]);
}

void *CPhysicsEnvironment::RestoreObject(int kind, const unsigned char *record, int size,
	const PhysRestoreObjectParams &params)
{
	if (kind == 4 || kind == 8 || kind == 9)
		return RestoreConstraintObject(kind, record, size);
	if (kind == 5)
	{
		// A joint carries its owner again, so that its breaking reaches it.
		auto *joint = static_cast<IPhysicsConstraint *>(RestoreConstraintObject(kind, record, size));
		if (joint)
			joint->SetGameData(params.pGameData);
		return joint;
	}
	if (kind != 1 || !record || size < kRecordSizeVersion1)
		return nullptr;
	const unsigned char *in = record;
	const uint32 version = GetRecordInt(in);
	// Each read moves on by one field. The kind is read as part of this test, and after it the
	// reader stands at the flags.
	if (version < 1 || version > static_cast<uint32>(SAVE_RECORD_VERSION) || GetRecordInt(in) != 1)
		return nullptr;
	if ((version == 2 && size < kRecordSizeVersion2) || (version == 3 && size < kRecordSize))
		return nullptr;
	const uint32 flags = GetRecordInt(in);
	const uint32 gameFlags = GetRecordInt(in);
	const uint32 callbackFlags = GetRecordInt(in);
	const uint32 gameIndex = GetRecordInt(in);
	const int material = static_cast<int>(GetRecordInt(in));
	const uint32 contents = GetRecordInt(in);
	// Filled with zero, so a version 1 record has radius 0 and no mass centre: it is taken for an
	// object that needs its shape from the caller.
	float values[kRecordFloats] = {};
	for (int i = 0; i < (version == 1 ? kRecordFloatsVersion1 : kRecordFloats); ++i)
		values[i] = GetRecordFloat(in);
	const uint32 savedSerial = version >= 3 ? GetRecordInt(in) : 0;
	const float radius = values[17];
	const Vector massCentre(values[18], values[19], values[20]);
	// A sphere is made again from its radius; anything else needs its shape.
	const bool sphere = std::isfinite(radius) && radius > 0.0f && radius <= CPhysicsCollision::MAX_COORD;
	if (!sphere && !params.pCollide)
		return nullptr;
	PhysObjectParams objectParams = {};
	objectParams.mass = values[0];
	objectParams.inertia = values[1];
	objectParams.damping = values[2];
	objectParams.rotdamping = values[3];
	objectParams.dragCoefficient = values[4];
	objectParams.pGameData = params.pGameData;
	objectParams.pName = params.pName;
	objectParams.enableCollisions = true;
	const Vector origin(values[5], values[6], values[7]);
	const QAngle angles(values[8], values[9], values[10]);
	if (IsFinite(massCentre) && (massCentre.x != 0.0f || massCentre.y != 0.0f || massCentre.z != 0.0f))
		objectParams.massCenterOverride = &massCentre;
	// Kept outside the branch so that the sphere's model still exists when CreateObject receives
	// its address.
	std::optional<CPhysCollide> sphereModel;
	if (sphere)
		sphereModel.emplace(CPhysCollide::Sphere(radius));
	IPhysicsObject *object = CreateObject(sphere ? &*sphereModel : params.pCollide, material, origin, angles,
		&objectParams, (flags & 1u) != 0);
	if (!object)
		return nullptr;
	object->SetGameFlags(static_cast<uint16>(gameFlags));
	object->SetCallbackFlags(static_cast<uint16>(callbackFlags));
	object->SetGameIndex(static_cast<uint16>(gameIndex));
	object->SetContents(contents);
	if (!(flags & 4u))
		object->EnableMotion(false);
	// CreateObject leaves a movable object asleep at rest, so sleeping ones need nothing more and
	// static ones have no velocity. A frozen object ignores the velocity, having been frozen just
	// before.
	if (!(flags & 1u) && !(flags & 2u))
	{
		const Vector velocity(values[11], values[12], values[13]);
		const Vector angular(values[14], values[15], values[16]);
		object->SetVelocity(&velocity, &angular);
		object->Wake();
	}
	// The new object gets a new serial. This list joins the saved number to it, so records that
	// name their objects by the old number can find them.
	if (savedSerial)
		m_RestoredObjects.emplace_back(savedSerial, static_cast<CPhysicsObject *>(object));
	return object;
}

// ---------------------------------------------------------------------------
// Collision sets

CPhysicsCollisionSet::CPhysicsCollisionSet(int maxElements) : m_nMax(std::clamp(maxElements, 0, 32))
{
	// One word per element, with a bit for each other element; that is why the size is limited to
	// 32. With no bit set, elements of a new set do not collide with one another.
	m_Bits.assign(static_cast<size_t>(m_nMax), 0u);
}

void CPhysicsCollisionSet::EnableCollisions(int index0, int index1)
{
	if (index0 < 0 || index1 < 0 || index0 >= m_nMax || index1 >= m_nMax)
		return;
	// Written in both words, so ShouldCollide needs to look at one: for 1 and 3 this sets bit 3 of
	// word 1 and bit 1 of word 3.
	m_Bits[static_cast<size_t>(index0)] |= 1u << index1;
	m_Bits[static_cast<size_t>(index1)] |= 1u << index0;
}

void CPhysicsCollisionSet::DisableCollisions(int index0, int index1)
{
	if (index0 < 0 || index1 < 0 || index0 >= m_nMax || index1 >= m_nMax)
		return;
	m_Bits[static_cast<size_t>(index0)] &= ~(1u << index1);
	m_Bits[static_cast<size_t>(index1)] &= ~(1u << index0);
}

bool CPhysicsCollisionSet::ShouldCollide(int index0, int index1)
{
	// An index outside the set collides, the opposite of an untouched pair inside it: the set
	// restricts only the elements it knows.
	if (index0 < 0 || index1 < 0 || index0 >= m_nMax || index1 >= m_nMax)
		return true;
	return (m_Bits[static_cast<size_t>(index0)] >> index1) & 1u;
}

// ---------------------------------------------------------------------------
// The engine

struct CPhysics::SharedConfiguration
{
	btDefaultCollisionConfiguration m_Configuration;
};

// Defined here, where SharedConfiguration is complete, because the pointer that owns it cannot
// delete a type the header only declares.
CPhysics::CPhysics() = default;
CPhysics::~CPhysics() = default;

IPhysicsEnvironment *CPhysics::CreateEnvironment()
{
	// Made at the first environment and used again for later ones. The environments keep a pointer
	// to it, so it has to outlive them.
	if (!m_pConfiguration)
		m_pConfiguration = std::make_unique<SharedConfiguration>();
	m_Environments.push_back(
		std::make_unique<CPhysicsEnvironment>(m_pSurfaceProps, &m_pConfiguration->m_Configuration));
	return m_Environments.back().get();
}

void CPhysics::DestroyEnvironment(IPhysicsEnvironment *environment)
{
	if (!environment)
		return;
	auto found = std::find_if(m_Environments.begin(), m_Environments.end(),
		[environment](const std::unique_ptr<CPhysicsEnvironment> &owned) { return owned.get() == environment; });
	if (found == m_Environments.end())
	{
		Warning("DestroyEnvironment: the environment was not made by this physics engine\n");
		return;
	}
	m_Environments.erase(found);
}

IPhysicsCollisionSet *CPhysics::FindCollisionSet(unsigned int id)
{
	for (auto &set : m_CollisionSets)
	{
		if (set.first == id)
			return set.second.get();
	}
	return nullptr;
}

IPhysicsCollisionSet *CPhysics::FindOrCreateCollisionSet(unsigned int id, int maxElements)
{
	// The size counts only when the set is made: a later call with the same id and a larger number
	// gets the set as it is.
	if (IPhysicsCollisionSet *set = FindCollisionSet(id))
		return set;
	m_CollisionSets.emplace_back(id, std::make_unique<CPhysicsCollisionSet>(maxElements));
	return m_CollisionSets.back().second.get();
}

// ---------------------------------------------------------------------------
// Pair tables.

namespace
{
bool IsPairOf(const std::pair<void *, void *> &pair, void *object0, void *object1)
{
	// The order within a pair does not matter, so adding (a, b) and removing (b, a) speak of the
	// same entry.
	return (pair.first == object0 && pair.second == object1) || (pair.first == object1 && pair.second == object0);
}
} // namespace

void CPhysicsObjectPairHash::AddObjectPair(void *object0, void *object1)
{
	// A pair is stored once, in whichever order it first came, so one removal is enough and counts
	// are not inflated.
	if (!IsObjectPairInHash(object0, object1))
		m_Pairs.emplace_back(object0, object1);
}

void CPhysicsObjectPairHash::RemoveObjectPair(void *object0, void *object1)
{
	m_Pairs.erase(std::remove_if(m_Pairs.begin(), m_Pairs.end(),
					  [&](const std::pair<void *, void *> &pair) { return IsPairOf(pair, object0, object1); }),
		m_Pairs.end());
}

bool CPhysicsObjectPairHash::IsObjectPairInHash(void *object0, void *object1)
{
	return std::any_of(m_Pairs.begin(), m_Pairs.end(),
		[&](const std::pair<void *, void *> &pair) { return IsPairOf(pair, object0, object1); });
}

void CPhysicsObjectPairHash::RemoveAllPairsForObject(void *object)
{
	m_Pairs.erase(std::remove_if(m_Pairs.begin(), m_Pairs.end(),
					  [&](const std::pair<void *, void *> &pair) {
						  return pair.first == object || pair.second == object;
					  }),
		m_Pairs.end());
}

bool CPhysicsObjectPairHash::IsObjectInHash(void *object)
{
	return GetPairCountForObject(object) > 0;
}

int CPhysicsObjectPairHash::GetPairCountForObject(void *object)
{
	// Counts by running the list method without an output. The number of pairs is the most there
	// can be, so the limit does not cut the count short.
	return GetPairListForObject(object, static_cast<int>(m_Pairs.size()), nullptr);
}

int CPhysicsObjectPairHash::GetPairListForObject(void *object, int maxCount, void **objectList)
{
	int count = 0;
	for (const std::pair<void *, void *> &pair : m_Pairs)
	{
		if (count >= maxCount)
			break;
		if (pair.first != object && pair.second != object)
			continue;
		// Gives the other member of the pair, whichever side the object was stored on.
		if (objectList)
			objectList[count] = pair.first == object ? pair.second : pair.first;
		++count;
	}
	return count;
}

IPhysicsObjectPairHash *CPhysics::CreateObjectPairHash()
{
	m_PairHashes.push_back(std::make_unique<CPhysicsObjectPairHash>());
	return m_PairHashes.back().get();
}

void CPhysics::DestroyObjectPairHash(IPhysicsObjectPairHash *hash)
{
	if (!hash)
		return;
	auto found = std::find_if(m_PairHashes.begin(), m_PairHashes.end(),
		[hash](const std::unique_ptr<CPhysicsObjectPairHash> &kept) { return kept.get() == hash; });
	if (found == m_PairHashes.end())
	{
		Warning("DestroyObjectPairHash: the table was not made by this physics engine\n");
		return;
	}
	m_PairHashes.erase(found);
}

// ---------------------------------------------------------------------------
// Ragdoll joints and constraint groups

IPhysicsConstraintGroup *CPhysicsEnvironment::CreateConstraintGroup(const ConstraintGroupParams &params)
{
	m_ConstraintGroups.push_back(std::make_unique<CPhysicsConstraintGroup>(this, params, m_nNextGroupSerial++));
	return m_ConstraintGroups.back().get();
}

IPhysicsConstraint *CPhysicsEnvironment::CreateRagdollConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
	IPhysicsConstraintGroup *group, const RagdollJointParams &params)
{
	if (!reference || !attached || reference == attached || !Owns(reference) || !Owns(attached))
	{
		Warning("CreateRagdollConstraint: a joint needs two different objects of this environment\n");
		return nullptr;
	}
	CPhysicsConstraintGroup *owned = nullptr;
	if (group)
	{
		for (auto &candidate : m_ConstraintGroups)
		{
			// The caller's pointer is compared with the groups this environment owns, and the
			// owned one is used from there on, so a group of another environment is refused
			// instead of being cast.
			if (candidate.get() == group)
				owned = candidate.get();
		}
		if (!owned)
		{
			Warning("CreateRagdollConstraint: the constraint group is not in this environment\n");
			return nullptr;
		}
	}
	m_Constraints.push_back(std::make_unique<CPhysicsRagdollConstraint>(static_cast<CPhysicsObject *>(reference),
		static_cast<CPhysicsObject *>(attached), owned, params,
		m_pWorld->m_pWorld->getSolverInfo().m_numIterations));
	// Puts the new joint into Bullet's world if it should act already, and otherwise leaves it out
	// until its state changes.
	UpdateConstraintsInWorld();
	return m_Constraints.back().get();
}

void CPhysicsEnvironment::DestroyConstraint(IPhysicsConstraint *constraint)
{
	// The joint set is tried first and answers false for a constraint it does not own; the search
	// below then covers the ragdoll joints.
	if (!constraint || m_pJoints->Destroy(constraint))
		return;
	auto found = std::find_if(m_Constraints.begin(), m_Constraints.end(),
		[constraint](const std::unique_ptr<CPhysicsRagdollConstraint> &owned) { return owned.get() == constraint; });
	if (found == m_Constraints.end())
	{
		Warning("DestroyConstraint: the constraint is not in this environment\n");
		return;
	}
	// Bullet's world keeps a plain pointer to the joint, so it has to be taken out before the
	// erase deletes it.
	if ((*found)->m_bInWorld)
		m_pWorld->m_pWorld->removeConstraint((*found)->Bullet());
	m_Constraints.erase(found);
}

void CPhysicsEnvironment::DestroyConstraintGroup(IPhysicsConstraintGroup *group)
{
	if (!group)
		return;
	auto found = std::find_if(m_ConstraintGroups.begin(), m_ConstraintGroups.end(),
		[group](const std::unique_ptr<CPhysicsConstraintGroup> &owned) { return owned.get() == group; });
	if (found == m_ConstraintGroups.end())
	{
		Warning("DestroyConstraintGroup: the constraint group is not in this environment\n");
		return;
	}
	// The members outlive their group. They must let go of it before it is deleted, and the update
	// at the end then decides afresh which of them act.
	for (auto &constraint : m_Constraints)
	{
		if (constraint->Group() == found->get())
			constraint->LeaveGroup();
	}
	m_pJoints->OnGroupDestroyed(found->get());
	m_ConstraintGroups.erase(found);
	UpdateConstraintsInWorld();
}

void CPhysicsEnvironment::UpdateConstraintsInWorld()
{
	// Compares what should be in Bullet's world with what is there and changes just the
	// difference, so it can be called after any change of state and as often as needed.
	m_pJoints->UpdateInWorld();
	for (auto &constraint : m_Constraints)
	{
		const bool act = constraint->ShouldAct();
		if (act == constraint->m_bInWorld)
			continue;
		if (act)
		{
			// The game's collision rules decide whether joined objects collide.
			m_pWorld->m_pWorld->addConstraint(constraint->Bullet(), false);
			// Both bodies are woken because a sleeping pair would not be solved, and the new joint
			// would have no effect until something disturbed it.
			constraint->Reference()->Body()->activate(true);
			constraint->Attached()->Body()->activate(true);
		}
		else
			m_pWorld->m_pWorld->removeConstraint(constraint->Bullet());
		constraint->m_bInWorld = act;
	}
}

void CPhysicsEnvironment::UpdateConstraintErrors()
{
	for (auto &group : m_ConstraintGroups)
	{
		if (!group->IsActive())
			continue;
		// The group gets the largest stretch among its joints that are in the world, or 0 when it
		// has none there.
		float stretch = 0.0f;
		for (auto &constraint : m_Constraints)
		{
			if (constraint->Group() == group.get() && constraint->m_bInWorld)
				stretch = std::max(stretch, constraint->Stretch());
		}
		group->NoteStretch(stretch);
	}
}

bool CPhysicsEnvironment::IsAttachedToConstraint(const CPhysicsObject *object, bool externalOnly) const
{
	if (m_pJoints->IsAttached(object, externalOnly))
		return true;
	for (auto &constraint : m_Constraints)
	{
		// The object at the other end, or null when this object is at neither end of the joint.
		const CPhysicsObject *other = constraint->Reference() == object ? constraint->Attached()
									  : constraint->Attached() == object ? constraint->Reference()
																		 : nullptr;
		// With externalOnly, joints between objects of one owner do not count; the shared game
		// data shows that they belong together, as the parts of one ragdoll may.
		if (other && (!externalOnly || other->GetGameData() != object->GetGameData()))
			return true;
	}
	return false;
}

bool CPhysicsObject::IsAttachedToConstraint(bool externalOnly) const
{
	return m_pEnvironment->IsAttachedToConstraint(this, externalOnly);
}

bool CPhysicsEnvironment::CheckConstraintObjects(const char *operation, IPhysicsObject *reference,
	IPhysicsObject *attached, IPhysicsConstraintGroup *group, CPhysicsConstraintGroup **owned) const
{
	*owned = nullptr;
	// At least one side must be able to move, since a joint between two static objects would have
	// nothing to act on. Ownership is asked before IsStatic, so a foreign pointer is not followed.
	if (!reference || !attached || reference == attached || !Owns(reference) || !Owns(attached) ||
		(reference->IsStatic() && attached->IsStatic()))
	{
		Warning("%s: a constraint needs two different objects of this environment, not both static\n", operation);
		return false;
	}
	if (!group)
		return true;
	for (auto &candidate : m_ConstraintGroups)
	{
		if (candidate.get() == group)
			*owned = candidate.get();
	}
	if (!*owned)
	{
		Warning("%s: the constraint group is not in this environment\n", operation);
		return false;
	}
	return true;
}

// The six kinds differ in their parameter type and in the joint-set method they end in; the checks
// are the same. The method's name is also turned into text, so that a warning names the call that
// failed.
#define HOST_CREATE_CONSTRAINT(Name, Params, Make)                                                                      \
	IPhysicsConstraint *CPhysicsEnvironment::Name(IPhysicsObject *reference, IPhysicsObject *attached,                  \
		IPhysicsConstraintGroup *group, const Params &params)                                                           \
	{                                                                                                                   \
		CPhysicsConstraintGroup *owned;                                                                                 \
		if (!CheckConstraintObjects(#Name, reference, attached, group, &owned))                                         \
			return nullptr;                                                                                             \
		return m_pJoints->Make(static_cast<CPhysicsObject *>(reference), static_cast<CPhysicsObject *>(attached), owned, \
			params);                                                                                                    \
	}
HOST_CREATE_CONSTRAINT(CreateHingeConstraint, HingeParams, CreateHinge)
HOST_CREATE_CONSTRAINT(CreateFixedConstraint, FixedParams, CreateFixed)
HOST_CREATE_CONSTRAINT(CreateSlidingConstraint, SlidingParams, CreateSliding)
HOST_CREATE_CONSTRAINT(CreateBallsocketConstraint, BallSocketParams, CreateBallsocket)
HOST_CREATE_CONSTRAINT(CreatePulleyConstraint, PulleyParams, CreatePulley)
HOST_CREATE_CONSTRAINT(CreateLengthConstraint, LengthParams, CreateLength)
#undef HOST_CREATE_CONSTRAINT

IPhysicsSpring *CPhysicsEnvironment::CreateSpring(IPhysicsObject *start, IPhysicsObject *end, const SpringParams &params)
{
	if (!start || !end || start == end || !Owns(start) || !Owns(end) || (start->IsStatic() && end->IsStatic()))
	{
		Warning("CreateSpring: a spring needs two different objects of this environment, not both static\n");
		return nullptr;
	}
	return m_pJoints->CreateSpring(static_cast<CPhysicsObject *>(start), static_cast<CPhysicsObject *>(end), params);
}

void CPhysicsEnvironment::DestroySpring(IPhysicsSpring *spring)
{
	if (spring && !m_pJoints->DestroySpring(spring))
		Warning("DestroySpring: the spring is not in this environment\n");
}

void CPhysicsEnvironment::SetDebugOverlay(InterfaceFactory debugOverlayFactory)
{
	// A null factory clears the overlay, so the environment can be told to stop using it.
	m_pDebugOverlay =
		debugOverlayFactory ? static_cast<IDebugOverlay *>(debugOverlayFactory(DEBUG_OVERLAY_INTERFACE_VERSION, nullptr))
							: nullptr;
}

IPhysicsMotionController *CPhysicsEnvironment::CreateMotionController(IMotionEvent *handler)
{
	return m_pJoints->CreateController(handler);
}

void CPhysicsEnvironment::DestroyMotionController(IPhysicsMotionController *controller)
{
	if (controller && !m_pJoints->DestroyController(controller))
		Warning("DestroyMotionController: the controller is not in this environment\n");
}

// ---------------------------------------------------------------------------
// Forces at a point, hinged objects, points between spaces

void CPhysicsObject::CalculateForceOffset(const Vector &force, const Vector &worldPosition, Vector *centreForce,
	Vector *centreTorque) const
{
	*centreForce = force;
	*centreTorque = Vector(0.0f, 0.0f, 0.0f);
	if (!IsFinite(force) || !IsFinite(worldPosition))
		return;
	// The turn as ApplyTorqueCenter takes it: (r x f) in Bullet's units,
	// in degrees about the object's own axes.
	const btVector3 arm = ToBullet(worldPosition) - m_pBody->getCenterOfMassPosition();
	// ApplyTorqueCenter multiplies by the same factor this divides by. Applying both results
	// therefore acts like ApplyForceOffset: one kg m/s at a right angle one metre from the mass
	// centre gives about 57.3.
	const btVector3 torque = arm.cross(ToBullet(force)) / MATH_DEG_TO_RAD;
	Vector world(torque.x(), torque.y(), torque.z());
	WorldToLocalVector(centreTorque, world);
}

void CPhysicsObject::BecomeHinged(int localAxis)
{
	if (localAxis < 0 || localAxis > 2)
		return;
	// Counted when the object was not hinged before; hinging it again just changes the axis.
	// HoldHinges relies on this count to know whether there is work.
	if (m_nHingedAxis < 0)
		++m_pEnvironment->m_nHingedObjects;
	m_nHingedAxis = localAxis;
}

void CPhysicsObject::RemoveHinged()
{
	if (m_nHingedAxis >= 0)
		--m_pEnvironment->m_nHingedObjects;
	m_nHingedAxis = -1;
}

void CPhysicsObject::HoldHinge()
{
	if (m_nHingedAxis < 0 || m_bStatic)
		return;
	const btVector3 axis = m_pBody->getWorldTransform().getBasis().getColumn(m_nHingedAxis);
	const btVector3 turn = m_pBody->getAngularVelocity();
	// Keeps the part of the turn that lies along the axis: (1, 2, 3) about a vertical axis becomes
	// (0, 0, 3). This corrects the velocity; a tilt the object already has is left as it is.
	m_pBody->setAngularVelocity(axis * axis.dot(turn));
}

void CPhysicsObject::WorldToLocalVector(Vector *local, const Vector &world) const
{
	const btVector3 out = m_pBody->getWorldTransform().getBasis().transpose() * btVector3(world.x, world.y, world.z);
	*local = Vector(out.x(), out.y(), out.z());
}

namespace
{
// Built from the object's own origin, not from the body's mass centre, so points convert correctly
// for objects with a mass centre override.
Matrix3x4 PlacementOf(const CPhysicsObject *object)
{
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	Matrix3x4 m;
	AnglesOriginToMatrix3x4(angles, origin, m);
	return m;
}
} // namespace

void CPhysicsObject::LocalToWorld(Vector *world, const Vector &local) const
{
	// For points: rotates and then adds the origin, in inches. Directions go through
	// LocalToWorldVector, which leaves the origin out.
	TransformPoint3x4(local, PlacementOf(this), *world);
}

void CPhysicsObject::WorldToLocal(Vector *local, const Vector &world) const
{
	InverseTransformPoint3x4(world, PlacementOf(this), *local);
}
