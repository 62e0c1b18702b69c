/*
 * Leads the user through a chain of pages inside one frame. Each button's action message carries
 * the button's name, and the message map turns it into a handler call; the handler asks the
 * current page for permission before moving or closing. Going forward follows NextPage to a page
 * that wants to be shown and puts the page being left on m_History, from which going back takes
 * it. The current page, the pending page and the history are handles, so that a deleted page
 * resolves to null instead of dangling. DoLayout then places the page and buttons from the state
 * these steps leave.
 */
#include "panels/wizardpanel.h"

#include "panels/button.h"
#include "panels/controls.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
// Pages.

WizardSubPanel::WizardSubPanel(Panel *parent, const char *name) : EditablePanel(parent, name)
{
	// A function-local static, so the registration runs once, with the first page constructed.
	static bool s_bChained = ChainPanelMessageMap("WizardSubPanel", "EditablePanel", &StaticClassName) &&
							 DeclarePanelAnimClass("WizardSubPanel", "EditablePanel", &StaticClassName);
	(void)s_bChained;
	// Pages start hidden; the wizard shows one when its turn comes.
	SetVisibleState(false);
	AttachBuildGroup(BuildGroupOf());
}

WizardSubPanel::~WizardSubPanel() = default;

PanelMessageMap *WizardSubPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("WizardSubPanel");
	return s_pMap;
}

// Null until a wizard has claimed the page through SetWizard, so callers must check.
KeyValues *WizardSubPanel::WizardData()
{
	return m_pWizard ? m_pWizard->WizardData() : nullptr;
}

WizardSubPanel *WizardSubPanel::FindSiblingPage(const char *name)
{
	return m_pWizard ? m_pWizard->FindPage(name) : nullptr;
}

// Both sizes must be set for the result to be true; otherwise the wizard keeps its present size
// when the page is shown.
bool WizardSubPanel::DesiredSize(int &wide, int &tall)
{
	wide = m_DesiredWide;
	tall = m_DesiredTall;
	return m_DesiredWide != 0 && m_DesiredTall != 0;
}

void WizardSubPanel::ApplyScheme(IScheme *scheme)
{
	EditablePanel::ApplyScheme(scheme);
	SetBackgroundColor(SchemeColorOrWhite("WizardSubPanel.BgColor", scheme));
}

void WizardSubPanel::ApplyControlSettings(KeyValues *record)
{
	// A page's visibility is the wizard's business, not the layout's.
	const bool visible = IsVisibleState();
	EditablePanel::ApplyControlSettings(record);
	SetVisibleState(visible);
	if (!record)
		return;
	// Missing keys read as 0, which DesiredSize reports as no wanted size.
	m_DesiredWide = record->ReadInt("WizardWide", 0);
	m_DesiredTall = record->ReadInt("WizardTall", 0);
	if (m_pWizard && m_DesiredWide && m_DesiredTall)
		m_pWizard->Resize(m_DesiredWide, m_DesiredTall);
}

void WizardSubPanel::WriteControlSettings(KeyValues *record)
{
	EditablePanel::WriteControlSettings(record);
	if (!record)
		return;
	record->WriteInt("WizardWide", m_DesiredWide);
	record->WriteInt("WizardTall", m_DesiredTall);
}

const char *WizardSubPanel::SettingsDescription()
{
	// All pages share this buffer, so the next call overwrites the returned text.
	static char s_Buffer[1024];
	V_FormatToBuffer(s_Buffer, sizeof(s_Buffer), "%s, int WizardWide, int WizardTall", EditablePanel::SettingsDescription());
	return s_Buffer;
}

// The wizard.

WizardPanel::WizardPanel(Panel *parent, const char *name) : Frame(parent, name, true)
{
	// Runs once, for the first wizard. The message names must match those set in
	// CreateWizardButtons and posted by HandleNextButton, and "panel" must match the key under
	// which the page pointer is written.
	static bool s_bRegistered = [] {
		ChainPanelMessageMap("WizardPanel", "Frame", &WizardPanel::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("WizardPanel");
		AddPanelMessageEntry(map, "NextButton", &WizardPanel::HandleNextButton, 0);
		AddPanelMessageEntry(map, "PrevButton", &WizardPanel::HandlePrevButton, 0);
		AddPanelMessageEntry(map, "FinishButton", &WizardPanel::HandleFinishButton, 0);
		AddPanelMessageEntry(map, "CancelButton", &WizardPanel::HandleCancelButton, 0);
		AddPanelMessageEntry(map, "ActivateNextSubPanel", &WizardPanel::HandleActivateNextSubPanel, 1, DATATYPE_PTR, "panel");
		DeclarePanelAnimClass("WizardPanel", "Frame", &WizardPanel::StaticClassName);
		return true;
	}();
	(void)s_bRegistered;
	m_pWizardData = new KeyValues("WizardData");
	SetSizable(false);
	CreateWizardButtons();
}

WizardPanel::~WizardPanel()
{
	if (m_pWizardData)
		m_pWizardData->Destroy();
	m_pWizardData = nullptr;
	m_History.RemoveAll();
}

PanelMessageMap *WizardPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("WizardPanel");
	return s_pMap;
}

// The buttons are created with empty labels, and the null labels below then select the default
// localised tokens.
void WizardPanel::CreateWizardButtons()
{
	m_pPrevButton = new Button(this, "PrevButton", "");
	m_pNextButton = new Button(this, "NextButton", "");
	m_pCancelButton = new Button(this, "CancelButton", "");
	m_pFinishButton = new Button(this, "FinishButton", "");
	m_pPrevButton->SetActionMessage(new KeyValues("PrevButton"));
	m_pNextButton->SetActionMessage(new KeyValues("NextButton"));
	m_pCancelButton->SetActionMessage(new KeyValues("CancelButton"));
	m_pFinishButton->SetActionMessage(new KeyValues("FinishButton"));
	SetNextButtonLabel(nullptr);
	SetPrevButtonLabel(nullptr);
	SetFinishButtonLabel(nullptr);
	SetCancelButtonLabel(nullptr);
	for (Button *button : {m_pPrevButton, m_pNextButton, m_pCancelButton, m_pFinishButton})
		button->Resize(82, 24);
}

void WizardPanel::ApplyScheme(IScheme *scheme)
{
	Frame::ApplyScheme(scheme);
}

// Returns the first page in the chain, starting with the given one, that agrees to be shown, or
// null. If B declines in a chain A, B, C, Next on A leads to C.
WizardSubPanel *WizardPanel::FindShowablePage(WizardSubPanel *page)
{
	// Bounded: a chain that loops back never ends by itself.
	for (int steps = 0; page && steps < 4096; ++steps)
	{
		// Comes before ShouldShow, so that a page can reach the wizard's data when it decides.
		page->SetWizard(this);
		if (page->ShouldShow())
			return page;
		page = page->NextPage();
	}
	return nullptr;
}

// The frame comes up even when no page agrees to be shown.
void WizardPanel::StartWizard(WizardSubPanel *page)
{
	if (WizardSubPanel *first = FindShowablePage(page))
		ShowNextPage(first);
	BringUp();
}

// The change of page is posted as a message instead of made here, so the current page is not
// swapped out while its button press is still being handled.
void WizardPanel::HandleNextButton()
{
	WizardSubPanel *current = CurrentPage();
	if (!current || !current->AllowNext())
		return;
	WizardSubPanel *next = FindShowablePage(current->NextPage());
	if (!next)
		return;
	// The message carries a bare pointer; this handle is what later tells whether the page is
	// still alive.
	m_PendingPage.Assign(next);
	KeyValues *message = new KeyValues("ActivateNextSubPanel");
	message->WritePointer("panel", next);
	PostMessageToPanel(this, message);
}

void WizardPanel::HandleActivateNextSubPanel(void *page)
{
	// The pointer came through the queue: it is used only while it is the
	// live page Next asked for, or one of the wizard's own pages.
	WizardSubPanel *target = nullptr;
	Panel *pending = m_PendingPage.Resolve();
	if (page && page == pending)
		target = dynamic_cast<WizardSubPanel *>(pending);
	// The pointer is compared by address alone, and the cast is made on the child found, so a
	// stale pointer is not followed.
	for (int i = 0; !target && page && i < ChildCount(); ++i)
	{
		if (ChildAt(i) == page)
			target = dynamic_cast<WizardSubPanel *>(ChildAt(i));
	}
	m_PendingPage.Assign(nullptr);
	if (target)
		ShowNextPage(target);
}

// Makes the page current, lets it adjust the wizard through its hooks, then fixes size, focus and
// tab order. Back is disabled after the hooks when there was no page before this one.
void WizardPanel::ShowNextPage(WizardSubPanel *page)
{
	if (!page)
		return;
	WizardSubPanel *previous = CurrentPage();
	// A page that no longer wants to be shown stays out of the history, so Back does not return to
	// it.
	if (previous && previous->ShouldShow())
	{
		previous->SetVisibleState(false);
		PanelHandle handle;
		handle.Assign(previous);
		m_History.AddToTail(handle);
	}
	// Enabled before the page's hooks run, so that what a page disables there stays disabled.
	for (Button *button : {m_pNextButton, m_pPrevButton, m_pFinishButton, m_pCancelButton})
		EnableButton(button, true);
	// The layout of a standalone page hides all four buttons. These two are brought back here;
	// Next and Finish are brought back by DoLayout.
	if (m_bShowButtons)
	{
		m_pPrevButton->SetVisibleState(true);
		m_pCancelButton->SetVisibleState(true);
	}
	// Set before the hooks, so that a hook asking the wizard for its current page gets this one.
	m_CurrentPage.Assign(page);
	page->AttachToParent(this);
	page->SetVisibleState(true);
	page->SetWizard(this);
	page->HandleShownAsNext();
	page->HandleShown();
	page->RequestLayout(false, false);
	page->PrepareForUse();
	int wide = 0, tall = 0;
	if (page->DesiredSize(wide, tall))
		Resize(wide, tall);
	if (!previous)
		EnableButton(m_pPrevButton, false);
	page->RequestFocusHere(0);
	UpdateTabOrder();
	RequestLayout(false, false);
	Repaint();
}

void WizardPanel::HandlePrevButton()
{
	WizardSubPanel *current = CurrentPage();
	if (current && !current->AllowPrevious())
		return;
	ShowPreviousPage();
}

void WizardPanel::ShowPreviousPage()
{
	WizardSubPanel *current = CurrentPage();
	if (!current)
		return;
	current->SetVisibleState(false);

	// Pages in the history that are gone drop out.
	for (int i = m_History.Count() - 1; i >= 0; --i)
	{
		if (!m_History[i].Resolve())
			m_History.Remove(i);
	}
	WizardSubPanel *chosen = nullptr;
	if (m_History.Count() > 0)
	{
		// A page may name the page to go back to. With A, B, C in the history and B named, C and B
		// are popped and A remains. A page not in the history is ignored and the latest entry is
		// used.
		WizardSubPanel *target = current->PreviousPage();
		bool inHistory = false;
		for (const PanelHandle &handle : m_History)
			inHistory = inHistory || (target && handle.Resolve() == target);
		if (target && inHistory)
		{
			while (m_History.Count() > 0)
			{
				Panel *removed = m_History.Tail().Resolve();
				m_History.Remove(m_History.Count() - 1);
				if (removed == target)
					break;
			}
			chosen = target;
		}
		else
		{
			// The cast holds because ShowNextPage is where entries are added, and it adds
			// WizardSubPanels; dead entries were dropped above.
			chosen = static_cast<WizardSubPanel *>(m_History.Tail().Resolve());
			m_History.Remove(m_History.Count() - 1);
		}
	}
	if (!chosen)
	{
		CoreService()->DebugPrint("Error: WizardPanel::ActivatePrevSubPanel(): no previous panel to go back to\n");
		return;
	}
	for (Button *button : {m_pNextButton, m_pPrevButton, m_pFinishButton, m_pCancelButton})
		EnableButton(button, true);
	m_CurrentPage.Assign(chosen);
	chosen->RequestFocusHere(0);
	chosen->SetWizard(this);
	chosen->HandleShownAsPrevious();
	chosen->HandleShown();
	chosen->RequestLayout(false, false);
	chosen->PrepareForUse();
	int wide = 0, tall = 0;
	if (chosen->DesiredSize(wide, tall))
		Resize(wide, tall);
	chosen->SetVisibleState(true);
	// Nothing is left to go back to. As in ShowNextPage, this follows the hooks, so they cannot
	// turn Back on again.
	if (m_History.Count() == 0)
		EnableButton(m_pPrevButton, false);
	UpdateTabOrder();
	RequestLayout(false, false);
	Repaint();
}

void WizardPanel::CloseWizard()
{
	// Calls the base class directly: this class's own HandleClose presses Cancel or Finish, whose
	// handlers lead back here.
	Frame::HandleClose();
	if (DeletesWithParent())
		QueueForDeletion();
}

// Without a current page nothing can give permission, so the wizard stays open; Cancel works the
// same way.
void WizardPanel::HandleFinishButton()
{
	WizardSubPanel *current = CurrentPage();
	if (current && current->AllowFinish())
		CloseWizard();
}

void WizardPanel::HandleCancelButton()
{
	WizardSubPanel *current = CurrentPage();
	if (current && current->AllowCancel())
		CloseWizard();
}

// A request to close acts as a press of Cancel, or of Finish when Cancel is disabled, so the page
// still gets its say. With both disabled the wizard stays open.
void WizardPanel::HandleClose()
{
	if (m_pCancelButton->IsEnabledState())
		m_pCancelButton->PressButton();
	else if (m_pFinishButton->IsEnabledState())
		m_pFinishButton->PressButton();
}

void WizardPanel::HandleCloseFrameButtonPressed()
{
	if (m_pCancelButton->IsEnabledState())
		Frame::HandleCloseFrameButtonPressed();
}

void WizardPanel::HandleCommand(const char *command)
{
	// The command is consumed even when Cancel is disabled, so that the frame does not handle it
	// in its own way.
	if (command && V_CompareNoCase(command, "Cancel") == 0)
	{
		if (m_pCancelButton->IsEnabledState())
			m_pCancelButton->PressButton();
		return;
	}
	Frame::HandleCommand(command);
}

// The layout chooses between Next and Finish by their enabled state, so a real change asks for a
// new layout, while setting the same state again costs nothing.
void WizardPanel::EnableButton(Button *button, bool state)
{
	if (button->IsEnabledState() == state)
		return;
	button->SetEnabledState(state);
	RequestLayout(false, false);
}

void WizardPanel::EnableNextButton(bool state)
{
	EnableButton(m_pNextButton, state);
}

void WizardPanel::EnablePrevButton(bool state)
{
	EnableButton(m_pPrevButton, state);
}

void WizardPanel::EnableFinishButton(bool state)
{
	EnableButton(m_pFinishButton, state);
}

void WizardPanel::EnableCancelButton(bool state)
{
	EnableButton(m_pCancelButton, state);
}

// While the wizard's buttons are shown, DoLayout sets the visibility of Next and Finish again, so
// for those two the enabled state decides in the end.
void WizardPanel::ShowNextButton(bool state)
{
	m_pNextButton->SetVisibleState(state);
}

void WizardPanel::ShowPrevButton(bool state)
{
	m_pPrevButton->SetVisibleState(state);
}

void WizardPanel::ShowFinishButton(bool state)
{
	m_pFinishButton->SetVisibleState(state);
}

void WizardPanel::ShowCancelButton(bool state)
{
	m_pCancelButton->SetVisibleState(state);
}

// Null restores the default localised label, here and in the three methods below.
void WizardPanel::SetNextButtonLabel(const char *text)
{
	m_pNextButton->AssignText(text ? text : "#WizardPanel_Next");
}

void WizardPanel::SetPrevButtonLabel(const char *text)
{
	m_pPrevButton->AssignText(text ? text : "#WizardPanel_Back");
}

void WizardPanel::SetFinishButtonLabel(const char *text)
{
	m_pFinishButton->AssignText(text ? text : "#WizardPanel_Finish");
}

void WizardPanel::SetCancelButtonLabel(const char *text)
{
	m_pCancelButton->AssignText(text ? text : "#WizardPanel_Cancel");
}

void WizardPanel::ShowWizardButtons(bool state)
{
	// Also read by ClientArea, DoLayout and ShowNextPage, so the setting lasts beyond this call.
	m_bShowButtons = state;
	ShowNextButton(state);
	ShowPrevButton(state);
	ShowFinishButton(state);
	ShowCancelButton(state);
}

// Without the buttons the page gets the frame's whole extent, starting at (0, 0).
void WizardPanel::ClientArea(int &x, int &y, int &wide, int &tall)
{
	if (m_bShowButtons)
	{
		Frame::ClientArea(x, y, wide, tall);
		return;
	}
	x = y = 0;
	GetExtent(wide, tall);
}

void WizardPanel::DoLayout()
{
	Frame::DoLayout();
	int x = 0, y = 0, wide = 0, tall = 0;
	ClientArea(x, y, wide, tall);
	WizardSubPanel *page = CurrentPage();
	// A standalone page takes the full client area, and the buttons are hidden for it.
	if (page && page->IsStandalonePage())
	{
		page->PlaceAndResize(x, y, wide, tall);
		for (Button *button : {m_pNextButton, m_pPrevButton, m_pFinishButton, m_pCancelButton})
			button->SetVisibleState(false);
		return;
	}
	// The 35 pixels taken off the page's height leave a strip for the buttons.
	if (page)
		page->PlaceAndResize(x, y, wide, m_bShowButtons ? tall - 35 : tall);
	int w = 0, h = 0, bw = 0, bh = 0;
	GetExtent(w, h);
	m_pCancelButton->GetExtent(bw, bh);
	// Buttons are placed from the right, using Cancel's size for all. In a 500 by 400 wizard with
	// 82 by 24 buttons, Cancel is at x 398, Next or Finish at 296 and Back at 213, all at y 364.
	int bx = w - bw - 20;
	const int by = h - bh - 12;
	m_pCancelButton->MoveTo(bx, by);
	bx -= bw + 20;
	if (m_bShowButtons)
	{
		// Next and Finish share one place, and an enabled Finish wins. Since showing a page
		// enables all the buttons, a page that wants Next to appear must have Finish disabled.
		if (m_pFinishButton->IsEnabledState())
		{
			m_pNextButton->SetVisibleState(false);
			m_pFinishButton->SetVisibleState(true);
			m_pFinishButton->MoveTo(bx, by);
		}
		else
		{
			m_pNextButton->SetVisibleState(true);
			m_pNextButton->MoveTo(bx, by);
			m_pFinishButton->SetVisibleState(false);
		}
	}
	bx -= bw + 1;
	m_pPrevButton->MoveTo(bx, by);
	ChooseDefaultButton();
}

// The order of preference is Next, Finish, Back. With none of them enabled the default is left as
// it was.
void WizardPanel::ChooseDefaultButton()
{
	// Cancel is never the default, even when it is the only enabled button.
	if (m_pNextButton->IsEnabledState())
		m_pNextButton->SetAsDefaultButton(1);
	else if (m_pFinishButton->IsEnabledState())
		m_pFinishButton->SetAsDefaultButton(1);
	else if (m_pPrevButton->IsEnabledState())
		m_pPrevButton->SetAsDefaultButton(1);
	for (Button *button : {m_pNextButton, m_pPrevButton, m_pCancelButton, m_pFinishButton})
		button->RequestLayout(false, false);
	Repaint();
}

// When the first panel in the tab order is hidden or disabled, the focus moves on to its next
// sibling.
void WizardPanel::ResetFocus()
{
	if (Panel *first = FocusNavigation().DefaultPanel())
	{
		if (first->IsEnabledState() && first->IsVisibleState())
			first->RequestFocusHere(0);
		else
			first->FocusNextSibling(0);
	}
	ChooseDefaultButton();
}

// The page comes first, so tabbing goes through it before the buttons. It is called after each
// change of page, because the new page needs its place in the order.
void WizardPanel::UpdateTabOrder()
{
	if (WizardSubPanel *page = CurrentPage())
		page->SetTabOrder(1);
	m_pPrevButton->SetTabOrder(2);
	m_pNextButton->SetTabOrder(3);
	m_pFinishButton->SetTabOrder(4);
	m_pCancelButton->SetTabOrder(5);
}

void WizardPanel::EnterBuildMode()
{
	if (WizardSubPanel *page = CurrentPage())
		page->EnterBuildMode();
}

// The cast gives null when the name belongs to a child that is not a page, such as one of the
// buttons.
WizardSubPanel *WizardPanel::FindPage(const char *name)
{
	return dynamic_cast<WizardSubPanel *>(FindChildNamed(name, false));
}
} // namespace vgui
