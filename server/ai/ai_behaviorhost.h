// The three class templates between the NPC base and the humanoid and actor
// classes, each instantiated once:
//
//   CAI_BaseNPC
//   CAI_BehaviorHost<CAI_BaseNPC>        a list of behaviours, one running
//   CAI_BlendingHost<...>                the blended motor
//   CAI_BaseHumanoid                     (ai_basehumanoid.h)
//   CAI_ExpresserHost<CAI_BaseHumanoid>  speech through the NPC's expresser
//   CAI_BaseActor                        (ai_baseactor.h)
//
// The behaviour host offers almost every scheduling decision of the NPC to
// its running behaviour first and falls back to the NPC's own implementation
// (reached by a direct, non-virtual call). For the handled operations (the
// behaviour's defaults clear CAI_BehaviorBase::m_bHandled) the behaviour's
// answer counts only while the flag stays set; the "nested" ones save and
// restore the flag around the call. Behaviour schedules and tasks are
// numbered locally (100000 and up): the host makes them global before the
// NPC uses them and makes global ids local before it gives them to the
// behaviour. The host implements IBehaviorBackBridge, through which the
// behaviours' defaults reach the NPC's own implementations.
//
// The host only ever clears the running behaviour: on death clean-up, on
// forced moves, when ReleaseRunningBehavior agrees, and when a schedule or
// failure pick ends without reaching the host's SelectSchedule or
// ChooseFailureSchedule (the NPC's own scripted or frozen handling took
// over). Classes make a behaviour run with SwitchRunningBehavior.
//
// The NPC's movement sink asks the running behaviour about an obstruction
// before the move is worked out (CAI_NPCMovementSink::OnBeforeMoveCalc).
//
// The behaviours are saved after the NPC's fields in their own block
// (CAI_BehaviorBase::WriteBehaviorBlock); a restore makes the behaviour
// saved as running the running one again.
#pragma once

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_nav/ai_blendedmotor.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/entity/responsecriteria.h"
#include "tier0/dbg.h"
#include "tier1/utlvector.h"

// Set only while a newly running behaviour collects its first conditions:
// the back bridge's condition gathering then does nothing (the host's
// conditions of this think are gathered already).
extern bool SuppressBridgeConditions;

template <class BASE_NPC>
class CAI_BehaviorHost : public BASE_NPC, private IBehaviorBackBridge
{
public:
	typedef BASE_NPC BaseClass;

	CAI_BehaviorHost() = default;
	~CAI_BehaviorHost() override { m_BehaviorList.Purge(); }

	// ---- Overrides of the NPC and its bases.
	const char *GetDeclaredClassName() override { return "CAI_BehaviorHost"; }
	void PrecacheAssets() override
	{
		BaseClass::PrecacheAssets();
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->PrecacheAssets();
	}
	int SaveState(ISave &save) override
	{
		const int status = BaseClass::SaveState(save);
		if (status)
			CAI_BehaviorBase::WriteBehaviorBlock(save, m_pRunningBehavior, AccessBehaviors(), m_BehaviorList.Count());
		return status;
	}
	int RestoreState(IRestore &restore) override
	{
		const int status = BaseClass::RestoreState(restore);
		if (status)
		{
			const int running = CAI_BehaviorBase::ReadBehaviorBlock(restore, AccessBehaviors(), m_BehaviorList.Count());
			m_pRunningBehavior = running >= 0 && running < m_BehaviorList.Count() ? m_BehaviorList[running] : nullptr;
		}
		return status;
	}
	void AfterRestore() override
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->AfterHostRestore();
		BaseClass::AfterRestore();
	}
	void HandleKilled(const CTakeDamageInfo &info) override
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->OnHostKilled(info);
		BaseClass::HandleKilled(info);
	}
	void PrepareForRemoval() override
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->OnHostRemoval();
		BaseClass::PrepareForRemoval();
	}
	void AddResponseCriteria(AI_ResponseCriteria &criteria) override
	{
		BaseClass::AddResponseCriteria(criteria);
		if (m_pRunningBehavior)
			criteria.SetCriterion("active_behavior", m_pRunningBehavior->GetBehaviorName(), 1.0f);
	}
	int MapActivityForNPC(int activity) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->MapActivityForNPC(activity)
								  : BaseClass::MapActivityForNPC(activity);
	}
	int TakeDamageWhileAlive(const CTakeDamageInfo &info) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->TakeDamageWhileAlive(info)
								  : BaseClass::TakeDamageWhileAlive(info);
	}
	void ActiveWeaponChanged(CBaseCombatWeapon *oldWeapon, CBaseCombatWeapon *newWeapon) override
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->OnHostCombatEvent261(oldWeapon, newWeapon);
		BaseClass::ActiveWeaponChanged(oldWeapon, newWeapon);
	}
	void InitializeNPC() override
	{
		BaseClass::InitializeNPC();
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->OnHostInitialized();
	}
	void CleanupOnDeath(CBaseEntity *killer = nullptr, bool fireDeathOutput = true) override
	{
		SwitchRunningBehavior(nullptr);
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->OnHostDeathCleanup(killer, fireDeathOutput);
		BaseClass::CleanupOnDeath(killer, fireDeathOutput);
	}
	bool BuildComponents() override { return BaseClass::BuildComponents() && BuildBehaviors(); }
	void CollectConditions() override
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
		{
			if (m_BehaviorList[i] != m_pRunningBehavior)
				m_BehaviorList[i]->CollectConditionsWhileIdle();
		}
		if (m_pRunningBehavior)
			m_pRunningBehavior->CollectConditions();
		else
			BaseClass::CollectConditions();
	}
	void PrescheduleThink() override
	{
		BaseClass::PrescheduleThink();
		if (m_pRunningBehavior)
			m_pRunningBehavior->PrescheduleThink();
	}
	void ClearScheduleLeftovers() override
	{
		if (m_pRunningBehavior)
			m_pRunningBehavior->OnHostScheduleCleared();
		BaseClass::ClearScheduleLeftovers();
	}
	void NoteNewSchedule(int scheduleId) override
	{
		if (!m_pRunningBehavior)
			return;
		if (scheduleId >= GLOBAL_IDS_BASE || scheduleId == -1)
			scheduleId = BehaviorScheduleToLocal(m_pRunningBehavior, scheduleId);
		m_pRunningBehavior->NoteNewSchedule(scheduleId);
	}
	int SelectSchedule() override
	{
		m_bBehaviorChoseSchedule = true;
		if (!m_pRunningBehavior)
			return BaseClass::SelectSchedule();
		return BehaviorScheduleToGlobal(m_pRunningBehavior, m_pRunningBehavior->SelectSchedule());
	}
	int ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t code) override
	{
		m_bBehaviorChoseSchedule = true;
		if (m_pRunningBehavior)
		{
			m_pRunningBehavior->m_bHandled = true;
			const int chosen = m_pRunningBehavior->ChooseFailureSchedule(failedSchedule, failedTask, code);
			if (m_pRunningBehavior->m_bHandled)
			{
				if (chosen != 0)
					return BehaviorScheduleToGlobal(m_pRunningBehavior, chosen);
				Warning("An AI behavior is in control but has no recommended schedule\n");
			}
		}
		return BaseClass::ChooseFailureSchedule(failedSchedule, failedTask, code);
	}
	int AdaptScheduleType(int scheduleType) override
	{
		if (!m_pRunningBehavior)
			return BaseClass::AdaptScheduleType(scheduleType);
		if (scheduleType >= GLOBAL_IDS_BASE)
			scheduleType = BehaviorScheduleToLocal(m_pRunningBehavior, scheduleType);
		return m_pRunningBehavior->AdaptScheduleType(scheduleType);
	}
	void StartTask(const AI_TaskEntry *task) override
	{
		if (m_pRunningBehavior)
		{
			m_pRunningBehavior->m_bHandled = true;
			m_pRunningBehavior->StartTask(task);
			if (m_pRunningBehavior->m_bHandled)
				return;
		}
		BaseClass::StartTask(task);
	}
	void RunTask(const AI_TaskEntry *task) override
	{
		if (m_pRunningBehavior)
		{
			m_pRunningBehavior->m_bHandled = true;
			m_pRunningBehavior->RunTask(task);
			if (m_pRunningBehavior->m_bHandled)
				return;
		}
		BaseClass::RunTask(task);
	}
	bool IsInterruptible() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->IsInterruptible() : BaseClass::IsInterruptible();
	}
	bool PlayersMustYield() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->PlayersMustYield() : BaseClass::PlayersMustYield();
	}
	bool SpawnFlagForcesSensing() override
	{
		if (m_pRunningBehavior)
		{
			const bool saved = m_pRunningBehavior->m_bHandled;
			m_pRunningBehavior->m_bHandled = true;
			const bool forces = m_pRunningBehavior->ForcesSensing();
			const bool handled = m_pRunningBehavior->m_bHandled;
			m_pRunningBehavior->m_bHandled = saved;
			if (handled)
				return forces;
		}
		return BaseClass::SpawnFlagForcesSensing();
	}
	CAI_Schedule *LookupSchedule(int scheduleId) override
	{
		if (m_pRunningBehavior)
		{
			if (CAI_Schedule *schedule = m_pRunningBehavior->LookupSchedule(scheduleId))
				return schedule;
		}
		return BaseClass::LookupSchedule(scheduleId);
	}
	const char *TaskIdName(int taskId) override
	{
		if (m_pRunningBehavior && (taskId < GLOBAL_IDS_BASE || taskId == -1))
		{
			CAI_ClassIdSpaces *spaces = m_pRunningBehavior->GetClassIdSpaces();
			const int globalId = spaces ? spaces->m_TaskIds.ToGlobalId(taskId) : -1;
			if (const char *name = globalId != -1 ? g_AI_TasksNamespace.IdToSymbol(globalId) : nullptr)
				return name;
		}
		return BaseClass::TaskIdName(taskId);
	}
	void AddScheduleInterrupts() override
	{
		if (m_pRunningBehavior)
			m_pRunningBehavior->AddScheduleInterrupts();
	}
	CAI_Schedule *PickNewSchedule() override
	{
		m_bBehaviorChoseSchedule = false;
		CAI_Schedule *schedule = BaseClass::PickNewSchedule();
		if (!m_bBehaviorChoseSchedule && m_pRunningBehavior)
			SwitchRunningBehavior(nullptr);
		return schedule;
	}
	CAI_Schedule *PickFailureSchedule() override
	{
		m_bBehaviorChoseSchedule = false;
		CAI_Schedule *schedule = BaseClass::PickFailureSchedule();
		if (!m_bBehaviorChoseSchedule && m_pRunningBehavior)
			SwitchRunningBehavior(nullptr);
		return schedule;
	}
	bool IsFlinchAllowed() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->IsFlinchAllowed() : BaseClass::IsFlinchAllowed();
	}
	CAI_BehaviorBase *ActiveBehavior() override { return m_pRunningBehavior; }
	bool ReleaseRunningBehavior(CAI_BehaviorBase *behavior, bool canFinishSchedule) override
	{
		if (behavior != m_pRunningBehavior || !behavior || behavior->WantsControl() || canFinishSchedule)
			return false;
		SwitchRunningBehavior(nullptr);
		return true;
	}
	CAI_BehaviorBase **GetBehaviorList() override { return m_BehaviorList.Count() ? m_BehaviorList.Base() : nullptr; }
	int GetBehaviorCount() override { return m_BehaviorList.Count(); }
	bool QuerySoundInterest(CSound *sound) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->QuerySoundInterest(sound)
								  : BaseClass::QuerySoundInterest(sound);
	}
	bool ShouldIgnoreSound(CSound *sound) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->ReservedBridge46(sound) : false;
	}
	CBaseEntity *BestEnemy() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->BestEnemy() : BaseClass::BestEnemy();
	}
	bool AcceptableAsEnemy(CBaseEntity *entity) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->AcceptableAsEnemy(entity) : BaseClass::AcceptableAsEnemy(entity);
	}
	bool CanRunDynamicInteraction(bool forced) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->CanUseNow(forced) : BaseClass::CanRunDynamicInteraction(forced);
	}
	bool CurrentTaskMoves() override
	{
		if (m_pRunningBehavior)
		{
			const bool saved = m_pRunningBehavior->m_bHandled;
			m_pRunningBehavior->m_bHandled = true;
			const bool moves = m_pRunningBehavior->CurrentTaskMoves();
			const bool handled = m_pRunningBehavior->m_bHandled;
			m_pRunningBehavior->m_bHandled = saved;
			if (handled)
				return moves;
		}
		return BaseClass::CurrentTaskMoves();
	}
	void OnNavigationFailed() override
	{
		if (m_pRunningBehavior)
			m_pRunningBehavior->OnNavigationFailed();
	}
	void OnArrivedAtGoal() override
	{
		if (m_pRunningBehavior)
			m_pRunningBehavior->OnArrivedAtGoal();
	}
	void UpdateAim() override
	{
		if (m_pRunningBehavior)
		{
			m_pRunningBehavior->m_bHandled = true;
			m_pRunningBehavior->UpdateAim();
			if (m_pRunningBehavior->m_bHandled)
				return;
		}
		BaseClass::UpdateAim();
	}
	bool ScheduledMoveToGoalEntity(int scheduleType, CBaseEntity *goal, int movementActivity) override
	{
		SwitchRunningBehavior(nullptr);
		return BaseClass::ScheduledMoveToGoalEntity(scheduleType, goal, movementActivity);
	}
	bool ScheduledFollowPath(int scheduleType, CBaseEntity *pathStart, int movementActivity) override
	{
		ReleaseWithoutSwitch();
		return BaseClass::ScheduledFollowPath(scheduleType, pathStart, movementActivity);
	}
	bool IsCoverPositionValid(const Vector &position, CAI_Hint *hint) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->IsCoverPositionValid(position, hint)
								  : BaseClass::IsCoverPositionValid(position, hint);
	}
	bool IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->IsShootPositionValid(position, hint, target)
								  : BaseClass::IsShootPositionValid(position, hint, target);
	}
	float TacticalSearchLimit() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->TacticalSearchLimit() : -1.0f;
	}
	void OnHintGroupChanged(const char *oldGroup, const char *newGroup) override
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
			m_BehaviorList[i]->OnHostHintGroupChanged(oldGroup, newGroup);
	}
	float DefaultGoalTolerance() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->DefaultGoalTolerance()
								  : 2.0f * AI_HullWidth(this->GetHullType());
	}
	bool AcceptsHint(CAI_Hint *hint) override
	{
		if (m_pRunningBehavior)
		{
			const bool saved = m_pRunningBehavior->m_bHandled;
			m_pRunningBehavior->m_bHandled = true;
			const bool accepts = m_pRunningBehavior->AcceptsHint(hint);
			const bool handled = m_pRunningBehavior->m_bHandled;
			m_pRunningBehavior->m_bHandled = saved;
			if (handled)
				return accepts;
		}
		return false;
	}
	int FlinchActivityForHitGroup(bool heavy, bool gesture) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->FlinchActivityForHitGroup(heavy, gesture)
								  : BaseClass::FlinchActivityForHitGroup(heavy, gesture);
	}
	float IdealYawClearRoom() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->CurrentTaskParameter() : BaseClass::IdealYawClearRoom();
	}
	bool IsCrouchingNow() override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->IsCrouchingNow() : BaseClass::IsCrouchingNow();
	}
	bool IsCrouchActivity(int activity) override
	{
		return m_pRunningBehavior ? m_pRunningBehavior->IsCrouchActivity(activity)
								  : BaseClass::IsCrouchActivity(activity);
	}

	// ---- Operations the host adds, in slot order.
	// Classes create their behaviours here and add them (AddBehavior).
	virtual bool BuildBehaviors() { return true; }
	virtual void ForceSelectedGo(CBaseEntity *player, const Vector &target, const Vector &direction, bool run)
	{
		ReleaseWithoutSwitch();
		CAI_BaseNPC::ForceSelectedGo(player, target, direction, run);
	}
	virtual void ForceSelectedGoRandom()
	{
		ReleaseWithoutSwitch();
		CAI_BaseNPC::ForceSelectedGoRandom();
	}
	virtual bool AnyBehaviorClaimsId(int id)
	{
		for (int i = 0; i < m_BehaviorList.Count(); ++i)
		{
			if (m_BehaviorList[i]->BridgeClaimsConcept(id))
				return true;
		}
		return false;
	}
	virtual void OnBehaviorChanged(CAI_BehaviorBase *oldBehavior, CAI_BehaviorBase *newBehavior) {}
	virtual bool ReservedHostQuery(int argument) { return true; }

	// ---- Other operations.
	// Attaches the behaviour: its outer and back bridge are this host.
	void AddBehavior(CAI_BehaviorBase *behavior)
	{
		behavior->SetOuter(this);
		behavior->SetBackBridge(this);
		m_BehaviorList.AddToTail(behavior);
	}
	// Makes the behaviour (or none) the running one: the new one takes
	// control and collects its first conditions (without the bridge's), the
	// old one is released and the squad slot given up.
	void SwitchRunningBehavior(CAI_BehaviorBase *behavior)
	{
		CAI_BehaviorBase *old = m_pRunningBehavior;
		if (behavior == old)
			return;
		m_pRunningBehavior = behavior;
		if (behavior)
		{
			behavior->OnTakeControl();
			SuppressBridgeConditions = true;
			behavior->CollectConditions();
			SuppressBridgeConditions = false;
		}
		if (old)
		{
			old->OnReleaseControl();
			this->VacateSquadSlot();
		}
		OnBehaviorChanged(old, behavior);
	}

	CUtlVector<CAI_BehaviorBase *> m_BehaviorList;
	CAI_BehaviorBase *m_pRunningBehavior = nullptr;
	bool m_bBehaviorChoseSchedule = false;

private:
	CAI_BehaviorBase **AccessBehaviors() { return m_BehaviorList.Base(); }
	// The running behaviour stops without a switch.
	void ReleaseWithoutSwitch()
	{
		CAI_BehaviorBase *old = m_pRunningBehavior;
		m_pRunningBehavior = nullptr;
		if (old)
		{
			old->OnReleaseControl();
			this->VacateSquadSlot();
			OnBehaviorChanged(old, nullptr);
		}
	}
	// A behaviour's own schedule ids (its local range) become global; any
	// other value passes unchanged.
	static int BehaviorScheduleToGlobal(CAI_BehaviorBase *behavior, int scheduleId)
	{
		if (!behavior->IsBehaviorLocalId(scheduleId))
			return scheduleId;
		CAI_ClassIdSpaces *spaces = behavior->GetClassIdSpaces();
		return spaces ? spaces->m_ScheduleIds.ToGlobalId(scheduleId) : -1;
	}
	static int BehaviorScheduleToLocal(CAI_BehaviorBase *behavior, int scheduleId)
	{
		CAI_ClassIdSpaces *spaces = behavior->GetClassIdSpaces();
		return spaces ? spaces->m_ScheduleIds.ToLocalId(scheduleId) : scheduleId;
	}

	// ---- The back bridge: the NPC's own implementations.
	void HostCollectConditions() override
	{
		if (!SuppressBridgeConditions)
			BaseClass::CollectConditions();
	}
	int HostSelectSchedule() override { return BaseClass::SelectSchedule(); }
	int HostAdaptScheduleType(int scheduleType) override { return BaseClass::AdaptScheduleType(scheduleType); }
	int HostMapActivity(int activity) override { return BaseClass::MapActivityForNPC(activity); }
	bool HostAcceptableAsEnemy(CBaseEntity *entity) override { return BaseClass::AcceptableAsEnemy(entity); }
	CBaseEntity *HostBestEnemy() override { return BaseClass::BestEnemy(); }
	bool HostIsCoverPositionValid(const Vector &position, CAI_Hint *hint) override
	{
		return BaseClass::IsCoverPositionValid(position, hint);
	}
	bool HostIsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target) override
	{
		return BaseClass::IsShootPositionValid(position, hint, target);
	}
	float HostTacticalSearchLimit() override { return -1.0f; }
	bool HostReservedHook340(CSound *sound) override { return false; }
	bool HostIsInterruptible() override { return BaseClass::IsInterruptible(); }
	bool HostPlayersMustYield() override { return BaseClass::PlayersMustYield(); }
	int HostTakeDamageWhileAlive(const CTakeDamageInfo &info) override { return BaseClass::TakeDamageWhileAlive(info); }
	float HostDefaultGoalTolerance() override { return 2.0f * AI_HullWidth(this->GetHullType()); }
	float HostCurrentTaskParameter() override { return BaseClass::IdealYawClearRoom(); }
	bool HostIsFlinchAllowed() override { return BaseClass::IsFlinchAllowed(); }
	bool HostIsCrouchingNow() override { return BaseClass::IsCrouchingNow(); }
	bool HostIsCrouchActivity(int activity) override { return BaseClass::IsCrouchActivity(activity); }
	bool HostQuerySoundInterest(CSound *sound) override { return BaseClass::QuerySoundInterest(sound); }
	bool HostCanUseNow(bool forced) override { return BaseClass::CanRunDynamicInteraction(forced); }
	int HostFlinchActivity(bool heavy, bool gesture) override
	{
		return BaseClass::FlinchActivityForHitGroup(heavy, gesture);
	}
	bool HostMovementBlocked(AI_MoveGoal_t &goal, float distance, int *result) override
	{
		return this->m_MovementSink.OwnBeforeMoveCalc(goal, distance, result);
	}
};

// The blended motor for humanoids, and the answers that read it.
template <class BASE_NPC>
class CAI_BlendingHost : public BASE_NPC
{
public:
	typedef BASE_NPC BaseClass;

	CAI_Motor *MakeMotor() override { return new CAI_BlendedMotor(this); }
	CAI_Navigator *MakeNavigator() override
	{
		CAI_Navigator *navigator = BaseClass::MakeNavigator();
		if (navigator)
			navigator->m_bValidateActivitySpeed = false;
		return navigator;
	}
	float TimeToGoal() override
	{
		const float estimate = GetBlendedMotor() ? GetBlendedMotor()->GetMoveScriptTotalTime() : -1.0f;
		return estimate == -1.0f ? BaseClass::TimeToGoal() : estimate;
	}
	float DefaultYawSpeed() override
	{
		const float speed = GetBlendedMotor() ? GetBlendedMotor()->YawSpeedForActivity(this->GetActivity()) : -1.0f;
		return speed == -1.0f ? 45.0f : speed;
	}

	CAI_BlendedMotor *GetBlendedMotor() { return static_cast<CAI_BlendedMotor *>(this->m_pMotor); }
};

// Speech through the NPC's expresser (CAI_BaseNPC::GetExpresser), and the
// expresser's notices back to the NPC.
template <class BASE_NPC>
class CAI_ExpresserHost : public BASE_NPC, protected CAI_ExpresserSink
{
public:
	typedef BASE_NPC BaseClass;

	void DispatchConceptResponse(const char *conceptName) override { Speak(conceptName); }
	// Talking NPCs answer from the game-wide rules.
	IResponseSystem *GetResponseRules() override { return GeneralResponseRules(); }
	// The base's criteria, the running behaviour and the NPC speech criteria.
	void AddResponseCriteria(AI_ResponseCriteria &criteria) override
	{
		BaseClass::AddResponseCriteria(criteria);
		if (CAI_BehaviorBase *behavior = this->ActiveBehavior())
			criteria.SetCriterion("active_behavior", behavior->GetBehaviorName(), 1.0f);
		AppendNPCSpeechCriteria(this, criteria);
	}
	int PlaySentenceOrSoundForward(const char *name, float delay, float volume, int soundLevel, bool concurrent,
		CBaseEntity *listener) override
	{
		CAI_Expresser *expresser = this->GetExpresser();
		return expresser ? expresser->SpeakRawSentence(name, delay, volume, soundLevel, listener) : -1;
	}

	// ---- Operations the host adds, in slot order.
	virtual void NoteSpeaking(float duration, float delay)
	{
		if (CAI_Expresser *expresser = this->GetExpresser())
			expresser->NoteSpeaking(duration, delay);
	}
	// Notice after a response was dispatched; empty.
	virtual void AfterSpeechDispatched(const char *conceptName, AI_Response *response) {}
	virtual bool Speak(const char *conceptName, const char *modifiers = nullptr, char *nameOut = nullptr, int nameSize = 0)
	{
		CAI_Expresser *expresser = this->GetExpresser();
		return expresser && expresser->Speak(conceptName, modifiers, nameOut, nameSize);
	}

	AI_Response *FindConceptResponse(const char *conceptName, const char *modifiers = nullptr)
	{
		CAI_Expresser *expresser = this->GetExpresser();
		return expresser ? expresser->FindConceptResponse(conceptName, modifiers) : nullptr;
	}
	// Plays the response (taking it over); AfterSpeechDispatched on success.
	bool SpeakDispatchResponse(const char *conceptName, AI_Response *response)
	{
		CAI_Expresser *expresser = this->GetExpresser();
		if (!expresser)
		{
			delete response;
			return false;
		}
		if (!expresser->SpeakDispatchResponse(conceptName, response))
			return false;
		AfterSpeechDispatched(conceptName, response);
		return true;
	}

protected:
	// ---- The expresser's sink.
	void NoteConceptSpoken(const char *conceptName, AI_Response *response) override {}
	void NoteSpeechStarted() override {}
	bool UsesTalkSemaphore() override { return true; }
};

extern template class CAI_BehaviorHost<CAI_BaseNPC>;
extern template class CAI_BlendingHost<CAI_BehaviorHost<CAI_BaseNPC>>;
