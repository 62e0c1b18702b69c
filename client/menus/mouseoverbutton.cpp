/*
 * Builds a hidden page beside each button and swaps pages as the mouse enters buttons. The
 * constructor creates the page, ApplyControlSettings gives it its layout, and HandleCursorEntered
 * hides the old page before showing the new one. The buttons share a single file-wide handle to
 * the last page shown, which is how one button can hide a page that belongs to another.
 */
#include "client/menus/mouseoverbutton.h"

#include "panels/animvars.h"
#include "panels/editablepanel.h"
#include "panels/messagemap.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "engine/ifilesystem.h"

namespace
{
// The page shown last, by handle: the page may go with its menu.
vgui::LibraryPanelHandle s_LastShownPage;
} // namespace

MouseOverButton::MouseOverButton(vgui::Panel *parent, const char *name, vgui::EditablePanel *templatePanel)
	: vgui::Button(parent, name, "MouseOverButton")
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("MouseOverButton", "Button", &MouseOverButton::StaticClassName);
		vgui::DeclarePanelAnimClass("MouseOverButton", "Button", &MouseOverButton::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	// The page is a child of the button's parent, not of the button, so it is not clipped to the
	// button's bounds.
	m_pPage = new vgui::EditablePanel(parent, "ItemInfo");
	m_pPage->SetVisibleState(false);
	if (templatePanel)
	{
		int x = 0, y = 0, wide = 0, tall = 0;
		templatePanel->GetPlacement(x, y, wide, tall);
		m_pPage->PlaceAndResize(x, y, wide, tall);
		m_pPage->SetProportionalLayout(templatePanel->IsProportionalLayout());
		m_pPage->SetBackgroundColor(templatePanel->BackgroundColor());
		m_pPage->SetForegroundColor(templatePanel->ForegroundColor());
		m_pPage->SetBorderObject(templatePanel->BorderObject());
	}
}

vgui::PanelMessageMap *MouseOverButton::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("MouseOverButton");
	return s_pMap;
}

vgui::PanelAnimVarMap *MouseOverButton::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("MouseOverButton");
	return s_pMap;
}

vgui::Panel *MouseOverButton::LastShownPage()
{
	return s_LastShownPage.Resolve();
}

void MouseOverButton::ShowPage()
{
	if (!m_pPage)
		return;
	m_pPage->SetVisibleState(true);
	m_pPage->BringToFront();
	s_LastShownPage.Assign(m_pPage);
}

// The shared handle is left alone here, so LastShownPage() still returns this page after it is
// hidden.
void MouseOverButton::HidePage()
{
	if (m_pPage)
		m_pPage->SetVisibleState(false);
}

void MouseOverButton::ApplyControlSettings(KeyValues *record)
{
	vgui::Button::ApplyControlSettings(record);
	if (!m_pPage || !g_pFullFileSystem)
		return;
	char file[260];
	V_FormatToBuffer(file, sizeof(file), "classes/%s.res", PanelName());
	if (g_pFullFileSystem->FileExists(file))
		m_pPage->LoadLayoutFile(file);
	else if (g_pFullFileSystem->FileExists("classes/default.res"))
		m_pPage->LoadLayoutFile("classes/default.res");
}

void MouseOverButton::HandleCursorEntered()
{
	vgui::Button::HandleCursorEntered();
	// A disabled button leaves the page shown earlier on screen.
	if (!m_pPage || !IsEnabledState())
		return;
	// Hiding comes first because the last page may be this button's own: in the other order,
	// re-entering the same button would leave it hidden.
	if (vgui::Panel *last = LastShownPage())
		last->SetVisibleState(false);
	ShowPage();
}
