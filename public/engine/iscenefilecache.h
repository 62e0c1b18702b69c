// The cache of scene files ("SceneFileCache001"): the engine keeps the
// scene files the libraries ask for and hands their bytes to whoever asked.
#pragma once

#include <cstddef>

#define SCENE_FILE_CACHE_INTERFACE_VERSION "SceneFileCache001"

// Receives the bytes of a scene file asked for with StartAsyncLoading.
class ISceneFileCacheCallback
{
public:
	// The file's bytes: binary is true when they are a compiled scene
	// (starting with "xvcd"), false for scene text. A missing file comes with
	// size 0 and no data. The data belong to the cache and are valid for the
	// call only. The answer is the receiver's own.
	virtual bool OnSceneDataLoaded(const char *fileName, bool binary, size_t size, const void *data) = 0;

protected:
	~ISceneFileCacheCallback() = default;
};

class ISceneFileCache
{
public:
	// Loads the compiled scene of that name into the cache (once; later
	// calls find it there).
	virtual void FindOrLoadScene(const char *sceneName) = 0;
	// Prints the cache's state and memory use on the console.
	virtual void OutputStatus() {}
	// Drops every cached scene and reads the ones it held again.
	virtual void Reload() {}
	// Loads the scene file and hands it to the callback; the callback may be
	// called during this call.
	virtual void StartAsyncLoading(ISceneFileCacheCallback *callback, const char *sceneName) {}

protected:
	~ISceneFileCache() = default;
};
