/*
 * Checks the fixed-step simulator with a single node whose motion can be worked out by hand. Each
 * test sets the step length with Init, then passes frame times to Simulate, which calls back into
 * a helper that supplies a constant acceleration and counts the calls. The simulator keeps its
 * clock between calls, so later expectations in a test build on the earlier frames. The node
 * carries its velocity as the difference between its current and previous position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game_shared/physics/simplephysics.h"

namespace
{
// Constant acceleration; counts the calls.
class CHelper : public CSimplePhysics::IHelper
{
public:
	void ComputeNodeAcceleration(SimplePhysicsNode *, int, Vector &acceleration) override
	{
		acceleration = m_vecAcceleration;
		m_nAccelerations++;
	}
	void SatisfyConstraints(SimplePhysicsNode *, int) override { m_nSteps++; }

	Vector m_vecAcceleration = Vector(0, 0, 0);
	int m_nAccelerations = 0;
	int m_nSteps = 0;
};

// A node moving one unit a step along x.
SimplePhysicsNode SimpleMovingNode()
{
	SimplePhysicsNode node;
	node.m_vecPrevPos = Vector(0, 0, 0);
	node.m_vecPos = Vector(1, 0, 0);
	node.m_vecSmoothPos = node.m_vecPos;
	return node;
}

TEST(SimplePhysics, FixedStepsFollowTheSimulatedTimeAndSmoothBetweenTheLastTwo)
{
	CSimplePhysics physics;
	physics.Init(0.02f);
	CHelper helper;
	SimplePhysicsNode node = SimpleMovingNode();
	physics.Simulate(&node, 1, &helper, 0.05f, 1.0f);  // ceil(2.5): 3 steps
	EXPECT_EQ(helper.m_nSteps, 3);
	EXPECT_EQ(helper.m_nAccelerations, 3);
	EXPECT_EQ(node.m_vecPos.x, 4.0f);
	// The time 0.05 is 2.5 steps, so the smoothed position lies midway between the last two, 3 and
	// 4.
	EXPECT_NEAR(node.m_vecSmoothPos.x, 3.5f, 1e-5f);  // half way into the last step
	EXPECT_FLOAT_EQ(physics.SimulatedStepTime(), 0.06f);

	physics.Simulate(&node, 1, &helper, 0.005f, 1.0f);  // 0.055: still within step 3
	EXPECT_EQ(helper.m_nSteps, 3);
	EXPECT_NEAR(node.m_vecSmoothPos.x, 3.75f, 1e-4f);

	physics.Simulate(&node, 1, &helper, 0.0f, 1.0f);
	EXPECT_EQ(helper.m_nSteps, 3);
	EXPECT_EQ(node.m_vecPos.x, 4.0f);
}

TEST(SimplePhysics, DampingKeepsOrStopsTheVelocity)
{
	for (float damping : {1.0f, 0.0f})
	{
		CSimplePhysics physics;
		physics.Init(0.1f);
		CHelper helper;
		SimplePhysicsNode node = SimpleMovingNode();
		physics.Simulate(&node, 1, &helper, 0.2f, damping);
		// Two steps run; the distance covered in the last one is the remaining velocity, 1 or 0.
		EXPECT_EQ(node.m_vecPos.x - node.m_vecPrevPos.x, damping) << damping;
	}
	// Acceleration a over a step of t moves by a t^2 / 2.
	CSimplePhysics physics;
	physics.Init(0.1f);
	CHelper helper;
	helper.m_vecAcceleration = Vector(0, 0, -100);
	SimplePhysicsNode node = SimpleMovingNode();
	physics.Simulate(&node, 1, &helper, 0.1f, 0.0f);
	// 100 * 0.1 * 0.1 / 2 = 0.5; damping 0 does not suppress the acceleration.
	EXPECT_NEAR(node.m_vecPos.z, -0.5f, 1e-5f);
}

TEST(SimplePhysics, FrameTimesThatAreNotNumbersOrTooLargeMakeNoStep)
{
	CSimplePhysics physics;
	physics.Init(0.02f);
	CHelper helper;
	SimplePhysicsNode node = SimpleMovingNode();
	for (float frame : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f,
			 -1e30f})
	{
		physics.Simulate(&node, 1, &helper, frame, 1.0f);
		EXPECT_EQ(helper.m_nSteps, 0) << frame;
		EXPECT_EQ(physics.SimulatedStepTime(), 0.0f) << frame;
	}
	// Exactly two steps show that the rejected frames left nothing behind in the clock.
	physics.Simulate(&node, 1, &helper, 0.04f, 1.0f);  // the clock still runs
	EXPECT_EQ(helper.m_nSteps, 2);
}
} // namespace
