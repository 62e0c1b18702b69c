// Ladders in a test world: mount points ordered and lifted onto floors,
// blocked ones reported, dismount points collected along the ladder, and
// end-point pairs turned into ladders.
#include <gtest/gtest.h>

#include "logictest.h"
#include "server/mapents/funcladder.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"

namespace
{
// Builds ladders from key values in a small solid world and checks what they make of it. Each test
// makes its ladders, dismounts or end points first and then, where links by name matter, calls
// ActivateOnLevelStart by hand, because the lookup needs the other entities to exist. Results are
// read back through the ladder's positions, its dismount list or the captured console text. The
// fixture owns the rules and the world that the entities rely on.
class LadderTest : public LogicTest
{
protected:
	void TearDown() override
	{
		// Listed entities go before the base teardown, while the rules and the world, which are
		// fixture members, still exist.
		m_Context.RemoveListedEntities();
		LogicTest::TearDown();
	}

	// "top" and "bottom" only say which key gets the text; the ladder itself decides which point
	// is higher.
	CFuncLadder *MakeLadder(const char *name, const char *top, const char *bottom, const char *origin = "0 0 0")
	{
		return MakeLogic<CFuncLadder>("func_useableladder", 0, {{"origin", origin}, {"point0", top}, {"point1", bottom}},
			name);
	}
	CInfoLadderDismount *Dismount(const Vector &origin, const char *target = nullptr)
	{
		CInfoLadderDismount *dismount = Make<CInfoLadderDismount>("info_ladder_dismount");
		dismount->SetAbsoluteOrigin(origin);
		if (target)
			dismount->m_target = MakePooledString(target);
		return dismount;
	}

	CTestGameRules m_Rules;
	// A floor with its top at z 0 and a block from x 200 to 232.
	CTestWorld m_World{"box -512 -512 -64 512 512 0\nbox 200 -16 0 232 16 128\n"};
};
} // namespace

TEST_F(LadderTest, MountPointsAreOrderedLiftedOntoFloorsAndMadeRelative)
{
	ASSERT_EQ(m_World.Problems(), 0);
	// The points are given upside down. With the origin at z 50, a bottom lifted from -2 to 0 is
	// stored as 0 - 50 = -50.
	CFuncLadder *ladder = MakeLadder("ladder", "0 0 -2", "0 0 100", "0 0 50");
	Vector top, bottom;
	ladder->TopPosition(top);
	ladder->BottomPosition(bottom);
	EXPECT_EQ(top, Vector(0, 0, 100)) << "the higher point is the top";
	// 2 units inside the floor: lifted onto it (the trace stops a hair above).
	EXPECT_EQ(bottom.x, 0.0f);
	EXPECT_EQ(bottom.y, 0.0f);
	EXPECT_NEAR(bottom.z, 0.0f, 0.05f);
	EXPECT_NEAR(ladder->m_vecPlayerMountPositionBottom.z, -50.0f, 0.05f) << "kept relative to the ladder";

	CFuncLadder *above = MakeLadder("above", "0 40 100", "0 40 2");
	above->BottomPosition(bottom);
	EXPECT_EQ(bottom, Vector(0, 40, 2)) << "a free point stays";
	EXPECT_FALSE(above->m_bFakeLadder);

	CSpewCapture spew;
	// x 216, z 64 is the middle of the block, so no short lift can free the point.
	CFuncLadder *stuck = MakeLadder("stuck", "216 0 64", "100 0 0");
	stuck->TopPosition(top);
	EXPECT_EQ(top, Vector(216, 0, 64)) << "deep in solid: kept";
	EXPECT_NE(spew.DevText().find("Warning, funcladder with blocked top point (216.00 0.00 64.00) stuck in ("),
		std::string::npos)
		<< spew.Text();
}

TEST_F(LadderTest, DismountsAreSearchedAtTheTopTheBottomAndEvery40Units)
{
	CFuncLadder *ladder = MakeLadder("ladder", "0 0 100", "0 0 0");
	// This point and the next lie 99 from the ladder at heights 40 and 80, but 101 or more from
	// both ends, so only the steps between find them.
	Dismount(Vector(0, 99, 40));
	Dismount(Vector(0, 99, 80));
	// About 101 from the top, the nearest part of the ladder, and so left out.
	Dismount(Vector(0, 99, 120));
	// Only 50 from the bottom, so the foreign target name alone keeps it out.
	Dismount(Vector(0, -50, 0), "other_ladder");
	Dismount(Vector(0, -50, 100), "ladder");
	ladder->ActivateOnLevelStart();
	ASSERT_EQ(ladder->DismountCount(), 3);
	EXPECT_EQ(ladder->DismountAt(0)->CurrentAbsOrigin(), Vector(0, -50, 100)) << "found from the top";
	EXPECT_EQ(ladder->DismountAt(1)->CurrentAbsOrigin(), Vector(0, 99, 40));
	EXPECT_EQ(ladder->DismountAt(2)->CurrentAbsOrigin(), Vector(0, 99, 80));
	ladder->ActivateOnLevelStart();
	EXPECT_EQ(ladder->DismountCount(), 3) << "rebuilt, without duplicates";
}

TEST_F(LadderTest, ALadderOfNoFiniteLengthOrLongerThanTheWorldIsSearchedWithinTheWorld)
{
	// Map text's points: the search along the ladder ends (it stepped for
	// ever) and still finds the points at either end.
	for (const char *top : {"0 0 9999999999999", "0 0 nan", "0 0 inf"})
	{
		SCOPED_TRACE(top);
		CFuncLadder *ladder = MakeLadder("huge", top, "0 0 0");
		// Lies 50 from the bottom point, the one end that is finite in all three cases.
		Dismount(Vector(0, 50, 0), "huge");
		ladder->ActivateOnLevelStart();
		EXPECT_GE(ladder->DismountCount(), 1);
		// Clears this round's ladder and dismount, which share the name "huge" with the next
		// round's.
		m_Context.RemoveListedEntities();
	}
}

TEST_F(LadderTest, EndPointPairsBecomeALadder)
{
	// Only the low end names a target, so activating it is what makes the ladder.
	CFuncLadderEndPoint *low = MakeLogic<CFuncLadderEndPoint>("func_ladderendpoint", 0,
		{{"origin", "10 0 0"}, {"target", "high_end"}}, "low_end");
	MakeLogic<CFuncLadderEndPoint>("func_ladderendpoint", 0, {{"origin", "10 0 90"}}, "high_end");
	CFuncLadderEndPoint *lonely =
		MakeLogic<CFuncLadderEndPoint>("func_ladderendpoint", 0, {{"target", "nobody"}}, "lonely");
	{
		CSpewCapture spew;
		lonely->ActivateOnLevelStart();
		EXPECT_EQ(Reported(spew), "func_ladderendpoint(lonely) without matching target\n");
	}
	EXPECT_FALSE(lonely->IsMarkedForDeletion());

	low->ActivateOnLevelStart();
	EXPECT_TRUE(low->IsMarkedForDeletion());
	// The search starts at the head of the list; this test makes no ladder itself, so a match must
	// come from the pair.
	CFuncLadder *ladder = static_cast<CFuncLadder *>(gEntList.FindEntityOfClass(nullptr, "func_useableladder"));
	ASSERT_NE(ladder, nullptr);
	EXPECT_STREQ(ladder->GetEntityName(), "low_end");
	Vector top;
	ladder->TopPosition(top);
	EXPECT_EQ(top, Vector(10, 0, 90));
}
