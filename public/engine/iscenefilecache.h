// The cache of compiled scenes.
#pragma once

#define SCENE_FILE_CACHE_INTERFACE_VERSION "SceneFileCache001"

class ISceneFileCache
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~ISceneFileCache() = default;
};
