// The silhouette pass: once per rendered world view, the render-to-texture
// shadows visible in the view's leaves are ordered by screen size, the
// largest have their silhouettes drawn into the shadow page (at most
// "r_shadowmaxrendered" studio-model silhouettes per pass) and the rest show
// the blobby material for the frame. The shadow materials' proxies bind the
// page and each shadow's projection.
#include <cstdint>
#include <new>

#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/world/meshbuilder.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialproxy.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imodelinfo.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "game/icliententity.h"
#include "game_shared/core/modelcachelock.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "tier1/utlvector.h"

// Picks the texture shadows worth drawing for a view and renders them into one shared page.
// ComputeShadowTextures has the static list collect handles through VisitShadow callbacks, sorts
// them, and hands each to DrawRenderToTextureShadow or UseBlobbyFallback. Those two communicate
// between frames through the record's dirty and LOD flags, so a flag has to change together with
// the materials and texture coordinates it describes. When a shadow material is bound, the proxies
// copy the page and the engine's current projection into its variables.
extern ConVar r_shadows;
extern ConVar r_shadowmaxrendered;
extern ConVar r_shadows_gamecontrol;

namespace
{
struct VisibleShadowEntry
{
	unsigned short m_hShadow;
	// The square of the on-screen pixel width. It is the sort key and is also passed to the
	// texture allocator.
	float m_flArea;
	Vector m_vecCentre;
	float m_flRadius;
};

int FrameCount()
{
	return gpGlobals ? gpGlobals->m_nFrameCount : 0;
}
} // namespace

// The render-to-texture shadows the leaf system reports in a view's visible
// leaves, each listed once per engine frame, ordered by screen size.
class CVisibleShadowList final : public IClientLeafShadowEnum
{
public:
	CVisibleShadowList()
	{
		m_Entries.EnsureCapacity(64);
		m_Order.EnsureCapacity(64);
	}

	// Discards the previous result and gathers a new one. Indices given to Sorted must stay below
	// the returned count, because an empty result leaves the old order array in place.
	int FindShadows(const CViewSetupRecord *view, int leafCount, const unsigned short *leaves)
	{
		m_Entries.RemoveAll();
		ClientLeafSystem()->VisitShadowsInLeaves(leafCount, leaves, this);
		if (m_Entries.Count())
			SortByArea();
		return m_Entries.Count();
	}

	void VisitShadow(unsigned short handle) override
	{
		CClientShadowMgr *mgr = ClientShadowMgr();
		if (handle == CLIENTSHADOW_INVALID_HANDLE || !mgr->IsValidShadow(handle))
			return;
		// A shadow can lie in several leaves, so this stops it being listed twice. It also keeps a
		// second view in the same frame from listing it again.
		if (mgr->RenderFrameOf(handle) == FrameCount())
			return;
		if (!(mgr->FlagsOf(handle) & SHADOW_FLAGS_USE_RENDER_TO_TEXTURE) ||
			mgr->GetCastType(handle) != SHADOWS_RENDER_TO_TEXTURE)
			return;
		// A shadow whose caster is gone is passed over until its rebuild
		// destroys it.
		IClientRenderable *renderable =
			cl_entitylist ? cl_entitylist->GetRenderableFromHandle(mgr->EntityOf(handle)) : nullptr;
		// A child whose parent draws the shadow has no entry of its own; DrawShadowHierarchy draws
		// children along with their parent.
		if (!renderable || mgr->ParentDrawsTextureShadow(renderable) || mgr->ParentDrawsBlobbyShadow(renderable))
			return;

		Vector centre;
		float radius;
		mgr->ComputeBoundingSphere(renderable, centre, radius);
		const Vector &direction = mgr->GetCastDirection(renderable);
		Vector mins, maxs;
		// Builds the world box around the sphere and its sweep along the cast direction,
		// stretching only the side the shadow moves towards. With centre z = 100, radius 30,
		// direction z = -1 and length 50, the box runs from 20 to 130.
		for (int i = 0; i < 3; ++i)
		{
			const float length = mgr->GetCastDistance(renderable);
			if (direction[i] < 0.0f)
			{
				mins[i] = centre[i] - radius + length * direction[i];
				maxs[i] = centre[i] + radius;
			}
			else
			{
				mins[i] = centre[i] - radius;
				maxs[i] = centre[i] + radius + length * direction[i];
			}
		}
		if (engine && engine->CullBox(mins, maxs))
			return;

		const float width = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->ComputePixelWidthOfSphere(centre, radius) : 0.0f;
		m_Entries.AddToTail(VisibleShadowEntry{handle, width * width, centre, radius});
		// Marked only after all the tests have passed, so a shadow culled in this view can still
		// be listed by another view in the same frame.
		mgr->SetRenderFrame(handle, FrameCount());
	}

	int Count() const { return m_Entries.Count(); }
	const VisibleShadowEntry &Sorted(int i) const { return m_Entries[m_Order[i]]; }

private:
	// A selection sort over indices, largest area first; the entries themselves do not move. Areas
	// {4, 100, 25} give the order {1, 2, 0}.
	void SortByArea()
	{
		const int n = m_Entries.Count();
		m_Order.SetCount(n);
		for (int i = 0; i < n; ++i)
			m_Order[i] = i;
		for (int i = 0; i < n - 1; ++i)
		{
			int best = i;
			for (int j = i + 1; j < n; ++j)
			{
				if (m_Entries[m_Order[j]].m_flArea > m_Entries[m_Order[best]].m_flArea)
					best = j;
			}
			const int swap = m_Order[i];
			m_Order[i] = m_Order[best];
			m_Order[best] = swap;
		}
	}

	CUtlVector<VisibleShadowEntry> m_Entries;
	CUtlVector<int> m_Order;
};

// One list is reused by every pass, so its contents last only until the next FindShadows.
static CVisibleShadowList s_VisibleShadowList;

void CClientShadowMgr::ComputeShadowTextures(const CViewSetupRecord *view, int leafCount,
	const unsigned short *leaves)
{
	CallJournal_RecordFrame("CClientShadowMgr::ComputeShadowTextures");
	if (!m_bRenderToTextureActive || r_shadows.GetInt() == 0 || r_shadows_gamecontrol.GetInt() == 0)
		return;
	// Declared before the search so that its scope covers both gathering and drawing, whichever
	// return is taken.
	CModelCacheLock lock;
	const int count = s_VisibleShadowList.FindShadows(view, leafCount, leaves);
	if (count == 0 || !g_pActiveMaterialSystem)
		return;

	IMaterialSystem *materials = g_pActiveMaterialSystem;
	materials->ClearColor4ub(255, 255, 255, 0);
	// Saved here and put back at the end, because the silhouettes are drawn with mode 0.
	const int heightClip = materials->GetHeightClipMode();
	materials->SetHeightClipMode(0);
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PushMatrix();
	materials->LoadIdentity();
	materials->Scale(1.0f, -1.0f, 1.0f);
	// The unit square matches the view matrix loaded for each shadow, which maps world positions
	// to texture coordinates from 0 to 1.
	materials->Ortho(0, 0, 1, 1, -9999, 0);
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PushMatrix();
	// The viewport covers the whole page for the clear below; each shadow then narrows it to its
	// own rectangle.
	materials->PushRenderTargetAndViewport(m_ShadowAllocator.GetPage(), 0, 0, CShadowTexturePacker::PAGE_SIZE,
		CShadowTexturePacker::PAGE_SIZE);
	if (m_bRenderTargetNeedsClear)
	{
		materials->ClearBuffers(true, false);
		m_bRenderTargetNeedsClear = false;
	}

	const int maxRendered = r_shadowmaxrendered.GetInt();
	int drawn = 0;
	for (int i = 0; i < count; ++i)
	{
		const VisibleShadowEntry &entry = s_VisibleShadowList.Sorted(i);
		// Only silhouettes actually redrawn use up the limit. With a limit of 2 and a sorted list
		// A, B, C, D where A's texture is still current, B and C are drawn and D falls back. Once
		// the limit is reached, the rest fall back even if their textures are current.
		if (drawn < maxRendered)
		{
			if (DrawRenderToTextureShadow(entry.m_hShadow, entry.m_flArea))
				++drawn;
		}
		else
		{
			UseBlobbyFallback(entry.m_hShadow);
		}
	}

	// Every push above is undone here. The early returns come before the first push, so they have
	// nothing to restore.
	materials->PopRenderTargetAndViewport();
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PopMatrix();
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PopMatrix();
	materials->SetHeightClipMode(heightClip);
	materials->ClearColor3ub(0, 0, 0);
}

// Returns true only when a studio model was redrawn, which is what the caller counts. A shadow
// that had fallen back gets its texture materials again before anything else.
bool CClientShadowMgr::DrawRenderToTextureShadow(ClientShadowHandle_t handle, float area)
{
	ClientShadowRecord &shadow = m_Shadows[handle];
	if ((shadow.m_Flags & SHADOW_FLAGS_USING_LOD_SHADOW) && shadowmgr)
		SetEngineMaterials(shadow, handle, true);

	const bool dirty = (shadow.m_Flags & SHADOW_FLAGS_TEXTURE_DIRTY) != 0;
	// Called even for a clean shadow, since the allocator can ask for a redraw by itself. The
	// fragment is queried afterwards because the rectangle can be read only if there is one.
	const bool redraw = m_ShadowAllocator.UseTexture(shadow.m_ShadowTexture, dirty, area);
	const bool hasFragment = m_ShadowAllocator.HasFragment(shadow.m_ShadowTexture);
	if ((redraw || dirty) && hasFragment)
	{
		int x, y, w, h;
		m_ShadowAllocator.GetTextureRect(shadow.m_ShadowTexture, x, y, w, h);
		IMaterialSystem *materials = g_pActiveMaterialSystem;
		if (materials)
		{
			// The viewport comes first so that the silhouette lands in this shadow's rectangle of
			// the page.
			materials->Viewport(x, y, w, h);
			materials->ClearBuffers(true, false);
			materials->MatrixMode(MATERIAL_VIEW);
			if (shadowmgr)
				materials->LoadMatrix(shadowmgr->GetInfo(shadow.m_ShadowHandle).m_WorldToTexture);
		}
		IClientRenderable *caster = CasterOf(handle);
		const bool drawn = caster ? DrawShadowHierarchy(caster, shadow, false) : false;
		// An animating caster stays dirty, so its silhouette is drawn again in the next pass that
		// reaches it.
		if (!(shadow.m_Flags & SHADOW_FLAGS_ANIMATING_SOURCE))
			shadow.m_Flags &= ~SHADOW_FLAGS_TEXTURE_DIRTY;
		SetShadowTexCoords(handle, x, y, w, h);
		shadow.m_Flags &= ~SHADOW_FLAGS_USING_LOD_SHADOW;
		return drawn;
	}
	if ((shadow.m_Flags & SHADOW_FLAGS_USING_LOD_SHADOW) && hasFragment)
	{
		int x, y, w, h;
		m_ShadowAllocator.GetTextureRect(shadow.m_ShadowTexture, x, y, w, h);
		// The texture is still good, so coming back from the fallback needs just its coordinates,
		// which the fallback had replaced with the full 0 to 1 range.
		SetShadowTexCoords(handle, x, y, w, h);
		shadow.m_Flags &= ~SHADOW_FLAGS_USING_LOD_SHADOW;
	}
	else if (!hasFragment && (dirty || (shadow.m_Flags & SHADOW_FLAGS_USING_LOD_SHADOW)))
	{
		// Every fragment of a usable size went to other shadows this frame:
		// the silhouette has nowhere to go, so the blobby material stands in.
		shadow.m_Flags &= ~SHADOW_FLAGS_USING_LOD_SHADOW;
		// The LOD flag must be cleared first: UseBlobbyFallback returns at once when it is set,
		// and the texture materials restored at the top of this method would stay in place.
		UseBlobbyFallback(handle);
	}
	return false;
}

// Draws a caster and its descendants into the current rectangle. A simple child ends its whole
// branch, while a child that casts nothing is skipped but its own children are still visited. The
// root is drawn whatever its cast type.
bool CClientShadowMgr::DrawShadowHierarchy(IClientRenderable *renderable, const ClientShadowRecord &shadow,
	bool child)
{
	const int castType = GetCastType(renderable);
	if (child && castType == SHADOWS_SIMPLE)
		return false;
	bool drawn = false;
	if (castType != SHADOWS_NONE || !child)
	{
		int kind = 0;
		if (!child)
			kind = (shadow.m_Flags & SHADOW_FLAGS_BRUSH_MODEL) ? MODEL_TYPE_BRUSH : MODEL_TYPE_STUDIO;
		else if (modelinfoclient)
			kind = modelinfoclient->GetModelType(renderable->GetModelPointer());
		if (kind == MODEL_TYPE_STUDIO)
		{
			if (modelrender)
				modelrender->DrawModelShadow(renderable, renderable->GetBodyGroupValue(), renderable->GetSkinIndex());
			drawn = true;
		}
		else if (kind == MODEL_TYPE_BRUSH && render)
		{
			// Brush models leave drawn unchanged, so they do not count towards the limit on
			// rendered silhouettes.
			render->DrawBrushModelShadow(renderable);
		}
	}
	for (IClientRenderable *c = renderable->GetFirstShadowChild(); c; c = c->GetNextShadowSibling())
	{
		if (DrawShadowHierarchy(c, shadow, true))
			drawn = true;
	}
	return drawn;
}

void CClientShadowMgr::UseBlobbyFallback(ClientShadowHandle_t handle)
{
	ClientShadowRecord &shadow = m_Shadows[handle];
	// The flag makes repeated calls cheap: a shadow that stays in the fallback is not set up again
	// on every pass.
	if (shadow.m_Flags & SHADOW_FLAGS_USING_LOD_SHADOW)
		return;
	SetEngineMaterials(shadow, handle, false);
	if (shadowmgr)
	{
		// The blobby texture is used whole, not as a rectangle of the page.
		shadowmgr->SetShadowTexCoord(shadow.m_ShadowHandle, 0.0f, 0.0f, 1.0f, 1.0f);
		shadowmgr->ClearShadowClipPlanes(shadow.m_ShadowHandle);
	}
	shadow.m_Flags |= SHADOW_FLAGS_USING_LOD_SHADOW;
}

void CClientShadowMgr::SetShadowTexCoords(ClientShadowHandle_t handle, int x, int y, int width, int height)
{
	if (!shadowmgr)
		return;
	const float size = static_cast<float>(CShadowTexturePacker::PAGE_SIZE);
	// Insets the rectangle by half a texel on each side so that filtering does not pick up
	// neighbouring shadows. For x = 64 and width 64 it runs from 64.5 to 127.5, the centres of the
	// first and last texels.
	shadowmgr->SetShadowTexCoord(m_Shadows[handle].m_ShadowHandle, (x + 0.5f) / size, (y + 0.5f) / size,
		(width - 1) / size, (height - 1) / size);
}

// Draws the page as a single quad of the given size with its corner at the origin. The corners go
// round the perimeter in order, as a quad needs.
void CClientShadowMgr::RenderShadowTexture(int width, int height)
{
	if (!m_bRenderToTextureActive || !g_pActiveMaterialSystem)
		return;
	g_pActiveMaterialSystem->Bind(m_RenderShadow, nullptr);
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true);
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	const float corners[4][4] = {{0, 0, 0, 0}, {static_cast<float>(width), 0, 1, 0},
		{static_cast<float>(width), static_cast<float>(height), 1, 1}, {0, static_cast<float>(height), 0, 1}};
	for (const auto &c : corners)
	{
		builder.SetPosition3f(c[0], c[1], 0.0f);
		builder.SetTexCoord2f(0, c[2], c[3]);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

// ---------------------------------------------------------------------------
// The shadow materials' proxies.

// "Shadow": the world shadow material samples the page.
class CShadowProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override
	{
		bool found = false;
		m_BaseTextureVar = material->FindVar("$basetexture", &found, false);
		return found;
	}
	// Uses the variable without a null check, so Init must have succeeded first. The texture is
	// set only when it differs from the current one.
	void OnBind(void *bindData) override
	{
		ITexture *page = ClientShadowMgr()->GetShadowTexture();
		if (m_BaseTextureVar->GetType() != MATERIAL_VAR_TYPE_TEXTURE ||
			m_BaseTextureVar->GetTextureValue() != page)
			m_BaseTextureVar->SetTextureValue(page);
	}
	// The object was allocated with new by CreateShadowProxy and deletes itself, so it must not be
	// used after this call.
	void Release() override { delete this; }

private:
	IMaterialVar *m_BaseTextureVar = nullptr;
};

// "ShadowModel": the model shadow material samples the page through the
// bound shadow's projection.
class CShadowModelProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override
	{
		static const char *const kNames[7] = {"$basetexture", "$basetextureoffset", "$basetexturescale",
			"$basetexturetransform", "$falloffoffset", "$falloffdistance", "$falloffamount"};
		// Kept in the same order as kNames, because the loop pairs the two by index. A single
		// missing variable makes Init fail and leaves the later pointers null.
		IMaterialVar **vars[7] = {&m_BaseTextureVar, &m_BaseTextureOffsetVar, &m_BaseTextureScaleVar,
			&m_BaseTextureMatrixVar, &m_FalloffOffsetVar, &m_FalloffDistanceVar, &m_FalloffAmountVar};
		for (int i = 0; i < 7; ++i)
		{
			bool found = false;
			IMaterialVar *var = material->FindVar(kNames[i], &found, false);
			if (!found)
				return false;
			*vars[i] = var;
		}
		return true;
	}
	void OnBind(void *bindData) override
	{
		CClientShadowMgr *mgr = ClientShadowMgr();
		// bindData carries the shadow handle itself, packed into a pointer value; it must not be
		// dereferenced.
		const ClientShadowHandle_t handle =
			static_cast<ClientShadowHandle_t>(reinterpret_cast<uintptr_t>(bindData));
		m_BaseTextureVar->SetTextureValue(mgr->GetShadowTexture());
		// For an invalid handle only the page is set, and the other variables keep the values from
		// the previous bind.
		if (!shadowmgr || !mgr->IsValidShadow(handle))
			return;
		const ShadowInfo &info = shadowmgr->GetInfo(mgr->GetEngineShadow(handle));
		m_BaseTextureMatrixVar->SetMatrixValue(info.m_WorldToTexture);
		m_BaseTextureOffsetVar->SetVecValue(info.m_TexOrigin, 2);
		m_BaseTextureScaleVar->SetVecValue(info.m_TexSize, 2);
		m_FalloffOffsetVar->SetFloatValue(info.m_FalloffOffset);
		m_FalloffDistanceVar->SetFloatValue(info.m_MaxDist);
		m_FalloffAmountVar->SetFloatValue(info.m_FalloffAmount);
	}
	void Release() override { delete this; }

	IMaterialVar *m_BaseTextureVar = nullptr;
	IMaterialVar *m_BaseTextureOffsetVar = nullptr;
	IMaterialVar *m_BaseTextureScaleVar = nullptr;
	IMaterialVar *m_BaseTextureMatrixVar = nullptr;
	IMaterialVar *m_FalloffOffsetVar = nullptr;
	IMaterialVar *m_FalloffDistanceVar = nullptr;
	IMaterialVar *m_FalloffAmountVar = nullptr;
};

namespace
{
template <class T>
void *CreateShadowProxy()
{
	// The cast to the interface comes before the conversion to void *, so that the pointer can be
	// turned back into IMaterialProxy. A failed allocation yields null instead of throwing.
	return static_cast<IMaterialProxy *>(new (std::nothrow) T);
}
// Registration runs during static initialization, and each proxy is registered under its name
// joined with the interface suffix.
InterfaceRegistration s_CShadowProxy(CreateShadowProxy<CShadowProxy>, "Shadow" IMATERIALPROXY_INTERFACE_SUFFIX);
InterfaceRegistration s_CShadowModelProxy(
	CreateShadowProxy<CShadowModelProxy>, "ShadowModel" IMATERIALPROXY_INTERFACE_SUFFIX);
} // namespace
