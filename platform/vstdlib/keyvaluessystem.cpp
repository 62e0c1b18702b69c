// Key-name symbols and key memory for the key-value trees of every library.
#include "vstdlib/ikeyvaluessystem.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/poolpoison.h"

namespace
{
class CKeyValuesSystem final : public IKeyValuesSystem
{
public:
	// A larger key size lets go of the kept blocks: they may be too small
	// for the keys that follow.
	void RegisterSizeofKeyValues(int size) override
	{
		if (size <= m_KeySize)
			return;
		std::lock_guard<std::mutex> lock(m_FreeMutex);
		while (FreeKey *key = m_pFreeKeys)
		{
			UnpoisonPooledBlock(key, static_cast<size_t>(m_KeySize));
			m_pFreeKeys = key->m_pNext;
			g_pMemAlloc->Free(key);
		}
		m_nFreeKeys = 0;
		m_KeySize = size;
	}

	// A key's memory comes from the keys freed before it when there is one
	// (panels send one another a few keys every frame): only keys of at
	// most the registered size take it.
	void *AllocKeyValuesMemory(int size) override
	{
		if (size < m_KeySize)
			size = m_KeySize;
		if (size <= m_KeySize)
		{
			std::lock_guard<std::mutex> lock(m_FreeMutex);
			if (FreeKey *key = m_pFreeKeys)
			{
				UnpoisonPooledBlock(key, static_cast<size_t>(m_KeySize));
				m_pFreeKeys = key->m_pNext;
				--m_nFreeKeys;
				return key;
			}
		}
		return g_pMemAlloc->Alloc(static_cast<size_t>(size > 0 ? size : 1));
	}

	// Kept for the next key when the block has room for any key (the
	// allocator tells its size; a block of a smaller key size registered
	// earlier, or one it cannot size, is freed), up to kMaxFreeKeys.
	void FreeKeyValuesMemory(void *mem) override
	{
		if (!mem)
			return;
		const size_t size = g_pMemAlloc->GetSize(mem);
		if (m_KeySize >= static_cast<int>(sizeof(FreeKey)) && size >= static_cast<size_t>(m_KeySize) &&
			size < 2 * static_cast<size_t>(m_KeySize))
		{
			std::lock_guard<std::mutex> lock(m_FreeMutex);
			if (m_nFreeKeys < kMaxFreeKeys)
			{
				FreeKey *key = static_cast<FreeKey *>(mem);
				key->m_pNext = m_pFreeKeys;
				m_pFreeKeys = key;
				++m_nFreeKeys;
				PoisonPooledBlock(key + 1, static_cast<size_t>(m_KeySize) - sizeof(FreeKey));
				return;
			}
		}
		g_pMemAlloc->Free(mem);
	}

	HKeySymbol GetSymbolForString(const char *name, bool create) override
	{
		if (!name)
			return INVALID_KEY_SYMBOL;
		std::string folded = Fold(name);
		std::lock_guard<std::mutex> lock(m_Mutex);
		auto it = m_Symbols.find(folded);
		if (it != m_Symbols.end())
			return it->second;
		if (!create)
			return INVALID_KEY_SYMBOL;
		HKeySymbol symbol = static_cast<HKeySymbol>(m_Texts.size());
		m_Texts.emplace_back(name);
		m_Symbols.emplace(std::move(folded), symbol);
		return symbol;
	}

	const char *GetStringForSymbol(HKeySymbol symbol) override
	{
		std::lock_guard<std::mutex> lock(m_Mutex);
		if (symbol < 0 || static_cast<size_t>(symbol) >= m_Texts.size())
			return nullptr;
		// A deque never moves its elements, so the text stays valid.
		return m_Texts[static_cast<size_t>(symbol)].c_str();
	}

private:
	static std::string Fold(const char *name)
	{
		std::string s(name);
		for (char &c : s)
		{
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char>(c - 'A' + 'a');
		}
		return s;
	}

	int m_KeySize = 0;
	// Freed keys' memory, a list through their first bytes, kept to the end
	// of the process (keys are freed by libraries' static objects too).
	struct FreeKey
	{
		FreeKey *m_pNext;
	};
	static constexpr int kMaxFreeKeys = 1024;
	std::mutex m_FreeMutex;
	FreeKey *m_pFreeKeys = nullptr;
	int m_nFreeKeys = 0;
	std::mutex m_Mutex;
	std::unordered_map<std::string, HKeySymbol> m_Symbols;
	std::deque<std::string> m_Texts;
};
} // namespace

IKeyValuesSystem *KeyValuesSystem()
{
	static CKeyValuesSystem s_System;
	return &s_System;
}
