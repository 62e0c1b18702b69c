// The host's spatial partition ("SpatialPartition001").
//
// Updates of some lists can be switched off for a while (the client does so
// while entity data arrives): moves of elements only in those lists are
// then held back and filed, once each, when the updates come back on.
//
// Elements live in a dynamic bounding-volume tree: each element with bounds
// is a leaf whose box is its own grown by FAT_MARGIN on every side (so that
// small moves do not touch the tree), inner nodes hold the union of their
// children's boxes and list masks, and the tree keeps itself balanced by
// rotations (children's heights differ by at most one). Insertion picks the
// sibling that grows the tree's surface least. Queries descend only into
// nodes whose box meets the shape and whose lists meet the mask, so their
// cost grows with what they find, not with the number of elements.
//
// An element created but never moved has no bounds and no query finds it.
// Queries first call every installed query callback (not again from inside
// one), then collect the matching elements and only then call the
// enumerator, so that the enumerator may move, hide, create or destroy
// elements (an element destroyed meanwhile is not reported). Enumerations
// may nest.
#pragma once

#include <string>
#include <vector>

#include "engine/ispatialpartition.h"
#include "host/core/hostapi.h"

class HOST_API CSpatialPartition final : public ISpatialPartition
{
public:
	static constexpr int MAX_ELEMENTS = 16384;
	static constexpr float FAT_MARGIN = 4.0f;

	CSpatialPartition();
	CSpatialPartition(const CSpatialPartition &) = delete;
	CSpatialPartition &operator=(const CSpatialPartition &) = delete;

	// Destroys every element (a new level).
	void Clear();
	int GetElementCount() const { return m_nElements; }
	// Height of the tree (0 when empty or a single leaf).
	int GetTreeHeight() const;
	// The lists an element is in (0 for an invalid handle).
	SpatialPartitionListMask_t GetListMask(SpatialPartitionHandle_t handle) const;

	SpatialPartitionHandle_t CreateHandle(IHandleEntity *entity) override;
	void DestroyHandle(SpatialPartitionHandle_t handle) override;
	void Insert(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle) override;
	void Remove(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle) override;
	void RemoveFromAllLists(SpatialPartitionHandle_t handle) override;
	void ElementMoved(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs) override;
	void HideElement(SpatialPartitionHandle_t handle) override;
	void UnhideElement(SpatialPartitionHandle_t handle) override;
	void SuppressLists(SpatialPartitionListMask_t listMask, bool suppress) override;
	SpatialPartitionListMask_t GetSuppressedLists() override { return static_cast<SpatialPartitionListMask_t>(m_nSuppressedLists); }
	// Elements whose move is held back.
	int GetHeldMoveCount() const { return static_cast<int>(m_HeldMoves.size()); }
	void InstallQueryCallback(IPartitionQueryCallback *callback) override;
	void RemoveQueryCallback(IPartitionQueryCallback *callback) override;
	void EnumerateElementsInBox(SpatialPartitionListMask_t listMask, const Vector &mins, const Vector &maxs,
		bool coarseTest, IPartitionEnumerator *enumerator) override;
	void EnumerateElementsInSphere(SpatialPartitionListMask_t listMask, const Vector &origin, float radius,
		bool coarseTest, IPartitionEnumerator *enumerator) override;
	void EnumerateElementsAlongRay(SpatialPartitionListMask_t listMask, const CTraceRay &ray, bool coarseTest,
		IPartitionEnumerator *enumerator) override;

	// The debug hooks draw nothing here: each call is recorded as a line of
	// text ("RenderObjectsInBox (x y z) (x y z) 10" and the like), kept until
	// the next Clear (at most MAX_DEBUG_CALLS, the oldest going first).
	void ReportStats(const char *fileName) override;
	void RenderAllObjectsInTree(float duration) override;
	void RenderObjectsInPlayerLeafs(const Vector &mins, const Vector &maxs, float duration) override;
	void RenderObjectsInBox(const Vector &mins, const Vector &maxs, float duration) override;
	void RenderObjectsInSphere(const Vector &centre, float radius, float duration) override;
	void RenderObjectsAlongRay(const CTraceRay &ray, float duration) override;
	void RenderLeafsForRayTraceStart(float duration) override;
	void RenderLeafsForRayTraceEnd() override;
	const std::vector<std::string> &DebugCalls() const { return m_DebugCalls; }
	static constexpr size_t MAX_DEBUG_CALLS = 256;

private:
	void RecordDebugCall(std::string call);

	struct Node
	{
		Vector m_vecMins;
		Vector m_vecMaxs;
		int m_nParent;       // also the next free node
		int m_nChild1;       // -1 for a leaf
		int m_nChild2;
		int m_nHeight;       // leaf 0; -1 when free
		int m_nElement;      // leaf: its element
		uint32 m_nListMask;  // union of the lists below
	};
	struct Element
	{
		IHandleEntity *m_pEntity;
		uint32 m_nListMask;
		Vector m_vecMins;
		Vector m_vecMaxs;
		int m_nLeaf;         // -1 while it has no bounds
		uint32 m_nSerial;    // changes whenever the slot is reused
		bool m_bInUse;
		bool m_bHidden;
		bool m_bMoveHeld;    // a move waits for list updates (m_vecHeldMins/Maxs)
		Vector m_vecHeldMins;
		Vector m_vecHeldMaxs;
	};
	// One query's shape.
	struct Shape
	{
		int m_nKind;         // 0 box, 1 sphere, 2 ray
		Vector m_vecMins;
		Vector m_vecMaxs;
		Vector m_vecCentre;
		float m_flRadiusSqr;
		Vector m_vecStart;
		Vector m_vecDelta;
		Vector m_vecExtents;
	};

	Element *Lookup(SpatialPartitionHandle_t handle);
	// Whether every list of the element has its updates off.
	bool AllListsSuppressed(const Element &element) const;
	void FileElement(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs);
	void ReleaseHeldMoves();
	const Element *Lookup(SpatialPartitionHandle_t handle) const;
	int AllocateNode();
	void FreeNode(int node);
	void InsertLeaf(int leaf);
	void RemoveLeaf(int leaf);
	int Balance(int node);
	void Refit(int node);
	void RefitUpwards(int node);
	void RefreshMasksUpwards(int node);
	// The matching elements of one query, by the shape's kind.
	template <int Kind>
	void Collect(uint32 mask, const Shape &shape, bool coarseTest, std::vector<std::pair<int, uint32>> &results);
	void Enumerate(SpatialPartitionListMask_t listMask, const Shape &shape, bool coarseTest,
		IPartitionEnumerator *enumerator);

	std::vector<Node> m_Nodes;
	int m_nRoot = -1;
	int m_nFreeNode = -1;
	std::vector<Element> m_Elements;
	int m_nElements = 0;
	std::vector<int> m_FreeElements;
	std::vector<IPartitionQueryCallback *> m_QueryCallbacks;
	// The callbacks a query is calling (a callback may remove itself or
	// another one meanwhile); kept so that a query allocates nothing.
	std::vector<IPartitionQueryCallback *> m_CallingCallbacks;
	uint32 m_nSuppressedLists = 0;
	std::vector<SpatialPartitionHandle_t> m_HeldMoves;
	bool m_bInQueryCallback = false;
	std::vector<std::string> m_DebugCalls;
	// Scratch lists of the running queries (one per nesting level) and the
	// traversal stack.
	static constexpr size_t kQueryResultsRoom = 1024;
	std::vector<std::vector<std::pair<int, uint32>>> m_QueryResults;
	int m_nQueryDepth = 0;
	std::vector<int> m_Stack;
};
