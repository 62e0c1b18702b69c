/*
 * Chooses one of four images from the button's armed, depressed and enabled flags and paints it
 * under the text. ApplyControlSettings loads the images and notes which ones succeeded, and
 * painting relies on those notes.
 */
#include "client/menus/bitmapbutton.h"

#include "panels/messagemap.h"
#include "tier1/keyvalues.h"

CBitmapButton::CBitmapButton(vgui::Panel *parent, const char *name, const char *text)
	: vgui::Button(parent, name, text)
{
	static bool s_Declared = (vgui::ChainPanelMessageMap("CBitmapButton", "Button", &StaticClassName), true);
	(void)s_Declared;
	SetPaintBackgroundFlag(false);
}

vgui::PanelMessageMap *CBitmapButton::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBitmapButton");
	return s_pMap;
}

void CBitmapButton::ApplyControlSettings(KeyValues *record)
{
	vgui::Button::ApplyControlSettings(record);
	// The order must follow ButtonState, because one index selects the key, the image and its
	// loaded flag.
	static const char *const kKeys[BUTTON_STATE_COUNT] = {"enabledImage", "mouseOverImage", "pressedImage",
		"disabledImage"};
	for (int state = 0; state < BUTTON_STATE_COUNT; ++state)
		m_bImageLoaded[state] = InitializeBitmapImage(record, kKeys[state], this, &m_Images[state]);
}

CBitmapButton::ButtonState CBitmapButton::CurrentState()
{
	// Armed is tested first, so the enabled flag only decides between the two unarmed states.
	if (IsArmedState())
		return IsDepressedState() ? BUTTON_PRESSED : BUTTON_ENABLED_MOUSE_OVER;
	return IsEnabledState() ? BUTTON_ENABLED : BUTTON_DISABLED;
}

void CBitmapButton::PaintContents()
{
	const ButtonState state = CurrentState();
	if (m_bImageLoaded[state])
		m_Images[state].DoPaint(0, 0, Width(), Height(), 0.0f, 1.0f);
	// Runs after the image so that the text lies on top of it.
	vgui::Button::PaintContents();
}
