// CDebugOverlay: the full-screen overlay panel that shows the engine's
// debug-overlay texts ("ent_text", screen texts), made by its owner
// CDebugOverlayPanel (g_pDebugOverlayPanel) under the engine's overlay
// parent. It is visible exactly while the engine's debug overlay holds a
// text item; each paint draws every item placed on the screen, in the font
// "DebugOverlay" of the client scheme, line offset n lower by 13 n pixels,
// and then asks the engine to drop the items whose time is over.
#pragma once

#include "panels/panel.h"

class CDebugOverlay : public vgui::Panel
{
public:
	explicit CDebugOverlay(vgui::EnginePanel parent);

	static const char *StaticClassName() { return "CDebugOverlay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	// True while the engine's debug overlay holds at least one text item.
	virtual bool HasOverlayText();

	void ApplyScheme(vgui::IScheme *scheme) override;
	// Ticked by the core every 250 ms.
	void HandleTick() override;
	void PaintContents() override;

private:
	vgui::FontId m_hFont = 0;
};
