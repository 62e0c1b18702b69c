/*
 * Gives the local player's vehicle a panel to draw its own HUD in. WantsToDraw decides whether
 * that happens and PaintContents hands over to the vehicle. Both look the vehicle up anew, so no
 * pointer is kept between frames.
 */
#include "client/hud/hudvehicle.h"

#include "client/core/clientmode.h"
#include "client/game/zyrmodemanager.h"
#include "client/menus/baseviewport.h"
#include "client/physics/propvehicledriveable.h"
#include "client/player/baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "panels/messagemap.h"

DECLARE_HUDELEMENT(CHudVehicle);

namespace
{
vgui::Panel *VehicleHudParent()
{
	// Any missing link gives null, and the panel is then built without a parent.
	ClientModeZYRNormal *mode = GetClientModeZYRNormal();
	CBaseViewport *viewport = mode ? mode->GetViewportPanel() : nullptr;
	return dynamic_cast<vgui::Panel *>(viewport);
}
} // namespace

CHudVehicle::CHudVehicle(const char *elementName) : CHudElement(elementName), vgui::Panel(VehicleHudParent(), "HudVehicle")
{
	static bool s_Registered = vgui::ChainPanelMessageMap("CHudVehicle", "Panel", &CHudVehicle::StaticClassName);
	(void)s_Registered;
	SetHideFlags(16 | 512);
}

vgui::PanelMessageMap *CHudVehicle::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudVehicle");
	return s_pMap;
}

IClientVehicle *CHudVehicle::LocalPlayerVehicle()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	return player ? player->VehicleInterface() : nullptr;
}

bool CHudVehicle::WantsToDraw()
{
	// A vehicle entity that is no C_PropVehicleDriveable makes the cast null and skips the entry
	// test; the hide flags are asked last.
	IClientVehicle *vehicle = LocalPlayerVehicle();
	if (!vehicle)
		return false;
	// Hidden while the driver climbs in or out.
	if (auto *driveable = dynamic_cast<C_PropVehicleDriveable *>(vehicle->GetVehicleEntity());
		driveable && driveable->IsPlayingEntryOrExit())
		return false;
	return CHudElement::WantsToDraw();
}

void CHudVehicle::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

void CHudVehicle::PaintContents()
{
	if (IClientVehicle *vehicle = LocalPlayerVehicle())
		vehicle->DrawVehicleHud();
}
