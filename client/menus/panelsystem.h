// The client's panel layer as the client entry starts and stops it: the
// controls library connected for the module "CLIENT", the engine's internal
// input interface, the HUD-texture animation converter, the engine overlay
// panels in their fixed order, the HUD size query, the viewport's game
// system and "cl_panelanimation".
//
// Each overlay is reached through a library-wide pointer to a static owner
// that creates its panel under a parent and destroys it again; an owner
// whose panel was never made destroys nothing. The text overlays are
// overlaytext.h's, the debug-overlay texts debugoverlay.h's, the frame-rate
// read-out fpspanel.h's, the plaques loadingdiscpanel.h's, the network graph
// netgraphpanel.h's.
#pragma once

#include "client/menus/overlaytext.h"
#include "engine/vgui/iinput.h"
#include "engine/vgui/vguitypes.h"
#include "game_shared/core/gamesystem.h"
#include "tier0/platform.h"
#include "tier1/interface.h"

namespace vgui
{
class Panel;
}

// The engine's internal input interface ("VGUI_InputInternal001").
extern vgui::IInputInternal *g_pInputInternal;

// The loading and pause plaques (loadingdiscpanel.h): the parent is kept at
// creation, each plaque made on its first showing.
class ILoadingDisc
{
public:
	virtual void CreatePanels(vgui::EnginePanel parent) = 0;
	virtual void DestroyPanels() = 0;
	virtual void SetLoadingVisible(bool visible) = 0;
	virtual void SetPausedVisible(bool visible) = 0;

protected:
	~ILoadingDisc() = default;
};
class IFPSPanel : public IPlainOverlayOwner
{
};
class INetGraphPanel : public IOverlayPanelOwner
{
public:
	// Makes the graph under the parent unless it exists.
	virtual void CreatePanel(vgui::EnginePanel parent) = 0;
	// Detaches and deletes the graph, if any.
	virtual void DestroyPanel() = 0;
};
class IDebugOverlayPanel : public IPlainOverlayOwner
{
};

// The console's owner: the engine draws its own console, so the game's owner
// makes and destroys nothing.
class IConsole
{
public:
	virtual void Create(vgui::EnginePanel parent) = 0;
	virtual void Destroy() = 0;

protected:
	~IConsole() = default;
};
class CConsole final : public IConsole
{
public:
	void Create(vgui::EnginePanel parent) override {}
	void Destroy() override {}
};

extern IConsole *g_pConsole;
extern ILoadingDisc *g_pLoadingDisc;
extern IFPSPanel *g_pFPSPanel;
extern INetGraphPanel *g_pNetGraphPanel;
extern IDebugOverlayPanel *g_pDebugOverlayPanel;

// Connects the controls library for "CLIENT" with the factory, keeps the
// internal input interface and registers the "CHudTextureHandle" animation
// converter; false (ending client start-up) when the library cannot be
// connected, the input interface is missing or the game root panel has no
// engine handle. Recorded in the call journal ("StartClientPanels", with
// " (text mode)" under the text-mode flag).
bool StartClientPanels(InterfaceFactory appSystemFactory);
// Creates the overlays under the engine's overlay parent (kind 6) and tool
// parent (kind 3): text messages, centre print, loading disc, message
// characters (overlay parent), frame-rate read-out, network graph (tool
// parent), debug-overlay text (overlay parent).
void CreateGlobalOverlays();
// Destroys the overlays (network graph, debug-overlay text, frame rate,
// message characters, loading disc, centre print, text messages), lets the
// client mode delete its viewport and releases the shared animation
// controller (its panel belongs to the panel system being stopped).
void ShutdownClientPanels();
// The client-area size: the engine's client root panel's (kind 2), or the
// drawing surface's screen size without one.
void GetHudSize(int &width, int &height);
// The cursor position in screen pixels from the panel input, and moving it
// (nothing in text mode, or without the panel input).
void GetVguiCursorPos(int &x, int &y);
void SetVguiCursorPos(int x, int y);

// Lays the client mode's viewport out once when the game systems start.
class CViewportClientSystem final : public CBaseGameSystem
{
public:
	const char *GetSystemName() override { return "CViewportClientSystem"; }
	bool InitSystem() override;
};
CViewportClientSystem *ViewportClientSystem();
