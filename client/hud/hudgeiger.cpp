/*
 * Stores the distance from the "Geiger" user message and decides from it whether the element may
 * draw. InitElement hooks the message, the static hook looks the element up by name when one
 * arrives, and WantsToDraw tests the stored range before it asks the base class.
 */
#include "client/hud/hudgeiger.h"

#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "game_shared/core/usermessages.h"
#include "panels/messagemap.h"
#include "tier1/bitbuf.h"

DECLARE_HUDELEMENT(CHudGeiger);

CHudGeiger::CHudGeiger(const char *elementName) : CHudElement(elementName), vgui::Panel(nullptr, "HudGeiger")
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudGeiger", "Panel", &CHudGeiger::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetHideFlags(0x8);
}

vgui::PanelMessageMap *CHudGeiger::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudGeiger");
	return s_pMap;
}

void CHudGeiger::InitElement()
{
	// Hooked once for the library: the hook finds whichever element exists.
	static bool s_Hooked = false;
	// If the name is not registered yet, s_Hooked stays false and a later InitElement tries again.
	if (!s_Hooked && g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("Geiger") >= 0)
	{
		g_pUserMessageRegistry->HookMessage("Geiger", &CHudGeiger::MsgFunc_Geiger);
		s_Hooked = true;
	}
	m_iGeigerRange = 0;
}

bool CHudGeiger::WantsToDraw()
{
	// Message bytes 1 to 249 pass (4 to 996); 250 gives 1000 and fails.
	return m_iGeigerRange > 0 && m_iGeigerRange < 1000 && CHudElement::WantsToDraw();
}

void CHudGeiger::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

void CHudGeiger::MsgFunc_Geiger(CBitReader &message)
{
	if (auto *element = dynamic_cast<CHudGeiger *>(gHUD.FindHudElement("CHudGeiger")))
		element->m_iGeigerRange = message.ReadByte() * 4;
}
