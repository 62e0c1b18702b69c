// A physics object for tests that answers every required operation
// neutrally (asleep: no, no collision model, moveable, no game data, no
// shadow, no contact, no motion). Test fakes derive from it and override
// only what their test looks at.
#pragma once

#include "engine/ivphysics.h"

class CNullPhysicsObject : public IPhysicsObject
{
public:
	bool IsAsleep() const override { return false; }
	const CPhysCollide *GetCollisionModel() const override { return nullptr; }
	float GetSphereRadius() const override { return 0.0f; }
	bool IsStatic() const override { return false; }
	bool IsMoveable() const override { return true; }
	void *GetGameData() const override { return nullptr; }
	void GetPosition(Vector *, QAngle *) const override {}
	void SetPosition(const Vector &, const QAngle &, bool) override {}
	void SetVelocity(const Vector *, const Vector *) override {}
	IPhysicsShadowController *GetShadowController() const override { return nullptr; }
	bool GetShadowPosition(Vector *, QAngle *) const override { return false; }
	bool GetContactPoint(Vector *, IPhysicsObject **) const override { return false; }
	void RecheckCollisionFilter() override {}
	void GetVelocity(Vector *, Vector *) const override {}
};
