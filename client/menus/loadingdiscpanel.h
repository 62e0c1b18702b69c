// CLoadingDiscPanel: a plaque centred on the screen (a blue half-transparent
// rounded box with the label "LoadingLabel", laid out by
// "resource/UI/LoadingDiscPanel.res"). Its owner CLoadingDisc
// (g_pLoadingDisc) keeps two of them under the engine's overlay parent: the
// loading plaque while the engine draws its loading image, and the pause
// plaque ("#gameui_paused") while the game is paused, each made on its
// first showing.
//
// PreRenderOverlays runs every rendered frame before the HUD: the loading
// plaque follows the engine's loading image, the pause plaque the pause,
// except while the engine's game menu is up, "cl_showpausedimage" is 0, a
// screenshot is being taken or a recording plays back.
#pragma once

#include "panels/editablepanel.h"

namespace vgui
{
class Label;
}

class CLoadingDiscPanel : public vgui::EditablePanel
{
public:
	explicit CLoadingDiscPanel(vgui::EnginePanel parent);

	static const char *StaticClassName() { return "CLoadingDiscPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	// 8-bit text or a "#" token.
	virtual void SetCaption(const char *text);

	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintBackdrop() override;

	vgui::Label *Caption() { return m_pLabel; }

private:
	void Centre();

	vgui::Label *m_pLabel;
};

void PreRenderOverlays();
