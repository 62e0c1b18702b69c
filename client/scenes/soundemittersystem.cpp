/*
 * Names the system's journal entries and hands out one shared instance, built on first call.
 */
#include "client/scenes/soundemittersystem.h"

CSoundEmitterSystem::CSoundEmitterSystem()
	: CJournaledGameSystem("CSoundEmitterSystem", "CSoundEmitterSystem::InitSystem",
		  "CSoundEmitterSystem::ShutdownSystem")
{
}

CSoundEmitterSystem *GetSoundEmitterSystem()
{
	static CSoundEmitterSystem s_System;
	return &s_System;
}
