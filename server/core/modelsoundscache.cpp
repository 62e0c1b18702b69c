/*
 * One file-local flag, set by start-up and cleared by shutdown, is the whole state, so repeating
 * either call changes nothing.
 */
#include "server/core/modelsoundscache.h"

namespace
{
bool g_bModelSoundsCacheInitialised = false;
}

bool ModelSoundsCache_Init()
{
	g_bModelSoundsCacheInitialised = true;
	return true;
}

void ModelSoundsCache_Shutdown()
{
	g_bModelSoundsCacheInitialised = false;
}

bool ModelSoundsCache_IsInitialised()
{
	return g_bModelSoundsCacheInitialised;
}
