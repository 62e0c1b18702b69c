/*
 * Keeps a list of NPC actors for a goal and tells derived goals, through EngageActor and
 * DisengageActor, who joins and who leaves. A think shortly after spawning activates the goal or
 * reads its actors; later thinks, scheduled when an NPC is created, update the list. The flags
 * steer this: while the goal is active the list is pruned on access, otherwise it is searched
 * anew. Activation and deactivation also add and remove the goal as an entity listener, so the two
 * must stay paired.
 */
#include "server/ai_behaviors/ai_goalentity.h"

#include <algorithm>

#include "game_shared/save/utlvectordataops.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/triggers/changelevel.h"

namespace
{
CUtlVectorDataOps<CHandle<CBaseEntity>, FIELD_EHANDLE> g_ActorHandleOps;
} // namespace

// DelayedRefresh is listed so that a think still pending at save time can be restored.
BEGIN_DATADESC(CAI_GoalEntity)
	DEFINE_KEYFIELD(m_iszActor, FIELD_STRING, "Actor"),
	DEFINE_KEYFIELD(m_iszGoal, FIELD_STRING, "Goal"),
	DEFINE_KEYFIELD(m_fStartActive, FIELD_BOOLEAN, "StartActive"),
	DEFINE_KEYFIELD(m_iszConceptModifiers, FIELD_STRING, "BaseConceptModifiers"),
	DEFINE_KEYFIELD(m_SearchType, FIELD_INTEGER, "SearchType"),
	DEFINE_CUSTOM_FIELD(m_actors, &g_ActorHandleOps),
	DEFINE_FIELD(m_hGoalEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_flags, FIELD_INTEGER),
	DEFINE_FUNCTION(DelayedRefresh),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "UpdateActors", InputUpdateActors),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
END_DATADESC()

void CAI_GoalEntity::SpawnEntity()
{
	ScheduleRefresh();
}

void CAI_GoalEntity::ScheduleRefresh()
{
	// Scheduling again replaces the pending think: NPCs created at 10.00 and 10.05 lead to one
	// refresh at 10.15.
	SetThinkContext(static_cast<BASEPTR>(&CAI_GoalEntity::DelayedRefresh), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

int CAI_GoalEntity::GetCapabilityFlags()
{
	return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | FCAP_NOTIFY_ON_TRANSITION;
}

void CAI_GoalEntity::AfterRestore()
{
	BaseClass::AfterRestore();
	if (m_flags & DORMANT)
	{
		m_flags &= ~DORMANT;
		inputdata_t data = {};
		InputUpdateActors(data);
	}
	// The listener registration is not among the saved fields, so an active goal has to register
	// again.
	if (IsActive())
		gEntList.AddEntityListener(this);
}

void CAI_GoalEntity::PrepareForRemoval()
{
	// Deactivating before the base removal releases the actors and takes this object off the
	// listener list while it is still whole.
	if (IsActive())
	{
		inputdata_t data = {};
		InputDeactivate(data);
	}
	BaseClass::PrepareForRemoval();
}

void CAI_GoalEntity::DelayedRefresh()
{
	inputdata_t data = {};
	if (m_fStartActive)
	{
		InputActivate(data);
		// Cleared so that later thinks update the actors; otherwise they would call InputActivate,
		// which returns at once on an active goal.
		m_fStartActive = false;
	}
	else
	{
		InputUpdateActors(data);
	}
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
}

void CAI_GoalEntity::OnEntityCreated(CBaseEntity *entity)
{
	if (IsActive() && entity && entity->IsNonPlayerCharacter())
		ScheduleRefresh();
}

// ---------------------------------------------------------------------------
// Actors.

int CAI_GoalEntity::CountActors()
{
	RefreshActors();
	return m_actors.Count();
}

CAI_BaseNPC *CAI_GoalEntity::ActorAt(int index)
{
	RefreshActors();
	if (index < 0 || index >= m_actors.Count())
		return nullptr;
	return ToNPC(m_actors[index].Get());
}

void CAI_GoalEntity::RefreshActors()
{
	// An active goal keeps the actors it engaged and drops the lost ones. An inactive goal repeats
	// the whole search on each access.
	if (IsActive() && (m_flags & RESOLVED_NAME))
	{
		DropLostActors();
	}
	else
	{
		FindActors();
		m_flags |= RESOLVED_NAME;
	}
}

void CAI_GoalEntity::DropLostActors()
{
	// FastRemove fills the gap with the last element. Walking backwards means that element has
	// already been checked; it also means indices and order may change.
	for (int i = m_actors.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *entity = m_actors[i].Get();
		CAI_BaseNPC *npc = ToNPC(entity);
		if (!entity || entity->IsMarkedForDeletion() || (npc && npc->GetState() == NPC_STATE_DEAD))
			m_actors.FastRemove(i);
	}
}

void CAI_GoalEntity::FindActors()
{
	m_actors.RemoveAll();
	const char *name = m_iszActor ? m_iszActor : "";
	if (m_SearchType == ST_ENTNAME || m_SearchType == ST_CLASSNAME)
	{
		CBaseEntity *entity = nullptr;
		for (;;)
		{
			entity = m_SearchType == ST_ENTNAME ? gEntList.FindEntityNamed(entity, name)
												: gEntList.FindEntityOfClass(entity, name);
			if (!entity)
				break;
			CAI_BaseNPC *npc = ToNPC(entity->AsNonPlayerCharacter());
			if (npc && npc->GetState() != NPC_STATE_DEAD)
				m_actors.AddToTail(CHandle<CBaseEntity>(npc));
		}
	}
	// The goal entity is looked up again with each search, even when the search type finds no
	// actors.
	m_hGoalEntity = gEntList.FindEntityNamed(nullptr, m_iszGoal ? m_iszGoal : "");
}

void CAI_GoalEntity::SuspendActors()
{
	if (!IsActive())
		return;
	m_flags |= DORMANT;
	for (int i = 0; i < m_actors.Count(); ++i)
		DisengageActor(ToNPC(m_actors[i].Get()));
}

void CAI_GoalEntity::ResumeActors()
{
	if (!(m_flags & DORMANT))
		return;
	m_flags &= ~DORMANT;
	inputdata_t data = {};
	InputUpdateActors(data);
}

// ---------------------------------------------------------------------------
// Inputs.

void CAI_GoalEntity::InputActivate(inputdata_t &data)
{
	if (IsActive())
		return;
	gEntList.AddEntityListener(this);
	FindActors();
	// The flags are set before engaging, so an EngageActor that asks for actors does not rebuild
	// the list under this loop.
	m_flags |= RESOLVED_NAME | ACTIVE;
	for (int i = 0; i < m_actors.Count(); ++i)
		EngageActor(ToNPC(m_actors[i].Get()));
}

void CAI_GoalEntity::InputDeactivate(inputdata_t &data)
{
	if (!IsActive())
		return;
	gEntList.RemoveEntityListener(this);
	// This must run while the goal is still active: it then just prunes the list, and the actors
	// released are the ones held, not the result of a new search.
	RefreshActors();
	m_flags &= ~ACTIVE;
	for (int i = 0; i < m_actors.Count(); ++i)
		DisengageActor(ToNPC(m_actors[i].Get()));
}

void CAI_GoalEntity::InputUpdateActors(inputdata_t &data)
{
	DropLostActors();
	// The actors before the search, ordered by entity index so that the
	// ones that left are disengaged in the same order every run.
	CUtlVector<CAI_BaseNPC *> previous;
	for (int i = 0; i < m_actors.Count(); ++i)
		previous.AddToTail(ToNPC(m_actors[i].Get()));
	FindActors();
	for (int i = 0; i < m_actors.Count(); ++i)
	{
		CAI_BaseNPC *actor = ToNPC(m_actors[i].Get());
		// Matches are taken out of the old list, so what remains are the actors that left. With
		// old indices 3, 5 and 8 and a search finding 5 and 9, actor 9 is engaged and 3 and 8 are
		// disengaged.
		const int held = previous.Find(actor);
		if (held == -1)
		{
			if (IsActive())
				EngageActor(actor);
		}
		else
		{
			previous.Remove(held);
		}
	}
	std::sort(previous.begin(), previous.end(), [](CAI_BaseNPC *a, CAI_BaseNPC *b) {
		const int left = a ? a->EntityIndex() : -1;
		const int right = b ? b->EntityIndex() : -1;
		return left < right;
	});
	// An inactive goal updates its list without engaging or disengaging anyone.
	if (IsActive())
	{
		for (int i = 0; i < previous.Count(); ++i)
			DisengageActor(previous[i]);
	}
}
