// The scene passes of a view: one pass builds the engine's world lists for
// the visible leaves, collects the entities of the leaves on its water side
// into the render list, draws the opaque world, the opaque entities, and
// the translucent world, detail props and entities back to front.
#include <algorithm>

#include "client/core/clientmode.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particlesingletons.h"
#include "client/player/baseplayer.h"
#include "client/view/pixelvisibility.h"
#include "client/view/rendertargets.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "client/world/ropemanager.h"
#include "client/world/refracttexture.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/istaticpropmgr.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "game/icliententity.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/core/modelcachelock.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"

namespace
{
// Flags of the model drawing besides STUDIO_RENDER: drawn in two passes,
// translucent.
constexpr int kDrawTwoPass = 0x8;
constexpr int kDrawTranslucent = static_cast<int>(0x80000000u);
// At most this many static props are handed to the engine in one pass.
constexpr int kMaxStaticPropsPerPass = 512;

bool DrawEntitiesOn(ConVar *drawEntities)
{
	// A convar that was not found counts as switched on.
	return !drawEntities || drawEntities->GetInt() != 0;
}

// An entity's own clip plane, pushed while it is drawn when the hardware
// does not clip by the near plane and r_entityclips is on.
class CEntityClipPlane
{
public:
	// Pushes at most one plane and remembers it in m_bPushed, so every early return leaves the
	// destructor nothing to pop.
	explicit CEntityClipPlane(IClientRenderable *renderable)
	{
		const bool fastClip = g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->UseFastClipping();
		if (fastClip || !r_entityclips.GetInt() || !g_pActiveMaterialSystem)
			return;
		const float *plane = renderable->GetClipPlane();
		if (!plane)
			return;
		g_pActiveMaterialSystem->PushCustomClipPlane(plane);
		m_bPushed = true;
	}
	~CEntityClipPlane()
	{
		if (m_bPushed)
			g_pActiveMaterialSystem->PopCustomClipPlane();
	}
	// A copy would pop the same plane a second time.
	CEntityClipPlane(const CEntityClipPlane &) = delete;
	CEntityClipPlane &operator=(const CEntityClipPlane &) = delete;

private:
	bool m_bPushed = false;
};

void SetColourModulationFrom(IClientRenderable *renderable)
{
	float colour[3];
	renderable->GetColourModulation(colour);
	if (render)
		render->SetColorModulation(colour);
}

void DrawSingleOpaque(IClientRenderable *renderable, bool twoPass)
{
	SetColourModulationFrom(renderable);
	// Has to stay a named local: the plane is popped when it goes out of scope, after
	// DrawModelNow.
	CEntityClipPlane clip(renderable);
	renderable->DrawModelNow(twoPass ? STUDIO_RENDER | kDrawTwoPass : STUDIO_RENDER);
}

void DrawSingleTranslucent(IClientRenderable *renderable, bool twoPass)
{
	// The amount is a byte scale: 255 gives 1, 128 about 0.5. At 0 the entity is skipped before
	// any state is set.
	const float blend = static_cast<float>(renderable->GetBlendAmount()) / 255.0f;
	if (blend <= 0.0f)
		return;
	// The blend stays set after the draw, which is why the callers put it back to 1 when their
	// list is done.
	if (render)
		render->SetBlend(blend);
	SetColourModulationFrom(renderable);
	CEntityClipPlane clip(renderable);
	renderable->DrawModelNow(twoPass ? kDrawTranslucent | STUDIO_RENDER | kDrawTwoPass : kDrawTranslucent | STUDIO_RENDER);
}

// Entities that asked to hear when they come into view are told once, the
// first time the leaf system finds them in a visible leaf.
void NotifyEntitiesEnteringView()
{
	if (!cl_entitylist)
		return;
	IClientLeafSystem *leafSystem = ClientLeafSystem();
	CUtlLinkedList<PVSNotifierRecord, unsigned short> &notifiers = cl_entitylist->GetPVSNotifiers();
	for (unsigned short i = notifiers.Head(); i != notifiers.InvalidIndex(); i = notifiers.Next(i))
	{
		PVSNotifierRecord &record = notifiers[i];
		// An entity not yet in view gets both bits and its callback. One already in view is just
		// marked for this frame, without another callback. Nothing here clears the bits.
		if (!(record.m_InPVSStatus & INPVS_YES))
		{
			if (leafSystem->IsRenderableInVisibleLeaf(record.m_pRenderable))
			{
				record.m_InPVSStatus |= INPVS_YES | INPVS_THISFRAME;
				record.m_pNotifier->VisibilityChanged(true);
			}
		}
		else if (!(record.m_InPVSStatus & INPVS_THISFRAME) &&
			leafSystem->IsRenderableInVisibleLeaf(record.m_pRenderable))
		{
			record.m_InPVSStatus |= INPVS_THISFRAME;
		}
	}
}

// Copies the view being drawn into the refraction texture for a renderable
// that samples the frame.
void CopyRenderingViewForRefraction(const CViewSetupRecord &view)
{
	CopyFrameToRefractTexture(view.x, view.y, view.width, view.height, false);
}
} // namespace

// Translates a pass's flags into the engine's. Leaves that straddle the surface belong to both
// water sides. The skybox flag is passed on for the opaque world alone, so the translucent passes
// cannot draw the sky a second time.
uint32 WorldDrawFlagsOf(int drawFlags, bool opaqueWorld)
{
	uint32 flags = 0;
	if (drawFlags & DF_RENDER_ABOVEWATER)
		flags |= DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER;
	if (drawFlags & DF_RENDER_UNDERWATER)
		flags |= DRAWWORLD_STRICTLY_UNDER_WATER | DRAWWORLD_INTERSECTS_WATER;
	if (drawFlags & DF_RENDER_WATER)
		flags |= DRAWWORLD_WATER_SURFACE;
	if (drawFlags & DF_CLIP_SKYBOX)
		flags |= DRAWWORLD_CLIP_SKYBOX;
	if (opaqueWorld)
	{
		if (drawFlags & DF_DRAWSKYBOX)
			flags |= DRAWWORLD_SKYBOX;
		if (drawFlags & DF_UNUSED3)
			flags |= 0x80000000u;
	}
	return flags;
}

// Keeps the leaves on the pass's side of the water, in their original order. With both sides
// requested all leaves stay; with neither the list ends up empty.
void FilterLeavesByWaterSide(const WorldListInfo &worldLists, int drawFlags, SceneLeafList &leaves)
{
	const bool under = (drawFlags & DF_RENDER_UNDERWATER) != 0;
	const bool above = (drawFlags & DF_RENDER_ABOVEWATER) != 0;
	const int count = std::clamp(worldLists.m_nLeafCount, 0, WorldListInfo::MAX_LEAVES);
	leaves.m_nCount = 0;
	for (int i = 0; i < count; ++i)
	{
		// 0xFFFF marks a leaf without a water volume.
		const bool hasWater = worldLists.m_LeafFogVolume[i] != 0xFFFF;
		const bool keep = (under && above) || (under && hasWater) || (above && !hasWater);
		if (!keep)
			continue;
		leaves.m_Leaves[leaves.m_nCount] = worldLists.m_Leaves[i];
		leaves.m_FogVolumes[leaves.m_nCount] = worldLists.m_LeafFogVolume[i];
		// The engine's translucent calls want the index into the unfiltered list, so it is kept
		// beside the leaf. If leaves 7, 9 and 12 come in and just 9 has water, an above-water pass
		// keeps 7 and 12 with positions 0 and 2.
		leaves.m_Positions[leaves.m_nCount] = static_cast<unsigned short>(i);
		++leaves.m_nCount;
	}
}

// ---------------------------------------------------------------------------
// The lists of each nesting depth

CViewRender::CScenePoolLease::CScenePoolLease(CViewRender &renderer) : m_Renderer(renderer)
{
	// The nesting depth picks the lists: the outermost pass takes pool 0, and a pass started while
	// that lease lives takes pool 1, so it cannot overwrite the outer one's leaves. Pools are kept
	// for reuse. They are held by pointer, so growing the vector does not move lists already on
	// lease.
	const size_t depth = static_cast<size_t>(renderer.m_nScenePoolDepth);
	if (renderer.m_ScenePools.size() <= depth)
		renderer.m_ScenePools.push_back(std::make_unique<ScenePassLists>());
	m_pLists = renderer.m_ScenePools[depth].get();
	// Resetting the counts is enough to empty the lists; the old entries behind them are not read.
	m_pLists->m_WorldLists.m_nViewFogVolume = -1;
	m_pLists->m_WorldLists.m_nLeafCount = 0;
	m_pLists->m_Leaves.m_nCount = 0;
	std::fill(std::begin(m_pLists->m_RenderList.m_RenderGroupCounts),
		std::end(m_pLists->m_RenderList.m_RenderGroupCounts), 0);
	++renderer.m_nScenePoolDepth;
}

CViewRender::CScenePoolLease::~CScenePoolLease()
{
	// Leases must end in the reverse order of their start, or two passes would share one pool.
	--m_Renderer.m_nScenePoolDepth;
}

// ---------------------------------------------------------------------------
// One pass

void CViewRender::DrawScenePass(const CViewSetupRecord &view, ScenePassLists &lists, float waterHeight,
	int drawFlags, int viewId, float waterZAdjust, int forcedLeaf)
{
	// The view id, frame copy texture and draw flags are changed for this pass and put back at its
	// end, so passes can follow one another or nest.
	const int savedViewId = ActiveViewId();
	SetActiveView(ActiveViewOrigin(), ActiveViewAngles(), viewId);
	const CViewSetupRecord localView = view;

	const int clearFlags =
		((drawFlags & DF_CLEARCOLOR) ? VIEW_CLEAR_COLOR : 0) | ((drawFlags & DF_CLEARDEPTH) ? VIEW_CLEAR_DEPTH : 0);
	BeginWaterPass(localView, clearFlags, waterHeight, drawFlags);

	// A pass without this flag draws from the world lists already in its argument, so an earlier
	// pass must have built them.
	if (drawFlags & DF_BUILDWORLDLISTS)
	{
		BuildWorldRenderLists(&localView, lists.m_WorldLists, (drawFlags & DF_UPDATELIGHTMAPS) != 0,
			(drawFlags & DF_DRAW_ENTITIES) != 0, forcedLeaf);
	}
	// The base flags reach the world and translucent drawing through this member, while the leaf
	// filter below looks at the pass's own flags.
	m_nDrawFlags = drawFlags | m_nBaseDrawFlags;

	ITexture *savedCopyTexture = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->GetFrameBufferCopyTexture(0) : nullptr;
	// Materials that sample the frame during the pass read the power-of-two copy, the one that
	// CopyRenderingViewForRefraction refreshes.
	if (g_pActiveMaterialSystem && engine && engine->GetDXSupportLevel() >= 80)
		g_pActiveMaterialSystem->SetFrameBufferCopyTexture(GetPowerOfTwoFrameBufferTexture(), 0);

	// The opaque world fills the depth buffer first, so entities behind walls are rejected and
	// translucent surfaces blend over finished pixels.
	DrawWorld(lists.m_WorldLists, m_nDrawFlags, waterZAdjust);

	FilterLeavesByWaterSide(lists.m_WorldLists, drawFlags, lists.m_Leaves);
	if (drawFlags & DF_DRAW_ENTITIES)
	{
		CollectRenderables(&localView, lists.m_Leaves, lists.m_RenderList);
		DrawOpaqueEntities(lists.m_RenderList);
		DrawTranslucentEntities(lists.m_WorldLists, lists.m_Leaves, lists.m_RenderList, m_nDrawFlags, false);
	}
	else
	{
		// The engine takes world-drawing flags, built from the pass's flags
		// as for the opaque world (without the sky).
		DrawTranslucentWorldInLeaves(lists.m_WorldLists, lists.m_Leaves, lists.m_Leaves.m_nCount - 1, 0,
			WorldDrawFlagsOf(m_nDrawFlags, false));
	}

	// The main view is left out because DrawMainScene ends it later, after its glow overlays.
	if (ActiveViewId() != VIEW_ID_MAIN)
		PixelVisibilityEndView();

	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->SetFrameBufferCopyTexture(savedCopyTexture, 0);
	EndWaterPass(drawFlags);
	m_nDrawFlags = m_nBaseDrawFlags;
	SetActiveView(ActiveViewOrigin(), ActiveViewAngles(), savedViewId);
}

void CViewRender::BuildWorldRenderLists(const CViewSetupRecord *view, WorldListInfo &worldLists,
	bool updateLightmaps, bool drawEntities, int forcedLeaf)
{
	CVProfScope scope("BuildWorldRenderLists", 0, "World Rendering");
	NotifyEntitiesEnteringView();

	// The count identifies this build: detail props are marked with it, and IsLeafDetailMarked
	// later compares against it. It must go up before the detail lists are built.
	++m_nWorldListBuilds;
	if (render)
		render->BuildWorldLists(worldLists, updateLightmaps, forcedLeaf, m_bVisOverrideSet ? m_VisOverride : nullptr);
	else
		worldLists.m_nLeafCount = 0;
	// The leaf count is used as a loop bound over fixed arrays, so it is held within their size.
	worldLists.m_nLeafCount = std::clamp(worldLists.m_nLeafCount, 0, WorldListInfo::MAX_LEAVES);
	// An override serves one build. Later passes of the frame go back to the ordinary visibility
	// unless it is set again.
	m_bVisOverrideSet = false;
	m_nForcedViewLeaf = -1;

	// Shadows, prop opacity and detail lists serve entity drawing, so a world-only pass skips
	// their cost.
	if (!drawEntities)
		return;
	ClientShadowMgr()->ComputeShadowTextures(view, worldLists.m_nLeafCount, worldLists.m_Leaves);
	float factor = 1.0f;
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		factor = player->FieldOfViewScale();
	if (cl_leveloverview.GetFloat() > 0.0f)
		factor = -1.0f;
	if (staticpropmgr)
		staticpropmgr->ComputePropOpacity(ActiveViewOrigin(), factor);
	DetailObjectSystem()->BuildDetailObjectRenderLists(ActiveViewOrigin());
}

// Fills the render list from the filtered leaves. It depends on BuildWorldRenderLists having run,
// since it hands that build's number to the leaf system for the detail props.
void CViewRender::CollectRenderables(const CViewSetupRecord *view, const SceneLeafList &leaves,
	CRenderList &renderList)
{
	CModelCacheLock lock;
	++m_nRenderableListBuilds;
	const bool drawEntities = DrawEntitiesOn(m_pDrawEntitiesVar);
	IClientLeafSystem *leafSystem = ClientLeafSystem();
	if (drawEntities)
	{
		leafSystem->AssignTranslucentRenderLeaves(leaves.m_nCount, leaves.m_Leaves, leaves.m_FogVolumes,
			m_nRenderableListBuilds);
	}
	// Cleared even when entities are switched off, so the drawing steps find an empty list and not
	// the last one.
	std::fill(std::begin(renderList.m_RenderGroupCounts), std::end(renderList.m_RenderGroupCounts), 0);

	RenderCollectInfo info;
	info.m_pRenderList = &renderList;
	info.m_vecRenderOrigin = view ? view->origin : ActiveViewOrigin();
	info.m_nRenderFrame = m_nRenderableListBuilds;
	info.m_nDetailBuildFrame = m_nWorldListBuilds;
	const float maxDistance = cl_maxrenderable_dist.GetFloat();
	// Compared as a square to spare a root: a limit of 3000 is passed as 9000000. Without a view
	// it is 0.
	info.m_flRenderDistSq = view ? maxDistance * maxDistance : 0.0f;
	info.m_bDrawDetailObjects =
		(!ActiveClientMode || ActiveClientMode->AllowsDetailObjects()) && r_DrawDetailProps.GetInt() != 0;
	if (!drawEntities)
		return;

	// A reference, so it shows the entries that each CollectLeafRenderables call appends.
	int &translucentCount = renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY];
	for (int i = 0; i < leaves.m_nCount; ++i)
	{
		const int before = translucentCount;
		// Passes the index in the filtered list, not the leaf number; DrawTranslucentEntities uses
		// it to match entries to leaves.
		leafSystem->CollectLeafRenderables(leaves.m_Leaves[i], i, info);
		if (translucentCount > before)
		{
			// Sorts this leaf's new entries alone, which keeps the order of the leaves. If the
			// count goes from 5 to 8, entries 5 to 7 are sorted.
			SortTranslucentByDepth(&renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT_ENTITY][before],
				translucentCount - before);
		}
	}
}

void CViewRender::DrawWorld(const WorldListInfo &worldLists, int drawFlags, float waterZAdjust)
{
	CVProfScope scope("DrawWorld", 0, "World Rendering");
	g_VProfCurrentProfile.IncrementCounter("RenderWorld");
	if (!r_drawopaqueworld.GetInt())
		return;
	const int saved = m_nDrawFlags;
	// The member carries the combined flags while the engine draws and is put back afterwards.
	m_nDrawFlags |= drawFlags;
	if (render)
		render->DrawWorldLists(worldLists, WorldDrawFlagsOf(m_nDrawFlags, true), waterZAdjust);
	m_nDrawFlags = saved;
}

// Draws brushes, then static props, then other entities. The blend is set to 1 first, since an
// earlier pass may have left another value.
void CViewRender::DrawOpaqueEntities(CRenderList &renderList)
{
	if (!r_drawopaquerenderables.GetInt() || !DrawEntitiesOn(m_pDrawEntitiesVar))
		return;
	if (render)
		render->SetBlend(1.0f);
	// The ropes of the opaque entities register as they are drawn and are
	// drawn together after them.
	GetRopeManager()->ClearRenderCache();

	const int brushCount = renderList.m_RenderGroupCounts[RENDER_GROUP_OPAQUE_BRUSH];
	for (int i = 0; i < brushCount; ++i)
		DrawSingleOpaque(renderList.m_RenderGroups[RENDER_GROUP_OPAQUE_BRUSH][i].m_pRenderable, false);

	// The static props go to the engine in one batch.
	const int propCount = std::min(renderList.m_RenderGroupCounts[RENDER_GROUP_OPAQUE_STATIC_PROP],
		kMaxStaticPropsPerPass);
	if (propCount > 0 && staticpropmgr)
	{
		IClientRenderable *props[kMaxStaticPropsPerPass];
		for (int i = 0; i < propCount; ++i)
			props[i] = renderList.m_RenderGroups[RENDER_GROUP_OPAQUE_STATIC_PROP][i].m_pRenderable;
		staticpropmgr->DrawStaticProps(props, propCount, false);
	}

	const int entityCount = renderList.m_RenderGroupCounts[RENDER_GROUP_OPAQUE_ENTITY];
	for (int i = 0; i < entityCount; ++i)
	{
		const RenderListEntry &entry = renderList.m_RenderGroups[RENDER_GROUP_OPAQUE_ENTITY][i];
		DrawSingleOpaque(entry.m_pRenderable, entry.m_TwoPass != 0);
	}
	GetRopeManager()->DrawRenderCache();
}

// Walks leaves and entities from the last to the first, which is back to front. With six leaves
// and entities in leaves 4 and 1, it draws the world of 5 and 4, the entities of 4, the world of
// 3, 2 and 1, the entities of 1, and last the world of 0.
void CViewRender::DrawTranslucentEntities(const WorldListInfo &worldLists, const SceneLeafList &leaves,
	CRenderList &renderList, int drawFlags, bool inSkybox)
{
	const bool drawEntities = DrawEntitiesOn(m_pDrawEntitiesVar) && r_drawtranslucentrenderables.GetInt() != 0;
	RenderListEntry *entries = renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT_ENTITY];
	const int entryCount = renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY];

	if (!r_drawtranslucentworld.GetInt())
	{
		if (!drawEntities)
			return;
		DrawSingletonEffects(inSkybox);
		// Without the translucent world there is nothing to interleave, so the entries are simply
		// drawn from the end.
		for (int i = entryCount - 1; i >= 0; --i)
		{
			IClientRenderable *renderable = entries[i].m_pRenderable;
			if (renderable->ReadsFrameBuffer())
				CopyRenderingViewForRefraction(m_RenderingView);
			DrawSingleTranslucent(renderable, entries[i].m_TwoPass != 0);
		}
		if (render)
			render->SetBlend(1.0f);
		return;
	}

	// The translucent world, detail props and entities, back to front.
	const uint32 worldFlags = WorldDrawFlagsOf(drawFlags, false);
	DetailObjectSystem()->BeginTranslucentDetailPass();
	// The farthest leaf whose translucent world is not drawn yet.
	int position = leaves.m_nCount - 1;
	// Leaves whose detail props are still owed. They are collected so that neighbouring leaves go
	// out in one call, and must be drawn before anything nearer.
	int pendingLeaves[WorldListInfo::MAX_LEAVES];
	int pendingCount = 0;
	const Vector &viewOrigin = ActiveViewOrigin();
	const Vector &viewForward = ActiveViewForward();

	if (drawEntities)
	{
		DrawSingletonEffects(inSkybox);
		int i = entryCount - 1;
		while (i >= 0)
		{
			// A run of the entries of one leaf.
			const int runLeafPosition = entries[i].m_WorldListLeafIndex;
			int runEnd = i;
			// Works because one leaf's entries lie together in the list. For the leaf indices 2,
			// 2, 5 the first run is entry 2 alone and the second is entries 1 and 0.
			while (runEnd > 0 && entries[runEnd - 1].m_WorldListLeafIndex == runLeafPosition)
				--runEnd;
			// An index beyond the filtered list has no leaf to look up, so the whole run is
			// skipped.
			if (runLeafPosition >= leaves.m_nCount)
			{
				i = runEnd - 1;
				continue;
			}
			// Brings the world up to and including this leaf, so its surfaces lie under its
			// entities.
			DrawTranslucentWorldAndDetailPropsInLeaves(worldLists, leaves, position, runLeafPosition, worldFlags,
				pendingCount, pendingLeaves);
			position = runLeafPosition - 1;

			const int leaf = leaves.m_Leaves[runLeafPosition];
			const bool detailInLeaf = ClientLeafSystem()->IsLeafDetailMarked(leaf, m_nWorldListBuilds);
			if (detailInLeaf)
			{
				// The walk above has just put this leaf on the pending list. It is taken off
				// because its props are interleaved with its entities below, and would otherwise
				// be drawn twice.
				pendingCount = static_cast<int>(std::remove(pendingLeaves, pendingLeaves + pendingCount, leaf) -
					pendingLeaves);
			}
			// What is left belongs to farther leaves and has to be drawn before this leaf's
			// entities.
			if (pendingCount > 0)
			{
				DetailObjectSystem()->RenderTranslucentDetailObjects(viewOrigin, viewForward, pendingCount,
					pendingLeaves);
			}
			for (int j = i; j >= runEnd; --j)
			{
				IClientRenderable *renderable = entries[j].m_pRenderable;
				if (detailInLeaf)
				{
					// Draws the leaf's props that lie behind this entity, before the entity
					// itself.
					DetailObjectSystem()->RenderTranslucentDetailObjectsInLeaf(viewOrigin, viewForward, leaf,
						&renderable->GetDrawOrigin());
				}
				if (renderable->ReadsFrameBuffer())
				{
					// Copying the frame inside a reflection or refraction pass would capture that
					// unfinished picture, so frame-reading entities are left out there.
					if (drawFlags & (DF_RENDER_REFRACTION | DF_RENDER_REFLECTION))
						continue;
					// Copied anew for each such entity, so it also refracts the translucent things
					// drawn just before it.
					CopyRenderingViewForRefraction(m_RenderingView);
				}
				CModelCacheLock lock;
				DrawSingleTranslucent(renderable, entries[j].m_TwoPass != 0);
			}
			// No origin means no limit: the props in front of the last entity follow.
			if (detailInLeaf)
				DetailObjectSystem()->RenderTranslucentDetailObjectsInLeaf(viewOrigin, viewForward, leaf, nullptr);
			pendingCount = 0;
			i = runEnd - 1;
		}
	}

	// Finishes the leaves nearer than the last run, or all of them if no entity was drawn. Props
	// still pending after that are nearest and go last.
	DrawTranslucentWorldAndDetailPropsInLeaves(worldLists, leaves, position, 0, worldFlags, pendingCount,
		pendingLeaves);
	if (pendingCount > 0)
		DetailObjectSystem()->RenderTranslucentDetailObjects(viewOrigin, viewForward, pendingCount, pendingLeaves);
	if (render)
		render->SetBlend(1.0f);
}

// Draws the leaves from index from down to index to, both included; a from below to draws nothing.
// pendingCount and pendingLeaves go in and out, so props left over by one call are carried into
// the next.
void CViewRender::DrawTranslucentWorldAndDetailPropsInLeaves(const WorldListInfo &worldLists,
	const SceneLeafList &leaves, int from, int to, uint32 worldFlags, int &pendingCount, int *pendingLeaves)
{
	CVProfScope scope("CViewRender::DrawTranslucentWorldAndDetailPropsInLeaves", 0, "World Rendering");
	for (int i = std::min(from, leaves.m_nCount - 1); i >= to && i >= 0; --i)
	{
		const int position = leaves.m_Positions[i];
		if (render && render->LeafContainsTranslucentSurfaces(worldLists, position, worldFlags))
		{
			// The pending props lie in farther leaves, so they must go out before these surfaces
			// cover them. Leaves without translucent surfaces let the batch keep growing.
			if (pendingCount > 0)
			{
				DetailObjectSystem()->RenderTranslucentDetailObjects(ActiveViewOrigin(), ActiveViewForward(),
					pendingCount, pendingLeaves);
				pendingCount = 0;
			}
			render->DrawTranslucentSurfaces(worldLists, position, worldFlags);
		}
		// Added after the leaf's own surfaces, so its props are drawn over them.
		if (ClientLeafSystem()->IsLeafDetailMarked(leaves.m_Leaves[i], m_nWorldListBuilds) &&
			pendingCount < WorldListInfo::MAX_LEAVES)
		{
			pendingLeaves[pendingCount++] = leaves.m_Leaves[i];
		}
	}
}

// The same walk without detail props, for passes that draw no entities. An empty leaf list arrives
// as from = -1, and the loop does not start.
void CViewRender::DrawTranslucentWorldInLeaves(const WorldListInfo &worldLists, const SceneLeafList &leaves,
	int from, int to, uint32 worldFlags)
{
	CVProfScope scope("CViewRender::DrawTranslucentWorldInLeaves", 0, "World Rendering");
	if (!render)
		return;
	for (int i = std::min(from, leaves.m_nCount - 1); i >= to && i >= 0; --i)
	{
		const int position = leaves.m_Positions[i];
		if (render->LeafContainsTranslucentSurfaces(worldLists, position, worldFlags))
			render->DrawTranslucentSurfaces(worldLists, position, worldFlags);
	}
}
