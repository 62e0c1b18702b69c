// Bases of flying NPCs. No class of this build derives from them: a flying
// NPC class completes one by implementing its move step (MoveToTarget).
//
// - CAI_BaseFlyingBot moves itself with its own velocity
//   (m_vCurrentVelocity) and turns its head (bone controller 0) toward where
//   it goes.
// - CAI_BasePhysicsFlyingBot moves a physics object through a motion
//   controller: each physics step it asks for the acceleration that brings
//   the object to the wanted velocity, banking and heading, with the linear
//   part held to 3000 units/s² per axis plus 800 upward (against gravity).
// - CAI_BaseNPCFlyerNew is a plain NPC set up to fly (SetUpFlying).
//
// The bots start the scripted walk and run toward their target entity as a
// route goal, build random patrol routes that keep their last heading, and
// steer away from what their hull would sweep into (VelocityToAvoidObstacles).
#pragma once

#include "engine/ivphysics.h"
#include "server/ai/ai_basenpc.h"

struct AI_ProgressFlyPathParams_t;

class CAI_BaseFlyingBot : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_BaseFlyingBot"; }
	void QueryVelocity(Vector *velocity, Vector *angularVelocity) override;
	QAngle GetBodyAngles() override { return QAngle(0.0f, m_fHeadYaw, 0.0f); }
	void StartTask(const AI_TaskEntry *task) override;
	Vector ComputeFlyingOffset(CBaseEntity *issuer) override;

	virtual float MinGroundDist() { return 0.0f; }
	virtual float GetHeadTurnRate() { return 15.0f; }
	virtual void MoveToTarget(float interval, const Vector &target) = 0;

	void TurnHeadToTarget(float interval, const Vector &target);
	Vector VelocityToAvoidObstacles(float interval);
	int ProgressFlyPath(float interval, AI_ProgressFlyPathParams_t &params);

	Vector m_vCurrentVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vCurrentAngularVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vCurrentBanking{0.0f, 0.0f, 0.0f};
	Vector m_vNoiseMod{0.0f, 0.0f, 0.0f};
	float m_fHeadYaw = 0.0f;
	Vector m_vLastPatrolDir{0.0f, 0.0f, 0.0f};
};

class CAI_BasePhysicsFlyingBot : public CAI_BaseNPC, public IMotionEvent
{
public:
	typedef CAI_BaseNPC BaseClass;
	DECLARE_DATADESC();

	~CAI_BasePhysicsFlyingBot() override;

	const char *GetDeclaredClassName() override { return "CAI_BasePhysicsFlyingBot"; }
	bool WantsPhysicsSaved() override { return true; }
	void QueryVelocity(Vector *velocity, Vector *angularVelocity) override;
	bool BuildPhysicsObject() override;
	QAngle GetBodyAngles() override { return QAngle(0.0f, m_fHeadYaw, 0.0f); }
	void StartTask(const AI_TaskEntry *task) override;
	Vector ComputeFlyingOffset(CBaseEntity *issuer) override;

	virtual float MinGroundDist() { return 0.0f; }
	virtual void TurnHeadToTarget(float interval, const Vector &target);
	virtual void MoveToTarget(float interval, const Vector &target) = 0;
	virtual float GetHeadTurnRate() { return 15.0f; }
	// Holds each linear component to -3000..3000, then adds 800 upward.
	virtual void ClampMotorForces(Vector &linear, Vector &angular);

	// The physics engine's step: the acceleration toward the wanted velocity,
	// banking and heading.
	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;

	Vector VelocityToAvoidObstacles(float interval);
	int ProgressFlyPath(float interval, AI_ProgressFlyPathParams_t &params);

	Vector m_vCurrentVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vCurrentBanking{0.0f, 0.0f, 0.0f};
	Vector m_vNoiseMod{0.0f, 0.0f, 0.0f};
	float m_fHeadYaw = 0.0f;
	Vector m_vLastPatrolDir{0.0f, 0.0f, 0.0f};
	IPhysicsMotionController *m_pMotionController = nullptr;
};

class CAI_BaseNPCFlyerNew : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;

	const char *GetDeclaredClassName() override { return "CAI_BaseNPCFlyerNew"; }
	float CurrentGroundSpeed() override { return m_flFlySpeed; }
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override { BaseClass::RunTask(task); }

	virtual float MinGroundDist() { return 0.0f; }
	virtual void ReservedFlyerHook() {}

	// Flying navigation, the fly flag, step movement and the fly capability.
	void SetUpFlying();

	// The speed the flyer reports as its ground speed.
	float m_flFlySpeed = 0.0f;
};
