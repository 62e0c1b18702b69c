/*
 * Keeps partition elements in one flat array and answers queries by scanning it from start to end.
 * The list, move and hide calls resolve their handle through Lookup, so a destroyed or
 * out-of-range handle changes no element. Sphere and ray queries are turned into boxes, and Query
 * passes in a collecting enumerator, so all of them end in EnumerateElementsInBox. An element can
 * be found only after it has been created, put in a list and moved at least once.
 */
#include "fakepartition.h"

#include <algorithm>

#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"

CFakeSpatialPartition::CFakeSpatialPartition() : m_pPrevPartition(partition)
{
	partition = this;
}

CFakeSpatialPartition::~CFakeSpatialPartition()
{
	// Fakes whose lifetimes overlap must be destroyed in reverse order of construction, or this
	// puts back the wrong pointer.
	partition = m_pPrevPartition;
}

// The pointer is good only until the next CreateHandle, whose push_back may reallocate the array.
CFakeSpatialPartition::Element *CFakeSpatialPartition::Lookup(SpatialPartitionHandle_t handle)
{
	if (handle >= m_Elements.size() || !m_Elements[handle].m_bLive)
		return nullptr;
	return &m_Elements[handle];
}

SpatialPartitionHandle_t CFakeSpatialPartition::CreateHandle(IHandleEntity *entity)
{
	Element element;
	element.m_pEntity = entity;
	element.m_bLive = true;
	m_Elements.push_back(element);
	return static_cast<SpatialPartitionHandle_t>(m_Elements.size() - 1);
}

void CFakeSpatialPartition::DestroyHandle(SpatialPartitionHandle_t handle)
{
	if (Element *element = Lookup(handle))
	{
		element->m_bLive = false;
		element->m_Lists = 0;
	}
}

void CFakeSpatialPartition::Insert(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle)
{
	// Counted before the lookup, so a call with a dead handle counts too.
	m_nListOperations++;
	if (Element *element = Lookup(handle))
		element->m_Lists |= listMask;
}

void CFakeSpatialPartition::Remove(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle)
{
	m_nListOperations++;
	if (Element *element = Lookup(handle))
		element->m_Lists &= ~listMask;
}

void CFakeSpatialPartition::RemoveFromAllLists(SpatialPartitionHandle_t handle)
{
	m_nListOperations++;
	if (Element *element = Lookup(handle))
		element->m_Lists = 0;
}

void CFakeSpatialPartition::ElementMoved(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs)
{
	if (Element *element = Lookup(handle))
	{
		element->m_vecMins = mins;
		element->m_vecMaxs = maxs;
		element->m_nMoves++;
	}
}

void CFakeSpatialPartition::HideElement(SpatialPartitionHandle_t handle)
{
	if (Element *element = Lookup(handle))
		element->m_bHidden = true;
}

void CFakeSpatialPartition::UnhideElement(SpatialPartitionHandle_t handle)
{
	if (Element *element = Lookup(handle))
		element->m_bHidden = false;
}

void CFakeSpatialPartition::InstallQueryCallback(IPartitionQueryCallback *callback)
{
	m_Callbacks.push_back(callback);
}

void CFakeSpatialPartition::RemoveQueryCallback(IPartitionQueryCallback *callback)
{
	// Drops every entry equal to the callback, so one installed twice is gone after one call.
	m_Callbacks.erase(std::remove(m_Callbacks.begin(), m_Callbacks.end(), callback), m_Callbacks.end());
}

void CFakeSpatialPartition::RunCallbacks()
{
	// Loops over a copy, so a callback may install or remove callbacks without invalidating the
	// iteration.
	for (IPartitionQueryCallback *callback : std::vector<IPartitionQueryCallback *>(m_Callbacks))
		callback->BeforePartitionQuery();
}

void CFakeSpatialPartition::EnumerateElementsInBox(SpatialPartitionListMask_t listMask, const Vector &mins,
	const Vector &maxs, bool coarseTest, IPartitionEnumerator *enumerator)
{
	// Must come before the scan, so that moves made by the callbacks show in this query.
	RunCallbacks();
	// Matches are gathered before any is reported, as the enumerator may add elements and
	// reallocate the array.
	std::vector<IHandleEntity *> found;
	for (const Element &element : m_Elements)
	{
		// An element that was never moved still has the zero box, which would wrongly match
		// queries around the origin.
		if (!element.m_bLive || element.m_bHidden || !(element.m_Lists & listMask) || element.m_nMoves == 0)
			continue;
		bool touches = true;
		for (int i = 0; i < 3; ++i)
		{
			// Bounds are inclusive: 0..10 touches 10..20.
			if (element.m_vecMins[i] > maxs[i] || element.m_vecMaxs[i] < mins[i])
				touches = false;
		}
		if (touches)
			found.push_back(element.m_pEntity);
	}
	for (IHandleEntity *entity : found)
	{
		if (enumerator->EnumerateElement(entity) == ITERATION_STOP)
			break;
	}
}

void CFakeSpatialPartition::EnumerateElementsInSphere(SpatialPartitionListMask_t listMask, const Vector &origin,
	float radius, bool coarseTest, IPartitionEnumerator *enumerator)
{
	const Vector extent(radius, radius, radius);
	EnumerateElementsInBox(listMask, origin - extent, origin + extent, true, enumerator);
}

void CFakeSpatialPartition::EnumerateElementsAlongRay(SpatialPartitionListMask_t listMask, const CTraceRay &ray,
	bool coarseTest, IPartitionEnumerator *enumerator)
{
	Vector mins, maxs;
	for (int i = 0; i < 3; ++i)
	{
		const float start = ray.m_Start[i];
		const float end = start + ray.m_Delta[i];
		// Delta may be negative: start 10, delta -30 and extent 2 give -22..12.
		mins[i] = std::min(start, end) - ray.m_Extents[i];
		maxs[i] = std::max(start, end) + ray.m_Extents[i];
	}
	EnumerateElementsInBox(listMask, mins, maxs, true, enumerator);
}

int CFakeSpatialPartition::LiveElements() const
{
	int count = 0;
	for (const Element &element : m_Elements)
		count += element.m_bLive ? 1 : 0;
	return count;
}

namespace
{
class CCollectEnumerator : public IPartitionEnumerator
{
public:
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override
	{
		m_Found.push_back(entity);
		return ITERATION_CONTINUE;
	}
	std::vector<IHandleEntity *> m_Found;
};
} // namespace

std::vector<IHandleEntity *> CFakeSpatialPartition::Query(SpatialPartitionListMask_t listMask, const Vector &mins,
	const Vector &maxs)
{
	CCollectEnumerator collect;
	EnumerateElementsInBox(listMask, mins, maxs, false, &collect);
	return collect.m_Found;
}
