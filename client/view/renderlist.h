// Render lists: the renderables of one view, split by render group number,
// as the leaf system's per-view collection fills them; and the parameters of
// that collection.
#pragma once

#include "client/view/clientleafsystem.h"
#include "tier1/vector.h"

class ConVar;
class IClientRenderable;

// The area-frustum test of the collection runs when the first is non-zero and
// the second zero (off with the defaults, "1" and "1").
extern ConVar r_PortalTestEnts;
extern ConVar r_portalsopenall;

struct RenderListEntry
{
	IClientRenderable *m_pRenderable;
	// The position, in the view renderer's list of visible leaves, of the
	// leaf that produced the entry (not the leaf number).
	unsigned short m_WorldListLeafIndex;
	// 1 for the opaque or the translucent half of a two-pass renderable.
	unsigned short m_TwoPass;
	// The leaf system's handle; DETAIL_PROP_RENDER_HANDLE for a detail prop.
	ClientRenderHandle_t m_RenderHandle;
};

// One view's render list: a fixed array per group, so appending never
// allocates. The view renderer sets the counts to 0 before a view.
class CRenderList
{
public:
	enum
	{
		MAX_GROUP_ENTITIES = 4096,
	};

	RenderListEntry m_RenderGroups[RENDER_GROUP_COUNT][MAX_GROUP_ENTITIES];
	int m_RenderGroupCounts[RENDER_GROUP_COUNT];
};

// Appends one entry to the group; a full group drops it and shows "Warning:
// overflowed CRenderList group %d" on the engine's notify line 10.
void AddToRenderList(CRenderList &renderList, IClientRenderable *renderable, int worldListLeafIndex, int group,
	ClientRenderHandle_t renderHandle, bool twoPass);

// Sorts a run of translucent entries by view depth, nearest first (groups
// are drawn from their last entry to their first: the farthest first). The
// depth of an entry is that of its render box's centre along the active
// view's forward axis; the run is sorted with a shell pass of gaps 4, 2, 1.
void SortTranslucentByDepth(RenderListEntry *entries, int count);

// The parameters of one view's collection, built by the view renderer.
struct RenderCollectInfo
{
	CRenderList *m_pRenderList;
	Vector m_vecRenderOrigin;
	// Changes for every collection; equals the frame number given to
	// AssignTranslucentRenderLeaves for the same view.
	int m_nRenderFrame;
	// The view's world-list build count, with which the detail system marks
	// the leaves whose detail props are near enough.
	int m_nDetailBuildFrame;
	float m_flRenderDistSq;
	bool m_bDrawDetailObjects;
};

// What the collection asks of the detail object system.
class IDetailObjectSystem
{
public:
	// The renderable of a detail object, null for one drawn as a sprite.
	virtual IClientRenderable *GetDetailRenderable(int index) = 0;

protected:
	~IDetailObjectSystem() = default;
};
// The library's detail object system as the collection reaches it.
extern IDetailObjectSystem *detailobjectsystem;
