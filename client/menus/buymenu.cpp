/*
 * Runs a wizard of buy pages in which every page can open further pages from layout files. A
 * button's command reaches its page's HandleCommand, which either ends the menu or picks the next
 * page, stores it in m_NextPanel and tells the wizard to advance; NextPage then reports that
 * stored panel. Each page keeps its own list of the pages it has opened, so going back and forth
 * does not load a layout twice while the page still exists. Links to pages and buttons are handles
 * that are resolved at each use.
 */
#include "client/menus/buymenu.h"

#include <cstring>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/menus/baseviewport.h"
#include "client/menus/mouseoverbutton.h"
#include "engine/iengineclient.h"
#include "panels/animvars.h"
#include "panels/editablepanel.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Pages

CBuySubMenu::CBuySubMenu(vgui::Panel *parent, const char *name) : vgui::WizardSubPanel(parent, name)
{
	// The static initialiser runs once, with the first page built, so the class is chained to its
	// base a single time however many pages follow.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CBuySubMenu", "WizardSubPanel", &CBuySubMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CBuySubMenu", "WizardSubPanel", &CBuySubMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetProportionalLayout(true);
	// The template must exist before any layout is loaded, because MakeControlByClassName hands
	// m_pPanel to each item button it creates.
	m_pPanel = new vgui::EditablePanel(this, "ItemInfo");
	m_pPanel->SetProportionalLayout(true);
}

CBuySubMenu::~CBuySubMenu()
{
	// Only the bookkeeping records are deleted here; they refer to the pages through handles and
	// do not own them.
	for (LoadedPage *page : m_Pages)
		delete page;
	m_Pages.Purge();
}

vgui::PanelMessageMap *CBuySubMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBuySubMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CBuySubMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CBuySubMenu");
	return s_pMap;
}

MouseOverButton *CBuySubMenu::FirstItemButton()
{
	return static_cast<MouseOverButton *>(m_FirstButton.Resolve());
}

vgui::WizardSubPanel *CBuySubMenu::NextPage()
{
	return dynamic_cast<vgui::WizardSubPanel *>(m_NextPanel.Resolve());
}

CBuySubMenu *CBuySubMenu::CreateSubMenu()
{
	return new CBuySubMenu(this, "BuySubMenu");
}

MouseOverButton *CBuySubMenu::CreateItemButton(vgui::EditablePanel *templatePanel)
{
	return new MouseOverButton(this, "MouseOverPanelButton", templatePanel);
}

vgui::Panel *CBuySubMenu::MakeControlByClassName(const char *className)
{
	if (className && strcasecmp(className, "MouseOverPanelButton") == 0)
	{
		MouseOverButton *button = CreateItemButton(m_pPanel);
		// The first button made while the handle is empty becomes the page's default item, so the
		// order of entries in the layout decides which one that is.
		if (!m_FirstButton.Resolve())
			m_FirstButton.Assign(button);
		return button;
	}
	return vgui::WizardSubPanel::MakeControlByClassName(className);
}

void CBuySubMenu::SetVisibleState(bool state)
{
	vgui::WizardSubPanel::SetVisibleState(state);
	MouseOverButton *first = FirstItemButton();
	for (int i = 0; i < ChildCount(); ++i)
	{
		auto *button = dynamic_cast<MouseOverButton *>(ChildAt(i));
		if (!button)
			continue;
		// When the page is hidden, state is false for all buttons, so the first item's page is
		// hidden along with the rest.
		if (state && button == first)
			button->ShowPage();
		else
			button->HidePage();
		button->RequestLayout(false, false);
	}
}

void CBuySubMenu::HandleCommand(const char *command)
{
	if (!command)
		command = "";
	// The match ignores case and looks anywhere in the text, so "Resource/UI/BuyRifles.RES" counts
	// as a page.
	if (!V_FindNoCase(command, ".res"))
	{
		if (vgui::WizardPanel *wizard = Wizard())
			wizard->Close();
		if (g_pViewPort)
			g_pViewPort->ShowBackground(false);
		if (strcasecmp(command, "vguicancel") != 0 && engine)
			engine->ClientCmd(command);
		vgui::WizardSubPanel::HandleCommand(command);
		return;
	}

	vgui::Panel *next = nullptr;
	for (LoadedPage *page : m_Pages)
	{
		if (V_CompareNoCase(page->fileName, command) == 0)
		{
			// The handle resolves to null if the page has been destroyed, and the code below then
			// builds a new one.
			next = page->page.Resolve();
			break;
		}
	}
	if (next)
	{
		m_NextPanel.Assign(next);
		next->RequestLayout(false, false);
	}
	else
	{
		CBuySubMenu *page = CreateSubMenu();
		page->LoadLayoutFile(command);
		m_NextPanel.Assign(page);
		LoadedPage *loaded = new LoadedPage;
		V_CopyString(loaded->fileName, command, sizeof(loaded->fileName));
		loaded->page.Assign(page);
		m_Pages.AddToTail(loaded);
	}
	// m_NextPanel has to be set by now, since NextPage reads it when asked for the page to advance
	// to.
	if (vgui::WizardPanel *wizard = Wizard())
		wizard->HandleNextButton();
}

void CBuySubMenu::ResetChain()
{
	if (vgui::Panel *next = m_NextPanel.Resolve())
		next->SetVisibleState(false);
	m_NextPanel.Assign(nullptr);
	m_FirstButton.Assign(nullptr);
}

// ---------------------------------------------------------------------------
// The menu

CBuyMenu::CBuyMenu(IViewPort *viewport) : vgui::WizardPanel(nullptr, "buy"), m_pViewPort(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CBuyMenu", "WizardPanel", &CBuyMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CBuyMenu", "WizardPanel", &CBuyMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	SetTitle("#BuyMenu_Title", true);
	SetSizable(false);
	SetMovable(false);
	SetProportionalLayout(true);
	ShowCaptionBar(false);
	SetDeleteWithParent(false);
	LoadSettingsAndFocus("Resource/UI/BuyMenu.res");
	ShowWizardButtons(false);

	// The main page starts hidden; ShowOrHide passes it to StartWizard when the menu is brought
	// up.
	m_pMainMenu = new CBuySubMenu(this, "mainmenu");
	m_pMainMenu->LoadLayoutFile("Resource/UI/MainBuyMenu.res");
	m_pMainMenu->SetVisibleState(false);
}

CBuyMenu::~CBuyMenu()
{
	// This runs before the base class destructors, while the menu is still a complete wizard.
	if (m_pMainMenu)
		m_pMainMenu->ResetChain();
}

vgui::PanelMessageMap *CBuyMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CBuyMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CBuyMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CBuyMenu");
	return s_pMap;
}

void CBuyMenu::ShowOrHide(bool show)
{
	ShowOrHideViewportFrame(*this, m_pViewPort, show, [this] { StartWizard(m_pMainMenu); });
}

void CBuyMenu::HandleClose()
{
	// The history is cleared after the base class has closed the wizard, so the next opening does
	// not carry over the old trail of pages.
	vgui::WizardPanel::HandleClose();
	ClearHistory();
}
