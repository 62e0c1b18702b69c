/*
 * Holds the single sound-emitter system and hands out its address.
 */
#include "server/core/soundemittersystem.h"

namespace
{
CSoundEmitterSystem g_SoundEmitterSystem;
}

CSoundEmitterSystem *SoundEmitterSystem()
{
	return &g_SoundEmitterSystem;
}
