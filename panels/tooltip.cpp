/*
 * Lends one text entry to whichever tooltip is being shown. Each tooltip keeps its own text and
 * hands it over again in ShowTooltip, because another may have written to the panel since.
 * ShowTooltip records the wish to be visible, and PerformShow acts on it once the time set by
 * ResetDelay has come: it applies colours and font, sizes the panel, then places it. The panel is
 * reached through a handle that can resolve to null, so the methods check it before use.
 */
#include "panels/tooltip.h"

#include <cmath>
#include <cstring>

#include "panels/controls.h"
#include "panels/textentry.h"

namespace vgui
{
namespace
{
// The one pop-up text entry every tooltip shows in, and the live tooltips.
LibraryPanelHandle s_SharedPanel;
// The last shared panel queued for deletion: the library deletes it itself
// when it shuts down before the queue runs.
LibraryPanelHandle s_RetiredPanel;
// Raised by the constructor and lowered by the destructor; at zero the shared panel is retired.
int s_TooltipCount = 0;
} // namespace

TextEntry *Tooltip::SharedPanel()
{
	// The cast holds because the constructor assigns nothing but a TextEntry to this handle.
	return static_cast<TextEntry *>(s_SharedPanel.Resolve());
}

// Covers both the panel in use and one still waiting in the deletion queue. Tooltips that outlive
// this call find no panel and do nothing.
void Tooltip::ReleaseSharedPanel()
{
	delete SharedPanel();
	s_SharedPanel.Assign(nullptr);
	delete s_RetiredPanel.Resolve();
	s_RetiredPanel.Assign(nullptr);
}

Tooltip::Tooltip(Panel *owner, const char *text)
{
	(void)owner;
	// For the first tooltip no panel exists yet, so this just stores the text, and the AssignText
	// below delivers it.
	SetText(text);
	TextEntry *shared = SharedPanel();
	if (!shared)
	{
		shared = new TextEntry(nullptr, "tooltip");
		// It hangs under whichever panel is hovered; that panel's deletion
		// must not take it along.
		shared->SetDeleteWithParent(false);
		s_SharedPanel.Assign(shared);
	}
	++s_TooltipCount;
	shared->TurnIntoPopup(false, true);
	shared->AssignText(m_Text.Base());
	shared->SetEditable(false);
	shared->SetMultiline(true);
	shared->SetVisibleState(false);
}

Tooltip::~Tooltip()
{
	if (--s_TooltipCount <= 0)
	{
		s_TooltipCount = 0;
		if (TextEntry *shared = SharedPanel())
		{
			shared->QueueForDeletion();
			s_RetiredPanel.Assign(shared);
		}
		s_SharedPanel.Assign(nullptr);
	}
}

void Tooltip::SetText(const char *text)
{
	if (!text)
		text = "";
	const int length = static_cast<int>(strlen(text));
	// The count includes the terminator, so Text() is a valid string even when empty.
	m_Text.SetCount(length + 1);
	memcpy(m_Text.Base(), text, static_cast<size_t>(length) + 1);
	if (TextEntry *shared = SharedPanel())
		shared->AssignText(m_Text.Base());
}

void Tooltip::ApplyScheme(IScheme *scheme)
{
	TextEntry *shared = SharedPanel();
	if (!shared || !scheme)
		return;
	shared->SetEntryFont(scheme->GetFont("DefaultSmall", shared->IsProportionalLayout()));
}

void Tooltip::ResetDelay()
{
	m_nShowTime = ClockMillisAfter(SystemService()->GetTimeMillis(), m_nDelay);
}

void Tooltip::ShowTooltip(Panel *hovered)
{
	if (TextEntry *shared = SharedPanel())
	{
		shared->AssignText(m_Text.Base());
		shared->AttachToParent(hovered);
	}
	// Must be set before PerformShow, which returns at once without it.
	m_bWantsVisible = true;
	PerformShow();
}

void Tooltip::HideTooltip()
{
	if (TextEntry *shared = SharedPanel())
		shared->SetVisibleState(false);
	m_bWantsVisible = false;
}

// May be called again and again: until the delay has passed it returns without touching the panel.
void Tooltip::PerformShow()
{
	TextEntry *shared = SharedPanel();
	if (!m_bWantsVisible || !shared ||
		ClockMillisPast(SystemService()->GetTimeMillis(), m_nShowTime) < 0)
		return;
	shared->SetVisibleState(true);
	shared->TurnIntoPopup(false, true);
	if (IScheme *scheme = SchemeService()->GetIScheme(shared->SchemeHandle()))
	{
		ApplyScheme(scheme);
		shared->SetBackgroundColor(shared->SchemeColor("Tooltip.BgColor", shared->BackgroundColor(), scheme));
		shared->SetForegroundColor(shared->SchemeColor("Tooltip.TextColor", shared->ForegroundColor(), scheme));
		shared->SetBorderObject(scheme->GetBorder("ToolTipBorder"));
	}
	int x = 0, y = 0;
	InputService()->GetCursorPos(x, y);
	// The size depends on the font set by ApplyScheme, and the placement below depends on the
	// size.
	SizeTextWindow();
	int w = 0, h = 0, screenWide = 0, screenTall = 0;
	shared->GetExtent(w, h);
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	// On a 1920 by 1080 screen a 200 by 40 tooltip with the cursor at (100, 100) goes to (100,
	// 120); at (100, 1050) it goes above, to (100, 1010); at (1800, 100) it goes left, to (1600,
	// 100).
	if (screenWide - w > x)
	{
		if (screenTall - h > y + 20)
			shared->MoveTo(x, y + 20);
		else
			shared->MoveTo(x, y - h);
	}
	else if (screenTall - h > y)
		shared->MoveTo(x - w, y);
	else
		shared->MoveTo(x - w, y - h - 20);
}

void Tooltip::SizeTextWindow()
{
	TextEntry *shared = SharedPanel();
	if (!shared)
		return;
	shared->SetMultiline(false);
	shared->SizeToText();
	if (m_bOneLine)
		return;
	int w = 0, h = 0;
	shared->GetExtent(w, h);
	// One line of 400 by 20 gives the square root of 16000, so wrapping starts at 126 pixels.
	int wide = static_cast<int>(std::sqrt(2.0 * static_cast<double>(w) * static_cast<double>(h)));
	shared->SetMultiline(true);
	shared->Resize(wide, 0);
	shared->SizeToLines();
	shared->GetExtent(wide, h);
	if (wide < 100 && shared->LineBreaks().Count() == 2)
	{
		shared->SetMultiline(false);
		shared->SizeToText();
		return;
	}
	// Never wider than the screen: a text that cannot reach the ratio
	// (one long word) would otherwise grow without end.
	int screenWide = 0, screenTall = 0;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	// The test on h also keeps the division from running with a zero height.
	while (h > 0 && static_cast<float>(wide) / static_cast<float>(h) < 2.0f && wide < screenWide)
	{
		++wide;
		shared->Resize(wide, h);
		shared->SizeToLines();
		shared->GetExtent(wide, h);
	}
}
} // namespace vgui
