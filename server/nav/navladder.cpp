// Navigation ladders: the ladder object, the "info_ladder" entity, ladders
// built from boxes, how a ladder finds the areas at its ends, and its editor
// drawing.
#include "server/nav/navladder.h"

#include <cmath>
#include <cstdlib>

#include "engine/iphysicssurfaceprops.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/nav/navarea.h"
#include "server/nav/naveditdraw.h"
#include "server/nav/navmesh.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

// Turns ladder boxes into climbable links between navigation areas. A box becomes a line from foot
// to top with a width and a facing; the ends are trimmed to where a climber has room, then area
// lookups fill five link slots, four at the top and one at the foot. A link has two halves, the
// ladder's pointer to the area and the area's entry for the ladder, and a missing half makes it
// one-way, which the drawing shows in colour. Trimming needs the normal and linking needs the
// trimmed ends, so facing, trimming and connecting run in that order.
REGISTER_ENTITY_FACTORY(info_ladder, CInfoLadder);

// Numbering starts at 1 because GetLadderByID treats 0 as no ladder.
unsigned int CNavLadder::s_nextID = 1;

bool IsClimbableHit(const CTraceResult &trace)
{
	// The contents bit is tested first, so a ladder volume counts even when there is no surface
	// property interface to ask.
	if (trace.m_nContents & NAV_CONTENTS_LADDER)
		return true;
	if (!g_pSurfaceProps)
		return false;
	const SurfaceGameProps *props = g_pSurfaceProps->GetSurfaceGameProps(trace.m_Surface.m_nSurfaceProps);
	return props && props->m_bClimbable;
}

NavDirection DirectionFromNormal(const Vector &normal)
{
	// The larger horizontal component decides: (0.8, 0.6) gives EAST and (-0.3, -0.9) gives NORTH.
	// Equal sizes fail the strict test and go to the y axis, so (1, 1) gives SOUTH. A normal with
	// no horizontal part ends as NORTH.
	if (std::fabs(normal.y) < std::fabs(normal.x))
		return normal.x > 0.0f ? EAST : WEST;
	return normal.y > 0.0f ? SOUTH : NORTH;
}

bool CInfoLadder::ApplyKeyValue(const char *key, const char *value)
{
	struct Key
	{
		const char *name;
		float *target;
	};
	const Key keys[] = {{"mins.x", &mins.x}, {"mins.y", &mins.y}, {"mins.z", &mins.z},
		{"maxs.x", &maxs.x}, {"maxs.y", &maxs.y}, {"maxs.z", &maxs.z}};
	for (const Key &entry : keys)
	{
		if (strcasecmp(key, entry.name) == 0)
		{
			*entry.target = static_cast<float>(atof(value));
			// Done for each matching key, as the six values come in separate calls and no order is
			// assumed. BuildLadders reads the box from the collision property, not from mins and
			// maxs.
			SetCollisionBounds(mins, maxs);
		}
	}
	// The key is passed on even when it was one of the six, so the base class still decides the
	// result.
	return BaseClass::ApplyKeyValue(key, value);
}

// ---------------------------------------------------------------------------
// The ladder.

CNavLadder::CNavLadder()
{
	m_top.Init();
	m_bottom.Init();
	m_length = 0.0f;
	m_width = 0.0f;
	m_topForwardArea = nullptr;
	m_topLeftArea = nullptr;
	m_topRightArea = nullptr;
	m_topBehindArea = nullptr;
	m_bottomArea = nullptr;
	m_dir = NORTH;
	m_normal = DirectionToVector(NORTH);
	m_id = s_nextID++;
}

void CNavLadder::RenumberAll()
{
	// The counter is reset even without a mesh. Once DestroyNavigationMesh has emptied the ladder
	// list there is nothing to number, and the next ladder gets 1.
	s_nextID = 1;
	if (!g_pNavMesh)
		return;
	for (CNavLadder *ladder : g_pNavMesh->GetLadders())
		ladder->m_id = s_nextID++;
}

// Lets loops treat the five named pointers as an array; loops that concern the top alone stop at
// 4. It returns a reference, so assigning through it changes the member. Any slot outside 0 to 3
// lands on the bottom link.
CNavArea *&CNavLadder::LinkSlot(int slot)
{
	switch (slot)
	{
	case 0:
		return m_topForwardArea;
	case 1:
		return m_topLeftArea;
	case 2:
		return m_topRightArea;
	case 3:
		return m_topBehindArea;
	default:
		return m_bottomArea;
	}
}

CNavArea *CNavLadder::LinkSlot(int slot) const
{
	// The cast just reuses the switch above. The pointer comes back by value, so the const ladder
	// is not changed.
	return const_cast<CNavLadder *>(this)->LinkSlot(slot);
}

int CNavLadder::ConnectedAreaCount() const
{
	int count = 0;
	for (int slot = 0; slot < NUM_LINKS; ++slot)
		count += LinkSlot(slot) != nullptr;
	return count;
}

void CNavLadder::SetDir(NavDirection dir)
{
	m_dir = dir;
	m_normal = DirectionToVector(dir);
	// The trace runs from 5 units in front of the ladder's middle to 27 units behind it, along the
	// axis normal set just above. Unless it hits something climbable that normal stays, so a plain
	// wall cannot tilt the ladder. Both ends must be set before the call.
	const Vector middle = (m_top + m_bottom) * 0.5f + m_normal * 5.0f;
	CTraceResult trace;
	UTIL_TraceLineIgnore(middle, middle - m_normal * 32.0f, NAV_MASK_WALK, nullptr, 0, &trace);
	if (trace.m_flFraction < 1.0f && IsClimbableHit(trace))
		m_normal = trace.m_Plane.normal;
}

CNavArea *FindFirstAreaInDirection(const Vector &start, NavDirection direction, float range, float beneathLimit,
	CBaseEntity *ignore, Vector *landing)
{
	if (!g_pNavMesh)
		return nullptr;
	// Rounds the range to whole 25-unit steps: 75 gives 3.5, cut to 3, and 150 gives 6. A range
	// under 12.5 gives no step and therefore no area.
	const int steps = static_cast<int>(range * 0.04f + 0.5f);
	Vector probe = start;
	for (int i = 1; i <= steps; ++i)
	{
		AddDirectionVector(probe, direction, GenerationStepSize);
		CTraceResult trace;
		// Each line starts at start, not at the previous probe, so an obstacle ends the whole
		// search instead of costing one step.
		UTIL_TraceLineIgnore(start, probe, NAV_MASK_WALK, ignore, 0, &trace);
		if (trace.m_flFraction != 1.0f)
			return nullptr;
		if (CNavArea *area = g_pNavMesh->GetNavArea(probe, beneathLimit))
		{
			// Written on success alone, so a caller has to test the returned area before it reads
			// the landing point.
			if (landing)
			{
				landing->x = probe.x;
				landing->y = probe.y;
				landing->z = area->HeightAt(probe);
			}
			return area;
		}
	}
	return nullptr;
}

void CNavLadder::ConnectGeneratedLadder()
{
	if (!g_pNavMesh)
		return;
	// The query point is lifted 25 units and moved 16 out along the facing, off the ladder's own
	// surface. With a reach of 10000 and no sight check even a distant area is accepted as the
	// foot; the last step of this method deals with one that lies too far below.
	Vector foot = m_bottom + Vector(0.0f, 0.0f, 25.0f);
	AddDirectionVector(foot, m_dir, 16.0f);
	m_bottomArea = g_pNavMesh->GetNearestNavArea(foot, 10000.0f, false);
	if (m_bottomArea)
		m_bottomArea->AttachLadderUp(this);
	else
		DevMsg("ERROR: Unconnected ladder bottom at ( %g, %g, %g )\n", m_bottom.x, m_bottom.y, m_bottom.z);

	Vector top = m_top + Vector(0.0f, 0.0f, 25.0f);
	AddDirectionVector(top, m_dir, 16.0f);
	// The probes start 25 units above the top, so a limit of rise + 16 puts the lowest accepted
	// floor 9 units above the foot. An 80-unit ladder gets a limit of 96 and cannot pick up the
	// floor it stands on. From 104 units of height on, the cap of 120 applies.
	const float rise = m_top.z - m_bottom.z + 16.0f;
	const float beneath = rise < 120.0f ? rise : 120.0f;
	m_topForwardArea = FindFirstAreaInDirection(top, OppositeDirection(m_dir), 75.0f, beneath, nullptr, nullptr);
	m_topLeftArea = FindFirstAreaInDirection(top, DirectionLeft(m_dir), 75.0f, beneath, nullptr, nullptr);
	m_topRightArea = FindFirstAreaInDirection(top, DirectionRight(m_dir), 75.0f, beneath, nullptr, nullptr);
	m_topBehindArea = FindFirstAreaInDirection(top, m_dir, 150.0f, beneath, nullptr, nullptr);
	// The foot area cannot also be a top exit, or the ladder would lead from an area to itself.
	// This comes before AttachLadderDown, so such an area gets no down entry.
	for (int slot = 0; slot < 4; ++slot)
	{
		if (LinkSlot(slot) && LinkSlot(slot) == m_bottomArea)
			LinkSlot(slot) = nullptr;
	}
	if (!m_topForwardArea && !m_topLeftArea && !m_topRightArea)
		DevMsg("ERROR: Unconnected ladder top at ( %g, %g, %g )\n", m_top.x, m_top.y, m_top.z);

	for (int slot = 0; slot < 4; ++slot)
	{
		if (CNavArea *area = LinkSlot(slot))
		{
			area->AttachLadderDown(this);
			// The area behind the climber lists the ladder as a way down, but the ladder gives up
			// a link to it, so it is not offered as an exit at the top. Disconnect clears the
			// first slot naming the area, which is slot 3 if no earlier slot names it too.
			if (slot == 3)
				Disconnect(area);
		}
	}

	// The top end moves to the highest linked top area that lies more than 5 units above the foot.
	// With the foot at 0, the top at 128 and areas nearest at 120 and 96, m_top.z becomes 120.
	// With no such area the top stays where it is.
	float z = m_bottom.z + 5.0f;
	bool raised = false;
	for (int slot = 0; slot < 4; ++slot)
	{
		if (CNavArea *area = LinkSlot(slot))
		{
			const Vector close = area->ClosestPointTo(m_top);
			if (close.z > z)
			{
				z = close.z;
				raised = true;
			}
		}
	}
	if (raised)
		m_top.z = z;

	if (m_bottomArea)
	{
		// A foot more than 72 units above its area counts as out of reach from below. The area
		// gives up the ladder while m_bottomArea stays set, leaving a link that works downwards
		// only.
		const Vector close = m_bottomArea->ClosestPointTo(m_bottom);
		if (m_bottom.z - close.z > 72.0f)
			m_bottomArea->DetachLadder(this);
	}
}

void CNavLadder::TrimAndConnect()
{
	Vector up = m_top - m_bottom;
	const float length = VectorNormalize(up);
	// Both searches measure from the original ends, so copies are needed while the members change.
	const Vector bottom = m_bottom;
	const Vector top = m_top;
	auto roomInFront = [this](const Vector &p) {
		CTraceResult trace;
		UTIL_TraceLineIgnore(p, p + m_normal * 32.0f, NAV_MASK_WALK, nullptr, 0, &trace);
		return trace.m_flFraction == 1.0f && !trace.m_bStartSolid;
	};
	// Tries offsets 0, 10, 20 and so on: a 45-unit ladder is tested at 0 to 40. If no point has
	// room, the end keeps its place.
	for (float s = 0.0f; s <= length; s += 10.0f)
	{
		if (roomInFront(bottom + up * s))
		{
			m_bottom = bottom + up * s;
			break;
		}
	}
	for (float s = 0.0f; s <= length; s += 10.0f)
	{
		if (roomInFront(top - up * s))
		{
			m_top = top - up * s;
			break;
		}
	}
	m_length = (m_top - m_bottom).Length();
	// Moving the ends also moves the middle, so the surface normal is looked up again there.
	SetDir(m_dir);
	// ConnectGeneratedLadder returns early without a mesh, and links from before would then
	// survive.
	for (int slot = 0; slot < NUM_LINKS; ++slot)
		LinkSlot(slot) = nullptr;
	ConnectGeneratedLadder();
}

void CNavLadder::ConnectTo(CNavArea *area)
{
	if (!area)
		return;
	const Vector &centre = area->m_center;
	// The area's centre is held against the ladder's mid height: with ends at 0 and 200, a centre
	// at 100 or lower becomes the foot. The ladder's half of the link is set here; the area's own
	// ladder lists are not touched.
	if (centre.z <= (m_top.z + m_bottom.z) / 2.0f)
	{
		m_bottomArea = area;
		return;
	}
	const float dx = centre.x - m_top.x;
	const float dy = centre.y - m_top.y;
	NavDirection dir;
	if (std::fabs(dx) > std::fabs(dy))
		dir = dx > 0.0f ? EAST : WEST;
	else
		dir = dy > 0.0f ? SOUTH : NORTH;
	// Turns the compass side seen from the top into a side relative to a climber, who looks at the
	// wall. On a ladder facing SOUTH, an area to the south is behind and one to the north is
	// forward.
	if (dir == m_dir)
		m_topBehindArea = area;
	else if (dir == OppositeDirection(m_dir))
		m_topForwardArea = area;
	else if (dir == DirectionLeft(m_dir))
		m_topLeftArea = area;
	else
		m_topRightArea = area;
}

void CNavLadder::Disconnect(CNavArea *area)
{
	for (int slot = 0; slot < NUM_LINKS; ++slot)
	{
		if (LinkSlot(slot) == area)
		{
			LinkSlot(slot) = nullptr;
			return;
		}
	}
}

void CNavLadder::OnSplit(CNavArea *split, CNavArea *first, CNavArea *second)
{
	for (int slot = 0; slot < NUM_LINKS; ++slot)
	{
		// The loop goes on after a match, since one area may fill several slots. On equal distance
		// the second part is taken.
		if (LinkSlot(slot) != split)
			continue;
		LinkSlot(slot) = first->DistanceSquaredTo(m_top) < second->DistanceSquaredTo(m_top) ? first : second;
	}
}

bool CNavLadder::IsConnected(const CNavArea *area, int direction) const
{
	const bool top = area == m_topForwardArea || area == m_topLeftArea || area == m_topRightArea ||
					 area == m_topBehindArea;
	if (direction == 1)
		return area == m_bottomArea;
	if (direction == 0)
		return top;
	return top || area == m_bottomArea;
}

void CNavLadder::DisconnectFromAllAreas()
{
	// Walks the whole area list instead of the five slots, because an area can list a ladder that
	// has no link back to it, such as the one behind the top.
	for (CNavArea *area : g_NavAreaList)
		area->DetachLadder(this);
}

Vector CNavLadder::GetPosAtHeight(float height) const
{
	if (height < m_bottom.z)
		return m_bottom;
	// The equality test keeps the division below from dividing by zero on a ladder without height.
	if (height > m_top.z || m_top.z == m_bottom.z)
		return m_top;
	// With ends at z 0 and 200, a height of 50 gives t = 0.25. The blend covers x and y as well,
	// so a leaning ladder gives a point on its line.
	const float t = (height - m_bottom.z) / (m_top.z - m_bottom.z);
	return m_top * t + m_bottom * (1.0f - t);
}

bool CNavLadder::IsInUse(const CBasePlayer *ignore) const
{
	if (!gpGlobals)
		return false;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (!player || player == ignore || player->m_MoveType != MOVETYPE_LADDER)
			continue;
		const Vector &origin = player->CurrentAbsOrigin();
		if (origin.z < m_bottom.z - HalfHumanHeight - HumanHeight || origin.z > m_top.z + HalfHumanHeight)
			continue;
		// The horizontal distance is taken from the foot, whatever the player's height, and
		// compared squared to avoid a root.
		const float dx = origin.x - m_bottom.x;
		const float dy = origin.y - m_bottom.y;
		if (dx * dx + dy * dy <= 50.0f * 50.0f)
			return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Building ladders.

void CNavMesh::BuildLadders()
{
	// Clearing first keeps a second call from doubling the ladders. It removes all ladders of the
	// mesh, including those that did not come from an entity.
	DestroyLadders();
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "info_ladder"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "info_ladder"))
	{
		const CCollisionProperty *collision = entity->CollisionProp();
		CreateLadder(collision->BoxMins(), collision->BoxMaxs());
	}
}

CNavLadder *CNavMesh::CreateLadder(const Vector &mins, const Vector &maxs, const Vector *facingNormal)
{
	CNavLadder *ladder = new CNavLadder;
	ladder->m_top = Vector((mins.x + maxs.x) / 2.0f, (mins.y + maxs.y) / 2.0f, maxs.z);
	ladder->m_bottom = Vector(ladder->m_top.x, ladder->m_top.y, mins.z);

	NavDirection dir;
	if (maxs.x - mins.x > maxs.y - mins.y)
	{
		ladder->m_width = maxs.x - mins.x;
		CTraceResult trace;
		UTIL_TraceLineIgnore(ladder->m_bottom + Vector(0.0f, 25.0f, 12.5f), ladder->m_top + Vector(0.0f, 25.0f, -12.5f),
			NAV_MASK_WALK, nullptr, 0, &trace);
		dir = (trace.m_flFraction == 1.0f && !trace.m_bStartSolid) ? SOUTH : NORTH;
	}
	else
	{
		ladder->m_width = maxs.y - mins.y;
		CTraceResult trace;
		UTIL_TraceLineIgnore(ladder->m_bottom + Vector(25.0f, 0.0f, 12.5f), ladder->m_top + Vector(25.0f, 0.0f, -12.5f),
			NAV_MASK_WALK, nullptr, 0, &trace);
		dir = (trace.m_flFraction == 1.0f && !trace.m_bStartSolid) ? EAST : WEST;
	}
	if (facingNormal)
		dir = DirectionFromNormal(Vector(facingNormal->x, facingNormal->y, 0.0f));
	// TrimAndConnect looks for room along m_normal, so the facing has to be known before it runs.
	ladder->SetDir(dir);

	ladder->TrimAndConnect();
	// From here on the mesh owns the ladder, and DestroyLadders deletes it.
	ladderList.AddToTail(ladder);
	return ladder;
}

// ---------------------------------------------------------------------------
// Drawing.

void CNavLadder::Draw() const
{
	CBasePlayer *host = UTIL_GetListenServerHost();
	if (!host || !g_pNavMesh)
		return;
	const bool placeMode = g_pNavMesh->IsPlaceMode();
	int color;
	if (placeMode)
	{
		color = NavSamePlaceColor;
	}
	else
	{
		Vector toEye = host->GetEyePoint() - m_bottom;
		toEye.z = 0.0f;
		const float length = toEye.Length();
		// An eye straight above the foot leaves a zero vector, which counts as not in front.
		if (length > 0.0f)
			toEye = toEye * (1.0f / length);
		const bool inFront = DotProduct(toEye, m_normal) > 0.0f;
		if (this == g_pNavMesh->GetMarkedLadder())
			color = NavMarkedColor;
		else if (this == g_pNavMesh->GetHighlightedLadder())
			color = NavSelectedColor;
		else
			color = inFront ? NavSamePlaceColor : NavNormalColor;
	}

	Vector right;
	Vector up;
	DirectionToRightUp(m_normal, right, up);
	right = right * (m_width / 2.0f);
	const Vector bottomLeft = m_bottom - right;
	const Vector bottomRight = m_bottom + right;
	const Vector topLeft = m_top - right;
	const Vector topRight = m_top + right;

	int r;
	int g;
	int b;
	int a;
	if (NavAreaBackgroundColor(r, g, b, a) && a >= 1)
	{
		// The fill lies one unit behind the ladder's plane, apart from the outline and rungs.
		const Vector offset = m_normal * -1.0f;
		DebugDraw::Triangle(topLeft + offset, bottomLeft + offset, bottomRight + offset, r, g, b, a, true, 0.15f);
		DebugDraw::Triangle(bottomRight + offset, topRight + offset, topLeft + offset, r, g, b, a, true, 0.15f);
	}

	DrawEditLine(topLeft, bottomLeft, color);
	DrawEditLine(topRight, bottomRight, color);
	Vector rungLeft = bottomLeft;
	Vector rungRight = bottomRight;
	const Vector rise = up * 12.5f;
	// A ladder whose up vector does not rise draws no rungs.
	for (int i = 0; i < 10000 && rise.z > 0.0f && rungRight.z < topRight.z; ++i)
	{
		DrawEditLine(rungLeft, rungRight, color);
		rungLeft += rise;
		rungRight += rise;
	}

	if (placeMode)
		return;
	DrawEditLine(m_top, m_bottom, NavConnectedTwoWaysColor);
	if (m_bottomArea)
	{
		const float h = (m_length >= 37.5f && m_bottom.z - m_bottomArea->m_center.z <= 37.5f) ? 25.0f : 0.0f;
		// Two-way means the area lists the ladder as well. A foot detached for hanging too high
		// shows up here as one-way.
		DrawEditLine(m_bottom + Vector(0.0f, 0.0f, h), m_bottomArea->m_center,
			m_bottomArea->HasLadder(this, CNavArea::LADDER_UP) ? NavConnectedTwoWaysColor : NavConnectedOneWayColor);
	}
	for (int slot = 0; slot < 4; ++slot)
	{
		if (const CNavArea *area = LinkSlot(slot))
		{
			DrawEditLine(m_top, area->m_center,
				area->HasLadder(this, CNavArea::LADDER_DOWN) ? NavConnectedTwoWaysColor : NavConnectedOneWayColor);
		}
	}
}

void CNavLadder::DrawConnectedAreas() const
{
	const bool placeMode = g_pNavMesh && g_pNavMesh->IsPlaceMode();
	for (int slot = 0; slot < NUM_LINKS; ++slot)
	{
		if (const CNavArea *area = LinkSlot(slot))
		{
			area->DrawForEditing();
			if (!placeMode)
				area->DrawHidingSpots();
		}
	}
}
