// The panel service ("VGUI_Panel009"): what the engine keeps of each panel
// (position, size, z position, visibility, enabled state, the tree, popup
// state, insets, the clip rectangle, input flags) and the client panel
// object behind each handle. Coordinates are in the parent's space unless
// named absolute (screen). Every call with 0 or an unknown handle does
// nothing and answers 0, false or none.
#pragma once

#include "engine/vgui/vguitypes.h"

namespace vgui
{
class IClientPanel;

#define VGUI_PANEL_INTERFACE_VERSION "VGUI_Panel009"

class IPanelService
{
public:
	virtual void BindClientPanel(EnginePanel panel, IClientPanel *client) = 0;

	virtual void SetPos(EnginePanel panel, int x, int y) = 0;
	virtual void GetPos(EnginePanel panel, int &x, int &y) = 0;
	virtual void SetSize(EnginePanel panel, int wide, int tall) = 0;
	virtual void GetSize(EnginePanel panel, int &wide, int &tall) = 0;
	virtual void SetMinimumSize(EnginePanel panel, int wide, int tall) = 0;
	virtual void GetMinimumSize(EnginePanel panel, int &wide, int &tall) = 0;
	virtual void SetZPos(EnginePanel panel, int z) = 0;
	virtual int GetZPos(EnginePanel panel) = 0;
	virtual void GetAbsPos(EnginePanel panel, int &x, int &y) = 0;
	// Own rectangle intersected with each ancestor's less its insets.
	virtual void GetClipRect(EnginePanel panel, int &x0, int &y0, int &x1, int &y1) = 0;
	virtual void SetInset(EnginePanel panel, int left, int top, int right, int bottom) = 0;
	virtual void GetInset(EnginePanel panel, int &left, int &top, int &right, int &bottom) = 0;

	virtual void SetVisible(EnginePanel panel, bool state) = 0;
	virtual bool IsVisible(EnginePanel panel) = 0;
	virtual void SetEnabled(EnginePanel panel, bool state) = 0;
	virtual bool IsEnabled(EnginePanel panel) = 0;
	virtual void SetMouseInputEnabled(EnginePanel panel, bool state) = 0;
	virtual bool IsMouseInputEnabled(EnginePanel panel) = 0;
	virtual void SetKeyBoardInputEnabled(EnginePanel panel, bool state) = 0;
	virtual bool IsKeyBoardInputEnabled(EnginePanel panel) = 0;
	virtual bool IsPopup(EnginePanel panel) = 0;
	virtual bool IsProportional(EnginePanel panel) = 0;
	virtual bool IsDeleteWithParent(EnginePanel panel) = 0;

	// A parent that would make a loop is refused with a warning.
	virtual void SetParent(EnginePanel panel, EnginePanel parent) = 0;
	virtual EnginePanel GetParent(EnginePanel panel) = 0;
	virtual int GetChildCount(EnginePanel panel) = 0;
	virtual EnginePanel GetChild(EnginePanel panel, int index) = 0;
	virtual void MoveToFront(EnginePanel panel) = 0;
	virtual bool HasParent(EnginePanel panel, EnginePanel ancestor) = 0;

	virtual SchemeId GetScheme(EnginePanel panel) = 0;

	// Calls the panel's DeleteSelf.
	virtual void DeletePanel(EnginePanel panel) = 0;
	// The client panel when it belongs to the module of that name, else none.
	virtual IClientPanel *GetClientPanel(EnginePanel panel, const char *moduleName) = 0;
	// Delivers at once through the target's DispatchMessage; the caller keeps the message.
	virtual void SendMessage(EnginePanel target, KeyValues *message, EnginePanel sender) = 0;
	virtual void PaintTraverse(EnginePanel panel, bool repaint, bool allowForce) = 0;
	virtual EnginePanel IsWithinTraverse(EnginePanel panel, int x, int y, bool includePopups) = 0;
	virtual bool RequestFocusPrev(EnginePanel parent, EnginePanel asking) = 0;
	virtual bool RequestFocusNext(EnginePanel parent, EnginePanel asking) = 0;

protected:
	~IPanelService() = default;
};
} // namespace vgui
