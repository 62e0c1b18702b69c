#include "client/hud/zyrrootpanel.h"

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "engine/ienginevgui.h"
#include "panels/controls.h"
#include "panels/messagemap.h"

namespace
{
C_ZYRRootPanel *s_pRootPanel = nullptr;

// The engine's panel of kind 2 is the client library's.
constexpr int kClientPanel = 2;
} // namespace

C_ZYRRootPanel::C_ZYRRootPanel(vgui::EnginePanel parent) : vgui::Panel(nullptr, "ZYR Root Panel")
{
	static bool s_Registered = vgui::ChainPanelMessageMap("C_ZYRRootPanel", "Panel", &C_ZYRRootPanel::StaticClassName);
	(void)s_Registered;
	AttachToParentHandle(parent);
	SetPaintFlag(false);
	SetPaintBorderFlag(false);
	SetPaintBackgroundFlag(false);
	SetPostChildPaintFlag(true);
	PlaceAndResize(0, 0, QueryScreenWidth(), QueryScreenHeight());
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 0);
}

vgui::PanelMessageMap *C_ZYRRootPanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("C_ZYRRootPanel");
	return s_pMap;
}

void CreateZyrRootPanel()
{
	// One root panel per panel system: starting again replaces the last one
	// rather than leaving it allocated under the engine's panel.
	DestroyZyrRootPanel();
	const vgui::EnginePanel parent = enginevgui ? static_cast<vgui::EnginePanel>(enginevgui->GetPanel(kClientPanel)) : 0;
	s_pRootPanel = new C_ZYRRootPanel(parent);
}

void DestroyZyrRootPanel()
{
	delete s_pRootPanel;
	s_pRootPanel = nullptr;
}

uintp ZyrRootPanelHandle()
{
	return s_pRootPanel ? static_cast<uintp>(s_pRootPanel->GetEnginePanel()) : 0;
}

C_ZYRRootPanel *ZyrRootPanel()
{
	return s_pRootPanel;
}
