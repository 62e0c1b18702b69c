// The panel system as the client entry starts and stops it: the panel
// libraries, the surface service that hands out the drawing surface
// ("MatSystemSurface005"), the engine overlay panels and the viewport's game
// system. They stand in for the panels until those are built: each answers
// as a working panel system does and records its calls in the call journal.
#pragma once

#include "client/core/calljournal.h"
#include "tier1/interface.h"

// Connects the panel libraries; false ends client start-up. Honours the
// text-mode flag (g_bTextMode).
bool StartPanelSystem(InterfaceFactory appSystemFactory);
// Build and destroy the engine overlay panels; the second also stops the
// panel system.
void CreateGlobalPanels();
void DestroyGlobalPanels();
// The centre print's and the message characters' texts are cleared.
void ClearCenterPrint();
void ClearMessageChars();
// The panel animation controller runs its animations to the engine's time.
void UpdatePanelAnimations(float time);

namespace vgui
{
// The panel surface's service: the interfaces it offers by name.
class SurfaceService
{
public:
	// "MatSystemSurface005": the drawing surface; any other name: null.
	void *QueryInterface(const char *name);
};
SurfaceService *surface();
} // namespace vgui

class CViewportClientSystem : public CJournaledGameSystem
{
public:
	CViewportClientSystem();
};
CViewportClientSystem *ViewportClientSystem();
