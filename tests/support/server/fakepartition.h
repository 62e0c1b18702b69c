// A small stand-in for the engine's spatial partition, for tests that link
// the server's code directly.
//
// Constructing a CFakeSpatialPartition installs it as the server's
// `partition`; destroying it puts back what was there.
//
// Elements are kept in one array (a handle is the index); a destroyed
// element's slot is not reused, so a test can still read what happened to it.
// Every element records its lists, its last box and how often it was moved;
// ListOperations() counts every Insert, Remove and RemoveFromAllLists.
// Queries call every installed query callback first, then report the live
// elements in the lists of the mask whose box touches the query's box
// (spheres and rays are tested by their bounding box: a coarse test).
#pragma once

#include <vector>

#include "engine/ispatialpartition.h"

class CFakeSpatialPartition : public ISpatialPartition
{
public:
	struct Element
	{
		IHandleEntity *m_pEntity = nullptr;
		SpatialPartitionListMask_t m_Lists = 0;
		Vector m_vecMins{0.0f, 0.0f, 0.0f};
		Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
		int m_nMoves = 0;
		bool m_bLive = false;
		bool m_bHidden = false;
	};

	CFakeSpatialPartition();
	virtual ~CFakeSpatialPartition();
	CFakeSpatialPartition(const CFakeSpatialPartition &) = delete;
	CFakeSpatialPartition &operator=(const CFakeSpatialPartition &) = delete;

	SpatialPartitionHandle_t CreateHandle(IHandleEntity *entity) override;
	void DestroyHandle(SpatialPartitionHandle_t handle) override;
	void Insert(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle) override;
	void Remove(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle) override;
	void RemoveFromAllLists(SpatialPartitionHandle_t handle) override;
	void ElementMoved(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs) override;
	void HideElement(SpatialPartitionHandle_t handle) override;
	void UnhideElement(SpatialPartitionHandle_t handle) override;
	// Only kept: the fake files every move at once.
	void SuppressLists(SpatialPartitionListMask_t listMask, bool suppress) override
	{
		m_Suppressed = suppress ? (m_Suppressed | listMask) : (m_Suppressed & ~listMask);
	}
	SpatialPartitionListMask_t GetSuppressedLists() override { return m_Suppressed; }
	void InstallQueryCallback(IPartitionQueryCallback *callback) override;
	void RemoveQueryCallback(IPartitionQueryCallback *callback) override;
	void EnumerateElementsInBox(SpatialPartitionListMask_t listMask, const Vector &mins, const Vector &maxs,
		bool coarseTest, IPartitionEnumerator *enumerator) override;
	void EnumerateElementsInSphere(SpatialPartitionListMask_t listMask, const Vector &origin, float radius,
		bool coarseTest, IPartitionEnumerator *enumerator) override;
	void EnumerateElementsAlongRay(SpatialPartitionListMask_t listMask, const CTraceRay &ray, bool coarseTest,
		IPartitionEnumerator *enumerator) override;

	// Test controls and records.
	const Element &Get(SpatialPartitionHandle_t handle) const { return m_Elements.at(handle); }
	int LiveElements() const;
	int ListOperations() const { return m_nListOperations; }
	const std::vector<IPartitionQueryCallback *> &Callbacks() const { return m_Callbacks; }
	// The entities a box query over the lists finds (callbacks run first).
	std::vector<IHandleEntity *> Query(SpatialPartitionListMask_t listMask, const Vector &mins, const Vector &maxs);

private:
	Element *Lookup(SpatialPartitionHandle_t handle);
	void RunCallbacks();

	std::vector<Element> m_Elements;
	std::vector<IPartitionQueryCallback *> m_Callbacks;
	int m_nListOperations = 0;
	SpatialPartitionListMask_t m_Suppressed = 0;
	ISpatialPartition *m_pPrevPartition;
};
