// MeshBuilder: writes the vertices (and indices) of one draw into a dynamic
// mesh that the material system lends. BeginMesh reserves the vertex and
// index counts of the primitive kind for n primitives and locks the mesh;
// each vertex is written through the per-attribute writers and ended by
// NextVertex; FinishMesh generates the indices the kind needs for the
// vertices actually written, unlocks the mesh and may draw it.
//
// Reserved counts per kind for n primitives (vertices, indices; the index
// count at finish for v vertices written; the kind the mesh draws):
//   0 points n, n; v (none generated); points
//   1 lines 2n, 2n; v; lines            2 triangles 3n, 3n; v; triangles
//   3 triangle strip n+2, n+2; v; strip 4 line strip n+1, 2n; 2v-2; lines
//   5 line loop n, 2n; 2v; lines        6 polygon n, 3n-6; 3v-6; triangles
//   7 quads 4n, 6n; 6v/4; triangles
//
// Colours are packed into four bytes in memory order blue, green, red,
// alpha; a float component c becomes c x 255 rounded to the nearest integer,
// ties to even (not clamped). Writing past the reserved counts writes
// nothing: NextVertex stops at the last reserved vertex and further indices
// are dropped, so a caller's miscount never reaches past the locked memory.
#pragma once

#include <cstddef>
#include <cstring>

#include "engine/imesh.h"
#include "tier1/vector.h"

class MeshBuilder
{
public:
	MeshBuilder();

	void BeginMesh(IMesh *mesh, int kind, int primitiveCount);
	// Reserves the vertex and index counts given; the caller adds every
	// index (none are generated).
	void BeginIndexedMesh(IMesh *mesh, int kind, int vertexCount, int indexCount);
	// Generates the indices, unlocks the mesh and, with draw, draws it all.
	void FinishMesh(bool draw = false);

	void SetPosition3f(float x, float y, float z);
	void SetPosition(const Vector &position) { SetPosition3f(position.x, position.y, position.z); }
	void SetNormal(const Vector &normal);
	void SetColor3f(float r, float g, float b);
	void SetColor4f(float r, float g, float b, float a);
	void SetColor4ub(uint8 r, uint8 g, uint8 b, uint8 a);
	void SetTexCoord2f(int stage, float s, float t);
	// The tangents of the current vertex (a mesh without them takes none).
	void SetTangentS(const Vector &tangent);
	void SetTangentT(const Vector &tangent);
	void NextVertex();
	// SetPosition3f, SetColor4ub, SetTexCoord2f of stage 0, SetNormal (when
	// normal is not null) and NextVertex in one call, the builder's state
	// read once: a particle's quads write tens of thousands of vertices a
	// frame.
	void WriteVertex(float x, float y, float z, uint8 r, uint8 g, uint8 b, uint8 a, float s, float t,
		const Vector *normal);
	// Adds index i (relative to the mesh's first locked vertex).
	void AddIndex(int index)
	{
		if (!m_pMesh || m_nCurrentIndex >= IndexLimit())
			return;
		m_Desc.m_pIndices[m_nCurrentIndex] = static_cast<uint16>(m_Desc.m_nFirstVertex + index);
		m_nCurrentIndex += m_Desc.m_nIndexSize;
		m_nIndexCount = m_nCurrentIndex;
	}
	// The two triangles (a, b, c) and (b, d, c) of a quad strip's piece:
	// AddIndex six times.
	void AddQuadIndices(int a, int b, int c, int d);

	int VertexCount() const { return m_nVerticesWritten; }
	int IndexCount() const { return m_nIndexCount; }
	int MaxVertices() const { return m_nMaxVertices; }

	// Packs a colour component as the mesh stores it.
	static uint8 PackColorComponent(float c);

private:
	bool HasRoomForVertex() const { return m_pMesh && m_nCurrentVertex < m_nMaxVertices; }
	// Writes a vector attribute of the current vertex (none without storage).
	void WriteAtVertex(float *first, int stride, const Vector &value) const;
	int IndexLimit() const { return m_nMaxIndices * (m_Desc.m_nIndexSize > 0 ? m_Desc.m_nIndexSize : 1); }

	MeshDesc_t m_Desc{};
	IMesh *m_pMesh = nullptr;
	int m_nMaxVertices = 0;
	int m_nMaxIndices = 0;
	int m_nVerticesWritten = 0;
	int m_nIndexCount = 0;
	int m_nCurrentVertex = 0;
	int m_nCurrentIndex = 0;
	int m_nKind = 0;
	bool m_bGenerateIndices = false;
	float *m_pCurrPosition = nullptr;
	float *m_pCurrNormal = nullptr;
	float *m_pCurrTexCoord[4] = {};
	uint8 *m_pCurrColor = nullptr;
};

// The per-vertex writers are inline: strips write millions of attributes a
// second through them.

inline uint8 MeshBuilder::PackColorComponent(float c)
{
	// Adding 2^23 leaves the rounded integer in the float's low mantissa bits.
	const float biased = c * 255.0f + 8388608.0f;
	uint32 bits;
	memcpy(&bits, &biased, sizeof(bits));
	return static_cast<uint8>(bits & 0xFF);
}

inline void MeshBuilder::SetPosition3f(float x, float y, float z)
{
	if (!HasRoomForVertex())
		return;
	m_pCurrPosition[0] = x;
	m_pCurrPosition[1] = y;
	m_pCurrPosition[2] = z;
}

inline void MeshBuilder::SetColor4ub(uint8 r, uint8 g, uint8 b, uint8 a)
{
	if (!HasRoomForVertex())
		return;
	m_pCurrColor[0] = b;
	m_pCurrColor[1] = g;
	m_pCurrColor[2] = r;
	m_pCurrColor[3] = a;
}

inline void MeshBuilder::SetColor4f(float r, float g, float b, float a)
{
	SetColor4ub(PackColorComponent(r), PackColorComponent(g), PackColorComponent(b), PackColorComponent(a));
}

inline void MeshBuilder::SetTexCoord2f(int stage, float s, float t)
{
	if (!HasRoomForVertex() || stage < 0 || stage >= 4)
		return;
	m_pCurrTexCoord[stage][0] = s;
	m_pCurrTexCoord[stage][1] = t;
}

inline void MeshBuilder::WriteAtVertex(float *first, int stride, const Vector &value) const
{
	if (!first)
		return;
	float *out =
		reinterpret_cast<float *>(reinterpret_cast<uint8 *>(first) + static_cast<ptrdiff_t>(stride) * m_nCurrentVertex);
	out[0] = value.x;
	out[1] = value.y;
	out[2] = value.z;
}

inline void MeshBuilder::SetTangentS(const Vector &tangent)
{
	if (HasRoomForVertex())
		WriteAtVertex(m_Desc.m_pTangentS, m_Desc.m_VertexSize_TangentS, tangent);
}

inline void MeshBuilder::SetTangentT(const Vector &tangent)
{
	if (HasRoomForVertex())
		WriteAtVertex(m_Desc.m_pTangentT, m_Desc.m_VertexSize_TangentT, tangent);
}

inline void MeshBuilder::WriteVertex(float x, float y, float z, uint8 r, uint8 g, uint8 b, uint8 a, float s,
	float t, const Vector *normal)
{
	if (!HasRoomForVertex())
		return;
	float *position = m_pCurrPosition, *normals = m_pCurrNormal, *texCoord = m_pCurrTexCoord[0];
	uint8 *color = m_pCurrColor;
	position[0] = x;
	position[1] = y;
	position[2] = z;
	const uint8 bytes[4] = {b, g, r, a};
	memcpy(color, bytes, sizeof(bytes));
	texCoord[0] = s;
	texCoord[1] = t;
	if (normal)
	{
		normals[0] = normal->x;
		normals[1] = normal->y;
		normals[2] = normal->z;
	}
	NextVertex();
}

inline void MeshBuilder::NextVertex()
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
