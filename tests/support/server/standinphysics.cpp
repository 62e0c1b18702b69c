// The contact-free physics stand-in: objects and environments.
#include "standinphysics.h"

#include <algorithm>
#include <cmath>

#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

namespace
{
// The difference b - a of two angles in degrees, in [-180, 180).
float AngleDelta(float a, float b)
{
	// fmod keeps the sign of b - a and stays within 360 either way, so one correction is enough.
	// From 350 to 10: -340 becomes 20, the short way round. A difference of exactly 180 becomes
	// -180.
	float delta = std::fmod(b - a, 360.0f);
	if (delta >= 180.0f)
		delta -= 360.0f;
	else if (delta < -180.0f)
		delta += 360.0f;
	return delta;
}

// Scales the vector down to the length limit.
Vector CapLength(const Vector &v, float limit)
{
	const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
	// The zero check keeps the division below from dividing by zero.
	if (length <= limit || length <= 0.0f)
		return v;
	// Direction is kept: (30, 40, 0) has length 50, so a limit of 25 gives (15, 20, 0).
	return v * (limit / length);
}

// Share of the velocity left after h seconds: damping 2 over 0.015 s leaves 0.97. Once damping * h
// passes 1 the result is held at 0, which stops the object instead of reversing it.
float DampingFactor(float damping, float h)
{
	return std::max(0.0f, 1.0f - damping * h);
}
} // namespace

// ---------------------------------------------------------------------------
// Objects

CStandInPhysicsObject::CStandInPhysicsObject(const CPhysCollide &model, int materialIndex,
	const Vector &origin, const QAngle &angles, const PhysObjectParams &params, bool isStatic)
	: m_Model(model), m_nMaterialIndex(materialIndex),
	  m_vecOrigin(IsFinite(origin) ? origin : Vector(0.0f, 0.0f, 0.0f)),
	  m_angAngles(IsFinite(angles) ? angles : QAngle(0.0f, 0.0f, 0.0f)), m_vecVelocity(0.0f, 0.0f, 0.0f),
	  m_vecAngularVelocity(0.0f, 0.0f, 0.0f),
	  m_flMass(std::isfinite(params.mass) && params.mass > 0.0f ? params.mass : 1.0f),
	  m_flDamping(std::isfinite(params.damping) && params.damping > 0.0f ? params.damping : 0.0f),
	  m_flRotDamping(std::isfinite(params.rotdamping) && params.rotdamping > 0.0f ? params.rotdamping : 0.0f),
	  m_pGameData(params.pGameData), m_bStatic(isStatic)
{
}

void CStandInPhysicsObject::GetPosition(Vector *origin, QAngle *angles) const
{
	if (origin)
		*origin = m_vecOrigin;
	if (angles)
		*angles = m_angAngles;
}

void CStandInPhysicsObject::SetPosition(const Vector &origin, const QAngle &angles, bool teleport)
{
	// Nothing is swept (objects never collide), so a teleport and a move are
	// the same here but for a shadow's target, which a teleport takes along.
	if (IsFinite(origin))
		m_vecOrigin = origin;
	// Origin and angles are checked separately, so one can be taken while the other is refused.
	if (IsFinite(angles))
		m_angAngles = angles;
	if (teleport)
		m_Shadow.Teleported(origin, angles);
}

void CStandInPhysicsObject::SetVelocity(const Vector *velocity, const Vector *angularVelocity)
{
	if (velocity && IsFinite(*velocity))
		m_vecVelocity = *velocity;
	if (angularVelocity && IsFinite(*angularVelocity))
		m_vecAngularVelocity = *angularVelocity;
	// Even a zero velocity wakes the object; passing two nulls changes nothing.
	if (velocity || angularVelocity)
		Wake();
}

void CStandInPhysicsObject::AddVelocity(const Vector *velocity, const Vector *angularVelocity)
{
	if (velocity && IsFinite(*velocity))
		m_vecVelocity += *velocity;
	if (angularVelocity && IsFinite(*angularVelocity))
		m_vecAngularVelocity += *angularVelocity;
	if (velocity || angularVelocity)
		Wake();
}

void CStandInPhysicsObject::GetVelocity(Vector *velocity, Vector *angularVelocity) const
{
	if (velocity)
		*velocity = m_vecVelocity;
	if (angularVelocity)
		*angularVelocity = m_vecAngularVelocity;
}

// Static objects ignore this and so stay asleep for good.
void CStandInPhysicsObject::Wake()
{
	if (!m_bStatic)
		m_bAsleep = false;
}

// Velocities are kept, so a later Wake resumes the old motion.
void CStandInPhysicsObject::Sleep()
{
	m_bAsleep = true;
}

void CStandInPhysicsObject::EnableMotion(bool enable)
{
	m_bMotionEnabled = enable;
	// Stored motion is dropped, so enabling again does not resume it. The sleep state is left
	// alone.
	if (!enable)
	{
		m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
		m_vecAngularVelocity.Init(0.0f, 0.0f, 0.0f);
	}
}

// A refused value leaves the old mass. Step does not read the mass, since gravity is applied as an
// acceleration.
void CStandInPhysicsObject::SetMass(float mass)
{
	if (std::isfinite(mass) && mass > 0.0f)
		m_flMass = mass;
}

void CStandInPhysicsObject::SetDamping(const float *speed, const float *rot)
{
	// A null pointer keeps the current damping, whereas an unusable value resets it to 0.
	if (speed)
		m_flDamping = std::isfinite(*speed) && *speed > 0.0f ? *speed : 0.0f;
	if (rot)
		m_flRotDamping = std::isfinite(*rot) && *rot > 0.0f ? *rot : 0.0f;
}

void CStandInPhysicsObject::GetDamping(float *speed, float *rot) const
{
	if (speed)
		*speed = m_flDamping;
	if (rot)
		*rot = m_flRotDamping;
}

// Only the rotation is applied, not the origin, so this suits directions and not points.
void CStandInPhysicsObject::LocalToWorldVector(Vector *world, const Vector &local) const
{
	Matrix3x4 rotation;
	AnglesToMatrix3x4(m_angAngles, rotation);
	RotateVector3x4(local, rotation, *world);
}

void CStandInPhysicsObject::SetShadow(float maxSpeed, float maxAngularSpeed, bool allowTranslation, bool allowRotation)
{
	// The allowances say whether collisions may push or turn the shadow;
	// objects never collide here, so they are only kept.
	m_Shadow.Set(maxSpeed, maxAngularSpeed, allowTranslation, allowRotation);
}

void CStandInPhysicsObject::UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset)
{
	if (m_Shadow.Update(origin, angles, timeOffset))
		Wake();
}

// The object is its own controller, hence the cast from this const method. The pointer lives as
// long as the object and must not be deleted separately.
IPhysicsShadowController *CStandInPhysicsObject::GetShadowController() const
{
	return m_Shadow.m_bShadow ? const_cast<CStandInPhysicsObject *>(this) : nullptr;
}

// Gives the pose actually reached; the pose being aimed for comes from GetTargetPosition.
bool CStandInPhysicsObject::GetShadowPosition(Vector *origin, QAngle *angles) const
{
	if (!m_Shadow.m_bShadow)
		return false;
	GetPosition(origin, angles);
	return true;
}

void CStandInPhysicsObject::GetTargetPosition(Vector *origin, QAngle *angles)
{
	m_Shadow.GetTarget(m_vecOrigin, m_angAngles, origin, angles);
}

// Shadows follow their target and return early, so gravity and damping reach ordinary objects
// only.
void CStandInPhysicsObject::Step(float h, const Vector &gravity)
{
	if (m_Shadow.m_bShadow)
	{
		if (!m_Shadow.m_bHasTarget)
			return;
		// The jump uses up the whole step, and the shadow's clock still advances by h.
		if (m_Shadow.TeleportsFrom(m_vecOrigin))
		{
			m_vecOrigin = m_Shadow.m_vecTarget;
			m_angAngles = m_Shadow.m_angTarget;
			m_vecVelocity.Init();
			m_vecAngularVelocity.Init();
			m_Shadow.Advance(h);
			return;
		}
		// The velocity that reaches the target by the target time (at the
		// latest by the end of this step), within the speed limits.
		const float timeLeft = m_Shadow.StepTime(h);
		// With 10 units to go and 0.1 s left the speed is 100, so a step of 0.015 s covers 1.5
		// units; a maximum speed of 40 cuts that to 0.6.
		m_vecVelocity = CapLength((m_Shadow.m_vecTarget - m_vecOrigin) * (1.0f / timeLeft), m_Shadow.m_flMaxSpeed);
		const QAngle &target = m_Shadow.m_angTarget;
		const Vector turn(AngleDelta(m_angAngles.x, target.x), AngleDelta(m_angAngles.y, target.y),
			AngleDelta(m_angAngles.z, target.z));
		// The limit applies to the three turn rates taken together as one vector, not to each
		// axis.
		const Vector turnRate = CapLength(turn * (1.0f / timeLeft), m_Shadow.m_flMaxAngularSpeed);
		m_vecOrigin += m_vecVelocity * h;
		m_angAngles.x += turnRate.x * h;
		m_angAngles.y += turnRate.y * h;
		m_angAngles.z += turnRate.z * h;
		// Angular velocity is kept about the object's axes: roll x, pitch y, yaw z.
		m_vecAngularVelocity.Init(turnRate.z, turnRate.x, turnRate.y);
		m_Shadow.Advance(h);
		return;
	}

	// Velocity changes before position, so the new velocity already moves the object in this step.
	// From rest with gravity -800 and h = 0.015, z velocity becomes -12 and z drops by 0.18 when
	// undamped.
	m_vecVelocity += gravity * h;
	m_vecVelocity = m_vecVelocity * DampingFactor(m_flDamping, h);
	m_vecAngularVelocity = m_vecAngularVelocity * DampingFactor(m_flRotDamping, h);
	m_vecOrigin += m_vecVelocity * h;
	// The indices shift because angles are stored pitch, yaw, roll while angular velocity is about
	// x, y, z. Sums are not wrapped to 360; AngleDelta copes with that when a shadow turns.
	m_angAngles.x += m_vecAngularVelocity.y * h;
	m_angAngles.y += m_vecAngularVelocity.z * h;
	m_angAngles.z += m_vecAngularVelocity.x * h;
}

// ---------------------------------------------------------------------------
// Environments

CStandInPhysicsEnvironment::~CStandInPhysicsEnvironment() = default;

void CStandInPhysicsEnvironment::SetGravity(const Vector &gravity)
{
	if (IsFinite(gravity))
		m_vecGravity = gravity;
}

void CStandInPhysicsEnvironment::SetSimulationTimestep(float timestep)
{
	if (!std::isfinite(timestep))
		return;
	// The lower bound also keeps the timestep above zero, which Simulate divides by.
	m_flTimestep = std::clamp(timestep, MIN_TIMESTEP, MAX_TIMESTEP);
}

void CStandInPhysicsEnvironment::Simulate(float deltaTime)
{
	if (!std::isfinite(deltaTime) || deltaTime <= 0.0f)
		return;
	// Together with the minimum timestep this bounds one call to about 1000 steps.
	deltaTime = std::min(deltaTime, MAX_SIMULATE_TIME);
	// The small subtraction keeps rounding error from adding a step to a whole multiple. At a
	// timestep of 0.015, 0.03 gives 2 steps and 0.02 gives 2 steps of 0.01. A tiny time could
	// round to 0 steps, so at least one is taken.
	const int steps = std::max(1, static_cast<int>(std::ceil(deltaTime / m_flTimestep - 1e-4f)));
	const float h = deltaTime / static_cast<float>(steps);

	m_bInSimulation = true;
	// All objects finish one step before any starts the next, so they share the same simulated
	// time.
	for (int step = 0; step < steps; ++step)
	{
		for (const std::unique_ptr<CStandInPhysicsObject> &object : m_Objects)
		{
			if (object->IsActive())
				object->Step(h, m_vecGravity);
		}
	}
	m_bInSimulation = false;
	// Counts the time after the cut, not the time asked for.
	m_flSimulatedTime += deltaTime;
}

IPhysicsObject *CStandInPhysicsEnvironment::CreateObject(const CPhysCollide *model, int materialIndex,
	const Vector &origin, const QAngle &angles, PhysObjectParams *params, bool isStatic)
{
	if (!model)
		return nullptr;
	PhysObjectParams defaults = {};
	defaults.mass = 1.0f;
	defaults.enableCollisions = true;
	// The environment owns the object. Holding it by unique_ptr keeps its address fixed when the
	// vector grows, so the returned pointer stays valid until DestroyObject or the environment's
	// end.
	m_Objects.push_back(std::make_unique<CStandInPhysicsObject>(*model, materialIndex, origin, angles,
		params ? *params : defaults, isStatic));
	return m_Objects.back().get();
}

IPhysicsObject *CStandInPhysicsEnvironment::CreatePolyObject(const CPhysCollide *model, int materialIndex,
	const Vector &origin, const QAngle &angles, PhysObjectParams *params)
{
	return CreateObject(model, materialIndex, origin, angles, params, false);
}

IPhysicsObject *CStandInPhysicsEnvironment::CreatePolyObjectStatic(const CPhysCollide *model, int materialIndex,
	const Vector &origin, const QAngle &angles, PhysObjectParams *params)
{
	return CreateObject(model, materialIndex, origin, angles, params, true);
}

void CStandInPhysicsEnvironment::DestroyObject(IPhysicsObject *object)
{
	if (!object)
		return;
	auto found = std::find_if(m_Objects.begin(), m_Objects.end(),
		[object](const std::unique_ptr<CStandInPhysicsObject> &kept) { return kept.get() == object; });
	if (found == m_Objects.end())
	{
		Warning("DestroyObject: the physics object is not in this environment\n");
		return;
	}
	// Deletes the object and keeps the order of the rest, which is also the stepping order.
	m_Objects.erase(found);
}

int CStandInPhysicsEnvironment::GetActiveObjectCount() const
{
	int count = 0;
	for (const std::unique_ptr<CStandInPhysicsObject> &object : m_Objects)
	{
		if (object->IsActive())
			++count;
	}
	return count;
}

// The caller's array needs room for GetActiveObjectCount() pointers, counted with no wake, sleep
// or destroy in between. No terminator is written.
void CStandInPhysicsEnvironment::GetActiveObjects(IPhysicsObject **outputList) const
{
	for (const std::unique_ptr<CStandInPhysicsObject> &object : m_Objects)
	{
		if (object->IsActive())
			*outputList++ = object.get();
	}
}
