#include "client/world/beamsegdraw.h"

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
	if (!s_pWireframe && g_pActiveMaterialSystem)
		s_pWireframe =
			g_pActiveMaterialSystem->FindMaterial("shadertest/wireframevertexcolor", "Other textures", true, nullptr);
	return s_pWireframe;
}

Vector Cross(const Vector &a, const Vector &b)
{
	return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

void CBeamSegDraw::Begin(int segments, IMaterial *material, MeshBuilder *external, int baseVertex)
{
	m_nSegsDrawn = 0;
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

Vector CBeamSegDraw::ComputeSideVector(const Vector &a, const Vector &b) const
{
	Vector side = Cross(a - b, a - ActiveViewOrigin());
	VectorNormalize(side);
	return side;
}

void CBeamSegDraw::EmitSegmentPair(const Vector &side)
{
	Vector tangent = Cross(m_Seg.m_vPos - ActiveViewOrigin(), side);
	VectorNormalize(tangent);
	MeshBuilder &mesh = m_pMeshBuilder ? *m_pMeshBuilder : m_Mesh;
	const float half = m_Seg.m_flWidth * 0.5f;
	const Vector corners[2] = {m_Seg.m_vPos + side * half, m_Seg.m_vPos + side * -half};
	for (int i = 0; i < 2; ++i)
	{
		mesh.SetPosition(corners[i]);
		mesh.SetColor4f(m_Seg.m_vColor.x, m_Seg.m_vColor.y, m_Seg.m_vColor.z, m_Seg.m_flAlpha);
		mesh.SetTexCoord2f(0, static_cast<float>(i), m_Seg.m_flTexCoord);
		mesh.SetTexCoord2f(1, static_cast<float>(i), m_Seg.m_flTexCoord);
		mesh.SetTangentS(side);
		mesh.SetTangentT(tangent);
		mesh.NextVertex();
	}
	if (m_pMeshBuilder && m_nSegsDrawn > 1)
	{
		const int k = m_nMeshVertCount + 2 * m_nSegsDrawn - 4;
		for (int index : {k, k + 1, k + 2, k + 1, k + 3, k + 2})
			m_pMeshBuilder->AddIndex(index);
	}
}

void CBeamSegDraw::AddSegment(const BeamSegment &segment)
{
	if (m_nSegsDrawn > 0)
	{
		const Vector side = ComputeSideVector(m_Seg.m_vPos, segment.m_vPos);
		Vector emitted = side;
		if (m_nSegsDrawn > 1)
		{
			emitted = (side + m_vNormalLast) * 0.5f;
			VectorNormalize(emitted);
		}
		m_vNormalLast = side;
		EmitSegmentPair(emitted);
	}
	m_Seg = segment;
	++m_nSegsDrawn;
	if (m_nSegsDrawn == m_nTotalSegs)
		EmitSegmentPair(m_vNormalLast);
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
