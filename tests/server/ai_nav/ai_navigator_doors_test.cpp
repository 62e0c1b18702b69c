// Doors on an NPC's way: a closed prop door sends the NPC to where it opens
// it (the door rides on that waypoint), passing the waypoint uses the door
// and the NPC waits while it opens; a closed brush door is walked up to.
#include <gtest/gtest.h>

#include "server/mapents/doors.h"
#include "server/physics/propdoor.h"
#include "tests/server/ai_nav/navigatortest.h"

namespace
{
// A prop door that records its moves and asks NPCs to stand at a fixed
// spot; opening takes 1.5 s.
class CTestPropDoor : public CBasePropDoor
{
public:
	void FillNpcOpenRequest(CBaseEntity *, PropDoorOpenRequest &request) override
	{
		request.position = m_vOpenSpot;
		request.facing = Vector(1, 0, 0);
	}
	float OpeningDuration() override { return 1.5f; }
	void StartOpeningMove(CBaseEntity *) override { ++m_nOpenings; }
	void StartClosingMove() override {}
	void HaltMove() override {}
	void ContinueMove() override {}
	void PlaceAtSpawnPosition() override {}

	Vector m_vOpenSpot{60, 20, 0};
	int m_nOpenings = 0;
};

class NavigatorDoorTest : public NavigatorWorldTest
{
protected:
	NavigatorDoorTest() : NavigatorWorldTest("box -2048 -2048 -64 2048 2048 0\n") {}

	void SetUp() override
	{
		NavigatorWorldTest::SetUp();
		m_pDoor = Make<CTestPropDoor>("prop_door_rotating", "door");
		m_pDoor->OrSpawnFlags(SF_PROPDOOR_SILENT);
		m_pNpc->m_afCapability |= bits_CAP_OPEN_DOORS;
		ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(300, 0, 0), ACT_RUN)));
	}

	// The goal of a step toward the door that blocks it 40 units ahead.
	AI_MoveGoal_t BlockedByDoor()
	{
		AI_MoveGoal_t goal;
		goal.maxDist = 300.0f;
		goal.flags = AILMG_TARGET_IS_GOAL;
		goal.directTrace.fStatus = MOVE_BLOCKED_BY_ENTITY;
		goal.directTrace.pObstruction = m_pDoor;
		return goal;
	}

	CTestPropDoor *m_pDoor = nullptr;
};

TEST_F(NavigatorDoorTest, AClosedPropDoorSendsTheNpcToOpenItAndWaitWhileItOpens)
{
	AI_MoveGoal_t goal = BlockedByDoor();
	int result = MOVE_OK;
	ASSERT_TRUE(m_pNav->OnBeforeMoveCalc(goal, 40.0f, &result));
	EXPECT_EQ(result, MOVE_CHANGED_ROUTE);
	EXPECT_EQ(goal.maxDist, 40.0f);
	EXPECT_EQ(m_pNpc->OpeningDoor(), m_pDoor);
	AI_Waypoint_t *spot = m_pNav->GetPath()->GetCurWaypoint();
	ASSERT_NE(spot, nullptr);
	EXPECT_EQ(spot->vecLocation, m_pDoor->m_vOpenSpot);
	EXPECT_EQ(spot->Flags() & (WPFLAG_DOOR | WPFLAG_KEEP), WPFLAG_DOOR | WPFLAG_KEEP);
	EXPECT_EQ(spot->m_hData.Get(), m_pDoor);
	EXPECT_EQ(LastWaypoint(spot)->vecLocation, Vector(300, 0, 0)) << "the route goes on to the goal";

	// Passing the waypoint uses the door and holds the NPC for its opening.
	const float start = Now();
	ASSERT_TRUE(m_pNav->AdvancePath());
	EXPECT_EQ(m_pDoor->m_nOpenings, 1);
	EXPECT_EQ(m_pDoor->DoorState(), DOOR_STATE_OPENING);
	EXPECT_EQ(m_pDoor->m_hActivator.Get(), m_pNpc);
	EXPECT_FLOAT_EQ(m_pNpc->m_flMoveWaitFinished, start + 1.5f);
	const Vector before = m_pNpc->GetLocalOrigin();
	SetTime(start + 0.1f);
	m_pNav->Move(0.1f);
	EXPECT_EQ(m_pNpc->GetLocalOrigin(), before) << "waiting for the door";

	// Being opened by this NPC: it moves up to the door.
	goal = BlockedByDoor();
	ASSERT_TRUE(m_pNav->OnBeforeMoveCalc(goal, 25.0f, &result));
	EXPECT_EQ(result, MOVE_OK);
	EXPECT_EQ(goal.maxDist, 25.0f);

	// Fully open: the door tells the NPC that opened it, which forgets it.
	m_pDoor->DoorOpenMoveDone();
	EXPECT_EQ(m_pDoor->DoorState(), DOOR_STATE_OPEN);
	EXPECT_EQ(m_pNpc->OpeningDoor(), nullptr);
}

TEST_F(NavigatorDoorTest, LockedFarOrUnopenableDoorsAreLeftToTheNavigator)
{
	const struct
	{
		const char *what;
		bool locked;
		int capability;
		int state;
		float distance;
	} cases[] = {
		{"locked", true, bits_CAP_OPEN_DOORS, DOOR_STATE_CLOSED, 40.0f},
		{"no door capability", false, 0, DOOR_STATE_CLOSED, 40.0f},
		{"already open", false, bits_CAP_OPEN_DOORS, DOOR_STATE_OPEN, 40.0f},
		{"beyond the step", false, bits_CAP_OPEN_DOORS, DOOR_STATE_CLOSED, 301.0f},
	};
	for (const auto &c : cases)
	{
		m_pDoor->m_bLocked = c.locked;
		m_pDoor->m_eDoorState = c.state;
		m_pNpc->m_afCapability = bits_CAP_MOVE_GROUND | c.capability;
		AI_MoveGoal_t goal = BlockedByDoor();
		int result = MOVE_OK;
		EXPECT_FALSE(m_pNav->OnBeforeMoveCalc(goal, c.distance, &result)) << c.what;
		EXPECT_EQ(m_pNpc->OpeningDoor(), nullptr) << c.what;
	}
}

TEST_F(NavigatorDoorTest, AClosedBrushDoorIsWalkedUpToAndAnOpenOneIsNotHandled)
{
	CBaseDoor *door = Make<CBaseDoor>("func_door", "brushdoor");
	const struct
	{
		int state;
		float distance;
		bool handled;
		int result;
		float maxDist;
	} cases[] = {
		{TS_AT_BOTTOM, 30.0f, true, MOVE_OK, 30.0f},
		{TS_GOING_DOWN, 30.0f, true, MOVE_OK, 30.0f},
		{TS_AT_BOTTOM, 0.05f, true, MOVE_BLOCKED_BY_ENTITY, 300.0f},
		{TS_AT_TOP, 30.0f, false, MOVE_CHANGED_ROUTE, 300.0f},
		{TS_GOING_UP, 30.0f, false, MOVE_CHANGED_ROUTE, 300.0f},
	};
	for (const auto &c : cases)
	{
		door->m_toggle_state = c.state;
		AI_MoveGoal_t goal;
		goal.maxDist = 300.0f;
		goal.directTrace.fStatus = MOVE_BLOCKED_BY_ENTITY;
		goal.directTrace.pObstruction = door;
		int result = MOVE_CHANGED_ROUTE;
		EXPECT_EQ(m_pNpc->MovementSink()->OnObstructionBeforeSteer(goal, c.distance, &result), c.handled)
			<< c.state << " at " << c.distance;
		EXPECT_EQ(result, c.result) << c.state << " at " << c.distance;
		EXPECT_EQ(goal.maxDist, c.maxDist) << c.state << " at " << c.distance;
	}
}
} // namespace
