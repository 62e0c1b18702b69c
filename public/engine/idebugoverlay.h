// Debug drawing of lines, boxes and text.
#pragma once

#define DEBUG_OVERLAY_INTERFACE_VERSION "VDebugOverlay003"

struct Vector;

class IDebugOverlay
{
public:
	// Operations are added as the game code comes to need them.

	// A line from origin to dest in r, g, b (0..255), drawn through walls when
	// noDepthTest, for duration seconds (0: one frame).
	virtual void AddLineOverlay(const Vector &origin, const Vector &dest, int r, int g, int b, bool noDepthTest,
		float duration) {}

protected:
	~IDebugOverlay() = default;
};
