#include "client/hud/hudclosecaption.h"

DECLARE_HUDELEMENT(CHudCloseCaption);

void CHudCloseCaption::QueueCaptionToken(const char *token, float duration, bool fromPlayer, bool direct)
{
	if (m_Queued.size() >= 64)
		m_Queued.erase(m_Queued.begin());
	m_Queued.push_back(QueuedCaption{token ? token : "", duration, fromPlayer, direct});
}
