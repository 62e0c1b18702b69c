// The engine's data cache.
#pragma once

#define DATACACHE_INTERFACE_VERSION "VDataCache003"

class IDataCache
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IDataCache() = default;
};
