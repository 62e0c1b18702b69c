// CBuyMenu: the framework's buy menu, the viewport panel "buy", a wizard
// whose pages (CBuySubMenu) come from layout files. The main page loads
// "Resource/UI/MainBuyMenu.res". A page's button whose command contains
// ".res" opens the page of that layout file (a file opened before reuses its
// page; a missing file gives an empty page); any other command closes the
// menu and goes to the server, except "vguicancel". "MouseOverPanelButton"
// entries make item buttons whose pages ("ItemInfo" template) show while the
// mouse is over them; the first item's page shows with its page. The game's
// viewport does not make the buy menu; any viewport may register it.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/panel.h"
#include "panels/wizardpanel.h"
#include "tier1/utlvector.h"

class MouseOverButton;
namespace vgui
{
class EditablePanel;
}

class CBuySubMenu : public vgui::WizardSubPanel
{
public:
	static constexpr int kMaxFileName = 260;

	CBuySubMenu(vgui::Panel *parent, const char *name);
	~CBuySubMenu() override;
	static const char *StaticClassName() { return "CBuySubMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// Hides and forgets the next page and forgets the first item button.
	virtual void ResetChain();
	virtual CBuySubMenu *CreateSubMenu();
	virtual MouseOverButton *CreateItemButton(vgui::EditablePanel *templatePanel);

	vgui::WizardSubPanel *NextPage() override;
	vgui::Panel *MakeControlByClassName(const char *className) override;
	void SetVisibleState(bool state) override;
	void HandleCommand(const char *command) override;

	MouseOverButton *FirstItemButton();
	int LoadedPageCount() const { return m_Pages.Count(); }

private:
	struct LoadedPage
	{
		char fileName[kMaxFileName];
		vgui::PanelHandle page;
	};

	vgui::PanelHandle m_FirstButton;
	vgui::EditablePanel *m_pPanel = nullptr;
	CUtlVector<LoadedPage *> m_Pages;
	vgui::PanelHandle m_NextPanel;
};

class CBuyMenu : public vgui::WizardPanel, public IViewPortPanel
{
public:
	explicit CBuyMenu(IViewPort *viewport);
	~CBuyMenu() override;
	static const char *StaticClassName() { return "CBuyMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "buy"; }
	void ApplyPanelData(KeyValues *data) override {}
	void ResetContents() override {}
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	// Closing forgets the pages shown.
	void HandleClose() override;

	CBuySubMenu *MainPage() { return m_pMainMenu; }

private:
	CBuySubMenu *m_pMainMenu = nullptr;
	IViewPort *m_pViewPort;
};
