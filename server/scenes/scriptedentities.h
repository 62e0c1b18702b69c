// Three small map entities that make NPCs act on a designer's command:
// "aiscripted_schedule" sends NPCs toward a goal, makes it their enemy and
// forces their state; "scripted_sentence" makes an NPC speak a sentence,
// optionally toward a listener; "scripted_target" is one point of a chain
// of targets through which an NPC user is handed on.
#pragma once

#include "server/ai/ai_basenpc.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

// Spawn flags of aiscripted_schedule.
#define SF_SCRIPTED_SCHEDULE_REPEATABLE 0x4
#define SF_SCRIPTED_SCHEDULE_SEARCH_CYCLICALLY 0x400
#define SF_SCRIPTED_SCHEDULE_NO_COMPLAINTS 0x800

// Spawn flags of scripted_sentence.
#define SF_SENTENCE_ONCE 0x1
#define SF_SENTENCE_FOLLOWERS 0x2
#define SF_SENTENCE_INTERRUPT 0x4
#define SF_SENTENCE_CONCURRENT 0x8
#define SF_SENTENCE_SPEAKTOACTIVATOR 0x10

// What a scripted schedule makes its NPCs do (m_nSchedule).
enum ScriptedSchedule_t
{
	SSCHED_NONE = 0,
	SSCHED_WALK_GOAL = 1,
	SSCHED_RUN_GOAL = 2,
	SSCHED_ENEMY_GOAL = 3,
	SSCHED_WALK_PATH_GOAL = 4,
	SSCHED_RUN_PATH_GOAL = 5,
	SSCHED_ENEMY_GOAL_AND_RUN = 6,
};

class CAI_ScriptedSchedule : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_ScriptedSchedule"; }

	void ScriptThink();
	void InputStartSchedule(inputdata_t &data);
	void InputStopSchedule(inputdata_t &data);

	// The next NPC after the last found (cyclic: remembered) that is alive
	// and interruptible; none at the end.
	CAI_BaseNPC *FindScheduleActor(bool cyclic);
	// Sends the NPC toward the goal (an entity named or of the class
	// m_sGoalEnt, else the first hint of that group) as the schedule says.
	void ApplySchedule(CAI_BaseNPC *npc);
	CAI_Hint *FindGoalHint(CAI_BaseNPC *npc);
	void ReleaseActor(CAI_BaseNPC *npc);

	CHandle<CBaseEntity> m_hLastFoundEntity;
	float m_flRadius = 0.0f;
	string_t m_iszEntity = nullptr;
	int32 m_nSchedule = 0;
	int32 m_nForceState = 0;
	string_t m_sGoalEnt = nullptr;
	bool m_bGrabAll = false;
	int32 m_Interruptability = 0;
	bool m_bDidFireOnce = false;
};

class CAI_ScriptedSentence : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_ScriptedSentence"; }
	void SpawnEntity() override;
	// "volume" is given in tenths.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Never carried across a level transition.
	int GetCapabilityFlags() override;

	void FindThink();
	void DelayThink();
	void InputBeginSentence(inputdata_t &data);

	CAI_BaseNPC *FindSpeaker();
	bool IsAcceptableSpeaker(CAI_BaseNPC *npc);
	// The sentence index spoken, or -1.
	int SpeakSentence(CAI_BaseNPC *npc);

	string_t m_iszSentence = nullptr;
	string_t m_iszEntity = nullptr;
	float m_flRadius = 0.0f;
	float m_flDelay = 0.0f;
	float m_flRepeat = 0.0f;
	string_t m_iszListener = nullptr;
	int32 m_TempAttenuation = 0;
	int32 m_iSoundLevel = 0;
	float m_flVolume = 0.0f;
	bool m_active = false;
	CHandle<CBaseEntity> m_pActivator;
	CBaseEntityOutput m_OnBeginSentence;
	CBaseEntityOutput m_OnEndSentence;
};

class CScriptedTarget : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CScriptedTarget"; }
	// Not an NPC's spawn: no model, no AI; enabled unless started disabled.
	void SpawnEntity() override;
	int GetCapabilityFlags() override;
	void DrawDebugShapes() override;
	int DrawDebugText() override;

	void ScriptThink();
	void InputEnable(inputdata_t &data) { TurnOn(); }
	void InputDisable(inputdata_t &data) { TurnOff(); }

	void TurnOn();
	void TurnOff();
	CAI_BaseNPC *FindUser();
	// Passes the user on when its pause here is over: the target that holds
	// it now (this one while pausing), or none at the end of the chain.
	CScriptedTarget *AdvanceToNext();
	CScriptedTarget *NextTarget();

	// The interaction through which every scripted target asks an NPC to be
	// its user and tells it when it is released; 0 until the first spawns.
	static int s_iInteraction;

	Vector m_vLastPosition;
	int32 m_iDisabled = 0;
	string_t m_iszEntity = nullptr;
	float m_flRadius = 0.0f;
	int32 m_nMoveSpeed = 0;
	float m_flPauseDuration = 0.0f;
	float m_flPauseDoneTime = 0.0f;
	float m_flEffectDuration = 0.0f;
	CBaseEntityOutput m_AtTarget;
	CBaseEntityOutput m_LeaveTarget;
};
