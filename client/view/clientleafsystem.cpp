// The client leaf system: records, leaves, shadows and their link sets, and
// the re-placing of moved renderables (the per-view collection is in
// renderlist.cpp).
#include "client/view/clientleafsystem.h"

#include <algorithm>

#include "client/animation/baseanimating.h"
#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/ivrenderview.h"
#include "game_shared/util/matrix4x4.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/mathlib.h"

namespace
{
// Ends every link chain and stands for no handle. It is also compared with the linked lists' own
// indexes, so no live record or link may ever take this value; the two limits below keep it free.
constexpr unsigned short kNone = 0xFFFF;
// Records take handles 0 to 0xFFFD: 0xFFFE marks detail props in render
// lists and 0xFFFF is no handle.
constexpr int kMaxRenderableRecords = 0xFFFE;
// Links and shadows take every index below 0xFFFF.
constexpr int kMaxPoolEntries = 0xFFFF;

bool IsViewModelGroup(int group)
{
	return group == RENDER_GROUP_VIEW_MODEL_OPAQUE || group == RENDER_GROUP_VIEW_MODEL_TRANSLUCENT;
}

// Removes the first occurrence; the last entry takes its place.
void FastRemoveHandle(CUtlVector<ClientRenderHandle_t> &list, ClientRenderHandle_t handle)
{
	const int index = list.Find(handle);
	if (index >= 0)
		list.FastRemove(index);
}

// Null for a renderable with no entity behind it; the box functions below then use the
// renderable's own box.
C_BaseEntity *EntityOfRenderable(IClientRenderable *renderable)
{
	IClientUnknown *unknown = renderable->GetUnknownObject();
	return unknown ? unknown->GetEntityObject() : nullptr;
}

// Grows the parent's box by how far a bone-merged entity reaches past it:
// the largest of the lengths of the entity's render corners and of its
// parent-relative origin. The entity widens the box itself, handed its reach
// as a box of that diagonal (from the origin along x): the entity's own
// widening grows every side by the diagonal, and a class with its own reach
// (a weapon in the hand) widens by that instead.
void GrowByBoneMergeReach(C_BaseEntity *entity, Vector &mins, Vector &maxs)
{
	Vector renderMins, renderMaxs;
	entity->GetDrawBounds(renderMins, renderMaxs);
	// With corner lengths 10 and 30 and a parent-relative origin 5 long, the reach is 30, and the
	// entity is handed the box (0,0,0) to (30,0,0), whose diagonal is 30.
	const float reach =
		std::max({renderMins.Length(), renderMaxs.Length(), entity->GetLocalPosition().Length()});
	entity->ComputeBoundsFromBox(mins, maxs, Vector(0.0f, 0.0f, 0.0f), Vector(reach, 0.0f, 0.0f));
}

// A shadow's leaf enumerator: adds the shadow whose handle is the context.
class CShadowLeafEnum final : public ISpatialLeafEnumerator
{
public:
	explicit CShadowLeafEnum(CClientLeafSystem *system) : m_pSystem(system) {}
	bool VisitLeaf(int leaf, intptr_t context) override
	{
		// The range is tested on the wide context, before the cast: narrowed first, 0x10001 would
		// pass as shadow 1.
		if (context >= 0 && context < kNone)
			m_pSystem->AddShadowToLeaf(leaf, static_cast<ClientLeafShadowHandle_t>(context));
		// True even for a refused context, so the walk goes on through the remaining leaves.
		return true;
	}

private:
	CClientLeafSystem *m_pSystem;
};

// The cast picks the interface's base subobject before the pointer turns into void*. The class has
// more than one base, so without the cast the address could be that of another base.
void *LeafSystemInterface()
{
	return static_cast<IClientLeafSystem *>(ClientLeafSystem());
}
InterfaceRegistration s_LeafSystemRegistration(LeafSystemInterface, "ClientLeafSystem002");
} // namespace

// ---------------------------------------------------------------------------
// CTwoWayLinkSet

bool CTwoWayLinkSet::CChains::IsFull() const
{
	// Counts a side as full only when no freed link can be reused and 65535 links exist. Those
	// hold indexes 0 to 0xFFFE, so no link is ever numbered kNone.
	return m_FirstFree == InvalidIndex() && m_TotalElements >= kMaxPoolEntries;
}

unsigned short CTwoWayLinkSet::CChains::AllocLink(unsigned short handle, unsigned short other)
{
	const unsigned short i = Alloc();
	Element(i) = Link{handle, other};
	return i;
}

// The link must already be out of its chain, or belong to a chain that is being dropped whole. Its
// next and previous are overwritten here, so a walker has to read them first.
void CTwoWayLinkSet::CChains::FreeLink(unsigned short i)
{
	// Back to the allocated-but-unlinked state the list frees without
	// touching its own (unused) head and tail.
	m_Memory[i].m_Previous = i;
	m_Memory[i].m_Next = i;
	Free(i);
}

// The newest link comes first. With head 3, pushing 7 gives 7 the next link 3, gives 3 the
// previous link 7, and makes the head 7. The head is a field of the owner's record, changed
// through the reference.
void CTwoWayLinkSet::CChains::PushFront(unsigned short &head, unsigned short i)
{
	SetPrevious(i, kNone);
	SetNext(i, head);
	if (head != kNone)
		SetPrevious(head, i);
	head = i;
}

// A link without a previous one is the head, so the record's head moves on to its next link. The
// link itself keeps its old neighbours until FreeLink resets them.
void CTwoWayLinkSet::CChains::Unchain(unsigned short &head, unsigned short i)
{
	const unsigned short previous = Previous(i);
	const unsigned short next = Next(i);
	if (previous != kNone)
		SetNext(previous, next);
	else
		head = next;
	if (next != kNone)
		SetPrevious(next, previous);
}

// One pair takes two links, one in the bucket's chain and one in the element's, each storing the
// other's index so that either end can undo both. Existing pairs are not looked for: the same pair
// added twice gets two sets of links, so callers remove old links before placing again.
bool CTwoWayLinkSet::AddElementToBucket(unsigned short bucket, unsigned short element)
{
	// Both sides are tested before either allocates, so a refusal leaves no half-made pair behind.
	if (m_BucketSide.IsFull() || m_ElementSide.IsFull())
		return false;
	const unsigned short bucketLink = m_BucketSide.AllocLink(element, kNone);
	const unsigned short elementLink = m_ElementSide.AllocLink(bucket, bucketLink);
	// The bucket's link was made before its partner existed, so the partner's index is filled in
	// only now.
	m_BucketSide.Element(bucketLink).m_Other = elementLink;
	m_BucketSide.PushFront(m_BucketHead(m_pOwner, bucket), bucketLink);
	m_ElementSide.PushFront(m_ElementHead(m_pOwner, element), elementLink);
	++m_nLinks;
	return true;
}

// Walks the chain of one handle and takes each partner out of whichever chain it sits in on the
// other side. For a renderable in leaves 5 and 9, both leaves lose one link and their other
// renderables stay linked. The cost follows the handle's own links, not the length of the leaves'
// chains.
void CTwoWayLinkSet::RemoveChain(CChains &walked, HeadAccessor walkedHead, CChains &other, HeadAccessor otherHead,
	unsigned short handle)
{
	unsigned short &head = walkedHead(m_pOwner, handle);
	for (unsigned short link = head; link != kNone;)
	{
		// Read before the link is freed, because FreeLink makes a link its own next and the loop
		// would never move on.
		const unsigned short next = walked.Next(link);
		const Link &entry = walked.Element(link);
		// The entry refers to the walked link's storage, so that link is freed last, after its
		// handle and partner index have been used.
		other.Unchain(otherHead(m_pOwner, entry.m_Handle), entry.m_Other);
		other.FreeLink(entry.m_Other);
		walked.FreeLink(link);
		--m_nLinks;
		link = next;
	}
	// The walked links were freed without being unchained one by one, so the head is reset once at
	// the end. A handle without links passes through unchanged.
	head = kNone;
}

void CTwoWayLinkSet::RemoveElement(unsigned short element)
{
	RemoveChain(m_ElementSide, m_ElementHead, m_BucketSide, m_BucketHead, element);
}

void CTwoWayLinkSet::RemoveBucket(unsigned short bucket)
{
	RemoveChain(m_BucketSide, m_BucketHead, m_ElementSide, m_ElementHead, bucket);
}

void CTwoWayLinkSet::EnsureCapacity(int count)
{
	m_BucketSide.EnsureCapacity(count);
	m_ElementSide.EnsureCapacity(count);
}

// The heads in the owner's records are not reset here and would point at freed links. The records
// must therefore be purged along with the set, as FreeTables does.
void CTwoWayLinkSet::Purge()
{
	m_BucketSide.Purge();
	m_ElementSide.Purge();
	m_nLinks = 0;
}

// ---------------------------------------------------------------------------
// Placement and world render boxes

// The box by which a record is placed in leaves: a bone-merged entity's is
// its parent's placement box grown by its reach (no bones of the parent are
// set up for this), anything else's its world render box.
static void ComputeLeafPlacementBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs)
{
	C_BaseEntity *entity = EntityOfRenderable(renderable);
	if (entity && entity->IsBoneMergedToParent())
	{
		// Climbs until an ancestor that is not bone-merged gives a real box, then grows it once
		// per level on the way back. An item merged to a weapon that is merged to a player gets
		// the player's box, grown by the weapon's reach and then by the item's. It relies on a
		// bone-merged entity having a move parent.
		ComputeLeafPlacementBounds(entity->GetMoveParentEntity(), mins, maxs);
		GrowByBoneMergeReach(entity, mins, maxs);
		return;
	}
	renderable->GetDrawBoundsWorld(mins, maxs);
}

// Unlike the leaf placement, this starts from the entity that is followed, and a merged entity
// that is not animated or follows nothing falls through to its own box. The result is always
// aligned to the world axes.
void ComputeWorldRenderBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs)
{
	C_BaseEntity *entity = EntityOfRenderable(renderable);
	if (entity && entity->IsBoneMergedToParent())
	{
		C_BaseAnimating *animating = entity->AsAnimating();
		if (C_BaseEntity *followed = animating ? animating->FindFollowedEntity() : nullptr)
		{
			ComputeLeafPlacementBounds(followed, mins, maxs);
			GrowByBoneMergeReach(entity, mins, maxs);
			return;
		}
	}
	Vector localMins, localMaxs;
	renderable->GetDrawBounds(localMins, localMaxs);
	const QAngle &angles = renderable->GetDrawAngles();
	const Vector &origin = renderable->GetDrawOrigin();
	// Without rotation the box only needs shifting: -8 to 8 at origin 100 becomes 92 to 108. With
	// a rotation the result is the aligned box around the turned one, so a square of half-width 10
	// yawed by 45 degrees reaches about 14.1.
	if (angles == QAngle(0, 0, 0))
	{
		mins = localMins + origin;
		maxs = localMaxs + origin;
		return;
	}
	Matrix3x4 renderToWorld;
	AnglesOriginToMatrix3x4(angles, origin, renderToWorld);
	TransformBoxByMatrix3x4(renderToWorld, localMins, localMaxs, mins, maxs);
}

// ---------------------------------------------------------------------------
// The object and its link-set heads

CClientLeafSystem::CClientLeafSystem()
	: m_RenderablesInLeaves(this, LeafRenderableHead, RenderableLeafHead),
	  m_ShadowsInLeaves(this, LeafShadowHead, ShadowLeafHead),
	  m_ShadowsOnRenderables(this, RenderableShadowHead, ShadowRenderableHead)
{
}

// Calls nothing on the renderables still recorded; resetting their handles is done at level unload
// only.
CClientLeafSystem::~CClientLeafSystem()
{
	FreeTables();
}

// Built on the first call, so code that runs during static initialization can already ask for it.
CClientLeafSystem *ClientLeafSystem()
{
	static CClientLeafSystem s_System;
	return &s_System;
}

// These accessors let a link set reach chain heads that live in the records. The index is not
// checked here, so callers validate it first, and the reference holds only until the table grows
// or is purged.
unsigned short &CClientLeafSystem::LeafRenderableHead(void *owner, unsigned short leaf)
{
	return static_cast<CClientLeafSystem *>(owner)->m_Leaves[leaf].m_FirstRenderableLink;
}

unsigned short &CClientLeafSystem::RenderableLeafHead(void *owner, unsigned short handle)
{
	return static_cast<CClientLeafSystem *>(owner)->m_Renderables[handle].m_FirstLeafLink;
}

unsigned short &CClientLeafSystem::LeafShadowHead(void *owner, unsigned short leaf)
{
	return static_cast<CClientLeafSystem *>(owner)->m_Leaves[leaf].m_FirstShadowLink;
}

unsigned short &CClientLeafSystem::ShadowLeafHead(void *owner, unsigned short shadow)
{
	return static_cast<CClientLeafSystem *>(owner)->m_Shadows[shadow].m_FirstLeafLink;
}

unsigned short &CClientLeafSystem::RenderableShadowHead(void *owner, unsigned short handle)
{
	return static_cast<CClientLeafSystem *>(owner)->m_Renderables[handle].m_FirstShadowLink;
}

unsigned short &CClientLeafSystem::ShadowRenderableHead(void *owner, unsigned short shadow)
{
	return static_cast<CClientLeafSystem *>(owner)->m_Shadows[shadow].m_FirstRenderableLink;
}

// Tells that the slot is in use, not that it still belongs to the same renderable: a freed handle
// can be given to a later record.
bool CClientLeafSystem::IsValidRenderable(ClientRenderHandle_t handle) const
{
	return handle != kNone && m_Renderables.IsInList(handle);
}

bool CClientLeafSystem::IsValidShadow(ClientLeafShadowHandle_t handle) const
{
	return handle != kNone && m_Shadows.IsInList(handle);
}

IClientRenderable *CClientLeafSystem::RenderableOf(ClientRenderHandle_t handle) const
{
	return IsValidRenderable(handle) ? m_Renderables[handle].m_pRenderable : nullptr;
}

int CClientLeafSystem::RenderGroupOf(ClientRenderHandle_t handle) const
{
	return IsValidRenderable(handle) ? m_Renderables[handle].m_RenderGroup : -1;
}

int CClientLeafSystem::RenderFlagsOf(ClientRenderHandle_t handle) const
{
	return IsValidRenderable(handle) ? m_Renderables[handle].m_Flags : 0;
}

// Zero is returned for an unknown handle and is also what a record in no leaf holds, so the two
// cannot be told apart here.
int CClientLeafSystem::AreaOf(ClientRenderHandle_t handle) const
{
	return IsValidRenderable(handle) ? m_Renderables[handle].m_Area : 0;
}

// ---------------------------------------------------------------------------
// Game system

bool CClientLeafSystem::InitSystem()
{
	CallJournal_Record("CClientLeafSystem::InitSystem");
	return true;
}

void CClientLeafSystem::ShutdownSystem()
{
	CallJournal_Record("CClientLeafSystem::ShutdownSystem");
}

void CClientLeafSystem::OnLevelLoadBeforeEntities()
{
	m_Renderables.EnsureCapacity(1024);
	m_RenderablesInLeaves.EnsureCapacity(1024);
	m_ShadowsInLeaves.EnsureCapacity(256);
	m_ShadowsOnRenderables.EnsureCapacity(256);
	m_MovedList.EnsureCapacity(256);
	const int leafCount = engine ? engine->GetLevelLeafCount() : 0;
	// Leaf numbers are 16-bit: a level reporting more has no more here.
	const int count = std::clamp(leafCount, 0, 0xFFFF);
	// The leaves are appended, so leaf n is entry n only if the table was empty before. The purge
	// at level unload provides that.
	m_Leaves.EnsureCapacity(m_Leaves.Count() + count);
	for (int i = 0; i < count; ++i)
		m_Leaves.AddToTail(LeafRecord{kNone, kNone, 0, 0, -1});
}

void CClientLeafSystem::ClearRegisteredHandles()
{
	// Renderables that outlive the tables must not keep a handle that a
	// later record reuses.
	for (unsigned short i = m_Renderables.Head(); i != kNone; i = m_Renderables.Next(i))
		m_Renderables[i].m_pRenderable->GetRenderHandleRef() = INVALID_CLIENT_RENDER_HANDLE;
}

// The link sets and the tables that hold their heads go together; keeping either one would leave
// indexes into freed storage. The renderables' handles are not touched, so ClearRegisteredHandles
// has to run first, while the records can still be walked.
void CClientLeafSystem::FreeTables()
{
	m_ViewModels.Purge();
	m_Renderables.Purge();
	m_RenderablesInLeaves.Purge();
	m_Shadows.Purge();
	m_Leaves.Purge();
	m_ShadowsInLeaves.Purge();
	m_ShadowsOnRenderables.Purge();
	m_MovedList.Purge();
}

void CClientLeafSystem::OnLevelUnloadAfterEntities()
{
	ClearRegisteredHandles();
	FreeTables();
}

// Movement during a frame only queues handles; the leaf queries are run here, once per queued
// renderable, before the views are collected.
void CClientLeafSystem::PreRender()
{
	for (int i = m_MovedList.Count(); --i >= 0;)
	{
		const ClientRenderHandle_t handle = m_MovedList[i];
		if (!IsValidRenderable(handle))
			continue;
		// The old leaf and shadow links go first, because adding never replaces: a renderable that
		// stayed in leaf 5 would otherwise be linked to it twice. InsertIntoTree then finds the
		// new leaves and attaches the shadows met there.
		m_RenderablesInLeaves.RemoveElement(handle);
		m_ShadowsOnRenderables.RemoveBucket(handle);
		DetachShadows(handle);
		InsertIntoTree(handle);
		// Cleared after the placement: if computing the box marks this same renderable as moved,
		// the flag is still set and no second entry is queued.
		m_Renderables[handle].m_Flags &= ~RENDER_FLAGS_HASCHANGED;
	}
	m_MovedList.RemoveAll();
}

// ---------------------------------------------------------------------------
// Records

void CClientLeafSystem::NewRenderableRecord(IClientRenderable *renderable, int group, int flags)
{
	// A refusal leaves the renderable's handle as it was, so a caller must check the handle before
	// using it.
	if (m_Renderables.Count() >= kMaxRenderableRecords)
	{
		Warning("CClientLeafSystem: %d renderables are registered, no more are taken\n", m_Renderables.Count());
		return;
	}
	const EngineModel *model = renderable->GetModelPointer();
	// A renderable without a model gets neither model flag, and unless it is a static prop it then
	// receives no shadows. The type is read when the record is made, so the flags describe the
	// model of that moment.
	const int modelType = model && modelinfoclient ? modelinfoclient->GetModelType(model) : MODEL_TYPE_BAD;
	if (modelType == MODEL_TYPE_BRUSH)
		flags |= RENDER_FLAGS_BRUSH_MODEL;
	else if (modelType == MODEL_TYPE_STUDIO)
		flags |= RENDER_FLAGS_STUDIO_MODEL;
	RenderableRecord record;
	record.m_pRenderable = renderable;
	record.m_TranslucentLeafFrame = -1;
	record.m_CollectFrame = -1;
	record.m_ShadowStamp = 0;
	record.m_FirstLeafLink = kNone;
	record.m_RenderLeaf = kNone;
	// Flags and group are stored in one byte each, so a new flag or group value has to fit in
	// eight bits.
	record.m_Flags = static_cast<unsigned char>(flags);
	record.m_RenderGroup = static_cast<unsigned char>(group);
	record.m_FirstShadowLink = kNone;
	record.m_Area = 0;
	const ClientRenderHandle_t handle = m_Renderables.AddToTail(record);
	if (IsViewModelGroup(group))
		m_ViewModels.AddToTail(handle);
	renderable->GetRenderHandleRef() = handle;
}

// The record is not queued as moved, so PreRender will not place it; its leaves come through
// AssignRenderableLeaves. A translucent static prop keeps the translucent group and is known by
// its flag alone, while an opaque one gets the static prop group.
void CClientLeafSystem::CreateRenderableRecord(IClientRenderable *renderable, bool isStaticProp)
{
	int group = RENDER_GROUP_OPAQUE_ENTITY;
	int flags = 0;
	if (renderable->IsTranslucentModel())
	{
		group = RENDER_GROUP_TRANSLUCENT_ENTITY;
		const EngineModel *model = renderable->GetModelPointer();
		if (model && modelinfoclient && modelinfoclient->IsTranslucentTwoPass(model))
			flags |= RENDER_FLAGS_TWOPASS;
	}
	if (isStaticProp)
	{
		flags |= RENDER_FLAGS_STATIC_PROP;
		if (group == RENDER_GROUP_OPAQUE_ENTITY)
			group = RENDER_GROUP_OPAQUE_STATIC_PROP;
	}
	NewRenderableRecord(renderable, group, flags);
}

// Nothing is placed yet: the record starts out marked as changed and the next PreRender finds its
// leaves. The two-pass group is only a way of asking; it is stored as the translucent group plus a
// flag.
void CClientLeafSystem::RegisterRenderable(IClientRenderable *renderable, int group)
{
	int flags = RENDER_FLAGS_HASCHANGED;
	if (group == RENDER_GROUP_TWOPASS)
	{
		group = RENDER_GROUP_TRANSLUCENT_ENTITY;
		flags |= RENDER_FLAGS_TWOPASS;
	}
	NewRenderableRecord(renderable, group, flags);
	const ClientRenderHandle_t handle = renderable->GetRenderHandleRef();
	// When the record was refused the handle may be an old value, so it is queued only if its
	// record really is this renderable's.
	if (IsValidRenderable(handle) && m_Renderables[handle].m_pRenderable == renderable)
		m_MovedList.AddToTail(handle);
}

void CClientLeafSystem::RemoveRenderableRecord(ClientRenderHandle_t handle)
{
	if (!IsValidRenderable(handle))
		return;
	RenderableRecord &record = m_Renderables[handle];
	record.m_pRenderable->GetRenderHandleRef() = INVALID_CLIENT_RENDER_HANDLE;
	// The flag tells whether the handle is queued, which saves searching the list for renderables
	// that did not move. A leftover entry would later name whichever record reuses the slot.
	if (record.m_Flags & RENDER_FLAGS_HASCHANGED)
		FastRemoveHandle(m_MovedList, handle);
	// Whatever its group says now: a raw group change may have moved it
	// away from the view-model groups while it stayed on the list.
	FastRemoveHandle(m_ViewModels, handle);
	// Needs the record's chain heads and its renderable pointer, so the record itself is removed
	// last.
	RemoveFromTree(handle);
	m_Renderables.Remove(handle);
}

// Changes the stored group alone. The two-pass flag and the view-model list stay as they were,
// unlike in SetRenderableGroup.
void CClientLeafSystem::SetRenderableGroupRaw(ClientRenderHandle_t handle, int group)
{
	if (IsValidRenderable(handle))
		m_Renderables[handle].m_RenderGroup = static_cast<unsigned char>(group);
}

void CClientLeafSystem::SetRenderableGroup(ClientRenderHandle_t handle, int group)
{
	if (!IsValidRenderable(handle))
		return;
	RenderableRecord &record = m_Renderables[handle];
	if (group == RENDER_GROUP_TWOPASS)
	{
		group = RENDER_GROUP_TRANSLUCENT_ENTITY;
		record.m_Flags |= RENDER_FLAGS_TWOPASS;
	}
	else
	{
		record.m_Flags &= ~RENDER_FLAGS_TWOPASS;
	}
	// Taken before the new group is written, since the view-model list changes only when the
	// renderable enters or leaves those groups. The search before adding covers a raw change: a
	// listed view model moved raw to the opaque group and then back through here would otherwise
	// be listed twice.
	const bool wasViewModel = IsViewModelGroup(record.m_RenderGroup);
	const bool isViewModel = IsViewModelGroup(group);
	if (wasViewModel && !isViewModel)
		FastRemoveHandle(m_ViewModels, handle);
	else if (!wasViewModel && isViewModel && m_ViewModels.Find(handle) < 0)
		m_ViewModels.AddToTail(handle);
	record.m_RenderGroup = static_cast<unsigned char>(group);
}

void CClientLeafSystem::MarkRenderableMoved(ClientRenderHandle_t handle)
{
	if (!IsValidRenderable(handle))
		return;
	RenderableRecord &record = m_Renderables[handle];
	// The flag doubles as membership of the moved list, so a renderable that moves five times in a
	// frame is queued and placed once.
	if (record.m_Flags & RENDER_FLAGS_HASCHANGED)
		return;
	record.m_Flags |= RENDER_FLAGS_HASCHANGED;
	m_MovedList.AddToTail(handle);
}

void CClientLeafSystem::SetAlternateSorting(ClientRenderHandle_t handle, bool alternate)
{
	if (!IsValidRenderable(handle))
		return;
	if (alternate)
		m_Renderables[handle].m_Flags |= RENDER_FLAGS_ALTERNATE_SORTING;
	else
		m_Renderables[handle].m_Flags &= ~RENDER_FLAGS_ALTERNATE_SORTING;
}

// ---------------------------------------------------------------------------
// Leaves of a record

void CClientLeafSystem::DetachShadows(ClientRenderHandle_t handle)
{
	// Dropping the links on this side does not reach the shadow manager, which has to be told
	// separately which receiver lost its shadows.
	const RenderableRecord &record = m_Renderables[handle];
	if (record.m_Flags & RENDER_FLAGS_BRUSH_MODEL)
		ClientShadowMgr()->DetachShadowsFromReceiver(record.m_pRenderable, SHADOW_RECEIVER_BRUSH_MODEL);
	else if (record.m_Flags & RENDER_FLAGS_STUDIO_MODEL)
		ClientShadowMgr()->DetachShadowsFromReceiver(record.m_pRenderable, SHADOW_RECEIVER_STUDIO_MODEL);
}

void CClientLeafSystem::RemoveFromTree(ClientRenderHandle_t handle)
{
	m_RenderablesInLeaves.RemoveElement(handle);
	m_ShadowsOnRenderables.RemoveBucket(handle);
	DetachShadows(handle);
}

void CClientLeafSystem::InsertIntoTree(ClientRenderHandle_t handle)
{
	// A new number makes every older stamp stale, so each shadow can be attached once more during
	// this placement.
	++m_nShadowEnumeration;
	Vector mins, maxs;
	ComputeLeafPlacementBounds(m_Renderables[handle].m_pRenderable, mins, maxs);
	// The system is its own enumerator: the query calls VisitLeaf for each leaf the box touches,
	// with the handle as context. Without an engine or a query the renderable ends up in no leaf
	// and in area 0.
	if (ISpatialQuery *query = engine ? engine->GetBSPTreeQuery() : nullptr)
		query->EnumerateLeavesInBox(mins, maxs, this, handle);
	// Reported after the whole enumeration, so one warning covers all leaves refused to this
	// renderable. The count is reset for the next one.
	WarnOfRefusedLinks(handle);
	UpdateArea(handle);
}

void CClientLeafSystem::WarnOfRefusedLinks(ClientRenderHandle_t handle)
{
	if (m_nRefusedLinks == 0)
		return;
	Warning("CClientLeafSystem: no room for more renderables in leaves, renderable %d left out of %d leaves\n",
		handle, m_nRefusedLinks);
	m_nRefusedLinks = 0;
}

void CClientLeafSystem::UpdateArea(ClientRenderHandle_t handle)
{
	int leaves[kMaxRenderableLeaves];
	const int count = GetRenderableLeafList(handle, leaves);
	m_Renderables[handle].m_Area =
		static_cast<short>(count <= 0 || !engine ? 0 : engine->GetLeavesArea(leaves, count));
}

bool CClientLeafSystem::VisitLeaf(int leaf, intptr_t context)
{
	const ClientRenderHandle_t handle = static_cast<ClientRenderHandle_t>(context);
	// The context's range is tested besides the narrowed handle, since the cast has already
	// dropped any upper bits.
	if (IsValidLeaf(leaf) && context >= 0 && context < kNone && IsValidRenderable(handle))
		AddRenderableToLeaf(leaf, handle);
	return true;
}

void CClientLeafSystem::AddRenderableToLeaf(int leaf, ClientRenderHandle_t handle)
{
	if (!m_RenderablesInLeaves.AddElementToBucket(static_cast<unsigned short>(leaf), handle))
	{
		++m_nRefusedLinks;
		return;
	}
	RenderableRecord &record = m_Renderables[handle];
	if (!(record.m_Flags & (RENDER_FLAGS_STATIC_PROP | RENDER_FLAGS_BRUSH_MODEL | RENDER_FLAGS_STUDIO_MODEL)))
		return;
	// Spares the walk over the leaf's shadows when the renderable declines; AddShadowToRenderable
	// asks again with each shadow's own flags.
	if (!record.m_pRenderable->AcceptsProjectedTextures(3))
		return;
	for (unsigned short link = m_Leaves[leaf].m_FirstShadowLink; link != kNone;
		 link = m_ShadowsInLeaves.NextInBucket(link))
	{
		const ClientLeafShadowHandle_t shadow = m_ShadowsInLeaves.ElementOfBucketLink(link);
		LeafShadowRecord &shadowRecord = m_Shadows[shadow];
		// A large shadow can share several leaves with the renderable. If both are in leaves 5 and
		// 9, it is attached at the first and skipped at the second, because its stamp already
		// holds this enumeration's number.
		if (shadowRecord.m_EnumerationStamp == m_nShadowEnumeration)
			continue;
		AddShadowToRenderable(handle, shadow);
		shadowRecord.m_EnumerationStamp = m_nShadowEnumeration;
	}
}

// Takes leaves the caller already knows instead of querying a box. They are added to any links the
// record has, and invalid leaf numbers are skipped.
void CClientLeafSystem::AssignRenderableLeaves(ClientRenderHandle_t handle, int leafCount,
	const unsigned short *leaves)
{
	if (!IsValidRenderable(handle) || !leaves)
		return;
	for (int i = 0; i < leafCount; ++i)
	{
		if (IsValidLeaf(leaves[i]))
			AddRenderableToLeaf(leaves[i], handle);
	}
	WarnOfRefusedLinks(handle);
	UpdateArea(handle);
}

bool CClientLeafSystem::IsRenderableInVisibleLeaf(IClientRenderable *renderable)
{
	int leaves[kMaxRenderableLeaves];
	const int count = GetRenderableLeafList(renderable->GetRenderHandleRef(), leaves);
	if (count < 0)
		return false;
	return render && render->AreAnyLeavesVisible(leaves, count);
}

// The array must have room for kMaxRenderableLeaves entries; further leaves are cut off. The leaf
// linked last comes first. A record in no leaf gives -1, like an unknown handle, so zero is never
// returned.
int CClientLeafSystem::GetRenderableLeafList(ClientRenderHandle_t handle, int *leaves)
{
	if (!IsValidRenderable(handle))
		return -1;
	const unsigned short head = m_Renderables[handle].m_FirstLeafLink;
	if (head == kNone)
		return -1;
	int count = 0;
	for (unsigned short link = head; link != kNone && count < kMaxRenderableLeaves;
		 link = m_RenderablesInLeaves.NextOfElement(link))
		leaves[count++] = m_RenderablesInLeaves.BucketOfElementLink(link);
	return count;
}

// Pass null to start, then hand back the value received. For a renderable linked to leaf 5 and
// then 9 the calls give 9, 5 and false. The iterator is a link index, so it is stale once the
// renderable is placed again. One variable may serve as both input and output, as the input is
// read before the output is written.
bool CClientLeafSystem::IterateRenderableLeaves(ClientRenderHandle_t handle, int *leaf,
	const unsigned short *inIterator, unsigned short *outIterator)
{
	if (!IsValidRenderable(handle) || !leaf)
		return false;
	unsigned short link;
	if (!inIterator)
	{
		link = m_Renderables[handle].m_FirstLeafLink;
	}
	else
	{
		// An iterator that is no link of the record's chain ends the walk.
		if (*inIterator == kNone || !m_RenderablesInLeaves.IsElementLink(*inIterator))
			return false;
		link = m_RenderablesInLeaves.NextOfElement(*inIterator);
	}
	if (link == kNone)
		return false;
	if (outIterator)
		*outIterator = link;
	*leaf = m_RenderablesInLeaves.BucketOfElementLink(link);
	return true;
}

// ---------------------------------------------------------------------------
// Detail ranges

void CClientLeafSystem::SetLeafDetailRange(int leaf, int firstDetailObject, int detailObjectCount)
{
	if (!IsValidLeaf(leaf))
		return;
	// Both values are kept in 16 bits, so the first index and the count must each lie between 0
	// and 65535.
	m_Leaves[leaf].m_FirstDetailObject = static_cast<unsigned short>(firstDetailObject);
	m_Leaves[leaf].m_DetailObjectCount = static_cast<unsigned short>(detailObjectCount);
}

void CClientLeafSystem::GetLeafDetailRange(int leaf, int &firstDetailObject, int &detailObjectCount)
{
	// Both outputs are written even for an invalid leaf, which reads as an empty range.
	firstDetailObject = IsValidLeaf(leaf) ? m_Leaves[leaf].m_FirstDetailObject : 0;
	detailObjectCount = IsValidLeaf(leaf) ? m_Leaves[leaf].m_DetailObjectCount : 0;
}

void CClientLeafSystem::MarkLeafDetailDrawn(int leaf, int buildNumber, int &firstDetailObject,
	int &detailObjectCount)
{
	if (IsValidLeaf(leaf))
		m_Leaves[leaf].m_DetailDrawMark = buildNumber;
	GetLeafDetailRange(leaf, firstDetailObject, detailObjectCount);
}

bool CClientLeafSystem::IsLeafDetailMarked(int leaf, int buildNumber)
{
	// Only the latest mark is kept, so a leaf matches just the build number it was last marked
	// with. A leaf without detail objects reports false even when marked.
	return IsValidLeaf(leaf) && m_Leaves[leaf].m_DetailDrawMark == buildNumber &&
		   m_Leaves[leaf].m_DetailObjectCount > 0;
}

// ---------------------------------------------------------------------------
// Shadows

ClientLeafShadowHandle_t CClientLeafSystem::RegisterShadow(unsigned short shadowManagerHandle, int flags)
{
	// Handles run from 0 to 0xFFFE. A new shadow lies in no leaf until it is projected; the shadow
	// manager's own handle is kept beside it, for calls to that manager and to enumerators.
	if (m_Shadows.Count() >= kMaxPoolEntries)
	{
		Warning("CClientLeafSystem: %d shadows are registered, no more are taken\n", m_Shadows.Count());
		return INVALID_LEAF_SHADOW_HANDLE;
	}
	return m_Shadows.AddToTail(
		LeafShadowRecord{kNone, kNone, 0, shadowManagerHandle, static_cast<unsigned short>(flags)});
}

void CClientLeafSystem::RemoveShadowFromLinks(ClientLeafShadowHandle_t handle)
{
	// A shadow is the element in both sets, with leaves and renderables as the buckets. Only this
	// class's links are dropped; the shadow manager is not called here.
	m_ShadowsInLeaves.RemoveElement(handle);
	m_ShadowsOnRenderables.RemoveElement(handle);
}

void CClientLeafSystem::UnregisterShadow(ClientLeafShadowHandle_t handle)
{
	if (!IsValidShadow(handle))
		return;
	// The chain heads are in the shadow's record, so the links must go before it.
	RemoveShadowFromLinks(handle);
	m_Shadows.Remove(handle);
}

void CClientLeafSystem::AddShadowToRenderable(ClientRenderHandle_t handle, ClientLeafShadowHandle_t shadow)
{
	RenderableRecord &record = m_Renderables[handle];
	const int flags = record.m_Flags;
	if (!(flags & (RENDER_FLAGS_STATIC_PROP | RENDER_FLAGS_BRUSH_MODEL | RENDER_FLAGS_STUDIO_MODEL)))
		return;
	const LeafShadowRecord &shadowRecord = m_Shadows[shadow];
	if (!record.m_pRenderable->AcceptsProjectedTextures(shadowRecord.m_Flags))
		return;
	// Linked before the manager is told: if there is no room, the shadow is attached on neither
	// side.
	if (!m_ShadowsOnRenderables.AddElementToBucket(handle, shadow))
	{
		Warning("CClientLeafSystem: no room for more shadows on renderables, shadow %d left off renderable %d\n",
			shadow, handle);
		return;
	}
	// The order decides when several flags are set: a static prop with a studio model counts as a
	// static prop, and a brush model comes before both.
	int kind = SHADOW_RECEIVER_STUDIO_MODEL;
	if (flags & RENDER_FLAGS_BRUSH_MODEL)
		kind = SHADOW_RECEIVER_BRUSH_MODEL;
	else if (flags & RENDER_FLAGS_STATIC_PROP)
		kind = SHADOW_RECEIVER_STATIC_PROP;
	ClientShadowMgr()->AttachShadowToReceiver(shadowRecord.m_ShadowManagerHandle, record.m_pRenderable, kind);
}

// The counterpart of AddRenderableToLeaf: whichever of the two enters a leaf second finds the
// other there, so shadows and renderables can be placed in either order.
void CClientLeafSystem::AddShadowToLeaf(int leaf, ClientLeafShadowHandle_t shadow)
{
	if (!IsValidLeaf(leaf) || !IsValidShadow(shadow))
		return;
	if (!m_ShadowsInLeaves.AddElementToBucket(static_cast<unsigned short>(leaf), shadow))
	{
		Warning("CClientLeafSystem: no room for more shadows in leaves, shadow %d left out of leaf %d\n", shadow,
			leaf);
		return;
	}
	for (unsigned short link = m_Leaves[leaf].m_FirstRenderableLink; link != kNone;
		 link = m_RenderablesInLeaves.NextInBucket(link))
	{
		const ClientRenderHandle_t handle = m_RenderablesInLeaves.ElementOfBucketLink(link);
		RenderableRecord &record = m_Renderables[handle];
		if (record.m_ShadowStamp == m_nShadowEnumeration)
			continue;
		// Here the stamp is on the renderable, because one shadow meets many of them. It is set
		// before the attempt, so a renderable that declines the shadow is not asked again in the
		// next leaf.
		record.m_ShadowStamp = m_nShadowEnumeration;
		AddShadowToRenderable(handle, shadow);
	}
}

void CClientLeafSystem::ProjectShadowAlongRay(ClientLeafShadowHandle_t handle, const Vector &origin,
	const Vector &direction, const float *size, float maxDistance)
{
	if (!IsValidShadow(handle))
		return;
	// The shadow is placed afresh each time, so links from its last position are dropped before
	// the new leaves are found.
	RemoveShadowFromLinks(handle);
	++m_nShadowEnumeration;
	CTraceRay ray;
	ray.m_Start = origin;
	// The direction is used as given, so the sweep is maxDistance long only for a direction of
	// unit length.
	ray.m_Delta = direction * maxDistance;
	ray.m_StartOffset.Init();
	// A cube around the larger side: a 40 by 64 shadow sweeps with half-extents of 32 on every
	// axis, so it may reach more leaves than the shadow itself covers.
	const float extent = std::max(size[0], size[1]) * 0.5f;
	ray.m_Extents.Init(extent, extent, extent);
	// Marks the trace as a moving box rather than a thin line, so the extents count.
	ray.m_IsRay = 0;
	ray.m_IsSwept = 1;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	CShadowLeafEnum enumerator(this);
	if (ISpatialQuery *query = engine ? engine->GetBSPTreeQuery() : nullptr)
		query->EnumerateLeavesAlongRay(ray, &enumerator, handle);
}

void CClientLeafSystem::ProjectFlashlightVolume(ClientLeafShadowHandle_t handle, const Matrix4x4 &worldToLight)
{
	if (!IsValidShadow(handle))
		return;
	RemoveShadowFromLinks(handle);
	++m_nShadowEnumeration;
	Vector mins, maxs;
	// The leaves are found by the aligned box around the light's volume, so some may touch the box
	// but not the volume.
	VolumeBoundsFromMatrix4x4(worldToLight, mins, maxs);
	CShadowLeafEnum enumerator(this);
	if (ISpatialQuery *query = engine ? engine->GetBSPTreeQuery() : nullptr)
		query->EnumerateLeavesInBox(mins, maxs, &enumerator, handle);
}

void CClientLeafSystem::VisitShadowsInLeaves(int leafCount, const unsigned short *leaves,
	IClientLeafShadowEnum *enumerator)
{
	if (leafCount <= 0 || !leaves || !enumerator)
		return;
	// The stamps are shared with the placement code, so a new number is needed for shadows stamped
	// earlier to be visited.
	++m_nShadowEnumeration;
	for (int i = 0; i < leafCount; ++i)
	{
		if (!IsValidLeaf(leaves[i]))
			continue;
		for (unsigned short link = m_Leaves[leaves[i]].m_FirstShadowLink; link != kNone;
			 link = m_ShadowsInLeaves.NextInBucket(link))
		{
			LeafShadowRecord &shadow = m_Shadows[m_ShadowsInLeaves.ElementOfBucketLink(link)];
			if (shadow.m_EnumerationStamp == m_nShadowEnumeration)
				continue;
			shadow.m_EnumerationStamp = m_nShadowEnumeration;
			// Each shadow is reported once, even if several of the listed leaves hold it, and
			// under the manager's handle instead of the leaf system's. The next link is read after
			// this call, so the enumerator must not move or unregister shadows.
			enumerator->VisitShadow(shadow.m_ShadowManagerHandle);
		}
	}
}
