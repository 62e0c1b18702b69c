// CZYRControlPanel: the game's in-world control panel, a screen panel with
// the game frame's look (corner, title bar and body textures, a black edge
// on the right and bottom). Its layout files may ask for "ZButton" or
// "Button" (a vgui::CZButton); other names go to the screen panel. A
// command from its controls is printed as a developer message and passed on
// to the panel's action targets. The panel type "zyr_control_panel" makes it.
#pragma once

#include "client/world/vguiscreenpanel.h"

class CZYRControlPanel : public CVGuiScreenPanel
{
public:
	CZYRControlPanel(vgui::Panel *parent, const char *panelName);

	void HandleCommand(const char *command) override;
	void HandleTick() override {}
	void PaintContents() override;
	vgui::Panel *MakeControlByClassName(const char *className) override;
	const char *GetDeclaredClassName() override { return "CZYRControlPanel"; }
	bool Init(KeyValues *keyValues, VGuiScreenInitData_t *initData) override;

private:
	vgui::TextureId m_CornerTexture = 0;
	vgui::TextureId m_TitleBarTexture = 0;
	vgui::TextureId m_BodyTexture = 0;
};
