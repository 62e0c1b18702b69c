// A contact-free physics environment for tests: a deterministic rigid-body
// model without contacts, enough for the game to create, place, move and
// destroy physics objects and to read them back each tick with exact,
// predictable motion (the host's own environment runs on Bullet).
//
// Objects (CStandInPhysicsObject) have a pose (origin and angles), a linear velocity
// in world space and an angular velocity (degrees per second about the
// object's x, y and z axes), a mass, the game's data pointer and its two flag
// words. A new object is asleep; an asleep object, a static one and one with
// motion disabled do not move. Adding velocity wakes the object.
//
// The environment (CStandInPhysicsEnvironment) steps every awake movable object:
// Simulate(dt) splits dt into n = ceil(dt / timestep) equal steps h and, per
// step, for an ordinary object:
//     velocity += gravity * h                 (not while gravity is off)
//     velocity *= max(0, 1 - damping * h)     (the same for angular velocity)
//     origin   += velocity * h
//     angles   += (angular y, angular z, angular x) * h   (pitch, yaw, roll)
// A shadow object (SetShadow) instead moves straight towards its target
// (UpdateShadow): the velocity that reaches the target by the target time,
// its speed capped at the shadow's maximum speed (and angular speed), and no
// gravity; it stays where it is without a target, and is put on its target
// at rest when it lies farther from it than its teleport distance (when it
// has one). Objects never collide.
// Objects are stepped in the order they were created.
//
// An environment destroys its objects with it.
#pragma once

#include <utility>
#include <memory>
#include <vector>

#include "engine/ivphysics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/shadowcontrol.h"
#include "tier1/vector.h"

class CStandInPhysicsObject final : public IPhysicsObject, public IPhysicsShadowController
{
public:
	CStandInPhysicsObject(const CPhysCollide &model, int materialIndex,
		const Vector &origin, const QAngle &angles, const PhysObjectParams &params, bool isStatic);

	bool IsAsleep() const override { return m_bAsleep; }
	const CPhysCollide *GetCollisionModel() const override { return &m_Model; }
	float GetSphereRadius() const override { return m_flSphereRadius; }
	void SetSphereRadius(float radius) { m_flSphereRadius = radius; }
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return !m_bStatic && m_bMotionEnabled; }
	void *GetGameData() const override { return m_pGameData; }
	void GetPosition(Vector *origin, QAngle *angles) const override;
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override;
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override;
	IPhysicsShadowController *GetShadowController() const override;
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override;
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override { return false; }
	// Objects never collide, so there is no collision filter to re-read.
	void RecheckCollisionFilter() override {}
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override;
	void Wake() override;
	void Sleep() override;
	void EnableMotion(bool enable) override;
	bool IsMotionEnabled() const override { return m_bMotionEnabled; }
	float GetMass() const override { return m_flMass; }
	void SetMass(float mass) override;
	void SetGameData(void *data) override { m_pGameData = data; }
	uint16 GetGameFlags() const override { return m_nGameFlags; }
	void SetGameFlags(uint16 flags) override { m_nGameFlags = flags; }
	uint16 GetCallbackFlags() const override { return m_nCallbackFlags; }
	void SetCallbackFlags(uint16 flags) override { m_nCallbackFlags = flags; }
	void AddVelocity(const Vector *velocity, const Vector *angularVelocity) override;
	void LocalToWorldVector(Vector *world, const Vector &local) const override;
	// A value that is negative or not finite counts as 0.
	void SetDamping(const float *speed, const float *rot) override;
	void GetDamping(float *speed, float *rot) const override;
	void SetShadow(float maxSpeed, float maxAngularSpeed, bool allowTranslation, bool allowRotation) override;
	void UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset) override;
	// IPhysicsShadowController
	void GetTargetPosition(Vector *origin, QAngle *angles) override;
	void SetTeleportDistance(float distance) override { m_Shadow.SetTeleportDistance(distance); }
	float TeleportDistance() const { return m_Shadow.m_flTeleportDistance; }
	bool IsPhysicallyControlled() const override { return m_Shadow.IsPhysicallyControlled(); }
	void SetPhysicallyControlled(bool controlled) override { m_Shadow.m_bPhysicallyControlled = controlled; }

	int GetMaterialIndex() const override { return m_nMaterialIndex; }
	bool IsShadow() const { return m_Shadow.m_bShadow; }
	// Whether Simulate moves it now.
	bool IsActive() const { return !m_bAsleep && !m_bStatic && m_bMotionEnabled; }
	// One integration step of h seconds under the gravity.
	void Step(float h, const Vector &gravity);

private:
	CPhysCollide m_Model;
	float m_flSphereRadius = 0.0f;  // a sphere: its radius (its model is the bounding cube)
	int m_nMaterialIndex;
	Vector m_vecOrigin;
	QAngle m_angAngles;
	Vector m_vecVelocity;
	Vector m_vecAngularVelocity;
	float m_flMass;
	float m_flDamping;
	float m_flRotDamping;
	void *m_pGameData;
	uint16 m_nGameFlags = 0;
	uint16 m_nCallbackFlags = 0;
	bool m_bStatic;
	bool m_bAsleep = true;
	bool m_bMotionEnabled = true;

	// Shadow control (the rules both physics share).
	ShadowControl m_Shadow;
};

class CStandInPhysicsEnvironment final : public IPhysicsEnvironment
{
public:
	static constexpr float DEFAULT_TIMESTEP = 0.015f;
	// Shortest and longest timestep SetSimulationTimestep keeps.
	static constexpr float MIN_TIMESTEP = 0.001f;
	static constexpr float MAX_TIMESTEP = 0.1f;
	// Longest time one Simulate call advances (a longer one is cut).
	static constexpr float MAX_SIMULATE_TIME = 1.0f;

	CStandInPhysicsEnvironment() = default;
	~CStandInPhysicsEnvironment();
	CStandInPhysicsEnvironment(const CStandInPhysicsEnvironment &) = delete;
	CStandInPhysicsEnvironment &operator=(const CStandInPhysicsEnvironment &) = delete;

	void SetGravity(const Vector &gravity) override;
	void GetGravity(Vector *gravity) const override { *gravity = m_vecGravity; }
	void SetSimulationTimestep(float timestep) override;
	float GetSimulationTimestep() const override { return m_flTimestep; }
	// A non-finite or negative dt simulates nothing.
	void Simulate(float deltaTime) override;
	bool IsInSimulation() const override { return m_bInSimulation; }
	// Null for a null model; a non-finite origin or angles is placed at zero.
	IPhysicsObject *CreatePolyObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override;
	IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override;
	// A sphere: an object whose model is the cube around it, answering its radius.
	IPhysicsObject *CreateSphereObject(float radius, int materialIndex, const Vector &origin, const QAngle &angles,
		PhysObjectParams *params, bool isStatic) override
	{
		if (!(radius > 0.0f))
			return nullptr;
		const CPhysCollide cube(Vector(-radius, -radius, -radius), Vector(radius, radius, radius));
		IPhysicsObject *object = CreateObject(&cube, materialIndex, origin, angles, params, isStatic);
		if (object)
			static_cast<CStandInPhysicsObject *>(object)->SetSphereRadius(radius);
		return object;
	}
	// An object of another environment (or none of any) is reported and left.
	void DestroyObject(IPhysicsObject *object) override;
	int GetActiveObjectCount() const override;
	void GetActiveObjects(IPhysicsObject **outputList) const override;
	// Runs m_pfnOnCleanup (tests record when the entity list asks).
	void CleanupDeleteList() override
	{
		if (m_pfnOnCleanup)
			m_pfnOnCleanup();
	}

	// The player controller a test hands out (none by default).
	IPhysicsPlayerController *CreatePlayerController(IPhysicsObject *object) override { return m_pPlayerController; }
	void DestroyPlayerController(IPhysicsPlayerController *controller) override {}

	int GetObjectCount() const { return static_cast<int>(m_Objects.size()); }
	void (*m_pfnOnCleanup)() = nullptr;
	IPhysicsPlayerController *m_pPlayerController = nullptr;
	// Total time simulated.
	double GetSimulatedTime() const { return m_flSimulatedTime; }

private:
	IPhysicsObject *CreateObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params, bool isStatic);

	std::vector<std::unique_ptr<CStandInPhysicsObject>> m_Objects;
	Vector m_vecGravity = Vector(0.0f, 0.0f, 0.0f);
	float m_flTimestep = DEFAULT_TIMESTEP;
	bool m_bInSimulation = false;
	double m_flSimulatedTime = 0.0;
};
