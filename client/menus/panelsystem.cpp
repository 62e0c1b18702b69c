#include "client/menus/panelsystem.h"

#include "client/core/engineinterfaces.h"
#include "client/hud/hudtexture.h"
#include "client/hud/zyrrootpanel.h"
#include "engine/ienginevgui.h"
#include "engine/vgui/iinput.h"
#include "panels/animationcontroller.h"
#include "panels/controls.h"

vgui::IInputInternal *g_pInputInternal = nullptr;

bool StartClientPanels(InterfaceFactory appSystemFactory)
{
	CallJournal_Record(g_bTextMode ? "StartClientPanels (text mode)" : "StartClientPanels");
	InterfaceFactory factories[] = {appSystemFactory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
		return false;
	g_pInputInternal = appSystemFactory
		? static_cast<vgui::IInputInternal *>(appSystemFactory(VGUI_INPUTINTERNAL_INTERFACE_VERSION, nullptr))
		: nullptr;
	if (!g_pInputInternal)
		return false;
	RegisterHudTextureHandleProperty();
	CreateZyrRootPanel();
	return true;
}

void CreateGlobalPanels()
{
	CallJournal_Record("CreateGlobalPanels");
}

void GetPanelCursorPos(int &x, int &y)
{
	x = y = 0;
	if (vgui::IInput *panelInput = vgui::InputService())
		panelInput->GetCursorPos(x, y);
}

void SetPanelCursorPos(int x, int y)
{
	if (g_bTextMode)
		return;
	if (vgui::IInput *panelInput = vgui::InputService())
		panelInput->SetCursorPos(x, y);
}

void DestroyGlobalPanels()
{
	CallJournal_Record("DestroyGlobalPanels");
	DestroyZyrRootPanel();
	if (vgui::CoreService())
		vgui::ReleaseSharedAnimationController();
}

CViewportClientSystem::CViewportClientSystem()
	: CJournaledGameSystem("CViewportClientSystem", "CViewportClientSystem::InitSystem",
		  "CViewportClientSystem::ShutdownSystem")
{
}

CViewportClientSystem *ViewportClientSystem()
{
	static CViewportClientSystem s_System;
	return &s_System;
}

void ClearCenterPrint()
{
	CallJournal_Record("CCenterPrint::Clear");
}

void ClearMessageChars()
{
	CallJournal_Record("CMessageChars::Clear");
}
