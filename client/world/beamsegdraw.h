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

// The side and tangent vectors a point's two vertices carry. A caller that
// draws the same points from the same view twice (the ropes' back and solid
// passes) computes them once (ComputeFrames) and hands them to both strips.
struct BeamSegFrame
{
	Vector m_vSide;
	Vector m_vTangent;
};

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
	// After Begin: each point's frame is taken from frames (one per
	// announced point, from ComputeFrames) instead of computed.
	void UseFrames(const BeamSegFrame *frames) { m_pFrames = frames; }
	virtual void AddSegment(const BeamSegment &segment);
	void Finish();

	// The frames AddSegment would give a strip through these points seen
	// from the view's origin, all at once (each step over every point before
	// the next, which keeps the processor's dividers busy): for a caller that
	// has its points up front and hands the frames to UseFrames.
	static void ComputeFrames(const BeamSegment *points, int count, BeamSegFrame *frames);

private:
	Vector ComputeSideVector(const Vector &a, const Vector &b) const;
	// The tangent of the point last stored (its side given), then its
	// vertices.
	void EmitSegmentPair(const Vector &side);
	void WriteSegmentPair(const Vector &side, const Vector &tangent);
	// The kept frame of the point last stored, or null.
	const BeamSegFrame *KeptFrame() const
	{
		return m_pFrames && m_nSegsDrawn <= m_nTotalSegs ? &m_pFrames[m_nSegsDrawn - 1] : nullptr;
	}

	MeshBuilder *m_pMeshBuilder = nullptr;
	int m_nMeshVertCount = 0;
	MeshBuilder m_Mesh;
	BeamSegment m_Seg{};
	int m_nTotalSegs = 0;
	int m_nSegsDrawn = 0;
	Vector m_vNormalLast{0.0f, 0.0f, 0.0f};
	const BeamSegFrame *m_pFrames = nullptr;
};

CSpriteModelData *BindBeamMaterial(const EngineModel *sprite, int frame, int renderMode);
