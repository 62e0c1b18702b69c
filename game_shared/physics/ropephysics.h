// Rope simulation: a short chain of point nodes joined by springs that only
// pull. Every fixed step (0.02 s) each node moves by its damped velocity plus
// the acceleration it receives, then three constraint passes pull nodes that
// have drifted too far apart back together. An optional delegate supplies
// the forces and extra constraints (fixed ends).
#pragma once

#include "game_shared/physics/simplephysics.h"

// Spring i joins node i and node i + 1.
struct RopeSpring
{
	int m_iNode1;
	int m_iNode2;
};

class CBaseRopePhysics : public CSimplePhysics::IHelper
{
public:
	// Storage of capacity nodes, capacity - 1 springs and as many limits, owned
	// by the caller. Zeroes the nodes, sets the spring length to 1, resets the
	// clock and links all the nodes.
	CBaseRopePhysics(SimplePhysicsNode *nodes, int capacity, RopeSpring *springs, float *springLimits);

	// Uses count nodes (at most the capacity) and links each to the next.
	void ResizeChain(int count);
	// The rest length of every spring; 0 or less becomes 0.
	void AssignSpringLength(float length);
	float SpringLength() const { return m_flSpringLength; }
	// Spring index pulls only beyond length units while the spring length is 0.
	void AssignSegmentLimit(int index, float length);
	// The spring length, then the delegate.
	void Prepare(float springLength, CSimplePhysics::IHelper *delegate);
	void AssignDelegate(CSimplePhysics::IHelper *delegate);
	// Restarts the simulation clock with the 0.02 s step.
	void ResetClock();
	// Advances the chain by the elapsed seconds.
	void Advance(float elapsed);

	SimplePhysicsNode *GetNodes() { return m_pNodes; }
	const SimplePhysicsNode *GetNodes() const { return m_pNodes; }
	int NodeCount() const { return m_nNodes; }

	// The delegate's acceleration, or none without a delegate.
	void ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration) override;
	// Three passes over the springs, each followed by the delegate's constraints.
	void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override;

protected:
	~CBaseRopePhysics() = default;

private:
	CSimplePhysics::IHelper *m_pDelegate;
	SimplePhysicsNode *m_pNodes;
	int m_nNodes;
	RopeSpring *m_pSprings;
	float m_flSpringLength;
	float m_flSpringLengthSquared;
	float *m_pSpringLimits;  // squared maximum length of each spring, used while the spring length is 0
	CSimplePhysics m_Simulator;
	int m_nCapacity;
};

// The storage of a rope of N nodes, laid out before the simulator that uses it.
template <int N>
struct CRopePhysicsStorage
{
	static_assert(N >= 2, "a rope has at least two nodes");
	SimplePhysicsNode m_Nodes[N];
	RopeSpring m_Springs[N - 1];
	float m_SpringLimits[N - 1];
};

// A rope with room for N nodes inside the object.
template <int N>
class CRopePhysics : private CRopePhysicsStorage<N>, public CBaseRopePhysics
{
public:
	CRopePhysics()
		: CBaseRopePhysics(CRopePhysicsStorage<N>::m_Nodes, N, CRopePhysicsStorage<N>::m_Springs,
						   CRopePhysicsStorage<N>::m_SpringLimits)
	{
	}
};

// Finds how much longer than the straight line from start to end a rope must
// be to sag hangDistance units below its lower end: simulates a nodeCount-node
// rope (2..512) under gravity for 3 s, lengthening it one unit per step while
// it sags less than asked and shortening it otherwise. length is the straight
// distance, slack the resulting extra length; the rope is length + slack - 100
// long (the rule by which rope entities turn their length and slack into a
// spring length). Allocates nothing: the rope lives on the stack (about 24 KB).
void FindHangSlack(const Vector &start, const Vector &end, int nodeCount, float hangDistance, float &length,
				   float &slack);
