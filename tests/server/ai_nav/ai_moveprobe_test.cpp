// The move probe in a small world: a floor with its top at z 0, a 16-unit
// step, a 40-unit block and a wall, and a pit.
#include <gtest/gtest.h>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "tests/server/ai_nav/navworldtest.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "game_shared/core/gamestringpool.h"
#include "server/mapents/brushes.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
// An NPC whose jump speed the test chooses.
class CJumperNpc : public CAI_BaseNPC
{
public:
	float MaxJumpSpeed() override { return m_flJumpSpeed; }
	float m_flJumpSpeed = 350.0f;
};

class MoveProbeTest : public NavWorldTest
{
protected:
	// Floor: x -512..1024 with a pit from x 600 to 700; a 16-high step from
	// y 200 on; a 40-high block at x 100..140 for y -300..-200; a wall at
	// x 300..316 for y -100..100.
	MoveProbeTest()
		: NavWorldTest("box -512 -512 -64 600 512 0\n"
					   "box 700 -512 -64 1024 512 0\n"
					   "box -512 200 0 512 512 16\n"
					   "box 100 -300 0 140 -200 40\n"
					   "box 300 -100 0 316 100 200\n")
	{
	}
	void TearDown() override
	{
		g_AIMoveHeightEpsilon = 0.0625f;
		NavWorldTest::TearDown();
	}
	CAI_MoveProbe *Probe(CAI_BaseNPC *npc) { return npc->GetMoveProbe(); }
	void RunCommand(const char *name, const char *argument)
	{
		m_Engine.SetCommand({name, argument});
		static_cast<ConCommand *>(ConVar_FindCommandBase(name))->Run();
	}
};

TEST_F(MoveProbeTest, GroundMovesWalkStepUpAndStopAtWhatBlocksThem)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	AI_MoveTrace_t trace;

	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(0, 0, 0), MASK_NPCSOLID, nullptr, 100.0f, 0,
		&trace));
	EXPECT_EQ(trace.flTotalDist, 0.0f);

	// Open floor: the whole way, no rise.
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(200, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(trace.fStatus, MOVE_OK);
	EXPECT_NEAR(trace.vEndPosition.x, 200.0f, 0.01f);
	EXPECT_NEAR(trace.vEndPosition.z, g_AIMoveHeightEpsilon, 0.05f);
	EXPECT_NEAR(trace.flStepUpDistance, 0.0f, 0.1f);

	// Up the 16-unit step.
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 150, 0), Vector(0, 260, 16), MASK_NPCSOLID, nullptr,
		100.0f, 0, &trace));
	EXPECT_NEAR(trace.flStepUpDistance, 16.0f, 0.1f);
	EXPECT_NEAR(trace.vEndPosition.z, 16.0f + g_AIMoveHeightEpsilon, 0.05f);

	// The wall at x 300 (the NPC is 13 wide): stopped short of it.
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(400, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(trace.fStatus, MOVE_BLOCKED_BY_WORLD);
	EXPECT_NEAR(trace.vEndPosition.x, 287.0f, 0.5f);
	EXPECT_NEAR(trace.flDistObstructed, 400.0f - trace.vEndPosition.x, 0.5f);
	EXPECT_NEAR(trace.vHitNormal.x, -1.0f, 0.01f);

	// The 40-unit block is more than a step.
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, -250, 0), Vector(200, -250, 0), MASK_NPCSOLID, nullptr,
		100.0f, 0, &trace));
	EXPECT_NEAR(trace.vEndPosition.x, 87.0f, 0.5f);

	// Into the pit: no floor within a step (down from the edge).
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(560, -300, 0), Vector(650, -300, 0), MASK_NPCSOLID, nullptr,
		100.0f, AITM_END_AS_GIVEN, &trace));
	EXPECT_LT(trace.vEndPosition.x, 600.0f + 13.0f + 16.0f);

	// Any other kind of movement is illegal.
	EXPECT_FALSE(Probe(npc)->TestMove(7, Vector(0, 0, 0), Vector(10, 0, 0), MASK_NPCSOLID, nullptr, 100.0f, 0,
		&trace));
	EXPECT_EQ(trace.fStatus, MOVE_ILLEGAL);
	EXPECT_EQ(trace.flDistObstructed, trace.flTotalDist);
}

TEST_F(MoveProbeTest, AnEndFarFromTheRequestedHeightFailsUnlessItIsTakenAsGiven)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	AI_MoveTrace_t trace;
	// The requested end floats 100 above the floor; the walk ends on the floor.
	EXPECT_FALSE(Probe(npc)->ProbeGroundSteps(Vector(0, 0, 0), Vector(100, 0, 100), MASK_NPCSOLID, 100.0f, 0,
		&trace));
	EXPECT_EQ(trace.fStatus, MOVE_BLOCKED_BY_WORLD);
	EXPECT_NEAR(trace.flDistObstructed, 0.0f, 0.01f);
	EXPECT_TRUE(Probe(npc)->ProbeGroundSteps(Vector(0, 0, 0), Vector(100, 0, 100), MASK_NPCSOLID, 100.0f,
		AITGM_END_AS_GIVEN, &trace));
}

TEST_F(MoveProbeTest, ATargetInTheWayCountsAsReachedAndAnNpcAtHomeIsWalkedOutOf)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *other = MakeNpc(Vector(100, 0, 0), 0.0f);
	other->CollisionProp()->SetSolidKind(SOLID_BBOX);
	AI_MoveTrace_t trace;
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(200, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(trace.fStatus, MOVE_BLOCKED_BY_NPC);
	EXPECT_EQ(trace.pObstruction, other);
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(200, 0, 0), MASK_NPCSOLID, other, 100.0f, 0,
		&trace));
	EXPECT_EQ(trace.pObstruction, nullptr);
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(200, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
		AITM_IGNORE_TRANSIENTS, &trace));
	EXPECT_FALSE(Probe(npc)->m_bIgnoreTransientEntities) << "only for that test";

	// Standing inside another NPC at its own origin: that NPC is ignored for
	// the walk out and its ignore time restored.
	CAI_BaseNPC *overlap = MakeNpc(Vector(0, 0, 0), 0.0f);
	overlap->CollisionProp()->SetSolidKind(SOLID_BBOX);
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(0, -80, 0), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(overlap->m_flNavIgnoreUntilTime, 0.0f);
	// Away from home the same overlap blocks.
	EXPECT_FALSE(Probe(npc)->ProbeGroundSteps(Vector(-5, 40, 0), Vector(-5, -80, 0), MASK_NPCSOLID, 100.0f,
		AITGM_NO_STAND_CHECKS, &trace));
	EXPECT_EQ(trace.pObstruction, overlap);
}

// With the trace list on, each ground step gathers the entities along it
// once and its traces meet only those: the walks end as they do without it.
TEST_F(MoveProbeTest, TheTraceListGivesTheSameWalksAsTheFullSearch)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *other = MakeNpc(Vector(100, 0, 0), 0.0f);
	other->CollisionProp()->SetSolidKind(SOLID_BBOX);
	struct Walk
	{
		Vector start, end;
	};
	const Walk walks[] = {{Vector(0, 0, 0), Vector(200, 0, 0)}, {Vector(0, 150, 0), Vector(0, 260, 16)},
		{Vector(0, -250, 0), Vector(200, -250, 0)}, {Vector(120, -50, 0), Vector(400, -50, 0)}};
	ConVar *useList = static_cast<ConVar *>(ConVar_FindCommandBase("ai_moveprobe_usetracelist"));
	ASSERT_NE(useList, nullptr);
	for (const Walk &walk : walks)
	{
		AI_MoveTrace_t full, listed;
		useList->SetIntValue(0);
		const bool fullClear = Probe(npc)->TestMove(NAVTYPE_GROUND, walk.start, walk.end, MASK_NPCSOLID, nullptr, 100.0f,
			0, &full);
		useList->SetIntValue(1);
		const bool listedClear = Probe(npc)->TestMove(NAVTYPE_GROUND, walk.start, walk.end, MASK_NPCSOLID, nullptr,
			100.0f, 0, &listed);
		useList->SetIntValue(0);
		EXPECT_EQ(listedClear, fullClear) << walk.end.x;
		EXPECT_EQ(listed.fStatus, full.fStatus) << walk.end.x;
		EXPECT_EQ(listed.pObstruction, full.pObstruction) << walk.end.x;
		EXPECT_NEAR(listed.vEndPosition.x, full.vEndPosition.x, 0.01f) << walk.end.x;
		EXPECT_NEAR(listed.vEndPosition.z, full.vEndPosition.z, 0.01f) << walk.end.x;
	}
}

// The list grows past its first room, saying so once.
TEST(TraceListData, AFullListSaysSoAndDoublesItsRoom)
{
	CTraceListData list;
	EXPECT_TRUE(list.IsEmpty());
	CSpewCapture spew;
	static int slots[1025];
	for (int &slot : slots)
		EXPECT_EQ(list.EnumerateElement(reinterpret_cast<IHandleEntity *>(&slot)), ITERATION_CONTINUE);
	EXPECT_EQ(list.m_EntityList.Count(), 1025);
	EXPECT_EQ(spew.Text(), "CTraceListData: Max entity count along ray exceeded!\n");
	list.Reset();
	EXPECT_TRUE(list.IsEmpty());
}

TEST_F(MoveProbeTest, JumpLimitsCountTheHeightInTheDistance)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	struct Case
	{
		Vector end, apex;
		bool within;
	} cases[] = {
		{Vector(200, 0, -100), Vector(200, 0, -100), true},  // about 223.6 away
		{Vector(240, 0, -100), Vector(240, 0, -100), false}, // about 260.0 away
		{Vector(10, 0, 80), Vector(10, 0, 80), true},
		{Vector(10, 0, 81), Vector(10, 0, 81), false},
		{Vector(10, 0, -192), Vector(10, 0, 0), true},
		{Vector(10, 0, -193), Vector(10, 0, 0), false},
		{Vector(100, 0, 0), Vector(50, 0, 100), true},
		{Vector(100, 0, 0), Vector(50, 0, 100.5f), false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(npc->JumpWithinLimits(Vector(0, 0, 0), c.apex, c.end), c.within) << c.end.x << " " << c.end.z;
}

TEST_F(MoveProbeTest, JumpsFindALaunchOverThePitAndRefuseWhatCannotBeJumped)
{
	CJumperNpc *npc = MakeNpc<CJumperNpc>(Vector(560, 0, 0), 0.0f);
	AI_MoveTrace_t trace;
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_JUMP, Vector(560, 0, 0), Vector(740, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_GT(trace.vJumpVelocity.x, 0.0f);
	EXPECT_GT(trace.vJumpVelocity.z, 0.0f);
	EXPECT_LE(Vector(trace.vJumpVelocity.x, trace.vJumpVelocity.y, 0).Length(), 350.0f + 0.01f);

	// Straight up or down: no horizontal distance.
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_JUMP, Vector(0, 300, 16), Vector(0, 300, 0), MASK_NPCSOLID, nullptr,
		100.0f, 0, &trace));
	EXPECT_EQ(trace.fStatus, MOVE_ILLEGAL);
	// Beyond the limits.
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_JUMP, Vector(0, 0, 0), Vector(260, 0, 0), MASK_NPCSOLID, nullptr, 100.0f, 0,
		&trace));
	EXPECT_EQ(trace.fStatus, MOVE_ILLEGAL);
	EXPECT_NEAR(trace.flDistObstructed, 260.0f, 0.01f);
	// An NPC that cannot launch at any speed cannot jump (no division by 0).
	npc->m_flJumpSpeed = 0.0f;
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_JUMP, Vector(560, 0, 0), Vector(740, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(trace.fStatus, MOVE_ILLEGAL);
}

TEST_F(MoveProbeTest, ComputeJumpLaunchRisesAtLeastToTheLandingAndAnswersTheApex)
{
	Vector velocity, apex;
	float height = 0.0f;
	ComputeJumpLaunch(&velocity, Vector(0, 0, 0), Vector(100, 0, 50), 600.0f, &height, 350.0f, &apex);
	EXPECT_NEAR(height, 50.0f, 0.001f) << "the landing is higher than the flat arc";
	EXPECT_NEAR(velocity.z, std::sqrt(2.0f * 600.0f * 50.0f), 0.01f);
	EXPECT_NEAR(apex.z, 50.0f, 0.001f);
	// The flat arc at full speed: h = g t^2 / 2 with t = d / v / 2.
	height = 0.0f;
	ComputeJumpLaunch(&velocity, Vector(0, 0, 0), Vector(350, 0, 0), 600.0f, &height, 350.0f, &apex);
	EXPECT_NEAR(height, 75.0f, 0.001f);
	EXPECT_NEAR(velocity.x, 350.0f, 0.01f);
	EXPECT_NEAR(apex.x, 175.0f, 0.01f);
}

TEST_F(MoveProbeTest, FlyAndClimbTestsSweepOnceAndReportTheBlock)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	AI_MoveTrace_t trace;
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_FLY, Vector(200, 0, 50), Vector(400, 0, 50), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(trace.fStatus, MOVE_BLOCKED_BY_WORLD);
	EXPECT_NEAR(trace.vEndPosition.x, 287.0f, 0.5f);
	EXPECT_NEAR(trace.flDistObstructed, 113.0f, 0.5f);
	EXPECT_EQ(trace.vHitNormal, Vector(0, 0, 0));
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_FLY, Vector(0, 0, 50), Vector(100, 0, 150), MASK_NPCSOLID, nullptr, 100.0f,
		0, &trace));
	EXPECT_EQ(trace.vEndPosition, Vector(100, 0, 150));

	// The climb ignores the caller's mask (the wall blocks with a mask of 0)
	// and leaves the end at the start when clear.
	EXPECT_FALSE(Probe(npc)->TestMove(NAVTYPE_CLIMB, Vector(250, 0, 10), Vector(350, 0, 10), 0, nullptr, 100.0f, 0,
		&trace));
	EXPECT_EQ(trace.fStatus, MOVE_BLOCKED_BY_WORLD);
	EXPECT_GE(trace.flDistObstructed, 0.001f);
	EXPECT_TRUE(Probe(npc)->TestMove(NAVTYPE_CLIMB, Vector(0, 0, 10), Vector(0, 0, 150), 0, nullptr, 100.0f, 0, &trace));
	EXPECT_EQ(trace.vEndPosition, Vector(0, 0, 10));
}

TEST_F(MoveProbeTest, FloorsAndStandPositions)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	Vector floor;
	EXPECT_TRUE(Probe(npc)->FindFloorBelow(Vector(0, 0, 50), MASK_NPCSOLID, 0.0f, -2048.0f, &floor));
	EXPECT_NEAR(floor.z, 0.0f, 0.05f);
	EXPECT_FALSE(Probe(npc)->FindFloorBelow(Vector(650, 0, 50), MASK_NPCSOLID, 0.0f, -64.0f, &floor))
		<< "over the pit";
	EXPECT_EQ(floor, Vector(650, 0, 50));
	EXPECT_TRUE(Probe(npc)->IsStandPositionValid(Vector(0, 0, 0), MASK_NPCSOLID));
	EXPECT_FALSE(Probe(npc)->IsStandPositionValid(Vector(650, 0, 0), MASK_NPCSOLID));
	// The middle half of the footprint needs ground under two diagonal
	// quadrants: a little over the edge is fine, half over it is not.
	EXPECT_TRUE(Probe(npc)->IsStandPositionValid(Vector(595, 0, 0), MASK_NPCSOLID));
	EXPECT_FALSE(Probe(npc)->IsStandPositionValid(Vector(605, 0, 0), MASK_NPCSOLID));
}

TEST_F(MoveProbeTest, TheEpsilonCommandTakesValuesFromZeroBelowOne)
{
	struct Case
	{
		const char *argument;
		float expected;
		const char *printed;
	} cases[] = {
		{"1", 0.0625f, "Epsilon now 0.062500\n"},
		{"-0.5", 0.0625f, "Epsilon now 0.062500\n"},
		{"0", 0.0f, "Epsilon now 0.000000\n"},
		{"0.5", 0.5f, "Epsilon now 0.500000\n"},
	};
	for (const Case &c : cases)
	{
		g_AIMoveHeightEpsilon = 0.0625f;
		CSpewCapture spew;
		RunCommand("ai_set_move_height_epsilon", c.argument);
		EXPECT_EQ(g_AIMoveHeightEpsilon, c.expected) << c.argument;
		EXPECT_EQ(spew.Text(), c.printed) << c.argument;
	}
}

TEST_F(MoveProbeTest, BrushesThatExcludeTheNpcsClassAreIgnored)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	CFuncBrush *brush = Make<CFuncBrush>("func_brush");
	EXPECT_FALSE(Probe(npc)->IsIgnoredBrush(brush));
	brush->m_iszExcludedClass = MakePooledString("npc_test");
	EXPECT_TRUE(Probe(npc)->IsIgnoredBrush(brush));
	brush->m_bInvertExclusion = true;
	EXPECT_FALSE(Probe(npc)->IsIgnoredBrush(brush));
	brush->m_iszExcludedClass = MakePooledString("npc_other");
	EXPECT_TRUE(Probe(npc)->IsIgnoredBrush(brush));
	EXPECT_FALSE(Probe(npc)->IsIgnoredBrush(npc));
}

TEST(MoveProbeHelpers, DistancesDirectionsAndBlockers)
{
	EXPECT_EQ(MoveDistanceByNavType(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(3, 4, 100)), 5.0f);
	EXPECT_NEAR(MoveDistanceByNavType(NAVTYPE_FLY, Vector(0, 0, 0), Vector(3, 4, 12)), 13.0f, 1e-5f);
	Vector direction;
	EXPECT_EQ(MoveDirectionByNavType(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(0, 10, 50), &direction), 10.0f);
	EXPECT_EQ(direction, Vector(0, 1, 0));
	EXPECT_EQ(BlockerToMoveResult(nullptr), MOVE_BLOCKED_BY_WORLD);
}
} // namespace
