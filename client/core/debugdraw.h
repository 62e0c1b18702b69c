// Debug drawing of the client: lines over the geometry through the engine's
// debug overlay, and "r_visualizetraces" (default "0", cheat), which makes
// every trace of the shared trace operations draw its result.
#pragma once

#include "tier1/vector.h"

class ConVar;
extern ConVar r_visualizetraces;

// A line between the two points, each raised by 0.1 units so that it shows
// over the surface it lies on; nothing without the engine's debug overlay.
void DebugDrawRaisedLine(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest,
	float duration);
