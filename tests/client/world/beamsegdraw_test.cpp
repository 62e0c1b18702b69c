// The beam segment drawer: a strip's vertices across the line of sight and
// the indices it adds to a caller's builder.
#include "client/world/beamsegdraw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/view/viewrender.h"
#include "particletest.h"
#include "tier1/appsystems.h"

namespace
{
class BeamSegDrawTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
		m_SavedOrigin = ActiveViewOrigin();
		m_SavedAngles = ActiveViewAngles();
		m_nSavedId = ActiveViewId();
		// Looking along +x from the origin: a beam along +x at z 100 is
		// widened along y.
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 0);
	}
	void TearDown() override
	{
		SetActiveView(m_SavedOrigin, m_SavedAngles, m_nSavedId);
		g_pActiveMaterialSystem = m_pSaved;
	}
	static BeamSegment Point(float x, float width)
	{
		return BeamSegment{Vector(x, 0, 100), Vector(1, 0.5f, 0), x / 10.0f, width, 1.0f};
	}

	CParticleTestMaterials m_Materials;
	IMaterialSystem *m_pSaved = nullptr;
	Vector m_SavedOrigin;
	QAngle m_SavedAngles;
	int m_nSavedId = 0;
};
} // namespace

TEST_F(BeamSegDrawTest, TwoPointsGiveFourVerticesAcrossTheLineOfSight)
{
	CBeamSegDraw draw;
	draw.Begin(2, nullptr);
	draw.AddSegment(Point(10, 4));
	draw.AddSegment(Point(20, 8));
	draw.Finish();
	const std::vector<CParticleTestMesh::Vertex> &drawn = m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 4u);
	// Both points are widened along the one edge's side vector (along y).
	EXPECT_FLOAT_EQ(drawn[0].m_Pos[0], 10.0f);
	EXPECT_FLOAT_EQ(std::fabs(drawn[0].m_Pos[1]), 2.0f);
	EXPECT_FLOAT_EQ(drawn[1].m_Pos[1], -drawn[0].m_Pos[1]);
	EXPECT_FLOAT_EQ(std::fabs(drawn[2].m_Pos[1]), 4.0f);
	EXPECT_FLOAT_EQ(drawn[2].m_Pos[2], 100.0f);
	EXPECT_EQ(drawn[0].m_TexCoord[0], 0.0f);
	EXPECT_EQ(drawn[1].m_TexCoord[0], 1.0f);
	EXPECT_FLOAT_EQ(drawn[2].m_TexCoord[1], 2.0f);
	// Colour bytes in memory order blue, green, red, alpha.
	EXPECT_EQ(drawn[0].m_Color[2], 255);
	EXPECT_EQ(drawn[0].m_Color[1], 128);
	EXPECT_EQ(drawn[0].m_Color[3], 255);
}

TEST_F(BeamSegDrawTest, ACallersBuilderGetsSixIndicesForEachPairAfterTheFirst)
{
	MeshBuilder builder;
	builder.BeginMesh(&m_Materials.m_Mesh, MATERIAL_TRIANGLES, 8);
	CBeamSegDraw draw;
	draw.Begin(3, nullptr, &builder, 0);
	draw.AddSegment(Point(10, 4));
	EXPECT_EQ(builder.IndexCount(), 0);
	draw.AddSegment(Point(20, 4));
	EXPECT_EQ(builder.IndexCount(), 0);
	draw.AddSegment(Point(30, 4));
	EXPECT_EQ(builder.VertexCount(), 6);
	EXPECT_EQ(builder.IndexCount(), 12);
	const std::vector<unsigned short> &indices = m_Materials.m_Mesh.m_Indices;
	EXPECT_EQ(std::vector<unsigned short>(indices.begin(), indices.begin() + 6),
		(std::vector<unsigned short>{0, 1, 2, 1, 3, 2}));
	draw.Finish();
	EXPECT_EQ(m_Materials.m_Mesh.m_nDraws, 0);
	builder.FinishMesh(false);
}
