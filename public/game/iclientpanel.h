// The interface through which the engine's panel service calls the client
// object behind a panel handle: the first 27 operations of vgui::Panel, in
// that order.
#pragma once

#include "engine/vgui/vguitypes.h"

namespace vgui
{
class Panel;

// An operation's slot is its place in this list, from 0 for GetEnginePanel to 26 for ModuleName,
// so inserting or moving one shifts the slots after it for callers already built.
class IClientPanel
{
public:
	virtual EnginePanel GetEnginePanel() = 0;
	virtual void FrameThink() = 0;
	virtual void ApplySchemeIfPending() = 0;
	virtual void PaintTree(bool repaint, bool allowForce) = 0;
	virtual void Repaint() = 0;
	virtual EnginePanel FindPanelAt(int x, int y, bool includePopups) = 0;
	// Answers through the four references, as GetClipBounds does, so the caller supplies an int
	// for each.
	virtual void GetInsetMargins(int &left, int &top, int &right, int &bottom) = 0;
	virtual void GetClipBounds(int &x0, int &y0, int &x1, int &y1) = 0;
	virtual void HandleChildAdded(EnginePanel child) = 0;
	virtual void HandleSizeChanged(int newWide, int newTall) = 0;
	virtual void HandleFocusChanged(EnginePanel lost) = 0;
	virtual bool AnswerInfoRequest(KeyValues *request) = 0;
	virtual void RequestFocusHere(int direction) = 0;
	virtual bool FocusPreviousSibling(EnginePanel panel) = 0;
	virtual bool FocusNextSibling(EnginePanel panel) = 0;
	virtual void DispatchMessage(KeyValues *message, EnginePanel sender) = 0;
	virtual EnginePanel FocusedChild() = 0;
	virtual int TabPosition() = 0;
	virtual const char *PanelName() = 0;
	virtual const char *ClassNameOf() = 0;
	virtual SchemeId SchemeHandle() = 0;
	virtual bool IsProportionalLayout() = 0;
	virtual bool DeletesWithParent() = 0;
	virtual void DeleteSelf() = 0;
	// The result is untyped: the caller must cast it to the type that goes with interfaceId, and
	// the compiler cannot check the match.
	virtual void *FindInterface(int interfaceId) = 0;
	// Panel is only forward-declared here, so code with just this header cannot static_cast the
	// interface to it.
	virtual Panel *AsPanel() = 0;
	virtual const char *ModuleName() = 0;

protected:
	// Protected and non-virtual: an IClientPanel pointer cannot be deleted directly, and the
	// destructor adds no slot after ModuleName.
	~IClientPanel() = default;
};
} // namespace vgui
