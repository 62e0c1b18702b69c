// The lead goals: "ai_goal_lead" hands its keys, as a lead request, to the
// lead behaviour of its first actor when activated, serves as that
// behaviour's handler (arrival, arrival done, success, failure and done
// become the outputs "OnArrival", "OnArrivalDone", "OnSuccess", "OnFailure",
// "OnDone") and supplies the response-rule modifier of each lead concept
// (after arrival, the "PostArrivalConceptModifier" for concepts without one
// of their own). "ai_goal_lead_weapon" also makes the NPC wait until the
// player carries "WeaponName" (after 60 s the NPC hands one over).
//
// Inputs: "SetSuccess" (the lead ends with success at the next choice),
// "SetFailure" (only reported). Distances that make the NPC misbehave are
// reported on activation; a retrieve distance less than the lead distance
// plus 24 is raised to it.
#pragma once

#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/core/io/entityoutput.h"

class CAI_LeadGoal : public CAI_GoalEntity, public CAI_LeadBehaviorHandler
{
public:
	typedef CAI_GoalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_LeadGoal"; }
	void InputActivate(inputdata_t &data) override;
	void InputDeactivate(inputdata_t &data) override;
	void OnEvent(int event) override;
	const char *GetConceptModifiers(const char *conceptName) override;

	void InputSetSuccess(inputdata_t &data);
	void InputSetFailure(inputdata_t &data);

	// The first actor's lead behaviour, or null.
	CAI_LeadBehavior *GetLeadBehavior();

	bool m_fArrived = false;
	float m_flWaitDistance = 0.0f;
	float m_flLeadDistance = 0.0f;
	float m_flRetrieveDistance = 0.0f;
	float m_flSuccessDistance = 0.0f;
	bool m_bRun = false;
	int32 m_iRetrievePlayer = 1;
	int32 m_iRetrieveWaitForSpeak = 0;
	int32 m_iComingBackWaitForSpeak = 0;
	bool m_bStopScenesWhenPlayerLost = false;
	bool m_bDontSpeakStart = false;
	bool m_bLeadDuringCombat = false;
	bool m_bGagLeader = false;
	string_t m_iszWaitPointName = nullptr;
	string_t m_iszStartConceptModifier = nullptr;
	string_t m_iszAttractPlayerConceptModifier = nullptr;
	string_t m_iszWaitOverConceptModifier = nullptr;
	string_t m_iszArrivalConceptModifier = nullptr;
	string_t m_iszPostArrivalConceptModifier = nullptr;
	string_t m_iszSuccessConceptModifier = nullptr;
	string_t m_iszFailureConceptModifier = nullptr;
	string_t m_iszRetrieveConceptModifier = nullptr;
	string_t m_iszComingBackConceptModifier = nullptr;
	CBaseEntityOutput m_OnArrival;
	CBaseEntityOutput m_OnArrivalDone;
	CBaseEntityOutput m_OnSuccess;
	CBaseEntityOutput m_OnFailure;
	CBaseEntityOutput m_OnDone;
};

class CAI_LeadGoal_Weapon : public CAI_LeadGoal
{
public:
	typedef CAI_LeadGoal BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_LeadGoal_Weapon"; }
	void InputActivate(inputdata_t &data) override;
	const char *GetConceptModifiers(const char *conceptName) override;

	string_t m_iszWeaponName = nullptr;
	string_t m_iszMissingWeaponConceptModifier = nullptr;
};
