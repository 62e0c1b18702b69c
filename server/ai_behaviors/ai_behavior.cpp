/*
 * Gives a behaviour its default answers and connects it to the NPC that hosts it. Some defaults
 * pass the question to the host through the back bridge, others clear m_bHandled to decline, and
 * helpers such as IsRunning and OuterEnemy reach the NPC through GetOuter. The rest loads the
 * schedules of behaviour classes, once per generation of the schedule manager, and saves an NPC's
 * behaviours in one block, matched by class name when read back.
 */
#include "server/ai_behaviors/ai_behavior.h"

#include "game_shared/save/saverestore.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/animation/baseanimating.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

#include <cstdlib>

// A description without fields (the macros name the class for fields).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_SIMPLE_DATADESC(CAI_BehaviorBase)
END_DATADESC()
#pragma GCC diagnostic pop

namespace
{
// The behaviour block's name and version.
const char kBehaviorBlockName[] = "AI_Behaviors";
// ReadBehaviorBlock accepts this exact number and no other, so raising it makes the behaviours in
// older saves be passed over.
const int16 kBehaviorBlockVersion = 2;
} // namespace

// ---------------------------------------------------------------------------
// Defaults that ask the host through the back bridge. Without a bridge (a
// behaviour not attached yet) each answers as the NPC base would.

void CAI_BehaviorBase::CollectConditions()
{
	if (m_pBackBridge)
		m_pBackBridge->HostCollectConditions();
}

int CAI_BehaviorBase::SelectSchedule()
{
	return m_pBackBridge ? m_pBackBridge->HostSelectSchedule() : SCHED_NONE;
}

int CAI_BehaviorBase::AdaptScheduleType(int scheduleType)
{
	return m_pBackBridge ? m_pBackBridge->HostAdaptScheduleType(scheduleType) : scheduleType;
}

int CAI_BehaviorBase::MapActivityForNPC(int activity)
{
	return m_pBackBridge ? m_pBackBridge->HostMapActivity(activity) : activity;
}

float CAI_BehaviorBase::DefaultGoalTolerance()
{
	return m_pBackBridge ? m_pBackBridge->HostDefaultGoalTolerance() : 0.0f;
}

bool CAI_BehaviorBase::AcceptableAsEnemy(CBaseEntity *entity)
{
	return m_pBackBridge ? m_pBackBridge->HostAcceptableAsEnemy(entity) : false;
}

CBaseEntity *CAI_BehaviorBase::BestEnemy()
{
	return m_pBackBridge ? m_pBackBridge->HostBestEnemy() : nullptr;
}

bool CAI_BehaviorBase::IsCoverPositionValid(const Vector &position, CAI_Hint *hint)
{
	// Unattached, this and IsShootPositionValid answer true, so they veto no position, whereas
	// AcceptableAsEnemy answers false and accepts nobody.
	return m_pBackBridge ? m_pBackBridge->HostIsCoverPositionValid(position, hint) : true;
}

bool CAI_BehaviorBase::IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target)
{
	return m_pBackBridge ? m_pBackBridge->HostIsShootPositionValid(position, hint, target) : true;
}

float CAI_BehaviorBase::TacticalSearchLimit()
{
	return m_pBackBridge ? m_pBackBridge->HostTacticalSearchLimit() : -1.0f;
}

bool CAI_BehaviorBase::ReservedBridge46(CSound *sound)
{
	return m_pBackBridge ? m_pBackBridge->HostReservedHook340(sound) : false;
}

bool CAI_BehaviorBase::IsInterruptible()
{
	return m_pBackBridge ? m_pBackBridge->HostIsInterruptible() : true;
}

int CAI_BehaviorBase::TakeDamageWhileAlive(const CTakeDamageInfo &info)
{
	return m_pBackBridge ? m_pBackBridge->HostTakeDamageWhileAlive(info) : 0;
}

float CAI_BehaviorBase::CurrentTaskParameter()
{
	return m_pBackBridge ? m_pBackBridge->HostCurrentTaskParameter() : 0.0f;
}

bool CAI_BehaviorBase::PlayersMustYield()
{
	return m_pBackBridge ? m_pBackBridge->HostPlayersMustYield() : false;
}

bool CAI_BehaviorBase::IsFlinchAllowed()
{
	return m_pBackBridge ? m_pBackBridge->HostIsFlinchAllowed() : false;
}

bool CAI_BehaviorBase::IsCrouchingNow()
{
	return m_pBackBridge ? m_pBackBridge->HostIsCrouchingNow() : false;
}

bool CAI_BehaviorBase::IsCrouchActivity(int activity)
{
	return m_pBackBridge ? m_pBackBridge->HostIsCrouchActivity(activity) : false;
}

bool CAI_BehaviorBase::QuerySoundInterest(CSound *sound)
{
	return m_pBackBridge ? m_pBackBridge->HostQuerySoundInterest(sound) : false;
}

bool CAI_BehaviorBase::CanUseNow(bool forced)
{
	return m_pBackBridge ? m_pBackBridge->HostCanUseNow(forced) : false;
}

int CAI_BehaviorBase::FlinchActivityForHitGroup(bool heavy, bool gesture)
{
	return m_pBackBridge ? m_pBackBridge->HostFlinchActivity(heavy, gesture) : ACT_INVALID;
}

bool CAI_BehaviorBase::HandleBlockingDoor(AI_MoveGoal_t &goal, float distance, int *result)
{
	return m_pBackBridge ? m_pBackBridge->HostMovementBlocked(goal, distance, result) : false;
}

// ---------------------------------------------------------------------------
// Defaults that decline: the host decides.

int CAI_BehaviorBase::ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t failureCode)
{
	// The cleared flag is the answer here, and the returned 0 is just a filler. An override that
	// deals with the failure itself must not end with the flag cleared.
	m_bHandled = false;
	return 0;
}

void CAI_BehaviorBase::StartTask(const AI_TaskEntry *task)
{
	m_bHandled = false;
}

void CAI_BehaviorBase::RunTask(const AI_TaskEntry *task)
{
	m_bHandled = false;
}

void CAI_BehaviorBase::UpdateAim()
{
	m_bHandled = false;
}

bool CAI_BehaviorBase::CurrentTaskMoves()
{
	// The flag is what tells a refusal to answer from a real no: false with m_bHandled still set
	// is the behaviour's own decision.
	m_bHandled = false;
	return false;
}

bool CAI_BehaviorBase::AcceptsHint(CAI_Hint *hint)
{
	m_bHandled = false;
	return false;
}

bool CAI_BehaviorBase::ForcesSensing()
{
	m_bHandled = false;
	return false;
}

// ---------------------------------------------------------------------------
// Ids, schedules and the rest.

CAI_ClassIdSpaces *CAI_BehaviorBase::GetClassIdSpaces()
{
	// A behaviour class without id spaces of its own shares the host's, so local ids are then read
	// as the host's; null until it is attached.
	return GetOuter() ? GetOuter()->GetClassIdSpaces() : nullptr;
}

CAI_Schedule *CAI_BehaviorBase::LookupSchedule(int scheduleId)
{
	CAI_ClassIdSpaces *spaces = GetClassIdSpaces();
	// Without usable id spaces a local id cannot be translated. The lookup then warns and falls
	// back to the schedule with local id 1, or to id -1 when there are no spaces at all.
	if (!spaces || !spaces->m_ScheduleIds.IsGlobalBaseSet())
	{
		Warning("ERROR: %s missing schedule!\n", GetSchedulingClassName());
		return g_AI_SchedulesManager.GetScheduleByGlobalId(spaces ? spaces->m_ScheduleIds.ToGlobalId(1) : -1);
	}
	int globalId = scheduleId;
	// Ids below GLOBAL_IDS_BASE are local to the class and need translating; those from it upward
	// are already global. An unknown local id gives null without a warning.
	if (scheduleId < GLOBAL_IDS_BASE)
	{
		globalId = spaces->m_ScheduleIds.ToGlobalId(scheduleId);
		if (globalId == -1)
			return nullptr;
	}
	return g_AI_SchedulesManager.GetScheduleByGlobalId(globalId);
}

int CAI_BehaviorBase::DrawDebugTextLines(int line)
{
	CAI_BaseNPC *outer = GetOuter();
	if (!outer || !(outer->m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[512];
	V_FormatToBuffer(text, sizeof(text), "Behv: %s, ", GetBehaviorName());
	outer->DrawOverlayText(line, text, 0.0f, 255, 255, 255, 255);
	return line + 1;
}

int CAI_BehaviorBase::SaveState(ISave &save)
{
	return save.WriteAll(this, GetDataDescription()) ? 1 : 0;
}

int CAI_BehaviorBase::RestoreState(IRestore &restore)
{
	return restore.ReadAll(this, GetDataDescription()) ? 1 : 0;
}

bool CAI_BehaviorBase::IsRunning()
{
	return GetOuter() && GetOuter()->ActiveBehavior() == this;
}

bool CAI_BehaviorBase::IsRunningSchedule(int scheduleId, bool ideal)
{
	CAI_BaseNPC *outer = GetOuter();
	if (!outer)
		return false;
	if (scheduleId != -1 && scheduleId < GLOBAL_IDS_BASE)
	{
		CAI_ClassIdSpaces *spaces = GetClassIdSpaces();
		scheduleId = spaces ? spaces->m_ScheduleIds.ToGlobalId(scheduleId) : -1;
	}
	return outer->IsCurrentSchedule(scheduleId, ideal);
}

// The host releases the behaviour first, and its answer is returned at the end if the host can be
// interrupted. When it cannot, the result is false and the script and schedule stay as they are,
// even if the release has taken place.
bool CAI_BehaviorBase::AnnounceStatusChange(bool canFinishSchedule)
{
	CAI_BaseNPC *outer = GetOuter();
	if (!outer)
		return false;
	const bool released = outer->ReleaseRunningBehavior(this, canFinishSchedule);
	if (!outer->IsInterruptible())
		return false;
	if (released)
	{
		if (CAI_ScriptedSequence *script = dynamic_cast<CAI_ScriptedSequence *>(outer->m_hCine.Get()))
		{
			if (script->m_sequenceStarted)
				DevWarning("NPC: %s canceled running script %s due to behavior change\n",
					CBaseEntity::GetDebugLabel(outer), CBaseEntity::GetDebugLabel(script));
			else
				DevWarning("NPC: %s canceled script %s without playing, due to behavior change\n",
					CBaseEntity::GetDebugLabel(outer), CBaseEntity::GetDebugLabel(script));
			outer->CancelScript(true);
		}
		outer->ClearScheduleState();
	}
	return released;
}

const Vector &CAI_BehaviorBase::OuterOrigin()
{
	// The behaviour must be attached: a reference cannot stand for a missing host, whereas
	// OuterEnemy, OuterNavigator and OuterMotor answer null.
	return GetOuter()->CurrentAbsOrigin();
}

Vector CAI_BehaviorBase::OuterCentre()
{
	return GetOuter()->GetWorldCentre();
}

CBaseEntity *CAI_BehaviorBase::OuterEnemy()
{
	return GetOuter() ? GetOuter()->GetEnemy() : nullptr;
}

CAI_Navigator *CAI_BehaviorBase::OuterNavigator()
{
	return GetOuter() ? GetOuter()->GetNavigator() : nullptr;
}

CAI_Motor *CAI_BehaviorBase::OuterMotor()
{
	return GetOuter() ? GetOuter()->GetMotor() : nullptr;
}

void CAI_BehaviorBase::SetOuterHintGroup(const char *group)
{
	if (GetOuter())
		GetOuter()->SetHintGroup(MakePooledString(group), false);
}

bool CAI_BehaviorBase::HaveSequenceForActivity(int activity)
{
	CAI_BaseNPC *outer = GetOuter();
	return outer && outer->StudioHeader() && outer->SelectWeightedSequence(activity) != -1;
}

// ---------------------------------------------------------------------------
// What the behaviour template reaches through the outer.

int CAI_BehaviorConditionToGlobal(CAI_BehaviorBase *behavior, int conditionId)
{
	CAI_ClassIdSpaces *spaces = behavior->GetClassIdSpaces();
	return spaces ? spaces->m_ConditionIds.ToGlobalId(conditionId) : -1;
}

bool AI_OuterConditionBit(CAI_BehaviorBase *behavior, int conditionId, int operation)
{
	CAI_BaseNPC *outer = behavior->GetOuter();
	if (!outer || conditionId == -1)
		return false;
	// 0 sets the bit, 1 tests it and any other value clears it. Just for 1 does the result tell
	// the bit's state; setting returns true and clearing false whatever it was before.
	switch (operation)
	{
	case 0:
		outer->SetConditionBit(conditionId);
		return true;
	case 1:
		return outer->HasConditionBit(conditionId);
	default:
		outer->ClearConditionBit(conditionId);
		return false;
	}
}

void CAI_BehaviorForwardTask(CAI_BehaviorBase *behavior, int task, float value, bool run)
{
	CAI_BaseNPC *outer = behavior->GetOuter();
	if (!outer)
		return;
	// The host's task code may change m_bHandled while it runs, so the value from before the call
	// is put back and the behaviour's own answer stands. The entry is a local, valid for the
	// length of the call.
	const bool handled = behavior->m_bHandled;
	const AI_TaskEntry entry = {task, value};
	if (run)
		outer->RunTask(&entry);
	else
		outer->StartTask(&entry);
	behavior->m_bHandled = handled;
}

// ---------------------------------------------------------------------------
// Loading a behaviour class's schedules.

int AI_CompareIdPairs(const void *left, const void *right)
{
	const int a = static_cast<const AI_IdPair *>(left)->localId;
	const int b = static_cast<const AI_IdPair *>(right)->localId;
	return a < b ? -1 : (a > b ? 1 : 0);
}

bool AI_LoadClassSchedules(const AI_BehaviorScheduleSet &set, AI_ClassLoadRecord *record)
{
	// The record remembers the manager generation it was filled for: an equal number returns the
	// earlier result at once, and a changed one runs the whole load again.
	const int generation = g_AI_SchedulesManager.Generation();
	if (record->generation == generation)
		return record->loaded;
	set.spaces->Init(set.className, &g_AI_SchedulesNamespace, &g_AI_TasksNamespace, &g_AI_ConditionsNamespace,
		AI_BaseNpcClassIdSpaces());
	if (set.scheduleCount > 1)
		qsort(set.schedules, static_cast<size_t>(set.scheduleCount), sizeof(AI_IdPair), AI_CompareIdPairs);
	if (set.taskCount > 1)
		qsort(set.tasks, static_cast<size_t>(set.taskCount), sizeof(AI_IdPair), AI_CompareIdPairs);
	// Names are registered before the texts are read, because the texts are loaded with these id
	// spaces. The first failure ends the id loops and skips the texts.
	bool registered = true;
	for (int i = 0; registered && i < set.scheduleCount; ++i)
		registered = set.spaces->AddSchedule(set.schedules[i].name, set.schedules[i].localId, set.className);
	for (int i = 0; registered && i < set.taskCount; ++i)
		registered = set.spaces->AddTask(set.tasks[i].name, set.tasks[i].localId, set.className);
	for (int i = 0; registered && i < set.textCount; ++i)
	{
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer(set.className, set.texts[i], set.spaces))
			break;
	}
	record->generation = generation;
	record->loaded = true;
	return true;
}

bool AI_LoadClassSchedulesOnce(bool (*baseLoader)(), bool (*classLoader)(), AI_ClassLoadRecord *record)
{
	const int generation = g_AI_SchedulesManager.Generation();
	if (record->generation == generation)
		return record->loaded;
	// Stamped before the loaders run, so a nested call with the same record returns at the check
	// above instead of recursing. A failure is remembered too and is not tried again within the
	// generation.
	record->generation = generation;
	// The base class loads first, and if it fails the class loader is not run. A null base loader
	// counts as success, a null class loader as failure.
	record->loaded = (!baseLoader || baseLoader()) && classLoader && classLoader();
	return record->loaded;
}

int AI_RegisteredConditionCount()
{
	return g_AI_ConditionsNamespace.NextGlobalBase() - GLOBAL_IDS_BASE;
}

bool AI_CanAddCondition(const char *name)
{
	if (AI_RegisteredConditionCount() < MAX_CONDITIONS)
		return true;
	DevWarning("Exceeded max number of conditions (%d), ignoring condition %s\n", MAX_CONDITIONS, name);
	return false;
}

// ---------------------------------------------------------------------------
// The behaviour block.

void CAI_BehaviorBase::WriteBehaviorBlock(ISave &save, CAI_BehaviorBase *running, CAI_BehaviorBase **behaviors,
	int count)
{
	save.StartBlock(kBehaviorBlockName);
	const int16 version = kBehaviorBlockVersion;
	save.WriteShort(&version);
	// The count is of the records that follow: a behaviour without a
	// description of its own writes none.
	int16 saved = 0;
	for (int i = 0; i < count; ++i)
	{
		// V_Compare is non-zero for different names. The writing loop below must skip by the same
		// test, or the count would not match the records the reader walks through.
		if (V_Compare(behaviors[i]->GetDataDescription()->className, "CAI_BehaviorBase"))
			++saved;
	}
	save.WriteShort(&saved);
	for (int i = 0; i < count; ++i)
	{
		CAI_BehaviorBase *behavior = behaviors[i];
		const DataDescMap *map = behavior->GetDataDescription();
		if (!V_Compare(map->className, "CAI_BehaviorBase"))
			continue;
		// Each record has its own block with the class name, the running flag and then the fields.
		// The reader can thus close a record whose class matches none of its behaviours and go on
		// with the next.
		save.StartBlock();
		save.WriteString(map->className);
		const bool isRunning = behavior == running;
		save.WriteBool(&isRunning);
		behavior->SaveState(save);
		save.EndBlock();
	}
	save.EndBlock();
}

int CAI_BehaviorBase::ReadBehaviorBlock(IRestore &restore, CAI_BehaviorBase **behaviors, int count)
{
	// The result is an index into the caller's array, not into the saved records: if the second of
	// three behaviours was saved as running, it is 1. It stays -1 when no record was running, its
	// class is absent, or the block's name or version does not match.
	int result = -1;
	char name[32];
	restore.StartBlock(name);
	if (!V_Compare(name, kBehaviorBlockName) && restore.ReadShort() == kBehaviorBlockVersion)
	{
		const int saved = restore.ReadShort();
		for (int i = 0; i < saved; ++i)
		{
			restore.StartBlock();
			char className[256];
			restore.ReadString(className, sizeof(className), 0);
			bool wasRunning = false;
			restore.ReadBool(&wasRunning);
			for (int j = 0; j < count; ++j)
			{
				if (V_Compare(behaviors[j]->GetDataDescription()->className, className))
					continue;
				if (wasRunning)
					result = j;
				behaviors[j]->RestoreState(restore);
			}
			restore.EndBlock();
		}
	}
	restore.EndBlock();
	return result;
}
