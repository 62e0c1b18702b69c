// vgui::Tooltip: a panel's hover text. Every panel may own one, made on
// first need (the control settings' "tooltiptext" sets its text).
//
// All tooltips share one pop-up vgui::TextEntry named "tooltip", made by the
// first tooltip and queued for deletion when the last one goes. Entering
// the owner panel resets the delay (500 ms) and shows the tooltip: the text
// goes into the shared panel, which becomes a child of the hovered panel;
// once the delay has passed since the reset, the panel is shown next to the
// cursor (20 pixels below it, or above or left of it near the screen's
// edges) in the scheme's "Tooltip.BgColor", "Tooltip.TextColor" and
// "ToolTipBorder", with the font "DefaultSmall". Every cursor move and every
// frame shows it again, so it follows the cursor; leaving the owner hides
// it.
//
// Size: on one line in one-line mode; otherwise as wide as the square root
// of twice the one-line area, then wrapped, and widened a pixel at a time
// until it is at least twice as wide as tall (never past the screen's
// width); a text of two lines under 100 pixels wide goes back to one line.
#pragma once

#include "tier1/utlvector.h"

namespace vgui
{
class IScheme;
class Panel;
class TextEntry;

class Tooltip
{
public:
	// The owner panel is not kept.
	Tooltip(Panel *owner, const char *text = nullptr);
	virtual ~Tooltip();
	Tooltip(const Tooltip &) = delete;
	Tooltip &operator=(const Tooltip &) = delete;

	// Sets the shared panel's font ("DefaultSmall").
	virtual void ApplyScheme(IScheme *scheme);

	// Keeps a copy (null: the empty text) and gives it to the shared panel.
	void SetText(const char *text);
	const char *Text() const { return m_Text.Base(); }
	void SetDelay(int milliseconds) { m_nDelay = milliseconds; }
	int Delay() const { return m_nDelay; }
	// The tooltip may show from now + delay.
	void ResetDelay();
	void UseOneLine() { m_bOneLine = true; }
	void UseWrappedLines() { m_bOneLine = false; }
	void ShowTooltip(Panel *hovered);
	void PerformShow();
	void HideTooltip();
	void SizeTextWindow();
	bool WantsVisible() const { return m_bWantsVisible; }

	// The shared panel, none while no tooltip lives.
	static TextEntry *SharedPanel();
	// Deletes the shared panel now (the library is shutting down; a queued
	// deletion would come too late).
	static void ReleaseSharedPanel();

private:
	CUtlVector<char> m_Text;
	int m_nShowTime = 0;
	int m_nDelay = 500;
	bool m_bWantsVisible = false;
	bool m_bOneLine = false;
};
} // namespace vgui
