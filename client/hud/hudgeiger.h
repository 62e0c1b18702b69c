// CHudGeiger ("HudGeiger", hide bits 0x8): the distance to the nearest
// radiation source, as the server's "Geiger" message last gave it (a byte
// in units of 4 world units; 0 when no source is near). It paints nothing
// and plays nothing; it is drawable only while the range is above 0 and
// below 1000.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"

class CBitReader;

class CHudGeiger : public CHudElement, public vgui::Panel
{
public:
	explicit CHudGeiger(const char *elementName);

	const char *ElementClassName() override { return "CHudGeiger"; }
	static const char *StaticClassName() { return "CHudGeiger"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void InitElement() override;
	void InitForVideoMode() override { m_iGeigerRange = 0; }
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override {}

	int GeigerRange() const { return m_iGeigerRange; }
	static void MsgFunc_Geiger(CBitReader &message);

private:
	int m_iGeigerRange = 0;
};
