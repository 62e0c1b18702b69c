// vgui::Tooltip: a panel's hover text. Every panel may own one, made on
// first need (the control settings' "tooltiptext" sets its text). Showing a
// tooltip puts its text into the library's one shared pop-up text entry
// named "tooltip" next to the cursor; that text entry is not built yet, so
// a tooltip only keeps its text and its delay.
#pragma once

#include "tier1/utlvector.h"

namespace vgui
{
class Panel;

class Tooltip
{
public:
	// The owner panel is not kept.
	Tooltip(Panel *owner, const char *text = nullptr);
	virtual ~Tooltip();
	Tooltip(const Tooltip &) = delete;
	Tooltip &operator=(const Tooltip &) = delete;

	// Keeps a copy (null: the empty text).
	void SetText(const char *text);
	const char *Text() const { return m_Text.Base(); }
	void SetDelay(int milliseconds) { m_nDelay = milliseconds; }
	int Delay() const { return m_nDelay; }

private:
	CUtlVector<char> m_Text;
	int m_nDelay = 500;
};
} // namespace vgui
