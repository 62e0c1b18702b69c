#include "server/ai_nav/ai_moveprobe.h"

#include "engine/ienginetrace.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/util/traces.h"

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
