#include "server/ai_behaviors/ai_behavior.h"

#include "game_shared/save/saverestore.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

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
	return GetOuter() ? GetOuter()->GetClassIdSpaces() : nullptr;
}

CAI_Schedule *CAI_BehaviorBase::LookupSchedule(int scheduleId)
{
	CAI_ClassIdSpaces *spaces = GetClassIdSpaces();
	if (!spaces || !spaces->m_ScheduleIds.IsGlobalBaseSet())
	{
		Warning("ERROR: %s missing schedule!\n", GetSchedulingClassName());
		return g_AI_SchedulesManager.GetScheduleByGlobalId(spaces ? spaces->m_ScheduleIds.ToGlobalId(1) : -1);
	}
	int globalId = scheduleId;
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
