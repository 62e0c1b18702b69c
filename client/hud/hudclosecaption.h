// CHudCloseCaption as the sound emitter reaches it: the HUD element that
// shows the close captions of sounds. Until the caption display is built it
// keeps the captions queued on it (the newest 64: token, duration, whether
// a player spoke it and whether it was given directly) and draws nothing.
#pragma once

#include <string>
#include <vector>

#include "client/hud/hudelement.h"

class CHudCloseCaption : public CHudElement
{
public:
	explicit CHudCloseCaption(const char *elementName) : CHudElement(elementName) {}
	const char *ElementClassName() override { return "CHudCloseCaption"; }

	// Queues the caption of a token (lower case) for the duration in seconds.
	void QueueCaptionToken(const char *token, float duration, bool fromPlayer, bool direct);

	struct QueuedCaption
	{
		std::string m_Token;
		float m_flDuration;
		bool m_bFromPlayer;
		bool m_bDirect;
	};
	const std::vector<QueuedCaption> &QueuedCaptions() const { return m_Queued; }
	void ClearQueuedCaptions() { m_Queued.clear(); }

private:
	std::vector<QueuedCaption> m_Queued;
};
