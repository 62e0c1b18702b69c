// vgui::Tooltip: a panel's hover text. Every panel may own one, made on
// first need (the control settings' "tooltiptext" sets its text). Showing a
// tooltip puts its text into the library's one shared pop-up text entry
// named "tooltip" next to the cursor; that text entry is not built yet, so
// no shared panel exists and showing, placing and sizing do nothing while
// the tooltip keeps its text, delay and wishes.
#pragma once

#include "tier1/utlvector.h"

namespace vgui
{
class Panel;
class IScheme;

class Tooltip
{
public:
	// The owner panel is not kept.
	Tooltip(Panel *owner, const char *text = nullptr);
	virtual ~Tooltip();
	Tooltip(const Tooltip &) = delete;
	Tooltip &operator=(const Tooltip &) = delete;

	virtual void ApplyScheme(IScheme *scheme) {}

	// Keeps a copy (null: the empty text).
	void SetText(const char *text);
	const char *Text() const { return m_Text.Base(); }
	// The tooltip may show from now plus the delay.
	void ResetDelay();
	void SetDelay(int milliseconds) { m_nDelay = milliseconds; }
	int Delay() const { return m_nDelay; }
	void UseOneLine() { m_bOneLine = true; }
	void UseWrappedLines() { m_bOneLine = false; }
	bool IsOneLine() const { return m_bOneLine; }
	void ShowTooltip(Panel *hovered);
	void PerformShow();
	void HideTooltip() { m_bWantsVisible = false; }
	bool WantsVisible() const { return m_bWantsVisible; }
	void SizeTextWindow() {}
	int ShowTime() const { return m_nShowTime; }

private:
	CUtlVector<char> m_Text;
	int m_nShowTime = 0;
	int m_nDelay = 500;
	bool m_bWantsVisible = false;
	bool m_bOneLine = false;
};
} // namespace vgui
