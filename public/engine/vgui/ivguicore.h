// The panel system's core ("VGUI_ivgui007"): panel handles, the deletion
// queue, posted messages, tick signals, input contexts and debug output.
//
// A posted message belongs to the core from the post on: it is delivered to
// the target's DispatchMessage once its delay has run out on the engine's
// clock, or freed unread when the target is gone by then.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "tier1/interface.h"

#define VGUI_CORE_INTERFACE_VERSION "VGUI_ivgui007"

namespace vgui
{
class IVGuiCore
{
public:
	// Started by the controls library with its interface factories.
	virtual bool Start(InterfaceFactory *factories, int count) = 0;
	virtual bool IsRunning() = 0;

	virtual EnginePanel AllocPanel() = 0;
	virtual void FreePanel(EnginePanel panel) = 0;
	// CORE_PANEL_NONE for 0 or an unknown panel; 0 for a stale core handle.
	virtual CorePanel CoreHandleOf(EnginePanel panel) = 0;
	virtual EnginePanel PanelOfCoreHandle(CorePanel handle) = 0;

	// The panel is deleted (its DeleteSelf) at the end of the frame.
	virtual void QueueForDeletion(EnginePanel panel) = 0;
	virtual void PostMessage(EnginePanel target, KeyValues *message, EnginePanel sender, float delaySeconds) = 0;
	virtual void DebugPrint(const char *format, ...) __attribute__((format(printf, 2, 3))) = 0;
	// The panel is sent "Tick" at the start of the next frame, then of each
	// frame once the interval (milliseconds; 0: every frame) has passed since
	// its last tick, for as long as it lives; registering again changes the
	// interval.
	virtual void AddTickSignal(EnginePanel panel, int intervalMs) = 0;
	// Runs one frame of the panels now, as the engine's frame does: input,
	// due messages, ticks, layout, thinks, painting and the queued
	// deletions.
	virtual void RunFrame() = 0;
	// A module that bound the core is shutting down (a game library's last
	// panel call). The core serves the other modules still bound to it.
	virtual void Shutdown() = 0;
	// Input contexts: input that arrives while a context is active (the
	// cursor, buttons, keys the input services are given) goes to the panels
	// under that context's root panel, with a cursor, key focus, mouse
	// capture and buttons of the context's own; the default context (-1) is
	// the screen. Creating answers a new context (0 and up); destroying the
	// active one activates the default one, and input queued for it is
	// dropped. An unknown context is ignored by the others.
	virtual InputContext CreateInputContext() = 0;
	virtual void DestroyInputContext(InputContext context) = 0;
	virtual void AssociatePanelWithInputContext(InputContext context, EnginePanel root) = 0;
	virtual void ActivateInputContext(InputContext context) = 0;

protected:
	~IVGuiCore() = default;
};
} // namespace vgui
