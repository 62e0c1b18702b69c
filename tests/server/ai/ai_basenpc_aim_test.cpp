// The NPC's head turning toward a point (smoothed per started tenth of a
// second, only with the head-turning capability) and the weapon's aim pose
// stepping toward a direction, with and without an enemy.
#include <gtest/gtest.h>

#include <cmath>

#include "actortest.h"
#include "server/ai/ai_basenpc.h"
#include "tier1/matrix3x4.h"

namespace
{
class NpcAimTest : public ActorTest
{
};

TEST_F(NpcAimTest, TheHeadTurnsAFifthOfTheWayPerStartedTenthOfASecond)
{
	struct Case
	{
		int capabilities;
		Vector target;
		float interval;
		float yaw;
		float pitch;
	};
	// The eyes are 64 units above the origin, the NPC faces +x.
	const float up = -0.2f * std::atan(100.0f / std::sqrt(20000.0f)) * 180.0f / 3.14159265f;
	const Case cases[] = {
		{bits_CAP_TURN_HEAD, Vector(100, 100, 64), 0.1f, 9.0f, 0.0f},
		// 0.25 s: three steps of 0.8 x the head plus a fifth of 45 degrees.
		{bits_CAP_TURN_HEAD, Vector(100, 100, 64), 0.25f, 21.96f, 0.0f},
		{bits_CAP_TURN_HEAD, Vector(100, 100, 64), 0.0f, 0.0f, 0.0f},
		{bits_CAP_TURN_HEAD, Vector(100, -100, 64), 0.1f, -9.0f, 0.0f},
		{bits_CAP_TURN_HEAD, Vector(100, 0, 164), 0.1f, 0.0f, up},
		{0, Vector(100, 100, 164), 0.25f, 0.0f, 0.0f},
	};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		npc->m_afCapability = c.capabilities;
		npc->TurnHeadToward(c.target, c.interval);
		EXPECT_NEAR(npc->m_flHeadYaw, c.yaw, 1e-3f) << c.target.y << " " << c.interval;
		EXPECT_NEAR(npc->m_flHeadPitch, c.pitch, 1e-3f) << c.target.z << " " << c.interval;
	}
}

TEST_F(NpcAimTest, TheAimPoseStepsTowardTheDirectionByMoreWithAnEnemy)
{
	Vector direction;
	AnglesToForward(QAngle(-10.0f, 30.0f, 0.0f), direction);
	struct Case
	{
		bool enemy;
		float pitch;
		float yaw;
		float interactionYaw;
	};
	// Without an enemy six tenths of the way (the yaw stays in the 20 degree
	// cone, the interaction yaw is the direction's); with one, eight tenths
	// of the pitch and the whole yaw (outside the cone: the NPC's own yaw).
	const Case cases[] = {{false, -6.0f, 18.0f, 30.0f}, {true, -8.0f, 30.0f, 0.0f}};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		npc->AssignModel("models/actor.mdl");
		if (c.enemy)
			npc->m_hEnemy = MakeNpc(Vector(200, 100, 0), 180.0f);
		npc->SetAimPoseToward(direction);
		EXPECT_NEAR(npc->PoseParameterByName("aim_pitch"), c.pitch, 0.05f) << c.enemy;
		EXPECT_NEAR(npc->PoseParameterByName("aim_yaw"), c.yaw, 0.05f) << c.enemy;
		EXPECT_NEAR(npc->m_flInteractionYaw, c.interactionYaw, 0.05f) << c.enemy;
	}
}

// Without an enemy the aim relaxes toward the rest pose: 3 degrees of
// pitch and 2 of yaw a step.
TEST_F(NpcAimTest, WithoutAnEnemyTheAimRelaxesAFewDegreesAStep)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	npc->AssignModel("models/actor.mdl");
	npc->AssignPoseParameterByName("aim_pitch", 10.0f);
	npc->AssignPoseParameterByName("aim_yaw", -5.0f);
	npc->UpdateAim();
	EXPECT_NEAR(npc->PoseParameterByName("aim_pitch"), 7.0f, 0.05f);
	EXPECT_NEAR(npc->PoseParameterByName("aim_yaw"), -3.0f, 0.05f);
}
} // namespace
