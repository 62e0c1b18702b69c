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
// No NPC class of this build attaches a behaviour; the behaviours themselves
// come later.
#pragma once

#include "game_shared/datadesc.h"
#include "server/ai/ai_component.h"
#include "tier1/vector.h"

class CAI_ClassIdSpaces;
class CAI_Hint;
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
