// Symbol pools and the library-wide symbol pool.
#include "tier1/utlsymbolpool.h"

#include <atomic>

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/threadtools.h"
#include "tier1/strtools.h"
#include "tier1/asciichars.h"

namespace
{
// The entry that stands for the text being looked up.
constexpr uint16 SEARCH_ENTRY = 0xFFFF;
} // namespace

bool CUtlSymbolPool::CLess::operator()(const CStringPoolIndex &a, const CStringPoolIndex &b) const
{
	const char *textA = m_pPool->StringFromIndex(a);
	const char *textB = m_pPool->StringFromIndex(b);
	if (m_pPool->m_bInsensitive)
		return V_AsciiCaseCompare(textA, textB) < 0;
	return strcmp(textA, textB) < 0;
}

CUtlSymbolPool::CUtlSymbolPool(int growSize, int initSize, bool caseInsensitive)
	: m_Lookup(growSize, initSize, CLess{this}), m_bInsensitive(caseInsensitive), m_pUserSearchString(nullptr),
	  m_StringPools(8)
{
}

CUtlSymbolPool::~CUtlSymbolPool()
{
	Clear();
	m_Lookup.Purge();
	m_StringPools.Purge();
}

const char *CUtlSymbolPool::StringFromIndex(const CStringPoolIndex &index) const
{
	if (index.m_iPool == SEARCH_ENTRY && index.m_iOffset == SEARCH_ENTRY)
		return m_pUserSearchString;
	const StringPool_t *page = m_StringPools[index.m_iPool];
	return page->m_Data + index.m_iOffset;
}

UtlSymId_t CUtlSymbolPool::FindSymbol(const char *text) const
{
	if (!text)
		return UTL_INVAL_SYMBOL;

	// The search entry compares as the caller's text for this lookup.
	m_pUserSearchString = text;
	const CStringPoolIndex search = {SEARCH_ENTRY, SEARCH_ENTRY};
	const UtlSymId_t id = m_Lookup.Find(search);
	m_pUserSearchString = nullptr;
	return id;
}

UtlSymId_t CUtlSymbolPool::AddString(const char *text)
{
	if (!text)
		return UTL_INVAL_SYMBOL;

	const UtlSymId_t existing = FindSymbol(text);
	if (existing != UTL_INVAL_SYMBOL)
		return existing;

	// Symbols are 16-bit: a new one past the last value would alias the
	// invalid symbol (and an entry past the last page the search entry).
	if (m_Lookup.Count() >= MAX_SYMBOLS)
		Error("CUtlSymbolPool overflow!\n");

	const size_t len = strlen(text) + 1;

	int page = 0;
	for (; page < m_StringPools.Count(); ++page)
	{
		const StringPool_t *p = m_StringPools[page];
		if (p->m_TotalLen - p->m_SpaceUsed >= len)
			break;
	}

	if (page == m_StringPools.Count())
	{
		// Each symbol adds at most one page, so the symbol limit keeps this
		// one too; checked all the same, as page indices are 16-bit.
		if (m_StringPools.Count() >= MAX_PAGES)
			Error("CUtlSymbolPool overflow!\n");
		// A text longer than a page gets a page of exactly its size, so every
		// offset stays below the smallest page size.
		const size_t dataSize = len > size_t(MIN_PAGE_SIZE) ? len : size_t(MIN_PAGE_SIZE);
		StringPool_t *p = static_cast<StringPool_t *>(g_pMemAlloc->Alloc(offsetof(StringPool_t, m_Data) + dataSize));
		p->m_TotalLen = static_cast<uint32>(dataSize);
		p->m_SpaceUsed = 0;
		page = m_StringPools.AddToTail(p);
	}

	StringPool_t *p = m_StringPools[page];
	CStringPoolIndex index;
	index.m_iPool = static_cast<uint16>(page);
	index.m_iOffset = static_cast<uint16>(p->m_SpaceUsed);
	memcpy(p->m_Data + p->m_SpaceUsed, text, len);
	p->m_SpaceUsed += static_cast<uint32>(len);

	return m_Lookup.Insert(index);
}

const char *CUtlSymbolPool::GetString(UtlSymId_t symbol) const
{
	if (symbol == UTL_INVAL_SYMBOL)
		return "";
	if (!m_Lookup.IsValidIndex(symbol))
	{
		AssertMsg(false, "CUtlSymbolPool::GetString of an unknown symbol");
		return "";
	}
	return StringFromIndex(m_Lookup[symbol]);
}

void CUtlSymbolPool::Clear()
{
	m_Lookup.RemoveAll();
	for (int i = 0; i < m_StringPools.Count(); ++i)
		g_pMemAlloc->Free(m_StringPools[i]);
	m_StringPools.RemoveAll();
}

// ---------------------------------------------------------------------------
// The library-wide pool

namespace
{
CUtlSymbolPool *g_pGlobalSymbolPool = nullptr;

// The lock is made on first use (static initialisers of other files may add
// symbols before this file's statics exist, and the first use may come from
// several threads at once) and freed with the pool when the library unloads;
// a use after that makes a new one rather than touching freed memory.
std::atomic<CThreadMutex *> g_pGlobalSymbolMutex{nullptr};

CThreadMutex &GlobalSymbolMutex()
{
	CThreadMutex *mutex = g_pGlobalSymbolMutex.load(std::memory_order_acquire);
	if (!mutex)
	{
		CThreadMutex *fresh = new CThreadMutex;
		if (g_pGlobalSymbolMutex.compare_exchange_strong(mutex, fresh, std::memory_order_acq_rel))
			mutex = fresh;
		else
			delete fresh; // another thread made it first; mutex now holds its lock
	}
	return *mutex;
}

// Frees the library-wide pool and its lock when the library unloads.
struct CGlobalSymbolPoolCleanup
{
	~CGlobalSymbolPoolCleanup()
	{
		CGlobalSymbol::DestroyPool();
		delete g_pGlobalSymbolMutex.exchange(nullptr);
	}
} g_GlobalSymbolPoolCleanup;
} // namespace

CUtlSymbolPool *CGlobalSymbol::GetPool()
{
	CAutoLock lock(GlobalSymbolMutex());
	if (!g_pGlobalSymbolPool)
		g_pGlobalSymbolPool = new CUtlSymbolPool(0, 32, false);
	return g_pGlobalSymbolPool;
}

void CGlobalSymbol::DestroyPool()
{
	CAutoLock lock(GlobalSymbolMutex());
	delete g_pGlobalSymbolPool;
	g_pGlobalSymbolPool = nullptr;
}

CGlobalSymbol::CGlobalSymbol(const char *text)
{
	CAutoLock lock(GlobalSymbolMutex());
	m_Id = GetPool()->AddString(text);
}

const char *CGlobalSymbol::GetText() const
{
	const CThreadMutex &mutex = GlobalSymbolMutex();
	CAutoLockT<const CThreadMutex> lock(mutex);
	return GetPool()->GetString(m_Id);
}

bool CGlobalSymbol::Equals(const char *text) const
{
	if (m_Id == UTL_INVAL_SYMBOL || !text)
		return false;
	return strcmp(GetText(), text) == 0;
}
