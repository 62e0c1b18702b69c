// C_BaseEntity: data objects and ground links.
//
// An entity's data objects live in the shared stores (entitydataobjects.h),
// found by the entity's address; the entity keeps one bit per type it has.
// Each entity's ground list names the entities standing on it: a circular,
// doubly linked list headed by the entity's ground-link data object, whose
// links come from one fixed pool of 2048 blocks that never grows. Standers
// are named by handle, so a link naming an entity that went away is skipped.
#include "client/core/entity/baseentity.h"

#include <new>

#include "game_shared/entity/entitydataobjects.h"
#include "tier0/dbg.h"
#include "tier1/mempool.h"

namespace
{
const int GROUNDLINK_BLOCKS_PER_BLOB = 2048;

CFixedBlockPool g_EntityGroundLinks(sizeof(groundlink_t), GROUNDLINK_BLOCKS_PER_BLOB, CFixedBlockPool::GROW_NONE,
	"g_EntityGroundLinks");

bool IsAddressableType(int type)
{
	return type >= 0 && type < MAX_DATAOBJECT_TYPES;
}

groundlink_t *GroundListOf(C_BaseEntity *entity)
{
	return static_cast<groundlink_t *>(entity->GetDataObjectOf(DATAOBJECT_GROUNDLINK));
}

// The entity's list, made empty (the head linked to itself) when it has none.
groundlink_t *GroundListCreatedFor(C_BaseEntity *entity)
{
	if (groundlink_t *head = GroundListOf(entity))
		return head;
	groundlink_t *head = static_cast<groundlink_t *>(entity->CreateDataObjectOf(DATAOBJECT_GROUNDLINK));
	if (!head)
	{
		entity->DestroyDataObjectOf(DATAOBJECT_GROUNDLINK);
		return nullptr;
	}
	head->entity.Term();
	head->nextLink = head;
	head->prevLink = head;
	return head;
}

groundlink_t *FindStander(groundlink_t *head, const CBaseHandle &stander)
{
	for (groundlink_t *link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entity == stander)
			return link;
	}
	return nullptr;
}

void UnlinkAndFree(groundlink_t *link)
{
	link->prevLink->nextLink = link->nextLink;
	link->nextLink->prevLink = link->prevLink;
	link->~groundlink_t();
	g_EntityGroundLinks.Free(link);
}
} // namespace

// ---------------------------------------------------------------------------
// Data objects.

bool C_BaseEntity::HasDataObjectOf(int type) const
{
	return IsAddressableType(type) && (m_fDataObjectTypes & (1u << type)) != 0;
}

void *C_BaseEntity::GetDataObjectOf(int type)
{
	return HasDataObjectOf(type) ? g_DataObjectAccessSystem.GetObject(type, this) : nullptr;
}

void *C_BaseEntity::CreateDataObjectOf(int type)
{
	if (!IsAddressableType(type))
		return nullptr;
	m_fDataObjectTypes |= 1u << type;
	return g_DataObjectAccessSystem.CreateObject(type, this);
}

void C_BaseEntity::DestroyDataObjectOf(int type)
{
	if (!HasDataObjectOf(type))
		return;
	g_DataObjectAccessSystem.DestroyObject(type, this);
	m_fDataObjectTypes &= ~(1u << type);
}

void C_BaseEntity::DestroyAllDataObjects()
{
	for (int type = 0; type < NUM_DATAOBJECT_TYPES; type++)
		DestroyDataObjectOf(type);
}

// ---------------------------------------------------------------------------
// Ground links.

C_BaseEntity *C_BaseEntity::GroundEntity() const
{
	return ResolveClientHandle(m_hGroundEntity);
}

void C_BaseEntity::AssignGroundEntity(C_BaseEntity *ground)
{
	C_BaseEntity *old = GroundEntity();
	if (ground == old)
		return;
	if (ground)
		m_hGroundEntity = ground->GetRefEHandle();
	else
		m_hGroundEntity.Term();
	if (old)
		UnlinkGround(this, old);
	if (!ground)
	{
		m_fFlags &= ~FL_ONGROUND;
		return;
	}
	LinkGround(ground, this);
	m_fFlags |= FL_ONGROUND;
}

groundlink_t *LinkGround(C_BaseEntity *ground, C_BaseEntity *stander)
{
	if (!ground || !stander || ground == stander)
		return nullptr;
	if (groundlink_t *head = GroundListOf(ground))
	{
		if (groundlink_t *link = FindStander(head, stander->GetRefEHandle()))
			return link;
	}
	void *block = g_EntityGroundLinks.AllocUnchecked();
	if (!block)
	{
		DevMsg("AllocGroundLink: failed to allocate groundlink_t.!!!\n");
		return nullptr;
	}
	groundlink_t *head = GroundListCreatedFor(ground);
	if (!head)
	{
		g_EntityGroundLinks.Free(block);
		return nullptr;
	}
	groundlink_t *link = new (block) groundlink_t();
	link->entity = stander->GetRefEHandle();
	link->prevLink = head;
	link->nextLink = head->nextLink;
	head->nextLink->prevLink = link;
	head->nextLink = link;
	if (!stander->IsMarkedForDeletion() && !ground->IsMarkedForDeletion())
		stander->m_fFlags |= FL_ONGROUND;
	return link;
}

void FreeGroundLink(C_BaseEntity *ground, groundlink_t *link)
{
	if (ground)
	{
		if (C_BaseEntity *standing = ResolveClientHandle(link->entity))
			standing->m_fFlags &= ~FL_ONGROUND;
	}
	UnlinkAndFree(link);
}

void UnlinkGround(C_BaseEntity *stander, C_BaseEntity *ground)
{
	if (!ground || !stander)
		return;
	groundlink_t *head = GroundListOf(ground);
	if (!head)
		return;
	if (groundlink_t *link = FindStander(head, stander->GetRefEHandle()))
		FreeGroundLink(ground, link);
	if (head->nextLink == head)
		ground->DestroyDataObjectOf(DATAOBJECT_GROUNDLINK);
}

void RemoveAllGroundLinks(C_BaseEntity *entity)
{
	groundlink_t *head = GroundListOf(entity);
	if (!head)
		return;
	while (head->nextLink != head)
	{
		groundlink_t *link = head->nextLink;
		// In case the stander carries a link to this entity in its own list.
		UnlinkGround(entity, ResolveClientHandle(link->entity));
		// The stander keeps its on-ground flag until its own movement finds
		// that its ground is gone.
		UnlinkAndFree(link);
	}
	entity->DestroyDataObjectOf(DATAOBJECT_GROUNDLINK);
}

int GroundLinksInUse()
{
	return g_EntityGroundLinks.Count();
}
