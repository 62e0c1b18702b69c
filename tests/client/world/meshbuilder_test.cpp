// The mesh builder: reserved counts by kind, colour packing, the indices at
// finish, and a miscounting caller that writes past what it reserved.
#include <gtest/gtest.h>

#include <vector>

#include "client/world/meshbuilder.h"

namespace
{
// A mesh whose locked memory is exactly what was reserved (the sanitizer
// sees a write past it), keeping the counts it is given.
class CExactMesh final : public IMesh
{
public:
	void SetPrimitiveType(int kind) override { m_nKind = kind; }
	// Sizes each buffer for exactly the counts asked for, with no slack, and gives the builder
	// byte strides of three floats, four colour bytes and two floats a vertex. The reserved counts
	// are kept apart from those passed at unlock so that tests can compare them.
	void LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override
	{
		m_Positions.assign(static_cast<size_t>(vertexCount) * 3, 0.0f);
		m_Colors.assign(static_cast<size_t>(vertexCount) * 4, 0);
		m_TexCoords.assign(static_cast<size_t>(vertexCount) * 2, 0.0f);
		m_Indices.assign(static_cast<size_t>(indexCount), 0);
		desc = MeshDesc_t{};
		desc.m_VertexSize_Position = 3 * sizeof(float);
		desc.m_pPosition = m_Positions.data();
		desc.m_VertexSize_Color = 4;
		desc.m_pColor = m_Colors.data();
		desc.m_VertexSize_TexCoord[0] = 2 * sizeof(float);
		desc.m_pTexCoord[0] = m_TexCoords.data();
		// The other attributes: one scratch slot, never advanced.
		desc.m_pNormal = m_Scratch;
		for (int i = 1; i < 4; ++i)
			desc.m_pTexCoord[i] = m_Scratch;
		desc.m_pIndices = m_Indices.data();
		desc.m_nIndexSize = 1;
		m_nReservedVertices = vertexCount;
		m_nReservedIndices = indexCount;
	}
	void UnlockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override
	{
		m_nVertices = vertexCount;
		m_nIndices = indexCount;
	}
	void GenerateIndices(int kind, int vertexCount, MeshDesc_t &desc) override { m_nGeneratedFor = vertexCount; }
	void Draw(int firstIndex, int indexCount) override { ++m_nDraws; }

	std::vector<float> m_Positions;
	std::vector<uint8> m_Colors;
	std::vector<float> m_TexCoords;
	std::vector<uint16> m_Indices;
	float m_Scratch[3] = {};
	int m_nKind = -1;
	int m_nReservedVertices = 0, m_nReservedIndices = 0;
	// The counts start at -1 so that a mesh that was never unlocked cannot be mistaken for one
	// finished with nothing in it.
	int m_nVertices = -1, m_nIndices = -1, m_nGeneratedFor = -1, m_nDraws = 0;
};
} // namespace

TEST(MeshBuilderTest, EachKindReservesItsCountsAndFinishesWithItsIndexCount)
{
	const struct
	{
		// The first three numbers after the kind are the primitives asked for and the vertices and
		// indices they reserve. Three strip triangles need 3 + 2 vertices, three joined lines need
		// 4 vertices but 2 indices each, a loop saves the extra vertex by closing on its first,
		// and a five-sided polygon makes 3 triangles, so 9 indices.
		int m_nKind, m_nPrimitives, m_nVertices, m_nIndices, m_nMeshKind, m_nWritten, m_nFinalIndices;
	} cases[] = {
		{MATERIAL_QUADS, 2, 8, 12, MATERIAL_TRIANGLES, 5, 7}, // 6 x 5 / 4
		{MATERIAL_TRIANGLE_STRIP, 3, 5, 5, MATERIAL_TRIANGLE_STRIP, 5, 5},
		{MATERIAL_LINE_STRIP, 3, 4, 6, MATERIAL_LINES, 4, 6},
		{MATERIAL_LINE_LOOP, 3, 3, 6, MATERIAL_LINES, 3, 6},
		{MATERIAL_POLYGON, 5, 5, 9, MATERIAL_TRIANGLES, 5, 9},
		{MATERIAL_POINTS, 2, 2, 2, MATERIAL_POINTS, 2, 2},
	};
	for (const auto &c : cases)
	{
		CExactMesh mesh;
		MeshBuilder builder;
		builder.BeginMesh(&mesh, c.m_nKind, c.m_nPrimitives);
		EXPECT_EQ(mesh.m_nReservedVertices, c.m_nVertices) << c.m_nKind;
		EXPECT_EQ(mesh.m_nReservedIndices, c.m_nIndices) << c.m_nKind;
		EXPECT_EQ(mesh.m_nKind, c.m_nMeshKind) << c.m_nKind;
		// The quad row writes only 5 of its 8 reserved vertices. The final counts must follow what
		// was written: 30 / 4 gives 7 in whole numbers.
		for (int i = 0; i < c.m_nWritten; ++i)
		{
			builder.SetPosition3f(static_cast<float>(i), 0.0f, 0.0f);
			builder.NextVertex();
		}
		builder.FinishMesh(true);
		EXPECT_EQ(mesh.m_nVertices, c.m_nWritten) << c.m_nKind;
		EXPECT_EQ(mesh.m_nIndices, c.m_nFinalIndices) << c.m_nKind;
		EXPECT_EQ(mesh.m_nDraws, 1);
	}
}

TEST(MeshBuilderTest, ColoursArePackedBlueGreenRedAlphaRoundingTiesToEven)
{
	const struct
	{
		float m_flValue;
		// 0.5 scales to 127.5 and goes up to the even 128, while 2.5 goes down to 2 and 3.5 up to
		// 4. Rounding halves up would give 3 for the 2.5 row.
		uint8 m_Packed;
	} cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {0.25f, 64}, {2.5f / 255.0f, 2}, {3.5f / 255.0f, 4}};
	for (const auto &c : cases)
		EXPECT_EQ(MeshBuilder::PackColorComponent(c.m_flValue), c.m_Packed) << c.m_flValue;

	CExactMesh mesh;
	MeshBuilder builder;
	builder.BeginMesh(&mesh, MATERIAL_POINTS, 2);
	builder.SetColor4f(1.0f, 0.5f, 0.0f, 0.25f);
	builder.NextVertex();
	builder.SetColor3f(0.0f, 0.0f, 1.0f);
	builder.NextVertex();
	builder.FinishMesh();
	// The first vertex's red of 1 lands in the third byte and its alpha of 0.25 becomes 64. The
	// second vertex gave no alpha and comes out opaque, at 255.
	EXPECT_EQ(mesh.m_Colors, (std::vector<uint8>{0, 128, 255, 64, 255, 0, 0, 255}));
}

TEST(MeshBuilderTest, WritingPastTheReservedVerticesWritesNothing)
{
	CExactMesh mesh;
	MeshBuilder builder;
	builder.BeginMesh(&mesh, MATERIAL_QUADS, 1);
	// One quad reserves 4 vertices and 6 indices, so the last five vertices and most of the 20
	// indices below have no room and must be dropped.
	for (int i = 0; i < 9; ++i)
	{
		builder.SetPosition3f(1.0f, 2.0f, 3.0f);
		builder.SetColor3f(1.0f, 1.0f, 1.0f);
		builder.SetTexCoord2f(0, 0.5f, 0.5f);
		builder.NextVertex();
	}
	for (int i = 0; i < 20; ++i)
		builder.AddIndex(i);
	builder.FinishMesh();
	EXPECT_EQ(mesh.m_nVertices, 4);
	EXPECT_LE(mesh.m_nIndices, 6);
	// Element 9 is the x of the fourth vertex, after three vertices of three floats. It shows that
	// the last reserved slot is still filled and not refused too early.
	EXPECT_EQ(mesh.m_Positions[9], 1.0f);
}
