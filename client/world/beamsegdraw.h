// The beam segment drawer: turns a polyline of points, each with a width,
// colour, alpha and texture coordinate, into a camera-facing strip. Alone it
// draws a triangle strip in its own dynamic mesh; given a caller's builder
// it writes the vertices there with two indexed triangles per piece, and the
// caller draws. Callers announce the point count (at least two) and add
// exactly that many. With "mat_wireframe" or "r_DrawBeams" 2 the strip
// draws with the wireframe material. Lives on the caller's stack.
//
// BindBeamMaterial binds a beam sprite's material with its frame and render
// mode applied (or the wireframe material) and answers the sprite's client
// data, null when the sprite has no material.
#pragma once

#include "client/world/meshbuilder.h"
#include "tier1/vector.h"

class IMaterial;
class CSpriteModelData;
struct EngineModel;

struct BeamSegment
{
	Vector m_vPos;
	Vector m_vColor;   // 0..1
	float m_flTexCoord;
	float m_flWidth;   // full width, world units
	float m_flAlpha;   // 0..1
};

class CBeamSegDraw
{
public:
	CBeamSegDraw() = default;
	virtual ~CBeamSegDraw() = default;

	void Begin(int segments, IMaterial *material, MeshBuilder *external = nullptr, int baseVertex = 0);
	virtual void AddSegment(const BeamSegment &segment);
	void Finish();

private:
	Vector ComputeSideVector(const Vector &a, const Vector &b) const;
	void EmitSegmentPair(const Vector &side);

	MeshBuilder *m_pMeshBuilder = nullptr;
	int m_nMeshVertCount = 0;
	MeshBuilder m_Mesh;
	BeamSegment m_Seg{};
	int m_nTotalSegs = 0;
	int m_nSegsDrawn = 0;
	Vector m_vNormalLast{0.0f, 0.0f, 0.0f};
};

CSpriteModelData *BindBeamMaterial(const EngineModel *sprite, int frame, int renderMode);
