// The leaf system's per-view collection: render lists, the translucent
// render leaves, the collection of a leaf's renderables and detail props, and
// the view models.
#include "client/view/renderlist.h"

#include <algorithm>
#include <utility>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "game/icliententity.h"
#include "tier1/convar.h"

ConVar r_PortalTestEnts("r_PortalTestEnts", "1", FCVAR_CHEAT, "Clip entities against portal frustums.");
ConVar r_portalsopenall("r_portalsopenall", "1", FCVAR_CHEAT, "Open all portals");

// The group number is used as an array index as it stands, so the caller must pass one below
// RENDER_GROUP_COUNT.
void AddToRenderList(CRenderList &renderList, IClientRenderable *renderable, int worldListLeafIndex, int group,
	ClientRenderHandle_t renderHandle, bool twoPass)
{
	int &count = renderList.m_RenderGroupCounts[group];
	// The count is tested before the append, so it stops at 4096 and the last slot written is
	// 4095.
	if (count >= CRenderList::MAX_GROUP_ENTITIES)
	{
		if (engine)
		{
			ConNPrintInfo info{10, 0.0f, {1.0f, 1.0f, 1.0f}, false};
			engine->Con_NXPrintf(&info, "Warning: overflowed CRenderList group %d", group);
		}
		return;
	}
	RenderListEntry &entry = renderList.m_RenderGroups[group][count++];
	entry.m_pRenderable = renderable;
	entry.m_WorldListLeafIndex = static_cast<unsigned short>(worldListLeafIndex);
	entry.m_TwoPass = twoPass ? 1 : 0;
	entry.m_RenderHandle = renderHandle;
}

void SortTranslucentByDepth(RenderListEntry *entries, int count)
{
	if (count < 2)
		return;
	// The keys live in a fixed array on the stack, so a longer run is cut to its size and the
	// entries beyond it keep their places.
	count = std::min<int>(count, CRenderList::MAX_GROUP_ENTITIES);
	float keys[CRenderList::MAX_GROUP_ENTITIES];
	const Vector &viewOrigin = ActiveViewOrigin();
	const Vector &viewForward = ActiveViewForward();
	for (int i = 0; i < count; ++i)
	{
		IClientRenderable *renderable = entries[i].m_pRenderable;
		Vector mins, maxs;
		renderable->GetDrawBounds(mins, maxs);
		const Vector centre = renderable->GetDrawOrigin() + (mins + maxs) * 0.5f;
		// The key is a signed distance along the forward axis, so a centre behind the view origin
		// gets a negative key and sorts before those in front.
		keys[i] = DotProduct(centre - viewOrigin, viewForward);
	}
	// Each pass starts at entry 0 and moves by its own gap, so gap 4 orders just entries 0, 4, 8
	// and so on, and gap 2 the even ones. The gap 1 pass compares neighbours and alone guarantees
	// the final order. With keys 30, 10, 20, gap 4 does nothing, gap 2 gives 20, 10, 30 and gap 1
	// gives 10, 20, 30.
	for (const int gap : {4, 2, 1})
	{
		for (int b = 0; b < count - gap;)
		{
			// Equal keys are left alone; swapping them would step back and compare the same pair
			// forever.
			if (keys[b] > keys[b + gap])
			{
				std::swap(entries[b], entries[b + gap]);
				// The keys move with their entries, since they are computed once and matched by
				// index.
				std::swap(keys[b], keys[b + gap]);
				// After a swap the smaller key is compared again one gap back, and so sinks until
				// it meets a key that is not larger.
				b = b >= gap ? b - gap : 0;
			}
			else
			{
				b += gap;
			}
		}
	}
}

// Must run before CollectLeafRenderables for the same view, which takes a translucent record
// solely in the leaf chosen here.
void CClientLeafSystem::AssignTranslucentRenderLeaves(int leafCount, const unsigned short *leaves,
	const unsigned short *fogVolumes, int frameNumber)
{
	if (!leaves)
		return;
	for (int i = 0; i < leafCount; ++i)
	{
		const int leaf = leaves[i];
		if (!IsValidLeaf(leaf))
			continue;
		for (unsigned short link = m_Leaves[leaf].m_FirstRenderableLink; link != INVALID_CLIENT_RENDER_HANDLE;
			 link = m_RenderablesInLeaves.NextInBucket(link))
		{
			RenderableRecord &record = m_Renderables[m_RenderablesInLeaves.ElementOfBucketLink(link)];
			if (record.m_TranslucentLeafFrame != frameNumber)
			{
				// Every renderable of a visible leaf computes its blend once
				// a view, before the collection reads it.
				record.m_pRenderable->ComputeBlendAmount();
				// The group is read after the blend is computed, because that computation may
				// change it.
				if (record.m_RenderGroup == RENDER_GROUP_TRANSLUCENT_ENTITY)
					record.m_RenderLeaf = static_cast<unsigned short>(leaf);
				record.m_TranslucentLeafFrame = frameNumber;
			}
			else if ((record.m_Flags & RENDER_FLAGS_ALTERNATE_SORTING) &&
					 record.m_RenderGroup == RENDER_GROUP_TRANSLUCENT_ENTITY)
			{
				// Alternate sorting lets each later leaf overwrite the choice, so the last one
				// wins. For visible leaves 7, 3, 9 such a record ends in leaf 9, while an ordinary
				// one stays in leaf 7.
				record.m_RenderLeaf = static_cast<unsigned short>(leaf);
			}
		}
	}
}

void CClientLeafSystem::CollectLeafRenderables(int leaf, int worldListLeafIndex, const RenderCollectInfo &info)
{
	if (!IsValidLeaf(leaf) || !info.m_pRenderList)
		return;
	CRenderList &renderList = *info.m_pRenderList;
	const bool areaTest = r_PortalTestEnts.GetInt() != 0 && r_portalsopenall.GetInt() == 0;
	for (unsigned short link = m_Leaves[leaf].m_FirstRenderableLink; link != INVALID_CLIENT_RENDER_HANDLE;
		 link = m_RenderablesInLeaves.NextInBucket(link))
	{
		const ClientRenderHandle_t handle = m_RenderablesInLeaves.ElementOfBucketLink(link);
		RenderableRecord &record = m_Renderables[handle];
		if ((record.m_Flags & RENDER_FLAGS_STATIC_PROP) && !m_bDrawStaticProps)
			continue;
		const bool translucent = record.m_RenderGroup == RENDER_GROUP_TRANSLUCENT_ENTITY;
		if (!translucent)
		{
			// A record in several visible leaves is taken once, in the
			// first collected.
			if (record.m_CollectFrame == info.m_nRenderFrame)
				continue;
			// The stamp is set before the blend and cull tests, so a rejected record is not tested
			// again in its other leaves. Those tests use the whole renderable and not the leaf, so
			// they need no repeat.
			record.m_CollectFrame = info.m_nRenderFrame;
		}
		else if (record.m_RenderLeaf != leaf)
		{
			continue;
		}
		IClientRenderable *renderable = record.m_pRenderable;
		const int blend = renderable->GetBlendAmount();
		if (blend == 0)
			continue;
		Vector mins, maxs;
		renderable->GetDrawBoundsWorld(mins, maxs);
		if (engine)
		{
			// The area test replaces the plain frustum cull. A record with area -1 has no area to
			// test against and falls back to CullBox.
			if (areaTest && record.m_Area != -1)
			{
				if (!engine->DoesBoxTouchAreaFrustum(mins, maxs, record.m_Area))
					continue;
			}
			else if (engine->CullBox(mins, maxs))
			{
				continue;
			}
			if ((record.m_Flags & RENDER_FLAGS_STUDIO_MODEL) && engine->IsOccluded(mins, maxs))
				continue;
		}
		if (translucent)
		{
			// Two passes need full opacity. At blend 255 a flagged record gets a translucent and
			// an opaque entry; at 254 it gets the translucent one alone, with m_TwoPass 0.
			const bool twoPass = (record.m_Flags & RENDER_FLAGS_TWOPASS) && blend == 255;
			AddToRenderList(renderList, renderable, worldListLeafIndex, RENDER_GROUP_TRANSLUCENT_ENTITY, handle,
				twoPass);
			if (twoPass)
				AddToRenderList(renderList, renderable, worldListLeafIndex, RENDER_GROUP_OPAQUE_ENTITY, handle, true);
		}
		else
		{
			AddToRenderList(renderList, renderable, worldListLeafIndex, record.m_RenderGroup, handle, false);
		}
	}

	// Detail props skip the frame stamps and the box culling above; the leaf's mark for this build
	// is what admits them.
	if (!info.m_bDrawDetailObjects || !IsLeafDetailMarked(leaf, info.m_nDetailBuildFrame) || !detailobjectsystem)
		return;
	const int first = m_Leaves[leaf].m_FirstDetailObject;
	const int end = first + m_Leaves[leaf].m_DetailObjectCount;
	for (int index = first; index < end; ++index)
	{
		IClientRenderable *renderable = detailobjectsystem->GetDetailRenderable(index);
		if (!renderable)
			continue;
		if (renderable->IsTranslucentModel())
		{
			// The blend is read without being computed here, and an opaque detail prop is added
			// without looking at it.
			if (renderable->GetBlendAmount() < 1)
				continue;
			AddToRenderList(renderList, renderable, worldListLeafIndex, RENDER_GROUP_TRANSLUCENT_ENTITY,
				DETAIL_PROP_RENDER_HANDLE, false);
		}
		else
		{
			AddToRenderList(renderList, renderable, worldListLeafIndex, RENDER_GROUP_OPAQUE_ENTITY,
				DETAIL_PROP_RENDER_HANDLE, false);
		}
	}
}

void CClientLeafSystem::CollectViewModelRenderables(CUtlVector<IClientRenderable *> &opaque,
	CUtlVector<IClientRenderable *> &translucent)
{
	// The frame's steps are followed through the call journal.
	CallJournal_RecordFrame("CClientLeafSystem::CollectViewModelRenderables");
	// Walking from the end keeps the remaining indices valid when the current entry is removed
	// during the loop.
	for (int i = m_ViewModels.Count(); --i >= 0;)
	{
		// Computing its blend may change the renderable's group and take it
		// off this list.
		if (i >= m_ViewModels.Count())
			continue;
		const ClientRenderHandle_t handle = m_ViewModels[i];
		IClientRenderable *renderable = m_Renderables[handle].m_pRenderable;
		renderable->ComputeBlendAmount();
		// The handle is checked again before it indexes m_Renderables, as the record may have been
		// removed while its blend was computed.
		if (!IsValidRenderable(handle))
			continue;
		// A view model may have moved to an ordinary entity group, so the opaque entity group
		// counts as opaque too; whatever else remains goes to the translucent list.
		const int group = m_Renderables[handle].m_RenderGroup;
		if (group == RENDER_GROUP_VIEW_MODEL_OPAQUE || group == RENDER_GROUP_OPAQUE_ENTITY)
			opaque.AddToTail(renderable);
		else
			translucent.AddToTail(renderable);
	}
}
