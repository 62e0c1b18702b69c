// The sprite renderer: one quad of the sprite's frame along its axes, the
// render modes' blends, glows faded and grown with the distance, and the
// cases that draw nothing.
#include "client/world/spriterenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/spritemodeldata.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/ivrenderview.h"
#include "convarscope.h"
#include "engine/imodelinfo.h"
#include "particletest.h"
#include "spritedrawfakes.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

extern ConVar r_drawsprites;
extern ConVar default_fov;

namespace
{
class SpriteRendererTest : public SpriteDrawFixture
{
protected:
	int Draw(const EngineModel *model, const Vector &origin, int renderMode, float scale, int renderFx = 0)
	{
		return m_Renderer.DrawSprite(nullptr, model, origin, QAngle(0, 0, 0), 0.0f, nullptr, 0, renderMode, renderFx,
			200, 100, 150, 250, scale, 1.0f);
	}

	C_SpriteRenderer m_Renderer;
};
} // namespace

TEST_F(SpriteRendererTest, AViewFacingSpriteIsOneQuadOfItsFrameAroundTheOrigin)
{
	// Orientation 0 (upright, parallel to the view): right is -y, up is z.
	ASSERT_EQ(Draw(Sprite(), Vector(100, 0, 0), 0, 0.5f), 1);
	ASSERT_EQ(Drawn().size(), 4u);
	EXPECT_EQ(m_Materials.m_pLastBound, m_Data.GetMaterial());
	// 64 x 32 at scale 0.5 about the centre: 16 to each side, 8 up and down.
	const float expected[4][5] = {{100, 16, -8, 1.0f / 128, 1 - 1.0f / 64}, {100, 16, 8, 1.0f / 128, 1.0f / 64},
		{100, -16, 8, 1 - 1.0f / 128, 1.0f / 64}, {100, -16, -8, 1 - 1.0f / 128, 1 - 1.0f / 64}};
	for (int i = 0; i < 4; ++i)
	{
		const CParticleTestMesh::Vertex &v = Drawn()[static_cast<size_t>(i)];
		EXPECT_NEAR(v.m_Pos[0], expected[i][0], 1e-4f) << i;
		EXPECT_NEAR(v.m_Pos[1], expected[i][1], 1e-4f) << i;
		EXPECT_NEAR(v.m_Pos[2], expected[i][2], 1e-4f) << i;
		EXPECT_FLOAT_EQ(v.m_TexCoord[0], expected[i][3]) << i;
		EXPECT_FLOAT_EQ(v.m_TexCoord[1], expected[i][4]) << i;
		// Blue, green, red, alpha in memory; render mode 0 keeps the colour.
		EXPECT_EQ(v.m_Color[2], 100);
		EXPECT_EQ(v.m_Color[1], 150);
		EXPECT_EQ(v.m_Color[0], 250);
		EXPECT_EQ(v.m_Color[3], 200);
	}
}

TEST_F(SpriteRendererTest, RenderModesBlendAndGlowsFadeAndGrowWithDistance)
{
	// Render mode 0 draws at full blend whatever the engine's blend was.
	m_Render.m_flBlend = 0.0f;
	EXPECT_EQ(Draw(Sprite(), Vector(100, 0, 0), 0, 1.0f), 1);
	EXPECT_FLOAT_EQ(m_Render.m_flBlend, 1.0f);
	// Another mode takes the engine's blend and skips a zero one.
	m_Render.m_flBlend = 0.0f;
	EXPECT_EQ(Draw(Sprite(), Vector(100, 0, 0), 5, 1.0f), 0);

	// A glow 2400 units away: a quarter of its seen fraction, its colour
	// scaled, and its scale grown by the distance (x 12): 64 x 12 wide.
	m_Materials.m_Mesh.m_Drawn.clear();
	m_Render.m_flBlend = 1.0f;
	ASSERT_EQ(Draw(Sprite(), Vector(2400, 0, 0), 3, 1.0f), 1);
	EXPECT_FLOAT_EQ(m_Render.m_flBlend, 0.25f);
	ASSERT_EQ(Drawn().size(), 4u);
	EXPECT_EQ(Drawn()[0].m_Color[2], 25);
	EXPECT_NEAR(Drawn()[0].m_Pos[1] - Drawn()[2].m_Pos[1], 64.0f * 12.0f, 1e-2f);
	// Render mode 9 keeps its scale; a scale of 0 counts as 1.
	m_Materials.m_Mesh.m_Drawn.clear();
	ASSERT_EQ(Draw(Sprite(), Vector(2400, 0, 0), 9, 0.0f), 1);
	EXPECT_NEAR(Drawn()[0].m_Pos[1] - Drawn()[2].m_Pos[1], 64.0f, 1e-3f);
	// Render effect 14: the seen fraction times alpha / 255 at any distance.
	m_Render.m_flBlend = 1.0f;
	ASSERT_EQ(Draw(Sprite(), Vector(9000, 0, 0), 3, 1.0f, 14), 1);
	EXPECT_NEAR(m_Render.m_flBlend, 200.0f / 255.0f, 1e-6f);
}

TEST_F(SpriteRendererTest, NothingIsDrawnWithoutASpriteOrWithSpritesOff)
{
	const EngineModel *studio = m_Info.Studio();
	EXPECT_EQ(Draw(nullptr, Vector(100, 0, 0), 0, 1.0f), 0);
	EXPECT_EQ(Draw(studio, Vector(100, 0, 0), 0, 1.0f), 0);
	m_Info.m_pData = nullptr;
	EXPECT_EQ(Draw(Sprite(), Vector(100, 0, 0), 0, 1.0f), 0);
	m_Info.m_pData = &m_Data;
	{
		CVarScope off(r_drawsprites, "0");
		EXPECT_EQ(Draw(Sprite(), Vector(100, 0, 0), 0, 1.0f), 0);
	}
	EXPECT_TRUE(Drawn().empty());
}

TEST_F(SpriteRendererTest, TheToolsDrawARenderablesSpriteAGlowFadedAndTheBlendPutBack)
{
	C_BaseEntity entity;
	entity.SetAbsoluteOrigin(Vector(2400, 0, 0));
	uint32 visibility = 0;
	// No model: nothing to draw.
	EXPECT_FALSE(ClientTools()->DrawSprite(&entity, 1.0f, 0.0f, 3, 0, Color(100, 150, 250, 200), &visibility));
	EXPECT_FALSE(ClientTools()->DrawSprite(nullptr, 1.0f, 0.0f, 3, 0, Color(100, 150, 250, 200), &visibility));
	EXPECT_TRUE(Drawn().empty());

	// A glow 2400 units away is drawn at a quarter of its colour, grown by
	// the distance; the engine's blend is the one from before afterwards.
	entity.SetModelByNumber(3);
	m_Render.m_flBlend = 1.0f;
	ASSERT_TRUE(ClientTools()->DrawSprite(&entity, 1.0f, 0.0f, 3, 0, Color(100, 150, 250, 200), &visibility));
	ASSERT_EQ(Drawn().size(), 4u);
	EXPECT_EQ(Drawn()[0].m_Color[2], 25);
	EXPECT_NEAR(Drawn()[0].m_Pos[1] - Drawn()[2].m_Pos[1], 64.0f * 12.0f, 1e-2f);
	EXPECT_FLOAT_EQ(m_Render.m_flBlend, 1.0f);
	// A plain sprite keeps its colour.
	m_Materials.m_Mesh.m_Drawn.clear();
	ASSERT_TRUE(ClientTools()->DrawSprite(&entity, 1.0f, 0.0f, 0, 0, Color(100, 150, 250, 200), &visibility));
	ASSERT_EQ(Drawn().size(), 4u);
	EXPECT_EQ(Drawn()[0].m_Color[2], 100);
}

TEST_F(SpriteRendererTest, SpriteAxesFollowTheOrientationType)
{
	Vector forward, right, up;
	// A type-2 sprite rolled 90 degrees: right is the view's up, up the
	// view's right negated.
	GetSpriteAxes(2, Vector(100, 0, 0), QAngle(0, 0, 90), forward, right, up);
	EXPECT_NEAR((right - ActiveViewUp()).Length(), 0.0f, 1e-5f);
	EXPECT_NEAR((up + ActiveViewRight()).Length(), 0.0f, 1e-5f);
	// Type 1 faces the origin's direction from the world origin, upright.
	GetSpriteAxes(1, Vector(0, 100, 0), QAngle(0, 0, 0), forward, right, up);
	EXPECT_NEAR((up - Vector(0, 0, 1)).Length(), 0.0f, 1e-6f);
	EXPECT_NEAR((right - Vector(-1, 0, 0)).Length(), 0.0f, 1e-6f);
	// Aspect ratio of the 64 x 32 frame.
	EXPECT_FLOAT_EQ(SpriteAspectRatio(&m_Data), 2.0f);
	EXPECT_FLOAT_EQ(SpriteAspectRatio(nullptr), 1.0f);
}

TEST_F(SpriteRendererTest, AZoomedLocalPlayerSeesDistantGlowsAsNearer)
{
	// Zoomed to half the default field of view, a glow 2400 units away is
	// faded and grown as one 1200 away.
	C_BasePlayer local;
	local.m_Local.m_iFOV = local.m_Local.m_iFOVStart = default_fov.GetInt() / 2;
	ASSERT_FLOAT_EQ(local.FieldOfViewScale(), 0.5f);
	C_BaseEntity::SetLocalPlayerEntity(&local);
	m_Render.m_flBlend = 1.0f;
	const int drawn = Draw(Sprite(), Vector(2400, 0, 0), 3, 1.0f);
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	ASSERT_EQ(drawn, 1);
	EXPECT_FLOAT_EQ(m_Render.m_flBlend, 1.0f);
	ASSERT_EQ(Drawn().size(), 4u);
	EXPECT_NEAR(Drawn()[0].m_Pos[1] - Drawn()[2].m_Pos[1], 64.0f * 6.0f, 1e-2f);
}
