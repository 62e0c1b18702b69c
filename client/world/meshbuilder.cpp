#include "client/world/meshbuilder.h"

#include <cstddef>

#include <cstring>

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
	if (vertices < 0)
		vertices = 0;
	if (indices < 0)
		indices = 0;
}

// The index count at finish for v vertices written.
int FinishedIndexCount(int kind, int v)
{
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

uint8 MeshBuilder::PackColorComponent(float c)
{
	// Adding 2^23 leaves the rounded integer in the float's low mantissa bits.
	const float biased = c * 255.0f + 8388608.0f;
	uint32 bits;
	memcpy(&bits, &biased, sizeof(bits));
	return static_cast<uint8>(bits & 0xFF);
}

void MeshBuilder::BeginMesh(IMesh *mesh, int kind, int primitiveCount)
{
	int vertices, indices;
	ReservedCounts(kind, primitiveCount, vertices, indices);
	BeginIndexedMesh(mesh, kind, vertices, indices);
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
	m_pMesh->UnlockMesh(m_nVerticesWritten, m_nIndexCount, m_Desc);
	if (draw)
		m_pMesh->Draw(-1, 0);
	m_pMesh = nullptr;
	m_nMaxVertices = m_nMaxIndices = 0;
}

void MeshBuilder::SetPosition3f(float x, float y, float z)
{
	if (!HasRoomForVertex())
		return;
	m_pCurrPosition[0] = x;
	m_pCurrPosition[1] = y;
	m_pCurrPosition[2] = z;
}

void MeshBuilder::SetNormal(const Vector &normal)
{
	if (!HasRoomForVertex())
		return;
	m_pCurrNormal[0] = normal.x;
	m_pCurrNormal[1] = normal.y;
	m_pCurrNormal[2] = normal.z;
}

void MeshBuilder::SetColor4ub(uint8 r, uint8 g, uint8 b, uint8 a)
{
	if (!HasRoomForVertex())
		return;
	m_pCurrColor[0] = b;
	m_pCurrColor[1] = g;
	m_pCurrColor[2] = r;
	m_pCurrColor[3] = a;
}

void MeshBuilder::SetColor3f(float r, float g, float b)
{
	SetColor4ub(PackColorComponent(r), PackColorComponent(g), PackColorComponent(b), 255);
}

void MeshBuilder::SetColor4f(float r, float g, float b, float a)
{
	SetColor4ub(PackColorComponent(r), PackColorComponent(g), PackColorComponent(b), PackColorComponent(a));
}

void MeshBuilder::SetTexCoord2f(int stage, float s, float t)
{
	if (!HasRoomForVertex() || stage < 0 || stage >= 4)
		return;
	m_pCurrTexCoord[stage][0] = s;
	m_pCurrTexCoord[stage][1] = t;
}

namespace
{
void WriteAtVertex(float *first, int stride, int vertex, const Vector &value)
{
	if (!first)
		return;
	float *out = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(first) + static_cast<ptrdiff_t>(stride) * vertex);
	out[0] = value.x;
	out[1] = value.y;
	out[2] = value.z;
}
} // namespace

void MeshBuilder::SetTangentS(const Vector &tangent)
{
	if (HasRoomForVertex())
		WriteAtVertex(m_Desc.m_pTangentS, m_Desc.m_VertexSize_TangentS, m_nCurrentVertex, tangent);
}

void MeshBuilder::SetTangentT(const Vector &tangent)
{
	if (HasRoomForVertex())
		WriteAtVertex(m_Desc.m_pTangentT, m_Desc.m_VertexSize_TangentT, m_nCurrentVertex, tangent);
}

void MeshBuilder::NextVertex()
{
	if (!HasRoomForVertex())
		return;
	++m_nCurrentVertex;
	if (m_nCurrentVertex > m_nVerticesWritten)
		m_nVerticesWritten = m_nCurrentVertex;
	m_pCurrPosition = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(m_pCurrPosition) + m_Desc.m_VertexSize_Position);
	m_pCurrNormal = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(m_pCurrNormal) + m_Desc.m_VertexSize_Normal);
	for (int i = 0; i < 4; ++i)
	{
		m_pCurrTexCoord[i] =
			reinterpret_cast<float *>(reinterpret_cast<uint8 *>(m_pCurrTexCoord[i]) + m_Desc.m_VertexSize_TexCoord[i]);
	}
	m_pCurrColor += m_Desc.m_VertexSize_Color;
}

void MeshBuilder::AddIndex(int index)
{
	if (!m_pMesh || m_nCurrentIndex >= m_nMaxIndices * (m_Desc.m_nIndexSize > 0 ? m_Desc.m_nIndexSize : 1))
		return;
	m_Desc.m_pIndices[m_nCurrentIndex] = static_cast<uint16>(m_Desc.m_nFirstVertex + index);
	m_nCurrentIndex += m_Desc.m_nIndexSize;
	m_nIndexCount = m_nCurrentIndex;
}
