// The light glow: its colour by the distance from the view, seen from behind
// when directional, and what a colour change leaves alone.
#include "client/world/lightglow.h"

#include <gtest/gtest.h>

#include "client/view/viewrender.h"

namespace
{
class LightGlowTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_SavedOrigin = ActiveViewOrigin();
		m_SavedAngles = ActiveViewAngles();
		m_nSavedId = ActiveViewId();
	}
	void TearDown() override { SetActiveView(m_SavedOrigin, m_SavedAngles, m_nSavedId); }
	// The glow's red at a viewer that far along x from the glow.
	static float RedAt(C_LightGlowOverlay &glow, float x)
	{
		SetActiveView(Vector(x, 0, 0), QAngle(0, 0, 0), 0);
		float horz = 0, vert = 0;
		Vector colour;
		glow.ComputeSpriteLook(1.0f, 0, horz, vert, colour);
		EXPECT_EQ(horz, 16.0f);
		EXPECT_EQ(vert, 8.0f);
		return colour.x;
	}

	Vector m_SavedOrigin;
	QAngle m_SavedAngles;
	int m_nSavedId = 0;
};
} // namespace

TEST_F(LightGlowTest, TheGlowFadesInWithDistanceAndOutAgainPastTheOuterMaximum)
{
	C_LightGlow entity;
	entity.m_clrRender = 0x000000FF;
	entity.m_nHorizontalSize = 16;
	entity.m_nVerticalSize = 8;
	entity.m_nMinDist = 100;
	entity.m_nMaxDist = 300;
	entity.OnDataChanged(DATA_UPDATE_CREATED);
	C_LightGlowOverlay &glow = entity.m_Glow;
	EXPECT_TRUE(glow.IsActivated());
	const struct
	{
		int outerMax;
		float x, red;
	} cases[] = {
		{0, 50, 0.0f}, {0, 200, 0.5f}, {0, 1000, 1.0f},
		{500, 400, 0.5f}, {500, 600, 0.0f}, {500, 250, 0.75f},
	};
	for (const auto &c : cases)
	{
		glow.m_nOuterMaxDist = c.outerMax;
		EXPECT_FLOAT_EQ(RedAt(glow, c.x), c.red) << c.outerMax << " " << c.x;
	}
	// Equal distances: no fade band, black nearer than it, full beyond.
	glow.m_nMinDist = glow.m_nMaxDist = 300;
	glow.m_nOuterMaxDist = 0;
	EXPECT_EQ(RedAt(glow, 299), 0.0f);
	EXPECT_EQ(RedAt(glow, 301), 1.0f);
	entity.NotifyTransmitState(SHOULDTRANSMIT_END);
	EXPECT_FALSE(glow.IsActivated());
}

TEST_F(LightGlowTest, ADirectionalGlowIsBlackFromBehindAndAColourChangeKeepsTheRest)
{
	C_LightGlow entity;
	entity.m_clrRender = 0x0000FF00;
	entity.m_nHorizontalSize = 16;
	entity.m_nVerticalSize = 8;
	entity.m_nMinDist = 0;
	entity.m_nMaxDist = 10;
	entity.m_spawnflags = 1;
	entity.OnDataChanged(DATA_UPDATE_CREATED);
	C_LightGlowOverlay &glow = entity.m_Glow;
	glow.m_Sprites[0].m_vColor.x = 1.0f;
	EXPECT_EQ(RedAt(glow, 50), 1.0f);
	EXPECT_EQ(RedAt(glow, -50), 0.0f);

	entity.m_clrRender = 0x00000080;
	entity.m_nHorizontalSize = 99;
	entity.m_nMaxDist = 99;
	entity.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_FLOAT_EQ(glow.m_Sprites[0].m_vColor.x, 128.0f / 255.0f);
	EXPECT_EQ(glow.m_Sprites[0].m_flHorzSize, 16.0f);
	EXPECT_EQ(glow.m_nMaxDist, 10);
}
