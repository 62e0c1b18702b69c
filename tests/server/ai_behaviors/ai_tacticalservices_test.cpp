#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "tests/server/ai/npctest.h"
#include "allocationcounter.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/effects/soundent.h"
#include "server/player/basecombatweapon.h"
#include "tests/support/spewcapture.h"
#include "testworld.h"

namespace
{
// An NPC whose sight is blocked beyond a wall at x = wallX (a point past it
// is hidden from a threat before it), that writes down where it was asked to
// shoot from and shoots only from x = shootFromX onwards.
class CTacticsNpc : public CAI_BaseNPC
{
public:
	bool SightBlockedBetween(const Vector &from, const Vector &to) override
	{
		return (from.x < m_flWallX) != (to.x < m_flWallX);
	}
	bool TestShootFrom(const Vector &position, const Vector &target) override
	{
		m_ShotsTried.push_back(position);
		return position.x >= m_flShootFromX;
	}
	float TacticalSearchLimit() override { return m_flSearchLimit; }
	bool AcceptsMoveAwayPosition(const Vector &position) override { return m_bAcceptsMoveAway; }

	float m_flWallX = 1.0e6f;
	bool m_bAcceptsMoveAway = true;
	float m_flSearchLimit = -1.0f;
	float m_flShootFromX = FLT_MAX;
	std::vector<Vector> m_ShotsTried;
};

// The capability bit that spares node positions the ground check.
const int kSkipNavGroundCheck = 0x80;

class TacticalServicesTest : public NpcTest
{
protected:
	CTacticsNpc *Npc(const Vector &origin)
	{
		CTacticsNpc *npc = MakeNpc<CTacticsNpc>(origin, 0.0f);
		// Walking, without the ground check of nodes (the graph has no world
		// under it).
		npc->m_afCapability = bits_CAP_MOVE_GROUND | kSkipNavGroundCheck;
		npc->GetPathfinder()->Init(&m_Network);
		npc->GetNavigator()->Init(&m_Network);
		npc->GetTacticalServices()->Init(&m_Network);
		return npc;
	}
	// A row of nodes along x, each linked to the next.
	void Row(std::initializer_list<float> xs)
	{
		int previous = -1;
		for (float x : xs)
		{
			const int id = m_Network.AddNode(Vector(x, 0, 0), 0.0f)->GetId();
			if (previous != -1)
				Link(previous, id);
			previous = id;
		}
	}
	void Link(int a, int b)
	{
		CAI_GraphLink *link = m_Network.CreateLink(a, b);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			link->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_GROUND;
	}

	CAI_Network m_Network;
};

TEST_F(TacticalServicesTest, AMaximumOfZeroSearchesTo784AndTooLargeAMinimumBecomesHalfOfIt)
{
	// Nodes 0, 300, 400, 800 units from the NPC, away from a threat at
	// -1000 behind a wall at x = -10.
	Row({0.0f, 300.0f, 400.0f, 800.0f});
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	npc->m_flWallX = -10.0f;
	const Vector threat(-1000, 0, 0);
	EXPECT_EQ(npc->GetTacticalServices()->FindCoverNode(threat, threat, 600.0f, 0.0f), 2);
	// The start node is itself a candidate at key 0.
	EXPECT_EQ(npc->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 100.0f), 0);
}

TEST_F(TacticalServicesTest, AChosenCoverNodeIsLockedForASecond)
{
	// Both candidates hang off the start node (a locked node is not
	// expanded).
	Row({0.0f, 100.0f, 200.0f});
	Link(0, 2);
	CTacticsNpc *first = Npc(Vector(0, 0, 0));
	CTacticsNpc *second = Npc(Vector(0, 0, 0));
	first->m_flWallX = second->m_flWallX = -10.0f;
	const Vector threat(-1000, 0, 0);
	const int taken = first->GetTacticalServices()->FindCoverNode(threat, threat, 50.0f, 500.0f);
	ASSERT_EQ(taken, 1);
	EXPECT_EQ(second->GetTacticalServices()->FindCoverNode(threat, threat, 50.0f, 500.0f), 2);
	SetTime(Now() + 1.01f);
	EXPECT_EQ(second->GetTacticalServices()->FindCoverNode(threat, threat, 50.0f, 500.0f), 1);
	// No cover at all: -1.
	first->m_flWallX = 1.0e6f;
	EXPECT_EQ(first->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 500.0f), -1);
}

// An NPC whose cover test runs another NPC's cover search first (once),
// as a cover test that asks after a squad mate's cover would.
class CNestingNpc : public CTacticsNpc
{
public:
	bool IsCoverPositionValid(const Vector &position, CAI_Hint *hint) override
	{
		if (m_pInner)
		{
			CTacticsNpc *inner = m_pInner;
			m_pInner = nullptr;
			m_nInnerFound = inner->GetTacticalServices()->FindCoverNode(m_vecThreat, m_vecThreat, 50.0f, 500.0f);
		}
		return CTacticsNpc::IsCoverPositionValid(position, hint);
	}
	CTacticsNpc *m_pInner = nullptr;
	Vector m_vecThreat;
	int m_nInnerFound = -2;
};

TEST_F(TacticalServicesTest, ACoverSearchAllocatesNothingOnceTheNetworkWasSearchedAndOneInsideAnotherKeepsBothApart)
{
	// A row of nodes 100 apart, a threat at x = -1000.
	Row({0.0f, 100.0f, 200.0f, 300.0f, 400.0f});
	const Vector threat(-1000, 0, 0);
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	npc->m_flWallX = 250.0f;  // the nodes past x = 250 are hidden
	ASSERT_EQ(npc->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 500.0f), 3);
	SetTime(Now() + 1.01f);  // node 3 free again
	{
		CAllocationCounter allocations;
		EXPECT_EQ(npc->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 500.0f), 3);
		EXPECT_EQ(allocations.Count(), 0);
	}
	SetTime(Now() + 1.01f);

	// A search from inside another one's cover test (one that finds no
	// cover: it takes every node off its list) leaves the outer one's list
	// and nodes reached as they were.
	npc->m_flWallX = 1.0e6f;
	CNestingNpc *outer = MakeNpc<CNestingNpc>(Vector(0, 0, 0), 0.0f);
	outer->m_afCapability = bits_CAP_MOVE_GROUND | kSkipNavGroundCheck;
	outer->GetPathfinder()->Init(&m_Network);
	outer->GetNavigator()->Init(&m_Network);
	outer->GetTacticalServices()->Init(&m_Network);
	outer->m_flWallX = 250.0f;
	outer->m_pInner = npc;
	outer->m_vecThreat = threat;
	EXPECT_EQ(outer->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 500.0f), 3);
	EXPECT_EQ(outer->m_nInnerFound, -1);
}

TEST_F(TacticalServicesTest, TheLateralShootSearchStepsByTheSearchLimit)
{
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	const Vector threat(500, 0, 64);
	Vector found;
	// Facing +x, right is -y: the left point (origin - step) comes first.
	npc->m_flSearchLimit = 20.0f;
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralShootPosition(threat, &found));
	ASSERT_EQ(npc->m_ShotsTried.size(), 3u) << "the spot itself, then one point each side";
	EXPECT_NEAR(npc->m_ShotsTried[1].y, 20.0f, 1e-3f);
	EXPECT_NEAR(npc->m_ShotsTried[2].y, -20.0f, 1e-3f);

	npc->m_ShotsTried.clear();
	npc->m_flSearchLimit = -1.0f;
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralShootPosition(threat, &found));
	ASSERT_EQ(npc->m_ShotsTried.size(), 11u);
	EXPECT_NEAR(npc->m_ShotsTried[10].y, -240.0f, 1e-3f);

	npc->m_ShotsTried.clear();
	npc->GetTacticalServices()->AllowFindLateralLos(false);
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralShootPosition(threat, &found));
	EXPECT_TRUE(npc->m_ShotsTried.empty());
}

TEST_F(TacticalServicesTest, TheShootSearchSkipsTheStartNodeAndHonoursTheDirection)
{
	// Shooting is refused everywhere, so the search visits every node but
	// the start; a direction toward +x from a threat at -1000 refuses all.
	Row({0.0f, 100.0f, 200.0f});
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	const Vector threat(-1000, 0, 0);
	EXPECT_EQ(npc->GetTacticalServices()->FindShootNode(threat, threat, 0.0f, 5000.0f, 1.0f,
				  Vector(FLT_MAX, FLT_MAX, FLT_MAX)),
		-1);
	ASSERT_EQ(npc->m_ShotsTried.size(), 2u);
	EXPECT_EQ(npc->m_ShotsTried[0].x, 100.0f);
	npc->m_ShotsTried.clear();
	npc->GetTacticalServices()->FindShootNode(threat, threat, 0.0f, 5000.0f, 1.0f, Vector(1, 0, 0));
	EXPECT_TRUE(npc->m_ShotsTried.empty());
}

// ---------------------------------------------------------------------------
// The NPC's tasks that run these searches.

class TacticalTaskTest : public TacticalServicesTest
{
protected:
	void TearDown() override
	{
		const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
		for (int i = 0; i < hints.Count(); ++i)
			m_Context.Track(hints[i]);
		TacticalServicesTest::TearDown();
	}
	// An NPC in a schedule, so the navigator can end its current task.
	CTacticsNpc *TaskNpc(const Vector &origin)
	{
		CTacticsNpc *npc = Npc(origin);
		EXPECT_TRUE(npc->SetScheduleById(SCHED_IDLE_STAND));
		return npc;
	}
	CBaseEntity *Enemy(CAI_BaseNPC *npc, const Vector &origin, const Vector &lastSeen)
	{
		CBaseEntity *enemy = Make("info_target");
		enemy->SetAbsoluteOrigin(origin);
		npc->m_pEnemies->NoteSighting(enemy, lastSeen, Now(), true);
		npc->ChangeEnemy(enemy, true);
		return enemy;
	}
	static void Start(CAI_BaseNPC *npc, int task, float data)
	{
		const AI_TaskEntry entry = {task, data};
		npc->StartTask(&entry);
	}
	static void Run(CAI_BaseNPC *npc, int task, float data)
	{
		const AI_TaskEntry entry = {task, data};
		npc->RunTask(&entry);
	}
	static bool Failed(CAI_BaseNPC *npc, int code)
	{
		return npc->HasConditionBit(COND_TASK_FAILED) && npc->m_ScheduleState.taskFailureCode == code;
	}
};

TEST_F(TacticalTaskTest, TheLineOfFireTasksFindTheirSpotAtTheStartAndRouteThereAPassLater)
{
	// The enemy stands at x = 1000 and was last seen at x = -2000; the NPC
	// (no weapon: ranges 0..2000, cut to its too-far distance) shoots only
	// from shootFromX on. A sideways spot counts only strictly within range.
	const struct
	{
		int task;
		float shootFromX;
		float tooFar;
		float spotX;  // FLT_MAX: no spot, failure 10
	} cases[] = {
		{TASK_GET_PATH_TO_ENEMY_LOS, 200.0f, 1024.0f, 200.0f},
		{TASK_GET_PATH_TO_ENEMY_LOS, 0.0f, 1024.0f, 100.0f},    // the nearest node but its own
		{TASK_GET_PATH_TO_ENEMY_LOS, 0.0f, 900.0f, 200.0f},     // node 100 is 900 away: not within
		{TASK_GET_PATH_TO_ENEMY_LOS, 200.0f, 700.0f, FLT_MAX},  // node 300 is 700 away: not within
		{TASK_GET_PATH_TO_ENEMY_LKP_LOS, 200.0f, 2000.0f, FLT_MAX},  // from x = -2000 every node is too far
	};
	Row({0.0f, 100.0f, 200.0f, 300.0f});
	for (const auto &c : cases)
	{
		SetTime(Now() + 2.0f);  // the last case's node is free again
		CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
		npc->m_flShootFromX = c.shootFromX;
		npc->m_flDistTooFar = c.tooFar;
		Enemy(npc, Vector(1000, 0, 0), Vector(-2000, 0, 0));
		Start(npc, c.task, 0.0f);
		if (c.spotX == FLT_MAX)
		{
			EXPECT_TRUE(Failed(npc, FAIL_NO_SHOOT)) << c.task << " " << c.shootFromX << " " << c.tooFar;
			continue;
		}
		EXPECT_NEAR(npc->m_vInterruptSavePosition.x, c.spotX, 1e-3f) << c.task << " " << c.shootFromX;
		EXPECT_FALSE(npc->TaskIsComplete());
		EXPECT_FALSE(npc->HasConditionBit(COND_TASK_FAILED));
		Run(npc, c.task, 0.0f);
		EXPECT_EQ(npc->m_ScheduleState.iTaskInterrupt, 1);
		EXPECT_FALSE(npc->GetNavigator()->IsGoalActive());
		Run(npc, c.task, 0.0f);
		EXPECT_EQ(npc->m_ScheduleState.iTaskInterrupt, 0);
		EXPECT_TRUE(npc->TaskIsComplete()) << "the navigator found the route";
		EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, c.spotX, 1e-3f);
		EXPECT_EQ(npc->GetNavigator()->GetGoalType(), GOALTYPE_LOCATION);
	}
	// Last seen at x = -1500, node 100 lies within 2000 of there.
	SetTime(Now() + 2.0f);
	CTacticsNpc *searcher = TaskNpc(Vector(0, 0, 0));
	searcher->m_flShootFromX = 0.0f;
	searcher->m_flDistTooFar = 1.0e9f;
	Enemy(searcher, Vector(1000, 0, 0), Vector(-1500, 0, 0));
	Start(searcher, TASK_GET_PATH_TO_ENEMY_LKP_LOS, 0.0f);
	EXPECT_NEAR(searcher->m_vInterruptSavePosition.x, 100.0f, 1e-3f);
	CTacticsNpc *alone = TaskNpc(Vector(0, 0, 0));
	Start(alone, TASK_GET_PATH_TO_ENEMY_LOS, 0.0f);
	EXPECT_TRUE(Failed(alone, FAIL_NO_ENEMY));
}

TEST_F(TacticalTaskTest, TheStoredGoalLeadsToThePlaceALineOfFireOrCover)
{
	// A row to x = 400; the enemy at 400 cannot see past a wall at x = 150;
	// the NPC stands in its view at x = 200 and shoots from x = 200 on (not
	// from its own node). The line of fire and the enemy's own place are
	// where the route ends, not offsets from the enemy.
	Row({0.0f, 100.0f, 200.0f, 300.0f, 400.0f});
	const struct
	{
		int path;  // TRAVEL 0, LOS 1, COVER 2
		float goalX;
		GoalType_t type;
	} cases[] = {{0, 400.0f, GOALTYPE_ENEMY}, {1, 300.0f, GOALTYPE_LOCATION}, {2, 100.0f, GOALTYPE_COVER}};
	for (const auto &c : cases)
	{
		CTacticsNpc *npc = TaskNpc(Vector(200, 0, 0));
		npc->m_flShootFromX = 200.0f;
		npc->m_flWallX = 150.0f;
		npc->m_flDistTooFar = 1024.0f;
		Enemy(npc, Vector(400, 0, 0), Vector(400, 0, 0));
		Start(npc, TASK_SET_GOAL, 0.0f);  // ENEMY
		ASSERT_TRUE(npc->TaskIsComplete());
		EXPECT_EQ(npc->m_nStoredPathType, GOALTYPE_ENEMY);
		npc->SetScheduleById(SCHED_IDLE_STAND);
		Start(npc, TASK_GET_PATH_TO_GOAL, static_cast<float>(c.path));
		EXPECT_TRUE(npc->TaskIsComplete()) << c.path << " " << npc->m_ScheduleState.taskFailureCode;
		EXPECT_EQ(npc->GetNavigator()->GetGoalType(), c.type) << c.path;
		EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, c.goalX, 1e-3f) << c.path;
		EXPECT_NEAR(npc->GetNavigator()->GetPath()->GoalPosition().x, c.goalX, 1e-3f) << c.path;
	}

	// Nothing hides from the enemy: "no cover", kept as "no route".
	CTacticsNpc *exposed = TaskNpc(Vector(200, 0, 0));
	Enemy(exposed, Vector(400, 0, 0), Vector(400, 0, 0));
	Start(exposed, TASK_SET_GOAL, 0.0f);
	exposed->SetScheduleById(SCHED_IDLE_STAND);
	Start(exposed, TASK_GET_PATH_TO_GOAL, 2.0f);
	EXPECT_TRUE(Failed(exposed, FAIL_NO_ROUTE));
	// A goal kind that needs an enemy fails without one; the saved position
	// needs nothing.
	CTacticsNpc *alone = TaskNpc(Vector(0, 0, 0));
	Start(alone, TASK_SET_GOAL, 2.0f);  // ENEMY_LKP
	EXPECT_TRUE(Failed(alone, FAIL_NO_ENEMY));
	alone->SetScheduleById(SCHED_IDLE_STAND);
	alone->m_vSavePosition = Vector(300, 0, 0);
	Start(alone, TASK_SET_GOAL, 3.0f);
	EXPECT_TRUE(alone->TaskIsComplete());
	EXPECT_EQ(alone->m_vecStoredPathGoal.x, 300.0f);
	EXPECT_EQ(alone->m_nStoredPathType, GOALTYPE_LOCATION);
}

TEST_F(TacticalTaskTest, TheRangeTaskStopsWithinTheWeaponsReachOrTheParameter)
{
	Row({0.0f, 100.0f, 200.0f, 300.0f, 400.0f, 500.0f});
	CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
	Enemy(npc, Vector(500, 0, 0), Vector(500, 0, 0));
	Start(npc, TASK_GET_PATH_TO_RANGE_ENEMY_LKP_LOS, 0.0f);
	EXPECT_TRUE(Failed(npc, FAIL_NO_ROUTE)) << "no weapon";

	CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>("weapon_npc_test");
	weapon->m_fMaxRange1 = 600.0f;
	weapon->m_fMaxRange2 = 300.0f;
	npc->SetActiveWeapon(weapon);
	npc->SetScheduleById(SCHED_IDLE_STAND);
	Start(npc, TASK_GET_PATH_TO_RANGE_ENEMY_LKP_LOS, 0.0f);
	EXPECT_TRUE(npc->TaskIsComplete()) << "within the larger of the two ranges";
	EXPECT_FALSE(npc->GetNavigator()->IsGoalActive());

	// A parameter of 200 asks for a goal at least 300 units on toward the
	// enemy, which the navigator cannot lay out here (the row has no floor).
	npc->SetScheduleById(SCHED_IDLE_STAND);
	Start(npc, TASK_GET_PATH_TO_RANGE_ENEMY_LKP_LOS, 200.0f);
	EXPECT_TRUE(Failed(npc, FAIL_NO_ROUTE));
}

TEST_F(TacticalTaskTest, TheHintTaskRoutesToTheHintAndArrivesWithItsActivity)
{
	Row({0.0f, 100.0f, 200.0f});
	CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
	Start(npc, TASK_GET_PATH_TO_HINTNODE, 0.0f);
	EXPECT_TRUE(Failed(npc, FAIL_NO_HINT_NODE));

	HintNodeData data = {};
	data.vecPosition = Vector(200, 0, 0);
	data.nHintType = 100;
	data.nNodeID = -1;
	data.nTargetWCNodeID = -1;
	data.iszActivityName = "ACT_COVER_LOW";
	CAI_Hint *hint = CAI_HintDirectory::CreateHint(data);
	npc->SetHintNode(hint);
	npc->SetScheduleById(SCHED_IDLE_STAND);
	Start(npc, TASK_GET_PATH_TO_HINTNODE, 0.0f);
	EXPECT_TRUE(npc->TaskIsComplete());
	EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, 200.0f, 1e-3f);
	EXPECT_EQ(npc->GetNavigator()->GetArrivalActivity(), ACT_COVER_LOW);
}

TEST_F(TacticalTaskTest, CoverFromTheNpcsOwnSpotHoldsItThereForTheParameter)
{
	Row({0.0f, 100.0f, 200.0f});
	CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
	Start(npc, TASK_FIND_COVER_FROM_ORIGIN, 2.0f);
	EXPECT_TRUE(Failed(npc, FAIL_NO_COVER)) << "nothing hides from its own eyes";

	npc->m_flWallX = 150.0f;
	npc->SetScheduleById(SCHED_IDLE_STAND);
	Start(npc, TASK_FIND_COVER_FROM_ORIGIN, 2.0f);
	EXPECT_TRUE(npc->TaskIsComplete());
	EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, 200.0f, 1e-3f);
	EXPECT_NEAR(npc->m_flMoveWaitFinished, Now() + 2.0f, 1e-4f);
}

TEST_F(TacticalTaskTest, BackingAwayFromTheSavedPositionNeedsAnEnemy)
{
	Row({0.0f, 100.0f, 200.0f});
	CTacticsNpc *npc = TaskNpc(Vector(100, 0, 0));
	npc->m_vSavePosition = Vector(-100, 0, 0);
	Start(npc, TASK_FIND_BACKAWAY_FROM_SAVEPOSITION, 0.0f);
	EXPECT_TRUE(Failed(npc, FAIL_NO_ENEMY));

	npc->SetScheduleById(SCHED_IDLE_STAND);
	Enemy(npc, Vector(-100, 0, 0), Vector(-100, 0, 0));
	Start(npc, TASK_FIND_BACKAWAY_FROM_SAVEPOSITION, 0.0f);
	EXPECT_TRUE(npc->TaskIsComplete());
	EXPECT_GT(npc->GetNavigator()->GoalPositionWithoutOffset().x, 100.0f) << "away from the saved position";
}

// ---------------------------------------------------------------------------
// Cover from sounds and cover near a place.

class SoundCoverTest : public TacticalTaskTest
{
protected:
	// A combat sound of the volume at the place, heard by the NPC.
	void Hear(CAI_BaseNPC *npc, const Vector &origin, int volume)
	{
		if (!m_pSoundEnt)
			m_pSoundEnt = MakeSoundList();
		m_pSoundEnt->SpawnEntity();  // an empty list
		CSoundEnt::InsertSound(SOUND_COMBAT, origin, volume, 5.0f);
		npc->GetSenses()->ListenAround();
	}
	// The run of a staged task until it completes, fails or makes no
	// progress (at most the passes given).
	static void RunPasses(CAI_BaseNPC *npc, int task, float data, int passes)
	{
		for (int i = 0; i < passes && !npc->TaskIsComplete() && !npc->HasConditionBit(COND_TASK_FAILED); ++i)
			Run(npc, task, data);
	}
	CSoundEnt *m_pSoundEnt = nullptr;
};

TEST_F(SoundCoverTest, CoverFromTheBestSoundIsFoundFirstAndRoutedToAPassLater)
{
	// A row to x = 300; the sound at x = 0 cannot be heard past a wall at
	// x = 150 (the NPC's sight stands in for it). Cover lies at least
	// min(volume, 120) from the sound.
	const struct
	{
		float wallX;
		int volume;  // 0: nothing heard
		float coverX;  // FLT_MAX: no cover, failure 8
	} cases[] = {
		{150.0f, 300, 200.0f},
		{150.0f, 0, FLT_MAX},
		{1.0e6f, 300, FLT_MAX},  // nothing hides from it
		{50.0f, 300, 200.0f},  // node 100 lies within 120 of the sound
		{50.0f, 90, 100.0f},
	};
	Row({0.0f, 100.0f, 200.0f, 300.0f});
	for (const auto &c : cases)
	{
		SetTime(Now() + 2.0f);  // the last case's node is free again
		CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
		npc->m_NPCState = NPC_STATE_ALERT;
		npc->m_flWallX = c.wallX;
		if (c.volume)
			Hear(npc, Vector(0, 0, 0), c.volume);
		Start(npc, TASK_FIND_COVER_FROM_BEST_SOUND, 3.0f);
		EXPECT_FALSE(npc->TaskIsComplete());
		CSpewCapture spew;
		Run(npc, TASK_FIND_COVER_FROM_BEST_SOUND, 3.0f);
		if (c.coverX == FLT_MAX)
		{
			EXPECT_TRUE(Failed(npc, FAIL_NO_COVER)) << c.wallX << " " << c.volume;
			EXPECT_EQ(spew.Contains("Attempting to find cover from best sound, but best sound not founc.\n"),
				c.volume == 0);
			continue;
		}
		EXPECT_EQ(npc->m_ScheduleState.iTaskInterrupt, 1);
		EXPECT_NEAR(npc->m_vInterruptSavePosition.x, c.coverX, 1e-3f) << c.wallX << " " << c.volume;
		EXPECT_FALSE(npc->GetNavigator()->IsGoalActive());
		Run(npc, TASK_FIND_COVER_FROM_BEST_SOUND, 3.0f);
		EXPECT_TRUE(npc->TaskIsComplete()) << "the navigator found the route";
		EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, c.coverX, 1e-3f);
		EXPECT_NEAR(npc->GetNavigator()->GoalTolerance(), c.volume * 0.5f, 1e-3f) << "the locked sound's";
		EXPECT_NEAR(npc->m_flMoveWaitFinished, Now() + 3.0f, 1e-4f);
	}
}

TEST_F(SoundCoverTest, MovingAwayTriesItsStagesInTurnAndEndsAtCoverOrFails)
{
	// The row has no floor, so no straight-line goal can be laid out: the
	// first two stages find nothing and the third looks for cover from the
	// NPC's own eyes, behind a wall at x = 150.
	const struct
	{
		float wallX;
		bool accepts;
		bool routed;  // else failure 11
	} cases[] = {
		{150.0f, true, true},
		{1.0e6f, true, false},  // no cover
		{150.0f, false, false},  // cover the NPC does not accept
	};
	Row({0.0f, 100.0f, 200.0f});
	for (const auto &c : cases)
	{
		SetTime(Now() + 2.0f);
		CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
		npc->m_flWallX = c.wallX;
		npc->m_bAcceptsMoveAway = c.accepts;
		npc->WantCrouch();
		Start(npc, TASK_MOVE_AWAY_PATH, 120.0f);
		EXPECT_FALSE(npc->m_bCrouchDesired);
		EXPECT_FALSE(npc->TaskIsComplete());
		for (int stage = 1; stage <= 2; ++stage)
		{
			Run(npc, TASK_MOVE_AWAY_PATH, 120.0f);
			EXPECT_EQ(npc->m_ScheduleState.iTaskInterrupt, stage);
			EXPECT_FALSE(npc->TaskIsComplete());
			EXPECT_FALSE(npc->HasConditionBit(COND_TASK_FAILED));
		}
		Run(npc, TASK_MOVE_AWAY_PATH, 120.0f);
		EXPECT_EQ(npc->m_ScheduleState.iTaskInterrupt, 0) << "a new start begins with the first stage";
		if (!c.routed)
		{
			EXPECT_TRUE(Failed(npc, FAIL_NO_ROUTE)) << c.wallX << " " << c.accepts;
			continue;
		}
		EXPECT_TRUE(npc->TaskIsComplete());
		EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, 200.0f, 1e-3f);
		EXPECT_NEAR(npc->m_flMoveWaitFinished, Now() + 2.0f, 1e-4f);
	}
}

TEST_F(SoundCoverTest, APathAwayFromTheBestSoundMustLeadAtLeast120Away)
{
	CTacticsNpc *deaf = TaskNpc(Vector(0, 0, 0));
	Start(deaf, TASK_GET_PATH_AWAY_FROM_BEST_SOUND, 600.0f);
	EXPECT_STREQ(TaskFailureText(deaf->m_ScheduleState.taskFailureCode), "No Sound!");

	// The cover the move away ends at: node 100 (too near) or 200 behind
	// a wall at 50 or 150.
	const struct
	{
		float wallX;
		bool tooShort;
	} cases[] = {{50.0f, true}, {150.0f, false}};
	Row({0.0f, 100.0f, 200.0f});
	for (const auto &c : cases)
	{
		SetTime(Now() + 2.0f);
		CTacticsNpc *npc = TaskNpc(Vector(0, 0, 0));
		npc->m_NPCState = NPC_STATE_ALERT;
		npc->m_flWallX = c.wallX;
		Hear(npc, Vector(0, 100, 0), 300);
		Start(npc, TASK_GET_PATH_AWAY_FROM_BEST_SOUND, 600.0f);
		EXPECT_FALSE(npc->HasConditionBit(COND_TASK_FAILED));
		EXPECT_NEAR(npc->GetMotor()->GetIdealYaw(), 90.0f, 1e-3f) << "toward the sound";
		RunPasses(npc, TASK_GET_PATH_AWAY_FROM_BEST_SOUND, 600.0f, 3);
		if (c.tooShort)
		{
			EXPECT_STREQ(TaskFailureText(npc->m_ScheduleState.taskFailureCode),
				"Path away from best sound too short!\n");
			continue;
		}
		EXPECT_FALSE(npc->HasConditionBit(COND_TASK_FAILED));
		EXPECT_TRUE(npc->TaskIsComplete());
		EXPECT_NEAR(npc->GetNavigator()->GoalPositionWithoutOffset().x, 200.0f, 1e-3f);
	}
}

TEST_F(SoundCoverTest, AHintGroupKeepsCoverAndShootingToItsHints)
{
	// Hints of the group "alpha" and "beta"; the NPC in "alpha", in "beta"
	// or in none.
	HintNodeData data = {};
	data.vecPosition = Vector(100, 0, 0);
	data.nNodeID = -1;
	data.strGroup = "alpha";
	CAI_Hint *alpha = CAI_HintDirectory::CreateHint(data);
	data.strGroup = "beta";
	CAI_Hint *beta = CAI_HintDirectory::CreateHint(data);
	ASSERT_TRUE(alpha && beta);
	const struct
	{
		const char *group;
		CAI_Hint *hint;
		bool valid;
	} cases[] = {
		{nullptr, nullptr, true}, {"", nullptr, true}, {"alpha", nullptr, false},
		{"alpha", alpha, true}, {"alpha", beta, false},
	};
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	for (const auto &c : cases)
	{
		npc->SetHintGroup(c.group);
		EXPECT_EQ(npc->IsCoverPositionValid(Vector(100, 0, 0), c.hint), c.valid) << (c.group ? c.group : "none");
		EXPECT_EQ(npc->IsShootPositionValid(Vector(100, 0, 0), c.hint, nullptr), c.valid)
			<< (c.group ? c.group : "none");
	}

	// A spot inside a solid block leaves the hull no room.
	npc->SetHintGroup(nullptr);
	CTestWorld world{"box 380 -20 -10 420 20 90\n"};
	ASSERT_EQ(world.Problems(), 0);
	EXPECT_FALSE(npc->IsCoverPositionValid(Vector(400, 0, 0), nullptr));
	EXPECT_TRUE(npc->IsCoverPositionValid(Vector(500, 0, 0), nullptr));

	// Cover near a hidden place: the place itself, unless the group turns
	// away a spot without a hint; then the search around it finds no node
	// of the group either.
	npc->m_flWallX = 50.0f;
	Vector cover;
	npc->SetHintGroup(nullptr);
	ASSERT_TRUE(npc->FindCoverPositionNear(nullptr, Vector(100, 0, 0), 200.0f, &cover));
	EXPECT_EQ(cover.x, 100.0f);
	npc->SetHintGroup("alpha");
	EXPECT_FALSE(npc->FindCoverPositionNear(nullptr, Vector(100, 0, 0), 200.0f, &cover));
}

TEST_F(SoundCoverTest, CoverNearAnExposedPlaceIsSearchedAroundIt)
{
	// The threat at x = 0 sees up to the wall at x = 250; the place at 200
	// is exposed. Half the distance (125) reaches node 300; a distance of
	// 60 reaches no node and the sideways search finds nothing in the open.
	Row({0.0f, 100.0f, 200.0f, 300.0f, 400.0f});
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	npc->m_flWallX = 250.0f;
	CBaseEntity *threat = Make("info_target");
	threat->SetAbsoluteOrigin(Vector(0, 0, 0));
	Vector cover;
	ASSERT_TRUE(npc->FindCoverPositionNear(threat, Vector(200, 0, 0), 250.0f, &cover));
	EXPECT_NEAR(cover.x, 300.0f, 1e-3f);
	EXPECT_FALSE(npc->FindCoverPositionNear(threat, Vector(200, 0, 0), 60.0f, &cover));
	ASSERT_TRUE(npc->FindCoverPositionNear(threat, Vector(300, 0, 0), 60.0f, &cover)) << "hidden already";
	EXPECT_EQ(cover.x, 300.0f);
}
} // namespace
