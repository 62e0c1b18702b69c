// The editor's drawing: every frame while "nav_edit" is on, the cursor, the
// area or ladder being created, the marked and highlighted areas and ladders
// with their attributes, links and hiding spots, the split line and the
// highlighted area's information text. Everything is drawn with short
// durations and again on the next frame.
#include "server/nav/naveditdraw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game_shared/physics/collisionutils.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

namespace
{
// Rows are indexed directly by the edit colour constants, so their order must follow the order of
// those constants. A constant added without a row here would draw black, since missing rows are
// filled with zeros.
const int kEditColors[NUM_NAV_EDIT_COLORS][3] = {
	{255, 255, 255},
	{255, 0, 255},
	{0, 255, 0},
	{0, 0, 255},
	{255, 0, 0},
	{255, 255, 0},
	{0, 255, 255},
	{255, 0, 0},
	{0, 0, 255},
	{0, 0, 255},
	{255, 0, 0},
	{255, 0, 255},
	{0, 255, 0},
	{255, 0, 255},
	{255, 100, 0},
	{0, 255, 255},
	{0, 0, 255},
	{255, 255, 255},
	{255, 255, 255},
	{0, 255, 255},
	{0, 64, 64},
	{0, 0, 255},
	{0, 255, 0},
	{0, 255, 0},
	{255, 0, 0},
	{255, 0, 0},
	{0, 0, 255},
	{0, 255, 0},
	{255, 0, 0},
};

// The degenerate areas' shared blink.
float s_blinkTime = 0.0f;
// Makes the first degenerate area switch the blink at once, whatever the clock reads, because the
// initial time of 0 does not record a real switch.
bool s_blinkStarted = false;
// One flag for all degenerate areas keeps them blinking in step instead of each at its own pace.
bool s_blinkOn = false;

// Lines are lifted one unit so that they do not sink into the surface they lie on.
const Vector kRaise(0.0f, 0.0f, 1.0f);

// Draws the segment twice: at half brightness without a depth test, so it shows through walls, and
// at full brightness where it is really visible. Halving uses integers, so 255 becomes 127.
void DrawEditPiece(const Vector &from, const Vector &to, int color)
{
	int r;
	int g;
	int b;
	NavEditColorRGB(color, r, g, b);
	DebugDraw::Line(from + kRaise, to + kRaise, r / 2, g / 2, b / 2, true, 0.1f);
	DebugDraw::Line(from + kRaise, to + kRaise, r, g, b, false, 0.15f);
}
} // namespace

void NavEditColorRGB(int color, int &r, int &g, int &b)
{
	// An index outside the table falls back to the normal colour, which keeps the reads below
	// within bounds.
	if (color < 0 || color >= NUM_NAV_EDIT_COLORS)
		color = NavNormalColor;
	r = kEditColors[color][0];
	g = kEditColors[color][1];
	b = kEditColors[color][2];
}

// Has the same signature as DrawEditDashedLine, so that DrawForEditing can choose between the two
// with one function pointer.
void DrawEditLine(const Vector &from, const Vector &to, int color)
{
	DrawEditPiece(from, to, color);
}

void DrawEditDashedLine(const Vector &from, const Vector &to, int color)
{
	Vector dir = to - from;
	// VectorNormalize scales dir to unit length in place and returns the length it had before.
	const float length = VectorNormalize(dir);
	// Written as a negated comparison so that a NaN length is refused along with zero.
	if (!(length > 0.0f))
		return;
	// Each step of 10 units holds a 7 unit dash and a 3 unit gap, and the last dash is cut at the
	// end point. A line of 25 units gets dashes at 0 to 7, 10 to 17 and 20 to 25.
	for (float start = 0.0f; start < length; start += 10.0f)
	{
		const float end = start + 7.0f < length ? start + 7.0f : length;
		DrawEditPiece(from + dir * start, from + dir * end, color);
	}
}

void DrawEditTriangle(const Vector &a, const Vector &b, const Vector &c, int color)
{
	DrawEditPiece(a, b, color);
	DrawEditPiece(b, c, color);
	DrawEditPiece(c, a, color);
}

// Uses the same dim and bright passes as DrawEditPiece, with the same lift, so arrows match the
// lines around them.
void DrawEditArrow(const Vector &from, const Vector &to, float width, int color)
{
	int r;
	int g;
	int b;
	NavEditColorRGB(color, r, g, b);
	DebugDraw::HorizontalArrow(from + kRaise, to + kRaise, width, r / 2, g / 2, b / 2, 255, true, 0.1f);
	DebugDraw::HorizontalArrow(from + kRaise, to + kRaise, width, r, g, b, 255, false, 0.15f);
}

bool NavAreaBackgroundColor(int &r, int &g, int &b, int &a)
{
	const char *text = nav_area_bgcolor.GetString();
	// All four numbers must parse. On failure some outputs may already be written and others not,
	// so callers may use them only when the result is true.
	if (!text || sscanf(text, "%d %d %d %d", &r, &g, &b, &a) != 4)
		return false;
	// Brings each component into 0 to 255: "300 -5 0 30" becomes 255, 0, 0, 30.
	auto clamp = [](int &value) { value = value < 0 ? 0 : value > 255 ? 255 : value; };
	clamp(r);
	clamp(g);
	clamp(b);
	clamp(a);
	return true;
}

// ---------------------------------------------------------------------------
// Areas.

bool CNavArea::CornerSquare(int corner, Vector out[4]) const
{
	if (corner < 0 || corner >= NUM_CORNERS)
		return false;
	// The side is 9 units, or a third of the area's shorter dimension if that is less. A 12 by 60
	// area gets 4 unit squares, so squares at neighbouring corners never meet.
	float side = 9.0f;
	side = SizeX() / 3.0f < side ? SizeX() / 3.0f : side;
	side = SizeY() / 3.0f < side ? SizeY() / 3.0f : side;
	const Vector c = CornerPosition(corner);
	// The signs make the square grow into the area. X increases to the east and y to the south, so
	// the north-west corner uses plus and plus, the south-east one minus and minus.
	const float sx = (corner == NORTH_WEST || corner == SOUTH_WEST) ? side : -side;
	const float sy = (corner == NORTH_WEST || corner == NORTH_EAST) ? side : -side;
	out[0] = c;
	// The other points take their height from the area's surface, so the square follows a slope.
	// They run along x, then to the inner point, then along y.
	out[1] = Vector(c.x + sx, c.y, HeightAt(c.x + sx, c.y));
	out[2] = Vector(c.x + sx, c.y + sy, HeightAt(c.x + sx, c.y + sy));
	out[3] = Vector(c.x, c.y + sy, HeightAt(c.x, c.y + sy));

	Vector eye;
	Vector forward;
	if (!g_pNavMesh || !g_pNavMesh->EditViewVectors(&eye, &forward))
		return false;
	CTraceRay ray;
	ray.InitLine(eye, eye + forward * 10000.0f);
	// The square is tested as two triangles that share the diagonal from point 0 to point 2, since
	// its four points need not lie in one plane.
	return RayTriangleFraction(ray, out[0], out[1], out[2], false) > 0.0f ||
		   RayTriangleFraction(ray, out[2], out[3], out[0], false) > 0.0f;
}

// Returns the first corner whose square the view ray hits, in index order, or NUM_CORNERS when
// there is none.
int CNavArea::CornerUnderView() const
{
	for (int corner = 0; corner < NUM_CORNERS; ++corner)
	{
		Vector square[4];
		if (CornerSquare(corner, square))
			return corner;
	}
	return NUM_CORNERS;
}

void CNavArea::DrawForEditing() const
{
	if (!g_pNavMesh)
		return;
	const bool placeMode = g_pNavMesh->IsPlaceMode();
	const bool marked = this == g_pNavMesh->GetMarkedArea();
	int color;
	bool iconsInAreaColor = marked || placeMode;
	// The order sets the priority. In place mode only the label matters, so marked, highlighted
	// and blocked areas lose their own colours; otherwise marked wins over highlighted, and
	// highlighted over blocked.
	if (placeMode)
		color = m_place == 0 ? NavNoPlaceColor
							 : m_place == g_pNavMesh->GetCurrentPlace() ? NavSamePlaceColor : NavDifferentPlaceColor;
	else if (marked)
		color = NavMarkedColor;
	else if (this == g_pNavMesh->GetHighlightedArea())
		color = NavSelectedColor;
	else if (m_blocked)
		color = NavBlockedColor;
	else
		color = NavNormalColor;

	if (IsDegenerate())
	{
		const float now = Now();
		// The first degenerate area drawn after more than a second flips the flag and stores the
		// time. Others drawn in that frame see no time elapsed and take the same colour, which
		// replaces whichever was chosen above.
		if (!s_blinkStarted || now - s_blinkTime > 1.0f)
		{
			s_blinkStarted = true;
			s_blinkTime = now;
			s_blinkOn = !s_blinkOn;
		}
		color = s_blinkOn ? NavDegenerateFirstColor : NavDegenerateSecondColor;
		iconsInAreaColor = true;
		char text[64];
		snprintf(text, sizeof(text), "Degenerate area %d", m_id);
		DebugDraw::Text(m_center, text, true, 0.1f);
	}

	const Vector nw = CornerPosition(NORTH_WEST);
	const Vector ne = CornerPosition(NORTH_EAST);
	const Vector se = CornerPosition(SOUTH_EAST);
	const Vector sw = CornerPosition(SOUTH_WEST);

	int r;
	int g;
	int b;
	int a;
	// The colour values are read only after a successful parse, thanks to the order of the two
	// tests.
	if (NavAreaBackgroundColor(r, g, b, a) && a > 0)
	{
		// The fill is lifted 0.8 units, just under the 1 unit of the lines, so the border stays on
		// top of it.
		const Vector lift(0.0f, 0.0f, 0.8f);
		DebugDraw::Triangle(nw + lift, sw + lift, se + lift, r, g, b, a, true, 0.15f);
		DebugDraw::Triangle(se + lift, ne + lift, nw + lift, r, g, b, a, true, 0.15f);
	}

	// The border is drawn 0.2 units inside the area. Two areas that meet at x = 100 get lines at
	// 99.8 and 100.2, so both colours stay visible.
	const Vector inNw = nw + Vector(0.2f, 0.2f, 0.0f);
	const Vector inNe = ne + Vector(-0.2f, 0.2f, 0.0f);
	const Vector inSe = se + Vector(-0.2f, -0.2f, 0.0f);
	const Vector inSw = sw + Vector(0.2f, -0.2f, 0.0f);
	auto side = (m_attributes & NAV_TRANSIENT) ? DrawEditDashedLine : DrawEditLine;
	side(inNw, inNe, color);
	side(inNe, inSe, color);
	side(inSe, inSw, color);
	side(inSw, inNw, color);

	const int markedCorner = g_pNavMesh->GetMarkedCorner();
	Vector square[4];
	if (marked && markedCorner != NUM_CORNERS)
	{
		// The return value is ignored because a selected corner is shown whether or not the editor
		// is looking at it.
		CornerSquare(markedCorner, square);
		// Only the two inner edges are drawn; the outer two would lie along the area's own border.
		DrawEditLine(square[1], square[2], NavMarkedColor);
		DrawEditLine(square[2], square[3], NavMarkedColor);
	}
	else if (this == g_pNavMesh->GetHighlightedArea() && g_pNavMesh->GetEditMode() == NAV_EDIT_NORMAL)
	{
		const int corner = CornerUnderView();
		if (corner != NUM_CORNERS)
		{
			CornerSquare(corner, square);
			DrawEditLine(square[1], square[2], NavSelectedColor);
			DrawEditLine(square[2], square[3], NavSelectedColor);
		}
	}

	const Vector c = m_center;
	// Icons have their own colours on ordinary areas, but take the area's colour when it is
	// marked, degenerate or shown in place mode.
	auto icon = [color, iconsInAreaColor](int own) { return iconsInAreaColor ? color : own; };
	if (m_attributes & NAV_CROUCH)
		DrawEditLine(inNw, inSe, icon(NavAttributeCrouchColor));
	if (m_attributes & NAV_JUMP)
	{
		// Crouch is one diagonal and jump is both. When both bits are set, the first diagonal
		// keeps the crouch colour and jump adds only the second, so each attribute remains
		// readable.
		if (!(m_attributes & NAV_CROUCH))
			DrawEditLine(inNw, inSe, icon(NavAttributeJumpColor));
		DrawEditLine(inNe, inSw, icon(NavAttributeJumpColor));
	}
	if (m_attributes & NAV_PRECISE)
	{
		DrawEditLine(Vector(c.x, c.y - 8.0f, c.z), Vector(c.x, c.y + 8.0f, c.z), icon(NavAttributePreciseColor));
		DrawEditLine(Vector(c.x - 8.0f, c.y, c.z), Vector(c.x + 8.0f, c.y, c.z), icon(NavAttributePreciseColor));
	}
	if (m_attributes & NAV_NO_JUMP)
	{
		const Vector diamond[4] = {Vector(c.x, c.y - 8.0f, c.z), Vector(c.x + 8.0f, c.y, c.z),
			Vector(c.x, c.y + 8.0f, c.z), Vector(c.x - 8.0f, c.y, c.z)};
		// The remainder joins the last point back to the first, closing the outline; the octagon
		// below does the same.
		for (int i = 0; i < 4; ++i)
			DrawEditLine(diamond[i], diamond[(i + 1) % 4], icon(NavAttributeNoJumpColor));
	}
	if (m_attributes & NAV_STOP)
	{
		const Vector octagon[8] = {Vector(c.x - 3.2f, c.y - 8.0f, c.z), Vector(c.x + 3.2f, c.y - 8.0f, c.z),
			Vector(c.x + 8.0f, c.y - 3.2f, c.z), Vector(c.x + 8.0f, c.y + 3.2f, c.z),
			Vector(c.x + 3.2f, c.y + 8.0f, c.z), Vector(c.x - 3.2f, c.y + 8.0f, c.z),
			Vector(c.x - 8.0f, c.y + 3.2f, c.z), Vector(c.x - 8.0f, c.y - 3.2f, c.z)};
		for (int i = 0; i < 8; ++i)
			DrawEditLine(octagon[i], octagon[(i + 1) % 8], icon(NavAttributeStopColor));
	}
	if (m_attributes & NAV_WALK)
		DrawEditArrow(Vector(c.x - 8.0f, c.y, c.z), Vector(c.x + 8.0f, c.y, c.z), 4.0f, icon(NavAttributeWalkColor));
	if (m_attributes & NAV_RUN)
	{
		// Running is shown by two parallel arrows, 4 units either side of the centre, against one
		// central arrow for walking.
		DrawEditArrow(Vector(c.x - 8.0f, c.y + 4.0f, c.z), Vector(c.x + 8.0f, c.y + 4.0f, c.z), 4.0f,
			icon(NavAttributeRunColor));
		DrawEditArrow(Vector(c.x - 8.0f, c.y - 4.0f, c.z), Vector(c.x + 8.0f, c.y - 4.0f, c.z), 4.0f,
			icon(NavAttributeRunColor));
	}
	if (m_attributes & NAV_AVOID)
	{
		// The long wedge and the small triangle beyond its tip form an exclamation mark.
		DrawEditTriangle(c, Vector(c.x - 3.0f, c.y + 8.0f, c.z), Vector(c.x + 3.0f, c.y + 8.0f, c.z),
			icon(NavAttributeAvoidColor));
		DrawEditTriangle(Vector(c.x, c.y - 3.0f, c.z), Vector(c.x - 2.0f, c.y - 6.0f, c.z),
			Vector(c.x + 2.0f, c.y - 6.0f, c.z), icon(NavAttributeAvoidColor));
	}
}

void CNavArea::DrawHidingSpots() const
{
	for (const HidingSpot *spot : m_hidingSpots)
	{
		int color;
		// The flags are tested from most to least specific, so a spot with both sniper flags is
		// drawn as ideal. A spot with none of the three is drawn as exposed.
		if (spot->m_flags & HIDING_IDEAL_SNIPER)
			color = NavIdealSniperColor;
		else if (spot->m_flags & HIDING_GOOD_SNIPER)
			color = NavGoodSniperColor;
		else if (spot->m_flags & HIDING_IN_COVER)
			color = NavGoodCoverColor;
		else
			color = NavExposedColor;
		DrawEditLine(spot->m_pos, spot->m_pos + Vector(0.0f, 0.0f, 50.0f), color);
	}
}

void CNavArea::DrawWithNeighbours() const
{
	if (!UTIL_GetListenServerHost() || !g_pNavMesh)
		return;
	const bool placeMode = g_pNavMesh->IsPlaceMode();
	DrawForEditing();
	if (!placeMode)
		DrawHidingSpots();

	for (const CNavLadder *ladder : m_ladders[LADDER_UP])
	{
		ladder->Draw();
		// The ladder draws its own links, so a line is added here only when the area lists the
		// ladder but the ladder does not list the area back. Slot 1 goes with the bottom end and
		// slot 0, used in the next loop, with the top.
		if (!ladder->IsConnected(this, 1))
			DrawEditLine(m_center, ladder->m_bottom + Vector(0.0f, 0.0f, 25.0f), NavConnectedOneWayColor);
	}
	for (const CNavLadder *ladder : m_ladders[LADDER_DOWN])
	{
		ladder->Draw();
		if (!ladder->IsConnected(this, 0))
			DrawEditLine(m_center, ladder->m_top, NavConnectedOneWayColor);
	}

	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		const NavDirection dir = static_cast<NavDirection>(d);
		for (const CNavArea *neighbour : m_connections[d])
		{
			neighbour->DrawForEditing();
			// Place mode is about labels, so neighbours are drawn for their colour only, without
			// spots or links.
			if (placeMode)
				continue;
			neighbour->DrawHidingSpots();
			Vector portal = m_center;
			PortalTo(neighbour, dir, &portal, nullptr);
			Vector from = portal;
			Vector beyond = portal;
			// The line starts 5 units inside this area and ends 5 units past the border, which
			// keeps it visible across the edge. With an eastern border at x = 100, from.x is 95
			// and beyond.x is 105. The default case is west.
			switch (dir)
			{
			case NORTH:
				from.y += 5.0f;
				beyond.y -= 5.0f;
				break;
			case EAST:
				from.x -= 5.0f;
				beyond.x += 5.0f;
				break;
			case SOUTH:
				from.y -= 5.0f;
				beyond.y += 5.0f;
				break;
			default:
				from.x += 5.0f;
				beyond.x -= 5.0f;
				break;
			}
			// Heights are taken after the shift, each from the area its point belongs to, because
			// either surface may slope.
			from.z = HeightAt(from);
			beyond.z = neighbour->HeightAt(beyond);
			// A neighbour narrower than 5 units would be overshot, so the end is pulled back to
			// the nearest point on it.
			const Vector to = neighbour->ClosestPointTo(beyond);
			DrawEditLine(from, to,
				neighbour->IsConnectedTo(this, OppositeDirection(dir)) ? NavConnectedTwoWaysColor
																	   : NavConnectedOneWayColor);
		}
	}
}

// ---------------------------------------------------------------------------
// The frame.

void CNavMesh::DrawEditMode()
{
	CBasePlayer *host = UTIL_GetListenServerHost();
	if (!host)
		return;
	const float now = Now();

	if (nav_show_approach_points.GetInt() != 0 && m_markedArea)
	{
		for (int i = 0; i < m_markedArea->m_approachCount; ++i)
		{
			const ApproachRecord &record = m_markedArea->m_approach[i];
			if (!record.here)
				continue;
			Vector point = record.here->m_center;
			// Values below GO_LADDER_UP are compass directions, which makes the cast valid. For
			// ladders, or without a next area, the marker stays at the centre of the area.
			if (record.nextHow < GO_LADDER_UP && record.next)
			{
				record.here->PortalTo(record.next, static_cast<NavDirection>(record.nextHow), &point, nullptr);
				point.z = record.next->HeightAt(point);
			}
			const Vector top = point + Vector(0.0f, 0.0f, 50.0f);
			DrawEditLine(top, point + Vector(10.0f, 0.0f, 0.0f), NavApproachPointColor);
			DrawEditLine(top, point + Vector(-10.0f, 0.0f, 0.0f), NavApproachPointColor);
			DrawEditLine(top, point + Vector(0.0f, 10.0f, 0.0f), NavApproachPointColor);
			DrawEditLine(top, point + Vector(0.0f, -10.0f, 0.0f), NavApproachPointColor);
		}
	}

	// This must come before the code below, which relies on the cursor position and on the
	// highlighted area and ladder. The approach points above need only the marked area, so they
	// are drawn even if this fails.
	if (!UpdateEditCursor())
		return;

	if (m_cursorOnClimbable)
	{
		DebugDraw::Cross(m_cursorPos, 10.0f, 0, 255, 0, true, 0.1f);
	}
	else
	{
		DrawEditLine(m_cursorPos + Vector(0.0f, 0.0f, 10.0f), m_cursorPos, NavCursorColor);
		DrawEditLine(m_cursorPos - Vector(10.0f, 0.0f, 0.0f), m_cursorPos + Vector(10.0f, 0.0f, 0.0f), NavCursorColor);
		DrawEditLine(m_cursorPos - Vector(0.0f, 10.0f, 0.0f), m_cursorPos + Vector(0.0f, 10.0f, 0.0f), NavCursorColor);
	}

	if (m_editMode == NAV_EDIT_CREATING_AREA)
	{
		// The outline is flat, at the first corner's height plus 2, even if the cursor is higher
		// or lower.
		const float z = m_newAreaCorner.z + 2.0f;
		const Vector a(m_newAreaCorner.x, m_newAreaCorner.y, z);
		const Vector b(m_cursorPos.x, m_newAreaCorner.y, z);
		const Vector c(m_cursorPos.x, m_cursorPos.y, z);
		const Vector d(m_newAreaCorner.x, m_cursorPos.y, z);
		DrawEditLine(a, b, NavCreateColor);
		DrawEditLine(b, c, NavCreateColor);
		DrawEditLine(c, d, NavCreateColor);
		DrawEditLine(d, a, NavCreateColor);
	}
	else if (m_creatingLadder)
	{
		// The outline is an upright rectangle with the two clicked points at opposite corners.
		// From (0, 0, 0) to a cursor at (32, 0, 128), p1 is (32, 0, 0) and p2 is (0, 0, 128).
		const Vector p1(m_cursorPos.x, m_cursorPos.y, m_newLadderCorner.z);
		const Vector p2(m_newLadderCorner.x, m_newLadderCorner.y, m_cursorPos.z);
		DrawEditLine(m_cursorPos, p1, NavCreateColor);
		DrawEditLine(p1, m_newLadderCorner, NavCreateColor);
		DrawEditLine(m_newLadderCorner, p2, NavCreateColor);
		DrawEditLine(p2, m_cursorPos, NavCreateColor);
	}

	if (m_highlightedLadder)
	{
		// Forgetting the last area makes its information timer start afresh when the cursor
		// returns to it.
		m_lastHighlighted = nullptr;
		const int info = nav_show_area_info.GetInt();
		// With a whole value of 0 the text is issued once per newly highlighted ladder and lasts
		// 0.5 seconds. Otherwise it is issued every frame for 0.1 seconds, so it stays as long as
		// the ladder is highlighted.
		if (m_highlightedLadder != m_lastShownLadder || info != 0)
		{
			m_lastShownLadder = m_highlightedLadder;
			char text[64];
			snprintf(text, sizeof(text), "Ladder #%d\n", m_highlightedLadder->m_id);
			DebugDraw::ScreenText(0.5f, 0.53f, text, 255, 255, 0, 128, info != 0 ? 0.1f : 0.5f);
		}
		m_highlightedLadder->Draw();
		m_highlightedLadder->DrawConnectedAreas();
	}

	if (!IsPlaceMode())
	{
		if (m_markedLadder)
			m_markedLadder->Draw();
		if (m_markedArea)
			m_markedArea->DrawForEditing();
	}

	CNavArea *area = m_highlightedArea;
	if (!area)
		return;
	m_lastShownLadder = nullptr;
	// The timer starts only when the highlight moves to another area. With a duration of 0.5, an
	// area first seen at 10.0 shows its text until 10.5.
	if (area != m_lastHighlighted)
	{
		m_areaInfoDuration = nav_show_area_info.GetFloat();
		m_areaInfoUntil = now + m_areaInfoDuration;
		m_lastHighlighted = area;
	}
	if (m_areaInfoUntil > 0.0f && now <= m_areaInfoUntil)
	{
		char placeText[80] = "";
		if (area->m_place != 0)
		{
			const char *name = PlaceToName(area->m_place);
			snprintf(placeText, sizeof(placeText), "%s", name ? name : "ERROR");
		}
		char attributes[80] = "";
		if (!IsPlaceMode())
		{
			static const struct
			{
				int bit;
				const char *word;
			} kWords[] = {{NAV_CROUCH, "CROUCH "}, {NAV_JUMP, "JUMP "}, {NAV_PRECISE, "PRECISE "},
				{NAV_NO_JUMP, "NO_JUMP "}, {NAV_STOP, "STOP "}, {NAV_RUN, "RUN "}, {NAV_WALK, "WALK "},
				{NAV_AVOID, "AVOID "}, {NAV_TRANSIENT, "TRANSIENT "}, {NAV_DONT_HIDE, "DONT_HIDE "},
				{NAV_STAND, "STAND "}, {NAV_NO_HOSTAGES, "NO HOSTAGES "}};
			for (const auto &entry : kWords)
			{
				// The size passed is the room left, less one for the terminator: after "CROUCH
				// JUMP " it is 80 - 12 - 1 = 67. Words that no longer fit are cut.
				if (area->m_attributes & entry.bit)
					strncat(attributes, entry.word, sizeof(attributes) - strlen(attributes) - 1);
			}
			if (area->m_blocked)
				strncat(attributes, "BLOCKED ", sizeof(attributes) - strlen(attributes) - 1);
			if (area->m_underwater)
				strncat(attributes, "UNDERWATER ", sizeof(attributes) - strlen(attributes) - 1);
		}
		// At most 79 characters.
		char text[256];
		snprintf(text, sizeof(text), "Area #%d %s %s\n", area->m_id, placeText, attributes);
		// If the text is shorter, this write lands after its terminator and changes nothing that
		// is shown.
		text[79] = '\0';
		DebugDraw::ScreenText(0.5f, 0.53f, text, 255, 255, 0, 128, 0.1f);

		// Painting happens only within the information window of a highlighted area. Once the
		// place is set the test fails, so the sound plays once per change.
		if (m_placePainting && area->m_place != currentPlace)
		{
			area->m_place = currentPlace;
			host->EmitSound("Bot.EditSwitchOn");
		}
	}

	if (!IsPlaceMode())
	{
		Vector from;
		Vector to;
		// The flag names the axis the line runs along, and the coordinate is its fixed value on
		// the other axis. The zero heights are placeholders until HeightAt supplies the surface
		// height at both ends.
		if (m_splitAlongX)
		{
			from = Vector(area->m_nwCorner.x, m_splitCoordinate, 0.0f);
			to = Vector(area->m_seCorner.x, m_splitCoordinate, 0.0f);
		}
		else
		{
			from = Vector(m_splitCoordinate, area->m_nwCorner.y, 0.0f);
			to = Vector(m_splitCoordinate, area->m_seCorner.y, 0.0f);
		}
		from.z = area->HeightAt(from);
		to.z = area->HeightAt(to);
		DrawEditLine(from, to, NavSplitLineColor);
	}
	// Drawn after the painting step, so a newly painted area already has its new colour in this
	// frame.
	area->DrawWithNeighbours();
}
