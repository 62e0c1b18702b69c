/*
 * Batches the ropes visible in a pass by main and back material and draws each batch as one
 * dynamic mesh. DrawRenderCache has each registered rope fill a RopeSegmentList, totals vertices
 * and indices, then runs an optional back pass and a solid pass, both through RenderLists. A pass
 * needs ClearRenderCache, then AddToRenderCache, then DrawRenderCache; the segment lists are
 * shared scratch that the next group overwrites. The rope methods here turn simulated nodes into
 * lit, textured points with width and alpha. The shake effect works the other way, feeding the
 * simulation through the rope's impulse.
 */
#include "client/world/ropemanager.h"

#include <algorithm>
#include <cmath>

#include "client/core/calljournal.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/viewrender.h"
#include "client/world/ropekeyframe.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "game_shared/util/effectparams.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/splines.h"

ConVar rope_shake("rope_shake", "0");
// Applies to ropes whose m_Subdiv is 255; any other value on the rope wins, and barbed ropes
// ignore both.
ConVar rope_subdiv("rope_subdiv", "2", 0, "Rope subdivision amount", true, 0.0f, true, MAX_ROPE_SUBDIVS);
ConVar rope_collide("rope_collide", "1", 0, "Collide rope with the world");
ConVar rope_smooth("rope_smooth", "1", 0, "Do an antialiasing effect on ropes");
ConVar rope_smooth_enlarge("rope_smooth_enlarge", "1.4", 0,
	"How much to enlarge ropes in screen space for antialiasing effect");
// This width and rope_smooth_maxalphawidth are in pixels. The rope_solid widths below are compared
// with widths in world units.
ConVar rope_smooth_minwidth("rope_smooth_minwidth", "0.3", 0,
	"When using smoothing, this is the min screenspace width it lets a rope shrink to");
ConVar rope_smooth_minalpha("rope_smooth_minalpha", "0.2", 0, "Alpha for rope antialiasing effect");
ConVar rope_smooth_maxalphawidth("rope_smooth_maxalphawidth", "1.75");
ConVar rope_smooth_maxalpha("rope_smooth_maxalpha", "0.5", 0, "Alpha for rope antialiasing effect");
ConVar r_drawropes("r_drawropes", "1", FCVAR_CHEAT);
ConVar r_ropetranslucent("r_ropetranslucent", "1");
ConVar rope_wind_dist("rope_wind_dist", "1000", 0,
	"Don't use CPU applying small wind gusts to ropes when they're past this distance.");
ConVar rope_averagelight("rope_averagelight", "1", 0,
	"Makes ropes use average of cubemap lighting instead of max intensity.");
ConVar rope_rendersolid("rope_rendersolid", "1");
ConVar rope_solid_minwidth("rope_solid_minwidth", "0.6");
ConVar rope_solid_maxwidth("rope_solid_maxwidth", "1");
ConVar rope_solid_minalpha("rope_solid_minalpha", "0.0");
ConVar rope_solid_maxalpha("rope_solid_maxalpha", "1");

namespace
{
// Row n - 1 holds the n spline parameters k / (n + 1) of n inserted points.
struct SubdivisionTable
{
	// The points are evenly spaced and leave out the two nodes themselves: for n = 3, row 2 starts
	// 0.25, 0.5, 0.75 and its other five entries stay 0.
	SubdivisionTable()
	{
		for (int n = 1; n <= MAX_ROPE_SUBDIVS; ++n)
			for (int k = 1; k <= n; ++k)
				m_Params[n - 1][k - 1] = static_cast<float>(k) / static_cast<float>(n + 1);
	}
	float m_Params[MAX_ROPE_SUBDIVS][MAX_ROPE_SUBDIVS] = {};
} s_Subdivisions;

// Thrown off the curve for a jagged outline.
const float kBarbedParams[3] = {1.5f, -0.5f, 0.5f};

const Vector kFullBright(1.0f, 1.0f, 1.0f);

CRopeManager s_RopeManager;

Vector Tinted(const Vector &colour, const Vector &tint)
{
	return Vector(colour.x * tint.x, colour.y * tint.y, colour.z * tint.z);
}

void ShakeRopesCallback(const CEffectParams &params)
{
	for (C_RopeKeyframe *rope = FirstLiveRope(); rope; rope = rope->m_pNextLiveRope)
		rope->ApplyShake(params.m_vOrigin, params.m_flRadius, params.m_flMagnitude);
}
ClientEffectRegistration s_ShakeRopesEffect("ShakeRopes", ShakeRopesCallback);
} // namespace

CRopeManager *GetRopeManager()
{
	return &s_RopeManager;
}

// Only the count of segment lists in use is reset; registered ropes stay in their groups until
// ClearRenderCache.
void ResetRopeFrameCounters()
{
	CallJournal_RecordFrame("ResetRopeFrameCounters");
	s_RopeManager.ResetFrameCounters();
}

// Asked twice per draw: by BuildRenderSegments to choose widths and by DrawRenderCache to choose
// passes. Both must get the same answer, because the solid pass after a back pass reads
// m_BackWidths, which hold -1 when no back pass was prepared. A missing hardware config counts as
// no hardware antialiasing.
bool UsesRopeFakeAntialiasing(IMaterial *backMaterial)
{
	if (!backMaterial || rope_smooth.GetInt() == 0)
		return false;
	if (!engine || engine->GetDXSupportLevel() <= 70)
		return false;
	return !(g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->IsAAEnabled());
}

// ---------------------------------------------------------------------------
// The manager.

void CRopeManager::ClearRenderCache()
{
	CallJournal_RecordFrame("CRopeManager::ClearRenderCache");
	// Only the counts drop to zero, so a known material pair finds its group again without
	// allocating. Rope pointers past m_nCount are stale and must not be read.
	for (RopeRenderGroup &group : m_Groups)
		group.m_nCount = 0;
}

// Finds the group by a linear search on both material pointers, so ropes that share the main
// material but differ in the back one are batched apart. There is no test for a rope that is
// already registered: adding it twice in a pass draws it twice.
void CRopeManager::AddToRenderCache(C_RopeKeyframe *rope)
{
	if (!rope || !rope->GetRopeMaterial())
		return;
	IMaterial *material = rope->GetRopeMaterial();
	IMaterial *back = rope->GetBackMaterial();
	RopeRenderGroup *group = nullptr;
	for (RopeRenderGroup &candidate : m_Groups)
	{
		if (candidate.m_pMaterial == material && candidate.m_pBackMaterial == back)
		{
			group = &candidate;
			break;
		}
	}
	if (!group)
	{
		// Growing the vector may move the groups, so no pointer into m_Groups may be held across a
		// registration.
		m_Groups.emplace_back();
		group = &m_Groups.back();
		group->m_pMaterial = material;
		group->m_pBackMaterial = back;
	}
	if (group->m_nCount >= MAX_ROPE_RENDER_CACHE)
	{
		Warning("CRopeManager::AddToRenderCache count to large for cache!\n");
		return;
	}
	group->m_Ropes[group->m_nCount++] = rope;
}

// The returned pointer stays good only until m_SegmentCache is resized. The list still holds the
// points of its last user, so the caller resets m_nSegments.
RopeSegmentList *CRopeManager::GetNextSegmentFromCache()
{
	if (m_nSegmentListsInUse >= static_cast<int>(m_SegmentCache.size()))
	{
		Warning("CRopeManager::GetNextSegmentFromCache too many segments for cache!\n");
		return nullptr;
	}
	return &m_SegmentCache[static_cast<size_t>(m_nSegmentListsInUse++)];
}

void CRopeManager::DrawRenderCache()
{
	CVProfScope scope("CRopeManager::DrawRenderCache", 0, "Ropes");
	CallJournal_RecordFrame("CRopeManager::DrawRenderCache");
	if (r_drawropes.GetInt() == 0)
		return;
	for (RopeRenderGroup &group : m_Groups)
	{
		if (group.m_nCount == 0)
			continue;
		// Grow before any list is handed out, since a resize moves the storage. With one list per
		// rope guaranteed here, GetNextSegmentFromCache cannot run out in the loop below.
		if (m_SegmentCache.size() < static_cast<size_t>(group.m_nCount))
			m_SegmentCache.resize(static_cast<size_t>(group.m_nCount));
		// Each group starts again at list 0, which is why a group must be drawn completely before
		// the next one is built.
		m_nSegmentListsInUse = 0;
		int vertices = 0;
		int indices = 0;
		for (int i = 0; i < group.m_nCount; ++i)
		{
			RopeSegmentList *list = GetNextSegmentFromCache();
			if (!list)
				continue;
			list->m_nSegments = 0;
			group.m_Ropes[i]->BuildRenderSegments(list);
			// Such a rope keeps its list, but RenderLists applies the same test, so it adds
			// nothing to the totals or to the mesh.
			if (list->m_nSegments < 2)
				continue;
			// Both passes draw these points from this view.
			CBeamSegDraw::ComputeFrames(list->m_Segments, list->m_nSegments, list->m_Frames);
			// A strip has two vertices per point and two triangles per gap: 10 points give 20
			// vertices and 54 indices.
			vertices += 2 * list->m_nSegments;
			indices += 6 * list->m_nSegments - 6;
		}
		bool backDrawn = false;
		if (UsesRopeFakeAntialiasing(group.m_pBackMaterial))
		{
			// The back strip goes first so that the narrower solid strip lands on top of it.
			RenderBackRopes(group.m_pBackMaterial, vertices, indices);
			backDrawn = true;
		}
		if (rope_rendersolid.GetInt() != 0)
			RenderSolidRopes(group.m_pMaterial, vertices, indices, backDrawn);
	}
	// The lists keep their memory for the next pass.
	m_nSegmentListsInUse = 0;
}

void CRopeManager::RenderBackRopes(IMaterial *backMaterial, int vertexTotal, int indexTotal)
{
	RenderLists(backMaterial, vertexTotal, indexTotal, false);
}

void CRopeManager::RenderSolidRopes(IMaterial *material, int vertexTotal, int indexTotal, bool backPassDrawn)
{
	RenderLists(material, vertexTotal, indexTotal, backPassDrawn);
}

// Writes all lists in use into one mesh. With solidAfterBack false the points are drawn with the
// width and alpha BuildRenderSegments gave them; with it true, both are replaced from
// m_BackWidths. The totals are upper limits, as a list may still be skipped here.
void CRopeManager::RenderLists(IMaterial *material, int vertexTotal, int indexTotal, bool solidAfterBack)
{
	if (!g_pActiveMaterialSystem || vertexTotal <= 0)
		return;
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginIndexedMesh(mesh, MATERIAL_TRIANGLES, vertexTotal, indexTotal);

	const float minWidth = rope_solid_minwidth.GetFloat();
	const float maxWidth = rope_solid_maxwidth.GetFloat();
	const float minAlpha = rope_solid_minalpha.GetFloat();
	const float maxAlpha = rope_solid_maxalpha.GetFloat();
	const float widthSpan = maxWidth - minWidth;

	int baseVertex = 0;
	for (int i = 0; i < m_nSegmentListsInUse; ++i)
	{
		const RopeSegmentList &list = m_SegmentCache[static_cast<size_t>(i)];
		if (list.m_nSegments < 2)
			continue;
		// When even the widest point is no wider than minWidth and the minimum alpha is 0, the
		// default ramp would make the whole strip transparent, so its vertices are saved.
		if (solidAfterBack && minAlpha == 0.0f && list.m_flMaxBackWidth <= minWidth)
			continue;
		m_SegDraw.Begin(list.m_nSegments, material, &builder, baseVertex);
		m_SegDraw.UseFrames(list.m_Frames);
		for (int s = 0; s < list.m_nSegments; ++s)
		{
			if (!solidAfterBack)
			{
				m_SegDraw.AddSegment(list.m_Segments[s]);
				continue;
			}
			// Work on a copy: the cached list keeps the back pass values. With the default
			// settings a remaining width of 0.8 gives alpha (0.8 - 0.6) / 0.4 = 0.5, and 1 or more
			// gives full opacity.
			BeamSegment segment = list.m_Segments[s];
			segment.m_flWidth = list.m_BackWidths[s];
			// Equal widths would divide by zero: full opacity above them.
			const float alpha = widthSpan != 0.0f
				? minAlpha + (segment.m_flWidth - minWidth) * (maxAlpha - minAlpha) / widthSpan
				: (segment.m_flWidth > minWidth ? maxAlpha : minAlpha);
			segment.m_flAlpha = std::clamp(alpha, 0.0f, 1.0f);
			m_SegDraw.AddSegment(segment);
		}
		m_SegDraw.Finish();
		// Indices are relative to the whole mesh, so the base moves on only for strips really
		// written.
		baseVertex += 2 * list.m_nSegments;
	}
	builder.FinishMesh(true);
}

// ---------------------------------------------------------------------------
// The rope's side of drawing.

int C_RopeKeyframe::SubdivisionParams(const float **params) const
{
	if (m_RopeFlags & ROPE_BARBED)
	{
		*params = kBarbedParams;
		return 3;
	}
	// 255 means the rope has no amount of its own. The clamp keeps n - 1 inside the table for
	// received values such as 200; at 0 there is no row, and callers must not read params.
	int n = m_Subdiv == 255 ? rope_subdiv.GetInt() : m_Subdiv;
	n = std::clamp(n, 0, MAX_ROPE_SUBDIVS);
	*params = n > 0 ? s_Subdivisions.m_Params[n - 1] : nullptr;
	return n;
}

void C_RopeKeyframe::BuildRenderSegments(RopeSegmentList *list)
{
	if (!list)
		return;
	const int count = NodeCount();
	list->m_nSegments = 0;
	list->m_flMaxBackWidth = 0.0f;
	if (count < 2)
		return;
	const SimplePhysicsNode *nodes = Nodes();
	// Null stands for fullbright; the tint is still applied.
	const Vector *light = mat_fullbright.GetInt() != 0 ? nullptr : m_NodeLight;
	const float *params = nullptr;
	const int inserted = SubdivisionParams(&params);

	int s = 0;
	for (int i = 0; i < count; ++i)
	{
		const Vector colour = Tinted(light ? light[i] : kFullBright, m_vColourTint);
		BeamSegment &segment = list->m_Segments[s++];
		segment.m_vPos = nodes[i].m_vecSmoothPos;
		segment.m_vColor = colour;
		if (i == count - 1)
			break;
		const Vector nextColour = Tinted(light ? light[i + 1] : kFullBright, m_vColourTint);
		// The end spans lack an outer neighbour, so the first or last node is doubled as the
		// spline's control point.
		const Vector &p0 = nodes[std::max(i - 1, 0)].m_vecSmoothPos;
		const Vector &p1 = nodes[i].m_vecSmoothPos;
		const Vector &p2 = nodes[i + 1].m_vecSmoothPos;
		const Vector &p3 = nodes[std::min(i + 2, count - 1)].m_vecSmoothPos;
		for (int k = 0; k < inserted; ++k)
		{
			BeamSegment &between = list->m_Segments[s++];
			CatmullRomSpline(p0, p1, p2, p3, params[k], between.m_vPos);
			// Colour is blended by the point's order, not its spline parameter, so barbed points,
			// whose parameters leave 0..1, still get weights 0.25, 0.5 and 0.75.
			between.m_vColor =
				colour + (nextColour - colour) * (static_cast<float>(k + 1) / static_cast<float>(inserted + 1));
		}
	}
	list->m_nSegments = s;

	// Texture coordinates: the length in whole units spread over the
	// segments, scaled by the texture scale and the material's height.
	const int spans = (count - 1) * inserted + 1;
	// Widened before adding, as two large received ints could overflow. A length of 500 with slack
	// 50 gives 450.
	const long long length = static_cast<long long>(m_RopeLength) + m_Slack - 100;
	const float scale = m_TextureScale != 0.0f && std::isfinite(m_TextureScale) ? 4.0f / m_TextureScale : 0.0f;
	const float step = static_cast<float>(length) * scale / static_cast<float>(spans) /
		static_cast<float>(std::max(m_iTextureHeight, 1));
	for (int i = 0; i < s; ++i)
		list->m_Segments[i].m_flTexCoord = step * static_cast<float>(i);

	if (UsesRopeFakeAntialiasing(m_pBackMaterial))
	{
		const float screenWidth = static_cast<float>(std::max(QueryScreenWidth(), 1));
		const Vector &origin = ActiveViewOrigin();
		const Vector &forward = ActiveViewForward();
		const float minWidth = rope_smooth_minwidth.GetFloat();
		const float minAlpha = rope_smooth_minalpha.GetFloat();
		const float maxAlpha = rope_smooth_maxalpha.GetFloat();
		const float maxAlphaWidth = rope_smooth_maxalphawidth.GetFloat();
		const float enlarge = rope_smooth_enlarge.GetFloat();
		for (int i = 0; i < s; ++i)
		{
			BeamSegment &segment = list->m_Segments[i];
			// The floor keeps points beside or behind the viewer from dividing by zero or getting
			// a negative width.
			const float depth = std::max(DotProduct(segment.m_vPos - origin, forward), 0.1f);
			// Half the screen width stands in for the projection: a rope 2 wide at depth 500 on a
			// 1000 pixel screen covers 2 pixels.
			const float pixels = m_Width / depth * screenWidth / 2.0f;
			if (pixels < minWidth)
			{
				segment.m_flAlpha = minAlpha;
				list->m_BackWidths[i] = 0.0f;
				// Inverts the pixel formula to hold the strip at minWidth pixels. Width 1 at depth
				// 2000 on a 1000 pixel screen is 0.25 pixels, so it is drawn 1.2 wide at minimum
				// alpha, and its solid width is 0.
				segment.m_flWidth = minWidth * depth / (screenWidth / 2.0f);
				continue;
			}
			if (pixels > maxAlphaWidth)
				segment.m_flAlpha = maxAlpha;
			else
			{
				const float span = maxAlphaWidth - minWidth;
				segment.m_flAlpha =
					span != 0.0f ? minAlpha + (pixels - minWidth) * (maxAlpha - minAlpha) / span : maxAlpha;
			}
			segment.m_flWidth = m_Width;
			// Takes a margin that grows with depth off the solid strip: width 2 at depth 500 on
			// 1000 pixels leaves 2 - 0.7 = 1.3.
			const float back = std::max(m_Width - depth * enlarge / screenWidth, 0.0f);
			list->m_BackWidths[i] = back;
			list->m_flMaxBackWidth = std::max(list->m_flMaxBackWidth, back);
		}
	}
	else
	{
		for (int i = 0; i < s; ++i)
		{
			list->m_Segments[i].m_flWidth = m_Width;
			list->m_Segments[i].m_flAlpha = 0.3f;
			list->m_BackWidths[i] = -1.0f;
		}
	}
}

// Samples light at the smoothed node positions, the same ones that are drawn. Without an engine
// the nodes are white.
void C_RopeKeyframe::UpdateRopeLighting()
{
	const int count = NodeCount();
	const SimplePhysicsNode *nodes = Nodes();
	for (int i = 0; i < count; ++i)
	{
		Vector cube[6];
		Vector colour = engine ? engine->GetLightForPointWithCube(nodes[i].m_vecSmoothPos, true, cube)
							   : Vector(1.0f, 1.0f, 1.0f);
		if (engine && rope_averagelight.GetInt() == 0)
		{
			float brightest = 0.0f;
			for (const Vector &side : cube)
				brightest = std::max(brightest, side.Length());
			// Keeps the hue of the averaged light but takes the strength of the brightest cube
			// side, then scales all channels together so none exceeds 1 and the hue survives.
			VectorNormalize(colour);
			colour = colour * brightest;
			const float largest = std::max({colour.x, colour.y, colour.z});
			if (largest > 1.0f)
				colour = colour * (1.0f / largest);
		}
		m_NodeLight[i] = colour;
	}
}

void C_RopeKeyframe::ApplyShake(const Vector &centre, float radius, float magnitude)
{
	// A shake that is not finite would poison every node it reaches.
	if (!std::isfinite(radius) || !std::isfinite(magnitude) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
		!std::isfinite(centre.z))
		return;
	// The received segment count may differ from the nodes the simulation has, so the smaller one
	// bounds the loop.
	const int count = std::min(m_nSegments, NodeCount());
	const SimplePhysicsNode *nodes = Nodes();
	for (int i = 0; i < count; ++i)
	{
		// Contributions add up over the nodes. With radius 100 and magnitude 10, nodes at
		// distances 50 and 75 add 5 and 2.5. A zero radius yields minus infinity or NaN, and both
		// fail the test below.
		const float s = 1.0f - (nodes[i].m_vecPos - centre).Length() / radius;
		if (s >= 0.0f)
			m_vImpulse.z += s * magnitude;
	}
}
