// Generation nodes: the samples of walkable floor on the 25-unit grid that
// mesh generation explores from its seeds (navmesh_sample.cpp), before it
// covers them with areas. Every node is in one global list, newest first;
// nodes live until the mesh is destroyed (CNavNode::FreeAll) and are never
// saved.
#pragma once

#include "server/nav/nav.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CNavArea;

class CNavNode
{
public:
	// A node at the position with the ground normal, first reached from the
	// parent (none for a seed), put at the front of the node list.
	CNavNode(const Vector &pos, const Vector &normal, CNavNode *parent);
	CNavNode(const CNavNode &) = delete;
	CNavNode &operator=(const CNavNode &) = delete;

	// The first node in list order within 11.25 units of the position on
	// every axis; none otherwise.
	static CNavNode *GetNode(const Vector &pos);
	static CNavNode *First() { return s_list; }
	static int Count() { return s_count; }
	// Frees every node; the next id returns to 1.
	static void FreeAll();

	void ConnectTo(CNavNode *node, NavDirection dir) { m_to[dir] = node; }
	CNavNode *GetConnectedNode(NavDirection dir) const { return m_to[dir]; }
	void MarkAsVisited(NavDirection dir) { m_visited |= static_cast<uint8>(1 << dir); }
	bool HasVisited(NavDirection dir) const { return (m_visited & (1 << dir)) != 0; }
	bool IsBiLinked(NavDirection dir) const;
	bool IsClosedCell() const;
	// Which quarters of the node's footprint need crouching.
	void CheckCrouch();

	Vector m_pos;
	Vector m_normal;
	CNavNode *m_to[NUM_DIRECTIONS];
	unsigned int m_id;
	uint8 m_attributes;
	CNavNode *m_next;
	uint8 m_visited;
	CNavNode *m_parent;
	bool m_isCovered;
	CNavArea *m_area;
	bool m_crouch[NUM_CORNERS];

private:
	static CNavNode *s_list;
	static int s_count;
	static unsigned int s_nextID;
};
