// A pair set for the tests: unordered pairs of addresses, with a count of
// the pairs added and removed. Install it as g_pEntityPairHash for a test
// and put the previous one back:
//
//   CTestPairHash pairs;
//   IPhysicsObjectPairHash *saved = std::exchange(g_pEntityPairHash, &pairs);
//   ... g_pEntityPairHash = saved;
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/ivphysics.h"

class CTestPairHash final : public IPhysicsObjectPairHash
{
public:
	void AddObjectPair(void *a, void *b) override
	{
		++m_nAdded;
		if (!IsObjectPairInHash(a, b))
			m_Pairs.push_back(Key(a, b));
	}
	void RemoveObjectPair(void *a, void *b) override
	{
		++m_nRemoved;
		std::erase(m_Pairs, Key(a, b));
	}
	bool IsObjectPairInHash(void *a, void *b) override
	{
		return std::find(m_Pairs.begin(), m_Pairs.end(), Key(a, b)) != m_Pairs.end();
	}
	void RemoveAllPairsForObject(void *) override {}
	bool IsObjectInHash(void *object) override
	{
		for (const auto &pair : m_Pairs)
			if (pair.first == object || pair.second == object)
				return true;
		return false;
	}
	int GetPairCountForObject(void *) override { return 0; }
	int GetPairListForObject(void *, int, void **) override { return 0; }
	static std::pair<void *, void *> Key(void *a, void *b) { return a < b ? std::pair(a, b) : std::pair(b, a); }

	std::vector<std::pair<void *, void *>> m_Pairs;
	int m_nAdded = 0;
	int m_nRemoved = 0;
};
