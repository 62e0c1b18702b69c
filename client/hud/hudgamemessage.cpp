/*
 * Shows a short server text beside an icon and fades both out. The "GameMessage" user message
 * reaches a static handler, which finds the element by name and passes the data on. The element
 * stores the converted text with its start time and duration, and each paint works out the alpha
 * from these. A new message replaces the one on show and restarts the fade.
 */
#include "client/hud/hudgamemessage.h"

#include <algorithm>
#include <cmath>

#include "client/hud/hudshared.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtexture.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "game_shared/core/usermessages.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/bitbuf.h"

DECLARE_HUDELEMENT(CHudGameMessage);

namespace
{

} // namespace

CHudGameMessage::CHudGameMessage(const char *elementName)
	: CHudElement(elementName), vgui::Panel(HudViewportPanel(), "HudGameMessage")
{
	static bool s_Registered =
		vgui::ChainPanelMessageMap("CHudGameMessage", "Panel", &CHudGameMessage::StaticClassName);
	(void)s_Registered;
	SetHideFlags(0);
}

vgui::PanelMessageMap *CHudGameMessage::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudGameMessage");
	return s_pMap;
}

void CHudGameMessage::InitElement()
{
	if (g_pUserMessageRegistry)
		g_pUserMessageRegistry->HookMessage("GameMessage", &CHudGameMessage::HandleGameMessageMessage);
}

void CHudGameMessage::InitForVideoMode()
{
	// A missing icon also hides the text, because PaintContents returns without it.
	m_pIcon = gHUD.LookupIcon("message_icon");
	m_szText[0] = 0;
}

void CHudGameMessage::HandleGameMessageMessage(CBitReader &message)
{
	// The handler is static and has no object, so it asks the HUD for one. If none is found, the
	// message is dropped.
	if (auto *element = dynamic_cast<CHudGameMessage *>(gHUD.FindHudElement("CHudGameMessage")))
		element->HandleGameMessage(message);
}

void CHudGameMessage::HandleGameMessage(CBitReader &message)
{
	char text[256];
	message.ReadText(text, sizeof(text));
	// Cleared first, so that without a localizer the previous message does not appear again.
	m_szText[0] = 0;
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertANSIToUnicode(text, m_szText, sizeof(m_szText));
	m_flStartTime = HudCurTime();
	m_flDuration = 5.0f;
}

int CHudGameMessage::CurrentAlpha() const
{
	// Before the first message the duration is 0: nothing is visible (the
	// division would give NaN).
	if (m_flDuration <= 0.0f)
		return 0;
	// The fraction is negative once time has passed, so both terms below add up: at 2.5 s it is
	// -0.5, giving 0.75 + 0.25 = 1 and alpha 0. The clamp holds it at 0 from then on.
	const float a = (m_flStartTime - HudCurTime()) / m_flDuration;
	const float alpha = 255.0f - (3.0f * a * a - 2.0f * a * a * a) * 255.0f;
	return static_cast<int>(std::clamp(alpha, 0.0f, 255.0f));
}

void CHudGameMessage::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!m_pIcon || !surface)
		return;
	const int alpha = CurrentAlpha();
	m_pIcon->DrawStretched(0, 0, 32, 32, Color(255, 255, 255, alpha));
	vgui::FontId font = 0;
	if (vgui::ISchemeManager *schemes = vgui::SchemeService())
	{
		if (vgui::IScheme *scheme = schemes->GetIScheme(schemes->GetScheme("ClientScheme")))
			font = scheme->GetFont("Default", false);
	}
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(255, 255, 255, alpha);
	surface->DrawSetTextPos(32, 8);
	int length = 0;
	// Stops at 255 characters even if no terminator was met.
	while (length < 255 && m_szText[length])
		++length;
	surface->DrawPrintText(m_szText, length);
}
