// The sound-emitter system: the per-frame game system that owns the
// connection to the sound-script service for the life of the library.
// Start-up adds it as the last of the five fixed game systems; the service
// start, the level precaching and the emission of script sounds come with the
// sound code.
#pragma once

#include "server/core/gamesystem.h"

class CSoundEmitterSystem : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CSoundEmitterSystem"; }
};

// The library's one sound-emitter system.
CSoundEmitterSystem *SoundEmitterSystem();
