/*
 * Simulates a rope as a chain of point nodes held in arrays the caller supplies. Prepare sets the
 * spring length and the delegate; Advance then runs the simulator with this object as its helper.
 * Accelerations come from the delegate, while constraints are solved here and then handed on to
 * it.
 */
#include "server/physics/ropephysics.h"

#include <cstring>

#include "tier1/mathlib.h"

namespace
{
const float ROPE_TIME_STEP = 0.02f;
const float ROPE_DAMPING = 0.98f;
const int ROPE_CONSTRAINT_PASSES = 3;
}  // namespace

CBaseRopePhysics::CBaseRopePhysics(SimplePhysicsNode *nodes, int capacity, RopeSpring *springs, float *springLimits)
	: m_pDelegate(nullptr),
	  m_pNodes(nodes),
	  m_nNodes(0),
	  m_pSprings(springs),
	  m_flSpringLength(1.0f),
	  m_flSpringLengthSquared(1.0f),
	  m_pSpringLimits(springLimits),
	  m_nCapacity(capacity)
{
	memset(static_cast<void *>(nodes), 0, sizeof(SimplePhysicsNode) * capacity);
	ResetClock();
	ResizeChain(capacity);
}

void CBaseRopePhysics::ResizeChain(int count)
{
	if (count < 0)
		count = 0;
	else if (count > m_nCapacity)
		count = m_nCapacity;
	m_nNodes = count;
	// A chain of n nodes has n - 1 springs, so below two nodes there is nothing to link and the
	// division would meet 0.
	if (count < 2)
		return;
	const float limit = m_flSpringLengthSquared / static_cast<float>(count - 1);
	for (int i = 0; i < count - 1; ++i)
	{
		m_pSprings[i].m_iNode1 = i;
		m_pSprings[i].m_iNode2 = i + 1;
		m_pSpringLimits[i] = limit;
	}
}

void CBaseRopePhysics::AssignSpringLength(float length)
{
	if (length <= 0.0f)
		length = 0.0f;
	m_flSpringLength = length;
	m_flSpringLengthSquared = length * length;
	if (m_nNodes < 2)
		return;
	const float limit = m_flSpringLengthSquared / static_cast<float>(m_nNodes - 1);
	for (int i = 0; i < m_nNodes - 1; ++i)
		m_pSpringLimits[i] = limit;
}

void CBaseRopePhysics::Prepare(float springLength, CSimplePhysics::IHelper *delegate)
{
	AssignSpringLength(springLength);
	AssignDelegate(delegate);
}

void CBaseRopePhysics::AssignDelegate(CSimplePhysics::IHelper *delegate)
{
	m_pDelegate = delegate;
}

void CBaseRopePhysics::ResetClock()
{
	m_Simulator.Init(ROPE_TIME_STEP);
}

void CBaseRopePhysics::Advance(float elapsed)
{
	m_Simulator.Simulate(m_pNodes, m_nNodes, this, elapsed, ROPE_DAMPING);
}

void CBaseRopePhysics::ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration)
{
	if (m_pDelegate)
		m_pDelegate->ComputeNodeAcceleration(nodes, index, acceleration);
	else
		acceleration.Init();
}

void CBaseRopePhysics::SatisfyConstraints(SimplePhysicsNode *nodes, int count)
{
	for (int pass = 0; pass < ROPE_CONSTRAINT_PASSES; ++pass)
	{
		for (int i = 0; i < m_nNodes - 1; ++i)
		{
			Vector &a = nodes[m_pSprings[i].m_iNode1].m_vecPos;
			Vector &b = nodes[m_pSprings[i].m_iNode2].m_vecPos;
			Vector d = a - b;
			const float lengthSquared = DotProduct(d, d);
			const float limit = m_flSpringLengthSquared != 0.0f ? m_flSpringLengthSquared : m_pSpringLimits[i];
			// Springs only pull, so slack ones are left alone. Coinciding nodes stop here too,
			// which keeps 0 out of the division below.
			if (lengthSquared <= limit)
				continue;
			// Pull both ends towards each other until the spring has its length.
			const float length = MathSqrt(lengthSquared);
			// With a spring length of 10 and nodes 14 apart, d shrinks to a length of 4 and each
			// node moves 2 inwards.
			d = d * (1.0f - m_flSpringLength / length);
			a = a - d * 0.5f;
			b = b + d * 0.5f;
		}
		// Running last in each pass, the delegate has the final word on the node positions, and
		// the next pass pulls the springs in around its changes.
		if (m_pDelegate)
			m_pDelegate->SatisfyConstraints(nodes, count);
	}
}
