// CAI_PlayerAlly: the base of characters that fight beside the player and
// talk. On the actor (which has the expresser) it decides when to talk:
//
// - Permission (IsOkToSpeak, IsAllowedToSpeak): alive, not scripted, the
//   category's shared and personal timers run out (ally speech manager),
//   idle speech only when idle or alert and not silenced by a speech filter,
//   the player in the potentially visible set, the talk token free and the
//   expresser ready (urgent concepts skip both), within
//   "sv_npc_talker_maxdist" of the single-player host, not in a scene; then
//   the concept's own timer, "speak once" and the history's respeak delay.
// - A listener (FindSpeechTarget, IsValidSpeechTarget) within 500 units.
// - Idle speech: "TLK_HELLO" to a player in front, "TLK_STARE" after more
//   than 6 s of the player standing close and looking, "TLK_IDLE" at random;
//   chosen as a pending speech that the schedule SCHED_TALKER_SPEAK_PENDING_IDLE
//   delivers (task TASK_TALKER_SPEAK_PENDING).
// - Combat remarks: "TLK_STARTCOMBAT", "TLK_ENEMY_DEAD", "TLK_WOUND",
//   "TLK_MORTAL", "TLK_SHOT" (with "shotloc" and "damageammo" modifiers),
//   "TLK_HIDEANDRELOAD", "TLK_ALLY_KILLED" said by a nearby talker.
// - Question and answer between two allies ("TLK_QUESTION", "TLK_ANSWER",
//   sharing "randomnum" in their criteria).
//
// The class registers its own schedule, task and condition names under
// "CAI_PlayerAlly" (again whenever the schedules were rebuilt). A derived
// class gives bodies to SelectAlertSpeech, InputIdleRespond and
// GetDeathMessageText.
//
// Saved ("CAI_PlayerAlly"): the pending response and concept, the talk and
// speech targets, the timers, the speech filter, "GameEndAlly" and the
// health accumulator. Console: "sv_npc_talker_maxdist", "rr_debug_qa",
// "npc_ally_deathmessage".
#pragma once

#include <string>

#include "game_shared/util/simtimer.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/ai_allyspeechmanager.h"

// What a speech choice holds: the concept, its response (owned) and the
// listener.
struct SpeechSelection
{
	SpeechSelection() = default;
	SpeechSelection(const SpeechSelection &) = delete;
	SpeechSelection &operator=(const SpeechSelection &) = delete;
	~SpeechSelection() { delete pResponse; }

	void Set(const char *conceptName, AI_Response *response, CBaseEntity *target = nullptr);

	std::string conceptName;
	AI_Response *pResponse = nullptr;
	CHandle<CBaseEntity> hSpeechTarget;
};

// Which listeners FindSpeechTarget considers.
enum SpeechTargetFlags
{
	TLK_STF_PLAYERS = 1,         // players
	TLK_STF_NPCS = 2,            // NPCs
	TLK_STF_IGNORE_RELATION = 4, // skip the relationship test
	TLK_STF_FIRST_VALID = 8,     // the first valid one, not the nearest
	TLK_STF_IN_FRONT = 16,       // only in front of the ally
};

// Save operations of a std::string field (longer than 4094 characters is
// saved as "<<invalid>>").
ISaveRestoreOps *StdStringSaveRestoreOps();

class CAI_PlayerAlly : public CAI_BaseActor
{
public:
	typedef CAI_BaseActor BaseClass;
	DECLARE_DATADESC();

	// The ally's private ids, after the NPC base's.
	enum
	{
		SCHED_TALKER_SPEAK_PENDING_IDLE = LAST_SHARED_SCHEDULE,
		SCHED_TALKER_SPEAK_PENDING_ALERT,
		SCHED_TALKER_SPEAK_PENDING_COMBAT,
		NEXT_SCHEDULE,
	};
	enum
	{
		TASK_TALKER_SPEAK_PENDING = LAST_SHARED_TASK,
		NEXT_TASK,
	};
	enum
	{
		COND_TALKER_CLIENTUNSEEN = LAST_SHARED_CONDITION,
		COND_TALKER_PLAYER_DEAD,
		COND_TALKER_PLAYER_STARING,
		NEXT_CONDITION,
	};

	const char *GetDeclaredClassName() override { return "CAI_PlayerAlly"; }

	// ---- Ids and schedules.
	const char *GetSchedulingClassName() override { return "CAI_PlayerAlly"; }
	// Registers the ally's names and schedules when they are missing.
	bool AreClassSchedulesLoaded() override;
	CAI_ClassIdSpaces *GetClassIdSpaces() override;

	// ---- Overrides of the NPC.
	void AddResponseCriteria(AI_ResponseCriteria &criteria) override;
	void NoteStateChange(int oldState, int newState) override;
	int AdaptScheduleType(int scheduleType) override;
	void NoteNewSchedule(int scheduleId) override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	int TakeDamageWhileAlive(const CTakeDamageInfo &info) override;
	void UpdateEnemyConditions(CBaseEntity *enemy) override;
	void HandleKilledOther(CBaseEntity *victim, const CTakeDamageInfo &info) override;
	void PlayPainSound(const CTakeDamageInfo &info) override;
	// A scripted sentence: the listener becomes the speech target.
	int PlaySentenceOrSoundForward(const char *name, float delay, float volume, int soundLevel, bool concurrent,
		CBaseEntity *listener) override;
	int SelectSchedule() override;
	void CollectConditions() override;
	void StartTask(const AI_TaskEntry *task) override;
	void TaskFail(AI_TaskFailureCode_t code) override;
	void HandleKilled(const CTakeDamageInfo &info) override;
	void HandleTouch(CBaseEntity *other) override;
	int GainHealth(float amount, int damageKind) override;
	CBaseEntity *ResolveSceneTargetName(const char *name, IEntityFindFilter *filter) override;

	// ---- Operations the talker adds, in slot order.
	virtual int SelectNonCombatSpeechSchedule();
	virtual bool IsValidSpeechTarget(int flags, CBaseEntity *entity);
	virtual bool SelectIdleSpeech(SpeechSelection *selection);
	// The alert-state choice; none in this class.
	virtual bool SelectAlertSpeech(SpeechSelection *selection) { return false; }
	virtual bool SpeakIfAllowed(const char *conceptName, const char *modifiers = nullptr, bool respondingToPlayer = false,
		char *nameOut = nullptr, int nameSize = 0);
	// The "IdleRespond" input; nothing in this class.
	virtual void InputIdleRespond(inputdata_t &data) {}
	// The HUD text of a game-ending death; none in this class.
	virtual const char *GetDeathMessageText() { return ""; }

	// ---- Permission.
	bool IsOkToSpeak(ConceptCategory category, bool respondingToPlayer = false);
	bool IsOkToSpeak() { return IsOkToSpeak(CATEGORY_IDLE, false); }
	bool IsOkToCombatSpeak() { return IsOkToSpeak(CATEGORY_NORMAL, false); }
	bool IsOkToSpeakInResponseToPlayer() { return IsOkToSpeak(CATEGORY_NORMAL, true); }
	bool IsAllowedToSpeak(const char *conceptName, bool respondingToPlayer = false);
	bool ShouldSpeakRandom(const char *conceptName, int odds);
	bool CategoryDelayExpired(ConceptCategory category);
	void SetCategoryDelay(ConceptCategory category, float minDelay, float maxDelay);
	bool CanPlaySentenceNow(bool disregardState);

	// ---- Listeners.
	CBaseEntity *FindSpeechTarget(int flags);
	void SetSpeechTarget(CBaseEntity *target) { m_hTalkTarget = target; }
	CBaseEntity *CurrentTalkTarget();

	// ---- Pending speech and choices.
	bool SelectSpeechResponse(const char *conceptName, const char *modifiers, CBaseEntity *target,
		SpeechSelection *selection);
	// Keeps a copy of the response (the given one is deleted).
	void SetPendingSpeech(const char *conceptName, AI_Response *response);
	void ClearPendingSpeech();
	bool HasPendingSpeech() const { return !m_PendingConcept.empty(); }
	bool SelectNonCombatSpeech(SpeechSelection *selection);
	bool SelectQuestionAndAnswerSpeech(SpeechSelection *selection);
	bool SpeakIdleInterjection();
	bool AskQuestion(CAI_PlayerAlly *target, SpeechSelection *selection);
	bool SelectAnswer(CAI_PlayerAlly *speaker, SpeechSelection *selection, bool answeringHello);
	void AnswerQuestion(CAI_PlayerAlly *speaker, int randomNumber, bool answeringHello);
	bool RespondToConcept(const char *conceptName, bool force);
	bool SpeakRequestedConcept(const char *conceptName);
	// The speech manager's idle timer: now + delay, or its table delay for -1.
	void DeferAllIdleSpeech(float delay = -1.0f);
	// What the ally says when the player uses it: "TLK_USE" (false after it,
	// idle speech deferred), else "TLK_IDLE" once greeted, else "TLK_HELLO".
	bool SpeakOnPlayerUse();

	// ---- Inputs.
	void InputSpeakResponseConcept(inputdata_t &data);
	void InputMakeGameEndAlly(inputdata_t &data) { m_bGameEndAlly = true; }
	void InputMakeRegularAlly(inputdata_t &data) { m_bGameEndAlly = false; }
	void InputAnswerQuestion(inputdata_t &data);
	void InputAnswerQuestionHello(inputdata_t &data);

	// ---- Fields.
	AI_Response m_PendingResponse;
	std::string m_PendingConcept;
	float m_TimePendingSet = 0.0f;
	CHandle<CBaseEntity> m_hTalkTarget;
	float m_flNextRegenTime = 0.0f;
	float m_flTimePlayerStartStare = 0.0f;
	CHandle<CBaseEntity> m_hPotentialSpeechTarget;
	float m_flNextIdleSpeechTime = 0.0f;
	int m_iQARandomNumber = 0;
	CSimpleSimTimer m_ConceptCategoryTimers[3];
	CHandle<CBaseEntity> m_hSpeechFilter;
	bool m_bGameEndAlly = false;
	float m_flTimeLastRegen = 0.0f;
	float m_flHealthAccumulator = 0.0f;

protected:
	// ---- The expresser's notices.
	void NoteSpeechStarted() override;
	void NoteConceptSpoken(const char *conceptName, AI_Response *response) override;

private:
	// The filter entity the handle names, or none.
	class CAI_SpeechFilter *SpeechFilter();
};

// Whether the entity is a talking ally.
inline CAI_PlayerAlly *ToPlayerAlly(CBaseEntity *entity)
{
	return entity && entity->IsNonPlayerCharacter() ? dynamic_cast<CAI_PlayerAlly *>(entity) : nullptr;
}
