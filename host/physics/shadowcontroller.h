// The host's player controller ("VPhysics031"): drives a player's shadow
// object on Bullet towards the place the game's movement put the player.
//
// Before every sub-step of h seconds the controller gives its object the
// velocity that reaches the target in the time left (at least h), each axis
// held to the size of that axis of the velocity given with the target; an
// axis whose limit is 0 is not driven (physics alone moves the shadow along
// it), and a target velocity of almost nothing (squared length at most 0.1)
// drives nothing. The ground object's velocity is added while the player
// stands on it. Where the shadow touches a movable object it is about to
// move into, the part of its velocity into that object is held to the
// push-speed limit, and taken away altogether when the object is heavier
// than the push-mass limit or the event handler refuses the push. Gravity
// acts on the shadow as on any object; the controller does not turn it.
//
// After the sub-step the controller notes whether the shadow touches a
// movable object and the velocity change the contacts gave it (the last
// impulse: its velocity less the driven one and less gravity's share).
// The controlled object carries callback flag 0x2000 while it is driven.
#pragma once

#include "engine/ivphysics.h"
#include "host/core/hostapi.h"
#include "tier1/vector.h"

class CPhysicsEnvironment;
class CPhysicsObject;

class HOST_API CPhysicsPlayerController final : public IPhysicsPlayerController
{
public:
	static constexpr uint16 CALLBACK_PLAYER_CONTROLLER = 0x2000;

	CPhysicsPlayerController(CPhysicsEnvironment *environment, CPhysicsObject *object);
	~CPhysicsPlayerController();
	CPhysicsPlayerController(const CPhysicsPlayerController &) = delete;
	CPhysicsPlayerController &operator=(const CPhysicsPlayerController &) = delete;

	void Update(const Vector &position, const Vector &velocity, float secondsToArrival, bool onground,
		IPhysicsObject *ground) override;
	void SetEventHandler(IPhysicsPlayerControllerEvent *handler) override { m_pHandler = handler; }
	bool IsInContact() override { return m_bInContact; }
	// An object of another environment counts as none.
	void SetObject(IPhysicsObject *object) override;
	IPhysicsObject *GetObject() override;
	int GetShadowPosition(Vector *position, QAngle *angles) override;
	void StepUp(float height) override;
	void Jump() override;
	void GetShadowVelocity(Vector *velocity) override;
	void GetLastImpulse(Vector *impulse) override { *impulse = m_vecLastImpulse; }
	// A limit that is negative or not finite counts as 0.
	void SetPushMassLimit(float maxPushMass) override;
	void SetPushSpeedLimit(float maxPushSpeed) override;
	float GetPushMassLimit() override { return m_flPushMassLimit; }
	float GetPushSpeedLimit() override { return m_flPushSpeedLimit; }

	// The environment's calls around each sub-step.
	void BeforeSubStep(float h);
	void AfterSubStep(float h);
	// The object is being destroyed: the controller lets go of it.
	void ObjectGone(const IPhysicsObject *object);

private:
	CPhysicsEnvironment *m_pEnvironment;
	CPhysicsObject *m_pObject = nullptr;
	CPhysicsObject *m_pGround = nullptr;
	IPhysicsPlayerControllerEvent *m_pHandler = nullptr;
	Vector m_vecTarget{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxVelocity{0.0f, 0.0f, 0.0f};
	float m_flTimeLeft = 0.0f;
	bool m_bHasTarget = false;
	bool m_bOnGround = false;
	bool m_bInContact = false;
	bool m_bDrove = false;              // the last sub-step set the velocity
	int m_nSteps = 0;                   // awake sub-steps since the last GetShadowPosition
	float m_flPushMassLimit = 0.0f;
	float m_flPushSpeedLimit = 0.0f;
	Vector m_vecDriven{0.0f, 0.0f, 0.0f};
	Vector m_vecLastImpulse{0.0f, 0.0f, 0.0f};
};
