// A scope that holds the engine model cache's lock ("MDLCache004"): work that
// may touch model data (game-system hooks, entity work, bone setup) runs
// inside one. The lock nests; without a model cache the scope does nothing.
#pragma once

class IModelCache;

class CModelCacheLock
{
public:
	CModelCacheLock();
	~CModelCacheLock();
	CModelCacheLock(const CModelCacheLock &) = delete;
	CModelCacheLock &operator=(const CModelCacheLock &) = delete;

private:
	IModelCache *m_pCache;
};
