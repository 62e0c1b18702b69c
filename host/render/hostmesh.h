// The material system's dynamic mesh: vertices in one fixed layout (every
// attribute kept), 16-bit indices, and the primitive kind. Drawing hands it
// to the material system with the material it was lent for.
#pragma once

#include <vector>

#include "engine/imesh.h"
#include "host/core/hostapi.h"

class CHostMaterialSystem;
class IMaterial;

struct HostMeshVertex
{
	float m_Position[3];
	float m_Normal[3];
	uint8 m_Color[4]; // blue, green, red, alpha
	float m_TexCoord[4][2];
	float m_TangentS[3];
	float m_TangentT[3];
};

class HOST_API CHostMesh final : public IMesh
{
public:
	// Largest vertex and index counts one lock takes; larger requests warn
	// and get these.
	static constexpr int MAX_VERTICES = 32768;
	static constexpr int MAX_INDICES = 3 * MAX_VERTICES;

	explicit CHostMesh(CHostMaterialSystem *system) : m_pSystem(system) {}

	void SetPrimitiveType(int kind) override;
	void LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override;
	void UnlockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override;
	void GenerateIndices(int kind, int vertexCount, MeshDesc_t &desc) override;
	void Draw(int firstIndex = -1, int indexCount = 0) override;

	// The material it draws with (null: the bound one).
	void SetMaterial(IMaterial *material) { m_pMaterial = material; }
	IMaterial *Material() const { return m_pMaterial; }
	int PrimitiveType() const { return m_nKind; }
	int VertexCount() const { return m_nVertices; }
	int IndexCount() const { return m_nIndices; }
	const HostMeshVertex *Vertices() const { return m_Vertices.data(); }
	const uint16 *Indices() const { return m_Indices.data(); }

	// The index count a primitive kind has for vertexCount vertices, as
	// GenerateIndices writes it.
	static int GeneratedIndexCount(int kind, int vertexCount);

private:
	CHostMaterialSystem *m_pSystem;
	IMaterial *m_pMaterial = nullptr;
	int m_nKind = MATERIAL_TRIANGLES;
	int m_nLockedVertices = 0;
	int m_nLockedIndices = 0;
	int m_nVertices = 0;
	int m_nIndices = 0;
	std::vector<HostMeshVertex> m_Vertices;
	std::vector<uint16> m_Indices;
};
