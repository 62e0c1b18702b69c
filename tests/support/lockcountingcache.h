// A model cache that only counts how deep its lock is held, for tests that
// check which work runs inside the lock.
#pragma once

#include "engine/imdlcache.h"

class CLockCountingCache : public IModelCache
{
public:
	void BeginLock() override { ++m_nDepth; }
	void EndLock() override { --m_nDepth; }
	int m_nDepth = 0;
};
