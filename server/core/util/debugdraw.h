// Debug drawing into the engine's debug overlay (optional: without it
// nothing is drawn), as far as the entity core draws: lines, culled against
// the view of the listen server's own player.
#pragma once

#include "tier1/vector.h"

class CBasePlayer;

namespace DebugDraw
{
// A line in r, g, b (0..255), through walls when noDepthTest, for duration
// seconds (0: one frame). Nothing is drawn without a listen server host, or
// when both ends lie farther than about 9487 units from it or both lie
// behind its view.
void Line(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest, float duration);
} // namespace DebugDraw

// DebugDraw::Line between the two points, each raised by 0.1 units.
void DebugDrawRaisedLine(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest,
	float duration);

// The listen server's own player (client 1); none with a warning on a
// dedicated server, none when there is no client slot or it is empty.
CBasePlayer *UTIL_GetListenServerHost();

// Debug colours: 1 red, 2 yellow, 3 green, 4 blue, any other white.
void UTIL_ColorForKind(int kind, int &r, int &g, int &b);
