// A physics environment that simulates nothing and makes no object, for
// tests of code that asks whether the physics engine is inside its
// simulation (m_bSimulating, on by default).
#pragma once

#include "engine/ivphysics.h"

class CNullPhysicsEnvironment : public IPhysicsEnvironment
{
public:
	void SetGravity(const Vector &) override {}
	void GetGravity(Vector *gravity) const override { gravity->Init(); }
	void SetSimulationTimestep(float) override {}
	float GetSimulationTimestep() const override { return 0.015f; }
	void Simulate(float) override {}
	bool IsInSimulation() const override { return m_bSimulating; }
	IPhysicsObject *CreatePolyObject(const CPhysCollide *, int, const Vector &, const QAngle &,
		PhysObjectParams *) override
	{
		return nullptr;
	}
	IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *, int, const Vector &, const QAngle &,
		PhysObjectParams *) override
	{
		return nullptr;
	}
	void DestroyObject(IPhysicsObject *) override {}
	int GetActiveObjectCount() const override { return 0; }
	void GetActiveObjects(IPhysicsObject **) const override {}

	bool m_bSimulating = true;
};
