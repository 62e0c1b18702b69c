// Values kept by a pair of objects' key (their two serials, never 0) in one
// flat table with open addressing: the narrow phase and the contact reports
// look a pair up every sub-step, and a chained hash map costs a walk through
// scattered nodes for each look-up. Entries are only added or overwritten,
// never removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class Value>
class CPairTable
{
public:
	// The value of a key, or null when it has none.
	Value *Find(uint64_t key)
	{
		if (m_Entries.empty())
			return nullptr;
		for (size_t i = Slot(key);; i = (i + 1) & (m_Entries.size() - 1))
		{
			if (m_Entries[i].m_nKey == key)
				return &m_Entries[i].m_Value;
			if (m_Entries[i].m_nKey == 0)
				return nullptr;
		}
	}

	// The value of a key, added (value-initialised) when it has none.
	Value &operator[](uint64_t key)
	{
		if (Value *found = Find(key))
			return *found;
		// At most half full: probes stay short.
		if ((m_nCount + 1) * 2 > m_Entries.size())
			Grow();
		size_t i = Slot(key);
		while (m_Entries[i].m_nKey != 0)
			i = (i + 1) & (m_Entries.size() - 1);
		m_Entries[i].m_nKey = key;
		m_Entries[i].m_Value = Value{};
		++m_nCount;
		return m_Entries[i].m_Value;
	}

	size_t Count() const { return m_nCount; }

private:
	struct Entry
	{
		uint64_t m_nKey = 0;
		Value m_Value{};
	};

	// Fibonacci hashing: the two serials mixed into the top bits.
	size_t Slot(uint64_t key) const
	{
		return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_nShift);
	}

	void Grow()
	{
		std::vector<Entry> old;
		old.swap(m_Entries);
		const size_t size = old.empty() ? 64 : old.size() * 2;
		m_Entries.resize(size);
		m_nShift = 64;
		for (size_t bits = size; bits > 1; bits >>= 1)
			--m_nShift;
		for (Entry &entry : old)
		{
			if (entry.m_nKey == 0)
				continue;
			size_t i = Slot(entry.m_nKey);
			while (m_Entries[i].m_nKey != 0)
				i = (i + 1) & (m_Entries.size() - 1);
			m_Entries[i] = entry;
		}
	}

	std::vector<Entry> m_Entries;
	size_t m_nCount = 0;
	unsigned m_nShift = 64;
};
