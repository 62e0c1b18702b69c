#include "host/net/snapshotstore.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/checktransmitinfo.h"
#include "engine/edict.h"
#include "engine/inetworkstringtable.h"
#include "game/iserverentity.h"
#include "game/serverclass.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

// The networkables are the server library's polymorphic objects: their type
// information is not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
// Serials of flattened class lists, unique over every store.
std::atomic<uint64_t> s_nNextClassesSerial{0};
} // namespace

NO_DYNAMIC_TYPE_CHECK bool CSnapshotStore::TakeKeptClasses(CServerClassRecord *classList)
{
	size_t count = 0;
	for (CServerClassRecord *record = classList; record && count < MAX_CLASSES; record = record->m_pNext, ++count)
	{
		if (count >= m_KeptRecords.size() || m_KeptRecords[count] != record ||
			m_KeptClasses[count].m_pTable != record->GetTable() ||
			m_KeptClasses[count].m_Name != (record->GetName() ? record->GetName() : ""))
			return false;
	}
	if (count != m_KeptRecords.size() || count == 0)
		return false;
	m_Classes = std::move(m_KeptClasses);
	m_Records = std::move(m_KeptRecords);
	m_nClassesSerial = m_nKeptSerial;
	m_KeptClasses.clear();
	m_KeptRecords.clear();
	for (size_t i = 0; i < m_Classes.size(); i++)
	{
		m_Records[i]->m_ClassID = static_cast<int32>(i);
		m_Classes[i].m_Baseline.assign(m_Classes[i].m_Props.size(), NetPropValue());
	}
	return true;
}

NO_DYNAMIC_TYPE_CHECK void CSnapshotStore::BeginLevel(CServerClassRecord *classList, INetworkStringTable *baselines)
{
	EndLevel();
	m_pBaselines = baselines;
	m_bKeepClasses = true;
	if (TakeKeptClasses(classList))
	{
		m_HasBaseline.assign(m_Classes.size(), false);
		return;
	}
	m_nClassesSerial = ++s_nNextClassesSerial;
	for (CServerClassRecord *record = classList; record; record = record->m_pNext)
	{
		record->m_ClassID = static_cast<int32>(m_Classes.size());
		SnapshotClass cls;
		cls.m_Name = record->GetName() ? record->GetName() : "";
		SendTables::FlattenSendTable(record->GetTable(), cls.m_Props);
		cls.m_SharesPreviousPath = SendTables::SharesPreviousPath(cls.m_Props);
		cls.m_pTable = record->GetTable();
		cls.m_Baseline.resize(cls.m_Props.size());
		m_Classes.push_back(std::move(cls));
		m_Records.push_back(record);
		if (m_Classes.size() >= MAX_CLASSES)
			break;
	}
	m_HasBaseline.assign(m_Classes.size(), false);
	// Each class's base: the class whose table its "baseclass" table is.
	for (size_t i = 0; i < m_Records.size(); i++)
	{
		const SendPropTable *table = m_Records[i]->GetTable();
		const SendPropTable *base = nullptr;
		for (int p = 0; table && p < table->m_nProps; p++)
		{
			const SendProp &prop = table->m_pProps[p];
			if (prop.m_Type == SPT_DataTable && prop.m_pszName && !strcmp(prop.m_pszName, "baseclass"))
				base = prop.m_pNestedTable;
		}
		for (size_t j = 0; base && j < m_Records.size(); j++)
		{
			if (m_Records[j]->GetTable() == base)
				m_Classes[i].m_BaseClass = m_Classes[j].m_Name;
		}
	}
}

void CSnapshotStore::EndLevel()
{
	if (!m_Classes.empty() && m_bKeepClasses)
	{
		m_KeptClasses = std::move(m_Classes);
		m_KeptRecords = std::move(m_Records);
		m_nKeptSerial = m_nClassesSerial;
	}
	m_Classes.clear();
	m_Records.clear();
	m_nClassesSerial = 0;
	m_HasBaseline.clear();
	m_pBaselines = nullptr;
	m_pState = std::make_shared<SnapshotTickState>();
	m_States.reserve(MAX_STATES);
	m_States.assign(1, m_pState);
	m_bStateListed = true;
	// The spare value sets are shaped by the classes of the level that ends.
	m_pScratch.reset();
	m_nScratchClass = -1;
	for (std::vector<std::vector<NetPropValue> *> &ofClass : m_pPool->m_Free)
	{
		for (std::vector<NetPropValue> *values : ofClass)
			delete values;
	}
	m_pPool->m_Free.clear();
	m_pPool->m_nFree = 0;
	m_pCache->Clear();
	m_nTick = -1;
	m_nPackedCount = 0;
}

void CSnapshotStore::ForgetClasses()
{
	m_KeptClasses.clear();
	m_KeptRecords.clear();
	m_nKeptSerial = 0;
	m_bKeepClasses = false;
}

CServerClassRecord *CSnapshotStore::GetClassRecord(int classIndex) const
{
	if (classIndex < 0 || classIndex >= static_cast<int>(m_Records.size()))
		return nullptr;
	return m_Records[static_cast<size_t>(classIndex)];
}

NO_DYNAMIC_TYPE_CHECK int CSnapshotStore::ClassOf(const ServerEdict &edict) const
{
	if (edict.IsFree() || !edict.m_pNetworkable)
		return -1;
	CServerClassRecord *record = edict.m_pNetworkable->GetNetworkClass();
	if (!record)
		return -1;
	const int id = record->m_ClassID;
	if (id < 0 || id >= static_cast<int>(m_Records.size()) || m_Records[static_cast<size_t>(id)] != record)
		return -1;
	return id;
}

NO_DYNAMIC_TYPE_CHECK void CSnapshotStore::PackValues(const SnapshotClass &cls, const ServerEdict &edict, int index,
	std::vector<NetPropValue> &values, SnapshotRecipients &recipients) const
{
	IServerUnknown *unknown = edict.m_pUnk;
	const void *object = unknown ? static_cast<const void *>(unknown->GetEntityObject()) : nullptr;
	values.resize(cls.m_Props.size());
	recipients.m_Props.clear();
	m_Resolver.Begin(object, index);
	const uint8 *sharesPath =
		cls.m_SharesPreviousPath.size() == cls.m_Props.size() ? cls.m_SharesPreviousPath.data() : nullptr;
	// The table path's object and recipients, walked once for each run of
	// properties on the same path.
	const SendProxyRecipients *chosen = nullptr;
	const void *base = nullptr;
	bool all = true;
	for (size_t i = 0; i < cls.m_Props.size(); i++)
	{
		if (!sharesPath || !sharesPath[i])
		{
			chosen = nullptr;
			base = object ? m_Resolver.Resolve(cls.m_Props[i], chosen) : nullptr;
			all = true;
			if (base)
			{
				for (uint32 word : chosen->m_Bits)
					all = all && word == 0xFFFFFFFFu;
			}
		}
		if (!base)
		{
			// A table that sends nothing: its properties go to nobody.
			values[i] = NetPropValue();
			SendProxyRecipients none;
			none.ClearAllRecipients();
			recipients.m_Props.emplace_back(static_cast<int>(i), none);
			continue;
		}
		SendTables::PackValueAt(cls.m_Props[i], base, index, values[i]);
		if (!all)
			recipients.m_Props.emplace_back(static_cast<int>(i), *chosen);
	}
}

// The baseline is kept as the client decodes it, so that a value the writer
// leaves out for matching the baseline is the client's to the bit.
NO_DYNAMIC_TYPE_CHECK void CSnapshotStore::SetBaseline(int classIndex, const std::vector<NetPropValue> &values)
{
	SnapshotClass &cls = m_Classes[static_cast<size_t>(classIndex)];
	m_HasBaseline[static_cast<size_t>(classIndex)] = true;
	// The encoding's room is kept for the next class's baseline.
	static thread_local std::vector<uint8> s_Bytes(SNAPSHOT_MAX_BYTES);
	std::vector<uint8> &bytes = s_Bytes;
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	for (size_t i = 0; i < cls.m_Props.size(); i++)
		PropertyCodec::WriteValue(*cls.m_Props[i].m_pProp, values[i], writer, cls.m_Props[i].m_pElement);
	if (writer.IsOverflowed())
		return;
	const int length = (writer.m_iCurBit + 7) / 8;
	CBitReader reader(bytes.data(), length);
	std::vector<NetPropValue> decoded(cls.m_Props.size());
	const char *error = nullptr;
	for (size_t i = 0; i < cls.m_Props.size(); i++)
	{
		if (!PropertyCodec::ReadValue(*cls.m_Props[i].m_pProp, reader, decoded[i], &error,
				PropertyCodec::FloatCheck::Finite, cls.m_Props[i].m_pElement))
			return;
	}
	cls.m_Baseline = std::move(decoded);
	if (!m_pBaselines)
		return;
	char name[16];
	snprintf(name, sizeof(name), "%d", classIndex);
	m_pBaselines->AddStringWithUserData(name, length, bytes.data());
}

void CSnapshotStore::PackTick(int tick, ServerEdict *edicts, int count)
{
	m_nTick = tick;
	m_nPackedCount = 0;
	m_pCache->Clear();
	// Frames of earlier ticks keep the state they were built from (the
	// store's list of states holds it too when it is listed).
	if (m_pState.use_count() > (m_bStateListed ? 2 : 1))
		CopyState();
	SnapshotTickState &state = *m_pState;
	state.m_nTick = tick;
	if (count > SNAPSHOT_MAX_ENTITIES)
		count = SNAPSHOT_MAX_ENTITIES;
	for (int index = 0; index < SNAPSHOT_MAX_ENTITIES; index++)
	{
		SnapshotEntity &slot = state.m_Slots[index];
		const bool inUse = state.m_InUse.IsBitSet(index);
		const int classIndex = index < count ? ClassOf(edicts[index]) : -1;
		if (classIndex < 0)
		{
			if (inUse)
			{
				state.m_InUse.Clear(index);
				slot = SnapshotEntity();
			}
			continue;
		}
		ServerEdict &edict = edicts[index];
		const int serial = edict.m_NetworkSerialNumber & ((1 << SNAPSHOT_SERIAL_BITS) - 1);
		const bool sameEntity = inUse && slot.m_nSerial == serial && slot.m_nClass == classIndex;
		const bool flagged = (edict.m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED)) != 0;
		edict.m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
		if (sameEntity && !flagged)
			continue;

		const SnapshotClass &cls = m_Classes[static_cast<size_t>(classIndex)];
		if (m_pScratch && m_nScratchClass != classIndex)
			m_pScratch.reset();
		if (!m_pScratch)
		{
			m_pScratch = TakeValues(classIndex);
			m_nScratchClass = classIndex;
		}
		std::vector<NetPropValue> &values = *m_pScratch;
		PackValues(cls, edict, index, values, m_ScratchRecipients);
		++m_nPackedCount;
		if (!m_HasBaseline[static_cast<size_t>(classIndex)])
			SetBaseline(classIndex, values);
		if (!sameEntity)
			KeepSetsForNewEntity(classIndex, values);
		const bool sameRecipients = slot.m_pRecipients ? *slot.m_pRecipients == m_ScratchRecipients
													   : m_ScratchRecipients.m_Props.empty();
		if (sameEntity && sameRecipients && slot.m_Values.Get() == values)
			continue;
		state.m_InUse.Set(index);
		slot.m_nSerial = serial;
		slot.m_nClass = classIndex;
		slot.m_nChangeTick = tick;
		slot.m_Values.Adopt(std::move(m_pScratch));
		if (!sameRecipients)
			slot.m_pRecipients = m_ScratchRecipients.m_Props.empty() ? nullptr : KeepRecipients();
	}
}

std::shared_ptr<const SnapshotRecipients> CSnapshotStore::KeepRecipients()
{
	for (std::shared_ptr<SnapshotRecipients> &set : m_RecipientSets)
	{
		if (set.use_count() == 1)
		{
			*set = m_ScratchRecipients;
			return set;
		}
	}
	std::shared_ptr<SnapshotRecipients> set = std::make_shared<SnapshotRecipients>(m_ScratchRecipients);
	if (m_RecipientSets.size() < MAX_RECIPIENT_SETS)
	{
		if (m_RecipientSets.capacity() < MAX_RECIPIENT_SETS)
			m_RecipientSets.reserve(MAX_RECIPIENT_SETS);
		m_RecipientSets.push_back(set);
	}
	return set;
}

// The packed state is held by frames (the store's list holds it too): the
// copy goes into a state of the list that nothing else holds any longer,
// else into a new one.
void CSnapshotStore::CopyState()
{
	for (std::shared_ptr<SnapshotTickState> &state : m_States)
	{
		if (state.use_count() == 1)
		{
			*state = *m_pState;
			m_pState = state;
			m_bStateListed = true;
			return;
		}
	}
	m_pState = std::make_shared<SnapshotTickState>(*m_pState);
	m_bStateListed = m_States.size() < MAX_STATES;
	if (m_bStateListed)
		m_States.push_back(m_pState);
}

CSnapshotStore::ValuePool::~ValuePool()
{
	for (std::vector<std::vector<NetPropValue> *> &ofClass : m_Free)
	{
		for (std::vector<NetPropValue> *values : ofClass)
			delete values;
	}
	for (void *block : m_FreeBlocks)
		::operator delete(block);
}

// Allocates the shared counts of the value sets from the pool's spare
// blocks (all of one size: the one count type there is). It holds the pool,
// so that a count freed after the store went still has its pool.
template <class T>
struct CSnapshotStore::PoolAllocator
{
	using value_type = T;
	std::shared_ptr<ValuePool> m_pPool;

	explicit PoolAllocator(std::shared_ptr<ValuePool> pool) : m_pPool(std::move(pool)) {}
	template <class U>
	PoolAllocator(const PoolAllocator<U> &other) : m_pPool(other.m_pPool)
	{
	}

	T *allocate(size_t count)
	{
		const size_t size = count * sizeof(T);
		if (size == m_pPool->m_nBlockSize && !m_pPool->m_FreeBlocks.empty())
		{
			void *block = m_pPool->m_FreeBlocks.back();
			m_pPool->m_FreeBlocks.pop_back();
			return static_cast<T *>(block);
		}
		return static_cast<T *>(::operator new(size));
	}
	void deallocate(T *block, size_t count)
	{
		const size_t size = count * sizeof(T);
		if (m_pPool->m_nBlockSize == 0)
		{
			m_pPool->m_nBlockSize = size;
			m_pPool->m_FreeBlocks.reserve(ValuePool::MAX_FREE);
		}
		if (size == m_pPool->m_nBlockSize && m_pPool->m_FreeBlocks.size() < ValuePool::MAX_FREE)
			m_pPool->m_FreeBlocks.push_back(block);
		else
			::operator delete(block);
	}
	template <class U>
	bool operator==(const PoolAllocator<U> &other) const
	{
		return m_pPool == other.m_pPool;
	}
};

std::shared_ptr<std::vector<NetPropValue>> CSnapshotStore::TakeValues(int classIndex)
{
	ValuePool &pool = *m_pPool;
	const size_t which = static_cast<size_t>(classIndex);
	if (pool.m_Free.size() <= which)
	{
		// Each class's list of free sets starts with room for the sets its
		// entities let go of over a few ticks.
		const size_t before = pool.m_Free.size();
		pool.m_Free.resize(m_Classes.size() > which ? m_Classes.size() : which + 1);
		for (size_t i = before; i < pool.m_Free.size(); ++i)
			pool.m_Free[i].reserve(ValuePool::FREE_ROOM_PER_CLASS);
	}
	std::vector<std::vector<NetPropValue> *> &ofClass = pool.m_Free[which];
	std::vector<NetPropValue> *values = nullptr;
	if (!ofClass.empty())
	{
		values = ofClass.back();
		ofClass.pop_back();
		--pool.m_nFree;
	}
	else
		values = new std::vector<NetPropValue>;
	// Frames may outlive the store (and a level its classes): the pool lives
	// while a set does, and a set of a class it no longer has is freed.
	return std::shared_ptr<std::vector<NetPropValue>>(
		values,
		[pool = m_pPool, which](std::vector<NetPropValue> *released) {
			if (which < pool->m_Free.size() && pool->m_nFree < ValuePool::MAX_FREE)
			{
				pool->m_Free[which].push_back(released);
				++pool->m_nFree;
			}
			else
				delete released;
		},
		PoolAllocator<std::vector<NetPropValue>>(m_pPool));
}

void CSnapshotStore::KeepSetsForNewEntity(int classIndex, const std::vector<NetPropValue> &values)
{
	ValuePool &pool = *m_pPool;
	const size_t which = static_cast<size_t>(classIndex);
	if (which >= pool.m_Free.size())
		return;
	std::vector<std::vector<NetPropValue> *> &ofClass = pool.m_Free[which];
	while (ofClass.size() < MAX_STATES && pool.m_nFree < ValuePool::MAX_FREE)
	{
		ofClass.push_back(new std::vector<NetPropValue>(values));
		++pool.m_nFree;
	}
}

void CSnapshotStore::BuildFrame(const CEdictBitSet &transmit, SnapshotFrame &out) const
{
	out = SnapshotFrame();
	out.m_nTick = m_nTick;
	out.m_pState = m_pState;
	out.m_Transmit = transmit;
}

bool CSnapshotStore::PackNow(const ServerEdict &edict, int index, SnapshotEntity &out) const
{
	const int classIndex = ClassOf(edict);
	if (classIndex < 0)
		return false;
	out = SnapshotEntity();
	out.m_nSerial = edict.m_NetworkSerialNumber & ((1 << SNAPSHOT_SERIAL_BITS) - 1);
	out.m_nClass = classIndex;
	std::vector<NetPropValue> values;
	SnapshotRecipients recipients;
	PackValues(m_Classes[static_cast<size_t>(classIndex)], edict, index, values, recipients);
	out.m_Values = values;
	if (!recipients.m_Props.empty())
		out.m_pRecipients = std::make_shared<const SnapshotRecipients>(recipients);
	return true;
}

// ---------------------------------------------------------------------------
// One client's history

void CSnapshotClientHistory::Reset()
{
	while (m_nCount > 0)
		DropOldest();
	m_nFirst = 0;
	m_nAckTick = -1;
	m_nLastDeltaFrom = -1;
}

void CSnapshotClientHistory::DropOldest()
{
	SnapshotFrame &oldest = Slot(0);
	oldest.m_pState.reset();
	oldest.m_nTick = -1;
	m_nFirst = (m_nFirst + 1) % RING_SIZE;
	--m_nCount;
}

const SnapshotFrame *CSnapshotClientHistory::FindFrame(int tick) const
{
	for (int i = 0; i < m_nCount; ++i)
	{
		const SnapshotFrame &frame = Slot(i);
		if (frame.m_nTick == tick)
			return &frame;
	}
	return nullptr;
}

int CSnapshotClientHistory::GetDeltaBaseTick(int packedTick) const
{
	const SnapshotFrame *from = m_nAckTick >= 0 ? FindFrame(m_nAckTick) : nullptr;
	// Never a delta from the frame's own tick (or a later one).
	return from && from->m_nTick < packedTick ? from->m_nTick : -1;
}

bool CSnapshotClientHistory::WriteUpdate(const CSnapshotStore &store, const CEdictBitSet &transmit,
	CBitWriter &writer, const SnapshotSections *sections)
{
	if (m_Frames.empty())
		m_Frames.resize(RING_SIZE);
	const int baseTick = GetDeltaBaseTick(store.GetPackedTick());
	const SnapshotFrame *from = baseTick >= 0 ? FindFrame(baseTick) : nullptr;
	// The slot after the newest frame is free (at most MAX_FRAMES are kept).
	SnapshotFrame &frame = Slot(m_nCount);
	store.BuildFrame(transmit, frame);
	if (!WriteSnapshot(store.GetClasses(), from, frame, ++m_nSequence, writer, sections, &store.GetEncodeCache(),
			m_nClient))
	{
		frame.m_pState.reset();
		frame.m_nTick = -1;
		return false;
	}
	m_nLastDeltaFrom = from ? from->m_nTick : -1;
	// A frame of a tick already kept replaces it.
	if (m_nCount > 0 && Slot(m_nCount - 1).m_nTick == frame.m_nTick)
	{
		SnapshotFrame &kept = Slot(m_nCount - 1);
		kept.m_nTick = frame.m_nTick;
		kept.m_pState = std::move(frame.m_pState);
		kept.m_Transmit = frame.m_Transmit;
		frame.m_nTick = -1;
	}
	else
		++m_nCount;
	while (m_nCount > MAX_FRAMES)
		DropOldest();
	return true;
}

void CSnapshotClientHistory::Acknowledge(int tick)
{
	if (tick <= m_nAckTick)
		return;
	m_nAckTick = tick;
	// Updates are deltas from the newest acknowledged frame only: the frames
	// before it are never used again, and each holds a tick's packed state.
	if (!FindFrame(tick))
		return;
	while (Slot(0).m_nTick < tick)
		DropOldest();
}
