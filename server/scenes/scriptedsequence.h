// "scripted_sequence": takes over an NPC, brings it to the mark (waiting,
// walking, running, a custom move or a teleport) and plays up to four named
// sequences on it: the entry, a pre-action idle looping until the script
// begins, the action and a post-action idle. Sequences with one target name
// form a group that starts together; a script can queue behind the one its
// NPC plays, chain to a next script, be cancelled, or be made by code for an
// interaction between two NPCs. The NPC's scripted schedules and tasks drive
// the script through the operations marked "called by the NPC".
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "game_shared/util/matrix4x4.h"

class CAI_BaseNPC;

// How the NPC reaches the mark (m_fMoveTo).
enum ScriptMoveTo_t
{
	CINE_MOVETO_WAIT = 0,
	CINE_MOVETO_WALK = 1,
	CINE_MOVETO_RUN = 2,
	CINE_MOVETO_CUSTOM = 3,
	CINE_MOVETO_TELEPORT = 4,
	CINE_MOVETO_WAIT_FACING = 5,
};

// The NPC's script state (CAI_BaseNPC::m_scriptState).
enum ScriptState_t
{
	SCRIPT_PLAYING = 0,
	SCRIPT_WAIT = 1,
	SCRIPT_POST_IDLE = 2,
	SCRIPT_CLEANUP = 3,
	SCRIPT_WALK_TO_MARK = 4,
	SCRIPT_RUN_TO_MARK = 5,
	SCRIPT_CUSTOM_MOVE_TO_MARK = 6,
};

// Spawn flags of scripted_sequence.
#define SF_SCRIPT_REPEATABLE 0x4
#define SF_SCRIPT_LEAVECORPSE 0x8
#define SF_SCRIPT_START_ON_SPAWN 0x10
#define SF_SCRIPT_NOINTERRUPT 0x20
#define SF_SCRIPT_OVERRIDESTATE 0x40
#define SF_SCRIPT_NO_TELEPORT_AT_END 0x80
#define SF_SCRIPT_LOOP_IN_POST_IDLE 0x100
#define SF_SCRIPT_HIGH_PRIORITY 0x200
#define SF_SCRIPT_SEARCH_CYCLICALLY 0x400
#define SF_SCRIPT_NO_COMPLAINTS 0x800

class CAI_ScriptedSequence : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_ScriptedSequence"; }
	void SpawnEntity() override;
	// Finds the next script named by "m_iszNextScript" (the name is cleared
	// when there is none).
	void ActivateOnLevelStart() override;
	// Never carried across a level transition.
	int GetCapabilityFlags() override;
	void DrawDebugShapes() override;
	int DrawDebugText() override;
	void HandleTouch(CBaseEntity *other) override {}
	void HandleBlocked(CBaseEntity *blocker) override {}
	// Cancels the script before the entity goes.
	void PrepareForRemoval() override;

	// The search think: takes an NPC over, or cancels the group and looks
	// again a second later.
	void ScriptThink();

	void InputMoveToPosition(inputdata_t &data);
	void InputBeginSequence(inputdata_t &data);
	void InputCancelSequence(inputdata_t &data);
	void InputScriptPlayerDeath(inputdata_t &data);

	// Searching and taking the NPC.
	CAI_BaseNPC *FindActorNPC();
	bool AcquireActor();
	void TakeOverActor();
	// Group start: with the flag, counts the group into m_iDelay; without,
	// counts every member down and starts those that reach 0.
	void UpdateGroupDelay(bool delay);

	// Called by the NPC.
	bool PlayScriptSequence(CAI_BaseNPC *npc, string_t name, bool completeWhenEmpty);
	void CatchUpToStart(CAI_BaseNPC *npc);
	bool IsActionFinished(CAI_BaseNPC *npc);
	void OnActionDone(CAI_BaseNPC *npc);
	void OnPostIdleDone(CAI_BaseNPC *npc);
	bool IsDelayOver() const { return m_iDelay < 1; }
	bool IsAwaitingBegin() const { return m_bWaitForBeginSequence; }
	void FireBeginOutput();
	void SetInterruptAllowed(bool allow);
	void FireScriptEventOutput(int event);
	bool IsInterruptAllowed();
	bool AcceptsQueuedScript();
	void CancelGroup();
	static void CancelOne(CBaseEntity *entity, bool pretendSuccess);
	void EndActionLoop(bool wholeGroup);
	void ForceActor(CAI_BaseNPC *npc, bool dontCancelOthers);
	void SetInteractionPose(CBaseEntity *partner, const Matrix4x4 &pose);
	// Pulls the position the NPC's animation is about to reach toward its
	// pose relative to the interaction partner, in proportion to the
	// partner's cycle (only while the entry plays, when there is one).
	void AdjustAutoMovement(Vector &position);
	// The spawn idle of the first start-on-spawn script waiting for the NPC.
	static const char *FindSpawnPreIdle(CAI_BaseNPC *npc);

	// Gives the NPC back its schedule and, after a moving action, its ground.
	void ReleaseActorSchedule(CAI_BaseNPC *npc, int savedFlags);
	// Starts the sequence on the group's (with the flag) and this script's NPC.
	void SyncGroupToSequence(int scriptState, string_t name, bool wholeGroup);

	CAI_BaseNPC *TargetNPC() const;
	CAI_ScriptedSequence *NextCine() const;
	bool IsTeleportingDueToMoveTo() const { return m_bIsTeleportingDueToMoveTo; }

	string_t m_iszEntry = nullptr;
	string_t m_iszPreIdle = nullptr;
	string_t m_iszPlay = nullptr;
	string_t m_iszPostIdle = nullptr;
	string_t m_iszCustomMove = nullptr;
	string_t m_iszNextScript = nullptr;
	string_t m_iszEntity = nullptr;
	int32 m_fMoveTo = 0;
	float m_flRadius = 0.0f;
	float m_flRepeat = 0.0f;
	bool m_bIsPlayingEntry = false;
	bool m_bLoopActionSequence = false;
	bool m_bSynchPostIdles = false;
	int32 m_iDelay = 0;
	float m_startTime = 0.0f;
	bool m_bWaitForBeginSequence = false;
	int32 m_saved_effects = 0;
	int32 m_savedFlags = 0;
	bool m_interruptable = false;
	bool m_sequenceStarted = false;
	CHandle<CBaseEntity> m_hTargetEnt;
	CHandle<CBaseEntity> m_hNextCine;
	CHandle<CBaseEntity> m_hLastFoundEntity;
	CHandle<CBaseEntity> m_hForcedTarget;
	bool m_bDontCancelOtherSequences = false;
	bool m_bForceSynch = false;
	bool m_bThinking = false;
	bool m_bInitiatedSelfDelete = false;
	bool m_bIsTeleportingDueToMoveTo = false;
	Matrix4x4 m_matInteractionPosition;
	CHandle<CBaseEntity> m_hInteractionRelativeEntity;
	bool m_bTargetWasAsleep = false;
	int32 m_iPlayerDeathBehavior = 0;
	CBaseEntityOutput m_OnBeginSequence;
	CBaseEntityOutput m_OnEndSequence;
	CBaseEntityOutput m_OnPostIdleEndSequence;
	CBaseEntityOutput m_OnCancelSequence;
	CBaseEntityOutput m_OnCancelFailedSequence;
	CBaseEntityOutput m_OnScriptEvent[8];

private:
	// The group: every entity with this entity's target name.
	template <class F>
	void ForEachGroupMember(F &&visit);
	void StartSearchThink(float when);
};

// The NPC's current script, or none.
CAI_ScriptedSequence *NpcScript(CAI_BaseNPC *npc);
