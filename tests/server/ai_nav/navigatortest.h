// The fixture of the tests that walk an NPC with its real navigator: an NPC
// with the test model's walk and run on the given world, its navigator and
// pathfinder on a small graph the test fills, and helpers for the route and
// for thinking until arrival.
#pragma once

#include <vector>

#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "levelregistries.h"
#include "testmodels.h"
#include "tests/server/ai_nav/navworldtest.h"
#include "tier1/convar.h"

// An NPC that counts its arrivals and whose stopping distance follows its
// motor's speed with a fixed deceleration.
class CNavNpc : public CAI_BaseNPC
{
public:
	void OnArrivedAtGoal() override { ++m_nArrivals; }
	float CurrentGroundAccel() override { return m_flAccel; }
	int m_nArrivals = 0;
	float m_flAccel = 100.0f;
};

class NavigatorWorldTest : public NavWorldTest
{
protected:
	explicit NavigatorWorldTest(const char *mapBody) : NavWorldTest(mapBody) {}

	void SetUp() override
	{
		NavWorldTest::SetUp();
		m_Registries.Precache();
		ASSERT_NE(m_Models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
		m_pNpc = MakeNpc<CNavNpc>(Vector(0, 0, 0), 0.0f, "walker");
		m_pNpc->AssignModel("models/anim.mdl");
		m_pNpc->m_afCapability = bits_CAP_MOVE_GROUND;
		m_pNpc->m_fFlags |= FL_ONGROUND;
		m_pNav = m_pNpc->GetNavigator();
		m_pNav->Init(&m_Network);
		m_pNpc->GetPathfinder()->Init(&m_Network);
	}
	void TearDown() override
	{
		Var("ai_use_clipped_paths")->Revert();
		Var("ai_no_steer")->Revert();
		NavWorldTest::TearDown();
	}
	static ConVar *Var(const char *name) { return dynamic_cast<ConVar *>(ConVar_FindCommandBase(name)); }
	static void Developer(int level) { Var("developer")->SetIntValue(level); }

	int Node(float x, float y)
	{
		CAI_GraphNode *node = m_Network.AddNode(Vector(x, y, 0), 0.0f);
		node->SetZone(AI_NODE_FIRST_ZONE);
		return node->GetId();
	}
	CAI_GraphLink *Link(int a, int b)
	{
		CAI_GraphLink *link = m_Network.CreateLink(a, b);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			link->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_GROUND;
		return link;
	}
	// The route's waypoint positions, x and y.
	std::vector<Vector> Route() const
	{
		std::vector<Vector> points;
		for (AI_Waypoint_t *w = m_pNav->GetPath()->GetCurWaypoint(); w; w = w->GetNext())
			points.push_back(w->vecLocation);
		return points;
	}
	// Thinks of 0.1 s until navigation completes or the limit runs out; the
	// number of thinks.
	int WalkUntilDone(int limit)
	{
		for (int i = 1; i <= limit; ++i)
		{
			SetTime(Now() + 0.1f);
			m_pNav->Move(0.1f);
			if (!m_pNav->IsGoalActive())
				return i;
		}
		return limit + 1;
	}

	testlevel::CWorld m_Registries;
	CTestModels m_Models{m_Engine};
	CAI_Network m_Network;
	CNavNpc *m_pNpc = nullptr;
	CAI_Navigator *m_pNav = nullptr;
};

// The fixture of the route-task tests: the navigator test's NPC running the
// idle schedule, and its tasks started and run one at a time.
class RouteTaskWorldTest : public NavigatorWorldTest
{
protected:
	explicit RouteTaskWorldTest(const char *mapBody) : NavigatorWorldTest(mapBody) {}

	void SetUp() override
	{
		NavigatorWorldTest::SetUp();
		ASSERT_TRUE(m_pNpc->SetScheduleById(SCHED_IDLE_STAND));
	}
	// Starts the task as a new one; its status afterwards.
	int Start(int task, float data = 0.0f)
	{
		m_pNpc->m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
		m_pNpc->m_ScheduleState.taskFailureCode = NO_TASK_FAILURE;
		m_pNpc->ClearConditionBit(COND_TASK_FAILED);
		const AI_TaskEntry entry = {task, data};
		m_pNpc->StartTask(&entry);
		return m_pNpc->m_ScheduleState.fTaskStatus;
	}
	// Runs the task; its status afterwards.
	int Run(int task, float data = 0.0f)
	{
		const AI_TaskEntry entry = {task, data};
		m_pNpc->RunTask(&entry);
		return m_pNpc->m_ScheduleState.fTaskStatus;
	}
	AI_TaskFailureCode_t Failure() const
	{
		return m_pNpc->HasConditionBit(COND_TASK_FAILED) ? m_pNpc->m_ScheduleState.taskFailureCode
													 : static_cast<AI_TaskFailureCode_t>(NO_TASK_FAILURE);
	}
};
