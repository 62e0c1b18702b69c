// Test-map text through the loader: statements, brushes (corners, bevels,
// bounds), brush models, cells and the entity text check. Nothing may crash,
// hang or overrun; the entity text handed on must hold no NUL byte and no
// more than the sound entities; then a few traces, point-contents queries
// and portal planes (from the doorway boxes) run against whatever was loaded,
// the client's leaf queries answer (ascending leaves of the level only), and
// the world is drawn from a few points into a small frame (faces, water,
// sky and the map's lights).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/contents.h"
#include "host/render/renderservices.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "host/world/worldleaves.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
CTraceRay MakeRay(const Vector &start, const Vector &end, float half)
{
	CTraceRay ray;
	ray.m_Start = start;
	ray.m_Delta = end - start;
	ray.m_StartOffset.Init();
	ray.m_Extents.Init(half, half, half);
	ray.m_IsRay = half == 0.0f ? 1 : 0;
	ray.m_IsSwept = 1;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}
// Checks that a query reports leaves of the level in ascending order.
struct CheckedLeaves final : ISpatialLeafEnumerator
{
	int m_nLeafCount = 0;
	int m_nLast = -1;
	bool VisitLeaf(int leaf, intptr_t context) override
	{
		if (leaf <= m_nLast || leaf >= m_nLeafCount || context != 5)
			abort();
		m_nLast = leaf;
		return true;
	}
};

// The leaf queries and the world's drawing over whatever was loaded.
void DrawWorld(CHostWorld &world, const Vector *points, int pointCount)
{
	static CHostWorldLeaves *s_pLeaves = new CHostWorldLeaves;
	static CHostMaterialSystem *s_pMaterials = [] {
		CHostMaterialSystem *materials = new CHostMaterialSystem;
		materials->SetBackBufferSize(16, 12);
		return materials;
	}();
	static CHostRenderView *s_pView = [] {
		CHostRenderView *view = new CHostRenderView;
		view->SetMaterialSystem(s_pMaterials);
		return view;
	}();
	s_pLeaves->SetWorld(&world);
	s_pView->WorldRender().SetWorld(&world, s_pLeaves);
	for (int i = 0; i < pointCount; ++i)
	{
		CheckedLeaves box;
		box.m_nLeafCount = s_pLeaves->LeafCount();
		s_pLeaves->EnumerateLeavesInBox(points[i] - Vector(64, 64, 64), points[i] + Vector(64, 64, 64), &box, 5);
		CheckedLeaves sphere;
		sphere.m_nLeafCount = box.m_nLeafCount;
		s_pLeaves->EnumerateLeavesInSphere(points[i], 100.0f, &sphere, 5);
		CheckedLeaves swept;
		swept.m_nLeafCount = box.m_nLeafCount;
		s_pLeaves->EnumerateLeavesAlongRay(MakeRay(points[i], points[(i + 1) % pointCount], 8.0f), &swept, 5);

		CViewSetupRecord view;
		view.width = 16;
		view.height = 12;
		view.origin = points[i];
		view.angles = QAngle(20.0f * static_cast<float>(i), 90.0f * static_cast<float>(i), 0.0f);
		s_pView->Push3DView(view, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, nullptr, nullptr);
		static WorldListInfo s_Lists;
		s_pView->BuildWorldLists(s_Lists, false, i - 1, nullptr);
		if (s_Lists.m_nLeafCount < 0 || s_Lists.m_nLeafCount > s_pLeaves->LeafCount())
			abort();
		s_pView->DrawWorldLists(s_Lists, 0x1F, 0.0f);
		for (int position = 0; position < s_Lists.m_nLeafCount && position < 8; ++position)
			s_pView->DrawTranslucentSurfaces(s_Lists, position, 0x7);
		VisibleFogVolumeInfo water;
		s_pView->GetVisibleFogVolume(points[i], water);
		s_pView->PopView(nullptr);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	static CHostWorld *s_pWorld = new CHostWorld;
	const char *text = reinterpret_cast<const char *>(data);

	// The whole input as a map (with and without the header a fuzzer would
	// rarely find), and as an entity block.
	for (int pass = 0; pass < 2; ++pass)
	{
		std::string input = pass == 0 ? std::string(text, size) : "tmap 1\n" + std::string(text, size);
		CTmapLoader::Load(input.data(), input.size(), "fuzz.tmap", "fuzz", *s_pWorld);
		if (!s_pWorld->IsFinished() || memchr(s_pWorld->GetEntityText().data(), '\0', s_pWorld->GetEntityText().size()))
			abort();
		for (int b = 0; b < s_pWorld->GetBrushCount(); ++b)
		{
			const WorldBrush &brush = s_pWorld->GetBrush(b);
			for (int a = 0; a < 3; ++a)
			{
				if (!(brush.m_vecMins[a] <= brush.m_vecMaxs[a]) || brush.m_vecMins[a] < -CHostWorld::MAX_COORD ||
					brush.m_vecMaxs[a] > CHostWorld::MAX_COORD)
					abort();
			}
		}

		CTracer tracer;
		tracer.SetWorld(s_pWorld);
		const Vector points[] = {Vector(0, 0, 0), Vector(100, 50, 25), Vector(-64, 32, 200), Vector(5, -5, -5)};
		for (const Vector &from : points)
		{
			for (const Vector &to : points)
			{
				CTraceResult trace;
				tracer.TraceRay(MakeRay(from, to, (from.x + to.y) > 0 ? 16.0f : 0.0f), MASK_ALL, nullptr, &trace);
				if (!(trace.m_flFraction >= 0.0f && trace.m_flFraction <= 1.0f))
					abort();
			}
			tracer.GetPointContents(from);
		}
		for (int m = 1; m < 4; ++m)
			s_pWorld->GetModelIndex(("*" + std::to_string(m)).c_str());
		DrawWorld(*s_pWorld, points, 4);
		// Portal planes from every area's side: a given plane has a unit
		// axis normal and a finite distance.
		for (int p = -1; p <= s_pWorld->GetPortalCount() && p < 64; ++p)
		{
			for (int area = 0; area < 4; ++area)
			{
				Plane plane{};
				if (!s_pWorld->GetPortalPlane(p, area, points[area], &plane))
					continue;
				const float length = fabsf(plane.normal.x) + fabsf(plane.normal.y) + fabsf(plane.normal.z);
				if (length != 1.0f || !std::isfinite(plane.dist) || p < 0 || p >= s_pWorld->GetPortalCount())
					abort();
			}
		}
	}

	std::string out;
	const std::string block(text, size);
	CTmapLoader::CheckEntityText(block, "fuzz.tmap", 1, *s_pWorld, out);
	if (out.size() > block.size() + block.size() / 2 + 1 || memchr(out.data(), '\0', out.size()))
		abort();
	SpewOutputFunc(nullptr);
	return 0;
}
