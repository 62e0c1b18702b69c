// Voice routing between players: which client's voice the engine passes to
// which other client. Clients are numbered from 1 (their entity index); a
// number outside 1 .. the engine's client slots is refused.
#pragma once

#define VOICE_SERVER_INTERFACE_VERSION "VoiceServer001"

class IVoiceServer
{
public:
	// Whether the receiver hears the sender's voice; false for a number out
	// of range.
	virtual bool GetClientListening(int receiver, int sender) = 0;
	// Routes (or stops routing) the sender's voice to the receiver; false
	// (and nothing changed) for a number out of range.
	virtual bool SetClientListening(int receiver, int sender, bool listen) = 0;

protected:
	~IVoiceServer() = default;
};
