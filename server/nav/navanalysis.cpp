// Area analysis: blocked areas, missing floors, water, hiding spots and
// their cover, sniper ratings and encounter paths; the walkable-entity test
// and its trace filter.
#include "server/nav/navanalysis.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/igameevents.h"
#include "engine/ienginetrace.h"
#include "game_shared/movement/gamemovement.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/mapents/brushes.h"
#include "server/nav/navarea.h"
#include "server/nav/navconvars.h"
#include "server/nav/navmesh.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// The squared distance within which an encounter path looks for spots.
constexpr float kMaxEncounterRangeSq = 2000.0f * 2000.0f;

// Reads the area's present state, so it must be called after SetBlocked; without an event manager
// it does nothing.
void FireBlockedEvent(const CNavArea *area)
{
	if (!gameeventmanager)
		return;
	if (IGameEvent *event = gameeventmanager->CreateEvent("nav_blocked"))
	{
		event->SetInt("area", static_cast<int>(area->m_id));
		event->SetInt("blocked", area->m_blocked ? 1 : 0);
		gameeventmanager->FireEvent(event);
	}
}

// A start inside solid is not looked at here; a caller that cares tests m_bStartSolid itself.
bool TraceStopped(const CTraceResult &trace)
{
	return trace.m_flFraction < 1.0f;
}
// Lets a trace meet every entity.
class CTraceFilterEveryEntity final : public CTraceFilter
{
public:
	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override { return true; }
};

// Whether no water can hold the point where the water check probes: one unit
// above the ground that GetGroundHeight finds under the centre, which lies on
// the vertical line through the centre between 91 units above it and 9,999.9
// below. A box reaching a unit (and the rounding of far coordinates) beyond
// that stretch of the line on every side, swept down it against water alone,
// meets every water brush (of the world or of an entity) that holds any
// point of it; when it meets none, the probe cannot be in water and the ten
// ground traces need not run. An engine that leaves the result unfilled
// counts as having met water.
bool NoWaterUnder(const Vector &centre)
{
	// False means "water not ruled out", so a centre that cannot make a usable ray sends the
	// caller on to the full check.
	if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
		return false;
	// Float rounding grows with the height, so the margin does too: at z = 2048 it is 2 + 2 = 4
	// units, and the sweep starts 96 units above the centre.
	const float slack = 2.0f + std::fabs(centre.z) * (1.0f / 1024.0f);
	const Vector top(centre.x, centre.y, centre.z + 92.0f + slack);
	const Vector bottom(centre.x, centre.y, centre.z - 9998.9f - slack);
	const Vector extent(1.0f, 1.0f, 1.0f);
	CTraceRay ray;
	ray.InitBox(top, bottom, -extent, extent);
	CTraceFilterEveryEntity filter;
	CTraceResult trace;
	// A fraction of 0 is what an unfilled result keeps, and that fails the test for a clear sweep
	// below.
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	enginetrace->TraceRay(ray, NAV_CONTENTS_WATER, &filter, &trace);
	return trace.m_flFraction == 1.0f && !trace.m_bStartSolid && !trace.m_bAllSolid;
}
} // namespace

// The tests run by class name and the first kind that matches decides. False means the entity is
// an obstacle, which is also the answer for null and for any class not named here.
bool IsWalkableEntity(CBaseEntity *entity, unsigned int flags)
{
	if (!entity)
		return false;
	if (entity->ClassnameMatches("worldspawn") || entity->ClassnameMatches("player"))
		return false;
	if (entity->ClassnameMatches("prop_door*") || entity->ClassnameMatches("func_door*"))
		return (flags & WALKABLE_DOORS) != 0;
	if (entity->ClassnameMatches("func_brush"))
	{
		// The brush's solidity: 0 toggled, 1 never solid, 2 always solid.
		if (CFuncBrush *brush = dynamic_cast<CFuncBrush *>(entity))
		{
			// Another solidity value, or a brush that fails the cast, falls through to the
			// breakable tests, matches neither name and ends as an obstacle.
			switch (brush->m_iSolidity)
			{
			case 0:
				return (flags & WALKABLE_TOGGLE_BRUSHES) != 0;
			case 1:
				return true;
			case 2:
				return false;
			default:
				break;
			}
		}
	}
	// A func_breakable with zero health stays an obstacle whatever the flags say, while for
	// func_breakable_surf the health is not consulted.
	if ((entity->ClassnameMatches("func_breakable") && entity->m_iHealth != 0 && entity->m_takedamage == 2) ||
		(entity->ClassnameMatches("func_breakable_surf") && entity->m_takedamage == 2))
		return (flags & WALKABLE_BREAKABLES) != 0;
	return false;
}

bool CTraceFilterWalkableEntities::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// What the base filter refuses stays refused. The walkable test is then negated, because
	// refusing an entity is what lets the trace pass through it; a handle without an entity is
	// therefore still hit.
	if (!CTraceFilterNoNPCsOrPlayer::AcceptsEntity(handle, contentsMask))
		return false;
	return !IsWalkableEntity(EntityFromHandle(handle), m_flags);
}

// ---------------------------------------------------------------------------
// Blocking, floor and water.

void CNavArea::UpdateBlocked()
{
	// The area is blocked when a box standing still over its centre starts in solid. The box
	// begins 36 units above the centre, so lower obstacles such as steps do not count, and ends at
	// the crouching hull's height.
	const Vector origin = m_center + Vector(0.0f, 0.0f, HalfHumanHeight);
	auto halfSize = [](float size) {
		// Keeps the box 5 units inside each edge, between 1 and 16: a 25-unit side gives 7.5, a
		// 100-unit side gives 45 cut to 16, and a 10-unit side gives 0 raised to 1.
		const float half = size / 2.0f - 5.0f;
		return half < 1.0f ? 1.0f : half > 16.0f ? 16.0f : half;
	};
	const float hx = halfSize(SizeX());
	const float hy = halfSize(SizeY());
	const Vector mins(-hx, -hy, 0.0f);
	const Vector maxs(hx, hy, NavCrouchingHullHeight() - HalfHumanHeight);

	// Toggled brushes are left out of the flags, so a func_brush that is solid at the moment
	// blocks the area, while doors and breakables do not.
	CTraceFilterWalkableEntities filter(nullptr, COLLISION_GROUP_PLAYER_MOVEMENT,
		WALKABLE_DOORS | WALKABLE_BREAKABLES);
	CTraceResult trace;
	UTIL_TraceHullFilter(origin, origin, mins, maxs, NAV_MASK_WALK, &filter, &trace);

	const bool wasBlocked = m_blocked;
	// The old state is kept from before this call so that listeners hear of changes and not of
	// every update.
	SetBlocked(trace.m_bStartSolid);
	if (m_blocked != wasBlocked)
		FireBlockedEvent(this);
}

void CNavArea::CheckFloor(CBaseEntity *ignore)
{
	// A blocked area is left alone, so this check can block an area but not open one. That is also
	// why the event below needs no comparison with an old state.
	if (m_blocked)
		return;
	// The box reaches from 58 units below the centre to 10 above it (-58 + 68) and is 25 units
	// wide. It has to touch something solid; if it starts in open space there is no floor and the
	// area becomes blocked.
	const Vector origin = m_center - Vector(0.0f, 0.0f, 58.0f);
	const Vector mins(-12.5f, -12.5f, 0.0f);
	const Vector maxs(12.5f, 12.5f, 68.0f);
	CTraceResult trace;
	UTIL_TraceHullIgnore(origin, origin, mins, maxs, NAV_MASK_WALK, ignore, COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
	SetBlocked(!trace.m_bStartSolid);
	if (m_blocked)
		FireBlockedEvent(this);
}

void CNavArea::UpdateUnderwater()
{
	float ground;
	// The order matters: the single water sweep spares the costlier ground search, and ground is
	// read below only if that search succeeded. When any of these conditions fails the area counts
	// as dry.
	if (g_pNavMesh && enginetrace && !NoWaterUnder(m_center) && g_pNavMesh->GetGroundHeight(m_center, &ground))
	{
		const Vector probe(m_center.x, m_center.y, ground + 1.0f);
		m_underwater = (enginetrace->GetPointContents(probe) & NAV_CONTENTS_WATER) != 0;
	}
	else
	{
		m_underwater = false;
	}
}

// Works on the marked area alone if there is one, else on the whole list with a timing message.
// Both console commands share it; checkFloor picks the test and the message.
void CNavMesh::CommandUpdateBlocked(bool checkFloor)
{
	auto update = [checkFloor](CNavArea *area) {
		if (checkFloor)
			area->CheckFloor(nullptr);
		else
			area->UpdateBlocked();
	};
	auto report = [](const CNavArea *area) {
		const Vector p = area->m_center + Vector(0.0f, 0.0f, HalfHumanHeight);
		char position[128];
		snprintf(position, sizeof(position), "(%f, %f, %f)", p.x, p.y, p.z);
		DevMsg("Area #%d %s is blocked\n", area->m_id, position);
	};

	// This path returns before the timing and before the host is moved.
	if (m_markedArea)
	{
		update(m_markedArea);
		if (m_markedArea->m_blocked)
			report(m_markedArea);
		return;
	}

	const double start = engine ? engine->Time() : Plat_FloatTime();
	CNavArea *firstBlocked = nullptr;
	for (CNavArea *area : g_NavAreaList)
	{
		update(area);
		if (area->m_blocked)
		{
			report(area);
			if (!firstBlocked)
				firstBlocked = area;
		}
	}
	const double end = engine ? engine->Time() : Plat_FloatTime();
	Msg(checkFloor ? "nav_check_floor took %2.2f ms\n" : "nav_update_blocked took %2.2f ms\n",
		(end - start) * 1000.0);

	if (checkFloor || !firstBlocked)
		return;
	// Takes a dead or observing host in roaming mode to 54 units above the first blocked area
	// found, so the result can be seen at once. A host who is playing is left in place.
	CBasePlayer *host = UTIL_GetListenServerHost();
	if (host && (host->IsDeadState() || (host->m_afPhysicsFlags & PFLAG_OBSERVER)) &&
		host->GetObserverModeValue() == OBS_MODE_ROAMING)
		UTIL_SetEntityOrigin(host, firstBlocked->m_center + Vector(0.0f, 0.0f, 54.0f), false);
}

// ---------------------------------------------------------------------------
// Hiding spots.

bool IsSpotInCover(const Vector &pos)
{
	// The first line runs from 36 to 56 units above the spot; anything met there is enough on its
	// own, and the ring of side lines is not traced.
	CTraceResult trace;
	const Vector eye = pos + Vector(0.0f, 0.0f, HalfHumanHeight);
	UTIL_TraceLineIgnore(eye, pos + Vector(0.0f, 0.0f, 56.0f), NAV_MASK_WALK, nullptr, 0, &trace);
	if (TraceStopped(trace))
		return true;

	int blocked = 0;
	for (int k = 0; k < 16; ++k)
	{
		// Sixteen steps of 22.5 degrees make the full circle. A long straight wall 12.5 units away
		// stops 7 of the lines, which is not enough; two such walls meeting in a corner stop 11,
		// which is cover.
		const float angle = static_cast<float>(k) * 22.5f * (3.14159265f / 180.0f);
		const Vector to = eye + Vector(std::cos(angle) * 100.0f, std::sin(angle) * 100.0f, 0.0f);
		UTIL_TraceLineIgnore(eye, to, NAV_MASK_WALK, nullptr, 0, &trace);
		if (TraceStopped(trace))
			++blocked;
	}
	return blocked > 7;
}

Vector CNavArea::HidingSpotCandidate(int corner) const
{
	// The signs lead from the corner into the area: at the north-east corner x has to shrink and y
	// has to grow, hence -1 and 1.
	const Vector c = CornerPosition(corner);
	float sx;
	float sy;
	switch (corner)
	{
	case NORTH_EAST:
		sx = -1.0f;
		sy = 1.0f;
		break;
	case SOUTH_EAST:
		sx = -1.0f;
		sy = -1.0f;
		break;
	case SOUTH_WEST:
		sx = 1.0f;
		sy = -1.0f;
		break;
	default:
		sx = 1.0f;
		sy = 1.0f;
		break;
	}
	const float halfX = SizeX() / 2.0f;
	const float halfY = SizeY() / 2.0f;
	// Tried in order, from a player's half width off both edges to the middle for narrow areas. In
	// an area 10 wide and 100 deep, from its north-west corner at (0, 0), (12.5, 12.5) and (12.5,
	// 50) fall outside and (5, 12.5) is taken. The height stays the corner's own.
	const Vector candidates[] = {
		c + Vector(12.5f * sx, 12.5f * sy, 0.0f),
		c + Vector(12.5f * sx, sy * halfY, 0.0f),
		c + Vector(sx * halfX, 12.5f * sy, 0.0f),
		c + Vector(sx * halfX, sy * halfY, 0.0f),
		c + Vector(sx, sy, 0.0f),
	};
	for (const Vector &candidate : candidates)
	{
		if (candidate.x >= m_nwCorner.x && candidate.x <= m_seCorner.x && candidate.y >= m_nwCorner.y &&
			candidate.y <= m_seCorner.y)
			return candidate;
	}
	return c;
}

// Looks at this area's spots alone, so that the corners of a small area do not yield several spots
// within 30 units of one another.
bool CNavArea::IsHidingSpotNear(const Vector &pos) const
{
	for (const HidingSpot *spot : m_hidingSpots)
	{
		if ((spot->m_pos - pos).Length() < 30.0f)
			return true;
	}
	return false;
}

// Puts a spot at each corner whose two sides are both closed near it. A side is closed at an end
// when the neighbours that can be walked to and from leave at least 20 units uncovered there.
void CNavArea::FindHidingSpots()
{
	// A spot still listed here is freed (and leaves the spot list with it).
	for (HidingSpot *spot : m_hidingSpots)
	{
		g_HidingSpotList.FindAndRemove(spot);
		delete spot;
	}
	m_hidingSpots.RemoveAll();

	// This comes after the old spots are freed, so an area that has gained one of these attributes
	// ends up with none.
	if (m_attributes & (NAV_JUMP | NAV_DONT_HIDE))
		return;

	int cornerCount[NUM_CORNERS] = {0, 0, 0, 0};
	constexpr float kGap = 20.0f;
	for (int d = 0; d < NUM_DIRECTIONS; ++d)
	{
		const NavDirection dir = static_cast<NavDirection>(d);
		const bool alongX = dir == NORTH || dir == SOUTH;
		// With no neighbour counted these extremes stay, both gaps come out huge, and the side
		// counts as closed at both ends.
		float lowest = 999999.875f;
		float highest = -999999.875f;
		for (const CNavArea *area : m_connections[d])
		{
			// A one-way link or a jump area does not open the side, so a ledge one can only drop
			// from still closes a corner.
			if (!area->IsConnectedTo(this, OppositeDirection(dir)) || (area->m_attributes & NAV_JUMP))
				continue;
			const float low = alongX ? area->m_nwCorner.x : area->m_nwCorner.y;
			const float high = alongX ? area->m_seCorner.x : area->m_seCorner.y;
			if (low < lowest)
				lowest = low;
			if (high > highest)
				highest = high;
		}
		const float myLow = alongX ? m_nwCorner.x : m_nwCorner.y;
		const float myHigh = alongX ? m_seCorner.x : m_seCorner.y;
		// On a side from 0 to 100 with a neighbour covering 30 to 90, the low end has a gap of 30
		// and counts; the high end has 10 and does not.
		const bool lowGap = lowest - myLow >= kGap;
		const bool highGap = myHigh - highest >= kGap;
		// The low end is the west one on the north and south sides and the north one on the east
		// and west sides, which fixes the corner each gap belongs to.
		switch (dir)
		{
		case NORTH:
			cornerCount[NORTH_WEST] += lowGap;
			cornerCount[NORTH_EAST] += highGap;
			break;
		case EAST:
			cornerCount[NORTH_EAST] += lowGap;
			cornerCount[SOUTH_EAST] += highGap;
			break;
		case SOUTH:
			cornerCount[SOUTH_WEST] += lowGap;
			cornerCount[SOUTH_EAST] += highGap;
			break;
		default:
			cornerCount[NORTH_WEST] += lowGap;
			cornerCount[SOUTH_WEST] += highGap;
			break;
		}
	}

	for (int corner = 0; corner < NUM_CORNERS; ++corner)
	{
		// Two sides meet at a corner, so 2 means that both are closed there.
		if (cornerCount[corner] != 2)
			continue;
		const Vector pos = HidingSpotCandidate(corner);
		// The list was emptied above and the north-west corner comes first, so it has nothing to
		// be compared with.
		if (corner != NORTH_WEST && IsHidingSpotNear(pos))
			continue;
		HidingSpot *spot = g_pNavMesh->CreateHidingSpot();
		spot->m_pos = pos;
		spot->m_flags = IsSpotInCover(pos) ? HIDING_IN_COVER : HIDING_EXPOSED;
		m_hidingSpots.AddToTail(spot);
	}
}

// Looks from the spot's eye at points over the whole mesh, 25 units apart, and rates the spot by
// how far and how widely it sees beyond 1000 units. The cost is up to one trace per point for each
// spot.
void RateSniperSpot(HidingSpot *spot)
{
	const CNavArea *here = g_pNavMesh->GetNavArea(spot->m_pos, 120.0f);
	// A spot with no area under it within reach is rated at the crouching height.
	const float eyeHeight = (here && (here->m_attributes & NAV_STAND)) ? 57.6f : HalfHumanHeight;
	const Vector eye = spot->m_pos + Vector(0.0f, 0.0f, eyeHeight);

	constexpr float kMinRangeSq = 1000000.0f;
	float bestSq = 0.0f;
	bool haveRect = false;
	float lowX = 0.0f;
	float lowY = 0.0f;
	float highX = 0.0f;
	float highY = 0.0f;
	for (const CNavArea *area : g_NavAreaList)
	{
		for (float y = area->m_nwCorner.y + 12.5f; y < area->m_seCorner.y; y += GenerationStepSize)
		{
			for (float x = area->m_nwCorner.x + 12.5f; x < area->m_seCorner.x; x += GenerationStepSize)
			{
				const Vector sample(x, y, area->HeightAt(x, y) + HalfHumanHeight);
				CTraceResult trace;
				UTIL_TraceLineIgnore(eye, sample, NAV_MASK_SNIPER, nullptr, 0, &trace);
				if (TraceStopped(trace) || trace.m_bStartSolid)
					continue;
				const Vector d = sample - eye;
				const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
				// A point no farther than the best so far is passed over, so the rectangle grows
				// from successive records and not from every visible point.
				if (distSq <= bestSq)
					continue;
				bestSq = distSq;
				if (distSq < kMinRangeSq)
					continue;
				if (!haveRect)
				{
					haveRect = true;
					lowX = highX = x;
					lowY = highY = y;
				}
				else
				{
					lowX = x < lowX ? x : lowX;
					highX = x > highX ? x : highX;
					lowY = y < lowY ? y : lowY;
					highY = y > highY ? y : highY;
				}
			}
		}
	}
	// Nothing was visible from 1000 units on, so the flags stay as they were.
	if (!haveRect)
		return;
	// Ideal takes a spread of 40000 square units, such as 200 by 200, or a view of 1500 units
	// (1500 squared is 2250000).
	if ((highX - lowX) * (highY - lowY) >= 40000.0f || bestSq >= 2250000.0f)
		spot->m_flags |= HIDING_IDEAL_SNIPER;
	else
		spot->m_flags |= HIDING_GOOD_SNIPER;
}

void CNavArea::RateSniperSpots()
{
	// A quick save skips this, since it is among the slowest steps of the analysis.
	if (nav_quicksave.GetInt() != 0)
		return;
	for (HidingSpot *spot : m_hidingSpots)
		RateSniperSpot(spot);
}

// ---------------------------------------------------------------------------
// Encounters.

void CNavArea::BuildEncounters()
{
	// The old records go even when a quick save then builds no new ones, so stale paths are not
	// kept.
	FreeEncounters();
	if (nav_quicksave.GetInt() != 0)
		return;
	for (int df = 0; df < NUM_DIRECTIONS; ++df)
	{
		for (int fi = 0; fi < m_connections[df].Count(); ++fi)
		{
			for (int dt = 0; dt < NUM_DIRECTIONS; ++dt)
			{
				for (int ti = 0; ti < m_connections[dt].Count(); ++ti)
				{
					// Skips leaving by the very link one came in by. Direction counts, so 3 links
					// give 3 * 2 = 6 records; a neighbour linked on two sides is paired with
					// itself.
					if (df == dt && fi == ti)
						continue;
					AddEncounter(m_connections[df][fi], static_cast<NavDirection>(df), m_connections[dt][ti],
						static_cast<NavDirection>(dt));
				}
			}
		}
	}
}

// Records the straight path across this area from one neighbour's portal to the other's, with the
// in-cover spots that come into view at its side along the way.
void CNavArea::AddEncounter(CNavArea *from, NavDirection fromDir, CNavArea *to, NavDirection toDir)
{
	EncounterRecord *record = new EncounterRecord;
	record->from = from;
	record->fromDir = fromDir;
	record->to = to;
	record->toDir = toDir;

	// PortalTo writes x and y only, so the height is filled in afterwards from the neighbour's
	// surface, at half a person's height.
	Vector end = m_center;
	PortalTo(to, toDir, &end, nullptr);
	end.z = to->HeightAt(end) + HalfHumanHeight;
	Vector start = m_center;
	PortalTo(from, fromDir, &start, nullptr);
	start.z = from->HeightAt(start) + HalfHumanHeight;
	record->pathStart = start;
	record->pathEnd = end;

	Vector dir = end - start;
	const float length = VectorNormalize(dir);
	// A new marker value unmarks all the spots at once, which lets the loop below settle each spot
	// once per path.
	HidingSpot::ChangeMasterMarker();

	// The last step is cut to the end of the path: a length of 60 is walked at 0, 25, 50 and 60. A
	// path of zero length gets the one step at 0.
	for (float t = 0.0f;; t += GenerationStepSize)
	{
		if (t >= length)
			t = length;
		const Vector eye = start + dir * t;
		for (HidingSpot *spot : g_HidingSpotList)
		{
			if (!(spot->m_flags & HIDING_IN_COVER) || spot->IsMarked())
				continue;
			const Vector spotPoint = spot->m_pos + Vector(0.0f, 0.0f, HalfHumanHeight);
			const Vector toSpot = spotPoint - eye;
			if (toSpot.x * toSpot.x + toSpot.y * toSpot.y + toSpot.z * toSpot.z > kMaxEncounterRangeSq)
				continue;
			CTraceResult trace;
			UTIL_TraceLineIgnore(eye, spotPoint, NAV_MASK_WALK, nullptr, 0, &trace);
			// A hidden spot stays unmarked, so a later step of the path may still see it.
			if (TraceStopped(trace))
				continue;
			spot->Mark();
			Vector unit = toSpot;
			VectorNormalize(unit);
			// 0.7071 is the cosine of 45 degrees, so the spot must lie more than that off the line
			// of travel, ahead or behind. It is marked either way: one first seen ahead, or from
			// the start, is dropped for this path. Asking for t above 0 also keeps the division
			// below from a zero length.
			if (std::fabs(DotProduct(unit, dir)) < 0.7071f && t > 0.0f)
			{
				EncounterSpot entry;
				entry.fraction = t / length;
				entry.spot = spot;
				record->spots.AddToTail(entry);
			}
		}
		if (t >= length)
			break;
	}
	// The list now owns the record, and FreeEncounters deletes it.
	m_encounters.AddToTail(record);
}
