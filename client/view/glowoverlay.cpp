/*
 * Decides how visible each glow is, then draws its sprites as additive-looking quads near the
 * camera. TurnOn lists an overlay, and from then on the list drives it: UpdateSkyGlowOverlays
 * stores the sky's share, and DrawGlowOverlays calls DrawSprites, which refreshes the obstruction
 * scale and draws from it. The sky pass has to come first for its share to count in the same
 * frame's drawing. Listed overlays belong to the system, which deletes them when KeepAlive returns
 * false or the level unloads, and the destructor takes them off the list.
 */
#include "client/view/glowoverlay.h"

#include <cmath>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/effectprecache.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/edict.h"
#include "engine/icvar.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imesh.h"
#include "engine/viewsetup.h"
#include "game_shared/util/matrix4x4.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/remapvalue.h"

ConVar cl_sun_decay_rate("cl_sun_decay_rate", "0.05", FCVAR_CHEAT);
ConVar cl_ShowSunVectors("cl_ShowSunVectors", "0", 0);

extern ConVar mat_wireframe;

namespace
{
// The edge of the glow cone: cos 40 degrees.
const float g_flOverlayRange = cosf(0.6981317f);
constexpr float kQueryFadeTime = 0.0625f;
// How far a sky trace reaches.
constexpr float kSkyTraceLength = 56755.84f;
constexpr const char *kGlowMaterial = "sprites/light_glow02_add_noz";
constexpr const char *kGlowTextureGroup = "ClientEffect textures";

CGlowOverlaySystem g_GlowOverlaySystem;

CLateConVar s_DrawSprites("r_drawsprites");
CLateConVar s_BuildingCubemaps("building_cubemaps");

// The far distance of the view being rendered (a view record's default
// while none has been set up).
float CurrentFarZ()
{
	const CViewSetupRecord *view = TheViewRender ? TheViewRender->GetCurrentRenderView() : nullptr;
	return view && view->zFar > 0.0f ? view->zFar : CViewSetupRecord().zFar;
}

// Whether a line from the view towards the sky meets the sky (or nothing).
bool SkyTraceHits(const Vector &toLight, bool nothingCounts)
{
	const Vector &origin = ActiveViewOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(origin, origin + toLight * kSkyTraceLength, 0x1, nullptr, 0, &trace);
	// A trace that runs its full length has met nothing. Callers choose whether that counts as
	// seeing the sky or whether a sky surface must be hit.
	if (nothingCounts && trace.m_flFraction >= 1.0f)
		return true;
	return (trace.m_Surface.m_nFlags & TRACE_SURF_SKY) != 0;
}

float Query(const Vector &position, float size, float aspect, bool screenSpace, PixelVisHandle *handle)
{
	PixelVisQueryParams params;
	params.m_vecPosition = position;
	params.m_flProxySize = size;
	params.m_flProxyAspect = aspect;
	params.m_flFadeTime = kQueryFadeTime;
	params.m_bSizeInScreenspace = screenSpace;
	return QueryPixelVisibility(params, handle);
}

// Takes the cache flag: true when the update is to run.
bool RunCached(bool &cached, bool cacheFullSceneState)
{
	// The first call with caching on runs the update and sets the flag, and further such calls are
	// skipped, so the views of one cached scene share a result. A call with caching off runs and
	// clears the flag.
	if (cacheFullSceneState && cached)
		return false;
	cached = cacheFullSceneState;
	return true;
}

void DrawQuad(IMaterial *material, const Vector *corners, const Vector &color)
{
	g_pActiveMaterialSystem->Bind(material);
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	// Paired by index with the corners from DrawSprites, which run around the quad from the left
	// end of the up edge; changing one order alone would twist the image.
	static const float kTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	for (int i = 0; i < 4; ++i)
	{
		builder.SetColor4f(color.x, color.y, color.z, 1.0f);
		builder.SetTexCoord2f(0, kTexCoords[i][0], kTexCoords[i][1]);
		builder.SetPosition(corners[i]);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

// The glow materials are held from each level's start to its end.
const char *const kGlowMaterials[] = {"sun/overlay", kGlowMaterial, nullptr};
CClientEffectMaterials PrecacheEffectGlow(kGlowMaterials);
} // namespace

CGlowOverlaySystem &GlowOverlaySystem()
{
	return g_GlowOverlaySystem;
}

// ---------------------------------------------------------------------------
// The overlay

CGlowOverlay::CGlowOverlay() : m_vPos(0.0f, 0.0f, 0.0f), m_vDirection(0.0f, 0.0f, 0.0f)
{
	for (GlowSprite &sprite : m_Sprites)
		sprite.m_vColor.Init(0.0f, 0.0f, 0.0f);
}

CGlowOverlay::~CGlowOverlay()
{
	// The test matters because an overlay never turned on, or refused by a full list, has no entry
	// to remove.
	if (IsListed())
		g_GlowOverlaySystem.Remove(m_ListIndex);
	m_ListIndex = 0xFFFF;
}

void CGlowOverlay::TurnOn()
{
	// Once listed, the overlay may be deleted by the system, so it must have been created with
	// new. If Add refuses it, the index stays 0xFFFF and a later TurnOn tries again.
	m_bActivated = true;
	if (!IsListed())
		m_ListIndex = g_GlowOverlaySystem.Add(this);
}

float CGlowOverlay::ProxyAspect() const
{
	if (m_nSprites <= 0)
		return 1.0f;
	const GlowSprite &sprite = m_Sprites[0];
	// A zero size would give a zero aspect or a division by zero. Sizes of 20 by 10 give 2.
	if (sprite.m_flHorzSize == 0.0f || sprite.m_flVertSize == 0.0f)
		return 1.0f;
	return sprite.m_flHorzSize / sprite.m_flVertSize;
}

void CGlowOverlay::UpdateSkyGlowVisibility(float zFar, bool cacheFullSceneState)
{
	if (!RunCached(m_bCacheSkyObstruction, cacheFullSceneState))
		return;
	if (PixelVisibilityAvailable())
	{
		// The factor 0.999 keeps the point just inside the far distance, so the far plane does not
		// clip the proxy.
		const Vector point = ActiveViewOrigin() + m_vDirection * (zFar * 0.999f);
		m_skyObstructionScale = Query(point, m_flProxyRadius, 1.0f, true, &m_queryHandle);
	}
	else
	{
		m_skyObstructionScale = SkyTraceHits(m_vDirection, false) ? 1.0f : 0.0f;
	}
}

void CGlowOverlay::UpdateGlowObstruction(const Vector &toLight, bool cacheFullSceneState)
{
	if (!RunCached(m_bCacheGlowObstruction, cacheFullSceneState))
		return;
	if (PixelVisibilityAvailable())
	{
		// A glow in the sky is queried at the far distance along its direction and scaled by the
		// sky pass's share; with 0.5 from each, 0.25 remains. Other glows are queried at their own
		// position with a size in world units.
		if (m_bInSky)
		{
			const Vector point = ActiveViewOrigin() + m_vDirection * (CurrentFarZ() * 0.999f);
			m_flGlowObstructionScale =
				Query(point, m_flProxyRadius, ProxyAspect(), true, &m_queryHandle) * m_skyObstructionScale;
		}
		else
		{
			m_flGlowObstructionScale = Query(m_vPos, m_flProxyRadius, ProxyAspect(), false, &m_queryHandle);
		}
		return;
	}

	bool seen;
	if (m_bInSky)
		seen = SkyTraceHits(toLight, true);
	else
		seen = Query(m_vPos, m_flProxyRadius, 1.0f, false, &m_queryHandle) >= 1.0f;
	const bool buildingCubemaps = s_BuildingCubemaps.GetInt(0) != 0;
	const float decayRate = cl_sun_decay_rate.GetFloat();
	// At the default rate of 0.05, a frame of 0.01 seconds moves the scale by 0.2, so a full fade
	// takes five frames. A rate of 0 gives a step of 1, an immediate change.
	const float step = decayRate != 0.0f ? FrameTime() / decayRate : 1.0f;
	// While cubemaps are built the scale jumps to its end value, so a half-finished fade is not
	// captured.
	if (seen)
		m_flGlowObstructionScale = buildingCubemaps ? 1.0f : std::fmin(m_flGlowObstructionScale + step, 1.0f);
	else
		m_flGlowObstructionScale = buildingCubemaps ? 0.0f : std::fmax(m_flGlowObstructionScale - step, 0.0f);
}

void CGlowOverlay::ComputeSpriteLook(float dot, int sprite, float &horzSize, float &vertSize, Vector &color)
{
	const GlowSprite &glow = m_Sprites[sprite];
	// The sprite shrinks as it brightens. Halfway between the cone's edge (about 0.766) and 1, the
	// size factor is 110 and the brightness is half the obstruction scale.
	horzSize = RemapValueClamped(dot, g_flOverlayRange, 1.0f, glow.m_flHorzSize * 150.0f, glow.m_flHorzSize * 70.0f);
	vertSize = RemapValueClamped(dot, g_flOverlayRange, 1.0f, glow.m_flVertSize * 150.0f, glow.m_flVertSize * 70.0f);
	const float brightness = RemapValueClamped(dot, g_flOverlayRange, 1.0f, 0.0f, 1.0f) * m_flGlowObstructionScale;
	color = glow.m_vColor * brightness;
}

void CGlowOverlay::ComputeSpriteBasis(const Vector &direction, float horzSize, float vertSize, Vector &centre,
	Vector &up, Vector &right)
{
	// The fixed distance of 100 makes the size on screen independent of how far away the light is.
	// The right axis is level with the ground, so the sprite does not roll with the camera.
	centre = ActiveViewOrigin() + direction * 100.0f;
	VectorCrossProduct(direction, Vector(0.0f, 0.0f, 1.0f), right);
	VectorNormalize(right);
	VectorCrossProduct(right, direction, up);
	VectorNormalize(up);
	right = right * horzSize;
	up = up * vertSize;
}

void CGlowOverlay::DrawSprites(bool cacheFullSceneState)
{
	const int drawSprites = s_DrawSprites.GetInt(1);
	if (drawSprites == 0)
		return;
	Vector direction = m_bDirectional ? m_vDirection : m_vPos - ActiveViewOrigin();
	VectorNormalize(direction);
	const float dot = DotProduct(direction, ActiveViewForward());

	// Must run before the test for zero below; otherwise a fully hidden glow would never be
	// measured again and could not fade back in.
	UpdateGlowObstruction(direction, cacheFullSceneState);
	if (m_flGlowObstructionScale == 0.0f || !g_pActiveMaterialSystem)
		return;
	const bool wireframe = mat_wireframe.GetInt() != 0 || drawSprites == 2;

	// The frustum's first five planes as (normal, distance) quadruples.
	float planes[5 * 4] = {};
	// Without a view renderer the planes stay zero, and the sphere test below is skipped as well.
	if (TheViewRender)
	{
		const FrustumPlanes &frustum = TheViewRender->GetViewFrustum();
		for (int i = 0; i < 5; ++i)
		{
			planes[i * 4 + 0] = frustum.m_Plane[i].normal.x;
			planes[i * 4 + 1] = frustum.m_Plane[i].normal.y;
			planes[i * 4 + 2] = frustum.m_Plane[i].normal.z;
			planes[i * 4 + 3] = frustum.m_Plane[i].dist;
		}
	}

	// The second bound keeps a count above MAX_SPRITES from reading past the array.
	for (int i = 0; i < m_nSprites && i < MAX_SPRITES; ++i)
	{
		float horzSize, vertSize;
		Vector color;
		ComputeSpriteLook(dot, i, horzSize, vertSize, color);
		// Compares the squared length of the colour, so sprites outside the cone or nearly black
		// cost no draw.
		if (DotProduct(color, color) < 0.00001f)
			continue;
		Vector centre, up, right;
		ComputeSpriteBasis(direction, horzSize, vertSize, centre, up, right);
		// The two axes are perpendicular, so the length of their sum is the half diagonal: 30 and
		// 40 give a radius of 50, which encloses all four corners.
		if (TheViewRender && SphereOutsidePlanes(planes, 5, centre, (up + right).Length()))
			continue;

		GlowSprite &sprite = m_Sprites[i];
		// The found material is kept in the sprite; a failed lookup leaves it null and is tried
		// again at the next draw.
		if (!sprite.m_pMaterial)
			sprite.m_pMaterial = g_pActiveMaterialSystem->FindMaterial(kGlowMaterial, kGlowTextureGroup, true, nullptr);
		if (!sprite.m_pMaterial)
			continue;
		bool found = false;
		// The variable belongs to the material, which several overlays can share, so it is written
		// before each quad rather than once.
		IMaterialVar *hdrScale = sprite.m_pMaterial->FindVar("$hdrcolorscale", &found, false);
		if (found && hdrScale)
			hdrScale->SetFloatValue(m_flHDRColorScale);

		const Vector corners[4] = {centre - right + up, centre + right + up, centre + right - up,
			centre - right - up};
		DrawQuad(sprite.m_pMaterial, corners, color);
		if (wireframe)
		{
			IMaterial *wire =
				g_pActiveMaterialSystem->FindMaterial("debug/debugwireframevertexcolor", "Other textures", true, nullptr);
			if (wire)
				DrawQuad(wire, corners, Vector(1.0f, 0.0f, 0.0f));
		}
	}
}

// ---------------------------------------------------------------------------
// The system

unsigned short CGlowOverlaySystem::Add(CGlowOverlay *overlay)
{
	// Index 0xFFFF marks an unlisted overlay, so the count has to stop before an entry could need
	// it.
	if (m_GlowOverlays.Count() >= 0xFFFF)
	{
		Warning("Glow overlays: the list is full; an overlay is not drawn\n");
		return 0xFFFF;
	}
	return m_GlowOverlays.AddToTail(overlay);
}

void CGlowOverlaySystem::OnLevelUnloadAfterEntities()
{
	// Starts again from the head each time, because deleting an overlay removes its own entry. The
	// loop ends only because of that removal.
	while (m_GlowOverlays.Count() > 0)
	{
		// The destructor unlists the overlay.
		CGlowOverlay *overlay = m_GlowOverlays[m_GlowOverlays.Head()];
		delete overlay;
	}
	m_GlowOverlays.Purge();
}

void DrawGlowOverlays(bool cacheFullSceneState)
{
	CallJournal_RecordFrame("DrawGlowOverlays");
	CUtlLinkedList<CGlowOverlay *, unsigned short> &list = g_GlowOverlaySystem.m_GlowOverlays;
	unsigned short next;
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = next)
	{
		// Read before the overlay is touched, since deleting it frees the entry that leads to the
		// next one.
		next = list.Next(i);
		CGlowOverlay *overlay = list[i];
		// Comes before KeepAlive, so an overlay that is turned off is not deleted here and stays
		// listed.
		if (!overlay->IsActivated())
			continue;
		if (overlay->KeepAlive())
			overlay->DrawSprites(cacheFullSceneState);
		else
			delete overlay;
	}
}

void UpdateSkyGlowOverlays(float zFar, bool cacheFullSceneState)
{
	CallJournal_RecordFrame("UpdateSkyGlowOverlays");
	CUtlLinkedList<CGlowOverlay *, unsigned short> &list = g_GlowOverlaySystem.m_GlowOverlays;
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
	{
		CGlowOverlay *overlay = list[i];
		// Overlays that fail this test keep the share they had, which starts at 1.
		if (overlay->IsActivated() && overlay->m_bDirectional && overlay->m_bInSky)
			overlay->UpdateSkyGlowVisibility(zFar, cacheFullSceneState);
	}
}
