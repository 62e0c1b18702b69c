// C_BaseEntity: touches. Each entity's touch list is a circular, doubly
// linked list headed by its touch-link data object; its links come from one
// fixed pool of 1024 blocks that never grows (a contact that finds the pool
// empty is not recorded). Links name the touched entity directly: an entity
// being torn down ends every contact it has, on both sides.
#include <new>

#include "client/core/entity/baseentity.h"
#include "engine/icollideable.h"
#include "game_shared/entity/entitydataobjects.h"
#include "tier0/dbg.h"
#include "tier1/mempool.h"

namespace
{
const int TOUCHLINK_BLOCKS_PER_BLOB = 1024;
// Entities that take no touches.
const int kNoTouchFlag = 0x400000;

CFixedBlockPool g_EdictTouchLinks(sizeof(touchlink_t), TOUCHLINK_BLOCKS_PER_BLOB, CFixedBlockPool::GROW_NONE,
	"g_EdictTouchLinks");

// Whether an emptied list of the other side goes at once (off while a whole
// list is walked).
bool s_bReleaseEmptyLists = true;

touchlink_t *TouchListOf(C_BaseEntity *entity)
{
	return static_cast<touchlink_t *>(entity->GetDataObjectOf(DATAOBJECT_TOUCHLINK));
}

touchlink_t *TouchListCreatedFor(C_BaseEntity *entity)
{
	if (touchlink_t *head = TouchListOf(entity))
		return head;
	touchlink_t *head = static_cast<touchlink_t *>(entity->CreateDataObjectOf(DATAOBJECT_TOUCHLINK));
	if (!head)
	{
		entity->DestroyDataObjectOf(DATAOBJECT_TOUCHLINK);
		return nullptr;
	}
	head->entityTouched = nullptr;
	head->touchStamp = 0;
	head->flags = 0;
	head->nextLink = head;
	head->prevLink = head;
	return head;
}

touchlink_t *AllocTouchLink()
{
	void *block = g_EdictTouchLinks.AllocUnchecked();
	if (!block)
	{
		DevMsg("AllocTouchLink: failed to allocate touchlink_t.\n");
		return nullptr;
	}
	return new (block) touchlink_t{};
}

void FreeTouchLink(touchlink_t *link)
{
	link->~touchlink_t();
	g_EdictTouchLinks.Free(link);
}

touchlink_t *FindLink(touchlink_t *head, C_BaseEntity *other)
{
	for (touchlink_t *link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entityTouched == other)
			return link;
	}
	return nullptr;
}

// Ends one contact of the owner: its end callback when the start ran, then
// the link goes back to the pool.
void RemoveTouchLink(C_BaseEntity *owner, touchlink_t *link)
{
	if ((link->flags & FTOUCHLINK_START_TOUCH) && link->entityTouched)
		owner->TouchEnds(link->entityTouched);
	link->prevLink->nextLink = link->nextLink;
	link->nextLink->prevLink = link->prevLink;
	FreeTouchLink(link);
}

void DestroyTouchListIfEmpty(C_BaseEntity *entity)
{
	touchlink_t *head = TouchListOf(entity);
	if (head && head->nextLink == head)
		entity->DestroyDataObjectOf(DATAOBJECT_TOUCHLINK);
}

bool IsTrigger(const C_BaseEntity *entity)
{
	return (entity->GetSolidFlagBits() & FSOLID_TRIGGER) != 0;
}

bool IsSolidEntity(const C_BaseEntity *entity)
{
	return entity->CollisionProp()->IsSolid();
}
} // namespace

touchlink_t *C_BaseEntity::MarkAsTouched(C_BaseEntity *other)
{
	if (!other || other == this || other == GetMoveParentEntity() || other->GetMoveParentEntity() == this)
		return nullptr;
	if ((m_fFlags & kNoTouchFlag) || (other->m_fFlags & kNoTouchFlag))
		return nullptr;
	if (IsTrigger(this) && IsTrigger(other) && !IsSolidEntity(this) && !IsSolidEntity(other))
		return nullptr;
	if (IsMarkedForDeletion() || other->IsMarkedForDeletion())
		return nullptr;

	if (touchlink_t *head = TouchListOf(this))
	{
		if (touchlink_t *link = FindLink(head, other))
		{
			link->touchStamp = m_nTouchStamp;
			HandleTouch(other);
			return link;
		}
	}
	touchlink_t *head = TouchListCreatedFor(this);
	if (!head)
		return nullptr;
	touchlink_t *link = AllocTouchLink();
	if (!link)
	{
		DestroyTouchListIfEmpty(this);
		return nullptr;
	}
	link->entityTouched = other;
	link->touchStamp = m_nTouchStamp;
	link->flags = 0;
	link->nextLink = head->nextLink;
	link->prevLink = head;
	head->nextLink->prevLink = link;
	head->nextLink = link;

	const bool startsTouch = ((IsSolidEntity(this) && !(GetSolidFlagBits() & FSOLID_VOLUME_CONTENTS)) || IsTrigger(this)) &&
							 !IsTrigger(other);
	if (startsTouch)
	{
		link->flags |= FTOUCHLINK_START_TOUCH;
		TouchBegins(other);
		HandleTouch(other);
	}
	return link;
}

void C_BaseEntity::MarkTouchingBoth(C_BaseEntity *other)
{
	if (!other)
		return;
	MarkAsTouched(other);
	other->MarkAsTouched(this);
}

void C_BaseEntity::SetCheckUntouch(bool check)
{
	if (check)
	{
		++m_nTouchStamp;
		m_iEFlags |= EFL_CHECK_UNTOUCH;
	}
	else
		m_iEFlags &= ~EFL_CHECK_UNTOUCH;
}

void C_BaseEntity::CheckForUntouch()
{
	if (touchlink_t *head = TouchListOf(this))
	{
		const bool release = s_bReleaseEmptyLists;
		s_bReleaseEmptyLists = false;
		for (touchlink_t *link = head->nextLink; link != head;)
		{
			touchlink_t *next = link->nextLink;
			C_BaseEntity *other = link->entityTouched;
			if (link->touchStamp == -1)
			{
				if (other && !IsMarkedForDeletion() && !other->IsMarkedForDeletion())
					HandleTouch(other);
			}
			else if (link->touchStamp != m_nTouchStamp)
			{
				if (other)
					RemoveToucher(this, other);
				RemoveTouchLink(this, link);
			}
			link = next;
		}
		s_bReleaseEmptyLists = release;
		DestroyTouchListIfEmpty(this);
	}
	SetCheckUntouch(false);
}

void RemoveToucher(C_BaseEntity *entity, C_BaseEntity *other)
{
	touchlink_t *head = TouchListOf(other);
	if (!head)
		return;
	if (touchlink_t *link = FindLink(head, entity))
		RemoveTouchLink(other, link);
	if (s_bReleaseEmptyLists)
		DestroyTouchListIfEmpty(other);
}

void RemoveTouchedList(C_BaseEntity *entity)
{
	touchlink_t *head = TouchListOf(entity);
	if (!head)
		return;
	const bool release = s_bReleaseEmptyLists;
	s_bReleaseEmptyLists = false;
	for (touchlink_t *link = head->nextLink; link != head;)
	{
		touchlink_t *next = link->nextLink;
		if (link->entityTouched)
			RemoveToucher(entity, link->entityTouched);
		FreeTouchLink(link);
		link = next;
	}
	head->nextLink = head;
	head->prevLink = head;
	s_bReleaseEmptyLists = release;
	entity->DestroyDataObjectOf(DATAOBJECT_TOUCHLINK);
	entity->m_nTouchStamp = 0;
}

int TouchLinksInUse()
{
	return g_EdictTouchLinks.Count();
}
