// How the client reaches the viewport (g_pViewPort) and what every panel the
// viewport manages answers, without the panel classes behind them.
#pragma once

#include "engine/vgui/vguitypes.h"

class KeyValues;

// What every panel the viewport manages answers beside its panel class.
class IViewPortPanel
{
public:
	virtual ~IViewPortPanel() = default;
	// The registered name, a fixed text such as "scores" (compared exactly).
	virtual const char *ViewportPanelName() = 0;
	// Data for the panel (the caller keeps and frees the record).
	virtual void ApplyPanelData(KeyValues *data) = 0;
	virtual void ResetContents() = 0;
	virtual void UpdateContents() = 0;
	// True: UpdateContents every frame while shown.
	virtual bool WantsUpdates() = 0;
	// True: the panel takes mouse and keys and becomes the active panel when
	// shown.
	virtual bool TakesInput() = 0;
	virtual void ShowOrHide(bool show) = 0;
	// These three forward to the panel's own engine handle, visibility and
	// re-parenting.
	virtual vgui::EnginePanel PanelHandle() = 0;
	virtual bool IsShown() = 0;
	virtual void AttachToParentHandle(vgui::EnginePanel parent) = 0;
};

// How the rest of the client reaches the viewport.
class IViewPort
{
public:
	virtual void RefreshVisiblePanels() = 0;
	virtual void ShowPanelObject(IViewPortPanel *panel, bool state) = 0;
	// "all" every panel in registration order, "active" the active one, any
	// other name the panel of that name (nothing for an unknown name).
	virtual void ShowPanelByName(const char *name, bool state) = 0;
	virtual void ShowBackground(bool state) = 0;
	virtual IViewPortPanel *FindPanelByName(const char *name) = 0;
	virtual IViewPortPanel *ActivePanel() = 0;

protected:
	~IViewPort() = default;
};

// The viewport while one exists (set by its construction, cleared by its
// destruction), else null.
extern IViewPort *g_pViewPort;
