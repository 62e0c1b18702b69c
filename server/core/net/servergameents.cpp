// CServerGameEnts ("ServerGameEnts001"): the engine's bridge between its
// edicts and the server's entities, and the per-client transmit selection.
//
// The selection runs for every client before every update, so it reads the
// edicts' transmit bits straight from the engine's edict array and reaches
// an entity through the edict's pointer without a virtual call; only entities
// that decide each time and the walks up move-parent chains call into
// entities.
#include "server/core/gameinterface.h"

#include <cstdint>
#include <cstring>

#include "engine/checktransmitinfo.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/clientvisibility.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"

namespace
{
// The entity an edict holds. Every server object behind an edict is a
// CBaseEntity (the only IServerUnknown of the library), so the cast is the
// entity pointer itself.
inline CBaseEntity *EdictEntity(const ServerEdict *edict)
{
	return static_cast<CBaseEntity *>(edict->m_pUnk);
}

// Marks the index in the client's transmit set, and in its always-transmit
// set when the client has one (a broadcast relay).
inline void MarkIndex(CCheckTransmitInfo *info, int index)
{
	info->m_pTransmitEdict->Set(index);
	if (info->m_pTransmitAlways)
		info->m_pTransmitAlways->Set(index);
}

// The edict index of an entity from the edict array base; -1 without an
// edict or for an edict outside the array.
inline int IndexInArray(const ServerEdict *base, const CBaseEntity *entity)
{
	const ServerEdict *edict = entity->GetEdict();
	if (!edict)
		return -1;
	// One unsigned compare of the byte offset covers an edict before the
	// array and one past its end.
	const uintptr_t offset = reinterpret_cast<uintptr_t>(edict) - reinterpret_cast<uintptr_t>(base);
	if (offset >= sizeof(ServerEdict) * MAX_EDICTS)
		return -1;
	return static_cast<int>(offset / sizeof(ServerEdict));
}

// Marks an always-sent entity's index and the index of every move parent
// above it (parents without an edict in the array are passed over).
void MarkWithMoveParents(CCheckTransmitInfo *info, const ServerEdict *base, CBaseEntity *entity, int index)
{
	for (;;)
	{
		MarkIndex(info, index);
		if (!entity)
			return;
		CBaseEntity *parent = entity->MoveParentEntity();
		int parentIndex = -1;
		while (parent && (parentIndex = IndexInArray(base, parent)) < 0)
			parent = parent->MoveParentEntity();
		if (!parent)
			return;
		entity = parent;
		index = parentIndex;
	}
}

// How many places ahead in the index list entities are fetched into the
// cache, and the parts of an entity the selection reads for most entities:
// its engine flags (with its move parent beside them), the two lines of its
// visibility record (clusters, areas) and its first line, where the virtual
// table pointer lies that marking it (a virtual call) loads.
constexpr int kPrefetchDistance = 8;

// Always inlined: GCC finds a function that only loads and prefetches to be
// pure, and drops calls to a pure function whose result is unused, so out of
// line the prefetches would never run in its builds.
__attribute__((always_inline)) inline void PrefetchEntity(const ServerEdict *base, int index)
{
	if (index >= MAX_EDICTS)
		return;
	const CBaseEntity *entity = EdictEntity(base + index);
	if (!entity)
		return;
	const EntityVisibilityInfo &record = entity->NetworkProp()->VisibilityRecord();
	__builtin_prefetch(entity);
	__builtin_prefetch(&entity->m_iEFlags);
	// The parent handle is read for every entity that is not visible.
	__builtin_prefetch(&entity->m_hMoveParent);
	__builtin_prefetch(&record.m_nClusterCount);
	__builtin_prefetch(&record.m_nAreaNum);
}

// What one client's selection asks of the entities it tests, fixed for the
// call: the client's visible set and networked areas. The engine's answer to
// whether an area connects to one of the client's areas is kept per area
// number for the call (area-portal states are set before the selection and
// do not change during it), so the test costs one table look-up for most
// entities instead of a call into the engine per client area.
class CTransmitClientView
{
public:
	explicit CTransmitClientView(const CCheckTransmitInfo *info)
		: m_pInfo(info), m_pVisibleSet(info->m_PVS), m_nVisibleSetSize(info->m_nPVSSize)
	{
		m_nAreas = info->m_AreasNetworked;
		if (m_nAreas > MAX_TRANSMIT_AREAS)
			m_nAreas = MAX_TRANSMIT_AREAS;
		memset(m_AreaConnected, UNKNOWN, sizeof(m_AreaConnected));
	}

	// IsInClientVisibleSet for the entity at an edict index, its record
	// rebuilt first when stale. The answer is kept for the call: a move
	// parent is asked again for every child that is not visible itself, and
	// nothing moves during the selection. An entity found stale again is
	// rebuilt and asked again.
	__attribute__((always_inline)) bool InVisibleSetKept(CBaseEntity *entity, int index)
	{
		const bool stale = (entity->GetEngineFlags() & EFL_DIRTY_SPATIAL_INFO) != 0;
		const uint8 kept = m_Answer[index];
		if (!stale && kept != ANSWER_UNKNOWN)
			return kept == ANSWER_VISIBLE;
		CServerNetworkProperty *network = entity->NetworkProp();
		if (stale)
			network->RefreshVisibility();
		return InVisibleSetFresh(network, index);
	}

	// The same for an entity whose record is current (just refreshed): the
	// answer is worked out afresh and kept for the entity's move children.
	__attribute__((always_inline)) bool InVisibleSetFresh(CServerNetworkProperty *network, int index)
	{
		if (InVisibleSet(network))
		{
			KeepAnswer(index, ANSWER_VISIBLE);
			return true;
		}
		KeepAnswer(index, ANSWER_HIDDEN);
		return false;
	}

	// Whether the walk up the move-parent chain above the entity at an edict
	// index found no ancestor to send it with, with the call-out count then
	// equal to the count now.
	bool NothingAbove(int index, uint32 callouts) const
	{
		return (m_NothingAboveKnown[index >> 5] & (1u << (index & 31))) && m_NothingAboveAt[index] == callouts;
	}
	void KeepNothingAbove(int index, uint32 callouts)
	{
		m_NothingAboveKnown[index >> 5] |= 1u << (index & 31);
		m_NothingAboveAt[index] = callouts;
	}

private:
	// CServerNetworkProperty::IsInClientVisibleSet on the property's current
	// record: one of the client's areas connects to one of the entity's
	// areas, and the entity lies in the client's visible set.
	__attribute__((always_inline)) bool InVisibleSet(CServerNetworkProperty *network)
	{
		const EntityVisibilityInfo &record = network->VisibilityRecord();
		// Most areas connect to the client's: that test comes first.
		if (AreaConnected(record.m_nAreaNum) || (record.m_nAreaNum2 != 0 && AreaConnected(record.m_nAreaNum2)))
			[[likely]] return network->TestVisibleSet(m_pVisibleSet, m_nVisibleSetSize);
		return false;
	}

	enum
	{
		CACHED_AREAS = 256, // area numbers 0-255 are kept; others are asked each time
		UNKNOWN = -1,
		// The visible-set answer kept per edict index.
		ANSWER_UNKNOWN = 0,
		ANSWER_HIDDEN = 1,
		ANSWER_VISIBLE = 2,
	};

	// One byte per index, so that keeping an answer is a single store.
	__attribute__((always_inline)) void KeepAnswer(int index, uint8 answer) { m_Answer[index] = answer; }

	// The kept answer for the area, asked of the engine the first time.
	__attribute__((always_inline)) bool AreaConnected(int area)
	{
		if (static_cast<unsigned>(area) < CACHED_AREAS) [[likely]]
		{
			const int8 kept = m_AreaConnected[area];
			if (kept == 1) [[likely]]
				return true;
			if (kept == 0)
				return false;
		}
		return AskEngineAndKeep(area);
	}

	__attribute__((noinline)) bool AskEngineAndKeep(int area)
	{
		const bool connected = AskEngine(area);
		if (static_cast<unsigned>(area) < CACHED_AREAS)
			m_AreaConnected[area] = connected ? 1 : 0;
		return connected;
	}

	bool AskEngine(int area) const
	{
		for (int i = 0; i < m_nAreas; i++)
		{
			if (engine->CheckAreasConnected(m_pInfo->m_Areas[i], area))
				return true;
		}
		return false;
	}

	const CCheckTransmitInfo *m_pInfo;
	const uint8 *m_pVisibleSet;
	int m_nVisibleSetSize;
	int m_nAreas;
	int8 m_AreaConnected[CACHED_AREAS];
	// Per edict index: the kept visible-set answer (ANSWER_*).
	uint8 m_Answer[MAX_EDICTS] = {};
	// Per edict index: whether a walk above it that found nothing is kept,
	// and the call-out count it was kept at (read only when kept).
	uint32 m_NothingAboveKnown[MAX_EDICTS / 32] = {};
	uint32 m_NothingAboveAt[MAX_EDICTS];
};
} // namespace

namespace
{
// The last selection's number, and whether it is running.
uint32 g_nTransmitSelection = 0;
bool g_bTransmitSelectionRunning = false;

class CTransmitSelectionScope
{
public:
	CTransmitSelectionScope() : m_bOuter(g_bTransmitSelectionRunning)
	{
		if (++g_nTransmitSelection == 0)
			g_nTransmitSelection = 1;
		g_bTransmitSelectionRunning = true;
	}
	~CTransmitSelectionScope() { g_bTransmitSelectionRunning = m_bOuter; }
	CTransmitSelectionScope(const CTransmitSelectionScope &) = delete;
	CTransmitSelectionScope &operator=(const CTransmitSelectionScope &) = delete;

private:
	bool m_bOuter;
};
} // namespace

uint32 TransmitSelectionNumber()
{
	return g_bTransmitSelectionRunning ? g_nTransmitSelection : 0;
}

void CServerGameEnts::SetEdictArrayBase(ServerEdict *base)
{
	m_pEdictArrayBase = base;
}

void CServerGameEnts::MarkEntitiesTouching(ServerEdict *edict1, ServerEdict *edict2)
{
	CBaseEntity *entity1 = EdictToEntity(edict1);
	CBaseEntity *entity2 = EdictToEntity(edict2);
	if (!entity1 || !entity2)
		return;
	CTraceResult trace;
	UTIL_ClearTrace(trace);
	// CurrentAbsOrigin recomputes a stale absolute transform first.
	const Vector origin1 = entity1->CurrentAbsOrigin();
	const Vector origin2 = entity2->CurrentAbsOrigin();
	trace.m_vecEnd = (origin1 + origin2) * 0.5f;
	entity1->LinkMutualTouch(entity2, trace);
}

void CServerGameEnts::ReleaseEdictOwner(ServerEdict *edict)
{
	CBaseEntity *entity = EdictToEntity(edict);
	if (!entity)
		return;
	edict->m_pUnk = nullptr;
	edict->m_fStateFlags = 0;
	RemoveAllTouchLinks(entity);
	RemoveAllGroundLinks(entity);
	UTIL_DeleteEntityNow(entity);
}

ServerEdict *CServerGameEnts::EntityToEdict(CBaseEntity *entity)
{
	return entity ? entity->GetEdict() : nullptr;
}

CBaseEntity *CServerGameEnts::EdictToEntity(ServerEdict *edict)
{
	if (!edict || !edict->m_pUnk)
		return nullptr;
	return edict->m_pUnk->GetEntityObject();
}

void CServerGameEnts::SelectTransmitEntities(CCheckTransmitInfo *info, const uint16 *indices, int count)
{
	ServerEdict *base = m_pEdictArrayBase ? m_pEdictArrayBase : (engine ? engine->PEntityOfEntIndex(0) : nullptr);
	if (!info || !info->m_pTransmitEdict || !base)
		return;
	ServerEdict *clientEdict = info->m_pClientEnt ? info->m_pClientEnt : base;
	CBaseEntity *recipient = EdictToEntity(clientEdict);
	if (!recipient)
		return;
	const CTransmitSelectionScope selection;

	CModelCacheLock lock;
	const int skyBoxArea = TransmitRecipientSkyBoxArea(recipient);
	const bool isRelay = TransmitRecipientIsBroadcastRelay(recipient);
	// The engine's own per-client query made here has no use for the result;
	// this engine has none to make.

	CTransmitClientView view(info);
	CEdictBitSet *transmit = info->m_pTransmitEdict;
	// Counts the calls out of the loop (into entities, or marking), any of
	// which may change what the rest of the selection sees; kept answers
	// about ancestors hold only while the count stays.
	uint32 callouts = 0;
	const auto mark = [&](CBaseEntity *target, bool always) {
		++callouts;
		target->MarkForTransmit(info, always);
	};
	// Not visible itself: sent with an ancestor that is sent or visible.
	// The edict array and the transmit set are held by value, which spares
	// the walk a load through the closure at each step.
	const auto sendWithAncestor = [&, base, transmit](CBaseEntity *entity, int index) __attribute__((noinline)) {
		const uint32 calloutsBefore = callouts;
		bool found = false;
		for (CBaseEntity *ancestor = entity->MoveParentEntity(); ancestor; ancestor = ancestor->MoveParentEntity())
		{
			const int ancestorIndex = IndexInArray(base, ancestor);
			if (ancestorIndex < 0)
				continue;
			if (transmit->IsBitSet(ancestorIndex))
			{
				mark(entity, true);
				found = true;
				break;
			}
			const int ancestorFlags = base[ancestorIndex].m_fStateFlags & FL_EDICT_TRANSMIT_MASK;
			if (ancestorFlags & FL_EDICT_DONTSEND)
				break;
			if (ancestorFlags & FL_EDICT_ALWAYS)
			{
				mark(entity, true);
				found = true;
				break;
			}
			if (ancestorFlags == 0)
			{
				++callouts;
				if (ancestor->DecideTransmit(info) & FL_EDICT_ALWAYS)
				{
					mark(ancestor, true);
					mark(entity, true);
					found = true;
				}
				break;
			}
			if (view.InVisibleSetKept(ancestor, ancestorIndex))
			{
				mark(entity, true);
				found = true;
				break;
			}
			// The rest of the chain was walked for this ancestor, found
			// nothing, and nothing has been called since.
			if (view.NothingAbove(ancestorIndex, callouts))
				break;
		}
		if (!found && callouts == calloutsBefore)
			view.KeepNothingAbove(index, callouts);
	};
	// Decides an entity that is not simply sent when visible: always sent,
	// deciding each time, with a stale record, or sent to a relay or as part
	// of the sky box.
	const auto decideOther = [&](CBaseEntity *entity, int flags, int index)
		__attribute__((noinline)) {
		if (flags & FL_EDICT_ALWAYS)
		{
			++callouts;
			MarkWithMoveParents(info, base, entity, index);
			return;
		}

		if (!entity)
			return;
		int decided = flags;
		if (decided == 0)
		{
			++callouts;
			decided = entity->DecideTransmit(info);
			if (decided & FL_EDICT_ALWAYS)
			{
				mark(entity, true);
				return;
			}
		}
		if (!(decided & FL_EDICT_PVSCHECK))
			return;

		// The record is rebuilt here when stale (the area number is
		// IServerNetworkable::GetAreaNumber), and is current from here on.
		CServerNetworkProperty *network = entity->NetworkProp();
		if (entity->GetEngineFlags() & EFL_DIRTY_SPATIAL_INFO)
			network->RefreshVisibility();
		const int area = network->VisibilityRecord().m_nAreaNum;
		if (isRelay)
		{
			mark(entity, area == skyBoxArea);
			return;
		}
		if (area == skyBoxArea)
		{
			mark(entity, true);
			return;
		}
		if (view.InVisibleSetFresh(network, index))
		{
			mark(entity, false);
			return;
		}
		// Most entities have no parent: their empty handle is not resolved.
		if (entity->m_hMoveParent.IsValid())
			sendWithAncestor(entity, index);
	};
	// Decides one index of the list; the rest of the loop fetches ahead.
	// Most entities are sent when visible and have a current record: that
	// case is decided here, the others out of line.
	const auto decide = [&](int index) __attribute__((always_inline)) {
		if (index >= MAX_EDICTS)
			return;
		const ServerEdict *edict = base + index;
		const int flags = edict->m_fStateFlags & FL_EDICT_TRANSMIT_MASK;
		if (flags & FL_EDICT_DONTSEND)
			return;
		if (transmit->IsBitSet(index))
			return;
		CBaseEntity *entity = EdictEntity(edict);
		if (flags != FL_EDICT_PVSCHECK || !entity || isRelay || (entity->GetEngineFlags() & EFL_DIRTY_SPATIAL_INFO))
			[[unlikely]]
		{
			decideOther(entity, flags, index);
			return;
		}
		CServerNetworkProperty *network = entity->NetworkProp();
		if (network->VisibilityRecord().m_nAreaNum == skyBoxArea) [[unlikely]]
		{
			mark(entity, true);
			return;
		}
		if (view.InVisibleSetFresh(network, index))
		{
			mark(entity, false);
			return;
		}
		if (entity->m_hMoveParent.IsValid())
			sendWithAncestor(entity, index);
	};

	// The entities a few places ahead are fetched while one is decided:
	// the objects lie all over the heap. The edict records are fetched
	// further ahead, since finding an entity reads its edict.
	int i = 0;
	for (; i + 2 * kPrefetchDistance < count; ++i)
	{
		PrefetchEntity(base, indices[i + kPrefetchDistance]);
		if (indices[i + 2 * kPrefetchDistance] < MAX_EDICTS)
			__builtin_prefetch(base + indices[i + 2 * kPrefetchDistance]);
		decide(indices[i]);
	}
	for (; i < count; ++i)
	{
		if (i + kPrefetchDistance < count)
			PrefetchEntity(base, indices[i + kPrefetchDistance]);
		decide(indices[i]);
	}
}
