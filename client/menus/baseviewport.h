// The viewport: the client's root panel for everything that is not a HUD
// element (scoreboard, information window, spectator panels, the game's
// team, class and loadout menus). It keeps its panels by name in
// registration order, shows and hides them (console commands, the server's
// "VGUIMenu" message through the client mode, the menus themselves), keeps
// the active input panel and the one active before it (a one-deep stack),
// owns the background drawn behind the menus and the HUD animation
// controller ("scripts/HudAnimations.txt"), reloads the HUD layout and hides
// every panel when a new map starts.
//
// There is one viewport: the game's client mode makes it at set-up and
// deletes it at shutdown; g_pViewPort reaches it meanwhile.
#pragma once

#include "client/menus/iviewport.h"
#include "engine/igameevents.h"
#include "panels/editablepanel.h"
#include "tier1/utlvector.h"

class IGameUIFuncs;
namespace vgui
{
class AnimationController;
}

// How the viewport's windows (information window, navigation progress, team,
// class and buy menus) show and hide: nothing when the frame's visibility
// already equals the state; showing runs `bringUp` (the window's way of
// coming to the front: a frame's BringUp, a wizard's first page) and lets
// the mouse in, hiding hides the frame and lets the mouse go; the viewport's
// background follows the frame. True when the visibility changed, so that a
// window adds its own steps after it.
template <class BringUpFn>
bool ShowOrHideViewportFrame(vgui::Panel &frame, IViewPort *viewport, bool show, BringUpFn &&bringUp)
{
	if (frame.IsVisibleState() == show)
		return false;
	if (show)
	{
		bringUp();
		frame.SetMouseInputAllowed(true);
	}
	else
	{
		frame.SetVisibleState(false);
		frame.SetMouseInputAllowed(false);
	}
	if (viewport)
		viewport->ShowBackground(show);
	return true;
}

class CBaseViewport : public vgui::EditablePanel, public IViewPort, public IGameEventListener2
{
public:
	// The full-screen panel behind the menus (a frame): no caption, fixed,
	// proportional, coloured by the scheme's "ViewportBG"; clicks pass
	// through it.
	class CBackGroundPanel;

	CBaseViewport();
	~CBaseViewport() override;

	static const char *StaticClassName() { return "CBaseViewport"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;
	vgui::KeyBindingClassMap *ClassKeyBindingMap() override;

	// IViewPort.
	void RefreshVisiblePanels() override;
	void ShowPanelObject(IViewPortPanel *panel, bool state) override;
	void ShowPanelByName(const char *name, bool state) override;
	void ShowBackground(bool state) override;
	IViewPortPanel *FindPanelByName(const char *name) override;
	IViewPortPanel *ActivePanel() override { return m_pActivePanel; }

	// The viewport's own operations.
	// A new panel for a name; null for a name no panel class answers.
	virtual IViewPortPanel *MakeViewportPanel(const char *name);
	// Deletes every panel and the background; no panel is active after.
	virtual void DiscardAllPanels();
	// Registers the panel under its name and attaches it to the viewport;
	// false (with a developer message) for null or a name already taken,
	// the panel then being the caller's.
	virtual bool AddNewPanel(IViewPortPanel *panel);
	virtual void CreateStandardPanels();
	// Keeps both interfaces, makes the hidden background (drawing order
	// -20) and the standard panels, and listens for "game_newmap".
	virtual void StartViewport(IGameUIFuncs *gameUIFuncs, IGameEventManager *gameEvents);
	// With a scheme file: it is loaded as the scheme "HudScheme" and becomes
	// the viewport's and the controller's scheme (a file that cannot be
	// loaded leaves their schemes as they were). Then the animation script is read again, the
	// layout "scripts/HudLayout.res" loaded, the HUD's textures re-read, the
	// viewport laid out with its scheme applied and the HUD's elements reset.
	virtual void ReloadHudLayout(const char *schemeFile);
	virtual void ViewportHookA() {}
	virtual void ViewportHookB() {}
	virtual bool IsViewportIdle() { return m_pActivePanel == nullptr; }
	virtual vgui::SchemeId BackgroundSchemeHandle();
	virtual vgui::EnginePanel BackgroundParentHandle();
	virtual vgui::AnimationController *AnimationControllerOf() { return m_pAnimController; }
	// The screen height × 2/480, truncated.
	virtual int ScaledViewportValue();

	// Panel overrides.
	void AttachToParentHandle(vgui::EnginePanel parent) override;
	void HandleThink() override;
	void PaintContents() override;
	void HandleScreenSizeChanged(int oldWide, int oldTall) override;

	// "game_newmap" hides every panel (and shows "specgui" in a broadcast
	// view).
	void FireGameEvent(IGameEvent *event) override;

	int PanelCount() const { return m_Panels.Count(); }
	IViewPortPanel *PanelAt(int index) { return m_Panels[index]; }
	IViewPortPanel *PreviousPanel() { return m_pPreviousPanel; }
	vgui::Panel *Background();
	bool IsStarted() const { return m_bStarted; }

protected:
	// Makes the panel of that name and registers it; a panel refused (its
	// name taken) is deleted.
	void AddStandardPanel(const char *name);
	// A new hidden background at drawing order -20.
	void MakeBackground();

private:
	IGameUIFuncs *m_pGameUIFuncs = nullptr;
	IGameEventManager *m_pGameEvents = nullptr;
	CBackGroundPanel *m_pBackground = nullptr;
	CUtlVector<IViewPortPanel *> m_Panels;
	bool m_bAttachedToParent = false;
	bool m_bStarted = false;
	IViewPortPanel *m_pActivePanel = nullptr;
	IViewPortPanel *m_pPreviousPanel = nullptr;
	vgui::AnimationController *m_pAnimController = nullptr;
	int m_nRootWidth = -1;
	int m_nRootHeight = -1;
};
