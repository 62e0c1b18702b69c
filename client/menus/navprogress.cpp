/*
 * Turns the progress counts sent to the panel into the width of a bar. ApplyPanelData stores the
 * message and the clamped counts and asks for a layout; DoLayout then measures the hidden sizer
 * panel and sets the bar to its share of that width. Scheme colours and borders are applied apart
 * from this, so new data never touches them.
 */
#include "client/menus/navprogress.h"

#include "client/menus/baseviewport.h"
#include "engine/vgui/ischeme.h"
#include "panels/animvars.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "tier1/keyvalues.h"

CNavProgress::CNavProgress(IViewPort *viewport) : vgui::Frame(nullptr, "nav_progress"), m_pViewPort(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CNavProgress", "Frame", &CNavProgress::StaticClassName);
		vgui::DeclarePanelAnimClass("CNavProgress", "Frame", &CNavProgress::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	SetSizable(false);
	SetMovable(false);
	SetProportionalLayout(true);
	ShowCaptionBar(false);
	m_pTitle = new vgui::Label(this, "TitleLabel", "");
	m_pText = new vgui::Label(this, "TextLabel", "");
	m_pProgressBarBorder = new vgui::Panel(this, "ProgressBarBorder");
	m_pProgressBar = new vgui::Panel(this, "ProgressBar");
	m_pProgressBarSizer = new vgui::Panel(this, "ProgressBarSizer");
	// Loaded after the child panels exist, so that the file's entries find them by name.
	LoadSettingsAndFocus("Resource/UI/NavProgress.res");
}

vgui::PanelMessageMap *CNavProgress::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CNavProgress");
	return s_pMap;
}

vgui::PanelAnimVarMap *CNavProgress::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CNavProgress");
	return s_pMap;
}

void CNavProgress::ApplyPanelData(KeyValues *data)
{
	if (!data)
		return;
	m_pText->AssignText(data->ReadString("msg", ""));
	const int total = data->ReadInt("total", 0);
	// At least 1, because DoLayout divides by it. A total of 0 with a current of 5 becomes 1 of 1,
	// a full bar.
	m_numTicks = total > 0 ? total : 1;
	const int current = data->ReadInt("current", 0);
	m_currentTick = current < 0 ? 0 : (current < m_numTicks ? current : m_numTicks);
	RequestLayout(false, false);
}

void CNavProgress::DoLayout()
{
	vgui::Frame::DoLayout();
	// The count is 0 until the first data arrives; the bar then keeps the width it has from the
	// layout file.
	if (m_numTicks == 0)
		return;
	// In 64 bits: a wide sizer times a large count stays exact.
	const long long wide = static_cast<long long>(m_pProgressBarSizer->Width()) * m_currentTick / m_numTicks;
	// With a sizer 200 wide and 3 of 8 ticks done, the bar becomes 75 wide.
	m_pProgressBar->SetWidth(static_cast<int>(wide));
}

void CNavProgress::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Frame::ApplyScheme(scheme);
	SetBackgroundStyle(2);
	// The sizer is just a measure of the full bar's width, so it stays invisible.
	m_pProgressBarSizer->SetVisibleState(false);
	m_pProgressBarBorder->SetBorderObject(scheme ? scheme->GetBorder("ButtonDepressedBorder") : nullptr);
	m_pProgressBarBorder->SetBackgroundColor(Color(0, 0, 0, 0));
	m_pProgressBar->SetBorderObject(scheme ? scheme->GetBorder("ButtonBorder") : nullptr);
	m_pProgressBar->SetBackgroundColor(SchemeColor("ProgressBar.FgColor", Color(0, 0, 0, 0), scheme));
}

void CNavProgress::ShowOrHide(bool show)
{
	ShowOrHideViewportFrame(*this, m_pViewPort, show, [this] { BringUp(); });
}
