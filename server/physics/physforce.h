// Force controllers: phys_thruster (a constant force at a point, optionally
// turned into torque), phys_torque (a constant torque about an axis),
// phys_motor (spins an object up to a speed about an axis, optionally
// hinged to the world) and phys_keepupright (turns an object back towards an
// upright axis with a limited angular speed). Each drives one physics object
// every physics step through an engine motion controller.
//
// Bad input: "force", "angularlimit" and the speeds that are not finite are
// taken as 0; a motor over an object without inertia along its axis and a
// keep-upright over a step of no length do nothing. A thruster or torque
// with spawn flag 0x01 (start on) comes on at level start, once its object
// is known.
#pragma once

#include "engine/ivphysics.h"
#include "server/core/entity/pointentity.h"

#define SF_THRUST_STARTACTIVE 0x0001
#define SF_THRUST_FORCE 0x0002
#define SF_THRUST_TORQUE 0x0004
#define SF_THRUST_LOCAL_ORIENTATION 0x0008
#define SF_THRUST_MASS_INDEPENDENT 0x0010
#define SF_THRUST_IGNORE_POS 0x0020

#define SF_MOTOR_START_ON 0x0001
#define SF_MOTOR_NOCOLLIDE 0x0002
#define SF_MOTOR_HINGE 0x0004

#define SF_KEEPUPRIGHT_START_INACTIVE 0x0001

// Hands a constant linear and angular value to the engine each step.
class CConstantForceController : public IMotionEvent
{
public:
	DECLARE_DATADESC_MAP()

	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;
	void SetConstantForce(const Vector &linear, const Vector &angular);
	void ScaleConstantForce(float scale);

	int m_controlType = SIM_GLOBAL_ACCELERATION;
	Vector m_linear = Vector(0.0f, 0.0f, 0.0f);
	Vector m_angular = Vector(0.0f, 0.0f, 0.0f);
	Vector m_linearSave = Vector(0.0f, 0.0f, 0.0f);
	Vector m_angularSave = Vector(0.0f, 0.0f, 0.0f);
};

class CPhysForce : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	~CPhysForce() override;
	const char *GetDeclaredClassName() override { return "CPhysForce"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void AfterRestore() override;

	virtual void ComputeForces(IPhysicsObject *object, Vector &linear, Vector &angular) = 0;
	virtual void OnAttach() {}

	void BuildForce();
	void ForceOn();
	void ForceOff();
	void ScaleForce(float scale);
	void InputActivate(inputdata_t &data);
	void InputDeactivate(inputdata_t &data);
	void InputForceScale(inputdata_t &data);

	IPhysicsMotionController *m_pController = nullptr;
	string_t m_nameAttach = nullptr;
	float m_force = 0.0f;
	float m_forceTime = 0.0f;
	CHandle<CBaseEntity> m_attachedObject;
	bool m_bRestored = false;
	CConstantForceController m_integrator;
};

class CPhysThruster : public CPhysForce
{
public:
	typedef CPhysForce BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysThruster"; }
	void ComputeForces(IPhysicsObject *object, Vector &linear, Vector &angular) override;
	void OnAttach() override;

	Vector m_localOrigin = Vector(0.0f, 0.0f, 0.0f);
};

class CPhysTorque : public CPhysForce
{
public:
	typedef CPhysForce BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysTorque"; }
	void SpawnEntity() override;
	void ComputeForces(IPhysicsObject *object, Vector &linear, Vector &angular) override;

	Vector m_axis = Vector(0.0f, 0.0f, 0.0f);
};

// Drives an object's turn about an axis towards a speed.
class CMotorController : public IMotionEvent
{
public:
	DECLARE_DATADESC_MAP()

	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;

	float m_speed = 0.0f;
	float m_maxTorque = 0.0f;
	Vector m_axis = Vector(0.0f, 0.0f, 0.0f);
	float m_inertiaFactor = 0.0f;
	float m_lastSpeed = 0.0f;
	float m_lastAcceleration = 0.0f;
	float m_lastForce = 0.0f;
	float m_restistanceDamping = 0.0f;
};

class CPhysMotor : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	~CPhysMotor() override;
	const char *GetDeclaredClassName() override { return "CPhysMotor"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void AfterRestore() override;
	void RunThink() override;

	void TurnOn();
	void TargetSpeedChanged();
	void InputSetTargetSpeed(inputdata_t &data);
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	// The object's inertia about the motor's axis.
	float AxisInertia(IPhysicsObject *object) const;
	void ComputeAcceleration();

	string_t m_nameAttach = nullptr;
	CHandle<CBaseEntity> m_attachedObject;
	float m_spinUp = 0.0f;
	float m_additionalAcceleration = 0.0f;
	float m_angularAcceleration = 0.0f;
	float m_lastTime = 0.0f;
	IPhysicsConstraint *m_pHinge = nullptr;
	IPhysicsMotionController *m_pController = nullptr;
	CMotorController m_motor;
};

class CKeepUpright : public CPointEntity, public IMotionEvent
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	~CKeepUpright() override;
	const char *GetDeclaredClassName() override { return "CKeepUpright"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;
	void InputTurnOn(inputdata_t &data) { m_bActive = true; }
	void InputTurnOff(inputdata_t &data) { m_bActive = false; }
	void InputSetAngularLimit(inputdata_t &data);

	Vector m_worldGoalAxis = Vector(0.0f, 0.0f, 1.0f);
	Vector m_localTestAxis = Vector(0.0f, 0.0f, 1.0f);
	IPhysicsMotionController *m_pController = nullptr;
	string_t m_nameAttach = nullptr;
	CHandle<CBaseEntity> m_attachedObject;
	float m_angularLimit = 15.0f;
	bool m_bActive = false;
};

// The angular value that turns testAxis towards goal: the turn's axis times
// its angle (degrees) times scale, less the current turn about that axis
// times damping, no longer than maxSpeed.
Vector ComputeAlignmentRotation(const Vector &testAxis, const Vector &goal, const Vector &angularVelocity,
	float damping, float scale, float maxSpeed);

// A phys_keepupright steadying the entity (made at run time, e.g. by vehicles).
CBaseEntity *CreateKeepUpright(const Vector &origin, const QAngle &angles, CBaseEntity *entity, float angularLimit,
	bool active);
