// Script conditions ("ai_script_conditions"): a map logic entity that watches
// one NPC, every NPC of one name ("Actor"), or none, and fires
// "OnConditionsSatisfied" once its conditions on the actor, the player and a
// second entity (its "target") have held without a break for "RequiredTime"
// seconds, or "OnConditionsTimeout" once a timeout drawn between
// "MinTimeout" and "MaxTimeout" has run out (timeouts count only when
// "MinTimeout" is above 0). It tests four times a second, once per watched
// actor, with a fixed table of evaluators in a fixed order, stopping at the
// first that fails; once every watched actor fired in one test the
// evaluation stops.
//
// Tri-state settings take 0 (must be false), 1 (must be true) or 2 (not
// tested). Distances: a positive one asks for the two entities to be closer
// than it, a negative one for them to be at least its size apart, 0 tests
// nothing. Fields of view (degrees): positive asks the player to look at the
// entity within the cone, negative to look away from a cone of that size.
// "PlayerBlockingActor" 1 never passes (no blocking test exists), and
// "ActorInPVS" is kept and saved but not tested by the table.
//
// Inputs: "Enable", "Disable" (the watched list is kept). Outputs:
// "OnConditionsSatisfied", "OnConditionsTimeout", "NoValidActors" (the
// named actor does not exist, or the last watched one is gone). Console:
// "ai_debugscriptconditions" prints each test's result.
#pragma once

#include "game_shared/util/simtimer.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"
#include "tier1/convar.h"
#include "tier1/utlvector.h"

class CAI_BaseNPC;
class CBasePlayer;

class CAI_ProxTester
{
public:
	DECLARE_DATADESC_MAP()

	void Init(float distance)
	{
		m_distSq = distance * distance;
		m_fInside = distance > 0.0f;
	}
	bool Check(CBaseEntity *first, CBaseEntity *second);

	float m_distSq = 0.0f;
	bool m_fInside = false;
};

class CAI_ScriptConditionsElement
{
public:
	DECLARE_DATADESC_MAP()

	CHandle<CBaseEntity> m_hActor;
	CSimTimer m_Timer;
	CSimTimer m_Timeout;
};

class CAI_ScriptConditions : public CBaseEntity, public IEntityListener
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CAI_ScriptConditions();
	~CAI_ScriptConditions() override;

	const char *GetDeclaredClassName() override { return "CAI_ScriptConditions"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void AfterRestore() override;
	void PrepareForRemoval() override;
	void OnEntitySpawned(CBaseEntity *entity) override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void StartEvaluation();
	void StopEvaluation();
	void AddElement(CBaseEntity *actor);
	bool IsActorInList(CBaseEntity *entity);
	void EvaluationThink();

	// One evaluator of the table: its name and its test.
	struct EvaluatorInfo_t
	{
		bool (CAI_ScriptConditions::*pfnEvaluator)(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
		const char *pszName;
	};
	static constexpr int kEvaluatorCount = 11;
	static const EvaluatorInfo_t EvaluatorTable[kEvaluatorCount];

	bool EvalActorSeePlayer(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalState(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerActorProximity(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerTargetProximity(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalActorTargetProximity(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerBlockingActor(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerActorLook(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerTargetLook(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalActorSeeTarget(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerActorLOS(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	bool EvalPlayerTargetLOS(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);
	// Outside the table: whether the player lies in the actor's visible set.
	bool EvalActorInPVS(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target);

	CBaseEntityOutput m_OnConditionsSatisfied;
	CBaseEntityOutput m_OnConditionsTimeout;
	CBaseEntityOutput m_NoValidActors;
	bool m_fDisabled = true;
	bool m_bLeaveAsleep = false;
	CHandle<CBaseEntity> m_hTarget;
	float m_flRequiredTime = 0.0f;
	CHandle<CBaseEntity> m_hActor;
	CSimTimer m_Timer;
	CSimTimer m_Timeout;
	int32 m_fMinState = 1;
	int32 m_fMaxState = 1;
	int32 m_fScriptStatus = 2;
	int32 m_fActorSeePlayer = 2;
	string_t m_Actor = nullptr;
	float m_flPlayerActorProximity = 0.0f;
	CAI_ProxTester m_PlayerActorProxTester;
	float m_flPlayerActorFOV = -1.0f;
	bool m_bPlayerActorFOVTrueCone = false;
	int32 m_fPlayerActorLOS = 2;
	int32 m_fActorSeeTarget = 2;
	float m_flActorTargetProximity = 0.0f;
	CAI_ProxTester m_ActorTargetProxTester;
	float m_flPlayerTargetProximity = 0.0f;
	CAI_ProxTester m_PlayerTargetProxTester;
	float m_flPlayerTargetFOV = 0.0f;
	bool m_bPlayerTargetFOVTrueCone = false;
	int32 m_fPlayerTargetLOS = 2;
	int32 m_fPlayerBlockingActor = 2;
	int32 m_fActorInPVS = 2;
	float m_flMinTimeout = 0.0f;
	float m_flMaxTimeout = 0.0f;
	CUtlVector<CAI_ScriptConditionsElement> m_ElementList;

private:
	bool LookTest(CBasePlayer *player, CBaseEntity *entity, float fov, bool trueCone);
};

extern ConVar ai_debugscriptconditions;
