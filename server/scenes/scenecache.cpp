#include "server/scenes/scenecache.h"

namespace
{
bool g_bSceneCacheInitialised = false;
}

bool SceneCache_Init()
{
	g_bSceneCacheInitialised = true;
	return true;
}

void SceneCache_Shutdown()
{
	g_bSceneCacheInitialised = false;
}

bool SceneCache_IsInitialised()
{
	return g_bSceneCacheInitialised;
}

void ReloadSceneCache()
{
}
