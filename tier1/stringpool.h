// CStringPool: a case-insensitive set of heap copies of texts (string
// interning). Equal texts, ignoring ASCII case, share one copy, and the
// first form added is the one kept.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlsortedtree.h"

class CStringPool
{
public:
	CStringPool();
	~CStringPool();
	CStringPool(const CStringPool &) = delete;
	CStringPool &operator=(const CStringPool &) = delete;

	// The pooled copy, or null (also for a null text).
	const char *Find(const char *text);
	// The pooled copy, made when absent; null for a null text.
	const char *Allocate(const char *text);
	// Frees every copy and empties the set.
	void FreeAll();

	unsigned int Count() const { return static_cast<unsigned int>(m_Strings.Count()); }

	// The order of the set: ASCII letters folded to lower case, bytes
	// compared unsigned.
	static bool CaselessLess(const char *const &a, const char *const &b);

protected:
	// 32-bit node numbers: a level's pool holds every name its templates'
	// instances are given (up to 10000 numbered instances of each), which
	// 16-bit numbers would not hold.
	CUtlSortedTree<const char *, unsigned int> m_Strings;
};
