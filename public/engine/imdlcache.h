// The model cache; its begin and end locks bracket entity work.
#pragma once

#define MODELCACHE_INTERFACE_VERSION "MDLCache004"

// Kinds of model data the cache keeps.
#define MDLCACHE_STUDIOHDR 0

class IModelCache
{
public:
	// Locks bracketing work that may touch model data (nestable).
	virtual void BeginLock() = 0;
	virtual void EndLock() = 0;
	// Switches asynchronous loading of one kind of model data on or off;
	// answers the previous setting (a cache without asynchronous loading: off).
	virtual bool SetAsyncLoad(int kind, bool enabled) { return false; }
	// The counter the cache moves whenever cached data of a kind may have
	// moved (pointers into it taken before are stale); null when the cache
	// keeps none for that kind.
	virtual int *GetFrameUnlockCounterPtr(int kind) { return nullptr; }

protected:
	~IModelCache() = default;
};
