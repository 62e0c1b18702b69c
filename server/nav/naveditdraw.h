// The editor's drawing primitives: a table of 29 edit colours, and lines,
// dashed lines, triangles and arrows drawn twice through the debug overlay
// (half intensity through walls for 0.1 s, full intensity depth-tested for
// 0.15 s), each end raised by 1 unit.
#pragma once

#include "tier1/vector.h"

enum NavEditColor
{
	NavDegenerateFirstColor = 0,
	NavDegenerateSecondColor,
	NavSamePlaceColor,
	NavDifferentPlaceColor,
	NavNoPlaceColor,
	NavSelectedColor,
	NavMarkedColor,
	NavNormalColor,
	NavCornerColor,
	NavBlockedColor,
	NavIdealSniperColor,
	NavGoodSniperColor,
	NavGoodCoverColor,
	NavExposedColor,
	NavApproachPointColor,
	NavConnectedTwoWaysColor,
	NavConnectedOneWayColor,
	NavCursorColor,
	NavSplitLineColor,
	NavCreateColor,
	NavGridColor,
	NavAttributeCrouchColor,
	NavAttributeJumpColor,
	NavAttributePreciseColor,
	NavAttributeNoJumpColor,
	NavAttributeStopColor,
	NavAttributeRunColor,
	NavAttributeWalkColor,
	NavAttributeAvoidColor,
	NUM_NAV_EDIT_COLORS
};

// The red, green and blue of an edit colour (index clamped to the table).
void NavEditColorRGB(int color, int &r, int &g, int &b);

void DrawEditLine(const Vector &from, const Vector &to, int color);
void DrawEditDashedLine(const Vector &from, const Vector &to, int color);
void DrawEditTriangle(const Vector &a, const Vector &b, const Vector &c, int color);
void DrawEditArrow(const Vector &from, const Vector &to, float width, int color);
// The "nav_area_bgcolor" fill: false unless the text gives four integers
// (each clamped to 0..255).
bool NavAreaBackgroundColor(int &r, int &g, int &b, int &a);
