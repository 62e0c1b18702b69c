// CHudVehicle ("HudVehicle"): lets the vehicle the local player sits in draw
// its own HUD items. Hidden without a local player or a vehicle (hide bits
// 16 and 512 as well); its panel paints no backdrop.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"

class IClientVehicle;

class CHudVehicle : public CHudElement, public vgui::Panel
{
public:
	explicit CHudVehicle(const char *elementName);

	const char *ElementClassName() override { return "CHudVehicle"; }
	static const char *StaticClassName() { return "CHudVehicle"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	// The vehicle interface of the vehicle the local player sits in, or none.
	static IClientVehicle *LocalPlayerVehicle();
};
