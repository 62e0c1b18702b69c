// The spatial-query test commands: the test point cloud, the two benchmarks
// and the partition's display hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entitytest.h"
#include "nullphysicsenvironment.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/util/partitiontests.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

namespace
{
// Runs the console commands by name and checks their printed text, the lines they draw and the
// debug calls that reach the partition. The overlay and the dirty list are shared by the whole
// program, so SetUp takes them over and TearDown gives them back.
class PartitionTestsTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// kdtree_test runs its queries only with a single client slot, so the fixture starts with
		// one.
		m_Engine.Globals().m_nMaxClients = 1;
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
		// Moved entities reach the partition before each query.
		g_DirtySpatialPartitionEntityList.InitSystem();
	}
	void TearDown() override
	{
		debugoverlay = m_pSavedOverlay;
		// The base tear-down comes while the dirty list is still running; the list is shut down
		// and cleared after it, so no entry reaches the next test.
		EntityTest::TearDown();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	std::string Run(const std::vector<std::string> &words) { return RunCommand(words); }
	CBasePlayer *MakePlayer(const Vector &origin)
	{
		// Slot 1 is the only client slot in this fixture, and the commands look for their player
		// there.
		m_Context.ReserveEdict(1);
		CBasePlayer *player = m_Context.Make<CBasePlayer>("player", "player");
		player->SetAbsoluteOrigin(origin);
		return player;
	}

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
	// One flat floor 64 units thick with its top at z = 0; the entities are placed above it.
	CTestWorld m_World{"box -2048 -2048 -64 2048 2048 0\n"};
};
} // namespace

TEST(PartitionTestPoints, EveryPointLies1024UnitsFromTheCentre)
{
	// Static storage keeps the two large arrays off the stack.
	static Vector doubled[kPartitionTestPoints];
	static Vector single[kPartitionTestPoints];
	const Vector centre(100, 200, 300);
	BuildPartitionTestPoints(centre, true, doubled);
	BuildPartitionTestPoints(centre, false, single);
	// Both clouds use the same formula, but fmod enlarges a rounding error in its divisor. 4994975
	// holds about 1.59 million times π, so a π rounded to float, off by about 8.7e-8, shifts the
	// remainder by some 0.14 radians. That is why some points must differ.
	int differing = 0;
	for (int i = 0; i < kPartitionTestPoints; ++i)
	{
		EXPECT_NEAR((doubled[i] - centre).Length(), 1024.0f, 0.01f);
		EXPECT_NEAR((single[i] - centre).Length(), 1024.0f, 0.01f);
		differing += doubled[i] != single[i];
	}
	EXPECT_GT(differing, 0) << "the precision of 2π and π tells the clouds apart";
	// The first step: r = 95.5, a = fmod(191900, 2π), b = fmod(4994975, π).
	const float r = 95.5f;
	const float a = static_cast<float>(fmod(191900.0, 6.283185307179586));
	const float b = static_cast<float>(fmod(4994975.0, 3.141592653589793));
	Vector u(sinf(b) * cosf(a) * r, sinf(b) * sinf(a) * r, cosf(b) * r);
	// The spherical point u is taken relative to the world origin, not to the centre. Only the
	// direction from the centre to u is kept and then stretched to 1024 units, so r affects where
	// a point lies on the sphere but not its distance.
	Vector direction = u - centre;
	VectorNormalize(direction);
	EXPECT_NEAR((doubled[0] - (centre + direction * 1024.0f)).Length(), 0.0f, 1e-3);
}

TEST_F(PartitionTestsTest, KdTreeTestNeedsASingleClientSlot)
{
	// A player is present, so the missing count can only come from the second client slot. The
	// command prints its heading and stops.
	m_Engine.Globals().m_nMaxClients = 2;
	MakePlayer(Vector(0, 0, 32));
	EXPECT_EQ(Run({"kdtree_test", "2"}), "Testing kd-tree entity queries.");
}

TEST_F(PartitionTestsTest, KdTreeQueriesCountWhatTheyFindAndAreProfiled)
{
	MakePlayer(Vector(0, 0, 32));
	for (int i = 0; i < 4; ++i)
	{
		CBaseEntity *box = Make("prop_test");
		box->CollisionProp()->SetSolidKind(SOLID_BBOX);
		box->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		// The boxes stand at x = 100, 200, 300 and 400, level with the player, so that queries
		// have more than the player to find.
		box->SetAbsoluteOrigin(Vector(100.0f * (i + 1), 0, 32));
	}
	const std::string boxes = Run({"kdtree_test", "2"});
	EXPECT_EQ(boxes.find("Testing kd-tree entity queries.Count = "), 0u) << boxes;
	EXPECT_NE(boxes.find("Profile: "), std::string::npos);
	EXPECT_FALSE(g_VProfCurrentProfile.IsEnabled()) << "paused after the test";
	// Skips the eight characters of "Count = "; atoi then stops at the first character that is not
	// a digit.
	const int count = atoi(boxes.c_str() + boxes.find("Count = ") + 8);
	EXPECT_GT(count, 2500) << "every box query holds at least the player";

	// Modes 2 and 3 are queries that report a count. The modes below print none, so the absence of
	// "Count = " tells that another branch ran.
	EXPECT_NE(Run({"kdtree_test", "3"}).find("Count = "), std::string::npos);
	EXPECT_EQ(Run({"kdtree_test", "7"}).find("Count = "), std::string::npos) << "only the profiling";
	EXPECT_EQ(Run({"kdtree_test"}).find("Count = "), std::string::npos) << "line traces";
	EXPECT_EQ(Run({"kdtree_test", "1"}).find("Count = "), std::string::npos) << "hull traces";
}

TEST_F(PartitionTestsTest, CollisionTestTimesItsTracesAndCallsTheHooks)
{
	// The command's conditions are checked one at a time: first no physics environment, then an
	// environment without a start entity, then everything in place. The order matters, because the
	// player and start entity made later would hide the earlier cases.
	EXPECT_EQ(Run({"collision_test"}), "") << "no physics environment";
	CNullPhysicsEnvironment environment;
	IPhysicsEnvironment *saved = g_pPhysicsEnvironment;
	g_pPhysicsEnvironment = &environment;
	EXPECT_EQ(Run({"collision_test"}), "Testing collision system\nSpatial partition: 0 elements, tree height 0\n")
		<< "no info_player_start";
	MakePlayer(Vector(0, 0, 32));
	CBaseEntity *start = Make("info_player_start");
	start->SetAbsoluteOrigin(Vector(0, 0, 32));
	// Drops anything drawn so far, so that the single line expected below belongs to the next run.
	m_Overlay.Reset();

	const std::string text = Run({"collision_test"});
	EXPECT_NE(text.find("2500 collisions in "), std::string::npos);
	EXPECT_NE(text.find(" ms (0 dots)\n"), std::string::npos);
	const std::vector<std::string> &calls = m_World.Partition().DebugCalls();
	// Around the first trace of each of the two passes.
	ASSERT_GE(calls.size(), 5u);
	// Only the last five calls are compared, because the partition keeps its log across runs and
	// the earlier run may have added to it.
	EXPECT_EQ(std::vector<std::string>(calls.end() - 5, calls.end()),
		(std::vector<std::string>{"RenderLeafsForRayTraceStart 10", "RenderLeafsForRayTraceEnd",
			"RenderLeafsForRayTraceStart 10", "RenderLeafsForRayTraceEnd", "ReportStats \"\""}));
	ASSERT_EQ(m_Overlay.m_Lines.size(), 1u) << "the line to the first point";
	EXPECT_EQ(m_Overlay.m_Lines[0].duration, 2.0f);

	Run({"collision_test", "1"});  // box traces: no ray hooks
	EXPECT_EQ(m_World.Partition().DebugCalls().back(), "ReportStats \"\"");
	g_pPhysicsEnvironment = saved;
}

TEST_F(PartitionTestsTest, VoxelTreeDisplays)
{
	EXPECT_EQ(Run({"voxeltree_view"}), "VoxelTreeView\n");
	EXPECT_EQ(m_World.Partition().DebugCalls().back(), "RenderAllObjectsInTree 10");

	// The command wants two corners, six numbers. With five it prints nothing and draws nothing.
	EXPECT_EQ(Run({"voxeltree_box", "1", "2", "3", "4", "5"}), "") << "five numbers";
	EXPECT_TRUE(m_Overlay.m_Lines.empty());
	EXPECT_EQ(Run({"voxeltree_box", "1", "2", "3", "4", "5", "6"}),
		"VoxelTreeBox - (1.000000 2.000000 3.000000) to (4.000000 5.000000 6.000000)\n");
	EXPECT_EQ(m_World.Partition().DebugCalls().back(), "RenderObjectsInBox (1 2 3) (4 5 6) 10");
	// Twelve lines are the edges of one box. Each is checked for the same colour, depth setting
	// and duration.
	ASSERT_EQ(m_Overlay.m_Lines.size(), 12u);
	for (const CRecordingOverlay::Line &line : m_Overlay.m_Lines)
	{
		EXPECT_EQ(line.r, 255);
		EXPECT_TRUE(line.noDepthTest);
		EXPECT_EQ(line.duration, 10.0f);
	}
	// Without this the twelve lines of the box command would be added to those of the sphere.
	m_Overlay.Reset();

	EXPECT_EQ(Run({"voxeltree_sphere", "1", "2", "3"}), "");
	EXPECT_EQ(Run({"voxeltree_sphere", "1", "2", "3", "8"}), "VoxelTreeSphere - (1.000000 2.000000 3.000000), 8.000000\n");
	EXPECT_EQ(m_World.Partition().DebugCalls().back(), "RenderObjectsInSphere (1 2 3) 8 3");
	// The sphere is also shown as twelve lines, but they last 3 and not 10.
	EXPECT_EQ(m_Overlay.m_Lines.size(), 12u);
	EXPECT_EQ(m_Overlay.m_Lines[0].duration, 3.0f);

	// The heading is printed even without a player. The last debug call is still the sphere's,
	// which shows that no query was made.
	EXPECT_EQ(Run({"voxeltree_playerview"}), "VoxelTreePlayerView\n");
	EXPECT_EQ(m_World.Partition().DebugCalls().back(), "RenderObjectsInSphere (1 2 3) 8 3") << "no player";
	MakePlayer(Vector(10, 20, 30));
	Run({"voxeltree_playerview"});
	// The box is the player's origin (10, 20, 30) plus a hull from (-16, -16, 0) to (16, 16, 72),
	// which gives (-6, 4, 30) to (26, 36, 102).
	EXPECT_EQ(m_World.Partition().DebugCalls().back(), "RenderObjectsInPlayerLeafs (-6 4 30) (26 36 102) 3");
}
