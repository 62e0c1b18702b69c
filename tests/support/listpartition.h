// A spatial partition for client tests: every enumeration reports the
// entities a test lists, in list order, whatever the shape (a coarse test
// as the engine may answer), and records the shapes it was asked for.
// Nothing is filed: handles are never made. When m_Lists is given (one
// list mask per entity), an entity is reported only to enumerations of a
// list it is in.
//
//   CListPartition partition; partition.m_Entities = {screen};
//   ISpatialPartition *saved = ::partition; ::partition = &partition;
#pragma once

#include <vector>

#include "engine/ispatialpartition.h"
#include "game/ihandleentity.h"

class CListPartition final : public ISpatialPartition
{
public:
	SpatialPartitionHandle_t CreateHandle(IHandleEntity *) override { return PARTITION_INVALID_HANDLE; }
	void DestroyHandle(SpatialPartitionHandle_t) override {}
	void Insert(SpatialPartitionListMask_t, SpatialPartitionHandle_t) override {}
	void Remove(SpatialPartitionListMask_t, SpatialPartitionHandle_t) override {}
	void RemoveFromAllLists(SpatialPartitionHandle_t) override {}
	void ElementMoved(SpatialPartitionHandle_t, const Vector &, const Vector &) override {}
	void HideElement(SpatialPartitionHandle_t) override {}
	void UnhideElement(SpatialPartitionHandle_t) override {}
	void SuppressLists(SpatialPartitionListMask_t, bool) override {}
	SpatialPartitionListMask_t GetSuppressedLists() override { return 0; }
	void InstallQueryCallback(IPartitionQueryCallback *) override {}
	void RemoveQueryCallback(IPartitionQueryCallback *) override {}
	void EnumerateElementsInBox(SpatialPartitionListMask_t mask, const Vector &, const Vector &, bool,
		IPartitionEnumerator *enumerator) override
	{
		Report(mask, enumerator);
	}
	void EnumerateElementsInSphere(SpatialPartitionListMask_t mask, const Vector &origin, float radius, bool,
		IPartitionEnumerator *enumerator) override
	{
		m_SphereOrigins.push_back(origin);
		m_SphereRadii.push_back(radius);
		Report(mask, enumerator);
	}
	void EnumerateElementsAlongRay(SpatialPartitionListMask_t mask, const CTraceRay &, bool,
		IPartitionEnumerator *enumerator) override
	{
		Report(mask, enumerator);
	}

	std::vector<IHandleEntity *> m_Entities;
	std::vector<SpatialPartitionListMask_t> m_Lists;
	std::vector<SpatialPartitionListMask_t> m_Masks;
	std::vector<Vector> m_SphereOrigins;
	std::vector<float> m_SphereRadii;

private:
	void Report(SpatialPartitionListMask_t mask, IPartitionEnumerator *enumerator)
	{
		m_Masks.push_back(mask);
		for (size_t i = 0; i < m_Entities.size(); ++i)
		{
			if (i < m_Lists.size() && !(m_Lists[i] & mask))
				continue;
			if (enumerator->EnumerateElement(m_Entities[i]) == ITERATION_STOP)
				return;
		}
	}
};
