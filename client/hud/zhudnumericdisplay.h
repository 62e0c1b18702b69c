// The game's read-out panels. CZHudNumericDisplay is a framed box with a
// number, an optional second number and a label; CZHudBarDisplay the same
// frame with a percentage bar; CZHudBrackets a plain dark rectangle. They
// are plain panels, not HUD elements: a read-out element derives one of
// them and adds CHudElement. Each takes the client mode's viewport as its
// parent whatever parent the caller passes.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "panels/panel.h"
#include "tier1/color.h"

// Macro for the read-out classes' layout variables: an accessor yielding a
// member's place in the panel.
#define ZHUD_MEMBER_ACCESSOR(className, member)                                                                     \
	[](vgui::Panel *panel) -> void * { return &static_cast<className *>(panel)->member; }

namespace zhud
{
// The client mode's viewport panel, or none.
vgui::Panel *ViewportPanel();
// A new surface texture bound to a file (filtered, not reloaded); 0 without
// a surface.
vgui::TextureId BoundTexture(const char *file);
// Draws a wide text from the pen position in the current text font and
// colour, character by character.
void DrawWideText(const wchar *text);
// Formats a number (printf-style) into wide text of at most count - 1
// characters.
void FormatWide(wchar *buffer, int count, const char *format, int value) __attribute__((format(printf, 3, 0)));
// The width of one character in a font (0 without a surface).
int CharWidth(vgui::FontId font, wchar character);
} // namespace zhud

// The fields both display panels carry, with their setters (the number, a
// second number, the label, what is shown, the narrow padding, the backdrop
// texture and the layout variables).
struct ZHudDisplayState
{
	void SetValue(int value) { m_nValue = value; }
	void SetSecondValue(int value) { m_nSecondValue = value; }
	void ShowValue(bool state) { m_bShowValue = state; }
	void ShowSecondValue(bool state) { m_bShowSecondValue = state; }
	void SetPadNarrow(bool state) { m_bPadNarrow = state; }
	// Keeps at most 31 characters, always terminated.
	void SetLabel(const wchar *label);
	const wchar *Label() const { return m_wszLabel; }
	// The x a number starts from once the narrow padding has moved it: one
	// '0' width further for a value below 100, again below 10.
	int PaddedX(vgui::FontId font, int x, int value) const;
	// The label in the text font at the text position, in the label colour.
	void DrawLabel() const;

	int m_nValue = 0;
	int m_nSecondValue = 0;
	wchar m_wszLabel[32] = {};
	bool m_bShowValue = true;
	bool m_bShowSecondValue = false;
	bool m_bPadNarrow = false;
	vgui::TextureId m_nBackdropTexture = 0;

	float m_flBlur = 0.0f;
	Color m_TextColor = Color(0, 0, 0, 0);
	Color m_Ammo2Color = Color(0, 0, 0, 0);
	vgui::FontId m_hNumberFont = 0;
	vgui::FontId m_hNumberGlowFont = 0;
	vgui::FontId m_hSmallNumberFont = 0;
	vgui::FontId m_hTextFont = 0;
	float text_xpos = 0.0f;
	float text_ypos = 0.0f;
	float digit_xpos = 0.0f;
	float digit_ypos = 0.0f;
	float digit2_xpos = 0.0f;
	float digit2_ypos = 0.0f;
};

class CZHudNumericDisplay : public vgui::Panel, public ZHudDisplayState
{
public:
	// The parent is ignored: the viewport is the parent.
	CZHudNumericDisplay(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CZHudNumericDisplay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual void ResetDisplay() { m_flBlur = 0.0f; }
	virtual void PaintLabelText();
	// The value right-aligned at x: a glow pass in the glow font, then the
	// number in the given font.
	virtual void PaintValue(vgui::FontId font, int x, int y, int value);

	void PaintBackdrop() override {}
	void PaintContents() override;

};

class CZHudBarDisplay : public vgui::Panel, public ZHudDisplayState
{
public:
	CZHudBarDisplay(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CZHudBarDisplay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual void ResetDisplay() { m_flBlur = 0.0f; }
	virtual void PaintLabelText();
	// The track from digit_xpos to 8 pixels short of the right edge, filled
	// from the left to the value in percent.
	virtual void PaintBar();
	// The value left-aligned at x after the narrow padding, in the caller's
	// colour.
	virtual void PaintValue(vgui::FontId font, int x, int y, int value);

	void PaintBackdrop() override {}
	void PaintContents() override;

};

class CZHudBrackets : public vgui::Panel
{
public:
	CZHudBrackets(vgui::Panel *parent, const char *name);
	static const char *StaticClassName() { return "CZHudBrackets"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;
	// A dark rectangle inset 6 by 3 pixels.
	void PaintBackdrop() override;
	void PaintContents() override {}
};
