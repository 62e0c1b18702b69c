// Debug drawing of boxes, lines, triangles and text ("VDebugOverlay003"):
// what the server hands to the engine, which shows it on listening clients.
// Colours are components 0 to 255; durations are seconds, 0 one frame. Texts
// are plain text, never formats.
#pragma once

#define DEBUG_OVERLAY_INTERFACE_VERSION "VDebugOverlay003"

#include "tier1/vector.h"

// A text item as the client's overlay panel draws it: at a world position
// (lineOffset lines below it) or at its own place on the screen, in a colour.
// The text stays valid until the items change (a new frame, an add, a clear).
struct DebugOverlayTextItem
{
	bool m_bUseOrigin;	// placed at m_vecOrigin, else at the screen place
	Vector m_vecOrigin;
	float m_flXPos, m_flYPos; // screen place, 0 to 1 across and down
	int m_nLineOffset;
	int r, g, b, a;
	const char *m_pText;
};

class IDebugOverlay
{
public:
	// A box from origin + mins to origin + maxs turned by the angles.
	virtual void AddBoxOverlay(const Vector &origin, const Vector &mins, const Vector &maxs, const QAngle &angles,
		int r, int g, int b, int a, float duration) {}
	// The volume a box turned by the angles sweeps from start to end.
	virtual void AddSweptBoxOverlay(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
		const QAngle &angles, int r, int g, int b, int a, float duration) {}
	// A filled triangle, drawn through walls when noDepthTest.
	virtual void AddTriangleOverlay(const Vector &p1, const Vector &p2, const Vector &p3, int r, int g, int b, int a,
		bool noDepthTest, float duration) {}
	// A line from origin to dest, drawn through walls when noDepthTest.
	virtual void AddLineOverlay(const Vector &origin, const Vector &dest, int r, int g, int b, bool noDepthTest,
		float duration) {}
	// Text at a position.
	virtual void AddTextOverlay(const Vector &origin, float duration, const char *text) {}
	// Text on a line (lineOffset lines below the position) in a colour.
	virtual void AddTextOverlayRGB(const Vector &origin, int lineOffset, float duration, int r, int g, int b, int a,
		const char *text) {}
	// Text at a place of the screen (x and y from 0 to 1).
	virtual void AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
		const char *text) {}
	// A grid around a position.
	virtual void AddGridOverlay(const Vector &origin) {}
	// Removes every overlay.
	virtual void ClearAllOverlays() {}
	// A world point's place on the screen of the view being drawn, in the
	// engine's normalised screen coordinates (x and y from -1 to 1); answers
	// non-zero when the point is behind the view.
	virtual int ScreenPosition(const Vector &point, Vector &screen) { return 1; }
	// The text items, first to last, numbered 0 to TextItemSlots() - 1; a
	// number that holds no text item (another kind of overlay) answers false.
	virtual int TextItemSlots() { return 0; }
	virtual bool GetTextItem(int index, DebugOverlayTextItem &item) { return false; }
	// A text item's place in screen pixels of the view being drawn: from its
	// world position when it has one, else from its own screen place; false
	// when that is behind the view or off the screen.
	virtual bool TextItemScreenPosition(const DebugOverlayTextItem &item, float &x, float &y) { return false; }
	// Drops the text items whose time is over.
	virtual void ClearDeadTextItems() {}

protected:
	~IDebugOverlay() = default;
};
