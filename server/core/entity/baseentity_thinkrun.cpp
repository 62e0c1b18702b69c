// CBaseEntity: the running of due thinks, the think time limit and the
// think-time checker (the scheduling itself is shared with the client:
// game_shared/entity/baseentity_think.cpp).
#include "engine/iengineserver.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/utlmap.h"

ConVar think_limit("think_limit", "10", FCVAR_REPLICATED,
	"Maximum think time in milliseconds, warning is printed if this is exceeded.");
ConVar sv_thinktimecheck("sv_thinktimecheck", "0", 0, "Check for thinktimes all on same timestamp.");
ConVar vprof_scope_entity_thinks("vprof_scope_entity_thinks", "0", 0);

namespace
{
// The label of the entity base class in the overlong-think message.
const char *const THINK_TYPE_LABEL = "CBaseEntity";
} // namespace

// ---------------------------------------------------------------------------
// Running.

bool PhysicsRunDueThinks(CBaseEntity *entity, int method)
{
	if (entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION)
		return true;

	if (method != THINK_RUN_CONTEXTS_ONLY)
	{
		if (!PhysicsRunOneThink(entity, -1, &CBaseEntity::RunThink))
			return false;
	}
	if (method == THINK_RUN_MAIN_ONLY)
		return true;

	// The count is read at every step: contexts a think adds in this pass
	// are visited too.
	for (int i = 0; i < entity->m_aThinkFunctions.Count(); i++)
	{
		if (!PhysicsRunOneThink(entity, i, entity->m_aThinkFunctions[i].m_pfnThink))
			return false;
	}
	return true;
}

bool PhysicsRunOneThink(CBaseEntity *entity, int index, BASEPTR function)
{
	int tick = entity->NextThinkTickAt(index);
	if (tick <= 0 || tick > gpGlobals->m_nTickCount)
		return true;

	float thinkTime = TickToTime(tick);
	if (thinkTime < gpGlobals->m_flCurTime)
		thinkTime = gpGlobals->m_flCurTime;
	ThinkTimeChecker::RecordThink(gpGlobals->m_nTickCount, entity, thinkTime, entity->m_nNextThinkTick);

	// Unscheduled before it runs: a think that wants to run again schedules
	// itself again.
	entity->ScheduleThinkAt(index, -1.0f);
	PhysicsDispatchThink(entity, function);
	entity->StampLastThink(index, gpGlobals->m_flCurTime);

	return !entity->IsMarkedForDeletion();
}

void PhysicsDispatchThink(CBaseEntity *entity, BASEPTR function)
{
	const char *scopeName = "CBaseEntity::PhysicsDispatchThink";
	if (vprof_scope_entity_thinks.GetInt() != 0 && g_VProfCurrentProfile.IsEnabled())
	{
		// The dictionary's own spelling of the classname; an entity without
		// classname, or of a class without factory, is profiled as "".
		const char *canonical =
			entity->m_iClassname ? GetEntityFactoryDictionary()->StoredClassname(entity->m_iClassname) : nullptr;
		scopeName = canonical ? canonical : "";
	}
	CVProfScope scope(scopeName, 1, "Unaccounted");

	// This engine has no session recording (its VCR facility is always off),
	// so the limit always applies.
	float limit = think_limit.GetFloat();

	if (entity->IsDormant())
		Warning("Dormant entity %s (%s) is thinking!!\n", entity->GetClassname(), CBaseEntity::GetDebugLabel(entity));

	double start = 0.0;
	if (limit != 0.0f)
		start = engine->Time();

	if (function)
	{
		CModelCacheLock lock;
		(entity->*function)();
	}

	if (limit != 0.0f)
	{
		float elapsed = static_cast<float>((engine->Time() - start) * 1000.0);
		if (elapsed > limit)
		{
			// An NPC running a schedule reports its think phases.
			CAI_BaseNPC *npc = ToNPC(entity);
			const bool reported = npc && npc->GetCurSchedule();
			if (reported)
				npc->ReportOverlongThink(elapsed);
			else
				Msg("%s(%s) thinking for %.02f ms!!!\n", entity->GetClassname(), THINK_TYPE_LABEL, elapsed);
		}
	}
}

// ---------------------------------------------------------------------------
// The think-time checker.

namespace
{
struct ThinkTimeRecord
{
	float m_flThinkTime;
	int m_nNextTick;
	CUtlVector<CHandle<CBaseEntity>> m_Entities;
};

bool ThinkTimeLess(const float &a, const float &b)
{
	return a < b;
}

struct ThinkTimeCheckerState
{
	ThinkTimeCheckerState() : m_Records(ThinkTimeLess) {}
	~ThinkTimeCheckerState() { Empty(); }

	void Empty()
	{
		for (unsigned short i = m_Records.FirstInorder(); i != m_Records.InvalidIndex();
			 i = m_Records.NextInorder(i))
			delete m_Records[i];
		m_Records.RemoveAll();
	}

	CUtlMap<float, ThinkTimeRecord *> m_Records;
	int m_nLastReportedTick = -1;
	bool m_bActive = false;
};

ThinkTimeCheckerState &CheckerState()
{
	static ThinkTimeCheckerState s_State;
	return s_State;
}
} // namespace

void ThinkTimeChecker::RecordThink(int tick, CBaseEntity *entity, float thinkTime, int nextTick)
{
	ThinkTimeCheckerState &state = CheckerState();
	if (tick != state.m_nLastReportedTick)
	{
		if (state.m_bActive)
		{
			PrintReport();
			state.Empty();
		}
		// The tick is taken even while inactive, so that the first tick
		// after the check is switched on is collected whole.
		state.m_nLastReportedTick = tick;
		state.m_bActive = sv_thinktimecheck.GetInt() != 0;
	}
	if (!state.m_bActive)
		return;

	unsigned short index = state.m_Records.Find(thinkTime);
	if (index == state.m_Records.InvalidIndex())
		index = state.m_Records.Insert(thinkTime, new ThinkTimeRecord);
	ThinkTimeRecord *record = state.m_Records[index];
	record->m_flThinkTime = thinkTime;
	record->m_nNextTick = nextTick;
	CHandle<CBaseEntity> handle;
	if (entity)
		handle = entity;
	record->m_Entities.AddToTail(handle);
}

void ThinkTimeChecker::PrintReport()
{
	ThinkTimeCheckerState &state = CheckerState();
	if (state.m_Records.Count() == 0)
		return;
	Msg("-----------------\nThink report frame %i\n", gpGlobals->m_nTickCount);
	for (unsigned short i = state.m_Records.FirstInorder(); i != state.m_Records.InvalidIndex();
		 i = state.m_Records.NextInorder(i))
	{
		const ThinkTimeRecord *record = state.m_Records[i];
		if (record->m_Entities.Count() == 0)
			continue;
		Msg("thinktime %f, %i entities\n", record->m_flThinkTime, record->m_Entities.Count());
		for (int j = 0; j < record->m_Entities.Count(); j++)
		{
			CBaseEntity *entity = record->m_Entities[j].Get();
			if (entity)
				Msg("  %p : %30s (last %5i/next %5i)\n", static_cast<void *>(entity), entity->GetClassname(),
					entity->m_nLastThinkTick, entity->m_nNextThinkTick);
			else
				Msg("  %p : %30s (last %5i/next %5i)\n", static_cast<void *>(nullptr), "NULL", 0, 0);
		}
	}
}
