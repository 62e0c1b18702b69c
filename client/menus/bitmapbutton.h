// CBitmapButton: a button drawn with one BitmapImage per state (enabled,
// mouse-over, pressed, disabled), read from the sub-keys "enabledImage",
// "mouseOverImage", "pressedImage" and "disabledImage" of its settings
// (InitializeBitmapImage); a state without an image draws only the text.
// Pressed is armed and depressed, mouse-over armed only. No backdrop. The
// in-world screens make one for "MaterialButton", named "BitmapButton".
#pragma once

#include "client/menus/bitmapimage.h"
#include "panels/button.h"

class CBitmapButton : public vgui::Button
{
public:
	enum ButtonState
	{
		BUTTON_ENABLED = 0,
		BUTTON_ENABLED_MOUSE_OVER,
		BUTTON_PRESSED,
		BUTTON_DISABLED,
		BUTTON_STATE_COUNT
	};

	CBitmapButton(vgui::Panel *parent, const char *name, const char *text);

	static const char *StaticClassName() { return "CBitmapButton"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void ApplyControlSettings(KeyValues *record) override;
	void PaintContents() override;

	// The state the next paint draws.
	ButtonState CurrentState();
	bool HasImage(ButtonState state) const { return m_bImageLoaded[state]; }
	BitmapImage &ImageOf(ButtonState state) { return m_Images[state]; }

private:
	BitmapImage m_Images[BUTTON_STATE_COUNT];
	bool m_bImageLoaded[BUTTON_STATE_COUNT] = {};
};
