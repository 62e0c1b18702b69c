#include "server/ai_nav/ai_moveprobe.h"

#include "engine/ienginetrace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_tracefilternav.h"
#include "game_shared/util/traces.h"

void CAI_MoveProbe::SweepHull(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, CTraceResult *trace)
{
	UTIL_TraceHullIgnore(start, end, mins, maxs, mask, GetOuter(), GetOuter()->m_CollisionGroup, trace);
}

bool CAI_MoveProbe::FloorPoint(const Vector &start, unsigned int mask, float startZ, float endZ, Vector *floor)
{
	CAI_BaseNPC *npc = GetOuter();
	const Vector from(start.x, start.y, start.z + startZ);
	const Vector to(start.x, start.y, start.z + endZ);
	CTraceResult trace;
	SweepHull(from, to, npc->CollisionProp()->BoxMins(), npc->CollisionProp()->BoxMaxs(), mask, &trace);
	if (trace.m_bStartSolid)
	{
		*floor = start;
		return false;
	}
	*floor = trace.m_vecEnd;
	return true;
}

namespace
{
const int kCapSkipNavGroundCheck = 0x80;
const int kSpawnFlagSimpleStandCheck = 16;
} // namespace

bool CAI_MoveProbe::IsStandPositionValid(const Vector &pos, unsigned int mask)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->CapabilityBits() & kCapSkipNavGroundCheck)
		return true;

	Vector boxMins = npc->CollisionProp()->BoxMins();
	Vector boxMaxs = npc->CollisionProp()->BoxMaxs();
	if (boxMins == Vector(0.0f, 0.0f, 0.0f) && boxMaxs == Vector(0.0f, 0.0f, 0.0f))
	{
		boxMins = AI_HullMins(npc->GetHullType());
		boxMaxs = AI_HullMaxs(npc->GetHullType());
	}
	// The middle half of the footprint, flat at the box's bottom.
	const Vector mins(boxMins.x + (boxMaxs.x - boxMins.x) * 0.25f, boxMins.y + (boxMaxs.y - boxMins.y) * 0.25f,
		boxMins.z);
	const Vector maxs(boxMins.x + (boxMaxs.x - boxMins.x) * 0.75f, boxMins.y + (boxMaxs.y - boxMins.y) * 0.75f,
		boxMins.z);
	const Vector start(pos.x, pos.y, pos.z + 0.1f);
	const Vector end(pos.x, pos.y, pos.z - npc->StepHeightScale() * npc->MaxStepUp());
	CTraceFilterNav filter(npc, false, npc, npc->m_CollisionGroup);

	// Whether the sweep of the part of the box lands on ground the NPC may
	// stand on; the entity landed on.
	auto landsOn = [&](const Vector &partMins, const Vector &partMaxs, CBaseEntity **ground) {
		CTraceResult trace;
		UTIL_TraceHullFilter(start, end, partMins, partMaxs, mask, &filter, &trace);
		*ground = trace.m_pEnt;
		return trace.m_flFraction < 1.0f && npc->MayStandOn(trace.m_pEnt);
	};

	CBaseEntity *ground = nullptr;
	if (npc->m_spawnflags & kSpawnFlagSimpleStandCheck)
		return landsOn(mins, maxs, &ground);

	const Vector centre((mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, mins.z);
	// Quadrants around the centre: (-x, -y), (+x, +y), (-x, +y), (+x, -y).
	const Vector negNegMins = mins, negNegMaxs(centre.x, centre.y, mins.z);
	const Vector posPosMins(centre.x, centre.y, mins.z), posPosMaxs = maxs;
	const Vector negPosMins(mins.x, centre.y, mins.z), negPosMaxs(centre.x, maxs.y, mins.z);
	const Vector posNegMins(centre.x, mins.y, mins.z), posNegMaxs(maxs.x, centre.y, mins.z);
	if (landsOn(negNegMins, negNegMaxs, &ground))
		return landsOn(posPosMins, posPosMaxs, &ground);
	if (!landsOn(negPosMins, negPosMaxs, &ground))
		return false;
	return landsOn(posNegMins, posNegMaxs, &ground);
}
