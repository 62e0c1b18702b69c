// The game's viewport as the input reaches it: showing and hiding a named
// panel. It stands in for the viewport until the game menus are built: each
// request is recorded in the call journal. The viewport exists once the game's
// client mode has set it up.
#pragma once

class CBaseViewport
{
public:
	virtual ~CBaseViewport() = default;
	// Shows or hides the panel of that name ("scores", ...).
	virtual void ShowPanelByName(const char *panelName, bool show);
};

// The viewport, or null before the client mode set it up.
CBaseViewport *GetViewport();
void SetViewport(CBaseViewport *viewport);
