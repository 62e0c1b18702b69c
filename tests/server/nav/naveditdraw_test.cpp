// The editor's drawing primitives: the colour table, the doubled edit lines
// (half intensity through walls, full intensity depth-tested), the dashes of
// a transient outline, the corner squares and the area fill's colour text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navtest.h"
#include "recordingoverlay.h"
#include "server/nav/naveditdraw.h"
#include "server/player/baseplayer.h"

namespace
{
class NavEditDrawTest : public NavTest
{
protected:
	void SetUp() override
	{
		NavTest::SetUp();
		m_pSavedOverlay = debugoverlay;
		// The drawing functions write through this global pointer, so swapping it sends their
		// lines to the recorder.
		debugoverlay = &m_Overlay;
		// The host stands above the lines so that none is culled.
		m_Context.ReserveEdict(1);
		m_pHost = Make<CBasePlayer>("player");
		m_pHost->SetAbsoluteOrigin(Vector(0, 0, 200));
		m_pHost->SetAbsoluteAngles(QAngle(90, 0, 0));
		m_pHost->pl.v_angle = QAngle(90, 0, 0);
	}
	void TearDown() override
	{
		// The recorder is a member of the fixture, so the global must stop pointing at it before
		// the fixture is destroyed.
		debugoverlay = m_pSavedOverlay;
		NavTest::TearDown();
	}

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
	CBasePlayer *m_pHost = nullptr;
};

TEST_F(NavEditDrawTest, ColoursComeFromTheTableAndAnIndexOutsideItIsTheOrdinaryAreas)
{
	// The last two rows lie just past each end of the table. Both must give 255, 0, 0 instead of
	// reading beyond it.
	struct Case
	{
		int color, r, g, b;
	} cases[] = {
		{NavDegenerateFirstColor, 255, 255, 255},
		{NavSelectedColor, 255, 255, 0},
		{NavApproachPointColor, 255, 100, 0},
		{NavGridColor, 0, 64, 64},
		{NavAttributeAvoidColor, 255, 0, 0},
		{NUM_NAV_EDIT_COLORS, 255, 0, 0},
		{-1, 255, 0, 0},
	};
	for (const Case &c : cases)
	{
		// No expected channel is -1, so an output the function leaves unwritten shows up as a
		// mismatch.
		int r = -1, g = -1, b = -1;
		NavEditColorRGB(c.color, r, g, b);
		EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.color;
	}
}

TEST_F(NavEditDrawTest, AnEditLineIsRaisedAndDrawnTwice)
{
	// The colour is 255, 100, 0. The line seen through walls has each channel halved in whole
	// numbers, 127, 50, 0, and the depth-tested one has it in full. Both are lifted one unit in z.
	DrawEditLine(Vector(0, 0, 0), Vector(50, 0, 0), NavApproachPointColor);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 2u);
	const CRecordingOverlay::Line &through = m_Overlay.m_Lines[0];
	const CRecordingOverlay::Line &depth = m_Overlay.m_Lines[1];
	EXPECT_EQ(through.from, Vector(0, 0, 1));
	EXPECT_EQ(through.to, Vector(50, 0, 1));
	EXPECT_EQ((std::vector<int>{through.r, through.g, through.b}), (std::vector<int>{127, 50, 0}));
	EXPECT_TRUE(through.noDepthTest);
	EXPECT_FLOAT_EQ(through.duration, 0.1f);
	EXPECT_EQ((std::vector<int>{depth.r, depth.g, depth.b}), (std::vector<int>{255, 100, 0}));
	EXPECT_FALSE(depth.noDepthTest);
	EXPECT_FLOAT_EQ(depth.duration, 0.15f);
}

TEST_F(NavEditDrawTest, DashesAreSevenUnitsOneEveryTenAndNoneRunsPastTheEnd)
{
	// Dashes start at 0, 10, 20 and so on. At length 25 the third would end at 27 and is cut to
	// 25; at length 20 a third would have no length, so it is left out.
	struct Case
	{
		float length;
		std::vector<std::pair<float, float>> dashes;
	} cases[] = {
		{25.0f, {{0, 7}, {10, 17}, {20, 25}}},
		{20.0f, {{0, 7}, {10, 17}}},
		{5.0f, {{0, 5}}},
		{0.0f, {}},
	};
	for (const Case &c : cases)
	{
		m_Overlay.Reset();
		// The line runs along y, so the y of each recorded end is its distance from the start.
		DrawEditDashedLine(Vector(0, 0, 0), Vector(0, c.length, 0), NavCursorColor);
		std::vector<std::pair<float, float>> drawn;
		for (size_t i = 0; i < m_Overlay.m_Lines.size(); i += 2)  // each piece drawn twice
			drawn.push_back({m_Overlay.m_Lines[i].from.y, m_Overlay.m_Lines[i].to.y});
		EXPECT_EQ(drawn, c.dashes) << c.length;
		EXPECT_EQ(m_Overlay.m_Lines.size(), 2 * c.dashes.size()) << c.length;
	}
}

TEST_F(NavEditDrawTest, ACornerSquaresSideIsNineOrAThirdOfTheAreasSmallerSide)
{
	// The side is the smaller of 9 and a third of the shorter side: 100 / 3 is over 9 and gives 9,
	// 15 / 3 gives 5, and 12 / 3 gives 4.
	struct Case
	{
		float sizeX, sizeY, side;
	} cases[] = {
		{100, 100, 9},
		{15, 100, 5},
		{100, 12, 4},
	};
	for (const Case &c : cases)
	{
		CNavArea *area = AddFlatArea(0, 0, c.sizeX, c.sizeY);
		Vector square[4];
		area->CornerSquare(NORTH_WEST, square);
		EXPECT_EQ(square[0], Vector(0, 0, 0)) << c.sizeX << " x " << c.sizeY;
		EXPECT_EQ(square[1], Vector(c.side, 0, 0)) << c.sizeX << " x " << c.sizeY;
		EXPECT_EQ(square[2], Vector(c.side, c.side, 0)) << c.sizeX << " x " << c.sizeY;
		EXPECT_EQ(square[3], Vector(0, c.side, 0)) << c.sizeX << " x " << c.sizeY;
		// Index 2 is the square's south-east point wherever the square sits, so here it is found
		// by subtraction: for 15 by 100 it would lie at 15 - 0 with no inset, but the check wants
		// the point one side in.
		area->CornerSquare(SOUTH_EAST, square);
		EXPECT_EQ(square[2], Vector(c.sizeX - c.side, c.sizeY - c.side, 0)) << c.sizeX << " x " << c.sizeY;
	}
	Vector square[4];
	// NUM_CORNERS is one past the last corner, and the call must report failure for it.
	EXPECT_FALSE(AddFlatArea(200, 200, 300, 300)->CornerSquare(NUM_CORNERS, square));
}

TEST_F(NavEditDrawTest, TheFillColourNeedsFourIntegersAndIsClamped)
{
	// In the second row 300 comes down to 255 and -5 up to 0, while values in range pass
	// unchanged. Three numbers or a word must be refused.
	struct Case
	{
		const char *text;
		bool read;
		std::vector<int> rgba;
	} cases[] = {
		{"0 0 0 30", true, {0, 0, 0, 30}},
		{"300 -5 10 40", true, {255, 0, 10, 40}},
		{"1 2 3", false, {}},
		{"red", false, {}},
	};
	for (const Case &c : cases)
	{
		ScopedNavVar fill(nav_area_bgcolor, c.text);
		int r = 0, g = 0, b = 0, a = 0;
		EXPECT_EQ(NavAreaBackgroundColor(r, g, b, a), c.read) << c.text;
		// After a refusal the channels have no expected value, so they are compared only for text
		// that was read.
		if (c.read)
		{
			EXPECT_EQ((std::vector<int>{r, g, b, a}), c.rgba) << c.text;
		}
	}
}
} // namespace
