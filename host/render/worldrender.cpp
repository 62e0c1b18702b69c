/*
 * Turns the brushes of a finished world into faces, fog volumes and lights, then lists, sorts,
 * lights and draws them as triangles through the material system. Prepare builds this cache, and
 * most entry points call it first, because the face, leaf and surface numbers they use hold for
 * one world generation. A frame normally runs BuildWorldLists, which settles the visible leaves
 * and their water, and hands its list to DrawWorldLists and DrawTranslucentSurfaces. Faces and
 * decals become world-space LitPolygon entries, and DrawPolygons lights their corners and fills
 * the meshes.
 */
#include "host/render/worldrender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/icvar.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialvar.h"
#include "engine/viewsetup.h"
#include "game/icliententity.h"
#include "host/render/materialsystem.h"
#include "host/render/renderservices.h"
#include "host/world/world.h"
#include "host/world/worldleaves.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
constexpr int CONTENTS_WATERY = CONTENTS_WATER | CONTENTS_SLIME;
// One texture repeat covers 128 units, so a point at 320 along a texture axis gets coordinate 2.5.
// DrawFaces and CHostBrushSurface share this scale and have to keep agreeing.
constexpr float TEXTURE_SCALE = 1.0f / 128.0f;
// Lit faces are lit at their corners and shaded between them; a large face
// is cut into square patches of this size (along its two texture axes) so
// that a light smaller than the face still shows as a pool on it.
constexpr float LIGHT_PATCH_SIZE = 64.0f;
// At most this many patches along one axis of a face (larger faces get
// larger patches).
constexpr float MAX_LIGHT_PATCHES = 64.0f;

// The part of a convex polygon on one side of the plane where the points'
// component axis equals value: below it (keepBelow) or above it.
void ClipPolygonOnAxis(const std::vector<Vector> &in, int axis, float value, bool keepBelow, std::vector<Vector> &out)
{
	// The output is emptied before the input is read, so the two must be different vectors;
	// DrawFaces rotates three buffers for this reason. An empty input leaves the loop unentered,
	// so the modulo below never sees a zero count.
	out.clear();
	const size_t count = in.size();
	for (size_t i = 0; i < count; ++i)
	{
		const Vector &a = in[i];
		const Vector &b = in[(i + 1) % count];
		// Both distances are positive on the side that is kept, and a point exactly on the plane
		// counts as kept. With value 64 and keepBelow, a at 50 gives 14 and b at 80 gives -16, so
		// the cut lies 14/30 of the way from a to b.
		const float da = keepBelow ? value - a[axis] : a[axis] - value;
		const float db = keepBelow ? value - b[axis] : b[axis] - value;
		if (da >= 0.0f)
			out.push_back(a);
		if ((da >= 0.0f) != (db >= 0.0f))
		{
			// The division cannot be by zero here: one distance is at least zero and the other is
			// below it.
			Vector cut = a + (b - a) * (da / (da - db));
			// On the plane exactly, so that neighbouring patches share the edge.
			cut[axis] = value;
			out.push_back(cut);
		}
	}
}

// How far a decal's position may lie off its face's plane, and how far a
// decal is drawn in front of its face.
constexpr float DECAL_PLANE_TOLERANCE = 1.0f;
constexpr float DECAL_LIFT = 0.25f;

// A point (w 1) or direction (w 0) of a model's space in the world, by the
// model's placement (columns: its axes, then its origin; null: as it is).
Vector PlaceInWorld(const float *toWorld, const Vector &p, float w)
{
	if (!toWorld)
		return p;
	return Vector(toWorld[0] * p.x + toWorld[1] * p.y + toWorld[2] * p.z + toWorld[3] * w,
		toWorld[4] * p.x + toWorld[5] * p.y + toWorld[6] * p.z + toWorld[7] * w,
		toWorld[8] * p.x + toWorld[9] * p.y + toWorld[10] * p.z + toWorld[11] * w);
}

Vector Cross(const Vector &a, const Vector &b)
{
	Vector out;
	VectorCrossProduct(a, b, out);
	return out;
}

// The signed distance of a point inside a convex polygon's edge (a, b):
// positive inside, for a polygon wound by sign about its normal.
float InsideEdge(const Vector &a, const Vector &b, const Vector &point, const Vector &normal, float winding)
{
	// The cross product's part along the normal is the edge length times the point's distance from
	// the edge, so dividing by the length leaves plain units; the normal must have length 1. For
	// an edge from (0,0,0) to (10,0,0), point (5,3,0), normal +z and winding 1 the result is 30 /
	// 10 = 3. An edge of no length gives 0, which the callers count as inside, so a repeated
	// corner cuts nothing away.
	const Vector edge = b - a;
	const float length = edge.Length();
	return length > 0.0f ? winding * DotProduct(Cross(edge, point - a), normal) / length : 0.0f;
}

// The next quoted token of entity text from pos; false at the end.
bool NextQuoted(const std::string &text, size_t &pos, std::string &token, bool &blockEnd)
{
	blockEnd = false;
	// Anything between tokens, opening braces included, is skipped. A closing brace is noticed
	// only outside quotes, since a quoted token is taken whole up to its next quote.
	while (pos < text.size() && text[pos] != '"' && text[pos] != '}')
		++pos;
	if (pos >= text.size())
		return false;
	if (text[pos] == '}')
	{
		++pos;
		blockEnd = true;
		return true;
	}
	// An unclosed quote returns false with pos still on that quote. Prepare's loop depends on its
	// own test for an empty block to stop there, because pos never reaches the end of the text.
	const size_t end = text.find('"', pos + 1);
	if (end == std::string::npos)
		return false;
	token.assign(text, pos + 1, end - pos - 1);
	pos = end + 1;
	return true;
}

// A NaN fails both comparisons and comes back unchanged, which is why Prepare tests the map
// lights' numbers with isfinite before clamping them.
float Clamp01(float value)
{
	return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}
} // namespace

void CHostWorldRender::ColorFromName(const char *name, uint8 *rgb)
{
	// FNV-1a of the name, case ignored.
	uint32 hash = 2166136261u;
	for (const char *c = name; *c; ++c)
	{
		const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
		hash = (hash ^ static_cast<uint8>(lower)) * 16777619u;
	}
	// Each channel takes its own byte of the hash and squeezes it into 64 to 223, so no colour
	// comes out near black or full white. A byte of 128 gives 64 + 80 = 144, and 255 gives 64 +
	// 159 = 223.
	for (int i = 0; i < 3; ++i)
		rgb[i] = static_cast<uint8>(64 + ((hash >> (8 * i)) & 0xFF) * 160 / 256);
}

// Rebuilds the cached faces, fog volumes and lights when the world, its generation or the material
// system has changed, and otherwise returns at once, so callers can run it freely. The leaves are
// read only during a rebuild, so they have to be set before it for faces to receive their leaf
// lists.
void CHostWorldRender::Prepare()
{
	const bool ready = m_pWorld && m_pWorld->IsFinished();
	// An unfinished world counts as generation -1. The cache is then emptied once and stays empty
	// until the world finishes and its real generation differs from -1.
	const int generation = ready ? m_pWorld->GetGeneration() : -1;
	if (m_pWorld == m_pPreparedWorld && generation == m_nPreparedGeneration && m_pMaterials == m_pPreparedMaterials)
		return;
	m_pPreparedWorld = m_pWorld;
	m_nPreparedGeneration = generation;
	m_pPreparedMaterials = m_pMaterials;
	m_Faces.clear();
	m_ModelFaces.clear();
	// Cut decals refer to faces by index, so they have to go together with m_Faces.
	m_DecalFaces.clear();
	m_FogVolumes.clear();
	m_Lights.clear();
	m_SurfaceMaterials.clear();
	m_SurfaceMaterialMade.clear();
	m_pSkyMaterial = nullptr;
	m_SkyName.clear();
	// Until a view is set the leaves count as visible, so the old contents of m_Visible, which
	// belong to another world, are not consulted.
	m_bEverythingVisible = true;
	if (!ready)
		return;
	const CHostWorld &world = *m_pWorld;
	m_SurfaceMaterials.assign(static_cast<size_t>(world.GetSurfaceCount()), nullptr);
	// The made flag is kept apart from the pointer so that a surface whose material came back null
	// is not looked up again on each draw.
	m_SurfaceMaterialMade.assign(static_cast<size_t>(world.GetSurfaceCount()), 0);
	m_ModelFaces.resize(static_cast<size_t>(world.GetBrushModelLimit()));
	const int leafCount = m_pLeaves ? m_pLeaves->LeafCount() : 0;
	for (int model = 0; model < world.GetBrushModelLimit(); ++model)
	{
		const std::vector<int32> *list = world.GetBrushModelBrushes(model);
		if (!list)
			continue;
		for (int32 brushIndex : *list)
		{
			const WorldBrush &brush = world.GetBrush(brushIndex);
			const bool water = (brush.m_nContents & CONTENTS_WATERY) != 0;
			int fogVolume = -1;
			// Only water of model 0 becomes a fog volume. Water in other brush models still gets a
			// water surface face below, with fog volume -1.
			if (water && model == 0)
			{
				fogVolume = static_cast<int>(m_FogVolumes.size());
				// The volume starts without a surface (-1); its upward side fills that in further
				// down. Its water height is the top of the brush's bounds.
				m_FogVolumes.push_back({brushIndex, -1, brush.m_vecMaxs.z, brush.m_vecMins, brush.m_vecMaxs});
			}
			for (int s = 0; s < brush.m_nSideCount; ++s)
			{
				const int sideIndex = brush.m_nFirstSide + s;
				const WorldBrushSide &side = world.GetSide(sideIndex);
				const WorldSurface &surface = world.GetSurface(side.m_nSurface);
				const bool sky = (surface.m_nFlags & TRACE_SURF_SKY) != 0;
				// Sky wins over the hiding flags: a side marked both sky and nodraw is kept, while
				// nodraw, skip and hint sides without sky make no face.
				if (!sky && (surface.m_nFlags & (TRACE_SURF_NODRAW | TRACE_SURF_SKIP | TRACE_SURF_HINT)))
					continue;
				// Of a water brush only sides facing up within roughly 45 degrees are kept; its
				// walls and bottom produce no faces.
				const bool waterSurface = water && side.m_vecNormal.z > 0.7f;
				if (water && !waterSurface)
					continue;
				Face face;
				face.m_nBrushModel = model;
				face.m_nSurface = side.m_nSurface;
				face.m_nFogVolume = fogVolume;
				face.m_bSky = sky;
				face.m_bWaterSurface = waterSurface;
				face.m_nHomeLeaf = -1;
				face.m_vecNormal = side.m_vecNormal;
				face.m_Points = world.GetSidePolygon(brush, sideIndex);
				if (face.m_Points.size() < 3)
					continue;
				face.m_vecMins = face.m_vecMaxs = face.m_Points[0];
				for (const Vector &point : face.m_Points)
				{
					for (int axis = 0; axis < 3; ++axis)
					{
						face.m_vecMins[axis] = std::min(face.m_vecMins[axis], point[axis]);
						face.m_vecMaxs[axis] = std::max(face.m_vecMaxs[axis], point[axis]);
					}
				}
				if (waterSurface && fogVolume >= 0)
					m_FogVolumes[static_cast<size_t>(fogVolume)].m_nSurface = side.m_nSurface;
				// Only the world itself is sorted into leaves. Faces of other brush models keep an
				// empty leaf list and home leaf -1, and are drawn through DrawBrushModel instead.
				// World cell numbers serve as leaf numbers here.
				if (model == 0 && leafCount > 0)
				{
					// The box is grown by one unit on each side, so a flat face lying on the
					// border between two leaves is listed in both.
					const Vector grow(1.0f, 1.0f, 1.0f);
					std::vector<int> cells(static_cast<size_t>(leafCount));
					const int found = world.CellsInBox(face.m_vecMins - grow, face.m_vecMaxs + grow, cells.data(),
						leafCount);
					// The count is capped at the buffer's size before the resize, so the list
					// gains no made-up entries.
					cells.resize(static_cast<size_t>(std::min(found, leafCount)));
					face.m_Leaves = cells;
					// The lowest leaf number becomes the one home of the face. Translucent faces
					// are drawn by home leaf, so a face spanning several leaves is blended once,
					// not once per leaf; the water height it is compared with also comes from this
					// leaf.
					if (!cells.empty())
						face.m_nHomeLeaf = *std::min_element(cells.begin(), cells.end());
				}
				// The size before the push is the index the face is about to get. Appending in
				// this order also keeps each model's list ascending, which the binary search in
				// DrawDecals needs.
				m_ModelFaces[static_cast<size_t>(model)].push_back(static_cast<int>(m_Faces.size()));
				m_Faces.push_back(std::move(face));
			}
		}
	}
	// The map's lights.
	const std::string &text = world.GetEntityText();
	size_t pos = 0;
	std::string key, value;
	bool blockEnd = false;
	while (pos < text.size())
	{
		std::string classname;
		Vector origin(0.0f, 0.0f, 0.0f);
		// These defaults stand for whatever the entity text does not give. A light without
		// "_light" is white at brightness 200, and "255 128 0" replaces the three colours but
		// keeps the 200.
		float light[4] = {255.0f, 255.0f, 255.0f, 200.0f};
		bool any = false;
		while (NextQuoted(text, pos, key, blockEnd) && !blockEnd)
		{
			if (!NextQuoted(text, pos, value, blockEnd) || blockEnd)
				break;
			any = true;
			if (key == "classname")
				classname = value;
			else if (key == "origin")
				sscanf(value.c_str(), "%f %f %f", &origin.x, &origin.y, &origin.z);
			else if (key == "_light")
				sscanf(value.c_str(), "%f %f %f %f", &light[0], &light[1], &light[2], &light[3]);
		}
		// No closing brace and no key read means that nothing usable is left, so the loop ends. A
		// last block that lacks its brace but had keys still gets past this and can make a light.
		if (!blockEnd && !any)
			break;
		if (classname == "light" && std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z))
		{
			Light made;
			made.m_vecOrigin = origin;
			const float brightness = std::isfinite(light[3]) && light[3] > 0.0f ? light[3] : 0.0f;
			// Brightness 200 is the neutral strength, and stronger lights go above 1 until the
			// final sum is clamped. "255 128 0 300" gives about (1.5, 0.75, 0).
			for (int i = 0; i < 3; ++i)
				made.m_Color[i] = std::isfinite(light[i]) ? Clamp01(light[i] / 255.0f) * brightness / 200.0f : 0.0f;
			// The reach grows with brightness: 200 lights up to 800 units away. A brightness of
			// zero, below zero or not finite gives no reach, and the light is dropped, so
			// LightFrom never divides by a zero reach.
			made.m_flReach = brightness * 4.0f;
			if (made.m_flReach > 0.0f)
				m_Lights.push_back(made);
		}
	}
}

int CHostWorldRender::FogVolumeCount()
{
	Prepare();
	return static_cast<int>(m_FogVolumes.size());
}

// Finds or makes the material of a surface on first use and keeps it until Prepare rebuilds. It
// does not call Prepare itself, so callers must have done so. With no finished world the list is
// empty, and the range test answers null before m_pWorld is touched.
IMaterial *CHostWorldRender::SurfaceMaterial(int surface)
{
	if (!m_pMaterials || surface < 0 || surface >= static_cast<int>(m_SurfaceMaterials.size()))
		return nullptr;
	const size_t index = static_cast<size_t>(surface);
	if (!m_SurfaceMaterialMade[index])
	{
		m_SurfaceMaterialMade[index] = 1;
		const char *name = m_pWorld->GetSurface(surface).m_Name.c_str();
		IMaterial *material = m_pMaterials->FindMaterial(name, "World textures", false, nullptr);
		if (!material)
		{
			uint8 rgb[3];
			ColorFromName(name, rgb);
			char body[128];
			// Only three numbers of at most three digits enter the text, never the surface's name,
			// so the buffer's size does not depend on the map.
			snprintf(body, sizeof(body), "\"Unlit\" { \"$color\" \"{%d %d %d}\" }", rgb[0], rgb[1], rgb[2]);
			material = m_pMaterials->MaterialFromText(name, "World textures", body, "world");
		}
		if (material)
		{
			// Lit per vertex; seen from either side (the brush hides the
			// back); blended when its "$alpha" is below 1.
			material->SetMaterialVarFlag(MATERIAL_VAR_VERTEXCOLOR, true);
			material->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
			bool found = false;
			IMaterialVar *alpha = material->FindVar("$alpha", &found, false);
			// This flag is what IsTranslucent reads later. Setting it here moves such surfaces out
			// of the opaque lists and into the sorted translucent ones.
			if (found && alpha && alpha->GetFloatValue() < 1.0f)
				material->SetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT, true);
		}
		m_SurfaceMaterials[index] = material;
	}
	return m_SurfaceMaterials[index];
}

// Reads "sv_skyname" on each call, so a change of sky takes effect at the next draw. The name
// falls back to "sky" when there is no console registry, no such variable or an empty value. A
// null result is not treated as cached and is looked up again.
IMaterial *CHostWorldRender::SkyMaterial()
{
	if (!m_pMaterials)
		return nullptr;
	std::string skyName = "sky";
	if (ICvar *cvar = GetCVarIF())
	{
		if (ConVar *var = cvar->FindVar("sv_skyname"); var && var->GetString()[0])
			skyName = var->GetString();
	}
	if (m_pSkyMaterial && skyName == m_SkyName)
		return m_pSkyMaterial;
	m_SkyName = skyName;
	const std::string name = "skybox/" + skyName;
	IMaterial *material = m_pMaterials->FindMaterial(name.c_str(), "SkyBox textures", false, nullptr);
	if (!material)
	{
		uint8 rgb[3];
		ColorFromName(skyName.c_str(), rgb);
		char body[128];
		snprintf(body, sizeof(body), "\"Unlit\" { \"$color\" \"{%d %d %d}\" }", rgb[0], rgb[1], rgb[2]);
		material = m_pMaterials->MaterialFromText(name.c_str(), "SkyBox textures", body, "world");
		// Only the made-up sky is freed from fog here; a sky material that was found keeps its own
		// fog flag. Both are made visible from either side.
		if (material)
			material->SetMaterialVarFlag(MATERIAL_VAR_NOFOG, true);
	}
	if (material)
		material->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
	m_pSkyMaterial = material;
	return material;
}

bool CHostWorldRender::IsTranslucent(const Face &face)
{
	// Sky and water surfaces are never sorted as translucent, whatever their material says. They
	// go through DrawWorldLists, where flags of their own select them.
	if (face.m_bSky || face.m_bWaterSurface)
		return false;
	IMaterial *material = SurfaceMaterial(face.m_nSurface);
	return material && (material->GetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT) ||
						   material->GetMaterialVarFlag(MATERIAL_VAR_ADDITIVE));
}

int CHostWorldRender::LeafAtPoint(const Vector &point) const
{
	return m_pLeaves ? m_pLeaves->LeafAtPoint(point) : -1;
}

// Replaces the visible set used by the later leaf and box queries. Without leaves nothing changes,
// and the state set by Prepare stays.
void CHostWorldRender::SetVisibleFrom(const int *viewLeaves, int count)
{
	Prepare();
	if (!m_pLeaves)
		return;
	m_pLeaves->VisibleFrom(viewLeaves, count, m_Visible);
	m_bEverythingVisible = false;
}

// Limits the world lists to the areas whose bits are set. Null, or bits that are all zero, lifts
// the limit. Otherwise the pointer must cover as many bytes as m_AreaBits holds, since that many
// are copied.
void CHostWorldRender::SetAreaBits(const uint8 *bits)
{
	m_bAllAreas = true;
	if (!bits)
		return;
	memcpy(m_AreaBits, bits, sizeof(m_AreaBits));
	for (uint8 byte : m_AreaBits)
	{
		if (byte)
			m_bAllAreas = false;
	}
}

bool CHostWorldRender::AreAnyLeavesVisible(const int *leaves, int count)
{
	Prepare();
	const int leafCount = m_pLeaves ? m_pLeaves->LeafCount() : 0;
	for (int i = 0; i < count; ++i)
	{
		const int leaf = leaves[i];
		// Numbers outside the leaf range are skipped, not treated as visible; with no leaves at
		// all the answer is therefore false.
		if (leaf < 0 || leaf >= leafCount)
			continue;
		if (m_bEverythingVisible || (static_cast<size_t>(leaf) < m_Visible.size() && m_Visible[static_cast<size_t>(leaf)]))
			return true;
	}
	return false;
}

bool CHostWorldRender::IsBoxInVisibleLeaf(const Vector &mins, const Vector &maxs, int area)
{
	Prepare();
	// Without leaves nothing can be ruled out, so the box counts as visible.
	if (!m_pLeaves || m_pLeaves->LeafCount() == 0)
		return true;
	struct Find final : ISpatialLeafEnumerator
	{
		CHostWorldRender *m_pRender;
		int m_nArea;
		bool m_bFound = false;
		bool VisitLeaf(int leaf, intptr_t) override
		{
			// Returning true goes on to the next leaf and returning false ends the walk at the
			// first match. A negative area accepts a leaf of whatever area.
			if (!m_pRender->AreAnyLeavesVisible(&leaf, 1) ||
				(m_nArea >= 0 && m_pRender->m_pLeaves->LeavesArea(&leaf, 1) != m_nArea))
				return true;
			m_bFound = true;
			return false;
		}
	} find;
	find.m_pRender = this;
	find.m_nArea = area;
	m_pLeaves->EnumerateLeavesInBox(mins, maxs, &find, 0);
	return find.m_bFound;
}

// Fills info with the leaves seen from the view and the water each one touches. The view leaves
// come from the override sphere if its four numbers are finite, else from a valid forced leaf,
// else from the leaf at the origin. It also leaves the visible set behind for AreAnyLeavesVisible
// and IsBoxInVisibleLeaf, so those answer for the view listed last.
void CHostWorldRender::BuildWorldLists(const Vector &viewOrigin, WorldListInfo &info, int forcedViewLeaf,
	const float *visOverride)
{
	Prepare();
	// The result is reset before the early return, so a world without leaves gives an empty list,
	// which DrawWorldLists takes as nothing to draw.
	info.m_nViewFogVolume = -1;
	info.m_nLeafCount = 0;
	const int leafCount = m_pLeaves ? m_pLeaves->LeafCount() : 0;
	if (leafCount == 0)
		return;
	std::vector<int> &viewLeaves = m_ViewLeaves;
	viewLeaves.clear();
	if (visOverride && std::isfinite(visOverride[0]) && std::isfinite(visOverride[1]) &&
		std::isfinite(visOverride[2]) && std::isfinite(visOverride[3]))
	{
		struct Collect final : ISpatialLeafEnumerator
		{
			std::vector<int> *m_pOut;
			bool VisitLeaf(int leaf, intptr_t) override
			{
				m_pOut->push_back(leaf);
				return true;
			}
		} collect;
		collect.m_pOut = &viewLeaves;
		// The override is x, y, z and a radius; a negative radius is treated as a point.
		m_pLeaves->EnumerateLeavesInSphere(Vector(visOverride[0], visOverride[1], visOverride[2]),
			std::max(visOverride[3], 0.0f), &collect, 0);
	}
	else if (forcedViewLeaf >= 0 && forcedViewLeaf < leafCount)
		viewLeaves.push_back(forcedViewLeaf);
	else
	{
		const int leaf = m_pLeaves->LeafAtPoint(viewOrigin);
		if (leaf >= 0)
			viewLeaves.push_back(leaf);
	}
	if (viewLeaves.empty())
	{
		// Outside every leaf: everything is seen.
		m_bEverythingVisible = true;
		m_Visible.assign(static_cast<size_t>(leafCount), 1);
	}
	else
		SetVisibleFrom(viewLeaves.data(), static_cast<int>(viewLeaves.size()));
	// Leaves are listed in ascending order, and the list simply stops once MAX_LEAVES entries are
	// filled.
	for (int leaf = 0; leaf < leafCount && info.m_nLeafCount < WorldListInfo::MAX_LEAVES; ++leaf)
	{
		if (!m_bEverythingVisible && !m_Visible[static_cast<size_t>(leaf)])
			continue;
		if (!m_bAllAreas)
		{
			const int area = m_pWorld->GetCellArea(leaf);
			// Areas are one bit each, eight to a byte: area 10 is bit 2 of byte 1. While the limit
			// is on, a leaf whose area is 0 or less, or 256 or more, is left out.
			if (area <= 0 || area >= 256 || !(m_AreaBits[area >> 3] & (1u << (area & 7))))
				continue;
		}
		// 0xFFFF marks a leaf without water; WaterHeightOfLeaf rejects it because it is not below
		// the number of volumes.
		uint16 water = 0xFFFF;
		Vector cellMins, cellMaxs;
		m_pWorld->GetCellBounds(leaf, cellMins, cellMaxs);
		for (size_t v = 0; v < m_FogVolumes.size(); ++v)
		{
			const FogVolume &volume = m_FogVolumes[v];
			// Touching bounds count as overlap. The first volume in map order wins, so a leaf
			// touching two waters is judged by one of them.
			if (volume.m_vecMins.x <= cellMaxs.x && volume.m_vecMaxs.x >= cellMins.x &&
				volume.m_vecMins.y <= cellMaxs.y && volume.m_vecMaxs.y >= cellMins.y &&
				volume.m_vecMins.z <= cellMaxs.z && volume.m_vecMaxs.z >= cellMins.z)
			{
				water = static_cast<uint16>(v);
				break;
			}
		}
		info.m_Leaves[info.m_nLeafCount] = static_cast<uint16>(leaf);
		info.m_LeafFogVolume[info.m_nLeafCount] = water;
		++info.m_nLeafCount;
	}
	for (size_t v = 0; v < m_FogVolumes.size(); ++v)
	{
		const FogVolume &volume = m_FogVolumes[v];
		if (viewOrigin.x >= volume.m_vecMins.x && viewOrigin.x <= volume.m_vecMaxs.x &&
			viewOrigin.y >= volume.m_vecMins.y && viewOrigin.y <= volume.m_vecMaxs.y &&
			viewOrigin.z >= volume.m_vecMins.z && viewOrigin.z <= volume.m_vecMaxs.z)
		{
			info.m_nViewFogVolume = static_cast<int>(v);
			break;
		}
	}
}

// Gives the water height of a listed leaf. NAN stands for a leaf that is not listed or has no
// water, and also for home leaf -1, since the list holds unsigned numbers.
float CHostWorldRender::WaterHeightOfLeaf(const WorldListInfo &info, int leaf) const
{
	for (int i = 0; i < info.m_nLeafCount; ++i)
	{
		if (info.m_Leaves[i] == leaf && info.m_LeafFogVolume[i] < m_FogVolumes.size())
			return m_FogVolumes[info.m_LeafFogVolume[i]].m_flHeight;
	}
	return NAN;
}

bool CHostWorldRender::FaceMatchesFlags(const Face &face, const WorldListInfo &info, uint32 flags,
	float waterZAdjust) const
{
	if (face.m_bSky)
		return (flags & DRAWWORLD_SKYBOX) != 0;
	if (face.m_bWaterSurface)
		return (flags & DRAWWORLD_WATER_SURFACE) != 0;
	// NAN plus the adjustment is still NAN, so a face without water nearby lands in the
	// above-water group through the finite test.
	const float height = WaterHeightOfLeaf(info, face.m_nHomeLeaf) + waterZAdjust;
	if (!std::isfinite(height) || face.m_vecMins.z > height)
		return (flags & DRAWWORLD_STRICTLY_ABOVE_WATER) != 0;
	// For water at 100, a face from 120 to 200 is strictly above, one from 0 to 80 strictly under,
	// and one from 50 to 150 intersects. A face whose lowest point is exactly 100 also counts as
	// intersecting. Each face thus belongs to one group, and drawing the groups in separate passes
	// repeats none.
	if (face.m_vecMaxs.z < height)
		return (flags & DRAWWORLD_STRICTLY_UNDER_WATER) != 0;
	return (flags & DRAWWORLD_INTERSECTS_WATER) != 0;
}

// Draws the opaque world faces that lie in listed leaves and match the flags, then the decals on
// them. Translucent faces are left to DrawTranslucentSurfaces.
void CHostWorldRender::DrawWorldLists(const CViewSetupRecord &view, const WorldListInfo &info, uint32 flags,
	float waterZAdjust)
{
	Prepare();
	if (m_ModelFaces.empty() || info.m_nLeafCount <= 0)
		return;
	const int leafCount = m_pLeaves ? m_pLeaves->LeafCount() : 0;
	// The lists are taken out of their members while the faces are drawn
	// (a draw that came back here would start lists of its own).
	std::vector<uint8> listed;
	std::vector<int> faces;
	listed.swap(m_ListedLeaves);
	faces.swap(m_ListedFaces);
	listed.assign(static_cast<size_t>(leafCount), 0);
	faces.clear();
	for (int i = 0; i < info.m_nLeafCount && i < WorldListInfo::MAX_LEAVES; ++i)
	{
		if (info.m_Leaves[i] < leafCount)
			listed[info.m_Leaves[i]] = 1;
	}
	// The loop runs over faces, not leaves, so a face in several listed leaves is drawn once.
	// Walking the model's list in order also keeps the picked indices ascending, as DrawDecals
	// requires.
	for (int index : m_ModelFaces[0])
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		bool inList = false;
		for (int leaf : face.m_Leaves)
			inList = inList || listed[static_cast<size_t>(leaf)];
		if (!inList || IsTranslucent(face) || !FaceMatchesFlags(face, info, flags, waterZAdjust))
			continue;
		faces.push_back(index);
	}
	DrawFaces(view, faces, nullptr);
	// Decals follow their faces so that they land on top. The world's decals are those of entity 0
	// and model 0.
	DrawDecals(view, 0, 0, faces, nullptr, nullptr);
	// Handing the buffers back keeps their storage for the next call.
	m_ListedLeaves.swap(listed);
	m_ListedFaces.swap(faces);
}

// Uses the same home leaf, translucency and flag tests as DrawTranslucentSurfaces, so true means
// that call has something to draw. The position is an index into info's list, not a leaf number.
bool CHostWorldRender::LeafContainsTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags)
{
	Prepare();
	if (position < 0 || position >= info.m_nLeafCount || m_ModelFaces.empty())
		return false;
	const int leaf = info.m_Leaves[position];
	for (int index : m_ModelFaces[0])
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		if (face.m_nHomeLeaf == leaf && IsTranslucent(face) && FaceMatchesFlags(face, info, flags, 0.0f))
			return true;
	}
	return false;
}

void CHostWorldRender::DrawTranslucentSurfaces(const CViewSetupRecord &view, const WorldListInfo &info,
	int position, uint32 flags)
{
	Prepare();
	if (position < 0 || position >= info.m_nLeafCount || m_ModelFaces.empty())
		return;
	const int leaf = info.m_Leaves[position];
	std::vector<std::pair<float, int>> order;
	for (int index : m_ModelFaces[0])
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		if (face.m_nHomeLeaf != leaf || !IsTranslucent(face) || !FaceMatchesFlags(face, info, flags, 0.0f))
			continue;
		const Vector centre = (face.m_vecMins + face.m_vecMaxs) * 0.5f;
		const Vector offset = centre - view.origin;
		// The squared distance from the eye to the centre of the face's bounds orders the faces as
		// the distance would, without a square root.
		order.push_back({DotProduct(offset, offset), index});
	}
	// Farthest first; ties in map order.
	std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
	std::vector<int> faces;
	for (const auto &entry : order)
		faces.push_back(entry.second);
	DrawFaces(view, faces, nullptr);
}

// Reports the water to be treated as seen from a point. This is the first volume in map order that
// touches a leaf visible from there, not the nearest one.
void CHostWorldRender::GetVisibleFogVolume(const Vector &point, VisibleFogVolumeInfo &info)
{
	Prepare();
	info = VisibleFogVolumeInfo{-1, -1, false, 0.0f, 0.0f, nullptr};
	const int leafCount = m_pLeaves ? m_pLeaves->LeafCount() : 0;
	if (leafCount == 0 || m_FogVolumes.empty())
		return;
	const int eyeLeaf = m_pLeaves->LeafAtPoint(point);
	// A buffer separate from m_Visible, so that asking about a point does not change what the
	// current view sees. IsSkyVisibleFromPoint uses it the same way.
	std::vector<uint8> &visible = m_SeenLeaves;
	if (eyeLeaf >= 0)
		m_pLeaves->VisibleFrom(&eyeLeaf, 1, visible);
	else
		visible.assign(static_cast<size_t>(leafCount), 1);
	int chosen = -1;
	int chosenLeaf = -1;
	for (size_t v = 0; v < m_FogVolumes.size() && chosen < 0; ++v)
	{
		const FogVolume &volume = m_FogVolumes[v];
		const bool eyeIn = point.x >= volume.m_vecMins.x && point.x <= volume.m_vecMaxs.x &&
			point.y >= volume.m_vecMins.y && point.y <= volume.m_vecMaxs.y && point.z >= volume.m_vecMins.z &&
			point.z <= volume.m_vecMaxs.z;
		for (int leaf = 0; leaf < leafCount; ++leaf)
		{
			if (!visible[static_cast<size_t>(leaf)])
				continue;
			Vector cellMins, cellMaxs;
			m_pWorld->GetCellBounds(leaf, cellMins, cellMaxs);
			if (volume.m_vecMins.x <= cellMaxs.x && volume.m_vecMaxs.x >= cellMins.x &&
				volume.m_vecMins.y <= cellMaxs.y && volume.m_vecMaxs.y >= cellMins.y &&
				volume.m_vecMins.z <= cellMaxs.z && volume.m_vecMaxs.z >= cellMins.z)
			{
				chosen = static_cast<int>(v);
				chosenLeaf = leaf;
				info.m_bEyeInFogVolume = eyeIn;
				break;
			}
		}
	}
	if (chosen < 0)
		return;
	const FogVolume &volume = m_FogVolumes[static_cast<size_t>(chosen)];
	info.m_nVisibleFogVolume = chosen;
	info.m_nVisibleFogVolumeLeaf = chosenLeaf;
	info.m_flWaterHeight = volume.m_flHeight;
	// Positive above the surface and negative below it: an eye at height 100 over water at 64
	// gives 36. The height alone counts, even when the eye is off to the side of the water.
	info.m_flDistanceToWater = point.z - volume.m_flHeight;
	info.m_pFogVolumeMaterial = volume.m_nSurface >= 0 ? SurfaceMaterial(volume.m_nSurface) : nullptr;
}

bool CHostWorldRender::DoesBoxTouchFogVolume(const Vector &mins, const Vector &maxs, int fogVolume)
{
	Prepare();
	if (fogVolume < 0 || fogVolume >= static_cast<int>(m_FogVolumes.size()))
		return false;
	const FogVolume &volume = m_FogVolumes[static_cast<size_t>(fogVolume)];
	return mins.x <= volume.m_vecMaxs.x && maxs.x >= volume.m_vecMins.x && mins.y <= volume.m_vecMaxs.y &&
		maxs.y >= volume.m_vecMins.y && mins.z <= volume.m_vecMaxs.z && maxs.z >= volume.m_vecMins.z;
}

bool CHostWorldRender::IsSkyVisibleFromPoint(const Vector &point)
{
	Prepare();
	const int leafCount = m_pLeaves ? m_pLeaves->LeafCount() : 0;
	const int eyeLeaf = m_pLeaves ? m_pLeaves->LeafAtPoint(point) : -1;
	std::vector<uint8> &visible = m_SeenLeaves;
	if (eyeLeaf >= 0)
		m_pLeaves->VisibleFrom(&eyeLeaf, 1, visible);
	else
		visible.assign(static_cast<size_t>(leafCount), 1);
	if (m_ModelFaces.empty())
		return false;
	for (int index : m_ModelFaces[0])
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		if (!face.m_bSky)
			continue;
		// Sky is reported when one of the sky face's leaves can be seen from the point; no line of
		// sight is traced. Faces have no leaves in a world without leaves, so the answer there is
		// false.
		for (int leaf : face.m_Leaves)
		{
			if (visible[static_cast<size_t>(leaf)])
				return true;
		}
	}
	return false;
}

namespace
{
// The main-axis texture mapping of a face (as DrawFaces maps it), offered to
// a brush renderer; world points are taken back to the model's space. The
// host has no lightmaps: the lightmap coordinate is the texture coordinate.
class CHostBrushSurface final : public IBrushSurface
{
public:
	CHostBrushSurface(const Vector &normal, const Vector &origin, const Vector &forward, const Vector &left,
		const Vector &up)
		: m_Origin(origin), m_Forward(forward), m_Left(left), m_Up(up)
	{
		const Vector absNormal(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
		// Picks the axis the face looks along most, with ties going to z, then x. Floors map x and
		// y, walls facing x map y and z, and walls facing y map x and z. DrawFaces makes the same
		// choice, and the two must be changed together.
		const int mainAxis = absNormal.z >= absNormal.x && absNormal.z >= absNormal.y ? 2
			: absNormal.x >= absNormal.y                                          ? 0
																					  : 1;
		m_nSAxis = mainAxis == 0 ? 1 : 0;
		m_nTAxis = mainAxis == 2 ? 1 : 2;
	}
	void ComputeTextureCoordinate(const Vector &worldPoint, float *uv) override
	{
		// The dot products with the model's axes undo its placement, so the texture stays fixed to
		// the model while it moves or turns. A local position of 256 along the first axis and 64
		// along the second gives (2, -0.5).
		const Vector d = worldPoint - m_Origin;
		const Vector local(DotProduct(d, m_Forward), DotProduct(d, m_Left), DotProduct(d, m_Up));
		uv[0] = local[m_nSAxis] * TEXTURE_SCALE;
		uv[1] = -local[m_nTAxis] * TEXTURE_SCALE;
	}
	void ComputeLightmapCoordinate(const Vector &worldPoint, float *uv) override
	{
		ComputeTextureCoordinate(worldPoint, uv);
	}

private:
	Vector m_Origin, m_Forward, m_Left, m_Up;
	int m_nSAxis = 0;
	int m_nTAxis = 1;
};
} // namespace

// Draws one brush model at a placement, with the entity handed to material proxies. A renderer,
// when given, is shown each face first and can hold it back by returning false.
void CHostWorldRender::DrawBrushModel(const CViewSetupRecord &view, int brushModel, const Vector &origin,
	const QAngle &angles, IBrushRenderer *renderer, IClientEntity *entity)
{
	Prepare();
	if (brushModel < 0 || brushModel >= static_cast<int>(m_ModelFaces.size()))
		return;
	Vector forward, left, up;
	AngleAxes(angles, forward, left, up);
	// Columns: the model's x, y and z axes in the world, then its origin.
	const float toWorld[12] = {forward.x, left.x, up.x, origin.x, forward.y, left.y, up.y, origin.y, forward.z, left.z,
		up.z, origin.z};
	std::vector<int> faces;
	// Opaque faces are gathered in the first pass and translucent ones in the second, so the
	// blended faces are drawn over finished opaque ones.
	for (int pass = 0; pass < 2; ++pass)
	{
		for (int index : m_ModelFaces[static_cast<size_t>(brushModel)])
		{
			const Face &face = m_Faces[static_cast<size_t>(index)];
			if (IsTranslucent(face) != (pass == 1))
				continue;
			if (renderer)
			{
				CHostBrushSurface surface(face.m_vecNormal, origin, forward, left, up);
				if (!renderer->RenderBrushSurface(entity, &surface))
					continue;
			}
			faces.push_back(index);
		}
	}
	// The entity is cast to its IClientRenderable base before it becomes a plain pointer. The
	// address of a base can differ from that of the whole object, so whoever reads it has to cast
	// back to that same base.
	void *proxyData = entity ? static_cast<IClientRenderable *>(entity) : nullptr;
	DrawFaces(view, faces, toWorld, proxyData);
	// The two passes can leave the indices out of order, and DrawDecals searches them by halves.
	// Sorting has to wait until after DrawFaces, which depends on the opaque-first order.
	std::sort(faces.begin(), faces.end());
	DrawDecals(view, entity ? entity->GetEntityIndex() : -1, brushModel, faces, toWorld, proxyData);
}

// Finds the face a decal lies on and cuts the decal's square to that face, in the model's own
// space. A face of -1 means the decal cannot be drawn.
void CHostWorldRender::BuildDecalPolygon(const PlacedDecal &decal, DecalPolygon &built)
{
	// The serial is noted before anything can fail, so a decal that fits no face is not tried
	// again on every draw.
	built.m_nSerial = decal.m_nSerial;
	built.m_nFace = -1;
	built.m_Points.clear();
	built.m_TexCoords.clear();
	IMaterial *material = decal.m_pMaterial;
	if (!material || decal.m_nBrushModel < 0 || decal.m_nBrushModel >= static_cast<int>(m_ModelFaces.size()))
		return;
	// The face it lies on.
	const Vector &position = decal.m_vecPosition;
	// A zero direction means the decal was not aimed, and faces are then accepted whichever way
	// they look. Otherwise the direction must run against the face's normal.
	const bool aimed = DotProduct(decal.m_vecDirection, decal.m_vecDirection) > 0.0f;
	float nearest = DECAL_PLANE_TOLERANCE;
	for (int index : m_ModelFaces[static_cast<size_t>(decal.m_nBrushModel)])
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		if (face.m_bSky || face.m_bWaterSurface)
			continue;
		const float off = std::fabs(DotProduct(face.m_vecNormal, position - face.m_Points[0]));
		// The limit shrinks with each accepted face, so the closest plane wins; at equal distance
		// the later face replaces the earlier one.
		if (off > nearest || (aimed && DotProduct(face.m_vecNormal, decal.m_vecDirection) >= 0.0f))
			continue;
		const size_t count = face.m_Points.size();
		// The first three corners tell whether the polygon runs with or against its normal, and
		// the sign lets InsideEdge mean the same for both.
		const float winding =
			DotProduct(Cross(face.m_Points[1] - face.m_Points[0], face.m_Points[2] - face.m_Points[0]),
				face.m_vecNormal) >= 0.0f ? 1.0f : -1.0f;
		bool inside = true;
		for (size_t i = 0; i < count && inside; ++i)
			inside = InsideEdge(face.m_Points[i], face.m_Points[(i + 1) % count], position, face.m_vecNormal,
						 winding) >= -DECAL_PLANE_TOLERANCE;
		if (!inside)
			continue;
		nearest = off;
		built.m_nFace = index;
	}
	if (built.m_nFace < 0)
		return;
	// Its square on the face's plane: upright on walls, towards +x on floors.
	bool found = false;
	IMaterialVar *scaleVar = material->FindVar("$decalscale", &found, false);
	const float scale = found && scaleVar && scaleVar->GetFloatValue() > 0.0f ? scaleVar->GetFloatValue() : 1.0f;
	// The size in units is the material's mapping size times the scale: 64 wide at scale 0.5
	// covers 32 units. A missing scale, or one not above zero, counts as 1.
	const float width = static_cast<float>(material->GetMappingWidth()) * scale;
	const float height = static_cast<float>(material->GetMappingHeight()) * scale;
	const Face &face = m_Faces[static_cast<size_t>(built.m_nFace)];
	const Vector &normal = face.m_vecNormal;
	// Written as a negated test so that NaN is refused too; the texture coordinates below divide
	// by both sizes.
	if (!(width > 0.0f) || !(height > 0.0f))
	{
		built.m_nFace = -1;
		return;
	}
	// World up with its part along the normal removed, so it lies in the face. A wall with normal
	// (1,0,0) keeps (0,0,1). A floor leaves nothing, so below length 0.1, a tilt of under about 6
	// degrees, +x is used instead and the scaling to length 1 never divides by almost zero.
	Vector up = Vector(0.0f, 0.0f, 1.0f) - normal * normal.z;
	if (up.Length() < 0.1f)
		up = Vector(1.0f, 0.0f, 0.0f) - normal * normal.x;
	up = up * (1.0f / up.Length());
	const Vector right = Cross(up, normal);
	// The position may be up to a unit off the plane, so the centre is moved onto it along the
	// normal.
	const Vector centre = position - normal * DotProduct(normal, position - face.m_Points[0]);
	std::vector<Vector> points = {centre - right * (width * 0.5f) + up * (height * 0.5f),
		centre + right * (width * 0.5f) + up * (height * 0.5f), centre + right * (width * 0.5f) - up * (height * 0.5f),
		centre - right * (width * 0.5f) - up * (height * 0.5f)};
	// Cut to the face, one edge at a time.
	const size_t count = face.m_Points.size();
	const float winding =
		DotProduct(Cross(face.m_Points[1] - face.m_Points[0], face.m_Points[2] - face.m_Points[0]), normal) >= 0.0f
		? 1.0f
		: -1.0f;
	std::vector<Vector> kept;
	// Each pass keeps what lies inside one edge and adds a point where an outline crosses it. This
	// works because the face is convex. Fewer than three points means nothing is left, and the
	// cutting stops.
	for (size_t e = 0; e < count && points.size() >= 3; ++e)
	{
		const Vector &a = face.m_Points[e];
		const Vector &b = face.m_Points[(e + 1) % count];
		kept.clear();
		for (size_t i = 0; i < points.size(); ++i)
		{
			const Vector &p = points[i];
			const Vector &q = points[(i + 1) % points.size()];
			const float dp = InsideEdge(a, b, p, normal, winding);
			const float dq = InsideEdge(a, b, q, normal, winding);
			if (dp >= 0.0f)
				kept.push_back(p);
			if ((dp >= 0.0f) != (dq >= 0.0f))
				kept.push_back(p + (q - p) * (dp / (dp - dq)));
		}
		points.swap(kept);
	}
	if (points.size() < 3)
	{
		built.m_nFace = -1;
		return;
	}
	for (const Vector &point : points)
	{
		// The lift applies to the drawn point only; the coordinates come from the point on the
		// plane. The square's top left corner gets (0,0) and its bottom right (1,1), while cut
		// corners fall between, so the image is cropped and not squeezed.
		built.m_Points.push_back(point + normal * DECAL_LIFT);
		built.m_TexCoords.push_back(DotProduct(point - centre, right) / width + 0.5f);
		built.m_TexCoords.push_back(0.5f - DotProduct(point - centre, up) / height);
	}
	// Lit like the faces, seen from either side.
	material->SetMaterialVarFlag(MATERIAL_VAR_VERTEXCOLOR, true);
	material->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
}

// Draws the decals of one entity's brush model that lie on the given faces. The face indices must
// be ascending. The placement and proxy data should match those the faces were drawn with.
void CHostWorldRender::DrawDecals(const CViewSetupRecord &view, int entity, int brushModel,
	const std::vector<int> &faces, const float *toWorld, void *proxyData)
{
	if (!m_pEffects || faces.empty())
		return;
	const std::span<const PlacedDecal> decals = m_pEffects->Decals();
	// The cache has one entry per decal slot and only grows here; entries are refreshed one by one
	// when their serial differs.
	if (m_DecalFaces.size() < decals.size())
		m_DecalFaces.resize(decals.size());
	m_DecalPolygons.Clear();
	// Oldest first, so that a newer decal covers an older one.
	for (size_t k = 0; k < decals.size(); ++k)
	{
		// Walks the slots as a ring: with 100 decals and the oldest in slot 97 the order is 97,
		// 98, 99, 0, 1 and so on.
		const size_t slot = (m_pEffects->OldestDecalSlot() + k) % decals.size();
		const PlacedDecal &decal = decals[slot];
		if (decal.m_nEntity != entity || decal.m_nBrushModel != brushModel ||
			decal.m_nWorldGeneration != m_nPreparedGeneration)
			continue;
		DecalPolygon &built = m_DecalFaces[slot];
		if (built.m_nSerial != decal.m_nSerial)
			BuildDecalPolygon(decal, built);
		// A decal is drawn only if its face was drawn in this call, so one on a hidden or
		// held-back face does not float alone.
		if (built.m_nFace < 0 || !std::binary_search(faces.begin(), faces.end(), built.m_nFace))
			continue;
		LitPolygon &polygon = m_DecalPolygons.Next();
		polygon.m_pMaterial = decal.m_pMaterial;
		// The cached decal is in the model's space and is placed anew for each draw, so it moves
		// with its model without being cut again.
		polygon.m_vecNormal = PlaceInWorld(toWorld, m_Faces[static_cast<size_t>(built.m_nFace)].m_vecNormal, 0.0f);
		for (const Vector &point : built.m_Points)
			polygon.m_Points.push_back(PlaceInWorld(toWorld, point, 1.0f));
		polygon.m_TexCoords = built.m_TexCoords;
		// A player's logo binds its material with the player (its proxy
		// picks the player's image), so it is drawn alone, after the older
		// decals gathered so far, which it covers.
		if (decal.m_nUserValue != 0)
		{
			// The newest polygon is the logo itself. The ones before it go out first with the
			// ordinary proxy data, and the pool is then emptied so that the final draw does not
			// repeat them.
			const std::span<const LitPolygon> gathered = m_DecalPolygons.Polygons();
			DrawPolygons(view, gathered.first(gathered.size() - 1), proxyData);
			DrawPolygons(view, gathered.last(1), reinterpret_cast<void *>(static_cast<intptr_t>(decal.m_nUserValue)));
			m_DecalPolygons.Clear();
		}
	}
	DrawPolygons(view, m_DecalPolygons.Polygons(), proxyData);
}

// Returns how many different materials the model has, leaving out sky, even when that exceeds the
// capacity. At most capacity pointers are written, so a caller can compare the two to see whether
// some were left out.
int CHostWorldRender::BrushModelMaterials(int brushModel, IMaterial **materials, int capacity)
{
	Prepare();
	if (brushModel < 0 || brushModel >= static_cast<int>(m_ModelFaces.size()))
		return 0;
	std::vector<IMaterial *> found;
	for (int index : m_ModelFaces[static_cast<size_t>(brushModel)])
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		if (face.m_bSky)
			continue;
		IMaterial *material = SurfaceMaterial(face.m_nSurface);
		if (material && std::find(found.begin(), found.end(), material) == found.end())
			found.push_back(material);
	}
	for (int i = 0; i < capacity && i < static_cast<int>(found.size()); ++i)
		materials[i] = found[static_cast<size_t>(i)];
	return static_cast<int>(found.size());
}

// Turns faces into polygons, placed by toWorld or taken as they are when it is null. Large lit
// faces are cut into patches first, and the lot goes to DrawPolygons in the order given.
void CHostWorldRender::DrawFaces(const CViewSetupRecord &view, const std::vector<int> &faces, const float *toWorld,
	void *proxyData)
{
	auto place = [toWorld](const Vector &p, float w) { return PlaceInWorld(toWorld, p, w); };
	m_FacePolygons.Clear();
	std::vector<Vector> column, band, patch;
	for (int index : faces)
	{
		const Face &face = m_Faces[static_cast<size_t>(index)];
		IMaterial *material = face.m_bSky ? SkyMaterial() : SurfaceMaterial(face.m_nSurface);
		const Vector normal = place(face.m_vecNormal, 0.0f);
		// Texture axes of the plane's main axis, in the model's own space.
		const Vector absNormal(std::fabs(face.m_vecNormal.x), std::fabs(face.m_vecNormal.y),
			std::fabs(face.m_vecNormal.z));
		const int mainAxis = absNormal.z >= absNormal.x && absNormal.z >= absNormal.y ? 2
			: absNormal.x >= absNormal.y                                          ? 0
																					  : 1;
		const int sAxis = mainAxis == 0 ? 1 : 0;
		const int tAxis = mainAxis == 2 ? 1 : 2;
		auto emit = [&](const std::vector<Vector> &points) {
			if (points.size() < 3)
				return;
			LitPolygon &polygon = m_FacePolygons.Next();
			polygon.m_pMaterial = material;
			polygon.m_bLit = !face.m_bSky;
			polygon.m_vecNormal = normal;
			for (const Vector &point : points)
			{
				polygon.m_Points.push_back(place(point, 1.0f));
				// Texture coordinates come from the point before it is placed, so a moving model
				// carries its texture along.
				polygon.m_TexCoords.push_back(point[sAxis] * TEXTURE_SCALE);
				polygon.m_TexCoords.push_back(-point[tAxis] * TEXTURE_SCALE);
			}
		};
		// A map without lights is drawn fully bright: nothing to shade.
		if (face.m_bSky || m_Lights.empty() || face.m_Points.size() < 3)
		{
			emit(face.m_Points);
			continue;
		}
		float lowS = face.m_Points[0][sAxis], highS = lowS, lowT = face.m_Points[0][tAxis], highT = lowT;
		for (const Vector &point : face.m_Points)
		{
			lowS = std::min(lowS, point[sAxis]);
			highS = std::max(highS, point[sAxis]);
			lowT = std::min(lowT, point[tAxis]);
			highT = std::max(highT, point[tAxis]);
		}
		// A face 8192 units wide would need 128 patches of 64, so its patches grow to 128 units
		// and 64 of them cover it. The larger extent decides the size for both axes.
		const float size =
			std::max({LIGHT_PATCH_SIZE, (highS - lowS) / MAX_LIGHT_PATCHES, (highT - lowT) / MAX_LIGHT_PATCHES});
		if (!(highS - lowS > size || highT - lowT > size))
		{
			emit(face.m_Points);
			continue;
		}
		// Patches on a grid shared by every face, so that neighbours meet.
		for (float s = std::floor(lowS / size) * size; s < highS; s += size)
		{
			// Each step first drops what lies below the strip's start, then what lies beyond its
			// end. The start is rounded down to the grid, so with patches of 64 a face beginning
			// at -10 starts at -64.
			ClipPolygonOnAxis(face.m_Points, sAxis, s, false, patch);
			ClipPolygonOnAxis(patch, sAxis, s + size, true, column);
			if (column.size() < 3)
				continue;
			for (float t = std::floor(lowT / size) * size; t < highT; t += size)
			{
				ClipPolygonOnAxis(column, tAxis, t, false, band);
				// The patch buffer can be reused here, since the column already holds all that is
				// needed of the current strip.
				ClipPolygonOnAxis(band, tAxis, t + size, true, patch);
				emit(patch);
			}
		}
	}
	DrawPolygons(view, m_FacePolygons.Polygons(), proxyData);
}

void CHostWorldRender::LightPoint(const Vector &point, const Vector &normal, float *rgb) const
{
	LightFrom(point, &normal, rgb);
}

void CHostWorldRender::LightFrom(const Vector &point, const Vector *normal, float *rgb) const
{
	const bool lit = !m_Lights.empty();
	// A map with lights starts from an ambient 0.2 that they add to; a map without lights is fully
	// bright from the start.
	for (int c = 0; c < 3; ++c)
		rgb[c] = lit ? 0.2f : 1.0f;
	auto add = [&](const Vector &origin, float reach, const float *colour) {
		const Vector toLight = origin - point;
		const float distance = std::sqrt(DotProduct(toLight, toLight));
		// The cosine between the normal and the way to the light. Without a normal, or with the
		// light exactly at the point, it counts as facing fully.
		const float facing = normal && distance > 0.0f ? DotProduct(*normal, toLight) / distance : 1.0f;
		// Light fades in a straight line to nothing at the reach. A white light of brightness 200
		// has reach 800, so straight on at 200 units it adds 0.75, for a total of 0.95. No brush
		// blocks it.
		const float falloff = 1.0f - distance / reach;
		if (facing > 0.0f && falloff > 0.0f)
		{
			for (int c = 0; c < 3; ++c)
				rgb[c] += colour[c] * facing * falloff;
		}
	};
	for (const Light &light : m_Lights)
		add(light.m_vecOrigin, light.m_flReach, light.m_Color);
	// This comes last because it also clamps the sum to between 0 and 1; clamping earlier would
	// cut off light too soon.
	DynamicLightAtPoint(point, normal, rgb);
}

// Adds the dynamic lights to what rgb already holds, so the caller must fill rgb first. The clamp
// at the end runs even when there are no effects.
void CHostWorldRender::DynamicLightAtPoint(const Vector &point, const Vector *normal, float *rgb) const
{
	if (m_pEffects)
	{
		// The live dynamic lights, in slot order.
		for (int slot = 0; slot < CHostEffects::MAX_DYNAMIC_LIGHTS; ++slot)
		{
			const DynamicLight *light = m_pEffects->LightInSlot(slot);
			// A light is skipped when its radius is not above zero, which also guards the division
			// below, or when its end time has passed. Without a client clock no light expires.
			if (!light || !(light->m_flRadius > 0.0f) || (m_pClientTime && light->m_flDie < *m_pClientTime))
				continue;
			const Vector toLight = light->m_vecOrigin - point;
			const float distance = std::sqrt(DotProduct(toLight, toLight));
			const float facing = normal && distance > 0.0f ? DotProduct(*normal, toLight) / distance : 1.0f;
			const float falloff = 1.0f - distance / light->m_flRadius;
			if (facing > 0.0f && falloff > 0.0f)
			{
				rgb[0] += light->m_Red / 255.0f * facing * falloff;
				rgb[1] += light->m_Green / 255.0f * facing * falloff;
				rgb[2] += light->m_Blue / 255.0f * facing * falloff;
			}
		}
	}
	for (int c = 0; c < 3; ++c)
		rgb[c] = Clamp01(rgb[c]);
}

// Hands out the next polygon of the pool, reset to its defaults but with its vectors' storage
// kept, so later frames allocate little. Growing the pool can move its polygons, so finish with
// one reference before asking for the next.
LitPolygon &CLitPolygonPool::Next()
{
	if (m_nUsed == m_Polygons.size())
		m_Polygons.emplace_back();
	LitPolygon &polygon = m_Polygons[m_nUsed++];
	polygon.m_pMaterial = nullptr;
	polygon.m_vecNormal = Vector(0.0f, 0.0f, 1.0f);
	polygon.m_Points.clear();
	polygon.m_TexCoords.clear();
	polygon.m_bLit = true;
	return polygon;
}

// Lights and draws world-space polygons in the order given, one mesh for each run that shares a
// material. The order is kept because translucent faces and decals rely on it, so equal materials
// that are not neighbours are not merged.
void CHostWorldRender::DrawPolygons(const CViewSetupRecord &view, std::span<const LitPolygon> polygons,
	void *proxyData)
{
	Prepare();
	if (!m_pMaterials || polygons.empty())
		return;
	CScopedViewMatrices matrices(*m_pMaterials, view);
	// Under water: the water's own fog for these draws.
	const int fogMode = m_pMaterials->GetFogMode();
	uint8 fogColor[3];
	m_pMaterials->GetFogColor(fogColor);
	const float fogStart = m_pMaterials->FogStartDistance();
	const float fogEnd = m_pMaterials->FogEndDistance();
	// Water fog applies only under water with a valid volume whose top surface is known, since the
	// fog settings are read from that surface's material.
	const bool waterFog = m_bUnderWater && m_nFogVolumeState >= 0 &&
		m_nFogVolumeState < static_cast<int>(m_FogVolumes.size()) &&
		m_FogVolumes[static_cast<size_t>(m_nFogVolumeState)].m_nSurface >= 0;
	if (waterFog)
	{
		IMaterial *water = SurfaceMaterial(m_FogVolumes[static_cast<size_t>(m_nFogVolumeState)].m_nSurface);
		// Settings the water material lacks keep these values: black fog from 0 to 1000 units.
		float color[3] = {0.0f, 0.0f, 0.0f};
		float start = 0.0f, end = 1000.0f;
		bool found = false;
		if (IMaterialVar *var = water ? water->FindVar("$fogcolor", &found, false) : nullptr; var && found)
			var->GetVecValue(color, 3);
		if (IMaterialVar *var = water ? water->FindVar("$fogstart", &found, false) : nullptr; var && found)
			start = var->GetFloatValue();
		if (IMaterialVar *var = water ? water->FindVar("$fogend", &found, false) : nullptr; var && found)
			end = var->GetFloatValue();
		m_pMaterials->FogMode(1);
		m_pMaterials->FogColor3ub(static_cast<uint8>(Clamp01(color[0]) * 255.0f + 0.5f),
			static_cast<uint8>(Clamp01(color[1]) * 255.0f + 0.5f), static_cast<uint8>(Clamp01(color[2]) * 255.0f + 0.5f));
		m_pMaterials->FogStart(start);
		m_pMaterials->FogEnd(end);
	}
	size_t next = 0;
	while (next < polygons.size())
	{
		// A run of polygons with one material, within one mesh.
		IMaterial *material = polygons[next].m_pMaterial;
		size_t end = next;
		int vertices = 0;
		while (end < polygons.size())
		{
			const LitPolygon &polygon = polygons[end];
			// A polygon of n corners is cut into n - 2 triangles with corners of their own: five
			// corners make 9 vertices. One with fewer than three corners counts as none and is
			// skipped when filling.
			const int count = polygon.m_Points.size() >= 3 ? static_cast<int>(polygon.m_Points.size() - 2) * 3 : 0;
			if (polygon.m_pMaterial != material || vertices + count > CHostMesh::MAX_VERTICES)
				break;
			vertices += count;
			++end;
		}
		if (end == next)
		{
			++next; // a polygon too large for one mesh is not drawn
			continue;
		}
		// A run without a material, or made up of empty polygons, is passed over whole.
		if (!material || vertices == 0)
		{
			next = end;
			continue;
		}
		// The material's proxies see the object drawn before its variables are read.
		m_pMaterials->Bind(material, proxyData);
		IMesh *mesh = m_pMaterials->GetDynamicMesh(true, nullptr, nullptr, material);
		mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
		MeshDesc_t desc;
		// The count locked here must equal what the loop below writes, so both leave out polygons
		// with fewer than three corners.
		mesh->LockMesh(vertices, vertices, desc);
		int written = 0;
		std::vector<uint8> &colors = m_PolygonColors;
		for (size_t f = next; f < end; ++f)
		{
			const LitPolygon &polygon = polygons[f];
			const size_t points = polygon.m_Points.size();
			if (points < 3)
				continue;
			colors.assign(points * 3, 255);
			// Each corner is lit once and its colour reused by the triangles that share it. Unlit
			// polygons, such as the sky, keep full white.
			for (size_t p = 0; p < points && polygon.m_bLit; ++p)
			{
				float rgb[3];
				LightPoint(polygon.m_Points[p], polygon.m_vecNormal, rgb);
				for (int c = 0; c < 3; ++c)
					colors[p * 3 + static_cast<size_t>(c)] = static_cast<uint8>(rgb[c] * 255.0f + 0.5f);
			}
			// The triangles fan out from corner 0: five corners give 0 1 2, 0 2 3 and 0 3 4. This
			// holds for convex polygons, which is what the clipping produces.
			for (size_t t = 1; t + 1 < points; ++t)
			{
				for (size_t corner : {size_t(0), t, t + 1})
				{
					const Vector &world = polygon.m_Points[corner];
					// The strides are in bytes, so the address is worked out on byte pointers
					// before it is used as floats.
					float *position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pPosition) +
						written * desc.m_VertexSize_Position);
					position[0] = world.x;
					position[1] = world.y;
					position[2] = world.z;
					float *normalOut = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pNormal) +
						written * desc.m_VertexSize_Normal);
					normalOut[0] = polygon.m_vecNormal.x;
					normalOut[1] = polygon.m_vecNormal.y;
					normalOut[2] = polygon.m_vecNormal.z;
					uint8 *color = desc.m_pColor + written * desc.m_VertexSize_Color;
					// The mesh stores colour as blue, green, red and alpha, so red and blue change
					// places here. Alpha stays full, as blending is left to the material.
					color[0] = colors[corner * 3 + 2];
					color[1] = colors[corner * 3 + 1];
					color[2] = colors[corner * 3];
					color[3] = 255;
					float *texCoord = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pTexCoord[0]) +
						written * desc.m_VertexSize_TexCoord[0]);
					const bool hasCoords = polygon.m_TexCoords.size() >= points * 2;
					texCoord[0] = hasCoords ? polygon.m_TexCoords[corner * 2] : 0.0f;
					texCoord[1] = hasCoords ? polygon.m_TexCoords[corner * 2 + 1] : 0.0f;
					++written;
				}
			}
			++m_nPolygonsDrawn;
		}
		mesh->GenerateIndices(MATERIAL_TRIANGLES, vertices, desc);
		mesh->UnlockMesh(vertices, vertices, desc);
		mesh->Draw();
		next = end;
	}
	// The fog read at the start is put back only if it was replaced, so draws after this one do
	// not inherit the water's fog.
	if (waterFog)
	{
		m_pMaterials->FogMode(fogMode);
		m_pMaterials->FogColor3ub(fogColor[0], fogColor[1], fogColor[2]);
		m_pMaterials->FogStart(fogStart);
		m_pMaterials->FogEnd(fogEnd);
	}
}

// Light at a point with no surface: without a normal, lights count fully from whichever side they
// shine, with only distance weakening them.
void CHostWorldRender::LightAtPoint(const Vector &point, float *rgb)
{
	Prepare();
	LightFrom(point, nullptr, rgb);
}

// Gives the light on, and the base colour of, the first surface a line hits. When it returns false
// neither output has been written.
bool CHostWorldRender::SurfaceLightAlongLine(const Vector &start, const Vector &end, float *light, float *base)
{
	Prepare();
	if (!m_pWorld)
		return false;
	// Solid, window and grate brushes.
	const WorldClipState state = m_pWorld->ClipLine(start, end, 0xB);
	if (!state.m_bHit || state.m_nHitSurface < 0 || state.m_nHitSurface >= m_pWorld->GetSurfaceCount())
		return false;
	LightPoint(start + (end - start) * state.m_flFraction, state.m_vecHitNormal, light);
	bool found = false;
	IMaterial *material = SurfaceMaterial(state.m_nHitSurface);
	IMaterialVar *colour = material ? material->FindVar("$color", &found, false) : nullptr;
	// The material's "$color" is preferred as the base colour. Without one, the colour made from
	// the surface's name is used, scaled from bytes to the range 0 to 1.
	if (found && colour)
	{
		colour->GetVecValue(base, 3);
		return true;
	}
	uint8 rgb[3];
	ColorFromName(m_pWorld->GetSurface(state.m_nHitSurface).m_Name.c_str(), rgb);
	for (int c = 0; c < 3; ++c)
		base[c] = rgb[c] / 255.0f;
	return true;
}
