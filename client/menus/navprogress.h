// CNavProgress: the viewport panel "nav_progress", a small window showing
// the progress of a long server task (building a map's navigation data): a
// title, a message line and a bar. The server sends "msg", "current" and
// "total"; a total of 0 or less counts as 1 and the current value is held
// within 0..total, so the bar's width is the sizer's width × current /
// total.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/frame.h"

namespace vgui
{
class Label;
}

class CNavProgress : public vgui::Frame, public IViewPortPanel
{
public:
	explicit CNavProgress(IViewPort *viewport);
	static const char *StaticClassName() { return "CNavProgress"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "nav_progress"; }
	void ApplyPanelData(KeyValues *data) override;
	void ResetContents() override {}
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	void ApplyScheme(vgui::IScheme *scheme) override;
	void DoLayout() override;

	int Total() const { return m_numTicks; }
	int Current() const { return m_currentTick; }
	vgui::Panel *ProgressBar() { return m_pProgressBar; }
	vgui::Panel *ProgressBarSizer() { return m_pProgressBarSizer; }

private:
	IViewPort *m_pViewPort;
	int m_numTicks = 0;
	int m_currentTick = 0;
	vgui::Label *m_pTitle = nullptr;
	vgui::Label *m_pText = nullptr;
	vgui::Panel *m_pProgressBarBorder = nullptr;
	vgui::Panel *m_pProgressBar = nullptr;
	vgui::Panel *m_pProgressBarSizer = nullptr;
};
