/*
 * Simulates a rope as a chain of point nodes and uses such a chain to find the slack for a wanted
 * sag. The rope hands itself to the simulator as the helper, so each fixed step calls back here
 * for the nodes' accelerations and then for the constraints, which a delegate can extend. The
 * slack search overrides both callbacks to pin the ends and adjust the spring length while time
 * runs.
 */
#include "game_shared/physics/ropephysics.h"

#include <cmath>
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
	// Fewer than two nodes have no spring, and with one node the divisor below would be 0.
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
	// Overwrites every limit, as resizing the chain does, so limits of single segments must be
	// assigned after either call.
	const float limit = m_flSpringLengthSquared / static_cast<float>(m_nNodes - 1);
	for (int i = 0; i < m_nNodes - 1; ++i)
		m_pSpringLimits[i] = limit;
}

void CBaseRopePhysics::AssignSegmentLimit(int index, float length)
{
	if (index < 0 || index >= m_nNodes - 1)
		return;
	m_pSpringLimits[index] = length * length;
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
			// Springs only pull, so a slack one is left alone. Past this test the length is above
			// 0, which keeps the division below defined.
			if (lengthSquared <= limit)
				continue;
			// Pull both ends towards each other until the spring has its length.
			const float length = MathSqrt(lengthSquared);
			// With a spring length of 10 and ends 14 apart, the factor is 1 - 10/14 and d shrinks
			// to 4 units, so each end moves 2.
			d = d * (1.0f - m_flSpringLength / length);
			a = a - d * 0.5f;
			b = b + d * 0.5f;
		}
		// Called after each pass because the springs may have moved nodes that the delegate holds;
		// its last call has the final word on the step.
		if (m_pDelegate)
			m_pDelegate->SatisfyConstraints(nodes, count);
	}
}

namespace
{
const int HANG_ROPE_CAPACITY = 512;
const float HANG_GRAVITY = -1500.0f;
const float HANG_SIMULATION_TIME = 3.0f;
// The extra length a hang rope starts with; a rope is length + slack - 100 long.
const float HANG_BASE_SLACK = 100.0f;

// A rope pinned at both ends whose length creeps, one unit per step, towards
// the length at which it sags the wanted distance below its lower end.
class CHangRope : public CRopePhysics<HANG_ROPE_CAPACITY>
{
public:
	CHangRope(const Vector &start, const Vector &end, float hangDistance)
		: m_vStart(start),
		  m_vEnd(end),
		  m_flStraightDistance((end - start).Length()),
		  m_flExtraLength(HANG_BASE_SLACK),
		  m_flHangDistance(hangDistance),
		  m_flLowerEndHeight(start.z < end.z ? start.z : end.z)
	{
	}

	float ExtraLength() const { return m_flExtraLength; }
	float StraightDistance() const { return m_flStraightDistance; }

private:
	void ComputeNodeAcceleration(SimplePhysicsNode *, int, Vector &acceleration) override
	{
		acceleration.Init(0.0f, 0.0f, HANG_GRAVITY);
	}

	// After the spring passes: pins the ends, measures the sag and adjusts
	// the length, once a step.
	void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override
	{
		CBaseRopePhysics::SatisfyConstraints(nodes, count);
		if (count < 2)
			return;
		nodes[0].m_vecPos = m_vStart;
		nodes[count - 1].m_vecPos = m_vEnd;
		float sag = 0.0f;
		for (int i = 0; i < count; ++i)
		{
			const float drop = fabsf(m_flLowerEndHeight - nodes[i].m_vecPos.z);
			if (drop > sag)
				sag = drop;
		}
		// The length changes every step and so ends up swinging around the wanted sag. The 3 s run
		// has about 150 steps, which bounds how far the slack can move from its starting 100.
		m_flExtraLength += sag < m_flHangDistance ? 1.0f : -1.0f;
		// A straight distance of 300 and a slack of 150 over 8 nodes give (150 + 300 - 100) / 7 =
		// 50 per spring, used from the next step on.
		AssignSpringLength((m_flExtraLength + m_flStraightDistance - HANG_BASE_SLACK) / static_cast<float>(count - 1));
	}

	Vector m_vStart;
	Vector m_vEnd;
	float m_flStraightDistance;
	float m_flExtraLength;
	float m_flHangDistance;
	float m_flLowerEndHeight;
};
}  // namespace

void FindHangSlack(const Vector &start, const Vector &end, int nodeCount, float hangDistance, float &length,
				   float &slack)
{
	if (nodeCount < 2)
		nodeCount = 2;
	else if (nodeCount > HANG_ROPE_CAPACITY)
		nodeCount = HANG_ROPE_CAPACITY;

	CHangRope rope(start, end, hangDistance);
	rope.ResizeChain(nodeCount);
	SimplePhysicsNode *nodes = rope.GetNodes();
	const Vector span = end - start;
	for (int i = 0; i < nodeCount; ++i)
	{
		nodes[i].m_vecPos = start + span * (static_cast<float>(i) / static_cast<float>(nodeCount - 1));
		// Equal positions mean no starting velocity, since the simulator takes velocity from their
		// difference.
		nodes[i].m_vecPrevPos = nodes[i].m_vecPos;
		nodes[i].m_vecSmoothPos = nodes[i].m_vecPos;
	}
	rope.ResetClock();
	rope.Advance(HANG_SIMULATION_TIME);

	length = rope.StraightDistance();
	slack = rope.ExtraLength();
}
