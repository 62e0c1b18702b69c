// The host's spatial partition: a balanced dynamic bounding-volume tree.
#include "host/world/spatialpartition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "engine/ienginetrace.h"
#include "tier0/dbg.h"

// Enumerators and query callbacks belong to the game libraries, which carry
// their own copies of the type information: the sanitizers' dynamic-type
// check cannot run on calls into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
void Union(const Vector &aMins, const Vector &aMaxs, const Vector &bMins, const Vector &bMaxs, Vector &mins,
	Vector &maxs)
{
	for (int a = 0; a < 3; ++a)
	{
		mins[a] = std::min(aMins[a], bMins[a]);
		maxs[a] = std::max(aMaxs[a], bMaxs[a]);
	}
}

// Half the surface area of a box: the insertion cost.
float Area(const Vector &mins, const Vector &maxs)
{
	const float x = maxs.x - mins.x, y = maxs.y - mins.y, z = maxs.z - mins.z;
	return x * y + y * z + z * x;
}

bool Contains(const Vector &outerMins, const Vector &outerMaxs, const Vector &mins, const Vector &maxs)
{
	for (int a = 0; a < 3; ++a)
	{
		if (mins[a] < outerMins[a] || maxs[a] > outerMaxs[a])
			return false;
	}
	return true;
}
} // namespace

CSpatialPartition::CSpatialPartition()
{
	m_Stack.reserve(64);
}

void CSpatialPartition::Clear()
{
	m_Nodes.clear();
	m_nRoot = -1;
	m_nFreeNode = -1;
	for (Element &element : m_Elements)
	{
		element.m_bInUse = false;
		++element.m_nSerial;
	}
	m_FreeElements.clear();
	m_HeldMoves.clear();
	for (int i = static_cast<int>(m_Elements.size()) - 1; i >= 0; --i)
		m_FreeElements.push_back(i);
	m_nElements = 0;
	m_DebugCalls.clear();
}

int CSpatialPartition::GetTreeHeight() const
{
	return m_nRoot < 0 ? 0 : m_Nodes[static_cast<size_t>(m_nRoot)].m_nHeight;
}

CSpatialPartition::Element *CSpatialPartition::Lookup(SpatialPartitionHandle_t handle)
{
	if (handle >= m_Elements.size() || !m_Elements[handle].m_bInUse)
		return nullptr;
	return &m_Elements[handle];
}

const CSpatialPartition::Element *CSpatialPartition::Lookup(SpatialPartitionHandle_t handle) const
{
	if (handle >= m_Elements.size() || !m_Elements[handle].m_bInUse)
		return nullptr;
	return &m_Elements[handle];
}

SpatialPartitionListMask_t CSpatialPartition::GetListMask(SpatialPartitionHandle_t handle) const
{
	const Element *element = Lookup(handle);
	return element ? static_cast<SpatialPartitionListMask_t>(element->m_nListMask) : 0;
}

SpatialPartitionHandle_t CSpatialPartition::CreateHandle(IHandleEntity *entity)
{
	int index;
	if (!m_FreeElements.empty())
	{
		index = m_FreeElements.back();
		m_FreeElements.pop_back();
	}
	else if (static_cast<int>(m_Elements.size()) < MAX_ELEMENTS)
	{
		index = static_cast<int>(m_Elements.size());
		m_Elements.push_back(Element());
		m_Elements.back().m_nSerial = 0;
	}
	else
	{
		Warning("Spatial partition: more than %d elements\n", MAX_ELEMENTS);
		return PARTITION_INVALID_HANDLE;
	}
	Element &element = m_Elements[static_cast<size_t>(index)];
	element.m_pEntity = entity;
	element.m_nListMask = 0;
	element.m_vecMins.Init();
	element.m_vecMaxs.Init();
	element.m_nLeaf = -1;
	++element.m_nSerial;
	element.m_bInUse = true;
	element.m_bHidden = false;
	element.m_bMoveHeld = false;
	++m_nElements;
	return static_cast<SpatialPartitionHandle_t>(index);
}

void CSpatialPartition::DestroyHandle(SpatialPartitionHandle_t handle)
{
	Element *element = Lookup(handle);
	if (!element)
		return;
	if (element->m_nLeaf >= 0)
	{
		RemoveLeaf(element->m_nLeaf);
		FreeNode(element->m_nLeaf);
		element->m_nLeaf = -1;
	}
	element->m_bInUse = false;
	element->m_bMoveHeld = false;
	element->m_pEntity = nullptr;
	++element->m_nSerial;
	m_FreeElements.push_back(handle);
	--m_nElements;
}

void CSpatialPartition::Insert(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle)
{
	Element *element = Lookup(handle);
	if (!element)
		return;
	element->m_nListMask |= static_cast<uint32>(listMask);
	if (element->m_nLeaf >= 0)
		RefreshMasksUpwards(element->m_nLeaf);
	// Joining a list whose updates are on files a held move at once.
	if (element->m_bMoveHeld && !AllListsSuppressed(*element))
	{
		element->m_bMoveHeld = false;
		FileElement(handle, element->m_vecHeldMins, element->m_vecHeldMaxs);
	}
}

void CSpatialPartition::Remove(SpatialPartitionListMask_t listMask, SpatialPartitionHandle_t handle)
{
	Element *element = Lookup(handle);
	if (!element)
		return;
	element->m_nListMask &= ~static_cast<uint32>(listMask);
	if (element->m_nLeaf >= 0)
		RefreshMasksUpwards(element->m_nLeaf);
}

void CSpatialPartition::RemoveFromAllLists(SpatialPartitionHandle_t handle)
{
	Remove(~0, handle);
}

bool CSpatialPartition::AllListsSuppressed(const Element &element) const
{
	return element.m_nListMask != 0 && (element.m_nListMask & ~m_nSuppressedLists) == 0;
}

void CSpatialPartition::SuppressLists(SpatialPartitionListMask_t listMask, bool suppress)
{
	if (suppress)
	{
		m_nSuppressedLists |= static_cast<uint32>(listMask);
		return;
	}
	m_nSuppressedLists &= ~static_cast<uint32>(listMask);
	ReleaseHeldMoves();
}

void CSpatialPartition::ReleaseHeldMoves()
{
	size_t kept = 0;
	for (size_t i = 0; i < m_HeldMoves.size(); ++i)
	{
		const SpatialPartitionHandle_t handle = m_HeldMoves[i];
		Element *element = Lookup(handle);
		if (!element || !element->m_bMoveHeld)
			continue;
		if (AllListsSuppressed(*element))
		{
			m_HeldMoves[kept++] = handle;
			continue;
		}
		element->m_bMoveHeld = false;
		FileElement(handle, element->m_vecHeldMins, element->m_vecHeldMaxs);
	}
	m_HeldMoves.resize(kept);
}

void CSpatialPartition::ElementMoved(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs)
{
	Element *element = Lookup(handle);
	if (!element)
		return;
	if (AllListsSuppressed(*element))
	{
		element->m_vecHeldMins = mins;
		element->m_vecHeldMaxs = maxs;
		if (!element->m_bMoveHeld)
		{
			element->m_bMoveHeld = true;
			m_HeldMoves.push_back(handle);
		}
		return;
	}
	// A move given now replaces one held back.
	element->m_bMoveHeld = false;
	FileElement(handle, mins, maxs);
}

void CSpatialPartition::FileElement(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs)
{
	Element *element = Lookup(handle);
	Vector lo, hi;
	for (int a = 0; a < 3; ++a)
	{
		// A box given inside out, or not finite, is taken as the point at its
		// minimum (so that it stays findable and never poisons the tree).
		lo[a] = std::isfinite(mins[a]) ? mins[a] : 0.0f;
		hi[a] = std::isfinite(maxs[a]) && maxs[a] >= lo[a] ? maxs[a] : lo[a];
	}
	element->m_vecMins = lo;
	element->m_vecMaxs = hi;
	if (element->m_nLeaf >= 0)
	{
		Node &leaf = m_Nodes[static_cast<size_t>(element->m_nLeaf)];
		if (Contains(leaf.m_vecMins, leaf.m_vecMaxs, lo, hi))
			return;
		RemoveLeaf(element->m_nLeaf);
	}
	else
	{
		element->m_nLeaf = AllocateNode();
		Node &leaf = m_Nodes[static_cast<size_t>(element->m_nLeaf)];
		leaf.m_nChild1 = leaf.m_nChild2 = -1;
		leaf.m_nHeight = 0;
		leaf.m_nElement = handle;
	}
	Node &leaf = m_Nodes[static_cast<size_t>(element->m_nLeaf)];
	const Vector margin(FAT_MARGIN, FAT_MARGIN, FAT_MARGIN);
	leaf.m_vecMins = lo - margin;
	leaf.m_vecMaxs = hi + margin;
	leaf.m_nListMask = element->m_nListMask;
	InsertLeaf(element->m_nLeaf);
}

void CSpatialPartition::HideElement(SpatialPartitionHandle_t handle)
{
	if (Element *element = Lookup(handle))
		element->m_bHidden = true;
}

void CSpatialPartition::UnhideElement(SpatialPartitionHandle_t handle)
{
	if (Element *element = Lookup(handle))
		element->m_bHidden = false;
}

void CSpatialPartition::InstallQueryCallback(IPartitionQueryCallback *callback)
{
	if (callback && std::find(m_QueryCallbacks.begin(), m_QueryCallbacks.end(), callback) == m_QueryCallbacks.end())
		m_QueryCallbacks.push_back(callback);
}

void CSpatialPartition::RemoveQueryCallback(IPartitionQueryCallback *callback)
{
	m_QueryCallbacks.erase(std::remove(m_QueryCallbacks.begin(), m_QueryCallbacks.end(), callback),
		m_QueryCallbacks.end());
}

int CSpatialPartition::AllocateNode()
{
	if (m_nFreeNode >= 0)
	{
		const int node = m_nFreeNode;
		m_nFreeNode = m_Nodes[static_cast<size_t>(node)].m_nParent;
		m_Nodes[static_cast<size_t>(node)].m_nParent = -1;
		return node;
	}
	m_Nodes.push_back(Node());
	Node &node = m_Nodes.back();
	node.m_nParent = -1;
	node.m_nChild1 = node.m_nChild2 = -1;
	node.m_nHeight = 0;
	node.m_nElement = -1;
	node.m_nListMask = 0;
	return static_cast<int>(m_Nodes.size()) - 1;
}

void CSpatialPartition::FreeNode(int index)
{
	Node &node = m_Nodes[static_cast<size_t>(index)];
	node.m_nHeight = -1;
	node.m_nParent = m_nFreeNode;
	m_nFreeNode = index;
}

void CSpatialPartition::Refit(int index)
{
	Node &node = m_Nodes[static_cast<size_t>(index)];
	const Node &a = m_Nodes[static_cast<size_t>(node.m_nChild1)];
	const Node &b = m_Nodes[static_cast<size_t>(node.m_nChild2)];
	Union(a.m_vecMins, a.m_vecMaxs, b.m_vecMins, b.m_vecMaxs, node.m_vecMins, node.m_vecMaxs);
	node.m_nHeight = 1 + std::max(a.m_nHeight, b.m_nHeight);
	node.m_nListMask = a.m_nListMask | b.m_nListMask;
}

void CSpatialPartition::RefitUpwards(int index)
{
	while (index >= 0)
	{
		index = Balance(index);
		Refit(index);
		index = m_Nodes[static_cast<size_t>(index)].m_nParent;
	}
}

void CSpatialPartition::RefreshMasksUpwards(int leaf)
{
	Node &node = m_Nodes[static_cast<size_t>(leaf)];
	node.m_nListMask = m_Elements[static_cast<size_t>(node.m_nElement)].m_nListMask;
	for (int index = node.m_nParent; index >= 0; index = m_Nodes[static_cast<size_t>(index)].m_nParent)
	{
		Node &inner = m_Nodes[static_cast<size_t>(index)];
		inner.m_nListMask = m_Nodes[static_cast<size_t>(inner.m_nChild1)].m_nListMask |
							m_Nodes[static_cast<size_t>(inner.m_nChild2)].m_nListMask;
	}
}

void CSpatialPartition::InsertLeaf(int leaf)
{
	if (m_nRoot < 0)
	{
		m_nRoot = leaf;
		m_Nodes[static_cast<size_t>(leaf)].m_nParent = -1;
		return;
	}
	const Vector leafMins = m_Nodes[static_cast<size_t>(leaf)].m_vecMins;
	const Vector leafMaxs = m_Nodes[static_cast<size_t>(leaf)].m_vecMaxs;

	// Descend to the sibling whose pairing grows the tree least.
	int index = m_nRoot;
	while (m_Nodes[static_cast<size_t>(index)].m_nChild1 >= 0)
	{
		const Node &node = m_Nodes[static_cast<size_t>(index)];
		Vector mins, maxs;
		Union(node.m_vecMins, node.m_vecMaxs, leafMins, leafMaxs, mins, maxs);
		const float area = Area(node.m_vecMins, node.m_vecMaxs);
		const float combined = Area(mins, maxs);
		const float cost = 2.0f * combined;
		const float inherited = 2.0f * (combined - area);
		float childCost[2];
		const int children[2] = {node.m_nChild1, node.m_nChild2};
		for (int c = 0; c < 2; ++c)
		{
			const Node &child = m_Nodes[static_cast<size_t>(children[c])];
			Union(child.m_vecMins, child.m_vecMaxs, leafMins, leafMaxs, mins, maxs);
			childCost[c] = child.m_nChild1 < 0 ? Area(mins, maxs) + inherited
											   : Area(mins, maxs) - Area(child.m_vecMins, child.m_vecMaxs) + inherited;
		}
		if (cost < childCost[0] && cost < childCost[1])
			break;
		index = childCost[0] < childCost[1] ? children[0] : children[1];
	}

	const int sibling = index;
	const int oldParent = m_Nodes[static_cast<size_t>(sibling)].m_nParent;
	const int parent = AllocateNode();
	{
		Node &node = m_Nodes[static_cast<size_t>(parent)];
		node.m_nParent = oldParent;
		node.m_nChild1 = sibling;
		node.m_nChild2 = leaf;
		node.m_nElement = -1;
	}
	if (oldParent >= 0)
	{
		Node &grand = m_Nodes[static_cast<size_t>(oldParent)];
		if (grand.m_nChild1 == sibling)
			grand.m_nChild1 = parent;
		else
			grand.m_nChild2 = parent;
	}
	else
		m_nRoot = parent;
	m_Nodes[static_cast<size_t>(sibling)].m_nParent = parent;
	m_Nodes[static_cast<size_t>(leaf)].m_nParent = parent;
	RefitUpwards(parent);
}

void CSpatialPartition::RemoveLeaf(int leaf)
{
	if (leaf == m_nRoot)
	{
		m_nRoot = -1;
		return;
	}
	const int parent = m_Nodes[static_cast<size_t>(leaf)].m_nParent;
	const Node &parentNode = m_Nodes[static_cast<size_t>(parent)];
	const int grand = parentNode.m_nParent;
	const int sibling = parentNode.m_nChild1 == leaf ? parentNode.m_nChild2 : parentNode.m_nChild1;
	if (grand >= 0)
	{
		Node &grandNode = m_Nodes[static_cast<size_t>(grand)];
		if (grandNode.m_nChild1 == parent)
			grandNode.m_nChild1 = sibling;
		else
			grandNode.m_nChild2 = sibling;
		m_Nodes[static_cast<size_t>(sibling)].m_nParent = grand;
		FreeNode(parent);
		RefitUpwards(grand);
	}
	else
	{
		m_nRoot = sibling;
		m_Nodes[static_cast<size_t>(sibling)].m_nParent = -1;
		FreeNode(parent);
	}
	m_Nodes[static_cast<size_t>(leaf)].m_nParent = -1;
}

// Rotates the taller grandchild up when the children's heights differ by
// more than one; returns the node now at this place.
int CSpatialPartition::Balance(int a)
{
	Node &nodeA = m_Nodes[static_cast<size_t>(a)];
	if (nodeA.m_nChild1 < 0 || nodeA.m_nHeight < 2)
		return a;
	const int b = nodeA.m_nChild1;
	const int c = nodeA.m_nChild2;
	const int balance = m_Nodes[static_cast<size_t>(c)].m_nHeight - m_Nodes[static_cast<size_t>(b)].m_nHeight;
	if (balance >= -1 && balance <= 1)
		return a;

	// up: the taller child; keep: the other one.
	const int up = balance > 1 ? c : b;
	Node &nodeUp = m_Nodes[static_cast<size_t>(up)];
	const int f = nodeUp.m_nChild1;
	const int g = nodeUp.m_nChild2;
	nodeUp.m_nChild1 = a;
	nodeUp.m_nParent = nodeA.m_nParent;
	nodeA.m_nParent = up;
	if (nodeUp.m_nParent >= 0)
	{
		Node &parent = m_Nodes[static_cast<size_t>(nodeUp.m_nParent)];
		if (parent.m_nChild1 == a)
			parent.m_nChild1 = up;
		else
			parent.m_nChild2 = up;
	}
	else
		m_nRoot = up;

	// The taller grandchild stays under up; the shorter takes up's place under a.
	const bool fTaller = m_Nodes[static_cast<size_t>(f)].m_nHeight > m_Nodes[static_cast<size_t>(g)].m_nHeight;
	const int stay = fTaller ? f : g;
	const int move = fTaller ? g : f;
	nodeUp.m_nChild2 = stay;
	if (balance > 1)
		nodeA.m_nChild2 = move;
	else
		nodeA.m_nChild1 = move;
	m_Nodes[static_cast<size_t>(move)].m_nParent = a;
	Refit(a);
	Refit(up);
	return up;
}

namespace
{
// Whether a box meets a query's shape: kind 0 a box, 1 a sphere, 2 a swept
// box (a ray when its extents are zero). One function per kind, so that the
// tree walk tests each node inline.
template <int Kind>
inline bool ShapeTouches(const Vector &shapeMins, const Vector &shapeMaxs, const Vector &centre, float radiusSqr,
	const Vector &start, const Vector &delta, const Vector &extents, const Vector &mins, const Vector &maxs)
{
	if constexpr (Kind == 0)
	{
		return mins.x <= shapeMaxs.x && maxs.x >= shapeMins.x && mins.y <= shapeMaxs.y && maxs.y >= shapeMins.y &&
			   mins.z <= shapeMaxs.z && maxs.z >= shapeMins.z;
	}
	else if constexpr (Kind == 1)
	{
		float distSqr = 0.0f;
		for (int a = 0; a < 3; ++a)
		{
			const float c = centre[a];
			const float d = c < mins[a] ? mins[a] - c : (c > maxs[a] ? c - maxs[a] : 0.0f);
			distSqr += d * d;
		}
		return distSqr <= radiusSqr;
	}
	else
	{
		// The segment of the box centre against the box grown by the extents.
		float t0 = 0.0f, t1 = 1.0f;
		for (int a = 0; a < 3; ++a)
		{
			const float lo = mins[a] - extents[a];
			const float hi = maxs[a] + extents[a];
			const float s = start[a];
			const float d = delta[a];
			if (d == 0.0f)
			{
				if (s < lo || s > hi)
					return false;
				continue;
			}
			float ta = (lo - s) / d;
			float tb = (hi - s) / d;
			if (ta > tb)
				std::swap(ta, tb);
			t0 = std::max(t0, ta);
			t1 = std::min(t1, tb);
			if (t0 > t1)
				return false;
		}
		return true;
	}
}
} // namespace

template <int Kind>
void CSpatialPartition::Collect(uint32 mask, const Shape &shape, bool coarseTest,
	std::vector<std::pair<int, uint32>> &results)
{
	if (m_nRoot < 0)
		return;
	// A depth-first walk; a balanced tree's walk never holds more than its
	// height plus one nodes.
	const size_t room = static_cast<size_t>(m_Nodes[static_cast<size_t>(m_nRoot)].m_nHeight) + 2;
	if (m_Stack.size() < room)
		m_Stack.resize(room);
	int *stack = m_Stack.data();
	// The stack's size in a local too: the stores of the results could
	// otherwise make the compilers read it from the vector at every node.
	size_t capacity = m_Stack.size();
	const Node *nodes = m_Nodes.data();
	const Element *elements = m_Elements.data();
	// The shape in locals: the stores of the walk cannot then make the
	// compilers read it again at every node.
	const Vector shapeMins = shape.m_vecMins, shapeMaxs = shape.m_vecMaxs, centre = shape.m_vecCentre;
	const Vector start = shape.m_vecStart, delta = shape.m_vecDelta, extents = shape.m_vecExtents;
	const float radiusSqr = shape.m_flRadiusSqr;
	// A box query compares all three axes of a box at once: the box's
	// minimum and maximum lie one after the other in both records, with
	// more of the record after them, so each loads as four floats whose
	// last lane is not looked at. The comparisons are the scalar test's
	// (a NaN on either side fails them).
	static_assert(offsetof(Node, m_vecMaxs) == offsetof(Node, m_vecMins) + sizeof(Vector) &&
					  offsetof(Node, m_vecMaxs) + sizeof(Vector) + sizeof(float) <= sizeof(Node),
		"a node's box is read as two blocks of four floats");
	static_assert(offsetof(Element, m_vecMaxs) == offsetof(Element, m_vecMins) + sizeof(Vector) &&
					  offsetof(Element, m_vecMaxs) + sizeof(Vector) + sizeof(float) <= sizeof(Element),
		"an element's box is read as two blocks of four floats");
	const __m128 boxMins = _mm_setr_ps(shapeMins.x, shapeMins.y, shapeMins.z, 0.0f);
	const __m128 boxMaxs = _mm_setr_ps(shapeMaxs.x, shapeMaxs.y, shapeMaxs.z, 0.0f);
	// A swept box tests its three axes at once too, with the scalar test's
	// arithmetic lane by lane: the box grown by the extents, the two
	// fractions where the segment crosses its planes (a division each, as
	// exact as the scalar one), the nearer first, the latest entry against
	// the earliest exit. An axis the segment does not move along tests the
	// start against the grown box instead. The minimum and maximum
	// instructions take their operands in the order that makes them
	// std::max and std::min of the scalar test.
	const __m128 rayStart = _mm_setr_ps(start.x, start.y, start.z, 0.0f);
	const __m128 rayDelta = _mm_setr_ps(delta.x, delta.y, delta.z, 1.0f);
	const __m128 rayExtents = _mm_setr_ps(extents.x, extents.y, extents.z, 0.0f);
	const __m128 still = _mm_cmpeq_ps(rayDelta, _mm_setzero_ps());
	const bool anyMoving = (_mm_movemask_ps(still) & 7) != 7;
	const __m128 firstThree = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
	const __m128 neutralEntry = _mm_set1_ps(-std::numeric_limits<float>::infinity());
	const __m128 neutralExit = _mm_set1_ps(std::numeric_limits<float>::infinity());
	// An inner node only leads to the elements below it, so its test may
	// take more than the exact one would: a sweep along one axis, or one
	// short beside its box, is nearly all of the box around it, and inner
	// nodes are tested against that box (grown a little beyond what the
	// rounding of the exact test can reach) with the box query's
	// comparisons. Leaves and elements are tested exactly, so the elements
	// found and their order stay those of the exact walk. (A sweep with a
	// coordinate that is not finite is tested exactly throughout.)
	bool boxedInner = false;
	__m128 sweepMins = boxMins, sweepMaxs = boxMaxs;
	if constexpr (Kind == 2)
	{
		if (IsFinite(start) && IsFinite(delta) && IsFinite(extents))
		{
			int moving = 0;
			float longest = 0.0f, narrowest = std::numeric_limits<float>::max();
			Vector lo, hi;
			for (int a = 0; a < 3; ++a)
			{
				const float end = start[a] + delta[a];
				const float extent = std::fabs(extents[a]);
				const float margin = (std::fabs(start[a]) + std::fabs(end) + extent) * 1e-5f + 1e-3f;
				lo[a] = std::min(start[a], end) - extent - margin;
				hi[a] = std::max(start[a], end) + extent + margin;
				moving += delta[a] != 0.0f ? 1 : 0;
				longest = std::max(longest, std::fabs(delta[a]));
				narrowest = std::min(narrowest, 2.0f * extent);
			}
			boxedInner = moving <= 1 || longest <= narrowest + 2.0f;
			sweepMins = _mm_setr_ps(lo.x, lo.y, lo.z, 0.0f);
			sweepMaxs = _mm_setr_ps(hi.x, hi.y, hi.z, 0.0f);
		}
	}
	const auto touches = [&](const Vector &mins, const Vector &maxs) {
		if constexpr (Kind == 0)
		{
			const __m128 lo = _mm_loadu_ps(&mins.x);
			const __m128 hi = _mm_loadu_ps(&maxs.x);
			return (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(lo, boxMaxs), _mm_cmpge_ps(hi, boxMins))) & 7) == 7;
		}
		else if constexpr (Kind == 2)
		{
			// The fourth lane (the next field of the record) is cleared: it
			// could hold a denormal, slow in arithmetic.
			const __m128 lo = _mm_sub_ps(_mm_and_ps(_mm_loadu_ps(&mins.x), firstThree), rayExtents);
			const __m128 hi = _mm_add_ps(_mm_and_ps(_mm_loadu_ps(&maxs.x), firstThree), rayExtents);
			// Still axes: the start outside the grown box misses.
			const __m128 outside = _mm_or_ps(_mm_cmplt_ps(rayStart, lo), _mm_cmpgt_ps(rayStart, hi));
			if (_mm_movemask_ps(_mm_and_ps(outside, still)) & 7)
				return false;
			if (!anyMoving)
				return true;
			const __m128 ta = _mm_div_ps(_mm_sub_ps(lo, rayStart), rayDelta);
			const __m128 tb = _mm_div_ps(_mm_sub_ps(hi, rayStart), rayDelta);
			// The nearer and farther crossing ((ta > tb) swaps them); still
			// axes take no part.
			__m128 entry = _mm_min_ps(tb, ta);
			__m128 exit = _mm_max_ps(ta, tb);
			entry = _mm_or_ps(_mm_and_ps(still, neutralEntry), _mm_andnot_ps(still, entry));
			exit = _mm_or_ps(_mm_and_ps(still, neutralExit), _mm_andnot_ps(still, exit));
			alignas(16) float entries[4], exits[4];
			_mm_store_ps(entries, entry);
			_mm_store_ps(exits, exit);
			float t0 = 0.0f, t1 = 1.0f;
			for (int a = 0; a < 3; ++a)
			{
				t0 = std::max(t0, entries[a]);
				t1 = std::min(t1, exits[a]);
			}
			return t0 <= t1;
		}
		else
			return ShapeTouches<Kind>(shapeMins, shapeMaxs, centre, radiusSqr, start, delta, extents, mins, maxs);
	};
	// A node is taken when it holds one of the lists and meets the shape;
	// children are tested before they are stacked, and the first is walked
	// first, so the elements come in the order of a walk of the whole tree.
	const auto takes = [&](const Node &node) {
		if ((node.m_nListMask & mask) == 0)
			return false;
		if constexpr (Kind == 2)
		{
			if (boxedInner && node.m_nChild1 >= 0)
			{
				return (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(&node.m_vecMins.x), sweepMaxs),
							_mm_cmpge_ps(_mm_loadu_ps(&node.m_vecMaxs.x), sweepMins))) & 7) == 7;
			}
		}
		return touches(node.m_vecMins, node.m_vecMaxs);
	};
	if (!takes(nodes[m_nRoot]))
		return;
	int top = 0;
	stack[top++] = m_nRoot;
	while (top > 0)
	{
		const Node &node = nodes[stack[--top]];
		if (node.m_nChild1 >= 0)
		{
			if (static_cast<size_t>(top) + 2 > capacity)
			{
				// Not for a tree whose heights are right; kept safe regardless.
				m_Stack.resize(capacity * 2);
				stack = m_Stack.data();
				capacity = m_Stack.size();
			}
			const int first = node.m_nChild1;
			const int second = node.m_nChild2;
			if (takes(nodes[second]))
				stack[top++] = second;
			if (takes(nodes[first]))
				stack[top++] = first;
			continue;
		}
		const Element &element = elements[node.m_nElement];
		if (element.m_bHidden || (!coarseTest && !touches(element.m_vecMins, element.m_vecMaxs)))
			continue;
		results.emplace_back(node.m_nElement, element.m_nSerial);
	}
}

NO_DYNAMIC_TYPE_CHECK void CSpatialPartition::Enumerate(SpatialPartitionListMask_t listMask, const Shape &shape, bool coarseTest,
	IPartitionEnumerator *enumerator)
{
	if (!enumerator)
		return;
	if (!m_bInQueryCallback && !m_QueryCallbacks.empty())
	{
		m_bInQueryCallback = true;
		if (m_QueryCallbacks.size() == 1)
		{
			// The usual case: nothing else to call after it, whatever it removes.
			m_QueryCallbacks.front()->BeforePartitionQuery();
		}
		else
		{
			// A callback may remove itself or another one: walk a copy (kept
			// between queries, so its room is reused), and skip one removed
			// before its turn.
			m_CallingCallbacks.assign(m_QueryCallbacks.begin(), m_QueryCallbacks.end());
			for (IPartitionQueryCallback *callback : m_CallingCallbacks)
			{
				if (std::find(m_QueryCallbacks.begin(), m_QueryCallbacks.end(), callback) != m_QueryCallbacks.end())
					callback->BeforePartitionQuery();
			}
		}
		m_bInQueryCallback = false;
	}

	// A nesting level's list starts with room for a crowded query, so that
	// later queries at that level do not grow it.
	while (static_cast<int>(m_QueryResults.size()) <= m_nQueryDepth)
		m_QueryResults.emplace_back().reserve(kQueryResultsRoom);
	std::vector<std::pair<int, uint32>> &results = m_QueryResults[static_cast<size_t>(m_nQueryDepth)];
	results.clear();
	const uint32 mask = static_cast<uint32>(listMask);
	switch (shape.m_nKind)
	{
	case 0: Collect<0>(mask, shape, coarseTest, results); break;
	case 1: Collect<1>(mask, shape, coarseTest, results); break;
	default: Collect<2>(mask, shape, coarseTest, results); break;
	}

	// The enumerator may change the partition (or query it again): report
	// from the list, skipping elements destroyed or hidden meanwhile.
	++m_nQueryDepth;
	for (size_t i = 0; i < m_QueryResults[static_cast<size_t>(m_nQueryDepth - 1)].size(); ++i)
	{
		const std::pair<int, uint32> found = m_QueryResults[static_cast<size_t>(m_nQueryDepth - 1)][i];
		const Element &element = m_Elements[static_cast<size_t>(found.first)];
		if (!element.m_bInUse || element.m_nSerial != found.second || element.m_bHidden)
			continue;
		if (enumerator->EnumerateElement(element.m_pEntity) == ITERATION_STOP)
			break;
	}
	--m_nQueryDepth;
}

void CSpatialPartition::EnumerateElementsInBox(SpatialPartitionListMask_t listMask, const Vector &mins,
	const Vector &maxs, bool coarseTest, IPartitionEnumerator *enumerator)
{
	Shape shape = {};
	shape.m_nKind = 0;
	shape.m_vecMins = mins;
	shape.m_vecMaxs = maxs;
	Enumerate(listMask, shape, coarseTest, enumerator);
}

void CSpatialPartition::EnumerateElementsInSphere(SpatialPartitionListMask_t listMask, const Vector &origin,
	float radius, bool coarseTest, IPartitionEnumerator *enumerator)
{
	Shape shape = {};
	shape.m_nKind = 1;
	shape.m_vecCentre = origin;
	shape.m_flRadiusSqr = radius > 0.0f ? radius * radius : 0.0f;
	Enumerate(listMask, shape, coarseTest, enumerator);
}

void CSpatialPartition::EnumerateElementsAlongRay(SpatialPartitionListMask_t listMask, const CTraceRay &ray,
	bool coarseTest, IPartitionEnumerator *enumerator)
{
	Shape shape = {};
	shape.m_nKind = 2;
	shape.m_vecStart = ray.m_Start;
	shape.m_vecDelta = ray.m_Delta;
	shape.m_vecExtents = ray.m_IsRay ? Vector(0.0f, 0.0f, 0.0f) : ray.m_Extents;
	Enumerate(listMask, shape, coarseTest, enumerator);
}

// ---------------------------------------------------------------------------
// Debug hooks: recorded, not drawn.

namespace
{
std::string VectorText(const Vector &v)
{
	char text[96];
	snprintf(text, sizeof(text), "(%g %g %g)", v.x, v.y, v.z);
	return text;
}

std::string NumberText(float value)
{
	char text[32];
	snprintf(text, sizeof(text), "%g", value);
	return text;
}
} // namespace

void CSpatialPartition::RecordDebugCall(std::string call)
{
	if (m_DebugCalls.size() >= MAX_DEBUG_CALLS)
		m_DebugCalls.erase(m_DebugCalls.begin());
	m_DebugCalls.push_back(std::move(call));
}

void CSpatialPartition::ReportStats(const char *fileName)
{
	RecordDebugCall(std::string("ReportStats \"") + (fileName ? fileName : "") + "\"");
	if (!fileName || !fileName[0])
		Msg("Spatial partition: %d elements, tree height %d\n", m_nElements, GetTreeHeight());
}

void CSpatialPartition::RenderAllObjectsInTree(float duration)
{
	RecordDebugCall("RenderAllObjectsInTree " + NumberText(duration));
}

void CSpatialPartition::RenderObjectsInPlayerLeafs(const Vector &mins, const Vector &maxs, float duration)
{
	RecordDebugCall("RenderObjectsInPlayerLeafs " + VectorText(mins) + " " + VectorText(maxs) + " " +
		NumberText(duration));
}

void CSpatialPartition::RenderObjectsInBox(const Vector &mins, const Vector &maxs, float duration)
{
	RecordDebugCall("RenderObjectsInBox " + VectorText(mins) + " " + VectorText(maxs) + " " + NumberText(duration));
}

void CSpatialPartition::RenderObjectsInSphere(const Vector &centre, float radius, float duration)
{
	RecordDebugCall("RenderObjectsInSphere " + VectorText(centre) + " " + NumberText(radius) + " " +
		NumberText(duration));
}

void CSpatialPartition::RenderObjectsAlongRay(const CTraceRay &ray, float duration)
{
	RecordDebugCall("RenderObjectsAlongRay " + VectorText(ray.m_Start) + " " + VectorText(ray.m_Delta) + " " +
		NumberText(duration));
}

void CSpatialPartition::RenderLeafsForRayTraceStart(float duration)
{
	RecordDebugCall("RenderLeafsForRayTraceStart " + NumberText(duration));
}

void CSpatialPartition::RenderLeafsForRayTraceEnd()
{
	RecordDebugCall("RenderLeafsForRayTraceEnd");
}
