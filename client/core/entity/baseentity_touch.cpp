// C_BaseEntity: touches. Each entity's touch list is a circular, doubly
// linked list headed by its touch-link data object; its links come from one
// fixed pool of 1024 blocks that never grows (a contact that finds the pool
// empty is not recorded). Links name the touched entity directly: an entity
// being torn down ends every contact it has, on both sides, so that no link
// is left naming it.
//
// Touch callbacks may end contacts (this list's included), start others and
// tear entities down while a list is walked: every walk registers the link
// it visits next, and unlinking a link moves every registered walk past it,
// so that no walk steps onto a freed link.
#include <new>

#include "client/core/entity/baseentity.h"
#include "engine/icollideable.h"
#include "game_shared/entity/entitydataobjects.h"
#include "tier0/dbg.h"
#include "tier1/mempool.h"

namespace
{
const int TOUCHLINK_BLOCKS_PER_BLOB = 1024;

CFixedBlockPool g_EdictTouchLinks(sizeof(touchlink_t), TOUCHLINK_BLOCKS_PER_BLOB, CFixedBlockPool::GROW_NONE,
	"g_EdictTouchLinks");

// Whether emptying a touch list also destroys it (off while a whole list is
// walked, so that the walked head stays).
bool s_bReleaseEmptyLists = true;

// Counts the links freed, so that code holding a link across callbacks can
// tell whether it may have gone.
uint32 s_nTouchLinkFrees = 0;

// A walk over a touch list in progress; walks nest when callbacks walk
// other lists.
struct TouchWalk
{
	touchlink_t *m_pNext;
	TouchWalk *m_pOuter;
};
TouchWalk *s_pTouchWalks = nullptr;

class CTouchWalkScope
{
public:
	CTouchWalkScope() : m_Walk{nullptr, s_pTouchWalks}, m_bSavedRelease(s_bReleaseEmptyLists)
	{
		s_pTouchWalks = &m_Walk;
		s_bReleaseEmptyLists = false;
	}
	~CTouchWalkScope()
	{
		s_pTouchWalks = m_Walk.m_pOuter;
		s_bReleaseEmptyLists = m_bSavedRelease;
	}
	CTouchWalkScope(const CTouchWalkScope &) = delete;
	CTouchWalkScope &operator=(const CTouchWalkScope &) = delete;

	TouchWalk m_Walk;

private:
	bool m_bSavedRelease;
};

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

touchlink_t *FindLink(touchlink_t *head, const C_BaseEntity *other)
{
	for (touchlink_t *link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entityTouched == other)
			return link;
	}
	return nullptr;
}

// Takes the link out of its list; every walk moves on past it.
void UnlinkFromList(touchlink_t *link)
{
	for (TouchWalk *walk = s_pTouchWalks; walk; walk = walk->m_pOuter)
	{
		if (walk->m_pNext == link)
			walk->m_pNext = link->nextLink;
	}
	link->prevLink->nextLink = link->nextLink;
	link->nextLink->prevLink = link->prevLink;
	link->nextLink = link;
	link->prevLink = link;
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

bool EitherMarkedForDeletion(const C_BaseEntity *entity, const C_BaseEntity *other)
{
	return entity->IsMarkedForDeletion() || other->IsMarkedForDeletion();
}

// The entity's link naming other after callbacks ran, which may have freed it.
touchlink_t *LinkAfterCallbacks(C_BaseEntity *entity, C_BaseEntity *other, touchlink_t *link, uint32 freesBefore)
{
	if (freesBefore == s_nTouchLinkFrees)
		return link;
	touchlink_t *head = TouchListOf(entity);
	return head ? FindLink(head, other) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// The pool.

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
	++s_nTouchLinkFrees;
	link->~touchlink_t();
	g_EdictTouchLinks.Free(link);
}

int TouchLinksInUse()
{
	return g_EdictTouchLinks.Count();
}

// ---------------------------------------------------------------------------
// Contacts.

bool C_BaseEntity::SpareQueryS()
{
	return HasDataObjectOf(DATAOBJECT_TOUCHLINK);
}

void C_BaseEntity::HandleTouch(C_BaseEntity *other)
{
	if (m_pfnTouch)
		(this->*m_pfnTouch)(other);
}

touchlink_t *C_BaseEntity::MarkAsTouched(C_BaseEntity *other)
{
	if (!other || other == this || other == GetMoveParentEntity() || other->GetMoveParentEntity() == this)
		return nullptr;
	if ((m_fFlags & FL_DONTTOUCH) || (other->m_fFlags & FL_DONTTOUCH))
		return nullptr;
	if (IsTrigger(this) && IsTrigger(other) && !IsSolidEntity(this) && !IsSolidEntity(other))
		return nullptr;
	if (EitherMarkedForDeletion(this, other))
		return nullptr;

	if (touchlink_t *head = TouchListOf(this))
	{
		if (touchlink_t *link = FindLink(head, other))
		{
			link->touchStamp = m_nTouchStamp;
			const uint32 freesBefore = s_nTouchLinkFrees;
			HandleTouch(other);
			return LinkAfterCallbacks(this, other, link, freesBefore);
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

	// A solid entity that is not a volume, or a trigger, starts touching what
	// is not a trigger; any other contact is kept silently.
	const bool startsTouch =
		((IsSolidEntity(this) && !(GetSolidFlagBits() & FSOLID_VOLUME_CONTENTS)) || IsTrigger(this)) && !IsTrigger(other);
	if (!startsTouch)
		return link;
	link->flags |= FTOUCHLINK_START_TOUCH;
	const uint32 freesBefore = s_nTouchLinkFrees;
	TouchBegins(other);
	// The start may have marked either for removal.
	if (!EitherMarkedForDeletion(this, other))
		HandleTouch(other);
	return LinkAfterCallbacks(this, other, link, freesBefore);
}

void C_BaseEntity::ReportImpact(C_BaseEntity *other, const CTraceResult &trace)
{
	if (!other || (m_fFlags & FL_KILLME) || (other->m_fFlags & FL_KILLME))
		return;
	MarkTouchingBoth(other);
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
	if (TouchListOf(this))
	{
		{
			CTouchWalkScope scope;
			TouchWalk &walk = scope.m_Walk;
			touchlink_t *head = TouchListOf(this);
			for (touchlink_t *link = head->nextLink; link != head; link = walk.m_pNext)
			{
				walk.m_pNext = link->nextLink;
				C_BaseEntity *other = link->entityTouched;
				if (link->touchStamp == -1)
				{
					// A contact the physics engine keeps goes on touching.
					if (other && !EitherMarkedForDeletion(this, other))
						HandleTouch(other);
				}
				else if (link->touchStamp != m_nTouchStamp)
				{
					// Not seen since the check was asked for: the contact
					// ends, on the other side first. The other side's end
					// callback may already have ended this one.
					const uint32 freesBefore = s_nTouchLinkFrees;
					if (other)
						UnlinkToucher(this, other);
					if (freesBefore == s_nTouchLinkFrees || FindLink(head, other) == link)
						RemoveTouchLink(this, link);
				}
			}
		}
		DestroyTouchListIfEmpty(this);
	}
	SetCheckUntouch(false);
}

void RemoveTouchLink(C_BaseEntity *owner, touchlink_t *link)
{
	C_BaseEntity *other = (link->flags & FTOUCHLINK_START_TOUCH) ? link->entityTouched : nullptr;
	// Out of the list before the end callback runs, so that nothing it does
	// can reach the link a second time.
	UnlinkFromList(link);
	if (other)
		owner->TouchEnds(other);
	FreeTouchLink(link);
}

void UnlinkToucher(C_BaseEntity *entity, C_BaseEntity *other)
{
	if (!entity || !other)
		return;
	touchlink_t *head = TouchListOf(other);
	if (!head)
		return;
	if (touchlink_t *link = FindLink(head, entity))
		RemoveTouchLink(other, link);
	if (s_bReleaseEmptyLists)
		DestroyTouchListIfEmpty(other);
}

void RemoveAllTouchLinks(C_BaseEntity *entity)
{
	if (TouchListOf(entity))
	{
		{
			CTouchWalkScope scope;
			// The first link each time: the other side's end callbacks may
			// link or unlink anything, this list included.
			touchlink_t *head;
			while ((head = TouchListOf(entity)) != nullptr && head->nextLink != head)
			{
				touchlink_t *link = head->nextLink;
				C_BaseEntity *other = link->entityTouched;
				const uint32 freesBefore = s_nTouchLinkFrees;
				if (other)
					UnlinkToucher(entity, other);
				// The entity's own end callback does not run at teardown.
				if (freesBefore == s_nTouchLinkFrees || (TouchListOf(entity) == head && FindLink(head, other) == link))
				{
					UnlinkFromList(link);
					FreeTouchLink(link);
				}
			}
		}
		entity->DestroyDataObjectOf(DATAOBJECT_TOUCHLINK);
	}
	entity->m_nTouchStamp = 0;
}
