// The base of the goal entities: a map entity that hands a task to a set of
// NPCs, its actors, found by target name ("SearchType" 0) or by classname
// (1; any other value finds none) from the key "Actor". The assault, follow,
// lead and standoff goals derive from it and implement EngageActor and
// DisengageActor; the base itself is no map classname.
//
// Map keys: "Actor", "Goal" (the target name of the goal's entity),
// "StartActive", "SearchType", "BaseConceptModifiers" (kept and saved, read
// by nothing). Inputs (no parameter): "Activate", "UpdateActors",
// "Deactivate". 0.1 s after spawning the goal activates (StartActive) or only
// reads its actors; while active it listens for new NPCs and refreshes its
// actors 0.1 s after one is created.
//
// Flags (m_flags): 1 active, 2 actor names resolved at least once, 4 update
// the actors after the next restore. The actor handles, the goal handle and
// the flags are saved; the actor list is a 32-bit count and, when not zero,
// one field "elems" of that many handles (a count larger than one saved
// record can hold restores no actor).
//
// "UpdateActors" engages newcomers in list order and disengages the actors
// that left in ascending entity index, so the order is the same every run.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "tier1/utlvector.h"

class CAI_BaseNPC;

class CAI_GoalEntity : public CBaseEntity, public IEntityListener
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	enum
	{
		ACTIVE = 0x01,
		RESOLVED_NAME = 0x02,
		DORMANT = 0x04,
	};

	enum SearchType_t
	{
		ST_ENTNAME = 0,
		ST_CLASSNAME = 1,
	};

	const char *GetDeclaredClassName() override { return "CAI_GoalEntity"; }
	void SpawnEntity() override;
	int GetCapabilityFlags() override;
	void AfterRestore() override;
	void PrepareForRemoval() override;

	// Operations the goal adds, in slot order.
	virtual void InputActivate(inputdata_t &data);
	virtual void InputUpdateActors(inputdata_t &data);
	virtual void InputDeactivate(inputdata_t &data);
	virtual void EngageActor(CAI_BaseNPC *actor) {}
	virtual void DisengageActor(CAI_BaseNPC *actor) {}

	// A new NPC while the goal is active: refresh 0.1 s later.
	void OnEntityCreated(CBaseEntity *entity) override;

	bool IsActive() const { return (m_flags & ACTIVE) != 0; }
	int CountActors();
	CAI_BaseNPC *ActorAt(int index);
	CBaseEntity *GetGoalEntity() { return m_hGoalEntity.Get(); }
	const char *GetGoalEntityName() const { return m_iszGoal; }
	const char *GetConceptModifiers() const { return m_iszConceptModifiers; }

	void RefreshActors();
	void DropLostActors();
	void FindActors();
	// Disengages every actor until the next restore (the follow goal on a
	// level change); ResumeActors takes them back.
	void SuspendActors();
	void ResumeActors();
	void DelayedRefresh();

	string_t m_iszActor = nullptr;
	string_t m_iszGoal = nullptr;
	bool m_fStartActive = false;
	string_t m_iszConceptModifiers = nullptr;
	int32 m_SearchType = ST_ENTNAME;
	CUtlVector<CHandle<CBaseEntity>> m_actors;
	CHandle<CBaseEntity> m_hGoalEntity;
	int32 m_flags = 0;

private:
	void ScheduleRefresh();
};
