// Case-insensitive string interning.
#include "tier1/stringpool.h"

#include <strings.h>

#include <cstring>

#include "tier1/asciichars.h"

// Keeps a tree of heap-allocated texts sorted by CaselessLess, so Find and Allocate treat ASCII
// case variants as one key. The tree holds bare pointers, so the pool deletes the copies itself.
CStringPool::CStringPool() : m_Strings(32, 256, CaselessLess)
{
}

CStringPool::~CStringPool()
{
	FreeAll();
	m_Strings.Purge();
}

bool CStringPool::CaselessLess(const char *const &a, const char *const &b)
{
	return V_AsciiCaseCompare(a, b) < 0;
}

const char *CStringPool::Find(const char *text)
{
	if (!text)
		return nullptr;
	const unsigned int i = m_Strings.Find(text);
	if (i == m_Strings.InvalidIndex())
		return nullptr;
	return m_Strings[i];
}

const char *CStringPool::Allocate(const char *text)
{
	if (!text)
		return nullptr;
	const unsigned int i = m_Strings.Find(text);
	if (i != m_Strings.InvalidIndex())
		return m_Strings[i];

	const size_t len = strlen(text) + 1;
	char *copy = new char[len];
	memcpy(copy, text, len);
	m_Strings.Insert(copy);
	return copy;
}

void CStringPool::FreeAll()
{
	// The texts are deleted before RemoveAll drops the pointers to them. Pointers returned earlier
	// by Find or Allocate dangle from here on.
	for (unsigned int i = m_Strings.FirstInorder(); i != m_Strings.InvalidIndex(); i = m_Strings.NextInorder(i))
		delete[] m_Strings[i];
	m_Strings.RemoveAll();
}
