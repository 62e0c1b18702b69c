// Voice routing between players.
#pragma once

#define VOICE_SERVER_INTERFACE_VERSION "VoiceServer001"

class IVoiceServer
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IVoiceServer() = default;
};
