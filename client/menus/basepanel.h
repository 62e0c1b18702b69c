// CBasePanel: a panel that can draw a texture file as its backdrop, in its
// foreground colour, stretched over the panel or tiled from (0, 0) at the
// texture's own size, and can hand its mouse events on to its parent
// ("CursorMoved" in screen coordinates, "MousePressed",
// "MouseDoublePressed", "MouseReleased" with "code", "MouseWheeled" with
// "delta"). Made by no panel of the game itself; there for the game's own
// panels.
#pragma once

#include "panels/panel.h"

class CBasePanel : public vgui::Panel
{
public:
	CBasePanel(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CBasePanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	virtual const char *BasePanelName() { return "CBasePanel"; }
	virtual bool IsBasePanel() { return true; }
	// The texture file drawn as the backdrop (at most 255 characters kept).
	virtual void SetBackdropTexture(const char *file, bool tiled);
	// From now on the mouse events go to the parent too.
	virtual void PassMouseToParent() { m_bPassMouseToParent = true; }

	void PaintBackdrop() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleMousePressed(vgui::MouseCode code) override;
	void HandleMouseDoublePressed(vgui::MouseCode code) override;
	void HandleMouseReleased(vgui::MouseCode code) override;
	void HandleMouseWheeled(int delta) override;

	int BackdropTextureId() const { return m_nTextureId; }

private:
	void PostToParent(const char *name, const char *key, int value, const char *key2 = nullptr, int value2 = 0);

	bool m_bTexturedBackdrop = false;
	int m_nTextureId = -1;
	char m_szTextureFile[256] = {};
	bool m_bTiled = false;
	int m_nTileWide = 0, m_nTileTall = 0;
	bool m_bPassMouseToParent = false;
};
