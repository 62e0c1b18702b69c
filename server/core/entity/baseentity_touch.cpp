// Touch and ground links.
//
// Touch functions fire on transitions: TouchBegins (then HandleTouch) when a
// contact starts, HandleTouch each time it is confirmed again, TouchEnds when
// a touch check finds it no longer confirmed. Every entity keeps the entities
// it touches in a list of touch links, each stamped with the entity's touch
// stamp at the last confirmation; asking for a touch check (SetCheckUntouch)
// starts a new stamp, so the contacts not confirmed afterwards end at the
// check (EndStaleTouches), which runs after the entities have thought.
// Contacts of the physics engine carry the stamp -1: they touch again at
// every check until the physics engine ends them.
//
// In the same way every entity keeps the entities standing on it (ground
// links), so that the on-ground state of the standers follows their ground.
//
// Both kinds of list are circular and doubly linked, headed by the entity's
// data object of their type; the links themselves come from two fixed-block
// pools. Touch functions may end contacts, remove entities and start or end
// other walks while a list is being walked: every walk registers the link it
// visits next (and the one it handles now), and unlinking a link moves every
// walk on past it, so no walk ever steps onto a freed link.
//
// Engine server thread only.
#include <new>

#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/physics/ragdoll.h"
#include "server/core/level/entitylistsystems.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/mempool.h"

bool g_bTouchingAfterRestore = false;

namespace
{
const int TOUCHLINK_BLOCKS_PER_BLOB = 1024;
const int GROUNDLINK_BLOCKS_PER_BLOB = 2048;

CFixedBlockPool g_EdictTouchLinks(sizeof(touchlink_t), TOUCHLINK_BLOCKS_PER_BLOB, CFixedBlockPool::GROW_NONE,
	"g_EdictTouchLinks");
CFixedBlockPool g_EntityGroundLinks(sizeof(groundlink_t), GROUNDLINK_BLOCKS_PER_BLOB, CFixedBlockPool::GROW_NONE,
	"g_EntityGroundLinks");

int g_nTouchLinksInUse = 0;
int g_nGroundLinksInUse = 0;

// The trace of the contact being reported.
CTraceResult g_TouchTrace;

// While set, removing the last link of a touch list also destroys the list;
// cleared while a list is walked, so that the walked list stays.
bool g_bCleanupTouchLists = true;

// Counts touch links freed, so that code holding a link across touch
// functions can tell whether it may still be linked.
uint32 g_nTouchLinkFrees = 0;

// A walk over a touch list in progress.
struct TouchWalk
{
	touchlink_t *m_pNext;     // the link visited next (the head ends the walk)
	touchlink_t *m_pCurrent;  // the link being handled; none once another caller unlinked it
	TouchWalk *m_pOuter;
};
TouchWalk *g_pTouchWalks = nullptr;

class CTouchWalkScope
{
public:
	CTouchWalkScope()
	{
		m_Walk.m_pNext = nullptr;
		m_Walk.m_pCurrent = nullptr;
		m_Walk.m_pOuter = g_pTouchWalks;
		g_pTouchWalks = &m_Walk;
	}
	~CTouchWalkScope() { g_pTouchWalks = m_Walk.m_pOuter; }
	CTouchWalkScope(const CTouchWalkScope &) = delete;
	CTouchWalkScope &operator=(const CTouchWalkScope &) = delete;

	TouchWalk m_Walk;
};

// Clears the clean-up flag for the life of the scope.
class CTouchCleanupHold
{
public:
	CTouchCleanupHold() : m_bSaved(g_bCleanupTouchLists) { g_bCleanupTouchLists = false; }
	~CTouchCleanupHold() { g_bCleanupTouchLists = m_bSaved; }
	CTouchCleanupHold(const CTouchCleanupHold &) = delete;
	CTouchCleanupHold &operator=(const CTouchCleanupHold &) = delete;

private:
	bool m_bSaved;
};

touchlink_t *TouchListOf(CBaseEntity *entity)
{
	return static_cast<touchlink_t *>(entity->FindAttachedDataObject(DATAOBJECT_TOUCHLINK));
}

groundlink_t *GroundListOf(CBaseEntity *entity)
{
	return static_cast<groundlink_t *>(entity->FindAttachedDataObject(DATAOBJECT_GROUNDLINK));
}

// A new, empty touch list (the head linked to itself); none when the data
// object cannot be made.
touchlink_t *CreateTouchList(CBaseEntity *entity)
{
	touchlink_t *head = static_cast<touchlink_t *>(entity->CreateAttachedDataObject(DATAOBJECT_TOUCHLINK));
	if (!head)
	{
		entity->ClearDataObjectType(DATAOBJECT_TOUCHLINK);
		return nullptr;
	}
	head->nextLink = head;
	head->prevLink = head;
	return head;
}

groundlink_t *CreateGroundList(CBaseEntity *entity)
{
	groundlink_t *head = static_cast<groundlink_t *>(entity->CreateAttachedDataObject(DATAOBJECT_GROUNDLINK));
	if (!head)
	{
		entity->ClearDataObjectType(DATAOBJECT_GROUNDLINK);
		return nullptr;
	}
	head->nextLink = head;
	head->prevLink = head;
	return head;
}

bool IsListEmpty(const touchlink_t *head)
{
	return head->nextLink == head;
}

// The link of the list naming the entity of that handle.
touchlink_t *FindTouchLink(touchlink_t *head, const CBaseHandle &handle)
{
	for (touchlink_t *link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entityTouched.ToInt() == handle.ToInt())
			return link;
	}
	return nullptr;
}

groundlink_t *FindGroundLink(groundlink_t *head, const CBaseHandle &handle)
{
	for (groundlink_t *link = head->nextLink; link != head; link = link->nextLink)
	{
		if (link->entity.ToInt() == handle.ToInt())
			return link;
	}
	return nullptr;
}

CBaseHandle HandleOf(const CBaseEntity *entity)
{
	return entity ? entity->GetEntityHandle() : CBaseHandle();
}

template <class Link>
void InsertAfterHead(Link *head, Link *link)
{
	link->prevLink = head;
	link->nextLink = head->nextLink;
	head->nextLink->prevLink = link;
	head->nextLink = link;
}

// Takes the link out of its list; every walk moves on past it.
void UnlinkTouchLink(touchlink_t *link)
{
	for (TouchWalk *walk = g_pTouchWalks; walk; walk = walk->m_pOuter)
	{
		if (walk->m_pNext == link)
			walk->m_pNext = link->nextLink;
		if (walk->m_pCurrent == link)
			walk->m_pCurrent = nullptr;
	}
	link->prevLink->nextLink = link->nextLink;
	link->nextLink->prevLink = link->prevLink;
	link->nextLink = link;
	link->prevLink = link;
}

// Uncounts an unlinked link and returns its block.
void ReleaseTouchLink(touchlink_t *link)
{
	g_nTouchLinksInUse--;
	g_nTouchLinkFrees++;
	link->~touchlink_t();
	g_EdictTouchLinks.Free(link);
}

void ReleaseGroundLink(groundlink_t *link)
{
	link->prevLink->nextLink = link->nextLink;
	link->nextLink->prevLink = link->prevLink;
	g_nGroundLinksInUse--;
	link->~groundlink_t();
	g_EntityGroundLinks.Free(link);
}

// The entity's link naming other, when it is still there after touch
// functions ran (they may have freed it).
touchlink_t *LinkAfterTouchFunctions(CBaseEntity *entity, CBaseEntity *other, touchlink_t *link, uint32 freesBefore)
{
	if (freesBefore == g_nTouchLinkFrees)
		return link;
	touchlink_t *head = TouchListOf(entity);
	return head ? FindTouchLink(head, HandleOf(other)) : nullptr;
}

// Whether the two entities may have a touch link.
bool MayTouch(CBaseEntity *entity, CBaseEntity *other)
{
	if (!other || entity == other)
		return false;
	if (entity->MoveParentEntity() == other || other->MoveParentEntity() == entity)
		return false;
	if ((entity->m_fFlags | other->m_fFlags) & FL_DONTTOUCH)
		return false;
	const bool entityTrigger = (entity->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER) != 0;
	const bool otherTrigger = (other->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER) != 0;
	if (entityTrigger && otherTrigger && !entity->CollisionProp()->IsSolid() && !other->CollisionProp()->IsSolid())
		return false;
	if (entity->IsMarkedForDeletion() || other->IsMarkedForDeletion())
		return false;
	return true;
}

// Records or confirms that entity touches other under the stamp.
touchlink_t *LinkTouchWithStamp(CBaseEntity *entity, CBaseEntity *other, int32 stamp)
{
	if (!MayTouch(entity, other))
		return nullptr;

	touchlink_t *head = TouchListOf(entity);
	if (head)
	{
		if (touchlink_t *link = FindTouchLink(head, HandleOf(other)))
		{
			link->touchStamp = stamp;
			if (g_bTouchingAfterRestore)
				return link;
			const uint32 freesBefore = g_nTouchLinkFrees;
			FireTouch(entity, other);
			return LinkAfterTouchFunctions(entity, other, link, freesBefore);
		}
	}

	touchlink_t *link = AllocTouchLink();
	if (!link)
	{
		DevMsg("AllocTouchLink: failed to allocate touchlink_t.\n");
		return nullptr;
	}
	if (!head)
	{
		head = CreateTouchList(entity);
		if (!head)
		{
			link->~touchlink_t();
			g_EdictTouchLinks.Free(link);
			return nullptr;
		}
	}
	g_nTouchLinksInUse++;
	link->touchStamp = stamp;
	link->entityTouched.Set(other);
	link->flags = 0;
	InsertAfterHead(head, link);

	// Only a solid entity (not a volume) or a trigger starts touching, and
	// only what is not a trigger; a trigger on a trigger is linked silently.
	const CCollisionProperty *collision = entity->CollisionProp();
	const bool entityStarts = (collision->IsSolid() && !(collision->SolidFlagBits() & FSOLID_VOLUME_CONTENTS)) ||
		(collision->SolidFlagBits() & FSOLID_TRIGGER);
	if (entityStarts && !(other->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER))
	{
		link->flags |= FTOUCHLINK_START_TOUCH;
		if (!g_bTouchingAfterRestore)
		{
			const uint32 freesBefore = g_nTouchLinkFrees;
			FireTouchBegins(entity, other);
			return LinkAfterTouchFunctions(entity, other, link, freesBefore);
		}
	}
	return link;
}

// Whether the entity of the handle is still the entity (a touch function may
// delete entities at once); an entity without a handle is taken as it is.
bool StillExists(const CBaseHandle &handle, CBaseEntity *entity)
{
	return !handle.IsValid() || CHandle<CBaseEntity>(handle).Get() == entity;
}

// Records the contact both ways (under the stamp -1 for the physics engine).
// The second side is linked only when the touch functions of the first left
// both entities in place.
void LinkBothWays(CBaseEntity *entity, CBaseEntity *other, bool physics)
{
	if (!other)
		return;
	const CBaseHandle entityHandle = HandleOf(entity);
	const CBaseHandle otherHandle = HandleOf(other);
	LinkTouchWithStamp(entity, other, physics ? -1 : entity->touchStamp);
	if (!StillExists(entityHandle, entity) || !StillExists(otherHandle, other))
		return;
	LinkTouchWithStamp(other, entity, physics ? -1 : other->touchStamp);
}

// The touch code serves the touch-check list and its report from start-up.
struct CTouchLinkServicesInstaller
{
	CTouchLinkServicesInstaller()
	{
		g_EntityListSystemServices.m_pfnEndStaleTouches = EndStaleTouches;
		g_EntityListSystemServices.m_pfnForEachTouchLink = ForEachTouchLink;
	}
} s_TouchLinkServicesInstaller;
} // namespace

// ---------------------------------------------------------------------------
// Pools and counters.

touchlink_t *AllocTouchLink()
{
	void *block = g_EdictTouchLinks.Alloc(sizeof(touchlink_t));
	return block ? new (block) touchlink_t : nullptr;
}

groundlink_t *AllocGroundLink()
{
	void *block = g_EntityGroundLinks.Alloc(sizeof(groundlink_t));
	return block ? new (block) groundlink_t : nullptr;
}

int TouchLinksInUse()
{
	return g_nTouchLinksInUse;
}

int GroundLinksInUse()
{
	return g_nGroundLinksInUse;
}

const CTraceResult &CurrentTouchTrace()
{
	return g_TouchTrace;
}

// ---------------------------------------------------------------------------
// Touch links.

void FireTouchBegins(CBaseEntity *entity, CBaseEntity *other)
{
	if (!other || entity->IsMarkedForDeletion() || other->IsMarkedForDeletion())
		return;
	entity->TouchBegins(other);
	// The start touch may have removed either of them.
	if (entity->IsMarkedForDeletion() || other->IsMarkedForDeletion())
		return;
	entity->HandleTouch(other);
}

void FireTouch(CBaseEntity *entity, CBaseEntity *other)
{
	if (!other || entity->IsMarkedForDeletion() || other->IsMarkedForDeletion())
		return;
	entity->HandleTouch(other);
}

touchlink_t *CBaseEntity::LinkTouch(CBaseEntity *other)
{
	return LinkTouchWithStamp(this, other, touchStamp);
}

void CBaseEntity::LinkMutualTouch(CBaseEntity *other, const CTraceResult &trace)
{
	g_TouchTrace = trace;
	LinkBothWays(this, other, false);
}

void CBaseEntity::LinkMutualTouchFromPhysics(CBaseEntity *other, const CTraceResult &trace)
{
	g_TouchTrace = trace;
	LinkBothWays(this, other, true);
}

void CBaseEntity::NoteImpact(CBaseEntity *other, const CTraceResult &trace)
{
	if (!other || (m_fFlags & FL_KILLME) || (other->m_fFlags & FL_KILLME))
		return;
	LinkMutualTouch(other, trace);
}

bool CBaseEntity::HasTouchLinks() const
{
	return HasAttachedDataObject(DATAOBJECT_TOUCHLINK);
}

void CBaseEntity::SetCheckUntouch(bool on)
{
	if (!on)
	{
		m_iEFlags &= ~EFL_CHECK_UNTOUCH;
		return;
	}
	touchStamp++;
	if (m_iEFlags & EFL_CHECK_UNTOUCH)
		return;
	m_iEFlags |= EFL_CHECK_UNTOUCH;
	TouchCheckList_Add(this);
}

void FreeTouchLinkNotifying(CBaseEntity *entity, touchlink_t *link)
{
	CBaseEntity *other = (link->flags & FTOUCHLINK_START_TOUCH) ? link->entityTouched.Get() : nullptr;
	// Out of the list before the touch end runs, so that nothing the touch
	// function does can reach (and free) the link a second time.
	UnlinkTouchLink(link);
	if (other)
		entity->TouchEnds(other);
	ReleaseTouchLink(link);
}

void UnlinkToucher(CBaseEntity *entity, CBaseEntity *other)
{
	if (!entity || !other)
		return;
	touchlink_t *head = TouchListOf(other);
	if (!head)
		return;
	touchlink_t *link = FindTouchLink(head, HandleOf(entity));
	if (!link)
		return;
	FreeTouchLinkNotifying(other, link);
	if (g_bCleanupTouchLists)
	{
		head = TouchListOf(other);
		if (head && IsListEmpty(head))
			other->DestroyAttachedDataObject(DATAOBJECT_TOUCHLINK);
	}
}

void EndStaleTouches(CBaseEntity *entity)
{
	touchlink_t *head = TouchListOf(entity);
	if (head)
	{
		{
			CTouchCleanupHold hold;
			CTouchWalkScope scope;
			TouchWalk &walk = scope.m_Walk;
			for (touchlink_t *link = head->nextLink; link != head; link = walk.m_pNext)
			{
				walk.m_pNext = link->nextLink;
				walk.m_pCurrent = link;
				if (link->touchStamp == -1)
				{
					// A contact of the physics engine goes on touching.
					CBaseEntity *other = link->entityTouched.Get();
					if (other && !entity->IsMarkedForDeletion() && !other->IsMarkedForDeletion())
						entity->HandleTouch(other);
				}
				else if (link->touchStamp != entity->touchStamp)
				{
					// Not confirmed since the last request: the contact ends,
					// on the other side first.
					UnlinkToucher(entity, link->entityTouched.Get());
					if (walk.m_pCurrent)
						FreeTouchLinkNotifying(entity, link);
				}
			}
		}
		if (entity->HasTouchLinks())
		{
			head = TouchListOf(entity);
			if (!head || IsListEmpty(head))
				entity->DestroyAttachedDataObject(DATAOBJECT_TOUCHLINK);
		}
	}
	entity->RemoveEngineFlags(EFL_CHECK_UNTOUCH);
}

void RemoveAllTouchLinks(CBaseEntity *entity)
{
	if (entity->HasTouchLinks())
	{
		{
			CTouchCleanupHold hold;
			CTouchWalkScope scope;
			TouchWalk &walk = scope.m_Walk;
			// The first link each time: touch functions may link or unlink
			// anything (this list included) while the others end their
			// touches, and may even destroy and remake the list.
			touchlink_t *head;
			while ((head = TouchListOf(entity)) != nullptr && !IsListEmpty(head))
			{
				touchlink_t *link = head->nextLink;
				walk.m_pCurrent = link;
				UnlinkToucher(entity, link->entityTouched.Get());
				if (walk.m_pCurrent)
				{
					UnlinkTouchLink(link);
					ReleaseTouchLink(link);
				}
			}
		}
		entity->DestroyAttachedDataObject(DATAOBJECT_TOUCHLINK);
	}
	entity->touchStamp = 0;
}

void ForEachTouchLink(CBaseEntity *entity, void (*visit)(CBaseEntity *other, void *context), void *context)
{
	touchlink_t *head = TouchListOf(entity);
	if (!head)
		return;
	for (touchlink_t *link = head->nextLink; link != head; link = link->nextLink)
		visit(link->entityTouched.Get(), context);
}

void ForEachGroundLink(CBaseEntity *ground, void (*visit)(CBaseEntity *stander, void *context), void *context)
{
	groundlink_t *head = GroundListOf(ground);
	if (!head)
		return;
	for (groundlink_t *link = head->nextLink; link != head; link = link->nextLink)
		visit(link->entity.Get(), context);
}

// ---------------------------------------------------------------------------
// Ground links.

void CBaseEntity::StartGroundContact()
{
	AddEntityFlags(FL_ONGROUND);
}

void CBaseEntity::EndGroundContact()
{
	RemoveEntityFlags(FL_ONGROUND);
}

void CBaseEntity::AssignGroundEntity(CBaseEntity *ground)
{
	CBaseEntity *old = m_hGroundEntity.Get();
	if (ground == old || ground == this)
		return;
	// A player landing on an object a player holds is told so.
	if (ground && IsPlayerClass() && ground->m_MoveType == MOVETYPE_VPHYSICS && ground->PhysicsObject() &&
		(ground->PhysicsObject()->GetGameFlags() & FVPHYSICS_PLAYER_HELD))
	{
		if (CBasePlayer *player = ToBasePlayer(this))
			player->StandOnPhysicsObject(ground);
	}

	const CBaseHandle handle = HandleOf(ground);
	if (m_hGroundEntity.ToInt() != handle.ToInt())
	{
		GroundEntityChangedAt(&m_hGroundEntity);
		m_hGroundEntity = handle;
	}

	if (old)
		UnlinkGround(this, old);
	if (!ground)
	{
		EndGroundContact();
		return;
	}
	LinkGround(ground, this);
	StartGroundContact();
}

groundlink_t *LinkGround(CBaseEntity *ground, CBaseEntity *stander)
{
	if (!ground || ground == stander)
		return nullptr;
	groundlink_t *head = GroundListOf(ground);
	if (head)
	{
		if (groundlink_t *link = FindGroundLink(head, HandleOf(stander)))
			return link;
	}

	groundlink_t *link = AllocGroundLink();
	if (!link)
	{
		DevMsg("AllocGroundLink: failed to allocate groundlink_t.!!!\n");
		return nullptr;
	}
	if (!head)
	{
		head = CreateGroundList(ground);
		if (!head)
		{
			link->~groundlink_t();
			g_EntityGroundLinks.Free(link);
			return nullptr;
		}
	}
	g_nGroundLinksInUse++;
	link->entity.Set(stander);
	InsertAfterHead(head, link);
	if (stander && !stander->IsMarkedForDeletion() && !ground->IsMarkedForDeletion())
		stander->StartGroundContact();
	return link;
}

void UnlinkGround(CBaseEntity *stander, CBaseEntity *ground)
{
	if (!ground)
		return;
	groundlink_t *head = GroundListOf(ground);
	if (!head)
		return;
	groundlink_t *link = FindGroundLink(head, HandleOf(stander));
	if (!link)
		return;
	if (CBaseEntity *standing = link->entity.Get())
		standing->EndGroundContact();
	ReleaseGroundLink(link);
	// The flag change above cannot reach this list, but the head is looked
	// up again rather than trusted.
	head = GroundListOf(ground);
	if (head && head->nextLink == head)
		ground->DestroyAttachedDataObject(DATAOBJECT_GROUNDLINK);
}

void RemoveAllGroundLinks(CBaseEntity *entity)
{
	if (!entity->HasAttachedDataObject(DATAOBJECT_GROUNDLINK))
		return;
	groundlink_t *head;
	while ((head = GroundListOf(entity)) != nullptr && head->nextLink != head)
	{
		groundlink_t *link = head->nextLink;
		// In case the stander carries a link to this entity in its own list.
		UnlinkGround(entity, link->entity.Get());
		// The stander's on-ground flag is left to its own simulation step.
		ReleaseGroundLink(link);
	}
	entity->DestroyAttachedDataObject(DATAOBJECT_GROUNDLINK);
}
