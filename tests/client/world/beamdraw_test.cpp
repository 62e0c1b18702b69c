// The beam drawing routines, seen through the meshes they draw: how many
// points a beam gets, its shading along its length, the tesla fork and its
// depth bound, the spline's points, discs, rings, trails and halo quads, and
// the bad input that draws nothing.
#include "client/world/beamdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "client/effects/beams.h"
#include "spritedrawfakes.h"
#include "testglobals.h"

namespace
{
class BeamDrawTest : public SpriteDrawFixture
{
protected:
	void SetUp() override
	{
		SpriteDrawFixture::SetUp();
		for (float &value : m_Noise)
			value = 0.5f;
		m_Materials.m_Mesh.m_Drawn.clear();
		m_Materials.m_Mesh.m_nDraws = 0;
	}
	size_t DrawnVertices() { return m_Materials.m_Mesh.m_Drawn.size(); }
	int Draws() const { return m_Materials.m_Mesh.m_nDraws; }
	void Reset()
	{
		m_Materials.m_Mesh.m_Drawn.clear();
		m_Materials.m_Mesh.m_nDraws = 0;
	}

	// A straight beam from (100, -50, 0) along +y, seen from the origin.
	void Straight(float length, float startWidth, float endWidth, int segments, int flags = 0,
		float amplitude = 0.0f, float fadeLength = 0.0f)
	{
		DrawBeamSegments(NOISE_DIVISIONS, m_Noise, Sprite(), 0.0f, 5, Vector(100, -50, 0), Vector(0, length, 0),
			startWidth, endWidth, amplitude, 0.0f, 0.0f, segments, flags, Vector(1, 1, 1), fadeLength, 1.0f);
	}
	void Tesla(int segments, float startWidth, float endWidth)
	{
		DrawTeslaBeamSegments(NOISE_DIVISIONS, m_Noise, Sprite(), 0.0f, 5, Vector(100, -50, 0), Vector(0, 100, 0),
			startWidth, endWidth, 0.0f, 0.0f, 0.0f, segments, 0, Vector(1, 1, 1), 0.0f, 1.0f);
	}

	CScopedTestGlobals m_Globals{gpGlobals, 0.0f};
	float m_Noise[NOISE_DIVISIONS + 1];
};
} // namespace

TEST_F(BeamDrawTest, AStraightBeamHasPiecesNoShorterThanItsHalfWidth)
{
	const struct
	{
		float length, startWidth, endWidth;
		int segments, flags;
		size_t points;
	} cases[] = {
		// 100 / 19 is below 40 x 0.5 x 1.414: trunc(100 / 28.28) + 1 points.
		{100, 40, 10, 20, 0, 4},
		{100, 1, 1, 20, 0, 20},
		// Never more points than noise entries.
		{1000, 1, 1, 500, 0, NOISE_DIVISIONS},
		// Sine noise draws at least 16.
		{100, 1, 1, 8, FBEAM_SINENOISE, 16},
		// A beam far wider than long still has its two ends.
		{1, 1000, 1000, 20, 0, 2},
	};
	for (const auto &c : cases)
	{
		Reset();
		Straight(c.length, c.startWidth, c.endWidth, c.segments, c.flags);
		EXPECT_EQ(Draws(), 1) << c.length << " " << c.segments;
		EXPECT_EQ(DrawnVertices(), 2 * c.points) << c.length << " " << c.segments;
	}
}

TEST_F(BeamDrawTest, ShadingInAndOutRampsTheColourAlongTheBeam)
{
	Straight(100, 1, 1, 5, FBEAM_SHADEIN | FBEAM_SHADEOUT, 0.0f, 100.0f);
	const std::vector<CParticleTestMesh::Vertex> &drawn = m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 10u);
	// Red in memory byte 2: 0, 0.5 (127.5 rounds to the even 128), 1, 0.5, 0.
	const int expected[5] = {0, 128, 255, 128, 0};
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ(drawn[2 * i].m_Color[2], expected[i]) << i;
		EXPECT_EQ(drawn[2 * i + 1].m_Color[2], expected[i]) << i;
	}
	// The texture repeats every 100 units, from 0.
	EXPECT_FLOAT_EQ(drawn[8].m_TexCoord[1], 1.0f);
}

TEST_F(BeamDrawTest, ATeslaBeamForksAtItsMidpointOnlyForAnEvenCountAndAWideEnoughPoint)
{
	const struct
	{
		int segments;
		float startWidth, endWidth;
		int draws;
	} cases[] = {
		// 2 x 3.33 x 0.25 > 1 at point 5 of 10; the fork's own midpoint is
		// too thin to fork again.
		{10, 6, 0, 2},
		{9, 6, 0, 1},
		// 2 x 1 x 0.25 = 0.5: no fork.
		{10, 1, 1, 1},
		// An end width of 3 keeps every level's midpoint wide enough: the
		// forks stop at the depth bound.
		{10, 3, 3, 1 + kMaxTeslaBranchDepth},
	};
	for (const auto &c : cases)
	{
		Reset();
		Tesla(c.segments, c.startWidth, c.endWidth);
		EXPECT_EQ(Draws(), c.draws) << c.segments << " " << c.startWidth;
		EXPECT_EQ(DrawnVertices(), static_cast<size_t>(2 * c.segments * c.draws)) << c.segments;
	}
	// The fork starts at point 5 of the first strip.
	Reset();
	Tesla(10, 6, 0);
	const std::vector<CParticleTestMesh::Vertex> &drawn = m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 40u);
	for (int axis = 0; axis < 3; ++axis)
		EXPECT_FLOAT_EQ((drawn[20].m_Pos[axis] + drawn[21].m_Pos[axis]) * 0.5f,
			(drawn[10].m_Pos[axis] + drawn[11].m_Pos[axis]) * 0.5f);
}

TEST_F(BeamDrawTest, ASplineSpanEmitsItsPointsAfterItsStart)
{
	const Vector points[3] = {Vector(100, -50, 0), Vector(100, 50, 0), Vector(100, 50, 80)};
	const struct
	{
		int pointCount, segments;
		size_t drawnPoints;
	} cases[] = {{2, 8, 7}, {3, 8, 14}, {1, 8, 0}, {2, 1, 0}};
	for (const auto &c : cases)
	{
		Reset();
		DrawSplineBeamSegments(NOISE_DIVISIONS, m_Noise, Sprite(), nullptr, 1.0f, 0.0f, 5, c.pointCount, points, 2,
			2, 0.0f, 0.0f, 0.0f, c.segments, 0, Vector(1, 1, 1), 0.0f, 1.0f);
		EXPECT_EQ(DrawnVertices(), 2 * c.drawnPoints) << c.pointCount << " " << c.segments;
	}
	// The last point is the last control point.
	Reset();
	DrawSplineBeamSegments(NOISE_DIVISIONS, m_Noise, Sprite(), nullptr, 1.0f, 0.0f, 5, 2, points, 2, 2, 0.0f, 0.0f,
		0.0f, 8, 0, Vector(1, 1, 1), 0.0f, 1.0f);
	const std::vector<CParticleTestMesh::Vertex> &drawn = m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 14u);
	EXPECT_NEAR((drawn[12].m_Pos[1] + drawn[13].m_Pos[1]) * 0.5f, 50.0f, 1e-3f);
}

TEST_F(BeamDrawTest, DiscsCylindersRingsTrailsAndHalosWriteTheirVertices)
{
	DrawBeamDisc(NOISE_DIVISIONS, m_Noise, Sprite(), 0.0f, 5, Vector(100, 0, 0), Vector(0, 0, 10), 4.0f, 0.0f,
		1.0f, 0.0f, 2, Vector(1, 1, 1), 1.0f);
	// Two steps: the centre twice and the rim at 0 and a whole turn.
	EXPECT_EQ(DrawnVertices(), 4u);

	Reset();
	DrawBeamCylinder(NOISE_DIVISIONS, m_Noise, Sprite(), 0.0f, 5, Vector(100, 0, 0), Vector(0, 0, 10), 4.0f, 0.0f,
		1.0f, 0.0f, 8, Vector(1, 1, 1), 1.0f);
	ASSERT_EQ(DrawnVertices(), 16u);
	// The top edge is black, the bottom edge coloured.
	EXPECT_EQ(m_Materials.m_Mesh.m_Drawn[0].m_Color[2], 0);
	EXPECT_EQ(m_Materials.m_Mesh.m_Drawn[1].m_Color[2], 255);

	// Segments 10: trunc(10 pi) = 31 points after the first.
	Reset();
	DrawBeamRing(NOISE_DIVISIONS, m_Noise, nullptr, Sprite(), 0.0f, 5, Vector(100, -20, 0), Vector(0, 40, 0),
		2.0f, 0.0f, 0.0f, 0.0f, 10, Vector(1, 1, 1), 1.0f);
	EXPECT_EQ(DrawnVertices(), 62u);

	// One trail node: one quad from the start's edge to the node's, black at
	// the node.
	Reset();
	BeamTrailPoint node{nullptr, 5.0f, Vector(100, 30, 0), Vector(0, 0, 0)};
	Vector next(0, 0, 0), start(0, 0, 0);
	DrawBeamFollowTrail(Sprite(), &node, 0, 5, Vector(100, 0, 0), next, start, 5.0f, Vector(100, 0, 0), 0, 2.0f,
		10.0f, 0.0f, Vector(1, 1, 1), 1.0f);
	ASSERT_EQ(DrawnVertices(), 4u);
	EXPECT_GT(m_Materials.m_Mesh.m_Drawn[0].m_Color[2], 0);
	EXPECT_EQ(m_Materials.m_Mesh.m_Drawn[2].m_Color[2], 0);
	EXPECT_EQ(m_Materials.m_Mesh.m_Drawn[3].m_Color[2], 0);

	Reset();
	DrawBeamHalo(Sprite(), 0.0f, 3, Vector(100, 0, 0), 8.0f, Vector(1, 1, 1), 1.0f);
	ASSERT_EQ(DrawnVertices(), 4u);
	// A quad facing the view along +x: 8 units either way in y and z.
	EXPECT_FLOAT_EQ(m_Materials.m_Mesh.m_Drawn[0].m_Pos[2], -8.0f);
	EXPECT_FLOAT_EQ(m_Materials.m_Mesh.m_Drawn[2].m_Pos[2], 8.0f);
}

TEST_F(BeamDrawTest, BadInputDrawsNothing)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct
	{
		float length, startWidth, endWidth;
		int segments;
		float amplitude;
	} cases[] = {
		{100, nan, 1, 10, 0}, {100, 1, inf, 10, 0}, {inf, 1, 1, 10, 0}, {nan, 1, 1, 10, 0},
		{0, 1, 1, 10, 0},     {100, 0, 0, 10, 0},   {100, 1, 1, 1, 0},   {100, 1, 1, 10, nan},
	};
	for (const auto &c : cases)
	{
		Straight(c.length, c.startWidth, c.endWidth, c.segments, 0, c.amplitude);
		DrawTeslaBeamSegments(NOISE_DIVISIONS, m_Noise, Sprite(), 0.0f, 5, Vector(0, 0, 0),
			Vector(0, c.length, 0), c.startWidth, c.endWidth, c.amplitude, 0.0f, 0.0f, c.segments, 0,
			Vector(1, 1, 1), 0.0f, 1.0f);
	}
	DrawBeamSegments(NOISE_DIVISIONS, nullptr, Sprite(), 0.0f, 5, Vector(0, 0, 0), Vector(0, 100, 0), 1, 1, 0, 0, 0,
		10, 0, Vector(1, 1, 1), 0, 1);
	// No sprite material: nothing.
	DrawBeamSegments(NOISE_DIVISIONS, m_Noise, nullptr, 0.0f, 5, Vector(0, 0, 0), Vector(0, 100, 0), 1, 1, 0, 0, 0,
		10, 0, Vector(1, 1, 1), 0, 1);
	DrawBeamHalo(Sprite(), 0.0f, 3, Vector(100, 0, 0), nan, Vector(1, 1, 1), 1.0f);
	EXPECT_EQ(Draws(), 0);
	EXPECT_EQ(DrawnVertices(), 0u);
}
