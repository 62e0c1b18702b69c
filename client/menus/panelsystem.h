// The client's panel layer as the client entry starts and stops it: the
// controls library connected for the module "CLIENT" and the engine's
// internal input interface; the engine overlay panels and the viewport's
// game system. The overlays, the centre print and the message characters
// stand in until they are built: each records its calls in the call
// journal. Stopping the overlays also releases the shared animation
// controller (its panel belongs to the panel system being stopped).
#pragma once

#include "client/core/calljournal.h"
#include "engine/vgui/iinput.h"
#include "tier0/platform.h"
#include "tier1/interface.h"

// The engine's internal input interface ("VGUI_InputInternal001").
extern vgui::IInputInternal *g_pInputInternal;

// Connects the controls library for "CLIENT" with the factory and keeps the
// internal input interface; false (ending client start-up) when either
// fails. Recorded in the call journal ("StartClientPanels", with
// " (text mode)" under the text-mode flag).
bool StartClientPanels(InterfaceFactory appSystemFactory);
// Build and destroy the engine overlay panels; the second also stops the
// panel system.
void CreateGlobalPanels();
void DestroyGlobalPanels();
// The cursor position in screen pixels from the panel input, and moving it
// (nothing in text mode, or without the panel input).
void GetPanelCursorPos(int &x, int &y);
void SetPanelCursorPos(int x, int y);
// The centre print's and the message characters' texts are cleared.
void ClearCenterPrint();
void ClearMessageChars();

class CViewportClientSystem : public CJournaledGameSystem
{
public:
	CViewportClientSystem();
};
CViewportClientSystem *ViewportClientSystem();
