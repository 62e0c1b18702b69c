/*
 * Drives physics objects through motion controllers, whose handlers the physics engine calls back
 * during simulation. The thruster and torque entities work out one constant push when switched on
 * and leave it with an embedded handler, which repeats it. The motor's handler computes a torque
 * from the current speed error, while the entity's think ramps the wanted speed; the upright
 * entity is its own handler and turns its object's axis towards a goal. Objects are looked up at
 * level start, after spawning has prepared the keys. Each entity destroys its controller in its
 * destructor, and a restored controller must be given its handler again.
 */
#include "server/physics/physforce.h"

#include <algorithm>
#include <cmath>

#include "game_shared/entity/movekinds.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/physicssolver.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(phys_thruster, CPhysThruster);
REGISTER_ENTITY_FACTORY(phys_torque, CPhysTorque);
REGISTER_ENTITY_FACTORY(phys_motor, CPhysMotor);
REGISTER_ENTITY_FACTORY(phys_keepupright, CKeepUpright);

namespace
{
const float kForceAxisSnap = 0.01f;
const float kRadiansToDegrees = 57.29578f;
// Game flag of an object hinged to the world by a motor.
const uint16 kMotorHingedFlag = 0x0080;

// Keys and inputs pass through here because a NaN or an infinity would spread from the controller
// into the object's motion.
float FiniteOrZero(float value)
{
	return std::isfinite(value) ? value : 0.0f;
}

// The unit direction from a point to the point given as a key ("axis").
Vector AxisFromPoint(const Vector &from, const Vector &point)
{
	// The key holds a point in space, not a direction. From (0, 0, 0) a key of (0, 0, 64) gives
	// the axis (0, 0, 1), and a direction that lies almost along a coordinate axis is snapped onto
	// it.
	Vector axis = point - from;
	VectorNormalize(axis);
	UTIL_SnapDirectionToAxis(axis, kForceAxisSnap);
	return axis;
}

Vector ToObjectSpace(IPhysicsObject *object, const Vector &world)
{
	// Only the rotation is undone, not the position, so this is right for directions and axes but
	// not for points.
	Vector local;
	InverseRotateVector3x4(world, PhysicsObjectToWorld(object), local);
	return local;
}

IPhysicsObject *AttachedObject(const CHandle<CBaseEntity> &handle)
{
	// Going through the handle each time gives null once the entity is gone, so callers test the
	// result instead of keeping a pointer.
	CBaseEntity *entity = handle.Get();
	return entity ? entity->PhysicsObject() : nullptr;
}

void DestroyController(IPhysicsMotionController *&controller)
{
	// The pointer is taken by reference so that the owner's member is cleared, which makes a
	// second call harmless. Without a physics environment the controller is only forgotten.
	if (controller && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(controller);
	controller = nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Data descriptions

BEGIN_SIMPLE_DATADESC(CConstantForceController)
	DEFINE_FIELD(m_controlType, FIELD_INTEGER),
	DEFINE_FIELD(m_linear, FIELD_VECTOR),
	DEFINE_FIELD(m_angular, FIELD_VECTOR),
	DEFINE_FIELD(m_linearSave, FIELD_VECTOR),
	DEFINE_FIELD(m_angularSave, FIELD_VECTOR),
END_DATADESC()

BEGIN_DATADESC(CPhysForce)
	DEFINE_CUSTOM_FIELD(m_pController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_KEYFIELD(m_nameAttach, FIELD_STRING, "attach1"),
	DEFINE_KEYFIELD(m_force, FIELD_FLOAT, "force"),
	DEFINE_KEYFIELD(m_forceTime, FIELD_FLOAT, "forcetime"),
	DEFINE_FIELD(m_attachedObject, FIELD_EHANDLE),
	DEFINE_EMBEDDED(m_integrator),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "scale", InputForceScale),
	DEFINE_FUNCTION(ForceOff),
END_DATADESC()

BEGIN_DATADESC(CPhysThruster)
	DEFINE_FIELD(m_localOrigin, FIELD_VECTOR),
END_DATADESC()

BEGIN_DATADESC(CPhysTorque)
	DEFINE_KEYFIELD(m_axis, FIELD_VECTOR, "axis"),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CMotorController)
	DEFINE_FIELD(m_speed, FIELD_FLOAT),
	DEFINE_FIELD(m_maxTorque, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_axis, FIELD_VECTOR, "axis"),
	DEFINE_KEYFIELD(m_inertiaFactor, FIELD_FLOAT, "inertiafactor"),
	DEFINE_FIELD(m_lastSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_lastAcceleration, FIELD_FLOAT),
	DEFINE_FIELD(m_lastForce, FIELD_FLOAT),
	DEFINE_FIELD(m_restistanceDamping, FIELD_FLOAT),
END_DATADESC()

BEGIN_DATADESC(CPhysMotor)
	DEFINE_KEYFIELD(m_nameAttach, FIELD_STRING, "attach1"),
	DEFINE_FIELD(m_attachedObject, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_spinUp, FIELD_FLOAT, "spinup"),
	DEFINE_KEYFIELD(m_additionalAcceleration, FIELD_FLOAT, "addangaccel"),
	DEFINE_FIELD(m_angularAcceleration, FIELD_FLOAT),
	DEFINE_FIELD(m_lastTime, FIELD_TIME),
	DEFINE_CUSTOM_FIELD(m_pHinge, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_CUSTOM_FIELD(m_pController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_EMBEDDED(m_motor),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetTargetSpeed),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
END_DATADESC()

BEGIN_DATADESC(CKeepUpright)
	DEFINE_FIELD(m_worldGoalAxis, FIELD_VECTOR),
	DEFINE_FIELD(m_localTestAxis, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_pController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
	DEFINE_KEYFIELD(m_nameAttach, FIELD_STRING, "attach1"),
	DEFINE_FIELD(m_attachedObject, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_angularLimit, FIELD_FLOAT, "angularlimit"),
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetAngularLimit", InputSetAngularLimit),
END_DATADESC()

// ---------------------------------------------------------------------------
// The constant force

IMotionEvent::simresult_e CConstantForceController::Simulate(IPhysicsMotionController *controller,
	IPhysicsObject *object, float deltaTime, Vector &linear, Vector &angular)
{
	linear = m_linear;
	angular = m_angular;
	// The control type tells the engine whether the two vectors are in the object's space or the
	// world's.
	return static_cast<simresult_e>(m_controlType);
}

void CConstantForceController::SetConstantForce(const Vector &linear, const Vector &angular)
{
	m_linear = m_linearSave = linear;
	m_angular = m_angularSave = angular;
}

void CConstantForceController::ScaleConstantForce(float scale)
{
	// Scaling starts from the saved values, so scales replace each other instead of multiplying:
	// 0.5 sent twice leaves half the force, not a quarter.
	m_linear = m_linearSave * scale;
	m_angular = m_angularSave * scale;
}

// ---------------------------------------------------------------------------
// phys_thruster and phys_torque

CPhysForce::~CPhysForce()
{
	DestroyController(m_pController);
}

void CPhysForce::SpawnEntity()
{
	m_force = FiniteOrZero(m_force);
	m_integrator.m_controlType =
		(m_spawnflags & SF_THRUST_LOCAL_ORIENTATION) ? IMotionEvent::SIM_LOCAL_ACCELERATION
													 : IMotionEvent::SIM_GLOBAL_ACCELERATION;
	// Only the switch-off can be scheduled here: the object is found at
	// level start, which then switches the force on.
	if (m_spawnflags & SF_THRUST_STARTACTIVE)
		ForceOn();
}

void CPhysForce::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (m_pController)
		m_pController->WakeObjects();
	// After a restore the saved attachment and offset are still valid. Running OnAttach again
	// would measure a thruster's offset from wherever the two entities are now.
	if (m_bRestored)
		return;
	if (!m_attachedObject.Get())
		m_attachedObject = gEntList.FindEntityNamed(nullptr, m_nameAttach);
	// This has to come before BuildForce, because the thruster's ComputeForces reads the offset
	// and angles set here.
	OnAttach();
	// Calling BuildForce directly keeps the switch-off time that ForceOn already scheduled during
	// spawning, instead of starting it anew.
	if ((m_spawnflags & SF_THRUST_STARTACTIVE) && !m_pController)
		BuildForce();
}

void CPhysForce::AfterRestore()
{
	BaseClass::AfterRestore();
	// The handler is a member of this entity, so its address from before the save no longer holds.
	if (m_pController)
		m_pController->SetEventHandler(&m_integrator);
	m_bRestored = true;
}

void CPhysForce::BuildForce()
{
	IPhysicsObject *object = AttachedObject(m_attachedObject);
	if (!object || !g_pPhysicsEnvironment)
		return;
	// The forces are computed once, from the object's placement at this moment, and are set before
	// the controller exists, so its first callback already finds them.
	Vector linear, angular;
	ComputeForces(object, linear, angular);
	m_integrator.SetConstantForce(linear, angular);
	m_pController = g_pPhysicsEnvironment->CreateMotionController(&m_integrator);
	if (!m_pController)
		return;
	m_pController->AttachObject(object, true);
	// A sleeping object isn't simulated, so the force would not act on it until something else
	// woke it.
	object->Wake();
}

void CPhysForce::ForceOn()
{
	// Activating a force that is already on changes nothing, and its remaining time isn't
	// extended.
	if (m_pController)
		return;
	BuildForce();
	// A time of 0 means the force stays on until it is switched off. The timer is set even when no
	// object was found, which the early call from SpawnEntity depends on.
	if (m_forceTime != 0.0f && gpGlobals)
	{
		SetThinkContext(static_cast<BASEPTR>(&CPhysForce::ForceOff), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + m_forceTime);
	}
}

void CPhysForce::ForceOff()
{
	if (!m_pController)
		return;
	DestroyController(m_pController);
	// Clears the think and its time, so an early switch-off by input leaves no timer behind.
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	// An object resting in balance with the force has to wake to react to its loss, for example to
	// start falling.
	if (IPhysicsObject *object = AttachedObject(m_attachedObject))
		object->Wake();
}

void CPhysForce::ScaleForce(float scale)
{
	// Scaling a force that is off switches it on first. The order matters: ForceOn sets the full
	// values through SetConstantForce and would overwrite a scale applied earlier.
	if (!m_pController)
		ForceOn();
	m_integrator.ScaleConstantForce(FiniteOrZero(scale));
	if (m_pController)
		m_pController->WakeObjects();
}

void CPhysForce::InputActivate(inputdata_t &data)
{
	ForceOn();
}

void CPhysForce::InputDeactivate(inputdata_t &data)
{
	ForceOff();
}

void CPhysForce::InputForceScale(inputdata_t &data)
{
	ScaleForce(data.ValueAsFloat());
}

void CPhysThruster::OnAttach()
{
	CBaseEntity *attached = m_attachedObject.Get();
	if (!attached)
		return;
	// Multiplying the inverse of the attached entity's transform by this entity's gives the
	// placement relative to it; column 3 holds the position. With the attached entity unrotated at
	// (100, 0, 0) and the thruster at (110, 0, 0), the offset is (10, 0, 0).
	Matrix3x4 attachedInverse, local;
	InvertRigidMatrix3x4(attached->EntityToWorld(), attachedInverse);
	ConcatMatrix3x4(attachedInverse, EntityToWorld(), local);
	Matrix3x4ColumnToVector(local, 3, m_localOrigin);
	if (m_spawnflags & SF_THRUST_LOCAL_ORIENTATION)
	{
		// The relative angles replace the entity's own, so ComputeForces can build the thrust
		// straight in the object's space.
		QAngle angles;
		Matrix3x4ToAngles(local, angles);
		StoreLocalRotationValue(angles);
	}
	// Comes last because it discards the offset measured above: the thrust then acts at the
	// attached entity's origin.
	if (m_spawnflags & SF_THRUST_IGNORE_POS)
		m_localOrigin = Vector(0.0f, 0.0f, 0.0f);
}

void CPhysThruster::ComputeForces(IPhysicsObject *object, Vector &linear, Vector &angular)
{
	const QAngle &angles = GetLocalAngles();
	// Builds the forward vector from pitch and yaw; roll doesn't affect it. Pitch 0 with yaw 90
	// gives (0, 1, 0), and a positive pitch points down, so pitch 90 gives (0, 0, -1).
	const float pitch = angles.x * (1.0f / kRadiansToDegrees);
	const float yaw = angles.y * (1.0f / kRadiansToDegrees);
	Vector thrust(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
	thrust = thrust * m_force;
	if (m_spawnflags & SF_THRUST_MASS_INDEPENDENT)
		thrust = thrust * object->GetMass();
	CBaseEntity *attached = m_attachedObject.Get();
	if (m_spawnflags & SF_THRUST_LOCAL_ORIENTATION)
	{
		// CalculateForceOffset takes the force and point in world space and returns the force in
		// world space but the torque in the object's. Only the linear part therefore needs turning
		// back to match the local control type.
		Vector worldPoint, worldThrust;
		object->LocalToWorld(&worldPoint, m_localOrigin);
		object->LocalToWorldVector(&worldThrust, thrust);
		Vector worldLinear;
		object->CalculateForceOffset(worldThrust, worldPoint, &worldLinear, &angular);
		object->WorldToLocalVector(&linear, worldLinear);
	}
	else
	{
		// The stored offset is put through the attached entity's current transform, so the point
		// of application is where the object is now.
		Vector worldPoint = m_localOrigin;
		if (attached)
			TransformPoint3x4(m_localOrigin, attached->EntityToWorld(), worldPoint);
		Vector localTorque;
		object->CalculateForceOffset(thrust, worldPoint, &linear, &localTorque);
		// A global acceleration turns about the world's axes.
		object->LocalToWorldVector(&angular, localTorque);
	}
	// The two flags choose which parts of the push survive; with neither set, nothing is left of
	// it.
	if (!(m_spawnflags & SF_THRUST_FORCE))
		linear = Vector(0.0f, 0.0f, 0.0f);
	if (!(m_spawnflags & SF_THRUST_TORQUE))
		angular = Vector(0.0f, 0.0f, 0.0f);
}

void CPhysTorque::SpawnEntity()
{
	// Flags and axis must be ready before the base class spawns, since that may already switch the
	// force on. The axis key is overwritten with a direction, so a second spawn would wrongly read
	// that direction as a point.
	m_spawnflags |= SF_THRUST_MASS_INDEPENDENT | SF_THRUST_TORQUE;
	m_spawnflags &= ~SF_THRUST_FORCE;
	m_axis = AxisFromPoint(CurrentAbsOrigin(), m_axis);
	BaseClass::SpawnEntity();
}

void CPhysTorque::ComputeForces(IPhysicsObject *object, Vector &linear, Vector &angular)
{
	linear = Vector(0.0f, 0.0f, 0.0f);
	angular = ToObjectSpace(object, m_axis) * m_force;
}

// ---------------------------------------------------------------------------
// phys_motor

IMotionEvent::simresult_e CMotorController::Simulate(IPhysicsMotionController *controller, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	linear = angular = Vector(0.0f, 0.0f, 0.0f);
	// A speed of 0 means the motor is off: the object coasts and isn't braked.
	if (m_speed == 0.0f)
		return SIM_NOTHING;
	const Vector axis = ToObjectSpace(object, m_axis);
	Vector turn;
	object->GetVelocity(nullptr, &turn);
	// The angular velocity comes in the object's space, which is why the axis was turned into that
	// space first. The dot product is the speed about the motor's axis.
	const float current = DotProduct(turn, axis);
	const Vector moments = object->GetInertia();
	const float inertia = DotProductAbs(moments, axis);
	// No inertia about the axis: nothing to drive.
	if (!(inertia > 0.0f))
		return SIM_NOTHING;
	// The torque is proportional to the missing speed. A target of 100, a current speed of 40, a
	// factor of 1 and an inertia of 2 give 60 x 2 = 120, stored below as an acceleration of 60.
	float torque = (m_speed - current) * m_inertiaFactor * inertia;
	// Makes up for resistance by comparing the change in speed with the last acceleration; the
	// first run has none to compare. If the speed moved towards the target, the missing share of
	// the last torque is added: a change of 45 against 60 adds a quarter of it. If the object
	// turns but its speed changed by less than 5 percent of that acceleration, the whole last
	// torque is added.
	if (std::fabs(m_lastAcceleration) > 0.0f)
	{
		const float change = current - m_lastSpeed;
		if ((m_speed - current) * change > 0.0f)
		{
			const float reached = std::clamp(change / m_lastAcceleration, 0.0f, 1.0f);
			torque += (1.0f - reached) * m_lastForce * m_restistanceDamping;
		}
		else if (current != 0.0f && std::fabs(change / m_lastAcceleration) < 0.05f)
			torque += m_lastForce * m_restistanceDamping;
	}
	// A limit of 0 means no limit. Clamping comes before the values are stored, so the next step
	// compares against the torque that was really applied.
	if (m_maxTorque != 0.0f)
		torque = std::clamp(torque, -m_maxTorque, m_maxTorque);
	m_lastForce = torque;
	m_lastSpeed = current;
	m_lastAcceleration = torque / inertia;
	angular = axis * torque;
	return SIM_LOCAL_FORCE;
}

CPhysMotor::~CPhysMotor()
{
	// The flag is cleared while m_pHinge still shows that this motor set it. If the object is
	// already gone, only the engine's hinge and controller are left to destroy.
	IPhysicsObject *object = AttachedObject(m_attachedObject);
	if (object && m_pHinge)
		object->SetGameFlags(object->GetGameFlags() & ~kMotorHingedFlag);
	if (m_pHinge && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraint(m_pHinge);
	m_pHinge = nullptr;
	DestroyController(m_pController);
}

void CPhysMotor::SpawnEntity()
{
	m_flSpeed = FiniteOrZero(m_flSpeed);
	m_motor.m_axis = AxisFromPoint(GetLocalOrigin(), m_motor.m_axis);
}

void CPhysMotor::ComputeAcceleration()
{
	// The spin-up key is the time to reach full speed: 360 with a spin-up of 4 ramps by 90 per
	// second, and with 0 it takes one second. The absolute value keeps the rate positive for
	// motors that turn backwards.
	m_angularAcceleration = m_spinUp != 0.0f ? std::fabs(m_flSpeed / m_spinUp) : std::fabs(m_flSpeed);
	m_angularAcceleration = FiniteOrZero(m_angularAcceleration);
}

float CPhysMotor::AxisInertia(IPhysicsObject *object) const
{
	return DotProductAbs(object->GetInertia(), ToObjectSpace(object, m_motor.m_axis));
}

void CPhysMotor::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!m_attachedObject.Get())
	{
		CBaseEntity *named = gEntList.FindEntityNamed(nullptr, m_nameAttach);
		if (named && named->m_MoveType == MOVETYPE_VPHYSICS)
			m_attachedObject = named;
	}
	ComputeAcceleration();
	IPhysicsObject *object = AttachedObject(m_attachedObject);
	if (object)
	{
		// The limit is the torque needed for the wanted acceleration. An inertia of 2, a factor of
		// 1, an acceleration of 90 and an extra 10 give 200. ComputeAcceleration must have run
		// before this.
		m_motor.m_maxTorque =
			AxisInertia(object) * m_motor.m_inertiaFactor * (m_angularAcceleration + m_additionalAcceleration);
		m_motor.m_restistanceDamping = 1.0f;
	}
	if (!object || !g_pPhysicsEnvironment)
		return;
	// A restored motor already has its hinge, so a second one isn't made. The hinge needs the
	// world's physics object as its fixed side.
	if ((m_spawnflags & SF_MOTOR_HINGE) && !m_pHinge && g_pWorldPhysicsObject)
	{
		HingeParams hinge = {};
		hinge.worldPosition = GetLocalOrigin();
		hinge.worldAxisDirection = m_motor.m_axis;
		hinge.constraint.strength = 1.0f;
		hinge.constraint.bodyMassScale[0] = hinge.constraint.bodyMassScale[1] = 1.0f;
		hinge.constraint.isActive = true;
		m_pHinge = g_pPhysicsEnvironment->CreateHingeConstraint(g_pWorldPhysicsObject, object, nullptr, hinge);
		if (m_pHinge)
		{
			m_pHinge->SetGameData(this);
			object->SetGameFlags(object->GetGameFlags() | kMotorHingedFlag);
		}
		if (m_spawnflags & SF_MOTOR_NOCOLLIDE)
			PhysDisableObjectPairCollisions(g_pWorldPhysicsObject, object);
	}
	// A restored controller is kept as it is, and the start-on flag is not applied a second time.
	if (!m_pController)
	{
		m_pController = g_pPhysicsEnvironment->CreateMotionController(&m_motor);
		if (m_pController)
			m_pController->AttachObject(object, false);
		if (m_spawnflags & SF_MOTOR_START_ON)
			TurnOn();
	}
}

void CPhysMotor::AfterRestore()
{
	BaseClass::AfterRestore();
	if (m_pController)
		m_pController->SetEventHandler(&m_motor);
}

void CPhysMotor::TurnOn()
{
	if (!AttachedObject(m_attachedObject) || !gpGlobals)
		return;
	if (m_pController)
		m_pController->WakeObjects();
	// Setting the last time one tick back gives the first RunThink a real time step. At a rate of
	// 90 and ticks of 0.015 s, the speed starts at 1.35 instead of 0.
	m_lastTime = gpGlobals->m_flCurTime - gpGlobals->m_flIntervalPerTick;
	RunThink();
}

void CPhysMotor::RunThink()
{
	if (!gpGlobals)
		return;
	const float now = gpGlobals->m_flCurTime;
	m_motor.m_speed = ApproachValue(m_flSpeed, m_motor.m_speed, m_angularAcceleration * (now - m_lastTime));
	m_lastTime = now;
	// ApproachValue stops exactly on the target, so the plain comparison ends the ramp. Until then
	// the think runs again as soon as it can.
	if (m_motor.m_speed != m_flSpeed)
		ScheduleThink(now);
}

void CPhysMotor::TargetSpeedChanged()
{
	if (!gpGlobals)
		return;
	// The ramp's think stops once the target is reached, so a new target has to start it again.
	// Resetting the last time keeps the idle period out of the next step, which would otherwise
	// jump in speed.
	ScheduleThink(gpGlobals->m_flCurTime);
	m_lastTime = gpGlobals->m_flCurTime;
	if (m_pController)
		m_pController->WakeObjects();
	ComputeAcceleration();
}

void CPhysMotor::InputSetTargetSpeed(inputdata_t &data)
{
	const float speed = FiniteOrZero(data.ValueAsFloat());
	// Sending the current target again does nothing, so it doesn't restart a motor that was turned
	// off; a different speed does.
	if (speed == m_flSpeed)
		return;
	m_flSpeed = speed;
	TargetSpeedChanged();
}

void CPhysMotor::InputTurnOn(inputdata_t &data)
{
	TurnOn();
}

void CPhysMotor::InputTurnOff(inputdata_t &data)
{
	// The think must be cancelled too, or the ramp would raise the speed again. The target in
	// m_flSpeed is kept, so TurnOn climbs back to it from 0.
	m_motor.m_speed = 0.0f;
	ScheduleThink(-1.0f);
}

// ---------------------------------------------------------------------------
// phys_keepupright

Vector ComputeAlignmentRotation(const Vector &testAxis, const Vector &goal, const Vector &angularVelocity,
	float damping, float scale, float maxSpeed)
{
	// The cross product gives the axis to turn about, and atan2 of its length and the dot product
	// gives the angle, also beyond 90 degrees. For a test axis of (0, 0, 1) and a goal of (1, 0,
	// 0) this is 90 degrees about (0, 1, 0).
	Vector turn;
	VectorCrossProduct(testAxis, goal, turn);
	const float sine = VectorNormalize(turn);
	const float cosine = DotProduct(testAxis, goal);
	const float angle = std::atan2(sine, cosine) * kRadiansToDegrees;
	// The first part drives towards the goal; the second removes spin about the same axis only, so
	// turning about other axes is left alone.
	Vector result = turn * (angle * scale) - turn * (DotProduct(angularVelocity, turn) * damping);
	const float length = result.Length();
	// Shortens the result without changing its direction.
	if (length > maxSpeed && length > 0.0f)
		result = result * (maxSpeed / length);
	return result;
}

CKeepUpright::~CKeepUpright()
{
	DestroyController(m_pController);
}

void CKeepUpright::SpawnEntity()
{
	m_localTestAxis = Vector(0.0f, 0.0f, 1.0f);
	// The goal is this entity's up direction at spawn, while the test axis is the object's own z
	// axis. Tilting the entity in the map thus sets the angle at which the object is held.
	GetDirectionVectors(nullptr, nullptr, &m_worldGoalAxis);
	SetMoveKind(MOVETYPE_NONE);
	m_angularLimit = FiniteOrZero(m_angularLimit);
	m_bActive = !(m_spawnflags & SF_KEEPUPRIGHT_START_INACTIVE);
}

void CKeepUpright::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// A restored controller already has its object attached and only needs its handler back.
	if (m_pController)
	{
		m_pController->SetEventHandler(this);
		return;
	}
	// An object set through the handle, as CreateKeepUpright does, wins over the name.
	IPhysicsObject *object = AttachedObject(m_attachedObject);
	if (!object)
		object = PhysicsFindNamedObject(m_nameAttach);
	if (!object || !g_pPhysicsEnvironment)
	{
		UTIL_RemoveEntity(this);
		return;
	}
	m_pController = g_pPhysicsEnvironment->CreateMotionController(this);
	if (m_pController)
		m_pController->AttachObject(object, false);
}

IMotionEvent::simresult_e CKeepUpright::Simulate(IPhysicsMotionController *controller, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	linear = angular = Vector(0.0f, 0.0f, 0.0f);
	// A step of no length has nothing to correct over.
	if (!m_bActive || !(deltaTime > 0.0f))
		return SIM_NOTHING;
	const Vector goal = ToObjectSpace(object, m_worldGoalAxis);
	Vector turn;
	object->GetVelocity(nullptr, &turn);
	const float inverseStep = 1.0f / deltaTime;
	// Dividing the angle by the step squared gives the acceleration that would close it in about
	// one step. The limit is divided by the step once, so it bounds the change of speed per step:
	// 15 with a step of 0.01 s allows 1500, which adds at most 15.
	angular = ComputeAlignmentRotation(m_localTestAxis, goal, turn, 1.0f, inverseStep * inverseStep,
		m_angularLimit * inverseStep);
	return SIM_LOCAL_ACCELERATION;
}

void CKeepUpright::InputSetAngularLimit(inputdata_t &data)
{
	m_angularLimit = FiniteOrZero(data.ValueAsFloat());
}

CBaseEntity *CreateKeepUpright(const Vector &origin, const QAngle &angles, CBaseEntity *entity, float angularLimit,
	bool active)
{
	auto *upright =
		static_cast<CKeepUpright *>(CBaseEntity::CreateSpawned("phys_keepupright", origin, angles, entity));
	if (!upright)
		return nullptr;
	upright->m_attachedObject = entity;
	upright->m_angularLimit = FiniteOrZero(angularLimit);
	if (!active)
		upright->m_spawnflags |= SF_KEEPUPRIGHT_START_INACTIVE;
	// Spawning runs here after the flag is set because m_bActive is derived from it. Activation
	// follows, since it needs the attached object to create the controller.
	upright->SpawnEntity();
	upright->ActivateOnLevelStart();
	return upright;
}
