// The effect list's quads, lines and cubes: a quad's life in passes, its
// wrapped yaw and packed colours, a cube drawn until its lifetime runs out,
// a discrete line invisible until it has moved.
#include "client/effects/fxlines.h"

#include <gtest/gtest.h>

#include "client/effects/fxcube.h"
#include "particletest.h"
#include "tier1/appsystems.h"

namespace
{
// The effect code's material system is the test one for the scope.
class FxLinesTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pMaterialSystem;
		g_pMaterialSystem = &m_Particles.m_Materials;
	}
	void TearDown() override
	{
		m_List.ClearEffects();
		g_pMaterialSystem = m_pSaved;
	}
	std::vector<CParticleTestMesh::Vertex> &Drawn() { return m_Particles.m_Materials.m_Mesh.m_Drawn; }

	CParticleTestScope m_Particles;
	CEffectsList m_List;
	IMaterialSystem *m_pSaved = nullptr;
};

FXQuadRecord Quad(float dieTime)
{
	FXQuadRecord record;
	record.m_vecNormal.Init(0, 0, 1);
	record.m_flStartScale = record.m_flEndScale = 10.0f;
	record.m_flStartAlpha = 1.0f;
	record.m_flEndAlpha = 0.0f;
	record.m_flDieTime = dieTime;
	record.m_Color.Init(1, 1, 1);
	return record;
}
} // namespace

// Die time 2 drawn with 0.5 four times: alpha at t = 0.25, 0.5, 0.75 and 1,
// then removed.
TEST_F(FxLinesTest, AQuadIsDrawnEachPassUntilItsLifeEnds)
{
	m_List.QueueEffect(new CFXQuad(Quad(2.0f)));
	const unsigned char alphas[] = {191, 128, 64, 0};
	for (int pass = 0; pass < 4; ++pass)
	{
		Drawn().clear();
		m_List.DrawEffects(0.5);
		ASSERT_EQ(Drawn().size(), 4u) << pass;
		EXPECT_EQ(Drawn()[0].m_Color[3], alphas[pass]) << pass;
		EXPECT_EQ(m_List.Count(), pass < 3 ? 1 : 0) << pass;
	}
}

// The yaw is kept wrapped through a 16-bit angle; colour channels are
// × 255 rounded to even and kept to their byte (0.5, 1.0, 1.5 → 128, 255,
// 126).
TEST_F(FxLinesTest, AQuadsYawWrapsAndItsColoursPackToBytes)
{
	const struct
	{
		float yaw, rate, after;
	} cases[] = {{350, 20, 10}, {-10, 0, 350}};
	for (const auto &c : cases)
	{
		FXQuadRecord record = Quad(10.0f);
		record.m_flYaw = c.yaw;
		record.m_flDeltaYaw = c.rate;
		record.m_Color.Init(0.5f, 1.0f, 1.5f);
		CFXQuad quad(record);
		Drawn().clear();
		quad.RenderFrame(1.0);
		EXPECT_NEAR(quad.Record().m_flYaw, c.after, 0.01f) << c.yaw;
		ASSERT_EQ(Drawn().size(), 4u);
		// Memory order blue, green, red, alpha.
		EXPECT_EQ(Drawn()[0].m_Color[2], 128);
		EXPECT_EQ(Drawn()[0].m_Color[1], 255);
		EXPECT_EQ(Drawn()[0].m_Color[0], 126);
	}
}

// Lifetime 0.5 in passes of 0.25: drawn twice (the second time as it runs
// out), then gone.
TEST_F(FxLinesTest, ACubeIsDrawnUntilItsLifetimeRunsOut)
{
	FX_Cube *cube = new FX_Cube(nullptr);
	cube->m_vecMins.Init(-1, -1, -1);
	cube->m_vecMaxs.Init(1, 1, 1);
	cube->m_vecColor.Init(1, 0, 0);
	cube->m_flLifeTime = 0.5f;
	m_List.QueueEffect(cube);
	for (int pass = 0; pass < 2; ++pass)
	{
		Drawn().clear();
		m_List.DrawEffects(0.25);
		EXPECT_EQ(Drawn().size(), 24u) << "six sides of four vertices";
		EXPECT_EQ(m_List.Count(), pass == 0 ? 1 : 0);
	}
}

// A discrete line has not moved on its first frame of no time: nothing
// drawn; once its head is out it draws its quads.
TEST_F(FxLinesTest, ADiscreteLineIsInvisibleUntilItMoves)
{
	CFXDiscreetLine line("Line", Vector(0, 0, 0), Vector(1, 0, 0), 1000.0f, 100.0f, 500.0f, 1.0f, 1.0f,
		"effects/spark");
	Drawn().clear();
	line.RenderFrame(0.0);
	EXPECT_TRUE(Drawn().empty());
	line.RenderFrame(0.05);
	EXPECT_FALSE(Drawn().empty());
}
