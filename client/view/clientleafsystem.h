// The client leaf system: the client's index from the leaves of the map's BSP
// tree to what is drawn in them. It keeps one record for every registered
// renderable with the leaves it touches, the shadows and flashlight volumes
// the shadow manager registers with the leaves they reach and the renderables
// they fall on, and every leaf's range of detail objects. Each view asks it,
// leaf by leaf, for the renderables of the visible leaves (the render lists).
//
// One object, built at load: the interface IClientLeafSystem (also answered
// by CreateInterface as "ClientLeafSystem002"), a per-frame game system named
// "CClientLeafSystem" (tables sized at level start, emptied at level end,
// moved renderables re-placed before every rendered frame) and the engine's
// leaf enumerator for the BSP tree query. Engine thread only.
//
// Handles are 16-bit: 0xFFFF is none, and render lists mark detail props with
// 0xFFFE, which is therefore never handed out. The 16-bit pools never
// overflow: a registration past the last free record is refused with a
// warning (the renderable keeps 0xFFFF), and once the links run out a record
// or shadow is left out of the leaves or renderables it does not fit in, with
// a warning.
#pragma once

#include <cstdint>

#include "engine/ispatialquery.h"
#include "game/icliententity.h"
#include "game_shared/core/gamesystem.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

struct Matrix4x4;
class CRenderList;
struct RenderCollectInfo;

typedef unsigned short ClientLeafShadowHandle_t;
#define INVALID_CLIENT_RENDER_HANDLE static_cast<ClientRenderHandle_t>(0xFFFF)
// The render handle of a detail prop's entry in a render list.
#define DETAIL_PROP_RENDER_HANDLE static_cast<ClientRenderHandle_t>(0xFFFE)
#define INVALID_LEAF_SHADOW_HANDLE static_cast<ClientLeafShadowHandle_t>(0xFFFF)

// Render group numbers, shared by the whole client.
enum RenderGroup_t
{
	RENDER_GROUP_OPAQUE_ENTITY = 0,
	RENDER_GROUP_TRANSLUCENT_ENTITY = 1,
	// Translucent with opaque parts: accepted as input only, stored as group
	// 1 with the two-pass flag.
	RENDER_GROUP_TWOPASS = 2,
	RENDER_GROUP_VIEW_MODEL_OPAQUE = 3,
	RENDER_GROUP_VIEW_MODEL_TRANSLUCENT = 4,
	RENDER_GROUP_OTHER = 5,
	RENDER_GROUP_UNUSED = 6,
	RENDER_GROUP_OPAQUE_STATIC_PROP = 7,
	RENDER_GROUP_OPAQUE_BRUSH = 8,
	RENDER_GROUP_COUNT = 9,
};

// The most leaves of a record read for its area, its visibility and
// GetRenderableLeafList.
constexpr int kMaxRenderableLeaves = 128;

// Told of each shadow in a set of leaves (VisitShadowsInLeaves).
class IClientLeafShadowEnum
{
public:
	virtual void VisitShadow(unsigned short shadowManagerHandle) = 0;

protected:
	~IClientLeafShadowEnum() = default;
};

// The engine-facing part of the interface (its first four operations).
class IClientLeafSystemEngine
{
public:
	// A record in no leaf and not on the moved list; its leaves come from
	// AssignRenderableLeaves or, once marked moved, from the next re-placing.
	virtual void CreateRenderableRecord(IClientRenderable *renderable, bool isStaticProp) = 0;
	// An invalid handle is ignored.
	virtual void RemoveRenderableRecord(ClientRenderHandle_t handle) = 0;
	virtual void AssignRenderableLeaves(ClientRenderHandle_t handle, int leafCount, const unsigned short *leaves) = 0;
	// Stores the group and nothing else.
	virtual void SetRenderableGroupRaw(ClientRenderHandle_t handle, int group) = 0;

protected:
	~IClientLeafSystemEngine() = default;
};

class IClientLeafSystem : public IClientLeafSystemEngine
{
public:
	// A record marked moved: it enters its leaves before the next frame.
	virtual void RegisterRenderable(IClientRenderable *renderable, int group) = 0;
	virtual bool IsRenderableInVisibleLeaf(IClientRenderable *renderable) = 0;
	virtual void SetLeafDetailRange(int leaf, int firstDetailObject, int detailObjectCount) = 0;
	virtual void GetLeafDetailRange(int leaf, int &firstDetailObject, int &detailObjectCount) = 0;
	virtual void MarkLeafDetailDrawn(int leaf, int buildNumber, int &firstDetailObject, int &detailObjectCount) = 0;
	virtual bool IsLeafDetailMarked(int leaf, int buildNumber) = 0;
	virtual void MarkRenderableMoved(ClientRenderHandle_t handle) = 0;
	virtual void SetRenderableGroup(ClientRenderHandle_t handle, int group) = 0;
	// The per-view collection (render lists).
	virtual void AssignTranslucentRenderLeaves(int leafCount, const unsigned short *leaves,
		const unsigned short *fogVolumes, int frameNumber) = 0;
	virtual void CollectLeafRenderables(int leaf, int worldListLeafIndex, const RenderCollectInfo &info) = 0;
	virtual void CollectViewModelRenderables(CUtlVector<IClientRenderable *> &opaque,
		CUtlVector<IClientRenderable *> &translucent) = 0;
	virtual void SetDrawStaticProps(bool draw) = 0;
	virtual void SetDrawSmallObjects(bool draw) = 0;
	// Shadows and flashlight volumes.
	virtual ClientLeafShadowHandle_t RegisterShadow(unsigned short shadowManagerHandle, int flags) = 0;
	virtual void UnregisterShadow(ClientLeafShadowHandle_t handle) = 0;
	virtual void ProjectShadowAlongRay(ClientLeafShadowHandle_t handle, const Vector &origin,
		const Vector &direction, const float *size, float maxDistance) = 0;
	virtual void ProjectFlashlightVolume(ClientLeafShadowHandle_t handle, const Matrix4x4 &worldToLight) = 0;
	virtual void VisitShadowsInLeaves(int leafCount, const unsigned short *leaves,
		IClientLeafShadowEnum *enumerator) = 0;
	// The record's leaves, newest link first, at most 128; -1 for an invalid
	// handle or a record in no leaf.
	virtual int GetRenderableLeafList(ClientRenderHandle_t handle, int *leaves) = 0;
	// Step-wise walk of all the record's leaves: start with a null in
	// iterator, then hand back the out iterator of the previous step.
	virtual bool IterateRenderableLeaves(ClientRenderHandle_t handle, int *leaf, const unsigned short *inIterator,
		unsigned short *outIterator) = 0;
	virtual void SetAlternateSorting(ClientRenderHandle_t handle, bool alternate) = 0;

protected:
	~IClientLeafSystem() = default;
};

// The many-to-many relation between buckets and elements over two linked
// lists with 16-bit indices. Chain heads live in the owners' records, reached
// through the two accessors given at construction. Each bucket's links are
// chained newest first.
class CTwoWayLinkSet
{
public:
	typedef unsigned short &(*HeadAccessor)(void *owner, unsigned short handle);

	CTwoWayLinkSet(void *owner, HeadAccessor bucketHead, HeadAccessor elementHead)
		: m_pOwner(owner), m_BucketHead(bucketHead), m_ElementHead(elementHead)
	{
	}

	// False (nothing added) when either list has no free index left.
	bool AddElementToBucket(unsigned short bucket, unsigned short element);
	void RemoveElement(unsigned short element);
	void RemoveBucket(unsigned short bucket);

	// Chain walking: the first link of a bucket's or an element's chain is
	// its head; 0xFFFF ends a chain.
	unsigned short NextInBucket(unsigned short link) const { return m_BucketSide.Next(link); }
	unsigned short ElementOfBucketLink(unsigned short link) const { return m_BucketSide[link].m_Handle; }
	unsigned short NextOfElement(unsigned short link) const { return m_ElementSide.Next(link); }
	unsigned short BucketOfElementLink(unsigned short link) const { return m_ElementSide[link].m_Handle; }
	bool IsElementLink(unsigned short link) const { return m_ElementSide.IsValidIndex(link); }

	void EnsureCapacity(int count);
	void Purge();
	int LinkCount() const { return m_nLinks; }

private:
	struct Link
	{
		unsigned short m_Handle; // the element (bucket side) or bucket (element side)
		unsigned short m_Other;  // the matching link in the other list
	};
	// Both lists hold many chains: each link's previous and next are those of
	// its chain, so the lists' own head and tail are not used.
	class CChains : public CUtlLinkedList<Link, unsigned short>
	{
	public:
		unsigned short Next(unsigned short i) const { return m_Memory[i].m_Next; }
		unsigned short Previous(unsigned short i) const { return m_Memory[i].m_Previous; }
		void SetNext(unsigned short i, unsigned short next) { m_Memory[i].m_Next = next; }
		void SetPrevious(unsigned short i, unsigned short previous) { m_Memory[i].m_Previous = previous; }
		bool IsFull() const;
		unsigned short AllocLink(unsigned short handle, unsigned short other);
		void FreeLink(unsigned short i);
		void PushFront(unsigned short &head, unsigned short i);
		void Unchain(unsigned short &head, unsigned short i);
	};

	// Walks one side's chain of the handle, freeing each link and its match
	// on the other side, and empties the chain's head.
	void RemoveChain(CChains &walked, HeadAccessor walkedHead, CChains &other, HeadAccessor otherHead,
		unsigned short handle);

	void *m_pOwner;
	HeadAccessor m_BucketHead;
	HeadAccessor m_ElementHead;
	CChains m_BucketSide;
	CChains m_ElementSide;
	int m_nLinks = 0;
};

// A renderable's world render box: its local render box moved to its draw
// origin, or turned by its draw angles and moved when those are not zero; a
// bone-merged entity's box is the followed entity's placement box grown by
// the entity's own reach.
void ComputeWorldRenderBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs);

class CClientLeafSystem final : public IClientLeafSystem, public CBaseGameSystemPerFrame, public ISpatialLeafEnumerator
{
public:
	CClientLeafSystem();
	~CClientLeafSystem();

	// IClientLeafSystem
	void CreateRenderableRecord(IClientRenderable *renderable, bool isStaticProp) override;
	void RemoveRenderableRecord(ClientRenderHandle_t handle) override;
	void AssignRenderableLeaves(ClientRenderHandle_t handle, int leafCount, const unsigned short *leaves) override;
	void SetRenderableGroupRaw(ClientRenderHandle_t handle, int group) override;
	void RegisterRenderable(IClientRenderable *renderable, int group) override;
	bool IsRenderableInVisibleLeaf(IClientRenderable *renderable) override;
	void SetLeafDetailRange(int leaf, int firstDetailObject, int detailObjectCount) override;
	void GetLeafDetailRange(int leaf, int &firstDetailObject, int &detailObjectCount) override;
	void MarkLeafDetailDrawn(int leaf, int buildNumber, int &firstDetailObject, int &detailObjectCount) override;
	bool IsLeafDetailMarked(int leaf, int buildNumber) override;
	void MarkRenderableMoved(ClientRenderHandle_t handle) override;
	void SetRenderableGroup(ClientRenderHandle_t handle, int group) override;
	void AssignTranslucentRenderLeaves(int leafCount, const unsigned short *leaves, const unsigned short *fogVolumes,
		int frameNumber) override;
	void CollectLeafRenderables(int leaf, int worldListLeafIndex, const RenderCollectInfo &info) override;
	void CollectViewModelRenderables(CUtlVector<IClientRenderable *> &opaque,
		CUtlVector<IClientRenderable *> &translucent) override;
	void SetDrawStaticProps(bool draw) override { m_bDrawStaticProps = draw; }
	void SetDrawSmallObjects(bool draw) override { m_bDrawSmallObjects = draw; }
	ClientLeafShadowHandle_t RegisterShadow(unsigned short shadowManagerHandle, int flags) override;
	void UnregisterShadow(ClientLeafShadowHandle_t handle) override;
	void ProjectShadowAlongRay(ClientLeafShadowHandle_t handle, const Vector &origin, const Vector &direction,
		const float *size, float maxDistance) override;
	void ProjectFlashlightVolume(ClientLeafShadowHandle_t handle, const Matrix4x4 &worldToLight) override;
	void VisitShadowsInLeaves(int leafCount, const unsigned short *leaves, IClientLeafShadowEnum *enumerator) override;
	int GetRenderableLeafList(ClientRenderHandle_t handle, int *leaves) override;
	bool IterateRenderableLeaves(ClientRenderHandle_t handle, int *leaf, const unsigned short *inIterator,
		unsigned short *outIterator) override;
	void SetAlternateSorting(ClientRenderHandle_t handle, bool alternate) override;

	// Game system
	const char *GetSystemName() override { return "CClientLeafSystem"; }
	bool InitSystem() override;
	void ShutdownSystem() override;
	void OnLevelLoadBeforeEntities() override;
	void OnLevelUnloadAfterEntities() override;
	void PreRender() override;

	// Leaf enumerator: adds the record whose handle is the context.
	bool VisitLeaf(int leaf, intptr_t context) override;
	// Adds the shadow whose handle is the context to the leaf.
	void AddShadowToLeaf(int leaf, ClientLeafShadowHandle_t shadow);

	// What tests and tools read.
	int RenderableCount() const { return m_Renderables.Count(); }
	int LeafCount() const { return m_Leaves.Count(); }
	// The renderable of a handle, null for none.
	IClientRenderable *RenderableOf(ClientRenderHandle_t handle) const;
	// The stored group of a handle, -1 for none.
	int RenderGroupOf(ClientRenderHandle_t handle) const;
	// The record's flags (0 for none).
	int RenderFlagsOf(ClientRenderHandle_t handle) const;
	int AreaOf(ClientRenderHandle_t handle) const;
	int MovedCount() const { return m_MovedList.Count(); }
	int ViewModelCount() const { return m_ViewModels.Count(); }
	int ShadowEnumerationCount() const { return m_nShadowEnumeration; }
	int ShadowsOnRenderableCount() const { return m_ShadowsOnRenderables.LinkCount(); }
	bool DrawsSmallObjects() const { return m_bDrawSmallObjects; }

	// Record flags.
	enum
	{
		RENDER_FLAGS_TWOPASS = 0x01,
		RENDER_FLAGS_STATIC_PROP = 0x02,
		RENDER_FLAGS_BRUSH_MODEL = 0x04,
		RENDER_FLAGS_STUDIO_MODEL = 0x08,
		RENDER_FLAGS_HASCHANGED = 0x10,
		RENDER_FLAGS_ALTERNATE_SORTING = 0x20,
	};

private:
	struct RenderableRecord
	{
		IClientRenderable *m_pRenderable;
		int m_TranslucentLeafFrame;
		int m_CollectFrame;
		int m_ShadowStamp;
		unsigned short m_FirstLeafLink;
		unsigned short m_RenderLeaf;
		unsigned char m_Flags;
		unsigned char m_RenderGroup;
		unsigned short m_FirstShadowLink;
		short m_Area;
	};
	struct LeafRecord
	{
		unsigned short m_FirstRenderableLink;
		unsigned short m_FirstShadowLink;
		unsigned short m_FirstDetailObject;
		unsigned short m_DetailObjectCount;
		int m_DetailDrawMark;
	};
	struct LeafShadowRecord
	{
		unsigned short m_FirstLeafLink;
		unsigned short m_FirstRenderableLink;
		int m_EnumerationStamp;
		unsigned short m_ShadowManagerHandle;
		unsigned short m_Flags;
	};

	static unsigned short &LeafRenderableHead(void *owner, unsigned short leaf);
	static unsigned short &RenderableLeafHead(void *owner, unsigned short handle);
	static unsigned short &LeafShadowHead(void *owner, unsigned short leaf);
	static unsigned short &ShadowLeafHead(void *owner, unsigned short shadow);
	static unsigned short &RenderableShadowHead(void *owner, unsigned short handle);
	static unsigned short &ShadowRenderableHead(void *owner, unsigned short shadow);

	bool IsValidRenderable(ClientRenderHandle_t handle) const;
	bool IsValidLeaf(int leaf) const { return leaf >= 0 && leaf < m_Leaves.Count(); }
	bool IsValidShadow(ClientLeafShadowHandle_t handle) const;
	void NewRenderableRecord(IClientRenderable *renderable, int group, int flags);
	void AddRenderableToLeaf(int leaf, ClientRenderHandle_t handle);
	void AddShadowToRenderable(ClientRenderHandle_t handle, ClientLeafShadowHandle_t shadow);
	void RemoveFromTree(ClientRenderHandle_t handle);
	void InsertIntoTree(ClientRenderHandle_t handle);
	void UpdateArea(ClientRenderHandle_t handle);
	// One warning for the leaves a placement could not link.
	void WarnOfRefusedLinks(ClientRenderHandle_t handle);
	void DetachShadows(ClientRenderHandle_t handle);
	void RemoveShadowFromLinks(ClientLeafShadowHandle_t handle);
	void ClearRegisteredHandles();
	void FreeTables();

	CUtlVector<LeafRecord> m_Leaves;
	CUtlLinkedList<RenderableRecord, unsigned short> m_Renderables;
	CUtlLinkedList<LeafShadowRecord, unsigned short> m_Shadows;
	CTwoWayLinkSet m_RenderablesInLeaves;
	CTwoWayLinkSet m_ShadowsInLeaves;
	CTwoWayLinkSet m_ShadowsOnRenderables;
	CUtlVector<ClientRenderHandle_t> m_MovedList;
	CUtlVector<ClientRenderHandle_t> m_ViewModels;
	bool m_bDrawStaticProps = true;
	bool m_bDrawSmallObjects = true;
	int m_nShadowEnumeration = 0;
	int m_nRefusedLinks = 0;
};

// The library's one leaf system.
CClientLeafSystem *ClientLeafSystem();
