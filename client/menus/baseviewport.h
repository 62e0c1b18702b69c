// The game's viewport as the client mode and the input reach it: its panels
// by name, showing and hiding them, its layout file, its scheme, its bounds
// and visibility, and its animation sequences. It stands in for the viewport
// until the game menus are built: it holds no panels of its own and records
// each request in the call journal. The viewport exists once the game's
// client mode has set it up.
#pragma once

class IGameEventManager;
class IGameUIFuncs;
class KeyValues;
namespace vgui
{
class AnimationController;
}

// One of the viewport's panels, as server-driven menus reach it.
class IViewPortPanel
{
public:
	virtual ~IViewPortPanel() = default;
	virtual const char *GetName() = 0;
	// The menu's key/value data (the caller keeps and frees the tree).
	virtual void SetData(KeyValues *data) = 0;
};

class CBaseViewport
{
public:
	virtual ~CBaseViewport() = default;
	// Shows or hides the panel of that name ("scores", ...).
	virtual void ShowPanelByName(const char *panelName, bool show);
	// The panel of that name; none until the game menus exist.
	virtual IViewPortPanel *FindPanelByName(const char *panelName) { return nullptr; }
	virtual void ShowPanel(IViewPortPanel *panel, bool show);
	// Reads the layout of the viewport's children ("scripts/HudLayout.res").
	virtual void LoadControlSettings(const char *fileName);
	// Reloads the viewport's scheme from a scheme file.
	virtual void ReloadSchemeFromFile(const char *fileName);
	// Starts an animation sequence of the viewport's controller.
	virtual void PlaySequence(const char *sequenceName);
	// Keeps the game-UI functions and the game-event manager and makes the
	// viewport's standard panels (none yet: the start is recorded).
	virtual void StartViewport(IGameUIFuncs *gameUIFuncs, IGameEventManager *gameEvents);
	// The viewport's animation controller: the stand-in has none.
	virtual vgui::AnimationController *AnimationControllerOf() { return nullptr; }

	void SetBounds(int x, int y, int width, int height);
	void GetBounds(int &x, int &y, int &width, int &height) const;
	void SetVisible(bool visible) { m_bVisible = visible; }
	bool IsVisible() const { return m_bVisible; }
	void SetCursor(int cursor) { m_Cursor = cursor; }
	int GetCursor() const { return m_Cursor; }

private:
	int m_Bounds[4] = {0, 0, 0, 0};
	bool m_bVisible = false;
	int m_Cursor = 0;
};

// The viewport, or null before the client mode set it up.
CBaseViewport *GetViewport();
void SetViewport(CBaseViewport *viewport);
