/*
 * Sends debug shapes from the server to the engine's overlay interface, debugoverlay. Crosses,
 * axes, arrows and rulers are built from DebugDraw::Line and DebugDraw::Triangle, which drop a
 * shape lying wholly too far from the listen server's host or wholly behind it; boxes, grids and
 * screen text go out without that test. AddDebugLine stores lines in a ring, and DrawDebugLines
 * submits them again on each call. The ground and positioning helpers near the end trace from the
 * debugging player's view and draw what they find.
 */
#include "server/core/util/debugdraw.h"

#include <cstdio>

#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/io/entitycommands.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/mapents/editorbridge.h"
#include "game_shared/util/traces.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

namespace
{
// Farther than this (squared) from the viewer, a point is not drawn.
const float MAX_OVERLAY_DIST_SQR = 90000000.0f;
// Entity flag of brush entities that stand for world geometry.
constexpr int FL_WORLDBRUSH_ENTITY = 0x01000000;

// Squared, so that comparing with a squared limit needs no square root.
float DistanceSquared(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return DotProduct(d, d);
}

// The viewer's origin and eye forward vector; false without a viewer.
bool Viewer(Vector &origin, Vector &forward)
{
	// The host player is the only viewer considered. Where there is none, as on a dedicated
	// server, lines, triangles and Text are dropped.
	CBasePlayer *viewer = UTIL_GetListenServerHost();
	if (!viewer)
		return false;
	origin = viewer->CurrentAbsOrigin();
	PlayerEyeAxes(viewer, &forward, nullptr, nullptr);
	return true;
}

// Whether every point is too far or every point lies behind the viewer.
bool Culled(const Vector *points, int count, const Vector &origin, const Vector &forward)
{
	// Both flags start true and one counterexample clears each, so a shape that is partly near and
	// partly in front survives. The limit is about 9487 units: a line with ends 10000 and 100
	// units away, both in front, is kept, because only the first exceeds it (100000000 against
	// 90000000).
	bool allFar = true;
	bool allBehind = true;
	for (int i = 0; i < count; ++i)
	{
		allFar = allFar && DistanceSquared(points[i], origin) > MAX_OVERLAY_DIST_SQR;
		allBehind = allBehind && DotProduct(forward, points[i] - origin) < 0.0f;
	}
	return allFar || allBehind;
}

// The arrow of both kinds: side is the unit vector across the arrow.
void ArrowAcross(const Vector &start, const Vector &end, const Vector &direction, const Vector &side, float width, int r,
	int g, int b, int a, bool noDepthTest, float duration)
{
	// The shaft is one width across, the head two widths across and one width long. For an arrow
	// from x 0 to x 100 with width 10, the shaft edges lie 5 to each side, the head starts at x 90
	// and its corners lie 10 to each side.
	const Vector half = side * (width * 0.5f);
	const Vector full = side * width;
	const Vector base = end - direction * width;
	// The points follow the outline from one tail corner round the tip (p[3]) to the other tail
	// corner, so joining neighbours draws it in six segments.
	const Vector p[7] = {start - half, base - half, base - full, end, base + full, base + half, start + half};
	for (int i = 0; i < 6; ++i)
		DebugDraw::Line(p[i], p[i + 1], r, g, b, noDepthTest, duration);
	// An alpha of 0 or less gives the outline alone.
	if (a <= 0)
		return;
	// One triangle for the head and two for the shaft. The three after them are the same triangles
	// in reverse winding, so that the fill has a face towards either side.
	DebugDraw::Triangle(p[4], p[3], p[2], r, g, b, a, noDepthTest, duration);
	DebugDraw::Triangle(p[0], p[6], p[5], r, g, b, a, noDepthTest, duration);
	DebugDraw::Triangle(p[5], p[1], p[0], r, g, b, a, noDepthTest, duration);
	DebugDraw::Triangle(p[2], p[3], p[4], r, g, b, a, noDepthTest, duration);
	DebugDraw::Triangle(p[5], p[6], p[0], r, g, b, a, noDepthTest, duration);
	DebugDraw::Triangle(p[0], p[1], p[5], r, g, b, a, noDepthTest, duration);
}

// One persistent line.
struct DebugLine
{
	Vector m_vecStart;
	Vector m_vecEnd;
	int32 m_nR, m_nG, m_nB;
	bool m_bNoDepthTest;
	bool m_bDraw;
};
DebugLine *g_pDebugLines = nullptr;
// Starts at -1 because NextDebugLine advances before it uses the index, which makes slot 0 the
// first one handed out.
int32 g_nDebugLineIndex = -1;

// Hands out the slots of a fixed ring in turn. Once all MAX_DEBUG_LINES are used, the oldest line
// is overwritten. The array is allocated on first use, so a null pointer tells DrawDebugLines that
// no line was ever added.
DebugLine &NextDebugLine()
{
	if (!g_pDebugLines)
	{
		g_pDebugLines = new DebugLine[MAX_DEBUG_LINES];
		for (int i = 0; i < MAX_DEBUG_LINES; ++i)
		{
			// Value-initialising sets the colours to zero, which the array allocation alone leaves
			// undefined.
			g_pDebugLines[i] = DebugLine();
			g_pDebugLines[i].m_bNoDepthTest = true;
			g_pDebugLines[i].m_bDraw = false;
		}
	}
	g_nDebugLineIndex = (g_nDebugLineIndex + 1) % MAX_DEBUG_LINES;
	return g_pDebugLines[g_nDebugLineIndex];
}

void ClearDebugOverlaysCommand()
{
	// Lines stored by AddDebugLine are held in neither of the places cleared here, so the next
	// DrawDebugLines submits them again.
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		entity->m_debugOverlays = 0;
	if (debugoverlay)
		debugoverlay->ClearAllOverlays();
}
ConCommand clear_debug_overlays("clear_debug_overlays", ClearDebugOverlaysCommand, "clears debug overlays", 0);
} // namespace

CBasePlayer *UTIL_GetListenServerHost()
{
	if (engine && engine->IsDedicatedServer())
	{
		Warning("UTIL_GetListenServerHost() called from a dedicated server or single-player game.\n");
		return nullptr;
	}
	// On a listen server the host occupies client slot 1, which is why that index is looked up
	// below.
	if (!gpGlobals || gpGlobals->m_nMaxClients <= 0)
		return nullptr;
	return ToBasePlayer(UTIL_PlayerAtIndex(1));
}

void DebugDraw::Box(const Vector &origin, const Vector &mins, const Vector &maxs, int r, int g, int b, int a,
	float duration)
{
	OrientedBox(origin, mins, maxs, QAngle(0.0f, 0.0f, 0.0f), r, g, b, a, duration);
}

void DebugDraw::OrientedBox(const Vector &origin, const Vector &mins, const Vector &maxs, const QAngle &angles,
	int r, int g, int b, int a, float duration)
{
	if (debugoverlay)
		debugoverlay->AddBoxOverlay(origin, mins, maxs, angles, r, g, b, a, duration);
}

void DebugDraw::BoxAlongDirection(const Vector &origin, const Vector &mins, const Vector &maxs,
	const Vector &direction, int r, int g, int b, int a, float duration)
{
	// Only the yaw of the direction is used, so the box turns towards it but stays upright.
	OrientedBox(origin, mins, maxs, QAngle(0.0f, UTIL_DirectionYaw(direction), 0.0f), r, g, b, a, duration);
}

void DebugDraw::EntityBox(CBaseEntity *entity, int r, int g, int b, int a, float duration)
{
	if (!entity)
		return;
	// The bounds are passed unrotated along with the collision angles; the overlay applies the
	// rotation, so the box matches the entity's oriented bounds and not a world-aligned one.
	const CCollisionProperty *collision = entity->CollisionProp();
	OrientedBox(collision->CollisionOrigin(), collision->BoxMins(), collision->BoxMaxs(),
		collision->CollisionAngles(), r, g, b, a, duration);
}

void DebugDraw::SweptBox(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	const QAngle &angles, int r, int g, int b, int a, float duration)
{
	if (debugoverlay)
		debugoverlay->AddSweptBoxOverlay(start, end, mins, maxs, angles, r, g, b, a, duration);
}

void DebugDraw::Line(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest, float duration)
{
	// Tested before looking for the viewer, so that without an overlay interface the
	// dedicated-server warning in UTIL_GetListenServerHost is not reached.
	if (!debugoverlay)
		return;
	Vector origin, forward;
	const Vector points[2] = {start, end};
	if (!Viewer(origin, forward) || Culled(points, 2, origin, forward))
		return;
	debugoverlay->AddLineOverlay(start, end, r, g, b, noDepthTest, duration);
}

void DebugDraw::Triangle(const Vector &p1, const Vector &p2, const Vector &p3, int r, int g, int b, int a,
	bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	Vector origin, forward;
	const Vector points[3] = {p1, p2, p3};
	// The triangle is dropped only when all three corners fail the same test; one corner near
	// enough and one corner in front are enough to keep it.
	if (!Viewer(origin, forward) || Culled(points, 3, origin, forward))
		return;
	debugoverlay->AddTriangleOverlay(p1, p2, p3, r, g, b, a, noDepthTest, duration);
}

void DebugDraw::FourLines(const Vector &position, const Vector &mins, const Vector &maxs, int r, int g, int b,
	bool noDepthTest, float duration)
{
	// Draws the four space diagonals of the box, each from a bottom corner to the opposite top
	// corner. For bounds symmetric about zero they cross at the position and make a small star.
	const Vector lo = position + mins;
	const Vector hi = position + maxs;
	Line(Vector(lo.x, lo.y, lo.z), Vector(hi.x, hi.y, hi.z), r, g, b, noDepthTest, duration);
	Line(Vector(hi.x, lo.y, lo.z), Vector(lo.x, hi.y, hi.z), r, g, b, noDepthTest, duration);
	Line(Vector(lo.x, hi.y, lo.z), Vector(hi.x, lo.y, hi.z), r, g, b, noDepthTest, duration);
	Line(Vector(hi.x, hi.y, lo.z), Vector(lo.x, lo.y, hi.z), r, g, b, noDepthTest, duration);
}

void DebugDraw::Cross(const Vector &position, float halfSize, int r, int g, int b, bool noDepthTest,
	float duration)
{
	Line(position + Vector(-halfSize, 0, 0), position + Vector(halfSize, 0, 0), r, g, b, noDepthTest, duration);
	Line(position + Vector(0, -halfSize, 0), position + Vector(0, halfSize, 0), r, g, b, noDepthTest, duration);
	Line(position + Vector(0, 0, -halfSize), position + Vector(0, 0, halfSize), r, g, b, noDepthTest, duration);
}

void DebugDraw::Axes(const Vector &position, const QAngle &angles, float length, bool noDepthTest, float duration)
{
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	Line(position, position + forward * length, 255, 0, 0, noDepthTest, duration);
	// The right vector is subtracted because the positive y axis points left of forward. Red,
	// green and blue thus stand for x, y and z.
	Line(position, position - right * length, 0, 255, 0, noDepthTest, duration);
	Line(position, position + up * length, 0, 0, 255, noDepthTest, duration);
}

void DebugDraw::Arrow(const Vector &start, const Vector &end, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration)
{
	Vector direction = end - start;
	VectorNormalize(direction);
	Vector right, up;
	// The right vector serves as the side, so the arrow lies flat across its direction;
	// VerticalArrow passes the up vector instead and stands the same shape on edge.
	DirectionToRightUp(direction, right, up);
	ArrowAcross(start, end, direction, right, width, r, g, b, a, noDepthTest, duration);
}

void DebugDraw::HorizontalArrow(const Vector &start, const Vector &end, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration)
{
	Vector direction = end - start;
	VectorNormalize(direction);
	Vector side;
	// The cross product with the world's up axis has no z part, so the arrow's width lies in the
	// horizontal plane. For a direction of (1, 0, 0) the side is (0, -1, 0).
	VectorCrossProduct(direction, Vector(0.0f, 0.0f, 1.0f), side);
	ArrowAcross(start, end, direction, side, width, r, g, b, a, noDepthTest, duration);
}

void DebugDraw::VerticalArrow(const Vector &start, const Vector &end, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration)
{
	Vector direction = end - start;
	VectorNormalize(direction);
	Vector right, up;
	DirectionToRightUp(direction, right, up);
	ArrowAcross(start, end, direction, up, width, r, g, b, a, noDepthTest, duration);
}

void DebugDraw::YawArrow(const Vector &start, float yaw, float length, float width, int r, int g, int b, int a,
	bool noDepthTest, float duration)
{
	HorizontalArrow(start, start + UTIL_YawDirection(yaw) * length, width, r, g, b, a, noDepthTest, duration);
}

void DebugDraw::Text(const Vector &position, const char *text, bool checkVisibility, float duration)
{
	if (!debugoverlay)
		return;
	CBasePlayer *viewer = UTIL_GetListenServerHost();
	if (!viewer)
		return;
	// Distance and facing are measured from the player's origin, while the visibility trace below
	// starts at the eye.
	Vector origin = viewer->CurrentAbsOrigin();
	Vector forward;
	PlayerEyeAxes(viewer, &forward, nullptr, nullptr);
	if (Culled(&position, 1, origin, forward))
		return;
	if (checkVisibility)
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(viewer->GetEyePoint(), position, MASK_BLOCKLOS, nullptr, COLLISION_GROUP_NONE, &trace);
		// The trace may stop up to 10 units short and the text still shows, so a label placed on
		// or just inside a surface is not hidden by that surface.
		if (DistanceSquared(trace.m_vecEnd, position) > 10.0f * 10.0f)
			return;
	}
	debugoverlay->AddTextOverlay(position, duration, text);
}

void DebugDraw::TextLine(const Vector &position, int lineOffset, const char *text, float duration, int r, int g,
	int b, int a)
{
	// Neither distance nor facing is tested here, unlike in Text.
	if (debugoverlay)
		debugoverlay->AddTextOverlayRGB(position, lineOffset, duration, r, g, b, a, text);
}

void DebugDraw::ScreenText(float x, float y, const char *text, int r, int g, int b, int a, float duration)
{
	if (debugoverlay)
		debugoverlay->AddScreenTextOverlay(x, y, duration, r, g, b, a, text);
}

void DebugDraw::Grid(const Vector &position)
{
	if (debugoverlay)
		debugoverlay->AddGridOverlay(position);
}

// Draws a ruler: a line with a cross mark at each multiple of the spacing from its start, where
// every labelEvery-th mark is white and carries its number.
void DebugDraw::TickMarkedLine(const Vector &start, const Vector &end, float spacing, int labelEvery, int r, int g,
	int b, bool noDepthTest, float duration)
{
	CBasePlayer *player = UTIL_DebugPlayer();
	// A spacing of zero or less would make the division below meaningless.
	if (!player || spacing <= 0.0f)
		return;
	Vector direction = end - start;
	const float length = VectorNormalize(direction);
	// Rounded down, so no mark lies past the end. A length of 100 with a spacing of 24 gives 4,
	// and marks at 0, 24, 48, 72 and 96.
	const int ticks = static_cast<int>(length / spacing);
	// Across the line and the way the player's body faces on the ground (for
	// a player, where the view points, flattened).
	const Vector facing = player->BodyFacing2D() * 4.0f;
	Vector tick;
	VectorCrossProduct(direction, facing, tick);

	Line(start, end, r, g, b, noDepthTest, duration);
	int counter = 0;
	for (int j = 0; j <= ticks; ++j)
	{
		const Vector point = start + direction * (spacing * static_cast<float>(j));
		// With labelEvery at 5 the marks 5, 10 and 15 are labelled. The counter is reset here and
		// still incremented at the end of the pass, so it is 1 at the mark after a label and the
		// interval stays 5.
		if (counter == labelEvery)
		{
			Line(point - tick, point + tick, 255, 255, 255, noDepthTest, duration);
			char label[16];
			// The label is the mark's index, not a distance; the distance is the index times the
			// spacing.
			snprintf(label, sizeof(label), "%i", j);
			Text(point - tick + Vector(0.0f, 0.0f, 8.0f), label, true, 0.0f);
			counter = 0;
		}
		else
		{
			Line(point - tick, point + tick, r, g, b, noDepthTest, duration);
		}
		++counter;
	}
}

void DebugDrawRaisedLine(const Vector &start, const Vector &end, int r, int g, int b, bool noDepthTest,
	float duration)
{
	// The small lift keeps a line laid along a floor from having the same depth as the floor.
	const Vector raise(0.0f, 0.0f, 0.1f);
	DebugDraw::Line(start + raise, end + raise, r, g, b, noDepthTest, duration);
}

// Stores a line for DrawDebugLines and draws nothing itself. The line is white, or red when the
// sight test is requested and finds it blocked.
void AddDebugLine(const Vector &start, const Vector &end, bool noDepthTest, bool testLineOfSight)
{
	DebugLine &line = NextDebugLine();
	line.m_vecStart = start;
	line.m_vecEnd = end;
	line.m_bNoDepthTest = noDepthTest;
	line.m_bDraw = true;
	line.m_nR = 255;
	line.m_nG = 255;
	line.m_nB = 255;
	if (testLineOfSight)
	{
		// Tested once, when the line is added. The colour does not follow later changes in the
		// world.
		CTraceResult trace;
		UTIL_TraceLineIgnore(start, end, MASK_BLOCKLOS, nullptr, COLLISION_GROUP_NONE, &trace);
		if (trace.m_bStartSolid || trace.m_flFraction < 1.0f)
		{
			line.m_nG = 0;
			line.m_nB = 0;
		}
	}
}

void DrawDebugLines()
{
	if (!g_pDebugLines)
		return;
	for (int i = 0; i < MAX_DEBUG_LINES; ++i)
	{
		const DebugLine &line = g_pDebugLines[i];
		// Passing through DebugDraw::Line repeats the viewer test on each call, so a stored line
		// skipped while it is behind the viewer can appear again later.
		if (line.m_bDraw)
			DebugDraw::Line(line.m_vecStart, line.m_vecEnd, line.m_nR, line.m_nG, line.m_nB, line.m_bNoDepthTest, 0.0f);
	}
}

// Returns the height of the first ground within 2048 units below the point. If neither trace hits
// anything, the result is the lower end of the trace, the point's height minus 2048.
float GroundHeightBelow(const Vector &point)
{
	const Vector below = point - Vector(0.0f, 0.0f, 2048.0f);
	CTraceResult floor;
	UTIL_TraceLineIgnore(point, below, MASK_NPCSOLID_BRUSHONLY, nullptr, COLLISION_GROUP_NONE, &floor);
	CTraceResult clips;
	UTIL_TraceLineIgnore(point, below, MASK_NPCSOLID, nullptr, COLLISION_GROUP_NONE, &clips);
	// Both traces share their ends, so the smaller fraction is the higher hit. From height 100
	// with the floor at 0, an entity hit at 40 gives 60/2048 against 100/2048 and is nearer; it
	// counts as ground only if it carries the world-brush flag, otherwise the result stays 0.
	if (clips.m_flFraction < floor.m_flFraction && clips.m_pEnt && (clips.m_pEnt->m_fFlags & FL_WORLDBRUSH_ENTITY))
		return clips.m_vecEnd.z;
	return floor.m_vecEnd.z;
}

void DrawGroundCrossHair()
{
	CBasePlayer *player = UTIL_DebugPlayer();
	if (!player)
		return;
	Vector forward;
	PlayerEyeAxes(player, &forward, nullptr, nullptr);
	const Vector eye = player->GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * 2048.0f, MASK_SOLID_BASE, player, COLLISION_GROUP_NONE, &trace);
	// Needs a hit on a surface whose normal has z above 0.5, which means a slope of less than 60
	// degrees; walls and ceilings get no cross.
	if (trace.m_flFraction >= 1.0f || trace.m_Plane.normal.z <= 0.5f)
		return;
	// Raised by 1 unit because the lines are drawn with the depth test on and would otherwise lie
	// in the surface.
	const Vector centre = trace.m_vecEnd + Vector(0.0f, 0.0f, 1.0f);
	DebugDraw::Line(centre + Vector(-6, 0, 0), centre + Vector(6, 0, 0), 255, 0, 0, false, 0.0f);
	DebugDraw::Line(centre + Vector(0, -6, 0), centre + Vector(0, 6, 0), 255, 0, 0, false, 0.0f);
}

void DrawPositioningOverlay()
{
	CBasePlayer *player = UTIL_DebugPlayer();
	if (!player)
		return;
	Vector right;
	PlayerEyeAxes(player, nullptr, &right, nullptr);
	Vector aimed;
	DebugAimedPosition(aimed);
	const Vector ground(aimed.x, aimed.y, GroundHeightBelow(aimed));

	// Pale red marks an aimed position that the player's eye has no clear line to. When the trace
	// gets through, green and blue go to 255 and the mark turns white.
	int r = 255, g = 100, b = 100;
	CTraceResult trace;
	UTIL_TraceLineIgnore(player->GetEyePoint(), aimed, MASK_NPCSOLID_BRUSHONLY, player, COLLISION_GROUP_NONE, &trace);
	if (trace.m_flFraction >= 1.0f)
	{
		// The one trace result is reused for all three rulers, so each ruler must be drawn before
		// the next trace overwrites its end point. Each side reaches 400 units or the first
		// obstacle.
		UTIL_TraceLineIgnore(aimed, aimed + right * 400.0f, MASK_NPCSOLID_BRUSHONLY, player, COLLISION_GROUP_NONE, &trace);
		DebugDraw::TickMarkedLine(aimed, trace.m_vecEnd, 24.0f, 5, 255, 0, 0, false, 0.0f);
		UTIL_TraceLineIgnore(aimed, aimed - right * 400.0f, MASK_NPCSOLID_BRUSHONLY, player, COLLISION_GROUP_NONE, &trace);
		DebugDraw::TickMarkedLine(aimed, trace.m_vecEnd, 24.0f, 5, 255, 0, 0, false, 0.0f);
		UTIL_TraceLineIgnore(aimed, aimed + Vector(0.0f, 0.0f, 400.0f), MASK_NPCSOLID_BRUSHONLY, player,
			COLLISION_GROUP_NONE, &trace);
		// The trace went up from the aimed position, but the ruler starts at the ground, so its
		// marks count height above ground. With a spacing of 24 and a label every 5 marks, labels
		// are 120 units apart.
		DebugDraw::TickMarkedLine(ground, trace.m_vecEnd, 24.0f, 5, 255, 0, 0, false, 0.0f);
		g = b = 255;
	}
	DebugDraw::FourLines(aimed, Vector(-2, -2, -2), Vector(2, 2, 2), r, g, b, true, 0.0f);
}

// Sets all three colour parts for any kind: 1 is red, 2 yellow, 3 green, 4 blue, and other values
// give white, so the caller need not initialise them.
void UTIL_ColorForKind(int kind, int &r, int &g, int &b)
{
	switch (kind)
	{
	case 1:
		r = 255, g = 0, b = 0;
		break;
	case 2:
		r = 255, g = 255, b = 0;
		break;
	case 3:
		r = 0, g = 255, b = 0;
		break;
	case 4:
		r = 0, g = 0, b = 255;
		break;
	default:
		r = 255, g = 255, b = 255;
		break;
	}
}
