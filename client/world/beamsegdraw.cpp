/*
 * Turns a run of points into a strip of vertex pairs that faces the viewer, and binds the sprite
 * materials for beams. Begin fixes the point count and the target, AddSegment writes a point once
 * the one after it is known, and Finish draws the strip or lets go of the caller's builder. Side
 * and tangent vectors come either from running state (m_Seg, m_vNormalLast) or from frames worked
 * out beforehand by ComputeFrames. Both ways use the same arithmetic, so a change to one belongs
 * in the other too.
 */
#include "client/world/beamsegdraw.h"

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/effects/spritemodeldata.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/imaterialsystem.h"
#include "engine/imodelinfo.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

extern ConVar r_DrawBeams;

namespace
{
bool DrawWireframe()
{
	return mat_wireframe.GetInt() != 0 || r_DrawBeams.GetInt() == 2;
}

// Looked up once and kept for the run.
IMaterial *WireframeMaterial()
{
	static IMaterial *s_pWireframe = nullptr;
	// While the material system is still null nothing is kept, so a later call tries again.
	if (!s_pWireframe && g_pActiveMaterialSystem)
		s_pWireframe =
			g_pActiveMaterialSystem->FindMaterial("shadertest/wireframevertexcolor", "Other textures", true, nullptr);
	return s_pWireframe;
}

// VectorNormalize's arithmetic inline (the math table's VectorNormalize is
// always this exact routine): the strip normalises three vectors a point,
// and a call for each was most of its cost. The same floats.
void NormalizeStripVector(Vector &v)
{
	const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
	// The epsilon leaves a zero vector at zero instead of dividing by zero.
	const float scale = 1.0f / (length + MATH_FLT_EPSILON);
	v.x *= scale;
	v.y *= scale;
	v.z *= scale;
}

Vector Cross(const Vector &a, const Vector &b)
{
	return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

void CBeamSegDraw::Begin(int segments, IMaterial *material, MeshBuilder *external, int baseVertex)
{
	// Begin clears the frames, which is why UseFrames has to come after it.
	m_nSegsDrawn = 0;
	m_pFrames = nullptr;
	m_nTotalSegs = segments;
	if (external)
	{
		m_pMeshBuilder = external;
		m_nMeshVertCount = baseVertex;
		return;
	}
	m_pMeshBuilder = nullptr;
	m_nMeshVertCount = 0;
	if (DrawWireframe())
		material = WireframeMaterial();
	IMesh *mesh = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material) : nullptr;
	// A strip of two vertices per point: 2n - 2 strip primitives reserve 2n.
	if (mesh && segments >= 2)
		m_Mesh.BeginMesh(mesh, MATERIAL_TRIANGLE_STRIP, 2 * segments - 2);
}

// Perpendicular to both the piece and the line of sight to a, so the strip's width lies across the
// view. Two points at the same place give a zero side, and the pair collapses to no width.
Vector CBeamSegDraw::ComputeSideVector(const Vector &a, const Vector &b) const
{
	Vector side = Cross(a - b, a - ActiveViewOrigin());
	NormalizeStripVector(side);
	return side;
}

void CBeamSegDraw::EmitSegmentPair(const Vector &side)
{
	Vector tangent = Cross(m_Seg.m_vPos - ActiveViewOrigin(), side);
	NormalizeStripVector(tangent);
	WriteSegmentPair(side, tangent);
}

void CBeamSegDraw::WriteSegmentPair(const Vector &side, const Vector &tangent)
{
	MeshBuilder &mesh = m_pMeshBuilder ? *m_pMeshBuilder : m_Mesh;
	const float half = m_Seg.m_flWidth * 0.5f;
	const Vector corners[2] = {m_Seg.m_vPos + side * half, m_Seg.m_vPos + side * -half};
	// Both vertices share the colour: packed once.
	const uint8 red = MeshBuilder::PackColorComponent(m_Seg.m_vColor.x);
	const uint8 green = MeshBuilder::PackColorComponent(m_Seg.m_vColor.y);
	const uint8 blue = MeshBuilder::PackColorComponent(m_Seg.m_vColor.z);
	const uint8 alpha = MeshBuilder::PackColorComponent(m_Seg.m_flAlpha);
	for (int i = 0; i < 2; ++i)
	{
		mesh.SetPosition(corners[i]);
		mesh.SetColor4ub(red, green, blue, alpha);
		mesh.SetTexCoord2f(0, static_cast<float>(i), m_Seg.m_flTexCoord);
		mesh.SetTexCoord2f(1, static_cast<float>(i), m_Seg.m_flTexCoord);
		mesh.SetTangentS(side);
		mesh.SetTangentT(tangent);
		mesh.NextVertex();
	}
	if (m_pMeshBuilder && m_nSegsDrawn > 1)
	{
		// The pair just written closes a quad with the pair before it. With a base of 10 and 2
		// points stored, k is 10 and the quad uses vertices 10 to 13; with 3 stored it starts at
		// 12.
		const int k = m_nMeshVertCount + 2 * m_nSegsDrawn - 4;
		m_pMeshBuilder->AddQuadIndices(k, k + 1, k + 2, k + 3);
	}
}

// Works one point behind: a point's side needs the next position, so each call writes the point
// stored before and then stores its own. The last announced point has no successor and is written
// in the same call, with the last piece's side.
void CBeamSegDraw::AddSegment(const BeamSegment &segment)
{
	if (m_nSegsDrawn > 0)
	{
		if (const BeamSegFrame *kept = KeptFrame())
		{
			WriteSegmentPair(kept->m_vSide, kept->m_vTangent);
		}
		else
		{
			const Vector side = ComputeSideVector(m_Seg.m_vPos, segment.m_vPos);
			Vector emitted = side;
			if (m_nSegsDrawn > 1)
			{
				emitted = (side + m_vNormalLast) * 0.5f;
				NormalizeStripVector(emitted);
			}
			// The piece's own side is kept, not the average, so a joint blends just the two pieces
			// that meet there.
			m_vNormalLast = side;
			EmitSegmentPair(emitted);
		}
	}
	m_Seg = segment;
	++m_nSegsDrawn;
	if (m_nSegsDrawn == m_nTotalSegs)
	{
		if (const BeamSegFrame *kept = KeptFrame())
			WriteSegmentPair(kept->m_vSide, kept->m_vTangent);
		else
			EmitSegmentPair(m_vNormalLast);
	}
}

void CBeamSegDraw::ComputeFrames(const BeamSegment *points, int count, BeamSegFrame *frames)
{
	if (!points || !frames || count < 2)
		return;
	const Vector view = ActiveViewOrigin();
	// Each piece's side, kept in the tangent slots for the moment.
	for (int k = 0; k + 1 < count; ++k)
	{
		Vector side = Cross(points[k].m_vPos - points[k + 1].m_vPos, points[k].m_vPos - view);
		NormalizeStripVector(side);
		frames[k].m_vTangent = side;
	}
	// A point's side: its piece's, averaged with the piece before inside the
	// strip; the last point takes the last piece's.
	frames[0].m_vSide = frames[0].m_vTangent;
	for (int k = 1; k + 1 < count; ++k)
	{
		Vector side = (frames[k].m_vTangent + frames[k - 1].m_vTangent) * 0.5f;
		NormalizeStripVector(side);
		frames[k].m_vSide = side;
	}
	frames[count - 1].m_vSide = frames[count - 2].m_vTangent;
	// Has to run after the sides are done, since it overwrites the piece sides held in the tangent
	// slots.
	for (int k = 0; k < count; ++k)
	{
		Vector tangent = Cross(points[k].m_vPos - view, frames[k].m_vSide);
		NormalizeStripVector(tangent);
		frames[k].m_vTangent = tangent;
	}
}

void CBeamSegDraw::Finish()
{
	if (m_pMeshBuilder)
	{
		m_pMeshBuilder = nullptr;
		return;
	}
	m_Mesh.FinishMesh(true);
}

// The sprite's data is returned in wireframe too, though its frame and render mode are then not
// applied.
CSpriteModelData *BindBeamMaterial(const EngineModel *sprite, int frame, int renderMode)
{
	auto *data = modelinfoclient ? static_cast<CSpriteModelData *>(modelinfoclient->GetModelExtraData(sprite)) : nullptr;
	if (!data || !data->GetMaterial())
		return nullptr;
	if (!DrawWireframe())
	{
		data->ApplyFrame(static_cast<float>(frame));
		data->ApplyRenderMode(renderMode);
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->Bind(data->GetMaterial());
	}
	else if (g_pActiveMaterialSystem)
	{
		g_pActiveMaterialSystem->Bind(WireframeMaterial());
	}
	return data;
}
