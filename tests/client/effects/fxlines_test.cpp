// The effect list's quads, lines and cubes: a quad's life in passes, its
// wrapped yaw and packed colours, a cube drawn until its lifetime runs out,
// a discrete line invisible until it has moved.
#include "client/effects/fxlines.h"

#include <gtest/gtest.h>

#include "client/effects/fxcube.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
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
		m_pSaved = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Particles.m_Materials;
	}
	void TearDown() override
	{
		m_List.ClearEffects();
		g_pActiveMaterialSystem = m_pSaved;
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

TEST_F(FxLinesTest, AFadedLineIsEightVerticesFadingAtItsEnds)
{
	m_Particles.m_Materials.Add("effects/laser", 16, 16);
	IMaterial *material = m_Particles.m_Materials.FindMaterial("effects/laser", nullptr, true, nullptr);
	// Seen from above: the side is +y.
	SetActiveView(Vector(50, 0, 100), QAngle(90, 0, 0), VIEW_ID_MAIN);
	const unsigned char colour[4] = {10, 20, 30, 40};
	const struct
	{
		float m_flFade, m_flF;
	} cases[] = {{10.0f, 0.1f}, {0.0f, 0.0f}, {60.0f, 0.25f}};
	for (const auto &c : cases)
	{
		Drawn().clear();
		FX_DrawLineFade(Vector(0, 0, 0), Vector(100, 0, 0), 2.0f, material, colour, c.m_flFade);
		ASSERT_EQ(Drawn().size(), 8u) << c.m_flFade;
		const float a = 100.0f * c.m_flF, b = 100.0f * (c.m_flF == 0.25f ? 0.75f : 1.0f - c.m_flF);
		const float expected[8][4] = {{0, 0, 0.5f, 0}, {a, 0, 0.5f, c.m_flF}, {a, -2, 1, c.m_flF},
			{a, 2, 0, c.m_flF}, {b, 0, 0.5f, 1 - c.m_flF}, {b, -2, 1, 1 - c.m_flF}, {b, 2, 0, 1 - c.m_flF},
			{100, 0, 0.5f, 1}};
		for (int i = 0; i < 8; ++i)
		{
			const CParticleTestMesh::Vertex &v = Drawn()[static_cast<size_t>(i)];
			EXPECT_NEAR(v.m_Pos[0], expected[i][0], 1e-4f) << c.m_flFade << " " << i;
			EXPECT_NEAR(v.m_Pos[1], expected[i][1], 1e-4f) << c.m_flFade << " " << i;
			EXPECT_FLOAT_EQ(v.m_TexCoord[0], expected[i][2]) << i;
			EXPECT_NEAR(v.m_TexCoord[1], expected[i][3], 1e-6f) << i;
			const bool end = i == 0 || i == 7;
			EXPECT_EQ(v.m_Color[3], end ? 0 : 40) << i;
			EXPECT_EQ(v.m_Color[2], end ? 0 : 10) << i;
		}
	}
	const unsigned short indices[24] = {0, 2, 1, 0, 1, 3, 7, 4, 5, 7, 6, 4, 1, 4, 6, 1, 6, 3, 1, 5, 4, 1, 2, 5};
	for (int i = 0; i < 24; ++i)
		EXPECT_EQ(m_Particles.m_Materials.m_Mesh.m_Indices[static_cast<size_t>(i)], indices[i]) << i;
}

namespace
{
class CTestEnvelope final : public C_EnvelopeFX
{
public:
	void GetDrawBounds(Vector &mins, Vector &maxs) override
	{
		mins.Init(-8, -8, -8);
		maxs.Init(8, 8, 8);
	}
};
} // namespace

TEST(EnvelopeFX, EntersTheLeafSystemWhileActiveAndLeavesItWhenNot)
{
	CTestEnvelope envelope;
	envelope.SetEffectOrigin(Vector(1, 2, 3));
	EXPECT_EQ(envelope.GetDrawOrigin(), Vector(1, 2, 3));
	EXPECT_EQ(envelope.GetRenderToWorldMatrix()[1][3], 2.0f);
	EXPECT_EQ(envelope.GetRenderToWorldMatrix()[0][0], 1.0f);
	EXPECT_EQ(envelope.DrawModelNow(0), 0);
	// Inactive: no handle after an update.
	envelope.Update();
	EXPECT_EQ(envelope.GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
	envelope.EffectInit(5, 2);
	EXPECT_TRUE(envelope.IsEffectActive());
	envelope.Update();
	const ClientRenderHandle_t handle = envelope.GetRenderHandleRef();
	ASSERT_NE(handle, INVALID_CLIENT_RENDER_HANDLE);
	EXPECT_EQ(ClientLeafSystem()->RenderableOf(handle), &envelope);
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(handle), RENDER_GROUP_TRANSLUCENT_ENTITY);
	// Another update keeps the same record.
	envelope.Update();
	EXPECT_EQ(envelope.GetRenderHandleRef(), handle);
	envelope.EffectShutdown();
	envelope.Update();
	EXPECT_EQ(envelope.GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
	// Active again when it goes: its destructor takes the record away.
	envelope.EffectInit(5, 2);
	envelope.Update();
	EXPECT_NE(envelope.GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
}
