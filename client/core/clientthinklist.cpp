/*
 * Runs the client thinks of entities, at a set time or in every pass. SetNextThink gives an entity
 * an entry in a linked list, whose index the entity keeps as its think handle. RunThinks collects
 * the due entries, then runs them. While they run, m_bInThinkLoop turns scheduling and removal
 * into queued changes, so the collected entry pointers stay valid. The queue is applied after the
 * loop, and the entities on the delete list are released last.
 */
#include "client/core/clientthinklist.h"

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/util/gametime.h"

namespace
{
IClientThinkable *ThinkableOf(CBaseHandle handle)
{
	return cl_entitylist && handle.IsValid() ? cl_entitylist->GetThinkableFromHandle(handle) : nullptr;
}

} // namespace

bool CClientThinkList::InitSystem()
{
	m_nIterEnum = 0;
	m_bInThinkLoop = false;
	return true;
}

void CClientThinkList::OnLevelLoadBeforeEntities()
{
	m_nIterEnum = 0;
}

const CClientThinkList::ThinkEntry *CClientThinkList::GetEntry(int thinkHandle) const
{
	if (thinkHandle == INVALID_THINK_HANDLE || !m_ThinkEntries.IsInList(static_cast<unsigned short>(thinkHandle)))
		return nullptr;
	return &m_ThinkEntries[static_cast<unsigned short>(thinkHandle)];
}

void CClientThinkList::SetNextThink(CBaseHandle entity, float time)
{
	IClientThinkable *thinkable = ThinkableOf(entity);
	if (time == CLIENT_THINK_NEVER)
	{
		if (thinkable && thinkable->GetThinkListHandle() != INVALID_THINK_HANDLE)
			RemoveThinkableByThinkHandle(thinkable->GetThinkListHandle());
		return;
	}
	if (!thinkable)
		return;
	// Adding an entry now could move the list's memory under the pointers in m_Collected, so the
	// change waits. An entity without an entry is queued with the invalid think handle and gets
	// its entry when the queue is applied.
	if (m_bInThinkLoop)
	{
		m_ChangeList.AddToTail(ThinkListChange{entity, thinkable->GetThinkListHandle(), time});
		return;
	}
	int handle = thinkable->GetThinkListHandle();
	// A handle that no longer leads to an entry counts as none, and the entity gets a new entry.
	if (handle == INVALID_THINK_HANDLE || !GetEntry(handle))
	{
		handle = m_ThinkEntries.AddToTail();
		thinkable->SetThinkListHandle(handle);
		ThinkEntry &entry = m_ThinkEntries[static_cast<unsigned short>(handle)];
		entry.m_hEnt = entity;
		entry.m_iLastClientThinkPass = -1;
		entry.m_flLastClientThink = 0.0f;
	}
	m_ThinkEntries[static_cast<unsigned short>(handle)].m_flNextClientThink = time;
}

void CClientThinkList::SetNextThinkByThinkHandle(int thinkHandle, float time)
{
	if (thinkHandle == INVALID_THINK_HANDLE)
		return;
	if (m_bInThinkLoop)
	{
		m_ChangeList.AddToTail(ThinkListChange{CBaseHandle(), thinkHandle, time});
		return;
	}
	if (!GetEntry(thinkHandle))
		return;
	if (time == CLIENT_THINK_NEVER)
		RemoveThinkableByThinkHandle(thinkHandle);
	else
		m_ThinkEntries[static_cast<unsigned short>(thinkHandle)].m_flNextClientThink = time;
}

void CClientThinkList::RemoveThinkable(CBaseHandle entity)
{
	IClientThinkable *thinkable = ThinkableOf(entity);
	if (thinkable && thinkable->GetThinkListHandle() != INVALID_THINK_HANDLE)
		RemoveThinkableByThinkHandle(thinkable->GetThinkListHandle());
}

void CClientThinkList::RemoveThinkableByThinkHandle(int thinkHandle)
{
	if (thinkHandle == INVALID_THINK_HANDLE)
		return;
	if (m_bInThinkLoop)
	{
		m_ChangeList.AddToTail(ThinkListChange{CBaseHandle(), thinkHandle, CLIENT_THINK_NEVER});
		return;
	}
	if (!GetEntry(thinkHandle))
		return;
	const unsigned short index = static_cast<unsigned short>(thinkHandle);
	if (IClientThinkable *thinkable = ThinkableOf(m_ThinkEntries[index].m_hEnt))
		thinkable->SetThinkListHandle(INVALID_THINK_HANDLE);
	m_ThinkEntries.Remove(index);
}

bool CClientThinkList::IsDue(const ThinkEntry &entry, float now) const
{
	// At now = 10, an entry set for 9.5 is due and one set for 10.5 is not. CLIENT_THINK_DONE, the
	// largest float, stays out of reach until the entity is scheduled again.
	return entry.m_flNextClientThink == CLIENT_THINK_ALWAYS || entry.m_flNextClientThink <= now;
}

// Walks up the move parents recursively and adds them on the way back, so the topmost comes first.
// The walk ends at a parent without an entry, and nothing above that parent is ordered.
void CClientThinkList::CollectParents(CBaseHandle entity, ThinkEntry **collected, int &count, float now)
{
	C_BaseEntity *child = cl_entitylist ? cl_entitylist->GetEntityFromHandle(entity) : nullptr;
	C_BaseEntity *parent = child ? child->GetMoveParentEntity() : nullptr;
	// Hierarchy links never loop (a looping move parent is refused), so the
	// walk up ends.
	if (!parent)
		return;
	const int handle = parent->GetThinkListHandle();
	if (handle == INVALID_THINK_HANDLE || !GetEntry(handle))
		return;
	ThinkEntry &entry = m_ThinkEntries[static_cast<unsigned short>(handle)];
	if (entry.m_iLastClientThinkPass == m_nIterEnum)
		return;
	// Comes before the due test, so due grandparents are collected even when this parent is not
	// due.
	CollectParents(parent->GetRefEHandle(), collected, count, now);
	if (!IsDue(entry, now))
		return;
	entry.m_iLastClientThinkPass = m_nIterEnum;
	collected[count++] = &entry;
}

void CClientThinkList::RunEntry(ThinkEntry *entry, float now)
{
	IClientThinkable *thinkable = ThinkableOf(entry->m_hEnt);
	if (!thinkable)
		return;
	// Set before the think, so a timed entry runs once per scheduling. A new time set inside
	// RunClientThink is queued and replaces this value after the loop.
	if (entry->m_flNextClientThink != CLIENT_THINK_ALWAYS)
		entry->m_flNextClientThink = CLIENT_THINK_DONE;
	thinkable->RunClientThink();
	entry->m_flLastClientThink = now;
}

void CClientThinkList::RunThinks()
{
	if (m_ThinkEntries.Count() == 0)
		return;
	++m_nIterEnum;
	const float now = Now();
	CUtlVector<ThinkEntry *> &collected = m_Collected;
	// The pass mark lets an entry in once, so the entry count is the most that can be collected.
	collected.SetCount(m_ThinkEntries.Count());
	int count = 0;
	for (unsigned short i = m_ThinkEntries.Head(); i != m_ThinkEntries.InvalidIndex(); i = m_ThinkEntries.Next(i))
	{
		ThinkEntry &entry = m_ThinkEntries[i];
		if (entry.m_iLastClientThinkPass == m_nIterEnum || !IsDue(entry, now))
			continue;
		CollectParents(entry.m_hEnt, collected.Base(), count, now);
		entry.m_iLastClientThinkPass = m_nIterEnum;
		collected[count++] = &entry;
	}

	m_bInThinkLoop = true;
	for (int i = 0; i < count; i++)
		RunEntry(collected[i], now);
	// Cleared before the queue is applied; otherwise the calls below would append to m_ChangeList
	// again and the loop would not end.
	m_bInThinkLoop = false;

	for (int i = 0; i < m_ChangeList.Count(); i++)
	{
		const ThinkListChange change = m_ChangeList[i];
		// The invalid think handle marks an entity that had no entry when it was queued. If it was
		// queued twice, the first change makes the entry and the second overwrites its time.
		if (change.m_hThink == INVALID_THINK_HANDLE)
			SetNextThink(change.m_hEnt, change.m_flNextTime);
		else if (GetEntry(change.m_hThink))
			SetNextThinkByThinkHandle(change.m_hThink, change.m_flNextTime);
	}
	m_ChangeList.RemoveAll();

	for (int i = 0; i < m_DeleteList.Count(); i++)
	{
		if (!m_DeleteList[i].IsValid())
			continue;
		C_BaseEntity *entity = cl_entitylist ? cl_entitylist->GetEntityFromHandle(m_DeleteList[i]) : nullptr;
		if (entity)
			entity->SetEngineFlags(entity->GetEngineFlags() & ~EFL_KILLME);
		if (IClientThinkable *thinkable = ThinkableOf(m_DeleteList[i]))
			thinkable->ReleaseObject();
	}
	m_DeleteList.RemoveAll();
}

void CClientThinkList::AddToDeleteList(CBaseHandle entity)
{
	if (!entity.IsValid() || !cl_entitylist)
		return;
	C_BaseEntity *target = cl_entitylist->GetEntityFromHandle(entity);
	// EFL_KILLME doubles as the mark for being listed, so an entity already waiting is not queued
	// again.
	if (!target || (target->GetEngineFlags() & EFL_KILLME) || target->GetNetworkObject())
		return;
	m_DeleteList.AddToTail(entity);
	target->SetEngineFlags(target->GetEngineFlags() | EFL_KILLME);
}

void CClientThinkList::RemoveFromDeleteList(CBaseHandle entity)
{
	for (int i = 0; i < m_DeleteList.Count(); i++)
	{
		// Invalidated in place rather than removed, so the indices stay right if this runs during
		// the release loop in RunThinks.
		if (m_DeleteList[i] == entity)
			m_DeleteList[i].Term();
	}
	if (C_BaseEntity *target = cl_entitylist ? cl_entitylist->GetEntityFromHandle(entity) : nullptr)
		target->SetEngineFlags(target->GetEngineFlags() & ~EFL_KILLME);
}

CClientThinkList *ClientThinkList()
{
	static CClientThinkList s_ThinkList;
	return &s_ThinkList;
}
