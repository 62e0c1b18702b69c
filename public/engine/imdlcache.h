// The model cache; its begin and end locks bracket entity work.
#pragma once

#define MODELCACHE_INTERFACE_VERSION "MDLCache004"

class IModelCache
{
public:
	// Locks bracketing work that may touch model data (nestable).
	virtual void BeginLock() = 0;
	virtual void EndLock() = 0;
	// Switches asynchronous loading of one kind of model data on or off;
	// answers the previous setting (a cache without asynchronous loading: off).
	virtual bool SetAsyncLoad(int kind, bool enabled) { return false; }

protected:
	~IModelCache() = default;
};
