// Jumping and climbing along a route with a model that has the jump, glide,
// landing and climb sequences, on a floor (top at z 0) with a ledge at
// x 10..200 (y -50..50) whose top is at z 60. The engine's step movement is
// stood in for by applying the NPC's velocity (and, in a jump, gravity)
// between thinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spewcapture.h"
#include "tests/server/ai_nav/navigatortest.h"

namespace
{
class JumpClimbTest : public NavigatorWorldTest
{
protected:
	JumpClimbTest() : NavigatorWorldTest("box -2048 -2048 -64 2048 2048 0\nbox 10 -50 0 200 50 60\n") {}

	void SetUp() override
	{
		NavigatorWorldTest::SetUp();
		ASSERT_NE(m_Models.Add("models/agile.mdl", testmodels::AgileModel()), 0);
		m_pNpc->AssignModel("models/agile.mdl");
		m_pNpc->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_MOVE_JUMP | bits_CAP_MOVE_CLIMB;
		Var("ai_debug_nav")->SetIntValue(1);
		m_pNpc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
		// The floor the NPC stands on (the world stands in no entity here).
		m_pFloor = Make("info_target", "floor");
		m_pNpc->AssignGroundEntity(m_pFloor);
	}
	void TearDown() override
	{
		Var("ai_debug_nav")->Revert();
		NavigatorWorldTest::TearDown();
	}

	struct Point
	{
		Vector at;
		Navigation_t type;
		float yaw;
	};
	void StoreRoute(const std::vector<Point> &points)
	{
		AI_Waypoint_t *route = nullptr;
		for (size_t i = points.size(); i-- > 0;)
		{
			AI_Waypoint_t *w = AI_Waypoint_t::New(points[i].at, points[i].yaw, points[i].type,
				i + 1 == points.size() ? WPFLAG_GOAL : 0, -1);
			if (route)
				LinkWaypointAfter(w, route);
			route = w;
		}
		CAI_Path *path = m_pNav->GetPath();
		path->Clear();
		path->StoreGoalType(GOALTYPE_LOCATION);
		path->StoreMoveActivity(ACT_RUN);
		path->m_goalTolerance = 10.0f;
		path->StoreWaypoints(route, true);
		m_pNav->m_flNextSimplifyTime = Now() + 100.0f;  // the route as it stands
	}
	// One think of 0.1 s: the navigator moves, then the NPC's velocity (and
	// in the air gravity) carries it; it lands on the floor.
	void Think()
	{
		SetTime(Now() + 0.1f);
		m_pNav->Move(0.1f);
		Vector velocity = m_pNpc->GetLocalVelocity();
		if (velocity == Vector(0, 0, 0))
			return;
		Vector origin = m_pNpc->GetLocalOrigin() + velocity * 0.1f;
		if (m_pNpc->m_flGravity > 0.0f && !(m_pNpc->m_fFlags & FL_ONGROUND))
		{
			const float gravity = Var("sv_gravity")->GetFloat() * m_pNpc->m_flGravity;
			origin.z -= 0.5f * gravity * 0.01f;
			velocity.z -= gravity * 0.1f;
			if (origin.z <= 0.0f)
			{
				origin.z = 0.0f;
				velocity = Vector(0, 0, 0);
				m_pNpc->AssignGroundEntity(m_pFloor);
			}
			m_pNpc->AssignLocalVelocity(velocity);
		}
		m_pNpc->AssignLocalOrigin(origin);
	}

	CBaseEntity *m_pFloor = nullptr;
};

TEST_F(JumpClimbTest, AJumpLaunchesGlidesLandsAndGoesOnAlongTheRoute)
{
	m_pNpc->SetAbsoluteOrigin(Vector(-300, 200, 0));
	StoreRoute({{Vector(-150, 200, 0), NAVTYPE_JUMP, 0.0f}, {Vector(-50, 200, 0), NAVTYPE_GROUND, 0.0f}});
	CSpewCapture spew;
	Developer(1);

	Think();
	EXPECT_TRUE(spew.Contains("[Nav] Jump start ("));
	EXPECT_EQ(m_pNav->GetNavType(), NAVTYPE_JUMP);
	EXPECT_EQ(m_pNpc->GetActivity(), ACT_JUMP);
	EXPECT_GT(m_pNpc->GetLocalVelocity().x, 0.0f);
	EXPECT_GT(m_pNpc->GetLocalVelocity().z, 0.0f) << "launched upward";
	EXPECT_FALSE(m_pNpc->m_fFlags & FL_ONGROUND);

	// In the air the jump animation gives way to the glide once it is done.
	int thinks = 0;
	while (!(m_pNpc->m_fFlags & FL_ONGROUND) && ++thinks < 40)
	{
		Think();
		if (m_pNpc->GetActivity() == ACT_JUMP && thinks == 2)
			m_pNpc->m_bSequenceFinished = true;
	}
	ASSERT_LT(thinks, 40);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().x, -150.0f, 15.0f) << "came down near the jump's end";
	EXPECT_EQ(m_pNpc->GetActivity(), ACT_GLIDE);

	// The landing plays before the route goes on; then it walks to the goal.
	Think();
	EXPECT_TRUE(spew.Contains("[Nav] Jump stop ("));
	EXPECT_EQ(m_pNpc->GetActivity(), ACT_LAND);
	EXPECT_EQ(m_pNav->GetNavType(), NAVTYPE_JUMP) << "still landing";
	m_pNpc->m_bSequenceFinished = true;
	for (int i = 0; i < 40 && m_pNav->IsGoalActive(); ++i)
		Think();
	EXPECT_EQ(m_pNav->GetNavType(), NAVTYPE_GROUND);
	EXPECT_FALSE(m_pNav->IsGoalActive());
	EXPECT_EQ(m_pNpc->m_nArrivals, 1);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().x, -50.0f, 10.5f);
}

TEST_F(JumpClimbTest, AClimbGoesUpTheFaceOntoTheLedgeAndWalksOn)
{
	m_pNpc->SetAbsoluteOrigin(Vector(-20, 0, 0));
	StoreRoute({{Vector(-20, 0, 62), NAVTYPE_CLIMB, 0.0f}, {Vector(20, 0, 62), NAVTYPE_CLIMB, 0.0f},
		{Vector(100, 0, 60), NAVTYPE_GROUND, 0.0f}});
	CSpewCapture spew;
	Developer(1);

	Think();
	EXPECT_TRUE(spew.Contains("[Nav] Climb start ("));
	EXPECT_EQ(m_pNav->GetNavType(), NAVTYPE_CLIMB);
	EXPECT_EQ(m_pNpc->GetActivity(), ACT_CLIMB_UP);
	EXPECT_EQ(m_pNpc->m_flGravity, 0.0f);
	EXPECT_GT(m_pNpc->GetLocalVelocity().z, 0.0f);

	int thinks = 0;
	while (m_pNav->GetNavType() == NAVTYPE_CLIMB && ++thinks < 40)
		Think();
	ASSERT_LT(thinks, 40);
	EXPECT_TRUE(spew.Contains("[Nav] Climb stop ("));
	EXPECT_EQ(m_pNpc->m_flGravity, 1.0f);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().z, 62.0f, 2.5f);
	EXPECT_GT(m_pNpc->GetLocalOrigin().x, 10.0f) << "onto the ledge";

	for (int i = 0; i < 40 && m_pNav->IsGoalActive(); ++i)
		Think();
	EXPECT_FALSE(m_pNav->IsGoalActive());
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().x, 100.0f, 10.5f);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().z, 60.0f, 2.5f);
}
} // namespace
