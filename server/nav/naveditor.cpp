// The navigation editor: the listen-server host looks at an area (it becomes
// the highlighted area), marks one area or ladder, and applies commands to
// the marked and highlighted areas; each command answers with a sound played
// on the host, a few with guidance text.
#include <cmath>
#include <cstdlib>

#include "game_shared/physics/collisionutils.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/nav/navconvars.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// How far a climbable surface is followed when a ladder is built on it.
constexpr int kMaxLadderEdgeSteps = 16384;

// The host must be dead or flagged as an observer, and also be in roaming mode. CommandWarpToMark
// needs both before it moves the player.
bool IsHostObservingFreely(CBasePlayer *host)
{
	return (host->IsDeadState() || (host->m_afPhysicsFlags & PFLAG_OBSERVER)) &&
		   host->GetObserverModeValue() == OBS_MODE_ROAMING;
}
} // namespace

// ---------------------------------------------------------------------------
// The view, the cursor and the grid.

CBasePlayer *CNavMesh::EditViewVectors(Vector *eye, Vector *forward) const
{
	CBasePlayer *host = UTIL_GetListenServerHost();
	if (!host)
		return nullptr;
	*eye = host->GetEyePoint();
	// The punch angle is added to the eye angles, so the ray follows the view as it is kicked
	// rather than the bare aim.
	QAngle angles = host->GetEyeOrientation();
	angles.x += host->m_Local.m_vecPunchAngle.x;
	angles.y += host->m_Local.m_vecPunchAngle.y;
	angles.z += host->m_Local.m_vecPunchAngle.z;
	// Pitch grows downwards, hence the negated sine for z below: a pitch of 90 degrees gives a
	// forward vector of about (0, 0, -1). Roll has no effect on the direction.
	const float pitch = angles.x * kDegreesToRadians;
	const float yaw = angles.y * kDegreesToRadians;
	*forward = Vector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
	return host;
}

// Zero means no snapping, and force turns that zero into 25 for callers that need a real step.
// While a generation mode is active the step is 25 whatever the convar says, and convar values
// other than 0, 2 and 3 also give 25.
int CNavMesh::GridSize(bool force) const
{
	if (m_generationMode != GENERATE_NONE)
		return 25;
	switch (nav_snap_to_grid.GetInt())
	{
	case 0:
		return force ? 25 : 0;
	case 2:
		return 5;
	case 3:
		return 1;
	default:
		return 25;
	}
}

// Snaps x and y independently and leaves z as it was, so the result may no longer lie exactly on
// the surface that pos came from.
Vector CNavMesh::SnapToGrid(const Vector &pos, bool snapX, bool snapY, bool force) const
{
	const int size = GridSize(force);
	if (size == 0)
		return pos;
	Vector out = pos;
	if (snapX)
		out.x = SnapToUnits(pos.x, static_cast<float>(size));
	if (snapY)
		out.y = SnapToUnits(pos.y, static_cast<float>(size));
	return out;
}

float CNavMesh::SnapToGrid(float value, bool force) const
{
	const int size = GridSize(force);
	return size == 0 ? value : SnapToUnits(value, static_cast<float>(size));
}

// Traces from the host's eye and recomputes the cursor, the highlighted area or ladder and the
// split line. Commands that act on what the host looks at call this first, so that they don't use
// the previous result.
bool CNavMesh::UpdateEditCursor()
{
	// The highlights are cleared before any early return, so a missing host or a trace that hits
	// nothing leaves no stale area or ladder behind. The cursor position keeps its old value in
	// those cases.
	m_highlightedArea = nullptr;
	m_highlightedLadder = nullptr;
	m_cursorOnClimbable = false;
	m_splitAlongX = false;
	m_splitCoordinate = 0.0f;

	Vector eye;
	Vector forward;
	CBasePlayer *host = EditViewVectors(&eye, &forward);
	if (!host)
		return false;
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * 1000.0f, NAV_MASK_WALK, host, 0, &trace);
	if (trace.m_flFraction == 1.0f)
		return false;

	// Climbable surfaces and ladders are skipped while an area is being dragged out, so the cursor
	// then resolves to areas.
	if (m_editMode != NAV_EDIT_CREATING_AREA)
	{
		m_cursorOnClimbable = IsClimbableHit(trace);
		m_cursorNormal = trace.m_Plane.normal;
		// While a ladder is being created, the cursor must stay on a surface with exactly the
		// normal of its first corner. A normal with z above 0.9, less than about 26 degrees from
		// straight up, is a floor and doesn't count as climbable.
		if (m_cursorOnClimbable &&
			((m_creatingLadder && m_cursorNormal != m_newLadderNormal) || m_cursorNormal.z > 0.9f))
			m_cursorOnClimbable = false;

		for (CNavLadder *ladder : ladderList)
		{
			Vector r;
			// The cross product with the up axis gives the horizontal direction across the ladder.
			// For a normal of (1, 0, 0) and a width of 32, r has a length of 16 along y, so the
			// box reaches 21 units either side in y and 5 in x.
			VectorCrossProduct(ladder->m_normal, Vector(0.0f, 0.0f, 1.0f), r);
			VectorNormalize(r);
			r = r * (ladder->m_width / 2.0f);
			const Vector low(ladder->m_bottom.x - std::fabs(r.x) - 5.0f, ladder->m_bottom.y - std::fabs(r.y) - 5.0f,
				ladder->m_bottom.z - 5.0f);
			const Vector high(ladder->m_top.x + std::fabs(r.x) + 5.0f, ladder->m_top.y + std::fabs(r.y) + 5.0f,
				ladder->m_top.z + 5.0f);
			if (m_cursorPos.x >= low.x && m_cursorPos.x <= high.x && m_cursorPos.y >= low.y &&
				m_cursorPos.y <= high.y && m_cursorPos.z >= low.z && m_cursorPos.z <= high.z)
			{
				m_highlightedLadder = ladder;
				break;
			}
		}
		if (!m_highlightedLadder && m_cursorOnClimbable)
		{
			// Squared limit of 200 units, measured to the ladder's midpoint. The strict comparison
			// keeps the earlier ladder in the list on a tie.
			float bestSq = 40000.0f;
			for (CNavLadder *ladder : ladderList)
			{
				const Vector middle = (ladder->m_top + ladder->m_bottom) * 0.5f;
				const Vector d = middle - m_cursorPos;
				const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
				if (distSq < bestSq)
				{
					bestSq = distSq;
					m_highlightedLadder = ladder;
				}
			}
		}
	}

	m_cursorPos = trace.m_vecEnd;

	if (!m_cursorOnClimbable && !m_highlightedLadder && m_grid)
	{
		// The ray runs 10 units past the hit point, so an area lying slightly beneath the visible
		// surface is still crossed.
		const Vector rayEnd = trace.m_vecEnd + forward * 10.0f;
		CTraceRay ray;
		ray.InitLine(trace.m_vecStart, rayEnd);
		// The cell range needs its lower bound first, whichever way the host looks, so the ends
		// are ordered on each axis. The loops then cover the whole rectangle around the ray, not
		// just the cells it crosses.
		const int loX = WorldToGridX(trace.m_vecStart.x < rayEnd.x ? trace.m_vecStart.x : rayEnd.x);
		const int hiX = WorldToGridX(trace.m_vecStart.x < rayEnd.x ? rayEnd.x : trace.m_vecStart.x);
		const int loY = WorldToGridY(trace.m_vecStart.y < rayEnd.y ? trace.m_vecStart.y : rayEnd.y);
		const int hiY = WorldToGridY(trace.m_vecStart.y < rayEnd.y ? rayEnd.y : trace.m_vecStart.y);
		float best = 1.0f;
		for (int y = loY; y <= hiY; ++y)
		{
			for (int x = loX; x <= hiX; ++x)
			{
				for (CNavArea *area : GridCell(x, y))
				{
					const Vector nw = area->CornerPosition(NORTH_WEST);
					const Vector ne = area->CornerPosition(NORTH_EAST);
					const Vector se = area->CornerPosition(SOUTH_EAST);
					const Vector sw = area->CornerPosition(SOUTH_WEST);
					// The corners needn't lie in one plane, so the area is tested as two triangles
					// sharing the north-west to south-east diagonal.
					const float hits[2] = {RayTriangleFraction(ray, nw, ne, se, false),
						RayTriangleFraction(ray, se, sw, nw, false)};
					for (float t : hits)
					{
						// Keeps the hit nearest the eye. An area found in several cells is simply
						// tested again: an equal fraction doesn't pass the strict comparison.
						if (t > 0.0f && t < best)
						{
							best = t;
							m_highlightedArea = area;
						}
					}
				}
			}
		}
		// The ray may cross no area although the trace hit the ground; the lookup by position then
		// supplies the highlight.
		if (!m_highlightedArea)
			m_highlightedArea = GetNearestNavArea(m_cursorPos, 500.0f, false);
	}

	if (m_highlightedArea)
	{
		// fmod keeps the sign of its first argument, so a yaw of -30 stays -30 and becomes 330
		// after the correction, which falls in the range above 315.
		float yaw = std::fmod(host->GetEyeOrientation().y, 360.0f);
		if (yaw < 0.0f)
			yaw += 360.0f;
		// Looking mostly along the x axis gives a cut that runs along x, fixed at the cursor's y;
		// otherwise the cut runs along y at the cursor's x. A yaw of exactly 45 takes the second
		// case.
		if (yaw < 45.0f || yaw > 315.0f || (yaw > 135.0f && yaw < 225.0f))
		{
			m_splitAlongX = true;
			m_splitCoordinate = m_cursorPos.y;
		}
		else
		{
			m_splitAlongX = false;
			m_splitCoordinate = m_cursorPos.x;
		}
		// The step is forced, because the cut needs a non-zero step even when grid snapping is
		// switched off.
		m_splitCoordinate = SnapToUnits(m_splitCoordinate, static_cast<float>(GridSize(true)));
	}

	// Snapping x or y could pull the point off the climbable surface, so ladder work keeps the
	// exact hit position.
	if (m_cursorOnClimbable || m_creatingLadder)
		return true;
	if (GridSize(false) != 0)
		m_cursorPos = SnapToGrid(m_cursorPos);
	return true;
}

// ---------------------------------------------------------------------------
// Marks and helpers.

void CNavMesh::ClearMarks()
{
	// NUM_CORNERS stands for no single corner, the state in which corner commands address the area
	// as a whole.
	m_markedArea = nullptr;
	m_markedLadder = nullptr;
	m_markedCorner = NUM_CORNERS;
}

// Drops the editor's pointers to an area so that none of them outlives it. The corner selection
// belongs to the marked area and is reset with it; other marks stay untouched.
void CNavMesh::ForgetInEditor(const CNavArea *area)
{
	if (m_markedArea == area)
	{
		m_markedArea = nullptr;
		m_markedCorner = NUM_CORNERS;
	}
	if (m_highlightedArea == area)
		m_highlightedArea = nullptr;
	if (m_lastHighlighted == area)
		m_lastHighlighted = nullptr;
}

void CNavMesh::ForgetInEditor(const CNavLadder *ladder)
{
	if (m_markedLadder == ladder)
		m_markedLadder = nullptr;
	if (m_highlightedLadder == ladder)
		m_highlightedLadder = nullptr;
	if (m_lastShownLadder == ladder)
		m_lastShownLadder = nullptr;
}

void CNavMesh::EmitEditSound(const char *sound) const
{
	if (CBasePlayer *host = UTIL_GetListenServerHost())
		host->EmitSound(sound);
}

// Returns null both without a listen-server host and while an area, a ladder or place mode is
// active. Commands that start with this check therefore do nothing, silently, in those states.
CBasePlayer *CNavMesh::GuardedHost() const
{
	CBasePlayer *host = UTIL_GetListenServerHost();
	if (!host || m_editMode == NAV_EDIT_CREATING_AREA || m_editMode == NAV_EDIT_PLACE || m_creatingLadder)
		return nullptr;
	return host;
}

// Requires a marked area; the pointer is used without a check.
void CNavMesh::PrintMarkedConnections() const
{
	Msg("Marked Area is connected to %d other Areas\n", m_markedArea->TotalConnectionCount());
}

// ---------------------------------------------------------------------------
// The commands.

void CNavMesh::CommandMark(const char *argument)
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	// An existing mark makes the command an unmark, and the argument is then ignored. Marking a
	// different area by id thus takes two calls.
	if (m_markedArea || m_markedLadder)
	{
		EmitEditSound("EDIT_MARK.Enable");
		Msg("Area unmarked.\n");
		ClearMarks();
		return;
	}
	m_markedCorner = NUM_CORNERS;
	if (!argument)
	{
		if (m_highlightedArea)
		{
			EmitEditSound("EDIT_MARK.Disable");
			m_markedArea = m_highlightedArea;
			PrintMarkedConnections();
		}
		else if (m_highlightedLadder)
		{
			EmitEditSound("EDIT_MARK.Disable");
			m_markedLadder = m_highlightedLadder;
			Msg("Marked Ladder is connected to %d Areas\n", m_markedLadder->ConnectedAreaCount());
		}
		return;
	}
	// strtoul returns 0 for text that doesn't start with a number, so such input ends here without
	// a mark. An id that matches no area also leaves nothing marked.
	const unsigned int id = static_cast<unsigned int>(strtoul(argument, nullptr, 10));
	if (id == 0)
		return;
	for (CNavArea *area : g_NavAreaList)
	{
		if (area->m_id == id)
		{
			m_markedArea = area;
			PrintMarkedConnections();
			return;
		}
	}
}

void CNavMesh::CommandUnmark()
{
	if (!GuardedHost())
		return;
	EmitEditSound("EDIT_MARK.Enable");
	ClearMarks();
}

// Starts an area or a ladder, or cancels the one in progress when called again. The surface under
// the cursor decides which is started: climbable gives a ladder, anything else an area.
void CNavMesh::CommandBeginArea()
{
	if (!UTIL_GetListenServerHost())
		return;
	if (m_editMode == NAV_EDIT_PLACE)
	{
		EmitEditSound("EDIT_END_AREA.NotCreating");
		return;
	}
	UpdateEditCursor();
	if (m_editMode == NAV_EDIT_CREATING_AREA)
	{
		m_editMode = NAV_EDIT_NORMAL;
		EmitEditSound("EDIT_BEGIN_AREA.Creating");
	}
	else if (m_creatingLadder)
	{
		m_creatingLadder = false;
		EmitEditSound("EDIT_BEGIN_AREA.Creating");
	}
	else if (m_cursorOnClimbable)
	{
		EmitEditSound("EDIT_BEGIN_AREA.NotCreating");
		m_creatingLadder = true;
		m_newLadderCorner = m_cursorPos;
		m_newLadderNormal = m_cursorNormal;
	}
	else
	{
		EmitEditSound("EDIT_BEGIN_AREA.NotCreating");
		m_editMode = NAV_EDIT_CREATING_AREA;
		m_newAreaCorner = m_cursorPos;
	}
	ClearMarks();
}

void CNavMesh::CommandEndArea()
{
	if (!UTIL_GetListenServerHost())
		return;
	if (m_editMode == NAV_EDIT_PLACE)
	{
		EmitEditSound("EDIT_END_AREA.NotCreating");
		return;
	}
	if (m_editMode == NAV_EDIT_CREATING_AREA)
	{
		const Vector corner = m_newAreaCorner;
		// The second corner takes its height from the first, so the new area starts out flat. Its
		// x and y come from the last cursor update, since this command doesn't trace again.
		const Vector other(m_cursorPos.x, m_cursorPos.y, m_newAreaCorner.z);
		CNavArea *area = new CNavArea(corner, other);
		g_NavAreaList.AddToTail(area);
		AddNavArea(area);
		EmitEditSound("EDIT_END_AREA.Creating");
		if (nav_create_place_on_ground.GetInt() != 0)
			area->PlaceCornerOnGround(NUM_CORNERS, 0.0f);

		if (CNavArea *marked = m_markedArea)
		{
			NavDirection toNew;
			bool link = true;
			// Both new corners must lie beyond the same side of the marked area, and x is tested
			// before y. With a marked area spanning 0 to 100 on both axes, corners at (125, 150)
			// and (200, 200) link as EAST, although they are also past the south side.
			if (corner.x > marked->m_seCorner.x && m_cursorPos.x > marked->m_seCorner.x)
				toNew = EAST;
			else if (corner.x < marked->m_nwCorner.x && m_cursorPos.x < marked->m_nwCorner.x)
				toNew = WEST;
			else if (corner.y > marked->m_seCorner.y && m_cursorPos.y > marked->m_seCorner.y)
				toNew = SOUTH;
			else if (corner.y < marked->m_nwCorner.y && m_cursorPos.y < marked->m_nwCorner.y)
				toNew = NORTH;
			else
			{
				// The areas overlap on both axes, so no side fits. The direction is only a filler
				// here, and the flag prevents its use.
				toNew = NORTH;
				link = false;
			}
			if (link)
			{
				// Linked from both ends, each with the direction seen from its own side.
				marked->ConnectTo(area, toNew);
				area->ConnectTo(marked, OppositeDirection(toNew));
			}
			m_markedArea = area;
		}
		m_editMode = NAV_EDIT_NORMAL;
	}
	else if (m_creatingLadder)
	{
		EmitEditSound("EDIT_END_AREA.Creating");
		// The two corners can be picked in either order, so the box is rebuilt from the smaller
		// and larger value on each axis.
		const Vector low(std::fmin(m_newLadderCorner.x, m_cursorPos.x), std::fmin(m_newLadderCorner.y, m_cursorPos.y),
			std::fmin(m_newLadderCorner.z, m_cursorPos.z));
		const Vector high(std::fmax(m_newLadderCorner.x, m_cursorPos.x), std::fmax(m_newLadderCorner.y, m_cursorPos.y),
			std::fmax(m_newLadderCorner.z, m_cursorPos.z));
		// The facing keeps just the horizontal part of the first corner's normal, so a leaning
		// surface still gives a level direction.
		const Vector facing(m_newLadderNormal.x, m_newLadderNormal.y, 0.0f);
		CreateLadder(low, high, &facing);
		m_creatingLadder = false;
	}
	else
	{
		EmitEditSound("EDIT_END_AREA.NotCreating");
	}
	m_markedCorner = NUM_CORNERS;
}

void CNavMesh::CommandConnect()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	static const char kGuidance[] = "To connect areas, mark an area, highlight a second area, then invoke the connect "
									"command. Make sure the cursor is directly north, south, east, or west of the "
									"marked area.";
	if (m_highlightedArea)
	{
		if (m_markedLadder)
		{
			m_markedLadder->ConnectTo(m_highlightedArea);
			EmitEditSound("EDIT_CONNECT.Added");
		}
		else if (m_markedArea)
		{
			// The side comes from where the cursor is relative to the marked area, not from where
			// the highlighted area lies. ConnectTo is called on the marked area alone, unlike in
			// CommandEndArea, where both areas are linked to each other.
			m_markedArea->ConnectTo(m_highlightedArea, m_markedArea->SideOf(m_cursorPos));
			EmitEditSound("EDIT_CONNECT.Added");
		}
		else
		{
			Msg("%s", kGuidance);
			EmitEditSound("EDIT_CONNECT.AllDirections");
		}
	}
	else if (m_highlightedLadder)
	{
		if (m_markedArea)
		{
			m_markedArea->AttachLadder(m_highlightedLadder);
			EmitEditSound("EDIT_CONNECT.Added");
		}
		else
		{
			Msg("%s", kGuidance);
			EmitEditSound("EDIT_CONNECT.AllDirections");
		}
	}
	ClearMarks();
}

void CNavMesh::CommandDisconnect()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	static const char kGuidance[] = "To disconnect areas, mark an area, highlight a second area, then invoke the "
									"disconnect command. This will remove all connections between the two areas.";
	if (m_highlightedArea)
	{
		if (m_markedArea)
		{
			// Connections are held by both parties, so both are told to drop the other. The ladder
			// cases below follow the same pattern.
			m_markedArea->DisconnectFrom(m_highlightedArea);
			m_highlightedArea->DisconnectFrom(m_markedArea);
			EmitEditSound("EDIT_DISCONNECT.MarkedArea");
		}
		else if (m_markedLadder)
		{
			m_markedLadder->Disconnect(m_highlightedArea);
			m_highlightedArea->DetachLadder(m_markedLadder);
			EmitEditSound("EDIT_DISCONNECT.MarkedArea");
		}
		else
		{
			Msg("%s", kGuidance);
			EmitEditSound("EDIT_DISCONNECT.NoMarkedArea");
		}
	}
	else if (m_highlightedLadder)
	{
		if (m_markedArea)
		{
			m_markedArea->DetachLadder(m_highlightedLadder);
			m_highlightedLadder->Disconnect(m_markedArea);
			EmitEditSound("EDIT_DISCONNECT.MarkedArea");
		}
		else
		{
			Msg("%s", kGuidance);
			EmitEditSound("EDIT_DISCONNECT.NoMarkedArea");
		}
	}
	ClearMarks();
}

void CNavMesh::CommandSplice()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (m_highlightedArea)
	{
		if (!m_markedArea)
		{
			Msg("To splice, mark an area, highlight a second area, then invoke the splice command to create an area "
				"between them");
			EmitEditSound("EDIT_SPLICE.NoMarkedArea");
		}
		else
		{
			// The highlighted area does the bridging towards the marked one, and its result
			// selects the success or failure sound.
			EmitEditSound(m_highlightedArea->BridgeTo(m_markedArea) ? "EDIT_SPLICE.MarkedArea"
																	 : "EDIT_SPLICE.NoMarkedArea");
		}
	}
	ClearMarks();
}

void CNavMesh::CommandSplit()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (m_highlightedArea)
	{
		// Uses the axis and coordinate that UpdateEditCursor has just worked out, so the view
		// direction chooses how the area is cut.
		EmitEditSound(m_highlightedArea->SplitAt(m_splitAlongX, m_splitCoordinate) ? "EDIT_SPLIT.MarkedArea"
																					: "EDIT_SPLIT.NoMarkedArea");
	}
	StripNavigationAreas();
	ClearMarks();
}

void CNavMesh::CommandMakeSniperSpots()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	// Having no highlighted area counts as failure: the test stops before the call and the failure
	// sound plays.
	const bool chopped = m_highlightedArea && m_highlightedArea->ChopIntoSniperSpots();
	EmitEditSound(chopped ? "EDIT_SPLIT.MarkedArea" : "EDIT_SPLIT.NoMarkedArea");
	StripNavigationAreas();
	ClearMarks();
}

void CNavMesh::CommandMerge()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (m_highlightedArea)
	{
		// Merging an area with itself is refused in the same way as having no mark.
		if (!m_markedArea || m_markedArea == m_highlightedArea)
		{
			Msg("To merge, mark an area, highlight a second area, then invoke the merge command");
			EmitEditSound("EDIT_MERGE.Disable");
		}
		else
		{
			EmitEditSound(m_highlightedArea->MergeWith(m_markedArea) ? "EDIT_MERGE.Enable" : "EDIT_MERGE.Disable");
		}
	}
	StripNavigationAreas();
	ClearMarks();
}

void CNavMesh::CommandDelete()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (CNavArea *area = m_highlightedArea)
	{
		EmitEditSound("EDIT_DELETE");
		// The area leaves the global list before it is freed, so the list never holds a dead
		// pointer.
		g_NavAreaList.FindAndRemove(area);
		delete area;
	}
	else if (CNavLadder *ladder = m_highlightedLadder)
	{
		EmitEditSound("EDIT_DELETE");
		ladderList.FindAndRemove(ladder);
		// Areas hold pointers to their ladders, so these links and the editor's own pointers must
		// go before the ladder is freed.
		ladder->DisconnectFromAllAreas();
		ForgetInEditor(ladder);
		delete ladder;
	}
	StripNavigationAreas();
	ClearMarks();
}

// Works from the mark rather than the cursor, so no cursor update is needed. A marked ladder is
// not deleted; it just loses its mark.
void CNavMesh::CommandDeleteMarked()
{
	if (!GuardedHost())
		return;
	if (CNavArea *area = m_markedArea)
	{
		EmitEditSound("EDIT_DELETE");
		g_NavAreaList.FindAndRemove(area);
		delete area;
	}
	StripNavigationAreas();
	ClearMarks();
}

void CNavMesh::CommandToggleAttribute(int bit)
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (CNavArea *area = m_highlightedArea)
	{
		EmitEditSound("EDIT.ToggleAttribute");
		// Exclusive or flips the bit: 5 with bit 1 becomes 4, and the next call makes it 5 again.
		// The mask is cut to 16 bits, so higher bits have no effect.
		area->m_attributes ^= static_cast<uint16>(bit);
		if (bit == NAV_TRANSIENT)
		{
			// The test reads the attribute after the flip, which keeps transientAreas in step with
			// the bit.
			if (area->m_attributes & NAV_TRANSIENT)
				transientAreas.AddToTail(area);
			else
				transientAreas.FindAndRemove(area);
		}
	}
	ClearMarks();
}

void CNavMesh::CommandCornerSelect()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (!m_highlightedArea)
		return;
	if (m_markedArea)
	{
		// Steps through the corners plus the whole-area state. If NUM_CORNERS is 4, a fresh mark
		// goes from 4 to 0, then 1, 2, 3 and back to 4.
		m_markedCorner = (m_markedCorner + 1) % (NUM_CORNERS + 1);
		EmitEditSound("EDIT_SELECT_CORNER.MarkedArea");
	}
	else
	{
		EmitEditSound("EDIT_SELECT_CORNER.NoMarkedArea");
	}
}

void CNavMesh::CommandCornerRaise(int amount)
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (!m_highlightedArea)
		return;
	if (m_markedArea)
	{
		// An area must be under the cursor, but the marked one is changed. The mark and corner are
		// kept, so the command can be repeated to raise further.
		m_markedArea->RaiseCorner(m_markedCorner, amount, true);
		EmitEditSound("EDIT_MOVE_CORNER.MarkedArea");
	}
	else
	{
		EmitEditSound("EDIT_MOVE_CORNER.NoMarkedArea");
	}
}

void CNavMesh::CommandCornerPlaceOnGround(float inset)
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (!m_highlightedArea)
	{
		EmitEditSound("EDIT_MOVE_CORNER.NoMarkedArea");
		return;
	}
	// Without a mark the command falls back to the whole highlighted area, so it needs no marking
	// step.
	if (m_markedArea)
		m_markedArea->PlaceCornerOnGround(m_markedCorner, inset);
	else
		m_highlightedArea->PlaceCornerOnGround(NUM_CORNERS, inset);
	EmitEditSound("EDIT_MOVE_CORNER.MarkedArea");
}

void CNavMesh::CommandWarpToMark()
{
	CBasePlayer *host = GuardedHost();
	if (!host)
		return;
	if (IsHostObservingFreely(host) && m_markedArea)
	{
		// The host is put 54 units above the area's centre rather than on the floor itself.
		UTIL_SetEntityOrigin(host, m_markedArea->m_center + Vector(0.0f, 0.0f, 54.0f), false);
	}
	else if (IsHostObservingFreely(host) && m_markedLadder)
	{
		const Vector middle = (m_markedLadder->m_top + m_markedLadder->m_bottom) * 0.5f;
		// Moves the host 25 units out from the ladder's midpoint along its normal, so the view
		// doesn't end up inside the surface.
		const Vector out(m_markedLadder->m_normal.x * 25.0f, m_markedLadder->m_normal.y * 25.0f, 0.0f);
		UTIL_SetEntityOrigin(host, middle + out, false);
	}
	else
	{
		EmitEditSound("EDIT_WARP_TO_MARK");
	}
}

void CNavMesh::CommandLadderFlip()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (CNavLadder *ladder = m_highlightedLadder)
	{
		EmitEditSound("EDIT_MOVE_CORNER.MarkedArea");
		ladder->SetDir(OppositeDirection(ladder->m_dir));
		// Forward, behind, left and right are relative to the ladder's facing, so reversing the
		// direction swaps both pairs. An area stored as forward before the flip is afterwards the
		// one behind.
		CNavArea *swap = ladder->m_topForwardArea;
		ladder->m_topForwardArea = ladder->m_topBehindArea;
		ladder->m_topBehindArea = swap;
		swap = ladder->m_topLeftArea;
		ladder->m_topLeftArea = ladder->m_topRightArea;
		ladder->m_topRightArea = swap;
	}
	ClearMarks();
}

// Builds a ladder from a single point by measuring the climbable surface around it. It relies on
// the cursor position and normal of the last update and does no trace for the view itself.
void CNavMesh::CommandBuildLadder()
{
	if (m_editMode == NAV_EDIT_CREATING_AREA || m_creatingLadder || !m_cursorOnClimbable)
		return;

	// The axes are built from the surface normal. For a normal of (-1, 0, 0), into is (1, 0, 0),
	// right is (0, -1, 0) and up is (0, 0, 1); on a leaning surface, up leans with it.
	const Vector into = m_cursorNormal * -1.0f;
	Vector right;
	VectorCrossProduct(into, Vector(0.0f, 0.0f, 1.0f), right);
	VectorNormalize(right);
	Vector up;
	VectorCrossProduct(right, into, up);
	VectorNormalize(up);

	// Follows the climbable surface from the cursor one unit at a time.
	auto edge = [this, &into](const Vector &step) {
		Vector point = m_cursorPos;
		for (int i = 0; i < kMaxLadderEdgeSteps; ++i)
		{
			const Vector candidate = point + step;
			CTraceResult trace;
			// Each probe runs from 16 units in front of the surface to 16 behind it, which
			// tolerates small unevenness. The walk stops at the first gap or non-climbable hit and
			// returns the last good point, or the cursor itself if the first step fails.
			UTIL_TraceLineIgnore(candidate - into * 16.0f, candidate + into * 16.0f, NAV_MASK_WALK, nullptr, 0,
				&trace);
			if (trace.m_flFraction >= 1.0f || !IsClimbableHit(trace))
				break;
			point = candidate;
		}
		return point;
	};
	const Vector left = edge(right * -1.0f);
	const Vector rightEdge = edge(right);
	const Vector top = edge(up);
	const Vector bottom = edge(up * -1.0f);

	CNavLadder *ladder = new CNavLadder;
	ladder->m_top = top;
	ladder->m_bottom = bottom;
	// The distance between the two side edges: 16 units found on either side of the cursor give a
	// width of 32.
	ladder->m_width = (rightEdge - left).Length();
	ladder->SetDir(DirectionFromNormal(m_cursorNormal));

	ladder->TrimAndConnect();
	ladderList.AddToTail(ladder);
}

void CNavMesh::CommandTogglePlaceMode()
{
	// Place mode can't be entered or left while an area or ladder is half finished.
	if (!UTIL_GetListenServerHost() || m_editMode == NAV_EDIT_CREATING_AREA || m_creatingLadder)
		return;
	EmitEditSound("EDIT_TOGGLE_PLACE_MODE");
	m_editMode = m_editMode == NAV_EDIT_PLACE ? NAV_EDIT_NORMAL : NAV_EDIT_PLACE;
	ClearMarks();
}

void CNavMesh::CommandSetPlaceMode(bool wanted)
{
	if (wanted != IsPlaceMode())
		CommandTogglePlaceMode();
}

void CNavMesh::CommandPlacePick()
{
	if (!UTIL_GetListenServerHost() || !IsPlaceMode())
		return;
	UpdateEditCursor();
	if (m_highlightedArea)
	{
		EmitEditSound("EDIT_PLACE_PICK");
		currentPlace = m_highlightedArea->m_place;
	}
	ClearMarks();
}

void CNavMesh::CommandTogglePlacePainting()
{
	if (!UTIL_GetListenServerHost() || !IsPlaceMode())
		return;
	UpdateEditCursor();
	if (m_highlightedArea)
	{
		// Painting is switched on or off only with an area under the cursor. Switching it on also
		// gives that area the current place at once.
		if (m_placePainting)
		{
			m_placePainting = false;
			EmitEditSound("Bot.EditSwitchOff");
		}
		else
		{
			m_placePainting = true;
			EmitEditSound("Bot.EditSwitchOn");
			m_highlightedArea->m_place = currentPlace;
		}
	}
	ClearMarks();
}

// Spreads the current place from the highlighted area over connected areas that share its old
// place, borrowing the open list and visited marks of the path search.
void CNavMesh::CommandPlaceFloodFill()
{
	if (!UTIL_GetListenServerHost() || !IsPlaceMode())
		return;
	UpdateEditCursor();
	if (CNavArea *start = m_highlightedArea)
	{
		// Saved before the loop, because the start area's own place is overwritten on the first
		// pass.
		const unsigned int replaced = start->m_place;
		CNavArea::ResetSearch();
		start->m_totalCost = 0.0f;
		start->m_costSoFar = 0.0f;
		start->m_parent = nullptr;
		start->m_parentHow = NO_TRAVERSE;
		start->MarkVisited();
		start->OpenListInsert();
		while (!CNavArea::IsOpenListEmpty())
		{
			CNavArea *area = CNavArea::OpenListHead();
			area->OpenListRemove();
			// Blocked areas and areas with another place form the border: they are neither changed
			// nor expanded. Filling 7 over a chain with places 3, 3, 5, 3 changes the first two,
			// and the last is not reached through the 5.
			if (area->m_blocked || area->m_place != replaced)
				continue;
			area->m_place = currentPlace;
			auto offer = [area](CNavArea *next) {
				// Marking on insertion lets an area enter the list once, so loops in the
				// connections end. Ladder ends may be null and are skipped.
				if (!next || next->IsVisited())
					return;
				next->MarkVisited();
				next->m_totalCost = 0.0f;
				next->m_parent = area;
				next->m_parentHow = NO_TRAVERSE;
				next->OpenListInsert();
			};
			for (const CUtlVector<CNavArea *> &list : area->m_connections)
			{
				for (CNavArea *next : list)
					offer(next);
			}
			for (CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_UP])
			{
				// Going up, the forward, left and right areas at the top are offered; the one
				// behind is not.
				offer(ladder->m_topForwardArea);
				offer(ladder->m_topLeftArea);
				offer(ladder->m_topRightArea);
			}
			for (CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_DOWN])
				offer(ladder->m_bottomArea);
		}
	}
	ClearMarks();
}

void CNavMesh::CommandMarkUnnamed()
{
	if (!GuardedHost())
		return;
	UpdateEditCursor();
	if (!m_highlightedArea)
		return;
	if (m_markedArea)
	{
		EmitEditSound("EDIT_MARK_UNNAMED.Enable");
		ClearMarks();
		return;
	}
	int unnamed = 0;
	for (CNavArea *area : g_NavAreaList)
	{
		if (area->m_place != 0)
			continue;
		++unnamed;
		// The first unnamed area in list order gets the mark, but the loop goes on so that the
		// count covers the whole list.
		if (!m_markedArea)
			m_markedArea = area;
	}
	if (m_markedArea)
	{
		EmitEditSound("EDIT_MARK_UNNAMED.MarkedArea");
		Msg("Marked Area is connected to %d other Areas - there are %d total unnamed areas\n",
			m_markedArea->TotalConnectionCount(), unnamed);
	}
	else
	{
		EmitEditSound("EDIT_MARK_UNNAMED.NoMarkedArea");
	}
	m_markedCorner = NUM_CORNERS;
}

void CNavMesh::CommandMarkWalkable()
{
	CBasePlayer *host = UTIL_GetListenServerHost();
	if (!host)
	{
		Msg("ERROR: No local player!\n");
		return;
	}
	// With editing on, the seed goes where the cursor was last placed, otherwise where the host
	// stands.
	Vector pos = nav_edit.GetInt() != 0 ? m_cursorPos : host->CurrentAbsOrigin();
	// Snapped before the ground lookup, so the height and normal belong to the grid point that is
	// stored and not to the original position.
	pos.x = SnapToUnits(pos.x, GenerationStepSize);
	pos.y = SnapToUnits(pos.y, GenerationStepSize);
	float ground;
	Vector normal;
	if (GetGroundHeight(pos, &ground, &normal))
	{
		AddWalkableSeed(Vector(pos.x, pos.y, ground), normal);
		Msg("Walkable position marked.\n");
	}
	else
	{
		Msg("ERROR: Invalid ground position.\n");
	}
}
