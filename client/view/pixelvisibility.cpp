/*
 * Measures how much of a point can be seen by drawing a small proxy shape under occlusion queries
 * and reading the pixel counts back later. QueryPixelVisibility finds or makes the set behind the
 * caller's handle and, inside it, one query for the current view; it stores the position and
 * answers from the last issue. PixelVisibilityEndView then draws that view's proxies, first to
 * count their full size and then at the normal depth range. Sets and queries move between active
 * and free lists within a level. Where queries cannot be used, a traced line answers 0 or 1.
 */
#include "client/view/pixelvisibility.h"

#include <algorithm>
#include <cmath>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/effectprecache.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imesh.h"
#include "client/world/meshbuilder.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

namespace
{
// Marks the end of a list and stands for "no slot".
constexpr unsigned short kInvalid = 0xFFFF;
constexpr const char *kProxyMaterial = "engine/occlusionproxy";
constexpr const char *kDrawMaterial = "engine/occlusionproxy_countdraw";
constexpr const char *kQueryTextureGroup = "ClientEffect textures";
// Solid, movable brushes, characters, debris and 0x80 (grates and the like
// seen through are left out): what hides a glow.
constexpr unsigned int kGlowTraceMask = MASK_BLOCKLOS_AND_NPCS | CONTENTS_DEBRIS;

// Declared ahead because r_drawpixelvisibility names it, while its body needs the system object
// defined further down.
void DrawPixelVisibilityChanged(ConVar *var, const char *oldValue);
} // namespace

// When on, the answer follows the share of the proxy's pixels that are visible. When off, a single
// visible pixel is enough to fade towards 1.
ConVar r_pixelvisibility_partial("r_pixelvisibility_partial", "1", 0);
ConVar r_dopixelvisibility("r_dopixelvisibility", "1", 0);
ConVar r_drawpixelvisibility("r_drawpixelvisibility", "0", 0, "Show the occlusion proxies",
	DrawPixelVisibilityChanged);
ConVar r_pixelvisibility_spew("r_pixelvisibility_spew", "0", 0);

namespace
{
CPixelVisibilitySystem g_PixelVisibilitySystem;

void DrawPixelVisibilityChanged(ConVar *var, const char * /*oldValue*/)
{
	g_PixelVisibilitySystem.ShowQueries(var->GetInt() != 0);
}

void PixelVisDebug()
{
	g_PixelVisibilitySystem.PrintDebugInfo();
}
ConCommand pixelvis_debug("pixelvis_debug", PixelVisDebug, "Dump debug info");

int QueryFrameCount()
{
	return gpGlobals ? gpGlobals->m_nFrameCount : 0;
}

CLateConVar s_BuildingCubemaps("building_cubemaps");

// Keeps the spew to view 0, so the other views of a frame do not fill the log.
bool SpewFor(int viewId)
{
	return r_pixelvisibility_spew.GetInt() != 0 && viewId == 0;
}

// A blocked line gives 0 and a clear one 1. A position exactly at the view origin has distance 0
// and so gives 0 too.
float TracedAnswer(const Vector &position)
{
	return GlowDistanceFromView(position, true) > 0.0f ? 1.0f : 0.0f;
}

// Takes a reference on the material it finds, which ReleaseMaterials gives back.
IMaterial *FindHeldMaterial(const char *name)
{
	if (!g_pActiveMaterialSystem)
		return nullptr;
	IMaterial *material = g_pActiveMaterialSystem->FindMaterial(name, kQueryTextureGroup, true, nullptr);
	if (material)
		material->IncrementReferenceCount();
	return material;
}

// The two proxy materials are held from each level's start to its end.
const char *const kOcclusionProxyMaterials[] = {kProxyMaterial, kDrawMaterial, nullptr};
CClientEffectMaterials PrecacheOcclusionProxy(kOcclusionProxyMaterials);
} // namespace

// Searches at most once per frame until the variable turns up, then keeps the pointer. Until that
// happens the fallback is the answer, so a variable registered late is still picked up.
int CLateConVar::GetInt(int fallback)
{
	if (!m_pVar && g_pCVar && m_nLookedUpFrame != QueryFrameCount())
	{
		m_nLookedUpFrame = QueryFrameCount();
		m_pVar = g_pCVar->FindVar(m_pName);
	}
	return m_pVar ? m_pVar->GetInt() : fallback;
}

// ---------------------------------------------------------------------------
// The traced answer

bool CTraceFilterGlow::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// Entities of another solid kind, such as a plain box, let the line through. A handle without
	// an entity goes straight to the base test.
	if (C_BaseEntity *entity = EntityFromHandle(handle))
	{
		const int solid = entity->CollisionProp()->SolidKind();
		if (solid != SOLID_BSP && solid != SOLID_VPHYSICS)
			return false;
	}
	return CTraceFilterSimple::AcceptsEntity(handle, contentsMask);
}

// Gives the distance scaled by the player's field of view, or -1 when a trace is asked for and
// something blocks the line. Without a local player the distance is not scaled.
float GlowDistanceFromView(const Vector &position, bool trace)
{
	const Vector &viewOrigin = ActiveViewOrigin();
	float distance = (position - viewOrigin).Length();
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		distance *= player->FieldOfViewScale();
	if (!trace)
		return distance;
	Vector end = position;
	if (distance > 4.0f)
		end = position - ActiveViewForward() * 4.0f;
	CTraceFilterGlow filter(nullptr, 0);
	CTraceResult result;
	UTIL_TraceLineFilter(viewOrigin, end, kGlowTraceMask, &filter, &result);
	if (result.m_flFraction != 1.0f)
		return -1.0f;
	return distance;
}

// ---------------------------------------------------------------------------
// Proxies

float PixelDiameterOfSphere(const Vector &centre, float radius)
{
	// The view's world-to-screen rows map world units to -1..1 across the
	// screen: the vertical row's scale over the depth, times half the
	// viewport's height per screen unit, times the diameter.
	const Matrix4x4 &m = WorldToScreenMatrix();
	// The depth that the perspective divides by. The test below is written as a negation so that
	// NaN is turned away along with points at or behind the viewer.
	const float w = m[3][0] * centre.x + m[3][1] * centre.y + m[3][2] * centre.z + m[3][3];
	if (!(w > 1.0e-6f) || !g_pActiveMaterialSystem)
		return 0.0f;
	int x, y, width, height;
	g_pActiveMaterialSystem->GetViewport(x, y, width, height);
	// The length of the row's direction part is the vertical scale, whichever way the view is
	// turned.
	const float scale = sqrtf(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
	// The 2 of the diameter and the half of the height cancel out: radius 1, scale 1, height 1080
	// and depth 540 give 2 pixels.
	return radius * scale * static_cast<float>(height) / w;
}

void ShapeOcclusionProxy(const Vector &origin, float size, float aspect, bool sizeInScreenspace,
	OcclusionProxyShape &shape)
{
	// Begins as a shape behind the viewer with nothing on screen, which is what the early return
	// below leaves.
	shape.m_bShaped = true;
	shape.m_bBehind = true;
	shape.m_fraction = 0.0f;
	// Saved before size is changed below, so the pull towards the viewer uses the size that was
	// asked for.
	const float pullBack = size;
	const Vector &viewOrigin = ActiveViewOrigin();
	float pixelsPerUnit = PixelDiameterOfSphere(origin, 1.0f);
	// An origin behind the viewer gives 0 pixels per unit; the floor keeps the divisions below
	// finite.
	if (!(pixelsPerUnit > 0.0001f))
		pixelsPerUnit = 0.0001f;
	if (sizeInScreenspace)
	{
		// The size is measured one unit ahead of the viewer and converted to units at the origin's
		// depth, so it looks the same at any distance. In a perspective view, size 0.2 at depth
		// 100 becomes 10 units.
		const Vector inFront = viewOrigin + ActiveViewForward();
		size = PixelDiameterOfSphere(inFront, size * 0.5f) / pixelsPerUnit;
	}
	else if (size * pixelsPerUnit < 5.0f)
	{
		// A proxy never covers less than 5 pixels.
		size = 5.0f / pixelsPerUnit;
	}

	// The vector runs from the viewer to the origin, so subtracting it brings the centre nearer to
	// the viewer.
	Vector toViewer = origin - viewOrigin;
	VectorNormalize(toViewer);
	const Vector centre = origin - toViewer * pullBack;

	// This is 1 / sqrt(2): with aspect 1 the corners then lie size units from the centre. Size 10
	// gives half sides of about 7.07.
	size *= 0.70710677f;
	const float halfWidth = size;
	const float halfHeight = size / aspect;
	const Vector up = ActiveViewUp() * halfHeight;
	const Vector right = ActiveViewRight() * halfWidth;
	Vector *corners = shape.m_corners;
	// The order is upper left, upper right, lower right, lower left. The fraction below relies on
	// corners 0, 1 and 3 being where they are.
	corners[0] = centre + up - right;
	corners[1] = centre + up + right;
	corners[2] = centre - up + right;
	corners[3] = centre - up - right;
	shape.m_apex = centre;
	Vector screen[4];
	for (int i = 0; i < 4; ++i)
	{
		// One corner behind the viewer drops the whole proxy, as its screen rectangle would mean
		// nothing.
		if (WorldToScreenNormalized(corners[i], screen[i]))
			return;
	}
	shape.m_bBehind = false;

	const float w = screen[1].x - screen[0].x;
	const float h = screen[0].y - screen[3].y;
	// Cuts the rectangle to the screen's -1 .. 1. A proxy from -1.5 to -0.5 across keeps 0.5 of
	// its width of 1; if it lies fully inside vertically, the fraction is 0.5.
	const float clippedWidth = std::min(1.0f, screen[1].x) - std::max(-1.0f, screen[0].x);
	const float clippedHeight = std::min(1.0f, screen[0].y) - std::max(-1.0f, screen[3].y);
	const float area = w * h;
	// A shape without area keeps the fraction 0 instead of dividing by zero.
	if (area != 0.0f)
		shape.m_fraction = std::clamp(clippedWidth * clippedHeight / area, 0.0f, 1.0f);
}

float DrawOcclusionProxyShape(OcclusionQueryObjectHandle_t query, const OcclusionProxyShape &shape,
	IMaterial *material)
{
	// Nothing is drawn, and the fraction 0 brings the answer to 0 whatever count the query still
	// holds.
	if (shape.m_bBehind)
		return 0.0f;
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return shape.m_fraction;
	// The mesh has to be built and finished between the begin and the end, as the query counts the
	// pixels drawn between them.
	g_pActiveMaterialSystem->BeginOcclusionQueryDrawing(query);
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_TRIANGLES, 4);
	// Four triangles meet at the centre, one for each side; the % 4 joins the last corner to the
	// first.
	for (int a = 0; a < 4; ++a)
	{
		builder.SetPosition(shape.m_apex);
		builder.NextVertex();
		builder.SetPosition(shape.m_corners[a]);
		builder.NextVertex();
		builder.SetPosition(shape.m_corners[(a + 1) % 4]);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
	g_pActiveMaterialSystem->EndOcclusionQueryDrawing(query);
	return shape.m_fraction;
}

float DrawOcclusionProxy(OcclusionQueryObjectHandle_t query, const Vector &origin, float size, float aspect,
	IMaterial *material, bool sizeInScreenspace)
{
	OcclusionProxyShape shape;
	ShapeOcclusionProxy(origin, size, aspect, sizeInScreenspace, shape);
	return DrawOcclusionProxyShape(query, shape, material);
}

// ---------------------------------------------------------------------------
// Queries

void PixelVisQuery::Init(int viewId)
{
	// The two query handles are left alone, because a slot from the free list brings its own
	// along.
	m_viewId = static_cast<uint16>(viewId);
	m_brightness = 0.0f;
	m_clipFraction = 1.0f;
	// Means that nothing was issued yet, so ReadFraction does not ask for a count.
	m_frameIssued = -1;
	m_flags = 0;
}

// Turns the last pixel counts into a fading brightness and multiplies it by the on-screen
// fraction. The first call after an issue does the work; later ones repeat the answer until
// IssueQuery clears the flag, so asking twice does not fade twice.
float PixelVisQuery::ReadFraction(float fadeRate)
{
	if (m_queryHandle == OCCLUSION_QUERY_INVALID)
		return 0.0f;
	if (m_flags & FLAG_READ_THIS_FRAME)
		return m_brightness * m_clipFraction;
	m_flags |= FLAG_READ_THIS_FRAME;

	const int frame = QueryFrameCount();
	const bool spew = SpewFor(ActiveViewId());
	if (r_pixelvisibility_partial.GetInt() != 0)
	{
		int possible = -1, visible = -1;
		if (m_frameIssued != -1)
		{
			possible = g_pActiveMaterialSystem->OcclusionQuery_GetNumPixelsRendered(m_queryHandleCount);
			visible = g_pActiveMaterialSystem->OcclusionQuery_GetNumPixelsRendered(m_queryHandle);
		}
		if (spew)
		{
			DevMsg(1, "Pixels visible: %d (qh:%d) Pixels possible: %d (qh:%d) (frame:%d)\n", visible, m_queryHandle,
				possible, m_queryHandleCount, frame);
		}
		// A negative count means no result yet, or nothing issued. The old brightness stays, and
		// for an issued query FLAG_FAILED makes the next issue skip its drawing, so the pending
		// result is not thrown away.
		if (possible < 0 || visible < 0)
		{
			m_flags = static_cast<uint8>((m_flags & ~FLAG_FAILED) | (m_frameIssued != -1 ? FLAG_FAILED : 0));
			return m_brightness * m_clipFraction;
		}
		// No pixel could have been visible, and dividing by the count is not possible.
		if (possible < 1)
		{
			m_brightness = 0.0f;
		}
		else
		{
			// 100 of 200 pixels give 0.5, while 192 of 200 give 0.96 and are rounded up to 1.
			float target = static_cast<float>(visible) / static_cast<float>(possible);
			if (target >= 0.95f)
				target = 1.0f;
			else if (target < 0.0f)
				target = 0.0f;
			// With a fade rate of 4 and a frame of 0.05 seconds the step is 0.2.
			m_brightness = ApproachValue(target, m_brightness, FrameTime() * fadeRate);
		}
	}
	else
	{
		const int visible =
			m_frameIssued != -1 ? g_pActiveMaterialSystem->OcclusionQuery_GetNumPixelsRendered(m_queryHandle) : -1;
		if (spew)
			DevMsg(1, "Pixels visible: %d (qh:%d) (frame:%d)\n", visible, m_queryHandle, frame);
		if (visible < 0)
		{
			m_flags = static_cast<uint8>((m_flags & ~FLAG_FAILED) | (m_frameIssued != -1 ? FLAG_FAILED : 0));
			return m_brightness * m_clipFraction;
		}
		// The fade goes on only from a query issued in the frame before. After a gap the
		// brightness restarts at 0 instead of carrying on from an old value.
		if (m_frameIssued == frame - 1)
		{
			float step = FrameTime() * fadeRate;
			float target = 0.0f;
			if (visible > 0)
			{
				// Fading in is twice as slow as fading out.
				target = 1.0f;
				step *= 0.5f;
			}
			m_brightness = ApproachValue(target, m_brightness, step);
		}
		else
		{
			m_brightness = 0.0f;
		}
	}
	return m_brightness * m_clipFraction;
}

void PixelVisQuery::IssueQuery(float proxySize, float proxyAspect, IMaterial *material, bool sizeInScreenspace,
	const OcclusionProxyShape *shaped)
{
	const int frame = QueryFrameCount();
	// After a failed read the drawing is skipped, so that the earlier query can still deliver its
	// result.
	if (!(m_flags & FLAG_FAILED))
	{
		if (SpewFor(ActiveViewId()))
		{
			DevMsg(1, "Draw Proxy: qh:%d org:<%d,%d,%d> (frame:%d)\n", m_queryHandle, static_cast<int>(m_origin.x),
				static_cast<int>(m_origin.y), static_cast<int>(m_origin.z), frame);
		}
		// Using the counting pass's shape saves the work and gives both counts the same geometry.
		if (shaped && shaped->m_bShaped)
			m_clipFraction = DrawOcclusionProxyShape(m_queryHandle, *shaped, material);
		else
			m_clipFraction =
				DrawOcclusionProxy(m_queryHandle, m_origin, proxySize, proxyAspect, material, sizeInScreenspace);
	}
	// Stamped even when nothing was drawn, and the flags are cleared too, so the next read asks
	// for the pending count again.
	m_frameIssued = frame;
	m_flags = 0;
}

// Must run before IssueQuery in the same view: that call clears FLAG_FAILED, and both have to skip
// their drawing together. When it skips, the shape stays as the caller left it.
void PixelVisQuery::IssueCountingQuery(float proxySize, float proxyAspect, IMaterial *material,
	bool sizeInScreenspace, OcclusionProxyShape *shape)
{
	if (m_flags & FLAG_FAILED)
		return;
	OcclusionProxyShape own;
	OcclusionProxyShape &drawn = shape ? *shape : own;
	ShapeOcclusionProxy(m_origin, proxySize, proxyAspect, sizeInScreenspace, drawn);
	DrawOcclusionProxyShape(m_queryHandleCount, drawn, material);
}

void PixelVisSet::Init(const PixelVisQueryParams &params)
{
	m_proxySize = params.m_flProxySize;
	m_proxyAspect = params.m_flProxyAspect;
	// A fade time of 0.25 seconds gives a rate of 4 per second. Zero or less falls back to 8, a
	// fade over an eighth of a second.
	m_fadeRate = params.m_flFadeTime > 0.0f ? 1.0f / params.m_flFadeTime : 8.0f;
	m_sizeIsScreenSpace = params.m_bSizeInScreenspace;
}

// ---------------------------------------------------------------------------
// The system

CPixelVisibilitySystem::CPixelVisibilitySystem()
	: CAutoGameSystem("CPixelVisibilitySystem"), m_setList(0, 2), m_queryList(0, 1)
{
}

CPixelVisibilitySystem &PixelVisibilitySystem()
{
	return g_PixelVisibilitySystem;
}

void CPixelVisibilitySystem::OnLevelLoadBeforeEntities()
{
	// A level start without the last level's end still starts clean.
	if (LevelActive())
		ReleaseLevel();
	m_bWarnedFull = false;
	m_hwCanTestGlows =
		r_dopixelvisibility.GetInt() != 0 && engine && engine->GetDXSupportLevel() >= 80 && g_pActiveMaterialSystem;
	if (m_hwCanTestGlows)
	{
		// Creating one object and destroying it at once shows whether queries work; if not, the
		// whole level uses traces.
		const OcclusionQueryObjectHandle_t test = g_pActiveMaterialSystem->CreateOcclusionQueryObject();
		if (test == OCCLUSION_QUERY_INVALID)
			m_hwCanTestGlows = false;
		else
			g_pActiveMaterialSystem->DestroyOcclusionQueryObject(test);
	}
	m_pProxyMaterial = FindHeldMaterial(kProxyMaterial);
	m_pDrawMaterial = FindHeldMaterial(kDrawMaterial);
	m_freeQueriesList = m_queryList.CreateList();
	m_activeSetsList = m_setList.CreateList();
	m_freeSetsList = m_setList.CreateList();
}

void CPixelVisibilitySystem::OnLevelUnloadAfterEntities()
{
	ReleaseLevel();
}

void CPixelVisibilitySystem::ShutdownSystem()
{
	ReleaseLevel();
	// No handle outlives the library's entities: serials start again.
	m_SlotSerials.Purge();
	m_CountedShapes.Purge();
}

// Gives back the references FindHeldMaterial took. Clearing the pointers keeps a second call from
// giving them back twice.
void CPixelVisibilitySystem::ReleaseMaterials()
{
	if (m_pProxyMaterial)
		m_pProxyMaterial->DecrementReferenceCount();
	if (m_pDrawMaterial)
		m_pDrawMaterial->DecrementReferenceCount();
	m_pProxyMaterial = nullptr;
	m_pDrawMaterial = nullptr;
}

// The order matters: freeing the sets counts their serials up, the serials are saved next, and
// only then does the purge drop the slots.
void CPixelVisibilitySystem::ReleaseLevel()
{
	ReleaseMaterials();
	if (!LevelActive())
	{
		DeleteUnusedQueries();
		return;
	}
	ReleaseStaleSets(true);
	// Freeing every set counted its serial up: the next level's fresh slots
	// carry on from there.
	const int setSlots = m_setList.MaxElement();
	// The table is only lengthened here, so a level with few sets does not lose the serials of
	// higher slots.
	if (m_SlotSerials.Count() < setSlots)
		m_SlotSerials.SetCount(setSlots);
	for (int i = 0; i < setSlots; ++i)
	{
		const unsigned short node = static_cast<unsigned short>(i);
		if (m_setList.IsValidIndex(node))
			m_SlotSerials[i] = m_setList[node].m_serial;
	}
	DeleteUnusedQueries();
	m_freeQueriesList = kInvalid;
	m_activeSetsList = kInvalid;
	m_freeSetsList = kInvalid;
}

// Destroys the query objects of every valid slot, free or not, and then empties both lists.
void CPixelVisibilitySystem::DeleteUnusedQueries()
{
	for (int i = 0; i < m_queryList.MaxElement(); ++i)
	{
		const unsigned short node = static_cast<unsigned short>(i);
		if (!m_queryList.IsValidIndex(node) || !g_pActiveMaterialSystem)
			continue;
		const PixelVisQuery &query = m_queryList[node];
		if (query.m_queryHandle != OCCLUSION_QUERY_INVALID)
			g_pActiveMaterialSystem->DestroyOcclusionQueryObject(query.m_queryHandle);
		if (query.m_queryHandleCount != OCCLUSION_QUERY_INVALID)
			g_pActiveMaterialSystem->DestroyOcclusionQueryObject(query.m_queryHandleCount);
	}
	m_queryList.Purge();
	m_setList.Purge();
}

// A handle has the serial in its upper 16 bits and the slot number plus 1 in its lower 16, so slot
// 5 with serial 3 is 0x00030006 and 0 stays free for "none". A serial that has moved on means the
// set was freed, and the old handle finds nothing.
unsigned short CPixelVisibilitySystem::FindSetForHandle(PixelVisHandle handle) const
{
	if (handle == 0 || !LevelActive())
		return kInvalid;
	// A lower half of 0 wraps round to 0xFFFF, which the next test turns away.
	const unsigned short node = static_cast<unsigned short>((handle & 0xFFFF) - 1);
	if (node == kInvalid || !m_setList.IsValidIndex(node))
		return kInvalid;
	return m_setList[node].m_serial == (handle >> 16) ? node : kInvalid;
}

unsigned short CPixelVisibilitySystem::FindOrCreateSet(const PixelVisQueryParams &params, PixelVisHandle *handle)
{
	unsigned short node = FindSetForHandle(*handle);
	if (node != kInvalid)
		return node;
	node = AllocateSet();
	if (node == kInvalid)
		return kInvalid;
	PixelVisSet &set = m_setList[node];
	// Size, aspect and fade time are taken when the set is made; later values in the parameters do
	// not reach a living set.
	set.Init(params);
	*handle = (static_cast<PixelVisHandle>(set.m_serial) << 16) | (static_cast<PixelVisHandle>(node) + 1);
	return node;
}

// Prefers a free slot, which keeps its serial and its empty query list, and makes a new one only
// below the limit. The new set goes straight onto the active list.
unsigned short CPixelVisibilitySystem::AllocateSet()
{
	unsigned short node = m_setList.Head(m_freeSetsList);
	if (node != kInvalid)
	{
		m_setList.Unlink(m_freeSetsList, node);
	}
	else
	{
		if (m_setList.MaxElement() >= kMaxSetSlots)
		{
			if (!m_bWarnedFull)
				Warning("Pixel visibility: every set slot is in use; more lights are not measured\n");
			m_bWarnedFull = true;
			return kInvalid;
		}
		node = m_setList.Alloc();
		PixelVisSet &set = m_setList[node];
		// Carries on from the serial saved at the last level's end, so handles from that level do
		// not match this set.
		set.m_serial = node < m_SlotSerials.Count() ? m_SlotSerials[node] : 0;
		set.m_frameLastAsked = 0;
		set.m_sizeIsScreenSpace = false;
		set.m_queryList = m_queryList.CreateList();
	}
	m_setList.LinkToHead(m_activeSetsList, node);
	return node;
}

// Counting the serial up makes the handles given out for this set stop matching. It wraps from
// 65535 to 0.
void CPixelVisibilitySystem::FreeSet(unsigned short node)
{
	m_setList.Unlink(m_activeSetsList, node);
	m_setList.LinkToHead(m_freeSetsList, node);
	PixelVisSet &set = m_setList[node];
	set.m_serial = static_cast<uint16>(set.m_serial + 1);
}

unsigned short CPixelVisibilitySystem::FindQueryForView(const PixelVisSet &set, int viewId) const
{
	for (unsigned short node = m_queryList.Head(set.m_queryList); node != kInvalid; node = m_queryList.Next(node))
	{
		if (m_queryList[node].IsForView(viewId))
			return node;
	}
	return kInvalid;
}

unsigned short CPixelVisibilitySystem::FindOrCreateQueryForView(PixelVisSet &set, int viewId)
{
	unsigned short node = FindQueryForView(set, viewId);
	if (node != kInvalid)
		return node;
	node = AllocateQuery();
	if (node == kInvalid)
		return kInvalid;
	m_queryList.LinkToHead(set.m_queryList, node);
	// Clears the state left by the slot's former use, which would otherwise show as another
	// light's brightness.
	m_queryList[node].Init(viewId);
	return node;
}

unsigned short CPixelVisibilitySystem::AllocateQuery()
{
	unsigned short node = m_queryList.Head(m_freeQueriesList);
	if (node != kInvalid)
	{
		// A reused slot comes with its two query objects, so none are created here.
		m_queryList.Unlink(m_freeQueriesList, node);
		return node;
	}
	if (m_queryList.MaxElement() >= kMaxQuerySlots)
	{
		if (!m_bWarnedFull)
			Warning("Pixel visibility: every query slot is in use; more views of lights are not measured\n");
		m_bWarnedFull = true;
		return kInvalid;
	}
	node = m_queryList.Alloc();
	PixelVisQuery &query = m_queryList[node];
	query.m_queryHandle = g_pActiveMaterialSystem->CreateOcclusionQueryObject();
	query.m_queryHandleCount = g_pActiveMaterialSystem->CreateOcclusionQueryObject();
	return node;
}

// Answers from what earlier views drew and leaves the new position for the next EndView, so the
// result lags behind the question. A view without an id, or full pools, give 0.
float CPixelVisibilitySystem::GetFractionVisible(const PixelVisQueryParams &params, PixelVisHandle *handle)
{
	if (!m_hwCanTestGlows || !LevelActive() || s_BuildingCubemaps.GetInt(0) != 0)
		return TracedAnswer(params.m_vecPosition);
	const int viewId = ActiveViewId();
	if (viewId < 0)
		return 0.0f;
	const unsigned short setNode = FindOrCreateSet(params, handle);
	if (setNode == kInvalid)
		return 0.0f;
	PixelVisSet &set = m_setList[setNode];
	const unsigned short queryNode = FindOrCreateQueryForView(set, viewId);
	if (queryNode == kInvalid)
		return 0.0f;
	PixelVisQuery &query = m_queryList[queryNode];
	query.m_origin = params.m_vecPosition;
	const float fraction = query.ReadFraction(set.m_fadeRate);
	// Keeps the set from being released as stale.
	set.m_frameLastAsked = QueryFrameCount();
	return fraction;
}

void CPixelVisibilitySystem::EndView()
{
	const int viewId = ActiveViewId();
	if ((!PixelVisibilityAvailable() && viewId >= 0) || !LevelActive())
		return;
	if (m_setList.Head(m_activeSetsList) == kInvalid || !g_pActiveMaterialSystem)
		return;
	// Showing the proxies uses the other material, and the counting pass is then left out.
	IMaterial *material = m_drawQueries ? m_pDrawMaterial : m_pProxyMaterial;
	g_pActiveMaterialSystem->Bind(material);

	// Both passes draw each proxy with the same view, origin and size: the
	// main pass draws again the shapes the counting pass worked out.
	m_CountedShapes.RemoveAll();
	const bool counting = r_pixelvisibility_partial.GetInt() != 0 && !m_drawQueries;
	if (counting)
	{
		// The counting pass lies in front of everything: its count is the
		// proxy's whole on-screen size.
		g_pActiveMaterialSystem->DepthRange(0.0f, 0.01f);
		for (unsigned short node = m_setList.Head(m_activeSetsList); node != kInvalid; node = m_setList.Next(node))
		{
			const PixelVisSet &set = m_setList[node];
			const unsigned short queryNode = FindQueryForView(set, viewId);
			if (queryNode != kInvalid)
			{
				OcclusionProxyShape &shape = m_CountedShapes[m_CountedShapes.AddToTail()];
				// Marks the entry as empty in case the counting query skips; the main pass then
				// works out its own shape.
				shape.m_bShaped = false;
				m_queryList[queryNode].IssueCountingQuery(set.m_proxySize, set.m_proxyAspect, material,
					set.m_sizeIsScreenSpace, &shape);
			}
		}
		// Put back before the main pass, whose proxies must lie at their real depth for the scene
		// to hide them.
		g_pActiveMaterialSystem->DepthRange(0.0f, 1.0f);
	}

	// Both loops walk the same list and pass over the same sets, so the nth query here owns the
	// nth counted shape. Without a counting pass the list is empty and each query shapes its own
	// proxy.
	int counted = 0;
	for (unsigned short node = m_setList.Head(m_activeSetsList); node != kInvalid; node = m_setList.Next(node))
	{
		const PixelVisSet &set = m_setList[node];
		const unsigned short queryNode = FindQueryForView(set, viewId);
		if (queryNode == kInvalid)
			continue;
		const OcclusionProxyShape *shaped = counted < m_CountedShapes.Count() ? &m_CountedShapes[counted] : nullptr;
		++counted;
		m_queryList[queryNode].IssueQuery(set.m_proxySize, set.m_proxyAspect, material, set.m_sizeIsScreenSpace,
			shaped);
	}
}

void CPixelVisibilitySystem::ReleaseStaleQueries(PixelVisSet &set, bool all, int frame)
{
	unsigned short node = m_queryList.Head(set.m_queryList);
	while (node != kInvalid)
	{
		// Read before the node moves, since linking it into the free list changes what follows it.
		const unsigned short next = m_queryList.Next(node);
		if (all || !m_queryList[node].IsActive(frame))
		{
			m_queryList.Unlink(set.m_queryList, node);
			m_queryList.LinkToHead(m_freeQueriesList, node);
		}
		node = next;
	}
}

void CPixelVisibilitySystem::ReleaseStaleSets(bool all)
{
	if (!LevelActive())
		return;
	const int frame = QueryFrameCount();
	unsigned short node = m_setList.Head(m_activeSetsList);
	while (node != kInvalid)
	{
		const unsigned short next = m_setList.Next(node);
		PixelVisSet &set = m_setList[node];
		// A set last asked about in frame 100 is kept in frame 101 and gives up all its queries in
		// frame 102.
		const bool releaseAll = all || frame - set.m_frameLastAsked > 1;
		ReleaseStaleQueries(set, releaseAll, frame);
		// A set is freed once it has no query left, so a slot on the free list has an empty query
		// list.
		if (m_queryList.Count(set.m_queryList) == 0)
			FreeSet(node);
		node = next;
	}
	// Room again: a later refusal is reported again.
	if (m_setList.Head(m_freeSetsList) != kInvalid && m_queryList.Head(m_freeQueriesList) != kInvalid)
		m_bWarnedFull = false;
}

// The totals count slots, those in the free lists included.
void CPixelVisibilitySystem::PrintDebugInfo() const
{
	Msg("Pixel vis system using %d sets total (%d in free list), %d queries total (%d in free list)\n",
		m_setList.MaxElement(), FreeSetCount(), m_queryList.MaxElement(), FreeQueryCount());
}

int CPixelVisibilitySystem::ActiveSetCount() const
{
	return LevelActive() ? m_setList.Count(m_activeSetsList) : 0;
}

int CPixelVisibilitySystem::FreeSetCount() const
{
	return LevelActive() ? m_setList.Count(m_freeSetsList) : 0;
}

int CPixelVisibilitySystem::FreeQueryCount() const
{
	return LevelActive() ? m_queryList.Count(m_freeQueriesList) : 0;
}

// The pointer leads into the list's own storage, so it should not be kept past a call that adds or
// purges sets.
const PixelVisSet *CPixelVisibilitySystem::SetOf(PixelVisHandle handle) const
{
	const unsigned short node = FindSetForHandle(handle);
	return node == kInvalid ? nullptr : &m_setList[node];
}

const PixelVisQuery *CPixelVisibilitySystem::QueryOf(PixelVisHandle handle, int viewId) const
{
	const PixelVisSet *set = SetOf(handle);
	if (!set)
		return nullptr;
	const unsigned short node = FindQueryForView(*set, viewId);
	return node == kInvalid ? nullptr : &m_queryList[node];
}

// ---------------------------------------------------------------------------
// The entry points

float QueryPixelVisibility(const PixelVisQueryParams &params, PixelVisHandle *handle)
{
	// Without a handle there is nowhere to remember a set between frames, so the line is traced on
	// each call.
	if (!handle)
		return TracedAnswer(params.m_vecPosition);
	return g_PixelVisibilitySystem.GetFractionVisible(params, handle);
}

bool PixelVisibilityAvailable()
{
	return r_dopixelvisibility.GetInt() != 0 && g_PixelVisibilitySystem.SupportsOcclusion();
}

// Has to be called while the view is still the active one, because its id, origin and matrix shape
// the proxies.
void PixelVisibilityEndView()
{
	CallJournal_RecordFrame("PixelVisibilityEndView");
	g_PixelVisibilitySystem.EndView();
}

void PixelVisibilityEndScene()
{
	CallJournal_RecordFrame("PixelVisibilityEndScene");
	g_PixelVisibilitySystem.EndScene();
}
