// Ladders: the "info_ladder" box, its facing and width, the areas a ladder
// finds at its ends and how far below its top it looks.
#include <gtest/gtest.h>

#include "navtest.h"

namespace
{
// A floor with a wall 200 high north of y -40 (x -100 .. 100).
class NavLadderTest : public NavTest
{
protected:
	const char *Map() const override
	{
		// The south face of the wall lies at y -40, exactly where the ladder box of the first test
		// begins, so the box touches the wall from the south.
		return "box -1024 -1024 -64 1024 1024 0\n"
			   "box -100 -60 0 100 -40 200\n";
	}
	// A ladder at x 0, y 0 facing south, from 0 up to the height, connected
	// to the areas around it.
	CNavLadder *Ladder(float height)
	{
		CNavLadder *ladder = new CNavLadder;
		ladder->m_bottom = Vector(0, 400, 0);
		ladder->m_top = Vector(0, 400, height);
		ladder->m_width = 32.0f;
		ladder->m_length = height;
		ladder->m_dir = SOUTH;
		ladder->m_normal = Vector(0, 1, 0);
		Mesh().GetLadders().AddToTail(ladder);
		ladder->ConnectGeneratedLadder();
		return ladder;
	}
};
} // namespace

TEST_F(NavLadderTest, AnInfoLadderAgainstANorthWallFacesSouthWithItsWidth)
{
	CInfoLadder *entity = Make<CInfoLadder>("info_ladder");
	// One key is in capitals to check that the case of a key does not matter. If it were dropped,
	// the box would not start at y -40 and the ladder's position below would change.
	const char *keys[][2] = {{"mins.x", "-16"}, {"MINS.Y", "-40"}, {"mins.z", "0"}, {"maxs.x", "16"}, {"maxs.y", "-36"},
		{"maxs.z", "160"}};
	for (const auto &key : keys)
		entity->ApplyKeyValue(key[0], key[1]);
	EXPECT_EQ(entity->CollisionProp()->BoxMaxs(), Vector(16, -36, 160));

	CSpewCapture spew;
	Mesh().BuildLadders();
	ASSERT_EQ(Mesh().GetLadders().Count(), 1);
	const CNavLadder *ladder = Mesh().GetLadders()[0];
	EXPECT_EQ(ladder->m_dir, SOUTH);
	EXPECT_FLOAT_EQ(ladder->m_width, 32.0f);
	EXPECT_EQ(ladder->m_normal, Vector(0, 1, 0));
	EXPECT_FLOAT_EQ(ladder->m_top.z, 160.0f);
	// No area exists in this test, so the bottom has nothing to connect to. The y of -38 is the
	// middle of the box, halfway between -40 and -36.
	EXPECT_NE(spew.Text().find("ERROR: Unconnected ladder bottom at ( 0, -38, "), std::string::npos) << spew.Text();
}

TEST_F(NavLadderTest, TheTopSearchLooksNoDeeperThanTheLadderAndNeverBeyond120)
{
	// What counts is the depth of the area below the ladder's top. For length 30, a depth of 30 -
	// 9 = 21 is found and 22 is not; for length 200, 200 - 105 = 95 is found and 96 is not.
	struct Case
	{
		float length;
		float areaHeight;
		bool found;
	} cases[] = {{30, 9, true}, {30, 8, false}, {200, 105, true}, {200, 104, false}};
	for (const Case &c : cases)
	{
		CNavArea *top = AddFlatArea(-50, 320, 50, 395, c.areaHeight);
		CNavArea *foot = AddFlatArea(-50, 405, 50, 500, 0.0f);
		CSpewCapture spew;
		// Both areas must exist by now, because Ladder() connects as soon as it has filled in the
		// ladder.
		CNavLadder *ladder = Ladder(c.length);
		EXPECT_EQ(ladder->m_bottomArea, foot);
		EXPECT_EQ(ladder->m_topForwardArea, c.found ? top : nullptr) << c.length << " " << c.areaHeight;
		EXPECT_EQ(top->HasLadder(ladder, CNavArea::LADDER_DOWN), c.found);
		EXPECT_TRUE(foot->HasLadder(ladder, CNavArea::LADDER_UP));
		// Clears the mesh so that the next case cannot connect to these areas, which share its
		// footprint.
		Mesh().DestroyNavigationMesh();
	}
}

TEST_F(NavLadderTest, AFootFarAboveItsAreaKeepsTheLinkButTheAreaDropsTheLadder)
{
	CNavArea *foot = AddFlatArea(-50, 405, 50, 500, -80.0f);
	CSpewCapture spew;
	CNavLadder *ladder = Ladder(100);
	// The link is one-sided here: the ladder names the area, but the area does not list the
	// ladder.
	EXPECT_EQ(ladder->m_bottomArea, foot);
	EXPECT_FALSE(foot->HasLadder(ladder, CNavArea::LADDER_UP));
}

TEST_F(NavLadderTest, EditorLinksGoToTheEndNearerTheArea)
{
	CNavLadder *ladder = new CNavLadder;
	ladder->m_bottom = Vector(0, 0, 0);
	ladder->m_top = Vector(0, 0, 100);
	ladder->m_dir = SOUTH;
	Mesh().GetLadders().AddToTail(ladder);
	// The areas low and behind have the same footprint and differ only in height, so z alone
	// decides between the bottom at 0 and the top at 100.
	CNavArea *low = AddFlatArea(-50, 10, 50, 100, 0.0f);
	CNavArea *behind = AddFlatArea(-50, 10, 50, 100, 100.0f);
	CNavArea *forward = AddFlatArea(-50, -100, 50, -10, 100.0f);
	CNavArea *left = AddFlatArea(60, -50, 150, 50, 100.0f);
	for (CNavArea *area : {low, behind, forward, left})
		ladder->ConnectTo(area);
	EXPECT_EQ(ladder->m_bottomArea, low);
	EXPECT_EQ(ladder->m_topBehindArea, behind);
	EXPECT_EQ(ladder->m_topForwardArea, forward);
	EXPECT_EQ(ladder->m_topLeftArea, left) << "east is to the left of a ladder facing south";
	EXPECT_EQ(ladder->ConnectedAreaCount(), 4);
	// Only the slot that held this area is emptied; the forward link must survive.
	ladder->Disconnect(behind);
	EXPECT_EQ(ladder->m_topBehindArea, nullptr);
	EXPECT_TRUE(ladder->IsConnected(forward, 0));
	EXPECT_FALSE(ladder->IsConnected(forward, 1));
	EXPECT_EQ(ladder->GetPosAtHeight(25), Vector(0, 0, 25));
}
