/*
 * Turns uneven frame times into whole fixed steps: it works out how many steps the total time
 * needs, runs the missing ones through the helper, then interpolates the smoothed positions.
 */
#include "game_shared/physics/simplephysics.h"

#include <cmath>

CSimplePhysics::CSimplePhysics()
{
	Init(1.0f / 30.0f);
}

void CSimplePhysics::Init(float timeStep)
{
	m_flSimulatedTime = 0.0;
	m_iCurStep = 0;
	m_flTimeStep = timeStep;
	m_flStepFactor = 0.5f * timeStep * timeStep;
}

void CSimplePhysics::Simulate(SimplePhysicsNode *nodes, int count, IHelper *helper, float frameTime, float damping)
{
	const double simulatedTime = m_flSimulatedTime + frameTime;
	const double steps = ceil(simulatedTime / m_flTimeStep);
	// The step count must be a number that fits 32 bits.
	if (!(steps >= -2147483647.0 && steps <= 2147483647.0))
		return;
	// Stored only after the check, so a refused call leaves the clock as it was.
	m_flSimulatedTime = simulatedTime;
	const int32 targetStep = static_cast<int32>(steps);

	for (int32 step = m_iCurStep; step < targetStep; ++step)
	{
		for (int i = 0; i < count; ++i)
		{
			SimplePhysicsNode &node = nodes[i];
			Vector acceleration(0.0f, 0.0f, 0.0f);
			helper->ComputeNodeAcceleration(nodes, i, acceleration);
			const Vector next = node.m_vecPos + (node.m_vecPos - node.m_vecPrevPos) * damping + acceleration * m_flStepFactor;
			node.m_vecPrevPos = node.m_vecPos;
			node.m_vecPos = next;
		}
		// Moving a position here also changes the next step's velocity, which comes from the last
		// two positions.
		helper->SatisfyConstraints(nodes, count);
	}
	m_iCurStep = targetStep;

	// The share of the last step that the simulated time has reached.
	const double lastStepStart = static_cast<double>(targetStep) * m_flTimeStep - m_flTimeStep;
	// With 0.02 s steps, a first frame of 0.05 s makes 3 steps; the last began at 0.04 s, so the
	// share is 0.5.
	const float share = static_cast<float>((m_flSimulatedTime - lastStepStart) / m_flTimeStep);
	for (int i = 0; i < count; ++i)
	{
		SimplePhysicsNode &node = nodes[i];
		node.m_vecSmoothPos = node.m_vecPrevPos + (node.m_vecPos - node.m_vecPrevPos) * share;
	}
}
