// vgui::WizardPanel: a frame that walks the user through a chain of pages
// (vgui::WizardSubPanel) with Back, Next, Finish and Cancel buttons. Each
// page says which page follows it, whether it may be left or the wizard
// closed, whether it is shown at all and how large the wizard should be
// while it is current; the wizard keeps the pages left going forward for
// Back, and a record "WizardData" the pages share.
//
// Next posts "ActivateNextSubPanel" to the wizard, so the page changes at
// the next message dispatch, never during the click. A page whose
// ShouldShow is false is skipped going forward (it still learns its wizard)
// and never enters the history. Every page change enables the four buttons
// again; Back is disabled on the first page. A page that enables Finish
// shows Finish in Next's place. Cancel is never the default button. Closing
// the wizard from outside presses Cancel (or else Finish) when enabled, so
// it always goes through the page's answer.
//
// Page layout records: "WizardWide" and "WizardTall" (both non-zero) size
// the wizard while the page is current.
#pragma once

#include "panels/editablepanel.h"
#include "panels/frame.h"

namespace vgui
{
class Button;
class WizardPanel;

class WizardSubPanel : public EditablePanel
{
public:
	WizardSubPanel(Panel *parent, const char *name);
	~WizardSubPanel() override;

	static const char *StaticClassName() { return "WizardSubPanel"; }

	// Hooks: shown going forward, in either direction (after the
	// directional hook), going back.
	virtual void HandleShownAsNext() {}
	virtual void HandleShown() {}
	virtual void HandleShownAsPrevious() {}
	virtual bool AllowNext() { return true; }
	virtual bool AllowPrevious() { return true; }
	virtual bool AllowFinish() { return true; }
	virtual bool AllowCancel() { return true; }
	virtual bool ShouldShow() { return true; }
	// True: the page covers the whole client area, the buttons hidden.
	virtual bool IsStandalonePage() { return false; }
	// The page that follows; none ends the chain (every page class says).
	virtual WizardSubPanel *NextPage() = 0;
	// The page Back returns to; none: the most recent one.
	virtual WizardSubPanel *PreviousPage() { return nullptr; }
	virtual WizardPanel *Wizard() { return m_pWizard; }
	virtual void SetWizard(WizardPanel *wizard) { m_pWizard = wizard; }
	virtual KeyValues *WizardData();
	virtual WizardSubPanel *FindSiblingPage(const char *name);
	// The wizard size this page wants; true when both are non-zero.
	virtual bool DesiredSize(int &wide, int &tall);

	PanelMessageMap *ClassMessageMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override;

private:
	WizardPanel *m_pWizard = nullptr;
	int m_DesiredWide = 0;
	int m_DesiredTall = 0;
};

class WizardPanel : public Frame
{
public:
	WizardPanel(Panel *parent, const char *name);
	~WizardPanel() override;

	static const char *StaticClassName() { return "WizardPanel"; }

	// Shows the first showable page of the chain and brings the wizard up.
	virtual void StartWizard(WizardSubPanel *page);
	virtual void HandleNextButton();
	virtual void HandlePrevButton();
	virtual void HandleFinishButton();
	virtual void HandleCancelButton();
	virtual void EnableNextButton(bool state);
	virtual void EnablePrevButton(bool state);
	virtual void EnableFinishButton(bool state);
	virtual void EnableCancelButton(bool state);
	virtual void ShowNextButton(bool state);
	virtual void ShowPrevButton(bool state);
	virtual void ShowFinishButton(bool state);
	virtual void ShowCancelButton(bool state);
	// None gives the default token ("#WizardPanel_Next" ...).
	virtual void SetNextButtonLabel(const char *text);
	virtual void SetPrevButtonLabel(const char *text);
	virtual void SetFinishButtonLabel(const char *text);
	virtual void SetCancelButtonLabel(const char *text);
	virtual KeyValues *WizardData() { return m_pWizardData; }
	virtual void ResetFocus();
	virtual void ChooseDefaultButton();
	virtual void ClearHistory() { m_History.RemoveAll(); }
	virtual WizardSubPanel *FindPage(const char *name);
	virtual void ShowWizardButtons(bool state);
	virtual void HandleActivateNextSubPanel(void *page);
	virtual void ShowNextPage(WizardSubPanel *page);
	virtual void ShowPreviousPage();
	virtual void CreateWizardButtons();
	virtual void UpdateTabOrder();
	virtual WizardSubPanel *CurrentPage() { return static_cast<WizardSubPanel *>(m_CurrentPage.Resolve()); }

	// The first page of the chain from page on that ShouldShow; every page
	// met learns this wizard.
	WizardSubPanel *FindShowablePage(WizardSubPanel *page);
	int HistoryCount() const { return m_History.Count(); }
	WizardSubPanel *HistoryAt(int index) { return static_cast<WizardSubPanel *>(m_History[index].Resolve()); }
	Button *NextButton() { return m_pNextButton; }
	Button *PrevButton() { return m_pPrevButton; }
	Button *FinishButton() { return m_pFinishButton; }
	Button *CancelButton() { return m_pCancelButton; }

	// Panel, editable panel and frame overrides.
	PanelMessageMap *ClassMessageMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleCommand(const char *command) override;
	void DoLayout() override;
	void EnterBuildMode() override;
	void HandleClose() override;
	void HandleCloseFrameButtonPressed() override;
	void ClientArea(int &x, int &y, int &wide, int &tall) override;

private:
	// The frame's close, then deletion when the wizard deletes with its parent.
	void CloseWizard();
	void EnableButton(Button *button, bool state);

	Button *m_pPrevButton = nullptr;
	Button *m_pNextButton = nullptr;
	Button *m_pCancelButton = nullptr;
	Button *m_pFinishButton = nullptr;
	// Pages are held by handle: a page deleted under the wizard is none.
	PanelHandle m_CurrentPage;
	// The page the last Next posted.
	PanelHandle m_PendingPage;
	KeyValues *m_pWizardData;
	CUtlVector<PanelHandle> m_History;
	bool m_bShowButtons = true;
};
} // namespace vgui
