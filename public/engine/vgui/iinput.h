// The panel system's input service ("VGUI_Input005"): key focus, mouse
// capture, the modal sub-tree, the cursor and key state; and the engine's
// internal input interface ("VGUI_InputInternal001"), kept by the client.
#pragma once

#include "engine/vgui/vguitypes.h"

#define VGUI_INPUT_INTERFACE_VERSION "VGUI_Input005"
#define VGUI_INPUTINTERNAL_INTERFACE_VERSION "VGUI_InputInternal001"

namespace vgui
{
class IInput
{
public:
	virtual EnginePanel GetFocus() = 0;
	virtual EnginePanel GetMouseCapture() = 0;
	virtual EnginePanel GetModalSubTree() = 0;
	virtual bool ShouldModalSubTreeReceiveMessages() = 0;
	virtual void GetCursorPos(int &x, int &y) = 0;
	virtual void SetCursorPos(int x, int y) = 0;
	virtual CursorCode GetCursorOveride() = 0;
	virtual bool IsKeyDown(KeyCode code) = 0;
	virtual void OnKeyCodeUnhandled(KeyCode code) = 0;
	// Sends every mouse event to this panel until it is set to 0.
	virtual void SetMouseCapture(EnginePanel panel) = 0;
	// Whether a mouse button is held down.
	virtual bool IsMouseDown(MouseCode code) = 0;
	// The panel under the cursor (0 for none).
	virtual EnginePanel GetMouseOver() = 0;
	// The application-modal panel (a frame shown modal), 0 for none.
	virtual void SetAppModalSurface(EnginePanel panel) = 0;
	virtual EnginePanel GetAppModalSurface() = 0;
	virtual void ReleaseAppModalSurface() = 0;

protected:
	~IInput() = default;
};

class IInputInternal
{
public:
	// Input arriving from the engine's input system.
	virtual void InternalCursorMoved(int x, int y) = 0;

protected:
	~IInputInternal() = default;
};
} // namespace vgui
