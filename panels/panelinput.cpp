// vgui::Panel's input and focus: the dispatch rules for the input messages
// and the base handlers that pass unused input to the parent.
#include "panels/controls.h"
#include "panels/panel.h"
#include "panels/menu.h"
#include "tier1/keyvalues.h"

using namespace vgui;

namespace
{
// True while a key-code handler runs below a dispatch.
bool s_bInKeyHandler = false;

// The window after a double press in which a press is a triple press.
constexpr uint32 kTriplePressWindowMs = 300;
} // namespace

bool Panel::ShouldHandleInput()
{
	EnginePanel modal = InputService()->GetModalSubTree();
	if (!modal)
		return true;
	bool inside = m_EnginePanel == modal || PanelService()->HasParent(m_EnginePanel, modal);
	return InputService()->ShouldModalSubTreeReceiveMessages() ? inside : !inside;
}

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
	// No panel is ever dragged until drag and drop is built.
	if (!ShouldHandleInput() || HasNoCursor() || !IsMouseInputAllowed())
		return;
	ScreenToLocal(x, y);
	HandleCursorMoved(x, y);
}

void Panel::DispatchCursorEntered()
{
	if (HasNoCursor() || !IsMouseInputAllowed() || IsLayoutEditing())
		return;
	HandleCursorEntered();
}

void Panel::DispatchCursorExited()
{
	if (HasNoCursor() || !IsMouseInputAllowed() || IsLayoutEditing())
		return;
	HandleCursorExited();
}

void Panel::DispatchMousePressed(MouseCode code)
{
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
	if (IsMouseInputAllowed())
		HandleMousePressed(code);
}

void Panel::DispatchMouseDoublePressed(MouseCode code)
{
	m_LastDoublePressTime = SystemService()->GetTimeMillis();
	if (!ShouldHandleInput() || HasNoCursor() || !IsMouseInputAllowed())
		return;
	HandleMouseDoublePressed(code);
}

void Panel::DispatchMouseTriplePressed(MouseCode code)
{
	m_LastDoublePressTime = 0;
	if (!ShouldHandleInput() || HasNoCursor() || !IsMouseInputAllowed() || IsLayoutEditing())
		return;
	HandleMouseTriplePressed(code);
}

void Panel::DispatchMouseReleased(MouseCode code)
{
	if (!ShouldHandleInput() || HasNoCursor() || !IsMouseInputAllowed())
		return;
	HandleMouseReleased(code);
}

void Panel::DispatchMouseWheeled(int delta)
{
	if (IsLayoutEditing() || !IsMouseInputAllowed() || !ShouldHandleInput())
		return;
	HandleMouseWheeled(delta);
}

void Panel::DispatchMouseFocusTicked()
{
	if (IsLayoutEditing())
		return;
	UpdateCursor();
	HandleMouseFocusTicked();
}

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

void Panel::DispatchKeyCodeTyped(KeyCode code)
{
	if (!ShouldHandleInput())
	{
		InputService()->OnKeyCodeUnhandled(code);
		return;
	}
	if (!IsKeyboardInputAllowed())
	{
		if (m_EnginePanel == SurfaceService()->GetEmbeddedPanel())
			InputService()->OnKeyCodeUnhandled(code);
		SendToParentNow(new KeyValues("KeyCodeTyped", "code", code));
		return;
	}
	IInput *input = InputService();
	int modifiers = 0;
	if (input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT))
		modifiers |= 1;
	if (input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL))
		modifiers |= 2;
	if (input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT))
		modifiers |= 4;
	if (IsLayoutEditing())
		return;
	if (!s_bInKeyHandler && DispatchKeyBinding(code, modifiers))
		return;
	bool previous = s_bInKeyHandler;
	s_bInKeyHandler = true;
	HandleKeyCodeTyped(code);
	s_bInKeyHandler = previous;
}

void Panel::DispatchKeyTyped(wchar character)
{
	if (!ShouldHandleInput())
		return;
	if (IsKeyboardInputAllowed())
	{
		if (!IsLayoutEditing())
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
		if (!IsLayoutEditing())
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
	HandleRequestFocus(m_EnginePanel, 0);
}

void Panel::HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel)
{
	KeyValues *message = new KeyValues("OnRequestFocus");
	message->WriteInt("subFocus", static_cast<int>(subFocus));
	message->WriteInt("defaultPanel", static_cast<int>(defaultPanel));
	SendToParentNow(message);
}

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
