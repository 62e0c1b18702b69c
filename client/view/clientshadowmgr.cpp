/*
 * Keeps one record for each projected texture and mirrors it into the engine's shadow manager and
 * the client leaf system. Creating a caster shadow, or reporting its renderable as changed, puts
 * its handle in a sorted stale set; PreRender then rebuilds what is listed, or switches render to
 * texture on or off and rebuilds everything. RebuildShadow is the common path: it decides whether
 * the shadow is drawn at all, then projects it if it moved or was forced. Flashlights share the
 * records but are built at once on creation. The console commands at the end read and change the
 * shared direction, colour, distance and cutoff.
 */
#include "client/view/clientshadowmgr.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <new>

#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imodelinfo.h"
#include "game/icliententity.h"
#include "game_shared/core/modelcachelock.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

// PreRender compares this with m_bRenderToTextureActive, so a change takes effect at the next
// frame rather than at once.
static ConVar r_shadowrendertotexture("r_shadowrendertotexture", "1");
ConVar r_shadows("r_shadows", "1");
ConVar r_shadowmaxrendered("r_shadowmaxrendered", "32");
// Holds -1 until SetShadowsDisabled writes 0 or 1; unloading a level puts -1 back so that one
// map's choice does not reach the next.
ConVar r_shadows_gamecontrol("r_shadows_gamecontrol", "-1");
ConVar r_flashlightdrawfrustum("r_flashlightdrawfrustum", "0");
ConVar r_flashlightmodels("r_flashlightmodels", "1");

namespace
{
constexpr const char *kDecalGroup = "Decal textures";

// The pointer carries the handle's number and is not an address, so whoever receives it must cast
// it back and not follow it. CLIENTSHADOW_INVALID_HANDLE travels the same way and stands for no
// shadow.
void *BindDataOf(ClientShadowHandle_t handle)
{
	return reinterpret_cast<void *>(static_cast<uintptr_t>(handle));
}

// The arguments of a console command read as decimal numbers (0 for text
// that is not a number).
float ArgFloat(int index)
{
	// Uses the engine without a check: the commands call this after ArgCount returned a non-zero
	// count, which needs an engine.
	return static_cast<float>(atof(engine->Cmd_Argv(index)));
}
int ArgCount()
{
	// The command's own name is counted by Cmd_Argc, hence the minus one: "r_shadowdir 0 0 -1"
	// gives 3.
	return engine ? engine->Cmd_Argc() - 1 : 0;
}
} // namespace

CClientShadowMgr *ClientShadowMgr()
{
	// Built at the first call, so code that runs during static initialisation can ask for it as
	// well.
	static CClientShadowMgr s_System;
	return &s_System;
}

CClientShadowMgr::CClientShadowMgr() = default;
CClientShadowMgr::~CClientShadowMgr() = default;

// ---------------------------------------------------------------------------
// Life cycle.

// A start-up that failed after this system started ends without its
// shutdown, and the engine's objects it held are gone with that engine: a new
// start begins from the state of construction, without handing those
// references back.
void CClientShadowMgr::ForgetEngineObjects()
{
	// Placement new writes a fresh empty reference over the old one without running its
	// destructor, which would otherwise hand a reference to an engine that no longer exists.
	new (&m_SimpleShadow) CMaterialRef();
	new (&m_RenderShadow) CMaterialRef();
	new (&m_RenderModelShadow) CMaterialRef();
	new (&m_ShadowAllocator.Page()) CTextureRef();
	m_Shadows.RemoveAll();
	m_StaleShadows.RemoveAll();
	m_ShadowAllocator.Reset();
	m_bRenderToTextureActive = false;
	m_bUpdatingStaleShadows = false;
}

bool CClientShadowMgr::InitSystem()
{
	CallJournal_Record("CClientShadowMgr::InitSystem");
	// Must come before the first Acquire below, which would otherwise work on references left by
	// an earlier start.
	ForgetEngineObjects();
	m_bRenderTargetNeedsClear = false;
	m_SimpleShadow.Acquire("decals/simpleshadow", kDecalGroup);
	// Stored at unit length, about (0.099, 0.099, -0.990). Render to texture is still off here, so
	// this causes no rebuild.
	SetShadowDirection(Vector(0.1f, 0.1f, -1.0f));
	SetShadowDistance(50.0f);
	SetShadowBlobbyCutoff(0.005f);
	if (r_shadowrendertotexture.GetInt() != 0)
		InitRenderToTextureShadows();
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->AddRestoreFunc(&CClientShadowMgr::RestoreRenderState);
	return true;
}

// The records go before render to texture is shut down, so the walk in
// ShutdownRenderToTextureShadows finds nothing and just the materials and the page are left to
// release.
void CClientShadowMgr::ShutdownSystem()
{
	CallJournal_Record("CClientShadowMgr::ShutdownSystem");
	m_SimpleShadow.Release();
	m_Shadows.RemoveAll();
	m_StaleShadows.RemoveAll();
	ShutdownRenderToTextureShadows();
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->RemoveRestoreFunc(&CClientShadowMgr::RestoreRenderState);
}

// Runs as a plain callback of the material system, hence static and working on the single
// instance. It treats what was drawn or set before as lost: silhouettes are marked for redrawing,
// the material colours are set again from the stored bytes, and the page is marked for clearing.
void CClientShadowMgr::RestoreRenderState()
{
	CClientShadowMgr *self = ClientShadowMgr();
	for (unsigned short i = self->m_Shadows.Head(); i != self->m_Shadows.InvalidIndex(); i = self->m_Shadows.Next(i))
		self->m_Shadows[i].m_Flags |= SHADOW_FLAGS_TEXTURE_DIRTY;
	self->SetShadowColor(self->m_AmbientLightColor[0], self->m_AmbientLightColor[1], self->m_AmbientLightColor[2]);
	self->m_bRenderTargetNeedsClear = true;
}

// Derives the shadow colour from the level's ambient light and, with render to texture on, starts
// the shared page afresh.
void CClientShadowMgr::OnLevelLoadBeforeEntities()
{
	m_bUpdatingStaleShadows = false;
	Vector ambient(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetAmbientLightColor(ambient);
	unsigned char colour[3];
	for (int i = 0; i < 3; ++i)
	{
		// Triples the ambient light and lifts it by 0.3, so black still gives 76 of 255. An
		// ambient of 0.2 gives 0.9 and the byte 229; from about 0.234 upwards the result is held
		// at 255.
		const float c = ambient[i] * 3.0f + 0.3f;
		colour[i] = c > 1.0f ? 255 : static_cast<unsigned char>(c * 255.0f);
	}
	SetShadowColor(colour[0], colour[1], colour[2]);
	if (m_bRenderToTextureActive)
	{
		m_ShadowAllocator.Init();
		m_bRenderTargetNeedsClear = true;
	}
}

void CClientShadowMgr::OnLevelUnloadAfterEntities()
{
	for (unsigned short i = m_Shadows.Head(); i != m_Shadows.InvalidIndex();)
	{
		// Read before the destruction, because the link to the next record is gone once the record
		// is removed.
		const unsigned short next = m_Shadows.Next(i);
		DestroyShadow(i);
		i = next;
	}
	if (m_bRenderToTextureActive)
		m_ShadowAllocator.Reset();
	r_shadows_gamecontrol.SetIntValue(-1);
}

// ---------------------------------------------------------------------------
// Records.

IClientRenderable *CClientShadowMgr::CasterOf(ClientShadowHandle_t handle) const
{
	// Null has several causes here: a handle that is not in use, no entity list, or an entity that
	// no longer yields a renderable. Flashlights are created with an empty entity handle, so
	// callers must be ready for null.
	if (!m_Shadows.IsValidIndex(handle) || !cl_entitylist)
		return nullptr;
	return cl_entitylist->GetRenderableFromHandle(m_Shadows[handle].m_Entity);
}

// Switches an existing engine shadow between its two looks. A textured shadow passes its own
// handle as bind data, so that the shared material can be told which shadow it is drawing; a
// blobby one passes the invalid handle.
void CClientShadowMgr::SetEngineMaterials(ClientShadowRecord &shadow, ClientShadowHandle_t handle, bool textured)
{
	if (!shadowmgr)
		return;
	if (textured)
		shadowmgr->SetShadowMaterial(shadow.m_ShadowHandle, m_RenderShadow, m_RenderModelShadow, BindDataOf(handle));
	else
		shadowmgr->SetShadowMaterial(shadow.m_ShadowHandle, m_SimpleShadow, m_SimpleShadow,
			BindDataOf(CLIENTSHADOW_INVALID_HANDLE));
}

// Common creation path of caster shadows and flashlights. It fills the whole record before the
// engine shadow is made, and returns CLIENTSHADOW_INVALID_HANDLE when the list is full.
ClientShadowHandle_t CClientShadowMgr::CreateProjectedTexture(const CBaseHandle &entity, int flags)
{
	if (!(flags & SHADOW_FLAGS_FLASHLIGHT))
	{
		// The brush flag is worked out here from the model, so callers need not pass it. Without a
		// renderable or model information it is left as given.
		IClientRenderable *renderable = cl_entitylist ? cl_entitylist->GetRenderableFromHandle(entity) : nullptr;
		if (renderable && modelinfoclient &&
			modelinfoclient->GetModelType(renderable->GetModelPointer()) == MODEL_TYPE_BRUSH)
			flags |= SHADOW_FLAGS_BRUSH_MODEL;
	}

	// Handles are 16 bits wide and 0xFFFF means none, so creation stops at 65534 records, before
	// an index could take that value.
	if (m_Shadows.Count() >= CLIENTSHADOW_INVALID_HANDLE - 1)
		return CLIENTSHADOW_INVALID_HANDLE;
	const ClientShadowHandle_t handle = m_Shadows.AddToTail();
	ClientShadowRecord &shadow = m_Shadows[handle];
	shadow.m_Entity = entity;
	shadow.m_ShadowTexture = CShadowTexturePacker::INVALID_HANDLE;
	shadow.m_hTargetEntity = CBaseHandle();
	shadow.m_bLightWorld = false;
	SetIdentityMatrix4x4(shadow.m_WorldToShadow);
	shadow.m_WorldSize = Vector2D(0.0f, 0.0f);
	shadow.m_ClientLeafShadowHandle = ClientLeafSystem()->RegisterShadow(handle, flags);
	// Has to be set before AllocateShadowTexture below, which asks GetCastType, and that reads the
	// flags from the record.
	shadow.m_Flags = static_cast<unsigned short>(flags);
	shadow.m_nRenderFrame = -1;
	// A position no caster has, so the first rebuild sees a move and projects the shadow even when
	// it is not forced.
	shadow.m_LastOrigin.Init(FLT_MAX, FLT_MAX, FLT_MAX);
	shadow.m_LastAngles.Init(FLT_MAX, FLT_MAX, FLT_MAX);

	IMaterial *material = m_SimpleShadow;
	IMaterial *modelMaterial = m_SimpleShadow;
	void *bindData = BindDataOf(CLIENTSHADOW_INVALID_HANDLE);
	// With render to texture off, a shadow that asked for it starts as blobby and keeps its flag;
	// InitRenderToTextureShadows finds it by that flag later and gives it a fragment.
	if (m_bRenderToTextureActive && (flags & SHADOW_FLAGS_USE_RENDER_TO_TEXTURE))
	{
		AllocateShadowTexture(handle);
		material = m_RenderShadow;
		modelMaterial = m_RenderModelShadow;
		bindData = BindDataOf(handle);
	}
	else if (flags & SHADOW_FLAGS_USE_DEPTH_TEXTURE)
	{
		material = m_RenderShadow;
		modelMaterial = m_RenderModelShadow;
		bindData = BindDataOf(handle);
	}
	const int creationFlags = (flags & SHADOW_FLAGS_FLASHLIGHT) ? SHADOW_CREATE_FLASHLIGHT : SHADOW_CREATE_CASTER;
	shadow.m_ShadowHandle = shadowmgr ? shadowmgr->CreateShadow(material, modelMaterial, bindData, creationFlags,
											shadow.m_ShadowDepthTexture)
									  : SHADOW_HANDLE_INVALID;
	return handle;
}

ClientShadowHandle_t CClientShadowMgr::CreateShadow(const CBaseHandle &entity, int flags)
{
	// Callers cannot make a flashlight through this entry. The dirty flag is added because a new
	// shadow has no silhouette drawn yet.
	flags &= ~SHADOW_FLAGS_FLASHLIGHT;
	flags |= SHADOW_FLAGS_SHADOW | SHADOW_FLAGS_TEXTURE_DIRTY;
	const ClientShadowHandle_t handle = CreateProjectedTexture(entity, flags);
	if (handle == CLIENTSHADOW_INVALID_HANDLE)
		return handle;
	if (IClientRenderable *renderable = CasterOf(handle))
		renderable->SetShadowStale(true);
	// Goes by handle and not through AddStaleShadow, which would return at once: the renderable
	// was marked stale just above, and it cannot know its new handle before this method returns
	// it.
	AddStaleShadowHandle(handle, true);
	return handle;
}

ClientShadowHandle_t CClientShadowMgr::CreateFlashlight(const FlashlightState &state)
{
	const ClientShadowHandle_t handle = CreateProjectedTexture(CBaseHandle(), SHADOW_FLAGS_FLASHLIGHT);
	if (handle == CLIENTSHADOW_INVALID_HANDLE)
		return handle;
	m_Shadows[handle].m_bLightWorld = true;
	UpdateFlashlightState(handle, state);
	// Built immediately instead of waiting in the stale set for the next PreRender.
	UpdateProjectedTexture(handle, true);
	return handle;
}

void CClientShadowMgr::DestroyShadow(ClientShadowHandle_t handle)
{
	if (!m_Shadows.IsValidIndex(handle))
		return;
	// First, because clearing the caster's stale mark looks the caster up through the record that
	// is removed below.
	RemoveStaleShadow(handle);
	ClientShadowRecord &shadow = m_Shadows[handle];
	if (shadowmgr)
		shadowmgr->DestroyShadow(shadow.m_ShadowHandle);
	ClientLeafSystem()->UnregisterShadow(shadow.m_ClientLeafShadowHandle);
	if (m_bRenderToTextureActive && (shadow.m_Flags & SHADOW_FLAGS_USE_RENDER_TO_TEXTURE))
	{
		m_ShadowAllocator.DeallocateTexture(shadow.m_ShadowTexture);
		shadow.m_ShadowTexture = CShadowTexturePacker::INVALID_HANDLE;
	}
	// Last, since the reference to the record is used up to this point and must not be touched
	// afterwards.
	m_Shadows.Remove(handle);
}

// Asks the packer for a square fragment whose side is a power of two, at least twice the largest
// side of the caster's bounds. Without a caster the record keeps the texture handle it had.
void CClientShadowMgr::AllocateShadowTexture(ClientShadowHandle_t handle)
{
	IClientRenderable *renderable = CasterOf(handle);
	if (!renderable)
		return;
	Vector mins, maxs;
	renderable->GetShadowDrawBounds(mins, maxs, GetCastType(handle));
	const Vector size = maxs - mins;
	const float largest = std::max(size.x, std::max(size.y, size.z)) * 2.0f;
	int g = 1;
	// Keeps the conversion to int within range. Bounds that are negative, too large or not a
	// number skip it and ask for a side of 1.
	if (largest >= 0.0f && largest < 2147483648.0f)
	{
		const int wanted = static_cast<int>(largest);
		// Bounds of 40 by 30 by 72 want 144, so the side doubles from 1 up to 256. The cap at 2^30
		// keeps the doubling from overflowing an int.
		while (g < wanted && g < (1 << 30))
			g *= 2;
	}
	m_Shadows[handle].m_ShadowTexture = m_ShadowAllocator.AllocateTexture(g);
}

int CClientShadowMgr::GetCastType(ClientShadowHandle_t handle) const
{
	if (!m_Shadows.IsValidIndex(handle))
		return SHADOWS_NONE;
	const int flags = m_Shadows[handle].m_Flags;
	// The flag states a wish and the active state decides, so switching the mode changes the type
	// of these shadows without touching their flags.
	if (flags & SHADOW_FLAGS_USE_RENDER_TO_TEXTURE)
		return m_bRenderToTextureActive ? SHADOWS_RENDER_TO_TEXTURE : SHADOWS_SIMPLE;
	if (flags & SHADOW_FLAGS_USE_DEPTH_TEXTURE)
		return SHADOWS_RENDER_TO_DEPTH_TEXTURE;
	return SHADOWS_SIMPLE;
}

int CClientShadowMgr::GetCastType(IClientRenderable *renderable) const
{
	// A renderable without a shadow holds the invalid handle, which gives SHADOWS_NONE as well.
	return renderable ? GetCastType(renderable->GetShadowHandleValue()) : SHADOWS_NONE;
}

// ---------------------------------------------------------------------------
// The stale set: each handle at most once, ascending.

void CClientShadowMgr::AddStaleShadow(IClientRenderable *renderable, bool force)
{
	// A renderable already marked stale is skipped, which keeps repeated reports cheap and stops
	// the climb to its parents. While the set is being rebuilt nothing may be added, because
	// rebuilding can itself cause such reports.
	if (m_bUpdatingStaleShadows || !renderable || renderable->IsShadowStale())
		return;
	const ClientShadowHandle_t handle = renderable->GetShadowHandleValue();
	if (handle == CLIENTSHADOW_INVALID_HANDLE)
		return;
	renderable->SetShadowStale(true);
	AddStaleShadowHandle(handle, force);
}

void CClientShadowMgr::AddStaleShadowHandle(ClientShadowHandle_t handle, bool force)
{
	if (m_bUpdatingStaleShadows || handle == CLIENTSHADOW_INVALID_HANDLE || !m_Shadows.IsValidIndex(handle))
		return;
	ClientShadowHandle_t *end = m_StaleShadows.Base() + m_StaleShadows.Count();
	// Inserting at the lower bound keeps the order that the binary searches and PreRender rely on.
	// Adding 5 to {3, 7} finds the 7 at index 1 and gives {3, 5, 7}; adding 7 changes nothing.
	ClientShadowHandle_t *at = std::lower_bound(m_StaleShadows.Base(), end, handle);
	if (at == end || *at != handle)
		m_StaleShadows.InsertAt(static_cast<int>(at - m_StaleShadows.Base()), handle);
	// Angles no caster has make RebuildShadow see a change, so a forced entry is projected again
	// even though PreRender rebuilds without force.
	if (force)
		m_Shadows[handle].m_LastAngles.Init(FLT_MAX, FLT_MAX, FLT_MAX);
	// A child whose parent draws a texture shadow has its change reported to that parent too.
	// AddStaleShadow and this method call each other until no such parent is left or one is
	// already stale.
	if (IClientRenderable *parent = GetShadowParent(handle))
		AddStaleShadow(parent, force);
}

void CClientShadowMgr::RemoveStaleShadow(ClientShadowHandle_t handle)
{
	ClientShadowHandle_t *end = m_StaleShadows.Base() + m_StaleShadows.Count();
	ClientShadowHandle_t *at = std::lower_bound(m_StaleShadows.Base(), end, handle);
	// The caster's stale mark is cleared just for a handle that was really listed; for others this
	// does nothing.
	if (at == end || *at != handle)
		return;
	if (IClientRenderable *renderable = CasterOf(handle))
		renderable->SetShadowStale(false);
	m_StaleShadows.Remove(static_cast<int>(at - m_StaleShadows.Base()));
}

bool CClientShadowMgr::IsStale(ClientShadowHandle_t handle) const
{
	const ClientShadowHandle_t *end = m_StaleShadows.Base() + m_StaleShadows.Count();
	const ClientShadowHandle_t *at = std::lower_bound(m_StaleShadows.Base(), end, handle);
	return at != end && *at == handle;
}

void CClientShadowMgr::PreRender()
{
	// Held for the whole method, so it covers the model queries of the rebuilds.
	CModelCacheLock lock;
	const bool wanted = r_shadowrendertotexture.GetInt() != 0;
	if (wanted == m_bRenderToTextureActive)
	{
		// A rebuild may destroy the shadow it visits (its caster is gone),
		// which takes it out of the set: walk by value, each time to the
		// next handle above the one just visited.
		m_bUpdatingStaleShadows = true;
		// An int, so that -1 lies below handle 0 and the first search finds it.
		int last = -1;
		for (;;)
		{
			ClientShadowHandle_t *end = m_StaleShadows.Base() + m_StaleShadows.Count();
			// Searching again each time survives removals. With {2, 5, 9}, if rebuilding 5
			// destroys it, the set becomes {2, 9} and the next handle above 5 is still 9.
			ClientShadowHandle_t *next = std::upper_bound(m_StaleShadows.Base(), end, last,
				[](int value, ClientShadowHandle_t h) { return value < static_cast<int>(h); });
			if (next == end)
				break;
			last = *next;
			RebuildShadow(static_cast<ClientShadowHandle_t>(last), false);
		}
		m_StaleShadows.RemoveAll();
		m_bUpdatingStaleShadows = false;
		return;
	}
	if (m_bRenderToTextureActive)
		ShutdownRenderToTextureShadows();
	else
		InitRenderToTextureShadows();
	// After a switch each remaining shadow needs a new projection, whether it was stale or not.
	// This also empties the stale set.
	UpdateAllShadows();
}

void CClientShadowMgr::UpdateAllShadows()
{
	m_bUpdatingStaleShadows = true;
	for (unsigned short i = m_Shadows.Head(); i != m_Shadows.InvalidIndex();)
	{
		// The rebuild may destroy the shadow it is given.
		const unsigned short next = m_Shadows.Next(i);
		RebuildShadow(i, true);
		i = next;
	}
	// Everything listed has just been rebuilt, so the entries would cause the same work again.
	m_StaleShadows.RemoveAll();
	m_bUpdatingStaleShadows = false;
}

// Rebuilds one shadow now and takes it off the stale list, so that PreRender does not repeat it.
// If the rebuild destroyed the shadow, the removal finds nothing to do.
void CClientShadowMgr::UpdateProjectedTexture(ClientShadowHandle_t handle, bool force)
{
	if (!m_Shadows.IsValidIndex(handle))
		return;
	RebuildShadow(handle, force);
	RemoveStaleShadow(handle);
}

// Brings one shadow up to date, or destroys it when its caster is gone. Callers that walk the
// records must therefore fetch the next index beforehand.
void CClientShadowMgr::RebuildShadow(ClientShadowHandle_t handle, bool force)
{
	if (!m_Shadows.IsValidIndex(handle))
		return;
	++m_nRebuilds;
	ClientShadowRecord &shadow = m_Shadows[handle];
	if (shadow.m_Flags & SHADOW_FLAGS_FLASHLIGHT)
	{
		if (shadowmgr)
			shadowmgr->EnableShadow(shadow.m_ShadowHandle, true);
		UpdateFlashlightShadow(handle);
		return;
	}

	IClientRenderable *renderable = CasterOf(handle);
	if (!renderable)
	{
		DestroyShadow(handle);
		return;
	}
	if (!renderable->GetModelPointer())
	{
		renderable->SetShadowStale(false);
		return;
	}
	// Taken together the two tests ask whether some ancestor casts a shadow. If so, this one is
	// switched off in the engine so that the child does not cast a second one.
	if (ParentDrawsTextureShadow(renderable) || ParentDrawsBlobbyShadow(renderable))
	{
		if (shadowmgr)
			shadowmgr->EnableShadow(shadow.m_ShadowHandle, false);
		renderable->SetShadowStale(false);
		return;
	}
	if (shadowmgr)
		shadowmgr->EnableShadow(shadow.m_ShadowHandle, true);

	const Vector &origin = renderable->GetDrawOrigin();
	const QAngle &angles = renderable->GetDrawAngles();
	// A caster that neither moved nor turned keeps its projection. The comparison is exact, so the
	// smallest difference counts.
	if (force || origin != shadow.m_LastOrigin || angles != shadow.m_LastAngles)
	{
		shadow.m_LastOrigin = origin;
		shadow.m_LastAngles = angles;
		// Fog is turned off while the projection is built, and the mode found here is put back
		// afterwards.
		const int fogMode = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->GetFogMode() : 0;
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->FogMode(0);
		const int modelType = modelinfoclient ? modelinfoclient->GetModelType(renderable->GetModelPointer()) : 0;
		// Other model types keep the projection they had; for a new record that is the identity
		// matrix.
		if (modelType == MODEL_TYPE_BRUSH || modelType == MODEL_TYPE_STUDIO)
			BuildProjection(renderable, handle);
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->FogMode(fogMode);
	}
	// Only now: asking for the render origin may itself mark shadows stale.
	renderable->SetShadowStale(false);
}

// ---------------------------------------------------------------------------
// The shadow hierarchy.

bool CClientShadowMgr::ParentDrawsTextureShadow(IClientRenderable *renderable) const
{
	if (!renderable)
		return false;
	// Climbs to the nearest ancestor that casts anything, and that one decides. With a parent of
	// type SHADOWS_NONE below a grandparent rendered to texture the answer is true; a blobby
	// parent in between makes it false.
	for (IClientRenderable *parent = renderable->GetShadowParentRenderable(); parent;
		 parent = parent->GetShadowParentRenderable())
	{
		const int type = GetCastType(parent);
		if (type == SHADOWS_SIMPLE)
			return false;
		if (type != SHADOWS_NONE)
			return true;
	}
	return false;
}

bool CClientShadowMgr::ParentDrawsBlobbyShadow(IClientRenderable *renderable) const
{
	if (!renderable)
		return false;
	for (IClientRenderable *parent = renderable->GetShadowParentRenderable(); parent;
		 parent = parent->GetShadowParentRenderable())
	{
		const int type = GetCastType(parent);
		// The same climb as in ParentDrawsTextureShadow with the opposite question, so for one
		// renderable at most one of the two is true.
		if (type != SHADOWS_NONE)
			return type == SHADOWS_SIMPLE;
	}
	return false;
}

IClientRenderable *CClientShadowMgr::GetShadowParent(ClientShadowHandle_t handle) const
{
	IClientRenderable *renderable = CasterOf(handle);
	// Null also when the nearest casting ancestor is blobby; the caller then has no parent texture
	// to refresh.
	if (!renderable || !ParentDrawsTextureShadow(renderable))
		return nullptr;
	for (IClientRenderable *parent = renderable->GetShadowParentRenderable(); parent;
		 parent = parent->GetShadowParentRenderable())
	{
		if (parent->GetShadowHandleValue() != CLIENTSHADOW_INVALID_HANDLE)
			return parent;
	}
	return nullptr;
}

void CClientShadowMgr::MarkRenderToTextureShadowDirty(ClientShadowHandle_t handle)
{
	if (!m_Shadows.IsValidIndex(handle))
		return;
	m_Shadows[handle].m_Flags |= SHADOW_FLAGS_TEXTURE_DIRTY;
	// The ancestor's silhouette must be drawn again too. One step is taken here, not a climb
	// through further ancestors.
	if (IClientRenderable *parent = GetShadowParent(handle))
	{
		const ClientShadowHandle_t parentHandle = parent->GetShadowHandleValue();
		if (m_Shadows.IsValidIndex(parentHandle))
			m_Shadows[parentHandle].m_Flags |= SHADOW_FLAGS_TEXTURE_DIRTY;
	}
}

// ---------------------------------------------------------------------------
// Render to texture on and off.

void CClientShadowMgr::InitRenderToTextureShadows()
{
	if (m_bRenderToTextureActive)
		return;
	// Set before the walk below, because GetCastType answers SHADOWS_SIMPLE for these shadows
	// until it is true, and both the bounds and the parent search depend on that answer.
	m_bRenderToTextureActive = true;
	m_RenderShadow.Acquire("decals/rendershadow", kDecalGroup);
	m_RenderModelShadow.Acquire("decals/rendermodelshadow", kDecalGroup);
	m_ShadowAllocator.Reset();
	m_ShadowAllocator.Page().CreateRenderTarget(CShadowTexturePacker::PAGE_SIZE, CShadowTexturePacker::PAGE_SIZE, 0,
		11, 2, false);
	m_ShadowAllocator.Init();
	m_bRenderTargetNeedsClear = true;
	// SetShadowColor leaves these two materials alone while the mode is off, so they take the
	// stored colour now.
	ApplyMaterialColors();
	for (unsigned short i = m_Shadows.Head(); i != m_Shadows.InvalidIndex(); i = m_Shadows.Next(i))
	{
		ClientShadowRecord &shadow = m_Shadows[i];
		if (!(shadow.m_Flags & SHADOW_FLAGS_USE_RENDER_TO_TEXTURE))
			continue;
		AllocateShadowTexture(i);
		MarkRenderToTextureShadowDirty(i);
		SetEngineMaterials(shadow, i, true);
	}
}

void CClientShadowMgr::ShutdownRenderToTextureShadows()
{
	if (!m_bRenderToTextureActive)
		return;
	for (unsigned short i = m_Shadows.Head(); i != m_Shadows.InvalidIndex(); i = m_Shadows.Next(i))
	{
		ClientShadowRecord &shadow = m_Shadows[i];
		if (shadow.m_Flags & SHADOW_FLAGS_USE_RENDER_TO_TEXTURE)
		{
			m_ShadowAllocator.DeallocateTexture(shadow.m_ShadowTexture);
			// Makes the record look as it did at creation, so that switching the mode on again
			// does not start from a fragment of the old page.
			shadow.m_ShadowTexture = CShadowTexturePacker::INVALID_HANDLE;
		}
		SetEngineMaterials(shadow, i, false);
		if (shadowmgr)
		{
			// A textured shadow used just its fragment of the page; the blobby material is
			// stretched whole, from 0 to 1 on both axes.
			shadowmgr->SetShadowTexCoord(shadow.m_ShadowHandle, 0.0f, 0.0f, 1.0f, 1.0f);
			shadowmgr->ClearShadowClipPlanes(shadow.m_ShadowHandle);
		}
	}
	m_RenderShadow.Release();
	m_RenderModelShadow.Release();
	m_ShadowAllocator.Reset();
	m_ShadowAllocator.Page().Release();
	// Follows the releases above, so that the materials given up there can count as unused.
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->UncacheUnusedMaterials(false);
	m_bRenderToTextureActive = false;
}

void CClientShadowMgr::AdvanceFrame()
{
	CallJournal_RecordFrame("CClientShadowMgr::AdvanceFrame");
	m_ShadowAllocator.AdvanceFrame();
}

// ---------------------------------------------------------------------------
// Settings.

void CClientShadowMgr::ApplyMaterialColors()
{
	const float r = m_AmbientLightColor[0] / 255.0f;
	const float g = m_AmbientLightColor[1] / 255.0f;
	const float b = m_AmbientLightColor[2] / 255.0f;
	if (m_RenderShadow)
		m_RenderShadow->ColorModulate(r, g, b);
	if (m_RenderModelShadow)
		m_RenderModelShadow->ColorModulate(r, g, b);
}

// Stores the bytes even when no material is loaded; ApplyMaterialColors and RestoreRenderState
// read them later.
void CClientShadowMgr::SetShadowColor(unsigned char r, unsigned char g, unsigned char b)
{
	if (m_SimpleShadow)
		m_SimpleShadow->ColorModulate(r / 255.0f, g / 255.0f, b / 255.0f);
	m_AmbientLightColor[0] = r;
	m_AmbientLightColor[1] = g;
	m_AmbientLightColor[2] = b;
	if (m_bRenderToTextureActive)
		ApplyMaterialColors();
}

void CClientShadowMgr::SetShadowDirection(const Vector &direction)
{
	m_ShadowDirection = direction;
	VectorNormalize(m_ShadowDirection);
	// With the mode off GetShadowDirection answers straight down, so the stored direction has no
	// effect yet, and switching the mode on rebuilds everything anyway.
	if (m_bRenderToTextureActive)
		UpdateAllShadows();
}

const Vector &CClientShadowMgr::GetShadowDirection() const
{
	// Render to texture switches over at the next PreRender; a direction
	// asked for in between already answers as the setting says, so that
	// "r_shadowrendertotexture 0" is seen by the very next "r_shadowdir".
	static const Vector s_Down(0.0f, 0.0f, -1.0f);
	return m_bRenderToTextureActive && r_shadowrendertotexture.GetInt() != 0 ? m_ShadowDirection : s_Down;
}

void CClientShadowMgr::SetShadowDistance(float distance)
{
	m_flShadowDistance = distance;
	// Unlike the direction, the distance causes a rebuild in both modes.
	UpdateAllShadows();
}

void CClientShadowMgr::SetFalloffBias(ClientShadowHandle_t handle, unsigned char bias)
{
	if (m_Shadows.IsValidIndex(handle) && shadowmgr)
		shadowmgr->SetFalloffBias(m_Shadows[handle].m_ShadowHandle, bias);
}

void CClientShadowMgr::SetFlashlightTarget(ClientShadowHandle_t handle, const CBaseHandle &target)
{
	// Handles of caster shadows are ignored, so their target stays empty.
	if (m_Shadows.IsValidIndex(handle) && (m_Shadows[handle].m_Flags & SHADOW_FLAGS_FLASHLIGHT))
		m_Shadows[handle].m_hTargetEntity = target;
}

void CClientShadowMgr::SetFlashlightLightsWorld(ClientShadowHandle_t handle, bool lightsWorld)
{
	if (m_Shadows.IsValidIndex(handle) && (m_Shadows[handle].m_Flags & SHADOW_FLAGS_FLASHLIGHT))
		m_Shadows[handle].m_bLightWorld = lightsWorld;
}

void CClientShadowMgr::SetShadowsDisabled(bool disabled)
{
	r_shadows_gamecontrol.SetIntValue(disabled ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Read back.

ShadowHandle_t CClientShadowMgr::GetEngineShadow(ClientShadowHandle_t handle) const
{
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_ShadowHandle : SHADOW_HANDLE_INVALID;
}

int CClientShadowMgr::FlagsOf(ClientShadowHandle_t handle) const
{
	// The flags fill 16 unsigned bits, so -1 cannot be mistaken for a real value.
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_Flags : -1;
}

const CBaseHandle &CClientShadowMgr::EntityOf(ClientShadowHandle_t handle) const
{
	// Static because the method returns a reference, which must outlive the call.
	static const CBaseHandle s_None;
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_Entity : s_None;
}

unsigned short CClientShadowMgr::TextureOf(ClientShadowHandle_t handle) const
{
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_ShadowTexture : CShadowTexturePacker::INVALID_HANDLE;
}

const Matrix4x4 &CClientShadowMgr::WorldToShadowOf(ClientShadowHandle_t handle) const
{
	// The handle must be valid: there is no spare matrix to refer to. The reference holds as long
	// as the record does.
	return m_Shadows[handle].m_WorldToShadow;
}

Vector2D CClientShadowMgr::WorldSizeOf(ClientShadowHandle_t handle) const
{
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_WorldSize : Vector2D(0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Console commands.

static void CC_ShadowDir()
{
	CClientShadowMgr *mgr = ClientShadowMgr();
	const int args = ArgCount();
	// No argument prints, three set, and other counts are ignored without a message. The remaining
	// commands follow the same pattern.
	if (args == 0)
	{
		const Vector &d = mgr->GetShadowDirection();
		Msg("%.2f %.2f %.2f\n", d.x, d.y, d.z);
	}
	else if (args == 3)
	{
		mgr->SetShadowDirection(Vector(ArgFloat(1), ArgFloat(2), ArgFloat(3)));
	}
}

static void CC_ShadowAngles()
{
	CClientShadowMgr *mgr = ClientShadowMgr();
	const int args = ArgCount();
	if (args == 0)
	{
		const Vector &d = mgr->GetShadowDirection();
		QAngle angles;
		DirectionToAngles(d, angles);
		Msg("%.2f %.2f %.2f\n", angles.x, angles.y, angles.z);
	}
	else if (args == 3)
	{
		const float pitch = ArgFloat(1) * (3.14159265358979f / 180.0f);
		const float yaw = ArgFloat(2) * (3.14159265358979f / 180.0f);
		// Positive pitch points down, hence the minus sign: pitch 45 and yaw 90 give about (0,
		// 0.707, -0.707).
		Vector direction(cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch));
		mgr->SetShadowDirection(direction);
	}
}

static void CC_ShadowColor()
{
	CClientShadowMgr *mgr = ClientShadowMgr();
	const int args = ArgCount();
	if (args == 0)
	{
		const unsigned char *c = mgr->ShadowColor();
		Msg("Shadow color %d %d %d\n", c[0], c[1], c[2]);
	}
	else if (args == 3)
	{
		const int r = static_cast<int>(ArgFloat(1)), g = static_cast<int>(ArgFloat(2)),
				  b = static_cast<int>(ArgFloat(3));
		// Keeps the low eight bits instead of clamping, so 300 becomes 44 and 256 becomes 0.
		mgr->SetShadowColor(static_cast<unsigned char>(r & 0xFF), static_cast<unsigned char>(g & 0xFF),
			static_cast<unsigned char>(b & 0xFF));
	}
}

static void CC_ShadowDist()
{
	CClientShadowMgr *mgr = ClientShadowMgr();
	const int args = ArgCount();
	if (args == 0)
		Msg("Shadow distance %.2f\n", mgr->ShadowDistance());
	else if (args == 1)
		mgr->SetShadowDistance(ArgFloat(1));
}

static void CC_ShadowBlobbyCutoff()
{
	CClientShadowMgr *mgr = ClientShadowMgr();
	const int args = ArgCount();
	if (args == 0)
		Msg("Cutoff area %.2f\n", mgr->BlobbyCutoff());
	else if (args == 1)
		mgr->SetShadowBlobbyCutoff(ArgFloat(1));
}

static ConCommand r_shadowdir("r_shadowdir", CC_ShadowDir, "Set shadow direction", FCVAR_CHEAT);
static ConCommand r_shadowangles("r_shadowangles", CC_ShadowAngles, "Set shadow angles", FCVAR_CHEAT);
static ConCommand r_shadowcolor("r_shadowcolor", CC_ShadowColor, "Set shadow color", FCVAR_CHEAT);
static ConCommand r_shadowdist("r_shadowdist", CC_ShadowDist, "Set shadow distance", FCVAR_CHEAT);
static ConCommand r_shadowblobbycutoff("r_shadowblobbycutoff", CC_ShadowBlobbyCutoff, "some shadow stuff",
	FCVAR_CHEAT);
