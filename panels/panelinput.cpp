// vgui::Panel's input and focus: the dispatch rules for the input messages
// and the base handlers that pass unused input to the parent.
#include "panels/buildgroup.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "panels/menu.h"
#include "panels/tooltip.h"
#include "tier1/keyvalues.h"

using namespace vgui;

namespace
{
// True while a key-code handler runs below a dispatch.
bool s_bInKeyHandler = false;

// The window after a double press in which a press is a triple press.
constexpr uint32 kTriplePressWindowMs = 300;
} // namespace

// With a modal subtree set, the surface flag picks the side that gets input: only panels inside
// the subtree when it is true, only those outside it when false. Without one, every panel passes.
bool Panel::ShouldHandleInput()
{
	EnginePanel modal = InputService()->GetModalSubTree();
	if (!modal)
		return true;
	bool inside = m_EnginePanel == modal || PanelService()->HasParent(m_EnginePanel, modal);
	return InputService()->ShouldModalSubTreeReceiveMessages() ? inside : !inside;
}

// No capture at all counts as being within it, so the answer is false only when some unrelated
// panel holds the mouse.
bool Panel::IsWithinMouseCapture()
{
	EnginePanel capture = InputService()->GetMouseCapture();
	if (!capture)
		return true;
	return m_EnginePanel == capture || PanelService()->HasParent(m_EnginePanel, capture);
}

bool Panel::IsMouseInside()
{
	int x, y;
	InputService()->GetCursorPos(x, y);
	return ContainsScreenPoint(x, y);
}

bool Panel::HasKeyFocus()
{
	return InputService()->GetFocus() == m_EnginePanel;
}

// Mouse.

void Panel::DispatchCursorMoved(int x, int y)
{
	PanelHandle tracking;
	if (tracking.Assign(DragTrackingPanel()))
	{
		// A move that starts the drag still reaches the panel; the moves of
		// a drag under way do not.
		const bool wasDragging = tracking.Resolve()->DragDropStateOf()->m_bDragging;
		tracking.Resolve()->UpdateDragTracking();
		// Resolved again because the update calls target handlers, which may delete the source.
		Panel *source = tracking.Resolve();
		if (source && wasDragging)
		{
			if (InputService()->IsKeyDown(KEY_ESCAPE))
				source->FinishDrag(true, -1, true);
			return;
		}
	}
	if (!ShouldHandleInput() || HasNoCursor() || !IsMouseInputAllowed())
		return;
	if (IsLayoutEditing())
	{
		// The layout editor gets the screen position; the conversion to local coordinates happens
		// only for the ordinary handler below.
		BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup);
		if (group && group->HandleCursorMoved(x, y, this))
			return;
	}
	if (m_pTooltip)
		m_pTooltip->ShowTooltip(this);
	ScreenToLocal(x, y);
	HandleCursorMoved(x, y);
}

void Panel::DispatchCursorEntered()
{
	if (HasNoCursor() || !IsMouseInputAllowed() || IsLayoutEditing())
		return;
	if (m_pTooltip)
	{
		m_pTooltip->ResetDelay();
		m_pTooltip->ShowTooltip(this);
	}
	HandleCursorEntered();
}

void Panel::DispatchCursorExited()
{
	if (HasNoCursor() || !IsMouseInputAllowed() || IsLayoutEditing())
		return;
	if (m_pTooltip)
		m_pTooltip->HideTooltip();
	HandleCursorExited();
}

// Offers the input to the build group through the given member function. It answers false outside
// layout editing, without a group, or when the group declines, and the caller's ordinary handler
// then runs.
bool Panel::LayoutEditorTakes(bool (BuildGroup::*handler)(int, Panel *), int code)
{
	if (!IsLayoutEditing())
		return false;
	BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup);
	return group && (group->*handler)(code, this);
}

void Panel::DispatchMousePressed(MouseCode code)
{
	// The unsigned subtraction stays right when the millisecond counter wraps. After a double
	// press at 1000, a press at 1250 is a triple press and one at 1300 is an ordinary press.
	uint32 now = SystemService()->GetTimeMillis();
	// A last double press of 0 means none (the engine's clock may start at 0).
	if (IsTriplePressAllowed() && m_LastDoublePressTime != 0 && now - m_LastDoublePressTime < kTriplePressWindowMs)
	{
		DispatchMouseTriplePressed(code);
		return;
	}
	// A press outside every open menu closes them.
	NotifyOpenMenusOfMousePress();
	if (!ShouldHandleInput() || HasNoCursor())
		return;
	PanelHandle self;
	self.Assign(this);
	if (IsMouseInputAllowed())
	{
		if (LayoutEditorTakes(&BuildGroup::HandleMousePressed, code))
			return;
		HandleMousePressed(code);
		// The handler may have deleted this panel.
		if (!self.Resolve())
			return;
	}
	// Also reached when this panel takes no mouse input, so a press on a passive child can still
	// start dragging an ancestor that allows it.
	DragHandleMousePress();
}

void Panel::DispatchMouseDoublePressed(MouseCode code)
{
	// Stamped before the input checks, so even a double press that is turned away below opens the
	// triple press window.
	m_LastDoublePressTime = SystemService()->GetTimeMillis();
	if (!ShouldHandleInput() || HasNoCursor())
		return;
	PanelHandle self;
	self.Assign(this);
	if (IsMouseInputAllowed())
	{
		if (LayoutEditorTakes(&BuildGroup::HandleMouseDoublePressed, code))
			return;
		HandleMouseDoublePressed(code);
		if (!self.Resolve())
			return;
	}
	DragHandleMousePress();
}

void Panel::DispatchMouseTriplePressed(MouseCode code)
{
	// Clearing the time closes the window, so a fourth quick press is an ordinary press again.
	m_LastDoublePressTime = 0;
	if (!ShouldHandleInput() || HasNoCursor())
		return;
	PanelHandle self;
	self.Assign(this);
	if (IsMouseInputAllowed())
	{
		// While the layout is edited a triple press is swallowed; unlike single and double presses
		// it is not offered to the build group.
		if (IsLayoutEditing())
			return;
		HandleMouseTriplePressed(code);
		if (!self.Resolve())
			return;
	}
	DragHandleMousePress();
}

// The release first ends whatever panel is tracking, which need not be this one, and for any
// button. If a drag was under way the release is used up; after a plain click, where tracking
// never became a drag, it carries on to the normal handler.
void Panel::DispatchMouseReleased(MouseCode code)
{
	if (Panel *tracking = DragTrackingPanel())
	{
		const bool wasDragging = tracking->DragDropStateOf()->m_bDragging;
		tracking->FinishDrag(true, code, false);
		// Returns without touching this panel, which a drop handler may have deleted.
		if (wasDragging)
			return;
	}
	if (!ShouldHandleInput() || HasNoCursor() || !IsMouseInputAllowed())
		return;
	if (LayoutEditorTakes(&BuildGroup::HandleMouseReleased, code))
		return;
	HandleMouseReleased(code);
}

void Panel::DispatchMouseWheeled(int delta)
{
	if (IsLayoutEditing() || !IsMouseInputAllowed() || !ShouldHandleInput())
		return;
	HandleMouseWheeled(delta);
}

// In layout editing the tick only repaints the tree while the rulers are shown; the cursor update
// and the normal handler are left out.
void Panel::DispatchMouseFocusTicked()
{
	if (IsLayoutEditing())
	{
		BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup);
		if (group && group->RulersShown())
			PaintTree(true, true);
		return;
	}
	UpdateCursor();
	HandleMouseFocusTicked();
}

void Panel::HandleMouseCaptureLost()
{
	if (m_pTooltip)
		m_pTooltip->ResetDelay();
}

// The base handler sends the wheel movement up. An override that uses it and still calls this lets
// the parent act on it too.
void Panel::HandleMouseWheeled(int delta)
{
	SendToParentNow(new KeyValues("MouseWheeled", "delta", delta));
}

void Panel::HandleMouseFocusTicked()
{
	SendToParentNow(new KeyValues("OnMouseFocusTicked"));
}

// Keys.

void Panel::DispatchKeyCodePressed(KeyCode code)
{
	if (!ShouldHandleInput())
		return;
	if (IsKeyboardInputAllowed())
		HandleKeyCodePressed(code);
	else
		SendToParentNow(new KeyValues("KeyCodePressed", "code", code));
}

// Keys go in a fixed order: the modal check, the keyboard permission, the layout editor, the key
// bindings, then the handler. A key refused by the modal check is reported as unhandled instead of
// being passed to the parent.
void Panel::DispatchKeyCodeTyped(KeyCode code)
{
	if (!ShouldHandleInput())
	{
		InputService()->OnKeyCodeUnhandled(code);
		return;
	}
	if (!IsKeyboardInputAllowed())
	{
		// The embedded panel is the top of the tree, so a key that gets this far without being
		// used is reported to the input system.
		if (m_EnginePanel == SurfaceService()->GetEmbeddedPanel())
			InputService()->OnKeyCodeUnhandled(code);
		SendToParentNow(new KeyValues("KeyCodeTyped", "code", code));
		return;
	}
	IInput *input = InputService();
	// A bit mask with shift as 1, control as 2 and alt as 4, left and right keys alike: control
	// with shift gives 3.
	int modifiers = 0;
	if (input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT))
		modifiers |= 1;
	if (input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL))
		modifiers |= 2;
	if (input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT))
		modifiers |= 4;
	if (IsLayoutEditing())
	{
		if (BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup))
			group->HandleKeyCodeTyped(code, this);
		// The key stops here even without a group, so neither bindings nor handlers act on it
		// during layout editing.
		return;
	}
	// Bindings are tried only at the outermost dispatch. A handler that passes the key on to a
	// parent may lead to a nested dispatch, which must not look them up again.
	if (!s_bInKeyHandler && DispatchKeyBinding(code, modifiers))
		return;
	bool previous = s_bInKeyHandler;
	s_bInKeyHandler = true;
	HandleKeyCodeTyped(code);
	// Restores the earlier value instead of writing false; otherwise a nested dispatch would clear
	// the flag while the outer handler is still running.
	s_bInKeyHandler = previous;
}

void Panel::DispatchKeyTyped(wchar character)
{
	if (!ShouldHandleInput())
		return;
	if (IsKeyboardInputAllowed())
	{
		if (!LayoutEditorTakes(&BuildGroup::HandleKeyTyped, static_cast<int>(character)))
			HandleKeyTyped(character);
	}
	else
		SendToParentNow(new KeyValues("KeyTyped", "unichar", static_cast<int>(character)));
}

void Panel::DispatchKeyCodeReleased(KeyCode code)
{
	if (!ShouldHandleInput())
		return;
	if (IsKeyboardInputAllowed())
	{
		if (!LayoutEditorTakes(&BuildGroup::HandleKeyCodeReleased, code))
			HandleKeyCodeReleased(code);
	}
	else
		SendToParentNow(new KeyValues("KeyCodeReleased", "code", code));
}

void Panel::DispatchKeyFocusTicked()
{
	if (!IsLayoutEditing())
		HandleKeyFocusTicked();
}

void Panel::HandleKeyCodePressed(KeyCode code)
{
	SendToParentNow(new KeyValues("KeyCodePressed", "code", code));
}

// Tab moves the focus between siblings, backwards with shift, and goes no further, even if no
// sibling takes the focus. Other keys climb to the parent.
void Panel::HandleKeyCodeTyped(KeyCode code)
{
	if (code == KEY_TAB)
	{
		IInput *input = InputService();
		if (input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT))
			FocusPreviousSibling(0);
		else
			FocusNextSibling(0);
		return;
	}
	if (m_EnginePanel == SurfaceService()->GetEmbeddedPanel())
		InputService()->OnKeyCodeUnhandled(code);
	SendToParentNow(new KeyValues("KeyCodeTyped", "code", code));
}

void Panel::HandleKeyTyped(wchar character)
{
	SendToParentNow(new KeyValues("KeyTyped", "unichar", static_cast<int>(character)));
}

void Panel::HandleKeyCodeReleased(KeyCode code)
{
	SendToParentNow(new KeyValues("KeyCodeReleased", "code", code));
}

void Panel::HandleKeyFocusTicked()
{
	SendToParentNow(new KeyValues("KeyFocusTicked"));
}

// Focus.

void Panel::RequestFocusHere(int direction)
{
	// Starts the request with this panel as the wanted focus and 0 for no default panel.
	HandleRequestFocus(m_EnginePanel, 0);
}

// Passes both handles to the parent unchanged, so a panel further up still learns which descendant
// first asked for the focus.
void Panel::HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel)
{
	KeyValues *message = new KeyValues("OnRequestFocus");
	message->WriteInt("subFocus", static_cast<int>(subFocus));
	message->WriteInt("defaultPanel", static_cast<int>(defaultPanel));
	SendToParentNow(message);
}

// Asks the parent to move the focus to the sibling before this panel; without a parent the answer
// is false and nothing moves.
bool Panel::FocusPreviousSibling(EnginePanel panel)
{
	EnginePanel parent = ParentHandle();
	return parent && PanelService()->RequestFocusPrev(parent, m_EnginePanel);
}

bool Panel::FocusNextSibling(EnginePanel panel)
{
	EnginePanel parent = ParentHandle();
	return parent && PanelService()->RequestFocusNext(parent, m_EnginePanel);
}
