/*
 * Holds the vertices and indices of one draw in system memory and passes them on to the material
 * system. A caller sets a primitive kind, locks room, writes through the pointers the lock hands
 * out, may have indices generated, then unlocks with the counts it really wrote and draws. The
 * lock sets the limits that generating and unlocking are checked against. It also resets the
 * written counts to 0, so until the unlock there is nothing to draw.
 */
#include "host/render/hostmesh.h"

#include <cstring>

#include "host/render/materialsystem.h"
#include "tier0/dbg.h"

void CHostMesh::SetPrimitiveType(int kind)
{
	// The material system indexes its table of primitive names with this kind, so a value outside
	// the range must not be stored.
	if (kind < MATERIAL_POINTS || kind > MATERIAL_QUADS)
	{
		Warning("Mesh: primitive kind %d refused\n", kind);
		return;
	}
	m_nKind = kind;
}

void CHostMesh::LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc)
{
	if (vertexCount < 0 || vertexCount > MAX_VERTICES || indexCount < 0 || indexCount > MAX_INDICES)
	{
		Warning("Mesh: lock of %d vertices and %d indices cut to at most %d and %d\n", vertexCount, indexCount,
			MAX_VERTICES, MAX_INDICES);
		vertexCount = vertexCount < 0 ? 0 : vertexCount > MAX_VERTICES ? MAX_VERTICES : vertexCount;
		indexCount = indexCount < 0 ? 0 : indexCount > MAX_INDICES ? MAX_INDICES : indexCount;
	}
	m_nLockedVertices = vertexCount;
	m_nLockedIndices = indexCount;
	m_nVertices = m_nIndices = 0;
	// At least one of each, so that the pointers are always valid; fresh
	// zeroes every lock, so nothing of an earlier draw is ever read.
	m_Vertices.assign(static_cast<size_t>(vertexCount > 0 ? vertexCount : 1), HostMeshVertex{});
	m_Indices.assign(static_cast<size_t>(indexCount > 0 ? indexCount : 1), 0);
	// Each attribute pointer aims into the first vertex and shares one stride, the size of a whole
	// vertex. The next lock may reallocate the vectors, so the pointers last only until then.
	HostMeshVertex &first = m_Vertices[0];
	const int stride = sizeof(HostMeshVertex);
	desc.m_VertexSize_Position = stride;
	desc.m_pPosition = first.m_Position;
	desc.m_VertexSize_Normal = stride;
	desc.m_pNormal = first.m_Normal;
	desc.m_VertexSize_Color = stride;
	desc.m_pColor = first.m_Color;
	for (int stage = 0; stage < 4; ++stage)
	{
		desc.m_VertexSize_TexCoord[stage] = stride;
		desc.m_pTexCoord[stage] = first.m_TexCoord[stage];
	}
	desc.m_VertexSize_TangentS = stride;
	desc.m_pTangentS = first.m_TangentS;
	desc.m_VertexSize_TangentT = stride;
	desc.m_pTangentT = first.m_TangentT;
	desc.m_nFirstVertex = 0;
	desc.m_pIndices = m_Indices.data();
	desc.m_nIndexSize = 1;
}

void CHostMesh::UnlockMesh(int vertexCount, int indexCount, MeshDesc_t &desc)
{
	if (vertexCount < 0 || vertexCount > m_nLockedVertices || indexCount < 0 || indexCount > m_nLockedIndices)
	{
		Warning("Mesh: unlock of %d vertices and %d indices past the %d and %d locked; nothing kept\n", vertexCount,
			indexCount, m_nLockedVertices, m_nLockedIndices);
		m_nVertices = m_nIndices = 0;
		return;
	}
	m_nVertices = vertexCount;
	m_nIndices = indexCount;
}

// A line strip of 4 vertices has 3 lines, so 6 indices; a polygon of 5 is a fan of 3 triangles, so
// 9; quads of 8 vertices need 12.
int CHostMesh::GeneratedIndexCount(int kind, int v)
{
	if (v <= 0)
		return 0;
	switch (kind)
	{
	case MATERIAL_POINTS: return 0;
	case MATERIAL_LINE_STRIP: return 2 * v - 2;
	case MATERIAL_LINE_LOOP: return 2 * v;
	case MATERIAL_POLYGON: return v >= 3 ? 3 * v - 6 : 0;
	case MATERIAL_QUADS: return 6 * v / 4;
	default: return v;
	}
}

void CHostMesh::GenerateIndices(int kind, int vertexCount, MeshDesc_t &desc)
{
	const int count = GeneratedIndexCount(kind, vertexCount);
	// The loops below write through a bare pointer without any bounds of their own, so the room is
	// checked here, before the first index.
	if (!desc.m_pIndices || count > m_nLockedIndices || vertexCount > m_nLockedVertices)
	{
		Warning("Mesh: %d indices for %d vertices do not fit the lock\n", count, vertexCount);
		return;
	}
	const int base = desc.m_nFirstVertex;
	uint16 *out = desc.m_pIndices;
	auto put = [&](int index) { *out++ = static_cast<uint16>(base + index); };
	switch (kind)
	{
	case MATERIAL_POINTS:
		break;
	case MATERIAL_LINE_STRIP:
		for (int i = 0; i + 1 < vertexCount; ++i)
		{
			put(i);
			put(i + 1);
		}
		break;
	case MATERIAL_LINE_LOOP:
		for (int i = 0; i < vertexCount; ++i)
		{
			put(i);
			put(i + 1 < vertexCount ? i + 1 : 0);
		}
		break;
	case MATERIAL_POLYGON:
		for (int i = 1; i + 1 < vertexCount; ++i)
		{
			put(0);
			put(i);
			put(i + 1);
		}
		break;
	case MATERIAL_QUADS:
		// Whole quads only: 6v/4 counts a part quad's indices that are
		// never drawn as a triangle.
		for (int q = 0; q + 3 < vertexCount; q += 4)
		{
			put(q);
			put(q + 1);
			put(q + 2);
			put(q);
			put(q + 2);
			put(q + 3);
		}
		break;
	default:
		for (int i = 0; i < count; ++i)
			put(i);
		break;
	}
}

void CHostMesh::Draw(int firstIndex, int indexCount)
{
	if (m_pSystem)
		m_pSystem->DrawMesh(*this, firstIndex, indexCount);
}
