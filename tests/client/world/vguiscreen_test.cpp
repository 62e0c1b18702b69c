// In-world panel screens: the screen the view selects (distance, facing,
// flags, team, edges, ties), focus and buttons, and the panel a screen
// type makes.
#include <gtest/gtest.h>

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/world/vguiscreen.h"
#include "listpartition.h"
#include "tier1/matrix3x4.h"

namespace
{
// A 64 x 48 screen on a wall at x = distance, facing west (-x), centred on
// the x axis: the view from the origin looking east meets its middle.
class VGuiScreenFindTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = partition;
		partition = &m_Partition;
	}
	void TearDown() override
	{
		for (C_VGuiScreen *screen : m_Screens)
			screen->ReleaseObject();
		partition = m_pSaved;
	}
	C_VGuiScreen *Screen(float distance, int flags = VGUI_SCREEN_ACTIVE)
	{
		C_VGuiScreen *screen = new C_VGuiScreen;
		screen->InitNetworkedEntity(100 + static_cast<int>(m_Screens.size()), 1);
		screen->SetAbsoluteOrigin(Vector(distance, 32.0f, -24.0f));
		screen->SetAbsoluteAngles(QAngle(0.0f, -90.0f, 90.0f));
		screen->m_flWidth = 64.0f;
		screen->m_flHeight = 48.0f;
		screen->m_fScreenFlags = flags;
		m_Screens.push_back(screen);
		m_Partition.m_Entities.push_back(screen);
		return screen;
	}
	C_VGuiScreen *Find(const Vector &from = Vector(0, 0, 0), const QAngle &angles = QAngle(0, 0, 0), int team = 0)
	{
		return FindLookedAtVGuiScreen(from, angles, team);
	}
	CListPartition m_Partition;
	ISpatialPartition *m_pSaved = nullptr;
	std::vector<C_VGuiScreen *> m_Screens;
};

TEST_F(VGuiScreenFindTest, TheGeometryPutsTheCornersWhereTheScreenFacesTheViewer)
{
	C_VGuiScreen *screen = Screen(80.0f);
	Vector upperLeft, upperRight, lowerLeft;
	screen->ComputeScreenCorners(upperLeft, upperRight, lowerLeft);
	EXPECT_NEAR((upperLeft - Vector(80, 32, 24)).Length(), 0.0f, 1e-4f);
	EXPECT_NEAR((upperRight - Vector(80, -32, 24)).Length(), 0.0f, 1e-4f);
	EXPECT_NEAR((lowerLeft - Vector(80, 32, -24)).Length(), 0.0f, 1e-4f);
	EXPECT_FALSE(screen->IsFacingAway(Vector(0, 0, 0)));
	EXPECT_TRUE(screen->IsFacingAway(Vector(200, 0, 0)));
	// A viewer in the screen's plane (at its origin, so the product is exactly 0,
	// whatever the rounding of the face normal) still counts as facing.
	EXPECT_FALSE(screen->IsFacingAway(Vector(80, 32, -24))) << "exactly 0 faces the viewer";
}

TEST_F(VGuiScreenFindTest, AScreenEightyUnitsAheadIsFoundAndOneAHundredthFurtherIsNot)
{
	C_VGuiScreen *screen = Screen(80.0f);
	EXPECT_EQ(Find(), screen);
	ASSERT_EQ(m_Partition.m_SphereRadii.size(), 1u);
	EXPECT_EQ(m_Partition.m_SphereRadii[0], 80.0f);
	EXPECT_EQ(m_Partition.m_Masks[0], static_cast<SpatialPartitionListMask_t>(PARTITION_CLIENT_NON_STATIC_EDICTS));
	screen->SetAbsoluteOrigin(Vector(80.01f, 32.0f, -24.0f));
	EXPECT_EQ(Find(), nullptr);
	// Behind the plane: never.
	screen->SetAbsoluteOrigin(Vector(-10.0f, 32.0f, -24.0f));
	EXPECT_EQ(Find(Vector(0, 0, 0), QAngle(0, 180, 0)), nullptr);
}

TEST_F(VGuiScreenFindTest, AHitOnAnEdgeIsInsideAndPastItIsOut)
{
	C_VGuiScreen *screen = Screen(40.0f);
	const struct
	{
		Vector from;
		bool found;
	} cases[] = {
		{Vector(0, 0, 24), true},    // the top edge
		{Vector(0, 32, 0), true},    // the left edge
		{Vector(0, -32, -24), true}, // the lower-right corner
		{Vector(0, 0, 24.5f), false},
		{Vector(0, -32.5f, 0), false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Find(c.from) == screen, c.found) << c.from.y << " " << c.from.z;
}

TEST_F(VGuiScreenFindTest, FlagsInputAndTeamsDecideWhoMayUseAScreen)
{
	C_VGuiScreen *screen = Screen(40.0f, 0);
	EXPECT_EQ(Find(), nullptr) << "inactive";
	screen->m_fScreenFlags = VGUI_SCREEN_ACTIVE;
	screen->SetTakesInput(false);
	EXPECT_EQ(Find(), nullptr) << "takes no input (still drawn)";
	screen->SetTakesInput(true);

	C_BaseEntity owner;
	owner.InitNetworkedEntity(90, 1);
	owner.m_iTeamNum = 2;
	screen->m_hOwnerEntity = owner.GetRefEHandle();
	screen->m_fScreenFlags = VGUI_SCREEN_ACTIVE | VGUI_SCREEN_VISIBLE_TO_TEAMMATES;
	const struct
	{
		int team;
		bool found;
	} cases[] = {{2, true}, {3, false}, {0, true}};
	for (const auto &c : cases)
		EXPECT_EQ(Find(Vector(0, 0, 0), QAngle(0, 0, 0), c.team) == screen, c.found) << c.team;
	screen->m_hOwnerEntity = CBaseHandle();
	EXPECT_EQ(Find(Vector(0, 0, 0), QAngle(0, 0, 0), 3), screen) << "no owner: shown to every team";
}

TEST_F(VGuiScreenFindTest, TheNearerHitWinsAndATieGoesToTheLastCollected)
{
	C_VGuiScreen *near = Screen(30.0f);
	C_VGuiScreen *far = Screen(60.0f);
	EXPECT_EQ(Find(), near) << "visited last, but nearer";
	far->SetAbsoluteOrigin(near->GetAbsoluteOrigin());
	EXPECT_EQ(Find(), far) << "visited from the last collected: only a smaller fraction replaces it";
}

TEST(VGuiScreen, FocusButtonsAndThePendingRelease)
{
	C_VGuiScreen screen;
	screen.SetButtons(0x1 | 0x4);
	screen.SetButtons(0x4 | 0x800);
	EXPECT_EQ(screen.m_nNewlyPressedButtons, 0x800);
	EXPECT_EQ(screen.m_nNewlyReleasedButtons, 0x1);
	EXPECT_EQ(screen.m_nPreviousButtons, 0x5);
	UnfocusVGuiScreen(&screen);
	EXPECT_TRUE(screen.m_bReleaseFocusPending);
	EXPECT_EQ(screen.m_nPreviousButtons, 0);
	FocusVGuiScreen(&screen);
	EXPECT_TRUE(screen.m_bReleaseFocusPending) << "focusing again does not cancel the release";
	// Nothing for no entity, or one that is no screen.
	C_BaseEntity other;
	FocusVGuiScreen(nullptr);
	SetVGuiScreenButtons(&other, 1);
}

TEST(VGuiScreen, AnUnknownTypeLeavesNoPanelAndSizeZero)
{
	C_VGuiScreen screen;
	screen.CreateScreenPanel("no_such_screen");
	EXPECT_EQ(screen.ScreenPanel(), nullptr);
	EXPECT_EQ(screen.m_iPixelsWide, 0);
	EXPECT_EQ(screen.m_iPixelsHigh, 0);
	EXPECT_EQ(screen.DrawModelNow(1), 0);
}
} // namespace
