// What of an NPC survives a saved game, what maps set on it, its inputs and
// outputs (the description "CAI_BaseNPC"), its own save and restore steps,
// and its network table "DT_AI_BaseNPC".
//
// The NPC's save writes, in order: the extended header
// ("AIExtendedSaveHeader_t", version 5: which of enemy, target and route it
// had, the names of its current, ideal and failure schedules, the CRC-32 of
// the current schedule's tasks and its sequence's name); a block of the four
// condition sets, each as the names of its set conditions followed by an
// empty text; a block with the navigator's route; then the described fields.
// On restore the schedule is resumed only when it is the same schedule (same
// name, same task list) and what it depended on came back; otherwise the NPC
// chooses a new one at its next think.
#include <cstring>

#include "game_shared/save/saverestore.h"
#include "game_shared/save/utlvectordataops.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/animation/activitydataops.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/serverclass.h"
#include "server/effects/soundent.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/checksum_crc.h"
#include "tier1/strtools.h"

// An embedded object held through a pointer.
#define DEFINE_EMBEDDED_PTR(name, type) \
	DEFINE_FIELD_FULL(name, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr, type::BuildDataDescMap(), \
		static_cast<int32>(sizeof(type)))

namespace
{
// The NPC's extended save header.
struct AIExtendedSaveHeader_t
{
	DECLARE_DATADESC_MAP()

	// The names are saved as their whole fields: every byte after a name's
	// terminator is zero, never what the memory held before.
	AIExtendedSaveHeader_t()
		: version(kCurrentVersion), flags(0), szSchedule{}, scheduleCrc(0), szIdealSchedule{}, szFailSchedule{},
		  szSequence{}
	{
	}

	enum
	{
		// RestoreState checks this number before reading each part: conditions need 2, schedule
		// names 3, the sequence 4 and the navigator block 5. A change to what is written needs a
		// new number and a matching check there.
		kCurrentVersion = 5,
		// The size of the name fields in the save itself, including the terminator. Longer names
		// are cut on copying and would then not be found on restore.
		kNameSize = 128,
	};
	// Header flags.
	enum
	{
		// These bits are stored in saved games, so their values must not change. Each records that
		// something was present at save time, which lets the restore tell "was lost" from "never
		// had one".
		kHadEnemy = 0x1,
		kHadTarget = 0x2,
		kHadRoute = 0x4,
	};

	int16 version;
	int32 flags;
	char szSchedule[kNameSize];
	int32 scheduleCrc;
	char szIdealSchedule[kNameSize];
	char szFailSchedule[kNameSize];
	char szSequence[kNameSize];
};

// These must outlive the data description, which keeps their addresses.
CUtlVectorDataOps<UnreachableEnt_t> s_UnreachableEntsOps;
CUtlVectorDataOps<ScriptedNPCInteraction_t> s_InteractionsOps;

// The CRC-32 of a schedule's tasks (8 bytes each).
int32 ScheduleCrc(const CAI_Schedule *schedule)
{
	// The id and the value are hashed one after the other, so both the order of the tasks and
	// their data count. Two tasks make 16 bytes. Changing, adding or moving a task gives another
	// checksum, and saves made in the middle of that schedule no longer resume it.
	CRC32_t crc;
	Crc32_Init(&crc);
	for (int i = 0; i < schedule->NumTasks(); ++i)
	{
		const AI_TaskEntry &task = schedule->GetTaskList()[i];
		const int32 id = task.iTask;
		const float data = task.flTaskData;
		Crc32_Update(&crc, &id, sizeof(id));
		Crc32_Update(&crc, &data, sizeof(data));
	}
	Crc32_Final(&crc);
	// Signed because the header field is an int32. The restore compares two values that went
	// through the same cast, so a checksum with the top bit set still matches.
	return static_cast<int32>(crc);
}

// Conditions are saved by name rather than by bit number, so a save still loads when the numbering
// of conditions changes. The name lookup works on global ids, hence the base added to each bit.
void WriteConditions(ISave &save, CAI_BaseNPC *npc, const CAI_ScheduleBits &bits)
{
	for (int bit = 0; bit < CAI_ScheduleBits::BITS; ++bit)
	{
		if (!bits.IsBitSet(bit))
			continue;
		const char *name = npc->ConditionIdName(GLOBAL_IDS_BASE + bit);
		if (!name)
			break;
		save.WriteString(name);
	}
	// Written even when no condition is set. Four lists follow each other in one block, and
	// without this end mark the reader would take the next list's names as its own.
	save.WriteString("");
}

// The counterpart of WriteConditions. The set is cleared first, so nothing the NPC held before the
// restore survives, even if the data ends at once.
void ReadConditions(IRestore &restore, CAI_ScheduleBits &bits)
{
	bits.ClearAll();
	char name[256];
	// At most one name per condition, and the list ends at an empty name (or
	// at the end of the data).
	for (int i = 0; i <= CAI_ScheduleBits::BITS; ++i)
	{
		// The loop allows one read more than there are conditions. A list naming all of them still
		// has its empty end mark consumed, and the next list starts in the right place.
		if (restore.ReadString(name, sizeof(name), 0) <= 0)
			break;
		const int id = ConditionIdOfName(name);
		// A name this build doesn't know is skipped and the rest of the list is still read. Known
		// ids are global, so the base is taken off again to get the bit.
		if (id != -1)
			bits.Set(id - GLOBAL_IDS_BASE);
	}
}

// The name of a schedule id, or "" for none, SCHED_NONE and SCHED_AISCRIPT.
void ScheduleNameInto(CAI_BaseNPC *npc, int scheduleId, char *out, int size)
{
	// Set first, so each early exit and a failed lookup leave an empty name, which the restore
	// reads as "nothing saved".
	out[0] = '\0';
	const int globalId = npc->ScheduleIdToGlobal(scheduleId);
	// Ids are compared in their global form, because a schedule id is local to the NPC's class
	// until it is translated.
	if (globalId == -1 || globalId == npc->ScheduleIdToGlobal(SCHED_NONE) ||
		globalId == npc->ScheduleIdToGlobal(SCHED_AISCRIPT))
		return;
	if (const char *name = g_AI_SchedulesNamespace.IdToSymbol(globalId))
		V_CopyString(out, name, size);
}
} // namespace

// ---------------------------------------------------------------------------
// Descriptions.

BEGIN_SIMPLE_DATADESC(AIExtendedSaveHeader_t)
	DEFINE_FIELD(version, FIELD_SHORT),
	DEFINE_FIELD(flags, FIELD_INTEGER),
	DEFINE_ARRAY(szSchedule, FIELD_CHARACTER, AIExtendedSaveHeader_t::kNameSize),
	DEFINE_FIELD(scheduleCrc, FIELD_INTEGER),
	DEFINE_ARRAY(szIdealSchedule, FIELD_CHARACTER, AIExtendedSaveHeader_t::kNameSize),
	DEFINE_ARRAY(szFailSchedule, FIELD_CHARACTER, AIExtendedSaveHeader_t::kNameSize),
	DEFINE_ARRAY(szSequence, FIELD_CHARACTER, AIExtendedSaveHeader_t::kNameSize),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(AIScheduleState_t)
	DEFINE_FIELD(iCurTask, FIELD_INTEGER),
	DEFINE_FIELD(fTaskStatus, FIELD_INTEGER),
	DEFINE_FIELD(timeStarted, FIELD_TIME),
	DEFINE_FIELD(timeCurTaskStarted, FIELD_TIME),
	DEFINE_FIELD_FULL(taskFailureCode, FIELD_INTEGER, 1, FDESC_SAVE, nullptr, nullptr, nullptr, 4),
	DEFINE_FIELD(iTaskInterrupt, FIELD_INTEGER),
	DEFINE_FIELD(bTaskRanAutomovement, FIELD_BOOLEAN),
	DEFINE_FIELD(bTaskUpdatedYaw, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(UnreachableEnt_t)
	DEFINE_FIELD(hUnreachableEnt, FIELD_EHANDLE),
	DEFINE_FIELD(fExpireTime, FIELD_TIME),
	DEFINE_FIELD(vLocationWhenUnreachable, FIELD_POSITION_VECTOR),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(ScriptedNPCInteraction_Phases_t)
	DEFINE_FIELD(iszSequence, FIELD_STRING),
	DEFINE_FIELD(iActivity, FIELD_INTEGER),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(ScriptedNPCInteraction_t)
	DEFINE_FIELD(iszInteractionName, FIELD_STRING),
	DEFINE_FIELD(iFlags, FIELD_INTEGER),
	DEFINE_FIELD(iTriggerMethod, FIELD_INTEGER),
	DEFINE_FIELD(iLoopBreakTriggerMethod, FIELD_INTEGER),
	DEFINE_FIELD(vecRelativeOrigin, FIELD_VECTOR),
	DEFINE_FIELD(angRelativeAngles, FIELD_VECTOR),
	DEFINE_FIELD(vecRelativeVelocity, FIELD_VECTOR),
	DEFINE_FIELD(flDelay, FIELD_FLOAT),
	DEFINE_FIELD(flDistSqr, FIELD_FLOAT),
	DEFINE_FIELD(iszMyWeapon, FIELD_STRING),
	DEFINE_FIELD(iszTheirWeapon, FIELD_STRING),
	DEFINE_FIELD_FULL(sPhases, FIELD_EMBEDDED, SNPCINT_NUM_PHASES, FDESC_SAVE, nullptr, nullptr,
		ScriptedNPCInteraction_Phases_t::BuildDataDescMap(), static_cast<int32>(sizeof(ScriptedNPCInteraction_Phases_t))),
	DEFINE_FIELD(matDesiredLocalToWorld, FIELD_VMATRIX),
	DEFINE_FIELD(bValidOnCurrentEnemy, FIELD_BOOLEAN),
	DEFINE_FIELD(flNextAttemptTime, FIELD_TIME),
END_DATADESC()

BEGIN_DATADESC(CAI_BaseNPC)
	DEFINE_EMBEDDED(m_ScheduleState),
	DEFINE_FIELD(m_IdealSchedule, FIELD_INTEGER),
	DEFINE_FIELD(m_failSchedule, FIELD_INTEGER),
	DEFINE_FIELD(m_bUsingStandardThinkTime, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flLastRealThinkTime, FIELD_TIME),
	DEFINE_FIELD(m_bForceConditionsGather, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bConditionsGathered, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bSkippedChooseEnemy, FIELD_BOOLEAN),
	DEFINE_FIELD(m_NPCState, FIELD_INTEGER),
	DEFINE_FIELD(m_IdealNPCState, FIELD_INTEGER),
	DEFINE_FIELD(m_flLastStateChangeTime, FIELD_TIME),
	DEFINE_FIELD(m_Efficiency, FIELD_INTEGER),
	DEFINE_FIELD(m_MoveEfficiency, FIELD_INTEGER),
	DEFINE_FIELD(m_flNextDecisionTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_SleepState, FIELD_INTEGER, "sleepstate"),
	DEFINE_FIELD(m_SleepFlags, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flWakeRadius, FIELD_FLOAT, "wakeradius"),
	DEFINE_KEYFIELD(m_bWakeSquad, FIELD_BOOLEAN, "wakesquad"),
	DEFINE_FIELD(m_nWakeTick, FIELD_TICK),
	DEFINE_CUSTOM_FIELD(m_Activity, GetActivityDataOps()),
	DEFINE_CUSTOM_FIELD(m_translatedActivity, GetActivityDataOps()),
	DEFINE_CUSTOM_FIELD(m_IdealActivity, GetActivityDataOps()),
	DEFINE_CUSTOM_FIELD(m_IdealTranslatedActivity, GetActivityDataOps()),
	DEFINE_CUSTOM_FIELD(m_IdealWeaponActivity, GetActivityDataOps()),
	DEFINE_FIELD(m_nIdealSequence, FIELD_INTEGER),
	DEFINE_EMBEDDED_PTR(m_pSenses, CAI_Senses),
	DEFINE_EMBEDDED_PTR(m_pLockedBestSound, CSound),
	DEFINE_FIELD(m_hEnemy, FIELD_EHANDLE),
	DEFINE_FIELD(m_flTimeEnemyAcquired, FIELD_TIME),
	DEFINE_FIELD(m_hTargetEnt, FIELD_EHANDLE),
	DEFINE_EMBEDDED(m_GiveUpOnDeadEnemyTimer),
	DEFINE_EMBEDDED(m_FailChooseEnemyTimer),
	DEFINE_FIELD(m_EnemiesSerialNumber, FIELD_INTEGER),
	DEFINE_FIELD(m_flAcceptableTimeSeenEnemy, FIELD_TIME),
	DEFINE_EMBEDDED(m_UpdateEnemyPosTimer),
	DEFINE_FIELD(m_vecCommandGoal, FIELD_VECTOR),
	DEFINE_EMBEDDED(m_CommandMoveMonitor),
	DEFINE_FIELD(m_flSoundWaitTime, FIELD_TIME),
	DEFINE_FIELD(m_nSoundPriority, FIELD_INTEGER),
	DEFINE_FIELD(m_flIgnoreDangerSoundsUntil, FIELD_TIME),
	DEFINE_FIELD(m_afCapability, FIELD_INTEGER),
	DEFINE_FIELD(m_flMoveWaitFinished, FIELD_TIME),
	DEFINE_FIELD(m_hOpeningDoor, FIELD_EHANDLE),
	DEFINE_EMBEDDED_PTR(m_pNavigator, CAI_Navigator),
	DEFINE_EMBEDDED_PTR(m_pLocalNavigator, CAI_LocalNavigator),
	DEFINE_EMBEDDED_PTR(m_pPathfinder, CAI_Pathfinder),
	DEFINE_EMBEDDED_PTR(m_pMoveProbe, CAI_MoveProbe),
	DEFINE_EMBEDDED_PTR(m_pMotor, CAI_Motor),
	DEFINE_CUSTOM_FIELD(m_UnreachableEnts, &s_UnreachableEntsOps),
	DEFINE_FIELD(m_hInteractionPartner, FIELD_EHANDLE),
	DEFINE_FIELD(m_hLastInteractionTestTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_hForcedInteractionPartner, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecForcedWorldPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bCannotDieDuringInteraction, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iInteractionState, FIELD_INTEGER),
	DEFINE_FIELD(m_iInteractionPlaying, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_ScriptedInteractions, &s_InteractionsOps),
	DEFINE_FIELD(m_flInteractionYaw, FIELD_FLOAT),
	DEFINE_EMBEDDED(m_CheckOnGroundTimer),
	DEFINE_FIELD(m_vDefaultEyeOffset, FIELD_VECTOR),
	DEFINE_FIELD(m_flNextEyeLookTime, FIELD_TIME),
	DEFINE_FIELD(m_flEyeIntegRate, FIELD_FLOAT),
	DEFINE_FIELD(m_vEyeLookTarget, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vCurEyeTarget, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_hEyeLookTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_flHeadYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_flHeadPitch, FIELD_FLOAT),
	DEFINE_FIELD(m_flOriginalYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_bInAScript, FIELD_BOOLEAN),
	DEFINE_FIELD(m_scriptState, FIELD_INTEGER),
	DEFINE_FIELD(m_hCine, FIELD_EHANDLE),
	DEFINE_CUSTOM_FIELD(m_ScriptArrivalActivity, GetActivityDataOps()),
	DEFINE_FIELD(m_strScriptArrivalSequence, FIELD_STRING),
	DEFINE_FIELD(m_flSceneTime, FIELD_TIME),
	DEFINE_FIELD(m_iszSceneCustomMoveSeq, FIELD_STRING),
	DEFINE_FIELD(m_afMemory, FIELD_INTEGER),
	DEFINE_FIELD(m_hEnemyOccluder, FIELD_EHANDLE),
	DEFINE_FIELD(m_flSumDamage, FIELD_FLOAT),
	DEFINE_FIELD(m_flLastDamageTime, FIELD_TIME),
	DEFINE_FIELD(m_flLastPlayerDamageTime, FIELD_TIME),
	DEFINE_FIELD(m_flLastSawPlayerTime, FIELD_TIME),
	DEFINE_FIELD(m_flLastAttackTime, FIELD_TIME),
	DEFINE_FIELD(m_flLastEnemyTime, FIELD_TIME),
	DEFINE_FIELD(m_flNextWeaponSearchTime, FIELD_TIME),
	DEFINE_FIELD(m_iszPendingWeapon, FIELD_STRING),
	DEFINE_EMBEDDED(m_ShotRegulator),
	DEFINE_FIELD(m_iDesiredWeaponState, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_SquadName, FIELD_STRING, "squadname"),
	DEFINE_FIELD(m_iMySquadSlot, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_strHintGroup, FIELD_STRING, "hintgroup"),
	DEFINE_KEYFIELD(m_bHintGroupNavLimiting, FIELD_BOOLEAN, "hintlimiting"),
	DEFINE_EMBEDDED_PTR(m_pTacticalServices, CAI_TacticalServices),
	DEFINE_FIELD(m_flWaitFinished, FIELD_TIME),
	DEFINE_FIELD(m_flNextFlinchTime, FIELD_TIME),
	DEFINE_FIELD(m_flNextDodgeTime, FIELD_TIME),
	DEFINE_EMBEDDED(m_MoveAndShootOverlay),
	DEFINE_FIELD(m_vecLastPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vSavePosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vInterruptSavePosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_pHintNode, FIELD_EHANDLE),
	DEFINE_FIELD(m_cAmmoLoaded, FIELD_INTEGER),
	DEFINE_FIELD(m_flDistTooFar, FIELD_FLOAT),
	DEFINE_FIELD(m_hGoalEnt, FIELD_EHANDLE),
	DEFINE_FIELD(m_flTimeLastMovement, FIELD_TIME),
	DEFINE_KEYFIELD(m_spawnEquipment, FIELD_STRING, "additionalequipment"),
	DEFINE_FIELD(m_fNoDamageDecal, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hStoredPathTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecStoredPathGoal, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_nStoredPathType, FIELD_INTEGER),
	DEFINE_FIELD(m_fStoredPathFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_bDidDeathCleanup, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bCrouchDesired, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bForceCrouch, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bIsCrouching, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bPerformAvoidance, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bIsMoving, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bFadeCorpse, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iDeathPose, FIELD_INTEGER),
	DEFINE_FIELD(m_iDeathFrame, FIELD_INTEGER),
	DEFINE_FIELD(m_bCheckContacts, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bSpeedModActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iSpeedModRadius, FIELD_INTEGER),
	DEFINE_FIELD(m_iSpeedModSpeed, FIELD_INTEGER),
	DEFINE_FIELD(m_hEnemyFilter, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_iszEnemyFilterName, FIELD_STRING, "enemyfilter"),
	DEFINE_FIELD(m_bImportanRagdoll, FIELD_BOOLEAN),
	DEFINE_OUTPUT(m_OnDamaged, "OnDamaged"),
	DEFINE_OUTPUT(m_OnDeath, "OnDeath"),
	DEFINE_OUTPUT(m_OnHalfHealth, "OnHalfHealth"),
	DEFINE_OUTPUT(m_OnFoundEnemy, "OnFoundEnemy"),
	DEFINE_OUTPUT(m_OnLostEnemyLOS, "OnLostEnemyLOS"),
	DEFINE_OUTPUT(m_OnLostEnemy, "OnLostEnemy"),
	DEFINE_OUTPUT(m_OnFoundPlayer, "OnFoundPlayer"),
	DEFINE_OUTPUT(m_OnLostPlayerLOS, "OnLostPlayerLOS"),
	DEFINE_OUTPUT(m_OnLostPlayer, "OnLostPlayer"),
	DEFINE_OUTPUT(m_OnHearWorld, "OnHearWorld"),
	DEFINE_OUTPUT(m_OnHearPlayer, "OnHearPlayer"),
	DEFINE_OUTPUT(m_OnHearCombat, "OnHearCombat"),
	DEFINE_OUTPUT(m_OnDamagedByPlayer, "OnDamagedByPlayer"),
	DEFINE_OUTPUT(m_OnDamagedByPlayerSquad, "OnDamagedByPlayerSquad"),
	DEFINE_OUTPUT(m_OnDenyCommanderUse, "OnDenyCommanderUse"),
	DEFINE_OUTPUT(m_OnRappelTouchdown, "OnRappelTouchdown"),
	DEFINE_OUTPUT(m_OnWake, "OnWake"),
	DEFINE_OUTPUT(m_OnSleep, "OnSleep"),
	DEFINE_OUTPUT(m_OnForcedInteractionAborted, "OnForcedInteractionAborted"),
	DEFINE_OUTPUT(m_OnForcedInteractionFinished, "OnForcedInteractionFinished"),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetRelationship", InputSetRelationship),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth),
	DEFINE_INPUTFUNC(FIELD_VOID, "BeginRappel", InputBeginRappel),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetSquad", InputSetSquad),
	DEFINE_INPUTFUNC(FIELD_VOID, "Wake", InputWake),
	DEFINE_INPUTFUNC(FIELD_STRING, "ForgetEntity", InputForgetEntity),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "IgnoreDangerSounds", InputIgnoreDangerSounds),
	DEFINE_INPUTFUNC(FIELD_VOID, "Break", InputBreak),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartScripting", InputStartScripting),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopScripting", InputStopScripting),
	DEFINE_INPUTFUNC(FIELD_VOID, "GagEnable", InputGagEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "GagDisable", InputGagDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "InsideTransition", InputInsideTransition),
	DEFINE_INPUTFUNC(FIELD_VOID, "OutsideTransition", InputOutsideTransition),
	DEFINE_INPUTFUNC(FIELD_VOID, "ActivateSpeedModifier", InputActivateSpeedModifier),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableSpeedModifier", InputDisableSpeedModifier),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetSpeedModRadius", InputSetSpeedModifierRadius),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetSpeedModSpeed", InputSetSpeedModifierSpeed),
	DEFINE_INPUTFUNC(FIELD_VOID, "HolsterWeapon", InputHolsterWeapon),
	DEFINE_INPUTFUNC(FIELD_VOID, "HolsterAndDestroyWeapon", InputHolsterAndDestroyWeapon),
	DEFINE_INPUTFUNC(FIELD_VOID, "UnholsterWeapon", InputUnholsterWeapon),
	DEFINE_INPUTFUNC(FIELD_STRING, "ForceInteractionWithNPC", InputForceInteractionWithNPC),
	DEFINE_INPUTFUNC(FIELD_STRING, "UpdateEnemyMemory", InputUpdateEnemyMemory),
	DEFINE_USEFUNC(NPCUse),
	DEFINE_FUNCTION(CallNPCThink),
	DEFINE_FUNCTION(CorpseFallThink),
	DEFINE_FUNCTION(NPCInitThink),
END_DATADESC()

// ---------------------------------------------------------------------------
// The network table.

#define NPC_OFFSET(field) static_cast<int>(offsetof(CAI_BaseNPC, field))

BEGIN_SEND_TABLE(DT_AI_BaseNPC)
	MakeSendPropTable("baseclass", 0, &DT_BaseCombatCharacter),
	MakeSendPropInteger("m_lifeState", NPC_OFFSET(m_lifeState), 1, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bPerformAvoidance", NPC_OFFSET(m_bPerformAvoidance), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bIsMoving", NPC_OFFSET(m_bIsMoving), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bFadeCorpse", NPC_OFFSET(m_bFadeCorpse), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iDeathPose", NPC_OFFSET(m_iDeathPose), 4, 11, 0),
	MakeSendPropInteger("m_iDeathFrame", NPC_OFFSET(m_iDeathFrame), 4, 5, 0),
	MakeSendPropInteger("m_bSpeedModActive", NPC_OFFSET(m_bSpeedModActive), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iSpeedModRadius", NPC_OFFSET(m_iSpeedModRadius), 4, -1, 0),
	MakeSendPropInteger("m_iSpeedModSpeed", NPC_OFFSET(m_iSpeedModSpeed), 4, -1, 0),
	MakeSendPropInteger("m_bImportanRagdoll", NPC_OFFSET(m_bImportanRagdoll), 1, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_AI_BaseNPC)

IMPLEMENT_SERVER_CLASS_RECORD(CAI_BaseNPC, DT_AI_BaseNPC)

CServerClassRecord *CAI_BaseNPC::GetNetworkClass()
{
	return &g_CAI_BaseNPC_ServerClass;
}

// ---------------------------------------------------------------------------
// Saving.

int CAI_BaseNPC::SaveState(ISave &save)
{
	// RestoreState must read in exactly the order written here: header, condition block, navigator
	// block, then the base class with the described fields. There are no tags between the parts to
	// recover by, so a step added or moved here has to be added or moved there too.
	AIExtendedSaveHeader_t header;
	// Only the presence of the enemy is noted. The handle itself is among the described fields,
	// and the restore checks whether it still leads to an entity.
	if (GetTargetEnemyConst())
		header.flags |= AIExtendedSaveHeader_t::kHadEnemy;
	if (m_hTargetEnt.Get())
		header.flags |= AIExtendedSaveHeader_t::kHadTarget;
	if (m_pNavigator && m_pNavigator->HasActiveRoute())
		header.flags |= AIExtendedSaveHeader_t::kHadRoute;
	// With no schedule running the name stays empty and the checksum 0. The empty name alone makes
	// the restore choose a new schedule.
	if (m_pSchedule)
	{
		V_CopyString(header.szSchedule, m_pSchedule->GetName(), sizeof(header.szSchedule));
		header.scheduleCrc = ScheduleCrc(m_pSchedule);
	}
	// Schedules go out by name because their ids are given at run time and may differ when the
	// game is loaded.
	ScheduleNameInto(this, m_IdealSchedule, header.szIdealSchedule, sizeof(header.szIdealSchedule));
	ScheduleNameInto(this, m_failSchedule, header.szFailSchedule, sizeof(header.szFailSchedule));
	// A sequence number has a name only through the model, so without a model or with a negative
	// sequence the name stays empty and the restore leaves the sequence alone.
	if (StudioHeader() && m_nSequence >= 0)
	{
		if (const char *sequence = SequenceName(m_nSequence))
			V_CopyString(header.szSequence, sequence, sizeof(header.szSequence));
	}
	save.WriteAll(&header, AIExtendedSaveHeader_t::BuildDataDescMap());

	save.StartBlock();
	WriteConditions(save, this, m_Conditions);
	WriteConditions(save, this, m_CustomInterruptConditions);
	WriteConditions(save, this, m_ConditionsPreIgnore);
	// The member holds a set bit for each condition that is not ignored. Inverting a copy yields
	// the ignored ones: if only bit 5 is clear in the member, the list holds just that condition's
	// name. The member itself is not touched.
	CAI_ScheduleBits ignored = m_InverseIgnoreConditions;
	ignored.Invert();
	WriteConditions(save, this, ignored);
	save.EndBlock();

	// The block is opened and closed even without a navigator, so that the reader, which does the
	// same, stays in step.
	save.StartBlock();
	if (m_pNavigator)
		m_pNavigator->Save(save);
	save.EndBlock();

	// The base class comes last, and its result is the result of the whole save.
	return BaseClass::SaveState(save);
}

// Works in two halves. The first reads the data in the order SaveState wrote it. The second, once
// handles and state are back, decides whether the saved schedule can go on; if not, it clears what
// belonged to it. The route is only marked here, and AfterRestore finds it again.
int CAI_BaseNPC::RestoreState(IRestore &restore)
{
	AIExtendedSaveHeader_t header;
	// After a failed read the header may be half filled, so it is replaced by an empty one. Its
	// empty schedule name then leads to a new choice of schedule.
	if (!restore.ReadAll(&header, AIExtendedSaveHeader_t::BuildDataDescMap()))
		header = AIExtendedSaveHeader_t();
	// The names come from the save as raw fields. If one fills all 128 bytes it has no terminator,
	// and the string calls below would run past its end.
	header.szSchedule[sizeof(header.szSchedule) - 1] = '\0';
	header.szIdealSchedule[sizeof(header.szIdealSchedule) - 1] = '\0';
	header.szFailSchedule[sizeof(header.szFailSchedule) - 1] = '\0';
	header.szSequence[sizeof(header.szSequence) - 1] = '\0';

	if (header.version >= 3)
	{
		// An empty name leaves the id as it is. A name that no longer belongs to a schedule gives
		// 0.
		if (header.szIdealSchedule[0])
		{
			CAI_Schedule *ideal = g_AI_SchedulesManager.GetScheduleByName(header.szIdealSchedule);
			m_IdealSchedule = ideal ? ideal->GetId() : 0;
		}
		if (header.szFailSchedule[0])
		{
			CAI_Schedule *fail = g_AI_SchedulesManager.GetScheduleByName(header.szFailSchedule);
			m_failSchedule = fail ? fail->GetId() : 0;
		}
	}
	// Older saves don't hold this block. Reading it anyway would consume the data that follows.
	if (header.version >= 2)
	{
		restore.StartBlock();
		ReadConditions(restore, m_Conditions);
		ReadConditions(restore, m_CustomInterruptConditions);
		ReadConditions(restore, m_ConditionsPreIgnore);
		ReadConditions(restore, m_InverseIgnoreConditions);
		// The list names the ignored conditions, while the member needs the others. An empty list
		// therefore becomes a set with every bit on, meaning nothing is ignored.
		m_InverseIgnoreConditions.Invert();
		restore.EndBlock();
	}
	if (header.version >= 5)
	{
		restore.StartBlock();
		// The navigator may be absent here even if the save had one; the block is still opened and
		// closed around the gap.
		if (m_pNavigator)
			m_pNavigator->Restore(restore);
		restore.EndBlock();
	}

	// Everything below relies on this call: the enemy, target and script handles, the NPC state
	// and the failure code come back with the described fields. A failure here ends the restore
	// with 0.
	if (!BaseClass::RestoreState(restore))
		return 0;
	// An interaction index the restored list does not hold plays nothing.
	if (m_iInteractionPlaying < 0 || m_iInteractionPlaying >= m_ScriptedInteractions.Count())
		m_iInteractionPlaying = -1;

	// Collects each reason not to resume. The schedule itself is looked up only if none was found.
	bool dropSchedule = false;
	if (header.version >= 4 && header.szSequence[0] && StudioHeader())
	{
		// Looked up by name because a changed model may number its sequences differently.
		const int sequence = FindSequenceByName(header.szSequence);
		if (sequence != -1)
		{
			AssignSequence(sequence);
		}
		else
		{
			Msg("Discarding missing sequence %s on load.\n", header.szSequence);
			// Sequence 0 stands in for the missing one. The schedule goes too, since its current
			// task may be waiting on an animation that no longer exists.
			AssignSequence(0);
			dropSchedule = true;
		}
	}
	// The NPC was in a scripted scene, but the script entity did not come back, for example
	// because it stayed behind in the previous level. It is handled apart because the NPC must
	// also leave the script state.
	const bool scriptGone = m_NPCState == NPC_STATE_SCRIPT && !m_hCine.Get();
	// An enemy or target counts as lost only if the flag says there was one. An NPC saved without
	// an enemy can resume without one.
	if (scriptGone || !header.szSchedule[0] || header.version < 3 ||
		((header.flags & AIExtendedSaveHeader_t::kHadEnemy) && !GetEnemy()) ||
		((header.flags & AIExtendedSaveHeader_t::kHadTarget) && !m_hTargetEnt.Get()))
		dropSchedule = true;
	// Only the low 32 bits of the code are saved; a code past the table
	// (a failure text of the saving run) becomes "No Target".
	const int32 savedCode = static_cast<int32>(m_ScheduleState.taskFailureCode);
	// A saved code of -1, or one equal to NUM_FAIL_CODES, becomes FAIL_NO_TARGET. The valid range
	// is 0 to NUM_FAIL_CODES - 1.
	m_ScheduleState.taskFailureCode = savedCode >= 0 && savedCode < NUM_FAIL_CODES ? savedCode : FAIL_NO_TARGET;

	// Cleared in every case, so that the pointer is either null or a schedule that passed the
	// checks below.
	m_pSchedule = nullptr;
	if (!dropSchedule)
	{
		CAI_Schedule *schedule = g_AI_SchedulesManager.GetScheduleByName(header.szSchedule);
		// The name alone is not enough. The restored task index counts into the task list, so if
		// that list was edited since the save, the index could point at a different task.
		if (schedule && ScheduleCrc(schedule) == header.scheduleCrc)
			m_pSchedule = schedule;
	}
	if (m_pSchedule)
	{
		// Only a flag for now. The path is searched for in AfterRestore, which also checks that
		// the navigation networks are loaded.
		m_bRestoreRoute = (header.flags & AIExtendedSaveHeader_t::kHadRoute) != 0;
		return 1;
	}

	// The level-transition clean-up: the NPC chooses anew at its next think.
	m_bRestoreRoute = false;
	// A goal belongs to the dropped schedule; left in place, it would have the NPC follow a route
	// that no task asked for.
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
	ClearScheduleState();
	m_Activity = ACT_RESET;
	// With an enemy still there the restored conditions remain useful for the next choice. Without
	// one they may describe an enemy that is gone, so all are cleared.
	if (!GetEnemy())
		m_Conditions.ClearAll();
	if (scriptGone)
	{
		// The enemy is dropped and the state set to idle, as the script state can't go on without
		// its script entity.
		ChangeEnemy(nullptr, true);
		DevMsg(2, "Stripped\n");
		SetState(NPC_STATE_IDLE);
		DevMsg("Scripted Sequence stripped on level transition for %s\n", GetDebugLabel(this));
	}
	// A dropped schedule is not a failed restore: the NPC is whole and only has to choose again.
	return 1;
}

// Relies on RestoreState having set m_bRestoreRoute. Afterwards the navigator has either a freshly
// found path or no goal at all.
void CAI_BaseNPC::AfterRestore()
{
	// Called for its effect on the string pool; the returned value is not kept.
	MakePooledString("player_squad");
	// All three are needed: a route to bring back, loaded networks to search in, and a navigator
	// to do it. If one is lacking, the goal is cleared below.
	if (m_bRestoreRoute && CAI_NetworkManager::NetworksLoaded() && m_pNavigator)
	{
		if (!m_pNavigator->RefindPathToGoal(false, true))
		{
			// With no path to the goal, the resumed task could be waiting for a movement that will
			// never end. Route, schedule state and activity are therefore reset together.
			m_pNavigator->ClearGoal();
			ClearScheduleState();
			m_Activity = ACT_RESET;
		}
	}
	else if (m_pNavigator)
	{
		// Also reached when the save did hold a route but no networks are loaded, as no path could
		// be searched for.
		m_pNavigator->ClearGoal();
	}
	BaseClass::AfterRestore();
	// Overrides the value read from the save, so the contacts are checked after each load whatever
	// the flag was when saving.
	m_bCheckContacts = true;
}
