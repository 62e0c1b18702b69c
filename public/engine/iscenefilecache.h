// The cache of compiled scenes.
#pragma once

#define SCENE_FILE_CACHE_INTERFACE_VERSION "SceneFileCache001"

class ISceneFileCache
{
public:
	// Loads the compiled scene of that name into the cache (once; later
	// calls find it there).
	virtual void FindOrLoadScene(const char *sceneName) = 0;

protected:
	~ISceneFileCache() = default;
};
