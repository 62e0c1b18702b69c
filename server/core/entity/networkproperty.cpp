/*
 * Ties an entity to its engine edict and tells the engine when the entity's networked state or
 * visibility changed. A changed field goes through NoteFieldChanged, which either records its
 * offset in the frame's shared change table or, while changes are deferred, only sets a pending
 * flag that FireEvent later turns into a full update. Visibility data is rebuilt lazily: a dirty
 * flag on the outer entity is consumed by RefreshVisibility when a query needs it. Init has to
 * supply the outer entity before most calls have any effect.
 */
#include "server/core/entity/networkproperty.h"

#include <cstring>
#include <emmintrin.h>

#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"

CServerNetworkProperty::CServerNetworkProperty()
	: m_pOuter(nullptr), m_pEdict(nullptr), m_iEdictIndex(-1), m_bPendingStateChange(false)
{
	memset(&m_VisibilityInfo, 0, sizeof(m_VisibilityInfo));
	TimedEventInit(m_Timer, &g_NetworkPropertyEventQueue, this);
}

CServerNetworkProperty::~CServerNetworkProperty()
{
	DetachEdict();
	// The event was initialised with a pointer to this object, so it must not stay queued once the
	// object is gone.
	TimedEventStop(m_Timer);
}

void CServerNetworkProperty::Init(CBaseEntity *outer)
{
	// Only forgets the edict; handing it back to the engine is DetachEdict's work.
	m_pEdict = nullptr;
	m_iEdictIndex = -1;
	m_bPendingStateChange = false;
	m_pOuter = outer;
	TimedEventInit(m_Timer, &g_NetworkPropertyEventQueue, this);
}

IHandleEntity *CServerNetworkProperty::GetHandleObject() const
{
	return m_pOuter;
}

CServerClassRecord *CServerNetworkProperty::GetNetworkClass()
{
	return m_pOuter ? m_pOuter->GetNetworkClass() : nullptr;
}

int CServerNetworkProperty::GetEngineFlags() const
{
	return m_pOuter ? m_pOuter->m_iEFlags : 0;
}

void CServerNetworkProperty::AddEngineFlags(int flags)
{
	if (!m_pOuter)
		return;
	m_pOuter->m_iEFlags |= flags;
	// The outer entity's flags are already updated here, so the transmit refresh sees the new
	// bits.
	if (flags & (EFL_FORCE_CHECK_TRANSMIT | EFL_IN_SKYBOX))
		m_pOuter->RefreshTransmitState();
	if ((flags & EFL_DIRTY_SPATIAL_INFO) && m_pEdict)
		m_pEdict->m_fStateFlags |= FL_EDICT_DIRTY_PVS_INFORMATION;
}

const char *CServerNetworkProperty::GetClassnameText()
{
	return m_pOuter ? m_pOuter->GetClassname() : "";
}

void CServerNetworkProperty::ReleaseEntity()
{
	if (m_pOuter)
		m_pOuter->DestroyAndFree();
}

int CServerNetworkProperty::GetAreaNumber()
{
	RefreshVisibility();
	return m_VisibilityInfo.m_nAreaNum;
}

void CServerNetworkProperty::FireEvent()
{
	// With nothing deferred since the last firing, the edict is left untouched.
	if (!m_bPendingStateChange)
		return;
	if (m_pEdict)
	{
		// The deferral kept no offsets, only the fact of a change, so the whole entity has to be
		// marked.
		m_pEdict->m_fStateFlags |= FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED;
		CEdictChangeRef *ref = engine->GetEdictChangeInfo(m_pEdict);
		if (ref)
			ref->m_iChangeInfoSerialNumber = 0;
	}
	m_bPendingStateChange = false;
}

void CServerNetworkProperty::AttachEdict(ServerEdict *edict)
{
	// With no edict supplied, the engine picks one; if it has none to give, the index stays -1 and
	// the property remains without an edict.
	if (!edict)
		edict = engine->CreateEdict(-1);
	m_pEdict = edict;
	m_iEdictIndex = edict ? engine->IndexOfEdict(edict) : -1;
	if (!edict)
		return;
	CBaseEntity *owner = GetEntityObject();
	edict->m_pUnk = owner;
	// Assigned rather than or-ed, so change flags left by the edict's previous use are dropped.
	edict->m_fStateFlags = owner ? FL_EDICT_FULL : 0;
}

void CServerNetworkProperty::DetachEdict()
{
	if (!m_pEdict)
		return;
	// The links are cleared before the edict goes back to the engine, so it no longer points at
	// this entity. A second call finds a null edict and does nothing.
	m_pEdict->m_pUnk = nullptr;
	m_pEdict->m_pNetworkable = nullptr;
	m_pEdict->m_fStateFlags = 0;
	engine->RemoveEdict(m_pEdict);
	m_pEdict = nullptr;
	m_iEdictIndex = -1;
}

void CServerNetworkProperty::RefreshVisibility()
{
	if (!m_pOuter || !(m_pOuter->m_iEFlags & EFL_DIRTY_SPATIAL_INFO))
		return;
	// Cleared so that further queries reuse the cluster list until something marks the entity
	// dirty again.
	m_pOuter->m_iEFlags &= ~EFL_DIRTY_SPATIAL_INFO;
	if (m_pEdict)
		engine->BuildEntityClusterList(m_pEdict, &m_VisibilityInfo);
}

bool CServerNetworkProperty::TestHeadNode(const uint8 *visibleSet, int size)
{
	return engine->CheckHeadnodeVisible(m_VisibilityInfo.m_nHeadNode, visibleSet, size);
}

bool CServerNetworkProperty::IsInVisibleSet(ServerEdict *recipient, const uint8 *visibleSet, int size)
{
	RefreshVisibility();
	return TestVisibleSet(visibleSet, size);
}

// Passes only if one of the recipient's areas connects to the entity's area and the visible set
// also holds the entity. The visibility info is read as it stands, unlike in IsInVisibleSet, so it
// must be current before the call.
bool CServerNetworkProperty::IsInClientVisibleSet(const CCheckTransmitInfo *info)
{
	bool connected = false;
	int areaCount = info->m_AreasNetworked;
	if (areaCount > MAX_TRANSMIT_AREAS)
		areaCount = MAX_TRANSMIT_AREAS;
	for (int i = 0; i < areaCount && !connected; i++)
	{
		int area = info->m_Areas[i];
		if (engine->CheckAreasConnected(area, m_VisibilityInfo.m_nAreaNum))
			connected = true;
		else if (m_VisibilityInfo.m_nAreaNum2 != 0 && engine->CheckAreasConnected(area, m_VisibilityInfo.m_nAreaNum2))
			connected = true;
	}
	if (!connected)
		return false;
	return TestVisibleSet(info->m_PVS, info->m_nPVSSize);
}

void CServerNetworkProperty::SetUpdateInterval(float seconds)
{
	if (seconds != 0.0f)
	{
		if (!m_Timer.m_pQueue)
			return;
		m_Timer.m_flInterval = seconds;
		// At time 10 with an interval of 0.5, the first firing is due at 10.5. Zero seconds takes
		// the other branch and stops the timer.
		m_Timer.m_flNextTime = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + seconds;
		TimedEventStart(m_Timer);
	}
	else
	{
		TimedEventStop(m_Timer);
		m_Timer.m_flInterval = 0.0f;
	}
}

void CServerNetworkProperty::MarkFullyChanged()
{
	if (IsStateChangeDeferred())
	{
		m_bPendingStateChange = true;
		return;
	}
	if (!m_pEdict)
		return;
	m_pEdict->m_fStateFlags |= FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED;
	CEdictChangeRef *ref = engine->GetEdictChangeInfo(m_pEdict);
	if (ref)
		ref->m_iChangeInfoSerialNumber = 0;
}

void CServerNetworkProperty::NoteFieldChanged(int offset)
{
	if (IsStateChangeDeferred())
	{
		// The offset is dropped here, so even one deferred field costs a full update when
		// FireEvent runs.
		m_bPendingStateChange = true;
		return;
	}
	if (m_pEdict)
		ServerEdict::NoteChangedOffset(m_pEdict, offset);
}

namespace
{
// Whether the record already lists the offset. An entity changes many of
// its fields every tick, each noted as it changes: the list is compared
// eight offsets at a time. The record's 19 offsets and its count are 40
// bytes, read as two blocks of eight and one of four; lanes past the count
// are not looked at.
bool HoldsOffset(const CEdictChangeInfo &info, int offset)
{
	static_assert(sizeof(CEdictChangeInfo) == 40 && MAX_CHANGE_OFFSETS == 19, "the record's layout is read in blocks");
	// The clamp keeps the mask shift below at 38 bits or less, within the 64-bit value.
	const int count = info.m_nChangeOffsets < MAX_CHANGE_OFFSETS ? info.m_nChangeOffsets : MAX_CHANGE_OFFSETS;
	if (offset < 0 || offset > 0xFFFF)
		return false;  // no 16-bit entry equals it
	const __m128i key = _mm_set1_epi16(static_cast<short>(static_cast<uint16>(offset)));
	const uint8 *bytes = reinterpret_cast<const uint8 *>(&info);
	const uint64 low = static_cast<uint32>(
		_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)), key)));
	const uint64 middle = static_cast<uint32>(
		_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16)), key)));
	// Loads just the last 8 bytes, so nothing beyond the 40-byte record is read; the mask keeps
	// those four lanes.
	const uint64 high = static_cast<uint32>(
		_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes + 32)), key))) &
		0xFFu;
	// Two mask bits a lane: the first `count` lanes are the low 2 * count bits.
	const uint64 found = low | (middle << 16) | (high << 32);
	// With a count of 3 the mask is 0x3F: a match in lane 2 sets bits 4 and 5 and counts, while a
	// leftover value in lane 3 sets bits 6 and 7 and is ignored. A count of 0 gives an empty mask,
	// hence false.
	return (found & ((uint64(1) << (2 * count)) - 1)) != 0;
}
} // namespace

// A changed networked field is noted with its edict. Both limits (19 offsets
// a record, 100 records a frame) degrade to a full update of the entity,
// never to a lost change.
void ServerEdict::NoteChangedOffset(ServerEdict *edict, int offset)
{
	// A full update already covers every field, so single offsets no longer matter.
	if (edict->m_fStateFlags & FL_FULL_EDICT_CHANGED)
		return;
	edict->m_fStateFlags |= FL_EDICT_CHANGED;

	CEdictChangeRef *ref = engine->GetEdictChangeInfo(edict);
	CSharedEdictChangeInfo *shared = g_pSharedChangeInfo;
	// Equal serial numbers mean the edict already owns a record in the current table; otherwise
	// its index is stale and must not be used.
	if (ref->m_iChangeInfoSerialNumber == shared->m_iSerialNumber)
	{
		CEdictChangeInfo *info = &shared->m_ChangeInfos[ref->m_iChangeInfo];
		if (HoldsOffset(*info, offset))
			return;
		if (info->m_nChangeOffsets == MAX_CHANGE_OFFSETS)
		{
			// A 20th distinct offset lands here: the record is disowned and the full flag makes
			// later calls return early.
			ref->m_iChangeInfoSerialNumber = 0;
			edict->m_fStateFlags |= FL_FULL_EDICT_CHANGED;
		}
		else
		{
			info->m_ChangeOffsets[info->m_nChangeOffsets] = static_cast<uint16>(offset);
			info->m_nChangeOffsets++;
		}
	}
	else if (shared->m_nChangeInfos == MAX_EDICT_CHANGE_INFOS)
	{
		ref->m_iChangeInfoSerialNumber = 0;
		edict->m_fStateFlags |= FL_FULL_EDICT_CHANGED;
	}
	else
	{
		ref->m_iChangeInfo = shared->m_nChangeInfos;
		shared->m_nChangeInfos++;
		// Stamping the serial number makes the edict's next change find this same record instead
		// of taking another.
		ref->m_iChangeInfoSerialNumber = shared->m_iSerialNumber;
		CEdictChangeInfo *info = &shared->m_ChangeInfos[ref->m_iChangeInfo];
		info->m_ChangeOffsets[0] = static_cast<uint16>(offset);
		info->m_nChangeOffsets = 1;
	}
}
