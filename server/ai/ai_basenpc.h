// CAI_BaseNPC: the base class of every non-player character.
//
// An NPC is a combat character that thinks on its own. Its construction puts
// it on the library-wide NPC list (g_AI_Manager) and builds its components
// (senses, motor, local navigator, move probe, navigator, pathfinder,
// tactical services); its spawn calls InitializeNPC, whose start-up think
// (NPCInitThink) readies it after 0.01 s and staggers its later thinks.
// Each think (CallNPCThink) spreads the thinks of all NPCs over the coming
// ticks, keeps the frame's AI time budget, updates sleep and think
// efficiency and, unless the AI is disabled, single-stepped or the node
// graph is not ready, runs the AI step: the senses look and listen, what
// they report becomes conditions and enemy sightings, enemy memory is
// refreshed, an enemy is chosen, and schedule maintenance runs tasks of the
// schedule that the NPC's state and conditions select.
//
// Ids: schedules, tasks and conditions are class-local ids (ai_default.h)
// or the level's global ids (ai_namespaces.h); the operations below accept
// either. Condition sets are CAI_ScheduleBits indexed by global id minus
// 1000000000.
//
// The source is split by subject: lifecycle (ai_basenpc.cpp), think cycle,
// efficiency and sleep (ai_basenpc_think.cpp), conditions and state
// (ai_basenpc_conditions.cpp), schedules (ai_basenpc_schedule.cpp), tasks
// (ai_basenpc_tasks.cpp), activities (ai_basenpc_activity.cpp), enemy
// choice (ai_basenpc_enemy.cpp), perception (ai_basenpc_perception.cpp),
// relationships (ai_basenpc_relationships.cpp), debug output and console
// commands (ai_basenpc_debug.cpp).
#pragma once

#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/util/matrix4x4.h"
#include "game_shared/util/simtimer.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_movemonitor.h"
#include "server/ai_behaviors/ai_shotregulator.h"
#include "server/ai_nav/ai_moveshoot.h"
#include "server/ai_nav/ai_movesink.h"
#include "server/ai_nav/ai_navtypes.h"
#include "server/core/io/entityoutput.h"
#include "server/player/basecombatcharacter.h"
#include "tier1/utlvector.h"

class CAI_BaseNPC;
class CAI_BehaviorBase;
class CAI_ClassIdSpaces;
class CAI_Enemies;
class AI_Response;
class CAI_Expresser;
class IEntityFindFilter;
class CAI_Hint;
class CAI_LocalNavigator;
class CAI_Motor;
struct AI_MoveTrace_t;
class CAI_MoveProbe;
class CAI_Navigator;
class CAI_Network;
class CAI_Pathfinder;
class CAI_Senses;
class CAI_Squad;
class CAI_TacticalServices;
class CSound;
struct AI_EnemyInfo_t;

// The global AI debug bits (CAI_BaseNPC::m_nDebugBits).
#define bits_debugDisableAI 0x00000001
#define bits_debugStepAI 0x00000002

// The NPC debug-overlay bits of m_debugOverlays.
#define OVERLAY_NPC_NEAREST_BIT 0x00002000
#define OVERLAY_NPC_ROUTE_BIT 0x00004000
#define OVERLAY_NPC_TRIANGULATE_BIT 0x00008000
#define OVERLAY_NPC_ZAP_BIT 0x00010000
#define OVERLAY_NPC_ENEMIES_BIT 0x00020000
#define OVERLAY_NPC_CONDITIONS_BIT 0x00040000
#define OVERLAY_NPC_SQUAD_BIT 0x00080000
#define OVERLAY_NPC_TASK_BIT 0x00100000
#define OVERLAY_NPC_FOCUS_BIT 0x00200000
#define OVERLAY_NPC_VIEWCONE_BIT 0x00400000
#define OVERLAY_NPC_KILL_BIT 0x00800000
#define OVERLAY_NPC_STEERING_REGULATIONS 0x04000000
#define OVERLAY_TASK_TEXT_BIT 0x08000000
#define OVERLAY_NPC_RELATION_BIT 0x20000000

// The schedule state of an NPC.
struct AIScheduleState_t
{
	DECLARE_DATADESC_MAP()

	int iCurTask;
	int fTaskStatus;
	float timeStarted;
	float timeCurTaskStarted;
	AI_TaskFailureCode_t taskFailureCode;
	int iTaskInterrupt;
	bool bTaskRanAutomovement;
	bool bTaskUpdatedYaw;
	bool bScheduleWasInterrupted;
};

// An entity the NPC recently failed to find a route to: valid until the
// expiry and while the entity stays within 120 units of the place.
struct UnreachableEnt_t
{
	DECLARE_DATADESC_MAP()

	CHandle<CBaseEntity> hUnreachableEnt;
	float fExpireTime;
	Vector vLocationWhenUnreachable;
};

// One phase of a dynamic interaction: a sequence by name, or an activity.
struct ScriptedNPCInteraction_Phases_t
{
	DECLARE_DATADESC_MAP()

	string_t iszSequence = nullptr;
	int iActivity = -1;
};

// The phases: entry, core ("play") and exit ("post idle").
enum
{
	SNPCINT_SEQUENCE = 0,
	SNPCINT_ACTIVITY = 1,
	SNPCINT_NUM_PHASES = 3,
};

// Flags of a dynamic interaction.
#define SCNPC_FLAG_TEST_OTHER_ANGLES 0x02
#define SCNPC_FLAG_TEST_OTHER_VELOCITY 0x04
#define SCNPC_FLAG_LOOP_IN_ACTION 0x08
#define SCNPC_FLAG_NEEDS_WEAPON_ME 0x10
#define SCNPC_FLAG_NEEDS_WEAPON_THEM 0x20
// How an interaction starts: only when forced, or by itself in combat.
#define SNPCINT_NONE 0
#define SNPCINT_AUTOMATIC_IN_COMBAT 1
// What breaks the looping core sequence.
#define SNPCINT_LOOPBREAK_ON_DAMAGE 0x02
#define SNPCINT_LOOPBREAK_ON_FLASHLIGHT_ILLUM 0x04

// A paired animation with a partner NPC, declared in the model's key text
// ("dynamic_interactions"): the partner stands at vecRelativeOrigin (and,
// with flag 0x2, angRelativeAngles) in this NPC's frame.
struct ScriptedNPCInteraction_t
{
	DECLARE_DATADESC_MAP()

	ScriptedNPCInteraction_t();

	string_t iszInteractionName;
	int iFlags;
	int iTriggerMethod;
	int iLoopBreakTriggerMethod;
	Vector vecRelativeOrigin;
	QAngle angRelativeAngles;
	Vector vecRelativeVelocity;
	float flDelay;     // seconds before another attempt
	float flDistSqr;   // largest squared distance of the partner from its place
	string_t iszMyWeapon;
	string_t iszTheirWeapon;
	ScriptedNPCInteraction_Phases_t sPhases[SNPCINT_NUM_PHASES];
	Matrix4x4 matDesiredLocalToWorld;
	bool bValidOnCurrentEnemy;
	float flNextAttemptTime;
};

// The states of an NPC's dynamic interaction (m_iInteractionState).
enum
{
	NPCINT_NOT_RUNNING = 0,
	NPCINT_RUNNING_ACTIVE = 1,
	NPCINT_RUNNING_PARTNER = 2,
	NPCINT_MOVING_TO_MARK = 3,
};

// The library-wide list of NPCs, in the order they were constructed.
class CAI_Manager
{
public:
	CAI_Manager();
	CAI_BaseNPC **AccessAIs() { return m_NPCs.Base(); }
	int NumAIs() const { return m_NPCs.Count(); }
	void AddAI(CAI_BaseNPC *npc);
	void RemoveAI(CAI_BaseNPC *npc);

	CUtlVector<CAI_BaseNPC *> m_NPCs;
};
extern CAI_Manager g_AI_Manager;

// The NPC's own movement hooks: a prop door in the way is handled before
// the move is worked out, a brush door before steering; every other hook
// and blocker is left to the navigator.
class CAI_NPCMovementSink : public CAI_DefMovementSink
{
public:
	explicit CAI_NPCMovementSink(CAI_BaseNPC *outer) : m_pOuter(outer) {}
	// A running behaviour answers first (CAI_BehaviorBase::HandleBlockingDoor);
	// otherwise the NPC's own answer.
	bool OnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	bool OnObstructionBeforeSteer(AI_MoveGoal_t &goal, float clearDistance, int *result) override;
	// The physics-obstruction notice after a failed step (the humanoid's).
	bool OnMoveBlocked(int *result) override;
	// The NPC's own answer before the move is worked out: a prop door in the
	// way goes to CAI_BaseNPC::HandleBlockingDoor.
	bool OwnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result);

private:
	CAI_BaseNPC *m_pOuter;
};

class CAI_BaseNPC : public CBaseCombatCharacter
{
public:
	typedef CBaseCombatCharacter BaseClass;
	DECLARE_DATADESC();

	CAI_BaseNPC();
	~CAI_BaseNPC() override;

	// ------------------------------------------------------------------
	// Operations of the entity bases that the NPC overrides.

	const char *GetDeclaredClassName() override { return "CAI_BaseNPC"; }
	bool IsNonPlayerCharacter() override { return true; }
	bool IsTemplateEntity() override { return (m_spawnflags & SF_NPC_TEMPLATE) != 0; }
	bool WantsPhysicsSaved() override { return false; }
	bool WantsGibbing(const CTakeDamageInfo &info) override { return false; }
	CBaseCombatCharacter *AsCombatCharacter() override { return this; }
	CBaseAnimating *AsAnimating() override { return this; }
	CBaseEntity *GetTargetEnemy() override { return m_hEnemy.Get(); }
	const CBaseEntity *GetTargetEnemyConst() const override { return m_hEnemy.Get(); }
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | 8; }
	void LifeStateChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
	void LifeStateChanged() override { MarkEdictChanged(); }
	bool IsMovingNow() override;
	bool MayStandOn(CBaseEntity *surface) override;
	// While walking or flying, the motor's velocity; else the entity's own.
	Vector GetSmoothVelocity() override;
	bool IsOnFire() override { return (m_fFlags & FL_ONFIRE) != 0; }
	// The base's construction, then the components.
	void FinishConstruction(const char *classname) override;
	void PrecacheAssets() override;
	void PrepareForRemoval() override;
	void ActivateOnLevelStart() override;
	void HandleKilled(const CTakeDamageInfo &info) override;
	// The body target point as seen from the NPC's own origin.
	Vector AutoAimCentre() override;
	// The base criteria, "timesinceseenplayer" and "distancetoenemy" ("-1"
	// for never and for no enemy).
	void AddResponseCriteria(AI_ResponseCriteria &criteria) override;
	bool IsActivityDone() override;
	int MapActivityForNPC(int activity) override;
	void OnSquadmateHurt(CBaseCombatCharacter *friendHurt, CBaseEntity *attacker) override;
	void AlertFriendsOfDamage(CBaseEntity *attacker) override;
	// Persistence and the network table (ai_basenpc_save.cpp).
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CAI_BaseNPC"; }
	int NetworkClassDeclared() override { return 0; }
	int SaveState(ISave &save) override;
	int RestoreState(IRestore &restore) override;
	void AfterRestore() override;
	// Keys the NPC's description does not know go to its behaviours, in
	// list order (ai_basenpc_inputs.cpp).
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Head, eyes and aim (ai_basenpc_aim.cpp).
	bool PointInAimCone(const Vector &point) override;
	Vector HeadFacing2D() override;
	Vector HeadFacing3D() override;
	Vector EyeFacing2D() override { return HeadFacing2D(); }
	Vector EyeFacing3D() override { return HeadFacing3D(); }
	Vector GetAimPointBody(const Vector &source, bool noisy) override;
	// Weapons (ai_basenpc_weapons.cpp).
	const char *GetTracerEffectName() override;
	void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType) override;
	void PlayImpactEffect(CTraceResult &trace, int damageType) override;
	void ActiveWeaponChanged(CBaseCombatWeapon *oldWeapon, CBaseCombatWeapon *newWeapon) override;
	// The body in the world (ai_basenpc_body.cpp).
	Vector GetEyePoint() override;
	Vector WeaponFirePosition() override;
	unsigned int GetSolidMask() override { return 0x0202400B; }
	void TouchBegins(CBaseEntity *other) override;
	bool BuildPhysicsObject() override;
	// Damage (ai_basenpc_damage.cpp).
	bool DamageFilterAllows(const CTakeDamageInfo &info) override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	void ApplyDecalTrace(CTraceResult *trace, const char *decalName) override;
	void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName) override;
	int TakeDamageWhileAlive(const CTakeDamageInfo &info) override;
	int TakeDamageWhileDying(const CTakeDamageInfo &info) override;
	int TakeDamageWhileDead(const CTakeDamageInfo &info) override;
	bool HandleGibbed(const CTakeDamageInfo &info) override;

	// ------------------------------------------------------------------
	// The NPC's virtual operations, in slot order.

	// Lifecycle (ai_basenpc.cpp).
	virtual void InitializeNPC();
	virtual void AfterReadyNPC() {}
	virtual void ReadyNPC();
	virtual void CleanupOnDeath(CBaseEntity *killer = nullptr, bool fireDeathOutput = true);
	virtual bool BuildComponents();
	virtual CAI_Senses *MakeSenses();
	virtual CAI_MoveProbe *MakeMoveProbe();
	virtual CAI_Motor *MakeMotor();
	virtual CAI_LocalNavigator *MakeLocalNavigator();
	virtual CAI_Navigator *MakeNavigator();
	virtual CAI_Pathfinder *MakePathfinder();
	virtual CAI_TacticalServices *MakeTacticalServices();
	// Think cycle.
	virtual void RunNPCThink();
	virtual void RunAIStep();
	virtual void CollectConditions();
	virtual void PrescheduleThink();
	virtual void AfterPrescheduleHook() {}
	virtual void ClearScheduleLeftovers();
	virtual void NoteNewSchedule(int scheduleId) {}
	virtual int SelectSchedule();
	virtual int ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t taskFailCode);
	virtual int AdaptScheduleType(int scheduleType);
	virtual void StartTaskNonConst(const AI_TaskEntry *task);
	virtual void StartTask(const AI_TaskEntry *task);
	virtual void RunTaskNonConst(const AI_TaskEntry *task);
	virtual void RunTask(const AI_TaskEntry *task);
	virtual bool IsInterruptible();
	// Players must keep out of the way: in a script or a scene, or with
	// spawn flag 0x1000.
	virtual bool PlayersMustYield();
	// Each think: whether the single player's box touches the NPC's while it
	// moves with players yielding (m_bPerformAvoidance).
	virtual void UpdatePlayerAvoidance();
	virtual bool TurnOnAvoidance()
	{
		m_bPerformAvoidance = true;
		return true;
	}
	virtual bool SpawnFlagForcesSensing() { return (m_spawnflags & SF_NPC_ALWAYSTHINK) != 0; }
	// Room ahead along the direction at the height (units): the length of a
	// line-of-sight trace (16384 units at most; the invalid vector means the
	// eye facing, FLT_MAX the eye height).
	virtual float DistanceToObstacleAlong(const Vector &direction, float height);
	virtual void HandleFailedStop();
	virtual CAI_Schedule *LookupSchedule(int scheduleId);
	virtual int ScheduleIdToLocal(int scheduleId);
	virtual int ScheduleIdToGlobal(int scheduleId);
	virtual void TaskFail(AI_TaskFailureCode_t code);
	virtual const char *TaskIdName(int taskId);
	virtual int TaskIdToLocal(int taskId);
	virtual const char *GetSchedulingClassName() { return "CAI_BaseNPC"; }
	virtual bool AreClassSchedulesLoaded() { return true; }
	virtual void AddScheduleInterrupts() {}
	virtual CAI_Schedule *PickNewSchedule();
	virtual CAI_Schedule *PickFailureSchedule();
	// Flinching (ai_basenpc_damage.cpp).
	virtual bool IsFlinchAllowed();
	virtual void CheckFlinchConditions();
	virtual bool PlayFlinchGesture();
	virtual bool CanDodgeNow();
	virtual int SelectDeathSchedule();
	virtual CAI_BehaviorBase *ActiveBehavior() { return nullptr; }
	// A behaviour's goal entity (a follow goal) is taken unless the class
	// refuses it.
	virtual bool AcceptsBehaviorGoal(CBaseEntity *goal) { return true; }
	virtual void NoteBehaviorGoalCleared(CBaseEntity *goal) {}
	// Releases the behaviour when it runs, no longer wants control and the
	// flag is false (the behaviour host); false in the base.
	virtual bool ReleaseRunningBehavior(CAI_BehaviorBase *behavior, bool canFinishSchedule) { return false; }
	virtual CAI_BehaviorBase **GetBehaviorList() { return nullptr; }
	virtual int GetBehaviorCount() { return 0; }
	virtual const char *ConditionIdName(int conditionId);
	virtual void MaskIgnoredConditions();
	virtual int UpdateStateFromConditions();
	virtual bool ShouldFallBackToIdle() { return false; }
	virtual void NoteStateChange(int oldState, int newState) {}
	virtual void DecideThinkEfficiency(bool inPVS);
	virtual void WakeFromSleep(bool fireOutput = true);
	virtual void SetActivity(int activity);
	virtual bool IsMovementActivity(int activity) { return activity >= ACT_WALK && activity <= ACT_RUN_PROTECTED; }
	virtual void OnChangeActivity(int newActivity);
	virtual bool QuerySoundInterest(CSound *sound);
	virtual bool IsValidEnemyCandidate(CBaseEntity *entity, bool strict);
	virtual void AssessSeenEntities(int range);
	virtual void AssessHeardSounds();
	virtual void NoteEntitySeen(CBaseEntity *entity) {}
	virtual bool VisibleAtAnyDistance() { return false; }
	virtual int GetSoundInterests();
	virtual int SoundPriority(CSound *sound);
	virtual CSound *BestHeardSound(int typeMask);
	virtual CSound *BestSmelledScent();
	virtual float HearingSensitivity() { return 1.0f; }
	virtual bool ShouldIgnoreSound(CSound *sound) { return false; }
	virtual void ClearSenseConditions();
	virtual CBaseEntity *BestEnemy();
	virtual bool AcceptableAsEnemy(CBaseEntity *entity);
	virtual bool CanBeEnemyOf(CAI_BaseNPC *other) { return m_SleepState < AISS_WAITING_FOR_PVS; }
	virtual bool ShouldChooseNewEnemy();
	// The conditions of the enemy: sight, facing, distance, attacks, chase
	// path, unreachable and eluded (ai_basenpc_enemy.cpp).
	virtual void UpdateEnemyConditions(CBaseEntity *enemy);
	// Sends the NPC, idle, walking (flying for a flyer) to the target entity
	// under SCHED_IDLE_WALK; its enemy is dropped. False when the navigator
	// finds no route ("Can't Create Route!").
	virtual bool RouteToTarget(CBaseEntity *target);
	virtual bool ReservedQueryA() override { return false; }
	virtual bool UsesDeathPoses() { return true; }
	virtual bool ReservedQueryB() override { return false; }
	// How far a chased goal may drift before the route is found again.
	virtual float EstimateGoalDistance(CBaseEntity *target, int goalType, const Vector &goalPosition,
		const Vector &targetPosition);
	virtual int ReservedQueryC() override { return 0; }
	virtual bool IsPlayerAllyOf(CBaseEntity *entity = nullptr);
	virtual bool ReservedQueryD() override { return false; }
	virtual bool ReservedQueryE() override { return false; }
	virtual bool ReservedQueryF() override { return false; }
	virtual void SetCommandGoal(const Vector &goal)
	{
		m_vecCommandGoal = goal;
		m_CommandMoveMonitor.ClearMark();
	}
	virtual void ClearCommandGoal()
	{
		m_vecCommandGoal = Vector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
		m_CommandMoveMonitor.ClearMark();
	}
	virtual void AfterTargetOrder() {}
	virtual void AfterMoveOrder() {}
	virtual bool ReservedQueryG() { return false; }
	virtual void OnCommandGoalFailed() {}
	virtual bool ReservedQueryH() { return false; }
	// Orders of the player's command code, with the allies ordered together.
	virtual bool ReceiveTargetOrder(CBaseEntity *target, CAI_BaseNPC **allies, int allyCount)
	{
		AfterTargetOrder();
		return true;
	}
	virtual void ReceiveMoveOrder(const Vector &goal, CAI_BaseNPC **allies, int allyCount);
	virtual bool IsFreeForOrders();
	virtual bool CanRunDynamicInteraction(bool forced);
	// Whether a scripted sequence may take the NPC (ai_basenpc_script.cpp):
	// 0 no, 1 yes, 2 yes by queueing behind the running script.
	virtual int ScriptMoveAllowed(bool ignoreState, int interruptLevel);
	// Alive for the AI; a caller that disregards the NPC's state says so
	// (the base looks at the life state alone).
	virtual bool IsAliveForAI(bool disregardState = false) { return m_lifeState == 0; }
	// A sentence ("!NAME") or a random sentence of a group on the voice
	// channel: its index, or -1 (ai_basenpc_script.cpp).
	virtual int PlaySentenceOrSound(const char *name, float volume, int soundLevel, int flags);
	// A scripted sentence's speech (toward the listener, after the delay,
	// alone or over others' speech): the base NPC just speaks it.
	virtual int PlaySentenceOrSoundForward(const char *name, float delay, float volume, int soundLevel,
		bool concurrent, CBaseEntity *listener);
	// Whether a sound of the priority may be spoken now: not while the NPC's
	// (or, in a squad, the squad's) last sound of at least that priority
	// still waits, and not while gagged outside combat.
	virtual bool MaySpeakSound(int priority);
	// A sound of the priority was spoken: the NPC and its squad wait 1.5 to 2 s
	// plus the delay before lower-or-equal priorities speak again.
	virtual void NoteSoundSpoken(int priority, float delay);
	// Cuts off the NPC's sentence ("AI_BaseNPC.SentenceStop" on the NPC).
	void StopSentence();
	virtual void PlayDeathSound(const CTakeDamageInfo &info) {}
	virtual void PlayWakeSound() {}
	virtual void PlayIdleSound() {}
	virtual void PlayPainSound(const CTakeDamageInfo &info) {}
	virtual void PlayFearSound() {}
	virtual void PlayLostEnemySound() {}
	virtual void PlayEnemyMemorySound() {}
	virtual void PlayPainSoundPlain();
	virtual void NoteStandoffEvent(int event) {}
	// Idle or alert, not gagged, once in a hundred asks.
	virtual bool WantsIdleSound();
	virtual void EmitCombatSoundFromEyes(float volume, float duration);
	virtual CAI_Expresser *GetExpresser() { return nullptr; }
	virtual bool ReservedQueryI() { return false; }
	virtual bool ReservedQueryJ() { return false; }
	virtual void ReservedHookK() {}
	virtual int CapabilityBits();
	// A scripted walk, run or custom move, or a scene's move while the scene
	// lasts.
	virtual bool InScriptedMovement();
	// Not while in scripted movement when the caller respects scripts.
	virtual bool MayLeaveScriptedMovement(bool respectScripts);
	virtual bool ShouldBruteForceFailedNav() { return false; }
	virtual float TimeToGoal();
	virtual bool OverrideMoveCost(int fromNode, int toNode, int moveType, float &cost) { return false; }
	// The yaw toward the target from the NPC's origin, quantised.
	virtual float FaceTowardsYaw(const Vector &target);
	virtual float DefaultYawSpeed() { return 45.0f; }
	// Facing requests go to the motor.
	virtual void AddFacingTargetEntityPos(CBaseEntity *entity, const Vector &position, float importance,
		float duration, float ramp);
	virtual void AddFacingTargetPos(const Vector &position, float importance, float duration, float ramp);
	virtual void AddFacingTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp);
	virtual float QueuedFacingDirection(Vector &direction);
	// Whether a jump from start over apex to end is within the NPC's limits
	// (ai_moveprobe.cpp: 80 up, 192 down, 250 in all).
	virtual bool JumpWithinLimits(const Vector &start, const Vector &apex, const Vector &end);
	virtual float MaxStepUp() const { return 18.0f; }
	// How much higher than MaxStepUp floors are looked for: 1.0 while the
	// NPC steps over no raised ground entity; while its navigator lets it
	// off a player (10.0) or a physics prop (2.6) it stands on.
	virtual float StepHeightScale();
	// Uses the door on the NPC's way (a prop door opens for it) and makes
	// the NPC's movement wait while a prop door opens.
	void OpenDoorAndWait(CBaseEntity *door);
	void ClearOpeningDoor() { m_hOpeningDoor = nullptr; }
	// A door this NPC opened is fully open: it forgets the door it was
	// waiting to open.
	void OnDoorFullyOpen(CBaseEntity *door) { m_hOpeningDoor = nullptr; }
	CBaseEntity *OpeningDoor() const { return m_hOpeningDoor.Get(); }
	// The NPC's own answers to the movement hooks, asked by its navigator.
	IAI_MovementSink *MovementSink() { return &m_MovementSink; }
	virtual float MaxJumpSpeed() { return 350.0f; }
	virtual float JumpGravityScale() { return 1.0f; }
	virtual bool OverrideMoveProgress(float interval) { return false; }
	virtual bool OverrideMoveFacing(float interval) { return false; }
	// A node the NPC's route may not use: with hint-group navigation
	// limiting on and a hint group set, a node without a hint of that group.
	virtual bool IsUnusableNode(int nodeId, CAI_Hint *hint);
	// While the NPC runs to cover from its enemy: false (and the task failed
	// with FAIL_BAD_PATH_GOAL) once the enemy's eyes see the cover spot.
	virtual bool ValidateCoverGoalWhileMoving();
	virtual bool CurrentTaskMoves();
	virtual bool AcceptsMoveAwayPosition(const Vector &position) { return true; }
	virtual void OnNavigationFailed() {}
	virtual void OnArrivedAtGoal() {}
	virtual bool IsMarkedUnreachable(CBaseEntity *entity);
	// A brush door in the way at the distance: closed (or closing) it is
	// walked up to; otherwise not handled.
	virtual bool HandleBlockingEntity(AI_MoveGoal_t &goal, CBaseEntity *door, float distance, int *result);
	// A prop door in the way at the distance: the NPC goes to where it can
	// open it, with the door on that waypoint.
	virtual bool HandleBlockingDoor(AI_MoveGoal_t &goal, CBaseEntity *door, float distance, int *result);
	virtual Vector EyeOffsetCopy() { return GetEyeOffset(); }
	virtual Vector EyeOffset(int activity);
	// The head, the eyes and the aim (ai_basenpc_aim.cpp).
	virtual CBaseEntity *ChooseEyeLookTarget();
	// Look targets are kept by the actor base.
	virtual void AddLookTargetPos(const Vector &position, float importance, float duration, float ramp) {}
	virtual void AddLookTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp) {}
	virtual void TurnHeadToward(const Vector &position, float interval);
	virtual void UpdateHeadTurn(float interval);
	virtual bool CanSeeFromHead(const Vector &position);
	virtual void MaintainTurnGestures();
	virtual void UpdateAim();
	virtual void SetAimPoseToward(const Vector &direction);
	virtual void RelaxAimPose();
	virtual CBaseEntity *MoveFacingEntity() { return nullptr; }
	virtual bool HandleOutsideTransition() { return false; }
	// "InsideTransition": the script is cancelled with force and, in a
	// scene, the NPC's scenes are stopped.
	virtual bool HandleInsideTransition();
	// The scripted-schedule entities' moves: the NPC takes the schedule and
	// a route to the entity (or along the path corners from it); whether a
	// route was found (ai_basenpc_script.cpp).
	virtual bool ScheduledMoveToGoalEntity(int scheduleType, CBaseEntity *goal, int movementActivity);
	virtual bool ScheduledFollowPath(int scheduleType, CBaseEntity *pathStart, int movementActivity);
	// An instanced scene of the file (or one generated to speak the sound) on
	// the NPC; its duration, 0 when it does not play.
	virtual float PlayScene(const char *sceneName, float delay = 0.0f, AI_Response *response = nullptr);
	virtual float PlayAutoGeneratedSoundScene(const char *soundName);
	virtual CAI_Enemies *GetEnemyMemory() { return m_pEnemies; }
	virtual void DeleteEnemyMemory();
	virtual bool RecordEnemySighting(CBaseEntity *entity, const Vector &position, CBaseEntity *informer);
	virtual float ReactionDelay(CBaseEntity *entity);
	virtual bool CanHolsterWeapon();
	virtual int StartHolsterGesture();
	virtual int StartUnholsterGesture();
	virtual void OnShotFired();
	virtual void ApplyWeaponBurstSettings();
	virtual bool JoinNamedSquad();
	virtual const char *SquadSlotIdName(int slotId);
	virtual void StoreSquad(CAI_Squad *squad) { m_pSquad = squad; }
	virtual bool SkippedBySquadSearch() { return false; }
	// The cover searches and position checks (ai_basenpc_movetasks.cpp).
	// A cover node beyond the sound's reach (at most 120) within the cover
	// search radius, else sideways cover at least min(volume, 60) away.
	virtual bool FindCoverFromSound(CSound *sound, Vector *result);
	// Cover from the best heard sound; false without one.
	bool FindCoverFromBestSound(Vector *result);
	// Sideways cover from the entity's eyes, else a cover node within the
	// cover search radius.
	virtual bool FindCoverFromEntity(CBaseEntity *entity, Vector *result);
	// The position itself when it hides the NPC from the threat (none: the
	// NPC itself) and the NPC is not a squad member led by another; else
	// cover searched around it within the distance.
	virtual bool FindCoverPositionNear(CBaseEntity *threat, const Vector &position, float distance, Vector *result);
	// Holds to the NPC's hint group and has room for its hull.
	virtual bool IsCoverPositionValid(const Vector &position, CAI_Hint *hint);
	// Holds to the NPC's hint group.
	virtual bool IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target);
	virtual bool TestShootFrom(const Vector &position, const Vector &target);
	virtual bool SightBlockedBetween(const Vector &from, const Vector &to);
	virtual float CoverSearchRadius() { return 1024.0f; }
	virtual float TacticalSearchLimit() { return -1.0f; }
	virtual void OnHintGroupChanged(const char *oldGroup, const char *newGroup) {}
	virtual bool CorpseShouldFade();
	// The innate attacks' conditions (facing dot, distance); COND_NONE for
	// none.
	virtual int RangeAttack1Condition(float dot, float distance);
	virtual int RangeAttack2Condition(float dot, float distance);
	virtual int MeleeAttack1Condition(float dot, float distance);
	virtual int MeleeAttack2Condition(float dot, float distance);
	virtual bool CanFireBurstNow() { return true; }
	virtual void OnMoveShootPaused() {}
	virtual bool DelaysRangeAttack() { return false; }
	// The entity a scene's actor or target name means to this NPC ("!player",
	// "!enemy", "!self", ... or a target name, one of up to 32 at random);
	// the filter, when given, decides which named entities qualify.
	virtual CBaseEntity *ResolveSceneTargetName(const char *name, IEntityFindFilter *filter);
	virtual void ClearAttackConditions();
	virtual bool ShouldSearchForWeapon();
	virtual void GiveWeaponByName(const char *classname);
	virtual void OnWeaponGiven(CBaseCombatWeapon *weapon) {}
	virtual bool CanShootFrom(const Vector &position, const Vector &target, bool setConditions);
	virtual bool StartsAirborne() { return false; }
	virtual void StartRappel() {}
	// What a goal at the entity adds to its origin: while the NPC flies,
	// the entity's eye offset (it flies to the eyes); else nothing.
	virtual Vector ComputeFlyingOffset(CBaseEntity *issuer);
	virtual float DefaultGoalTolerance();
	virtual bool WantsToStopForEnemy();
	virtual void CheckAmmoConditions() {}
	virtual bool AcceptsHint(CAI_Hint *hint) { return false; }
	virtual int HintArrivalActivity(int hintType, int activity) { return activity; }
	virtual float HintReuseDelay(int hintType) { return 0.0f; }
	virtual int HintPostureClass(CAI_Hint *hint);
	virtual int HintCombatActivity(CAI_Hint *hint);
	virtual void PlayTurnActivity();
	// The damage factor of a hit group (1 for groups outside the table).
	virtual float HitGroupDamageScale(int hitGroup, const CTakeDamageInfo &info);
	virtual bool PlayerInFiringCone(const Vector &shooter, const Vector &target, float coneCosine, float distance,
		bool skipHated);
	virtual bool InnateWeaponCanHit(const Vector &position, const Vector &target, bool setConditions);
	// The flinch of the last hit group (heavy: the big flinch for groups
	// outside the table); the gesture form with the flag.
	virtual int FlinchActivityForHitGroup(bool heavy, bool gesture);
	// The unit direction from the shoot origin to the enemy's aim point.
	virtual Vector AimDirectionAtEnemy(const Vector &shootOrigin, bool noisy);
	virtual void ReservedHookL() {}
	// Whether the NPC shoots while it moves (bits_CAP_MOVE_SHOOT).
	virtual bool HasCapability0x40() { return (CapabilityBits() & bits_CAP_MOVE_SHOOT) != 0; }
	virtual bool IsLightDamage(const CTakeDamageInfo &info);
	virtual bool IsHeavyDamage(const CTakeDamageInfo &info);
	virtual void PickUpWeapon(CBaseCombatWeapon *weapon);
	virtual void PickUpItem(CBaseEntity *item) {}
	virtual void NoteSquadChange(CAI_BaseNPC *member) {}
	virtual float ComputeIdealYaw(bool forced);
	virtual bool MayTurnToward(const Vector &direction, float room) { return true; }
	virtual float IdealYawClearRoom();
	virtual CAI_ClassIdSpaces *GetClassIdSpaces();
	virtual const char *SquadSlotDebugName(int slotId) { return SquadSlotIdName(slotId); }
	virtual bool IsCrouchingNow();
	virtual bool BeginCrouch()
	{
		m_bIsCrouching = true;
		return true;
	}
	virtual bool EndCrouch();
	virtual void WantCrouch() { m_bCrouchDesired = true; }
	virtual bool IsCrouchActivity(int activity);
	virtual Vector CrouchViewOffsetA() { return Vector(0.0f, 0.0f, 40.0f); }
	virtual Vector CrouchViewOffsetB() { return Vector(0.0f, 0.0f, 36.0f); }
	// Prints the NPC's class, state, activities, schedule and task, enemy
	// (marked in the world), movement, yaw speed, health and ground entity as
	// developer messages ("npc_report").
	virtual void ReportAIState();
	virtual void ReportOverlongThink(float milliseconds);
	virtual bool AllowsContactWith(CBaseEntity *other);
	// Whether the NPC agrees to be set on fire by the game rather than by the
	// level designer (an igniter, a burning prop): false in the base, so only
	// a class that can burn catches fire that way.
	virtual bool ReservedHook350() { return false; }

	// ------------------------------------------------------------------
	// Lifecycle (ai_basenpc.cpp).

	// The start-up think and the thinks of the cycle, the corpse's think,
	// the use function (does nothing).
	void NPCInitThink();
	void CallNPCThink();
	void CorpseFallThink();
	void NPCUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) {}
	// A pusher the NPC stood on carried it: its next floor check waits 0.5 s.
	void NoteCarriedByGround();

	CAI_Senses *GetSenses() const { return m_pSenses; }
	CAI_Motor *GetMotor() const { return m_pMotor; }
	CAI_LocalNavigator *GetLocalNavigator() const { return m_pLocalNavigator; }
	CAI_MoveProbe *GetMoveProbe() const { return m_pMoveProbe; }
	CAI_Navigator *GetNavigator() const { return m_pNavigator; }
	CAI_Pathfinder *GetPathfinder() const { return m_pPathfinder; }
	CAI_TacticalServices *GetTacticalServices() const { return m_pTacticalServices; }
	// The navigator's navigation type.
	Navigation_t NavigationType() const;
	// The hull the NPC moves as (ai_hull.h).
	int GetHullType() const { return m_eHull; }
	void SetHullType(int hull) { m_eHull = hull; }

	// ------------------------------------------------------------------
	// Think cycle, efficiency and sleep (ai_basenpc_think.cpp).

	// Whether the AI step may run now (AI disabled, graph not ready, single
	// stepping).
	bool CanRunAIStep();
	// The animation step: advances the animation, re-picks an ended idle,
	// fires the sequence's events.
	void RunAnimation();
	void UpdateSleepState(bool inPVS);
	void Sleep();
	bool WokeThisTick() const;
	// The current time in the time base of the AI's budgets: the engine's
	// real (virtual in the host) clock, in milliseconds.
	static double BudgetClockMs();
	// Spreads the next thinks of all NPCs over the coming ticks (every 3 to
	// 5 s), and the frame's AI time budget before and after a think.
	static void RebalanceThinks(CAI_BaseNPC *runningNpc);
	bool PreNPCThink();
	void PostNPCThink();
	// Marks that the running task turned the NPC (the motor's turn).
	void NoteTaskUpdatedYaw() { m_ScheduleState.bTaskUpdatedYaw = true; }
	// Whether the NPC is in the local player's (or an extra client's)
	// potentially visible set.
	bool IsInPlayerPVS();

	// ------------------------------------------------------------------
	// Conditions and state (ai_basenpc_conditions.cpp).

	bool HasConditionBit(int conditionId) const;
	void SetConditionBit(int conditionId);
	void ClearConditionBit(int conditionId);
	bool HasCustomInterruptCondition(int conditionId) const;
	void ClearConditionList(const int *conditionIds, int count);
	// The bit of an id in the condition sets; -1 for an invalid id.
	int ConditionBit(int conditionId) const;
	void CheckOnGround();
	void SetState(int state);
	int GetState() const { return m_NPCState; }

	// ------------------------------------------------------------------
	// Schedules (ai_basenpc_schedule.cpp, ai_default.cpp).

	static bool InitDefaultSchedules();
	static void RegisterBaseIds();
	static bool LoadDefaultSchedules();
	CAI_Schedule *GetScheduleOfType(int scheduleType);
	void MaintainSchedule();
	void SetSchedule(CAI_Schedule *schedule);
	bool SetScheduleById(int scheduleType);
	void ClearScheduleState();
	CAI_Schedule *GetCurSchedule() const { return m_pSchedule; }
	const AI_TaskEntry *CurrentTask() const;
	int CurrentTaskId() const;
	void AdvanceTask();
	bool TaskIsRunning() const;
	bool TaskIsComplete() const { return m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE; }
	bool IsScheduleValid();
	bool ShouldSelectIdealState();
	bool ConditionsInterruptSchedule(int scheduleId);
	// Whether the schedule (local or global id) lists the condition among its
	// interrupts; false for a schedule that does not exist.
	bool ScheduleInterruptedBy(int scheduleId, int conditionId);
	bool IsCurrentSchedule(int scheduleId, bool ideal = false);
	bool ShouldStopProcessingSchedule(double elapsedMs);
	int SelectIdleSchedule();
	int SelectAlertSchedule();
	int SelectCombatSchedule();
	int SelectScriptSchedule();
	// The common first choices of the idle, alert and combat states:
	// interaction partner and big flinch; SCHED_NONE when neither applies.
	int SelectFlinchSchedule();
	void ReportTaskTimings();
	// The move-and-shoot overlay's hooks: a moving task starts it (shooting
	// on for the move when the NPC shoots while moving, else off) and runs
	// it; the end of a task or of the schedule stops it.
	void StartTaskOverlay();
	void RunTaskOverlay();
	void EndTaskOverlay();
	bool OccupySquadSlotRange(int first, int last);
	bool HoldsSquadSlotInRange(int first, int last) const
	{
		return first <= m_iMySquadSlot && m_iMySquadSlot <= last;
	}
	void VacateSquadSlot();

	// ------------------------------------------------------------------
	// Tasks (ai_basenpc_tasks.cpp).

	void CompleteTask(bool ignoreFailure = false);
	void ChainStartTask(int task, float taskData = 0.0f);
	void ChainRunTask(int task, float taskData = 0.0f);
	void SetWait(float minWait, float maxWait = 0.0f);
	bool IsWaitFinished() const;
	void ResetIdealActivity(int activity);
	void SetIdealYawRelative(float degrees);
	bool FacingIdeal();
	// TASK_WAIT_FOR_SPEAK_FINISH's test: parameter 0 until the expresser
	// stops speaking, any other until it may speak again (true without one).
	bool SpeechFinished(float parameter);
	void OnMovementComplete();
	CBaseEntity *TargetEntity() const { return m_hTargetEnt.Get(); }
	CBaseEntity *GoalEntity() const { return m_hGoalEnt.Get(); }
	void StoreTargetEntity(CBaseEntity *target) { m_hTargetEnt = target; }

	// ------------------------------------------------------------------
	// Scripted sequences, the NPC's side (ai_basenpc_script.cpp).

	// Cancels the running script (in the script state only); unless forced,
	// not while the script itself teleports the NPC to its mark.
	void CancelScript(bool force);
	// When the NPC plays a scripted sequence, cancels it; false when there is
	// none to leave.
	bool LeaveScriptedSequence();
	// A task failed or damage came during a script: a dying NPC is left to
	// die (false); otherwise the script is cancelled (true).
	bool NoteScriptFailure();
	// The script lets the NPC go: false when the NPC dies of it.
	bool EndScript();
	// Moves the NPC to where the rest of its current sequence ends, dropped
	// to the floor, when that lies more than 8 units away.
	void PlaceAtSequenceEnd();
	// The scripted move to the mark: a goal at the script for the walk, the
	// run or the custom move; the task completes (or fails without a target
	// or a route).
	void StartScriptMoveToTarget(int task);
	// The custom move's activity: the one named by the script (or the scene)
	// when the NPC knows it, else ACT_SCRIPT_CUSTOM_MOVE for a sequence of
	// that name, else ACT_WALK.
	int ScriptCustomMoveActivity();
	// The scripted tasks: false for a task that is not one of them.
	bool StartScriptTask(const AI_TaskEntry *task);
	// Conditions that may again, or may no longer, interrupt the NPC's
	// schedules (scripted schedules).
	void HeedConditions(const int *conditions, int count);
	void IgnoreConditions(const int *conditions, int count);
	bool RunScriptTask(const AI_TaskEntry *task);
	// The NPC's debug shapes by debug bit, then the base's (ai_npcgo.cpp):
	// "npc_destroy" removes the NPC at its next think; "npc_kill" kills it
	// once and draws nothing more; then the route, the forced-go
	// destination, the selection box (unless "ai_no_select_box"), the
	// nearest node, the view cone, relationship arrows, enemy memory and
	// focus lines.
	void DrawDebugShapes() override;
	void DrawViewCone();
	void DrawRelationshipArrows();
	void DrawEnemyMemory();
	// The AI's text lines after the animated base's (ai_basenpc_debugtext.cpp).
	int DrawDebugText() override;
	// "npc_go": every NPC selected for debugging gets a forced go to the
	// target (ai_npcgo.cpp).
	static void ForceSelectedGo(CBaseEntity *issuer, const Vector &target, const Vector &direction, bool run);
	// Every NPC selected for debugging runs to a random node.
	static void ForceSelectedGoRandom();
	// Freezes the NPC in place (no movement, no gravity, at rest), or thaws
	// one that is frozen or about to be.
	void ToggleFreeze();
	// The route tasks (ai_basenpc_movetasks.cpp): false for a task that is
	// not one of them.
	bool StartRouteTask(const AI_TaskEntry *task);
	// A route to cover from the enemy (the NPC itself without one): a cover
	// node between the distances (the cover search radius for FLT_MAX) with
	// the node search, else FindCoverFromEntity; faces a held cover hint.
	bool FindCoverFromEnemy(bool nodeSearch, float minDistance, float maxDistance);
	bool RunRouteTask(const AI_TaskEntry *task);
	// TASK_MOVE_AWAY_PATH's stages: a move-away hint for a player's ally,
	// straight-line goals away from the ideal yaw, last a cover node.
	void RunMoveAwayPath(float distance);
	// A vector goal along the yaw that the NPC accepts completes the task.
	bool TryMoveAwayGoal(float yaw, float distance, float minDistance, bool slide);
	// The animation events every NPC understands (ai_basenpc_animevents.cpp).
	void OnAnimEvent(AnimEvent *event) override;
	// The active weapon dropped toward the centre of the entity named (by
	// name, else by class), or straight down without one.
	void DropWeaponToward(const char *targetName);
	// The first clip full again; the ammunition conditions cleared.
	void ReloadActiveWeapon();
	// "ME <damage>" or "THEM <damage>": one of the interaction pair hurts the
	// other.
	void HurtInteractionPartner(AnimEvent *event);
	// A teleport from outside ends the script as if it had completed.
	void TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity) override;
	CAI_Hint *HintNode() const;
	void SetHintNode(CAI_Hint *hint);
	// The hint group the NPC looks for hints in, and whether it limits where
	// the NPC may go; a change is told to OnHintGroupChanged.
	void SetHintGroup(string_t name, bool hintGroupNavLimiting = false)
	{
		const string_t old = m_strHintGroup;
		m_strHintGroup = name;
		m_bHintGroupNavLimiting = hintGroupNavLimiting;
		if (old != name)
			OnHintGroupChanged(old ? old : "", name ? name : "");
	}
	string_t HintGroup() const { return m_strHintGroup; }
	void ClearHintNode(float reuseDelay);
	// The activity the NPC stops in: the route's arrival activity when
	// there is one above 0, else ACT_IDLE.
	int StoppedActivity();
	bool IsInAScene() const;
	void AddSceneLockTime(float seconds);
	void RunAttackTask(const AI_TaskEntry *task);
	void RunDieTask();
	bool CornerFloorTest();

	// ------------------------------------------------------------------
	// Activities (ai_basenpc_activity.cpp).

	void SetIdealActivity(int activity);
	int GetActivity() const { return m_Activity; }
	int GetIdealActivity() const { return m_IdealActivity; }
	void MaintainActivity();
	int ResolveActivity(int activity, int *weaponActivity = nullptr);
	void ResolveActivityToSequence(int activity, int &sequence, int &translated, int &weaponActivity);
	// The animating entity's weighted choice for the NPC's model (the same
	// draws and answer), walking kept lists of the sequences of the last
	// activities asked for rather than the whole model.
	using CBaseAnimating::SelectWeightedSequence;
	int SelectWeightedSequence(int activity);
	void SetActivityAndSequence(int activity, int sequence, int translated, int weaponActivity);
	void SetSequenceByIndex(int sequence);
	void SetSequenceByName(const char *name);
	bool AutoMovement(float interval, CBaseEntity *target = nullptr, AI_MoveTrace_t *trace = nullptr);
	bool AutoMovement(CBaseEntity *target = nullptr, AI_MoveTrace_t *trace = nullptr);
	CBaseEntity *NavigationTargetEntity();

	// ------------------------------------------------------------------
	// Enemy choice (ai_basenpc_enemy.cpp).

	bool ChooseEnemy();
	void ChangeEnemy(CBaseEntity *enemy, bool announceNew = true);
	float EnemyDistance(CBaseEntity *enemy);
	void RememberUnreachable(CBaseEntity *entity);
	CBaseEntity *GetEnemy() const { return m_hEnemy.Get(); }
	const Vector &EnemyLastKnownPosition();
	float EnemyLastTimeSeen();
	// Visible for enemy choice: seen by the senses, or within the look
	// distance with a clear line of sight.
	bool EnemyVisibleForChoice(CBaseEntity *entity);

	// ------------------------------------------------------------------
	// Perception (ai_basenpc_perception.cpp).

	void LockBestSound();
	void UnlockBestSound();
	bool SoundOriginVisible(CSound *sound);

	// ------------------------------------------------------------------
	// Relationships (ai_basenpc_relationships.cpp).

	// Applies "target disposition [priority]" triples ("player D_HT 5
	// guard_1 D_FR 10"); a bad token stops with a warning and what was
	// applied stays.
	void ApplyRelationshipText(const char *text);

	// ------------------------------------------------------------------
	// Debug output (ai_basenpc_debug.cpp).

	// The text (at most 255 characters) as "%s (%s: %d/%s) [%d]" with the
	// class name, entity index, name and tick, for a selected NPC only (or
	// with flag bit 1 for PrintDebugLineIf).
	static void PrintDebugLine(CAI_BaseNPC *npc, const char *format, ...) __attribute__((format(printf, 2, 3)));
	static void PrintDebugLineIf(CAI_BaseNPC *npc, int flags, const char *format, ...)
		__attribute__((format(printf, 3, 4)));
	bool IsSelected() const { return (m_debugOverlays & OVERLAY_NPC_SELECTED_BIT) != 0; }
	bool TaskTextOn() const { return (m_debugOverlays & OVERLAY_TASK_TEXT_BIT) != 0; }

	// ------------------------------------------------------------------
	// Squads, orders and player allies (ai_basenpc_squad.cpp).

	void InputSetSquad(inputdata_t &data);
	bool IsInPlayerSquad();
	// Each think: the squad's leader warns about members it dislikes.
	void ValidateSquad();

	// ------------------------------------------------------------------
	// Map inputs (ai_basenpc_inputs.cpp).

	void InputSetRelationship(inputdata_t &data);
	void InputSetHealth(inputdata_t &data);
	void InputBeginRappel(inputdata_t &data);
	void InputWake(inputdata_t &data);
	void InputForgetEntity(inputdata_t &data);
	void InputIgnoreDangerSounds(inputdata_t &data);
	void InputBreak(inputdata_t &data);
	void InputStartScripting(inputdata_t &data);
	void InputStopScripting(inputdata_t &data);
	void InputGagEnable(inputdata_t &data);
	void InputGagDisable(inputdata_t &data);
	void InputInsideTransition(inputdata_t &data);
	void InputOutsideTransition(inputdata_t &data);
	void InputActivateSpeedModifier(inputdata_t &data);
	void InputDisableSpeedModifier(inputdata_t &data);
	void InputSetSpeedModifierRadius(inputdata_t &data);
	void InputSetSpeedModifierSpeed(inputdata_t &data);
	void InputHolsterWeapon(inputdata_t &data);
	void InputHolsterAndDestroyWeapon(inputdata_t &data);
	void InputUnholsterWeapon(inputdata_t &data);
	void InputForceInteractionWithNPC(inputdata_t &data);
	void InputUpdateEnemyMemory(inputdata_t &data);

	// ------------------------------------------------------------------
	// Dynamic interactions (ai_basenpc_interactions.cpp).

	// The model's "dynamic_interactions" (nothing when the NPC has some).
	void ParseScriptedNPCInteractions();
	void AddScriptedNPCInteraction(const ScriptedNPCInteraction_t &interaction);
	void ComputeValidInteractions();
	bool InteractionCouldStart(CAI_BaseNPC *partner, ScriptedNPCInteraction_t *interaction, Vector &position,
		QAngle &angles);
	void StartScriptedNPCInteraction(CAI_BaseNPC *partner, ScriptedNPCInteraction_t *interaction,
		const Vector &position, const QAngle &angles);
	void PrepareForcedInteraction(CAI_BaseNPC *partner, int interaction);
	void CheckForcedNPCInteractions();
	void CheckForScriptedNPCInteractions();
	void CalculateForcedInteractionPosition();
	// The sequence name of the phase (through its activity when it names
	// one); none when unset.
	const char *InteractionPhaseSequence(ScriptedNPCInteraction_t *interaction, int phase);
	// The schedule of an NPC with a forced partner: it targets the partner.
	int SelectInteractionSchedule();
	// The scripted sequence let the NPC go: collisions with the partner
	// return, "OnForcedInteractionFinished" fires for a forced one.
	void EndInteraction();
	// Alive, idle, alert or in combat, not burning, crouching or scripted:
	// the part of CanRunDynamicInteraction that does not depend on partners.
	bool IsFreeForInteraction();
	bool IsRunningDynamicInteraction();
	bool IsActiveDynamicInteraction();
	bool IsUndyingInInteraction();
	bool HasInteractionCantDie() const { return m_bCannotDieDuringInteraction; }

	// ------------------------------------------------------------------
	// Head, eyes and aim (ai_basenpc_aim.cpp).

	// The yaw of the vector; the NPC's local yaw for the zero vector.
	float YawOfVector(const Vector &vector);
	// Hands the motor's remaining turn to its turn gestures.
	void AddTurnGestureToIdealYaw();

	// ------------------------------------------------------------------
	// Weapons and attacks (ai_basenpc_weapons.cpp).

	void GatherAttackConditions(CBaseEntity *enemy, float distance);
	bool SearchForWeapon();
	bool PointInFiringCone(CBaseCombatCharacter *character, const Vector &shooter, const Vector &target,
		const Vector &position, float coneCosine, float distance);

	// ------------------------------------------------------------------
	// The body in the world (ai_basenpc_body.cpp).

	void SetupPhysicsHull();
	void SolvePhysicsContacts();
	void SetHullSizeNormal(bool force = false);
	void SetHullSizeSmall(bool force = false);
	void TryRestoreNormalHull();
	// A player moving into the NPC (a movement key held, or faster than 50
	// units/s) pushes it: COND_PLAYER_PUSHING, which its schedules answer by
	// moving out of the way; liked NPCs in the line of the push are pushed
	// too. Not with spawn flag 0x4000, nor by a player with FL_NOTARGET.
	void OnPlayerPush(CBaseEntity *player);
	// The physics-obstruction notice of the movement sink (false: the
	// navigator handles the obstruction as usual).
	virtual bool NoteMoveBlocked(int result) { return false; }

	// ------------------------------------------------------------------
	// Enemy and target conditions (ai_basenpc_enemy.cpp).

	void MarkEnemyEluded();
	void UpdateTargetConditions(CBaseEntity *target);
	void UpdateEnemyChasePath();
	void UpdateTargetChasePath();
	void SetEnemyOccluder(CBaseEntity *entity) { m_hEnemyOccluder = entity; }

	// ------------------------------------------------------------------
	// Library-wide state.

	// The AI debug bits (bits_debugDisableAI, bits_debugStepAI), the step
	// limit "ai_step" raises, and whether the user disabled the AI.
	static int m_nDebugBits;
	static int m_nDebugPauseIndex;
	static bool m_bAIDisabledByUser;
	// The time before which "A.I. Disabled...\n" is not shown again.
	static float m_flNextDisabledNoticeTime;
	// The tick of the next think rebalance.
	static int m_nNextRebalanceTick;

	// ------------------------------------------------------------------
	// Fields.

	// Components.
	CAI_Senses *m_pSenses = nullptr;
	CAI_Motor *m_pMotor = nullptr;
	CAI_LocalNavigator *m_pLocalNavigator = nullptr;
	CAI_MoveProbe *m_pMoveProbe = nullptr;
	CAI_Navigator *m_pNavigator = nullptr;
	CAI_Pathfinder *m_pPathfinder = nullptr;
	CAI_TacticalServices *m_pTacticalServices = nullptr;
	CAI_Enemies *m_pEnemies = nullptr;
	CSound *m_pLockedBestSound = nullptr;

	// Schedule state.
	CAI_Schedule *m_pSchedule = nullptr;
	int m_IdealSchedule = 0;
	AIScheduleState_t m_ScheduleState = {};
	int m_failSchedule = 0;
	CAI_ScheduleBits m_Conditions;
	CAI_ScheduleBits m_CustomInterruptConditions;
	CAI_ScheduleBits m_ConditionsPreIgnore;
	CAI_ScheduleBits m_InverseIgnoreConditions;
	bool m_bForceConditionsGather = false;
	bool m_bConditionsGathered = false;
	bool m_bSkippedChooseEnemy = false;
	int m_NPCState = NPC_STATE_NONE;
	int m_IdealNPCState = NPC_STATE_NONE;
	float m_flLastStateChangeTime = 0.0f;
	int m_afMemory = 0;
	int m_afCapability = 0;

	// Think cycle and efficiency.
	bool m_bUsingStandardThinkTime = false;
	float m_flLastRealThinkTime = 0.0f;
	int m_Efficiency = AIE_NORMAL;
	int m_MoveEfficiency = AIME_NORMAL;
	float m_flNextDecisionTime = 0.0f;
	float m_flTimeLastMovement = 0.0f;
	bool m_bIsMoving = false;
	int m_iDebugPauseIndex = 0;
	int m_nDeferredThinkFrame = -1;
	bool m_bInChoreo = true;
	int m_SleepState = AISS_AWAKE;
	int m_SleepFlags = AI_SLEEP_FLAGS_NONE;
	float m_flWakeRadius = 0.0f;
	bool m_bWakeSquad = false;
	int m_nWakeTick = -1;
	// Phase times of the last AI step, milliseconds: total, conditions,
	// pre-schedule think, schedule maintenance, post-run, movement.
	float m_flThinkTimeTotal = 0.0f;
	float m_flThinkTimeConditions = -1.0f;
	float m_flThinkTimePreSchedule = 0.0f;
	float m_flThinkTimeSchedule = 0.0f;
	float m_flThinkTimePostRun = 0.0f;
	float m_flThinkTimeMove = 0.0f;

	// Enemies and targets.
	CHandle<CBaseEntity> m_hEnemy;
	float m_flTimeEnemyAcquired = 0.0f;
	CHandle<CBaseEntity> m_hTargetEnt;
	CRandStopwatch m_GiveUpOnDeadEnemyTimer;
	CSimpleSimTimer m_FailChooseEnemyTimer;
	CSimpleSimTimer m_UpdateEnemyPosTimer;
	CSimpleSimTimer m_CheckOnGroundTimer;
	int m_EnemiesSerialNumber = -1;
	float m_flAcceptableTimeSeenEnemy = 0.0f;
	float m_flLastEnemyTime = 0.0f;
	CHandle<CBaseEntity> m_hEnemyFilter;
	string_t m_iszEnemyFilterName = nullptr;
	CUtlVector<UnreachableEnt_t> m_UnreachableEnts;
	// Shot statistics: accuracy (-1 none), shots, hits.
	float m_flCurrentAccuracy = -1.0f;
	int m_nShots = 0;
	int m_nHits = 0;

	// Perception.
	float m_flLastSawPlayerTime = 0.0f;
	float m_flIgnoreDangerSoundsUntil = 0.0f;

	// Activities.
	int m_Activity = ACT_RESET;
	int m_translatedActivity = ACT_RESET;
	int m_IdealActivity = ACT_RESET;
	int m_nIdealSequence = -1;
	int m_IdealTranslatedActivity = ACT_RESET;
	int m_IdealWeaponActivity = ACT_RESET;
	int m_iDesiredWeaponState = 0;
	string_t m_iszSceneCustomMoveSeq = nullptr;

	// Task data.
	float m_flWaitFinished = 0.0f;
	float m_flMoveWaitFinished = 0.0f;
	Vector m_vecLastPosition;
	Vector m_vSavePosition;
	Vector m_vInterruptSavePosition;
	Vector m_vecCommandGoal;
	CHandle<CBaseEntity> m_pHintNode;
	float m_flLastAttackTime = 0.0f;
	float m_flLastDamageTime = 0.0f;
	float m_flNextFlinchTime = 0.0f;
	float m_flNextDodgeTime = 0.0f;
	string_t m_iszPendingWeapon = nullptr;
	float m_flSceneTime = 0.0f;
	// The yaw the NPC aims along (degrees); the pose a scripted interaction
	// partner takes is measured from it.
	float m_flInteractionYaw = 0.0f;

	// Scripts.
	int m_scriptState = 0;
	CHandle<CBaseEntity> m_hCine;
	int m_ScriptArrivalActivity = ACT_INVALID;
	string_t m_strScriptArrivalSequence = nullptr;
	bool m_bInAScript = false;

	// Lifecycle.
	bool m_bDidDeathCleanup = false;
	float m_flOriginalYaw = 0.0f;
	float m_flDistTooFar = 0.0f;
	string_t m_spawnEquipment = nullptr;
	CHandle<CBaseEntity> m_hGoalEnt;
	// The door the NPC is opening on its way.
	CHandle<CBaseEntity> m_hOpeningDoor;
	string_t m_strHintGroup = nullptr;
	bool m_bHintGroupNavLimiting = false;
	bool m_bFadeCorpse = false;
	bool m_bImportanRagdoll = false;
	Vector m_vDefaultEyeOffset;
	bool m_bRestoreRoute = false;
	CAI_NPCMovementSink m_MovementSink{this};
	bool m_bCheckContacts = false;
	int m_iDeathPose = -1;
	int m_iDeathFrame = 0;
	float m_flEyeIntegRate = 0.95f;

	// Commanded movement and sounds.
	CAI_MoveMonitor m_CommandMoveMonitor;
	float m_flSoundWaitTime = 0.0f;
	int m_nSoundPriority = 0;

	// Head and eyes.
	float m_flHeadYaw = 0.0f;
	float m_flHeadPitch = 0.0f;
	Vector m_vEyeLookTarget{0.0f, 0.0f, 0.0f};
	Vector m_vCurEyeTarget{0.0f, 0.0f, 0.0f};
	float m_flNextEyeLookTime = 0.0f;
	CHandle<CBaseEntity> m_hEyeLookTarget;

	// Dynamic interactions.
	CUtlVector<ScriptedNPCInteraction_t> m_ScriptedInteractions;
	CHandle<CBaseEntity> m_hInteractionPartner;
	CHandle<CBaseEntity> m_hLastInteractionTestTarget;
	CHandle<CBaseEntity> m_hForcedInteractionPartner;
	Vector m_vecForcedWorldPosition{0.0f, 0.0f, 0.0f};
	bool m_bCannotDieDuringInteraction = false;
	int m_iInteractionState = NPCINT_NOT_RUNNING;
	int m_iInteractionPlaying = -1;

	// Damage, weapons and the move-and-shoot overlay.
	CHandle<CBaseEntity> m_hEnemyOccluder;
	float m_flSumDamage = 0.0f;
	float m_flLastPlayerDamageTime = 0.0f;
	float m_flNextWeaponSearchTime = 0.0f;
	bool m_fNoDamageDecal = false;
	int m_cAmmoLoaded = 0;
	CAI_MoveAndShootOverlay m_MoveAndShootOverlay;

	// The stored path goal (TASK_SET_GOAL).
	CHandle<CBaseEntity> m_hStoredPathTarget;
	Vector m_vecStoredPathGoal{0.0f, 0.0f, 0.0f};
	int m_nStoredPathType = 0;
	int m_fStoredPathFlags = 0;

	// Crouching, player avoidance, the hull and the speed modifier.
	bool m_bCrouchDesired = false;
	bool m_bForceCrouch = false;
	bool m_bIsCrouching = false;
	bool m_bPerformAvoidance = false;
	bool m_bPlayerAvoidState = false;
	bool m_bUsingSmallHull = false;
	bool m_bSpeedModActive = false;
	int m_iSpeedModRadius = 0;
	int m_iSpeedModSpeed = 0;

	// Squads.
	CAI_Squad *m_pSquad = nullptr;
	int m_iMySquadSlot = -1;
	string_t m_SquadName = nullptr;

	// Weapons.
	CAI_ShotRegulator m_ShotRegulator;

	// Debugging records of the schedules that last failed or were interrupted.
	const char *m_failText = nullptr;
	const char *m_interruptText = nullptr;
	CAI_Schedule *m_failedSchedule = nullptr;
	CAI_Schedule *m_interuptSchedule = nullptr;

	// Outputs.
	CBaseEntityOutput m_OnDamaged;
	CBaseEntityOutput m_OnDeath;
	CBaseEntityOutput m_OnHalfHealth;
	CBaseEntityOutput m_OnFoundEnemy;
	CBaseEntityOutput m_OnLostEnemyLOS;
	CBaseEntityOutput m_OnLostEnemy;
	CBaseEntityOutput m_OnFoundPlayer;
	CBaseEntityOutput m_OnLostPlayerLOS;
	CBaseEntityOutput m_OnLostPlayer;
	CBaseEntityOutput m_OnHearWorld;
	CBaseEntityOutput m_OnHearPlayer;
	CBaseEntityOutput m_OnHearCombat;
	CBaseEntityOutput m_OnDamagedByPlayer;
	CBaseEntityOutput m_OnDamagedByPlayerSquad;
	CBaseEntityOutput m_OnDenyCommanderUse;
	CBaseEntityOutput m_OnRappelTouchdown;
	CBaseEntityOutput m_OnSleep;
	CBaseEntityOutput m_OnWake;
	CBaseEntityOutput m_OnForcedInteractionAborted;
	CBaseEntityOutput m_OnForcedInteractionFinished;

private:
	// ChooseEnemy's and BestEnemy's trace ("ai_debug_enemies").
	bool m_bRanAIStep = false;
	static constexpr int kKeptActivities = 4;
	ActivitySequences m_KeptActivitySequences[kKeptActivities];
	int m_nNextKeptActivity = 0;
	int m_nLastKeptActivity = 0;
};

// The NPC of an entity, or none. Only the NPC class answers that it is a
// non-player character, so the answer alone tells the type.
inline CAI_BaseNPC *ToNPC(CBaseEntity *entity)
{
	return entity && entity->IsNonPlayerCharacter() ? static_cast<CAI_BaseNPC *>(entity) : nullptr;
}

// The AI's line-of-sight trace: with "ai_LOS_mode" a line trace with mask
// 0x4081 that passes over the NPC; otherwise mask 0x2004081 through the
// filter given, or a line-of-sight filter for the NPC.
void AI_TraceLOS(const Vector &start, const Vector &end, CBaseEntity *npc, CTraceResult *trace,
	ITraceFilter *filter = nullptr);

// "ai_debug_enemies", "ai_sequence_debug" and the other switches the NPC
// code reads at each use.
extern ConVar ai_debug_enemies;
// 1 reports dynamic interactions; 2 also what their pose does to the
// scripted NPC's animated movement.
extern ConVar ai_debug_dyninteractions;
