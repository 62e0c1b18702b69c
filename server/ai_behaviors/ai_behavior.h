// Behaviours: pluggable pieces of NPC decision making that an NPC of a
// behaviour-host class (CAI_BehaviorHost) carries in a list. While one is the
// host's running behaviour, the host offers it its schedule choice, task
// execution and a long list of answers first, and falls back to the NPC's own
// implementation for whatever the behaviour does not handle.
//
// The handled protocol. For the operations whose default declines
// (ChooseFailureSchedule, StartTask, RunTask, UpdateAim, CurrentTaskMoves,
// AcceptsHint, ForcesSensing) the host sets the running behaviour's handled
// flag, calls it, and uses its answer only while the flag stays set; a
// default that declines clears the flag. The other offered operations are
// final: their defaults ask the host's own implementation through the back
// bridge (IBehaviorBackBridge), which never loops back into the behaviour.
//
// Ids. Behaviour classes number their own schedules, tasks and conditions
// from 100000 (to 109999); the host turns those into global ids before it
// uses them and hands global ids back as local ones.
//
// Saved form: the host writes the block "AI_Behaviors" after its own fields
// (WriteBehaviorBlock): a 16-bit version 2, a 16-bit count of the records
// that follow, then for each behaviour with a description of its own an
// unnamed block of its class name, whether it was the running one, and its
// fields.
//
// Concrete behaviours derive from CAI_Behavior<CAI_BaseNPC>, which answers
// for the local range and forwards tasks and conditions; a behaviour class
// with schedules of its own loads them once per schedule generation
// (AI_LoadClassSchedules), and a behaviour that stops wanting control says
// so with AnnounceStatusChange.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/ai/ai_component.h"
#include "tier1/vector.h"

class CAI_ClassIdSpaces;
class CAI_Hint;
class CAI_Motor;
class CAI_Navigator;
class CAI_Schedule;
class CBaseCombatWeapon;
class CBaseEntity;
class CSound;
class CTakeDamageInfo;
class ISave;
class IRestore;
struct AI_MoveGoal_t;
struct AI_TaskEntry;

// The host's own implementations, as a behaviour's defaults reach them, in
// this slot order.
class IBehaviorBackBridge
{
public:
	virtual void HostCollectConditions() = 0;
	virtual int HostSelectSchedule() = 0;
	virtual int HostAdaptScheduleType(int scheduleType) = 0;
	virtual int HostMapActivity(int activity) = 0;
	virtual bool HostAcceptableAsEnemy(CBaseEntity *entity) = 0;
	virtual CBaseEntity *HostBestEnemy() = 0;
	virtual bool HostIsCoverPositionValid(const Vector &position, CAI_Hint *hint) = 0;
	virtual bool HostIsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target) = 0;
	virtual float HostTacticalSearchLimit() = 0;
	// Whether the host ignores the sound (false).
	virtual bool HostReservedHook340(CSound *sound) = 0;
	virtual bool HostIsInterruptible() = 0;
	virtual bool HostPlayersMustYield() = 0;
	virtual int HostTakeDamageWhileAlive(const CTakeDamageInfo &info) = 0;
	virtual float HostDefaultGoalTolerance() = 0;
	// The room the host needs to turn toward its ideal yaw.
	virtual float HostCurrentTaskParameter() = 0;
	virtual bool HostIsFlinchAllowed() = 0;
	virtual bool HostIsCrouchingNow() = 0;
	virtual bool HostIsCrouchActivity(int activity) = 0;
	virtual bool HostQuerySoundInterest(CSound *sound) = 0;
	// Whether the host may take part in a dynamic interaction.
	virtual bool HostCanUseNow(bool forced) = 0;
	virtual int HostFlinchActivity(bool heavy, bool gesture) = 0;
	// The host's own answer to an obstruction in its way.
	virtual bool HostMovementBlocked(AI_MoveGoal_t &goal, float distance, int *result) = 0;

protected:
	~IBehaviorBackBridge() = default;
};

class CAI_BehaviorBase : public CAI_Component
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_BehaviorBase(CAI_BaseNPC *outer = nullptr) : CAI_Component(outer) {}

	void SetBackBridge(IBehaviorBackBridge *bridge) { m_pBackBridge = bridge; }
	IBehaviorBackBridge *GetBackBridge() const { return m_pBackBridge; }

	// ---- Virtual operations after CAI_Component's, in slot order.
	const char *GetComponentClassName() override { return "CAI_BehaviorBase"; }
	// A short name ("Assault").
	virtual const char *GetBehaviorName() = 0;
	virtual bool ApplyHostKeyValue(const char *key, const char *value) { return false; }
	virtual bool WantsControl() { return true; }
	virtual void OnTakeControl() {}
	virtual void OnReleaseControl() {}
	virtual bool BridgeClaimsConcept(int id) { return ClaimsConcept(id); }
	virtual void CollectConditions();
	virtual void CollectConditionsWhileIdle() {}
	virtual void AdjustShotRegulator() {}
	virtual CAI_ClassIdSpaces *GetClassIdSpaces();
	// "Behv: %s, " at the line while the host's text overlay is on; the next
	// line.
	virtual int DrawDebugTextLines(int line);
	virtual int SaveState(ISave &save);
	virtual int RestoreState(IRestore &restore);
	virtual void PrecacheAssets() {}
	virtual void OnHostInitialized() {}
	virtual void OnHostRemoval() {}
	virtual void OnHostKilled(const CTakeDamageInfo &info) {}
	virtual void OnHostDeathCleanup(CBaseEntity *killer, bool fireDeathOutput) {}
	virtual void PrescheduleThink() {}
	virtual void OnHostScheduleCleared() {}
	virtual void NoteNewSchedule(int localScheduleId) {}
	virtual int SelectSchedule();
	virtual int ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t failureCode);
	virtual void StartTask(const AI_TaskEntry *task);
	virtual void RunTask(const AI_TaskEntry *task);
	virtual void UpdateAim();
	virtual int AdaptScheduleType(int scheduleType);
	virtual CAI_Schedule *LookupSchedule(int scheduleId);
	virtual const char *GetSchedulingClassName() { return "CAI_Behavior"; }
	virtual void AddScheduleInterrupts() {}
	virtual int MapActivityForNPC(int activity);
	virtual bool CurrentTaskMoves();
	virtual void OnNavigationFailed() {}
	virtual void OnArrivedAtGoal() {}
	virtual float DefaultGoalTolerance();
	virtual bool AcceptsHint(CAI_Hint *hint);
	virtual bool AcceptableAsEnemy(CBaseEntity *entity);
	virtual CBaseEntity *BestEnemy();
	virtual bool IsCoverPositionValid(const Vector &position, CAI_Hint *hint);
	virtual bool IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target);
	virtual float TacticalSearchLimit();
	// Whether the host should ignore the sound.
	virtual bool ReservedBridge46(CSound *sound);
	virtual bool IsInterruptible();
	virtual int TakeDamageWhileAlive(const CTakeDamageInfo &info);
	// The room the host needs to turn toward its ideal yaw.
	virtual float CurrentTaskParameter();
	virtual bool PlayersMustYield();
	virtual bool IsFlinchAllowed();
	virtual bool IsCrouchingNow();
	virtual bool IsCrouchActivity(int activity);
	virtual bool QuerySoundInterest(CSound *sound);
	// Whether the host may take part in a dynamic interaction now.
	virtual bool CanUseNow(bool forced);
	virtual int FlinchActivityForHitGroup(bool heavy, bool gesture);
	virtual bool HandleBlockingDoor(AI_MoveGoal_t &goal, float distance, int *result);
	virtual bool ForcesSensing();
	// Notice that the host's active weapon changed.
	virtual void OnHostCombatEvent261(CBaseCombatWeapon *oldWeapon, CBaseCombatWeapon *newWeapon) {}
	virtual bool ClaimsConcept(int id) { return false; }
	virtual void AfterHostRestore() {}
	virtual void OnHostHintGroupChanged(const char *oldGroup, const char *newGroup) {}
	virtual bool IsBehaviorLocalId(int id) { return false; }
	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }

	// ---- Other operations.
	bool IsRunning();
	// Whether the outer runs the schedule (a local id of this behaviour is
	// made global first).
	bool IsRunningSchedule(int scheduleId, bool ideal = false);
	// Offers to give up control (see ai_behavior.cpp); whether the behaviour
	// was released.
	bool AnnounceStatusChange(bool canFinishSchedule = false);
	// Conveniences over the outer.
	const Vector &OuterOrigin();
	Vector OuterCentre();
	CBaseEntity *OuterEnemy();
	void ForwardTaskFail(AI_TaskFailureCode_t code) { TaskFail(code); }
	CAI_Navigator *OuterNavigator();
	CAI_Motor *OuterMotor();
	// The outer's hint group (which does not limit its navigation).
	void SetOuterHintGroup(const char *group);
	bool HaveSequenceForActivity(int activity);
	// The host's save and restore of its behaviours (see the header comment);
	// the read answers the index of the behaviour saved as running, or -1.
	static void WriteBehaviorBlock(ISave &save, CAI_BehaviorBase *running, CAI_BehaviorBase **behaviors, int count);
	static int ReadBehaviorBlock(IRestore &restore, CAI_BehaviorBase **behaviors, int count);

	// Set by the host before it offers a handled operation; cleared by a
	// default that declines.
	bool m_bHandled = false;

protected:
	IBehaviorBackBridge *m_pBackBridge = nullptr;
};

// The outer typed as the NPC class.
template <class NPC_CLASS, class BASE_COMPONENT>
class CAI_ComponentWithOuter : public BASE_COMPONENT
{
public:
	explicit CAI_ComponentWithOuter(NPC_CLASS *outer = nullptr) : BASE_COMPONENT(outer) {}
	~CAI_ComponentWithOuter() override = default;
	void SetOuter(CAI_BaseNPC *outer) override { BASE_COMPONENT::SetOuter(outer); }
	NPC_CLASS *GetOuter() const { return static_cast<NPC_CLASS *>(BASE_COMPONENT::GetOuter()); }
};

// The first behaviour of the type among the entity's behaviours (an NPC
// that hosts behaviours), or null.
template <class BEHAVIOR, class NPC_CLASS = CAI_BaseNPC>
BEHAVIOR *FindBehaviorOn(CBaseEntity *entity)
{
	NPC_CLASS *npc = dynamic_cast<NPC_CLASS *>(entity);
	if (!npc)
		return nullptr;
	CAI_BehaviorBase **behaviors = npc->GetBehaviorList();
	const int count = npc->GetBehaviorCount();
	for (int i = 0; behaviors && i < count; i++)
	{
		if (BEHAVIOR *found = dynamic_cast<BEHAVIOR *>(behaviors[i]))
			return found;
	}
	return nullptr;
}

// The first class-local id of every behaviour class and the end of the
// reserved range (100000 to 109999).
#define AI_BEHAVIOR_ID_BASE 100000
#define AI_BEHAVIOR_ID_LIMIT 110000

// The class every concrete behaviour derives from.
template <class NPC_CLASS = CAI_BaseNPC, int ID_SPACE_OFFSET = AI_BEHAVIOR_ID_BASE>
class CAI_Behavior : public CAI_ComponentWithOuter<NPC_CLASS, CAI_BehaviorBase>
{
public:
	typedef CAI_ComponentWithOuter<NPC_CLASS, CAI_BehaviorBase> BaseClass;

	enum
	{
		NEXT_TASK = ID_SPACE_OFFSET,
		NEXT_SCHEDULE = ID_SPACE_OFFSET,
		NEXT_CONDITION = ID_SPACE_OFFSET,
	};

	explicit CAI_Behavior(NPC_CLASS *outer = nullptr) : BaseClass(outer) {}
	~CAI_Behavior() override = default;
	const char *GetComponentClassName() override { return "CAI_Behavior"; }
	bool IsBehaviorLocalId(int id) override { return id >= ID_SPACE_OFFSET && id < ID_SPACE_OFFSET + 10000; }

	// Runs another task in place of the current one through the outer (so the
	// running behaviour is offered it first); the handled flag is kept.
	void ForwardStartTask(int task, float value = 0.0f) { ForwardTask(task, value, false); }
	void ForwardRunTask(int task, float value = 0.0f) { ForwardTask(task, value, true); }

	// Condition bits by this class's local ids (others go to the outer as
	// they are).
	void SetLocalCondition(int condition) { AI_OuterConditionBit(this, ToGlobalCondition(condition), 0); }
	bool HasLocalCondition(int condition) { return AI_OuterConditionBit(this, ToGlobalCondition(condition), 1); }
	void ClearLocalCondition(int condition) { AI_OuterConditionBit(this, ToGlobalCondition(condition), 2); }

private:
	int ToGlobalCondition(int condition);
	void ForwardTask(int task, float value, bool run);
};

// The condition helper the template uses: operation 0 sets, 1 tests, 2
// clears the bit of the (global or outer-local) id on the behaviour's outer.
bool AI_OuterConditionBit(CAI_BehaviorBase *behavior, int conditionId, int operation);
// The behaviour's condition id made global through its condition space;
// ids outside the behaviour range pass unchanged.
int CAI_BehaviorConditionToGlobal(CAI_BehaviorBase *behavior, int conditionId);
void CAI_BehaviorForwardTask(CAI_BehaviorBase *behavior, int task, float value, bool run);

template <class NPC_CLASS, int ID_SPACE_OFFSET>
int CAI_Behavior<NPC_CLASS, ID_SPACE_OFFSET>::ToGlobalCondition(int condition)
{
	return IsBehaviorLocalId(condition) ? CAI_BehaviorConditionToGlobal(this, condition) : condition;
}

template <class NPC_CLASS, int ID_SPACE_OFFSET>
void CAI_Behavior<NPC_CLASS, ID_SPACE_OFFSET>::ForwardTask(int task, float value, bool run)
{
	CAI_BehaviorForwardTask(this, task, value, run);
}

// A (name, local id) pair of a behaviour class's schedules or tasks.
struct AI_IdPair
{
	const char *name;
	int localId;
};
// Orders pairs by id, ascending (a qsort comparison).
int AI_CompareIdPairs(const void *left, const void *right);

// Which schedule generation a class last loaded for and whether it did.
struct AI_ClassLoadRecord
{
	int generation = -1;
	bool loaded = false;
};

// What a behaviour class registers and loads: its schedule and task names by
// local id and its schedule texts.
struct AI_BehaviorScheduleSet
{
	const char *className;
	CAI_ClassIdSpaces *spaces;
	AI_IdPair *schedules;
	int scheduleCount;
	AI_IdPair *tasks;
	int taskCount;
	const char *const *texts;
	int textCount;
};

// Loads the class's schedules when the registry's generation moved since the
// record: binds its spaces under the NPC base's, registers the schedule and
// then the task names in id order (stopping at the first that fails), loads
// the texts in order (stopping at the first that fails), and records the
// generation with the loaded flag set. The loaded flag is the answer.
bool AI_LoadClassSchedules(const AI_BehaviorScheduleSet &set, AI_ClassLoadRecord *record);
// The same check around loaders of one's own: the base class's loader runs
// first (its failure stops the class's); nothing runs when the record holds
// the current generation.
bool AI_LoadClassSchedulesOnce(bool (*baseLoader)(), bool (*classLoader)(), AI_ClassLoadRecord *record);

// The global conditions registered so far (the next free global condition id
// less 1000000000), and whether one more fits (at most 256; else the
// developer warning "Exceeded max number of conditions (%d), ignoring
// condition %s\n").
int AI_RegisteredConditionCount();
// The NPC base's own id spaces, to which the behaviour classes chain theirs.
CAI_ClassIdSpaces *AI_BaseNpcClassIdSpaces();
bool AI_CanAddCondition(const char *name);
