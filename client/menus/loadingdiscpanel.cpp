/*
 * Turns the engine's loading and paused states into the visibility of two plaques, once per
 * rendered frame. PreRenderOverlays works out both conditions and hands them to the single
 * CLoadingDisc through g_pLoadingDisc, whose Show builds or toggles the plaque. CreatePanels must
 * have stored the parent before a plaque is first shown, because the parent is read only when one
 * is built.
 */
#include "client/menus/loadingdiscpanel.h"

#include "client/core/calljournal.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/menus/panelsystem.h"
#include "engine/iengineclient.h"
#include "engine/ienginevgui.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "tier1/convar.h"

ConVar cl_showpausedimage("cl_showpausedimage", "1", 0, "Show the 'Paused' image when game is paused.");

namespace
{
class CLoadingDisc final : public ILoadingDisc
{
public:
	void CreatePanels(vgui::EnginePanel parent) override { m_Parent = parent; }
	void DestroyPanels() override
	{
		// The loop runs over the addresses of the members, so the null written at its end lands in
		// the member and a later Show can build the plaque again.
		for (CLoadingDiscPanel **plaque : {&m_pLoading, &m_pPaused})
		{
			if (!*plaque)
				continue;
			(*plaque)->AttachToParent(nullptr);
			delete *plaque;
			*plaque = nullptr;
		}
	}
	void SetLoadingVisible(bool visible) override { Show(m_pLoading, visible, nullptr); }
	void SetPausedVisible(bool visible) override { Show(m_pPaused, visible, "#gameui_paused"); }

private:
	void Show(CLoadingDiscPanel *&plaque, bool visible, const char *caption)
	{
		// Hiding a plaque that does not exist yet builds nothing, so the false passed on ordinary
		// frames costs no panel.
		if (visible && !plaque)
		{
			plaque = new CLoadingDiscPanel(m_Parent);
			plaque->PrepareForUse();
			if (caption)
				plaque->SetCaption(caption);
		}
		if (plaque)
			plaque->SetVisibleState(visible);
	}

	vgui::EnginePanel m_Parent = 0;
	CLoadingDiscPanel *m_pLoading = nullptr;
	CLoadingDiscPanel *m_pPaused = nullptr;
};
CLoadingDisc s_LoadingDisc;
} // namespace

ILoadingDisc *g_pLoadingDisc = &s_LoadingDisc;

CLoadingDiscPanel::CLoadingDiscPanel(vgui::EnginePanel parent) : vgui::EditablePanel(nullptr, "CLoadingDiscPanel")
{
	static bool s_Declared = vgui::ChainPanelMessageMap("CLoadingDiscPanel", "EditablePanel", &StaticClassName);
	(void)s_Declared;
	AttachToParentHandle(parent);
	SetProportionalLayout(true);
	SetSchemeByName("ClientScheme");
	SetVisibleState(false);
	SetCursorShape(vgui::CURSOR_NONE);
	// The label has to exist before the layout file is loaded, which lays it out by name. Centring
	// comes last because it needs the resulting size.
	m_pLabel = new vgui::Label(this, "LoadingLabel", "");
	m_pLabel->PrepareForUse();
	m_pLabel->SetPaintBackgroundFlag(false);
	LoadLayoutFile("resource/UI/LoadingDiscPanel.res");
	Centre();
}

vgui::PanelMessageMap *CLoadingDiscPanel::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CLoadingDiscPanel");
	return s_pMap;
}

void CLoadingDiscPanel::Centre()
{
	int x, y, wide, tall;
	GetPlacement(x, y, wide, tall);
	// A plaque of 400 by 100 on a 1280 by 720 screen lands at (440, 310).
	MoveTo((QueryScreenWidth() - wide) / 2, (QueryScreenHeight() - tall) / 2);
}

void CLoadingDiscPanel::SetCaption(const char *text)
{
	m_pLabel->AssignText(text ? text : "");
}

void CLoadingDiscPanel::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::EditablePanel::ApplyScheme(scheme);
	Centre();
}

void CLoadingDiscPanel::PaintBackdrop()
{
	// Set on each paint just before the base draws, so a background colour taken from the scheme
	// does not show.
	SetBackgroundColor(Color(0, 0, 255, 128));
	SetBackgroundStyle(2);
	vgui::EditablePanel::PaintBackdrop();
}

void PreRenderOverlays()
{
	CallJournal_RecordFrame("PreRenderOverlays");
	if (!engine)
		return;
	const bool playback = engine->IsPlayingDemo();
	g_pLoadingDisc->SetLoadingVisible(engine->IsDrawingLoadingImage() && !playback);
	const bool gameMenu = enginevgui && enginevgui->IsGameUIVisible();
	g_pLoadingDisc->SetPausedVisible(!gameMenu && cl_showpausedimage.GetInt() != 0 && engine->IsPaused() &&
		!engine->IsTakingScreenshot() && !playback);
}
