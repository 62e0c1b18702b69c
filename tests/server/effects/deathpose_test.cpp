// The death pose: the side the killing hit came from picks the activity, the
// hit group the frame; no model, no pose.
#include <gtest/gtest.h>

#include "server/animation/baseanimating.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/effects/deathpose.h"
#include "testmodels.h"
#include "../mapents/triggers/triggertest.h"

namespace
{
class DeathPoseTest : public TriggerTest
{
};
} // namespace

TEST_F(DeathPoseTest, SideOfTheHitPicksTheActivityAndTheHitGroupTheFrame)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/pose.mdl", testmodels::OneBoneModel("pose")), 0);
	CBaseAnimating *body = Make<CBaseAnimating>("prop_dynamic");
	body->AssignModel("models/pose.mdl");
	// Facing +x: forward (1, 0, 0), right (0, -1, 0).
	struct Case
	{
		Vector force;
		int hitGroup;
		int activity, frame;
	};
	const Case cases[] = {
		{Vector(-100, 0, 0), 1, ACT_DIE_FRONTSIDE, 1},   // pushed back: shot from the front
		{Vector(100, 0, 0), 2, ACT_DIE_BACKSIDE, 2},
		{Vector(0, 100, 0), 4, ACT_DIE_RIGHTSIDE, 3},
		{Vector(0, -100, 0), 7, ACT_DIE_LEFTSIDE, 6},
		{Vector(-100, -100, 0), 0, ACT_DIE_FRONTSIDE, 1},  // equal parts: front or back
	};
	for (const Case &c : cases)
	{
		CTakeDamageInfo info(nullptr, nullptr, 10.0f, 0);
		info.SetDamageForce(c.force);
		int activity = 0;
		int frame = 0;
		SelectDeathPose(body, info, c.hitGroup, activity, frame);
		EXPECT_EQ(activity, c.activity) << c.force.x << " " << c.force.y;
		EXPECT_EQ(frame, c.frame);
	}
	CBaseAnimating *noModel = Make<CBaseAnimating>("prop_dynamic");
	int activity = 0;
	int frame = 9;
	SelectDeathPose(noModel, CTakeDamageInfo(nullptr, nullptr, 1.0f, 0), 1, activity, frame);
	EXPECT_EQ(activity, -1);
	EXPECT_EQ(frame, 0);
}
