// The beam segment drawer: a strip's vertices across the line of sight and
// the indices it adds to a caller's builder.
#include "client/world/beamsegdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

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

// A strip handed its frames from ComputeFrames draws the very vertices it
// draws point by point: a bent, uneven polyline seen from off its plane,
// with two and with several points.
TEST_F(BeamSegDrawTest, FramesComputedUpFrontDrawTheSameVertices)
{
	SetActiveView(Vector(-40, 30, 20), QAngle(10, 5, 0), 0);
	const BeamSegment bent[] = {
		{Vector(10, 0, 100), Vector(1, 0.5f, 0), 0.0f, 4.0f, 1.0f},
		{Vector(20, 7, 96), Vector(0.2f, 0.5f, 1), 0.3f, 6.0f, 0.8f},
		{Vector(33, -3, 110), Vector(1, 1, 1), 0.7f, 2.5f, 0.5f},
		{Vector(41, 12, 104), Vector(0, 0.25f, 0.75f), 1.1f, 9.0f, 0.25f},
		{Vector(58, 2, 90), Vector(1, 0, 0), 1.6f, 3.0f, 0.0f},
	};
	for (const int count : {2, 5})
	{
		std::vector<CParticleTestMesh::Vertex> drawn[2];
		for (int pass = 0; pass < 2; ++pass)
		{
			m_Materials.m_Mesh.m_Drawn.clear();
			BeamSegFrame frames[5];
			CBeamSegDraw draw;
			draw.Begin(count, nullptr);
			if (pass == 1)
			{
				CBeamSegDraw::ComputeFrames(bent, count, frames);
				draw.UseFrames(frames);
			}
			for (int i = 0; i < count; ++i)
				draw.AddSegment(bent[i]);
			draw.Finish();
			drawn[pass] = m_Materials.m_Mesh.m_Drawn;
		}
		ASSERT_EQ(drawn[0].size(), static_cast<size_t>(2 * count));
		ASSERT_EQ(drawn[1].size(), drawn[0].size());
		EXPECT_EQ(std::memcmp(drawn[0].data(), drawn[1].data(), drawn[0].size() * sizeof(drawn[0][0])), 0)
			<< count << " points";
	}
}
