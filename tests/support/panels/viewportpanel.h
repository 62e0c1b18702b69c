// CTestViewportPanel: a panel the viewport manages, for tests and fuzz
// targets. An editable panel (made hidden, without a parent) whose
// visibility is its shown state; it takes input unless told otherwise,
// counts its content updates, and all of them count the ones alive.
#pragma once

#include <string>

#include "client/menus/iviewport.h"
#include "panels/editablepanel.h"

class CTestViewportPanel final : public vgui::EditablePanel, public IViewPortPanel
{
public:
	CTestViewportPanel(const char *name, bool takesInput)
		: vgui::EditablePanel(nullptr, name), m_Name(name), m_bTakesInput(takesInput)
	{
		SetVisibleState(false);
		++LiveCount();
	}
	~CTestViewportPanel() override { --LiveCount(); }

	const char *ViewportPanelName() override { return m_Name.c_str(); }
	void ApplyPanelData(KeyValues *) override {}
	void ResetContents() override {}
	void UpdateContents() override { ++m_nUpdates; }
	bool WantsUpdates() override { return m_bWantsUpdates; }
	bool TakesInput() override { return m_bTakesInput; }
	void ShowOrHide(bool show) override { SetVisibleState(show); }
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::EditablePanel::AttachToParentHandle(parent); }

	static int &LiveCount()
	{
		static int s_nLive = 0;
		return s_nLive;
	}

	std::string m_Name;
	bool m_bTakesInput;
	bool m_bWantsUpdates = false;
	int m_nUpdates = 0;
};
