// Debug drawing of lines, boxes and text.
#pragma once

#define DEBUG_OVERLAY_INTERFACE_VERSION "VDebugOverlay003"

class IDebugOverlay
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IDebugOverlay() = default;
};
