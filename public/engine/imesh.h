// A dynamic mesh the material system lends for one draw: locking it fills a
// vertex descriptor (where each attribute of the first locked vertex lies and
// the byte stride to the next), the caller writes vertices and 16-bit indices
// through it, unlocks it with the counts written and draws it with the
// material bound when the mesh was asked for.
#pragma once

#include "tier0/platform.h"

// The primitive kinds; the numbers are fixed.
enum MaterialPrimitiveType_t
{
	MATERIAL_POINTS = 0,
	MATERIAL_LINES = 1,
	MATERIAL_TRIANGLES = 2,
	MATERIAL_TRIANGLE_STRIP = 3,
	MATERIAL_LINE_STRIP = 4,
	MATERIAL_LINE_LOOP = 5,
	MATERIAL_POLYGON = 6,
	MATERIAL_QUADS = 7,
};

// Where the locked vertices and indices are. Every attribute is a byte stride
// and a pointer to the first locked vertex's value; an attribute the mesh
// does not keep points at scratch space that is never read, so writers need
// no checks.
struct MeshDesc_t
{
	int m_VertexSize_Position;
	float *m_pPosition; // 3 floats
	int m_VertexSize_Normal;
	float *m_pNormal; // 3 floats
	int m_VertexSize_Color;
	uint8 *m_pColor; // 4 bytes: blue, green, red, alpha
	int m_VertexSize_TexCoord[4];
	float *m_pTexCoord[4]; // 2 floats per stage
	int m_VertexSize_TangentS;
	float *m_pTangentS; // 3 floats
	int m_VertexSize_TangentT;
	float *m_pTangentT; // 3 floats
	// Index of the first locked vertex in the mesh's vertex buffer.
	int m_nFirstVertex;
	uint16 *m_pIndices;
	// Index slots advanced per index written.
	int m_nIndexSize;
};

class IMesh
{
public:
	// The kind of primitive the indices describe (MaterialPrimitiveType_t).
	virtual void SetPrimitiveType(int kind) = 0;
	// Reserves vertexCount vertices and indexCount indices and fills desc.
	virtual void LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) = 0;
	// Ends the writing: the first vertexCount vertices and indexCount indices
	// are the mesh.
	virtual void UnlockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) = 0;
	// Writes the indices a primitive kind needs for vertexCount vertices into
	// desc's index area, offset by its first vertex: sequential ones for
	// points, lines, triangles and strips; (i, i+1) pairs for a line strip
	// (2v - 2) and a line loop (2v, closing back to 0); a fan for a polygon
	// (3v - 6); two triangles per whole quad for quads.
	virtual void GenerateIndices(int kind, int vertexCount, MeshDesc_t &desc) = 0;
	// The descriptor once more when the vertex data is complete.
	virtual void ValidateData(int vertexCount, int indexCount, const MeshDesc_t &desc) {}
	// Draws indexCount indices from firstIndex with the material bound; -1
	// and 0 draw the whole mesh.
	virtual void Draw(int firstIndex = -1, int indexCount = 0) = 0;

protected:
	~IMesh() = default;
};
