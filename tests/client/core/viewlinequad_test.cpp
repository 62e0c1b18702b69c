// View-space line quads: segments clipped to the camera plane, and the quad
// across the line of sight.
#include <gtest/gtest.h>

#include <vector>

#include "client/core/viewlinequad.h"
#include "client/effects/particleeffectbinding.h"
#include "client/world/meshbuilder.h"
#include "particletest.h"

namespace
{
// Compares by component to within four float steps, which absorbs rounding in the clipping and
// treats 0 and -0 as equal.
void ExpectVector(const Vector &actual, const Vector &expected)
{
	EXPECT_FLOAT_EQ(actual.x, expected.x);
	EXPECT_FLOAT_EQ(actual.y, expected.y);
	EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// The camera looks down -z, so a point is in front when its z is negative. The function returns
// true when nothing of the segment is left, which is the reverse of ComputeViewLineQuad's result.
TEST(ViewLineQuad, SegmentsAreClippedToThePartInFrontOfTheCamera)
{
	struct Case
	{
		const char *what;
		Vector start, delta;
		bool dropped;
		Vector clippedStart, clippedDelta;
	};
	// Deltas are relative to the start. In "start behind", z runs from 2 to -2 and meets the plane
	// halfway, so the start becomes (3, 0, 0) and the delta halves to (2, 0, -2), which keeps the
	// end at (5, 0, -2). A segment lying in the plane itself counts as dropped.
	const Case cases[] = {
		{"in front", Vector(1, 2, -3), Vector(0, 1, -1), false, Vector(1, 2, -3), Vector(0, 1, -1)},
		{"behind", Vector(0, 0, 5), Vector(1, 0, 1), true, Vector(), Vector()},
		// The start behind: it moves to z = 0 and the end stays put.
		{"start behind", Vector(1, 0, 2), Vector(4, 0, -4), false, Vector(3, 0, 0), Vector(2, 0, -2)},
		{"end behind", Vector(1, 0, -2), Vector(0, 0, 4), false, Vector(1, 0, -2), Vector(0, 0, 2)},
		{"ending on the plane", Vector(0, 0, 0), Vector(1, 0, 0), true, Vector(), Vector()},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// The nines match no expected result, so an output that was left unwritten fails the
		// comparison. For a dropped segment the outputs are not looked at.
		Vector start(9, 9, 9), delta(9, 9, 9);
		EXPECT_EQ(ClipSegmentToViewPlane(c.start, c.delta, start, delta), c.dropped);
		if (c.dropped)
			continue;
		ExpectVector(start, c.clippedStart);
		ExpectVector(delta, c.clippedDelta);
	}
}

TEST(ViewLineQuad, TheQuadLiesAcrossTheLineOfSightAtHalfTheWidth)
{
	Vector corners[4];
	// Seen from the camera the segment runs along x, so the width goes along y: 2 units give 1 to
	// either side. Corners 0 and 1 belong to the start, 2 and 3 to the end.
	ASSERT_TRUE(ComputeViewLineQuad(Vector(0, 0, -10), Vector(10, 0, 0), 2.0f, corners));
	ExpectVector(corners[0], Vector(0, -1, -10));
	ExpectVector(corners[1], Vector(0, 1, -10));
	ExpectVector(corners[2], Vector(10, -1, -10));
	ExpectVector(corners[3], Vector(10, 1, -10));

	// Crossing the camera plane: the quad covers only the front part.
	ASSERT_TRUE(ComputeViewLineQuad(Vector(0, 1, 4), Vector(0, 0, -8), 2.0f, corners));
	// Of the run from z = 4 to z = -4 the part from 0 to -4 remains. Corner 0 shows the clipped
	// start and corner 2 the untouched end.
	EXPECT_FLOAT_EQ(corners[0].z, 0.0f);
	EXPECT_FLOAT_EQ(corners[2].z, -4.0f);

	// A segment along the line of sight has no direction across it to spread the width in, so
	// there is no quad.
	EXPECT_FALSE(ComputeViewLineQuad(Vector(0, 0, -10), Vector(0, 0, 5), 2.0f, corners)) << "straight at the camera";
	EXPECT_FALSE(ComputeViewLineQuad(Vector(0, 0, 10), Vector(1, 0, 0), 2.0f, corners)) << "behind the camera";
}

// Draws one segment into a quad mesh and answers the vertices written.
std::vector<CParticleTestMesh::Vertex> DrawnVertices(const Vector &start, const Vector &delta, float width)
{
	CParticleTestMesh mesh;
	MeshBuilder builder;
	builder.BeginMesh(&mesh, MATERIAL_QUADS, 1);
	const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
	DrawViewLineQuad(builder, start, delta, width, colour, 0.25f, 0.75f);
	// Bounds the copy below to the vertices really written, so a segment that draws nothing gives
	// an empty vector. The copy is needed because the mesh ends with this function.
	const int written = builder.VertexCount();
	builder.FinishMesh(false);
	return std::vector<CParticleTestMesh::Vertex>(mesh.m_Locked.begin(), mesh.m_Locked.begin() + written);
}

TEST(ViewLineQuad, DrawingWritesTheClippedQuadAroundItsCornersOrNothing)
{
	struct Case
	{
		const char *what;
		Vector start, delta;
		int vertices;
		// Corners 1, 2, 4, 3 of the clipped segment when drawn.
		Vector corners[4];
	};
	// Corners are listed around the outline: the start pair, then the end pair swapped. In the
	// order ComputeViewLineQuad gives them the edges of the quad would cross.
	const Case cases[] = {
		{"in front", Vector(0, 0, -10), Vector(10, 0, 0), 4,
			{Vector(0, -1, -10), Vector(0, 1, -10), Vector(10, 1, -10), Vector(10, -1, -10)}},
		// From 4 behind the camera to 4 in front: only the front half is drawn.
		{"crossing the camera plane", Vector(0, 1, 4), Vector(0, 0, -8), 4,
			{Vector(-1, 1, 0), Vector(1, 1, 0), Vector(1, 1, -4), Vector(-1, 1, -4)}},
		{"behind the camera", Vector(0, 0, 10), Vector(1, 0, 0), 0, {}},
		{"pointing at the camera", Vector(0, 0, -10), Vector(0, 0, 5), 0, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		const std::vector<CParticleTestMesh::Vertex> drawn = DrawnVertices(c.start, c.delta, 2.0f);
		// Ends the test on a wrong count before the loop reads vertices that may not exist.
		ASSERT_EQ(static_cast<int>(drawn.size()), c.vertices);
		const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
		// v runs along the segment and u across it. The clipped case expects the same values, so
		// the texture range is fitted to the part that is drawn and not cut along with it.
		const float v[4] = {0.25f, 0.25f, 0.75f, 0.75f};
		for (int i = 0; i < c.vertices; ++i)
		{
			SCOPED_TRACE(i);
			ExpectVector(Vector(drawn[i].m_Pos[0], drawn[i].m_Pos[1], drawn[i].m_Pos[2]), c.corners[i]);
			EXPECT_FLOAT_EQ(drawn[i].m_TexCoord[0], u[i]);
			EXPECT_FLOAT_EQ(drawn[i].m_TexCoord[1], v[i]);
			// Blue, green, red, alpha in memory.
			EXPECT_EQ(drawn[i].m_Color[0], 0);
			// Half of 255 is not a whole number, so the expected byte comes from the builder's own
			// packing and its rounding is not repeated here.
			EXPECT_EQ(drawn[i].m_Color[1], MeshBuilder::PackColorComponent(0.5f));
			EXPECT_EQ(drawn[i].m_Color[2], 255);
			EXPECT_EQ(drawn[i].m_Color[3], 255);
		}
	}
}

TEST(ViewLineQuad, TheEffectRecordFormDrawsOnlyThroughItsMeshBuilder)
{
	const float colour[4] = {1, 1, 1, 1};
	// Neither a missing record nor one without a builder reaches a mesh.
	DrawViewLineQuad(static_cast<ParticleDrawContext *>(nullptr), Vector(0, 0, -10), Vector(10, 0, 0), 2.0f, colour,
		0.0f, 1.0f);
	ParticleDrawContext context;
	DrawViewLineQuad(&context, Vector(0, 0, -10), Vector(10, 0, 0), 2.0f, colour, 0.0f, 1.0f);

	CParticleTestMesh mesh;
	MeshBuilder builder;
	builder.BeginMesh(&mesh, MATERIAL_QUADS, 1);
	// The context that drew nothing above now draws, with the builder as the one change. The
	// builder has been opened first, because the draw call adds vertices to a mesh already begun.
	context.m_pMeshBuilder = &builder;
	DrawViewLineQuad(&context, Vector(0, 0, -10), Vector(10, 0, 0), 2.0f, colour, 0.0f, 1.0f);
	EXPECT_EQ(builder.VertexCount(), 4);
	builder.FinishMesh(false);
}
} // namespace
