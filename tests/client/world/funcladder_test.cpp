// Usable ladders on the client: map keys, the spawn that hides the ladder
// and orders its mount positions, and the dismount point's class.
#include <gtest/gtest.h>

#include "client/core/classmap.h"
#include "client/world/funcladder.h"

namespace
{
TEST(FuncLadder, SpawnHidesTheLadderAndPutsTheHigherMountOnTop)
{
	// Whole positions are exchanged, not just heights: in the second case the x of 4 moves to the
	// top along with its z of 128. Equal heights are not exchanged.
	const struct
	{
		Vector top, bottom;
		Vector expectTop, expectBottom;
	} cases[] = {
		{Vector(0, 0, 128), Vector(0, 0, 0), Vector(0, 0, 128), Vector(0, 0, 0)},
		{Vector(0, 0, 0), Vector(4, 0, 128), Vector(4, 0, 128), Vector(0, 0, 0)}, // upside down
		{Vector(1, 0, 64), Vector(2, 0, 64), Vector(1, 0, 64), Vector(2, 0, 64)}, // level: as received
	};
	for (const auto &c : cases)
	{
		C_FuncLadder ladder;
		ladder.m_bFakeLadder = true; // handled like a real one
		ladder.m_vecPlayerMountPositionTop = c.top;
		ladder.m_vecPlayerMountPositionBottom = c.bottom;
		// The mounts are put in order during the spawn, so they must be set before this call.
		ladder.SpawnEntity();
		EXPECT_EQ(ladder.m_vecPlayerMountPositionTop, c.expectTop);
		EXPECT_EQ(ladder.m_vecPlayerMountPositionBottom, c.expectBottom);
		EXPECT_TRUE(ladder.GetEffectFlags() & EF_NODRAW);
		EXPECT_EQ(ladder.GetSolidKind(), SOLID_NONE);
		EXPECT_TRUE(ladder.GetEngineFlags() & 0x80);
		EXPECT_EQ(ladder.m_CollisionGroup, 0);
	}
}

TEST(FuncLadder, MapKeysSetTheMountsAndTheDisabledFlag)
{
	C_FuncLadder ladder;
	EXPECT_TRUE(ladder.ApplyKeyValue("point0", "0 0 10"));
	EXPECT_TRUE(ladder.ApplyKeyValue("point1", "0 0 90"));
	EXPECT_TRUE(ladder.ApplyKeyValue("StartDisabled", "1"));
	EXPECT_TRUE(ladder.m_bDisabled);
	// The numbers in the keys do not decide which mount is the top: point1 ends up there because
	// 90 is higher than 10, and it is the spawn that settles this.
	ladder.SpawnEntity();
	EXPECT_EQ(ladder.m_vecPlayerMountPositionTop, Vector(0, 0, 90));
	EXPECT_EQ(ladder.m_vecPlayerMountPositionBottom, Vector(0, 0, 10));
	EXPECT_EQ(ladder.m_Dismounts.Count(), 0);
}

// Each map name must lead to an entity that declares the networked class name, which for a ladder
// is CFuncLadder and not the C++ name C_FuncLadder.
TEST(FuncLadder, TheClassMapMakesLaddersAndDismountPoints)
{
	const struct
	{
		const char *mapName, *className;
	} cases[] = {{"func_useableladder", "CFuncLadder"}, {"info_ladder_dismount", "CInfoLadderDismount"}};
	for (const auto &c : cases)
	{
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(c.mapName);
		ASSERT_NE(entity, nullptr) << c.mapName;
		EXPECT_STREQ(entity->GetDeclaredClassName(), c.className);
		// The test owns the entity it created and gives it up through ReleaseObject rather than
		// delete.
		entity->ReleaseObject();
	}
}
} // namespace
