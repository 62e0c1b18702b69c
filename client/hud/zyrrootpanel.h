// C_ZYRRootPanel ("ZYR Root Panel"): the game's invisible full-screen root
// under which the client library's panels hang. The panel start-up makes it
// under the engine's client panel (CreateZyrRootPanel) and needs its engine
// handle; the panel shutdown deletes it once the viewport hanging under it is
// gone (DestroyZyrRootPanel): deleting it first would delete the viewport
// with it, under the client mode that still owns it. It
// paints nothing itself, after its children nothing either.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "panels/panel.h"
#include "tier0/platform.h"

class C_ZYRRootPanel : public vgui::Panel
{
public:
	explicit C_ZYRRootPanel(vgui::EnginePanel parent);
	~C_ZYRRootPanel() override = default;

	static const char *StaticClassName() { return "C_ZYRRootPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	virtual void LevelInit() {}
	virtual void LevelShutdown() {}
	void HandleTick() override {}
	void PaintOverChildren() override {}
};

// Makes the one root panel under the engine's client panel (kind 2) and
// keeps it.
void CreateZyrRootPanel();
// Deletes the root panel when there is one and forgets it.
void DestroyZyrRootPanel();
// The root panel's engine handle; 0 when there is none (before it is made
// and after it is destroyed).
uintp ZyrRootPanelHandle();
// The root panel itself, null when there is none.
C_ZYRRootPanel *ZyrRootPanel();
