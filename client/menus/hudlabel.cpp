/*
 * A label that picks its backdrop only while its scheme is applied, from the selection flag held
 * at that moment.
 */
#include "client/menus/hudlabel.h"

#include "panels/messagemap.h"

CHudLabel::CHudLabel(vgui::Panel *parent, const char *name, const char *text) : vgui::Label(parent, name, text)
{
	static bool s_Declared = (vgui::ChainPanelMessageMap("CHudLabel", "Label", &StaticClassName), true);
	(void)s_Declared;
}

vgui::PanelMessageMap *CHudLabel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudLabel");
	return s_pMap;
}

void CHudLabel::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Label::ApplyScheme(scheme);
	// Set after the base class's step, so that nothing done there replaces it.
	SetBackgroundColor(SchemeColorOrWhite(m_bSelected ? "HudStatusSelectedBgColor" : "HudStatusBgColor", scheme));
}
