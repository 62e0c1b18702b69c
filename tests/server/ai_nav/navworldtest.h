// The fixture of the navigation tests that move through a small world: the
// NPC test context with the host's world, partition and traces, and the
// partition's stale elements brought up to date before each query, as in a
// running level, so that traces meet the NPCs and entities the test makes.
//
//   class ProbeTest : public NavWorldTest
//   {
//   protected:
//       ProbeTest() : NavWorldTest("box -512 -512 -64 512 512 0\n") {}
//   };
#pragma once

#include "game_shared/entity/collisionproperty.h"
#include "tests/server/ai/npctest.h"
#include "testworld.h"

class NavWorldTest : public NpcTest
{
protected:
	explicit NavWorldTest(const char *mapBody) : m_World(mapBody) {}

	void SetUp() override
	{
		NpcTest::SetUp();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
	}
	void TearDown() override
	{
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		NpcTest::TearDown();
	}

	CTestWorld m_World;
};
