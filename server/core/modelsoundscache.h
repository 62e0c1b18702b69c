// The model-sounds cache ("modelsounds.cache"): for every studio model the
// sound names its animation events play. Started at library start-up after
// the scene cache and shut down at library shutdown. The repository file and
// its records come with the cached-file code; until then there is nothing to
// load and start-up always succeeds.
#pragma once

// False fails library start-up.
bool ModelSoundsCache_Init();
void ModelSoundsCache_Shutdown();
// Between ModelSoundsCache_Init and ModelSoundsCache_Shutdown.
bool ModelSoundsCache_IsInitialised();
