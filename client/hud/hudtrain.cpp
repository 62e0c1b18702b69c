/*
 * Keeps the byte of the server's "Train" message and lets the element draw only while that byte is
 * not 0. The static handler finds the element through gHUD by name, stores the value there, and
 * WantsToDraw reads it when next asked.
 */
#include "client/hud/hudtrain.h"

#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "game_shared/core/usermessages.h"
#include "panels/messagemap.h"
#include "tier1/bitbuf.h"

DECLARE_HUDELEMENT(CHudTrain);

CHudTrain::CHudTrain(const char *elementName) : CHudElement(elementName), vgui::Panel(nullptr, "HudTrain")
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudTrain", "Panel", &CHudTrain::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
	SetHideFlags(0x40);
}

vgui::PanelMessageMap *CHudTrain::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudTrain");
	return s_pMap;
}

void CHudTrain::InitElement()
{
	// Hooked once for the library: the hook finds whichever element exists.
	static bool s_Hooked = false;
	// When the message is not registered yet, s_Hooked stays false and a later call tries again.
	if (!s_Hooked && g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("Train") >= 0)
	{
		g_pUserMessageRegistry->HookMessage("Train", &CHudTrain::HandleTrainMessage);
		s_Hooked = true;
	}
	m_nTrainPosition = 0;
}

bool CHudTrain::WantsToDraw()
{
	return CHudElement::WantsToDraw() && m_nTrainPosition != 0;
}

void CHudTrain::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

void CHudTrain::HandleTrainMessage(CBitReader &message)
{
	// Without the element the byte is left unread and the message has no effect.
	if (auto *element = dynamic_cast<CHudTrain *>(gHUD.FindHudElement("CHudTrain")))
		element->m_nTrainPosition = message.ReadByte();
}
