// Debug drawing into the engine's debug overlay ("VDebugOverlay003", optional:
// without it nothing is drawn): boxes, lines, triangles, crosses, arrows,
// axes, texts and tick-marked lines; the persistent debug lines of the
// console line tests; the editor's aim overlays of the debug player; and the
// console command "clear_debug_overlays".
//
// Colours are components 0 to 255; durations are seconds (0: one frame);
// noDepthTest draws through walls. Lines, triangles and texts are culled
// against the view of the listen server's own player (none: not drawn): a
// shape is dropped when every point lies farther than about 9487 units from
// it (squared distance above 9e7), or every point lies behind its view.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;
class IPhysicsObject;

namespace DebugDraw
{
// Boxes: with zero angles, with the angles, turned to the direction's yaw,
// an entity's collision box, and a box swept from start to end.
void Box(const Vector &origin, const Vector &mins, const Vector &maxs, int r, int g, int b, int a, float duration);
void OrientedBox(const Vector &origin, const Vector &mins, const Vector &maxs, const QAngle &angles, int r, int g,
	int b, int a, float duration);
void BoxAlongDirection(const Vector &origin, const Vector &mins, const Vector &maxs, const Vector &direction, int r,
	int g, int b, int a, float duration);
void EntityBox(CBaseEntity *entity, int r, int g, int b, int a, float duration);
void SweptBox(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs, const QAngle &angles,
	int r, int g, int b, int a, float duration);
// A line and a filled triangle (culled).
void Line(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest, float duration);
void Triangle(const Vector &p1, const Vector &p2, const Vector &p3, int r, int g, int b, int a, bool noDepthTest,
	float duration);
// The four space diagonals of the box from position + mins to position + maxs.
void FourLines(const Vector &position, const Vector &mins, const Vector &maxs, int r, int g, int b,
	bool noDepthTest, float duration);
// Three lines through the position along the world axes, each from
// -halfSize to +halfSize.
void Cross(const Vector &position, float halfSize, int r, int g, int b, bool noDepthTest, float duration);
// Forward (red), -right (green) and up (blue) of the angles, each length long.
void Axes(const Vector &position, const QAngle &angles, float length, bool noDepthTest, float duration);
// An arrow from start to end, width wide, lying in the horizontal plane (or,
// vertical, turned about its direction by its up vector): six outline lines,
// and with alpha above 0 its faces as twelve triangles (each face in both
// windings). The yaw form points from start along the yaw, length long.
void HorizontalArrow(const Vector &start, const Vector &end, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration);
// The same arrow in any direction, lying across its right-hand side.
void Arrow(const Vector &start, const Vector &end, float width, int r, int g, int b, int a, bool noDepthTest,
	float duration);
void VerticalArrow(const Vector &start, const Vector &end, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration);
void YawArrow(const Vector &start, float yaw, float length, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration);
// Text at a position (culled; with checkVisibility also dropped when a line
// trace from the viewer's eye ends more than 10 units short of it), a text
// line at a position, text on the screen, and a grid.
void Text(const Vector &position, const char *text, bool checkVisibility, float duration);
void TextLine(const Vector &position, int lineOffset, const char *text, float duration, int r, int g, int b, int a);
void ScreenText(float x, float y, const char *text, int r, int g, int b, int a, float duration);
void Grid(const Vector &position);
// A line with a tick every `spacing` units, seen by the debug player (none:
// nothing drawn): each tick 4 units to each side of the line across the
// player's facing; every labelEvery-th tick (j = n, 2n, ...) is white and
// labelled with its number.
void TickMarkedLine(const Vector &start, const Vector &end, float spacing, int labelEvery, int r, int g, int b,
	bool noDepthTest, float duration);
} // namespace DebugDraw

// DebugDraw::Line between the two points, each raised by 0.1 units.
void DebugDrawRaisedLine(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest,
	float duration);

// Persistent debug lines: a ring of the newest 20, drawn every frame by
// DrawDebugLines (nothing before the first is added). A line is white, or
// red when the line-of-sight test is asked and a line trace between its ends
// (mask 0x4081) starts in solid or stops short.
constexpr int MAX_DEBUG_LINES = 20;
void AddDebugLine(const Vector &start, const Vector &end, bool noDepthTest, bool testLineOfSight);
void DrawDebugLines();

// The editor's aim overlays of the debug player: a red cross where its aim
// meets a floor (surface normal z above 0.5), and the positioning overlay at
// the position it aims at (DebugAimedPosition): tick-marked measuring lines
// to the right, the left and up, and a small box, white when the player's
// eye sees the position and pink when it does not (then without the lines).
void DrawGroundCrossHair();
void DrawPositioningOverlay();
// The height of the ground 2048 units below the point at most: the first
// surface of a line trace with mask 0x2400B, or of one that also meets
// monster clips (0x202400B) when that one stops sooner on an entity with
// entity flag 0x1000000.
float GroundHeightBelow(const Vector &point);

// The listen server's own player (client 1); none with a warning on a
// dedicated server, none when there is no client slot or it is empty.
CBasePlayer *UTIL_GetListenServerHost();

// Debug colours: 1 red, 2 yellow, 3 green, 4 blue, any other white.
void UTIL_ColorForKind(int kind, int &r, int &g, int &b);
