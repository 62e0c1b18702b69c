// env_shake (CEnvShake): makes the ground tremble around a point. A start
// sends a "Shake" user message to each player in range (the amplitude, at
// most 16, falling off to 0 at the radius; players in the air only with
// spawn flag 0x04), and with spawn flag 0x10 the "ShakeRopes" effect; later
// inputs change the amplitude or frequency or stop the shake. The console
// command "shake" shakes the screens around the player who issues it.
#pragma once

#include "engine/ivphysics.h"
#include "game_shared/util/screenfademessage.h"
#include "server/core/entity/pointentity.h"

#define SF_SHAKE_EVERYONE 0x0001
#define SF_SHAKE_INAIR 0x0004
#define SF_SHAKE_PHYSICS 0x0008
#define SF_SHAKE_ROPES 0x0010
#define SF_SHAKE_NO_VIEW 0x0020
#define SF_SHAKE_NO_RUMBLE 0x0040

// The shake commands of the message and of the apply step:
// game_shared/util/screenfademessage.h.

// Pushes each shaken object with the current force at its contact point.
class CPhysicsShake : public IMotionEvent
{
public:
	DECLARE_DATADESC_MAP()

	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;

	Vector m_force = Vector(0.0f, 0.0f, 0.0f);
};

class CEnvShake : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvShake"; }
	// Radius 0 under spawn flag 0x01; a shake that shakes nothing is reported.
	void SpawnEntity() override;
	~CEnvShake() override;
	void AfterRestore() override;

	// Sends the command to the screens (unless 0x20) and the ropes (0x10).
	void ApplyShake(int command);

	void InputStartShake(inputdata_t &data);
	void InputStopShake(inputdata_t &data);
	void InputAmplitude(inputdata_t &data);
	void InputFrequency(inputdata_t &data);

	// Spawn flag 0x08: the physics objects around it shaken by a motion
	// controller with a decaying, oscillating force. A frequency or duration
	// of 0 or less ends the physics shake at once.
	void ApplyPhysicsShake(int command);
	void PhysicsShakeThink();

	float m_Amplitude = 0.0f;
	float m_Frequency = 0.0f;
	float m_Duration = 0.0f;
	float m_Radius = 0.0f;
	float m_stopTime = 0.0f;
	float m_nextShake = 0.0f;
	float m_currentAmp = 0.0f;
	Vector m_maxForce = Vector(0.0f, 0.0f, 0.0f);
	IPhysicsMotionController *m_pShakeController = nullptr;
	CPhysicsShake m_shakeCallback;
};
