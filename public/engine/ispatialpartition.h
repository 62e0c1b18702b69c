// Spatial queries over entities. The engine files every element (an entity,
// known by its handle entity) with a box in any of a set of lists chosen by
// bit; queries enumerate the elements of some lists that touch a box, a
// sphere or a ray.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

#define SPATIAL_PARTITION_INTERFACE_VERSION "SpatialPartition001"

class IHandleEntity;
struct CTraceRay;

// An element's handle; PARTITION_INVALID_HANDLE for none (the 16-bit form of -1).
typedef uint16 SpatialPartitionHandle_t;
#define PARTITION_INVALID_HANDLE static_cast<SpatialPartitionHandle_t>(0xFFFF)

// A set of partition lists, one bit each.
typedef int SpatialPartitionListMask_t;
#define PARTITION_ENGINE_SOLID_EDICTS 0x01       // solid server entities (what traces test)
#define PARTITION_ENGINE_TRIGGER_EDICTS 0x02     // server triggers
#define PARTITION_ENGINE_NON_STATIC_EDICTS 0x10  // every non-static server entity
#define PARTITION_CLIENT_SOLID_EDICTS 0x04       // client entities traces test
#define PARTITION_CLIENT_RESPONSIVE_EDICTS 0x08  // client entities that answer queries of their own
#define PARTITION_CLIENT_STATIC_PROPS 0x20       // the client's static props
#define PARTITION_CLIENT_NON_STATIC_EDICTS 0x80  // every client entity with an element
// Every list a client entity's element can be in.
#define PARTITION_ALL_CLIENT_EDICTS \
	(PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_RESPONSIVE_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS)
// The client lists whose updates the client switches off while entity data
// arrives and while it prepares a frame (0xAC).
#define PARTITION_CLIENT_UPDATE_LISTS (PARTITION_ALL_CLIENT_EDICTS | PARTITION_CLIENT_STATIC_PROPS)

// What an enumerator answers for each element.
enum IterationRetval_t
{
	ITERATION_CONTINUE = 0,
	ITERATION_STOP = 1,
};

// Receives the elements a query finds.
class IPartitionEnumerator
{
public:
	virtual IterationRetval_t EnumerateElement(IHandleEntity *entity) = 0;

protected:
	~IPartitionEnumerator() = default;
};

// Called before every query, so that its owner can bring stale elements up
// to date first.
class IPartitionQueryCallback
{
public:
	virtual void BeforePartitionQuery() = 0;

protected:
	~IPartitionQueryCallback() = default;
};

class ISpatialPartition
{
public:
	// A new element for the handle entity, in no list and without bounds;
	// PARTITION_INVALID_HANDLE when the partition is full.
	virtual SpatialPartitionHandle_t CreateHandle(IHandleEntity *entity) = 0;
	// Removes the element from every list and frees its handle.
	virtual void DestroyHandle(SpatialPartitionHandle_t handle) = 0;
	// Adds the element to every list of the mask.
	virtual void Insert(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle) = 0;
	// Takes the element out of every list of the mask.
	virtual void Remove(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle) = 0;
	// Takes the element out of every list.
	virtual void RemoveFromAllLists(SpatialPartitionHandle_t handle) = 0;
	// The element now occupies this world box.
	virtual void ElementMoved(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs) = 0;
	// A hidden element keeps its lists and box but no query finds it.
	virtual void HideElement(SpatialPartitionHandle_t handle) = 0;
	virtual void UnhideElement(SpatialPartitionHandle_t handle) = 0;
	// Switches updates of the lists of the mask off (suppress) or on again.
	// While they are off, a move of an element all of whose lists are off is
	// held back: queries find the element where it was, and it is filed at
	// its latest box once updates of one of its lists are on again.
	virtual void SuppressLists(SpatialPartitionListMask_t listMask, bool suppress) = 0;
	virtual SpatialPartitionListMask_t GetSuppressedLists() = 0;
	// Query callbacks, each called before every query.
	virtual void InstallQueryCallback(IPartitionQueryCallback *callback) = 0;
	virtual void RemoveQueryCallback(IPartitionQueryCallback *callback) = 0;
	// Enumerations over the elements of the lists of the mask. A coarse test
	// may also report elements that lie near the shape without touching it;
	// an exact one reports only elements whose box touches the shape
	// (boundaries included). An enumerator answering ITERATION_STOP ends it.
	virtual void EnumerateElementsInBox(SpatialPartitionListMask_t listMask, const Vector &mins, const Vector &maxs,
		bool coarseTest, IPartitionEnumerator *enumerator) = 0;
	virtual void EnumerateElementsInSphere(SpatialPartitionListMask_t listMask, const Vector &origin, float radius,
		bool coarseTest, IPartitionEnumerator *enumerator) = 0;
	// Along a ray, or the volume a swept box passes through.
	virtual void EnumerateElementsAlongRay(SpatialPartitionListMask_t listMask, const CTraceRay &ray, bool coarseTest,
		IPartitionEnumerator *enumerator) = 0;

	// Debug hooks (the spatial-query test commands): the partition reports
	// its statistics (to the file, or the console for the empty name) or
	// shows the elements of its tree, of the leaves touching a player's box,
	// in a box or sphere, or along a ray, for the duration in seconds; the
	// ray-trace pair shows the leaves the traces between start and end visit.
	// An engine may do nothing.
	virtual void ReportStats(const char *fileName) {}
	virtual void RenderAllObjectsInTree(float duration) {}
	virtual void RenderObjectsInPlayerLeafs(const Vector &mins, const Vector &maxs, float duration) {}
	virtual void RenderObjectsInBox(const Vector &mins, const Vector &maxs, float duration) {}
	virtual void RenderObjectsInSphere(const Vector &centre, float radius, float duration) {}
	virtual void RenderObjectsAlongRay(const CTraceRay &ray, float duration) {}
	virtual void RenderLeafsForRayTraceStart(float duration) {}
	virtual void RenderLeafsForRayTraceEnd() {}

protected:
	~ISpatialPartition() = default;
};
