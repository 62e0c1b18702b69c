// The cache of compiled scenes, started at library start-up after the game
// systems and shut down at library shutdown. The cache's repository and its
// entries come with the scene code; until then there is nothing to load and
// start-up always succeeds.
#pragma once

// False fails library start-up.
bool SceneCache_Init();
void SceneCache_Shutdown();
// Between SceneCache_Init and SceneCache_Shutdown.
bool SceneCache_IsInitialised();
// The sound scripts were reloaded: the cache rebuilds the sound data it
// keeps of its scenes. It keeps none until the scene code fills it, so there
// is nothing to rebuild yet.
void ReloadSceneCache();
