// The dynamic mesh: its descriptor and the indices it generates per kind.
#include "host/render/hostmesh.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HostMesh, GeneratesTheIndicesOfEachKind)
{
	struct Case
	{
		int kind;
		int vertices;
		std::vector<uint16> indices;
	};
	// A line strip of n vertices needs 2 x (n - 1) indices and a loop 2 x n, so 4 vertices give 6
	// and 8. A polygon is a fan around vertex 0: 5 vertices make 3 triangles, 9 indices.
	const Case cases[] = {
		{MATERIAL_POINTS, 3, {}},
		{MATERIAL_TRIANGLES, 3, {0, 1, 2}},
		{MATERIAL_LINE_STRIP, 4, {0, 1, 1, 2, 2, 3}},
		{MATERIAL_LINE_LOOP, 4, {0, 1, 1, 2, 2, 3, 3, 0}},
		{MATERIAL_POLYGON, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
		// 5 quad vertices: 6 x 5 / 4 = 7 indices, of which one whole quad.
		{MATERIAL_QUADS, 5, {0, 1, 2, 0, 2, 3, 0}},
	};
	for (const Case &c : cases)
	{
		CHostMesh mesh(nullptr);
		MeshDesc_t desc;
		// Sixteen indices are room enough for each case, since the longest list has 9.
		mesh.LockMesh(c.vertices, 16, desc);
		mesh.GenerateIndices(c.kind, c.vertices, desc);
		const int count = CHostMesh::GeneratedIndexCount(c.kind, c.vertices);
		EXPECT_EQ(count, static_cast<int>(c.indices.size())) << c.kind;
		EXPECT_EQ(std::vector<uint16>(desc.m_pIndices, desc.m_pIndices + count), c.indices) << c.kind;
	}
}

TEST(HostMesh, TheDescriptorWalksTheVerticesAndUnlockChecksTheCounts)
{
	CHostMesh mesh(nullptr);
	MeshDesc_t desc;
	mesh.LockMesh(3, 3, desc);
	for (int i = 0; i < 3; ++i)
	{
		// The descriptor's sizes are strides in bytes, so the pointer is stepped as uint8 and cast
		// back; stepping a float pointer by them would go four times too far.
		float *position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pPosition) +
			i * desc.m_VertexSize_Position);
		position[0] = static_cast<float>(i);
		uint8 *color = desc.m_pColor + i * desc.m_VertexSize_Color;
		color[2] = static_cast<uint8>(10 * i);
	}
	mesh.UnlockMesh(3, 3, desc);
	EXPECT_EQ(mesh.VertexCount(), 3);
	EXPECT_FLOAT_EQ(mesh.Vertices()[2].m_Position[0], 2.0f);
	EXPECT_EQ(mesh.Vertices()[1].m_Color[2], 10);
	// More than was locked keeps nothing.
	mesh.LockMesh(3, 3, desc);
	mesh.UnlockMesh(4, 3, desc);
	EXPECT_EQ(mesh.VertexCount(), 0);
}
