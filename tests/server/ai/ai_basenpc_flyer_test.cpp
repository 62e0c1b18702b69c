#include <gtest/gtest.h>

#include "npctest.h"
#include "server/ai/ai_basenpc_flyer.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"

namespace
{
// The flying bases complete with the least move step.
class CTestFlyingBot : public CAI_BaseFlyingBot
{
public:
	void MoveToTarget(float interval, const Vector &target) override {}
};
class CTestPhysicsFlyingBot : public CAI_BasePhysicsFlyingBot
{
public:
	void MoveToTarget(float interval, const Vector &target) override {}
};

class FlyingNpcTest : public NpcTest
{
};

TEST_F(FlyingNpcTest, ThePhysicsBotsLinearDemandIsHeldThenLifted)
{
	CTestPhysicsFlyingBot *bot = MakeNpc<CTestPhysicsFlyingBot>(Vector(0, 0, 0), 0.0f);
	const struct
	{
		Vector demand;
		Vector applied;
	} cases[] = {
		{Vector(0, 0, 5000), Vector(0, 0, 3800)},
		{Vector(0, 0, -100), Vector(0, 0, 700)},
		{Vector(-4000, 2999, 0), Vector(-3000, 2999, 800)},
	};
	for (const auto &c : cases)
	{
		Vector linear = c.demand;
		Vector angular(1, 2, 3);
		bot->ClampMotorForces(linear, angular);
		EXPECT_EQ(linear, c.applied);
		EXPECT_EQ(angular, Vector(1, 2, 3)) << "the turn is not held";
	}
}

TEST_F(FlyingNpcTest, BothBotsAimGoalsAtAnEntityAtItsEyes)
{
	// The offset is added to a position at the entity (its origin, or where
	// it was last seen): the eyes are 64 up from there, wherever it stands,
	// and whether or not the bot flies yet.
	CBaseEntity *target = MakeNpc(Vector(300, -40, 10), 0.0f);
	CAI_BaseNPC *bots[] = {MakeNpc<CTestFlyingBot>(Vector(0, 0, 0), 0.0f),
		MakeNpc<CTestPhysicsFlyingBot>(Vector(0, 0, 0), 0.0f)};
	for (CAI_BaseNPC *bot : bots)
	{
		EXPECT_EQ(bot->ComputeFlyingOffset(target), Vector(0, 0, 64)) << bot->GetDeclaredClassName();
		EXPECT_EQ(bot->ComputeFlyingOffset(nullptr), Vector(0, 0, 0)) << bot->GetDeclaredClassName();
	}
}

TEST_F(FlyingNpcTest, AScriptedRunWithoutATargetFailsAndIsNotCompleted)
{
	CTestFlyingBot *bot = MakeNpc<CTestFlyingBot>(Vector(0, 0, 0), 0.0f);
	ASSERT_TRUE(bot->SetScheduleById(SCHED_IDLE_STAND));
	const AI_TaskEntry run = {TASK_SCRIPT_RUN_TO_TARGET, 0.0f};
	bot->StartTask(&run);
	EXPECT_TRUE(bot->HasConditionBit(COND_TASK_FAILED));
	EXPECT_EQ(bot->m_ScheduleState.taskFailureCode, FAIL_NO_TARGET);
	EXPECT_NE(bot->m_ScheduleState.fTaskStatus, TASKSTATUS_COMPLETE) << "a failed task is not completed";

	// The body follows the head's yaw.
	bot->m_fHeadYaw = 33.0f;
	EXPECT_EQ(bot->GetBodyAngles(), QAngle(0, 33, 0));
}
} // namespace
