// The sound-emitter system: the per-frame game system that owns the
// connection to the sound-script service for the life of the library.
// Start-up adds it as the last of the five fixed game systems; the service
// start, the level precaching and the emission of script sounds come with the
// sound code.
#pragma once

#include "game_shared/gamesystem.h"

class CSoundEmitterSystem : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CSoundEmitterSystem"; }

	// The entry's handle with every wave of it precached; a raw wave
	// (".wav" in any case, ".mp3") is precached directly and gives -1; a
	// name without an entry is reported once ("PrecacheScriptSound '%s'
	// failed, no such sound script entry\n") and gives -1.
	int PrecacheScriptSound(const char *name);
	// Precaches every wave of the entry.
	void PrecacheEntryWaves(int index);
};

// The library's one sound-emitter system.
CSoundEmitterSystem *SoundEmitterSystem();
