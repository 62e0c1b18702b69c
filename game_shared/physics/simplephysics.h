// CSimplePhysics: advances an array of point nodes at a fixed time step,
// whatever the caller's frame time, with damped Verlet integration, and gives
// each node a smoothed position between its last two steps. The caller
// supplies the forces and constraints through CSimplePhysics::IHelper.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

// One node of a simulated chain.
struct SimplePhysicsNode
{
	Vector m_vecPos;        // position
	Vector m_vecPrevPos;    // the position one step earlier
	Vector m_vecSmoothPos;  // position between the last two steps, for drawing
};

class CSimplePhysics
{
public:
	// Supplies the forces and constraints of the nodes being simulated.
	class IHelper
	{
	public:
		// The acceleration of the node for this step.
		virtual void ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration) = 0;
		// Moves the nodes to satisfy the caller's constraints, after every node
		// has been integrated.
		virtual void SatisfyConstraints(SimplePhysicsNode *nodes, int count) = 0;

	protected:
		~IHelper() = default;
	};

	// A step of 1/30 s.
	CSimplePhysics();

	// Restarts the clock (no time simulated, no steps made) with the step.
	void Init(float timeStep);
	// Adds the frame time and advances the nodes by as many whole steps as the
	// simulated time now needs, then refreshes their smoothed positions. A
	// frame time that is not a number, or one so large that the step count
	// would not fit 32 bits, is refused: no step, nothing changes.
	void Simulate(SimplePhysicsNode *nodes, int count, IHelper *helper, float frameTime, float damping);
	// The time the steps made so far cover: current step x time step.
	float SimulatedStepTime() const { return static_cast<float>(m_iCurStep) * m_flTimeStep; }

private:
	double m_flSimulatedTime;  // seconds asked for so far
	int32 m_iCurStep;          // whole steps made so far
	float m_flTimeStep;        // seconds per step
	float m_flStepFactor;      // 0.5 * time step^2
};
