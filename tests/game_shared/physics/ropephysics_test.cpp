#include <gtest/gtest.h>

#include "game_shared/physics/ropephysics.h"
#include "game_shared/physics/simplephysics.h"

namespace
{
// No forces; counts the steps (one constraint call per step).
class CCountingHelper : public CSimplePhysics::IHelper
{
public:
	void ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration) override
	{
		acceleration.Init();
	}
	void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override { ++steps; }

	int steps = 0;
};

SimplePhysicsNode MovingNode(float x, float velocityPerStep)
{
	SimplePhysicsNode node;
	node.m_vecPos.Init(x, 0, 0);
	node.m_vecPrevPos.Init(x - velocityPerStep, 0, 0);
	node.m_vecSmoothPos.Init();
	return node;
}
}  // namespace

TEST(SimplePhysics, WholeStepsAndSmoothing)
{
	CSimplePhysics simulator;
	simulator.Init(0.02f);
	CCountingHelper helper;
	SimplePhysicsNode node = MovingNode(0, 1);

	// ceil(0.05 / 0.02) = 3 steps; the time reaches half of the last one.
	simulator.Simulate(&node, 1, &helper, 0.05f, 1.0f);
	EXPECT_EQ(helper.steps, 3);
	EXPECT_FLOAT_EQ(node.m_vecPos.x, 3.0f);
	EXPECT_FLOAT_EQ(node.m_vecSmoothPos.x, 2.5f);

	// 0.055 s still lies within step 3: no step, smoothing at 0.75.
	simulator.Simulate(&node, 1, &helper, 0.005f, 1.0f);
	EXPECT_EQ(helper.steps, 3);
	EXPECT_FLOAT_EQ(node.m_vecPos.x, 3.0f);
	EXPECT_NEAR(node.m_vecSmoothPos.x, 2.75f, 1e-4f);

	// A zero frame time makes no step.
	simulator.Simulate(&node, 1, &helper, 0.0f, 1.0f);
	EXPECT_EQ(helper.steps, 3);
	EXPECT_FLOAT_EQ(node.m_vecPos.x, 3.0f);

	// Damping 0 stops the node at once.
	CSimplePhysics stopping;
	stopping.Init(0.02f);
	SimplePhysicsNode stopped = MovingNode(5, 1);
	stopping.Simulate(&stopped, 1, &helper, 0.1f, 0.0f);
	EXPECT_FLOAT_EQ(stopped.m_vecPos.x, 5.0f);
}

TEST(RopePhysics, SpringsOnlyPull)
{
	CRopePhysics<10> rope;
	rope.ResizeChain(2);
	rope.AssignSpringLength(4.0f);
	SimplePhysicsNode *nodes = rope.GetNodes();

	// 10 apart with length 4: each end moves 3 towards the other.
	nodes[0].m_vecPos.Init(0, 0, 0);
	nodes[1].m_vecPos.Init(10, 0, 0);
	rope.SatisfyConstraints(nodes, 2);
	EXPECT_FLOAT_EQ(nodes[0].m_vecPos.x, 3.0f);
	EXPECT_FLOAT_EQ(nodes[1].m_vecPos.x, 7.0f);

	// Closer than the length: left alone.
	nodes[0].m_vecPos.Init(0, 0, 0);
	nodes[1].m_vecPos.Init(0, 3, 0);
	rope.SatisfyConstraints(nodes, 2);
	EXPECT_EQ(nodes[0].m_vecPos, Vector(0, 0, 0));
	EXPECT_EQ(nodes[1].m_vecPos, Vector(0, 3, 0));

	// A length of 0 or less pulls the nodes together.
	rope.AssignSpringLength(-2.0f);
	nodes[1].m_vecPos.Init(6, 0, 0);
	rope.SatisfyConstraints(nodes, 2);
	EXPECT_EQ(nodes[0].m_vecPos, Vector(3, 0, 0));
	EXPECT_EQ(nodes[1].m_vecPos, Vector(3, 0, 0));

	// The chain never uses more nodes than it has room for.
	rope.ResizeChain(50);
	EXPECT_EQ(rope.NodeCount(), 10);
}

TEST(RopePhysics, SegmentLimitsDecideOnlyAtSpringLengthZero)
{
	CRopePhysics<10> rope;
	rope.ResizeChain(2);
	rope.AssignSpringLength(0.0f);
	rope.AssignSegmentLimit(0, 5.0f);
	EXPECT_EQ(rope.SpringLength(), 0.0f);
	SimplePhysicsNode *nodes = rope.GetNodes();

	// Within the limit: left alone.
	nodes[0].m_vecPos.Init(0, 0, 0);
	nodes[1].m_vecPos.Init(5, 0, 0);
	rope.SatisfyConstraints(nodes, 2);
	EXPECT_EQ(nodes[1].m_vecPos, Vector(5, 0, 0));

	// Beyond it: pulled to the spring length 0, so the nodes meet.
	nodes[1].m_vecPos.Init(8, 0, 0);
	rope.SatisfyConstraints(nodes, 2);
	EXPECT_EQ(nodes[0].m_vecPos, Vector(4, 0, 0));
	EXPECT_EQ(nodes[1].m_vecPos, Vector(4, 0, 0));
}

TEST(RopePhysics, WithoutDelegateOnlyTheDampedVelocityMoves)
{
	CRopePhysics<10> rope;
	rope.ResizeChain(2);
	rope.AssignSpringLength(100.0f);
	SimplePhysicsNode *nodes = rope.GetNodes();
	nodes[0].m_vecPos.Init(0, 0, 1);
	nodes[0].m_vecPrevPos.Init(0, 0, 0);
	nodes[1].m_vecPos.Init(10, 0, 0);
	nodes[1].m_vecPrevPos.Init(10, 0, 0);
	rope.ResetClock();
	rope.Advance(0.02f);  // one step
	EXPECT_FLOAT_EQ(nodes[0].m_vecPos.z, 1.98f);
	EXPECT_EQ(nodes[1].m_vecPos, Vector(10, 0, 0));
}

TEST(RopePhysics, FindHangSlack)
{
	struct Case
	{
		Vector start, end;
		float hang;
		float expectedLength, expectedSlack;
	} cases[] = {
		// Sag never below 0: one unit shorter each of the 151 steps.
		{Vector(0, 0, 0), Vector(100, 0, 0), 0.0f, 100.0f, -51.0f},
		// A sag no rope reaches: one unit longer each step.
		{Vector(0, 0, 0), Vector(100, 0, 0), 1.0e6f, 100.0f, 251.0f},
		{Vector(0, 0, 50), Vector(0, 120, 50), 0.0f, 120.0f, -51.0f},
	};
	for (const Case &c : cases)
	{
		float length = 0, slack = 0;
		FindHangSlack(c.start, c.end, 10, c.hang, length, slack);
		EXPECT_FLOAT_EQ(length, c.expectedLength);
		EXPECT_FLOAT_EQ(slack, c.expectedSlack) << "hang " << c.hang;
	}

	// The sag is measured from the lower end, over every node (the upper end
	// too): ends at heights 0 and 50 sag 50 at once, so a hang of 20 only
	// shortens, while one of 60 settles between the extremes.
	float length = 0, slack = 0;
	FindHangSlack(Vector(0, 0, 0), Vector(200, 0, 50), 10, 20.0f, length, slack);
	EXPECT_FLOAT_EQ(slack, -51.0f);
	FindHangSlack(Vector(0, 0, 0), Vector(200, 0, 50), 10, 60.0f, length, slack);
	EXPECT_GT(slack, -51.0f);
	EXPECT_LT(slack, 251.0f);
}
