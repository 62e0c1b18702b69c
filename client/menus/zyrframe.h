// The game menus' controls, all drawn from textures on the drawing surface:
// CZyrFrame, a frame of a corner, a title bar and a body with a one-pixel
// black edge on the right and bottom; CZButton, a button with one texture
// per state; CZImageButton, a picture with a white hover outline; and
// IconPanel, a plain picture. A layout file inside a game frame asking for
// "ZButton" or "Button" gets a CZButton, "ZImageButton" a CZImageButton,
// "IconPanel" an IconPanel (names compared case-sensitively).
//
// Each texture is made once (a new texture id loaded from its file, filtered,
// not forced to reload); a missing file leaves an empty texture.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/button.h"
#include "panels/frame.h"

namespace vgui
{
// The game frame's look, shared by the frame and the in-world control
// panel: its three textures made and loaded, and painted over wide × tall.
void LoadGameFrameTextures(TextureId &corner, TextureId &titleBar, TextureId &body);
void PaintGameFrameLook(TextureId corner, TextureId titleBar, TextureId body, int wide, int tall);

class CZyrFrame : public Frame
{
public:
	CZyrFrame(Panel *parent, const char *name);
	static const char *StaticClassName() { return "CZyrFrame"; }
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	// The frame scheme's colours and fonts are not applied.
	void ApplyScheme(IScheme *scheme) override {}
	void PaintContents() override;
	Panel *MakeControlByClassName(const char *className) override;

protected:
	// The scheme step game menus that want the frame's look call.
	void ApplyFrameScheme(IScheme *scheme) { Frame::ApplyScheme(scheme); }
	// The game menus' keys: the key codes bound to "jump" and "showscores",
	// each looked up while still 0 (not known yet).
	static void LookUpMenuKeys(int &jumpKey, int &scoreKey);
	// How the class and loadout menus show and hide: "scores" is hidden
	// first; nothing more when the visibility already equals the state;
	// hiding makes the frame invisible without mouse input; showing brings
	// it up with mouse input, looks up the menu keys, shows the viewport's
	// background and centres the frame. True when the menu was just shown.
	bool ShowGameMenu(IViewPort *viewport, bool show, int &jumpKey, int &scoreKey);

private:
	TextureId m_CornerTexture;
	TextureId m_TitleBarTexture;
	TextureId m_BodyTexture;
};

class CZButton : public Button
{
public:
	CZButton(Panel *parent, const char *name, const char *text);
	void PaintBackdrop() override {}
	void PaintContents() override;
	void PaintBorderEdge() override {}
	// The button's focus rectangle with its bottom edge raised by 2 pixels.
	void PaintFocusRectangle(int x0, int y0, int x1, int y1) override { Button::PaintFocusRectangle(x0, y0, x1, y1 - 2); }

private:
	enum
	{
		TEXTURE_NORMAL,
		TEXTURE_PRESSED,
		TEXTURE_MOUSEOVER,
		TEXTURE_DISABLED,
		TEXTURE_ARMED,
		TEXTURE_COUNT,
	};
	TextureId m_Textures[TEXTURE_COUNT];
};

class CZImageButton : public Button
{
public:
	CZImageButton(Panel *parent, const char *name, const char *text);
	// "image": a texture file; an empty value leaves the image as it is.
	void ApplyControlSettings(KeyValues *record) override;
	void PaintBackdrop() override {}
	void PaintContents() override;
	void PaintBorderEdge() override {}
	void PaintFocusRectangle(int x0, int y0, int x1, int y1) override {}
	void SetImageFile(const char *fileName);
	TextureId ImageTexture() const { return m_ImageTexture; }

private:
	TextureId m_ImageTexture = 0;
};

class IconPanel : public Panel
{
public:
	IconPanel(Panel *parent, const char *name);
	static const char *StaticClassName() { return "IconPanel"; }
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	// "image": a texture file; an empty value leaves the image as it is.
	void ApplyControlSettings(KeyValues *record) override;
	void PaintBackdrop() override {}
	void PaintContents() override;
	void PaintBorderEdge() override {}
	void SetImageFile(const char *fileName);
	TextureId ImageTexture() const { return m_ImageTexture; }

private:
	TextureId m_ImageTexture = 0;
};
} // namespace vgui
