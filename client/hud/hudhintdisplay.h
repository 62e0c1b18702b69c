// CHudHintDisplay ("HudHintDisplay"): a short localised hint from the
// server's "HintText" message (a byte that must be 1, then the hint's
// token). The hint's text may name console commands between percent signs
// ("Press %+jump% to jump"); each becomes the key bound to it, upper-cased,
// in the large font ("SPACE", or "< NOT BOUND >"). The pieces are labels in
// two columns (even pieces in the first, odd ones in the second), and the
// panel grows or shrinks around all of them (a last piece without a partner
// takes a row of its own), keeping its right edge or bottom when
// its layout places it from there. The HUD animations "HintMessageShow"
// and "HintMessageHide" show and hide it.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/utlvector.h"

class CBitReader;

namespace vgui
{
class Label;
}

class CHudHintDisplay : public vgui::Panel, public CHudElement
{
public:
	// The longest piece of a hint, in characters.
	static constexpr int MAX_PIECE_LENGTH = 63;

	explicit CHudHintDisplay(const char *elementName);

	const char *ElementClassName() override { return "CHudHintDisplay"; }
	static const char *StaticClassName() { return "CHudHintDisplay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void ResetElement() override;
	bool WantsToDraw() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	// The layout's y becomes the base y the think places the panel from.
	void ApplyControlSettings(KeyValues *record) override;
	void HandleThink() override;

	// Replaces the labels with the hint of a token (none: no hint); whether
	// a hint now shows.
	bool SetHintText(const char *token);
	void MsgFunc_HintText(CBitReader &message);
	static void HandleHintTextMessage(CBitReader &message);

	const CUtlVector<vgui::Label *> &Labels() const { return m_Labels; }

	float m_iTextX = 8.0f;
	float m_iTextY = 8.0f;
	float m_iTextGapX = 8.0f;
	float m_iTextGapY = 8.0f;
	float m_iYOffset = 0.0f;

private:
	void TakeFonts(vgui::IScheme *scheme);

	CUtlVector<vgui::Label *> m_Labels;
	vgui::FontId m_hSmallFont = 0;
	vgui::FontId m_hLargeFont = 0;
	int m_iBaseY = 0;
};
