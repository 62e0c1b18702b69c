/*
 * Holds the per-draw steps of the builder and the count arithmetic behind them. BeginMesh turns a
 * primitive count into a reserve and hands over to BeginIndexedMesh, which locks the mesh and
 * points the write cursors at the memory described in m_Desc. The writers advance those cursors,
 * and FinishMesh passes the counts reached back through the unlock. A non-null m_pMesh marks an
 * open draw: with a null mesh, or after FinishMesh, the writers return without touching memory.
 */
#include "client/world/meshbuilder.h"

#include <cstddef>

#include <cstring>
#include <initializer_list>

namespace
{
// The vertices and indices reserved for n primitives of a kind.
void ReservedCounts(int kind, int n, int &vertices, int &indices)
{
	switch (kind)
	{
	case MATERIAL_POINTS: vertices = n; indices = n; break;
	case MATERIAL_LINES: vertices = 2 * n; indices = 2 * n; break;
	case MATERIAL_TRIANGLES: vertices = 3 * n; indices = 3 * n; break;
	case MATERIAL_TRIANGLE_STRIP: vertices = n + 2; indices = n + 2; break;
	case MATERIAL_LINE_STRIP: vertices = n + 1; indices = 2 * n; break;
	case MATERIAL_LINE_LOOP: vertices = n; indices = 2 * n; break;
	case MATERIAL_POLYGON: vertices = n; indices = 3 * n - 6; break;
	case MATERIAL_QUADS: vertices = 4 * n; indices = 6 * n; break;
	default: vertices = indices = 0; break;
	}
	// A small n can go below zero: a polygon of 1 gives 3 * 1 - 6 = -3 indices, which becomes 0.
	if (vertices < 0)
		vertices = 0;
	if (indices < 0)
		indices = 0;
}

// The index count at finish for v vertices written.
int FinishedIndexCount(int kind, int v)
{
	// At a full reserve this agrees with ReservedCounts: a line strip of 3 reserves 4 vertices and
	// 6 indices, and 4 written vertices give 2 * 4 - 2 = 6.
	switch (kind)
	{
	case MATERIAL_LINE_STRIP: return v > 0 ? 2 * v - 2 : 0;
	case MATERIAL_LINE_LOOP: return 2 * v;
	case MATERIAL_POLYGON: return v >= 3 ? 3 * v - 6 : 0;
	case MATERIAL_QUADS: return 6 * v / 4;
	default: return v;
	}
}

// The kind the mesh is told it draws.
int MeshKindOf(int kind)
{
	switch (kind)
	{
	case MATERIAL_LINE_STRIP:
	case MATERIAL_LINE_LOOP: return MATERIAL_LINES;
	case MATERIAL_POLYGON:
	case MATERIAL_QUADS: return MATERIAL_TRIANGLES;
	default: return kind;
	}
}
} // namespace

MeshBuilder::MeshBuilder() = default;

void MeshBuilder::BeginMesh(IMesh *mesh, int kind, int primitiveCount)
{
	int vertices, indices;
	ReservedCounts(kind, primitiveCount, vertices, indices);
	BeginIndexedMesh(mesh, kind, vertices, indices);
	// Set after BeginIndexedMesh, which clears the flag; set earlier it would be lost and
	// FinishMesh would generate no indices.
	m_bGenerateIndices = true;
}

void MeshBuilder::BeginIndexedMesh(IMesh *mesh, int kind, int vertexCount, int indexCount)
{
	m_pMesh = mesh;
	m_nKind = kind;
	m_nMaxVertices = vertexCount > 0 ? vertexCount : 0;
	m_nMaxIndices = indexCount > 0 ? indexCount : 0;
	m_nVerticesWritten = m_nIndexCount = m_nCurrentVertex = m_nCurrentIndex = 0;
	m_bGenerateIndices = false;
	if (!mesh)
		return;
	mesh->SetPrimitiveType(MeshKindOf(kind));
	mesh->LockMesh(m_nMaxVertices, m_nMaxIndices, m_Desc);
	// The cursors are copied once LockMesh has filled m_Desc. Tangents have none, since
	// WriteAtVertex works out their address from the vertex number.
	m_pCurrPosition = m_Desc.m_pPosition;
	m_pCurrNormal = m_Desc.m_pNormal;
	for (int i = 0; i < 4; ++i)
		m_pCurrTexCoord[i] = m_Desc.m_pTexCoord[i];
	m_pCurrColor = m_Desc.m_pColor;
}

void MeshBuilder::FinishMesh(bool draw)
{
	if (!m_pMesh)
		return;
	if (m_bGenerateIndices)
	{
		m_nIndexCount = FinishedIndexCount(m_nKind, m_nVerticesWritten);
		if (m_nIndexCount > m_nMaxIndices)
			m_nIndexCount = m_nMaxIndices;
		if (m_nKind != MATERIAL_POINTS)
			m_pMesh->GenerateIndices(m_nKind, m_nVerticesWritten, m_Desc);
	}
	if (m_nVerticesWritten > 0)
		m_pMesh->ValidateData(m_nVerticesWritten, m_nIndexCount, m_Desc);
	// Runs even with no vertices written, so that the lock taken in BeginIndexedMesh is released.
	m_pMesh->UnlockMesh(m_nVerticesWritten, m_nIndexCount, m_Desc);
	if (draw)
		m_pMesh->Draw(-1, 0);
	m_pMesh = nullptr;
	m_nMaxVertices = m_nMaxIndices = 0;
}

void MeshBuilder::SetNormal(const Vector &normal)
{
	if (!HasRoomForVertex())
		return;
	m_pCurrNormal[0] = normal.x;
	m_pCurrNormal[1] = normal.y;
	m_pCurrNormal[2] = normal.z;
}

void MeshBuilder::SetColor3f(float r, float g, float b)
{
	SetColor4ub(PackColorComponent(r), PackColorComponent(g), PackColorComponent(b), 255);
}

void MeshBuilder::AddQuadIndices(int a, int b, int c, int d)
{
	const int step = m_Desc.m_nIndexSize;
	// With a limit of 10 and 6 indices written, 6 + 6 > 10 takes the slow path, which keeps 4 more
	// and drops 2.
	if (!m_pMesh || step != 1 || m_nCurrentIndex + 6 > IndexLimit())
	{
		// Near the end of the reserve (or with wider index steps) one by one,
		// so that exactly the indices that fit are kept.
		for (int index : {a, b, c, b, d, c})
			AddIndex(index);
		return;
	}
	const int first = m_Desc.m_nFirstVertex;
	uint16 *out = m_Desc.m_pIndices + m_nCurrentIndex;
	out[0] = static_cast<uint16>(first + a);
	out[1] = static_cast<uint16>(first + b);
	out[2] = static_cast<uint16>(first + c);
	out[3] = static_cast<uint16>(first + b);
	out[4] = static_cast<uint16>(first + d);
	out[5] = static_cast<uint16>(first + c);
	m_nCurrentIndex += 6;
	m_nIndexCount = m_nCurrentIndex;
}
