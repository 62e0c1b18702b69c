/*
 * Brings the client's GUI layer up and down and answers size and cursor queries for other panel
 * code. StartClientPanels connects the controls library and makes the root panel,
 * CreateGlobalOverlays hangs the overlays under parents the engine owns, and ShutdownClientPanels
 * takes down overlays, viewport and root panel before it releases the shared library objects. The
 * overlay owners are called directly through global pointers, so those must be set before either
 * overlay function runs. The size and cursor helpers look up their service on each call and leave
 * zeros when it is missing.
 */
#include "client/menus/panelsystem.h"

#include "client/core/calljournal.h"
#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hudtexture.h"
#include "engine/iengineclient.h"
#include "client/hud/zyrrootpanel.h"
#include "engine/ienginevgui.h"
#include "engine/vgui/iinput.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier1/convar.h"

vgui::IInputInternal *g_pInputInternal = nullptr;

namespace
{
// The engine's panels of these kinds.
constexpr int kClientPanel = 2;
constexpr int kToolParent = 3;
constexpr int kOverlayParent = 6;

CConsole s_Console;

// Gives 0 when the engine's GUI interface is absent; GetHudSize takes that as having no root
// panel.
vgui::EnginePanel EnginePanelOfKind(int kind)
{
	return enginevgui ? static_cast<vgui::EnginePanel>(enginevgui->GetPanel(kind)) : 0;
}

// "cl_panelanimation [<panel class>]": with one argument that class's
// animatable variables, otherwise every class's.
void CC_PanelAnimation()
{
	// The count includes the command's own name, so 2 means exactly one argument:
	// "cl_panelanimation Frame" prints Frame only, while three or more words print every class.
	const bool oneClass = engine && engine->Cmd_Argc() == 2;
	vgui::PrintPanelAnimationVars(oneClass ? engine->Cmd_Argv(1) : nullptr);
}
ConCommand cl_panelanimation("cl_panelanimation", CC_PanelAnimation,
	"Shows panel animation variables: <panelname | blank for all panels>.", 0);
} // namespace

IConsole *g_pConsole = &s_Console;

bool StartClientPanels(InterfaceFactory appSystemFactory)
{
	CallJournal_Record(g_bTextMode ? "StartClientPanels (text mode)" : "StartClientPanels");
	InterfaceFactory factories[] = {appSystemFactory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
		return false;
	g_pInputInternal = appSystemFactory
		? static_cast<vgui::IInputInternal *>(appSystemFactory(VGUI_INPUTINTERNAL_INTERFACE_VERSION, nullptr))
		: nullptr;
	// Tested before the root panel is made, so a start that fails here leaves no root panel
	// behind.
	if (!g_pInputInternal)
		return false;
	RegisterHudTextureHandleProperty();
	CreateZyrRootPanel();
	// Creation returns no result here, so a handle of 0 is what marks a failed root panel.
	return ZyrRootPanelHandle() != 0;
}

void CreateGlobalOverlays()
{
	CallJournal_Record("CreateGlobalOverlays");
	const vgui::EnginePanel overlayParent = EnginePanelOfKind(kOverlayParent);
	const vgui::EnginePanel toolParent = EnginePanelOfKind(kToolParent);
	g_pTextMessage->Create(overlayParent);
	g_pCenterPrint->CreateLabel(overlayParent);
	g_pLoadingDisc->CreatePanels(overlayParent);
	g_pMessageChars->Create(overlayParent);
	g_pFPSPanel->Create(toolParent);
	g_pNetGraphPanel->CreatePanel(toolParent);
	g_pDebugOverlayPanel->Create(overlayParent);
}

void ShutdownClientPanels()
{
	CallJournal_Record("ShutdownClientPanels");
	g_pNetGraphPanel->DestroyPanel();
	g_pDebugOverlayPanel->Destroy();
	g_pFPSPanel->Destroy();
	g_pMessageChars->Destroy();
	g_pLoadingDisc->DestroyPanels();
	g_pCenterPrint->DestroyLabel();
	g_pTextMessage->Destroy();
	if (ActiveClientMode)
		ActiveClientMode->DestroyViewport();
	// The game root panel goes after the viewport, which hangs under it.
	DestroyZyrRootPanel();
	if (vgui::CoreService())
	{
		// The deletions the panels queued run now, while this library is
		// still loaded.
		vgui::CoreService()->RunFrame();
		// Released after RunFrame, so the queued panel deletions have run before the shared
		// objects go.
		vgui::ReleaseSharedAnimationController();
		vgui::Panel::ReleaseLibraryPanels();
	}
}

void GetHudSize(int &width, int &height)
{
	width = height = 0;
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(width, height);
	// A root panel's size overwrites the screen size fetched above; with neither source the caller
	// gets 0 by 0.
	const vgui::EnginePanel root = EnginePanelOfKind(kClientPanel);
	if (root && vgui::PanelService())
		vgui::PanelService()->GetSize(root, width, height);
}

void GetVguiCursorPos(int &x, int &y)
{
	x = y = 0;
	if (vgui::IInput *panelInput = vgui::InputService())
		panelInput->GetCursorPos(x, y);
}

void SetVguiCursorPos(int x, int y)
{
	if (g_bTextMode)
		return;
	if (vgui::IInput *panelInput = vgui::InputService())
		panelInput->SetCursorPos(x, y);
}

bool CViewportClientSystem::InitSystem()
{
	if (ActiveClientMode)
		ActiveClientMode->LayoutViewport();
	// Succeeds even when no client mode exists and nothing was laid out.
	return true;
}

CViewportClientSystem *ViewportClientSystem()
{
	// Built on the first call, so callers do not depend on the order in which static objects are
	// initialised.
	static CViewportClientSystem s_System;
	return &s_System;
}
