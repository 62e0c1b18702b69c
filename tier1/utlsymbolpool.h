// CUtlSymbolPool: unique texts addressed by 16-bit symbols, and
// CGlobalSymbol, a symbol of the one library-wide pool.
//
// The texts are copied one after another into pages of at least 2048 bytes
// and stay at their address until the pool is cleared. An ordered tree of
// (page, offset) entries finds them; the symbol of a text is the node index
// of its entry. A lookup compares the entries with the caller's text through
// a search entry (both numbers 0xFFFF) that stands for that text.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlsortedtree.h"
#include "tier1/utlvector.h"

typedef unsigned short UtlSymId_t;
#define UTL_INVAL_SYMBOL ((UtlSymId_t)~0)

class CUtlSymbolPool
{
public:
	// At most this many symbols and pages: every 16-bit value but the
	// invalid one.
	enum
	{
		MAX_SYMBOLS = 0xFFFF,
		MAX_PAGES = 0xFFFF,
		MIN_PAGE_SIZE = 2048
	};

	// The tree's grow size (0: double when full) and initial node count;
	// case-insensitive pools match and order texts ignoring ASCII case.
	CUtlSymbolPool(int growSize = 0, int initSize = 0, bool caseInsensitive = false);
	~CUtlSymbolPool();
	CUtlSymbolPool(const CUtlSymbolPool &) = delete;
	CUtlSymbolPool &operator=(const CUtlSymbolPool &) = delete;

	// The text's symbol, adding the text when absent; UTL_INVAL_SYMBOL for
	// a null text. Adding a text beyond MAX_SYMBOLS is fatal.
	UtlSymId_t AddString(const char *text);
	// The text's symbol or UTL_INVAL_SYMBOL; nothing is added.
	UtlSymId_t FindSymbol(const char *text) const;
	// The symbol's text; the empty text for UTL_INVAL_SYMBOL.
	const char *GetString(UtlSymId_t symbol) const;
	// Removes every symbol and frees every page.
	void Clear();

protected:
	// Where a text lies: page index and offset in the page.
	struct CStringPoolIndex
	{
		uint16 m_iPool;
		uint16 m_iOffset;
	};

	// One allocation: sizes, then the texts.
	struct StringPool_t
	{
		uint32 m_TotalLen;
		uint32 m_SpaceUsed;
		char m_Data[1];
	};

	// Orders entries by their texts, reaching the texts through the pool.
	struct CLess
	{
		const CUtlSymbolPool *m_pPool;
		bool operator()(const CStringPoolIndex &a, const CStringPoolIndex &b) const;
	};

	const char *StringFromIndex(const CStringPoolIndex &index) const;

	CUtlSortedTree<CStringPoolIndex, uint16, CLess> m_Lookup;
	bool m_bInsensitive;
	// The text of a lookup in progress (the search entry's text).
	mutable const char *m_pUserSearchString;
	CUtlVector<StringPool_t *> m_StringPools;
};

// A symbol of the library-wide pool (case-sensitive), which every subsystem
// shares and which is guarded by tier0's mutex.
class CGlobalSymbol
{
public:
	CGlobalSymbol() : m_Id(UTL_INVAL_SYMBOL) {}
	// Adds the text to the library-wide pool when absent.
	CGlobalSymbol(const char *text);
	CGlobalSymbol(UtlSymId_t id) : m_Id(id) {}

	operator UtlSymId_t() const { return m_Id; }

	// The symbol's text; the empty text for the invalid symbol.
	const char *GetText() const;
	// False for the invalid symbol; else whether the text is the same, byte
	// for byte.
	bool Equals(const char *text) const;

	// The library-wide pool, created on first use.
	static CUtlSymbolPool *GetPool();
	// Deletes the library-wide pool (at unload); a later use creates it anew.
	static void DestroyPool();

private:
	UtlSymId_t m_Id;
};
