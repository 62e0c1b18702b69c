// Sound playback (server side).
#pragma once

#define ENGINE_SOUND_SERVER_INTERFACE_VERSION "IEngineSoundServer003"

class IEngineSound
{
public:
	// Operations are added as the game code comes to need them.

	// Wave precache table: adds the wave when new; false when the table is full.
	virtual bool PrecacheSound(const char *wave, bool preload) = 0;
	// Whether the wave is in the precache table.
	virtual bool IsSoundPrecached(const char *wave) = 0;

protected:
	~IEngineSound() = default;
};
