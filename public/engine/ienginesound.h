// Sound playback (server side).
#pragma once

#define ENGINE_SOUND_SERVER_INTERFACE_VERSION "IEngineSoundServer003"

class IEngineSound
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IEngineSound() = default;
};
