// CHudCrosshair as the weapons reach it: the HUD element that shows the
// crosshair. Until the crosshair display is built it keeps the icon and
// colour it was last given (none after a clear) and draws nothing.
#pragma once

#include "client/hud/hudelement.h"
#include "tier1/color.h"

class CHudTexture;

class CHudCrosshair : public CHudElement
{
public:
	explicit CHudCrosshair(const char *elementName) : CHudElement(elementName) {}
	const char *ElementClassName() override { return "CHudCrosshair"; }

	void SetCrosshair(CHudTexture *icon, const Color &colour)
	{
		m_pIcon = icon;
		m_Colour = colour;
	}
	void ResetCrosshair() { m_pIcon = nullptr; }

	CHudTexture *CrosshairIcon() const { return m_pIcon; }
	const Color &CrosshairColour() const { return m_Colour; }

private:
	CHudTexture *m_pIcon = nullptr;
	Color m_Colour;
};
